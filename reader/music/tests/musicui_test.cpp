/*
 * Drives TMusicUi through a real book session with a FakePlayer that only records what it is told,
 * so each test fires the player's OnEnded, OnFailed and OnMediaChanged callbacks by hand and reads
 * back the actions, panel, play list and table Medias. Open builds the UI, opens the book, waits
 * for extraction and then clears the recorded sources, so later source counts cover only what the
 * test itself triggers. SetBookMusic writes the book's play mode and auto start flag before
 * opening; tests that loop over cases close the book and make a new file each round. The confirm
 * and runListDialog seams stand in for the question box and the modal list dialog.
 */
#include "musicui.h"

#include "bookdatabase.h"
#include "booksession.h"
#include "frmmusic.h"
#include "measuredbookmetrics.h"
#include "mediarecords.h"
#include "musictestbook.h"
#include "readerfixtures.h"
#include "settings.h"
#include "testsupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The fake never calls its own callbacks; tests invoke OnEnded, OnFailed and OnMediaChanged
// directly, and sources records every SetSource call so repeated loads can be counted.
class FakePlayer : public IMusicPlayer
{
public:
    void SetSource(const QUrl& source) override
    {
        m_source = source;
        sources << source;
    }
    QUrl Source() const override { return m_source; }
    void Play() override
    {
        playing = true;
        // plays and stops count calls separately, so a test can tell a Stop before the next item
        // from a plain switch.
        ++plays;
    }
    void Pause() override { playing = false; }
    void Stop() override
    {
        playing = false;
        ++stops;
    }
    bool IsPlaying() const override { return playing; }
    double Position() const override { return position; }
    double Duration() const override { return duration; }
    void SetPosition(double seconds) override { position = seconds; }
    void SetVolume(int percent) override { volume = percent; }
    QString Title() const override { return title; }

    QUrl m_source;
    QList<QUrl> sources;
    bool playing = false;
    int plays = 0;
    int stops = 0;
    double position = 0;
    double duration = 0;
    // Starts at -1, so a volume that was never applied cannot pass as 0.
    int volume = -1;
    QString title;
};

// Preview player for the list dialog that never plays and never reports busy.
class SilentPreview : public IMusicPreviewPlayer
{
public:
    void Play(const QUrl&) override { }
    void Stop() override { }
    bool IsBusy() const override { return false; }
    void SetVolume(int) override { }
};

void Settle()
{
    // Three event-loop passes, so work the UI posts from a callback has run before the test checks
    // its effects.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class MusicUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("music"));
        path = MakeBook(folder, QStringLiteral("book.pfq"));
        // Auto start off and volume 20 by default; AutoStart changes the setting and VolumeSlider
        // expects the 20 to reach the player and slider.
        TavioSet.AutoplayMedia = false;
        TavioSet.MediaVolume = 20;
        session.setUi(&ui);
    }

    void TearDown() override
    {
        // BookClosing runs before the session closes its book, the order TMusicUi needs, and
        // before the UI is destroyed.
        if (music)
            music->BookClosing();
        music.reset();
        session.CloseBook();
    }

    void SetBookMusic(int mode, bool autoStart)
    {
        BookDatabase db;
        ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
        // The update has no where clause, so it sets both flags on every row of table books.
        db.execute("update books set PlayMediaMode = :m, PlayMediaAutoStart = :a",
            { { "m", BookValue::fromInt(mode) }, { "a", BookValue::fromBool(autoStart) } });
    }

    void Open(bool sound = true)
    {
        auto fake = std::make_unique<FakePlayer>();
        player = fake.get();
        // The sound flag is passed explicitly instead of the HasSoundDevice default, so the
        // no-device path runs on any machine.
        music = std::make_unique<TMusicUi>(&session, &TavioSet, &window, std::move(fake), sound);
        // The seam records each question and answers with answerYes, which is false unless the
        // test sets it.
        music->confirm = [this](const QString& question) {
            questions << question;
            return answerYes;
        };
        music->previewPlayer = [] { return std::make_unique<SilentPreview>(); };
        QString bookPath = path;
        ASSERT_TRUE(session.OpenBook(bookPath));
        music->BookOpened();
        // Waiting and settling make sure the extraction results have been applied to the play list
        // before the test looks at it.
        music->WaitForExtraction();
        Settle();
        player->sources.clear();
    }

    // The window is the actions' parent, so they are found among its children by object name.
    QAction* Act(const char* name) { return window.findChild<QAction*>(QLatin1String(name)); }

    void ExpectState(bool play, bool pause, bool stop, bool checked)
    {
        EXPECT_EQ(Act("APlayMedia")->isEnabled(), play);
        EXPECT_EQ(Act("APauseMedia")->isEnabled(), pause);
        EXPECT_EQ(Act("AStopMedia")->isEnabled(), stop);
        EXPECT_EQ(Act("ADoMedia")->isChecked(), checked);
    }

    QString folder;
    QString path;
    MeasuredBookMetrics metrics;
    RecordingUi ui;
    TBookSession session { metrics };
    QWidget window;
    FakePlayer* player = nullptr;
    std::unique_ptr<TMusicUi> music;
    QStringList questions;
    bool answerYes = false;
};

