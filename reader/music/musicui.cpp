/*
 * Drives the reader's background music. TMediaPanel builds the panel widgets, and TMusicUi ties
 * them to actions, to a play list read from the open book and to an IMusicPlayer created on first
 * need. When a book opens, embedded items go to a TReleaseMedia worker that writes them out to
 * files. When done arrives, the list entries take those paths, and a play request made meanwhile
 * waits in m_pendingPlay until then. Player callbacks are re-posted to the event loop, and a 500
 * ms timer keeps the time and position current. Ended or failed items advance round the list until
 * a full round fails.
 */
#include "musicui.h"

#include "booksession.h"
#include "frmmusic.h"
#include "mediarecords.h"
#include "settings.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

const char* const kNoMusicQuestion = "本书没有背景音乐，要添加吗?";

QLabel* PlainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Titles and status texts come from the book and the network.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QString MediaTimeText(double seconds)
{
    // NaN, infinity and negatives read as 0. Fractions are truncated.
    const qint64 total = (std::isfinite(seconds) && seconds > 0) ? qint64(seconds) : 0;
    const qint64 h = total / 3600;
    const qint64 m = (total / 60) % 60;
    const qint64 s = total % 60;
    // Minutes are padded only after hours: 3725 gives 1:02:05 and 75 gives 1:15.
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QChar(u'0'));
}

TMediaPanel::TMediaPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("pnl_media"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(4);

    lab_MTitle = PlainLabel(this);
    lab_MTime = PlainLabel(this);
    lab_MStatus = PlainLabel(this);
    lab_MTitle->setMinimumWidth(180);
    grid->addWidget(lab_MTitle, 0, 0, 1, 6);
    grid->addWidget(lab_MTime, 1, 0, 1, 3);
    grid->addWidget(lab_MStatus, 1, 3, 1, 3);

    slider_wmpPos = new QSlider(Qt::Horizontal, this);
    // Empty until mediaChanged sets the range to the item's duration in whole seconds.
    slider_wmpPos->setRange(0, 0);
    slider_wmpPos->setSingleStep(1);
    grid->addWidget(slider_wmpPos, 2, 0, 1, 6);

    QToolButton** buttons[] = { &btn_play, &btn_pause, &btn_stop, &btn_prior, &btn_next, &btn_list };
    int column = 0;
    // The six buttons fill row 3, columns 0..5, in this order.
    for (QToolButton** button : buttons) {
        *button = new QToolButton(this);
        (*button)->setToolButtonStyle(Qt::ToolButtonTextOnly);
        grid->addWidget(*button, 3, column++);
    }

    Slider_wmpVol = new QSlider(Qt::Vertical, this);
    Slider_wmpVol->setRange(0, 100);
    Slider_wmpVol->setToolTip(QStringLiteral("调整音量"));
    // The volume slider takes column 6 across all four rows.
    grid->addWidget(Slider_wmpVol, 0, 6, 4, 1);
    adjustSize();
}

