/*
 * Drives a TPageView over a generated text book through its navigator, key shortcuts, wheel, mouse
 * events and actions, then checks positions, hover and drag state, tool modes, text mode and
 * clipboard results. ViewFixture builds the book, sizes the view to one spread, removes frame
 * delays and sound, and opens on the cover. Its Expected draws a spread with a separate
 * TPageRenderer, so the view's images can be compared pixel for pixel. In double-page mode
 * positions step by two (1, 3, 5, …), and in single-page mode by one. Settings are globals, so the
 * one test that changes them resets them afterwards.
 */
#include "pageview.h"
#include "pageviewsettings.h"
#include "settings.h"

#include "pagecontent.h"
#include "pagegeometry.h"
#include "renderfixtures.h"
#include "rollview.h"
#include "testsupport.h"
#include "textmode.h"
#include "textmodeeditor.h"
#include "widgethelpers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTextEdit>
#include <QValidator>

namespace {

// A text book: cover picture, then body text pages, shown in a view of the spread's size.
struct ViewFixture
{
    // Builds one cover row plus textPages body rows; rightTurn gives the right-to-left book that
    // the shortcut and double-click tests use.
    explicit ViewFixture(int textPages = 8, bool rightTurn = false)
    {
        style = GeneratedTextStyle(false);
        style.RightTurn = rightTurn;
        std::vector<TPageRow> rows = GeneratedTextBookRows(style, textPages);
        // Numbered so that the first body page is 1: the cover is the one front page.
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i].pagenumber = int(i);
        // The style and the fixture both take the row count; Expected rebuilds the rows from
        // pageCount − 1 text pages, so its book matches this one.
        style.PageCount = int(rows.size());
        pageCount = int(rows.size());
        renderer.setStyle(style);
        // The view is one spread wide at scale 1.0 and one page tall, so images from the view and
        // from Expected have the same size.
        const TPageGrid grid = ComputePageGrid(style, 1.0);
        const TFrameLayout layout = ComputeFrameLayout(style, 1.0, 3, true);
        view.resize(layout.pbWidth, grid.pageHeight);
        view.setPanelHeight(grid.pageHeight);
        TTurnSettings settings;
        view.setTurnSettings(settings);
        // With no minimum frame time, turns run without pausing between frames.
        view.animator().setMinimumFrameTime(0);
        view.setPlaySound(false);
        view.setBook(&renderer, std::make_unique<TMemoryPageCursor>(rows), 1, pageCount - 1);
        // Opens on the cover spread; the wheel test below shows its navigator position is 1.
        view.ShowPage(0);
    }
    // The spread at position as the renderer draws it on its own.
    QImage Expected(int position)
    {
        // A separate cursor and renderer, so the reference never shares state with the view's.
        TMemoryPageCursor cursor(GeneratedTextBookRows(style, pageCount - 1));
        TPageRenderer own;
        own.setStyle(style);
        TRenderView v;
        v.position = position;
        v.panelHeight = view.height();
        own.setView(v);
        QImage image = TPageRenderer::MakePageImage(view.size());
        image.fill(Qt::white);
        // Position p starts at row p − 2: position 3 draws rows 1 and 2, the same pair SpreadRows
        // gives in the text-mode tests.
        cursor.moveTo(position - 2);
        own.LoadPageContent(tdNone, cursor, image);
        return image;
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton)
    {
        // A release reports no held button and an explicit button is held; a bare move during a
        // drag reports the left button held, as a real drag would.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease
            ? Qt::NoButton
            : (button != Qt::NoButton ? Qt::MouseButtons(button)
                                      : (view.dragging() ? Qt::LeftButton : Qt::NoButton));
        QMouseEvent event(type, QPointF(at), view.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }

    TPageStyle style;
    int pageCount = 0;
    // Declared before the view, so it is destroyed after it; the view keeps a pointer to it from
    // setBook.
    TPageRenderer renderer;
    TPageView view;
};

} // namespace

