#pragma once

// The reader's background music: the play list of the open book, the extraction of its embedded
// audio, the looping player, the actions, the media panel pnl_media and the list edit.

#include "actioncollection.h"
#include "mediaextract.h"
#include "mediareco.h"
#include "musicplayer.h"

#include <QFrame>
#include <QHash>
#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>
#include <vector>

class IMusicPreviewPlayer;
class QAction;
class QLabel;
class QSlider;
class QTimer;
class QToolButton;
class TBookSession;
class TFrm_Music;
struct TTavioSet;

// "m:ss", or "h:mm:ss" from an hour on; whole seconds.
QString MediaTimeText(double seconds);

// pnl_media.
class TMediaPanel : public QFrame
{
public:
    explicit TMediaPanel(QWidget* parent);
    QToolButton* btn_play = nullptr; // APlayMedia
    QToolButton* btn_pause = nullptr; // APauseMedia
    QToolButton* btn_stop = nullptr; // AStopMedia
    QToolButton* btn_prior = nullptr; // APriorMedia
    QToolButton* btn_next = nullptr; // ANextMedia
    QToolButton* btn_list = nullptr; // AMediaList
    QSlider* Slider_wmpVol = nullptr; // 0..100, vertical
    QSlider* slider_wmpPos = nullptr; // seconds
    QLabel* lab_MTitle = nullptr;
    QLabel* lab_MTime = nullptr;
    QLabel* lab_MStatus = nullptr;
};

class TMusicUi : public QObject
{
    Q_OBJECT
public:
    // window: the main window; it gets the actions (so their keys work in it) and is the parent of
    // the panel until the caller places it elsewhere. session and settings are not owned.
    // player: the Qt player, made when first needed (a book with music, the list edit), when
    // null. soundDevice: whether music is played at all (tested once).
    TMusicUi(TBookSession* session, TTavioSet* settings, QWidget* window,
        std::unique_ptr<IMusicPlayer> player = nullptr, bool soundDevice = HasSoundDevice());
    ~TMusicUi() override;

    // "ADoMedia", "APlayMedia", "APauseMedia", "AStopMedia", "APriorMedia", "ANextMedia",
    // "AMediaList".
    QAction* Action(const char* name) const { return m_actions.Action(name); }
    const TActionCollection& Actions() const { return m_actions; }
    TMediaPanel* pnl_media() const { return m_panel; }

    // After the session opened a book (its record read): stops, rebuilds the play list and starts
    // extracting its embedded audio.
    void BookOpened();
    // Before the session closes its book or opens another one, and when the window closes:
    // stops, ends a running extraction and empties the list.
    void BookClosing();
    // MediaVolume to the player and the volume slider.
    void ApplySettings();
    // Enables ANextMedia and APriorMedia for a list of more than one item (the action update).
    void UpdateActions();

    void ADoMediaExecute(bool checked);
    void APlayMediaExecute();
    void APauseMediaExecute();
    void AStopMediaExecute();
    void ANextMediaExecute();
    void APriorMediaExecute();
    void AMediaListExecute();
    // The position timer's tick (timer_WmpPos, 500 ms while playing).
    void TimerWmpPosTick();

    // The list edit after the dialog closed with a changed list: rewrites table Medias and the
    // play list; selected is the dialog's selected row (-1 for none).
    void ApplyEditedList(const std::vector<TMediaReco>& entries, int selected, bool wasPlaying);

    const std::vector<TMediaReco>& PlayList() const { return m_list; }
    int CurrentIndex() const { return m_index; }
    bool Extracting() const { return m_release != nullptr; }
    bool TimerActive() const;
    // Blocks until a running extraction has handed over its results (tests, closing).
    void WaitForExtraction();
    // Null until a player is needed.
    IMusicPlayer* Player() const { return m_player.get(); }

    // Seams the window replaces in tests: the yes/no question, showing the list dialog modally
    // (true when it was shown), and the dialog's preview player (the Qt one when null).
    std::function<bool(const QString& question)> confirm;
    std::function<void(TFrm_Music& dialog)> runListDialog;
    std::function<std::unique_ptr<IMusicPreviewPlayer>()> previewPlayer;

private:
    void connectPlayer();
    IMusicPlayer& ensurePlayer();
    void setPlayingState(bool playing, bool paused);
    void playCurrent();
    void itemEnded();
    void itemFailed(const QString& reason);
    void advance();
    void extractionDone(const TMediaResults& results);
    void mediaChanged();
    void clearLabels();
    void positionSliderChanged(int value);
    void finishListEdit(int selected, bool wasPlaying);
    bool playMode1() const;

    TBookSession* m_session;
    TTavioSet* m_settings;
    std::unique_ptr<IMusicPlayer> m_player;
    bool m_sound;
    TActionCollection m_actions; // owned by the window
    TMediaPanel* m_panel = nullptr;
    QTimer* m_timer = nullptr;

    std::vector<TMediaReco> m_list;
    int m_index = 0;
    std::unique_ptr<TReleaseMedia> m_release; // while it runs
    std::unique_ptr<TReleaseMedia> m_spent; // finished, kept until the next book change
    bool m_pendingPlay = false; // play asked for while the extraction still runs
    int m_failedInRow = 0; // items that failed one after another: a whole round stops the loop
    bool m_positionPressed = false;
};
