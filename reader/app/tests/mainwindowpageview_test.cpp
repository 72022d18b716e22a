// The page view inside the main window: keys turn pages while the window has the focus, the
// menus carry the view's actions, and a reopened book comes back at its last-read page.
#include "frmmain.h"

#include "clicks.h"
#include "messagebox.h"
#include "pageview.h"
#include "readerfixtures.h"
#include "settings.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QTest>

#include "windowtestsupport.h"

#include <gtest/gtest.h>

namespace {

// Fixture shared by the page view tests below; each test builds its own book in a fresh folder and
// opens its own window on it.
class MainWindowPageViewTest : public testing::Test
{
protected:
    // Runs before every test, so each test starts from quiet reader settings, a newly set up
    // application folder and an empty book folder.
    void SetUp() override
    {
        SetQuietReaderSettings();
        SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("books"));
    }
    // Writes a book of that file name into this test's folder, with textPages text pages, and
    // returns its path for TFrm_main to open.
    QString Book(const char* name, int textPages) { return BookWithTextPages(folder, name, textPages); }
    // Activate must come before Press wherever a key should turn a page, since the page keys are
    // off while the window lacks the focus.
    static void Activate(TFrm_main& window) { ActivateWindow(window); }
    static void Press(TFrm_main& window, Qt::Key key) { PressKey(window, key); }
    // Filled by SetUp for each test; every book a test makes lands here.
    QString folder;
};

} // namespace

TEST_F(MainWindowPageViewTest, arrowKeysTurnThePagesOfTheViewInsideTheWindow)
{
    const QString book = Book("keys.pfq", 6);
    // Declared before the window, so it is destroyed after it and still answers any dialog the
    // window raises while it closes.
    ScopedDialogAnswers answers;
    // The second argument false opens a plain book, not an EXE book.
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    // Found by object name anywhere under the window; the next checks confirm it has a book open
    // and sits in pnl_main.
    TPageView* view = FindNamed<TPageView>(&window, "PB");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->bookOpen());
    EXPECT_EQ(view->parentWidget()->objectName(), QStringLiteral("pnl_main"));
    EXPECT_EQ(view->navigator().position(), 1); // the cover
    // Activated only after the checks on the view, so the first key press below already goes to an
    // active window.
    Activate(window);

    // Each key moves by a whole spread, two positions: Right goes 1 to 3 to 5, Left goes back to
    // 3, and Home returns to the cover at 1.
    Press(window, Qt::Key_Right);
    EXPECT_EQ(view->navigator().position(), 3);
    Press(window, Qt::Key_Right);
    EXPECT_EQ(view->navigator().position(), 5);
    Press(window, Qt::Key_Left);
    EXPECT_EQ(view->navigator().position(), 3);
    Press(window, Qt::Key_Home);
    EXPECT_EQ(view->navigator().position(), 1);
    // The page box shows the turned spread, wide enough for two pages.
    Press(window, Qt::Key_End);
    // Only "past 3" is checked, because the last position depends on how the six text pages pair
    // into spreads.
    EXPECT_GT(view->navigator().position(), 3);
    // The page box height is 650 scaled by the zoom, truncated, plus one: at zoom 1.0 that is 651,
    // and at 1.5 it is int(975.0) + 1 = 976.
    EXPECT_EQ(window.ShownSpread().size(), view->size());
    EXPECT_EQ(view->height(), int(650 * window.Zoom()) + 1);

    // Saved for a person to look at; nothing in the test compares against this picture.
    const QImage shot = window.grab().toImage();
    shot.save(TestOutputFolder() + QStringLiteral("/reader-main-turned.png"));
}

TEST_F(MainWindowPageViewTest, aKeyRightAfterACornerHoverTurnsThePage)
{
    const QString book = Book("hover.pfq", 6);
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    Activate(window);
    TPageView* view = FindNamed<TPageView>(&window, "PB");
    // A point 4 pixels in from the bottom-right corner puts the corner in hand. While it is held,
    // the update tick disables ANextPage.
    QTest::mouseMove(view, QPoint(view->width() - 4, view->height() - 4));
    ASSERT_TRUE(view->cornerBusy());
    window.ApplicationEvents1ActionUpdate(); // the rules' tick while the corner is in hand
    EXPECT_FALSE(FindNamed<QAction>(&window, "ANextPage")->isEnabled());
    QTest::mouseMove(view, QPoint(view->width() / 2, view->height() / 2));
    ASSERT_FALSE(view->cornerBusy());
    // No tick between the move and the key, as when a person presses it at once.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Right);
    // Lets the key's effects land before the position is read. The action was last left disabled
    // by the tick, so this proves the key still turns the page.
    QApplication::processEvents();
    EXPECT_EQ(view->navigator().position(), 3);
}

