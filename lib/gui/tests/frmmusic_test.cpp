/*
 * Tests the background-music dialog TFrm_Music and the free functions it uses to caption, check
 * and build music and search addresses. FakePlayer stands in for IMusicPreviewPlayer and records
 * every call in a FakePlayerState that the test owns. Because of that, the state outlives the
 * player and can show whether the dialog destroyed it. The MusicDialog fixture builds the dialog
 * with a fake player and a ScopedDialogAnswers, so input and file dialogs take preset answers and
 * are recorded. SetUp clears the global search address. The last test uses the real Qt preview
 * player.
 */
#include "ansistring.h"
#include "frmmusic.h"

#include "clicks.h"
#include "messagebox.h"
#include "qvpanel.h"
#include "skinuitest.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

namespace {

// The player state is shared by reference with FakePlayer. A volume of -1 means SetVolume was
// never called, and player lets a test reach the fake after the dialog has taken ownership of it.
struct FakePlayerState
{
    int plays = 0;
    int stops = 0;
    bool busy = false;
    bool destroyed = false;
    int volume = -1;
    QUrl source;
    IMusicPreviewPlayer* player = nullptr;
};

class FakePlayer : public IMusicPreviewPlayer
{
public:
    explicit FakePlayer(FakePlayerState& state)
        : m_state(state)
    {
        // The fake registers itself in the state so that a test can fire its OnEnded callback
        // later.
        m_state.player = this;
    }
    // The destroyed flag lets a test see whether the dialog freed the player. This requires the
    // state to outlive the player.
    ~FakePlayer() override { m_state.destroyed = true; }
    void Play(const QUrl& source) override
    {
        ++m_state.plays;
        m_state.source = source;
        m_state.busy = true;
    }
    void Stop() override
    {
        ++m_state.stops;
        m_state.busy = false;
    }
    bool IsBusy() const override { return m_state.busy; }
    void SetVolume(int percent) override { m_state.volume = percent; }

private:
    FakePlayerState& m_state;
};

// This builds an entry with its file name and caption converted to GBK bytes. Entries are linked
// rather than embedded unless embed is set.
TMediaReco Entry(const char* file, const char* caption, bool embed = false)
{
    TMediaReco entry;
    entry.FileName = Gbk(file);
    entry.Caption = Gbk(caption);
    entry.Embed = embed;
    return entry;
}

// The captions are read from the dialog's entry data, not from the list widget, and are decoded
// back to QString.
QStringList Captions(const TFrm_Music& dialog)
{
    QStringList captions;
    for (const TMediaReco& entry : dialog.Entries())
        captions << FromAnsi(entry.Caption);
    return captions;
}

class MusicDialog : public ::testing::Test
{
protected:
    // The search address is global, and some tests set it, so each test starts with it cleared.
    void SetUp() override { SetMusicSearchAddress(QString()); }
    FakePlayerState player;
    ScopedDialogAnswers answers;
    // The dialog is declared after player and answers. Members are destroyed in reverse order, so
    // the dialog is gone before the state its player writes into.
    TFrm_Music dialog { nullptr, std::make_unique<FakePlayer>(player) };
};

struct CaptionCase
{
    const char* link;
    const char* caption;
};

TEST(MusicLinks, captionIsTheLastSegmentUpToItsFirstDot)
{
    // Percent-encoding is decoded and the query is ignored. A link with no last segment keeps the
    // whole link as its caption, and backslash paths are split like slashed ones.
    const CaptionCase cases[] = {
        { "http://h/a/song.x.mp3", "song" },
        { "https://h/%E5%A4%9C%E6%9B%B2.mp3", "夜曲" },
        { "http://h/a/b.mp3?id=1.2", "b" },
        { "http://h/", "http://h/" },
        { "/home/u/音乐/月光.wav", "月光" },
        { "C:\\music\\a.b.wma", "a" },
    };
    for (const CaptionCase& c : cases)
        EXPECT_EQ(MusicLinkCaption(U(c.link)), U(c.caption)) << c.link;
}

struct LinkCase
{
    const char* link;
    bool accepted;
};

TEST(MusicLinks, onlyWebAndFileLinksAreAccepted)
{
    // Schemes match whatever their case. File links are accepted only with no host or with
    // localhost, and a scheme with no address after it is rejected.
    const LinkCase cases[] = {
        { "http://h/a.mp3", true },
        { "https://h.example/a.mp3?x=1", true },
        { "file:///home/u/a.mp3", true },
        { "HTTP://H/A.MP3", true },
        { "http://h/音乐/夜曲 1.mp3", true },
        { "file://localhost/home/u/a.mp3", true },
        { "file://otherhost/share/a.mp3", false },
        { "ftp://h/a.mp3", false },
        { "rtsp://h/stream", false },
        { "javascript:alert(1)", false },
        { "h/a.mp3", false },
        { "http://", false },
        { "file:", false },
        { "", false },
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(IsAcceptedMusicLink(U(c.link)), c.accepted) << c.link;
}

TEST(MusicLinks, sourceOfAnEntry)
{
    EXPECT_EQ(
        MusicSourceUrl(QStringLiteral("/tmp/a b.mp3")), QUrl::fromLocalFile(QStringLiteral("/tmp/a b.mp3")));
    EXPECT_EQ(MusicSourceUrl(QStringLiteral("http://h/a.mp3")), QUrl(QStringLiteral("http://h/a.mp3")));
    // The path of the URL comes back decoded, not percent-encoded.
    EXPECT_EQ(MusicSourceUrl(U("http://h/夜曲.mp3")).path(), U("/夜曲.mp3"));
    // A book may carry any address; nothing but web and file addresses is played.
    EXPECT_TRUE(MusicSourceUrl(QStringLiteral("smb://h/share/a.mp3")).isEmpty());
    EXPECT_TRUE(MusicSourceUrl(QString()).isEmpty());
}

TEST(MusicSearch, wordsArePercentEncodedIntoOneValue)
{
    SetMusicSearchAddress(QStringLiteral("https://music.example.invalid/search?type=mp3&word=old"));
    // The words include &, =, + and #, each of which would split or cut a query if it were
    // inserted raw.
    const QString words = U("周杰伦 a&b=c+d#e");
    const QUrl url = MusicSearchUrl(words);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.host(), QStringLiteral("music.example.invalid"));
    EXPECT_TRUE(url.fragment().isEmpty());
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("type")), QStringLiteral("mp3"));
    // Exactly one word value must be left, equal to the words, so the address's own word=old is
    // replaced rather than added to.
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("word"), QUrl::FullyDecoded), QStringList { words });
    EXPECT_FALSE(url.toString(QUrl::FullyEncoded).contains(u' '));
}