// From position 1, two forward turns reach 3 and then 5; more than two frames drawn shows the turn
// was animated, and the result, forward and back, is pixel-equal to the renderer's own drawing.
TEST(PageView, ForwardTurn_endsOnTheNextSpread_asTheRendererDrawsIt)
{
    ViewFixture f;
    f.view.navigator().ANextPage();
    ASSERT_EQ(f.view.navigator().position(), 3);
    f.view.navigator().ANextPage();
    EXPECT_EQ(f.view.navigator().position(), 5);
    EXPECT_GT(f.view.animator().FramesDrawn(), 2);
    EXPECT_EQ(f.view.ShownSpread(), f.Expected(5));
    f.view.navigator().APriorpage();
    EXPECT_EQ(f.view.ShownSpread(), f.Expected(3));
}

TEST(PageView, RightToLeftBook_turnsForwardWithLeft)
{
    ViewFixture f(8, true);
    // In a right-to-left book Left turns forward (1 → 3) and Right turns back (3 → 1).
    EXPECT_EQ(
        f.view.findChild<QAction*>(QStringLiteral("ANextPage"))->shortcut(), QKeySequence(Qt::Key_Left));
    EXPECT_EQ(
        f.view.findChild<QAction*>(QStringLiteral("APriorpage"))->shortcut(), QKeySequence(Qt::Key_Right));
    // Window shortcuts fire only for the active window, so the test waits for activation before
    // clicking keys.
    f.view.show();
    f.view.activateWindow();
    f.view.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.view));
    QTest::keyClick(&f.view, Qt::Key_Left);
    EXPECT_EQ(f.view.navigator().position(), 3);
    QTest::keyClick(&f.view, Qt::Key_Right);
    EXPECT_EQ(f.view.navigator().position(), 1);
}

TEST(PageView, Wheel_turnsOncePerWholeNotch)
{
    ViewFixture f;
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(50, 50), f.view.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&f.view, &event);
        EXPECT_TRUE(event.isAccepted());
    };
    // Deltas add up: two −40 steps (−80) stay on 1, and the third completes −120 and turns forward
    // to 3; a single +120 turns back. Every event is accepted, whether or not it turns.
    wheel(-40);
    wheel(-40);
    EXPECT_EQ(f.view.navigator().position(), 1);
    wheel(-40);
    EXPECT_EQ(f.view.navigator().position(), 3);
    wheel(120);
    EXPECT_EQ(f.view.navigator().position(), 1);
}

TEST(PageView, InputQueuedDuringATurn_isNotReplayedAsMoreTurns)
{
    ViewFixture f;
    f.view.navigator().ANextPage();
    ASSERT_EQ(f.view.navigator().position(), 3);
    // Presses that arrive while the curl runs wait in the queue behind it.
    for (int i = 0; i < 3; ++i) {
        // Had each of the three queued notches turned a page, the position would pass 5; it stays
        // at 5, so input queued behind a turn is dropped.
        QCoreApplication::postEvent(&f.view,
            new QWheelEvent(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false));
    }
    f.view.navigator().ANextPage();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.view.navigator().position(), 5);
}

TEST(PageView, ACommandKeyedDuringATurn_runsAfterIt_whileTurnKeysAreDropped)
{
    ViewFixture f;
    // As the window's "停止自动翻页" (A): a command that turns no page.
    QAction stop(&f.view);
    stop.setShortcut(Qt::Key_A);
    f.view.addAction(&stop);
    int stops = 0;
    QObject::connect(&stop, &QAction::triggered, [&stops] { ++stops; });
    f.view.navigator().ANextPage();
    ASSERT_EQ(f.view.navigator().position(), 3);
    // Keys pressed while the curl runs wait in the queue behind it.
    for (QAction* keyed : { &stop, f.view.Action("ANextPage"), f.view.Action("AEndpage") })
        QCoreApplication::postEvent(keyed, new QShortcutEvent(keyed->shortcut(), 0));
    f.view.navigator().ANextPage();
    EXPECT_EQ(stops, 0) << "nothing runs inside the turn";
    QCoreApplication::processEvents();
    // The non-turning command runs once after the turn, while the queued ANextPage and AEndpage
    // are dropped: the position is 5, not 7 or the last spread.
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(f.view.navigator().position(), 5);
}