TMusicUi::TMusicUi(TBookSession* session, TTavioSet* settings, QWidget* window,
    std::unique_ptr<IMusicPlayer> player, bool soundDevice)
    : QObject(window)
    , m_session(session)
    , m_settings(settings)
    , m_player(std::move(player))
    , m_sound(soundDevice)
    , m_actions(window)
{
    m_actions.Add({
        { "ADoMedia", QStringLiteral("背景音乐"), QStringLiteral("背景音乐"), QKeySequence(Qt::Key_M),
            [this] { ADoMediaExecute(Action("ADoMedia")->isChecked()); }, nullptr, true },
        { "APlayMedia", QStringLiteral("播放"), QStringLiteral("播放"), {}, [this] { APlayMediaExecute(); } },
        { "APauseMedia", QStringLiteral("暂停"), QStringLiteral("暂停"), {},
            [this] { APauseMediaExecute(); } },
        { "AStopMedia", QStringLiteral("停止"), QStringLiteral("停止"), {}, [this] { AStopMediaExecute(); } },
        { "APriorMedia", QStringLiteral("上一首"), QStringLiteral("上一首"), {},
            [this] { APriorMediaExecute(); } },
        { "ANextMedia", QStringLiteral("下一首"), QStringLiteral("下一首"), {},
            [this] { ANextMediaExecute(); } },
        { "AMediaList", QStringLiteral("音乐列表"), QStringLiteral("音乐列表"), {},
            [this] { AMediaListExecute(); } },
    });
    // Nothing plays yet, so pause and stop start disabled.
    Action("APauseMedia")->setEnabled(false);
    Action("AStopMedia")->setEnabled(false);

    m_panel = new TMediaPanel(window);
    m_panel->hide();
    m_panel->btn_play->setDefaultAction(Action("APlayMedia"));
    m_panel->btn_pause->setDefaultAction(Action("APauseMedia"));
    m_panel->btn_stop->setDefaultAction(Action("AStopMedia"));
    m_panel->btn_prior->setDefaultAction(Action("APriorMedia"));
    m_panel->btn_next->setDefaultAction(Action("ANextMedia"));
    m_panel->btn_list->setDefaultAction(Action("AMediaList"));

    // Changes from the user reach both the player and the stored settings. ApplySettings blocks
    // this signal, so loading a value does not write it back.
    connect(m_panel->Slider_wmpVol, &QSlider::valueChanged, this, [this](int value) {
        if (m_player)
            m_player->SetVolume(value);
        if (m_settings)
            m_settings->MediaVolume = value;
    });
    QSlider* pos = m_panel->slider_wmpPos;
    // While the handle is dragged, the timer is stopped so its ticks do not move the slider under
    // the user.
    connect(pos, &QSlider::sliderPressed, this, [this] {
        m_positionPressed = true;
        m_timer->stop();
    });
    connect(pos, &QSlider::sliderReleased, this, [this] {
        m_positionPressed = false;
        // One seek on release. The timer resumes only when the item is actually playing.
        positionSliderChanged(m_panel->slider_wmpPos->value());
        if (m_player && m_player->IsPlaying())
            m_timer->start();
    });
    // Clicks and keys outside a drag seek at once. During this signal only sliderPosition holds
    // the new place, because value has not been updated yet.
    connect(pos, &QSlider::actionTriggered, this, [this](int) {
        if (!m_positionPressed)
            positionSliderChanged(m_panel->slider_wmpPos->sliderPosition());
    });

    // The slider handlers above use m_timer, but only on user input, which comes after
    // construction.
    m_timer = new QTimer(this);
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &TMusicUi::TimerWmpPosTick);

    // A player passed in is wired now. Otherwise one is made when first needed.
    if (m_player)
        connectPlayer();
    ApplySettings();
    UpdateActions();
}

void TMusicUi::connectPlayer()
{
    // The player may report from inside its own calls: every reaction runs afresh from the loop.
    m_player->OnEnded = [this] { QTimer::singleShot(0, this, [this] { itemEnded(); }); };
    m_player->OnFailed = [this](const QString& reason) {
        QTimer::singleShot(0, this, [this, reason] { itemFailed(reason); });
    };
    m_player->OnMediaChanged = [this] { QTimer::singleShot(0, this, [this] { mediaChanged(); }); };
    // The status text is set directly: it only changes a label.
    m_player->OnStatus = [this](const QString& text) { m_panel->lab_MStatus->setText(text); };
    // A newly made player starts at the slider's current volume.
    m_player->SetVolume(m_panel->Slider_wmpVol->value());
}

IMusicPlayer& TMusicUi::ensurePlayer()
{
    // Made on first need: the media library's first start in a home folder scans its plugins,
    // seconds that a reader of books without music never has to wait.
    if (!m_player) {
        m_player = CreateQtMusicPlayer();
        connectPlayer();
    }
    return *m_player;
}

TMusicUi::~TMusicUi()
{
    // The worker is cancelled and joined before anything else goes. The player is destroyed only
    // after this body, so its callbacks are cleared first, leaving nothing that captures this.
    m_release.reset();
    m_spent.reset();
    if (m_player) {
        m_player->OnEnded = nullptr;
        m_player->OnFailed = nullptr;
        m_player->OnMediaChanged = nullptr;
        m_player->OnStatus = nullptr;
    }
}

bool TMusicUi::TimerActive() const
{
    return m_timer->isActive();
}

void TMusicUi::ApplySettings()
{
    // Without settings the volume is 20. A stored value outside 0..100 is bounded.
    const int volume = m_settings ? qBound(0, int(m_settings->MediaVolume), 100) : 20;
    if (m_player)
        m_player->SetVolume(volume);
    const QSignalBlocker block(m_panel->Slider_wmpVol);
    m_panel->Slider_wmpVol->setValue(volume);
}

void TMusicUi::UpdateActions()
{
    // Prior and next need at least two items.
    const bool several = m_list.size() > 1;
    Action("APriorMedia")->setEnabled(several);
    Action("ANextMedia")->setEnabled(several);
}