TEST(MusicSearch, unusableAddressGivesNothing)
{
    // Empty or blank addresses, non-web schemes and unparsable text all give an empty URL.
    for (const char* address : { "", "   ", "ftp://h/search", "file:///etc/passwd", "not a url" }) {
        SetMusicSearchAddress(QString::fromLatin1(address));
        EXPECT_TRUE(MusicSearchUrl(QStringLiteral("x")).isEmpty()) << address;
    }
    SetMusicSearchAddress(QString());
}

TEST_F(MusicDialog, webLinkIsAddedSelectedAndCaptionedByItsFileName)
{
    // This preset answers the prompt that Button1Click shows.
    answers.PresetInput(QStringLiteral("http://h/a/song.x.mp3"));
    dialog.Button1Click();
    ASSERT_EQ(dialog.EntryCount(), 1);
    EXPECT_EQ(answers.InputPrompts(), QStringList { U("音乐的链接网址") });
    const TMediaReco* entry = dialog.Entry(0);
    EXPECT_EQ(entry->FileName, QByteArray("http://h/a/song.x.mp3"));
    EXPECT_EQ(entry->Caption, QByteArray("song"));
    EXPECT_FALSE(entry->Embed);
    EXPECT_EQ(dialog.ItemIndex(), 0);
    EXPECT_EQ(dialog.Lst_music->item(0)->text(), QStringLiteral("song"));
    EXPECT_EQ(dialog.edt_Music->text(), QStringLiteral("http://h/a/song.x.mp3"));
    // The cursor is placed at the end of the shown address.
    EXPECT_EQ(dialog.edt_Music->cursorPosition(), dialog.edt_Music->text().size());
    EXPECT_TRUE(dialog.Changed());
}