TEST(PageView, HandTurn_releaseLeftOfTheMiddleTurns_onTheMiddleReturns)
{
    ViewFixture f;
    // An even width has a pixel exactly on the middle.
    f.view.resize(f.view.width() / 2 * 2, f.view.height());
    f.view.navigator().ANextPage(); // position 3
    const int W = f.view.width();
    const int H = f.view.height();
    const QImage before = f.view.ShownSpread();
    // The hover arms the bottom-right corner before the press starts a drag there.
    f.Mouse(QEvent::MouseMove, QPoint(W - 5, H - 5));
    ASSERT_TRUE(f.view.cornerBusy());
    f.Mouse(QEvent::MouseButtonPress, QPoint(W - 5, H - 5), Qt::LeftButton);
    ASSERT_TRUE(f.view.dragging());
    // Released on the exact middle, the page falls back: position and image are unchanged, as
    // ReleaseTurn gives 0 for x = 460 of 920.
    f.Mouse(QEvent::MouseMove, QPoint(W / 2, H - 100));
    f.Mouse(QEvent::MouseButtonRelease, QPoint(W / 2, H - 100), Qt::LeftButton);
    EXPECT_FALSE(f.view.cornerBusy());
    EXPECT_EQ(f.view.navigator().position(), 3);
    EXPECT_EQ(f.view.ShownSpread(), before);

    f.Mouse(QEvent::MouseMove, QPoint(W - 5, H - 5));
    f.Mouse(QEvent::MouseButtonPress, QPoint(W - 5, H - 5), Qt::LeftButton);
    // Released at x = 100, left of the middle, the forward turn completes and ends on 5.
    f.Mouse(QEvent::MouseMove, QPoint(100, H - 50));
    f.Mouse(QEvent::MouseButtonRelease, QPoint(100, H - 50), Qt::LeftButton);
    EXPECT_EQ(f.view.navigator().position(), 5);
    EXPECT_EQ(f.view.ShownSpread(), f.Expected(5));
}

TEST(PageView, Hover_noneForwardFromTheLastSpread_noneBackFromTheCover_leavingCancels)
{
    ViewFixture f(4); // 5 pages: the last spread is (4, 5)
    const int W = f.view.width();
    const int H = f.view.height();
    // On the cover the bottom-left corner would turn back, so no hover starts.
    f.Mouse(QEvent::MouseMove, QPoint(5, H - 5));
    EXPECT_FALSE(f.view.cornerBusy());
    f.view.navigator().AEndpage();
    ASSERT_EQ(f.view.navigator().position(), 5);
    // At the last spread, 5, the bottom-right corner offers no forward turn, the bottom-left one
    // arms, and moving to the middle cancels without turning.
    f.Mouse(QEvent::MouseMove, QPoint(W - 5, H - 5));
    EXPECT_FALSE(f.view.cornerBusy());
    f.Mouse(QEvent::MouseMove, QPoint(5, H - 5));
    EXPECT_TRUE(f.view.cornerBusy());
    f.Mouse(QEvent::MouseMove, QPoint(W / 2, H / 2));
    EXPECT_FALSE(f.view.cornerBusy());
    EXPECT_EQ(f.view.navigator().position(), 5);
}

TEST(PageView, TextMode_showsTheSpreadAndClosesOnAPageChange)
{
    ViewFixture f;
    f.view.show();
    f.view.navigator().ANextPage();
    f.view.ATextMode();
    ASSERT_TRUE(f.view.textModeShown());
    const QString shown = f.view.TextEditor()->toPlainText();
    TMemoryPageCursor cursor(GeneratedTextBookRows(f.style, 8));
    // Spread (1, 2) opens with row 1's text, converted by FromAnsi; only the first 10 characters
    // are compared.
    const QString first = FromAnsi(PageTextOf(cursor.rowAt(1).image, true));
    EXPECT_TRUE(shown.startsWith(first.left(10))) << shown.left(20).toStdString();
    EXPECT_TRUE(f.view.TextEditor()->isReadOnly());
    // Turning a page closes text mode and empties the editor.
    f.view.navigator().ANextPage();
    EXPECT_FALSE(f.view.textModeShown());
    EXPECT_TRUE(f.view.TextEditor()->toPlainText().isEmpty());
}

TEST(PageView, TextMode_onAPictureCover_showsNothing)
{
    ViewFixture f;
    f.view.show();
    // The cover spread holds rows −1 and 0, and the cover is a picture, so text mode does not
    // open.
    f.view.ATextMode();
    EXPECT_FALSE(f.view.textModeShown());
}

