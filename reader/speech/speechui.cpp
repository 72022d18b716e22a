/*
 * Builds and drives the reader's speech widgets. TSpeechPicture paints a loudspeaker or a pause
 * sign and runs its onClick on a left click. TSpeechPanel lays out the buttons, sliders, level bar
 * and voice label, and resizes itself to fit its texts while staying inside its parent. TSpeechUi
 * wires the four actions, the sliders, the voice menu and the pictures to TSpeechController, and
 * Apply copies the controller's UiState onto every widget each time uiChanged is emitted. The
 * widgets never change the speech state themselves; they only forward commands and show what the
 * controller reports.
 */
#include "speechui.h"

#include "ansistring.h"
#include "frmcheckspeech.h"
#include "settings.h"
#include "speechcontroller.h"
#include "widgethelpers.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kPictureSize = 24;
constexpr int kLevelMaxWidth = 200; // level 100 x 2

} // namespace

// ---- TSpeechPicture ----

TSpeechPicture::TSpeechPicture(QWidget* parent, bool pause)
    : QWidget(parent)
    , m_pause(pause)
{
    setObjectName(pause ? QStringLiteral("img_Pause") : QStringLiteral("img_speech"));
    setToolTip(pause ? U("朗读暂停，点击继续") : U("正在朗读，点击暂停"));
    setFixedSize(kPictureSize, kPictureSize);
    setCursor(Qt::PointingHandCursor);
    // Pictures start hidden; Apply shows one when the controller's state says it is visible.
    hide();
}

void TSpeechPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    // The ellipse is shrunk by one pixel on the right and bottom so that its antialiased edge
    // stays inside the 24-pixel widget.
    p.drawEllipse(rect().adjusted(0, 0, -1, -1));
    const QColor ink(40, 90, 160);
    if (m_pause) {
        p.setBrush(ink);
        // Two bars 3.5 wide with a 3-pixel gap, from x 7 to 17, so the pair sits centred on the
        // circle's middle at x 12.
        p.drawRect(QRectF(7, 6, 3.5, 12));
        p.drawRect(QRectF(13.5, 6, 3.5, 12));
        return;
    }
    // A loudspeaker with two sound waves.
    QPainterPath speaker;
    speaker.moveTo(4, 9);
    speaker.lineTo(8, 9);
    speaker.lineTo(13, 5);
    speaker.lineTo(13, 19);
    speaker.lineTo(8, 15);
    speaker.lineTo(4, 15);
    speaker.closeSubpath();
    p.setBrush(ink);
    p.drawPath(speaker);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree: each arc starts at -50 degrees and sweeps 100, so it
    // opens to the right and is symmetric about y 12; the outer arc has a bigger rectangle for the
    // second wave.
    p.drawArc(QRectF(11, 8, 6, 8), -50 * 16, 100 * 16);
    p.drawArc(QRectF(11, 5, 10, 14), -50 * 16, 100 * 16);
}

void TSpeechPicture::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must still be inside the picture, so pressing and dragging off it cancels the
    // click; onClick is checked because it may never have been set.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
        onClick();
}

// ---- TSpeechPanel ----