TEST_F(MusicDialog, otherLinksAndCancelledInputAddNothing)
{
    // The ftp link is rejected with a single message. The null preset then cancels the second
    // prompt without a message, so exactly one message is recorded.
    answers.PresetInput(QStringLiteral("ftp://h/a.mp3"));
    answers.PresetInput(QString());
    dialog.Button1Click();
    dialog.Button1Click();
    EXPECT_EQ(dialog.EntryCount(), 0);
    EXPECT_EQ(answers.Messages().size(), 1);
    EXPECT_FALSE(dialog.Changed());
}

TEST_F(MusicDialog, localFilesAreLinkedOrEmbedded)
{
    // The presets are used in click order. Button3 links the first file and Button6 embeds the
    // second, and a caption stops at the first dot of the file name.
    answers.PresetFileName(QStringLiteral("/music/晚风.live.mp3"));
    answers.PresetFileName(QStringLiteral("/music/b.wav"));
    dialog.Button3Click();
    dialog.Button6Click();
    ASSERT_EQ(dialog.EntryCount(), 2);
    EXPECT_EQ(dialog.Entry(0)->Caption, Gbk("晚风"));
    EXPECT_FALSE(dialog.Entry(0)->Embed);
    EXPECT_EQ(dialog.Entry(1)->FileName, QByteArray("/music/b.wav"));
    EXPECT_TRUE(dialog.Entry(1)->Embed);
    EXPECT_EQ(dialog.ItemIndex(), 1);
    ASSERT_EQ(answers.FileDialogs().size(), 2);
    EXPECT_TRUE(answers.FileDialogs().at(0).filter.contains(QStringLiteral("*.wma")));
}

TEST_F(MusicDialog, cancelledFileDialogChangesNothing)
{
    // With no file-name presets queued, both file dialogs come back empty, although both are still
    // recorded as opened.
    dialog.Button3Click();
    dialog.Button6Click();
    EXPECT_EQ(dialog.EntryCount(), 0);
    EXPECT_EQ(answers.FileDialogs().size(), 2);
    EXPECT_FALSE(dialog.Changed());
}

TEST_F(MusicDialog, previewTogglesCaptionsAndPlaysTheSelectedEntry)
{
    dialog.AddEntry(Entry("http://h/a.mp3", "a"));
    dialog.SetItemIndex(0);
    // APlayMusicExecute toggles: the first call plays the selected entry, and the second stops it
    // and restores the captions.
    dialog.APlayMusicExecute();
    EXPECT_EQ(player.plays, 1);
    EXPECT_EQ(player.source, QUrl(QStringLiteral("http://h/a.mp3")));
    EXPECT_EQ(dialog.Button7->text(), U("停止"));
    EXPECT_EQ(dialog.grp_music->title(), U("正在试听:a"));
    dialog.APlayMusicExecute();
    EXPECT_FALSE(player.busy);
    EXPECT_EQ(dialog.Button7->text(), U("试听"));
    EXPECT_EQ(dialog.grp_music->title(), U("背景音乐"));
}