TEST(PageView, CopyToClipboard_takesTheHalfUnderTheLastRelease)
{
    ViewFixture f;
    f.view.navigator().ANextPage();
    QString message;
    QObject::connect(
        &f.view, &TPageView::messageShown, &f.view, [&](const QString& text) { message = text; });
    const int W = f.view.width();
    // A release at W − 50 picks the right half; both images are compared as RGB32 because the
    // clipboard may hand back another format.
    f.Mouse(QEvent::MouseButtonRelease, QPoint(W - 50, 40), Qt::LeftButton);
    f.view.ACopytoBrd();
    const QImage right = QGuiApplication::clipboard()->image();
    EXPECT_EQ(right.convertToFormat(QImage::Format_RGB32),
        f.view.ShownSpread()
            .copy(CopyHalfRect(W - 50, W, f.view.height()))
            .convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(message, QString::fromUtf8("本页已经复制到剪贴板。"));
    // A release at x = 30 picks the left half, columns 0 to W / 2.
    f.Mouse(QEvent::MouseButtonRelease, QPoint(30, 40), Qt::LeftButton);
    f.view.ACopytoBrd();
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
        f.view.ShownSpread().copy(0, 0, W / 2, f.view.height()).convertToFormat(QImage::Format_RGB32));
}

TEST(PageView, AssistLine_clickPlacesIt_DownPastTheLastLineTurns)
{
    ViewFixture f;
    f.view.setAssistLine(true, Qt::red, false);
    f.view.navigator().ANextPage(); // (1, 2): both body pages
    EXPECT_EQ(f.view.assistLineIndex(), 0);
    const int m = f.style.LineCount;
    // Line indexes run across both pages, m per page, so a click at the bottom of the right page
    // selects the last one, 2m − 1.
    f.Mouse(QEvent::MouseButtonPress, QPoint(f.view.width() - 100, f.view.height() - 2), Qt::LeftButton);
    f.Mouse(QEvent::MouseButtonRelease, QPoint(f.view.width() - 100, f.view.height() - 2), Qt::LeftButton);
    EXPECT_EQ(f.view.assistLineIndex(), 2 * m - 1);
    EXPECT_FALSE(f.view.assistLineRect().isNull());
    // Down from the last line turns forward to 5 and restarts at 0; Up from 0 turns back to 3 and
    // lands on the last line again.
    f.view.AssistLineDown();
    EXPECT_EQ(f.view.navigator().position(), 5);
    EXPECT_EQ(f.view.assistLineIndex(), 0);
    f.view.AssistLineUp();
    EXPECT_EQ(f.view.navigator().position(), 3);
    EXPECT_EQ(f.view.assistLineIndex(), 2 * m - 1);
}

TEST(PageView, SinglePageMode_showsThePageInTheRollView)
{
    ViewFixture f;
    f.view.setSinglePageSize(QSize(300, 420));
    f.view.setDoublePage(false);
    // In single-page mode, ShowPage(2) lands on position 3, the roll view's picture takes the
    // single-page size, and a turn moves one position (3 → 4).
    f.view.ShowPage(2);
    EXPECT_EQ(f.view.navigator().position(), 3);
    EXPECT_EQ(f.view.RollView()->picture().size(), QSize(300, 420));
    f.view.navigator().ANextPage();
    EXPECT_EQ(f.view.navigator().position(), 4);
}

TEST(PageView, TurnSounds_areCarriedAsWaveResources)
{
    // Lookup ignores case, as "wav_PAGE2" shows, and Wav_page4 is not found.
    for (const char* name : { "Wav_page1", "wav_PAGE2", "Wav_page3" })
        EXPECT_FALSE(FindWaveResource(QString::fromLatin1(name)).isEmpty()) << name;
    EXPECT_TRUE(FindWaveResource(QStringLiteral("Wav_page4")).isEmpty());
}

