// The window laid out around the book: full window and windowed, the zoom box and keys, the
// single-page roll view and back, the stacked page edges and the navigation panel.
#include "frmmain.h"

#include "booklayout.h"
#include "frmmag.h"
#include "magnifier.h"
#include "messagebox.h"
#include "pageview.h"
#include "readerlayout.h"
#include "readerpanels.h"
#include "rollview.h"
#include "settings.h"
#include "speechui.h"
#include "viewlayout.h"
#include "windowtestsupport.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QSlider>
#include <QWheelEvent>

#include <cmath>

namespace {

// Every expected zoom below is computed from this size, so it has to match the fixture pages: 2 *
// 460 + 40 gives a spread 960 wide and 650 high.
const QSize kBook(2 * 460 + 40, 650); // the fixture books: two 460 x 650 pages and a 40 gutter

// Each test opens its own window through Open and compares it with the same helpers the window
// uses (CalcBookZoom, SinglePageSize, MagnifierFrame). A wrong input such as the work area or the
// page size is caught, but a shared formula is not.
class MainWindowLayoutTest : public testing::Test
{
protected:
    // This runs before every test, so each test starts from the settings and folders made here and
    // not from what an earlier test changed, such as PagePercent or SinglePageFitMode.
    void SetUp() override
    {
        SetQuietReaderSettings();
        SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("books"));
    }
    // A window on a book of textPages text pages, shown and holding the focus.
    std::unique_ptr<TFrm_main> Open(int textPages, bool fullWindow)
    {
        // FullScreen is set before the window is built, and the tests expect the first layout to
        // follow it. Open(…, true) gives a window that already covers the work area.
        TavioSet.FullScreen = fullWindow;
        // The book is written into the per-test folder. Its page list counts textPages + 1: 12
        // text pages give 13 and 5 give 6, as the later tests count.
        auto window = std::make_unique<TFrm_main>(BookWithTextPages(folder, "layout.pfq", textPages), false);
        // EXPECT rather than ASSERT, so a failed FormCreate still returns the window and the
        // calling test reports its own failures.
        EXPECT_TRUE(window->FormCreate());
        // The window must be active and focused for PressKey and the shortcuts to reach it.
        ActivateWindow(*window);
        return window;
    }
    // The page height of 650 is scaled, truncated and given one extra pixel. At zoom 0.8 this is
    // trunc(520) + 1 = 521.
    static int PanelHeight(double zoom) { return int(std::trunc(650 * zoom)) + 1; }

    // The dialog answers live as long as the fixture, so any message box raised during a test gets
    // an answer and does not block.
    ScopedDialogAnswers answers;
    QString folder;
};

} // namespace

