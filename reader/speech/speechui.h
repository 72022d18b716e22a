#pragma once

// The speech widgets the reader's main window embeds: the four actions, the panel pnl_Speech
// with its buttons, sliders, level bar and voice button, the voice menu Pop_Speecher, and the two
// small pictures of the page area. TSpeechUi shows what the controller's state says and passes
// the user's commands to it.

#include "actioncollection.h"

#include <QFrame>
#include <QHash>
#include <QObject>
#include <QPoint>

#include <functional>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QSlider;
class QToolButton;
class TSpeechController;
struct TTavioSet;

// img_speech ("正在朗读，点击暂停") and img_Pause ("朗读暂停，点击继续"): a small picture that
// answers a click.
class TSpeechPicture : public QWidget
{
public:
    TSpeechPicture(QWidget* parent, bool pause);
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pause;
};

// pnl_Speech.
class TSpeechPanel : public QFrame
{
public:
    explicit TSpeechPanel(QWidget* parent);
    // Lab_Speecher shows the voice's name whole: the panel grows or shrinks to it, staying inside
    // its parent. So it does whenever one of its texts changes.
    void ShowVoice(const QString& name);
    QToolButton* btn_speech = nullptr; // ASpeech
    QToolButton* btn_pause = nullptr; // APauseSpeech
    QToolButton* btn_stop = nullptr; // AStopSpeech
    QToolButton* btn_help = nullptr; // "帮助"
    QToolButton* btn_speecher = nullptr; // "播音员", drops down Pop_Speecher
    QLabel* Lab_Speecher = nullptr;
    QSlider* slider_spRate = nullptr; // -10..10
    QSlider* slider_spVol = nullptr; // 0..100, vertical
    QFrame* Shp_level = nullptr; // width: level x 2 pixels
    QComboBox* cmb_Speech = nullptr; // hidden: the names of the voices

protected:
    bool event(QEvent* event) override;

private:
    void FitToContents();
};

class TSpeechUi : public QObject
{
    Q_OBJECT
public:
    // window: the main window; it gets the actions (so their keys work in it) and is the parent
    // of the panel and the pictures until the caller places them elsewhere. Neither is owned.
    TSpeechUi(TSpeechController* controller, TTavioSet* settings, QWidget* window);

    // "ADoSpeech", "ASpeech", "APauseSpeech", "AStopSpeech".
    QAction* Action(const char* name) const { return m_actions.Action(name); }
    const TActionCollection& Actions() const { return m_actions; }
    TSpeechPanel* pnl_Speech() const { return m_panel; }
    QMenu* Pop_Speecher() const { return m_menu; }
    TSpeechPicture* img_speech() const { return m_speaking; }
    TSpeechPicture* img_Pause() const { return m_paused; }

    // Builds the voice menu (controller and widgets); returns the check flags.
    int BuildVoiceMenu();
    // At start, with a sound output: builds the menu and, when PromptCheckSpeech is on, shows the
    // check dialog with its "下次不再提醒我" box. Without one nothing happens.
    void StartUp(bool soundAvailable);
    // The settings dialog's "检测系统语音支持": the menu again and the dialog without that box.
    void CheckAgain();
    // The modal check dialog over the window.
    void ShowCheckDialog(bool showDontRemind);

    // hotbtn_speech: shows the panel with its top left at place, in its parent's coordinates. The
    // caller hides the book tool panel and the music panel first.
    void ShowPanel(QPoint place);

    // Shows the controller's state on every widget.
    void Apply();

signals:
    // The controller's edge-strip hints changed (on while not reading).
    void edgeHintsChanged(bool on);
    // hotbtn_speech's enabled state follows the book.
    void hotButtonEnabledChanged(bool enabled);

private:
    void RebuildMenu();

    TSpeechController* m_controller; // not owned
    TTavioSet* m_settings; // not owned
    QWidget* m_window; // not owned
    TActionCollection m_actions; // owned by the window
    TSpeechPanel* m_panel = nullptr;
    QMenu* m_menu = nullptr;
    QActionGroup* m_voiceGroup = nullptr;
    TSpeechPicture* m_speaking = nullptr;
    TSpeechPicture* m_paused = nullptr;
    bool m_edgeHints = true;
    bool m_hotButton = true;
};