void TMusicUi::clearLabels()
{
    m_panel->lab_MTitle->clear();
    m_panel->lab_MTime->clear();
    m_panel->lab_MStatus->clear();
}

void TMusicUi::BookClosing()
{
    AStopMediaExecute();
    m_release.reset(); // cancels and waits: the connection it reads may close next
    // The finished worker kept by extractionDone can go now.
    m_spent.reset();
    m_pendingPlay = false;
    m_list.clear();
    m_index = 0;
    m_failedInRow = 0;
    if (m_player)
        m_player->SetSource(QUrl()); // lets go of the file
    clearLabels();
    Action("AMediaList")->setEnabled(true);
    UpdateActions();
}

void TMusicUi::BookOpened()
{
    // Every book open first resets what the last book left.
    BookClosing();
    if (!m_session || !m_session->IsBookOpen())
        return;
    // With no sound device, or a book without music, the list stays empty and no player is made.
    if (!m_sound || !m_session->BookRecord().HasMedia || !m_session->HasMediaTable())
        return;
    try {
        m_list = m_session->ReadMusicPlayList();
    } catch (const BookDbError&) {
        m_list.clear();
    }
    UpdateActions();
    if (m_list.empty())
        return;
    // The player is made only when there is something to play.
    ensurePlayer();

    std::vector<TMediaJob> jobs;
    // The job row is the entry's index in m_list, and extractionDone writes the path back into
    // that same entry.
    for (size_t k = 0; k < m_list.size(); ++k) {
        if (m_list[k].Embed)
            jobs.push_back({ int(k), m_list[k].FileName });
    }
    QString folder;
    try {
        folder = GetBookMediaFolder(m_session->GetBookGuid());
    } catch (const BookDbError&) {
        folder.clear();
    }
    // With nothing to extract, the completion runs at once, so autoplay still happens.
    if (jobs.empty() || folder.isEmpty()) {
        extractionDone({});
        return;
    }
    // The list editor stays disabled while the worker reads the book; extractionDone enables it
    // again.
    Action("AMediaList")->setEnabled(false);
    m_release
        = std::make_unique<TReleaseMedia>(m_session->db.path(), m_session->db.key(), folder, std::move(jobs));
    connect(m_release.get(), &TReleaseMedia::done, this, &TMusicUi::extractionDone);
    m_release->start();
}

void TMusicUi::WaitForExtraction()
{
    if (!m_release)
        return;
    m_release->wait();
    // done was queued to the worker object. Delivering it now applies the results before
    // returning.
    QCoreApplication::sendPostedEvents(m_release.get(), QEvent::MetaCall);
    if (m_release)
        extractionDone({}); // it was cancelled, or handed nothing over
}

void TMusicUi::extractionDone(const TMediaResults& results)
{
    // Rows outside the list are ignored.
    for (const auto& [row, path] : results) {
        if (row >= 0 && size_t(row) < m_list.size())
            m_list[size_t(row)].FileName = ToAnsi(path);
    }
    // Called from its own signal: it goes at the next book change.
    m_spent = std::move(m_release);
    Action("AMediaList")->setEnabled(true);
    // A play request made during extraction resumes the current item. Otherwise the list starts at
    // its first item, and autoplay needs both the setting and the book's own flag.
    const bool pending = m_pendingPlay;
    m_pendingPlay = false;
    if (pending) {
        playCurrent();
        return;
    }
    m_index = 0;
    if (m_settings && m_settings->AutoplayMedia && m_session && m_session->BookRecord().PlayMediaAutoStart)
        APlayMediaExecute();
}

void TMusicUi::setPlayingState(bool playing, bool paused)
{
    // For example, paused gives play on, pause off, stop on and ADoMedia unchecked.
    Action("APlayMedia")->setEnabled(!playing);
    Action("APauseMedia")->setEnabled(playing);
    Action("AStopMedia")->setEnabled(playing || paused);
    Action("ADoMedia")->setChecked(playing);
}

void TMusicUi::ADoMediaExecute(bool checked)
{
    if (checked)
        APlayMediaExecute();
    else
        APauseMediaExecute();
}