TSpeechPanel::TSpeechPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("pnl_Speech"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);

    btn_speech = new QToolButton(this);
    btn_pause = new QToolButton(this);
    btn_stop = new QToolButton(this);
    btn_help = new QToolButton(this);
    btn_help->setText(U("帮助"));
    btn_help->setObjectName(QStringLiteral("btn_help"));

    btn_speecher = new QToolButton(this);
    btn_speecher->setObjectName(QStringLiteral("btn_speecher"));
    btn_speecher->setText(U("播音员"));
    btn_speecher->setToolTip(U("选择播音员"));
    btn_speecher->setPopupMode(QToolButton::InstantPopup);
    MakeRoomForMenuArrow(btn_speecher);
    Lab_Speecher = new QLabel(this);
    Lab_Speecher->setObjectName(QStringLiteral("Lab_Speecher"));
    Lab_Speecher->setTextFormat(Qt::PlainText);
    Lab_Speecher->setMinimumWidth(120);

    slider_spRate = new QSlider(Qt::Horizontal, this);
    slider_spRate->setObjectName(QStringLiteral("slider_spRate"));
    slider_spRate->setRange(-10, 10);
    slider_spRate->setPageStep(2);
    slider_spRate->setToolTip(U("调整语速"));
    slider_spVol = new QSlider(Qt::Vertical, this);
    slider_spVol->setObjectName(QStringLiteral("slider_spVol"));
    slider_spVol->setRange(0, 100);
    slider_spVol->setPageStep(10);
    slider_spVol->setToolTip(U("调整音量"));
    slider_spVol->setFixedHeight(64);

    // The track has the full level width and no frame; Shp_level is its child and only its width
    // changes, from zero here to what Apply sets.
    auto* levelTrack = new QFrame(this);
    levelTrack->setFixedSize(kLevelMaxWidth, 6);
    levelTrack->setFrameShape(QFrame::NoFrame);
    Shp_level = new QFrame(levelTrack);
    Shp_level->setObjectName(QStringLiteral("Shp_level"));
    Shp_level->setAutoFillBackground(true);
    QPalette pal = Shp_level->palette();
    pal.setColor(QPalette::Window, QColor(60, 170, 80));
    Shp_level->setPalette(pal);
    Shp_level->setGeometry(0, 0, 0, 6);

    cmb_Speech = new QComboBox(this);
    cmb_Speech->setObjectName(QStringLiteral("cmb_Speech"));
    // The combo box is never added to the layout; it only holds the voice names.
    cmb_Speech->hide();

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn_speech);
    buttons->addWidget(btn_pause);
    buttons->addWidget(btn_stop);
    buttons->addStretch(1);
    buttons->addWidget(btn_help);
    grid->addLayout(buttons, 0, 0, 1, 2);
    auto* voice = new QHBoxLayout;
    voice->addWidget(btn_speecher);
    voice->addWidget(Lab_Speecher, 1);
    grid->addLayout(voice, 1, 0, 1, 2);
    auto* rateLabel = new QLabel(U("语速"), this);
    grid->addWidget(rateLabel, 2, 0);
    grid->addWidget(slider_spRate, 2, 1);
    grid->addWidget(levelTrack, 3, 0, 1, 2);
    // The volume slider spans all four rows in the third column, to the right of everything else.
    grid->addWidget(slider_spVol, 0, 2, 4, 1);
    // The panel takes its size before it is hidden, so ShowPanel places it at a real size the
    // first time.
    adjustSize();
    hide();
}

void TSpeechPanel::ShowVoice(const QString& name)
{
    // Apply calls this on every state change, so an unchanged name returns before forcing any
    // relayout.
    if (Lab_Speecher->text() == name)
        return;
    Lab_Speecher->setText(name);
    // At once, so that the panel placed next is placed at its new size. The nested rows keep the
    // size they had until the layout is worked out again from the top.
    layout()->invalidate();
    layout()->activate();
    FitToContents();
}

void TSpeechPanel::FitToContents()
{
    adjustSize();
    // Only a visible panel is moved, and only sideways: at x 600 in an 800-wide parent, a panel
    // grown to 300 wide moves to x 500; a panel wider than its parent goes to x 0.
    if (QWidget* parent = parentWidget(); parent && isVisible())
        move(std::max(0, std::min(x(), parent->width() - width())), y());
}

bool TSpeechPanel::event(QEvent* event)
{
    // A text of the panel changed (a voice's name, a button's caption): its layout has been worked
    // out again by now, and the panel takes the size it asks for.
    const bool handled = QFrame::event(event);
    // The base class handles the event first so the layout has its new size hint; comparing with
    // the current size keeps the panel from resizing when nothing changed.
    if (event->type() == QEvent::LayoutRequest && size() != sizeHint())
        FitToContents();
    return handled;
}

// ---- TSpeechUi ----