TEST(PageView, TavioSettings_reachTheTurnAndTheAssistLine)
{
    // Reset first, so values left by other code do not leak in; only the fields set here differ
    // from the defaults.
    SetDefaultSettings();
    TavioSet.TurnPageSpeed = 5;
    TavioSet.PageturnEffect = 0;
    TavioSet.PageTurnGradually = true;
    TavioSet.playsound = false;
    ViewFixture f;
    ApplyTavioSettings(f.view);
    EXPECT_EQ(f.view.animator().settings().turnPageSpeed, 5);
    f.view.navigator().ANextPage();
    EXPECT_EQ(f.view.animator().FramesDrawn(), 15); // the cross-fade: 20 - 5 steps
    // Reset again so later tests start from the defaults; the EXPECTs above do not return early,
    // so this line still runs.
    SetDefaultSettings();
}

// Under a virtual X server: TAVIO_PAGEVIEW_DEMO=1 keeps the window up while keys turn the pages.
// Offscreen it leaves the spread reached by the keys in pageview-keys.png.
TEST(PageViewShow, ABookNavigatedByKeys)
{
    ViewFixture f(12);
    // 25 ms per frame keeps each turn visible on screen.
    f.view.animator().setMinimumFrameTime(25);
    f.view.setWindowTitle(QString::fromUtf8("Tavio 页面"));
    f.view.show();
    f.view.activateWindow();
    f.view.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.view));
    const bool demo = qEnvironmentVariableIntValue("TAVIO_PAGEVIEW_DEMO") == 1;
    // Right, Right, Right, Left, Right moves 1 → 3 → 5 → 7 → 5 → 7.
    const Qt::Key keys[] = { Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Right };
    for (Qt::Key key : keys) {
        QTest::keyClick(&f.view, key);
        if (demo)
            QTest::qWait(300);
    }
    EXPECT_EQ(f.view.navigator().position(), 7);
    f.view.ShownSpread().save(QDir(TestOutputFolder()).filePath(QStringLiteral("pageview-keys.png")));
    if (demo) {
        // Halfway through a hand turn, for the screenshot.
        f.Mouse(QEvent::MouseMove, QPoint(f.view.width() - 5, f.view.height() - 5));
        f.Mouse(QEvent::MouseButtonPress, QPoint(f.view.width() - 5, f.view.height() - 5), Qt::LeftButton);
        f.Mouse(QEvent::MouseMove, QPoint(f.view.width() * 3 / 4, f.view.height() - 160));
        // Holds the half-turned page on screen for 20 seconds.
        QTest::qWait(20000);
    }
}

TEST(PageView, PageNumberBox_digitsOnly_unknownNumberRestoresTheBox)
{
    QLineEdit box;
    TPageView::ConfigurePageNumberBox(&box);
    // The box takes at most nine characters, and its validator refuses anything but digits: "12a"
    // is Invalid and "123" is Acceptable.
    EXPECT_EQ(box.maxLength(), 9);
    QString typed = QStringLiteral("12a");
    int at = 0;
    EXPECT_EQ(box.validator()->validate(typed, at), QValidator::Invalid);
    typed = QStringLiteral("123");
    EXPECT_EQ(box.validator()->validate(typed, at), QValidator::Acceptable);

    ViewFixture f;
    QString shownBox = QStringLiteral("unset");
    QObject::connect(&f.view, &TPageView::pageShown, &f.view,
        [&](int, const QString& boxText, const QString&, int) { shownBox = boxText; });
    // Page numbers equal row indexes here, so page 3 opens spread (3, 4) at position 5, and the
    // box shows "3".
    f.view.ShowTypedPage(QStringLiteral("3"));
    EXPECT_EQ(f.view.navigator().position(), 5);
    EXPECT_EQ(shownBox, QStringLiteral("3"));
    // An unknown number keeps the position and re-emits the current box text, "3".
    f.view.ShowTypedPage(QStringLiteral("999"));
    EXPECT_EQ(f.view.navigator().position(), 5);
    EXPECT_EQ(shownBox, QStringLiteral("3"));
    shownBox = QStringLiteral("unset");
    // An empty entry emits nothing, so shownBox keeps its marker.
    f.view.ShowTypedPage(QString());
    EXPECT_EQ(shownBox, QStringLiteral("unset"));
}