TEST_F(MainWindowPageViewTest, keysStillTurnAfterTheViewTookTheFocus)
{
    const QString book = Book("focus.pfq", 4);
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    Activate(window);
    TPageView* view = FindNamed<TPageView>(&window, "PB");
    // Focus goes to a child of the window, not the window itself; the tick must still count this
    // as the window having the focus.
    view->setFocus(); // a click on the page
    QApplication::processEvents();
    window.ApplicationEvents1ActionUpdate();
    EXPECT_TRUE(window.findChild<QAction*>(QStringLiteral("ANextPage"))->isEnabled());
    Press(window, Qt::Key_Right);
    EXPECT_EQ(view->navigator().position(), 3);
}

TEST_F(MainWindowPageViewTest, theWindowRulesAndMenusReachTheViewsActions)
{
    const QString book = Book("menus.pfq", 2);
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    auto* view = window.findChild<TPageView*>(QStringLiteral("PB"));
    ASSERT_NE(view, nullptr);
    for (const char* name :
        { "ANextPage", "APriorpage", "AHomepage", "AEndpage", "ANextTenpage", "APriorTenpage", "AReturnPage",
            "Aup", "ADown", "ATextMode", "ACopytoBrd", "AMag", "AFlashlight" }) {
        // One action of each name in the whole window: the view's, with its keys in the window.
        const QList<QAction*> found = window.findChildren<QAction*>(QLatin1String(name));
        // Exactly one match rules out a second copy of the action made by the window. The message
        // names the action that failed.
        ASSERT_EQ(found.size(), 1) << name;
        EXPECT_EQ(found.front()->parent(), view) << name;
        EXPECT_TRUE(window.actions().contains(found.front())) << name;
    }
    // Without the focus in the window the page keys are off, as the rules say.
    window.ApplicationEvents1ActionUpdate();
    // This test never activates the window, so the tick turns ANextPage off.
    EXPECT_FALSE(window.findChild<QAction*>(QStringLiteral("ANextPage"))->isEnabled());
}

TEST_F(MainWindowPageViewTest, copyToClipboardInThePageMenuCopiesThePageRightClicked)
{
    const QString book = Book("copy.pfq", 6);
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    Activate(window);
    TPageView* view = FindNamed<TPageView>(&window, "PB");
    Press(window, Qt::Key_Right);
    ASSERT_EQ(view->navigator().position(), 3);
    // The halves split as W / 2 on the left and W - W / 2 on the right, so an odd width gives the
    // extra column to the right page. For example, W = 1301 gives 650 and 651.
    const int W = view->width();
    const int H = view->height();
    const QImage spread = view->ShownSpread().convertToFormat(QImage::Format_RGB32);
    // Without two different halves, copying the wrong page would still pass the comparison below.
    ASSERT_NE(spread.copy(0, 0, W / 2, H), spread.copy(W / 2, 0, W - W / 2, H)) << "two different pages";

    struct Case
    {
        const char* name;
        QPoint leftClick; // where the page was clicked last before the menu
        QPoint rightClick;
        QRect copied;
    };
    // In each case the left click and the right click fall on opposite pages. The copied page must
    // be the right-clicked one, not the one clicked last before the menu.
    const Case cases[] = {
        { "right page after a click on the left", QPoint(W / 4, H / 2), QPoint(W - 60, 80),
            QRect(W / 2, 0, W - W / 2, H) },
        { "left page after a click on the right", QPoint(3 * W / 4, H / 2), QPoint(60, H - 120),
            QRect(0, 0, W / 2, H) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so an image left over from the previous case cannot match by
        // chance.
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(ClickControlAt(view, c.leftClick));
        ASSERT_TRUE(RightClickControlAt(view, c.rightClick));
        ASSERT_TRUE(ClickMenuItem(QStringLiteral("工具")));
        ASSERT_TRUE(ClickMenuItem(QStringLiteral("复制到剪贴板")));
        EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
            spread.copy(c.copied));
        // The copy reports through a message box, which answers records. The last message must be
        // the copy notice.
        ASSERT_FALSE(answers.Messages().isEmpty());
        EXPECT_EQ(answers.Messages().last().text, QStringLiteral("本页已经复制到剪贴板。"));
    }
}

TEST_F(MainWindowPageViewTest, aReopenedBookComesBackAtItsLastReadPage)
{
    const QString book = Book("again.pfq", 6);
    int shown = 0;
    {
        ScopedDialogAnswers answers;
        TFrm_main window(book, false);
        ASSERT_TRUE(window.FormCreate());
        // The position is read back rather than assumed, and compared after the reopen.
        ASSERT_TRUE(FindNamed<TPageView>(&window, "PB")->ShowPage(3));
        shown = FindNamed<TPageView>(&window, "PB")->navigator().position();
        // Saved explicitly here; the test does not rely on the window's destruction to store the
        // last-read page.
        window.SaveLastRead();
    }
    // Guards against a pass that proves nothing: at position 1 a reopened book would match even if
    // nothing had been restored.
    ASSERT_GT(shown, 1);
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    // The first window was destroyed at the end of the inner scope, so this window reads the saved
    // page from the book alone.
    EXPECT_EQ(FindNamed<TPageView>(&window, "PB")->navigator().position(), shown);
}