TSpeechUi::TSpeechUi(TSpeechController* controller, TTavioSet* settings, QWidget* window)
    : QObject(window)
    , m_controller(controller)
    , m_settings(settings)
    , m_window(window)
    , m_actions(window)
{
    QAction* doSpeech = nullptr;
    QAction* speech = nullptr;
    QAction* pause = nullptr;
    QAction* stop = nullptr;
    m_actions.Add({
        { "ADoSpeech", U("朗读"), U("朗读"), QKeySequence(Qt::Key_V),
            [this] { m_controller->DoSpeechToggled(Action("ADoSpeech")->isChecked()); }, &doSpeech, true },
        { "ASpeech", U("朗读"), U("朗读"), {}, [this] { m_controller->ASpeech(); }, &speech },
        { "APauseSpeech", U("暂停朗读"), U("暂停朗读"), {}, [this] { m_controller->APauseSpeech(); },
            &pause },
        { "AStopSpeech", U("停止朗读"), U("停止朗读"), {}, [this] { m_controller->AStopSpeech(); }, &stop },
    });
    // ADoSpeech is "朗诵" on buttons and "朗读" in the menus.
    doSpeech->setIconText(U("朗诵"));
    // Pause and stop start disabled; the Apply call at the end of the constructor sets them from
    // the controller's state anyway.
    pause->setEnabled(false);
    stop->setEnabled(false);

    m_menu = new QMenu(m_window);
    m_menu->setObjectName(QStringLiteral("Pop_Speecher"));
    m_voiceGroup = new QActionGroup(m_menu);
    m_voiceGroup->setExclusive(true);

    m_panel = new TSpeechPanel(m_window);
    m_panel->btn_speech->setDefaultAction(speech);
    m_panel->btn_pause->setDefaultAction(pause);
    m_panel->btn_stop->setDefaultAction(stop);
    m_panel->btn_speecher->setMenu(m_menu);
    connect(m_panel->btn_help, &QToolButton::clicked, this, [] { OpenSpeechHelp(); });
    // The stored values are set before the connections below exist, so constructing the panel
    // calls neither SetRate nor SetVolume.
    m_panel->slider_spRate->setValue(m_settings->speechRate);
    m_panel->slider_spVol->setValue(m_settings->SpeechVolume);
    connect(m_panel->slider_spRate, &QSlider::valueChanged, this, [this](int value) {
        // The controller keeps what the engine reports back, which may differ from the slider's
        // value; the blocker lets the slider be set back to that value without calling this
        // handler again.
        m_controller->SetRate(value);
        const QSignalBlocker block(m_panel->slider_spRate);
        m_panel->slider_spRate->setValue(m_controller->rate());
    });
    connect(m_panel->slider_spVol, &QSlider::valueChanged, this, [this](int value) {
        m_controller->SetVolume(value);
        const QSignalBlocker block(m_panel->slider_spVol);
        m_panel->slider_spVol->setValue(m_controller->volume());
    });

    m_speaking = new TSpeechPicture(m_window, false);
    m_paused = new TSpeechPicture(m_window, true);
    // The speaking picture pauses the reading and the paused picture resumes it through ASpeech.
    m_speaking->onClick = [this] { m_controller->APauseSpeech(); };
    m_paused->onClick = [this] { m_controller->ASpeech(); };

    connect(m_controller, &TSpeechController::uiChanged, this, &TSpeechUi::Apply);
    // One Apply now, so the widgets match the controller's state before its first uiChanged.
    Apply();
}

int TSpeechUi::BuildVoiceMenu()
{
    // The controller builds its lists first, because RebuildMenu reads the names and captions from
    // it.
    const int flags = m_controller->BuildVoiceMenu();
    RebuildMenu();
    {
        // Signals are blocked so that copying the stored rate and volume back onto the sliders
        // does not send them to the controller again.
        const QSignalBlocker rate(m_panel->slider_spRate);
        const QSignalBlocker volume(m_panel->slider_spVol);
        m_panel->slider_spRate->setValue(m_settings->speechRate);
        m_panel->slider_spVol->setValue(m_settings->SpeechVolume);
    }
    Apply();
    return flags;
}