TEST(PageView, TextMode_pointedRightHalf_bringsTheSecondPageToTheTop)
{
    ViewFixture f;
    f.view.show();
    f.view.navigator().ANextPage(); // (1, 2): two text pages
    // The press marks the right half as the pointed page, which text mode then brings to the top
    // of the editor.
    f.Mouse(QEvent::MouseButtonPress, QPoint(f.view.width() - 40, 40), Qt::LeftButton);
    f.Mouse(QEvent::MouseButtonRelease, QPoint(f.view.width() - 40, 40), Qt::LeftButton);
    f.view.ATextMode();
    ASSERT_TRUE(f.view.textModeShown());
    TTextModeEditor* editor = f.view.TextEditor();
    EXPECT_GT(editor->GutterWidth(), 0);
    // The second page's text starts after the first page's lines.
    EXPECT_GT(editor->FirstVisibleLine(), 1);
    // The editor occupies exactly the view rectangle computed with an offset of 0.
    const QRect view = TextModeViewRect(f.view.width(), f.view.height(), 0);
    EXPECT_EQ(editor->geometry(), view);
    f.view.grab().save(QDir(TestOutputFolder()).filePath(QStringLiteral("pageview-textmode.png")));
}

TEST(PageView, LensAndFlashlight_followThePointerAndEndWhenChosenAgain)
{
    ViewFixture f;
    f.view.navigator().ANextPage();
    f.view.findChild<QAction*>(QStringLiteral("AMag"))->trigger();
    ASSERT_EQ(f.view.toolMode(), vtLens);
    f.Mouse(QEvent::MouseMove, QPoint(300, 300));
    EXPECT_FALSE(f.view.cornerBusy()); // a mode takes the pointer: no page-corner hover
    // While the lens is on, its working copy differs from the plain spread; choosing the
    // flashlight twice ends the mode and discards the copy.
    EXPECT_NE(f.view.ToolCopy(), f.view.ShownSpread());
    f.view.findChild<QAction*>(QStringLiteral("AFlashlight"))->trigger();
    EXPECT_EQ(f.view.toolMode(), vtFlashlight);
    f.view.findChild<QAction*>(QStringLiteral("AFlashlight"))->trigger();
    EXPECT_EQ(f.view.toolMode(), vtNone);
    EXPECT_TRUE(f.view.ToolCopy().isNull());
}

TEST(PageView, AnimatedTurn_showsTheIncomingAnnotationsInItsFrames_andEndsOnTheCleanSpread)
{
    ViewFixture f;
    f.view.navigator().ANextPage(); // position 3
    const int W = f.view.width();
    const int H = f.view.height();
    // What the owner draws over the incoming spread: a blue square at the bottom right, where the
    // fold uncovers the new right-hand page first.
    const QRect mark(W - 60, H - 60, 30, 30);
    int painted = 0;
    // Runs once per turn and draws only on the incoming spread, never on the bitmap that stays
    // shown.
    f.view.nextSpreadPainter = [&](QImage& spread) {
        ++painted;
        QPainter(&spread).fillRect(mark, QColor(0, 0, 255));
    };
    std::vector<QImage> frames;
    f.view.animator().setMinimumFrameTime(100000);
    // Each frame wait records the shown image, and a fixed random source gives the same curl on
    // every run.
    f.view.animator().setFrameWait([&](int) { frames.push_back(f.view.ShownSpread().copy()); });
    f.view.animator().setRandom([](int) { return 0; });
    f.view.show();
    f.view.activateWindow();
    f.view.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.view));
    QTest::keyClick(&f.view, Qt::Key_Right);
    ASSERT_EQ(f.view.navigator().position(), 5);
    EXPECT_EQ(painted, 1);
    ASSERT_GE(frames.size(), 4u);
    // Blue under the fold's shadow, or the page's paper where the fold has not come yet.
    const auto blue = [&](const QImage& frame) {
        const QColor c = frame.pixel(mark.center());
        return c.blue() > 160 && c.red() < 40 && c.green() < 40;
    };
    EXPECT_TRUE(blue(frames[frames.size() / 2])) << "inside the fold";
    EXPECT_FALSE(blue(frames.front())) << "not yet uncovered";
    // The bitmap the annotations are drawn onto afterwards holds the page alone.
    EXPECT_EQ(f.view.ShownSpread(), f.Expected(5));
    EXPECT_EQ(f.view.NextSpread(), f.Expected(5));
}

