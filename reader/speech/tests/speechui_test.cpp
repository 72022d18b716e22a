/*
 * Exercises TSpeechUi, the actions, menu, pictures and panel that put TSpeechController on a
 * window, through real Qt actions, sliders and synthetic mouse clicks, plus the TFrm_CheckSpeech
 * results dialog and the lookup of its help page. UiFixture shows an 800 by 600 window holding the
 * UI, wired to the fake engine and a one-page text source, so visibility checks mean what they
 * say. Where a help button is clicked, ScopedDialogAnswers records the URL asked for, and panels
 * and dialogs are grabbed to PNG files in the test output folder.
 */
#include "ansistring.h"
#include "speechui.h"

#include "fakespeechengine.h"
#include "frmcheckspeech.h"
#include "messagebox.h"
#include "settings.h"
#include "speechcontroller.h"
#include "testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Sends a left press and release at the widget's centre straight to it with sendEvent, so its
// handler has run when Click returns; the release reports no button held.
void Click(QWidget* widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

struct UiFixture
{
    QWidget window;
    TFakeSpeechEngine engine;
    TTavioSet settings;
    TSpeechController speech { &engine, &settings };
    // Declared last, so it is destroyed first, before the controller, settings and window it was
    // given.
    std::unique_ptr<TSpeechUi> ui;

    UiFixture()
    {
        engine.voices = { TFakeSpeechEngine::Voice("English", "en"),
            TFakeSpeechEngine::Voice("Chinese (Mandarin)", "cmn") };
        settings.speechRate = -1;
        settings.SpeechVolume = 50;
        settings.PromptCheckSpeech = true;
        speech.setTextSource([] { return Gbk("静夜思"); });
        window.resize(800, 600);
        // The UI is built only once voices, settings and text source are in place, and the window
        // is shown after it, since isVisible on a child stays false while its window is hidden.
        ui = std::make_unique<TSpeechUi>(&speech, &settings, &window);
        window.show();
    }
};

} // namespace

TEST(SpeechUi, Actions_haveTheirCaptionsAndKeys)
{
    UiFixture f;
    QAction* doSpeech = f.window.findChild<QAction*>(QStringLiteral("ADoSpeech"));
    ASSERT_NE(doSpeech, nullptr);
    EXPECT_EQ(doSpeech->text(), U("朗读"));
    EXPECT_EQ(doSpeech->iconText(), U("朗诵"));
    EXPECT_EQ(doSpeech->shortcut(), QKeySequence(Qt::Key_V));
    EXPECT_TRUE(doSpeech->isCheckable());
    EXPECT_EQ(f.window.findChild<QAction*>(QStringLiteral("ASpeech"))->text(), U("朗读"));
    EXPECT_EQ(f.window.findChild<QAction*>(QStringLiteral("APauseSpeech"))->text(), U("暂停朗读"));
    EXPECT_EQ(f.window.findChild<QAction*>(QStringLiteral("AStopSpeech"))->text(), U("停止朗读"));
    EXPECT_FALSE(f.window.findChild<QAction*>(QStringLiteral("APauseSpeech"))->isEnabled());
    EXPECT_FALSE(f.window.findChild<QAction*>(QStringLiteral("AStopSpeech"))->isEnabled());
    // The toggle is also added to the window's own actions, where its V shortcut takes effect.
    EXPECT_TRUE(f.window.actions().contains(doSpeech));
}

TEST(SpeechUi, VoiceMenu_listsVoicesAndChecksTheChoice)
{
    UiFixture f;
    f.ui->BuildVoiceMenu();
    const QList<QAction*> items = f.ui->Pop_Speecher()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), U("English"));
    EXPECT_EQ(items[1]->text(), U("Chinese (Mandarin) [中文]"));
    // Each menu item carries its voice index as data.
    EXPECT_EQ(items[1]->data().toInt(), 1);
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_EQ(f.ui->pnl_Speech()->cmb_Speech->count(), 2);
    EXPECT_EQ(f.ui->pnl_Speech()->Lab_Speecher->text(), U("Chinese (Mandarin)"));
    EXPECT_EQ(f.ui->pnl_Speech()->slider_spRate->value(), -1);
    EXPECT_EQ(f.ui->pnl_Speech()->slider_spVol->value(), 50);

    // Triggering an item chooses that voice: the check moves, the name is saved and the panel
    // label follows.
    items[0]->trigger();
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[1]->isChecked());
    EXPECT_EQ(f.settings.speecher, AnsiString("English"));
    EXPECT_EQ(f.ui->pnl_Speech()->Lab_Speecher->text(), U("English"));

    // Built again (the settings dialog's check), the menu does not grow.
    f.ui->BuildVoiceMenu();
    EXPECT_EQ(f.ui->Pop_Speecher()->actions().size(), 2);
}