// A full window equals the work area. The zoom comes from PagePercent and the work-area size, and
// the book panel is centred over the visible wallpaper.
TEST_F(MainWindowLayoutTest, fullWindowCoversTheWorkAreaWithTheBookCentredOnTheWallpaper)
{
    const auto window = Open(4, true);
    const QRect work = window->WorkArea();
    EXPECT_EQ(window->geometry(), work);
    EXPECT_DOUBLE_EQ(window->Zoom(), CalcBookZoom(TavioSet.PagePercent, work.size(), kBook));
    const QRect panel = FindNamed<QWidget>(window.get(), "pnl_main")->geometry();
    EXPECT_EQ(panel.height(), PanelHeight(window->Zoom()));
    // The centring uses integer division, so an odd leftover pixel falls to the right or the
    // bottom.
    EXPECT_EQ(
        panel.topLeft(), QPoint((work.width() - panel.width()) / 2, (work.height() - panel.height()) / 2));
    EXPECT_TRUE(FindNamed<TWallpaperBox>(window.get(), "pb_bk")->isVisible());
    EXPECT_EQ(FindNamed<TWallpaperBox>(window.get(), "pb_bk")->geometry(), window->rect());
    EXPECT_EQ(
        window->findChild<QAction*>(QStringLiteral("ASysFullScreen"))->text(), QStringLiteral("简洁显示"));
    // The page view starts right after the left edge strip, at x equal to its width, and takes the
    // full height of the panel.
    EXPECT_EQ(FindNamed<TPageView>(window.get(), "PB")->geometry(),
        QRect(FindNamed<TEdgeStrip>(window.get(), "pb_leftEdge")->width(), 0,
            FindNamed<TPageView>(window.get(), "PB")->width(), panel.height()));

    // The wheel over the desk (ignored there, so it reaches the window) turns pages as over the pages.
    QWheelEvent wheel(QPointF(5, 5), window->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // A delta of -120 is one notch toward the reader. The window handles it as a forward turn,
    // from the cover at position 1 to the spread at position 3.
    QApplication::sendEvent(window.get(), &wheel);
    EXPECT_EQ(FindNamed<TPageView>(window.get(), "PB")->navigator().position(), 3);
}

// When windowed, the window shrinks to the book panel and the wallpaper is hidden. The full-window
// action offers to go full window.
TEST_F(MainWindowLayoutTest, windowedTheWindowIsTheBookAndF11GoesFullWindow)
{
    const auto window = Open(4, false);
    EXPECT_EQ(window->size(), FindNamed<QWidget>(window.get(), "pnl_main")->size());
    EXPECT_EQ(FindNamed<QWidget>(window.get(), "pnl_main")->pos(), QPoint(0, 0));
    EXPECT_FALSE(FindNamed<TWallpaperBox>(window.get(), "pb_bk")->isVisible());
    EXPECT_EQ(
        window->findChild<QAction*>(QStringLiteral("ASysFullScreen"))->text(), QStringLiteral("全屏显示"));
    // Only the window's centre is checked against the work area, not its whole frame.
    EXPECT_TRUE(window->WorkArea().contains(window->geometry().center()));

    // Triggering the action flips the setting and also lays the window out again, so the geometry
    // matches the work area at once.
    window->findChild<QAction*>(QStringLiteral("ASysFullScreen"))->trigger();
    EXPECT_TRUE(TavioSet.FullScreen);
    EXPECT_EQ(window->geometry(), window->WorkArea());
    EXPECT_TRUE(FindNamed<TWallpaperBox>(window.get(), "pb_bk")->isVisible());
}

TEST_F(MainWindowLayoutTest, zoomBoxAndKeysChangeTheZoomWithinItsRange)
{
    const auto window = Open(4, true);
    const QSize work = window->WorkArea().size();
    TBookToolbar* toolbar = FindNamed<TBookToolbar>(window.get(), "pnl_ToolbarBook");
    // ZoomItemOf turns a percent into an index in this eight-item box. Index 0 is the default
    // item, which stores PagePercent 0.
    ASSERT_EQ(toolbar->Cmb_Zoom->count(), 8);

    window->Layout().ZoomBoxChoice(ZoomItemOf(70));
    EXPECT_EQ(TavioSet.PagePercent, 70);
    EXPECT_EQ(toolbar->Cmb_Zoom->currentText(), QStringLiteral("70%"));
    // At 70% the page view is as tall as PanelHeight gives, and the shown spread has the view's
    // size.
    EXPECT_DOUBLE_EQ(window->Zoom(), CalcBookZoom(70, work, kBook));
    EXPECT_EQ(FindNamed<TPageView>(window.get(), "PB")->height(), PanelHeight(window->Zoom()));
    EXPECT_EQ(window->ShownSpread().size(), FindNamed<TPageView>(window.get(), "PB")->size());

    // AZoomOut changes nothing at the lower end of the range.
    window->Layout().AZoomOut(); // 70 is the smallest
    EXPECT_EQ(TavioSet.PagePercent, 70);
    PressKey(*window, Qt::Key_BracketRight); // "]": AZoomin
    // The zoom keys step by 5 percent: 70 becomes 75.
    EXPECT_EQ(TavioSet.PagePercent, 75);
    // Only the direction is checked here, which shows that a higher percent gives a larger zoom.
    EXPECT_GT(window->Zoom(), CalcBookZoom(70, work, kBook));

    window->Layout().ZoomBoxChoice(ZoomItemOf(100));
    const double largest = window->Zoom();
    window->Layout().AZoomin(); // nothing is larger than 100
    EXPECT_EQ(TavioSet.PagePercent, 100);
    EXPECT_DOUBLE_EQ(window->Zoom(), largest);

    // PagePercent 0 is passed straight to CalcBookZoom as its default case.
    window->Layout().ZoomBoxChoice(0); // "默认"
    EXPECT_EQ(TavioSet.PagePercent, 0);
    EXPECT_DOUBLE_EQ(window->Zoom(), CalcBookZoom(0, work, kBook));
}

TEST_F(MainWindowLayoutTest, enterShowsOnePageInTheRollViewAndEscBringsTheSpreadBack)
{
    const auto window = Open(6, true);
    TPageView* view = FindNamed<TPageView>(window.get(), "PB");
    // The first Right turns from the cover at 1 to the spread at 3, so that Enter starts away from
    // the cover.
    PressKey(*window, Qt::Key_Right); // the spread after the cover
    const int spreadPosition = view->navigator().position();
    const double spreadZoom = window->Zoom();

    PressKey(*window, Qt::Key_Return);
    ASSERT_FALSE(window->DoublePage());
    EXPECT_FALSE(FindNamed<QWidget>(window.get(), "pnl_main")->isVisible());
    ASSERT_TRUE(FindNamed<QWidget>(window.get(), "pnl_s")->isVisible());
    EXPECT_EQ(
        window->findChild<QAction*>(QStringLiteral("APageModeTurn"))->text(), QStringLiteral("双页模式"));
    // The single page is fitted at 460 + 20 = 480 wide and 650 high, using the fit mode stored in
    // the settings.
    const QSize picture = SinglePageSize(TavioSet.SinglePageFitMode, window->size(), 460 + 20, 650);
    EXPECT_EQ(view->RollView()->picture().size(), picture);
    // The roll panel is centred across the window and takes its full height.
    EXPECT_EQ(FindNamed<QWidget>(window.get(), "pnl_s")->geometry(),
        QRect((window->width() - picture.width()) / 2, 0, picture.width(), window->height()));
    // In single-page mode the zoom is the picture height over the page height. A picture 975 tall
    // gives 1.5.
    EXPECT_DOUBLE_EQ(window->Zoom(), double(picture.height()) / 650);
    EXPECT_EQ(view->RollView()->geometry(), FindNamed<QWidget>(window.get(), "pnl_s")->rect());

    // One page per key, never animated.
    const int single = view->navigator().position();
    PressKey(*window, Qt::Key_Right);
    // In the roll view each key moves one page, where the spread moved two positions.
    EXPECT_EQ(view->navigator().position(), single + 1);

    PressKey(*window, Qt::Key_Escape); // back to the spread, not closing
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(window->DoublePage());
    EXPECT_TRUE(FindNamed<QWidget>(window.get(), "pnl_main")->isVisible());
    EXPECT_FALSE(FindNamed<QWidget>(window.get(), "pnl_s")->isVisible());
    EXPECT_DOUBLE_EQ(window->Zoom(), spreadZoom);
    // Spreads stand at odd positions (1, 3, 5 …). After the single-page step, the return lands on
    // an odd position no earlier than the spread that was left.
    EXPECT_EQ(view->navigator().position() % 2, 1);
    EXPECT_GE(view->navigator().position(), spreadPosition);
    EXPECT_EQ(window->ShownSpread().size(), view->size());
}

// Without the full window, Enter does not switch modes and the page-mode action is disabled.
TEST_F(MainWindowLayoutTest, singlePageModeNeedsTheFullWindow)
{
    const auto window = Open(4, false);
    PressKey(*window, Qt::Key_Return);
    EXPECT_TRUE(window->DoublePage());
    EXPECT_FALSE(window->findChild<QAction*>(QStringLiteral("APageModeTurn"))->isEnabled());
}

TEST_F(MainWindowLayoutTest, fitActionsRefitThePageAndRememberTheirMode)
{
    const auto window = Open(4, true);
    PressKey(*window, Qt::Key_Return);
    ASSERT_FALSE(window->DoublePage());
    ASSERT_TRUE(window->findChild<QAction*>(QStringLiteral("AFitWindowWidth"))->isVisible());

    window->findChild<QAction*>(QStringLiteral("AFitWindowWidth"))->trigger();
    // AFitWindowWidth stores fit mode 2 and AFitPage stores fit mode 1. The mode is kept in the
    // settings for the next single-page view.
    EXPECT_EQ(TavioSet.SinglePageFitMode, 2);
    const QSize wide = FindNamed<TPageView>(window.get(), "PB")->RollView()->picture().size();
    // Fitting to the window width makes the picture exactly as wide as the window, and
    // SinglePageSize gives the height for mode 2.
    EXPECT_EQ(wide.width(), window->width());
    EXPECT_EQ(wide.height(), SinglePageSize(2, window->size(), 480, 650).height());

    window->findChild<QAction*>(QStringLiteral("AFitPage"))->trigger();
    EXPECT_EQ(TavioSet.SinglePageFitMode, 1);
    EXPECT_EQ(FindNamed<TPageView>(window.get(), "PB")->RollView()->picture().size(),
        SinglePageSize(1, window->size(), 480, 650));

    // Back in the spread the fit actions are gone.
    window->Layout().APageModeTurn();
    // The fit actions' visibility is set by this update call, so it must run before the check to
    // see the spread state.
    window->ApplicationEvents1ActionUpdate();
    EXPECT_FALSE(window->findChild<QAction*>(QStringLiteral("AFitWindowWidth"))->isVisible());
}

TEST_F(MainWindowLayoutTest, pageEdgesGrowAsTheReaderAdvancesAndShapeTheBook)
{
    // 13 pages in the list: edge levels (0, 2) at positions 3 to 5.
    const auto window = Open(12, true);
    TPageView* view = FindNamed<TPageView>(window.get(), "PB");
    // At the cover neither side has any page edge, so both strips are 0 wide.
    EXPECT_EQ(FindNamed<TEdgeStrip>(window.get(), "pb_leftEdge")->width(), 0);
    EXPECT_EQ(FindNamed<TEdgeStrip>(window.get(), "pb_RightEdge")->width(), 0);
    EXPECT_TRUE(FindNamed<QWidget>(window.get(), "pnl_main")
                    ->mask()
                    .isEmpty()); // the closed book is a plain rectangle

    PressKey(*window, Qt::Key_Right);
    ASSERT_EQ(view->navigator().position(), 3);
    const int strip = FindNamed<TEdgeStrip>(window.get(), "pb_RightEdge")->width();
    EXPECT_EQ(strip, 6 + 4 * 2); // level 2 with thick edges
    // The right strip widens the panel by its own width and sits flush against the right side of
    // the page view, at the view's full height.
    EXPECT_EQ(FindNamed<QWidget>(window.get(), "pnl_main")->width(), view->width() + strip);
    EXPECT_EQ(FindNamed<TEdgeStrip>(window.get(), "pb_RightEdge")->geometry(),
        QRect(view->width(), 0, strip, view->height()));
    const QRegion shape = FindNamed<QWidget>(window.get(), "pnl_main")->mask();
    ASSERT_FALSE(shape.isEmpty());
    EXPECT_FALSE(shape.contains(QPoint(view->width() + strip - 1, 0))); // the outer top corner is cut
    EXPECT_TRUE(shape.contains(QPoint(view->width() / 4, view->height() / 2)));

    // Pointing at the far end of the forward edge names the last page; a click goes there.
    TEdgeStrip* right = FindNamed<TEdgeStrip>(window.get(), "pb_RightEdge");
    // The strip works out its target page from where the pointer is. The move toward the far end
    // comes before the click so the target is set.
    QTest::mouseMove(right, QPoint(strip - 1, 100));
    QTest::mouseClick(right, Qt::LeftButton, Qt::NoModifier, QPoint(strip, 100));
    // The far end of the forward edge names page 12, the last one, and the click moves the current
    // row to it.
    EXPECT_EQ(right->target(), 12);
    EXPECT_EQ(view->navigator().CurrentRowPageNumber(), 12);
}

TEST_F(MainWindowLayoutTest, navigationPanelTakesPageNumbersAndTheSlider)
{
    const auto window = Open(12, true);
    TPageView* view = FindNamed<TPageView>(window.get(), "PB");
    TBookToolbar* toolbar = FindNamed<TBookToolbar>(window.get(), "pnl_ToolbarBook");
    // The bottom bar has to be raised before the toolbar is shown. The toolbar then ends 16 pixels
    // below the top of the raised bar.
    ASSERT_TRUE(RaiseBottomBar(*window));
    window->Layout().ShowBookToolbar();
    ASSERT_TRUE(toolbar->isVisible());
    QWidget* raised = FindNamed<QWidget>(window.get(), "img_Bottombar");
    const QRect bar(raised->mapTo(window.get(), QPoint(0, 0)), raised->size());
    EXPECT_EQ(toolbar->geometry().bottom() + 1, bar.top() + 16);

    toolbar->edt_page->setFocus(); // a click into the box: Enter is the box's, not the page mode's
    QApplication::processEvents();
    QTest::keyClicks(toolbar->edt_page, QStringLiteral("7x"));
    // The box takes only the digits, so the "x" in "7x" is dropped.
    EXPECT_EQ(toolbar->edt_page->text(), QStringLiteral("7")); // digits only
    QTest::keyClick(toolbar->edt_page, Qt::Key_Return);
    EXPECT_EQ(view->navigator().position(), 9); // page 7 stands on the right of (8, 9)
    EXPECT_EQ(toolbar->lab_pagecount->text(), QString::fromUtf8("/12页"));
    // After Enter, focus leaves the box, so later keys go back to the reader.
    EXPECT_FALSE(toolbar->edt_page->hasFocus());

    // The slider's top value moves to the last page, and 0 moves to the cover at position 1.
    toolbar->slider_page->setValue(100);
    EXPECT_EQ(view->navigator().CurrentRowPageNumber(), 12);
    toolbar->slider_page->setValue(0);
    EXPECT_EQ(view->navigator().position(), 1); // the cover

    // Moving over the pages puts the panel away.
    window->Layout().ShowBookToolbar();
    const QPointF middle(view->width() / 2, view->height() / 2);
    QMouseEvent move(
        QEvent::MouseMove, middle, view->mapToGlobal(middle), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // A synthetic move over the centre of the page view hides the toolbar, just as a real pointer
    // move would.
    QApplication::sendEvent(view, &move);
    EXPECT_FALSE(toolbar->isVisible());
}

TEST_F(MainWindowLayoutTest, automaticTurningTurnsAtOnceAndOnEachTickAndStopsAtTheEnd)
{
    const auto window = Open(5, true); // 6 pages: spreads at positions 1, 3, 5 and 7 (page 5 alone)
    TPageView* view = FindNamed<TPageView>(window.get(), "PB");
    // The timer's ticks, without waiting for its seconds.
    auto* timer = FindNamed<QTimer>(window.get(), "Timer_autopage");
    ASSERT_NE(timer, nullptr);
    // invokeMethod with a direct connection emits timeout at once, so each turn is finished when
    // tick returns and the test never waits for the timer's seconds.
    const auto tick = [timer] { QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection); };
    // The A key starts the timer and turns one spread at once, from 1 to 3, before any tick.
    PressKey(*window, Qt::Key_A);
    ASSERT_TRUE(timer->isActive());
    // The interval is autopagetime in seconds with a floor of one second, so a setting of 0 still
    // gives 1000 ms.
    EXPECT_EQ(timer->interval(), std::max(1, TavioSet.autopagetime) * 1000);
    EXPECT_EQ(
        window->findChild<QAction*>(QStringLiteral("ASysAutoPage"))->text(), QStringLiteral("停止自动翻页"));
    EXPECT_EQ(view->navigator().position(), 3);
    tick();
    EXPECT_EQ(view->navigator().position(), 5);
    tick();
    EXPECT_EQ(view->navigator().position(), 7);
    tick(); // on the last spread the turn stops the timer
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(
        window->findChild<QAction*>(QStringLiteral("ASysAutoPage"))->text(), QStringLiteral("自动翻页"));
}

TEST_F(MainWindowLayoutTest, wholeBookMagnifierShowsTheFramedPartEnlargedWhileDragged)
{
    const auto window = Open(4, true);
    PressKey(*window, Qt::Key_Right);
    // The factor 2 passed to MagnifierFrame below has to agree with the frame this action
    // produces.
    window->findChild<QAction*>(QStringLiteral("AMag2"))->trigger();
    Tfrm_mag* mag = window->Magnifier();
    ASSERT_NE(mag, nullptr);
    ASSERT_TRUE(mag->isVisible());
    EXPECT_EQ(
        mag->size(), MagnifierClientSize(window->screen()->geometry().width(), window->ShownSpread().size()));
    EXPECT_EQ(mag->frame(), MagnifierFrame(mag->size(), 2));

    const QPoint inside = mag->frame().center();
    // A press inside the frame opens the roll panel across the whole window, with an enlarged
    // picture the panel's size. Releasing the button hides it again.
    QTest::mousePress(mag, Qt::LeftButton, Qt::NoModifier, inside);
    ASSERT_TRUE(FindNamed<QWidget>(window.get(), "pnl_s")->isVisible());
    EXPECT_EQ(FindNamed<QWidget>(window.get(), "pnl_s")->width(), window->width());
    const QImage enlarged = FindNamed<TPageView>(window.get(), "PB")->RollView()->picture();
    EXPECT_EQ(enlarged.size(), FindNamed<QWidget>(window.get(), "pnl_s")->size());
    QTest::mouseRelease(mag, Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_FALSE(FindNamed<QWidget>(window.get(), "pnl_s")->isVisible());

    // Closing while dragging hides the enlarged view; a zoom choice frees the magnifier.
    QTest::mousePress(mag, Qt::LeftButton, Qt::NoModifier, inside);
    QApplication::setActiveWindow(mag); // the press made it the active window
    QTest::keyClick(mag, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible()); // Esc closes the magnifier, not the reader
    EXPECT_FALSE(FindNamed<QWidget>(window.get(), "pnl_s")->isVisible());
    EXPECT_FALSE(mag->isVisible());
    // Opening the magnifier again and then choosing a zoom drops it completely, so Magnifier()
    // returns null.
    window->findChild<QAction*>(QStringLiteral("AMag2"))->trigger();
    window->Layout().ZoomBoxChoice(ZoomItemOf(80));
    EXPECT_EQ(window->Magnifier(), nullptr);
}

TEST_F(MainWindowLayoutTest, readingAloudIsOfferedInTheWindowAndLeavesTheSettingsOpenWhileSilent)
{
    const auto window = Open(4, true);
    // The speech controls have to exist as a child of the window before anything about reading
    // aloud can be checked.
    TSpeechUi* speech = FindNamed<TSpeechUi>(window.get());
    ASSERT_NE(speech, nullptr);
    QAction* read = window->findChild<QAction*>(QStringLiteral("ADoSpeech"));
    ASSERT_NE(read, nullptr);
    // Reading aloud is bound to V and added to the window's own actions, so the key works wherever
    // focus is in the window.
    EXPECT_EQ(read->shortcut(), QKeySequence(Qt::Key_V));
    EXPECT_TRUE(window->actions().contains(read));
    // The speech image is placed on the book panel and moves with the book.
    EXPECT_EQ(speech->img_speech()->parentWidget(), FindNamed<QWidget>(window.get(), "pnl_main"));
    window->ApplicationEvents1ActionUpdate();
    EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("ASysSet"))->isEnabled()); // nothing is being read
}