// Three http links with no embedded data: nothing is extracted and the play list keeps the urls as
// given.
const std::vector<MediaRow> kThreeLinks = {
    { "http://music.example/1.mp3", "一", {} },
    { "http://music.example/2.mp3", "二", {} },
    { "http://music.example/3.mp3", "三", {} },
};

} // namespace

TEST_F(MusicUiTest, OpeningABook_extractsEmbeddedAudioAndKeepsLinks)
{
    // One embedded row and one link: the first entry's FileName becomes the extracted file in the
    // book's media folder, the link stays a url.
    AddMediaRows(path, { { "C:\\music\\春江.mp3", "春江", QByteArray("ID3-AUDIO") }, kThreeLinks[0] });
    Open();

    ASSERT_EQ(music->PlayList().size(), 2u);
    const QString extracted = GetBookMediaFolder(session.GetBookGuid()) + u"春江.mp3";
    EXPECT_EQ(FromAnsi(music->PlayList()[0].FileName), extracted);
    QFile file(extracted);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("ID3-AUDIO"));
    EXPECT_EQ(music->PlayList()[1].FileName, AnsiString("http://music.example/1.mp3"));
    EXPECT_FALSE(player->playing) << "auto start is off";
    EXPECT_TRUE(Act("AMediaList")->isEnabled());
}

TEST_F(MusicUiTest, AutoStart_needsTheSettingAndTheBookFlag)
{
    struct Case
    {
        bool setting;
        bool book;
        bool plays;
    };
    // Auto start needs both the setting and the book flag; the case with both off is not run.
    for (const Case& c :
        { Case { true, true, true }, Case { true, false, false }, Case { false, true, false } }) {
        SetBookMusic(0, c.book);
        AddMediaRows(path, { kThreeLinks[0] });
        TavioSet.AutoplayMedia = c.setting;
        Open();
        EXPECT_EQ(player->playing, c.plays) << c.setting << c.book;
        music->BookClosing();
        session.CloseBook();
        // A new book file each round, named from the flags, keeps rows added in earlier rounds out
        // of the next one.
        path = MakeBook(folder, QStringLiteral("book%1%2.pfq").arg(c.setting).arg(c.book));
    }
}

TEST_F(MusicUiTest, PlayPauseStop_setTheActionStates)
{
    AddMediaRows(path, kThreeLinks);
    Open();
    ExpectState(true, false, false, false);

    music->APlayMediaExecute();
    ExpectState(false, true, true, true);
    EXPECT_TRUE(player->playing);
    EXPECT_EQ(player->Source(), QUrl(QStringLiteral("http://music.example/1.mp3")));
    EXPECT_TRUE(music->TimerActive());

    music->APauseMediaExecute();
    // Pause keeps Stop enabled but unchecks ADoMedia and stops the position timer.
    ExpectState(true, false, true, false);
    EXPECT_FALSE(music->TimerActive());

    music->AStopMediaExecute();
    ExpectState(true, false, false, false);
    // Stop also resets the position slider to 0.
    EXPECT_EQ(music->pnl_media()->slider_wmpPos->value(), 0);
}