TEST(SpeechUi, KeyAndPictures_readPauseAndGoOn)
{
    UiFixture f;
    f.ui->BuildVoiceMenu();
    QAction* doSpeech = f.window.findChild<QAction*>(QStringLiteral("ADoSpeech"));
    doSpeech->trigger();
    EXPECT_EQ(f.speech.state(), ssSpeaking);
    EXPECT_TRUE(doSpeech->isChecked());
    EXPECT_TRUE(f.ui->img_speech()->isVisible());
    EXPECT_FALSE(f.ui->img_Pause()->isVisible());
    EXPECT_FALSE(f.window.findChild<QAction*>(QStringLiteral("ASpeech"))->isEnabled());

    // Clicking the speaking picture pauses, swapping the pictures and turning the read caption and
    // tooltip into continue-reading; clicking the pause picture resumes.
    Click(f.ui->img_speech());
    EXPECT_EQ(f.speech.state(), ssPaused);
    EXPECT_FALSE(f.ui->img_speech()->isVisible());
    EXPECT_TRUE(f.ui->img_Pause()->isVisible());
    EXPECT_EQ(f.window.findChild<QAction*>(QStringLiteral("ASpeech"))->text(), U("继续朗读"));
    EXPECT_EQ(f.window.findChild<QAction*>(QStringLiteral("ASpeech"))->toolTip(), U("继续朗读"));

    Click(f.ui->img_Pause());
    EXPECT_EQ(f.speech.state(), ssSpeaking);
    // Stop clears the toggle's check and hides the speaking picture.
    f.window.findChild<QAction*>(QStringLiteral("AStopSpeech"))->trigger();
    EXPECT_EQ(f.speech.state(), ssStopped);
    EXPECT_FALSE(doSpeech->isChecked());
    EXPECT_FALSE(f.ui->img_speech()->isVisible());
}

TEST(SpeechUi, EdgeHintsAndHotButton_followTheState)
{
    UiFixture f;
    f.ui->BuildVoiceMenu();
    QList<bool> hints;
    QList<bool> hot;
    QObject::connect(f.ui.get(), &TSpeechUi::edgeHintsChanged, f.ui.get(), [&](bool on) { hints << on; });
    QObject::connect(
        f.ui.get(), &TSpeechUi::hotButtonEnabledChanged, f.ui.get(), [&](bool on) { hot << on; });
    // Reading turns edge hints off and stopping turns them on again; the hot button signal fires
    // only for the switch to a picture book, which also hides the toggle.
    f.speech.ASpeech();
    f.speech.AStopSpeech();
    f.speech.SetTextBook(false);
    EXPECT_EQ(hints, (QList<bool> { false, true }));
    EXPECT_EQ(hot, (QList<bool> { false }));
    EXPECT_FALSE(f.window.findChild<QAction*>(QStringLiteral("ADoSpeech"))->isVisible());
}

TEST(SpeechUi, Sliders_storeTheEngineValues)
{
    UiFixture f;
    f.ui->BuildVoiceMenu();
    // setValue fires the slider's signal, which reaches the engine and the settings; 10 and 80 are
    // in range, so they are stored unchanged.
    f.ui->pnl_Speech()->slider_spRate->setValue(10);
    f.ui->pnl_Speech()->slider_spVol->setValue(80);
    EXPECT_EQ(f.settings.speechRate, 10);
    EXPECT_EQ(f.settings.SpeechVolume, 80);
    EXPECT_EQ(f.engine.rateValue, 10);
    EXPECT_EQ(f.engine.volumeValue, 80);
}

TEST(SpeechUi, NoSoundOutput_buildsNoMenu)
{
    UiFixture f;
    // With false, as for a system without sound output, the menu stays empty and the engine is
    // never asked for its voices.
    f.ui->StartUp(false);
    EXPECT_TRUE(f.ui->Pop_Speecher()->actions().isEmpty());
    EXPECT_FALSE(f.engine.calls.contains(U("voices")));
}

TEST(SpeechUi, Panel_isPlacedAboveTheBottomBar)
{
    UiFixture f;
    // ShowPanel puts the panel's top-left corner at the given point of the window.
    f.ui->ShowPanel(QPoint(300, 440));
    TSpeechPanel* panel = f.ui->pnl_Speech();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->pos(), QPoint(300, 440));
    panel->grab().save(QDir(TestOutputFolder()).filePath(QStringLiteral("speech-panel.png")));
    ScopedDialogAnswers answers;
    // The help button asks to open hlp/hlp_speech.htm as a local file.
    panel->btn_help->click();
    ASSERT_EQ(answers.OpenedUrls().size(), 1);
    EXPECT_TRUE(answers.OpenedUrls()[0].toLocalFile().endsWith(QStringLiteral("hlp/hlp_speech.htm")));
}

