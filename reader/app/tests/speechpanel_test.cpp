// The speech panel over the bottom bar shows the chosen voice's name whole, whatever voice it
// showed before: it lays itself out again as its texts change. With the voices installed here, on
// an X server of the test's own.
#include "frmmain.h"

#include "clicks.h"
#include "qvhotbutton.h"
#include "readerlayout.h"
#include "settings.h"
#include "speechui.h"
#include "windowtestsupport.h"
#include "xserver.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

namespace {

// The voice chosen in the menu of the panel's "播音员" button, clicked where both are drawn.
bool ChooseVoice(TSpeechUi& ui, int index)
{
    QMenu* menu = ui.Pop_Speecher();
    if (index < 0 || index >= menu->actions().size())
        return false;
    const QString caption = menu->actions()[index]->text();
    bool clicked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, menu, [&] {
        if (QApplication::activePopupWidget() != menu || clicked)
            return;
        clicked = true;
        ClickMenuItem(caption);
    });
    poll.start(20);
    // The menu drops down on the press and runs until an item is chosen; one that never comes is
    // closed, so that the test goes on to say so.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, menu, [menu] { menu->close(); });
    bound.start(10000);
    const bool pressed = ClickControl(ui.pnl_Speech()->btn_speecher);
    poll.stop();
    return pressed && clicked;
}

} // namespace

TEST(SpeechPanelWindow, theLongestInstalledVoiceChosenAfterAShortOneIsShownWhole)
{
    if (OnTestXServer()) {
        SetQuietReaderSettings();
        TavioSet.FullScreen = true;
        SetUpAppFolder();
        const QString book = BookWithTextPages(MakeTestFolder(QStringLiteral("books")), "speech.pfq", 4);
        TFrm_main window(book, false);
        ASSERT_TRUE(window.FormCreate());
        window.ShowAsSet();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(RunEventsUntil([&window] { return window.isActiveWindow(); }, 5000));

        ASSERT_TRUE(RaiseBottomBar(window));
        ASSERT_TRUE(ClickControl(window.Layout().BottomBar()->HotButton(hbSpeech)));
        auto* ui = FindNamed<TSpeechUi>(&window);
        ASSERT_NE(ui, nullptr);
        TSpeechPanel* panel = ui->pnl_Speech();
        ASSERT_TRUE(panel->isVisible());

        // The installed voices by the width of their names as the label draws them.
        QLabel* label = panel->Lab_Speecher;
        const QFontMetrics metrics = label->fontMetrics();
        const int voices = panel->cmb_Speech->count();
        ASSERT_GE(voices, 2) << "voices installed";
        int shortest = 0;
        int longest = 0;
        for (int i = 1; i < voices; ++i) {
            const int width = metrics.horizontalAdvance(panel->cmb_Speech->itemText(i));
            if (width < metrics.horizontalAdvance(panel->cmb_Speech->itemText(shortest)))
                shortest = i;
            if (width > metrics.horizontalAdvance(panel->cmb_Speech->itemText(longest)))
                longest = i;
        }
        ASSERT_TRUE(ChooseVoice(*ui, shortest));
        ASSERT_EQ(label->text(), panel->cmb_Speech->itemText(shortest));
        ASSERT_TRUE(ChooseVoice(*ui, longest));
        ASSERT_EQ(label->text(), panel->cmb_Speech->itemText(longest));
        QApplication::processEvents();

        // The name whole, clear of the volume slider, the panel inside the window.
        EXPECT_GE(label->contentsRect().width(), metrics.horizontalAdvance(label->text()))
            << label->text().toStdString();
        EXPECT_LE(label->geometry().right(), panel->slider_spVol->geometry().left());
        EXPECT_TRUE(panel->parentWidget()->rect().contains(panel->geometry()));
        EXPECT_TRUE(DrawnAt(label, QPoint(label->width() - 1, label->height() / 2)));
        window.close();
        ClearPendingQuit();
    }
    RunThisTestOnXServer();
}