TEST_F(MusicUiTest, NextAndPrior_wrapAround)
{
    AddMediaRows(path, kThreeLinks);
    Open();
    EXPECT_TRUE(Act("ANextMedia")->isEnabled());
    // Prior from index 0 wraps to the last index, 2; Next from 2 wraps back to 0.
    music->APriorMediaExecute();
    EXPECT_EQ(music->CurrentIndex(), 2);
    EXPECT_EQ(player->Source(), QUrl(QStringLiteral("http://music.example/3.mp3")));
    music->ANextMediaExecute();
    EXPECT_EQ(music->CurrentIndex(), 0);
    music->ANextMediaExecute();
    EXPECT_EQ(music->CurrentIndex(), 1);
    EXPECT_TRUE(player->playing);
}

TEST_F(MusicUiTest, OneItem_repeatsForEverWithNextAndPriorDisabled)
{
    AddMediaRows(path, { kThreeLinks[0] });
    Open();
    EXPECT_FALSE(Act("ANextMedia")->isEnabled());
    EXPECT_FALSE(Act("APriorMedia")->isEnabled());
    music->APlayMediaExecute();
    for (int round = 0; round < 3; ++round) {
        // Each round imitates the player reaching the end; with one item the UI rewinds to 0 and
        // plays again without a new SetSource, so sources stays at one after three rounds.
        player->position = 200;
        player->playing = false;
        player->OnEnded();
        Settle();
        EXPECT_TRUE(player->playing);
        EXPECT_EQ(player->position, 0);
        EXPECT_EQ(music->CurrentIndex(), 0);
    }
    EXPECT_EQ(player->sources.size(), 1) << "the same item is not loaded again";
}

TEST_F(MusicUiTest, EndOfItem_stopsFirstOnlyInPlayMode1)
{
    // Only mode 1 calls Stop before moving on; in every mode the end of item 0 moves to index 1
    // and plays 2.mp3.
    for (const int mode : { 1, 0, 2 }) {
        SetBookMusic(mode, false);
        AddMediaRows(path, kThreeLinks);
        Open();
        music->APlayMediaExecute();
        const int stopsBefore = player->stops;
        player->OnEnded();
        Settle();
        EXPECT_EQ(player->stops - stopsBefore, mode == 1 ? 1 : 0) << mode;
        EXPECT_EQ(music->CurrentIndex(), 1);
        EXPECT_TRUE(player->playing);
        EXPECT_EQ(player->Source(), QUrl(QStringLiteral("http://music.example/2.mp3")));
        music->BookClosing();
        session.CloseBook();
        path = MakeBook(folder, QStringLiteral("mode%1.pfq").arg(mode));
    }
}

TEST_F(MusicUiTest, EveryItemFailing_stopsAfterOneRound)
{
    AddMediaRows(path, kThreeLinks);
    Open();
    music->APlayMediaExecute();
    // Failures are fired while Pause is enabled, at most five times; the loop stops after one full
    // round, each of the three items loaded once and the last reason shown in lab_MStatus.
    for (int i = 0; i < 5 && Act("APauseMedia")->isEnabled(); ++i) {
        player->OnFailed(QStringLiteral("unreachable"));
        Settle();
    }
    ExpectState(true, false, false, false);
    EXPECT_EQ(player->sources.size(), 3);
    EXPECT_EQ(music->pnl_media()->lab_MStatus->text(), QStringLiteral("unreachable"));
}

