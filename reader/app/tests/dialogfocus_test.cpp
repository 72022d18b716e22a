// The keys are the book's again after every dialog, message box and window the reader opens over
// it: the page menu offers "关闭" and "单页模式", K opens the bookmark list and T the text view,
// without a click on the page first. On an X server of the test's own, with no window manager to
// hand the focus on: the reader takes it back itself.
#include "frmmain.h"

#include "clicks.h"
#include "messagebox.h"
#include "pageview.h"
#include "qvhotbutton.h"
#include "readerlayout.h"
#include "settings.h"
#include "windowtestsupport.h"
#include "xserver.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>

#include <functional>
#include <string>
#include <vector>

namespace {

TPageView* View(TFrm_main& window)
{
    return FindNamed<TPageView>(&window, "PB");
}

// The page menu from the right press on the page.
bool ChoosePageMenuItems(TFrm_main& window, const QStringList& path)
{
    TPageView* view = View(window);
    if (!RightClickControlAt(view, QPoint(view->width() * 3 / 4, view->height() / 2)))
        return false;
    for (const QString& caption : path) {
        if (!ClickMenuItem(caption))
            return false;
    }
    return true;
}

struct DialogCase
{
    const char* name;
    // Opens the window over the reader; returns once it has closed again.
    std::function<void(TFrm_main&)> open;
    // Closes the window that came, as a reader does.
    std::function<void(QWidget&)> close;
    // What the reader has done before, without a window of its own.
    std::function<void(TFrm_main&)> prepare = nullptr;
    // Closed before the window system has told it the focus came to it, as a window that goes by
    // itself may be; else once it holds the focus, as a person closes it.
    bool atOnce = false;
};

void Escape(QWidget& dialog)
{
    QTest::keyClick(&dialog, Qt::Key_Escape);
}

// A caption typed into the question and confirmed.
void TypeAndConfirm(QWidget& dialog)
{
    QWidget* edit = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    QTest::keyClicks(edit, QStringLiteral("mark"));
    QTest::keyClick(edit, Qt::Key_Return);
}

std::vector<DialogCase> DialogCases()
{
    const auto key = [](Qt::Key k) { return [k](TFrm_main& w) { PressKey(w, k); }; };
    const auto menu = [](QStringList path) {
        return [path](TFrm_main& w) { ASSERT_TRUE(ChoosePageMenuItems(w, path)); };
    };
    return {
        { "settings", key(Qt::Key_S), Escape },
        { "search", key(Qt::Key_F), Escape },
        { "annotation list", key(Qt::Key_C), Escape },
        { "new bookmark", key(Qt::Key_Backslash), TypeAndConfirm },
        { "message: the page has a bookmark", key(Qt::Key_Backslash), Escape,
            [](TFrm_main& w) {
                ScopedDialogAnswers answers;
                answers.PresetInput(QStringLiteral("mark"));
                PressKey(w, Qt::Key_Backslash);
                ASSERT_EQ(w.Session().lst_bkmark().size(), 1U);
            } },
        { "new contents entry", key(Qt::Key_Minus), Escape },
        { "about box", menu({ QStringLiteral("关于Tavio") }), Escape },
        { "open dialog", menu({ QStringLiteral("打开书...") }), Escape },
        { "save dialog", menu({ QStringLiteral("导出"), QStringLiteral("导出封面") }), Escape },
        { "jigsaw", menu({ QStringLiteral("工具"), QStringLiteral("拼图") }),
            [](QWidget& game) { game.close(); } },
        { "settings, closed at once", key(Qt::Key_S), Escape, nullptr, true },
        { "message: the page has a bookmark, closed at once", key(Qt::Key_Backslash), Escape,
            [](TFrm_main& w) {
                ScopedDialogAnswers answers;
                answers.PresetInput(QStringLiteral("mark"));
                PressKey(w, Qt::Key_Backslash);
            },
            true },
        { "message: really quit",
            [](TFrm_main& w) {
                TavioSet.QueryClose = true;
                PressKey(w, Qt::Key_Escape);
                TavioSet.QueryClose = false;
            },
            Escape },
    };
}

// The page menu as the bottom bar's settings button opens it: whether "关闭" and "单页模式" can be
// chosen.
void ExpectPageMenuCommandsEnabled(TFrm_main& window, const std::string& row)
{
    ASSERT_TRUE(RaiseBottomBar(window)) << row;
    ASSERT_TRUE(ClickControl(window.Layout().BottomBar()->HotButton(hbSettings))) << row;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << row << ": the page menu opened";
    int found = 0;
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("关闭") || action->text() == QStringLiteral("单页模式")) {
            ++found;
            EXPECT_TRUE(action->isEnabled()) << row << ": " << action->text().toStdString();
        }
    }
    EXPECT_EQ(found, 2) << row;
    QTest::keyClick(menu, Qt::Key_Escape);
    QApplication::processEvents();
}

class DialogFocusTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetQuietReaderSettings();
        TavioSet.FullScreen = true;
        SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("books"));
        book = BookWithTextPages(folder, "focus.pfq", 8);
    }
    QString folder;
    QString book;
};

} // namespace

TEST_F(DialogFocusTest, theKeysAndThePageMenuAreTheBooksAgainAfterEveryDialog)
{
    if (OnTestXServer()) {
        for (const DialogCase& c : DialogCases()) {
            const std::string row = c.name;
            TFrm_main window(book, false);
            ASSERT_TRUE(window.FormCreate()) << row;
            window.ShowAsSet();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            ASSERT_TRUE(RunEventsUntil([&window] { return window.isActiveWindow(); }, 5000)) << row;
            View(window)->ShowPage(3);
            if (c.prepare)
                c.prepare(window);

            // The window that comes over the reader, closed once it is there (a window that never
            // gets the focus is closed all the same, after a while).
            bool came = false;
            QElapsedTimer since;
            since.start();
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, &window, [&] {
                QWidget* over = QApplication::activeModalWidget();
                if (!over && QApplication::activeWindow() != &window)
                    over = QApplication::activeWindow();
                if (!over || over == &window || came || QApplication::activePopupWidget())
                    return;
                if (!c.atOnce && QApplication::activeWindow() != over && since.elapsed() < 5000)
                    return;
                came = true;
                c.close(*over);
            });
            watch.start(c.atOnce ? 0 : 20);
            c.open(window);
            watch.stop();
            ASSERT_TRUE(came) << row << ": its window came";
            EXPECT_TRUE(window.isVisible()) << row;

            // The reader is the active window again once the event loop has run.
            EXPECT_TRUE(RunEventsUntil([&window] { return window.isActiveWindow(); }, 5000)) << row;
            ExpectPageMenuCommandsEnabled(window, row);
            auto* list = FindNamed<QWidget>(&window, "pnl_bkmark");
            ASSERT_NE(list, nullptr);
            PressKey(window, Qt::Key_K);
            EXPECT_TRUE(list->isVisible()) << row << ": K opened the bookmark list";
            PressKey(window, Qt::Key_K);
            EXPECT_FALSE(list->isVisible()) << row << ": K closed it";
            PressKey(window, Qt::Key_T);
            EXPECT_TRUE(View(window)->textModeShown()) << row << ": T opened the text view";
            window.close();
            ClearPendingQuit();
        }
    }
    RunThisTestOnXServer();
}