TEST_F(MusicDialog, deletingThePreviewedEntryStopsIt)
{
    dialog.AddEntry(Entry("http://h/a.mp3", "a"));
    dialog.AddEntry(Entry("http://h/b.mp3", "b"));
    dialog.SetItemIndex(1);
    dialog.APlayMusicExecute();
    ASSERT_TRUE(player.busy);
    // Deleting the entry that is playing must stop the preview and clear the selection, leaving
    // the other entry in place.
    dialog.ADeleteMusicExecute();
    EXPECT_FALSE(player.busy);
    EXPECT_EQ(dialog.Button7->text(), U("试听"));
    EXPECT_EQ(dialog.grp_music->title(), U("背景音乐"));
    EXPECT_EQ(Captions(dialog), QStringList { QStringLiteral("a") });
    EXPECT_TRUE(dialog.edt_Music->text().isEmpty());
    EXPECT_EQ(dialog.ItemIndex(), -1);
    EXPECT_TRUE(dialog.Changed());
}

TEST_F(MusicDialog, playbackEndingByItselfRestoresTheCaption)
{
    dialog.AddEntry(Entry("/m/a.mp3", "a"));
    dialog.SetItemIndex(0);
    dialog.APlayMusicExecute();
    // The fake is marked idle first, just as a real player would be once it had finished, and then
    // its end callback is fired.
    player.busy = false;
    player.player->OnEnded();
    EXPECT_FALSE(dialog.Previewing());
    EXPECT_EQ(dialog.Button7->text(), U("试听"));
}

TEST_F(MusicDialog, entryWithAnotherSchemeIsNotPlayed)
{
    dialog.AddEntry(Entry("smb://h/a.mp3", "a"));
    dialog.SetItemIndex(0);
    // An smb address has no source URL, so nothing is played and the button keeps its play
    // caption.
    dialog.APlayMusicExecute();
    EXPECT_EQ(player.plays, 0);
    EXPECT_EQ(dialog.Button7->text(), U("试听"));
}

TEST_F(MusicDialog, aClickOrAnArrowKeyChoosesTheEntryForPlayAndRemove)
{
    dialog.show();
    // Play and remove stay disabled until a row is chosen. Adding entries alone does not choose
    // one.
    EXPECT_FALSE(dialog.Button7->isEnabled());
    EXPECT_FALSE(dialog.Button2->isEnabled());
    dialog.AddEntry(Entry("/m/a.mp3", "a"));
    dialog.AddEntry(Entry("http://h/b.mp3", "b"));
    EXPECT_FALSE(dialog.Button7->isEnabled());
    EXPECT_FALSE(dialog.Button2->isEnabled());
    ASSERT_TRUE(ClickRow(dialog.Lst_music, 1));
    EXPECT_EQ(dialog.ItemIndex(), 1);
    EXPECT_EQ(dialog.edt_Music->text(), QStringLiteral("http://h/b.mp3"));
    EXPECT_TRUE(dialog.Button7->isEnabled());
    EXPECT_TRUE(dialog.Button2->isEnabled());
    // Pressing the Up arrow moves the choice from row 1 to row 0, and the shown location follows
    // it.
    QTest::keyClick(dialog.Lst_music, Qt::Key_Up);
    EXPECT_EQ(dialog.edt_Music->text(), QStringLiteral("/m/a.mp3"));
    // Removing row 0 leaves only b and no chosen row, so both buttons become disabled again.
    ASSERT_TRUE(ClickControl(dialog.Button2));
    EXPECT_EQ(Captions(dialog), QStringList { QStringLiteral("b") });
    EXPECT_FALSE(dialog.Button7->isEnabled());
    EXPECT_FALSE(dialog.Button2->isEnabled());
    // A second click on the chosen entry shows its location afresh.
    ASSERT_TRUE(ClickRow(dialog.Lst_music, 0));
    dialog.edt_Music->clear();
    ASSERT_TRUE(ClickRow(dialog.Lst_music, 0));
    EXPECT_EQ(dialog.edt_Music->text(), QStringLiteral("http://h/b.mp3"));
    ASSERT_TRUE(ClickControl(dialog.Button7));
    EXPECT_EQ(player.plays, 1);
    dialog.hide();
}