TEST_F(MusicUiTest, LinkOfAnotherScheme_isNotHandedToThePlayer)
{
    // The ftp link is never passed to SetSource; playback moves on to index 1 and its http link.
    AddMediaRows(path, { { "ftp://music.example/1.mp3", "ftp", {} }, kThreeLinks[1] });
    Open();
    music->APlayMediaExecute();
    Settle();
    EXPECT_EQ(music->CurrentIndex(), 1);
    EXPECT_EQ(player->sources, QList<QUrl> { QUrl(QStringLiteral("http://music.example/2.mp3")) });
    EXPECT_TRUE(player->playing);
}

TEST_F(MusicUiTest, EmptyList_answerNo_leavesDoMediaUnchecked)
{
    // With no media rows, triggering ADoMedia asks whether to add music, and answering no leaves
    // it unchecked and silent.
    Open();
    Act("ADoMedia")->trigger();
    EXPECT_EQ(questions, QStringList { QStringLiteral("本书没有背景音乐，要添加吗?") });
    EXPECT_FALSE(Act("ADoMedia")->isChecked());
    EXPECT_FALSE(player->playing);
}

TEST_F(MusicUiTest, NoSoundDevice_leavesTheListEmpty)
{
    AddMediaRows(path, kThreeLinks);
    Open(false);
    // Without sound the play list stays empty even though the book has rows, and Play only asks
    // the question.
    EXPECT_TRUE(music->PlayList().empty());
    music->APlayMediaExecute();
    EXPECT_EQ(questions.size(), 1);
}

TEST_F(MusicUiTest, EditWhilePlaying_restartsFromTheSelectedEntry)
{
    AddMediaRows(path, kThreeLinks);
    Open();
    music->APlayMediaExecute();
    int shownEntries = -1;
    music->runListDialog = [&](TFrm_Music& dialog) {
        shownEntries = dialog.EntryCount();
        EXPECT_FALSE(player->playing) << "stopped while the dialog is open";
        dialog.SetItemIndex(2);
        ASSERT_TRUE(dialog.DropOnRow(0)); // "三" first, still selected
    };
    music->AMediaListExecute();

    EXPECT_EQ(shownEntries, 3);
    ASSERT_EQ(music->PlayList().size(), 3u);
    EXPECT_EQ(music->PlayList()[0].Caption, Gbk("三"));
    EXPECT_EQ(music->CurrentIndex(), 0);
    EXPECT_TRUE(player->playing);
    EXPECT_EQ(player->Source(), QUrl(QStringLiteral("http://music.example/3.mp3")));
    // Table Medias is rewritten in the new order: the lowest id now holds "三".
    EXPECT_EQ(session.db.scalar("select caption from Medias order by id").asText(), Gbk("三"));
}

TEST_F(MusicUiTest, EditWhileStoppedOrPaused_staysStopped)
{
    AddMediaRows(path, kThreeLinks);
    Open();
    // Moving row 1 to row 2 while stopped leaves the current index at 2 and starts nothing.
    music->runListDialog = [](TFrm_Music& dialog) {
        dialog.SetItemIndex(1);
        dialog.DropOnRow(2);
    };
    music->AMediaListExecute();
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(music->CurrentIndex(), 2);

    music->APlayMediaExecute();
    music->APauseMediaExecute();
    // Paused counts as not playing: after the edit the player stays off and Stop is disabled.
    music->AMediaListExecute();
    EXPECT_FALSE(player->playing);
    ExpectState(true, false, false, false);
}

TEST_F(MusicUiTest, EditWithoutSound_startsFromTheStoredRows)
{
    AddMediaRows(path, kThreeLinks);
    Open(false);
    // Answering yes leads Play to the list dialog even without sound; it still shows the three
    // stored rows and the table keeps them, while the play list stays empty.
    answerYes = true;
    int shown = -1;
    music->runListDialog = [&](TFrm_Music& dialog) {
        shown = dialog.EntryCount();
        dialog.SetItemIndex(0);
        dialog.DropOnRow(1);
    };
    music->APlayMediaExecute();
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(session.db.scalar("select count(*) from Medias").asInt(), 3);
    EXPECT_TRUE(music->PlayList().empty());
}