void TSpeechUi::RebuildMenu()
{
    m_menu->clear(); // deletes the items the menu owns
    m_panel->cmb_Speech->clear();
    m_panel->cmb_Speech->addItems(m_controller->voiceNames());
    const QStringList& captions = m_controller->voiceCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        QAction* item = m_menu->addAction(captions[i]);
        item->setCheckable(true);
        item->setData(i); // the tag: the voice's index
        m_voiceGroup->addAction(item);
        // The index is captured by value and matches the caption's place in voiceCaptions; the
        // controller is the connection's context, so it goes away when the controller is
        // destroyed.
        connect(item, &QAction::triggered, m_controller, [this, i] { m_controller->ChooseVoice(i); });
    }
}

void TSpeechUi::StartUp(bool soundAvailable)
{
    // Without a sound output neither the menu nor the dialog is built.
    if (!soundAvailable)
        return;
    BuildVoiceMenu();
    if (m_settings->PromptCheckSpeech)
        ShowCheckDialog(true);
}

void TSpeechUi::CheckAgain()
{
    BuildVoiceMenu();
    ShowCheckDialog(false);
}

void TSpeechUi::ShowCheckDialog(bool showDontRemind)
{
    // The dialog reads the check flags and names left by the last BuildVoiceMenu, so both callers
    // build the menu before showing it.
    TFrm_CheckSpeech dialog(
        m_controller->checkFlags(), m_controller->voiceNames(), showDontRemind, m_settings, m_window);
    dialog.exec();
}

void TSpeechUi::ShowPanel(QPoint place)
{
    m_panel->move(place);
    m_panel->show();
    // Raised so that the panel lies above the page widgets sharing its parent.
    m_panel->raise();
}

void TSpeechUi::Apply()
{
    const TSpeechUiState& ui = m_controller->UiState();
    QAction* doSpeech = Action("ADoSpeech");
    QAction* speech = Action("ASpeech");
    doSpeech->setChecked(ui.doSpeechChecked);
    doSpeech->setEnabled(ui.doSpeechEnabled);
    doSpeech->setVisible(ui.doSpeechVisible);
    speech->setEnabled(ui.speechEnabled);
    speech->setText(ui.speechCaption);
    speech->setToolTip(ui.speechCaption);
    Action("APauseSpeech")->setEnabled(ui.pauseEnabled);
    Action("AStopSpeech")->setEnabled(ui.stopEnabled);
    m_speaking->setVisible(ui.speakingPictureVisible);
    m_paused->setVisible(ui.pausePictureVisible);
    // Whichever picture is shown is raised above its siblings in the page area.
    if (ui.speakingPictureVisible)
        m_speaking->raise();
    if (ui.pausePictureVisible)
        m_paused->raise();
    // The bar never grows past its track, whatever width the controller asks for.
    m_panel->Shp_level->resize(std::min(ui.levelWidth, kLevelMaxWidth), m_panel->Shp_level->height());
    m_panel->slider_spRate->setEnabled(ui.slidersEnabled);
    m_panel->slider_spVol->setEnabled(ui.slidersEnabled);
    m_panel->ShowVoice(ui.voiceLabel);
    const QList<QAction*> items = m_menu->actions();
    // Items are matched to checkedVoice by their position, which is the voice index they were
    // built with.
    for (int i = 0; i < items.size(); ++i)
        items[i]->setChecked(i == ui.checkedVoice);
    // Each signal is emitted only when its value changes; both start true, the same as the
    // defaults of TSpeechUiState.
    if (ui.edgeHints != m_edgeHints) {
        m_edgeHints = ui.edgeHints;
        emit edgeHintsChanged(m_edgeHints);
    }
    if (ui.hotButtonEnabled != m_hotButton) {
        m_hotButton = ui.hotButtonEnabled;
        emit hotButtonEnabledChanged(m_hotButton);
    }
}