TEST_F(MusicDialog, dropOnAnItemMovesTheSelectedEntryThere)
{
    // All four entries share one file name, so only their captions tell them apart.
    for (const char* name : { "a", "b", "c", "d" })
        dialog.AddEntry(Entry("/m/x.mp3", name));
    struct Case
    {
        int from;
        int to;
        const char* order;
    } cases[] = {
        { 0, 2, "b c a d" },
        { 3, 0, "d b c a" },
        { 1, 1, "d b c a" },
    };
    for (const Case& c : cases) {
        dialog.SetItemIndex(c.from);
        EXPECT_TRUE(dialog.DropOnRow(c.to));
        const QStringList order = QString::fromLatin1(c.order).split(u' ');
        EXPECT_EQ(Captions(dialog), order);
        EXPECT_EQ(dialog.ItemIndex(), c.to);
        for (int i = 0; i < dialog.EntryCount(); ++i)
            EXPECT_EQ(dialog.Lst_music->item(i)->text(), order.at(i));
    }
    EXPECT_TRUE(dialog.Changed());
    // Row 7 is past the four entries, so the drop is refused.
    EXPECT_FALSE(dialog.DropOnRow(7));
}

TEST_F(MusicDialog, draggingWithTheMouseReordersAndADropOutsideChangesNothing)
{
    for (const char* name : { "a", "b", "c" })
        dialog.AddEntry(Entry("/m/x.mp3", name));
    dialog.show();
    ASSERT_TRUE(WaitExposed(&dialog));
    QWidget* viewport = dialog.Lst_music->viewport();
    const QRect first = dialog.Lst_music->visualItemRect(dialog.Lst_music->item(0));
    const QRect last = dialog.Lst_music->visualItemRect(dialog.Lst_music->item(2));
    // This makes sure there is empty viewport below the last item to drop on.
    ASSERT_LT(last.bottom() + 20, viewport->height());
    dialog.SetItemIndex(0);

    // Below the last item: no item there, no move.
    const QPoint empty(last.center().x(), last.bottom() + 15);
    Drag(viewport, first.center(), empty - first.center());
    EXPECT_EQ(
        Captions(dialog), (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
    EXPECT_FALSE(dialog.Changed());

    dialog.SetItemIndex(0);
    // Dragging the first row onto the last gives b c a, with the moved entry chosen at index 2.
    Drag(viewport, first.center(), last.center() - first.center());
    EXPECT_EQ(
        Captions(dialog), (QStringList { QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a") }));
    EXPECT_EQ(dialog.ItemIndex(), 2);
    EXPECT_TRUE(dialog.Changed());

    // A press that travels less than the threshold is a click, not a drag.
    dialog.SetItemIndex(0);
    // A drag of two pixels must leave the order unchanged.
    Drag(viewport, first.center(), QPoint(0, 2));
    EXPECT_EQ(
        Captions(dialog), (QStringList { QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a") }));
    dialog.hide();
}

TEST_F(MusicDialog, searchWithoutAnAddressSaysSoAndOpensNothing)
{
    answers.PresetInput(U("夜曲"));
    dialog.Button4Click();
    EXPECT_EQ(answers.InputPrompts(), QStringList { U("搜音乐：") });
    EXPECT_TRUE(answers.OpenedUrls().isEmpty());
    EXPECT_EQ(answers.Messages().size(), 1);
}

TEST_F(MusicDialog, searchOpensTheServiceWithTheWords)
{
    // The words are expected back, fully decoded, as the single word value of the opened address.
    SetMusicSearchAddress(QStringLiteral("http://127.0.0.1:9/s"));
    answers.PresetInput(U("夜曲 & 晴天"));
    dialog.Button4Click();
    ASSERT_EQ(answers.OpenedUrls().size(), 1);
    EXPECT_EQ(
        QUrlQuery(answers.OpenedUrls().first()).queryItemValue(QStringLiteral("word"), QUrl::FullyDecoded),
        U("夜曲 & 晴天"));
    SetMusicSearchAddress(QString());
}

TEST_F(MusicDialog, closingStopsThePreview)
{
    dialog.AddEntry(Entry("/m/a.mp3", "a"));
    dialog.SetItemIndex(0);
    dialog.APlayMusicExecute();
    // Accepting the dialog must also stop the preview.
    dialog.accept();
    EXPECT_FALSE(player.busy);
    EXPECT_EQ(dialog.Button7->text(), U("试听"));
    EXPECT_TRUE(dialog.chk_Automusic->isChecked());
}

TEST(MusicDialogLifetime, destroyingTheDialogFreesThePlayerAndEntries)
{
    FakePlayerState player;
    {
        TFrm_Music dialog(nullptr, std::make_unique<FakePlayer>(player));
        dialog.AddEntry(Entry("/m/a.mp3", "a"));
        // The volume is handed straight on to the player.
        dialog.SetPreviewVolume(40);
        EXPECT_EQ(player.volume, 40);
        dialog.SetItemIndex(0);
        dialog.APlayMusicExecute();
    }
    // Destroying the dialog must free the player and must also leave it stopped.
    EXPECT_TRUE(player.destroyed);
    EXPECT_FALSE(player.busy);
}

TEST_F(MusicDialog, statusTextStartsClearOfItsOutline)
{
    dialog.show();
    QApplication::processEvents();
    ASSERT_EQ(dialog.pnl_music->Caption(), U("准备就绪"));
    const QImage picture = dialog.pnl_music->grab().toImage();
    // Column 0 is the grey outline; the text is dark on a light gradient.
    int firstInk = -1;
    // Columns are scanned from the left, skipping the outline at column 0, until one holds a pixel
    // with grey below 160. A result of 1 would mean the text touches the outline.
    for (int x = 1; x < picture.width() - 1 && firstInk < 0; ++x) {
        for (int y = 1; y < picture.height() - 1; ++y) {
            if (qGray(picture.pixel(x, y)) < 160) {
                firstInk = x;
                break;
            }
        }
    }
    ASSERT_GT(firstInk, 0) << "no text drawn";
    EXPECT_GE(firstInk, 2) << "the first character runs into the outline";
    dialog.hide();
}

TEST_F(MusicDialog, dialogPicture)
{
    dialog.AddEntry(Entry("http://h/music/nocturne.mp3", "夜曲"));
    dialog.AddEntry(Entry("/home/u/音乐/月光.wav", "月光", true));
    dialog.show();
    QApplication::processEvents();
    ASSERT_TRUE(ClickRow(dialog.Lst_music, 0));
    ASSERT_TRUE(ClickControl(dialog.Button7));
    QApplication::processEvents();
    // The picture is written into the test output folder for inspection; only the save result is
    // checked.
    const QString out = TestOutputFolder();
    QDir().mkpath(out);
    EXPECT_TRUE(dialog.grab().save(out + QStringLiteral("/music-dialog.png")));
    dialog.hide();
}

TEST(QtMusicPreviewPlayer, aMissingFileEndsThePreviewWithoutPlaying)
{
    std::unique_ptr<IMusicPreviewPlayer> player = CreateQtMusicPreviewPlayer();
    EXPECT_FALSE(player->IsBusy());
    bool ended = false;
    // The callback is set before Play, so an end that arrives early is not missed.
    player->OnEnded = [&ended] { ended = true; };
    player->SetVolume(150);
    player->Play(
        QUrl::fromLocalFile(MakeTestFolder(QStringLiteral("nomusic")) + QStringLiteral("/none.mp3")));
    QElapsedTimer timer;
    timer.start();
    while (!ended && timer.elapsed() < 30000) // GStreamer gives up slowly on a loaded machine
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(ended);
    player->Stop();
    EXPECT_FALSE(player->IsBusy());
}

} // namespace
