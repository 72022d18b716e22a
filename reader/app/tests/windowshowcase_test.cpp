// Pictures of the reader window for a person to look at, in the test output folder: the settings
// dialog on each tab, the page menu and its submenus as the mouse opens them, the spread after
// single-page mode, and text mode over a marked spread. Run under a real X server to see what a
// user sees; offscreen gives the same pictures without window decorations.
#include "bookmarkpictures.h"
#include "clicks.h"
#include "messagebox.h"
#include "pageview.h"
#include "settings.h"
#include "windowtestsupport.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace {

QString Out(const QString& name)
{
    // Every picture is a PNG in the test output folder.
    return QDir(TestOutputFolder()).filePath(name + QStringLiteral(".png"));
}

// The whole screen, with every window on it.
void SaveScreen(const QString& name)
{
    // Pending paints are processed first, so the picture shows the latest state. Window id 0 grabs
    // the whole screen. Without a primary screen nothing is saved.
    QApplication::processEvents();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(Out(name));
}

class WindowShowcase : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearPendingQuit();
        SetQuietReaderSettings();
        // The window opens full screen. Bookmark picture 2 is saved as Tavio2.bkm and set as the
        // recent bookmark file, so the ribbon the reader draws comes from that file. The book has
        // 12 text pages.
        TavioSet.FullScreen = true;
        const QString app = SetUpAppFolder();
        QDir(app).mkpath(QStringLiteral("BkMark"));
        PaintBookmarkRibbon(2).save(app + QStringLiteral("/BkMark/Tavio2.bkm"), "PNG");
        TavioSet.recentBookMarkfile = ToAnsi(app + QStringLiteral("/BkMark/Tavio2.bkm"));
        book = BookWithTextPages(MakeTestFolder(QStringLiteral("books")), "show.pfq", 12);
    }
    QString book;
};

} // namespace

TEST_F(WindowShowcase, settingsDialogOnEachTab)
{
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    ActivateWindow(window);
    int shown = 0;
    // This fires 100 ms after it is set, inside the event loop of the dialog that the S key opens.
    // Its assertions end only the lambda.
    QTimer::singleShot(100, [&shown] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* tabs = dialog->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        for (int k = 0; k < tabs->count(); ++k) {
            // Hidden tabs are skipped, and file names keep the tab's index, so the numbers can
            // have gaps.
            if (!tabs->isTabVisible(k))
                continue;
            EXPECT_TRUE(ClickControlAt(tabs->tabBar(), tabs->tabBar()->tabRect(k).center()));
            dialog->grab().save(Out(QStringLiteral("settings-tab%1").arg(k)));
            SaveScreen(QStringLiteral("settings-screen-tab%1").arg(k));
            ++shown;
        }
        // Closing the dialog ends its event loop, so PressKey returns and shown can be checked.
        dialog->close();
    });
    PressKey(window, Qt::Key_S);
    EXPECT_GE(shown, 4);
}

TEST_F(WindowShowcase, pageMenuAndSubmenusOpenedWithTheMouse)
{
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    ActivateWindow(window);
    PressKey(window, Qt::Key_Right);
    ASSERT_TRUE(RaiseBottomBar(window));
    ASSERT_TRUE(ClickControl(window.findChild<QWidget*>(QStringLiteral("hotbtn_set"))));
    // Clicking hotbtn_set opens the page menu as the active popup.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    SaveScreen(QStringLiteral("page-menu"));
    int k = 0;
    for (QAction* item : menu->actions()) {
        if (!item->menu() || !item->isVisible())
            continue;
        // Each visible item with a submenu is clicked, and the test waits up to two seconds for
        // that submenu to show before the screen is saved.
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
        EXPECT_TRUE(QTest::qWaitFor([item] { return item->menu()->isVisible(); }, 2000));
        SaveScreen(QStringLiteral("page-menu-sub%1").arg(k++));
    }
    EXPECT_GE(k, 4);
    // Every open popup is closed, so none is left for a later test.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

TEST_F(WindowShowcase, spreadAfterSinglePageModeAndTextModeWithABookmark)
{
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    ActivateWindow(window);
    auto* view = window.findChild<TPageView*>(QStringLiteral("PB"));
    // The page is set directly, and the action rules are refreshed as the window's timer would.
    view->ShowPage(3);
    window.ApplicationEvents1ActionUpdate();
    // The preset text is the answer to the next input prompt the following key brings up.
    answers.PresetInput(QStringLiteral("这里"));
    PressKey(window, Qt::Key_Backslash);
    SaveScreen(QStringLiteral("ribbon-before-single"));
    // Return switches to single-page mode. Two Right presses turn pages there, and Escape leaves
    // it.
    PressKey(window, Qt::Key_Return);
    SaveScreen(QStringLiteral("single-page"));
    PressKey(window, Qt::Key_Right);
    PressKey(window, Qt::Key_Right);
    PressKey(window, Qt::Key_Escape);
    SaveScreen(QStringLiteral("ribbon-after-single-other-page"));
    view->ShowPage(3);
    window.ApplicationEvents1ActionUpdate();
    SaveScreen(QStringLiteral("ribbon-back-on-its-page"));
    PressKey(window, Qt::Key_T);
    EXPECT_TRUE(view->textModeShown());
    SaveScreen(QStringLiteral("text-mode-with-bookmark"));
}