TEST(PageView, DoubleClick_turnsByTheHalfItLandsIn)
{
    struct Case
    {
        bool rightTurn;
        bool rightHalf;
        int position;
    };
    // From position 5: forward to 7, back to 3.
    for (const Case& c : { Case { false, true, 7 }, Case { false, false, 3 }, Case { true, true, 3 },
             Case { true, false, 7 } }) {
        ViewFixture f(8, c.rightTurn);
        f.view.navigator().ANextPage();
        f.view.navigator().ANextPage();
        ASSERT_EQ(f.view.navigator().position(), 5);
        const QPoint at(c.rightHalf ? f.view.width() * 3 / 4 : f.view.width() / 4, f.view.height() / 2);
        // A click, a double-click and a release reproduce the event order of a real double-click.
        QTest::mouseClick(&f.view, Qt::LeftButton, {}, at);
        QTest::mouseDClick(&f.view, Qt::LeftButton, {}, at);
        QTest::mouseRelease(&f.view, Qt::LeftButton, {}, at);
        EXPECT_EQ(f.view.navigator().position(), c.position)
            << (c.rightTurn ? "right-to-left, " : "left-to-right, ")
            << (c.rightHalf ? "right half" : "left half");
    }
}

TEST(PageView, DoubleClick_withTheLensArmedOrTheRightButton_turnsNothing)
{
    ViewFixture f;
    f.view.navigator().ANextPage();
    const QPoint at(f.view.width() * 3 / 4, f.view.height() / 2);
    // The right button's double-click leaves the position at 3.
    QTest::mouseClick(&f.view, Qt::RightButton, {}, at);
    QTest::mouseDClick(&f.view, Qt::RightButton, {}, at);
    QTest::mouseRelease(&f.view, Qt::RightButton, {}, at);
    EXPECT_EQ(f.view.navigator().position(), 3);
    // The lens ends with the first click; the second one of the pair is still the lens's.
    f.view.AMag();
    QTest::mouseClick(&f.view, Qt::LeftButton, {}, at);
    EXPECT_EQ(f.view.toolMode(), vtNone);
    QTest::mouseDClick(&f.view, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&f.view, Qt::LeftButton, {}, at);
    EXPECT_EQ(f.view.navigator().position(), 3);
}

TEST(PageView, LensAndFlashlight_movedAcrossThePage_leaveNothingBehindThem)
{
    struct Tool
    {
        const char* action;
        TViewToolMode mode;
    };
    for (const Tool tool : { Tool { "AMag", vtLens }, Tool { "AFlashlight", vtFlashlight } }) {
        SCOPED_TRACE(tool.action);
        ViewFixture f;
        f.view.navigator().ANextPage();
        f.view.findChild<QAction*>(QLatin1String(tool.action))->trigger();
        ASSERT_EQ(f.view.toolMode(), tool.mode);
        // Small steps, as a hand moves, so that each place overlaps the one before; then a jump.
        QPoint at(150, 140);
        // Sixty steps of 9 across and 7 or 2 down (7 on every third step: 20 × 7 + 40 × 2 = 220)
        // take the pointer from (150, 140) to (690, 360).
        for (int step = 0; step < 60; ++step) {
            at += QPoint(9, step % 3 == 0 ? 7 : 2);
            f.Mouse(QEvent::MouseMove, at);
        }
        const QPoint last(f.view.width() - 180, 170);
        f.Mouse(QEvent::MouseMove, last);

        // The grab is what the widget shows; the page is the tool's prepared copy of the spread,
        // so any trail the tool left would differ from it.
        const QImage seen = f.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage page
            = PrepareToolCopy(f.view.ShownSpread(), tool.mode).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(seen.size(), page.size());
        // Only the 200 × 200 square around the last place may differ.
        const QRect place(last - QPoint(100, 100), QSize(200, 200));
        int left = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (!place.contains(x, y) && seen.pixel(x, y) != page.pixel(x, y))
                    ++left;
        EXPECT_EQ(left, 0) << "pixels outside the last place differ from the page";
        // The light is where the pointer is: its middle shows the page undimmed.
        if (tool.mode == vtFlashlight) {
            EXPECT_EQ(
                seen.pixel(last), f.view.ShownSpread().convertToFormat(QImage::Format_RGB32).pixel(last));
        }
    }
}