TEST_F(MusicUiTest, PlayAskedDuringExtraction_playsTheExtractedFile)
{
    AddMediaRows(path, { { "C:\\m\\慢.mp3", "慢", QByteArray(1 << 20, 'a') } });
    auto fake = std::make_unique<FakePlayer>();
    player = fake.get();
    music = std::make_unique<TMusicUi>(&session, &TavioSet, &window, std::move(fake), true);
    QString bookPath = path;
    ASSERT_TRUE(session.OpenBook(bookPath));
    music->BookOpened();
    // Play is asked right after BookOpened, before waiting for the extraction: ADoMedia is checked
    // at once, and the extracted local file is what the player gets once the results arrive.
    music->APlayMediaExecute();
    EXPECT_TRUE(Act("ADoMedia")->isChecked());
    music->WaitForExtraction();
    Settle();
    EXPECT_TRUE(player->playing);
    EXPECT_EQ(player->Source().toLocalFile(), GetBookMediaFolder(session.GetBookGuid()) + u"慢.mp3");
}

TEST_F(MusicUiTest, VolumeSlider_setsPlayerAndSetting)
{
    Open();
    EXPECT_EQ(music->pnl_media()->Slider_wmpVol->value(), 20);
    EXPECT_EQ(player->volume, 20);
    // Moving the slider sets both the player's volume and the MediaVolume setting.
    music->pnl_media()->Slider_wmpVol->setValue(65);
    EXPECT_EQ(player->volume, 65);
    EXPECT_EQ(TavioSet.MediaVolume, 65);
}

TEST_F(MusicUiTest, Timer_showsPositionAndDuration)
{
    AddMediaRows(path, kThreeLinks);
    Open();
    music->APlayMediaExecute();
    // Duration 245 s and a title with markup, then a tick at 61.7 s: the label reads 1:01 / 4:05
    // (seconds truncated), the slider sits at 61 with maximum 245, and the title label is plain
    // text so the tags show literally.
    player->duration = 245;
    player->title = QStringLiteral("<b>曲名</b>");
    player->OnMediaChanged();
    Settle();
    player->position = 61.7;
    music->TimerWmpPosTick();
    EXPECT_EQ(music->pnl_media()->lab_MTime->text(), QStringLiteral("1:01 / 4:05"));
    EXPECT_EQ(music->pnl_media()->slider_wmpPos->value(), 61);
    EXPECT_EQ(music->pnl_media()->slider_wmpPos->maximum(), 245);
    EXPECT_EQ(music->pnl_media()->lab_MTitle->textFormat(), Qt::PlainText);
}

TEST(MediaTimeText, FormatsMinutesAndHours)
{
    // 59.9 truncates to 0:59; 3725 s is 1 h 2 min 5 s, so 1:02:05; a negative time shows as 0:00.
    EXPECT_EQ(MediaTimeText(0), QStringLiteral("0:00"));
    EXPECT_EQ(MediaTimeText(59.9), QStringLiteral("0:59"));
    EXPECT_EQ(MediaTimeText(3725), QStringLiteral("1:02:05"));
    EXPECT_EQ(MediaTimeText(-3), QStringLiteral("0:00"));
}

TEST_F(MusicUiTest, Panel_showsItsControlsWhilePlaying)
{
    AddMediaRows(path, kThreeLinks);
    Open();
    music->APlayMediaExecute();
    player->duration = 200;
    player->position = 75;
    player->title = QStringLiteral("春江花月夜");
    player->OnMediaChanged();
    Settle();
    music->TimerWmpPosTick();
    TMediaPanel* panel = music->pnl_media();
    panel->lab_MStatus->setText(QStringLiteral("正在播放"));
    panel->adjustSize();
    // After adjustSize the panel must be wide enough to hold the list button, the rightmost
    // control; the grab is saved to the test output folder as an image.
    EXPECT_GE(panel->width(), panel->btn_list->geometry().right());
    EXPECT_TRUE(panel->grab().save(TestOutputFolder() + u"/music-panel.png"));
}