TEST(SpeechUi, Panel_growsAndShrinksToTheNameOfEachVoiceChosenWhileItShows)
{
    UiFixture f;
    // A third voice with a long name, so the label must grow beyond the other names.
    f.engine.voices.push_back(TFakeSpeechEngine::Voice("Chinese (Cantonese, latin as Jyutping)", "yue"));
    f.ui->BuildVoiceMenu();
    f.ui->ShowPanel(QPoint(20, 400));
    TSpeechPanel* panel = f.ui->pnl_Speech();
    QLabel* label = panel->Lab_Speecher;
    const QList<QAction*> items = f.ui->Pop_Speecher()->actions();
    ASSERT_EQ(items.size(), 3);
    // Voices are chosen long, short, long again through the menu; once layout events run, the
    // label must fit the name and stay left of the volume slider, and the panel must equal its
    // size hint, so it shrinks as well as grows.
    for (const int voice : { 0, 2, 1, 2 }) {
        items[voice]->trigger();
        const QString name = panel->cmb_Speech->itemText(voice);
        ASSERT_EQ(label->text(), name);
        QCoreApplication::processEvents();
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(name))
            << name.toStdString();
        EXPECT_LE(label->geometry().right(), panel->slider_spVol->geometry().left()) << name.toStdString();
        EXPECT_EQ(panel->size(), panel->sizeHint()) << name.toStdString();
    }
}

TEST(CheckSpeech, ResultLines_followTheFlags)
{
    struct Case
    {
        int flags;
        // Whether line i should read as supported: speech at all, English, Chinese, preferred
        // Chinese.
        bool lines[4];
    } const cases[] = {
        { kSpeechUnsupported, { false, false, false, false } },
        { kSpeechVoices, { true, true, false, false } },
        { kSpeechVoices | kSpeechChinese, { true, true, true, false } },
        { kSpeechVoices | kSpeechChinese | kSpeechPreferred, { true, true, true, true } },
        // Without speech at all the other lines are not looked at.
        { kSpeechUnsupported | kSpeechVoices | kSpeechChinese, { false, false, false, false } },
    };
    const char* const names[4]
        = { "[语音功能]", "[英文朗读]", "[中文朗读]", "[流畅中文朗读，NeoSpeech语音]" };
    for (const Case& c : cases) {
        TTavioSet settings;
        // The arguments are the flags, the voice names for the list, whether the don't-remind box
        // shows, and the settings to write.
        TFrm_CheckSpeech dialog(c.flags, {}, true, &settings);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(dialog.LineSupported(i), c.lines[i]) << c.flags << " " << i;
            EXPECT_EQ(dialog.LineText(i),
                U(names[i]) + (c.lines[i] ? U("............支持") : U("............不支持")));
            const QColor ink = dialog.lines[i]->palette().color(QPalette::WindowText);
            // Unsupported lines are drawn in red, supported ones in another colour.
            EXPECT_EQ(ink == QColor(Qt::red), !c.lines[i]) << c.flags << " " << i;
        }
    }
}

TEST(CheckSpeech, DontRemindBox_turnsThePromptOff)
{
    TTavioSet settings;
    settings.PromptCheckSpeech = true;
    TFrm_CheckSpeech dialog(kSpeechVoices | kSpeechChinese,
        { U("English"), U("Chinese (Mandarin, latin as English)") }, true, &settings);
    dialog.show();
    EXPECT_TRUE(dialog.chk_noPrompt->isVisible());
    EXPECT_FALSE(dialog.chk_noPrompt->isChecked());
    EXPECT_EQ(dialog.lst_voices->count(), 2);
    dialog.grab().save(QDir(TestOutputFolder()).filePath(QStringLiteral("speech-check.png")));
    // The box writes PromptCheckSpeech at once and inverted: checked means no prompt.
    dialog.chk_noPrompt->click();
    EXPECT_FALSE(settings.PromptCheckSpeech);
    dialog.chk_noPrompt->click();
    EXPECT_TRUE(settings.PromptCheckSpeech);

    ScopedDialogAnswers answers;
    dialog.btn_help->click();
    EXPECT_EQ(answers.OpenedUrls().size(), 1);
    dialog.btn_close->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(CheckSpeech, FromTheSettingsDialog_hidesTheBox)
{
    TTavioSet settings;
    TFrm_CheckSpeech dialog(kSpeechUnsupported, {}, false, &settings);
    dialog.show();
    EXPECT_FALSE(dialog.chk_noPrompt->isVisible());
}

// HLP/Hlp_Speech.HTM is found although the name looked for is lower case; EXPECT rather than
// ASSERT lets the previous app folder be restored even if the check fails.
TEST(CheckSpeech, HelpPage_isFoundWhateverTheCaseOfItsName)
{
    const QString previous = GetAppFolder();
    const QString app = MakeTestFolder(QStringLiteral("speech-app"));
    QDir(app).mkpath(QStringLiteral("HLP"));
    WriteTestFile(app + QStringLiteral("/HLP/Hlp_Speech.HTM"), QByteArray("<html></html>"));
    SetAppFolder(app);
    EXPECT_EQ(SpeechHelpPath(), app + QStringLiteral("/HLP/Hlp_Speech.HTM"));
    SetAppFolder(previous);
}