void TMusicUi::APlayMediaExecute()
{
    if (m_list.empty()) {
        const QString question = QString::fromUtf8(kNoMusicQuestion);
        // The confirm hook answers the question when it is set; otherwise the session's UI does.
        // Declining unchecks ADoMedia.
        const bool add
            = confirm ? confirm(question) : (m_session && m_session->ui().Confirm(ToAnsi(question)));
        if (add)
            AMediaListExecute();
        else
            Action("ADoMedia")->setChecked(false);
        return;
    }
    setPlayingState(true, false);
    if (m_release) {
        // The item's file may still be on its way.
        m_pendingPlay = true;
        return;
    }
    playCurrent();
}

void TMusicUi::playCurrent()
{
    m_index = std::clamp(m_index, 0, int(m_list.size()) - 1);
    const QUrl source = MusicSourceUrl(FromAnsi(m_list[size_t(m_index)].FileName));
    // An unusable source fails through the event loop like a player failure, so itemFailed counts
    // it and moves on.
    if (source.isEmpty()) {
        QTimer::singleShot(0, this, [this] { itemFailed(QStringLiteral("无法播放")); });
        return;
    }
    IMusicPlayer& player = ensurePlayer();
    // The same source is not set again, so a paused item resumes where it stopped.
    if (player.Source() != source)
        player.SetSource(source);
    player.Play();
    m_timer->start();
}

void TMusicUi::APauseMediaExecute()
{
    if (m_list.empty())
        return;
    // Pausing keeps the source and position. Any play still waiting for extraction is dropped.
    setPlayingState(false, true);
    m_pendingPlay = false;
    m_timer->stop();
    if (m_player)
        m_player->Pause();
}

void TMusicUi::AStopMediaExecute()
{
    setPlayingState(false, false);
    m_pendingPlay = false;
    m_timer->stop();
    if (m_player)
        m_player->Stop();
    // The slider is reset without sending a seek to the player.
    const QSignalBlocker block(m_panel->slider_wmpPos);
    m_panel->slider_wmpPos->setValue(0);
}

void TMusicUi::ANextMediaExecute()
{
    if (m_list.empty())
        return;
    // Wraps from the last item to the first.
    m_index = (m_index + 1) % int(m_list.size());
    // A step the user chose starts the failure count afresh.
    m_failedInRow = 0;
    AStopMediaExecute();
    APlayMediaExecute();
}

void TMusicUi::APriorMediaExecute()
{
    if (m_list.empty())
        return;
    // Wraps from the first item to the last.
    m_index = m_index <= 0 ? int(m_list.size()) - 1 : m_index - 1;
    m_failedInRow = 0;
    AStopMediaExecute();
    APlayMediaExecute();
}

bool TMusicUi::playMode1() const
{
    // With PlayMediaMode 1, advance stops the player before starting the next item.
    return m_session && m_session->BookRecord().PlayMediaMode == 1;
}

void TMusicUi::advance()
{
    m_timer->stop();
    {
        const QSignalBlocker block(m_panel->slider_wmpPos);
        m_panel->slider_wmpPos->setValue(0);
    }
    m_index = (m_index + 1) % int(m_list.size());
    if (playMode1())
        AStopMediaExecute();
    // The same item again (a list of one): from its start.
    const QUrl next = MusicSourceUrl(FromAnsi(m_list[size_t(m_index)].FileName));
    if (!next.isEmpty() && m_player && next == m_player->Source())
        m_player->SetPosition(0);
    // This goes through APlayMediaExecute, so an extraction still running defers the next item
    // too.
    APlayMediaExecute();
}

void TMusicUi::itemEnded()
{
    // Only while playing: a stop or pause since then has the last word.
    if (m_list.empty() || !Action("APauseMedia")->isEnabled())
        return;
    m_failedInRow = 0;
    advance();
}

void TMusicUi::itemFailed(const QString& reason)
{
    m_panel->lab_MStatus->setText(reason);
    if (m_list.empty() || !Action("APauseMedia")->isEnabled())
        return;
    // A whole round of failures (no network, files gone) ends the loop instead of retrying them
    // for ever.
    if (++m_failedInRow >= int(m_list.size())) {
        m_failedInRow = 0;
        AStopMediaExecute();
        // Set again after the stop, whose own status report may have replaced it.
        m_panel->lab_MStatus->setText(reason);
        return;
    }
    advance();
}

void TMusicUi::TimerWmpPosTick()
{
    if (m_list.empty() || !m_player)
        return;
    const double position = m_player->Position();
    m_panel->lab_MTime->setText(
        MediaTimeText(position) + QStringLiteral(" / ") + MediaTimeText(m_player->Duration()));
    if (!m_positionPressed) {
        const QSignalBlocker block(m_panel->slider_wmpPos);
        // The slider counts whole seconds, matching the range that mediaChanged sets.
        m_panel->slider_wmpPos->setValue(int(position));
    }
}

void TMusicUi::mediaChanged()
{
    if (m_list.empty() || !m_player)
        return;
    QString title = m_player->Title();
    if (title.isEmpty())
        title = FromAnsi(m_list[size_t(std::clamp(m_index, 0, int(m_list.size()) - 1))].Caption);
    m_panel->lab_MTitle->setText(title);
    const double duration = m_player->Duration();
    m_panel->lab_MTime->setText(
        MediaTimeText(m_player->Position()) + QStringLiteral(" / ") + MediaTimeText(duration));
    const QSignalBlocker block(m_panel->slider_wmpPos);
    m_panel->slider_wmpPos->setRange(
        0, std::isfinite(duration) ? int(std::lround(std::max(0.0, duration))) : 0);
}

void TMusicUi::positionSliderChanged(int value)
{
    if (m_list.empty() || !m_player)
        return;
    const double duration = m_player->Duration();
    // A value at or past the end seeks to the exact duration: 184 with a duration of 183.6 goes to
    // 183.6.
    m_player->SetPosition(duration > 0 && value >= duration ? duration : double(value));
}

void TMusicUi::AMediaListExecute()
{
    // Extraction is finished first, so the editor shows the entries with their extracted file
    // paths.
    if (m_release)
        WaitForExtraction();
    // A play still waiting for extraction counts as playing. The call makes the player if there
    // was none.
    const bool wasPlaying = ensurePlayer().IsPlaying() || m_pendingPlay;
    AStopMediaExecute();
    clearLabels();

    auto* window = qobject_cast<QWidget*>(parent());
    // The previewPlayer and runListDialog hooks replace the dialog's player and its exec when they
    // are set.
    TFrm_Music dialog(window, previewPlayer ? previewPlayer() : nullptr);
    dialog.chk_Automusic->hide();
    dialog.ClearEntries();
    // Without sound the play list stays empty; the editor still starts from the stored rows, so
    // that adding one does not wipe the others.
    std::vector<TMediaReco> stored;
    const std::vector<TMediaReco>* shown = &m_list;
    if (!m_sound && m_session && m_session->HasMediaTable()) {
        try {
            stored = m_session->ReadMusicPlayList();
        } catch (const BookDbError&) {
            stored.clear();
        }
        shown = &stored;
    }
    for (const TMediaReco& item : *shown)
        dialog.AddEntry(item);
    if (!shown->empty()) {
        dialog.SetItemIndex(std::clamp(m_index, 0, int(shown->size()) - 1));
        dialog.Lst_musicClick();
    }
    dialog.SetPreviewVolume(m_panel->Slider_wmpVol->value());
    if (runListDialog)
        runListDialog(dialog);
    else
        dialog.exec();

    if (dialog.Changed())
        ApplyEditedList(dialog.Entries(), dialog.ItemIndex(), wasPlaying);
    else
        finishListEdit(dialog.ItemIndex(), wasPlaying);
}

void TMusicUi::ApplyEditedList(const std::vector<TMediaReco>& entries, int selected, bool wasPlaying)
{
    if (!m_session || !m_session->HasMediaTable()) {
        // A book without the music table keeps no list.
        if (m_session)
            m_session->ui().ShowError(A("本书不能保存背景音乐。"));
        finishListEdit(selected, wasPlaying);
        return;
    }
    try {
        // A false result only shows an error; with sound, the edited list is still taken into
        // m_list.
        if (!m_session->WriteMusicPlayList(entries))
            m_session->ui().ShowError(MediaStoreErrorText());
        if (m_sound)
            m_list = entries;
    } catch (const BookDbError&) {
        // Nothing was written: the list stays as the book has it.
        m_session->ui().ShowError(A("保存背景音乐列表出错。"));
    }
    finishListEdit(selected, wasPlaying);
}

void TMusicUi::finishListEdit(int selected, bool wasPlaying)
{
    // A selection of -1 becomes 0, and any selection is clamped into the list.
    m_index = m_list.empty() ? 0 : std::clamp(selected < 0 ? 0 : selected, 0, int(m_list.size()) - 1);
    m_failedInRow = 0;
    UpdateActions();
    if (wasPlaying && !m_list.empty()) {
        Action("AMediaList")->setEnabled(true);
        // Playback resumes from the selected item.
        APlayMediaExecute();
    }
}
