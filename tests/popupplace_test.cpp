// Every pop-up menu of every skinned window opens where its window puts it: a drop-down menu under
// its button, a context menu at the point clicked. Each window stands away from the screen's
// corner first, so that a place reckoned as if the window stood at (0, 0) shows. A new pop-up of a
// skinned window joins the table.

#include "skinnedappfolder.h"

#include "ansistring.h"
#include "clicks.h"
#include "commentcontrol.h"
#include "commentstore.h"
#include "frmcm.h"
#include "qvhotbutton.h"
#include "testsupport.h"

// reader
#include "booksession.h"
#include "frmsearch.h"
#include "measuredbookmetrics.h"

// maker
#include "fonttextdialog.h"
#include "mmain.h"
#include "picturepreview.h"

// shell
#include "frmshellmain.h"

// tools
#include "cutmain.h"
#include "frmreadtool.h"
#include "samplebook.h"
#include "tmain.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <memory>
#include <optional>

namespace {

struct PopupCase
{
    const char* program;
    const char* window;
    const char* popup;
    std::function<std::unique_ptr<QWidget>()> make;
    // Opens the pop-up as a person does, on the window as it was shown and placed; gives the
    // point where the pop-up's top-left corner belongs, in screen coordinates.
    std::function<QPoint(QWidget* window)> open;
};

void PrintTo(const PopupCase& c, std::ostream* out)
{
    *out << c.program << " " << c.window << " " << c.popup;
}

template <typename T> std::function<std::unique_ptr<QWidget>()> Make()
{
    return [] { return std::unique_ptr<QWidget>(std::make_unique<T>()); };
}

template <typename T> T* Child(QWidget* window, const char* name)
{
    return FindNamed<T>(window, name);
}

// The tool button of bar that shows text.
QToolButton* ToolButtonShowing(QWidget* bar, const QString& text)
{
    for (QToolButton* button : bar->findChildren<QToolButton*>())
        if (button->text() == text && button->isVisible())
            return button;
    ADD_FAILURE() << "no button shows " << text.toStdString();
    return nullptr;
}

// A drop-down menu: it stands at the button's bottom-left corner.
QPoint ClickBelow(QWidget* button)
{
    EXPECT_TRUE(ClickControl(button));
    return button->mapToGlobal(QPoint(0, button->height()));
}

// A context menu: at the point of the right click.
QPoint RightClickAt(QWidget* control, QPoint local)
{
    EXPECT_TRUE(RightClickControlAt(control, local));
    return control->mapToGlobal(local);
}

QPoint RightClickViewRow(QAbstractItemView* view, int row)
{
    const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
    const QPoint at = (view->visualRect(index) & view->viewport()->rect()).center();
    return RightClickAt(view->viewport(), at);
}

// The maker's window on its material step, where the page list and its tools are.
QWidget* MaterialStep(QWidget* window)
{
    QTabBar* tabs = Child<QTabWidget>(window, "PageControl1")->tabBar();
    EXPECT_TRUE(ClickControlAt(tabs, tabs->tabRect(1).center()));
    return window;
}

std::unique_ptr<QWidget> MakeShell()
{
    auto shell = std::make_unique<TFrm_Shellmain>();
    shell->IsConnected = [] { return false; };
    shell->FormCreate();
    return shell;
}

// The shell on its search page, where the chapter viewer is.
QWidget* SearchPage(QWidget* window)
{
    EXPECT_TRUE(ClickControl(window->findChild<TQvHotButton*>(QStringLiteral("spd_colsearch"))));
    return window;
}

std::unique_ptr<QWidget> MakeSearchDialog()
{
    static MeasuredBookMetrics metrics;
    static TBookSession noBook { metrics }; // nothing open: the result list starts empty
    auto dialog = std::make_unique<TFrm_search>(nullptr, noBook);
    dialog->ListBox1->addItem(QStringLiteral("第3页 …春天…"));
    return dialog;
}

// The annotation list of a book with one memo on its first page, the memo chosen: its details show.
std::unique_ptr<QWidget> MakeAnnotationManager()
{
    static BookDatabase book;
    book.close();
    const QString path = MakeTestFolder(QStringLiteral("popup-annotations")) + QStringLiteral("/批注.pfq");
    EXPECT_TRUE(WriteSampleBook(path));
    EXPECT_EQ(book.open(path, BookKey::Book, BookOpenMode::Shared), BookOpenResult::Ok);
    TCommentRecord memo;
    memo.pageId = book.scalar("select id from pages where pagenumber = 1").asInt64();
    memo.kind = ckMemo;
    memo.left = 10;
    memo.top = 20;
    memo.width = 80;
    memo.height = 30;
    memo.context = ToAnsi(QStringLiteral("春天的批注"));
    const qint64 id = WriteCommentRecord(book, memo);
    return std::make_unique<TFrm_cm>(
        book, [](qint64) { return std::optional<int>(1); }, 1, id);
}

std::unique_ptr<QWidget> MakeBookProperties()
{
    const QString book = MakeTestFolder(QStringLiteral("popup-book")) + QStringLiteral("/春天.pfq");
    EXPECT_TRUE(WriteSampleBook(book));
    std::unique_ptr<TFrm_ReadTool> tool;
    EXPECT_TRUE(StartReaderTool({ book, QStringLiteral("v") }, tool));
    return tool;
}

const std::vector<PopupCase>& PopupCases()
{
    static const std::vector<PopupCase> cases = {
        { "Bindra", "TFrm_Fonttext", "preset_menu", Make<TFrm_Fonttext>(),
            [](QWidget* w) { return ClickBelow(static_cast<TFrm_Fonttext*>(w)->btn_preset); } },
        { "Bindra", "TFrm_makermain", "cover_menu", Make<TFrm_makermain>(),
            [](QWidget* w) {
                return ClickBelow(
                    ToolButtonShowing(Child<QToolBar>(MaterialStep(w), "ToolBar2"), QStringLiteral("封面")));
            } },
        { "Bindra", "TFrm_makermain", "insert_menu", Make<TFrm_makermain>(),
            [](QWidget* w) {
                return ClickBelow(
                    ToolButtonShowing(Child<QToolBar>(MaterialStep(w), "ToolBar2"), QStringLiteral("插入")));
            } },
        { "Bindra", "TFrm_makermain", "edit_menu", Make<TFrm_makermain>(),
            [](QWidget* w) {
                return ClickBelow(
                    ToolButtonShowing(Child<QToolBar>(MaterialStep(w), "ToolBar2"), QStringLiteral("编辑")));
            } },
        { "Bindra", "TFrm_makermain", "page_list_menu", Make<TFrm_makermain>(),
            [](QWidget* w) {
                return RightClickAt(
                    Child<QAbstractItemView>(MaterialStep(w), "ListBox1")->viewport(), QPoint(40, 40));
            } },
        { "Bindra", "TFrm_makermain", "page_editor_menu", Make<TFrm_makermain>(),
            [](QWidget* w) {
                return RightClickAt(Child<QTextEdit>(MaterialStep(w), "Editor")->viewport(), QPoint(30, 12));
            } },
        { "Bindra", "Tfrm_preview", "picture_menu", Make<Tfrm_preview>(),
            [](QWidget* w) {
                auto* picture = Child<QLabel>(w, "Image1");
                return RightClickAt(picture, picture->rect().center());
            } },
        { "Pembry", "TFrm_Shellmain", "about_menu", MakeShell,
            [](QWidget* w) {
                return ClickBelow(Child<QWidget>(w, "pnl_toolbarFolder")
                                      ->findChild<TQvHotButton*>(QStringLiteral("spd_about")));
            } },
        { "Pembry", "TFrm_Shellmain", "tools_menu", MakeShell,
            [](QWidget* w) {
                return ClickBelow(Child<QWidget>(w, "pnl_toolbarFolder")
                                      ->findChild<TQvHotButton*>(QStringLiteral("spd_toolsmenu")));
            } },
        { "Pembry", "TFrm_Shellmain", "bookshelf_menu", MakeShell,
            [](QWidget* w) { return RightClickViewRow(Child<QTreeView>(w, "VT"), 0); } },
        { "Pembry", "TFrm_Shellmain", "chapter_size_menu", MakeShell,
            [](QWidget* w) { return ClickBelow(Child<QToolButton>(SearchPage(w), "spd_fontsize")); } },
        { "Pembry", "TFrm_Shellmain", "chapter_scheme_menu", MakeShell,
            [](QWidget* w) { return ClickBelow(Child<QToolButton>(SearchPage(w), "spd_editorTheme")); } },
        { "Pembry", "TFrm_Shellmain", "chapter_text_menu", MakeShell,
            [](QWidget* w) {
                return RightClickAt(
                    Child<QPlainTextEdit>(SearchPage(w), "SynEdit1")->viewport(), QPoint(30, 12));
            } },
        { "Glenta", "TFrm_Textermain", "delete_menu", Make<TFrm_Textermain>(),
            [](QWidget* w) { return ClickBelow(Child<QToolButton>(w, "tbtn_delete")); } },
        { "Glenta", "TFrm_Textermain", "insert_menu", Make<TFrm_Textermain>(),
            [](QWidget* w) { return ClickBelow(Child<QToolButton>(w, "tbtn_insert")); } },
        { "Glenta", "TFrm_Textermain", "editor_menu", Make<TFrm_Textermain>(),
            [](QWidget* w) {
                return RightClickAt(Child<QPlainTextEdit>(w, "Editor")->viewport(), QPoint(30, 12));
            } },
        { "Snipra", "TForm1", "picture_list_menu", Make<TForm1>(),
            [](QWidget* w) {
                return RightClickAt(Child<QListWidget>(w, "ListBox1")->viewport(), QPoint(20, 12));
            } },
        { "Sorvik", "TFrm_ReadTool", "properties_menu", MakeBookProperties,
            [](QWidget* w) {
                return RightClickAt(Child<QPlainTextEdit>(w, "SynEdit1")->viewport(), QPoint(30, 12));
            } },
        { "Tavio", "TFrm_search", "result_menu", MakeSearchDialog,
            [](QWidget* w) { return RightClickViewRow(Child<QListWidget>(w, "ListBox1"), 0); } },
        { "Tavio", "TFrm_cm", "details_menu", MakeAnnotationManager,
            [](QWidget* w) {
                auto* editor = static_cast<TFrm_cm*>(w)->editor;
                return RightClickAt(editor->viewport(), QPoint(30, 12));
            } },
        { "Tavio", "TFrm_cm", "list_menu", MakeAnnotationManager,
            [](QWidget* w) { return RightClickViewRow(Child<QTreeView>(w, "TV_A"), 0); } },
    };
    return cases;
}

// What gives a menu its size: an item's text, key, icon, tick and sub-menu arrow.
struct MenuItemShape
{
    bool separator = false;
    bool visible = true;
    QString text;
    QKeySequence key;
    QIcon icon;
    bool checkable = false;
    bool submenu = false;
};

struct OpenedMenu
{
    bool seen = false;
    QRect geometry;
    QList<MenuItemShape> items;
};

// Runs open and takes the first menu that comes up, then closes it: a menu run by exec() ends so
// (and may take its items with it).
OpenedMenu CaptureMenu(const std::function<void()>& open)
{
    OpenedMenu opened;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&opened] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || opened.seen)
            return;
        opened.seen = true;
        opened.geometry = menu->geometry();
        for (const QAction* action : menu->actions())
            opened.items.append({ action->isSeparator(), action->isVisible(), action->text(),
                action->shortcut(), action->icon(), action->isCheckable(), action->menu() != nullptr });
        menu->hide();
    });
    poll.start(5);
    open();
    RunEventsUntil([&opened] { return opened.seen; }, 3000);
    poll.stop();
    return opened;
}

// Where a menu of that shape stands when it is popped up at point.
QRect MenuPlaceAt(const QList<MenuItemShape>& items, QPoint point)
{
    QMenu probe;
    for (const MenuItemShape& item : items) {
        QAction* action = item.separator ? probe.addSeparator() : probe.addAction(item.icon, item.text);
        action->setVisible(item.visible);
        action->setShortcut(item.key);
        action->setCheckable(item.checkable);
        if (item.submenu)
            action->setMenu(new QMenu(&probe));
    }
    probe.popup(point);
    RunEventsUntil([&probe] { return probe.isVisible(); }, 3000);
    const QRect place = probe.geometry();
    probe.hide();
    return place;
}

class PopupPlace : public SkinnedAppTest<PopupCase>
{
};

TEST_P(PopupPlace, opensWhereItsWindowPutsIt)
{
    const PopupCase& c = GetParam();
    std::unique_ptr<QWidget> window = c.make();
    ASSERT_NE(window, nullptr);
    window->show();
    window->move(window->screen()->availableGeometry().topLeft() + QPoint(70, 50));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QPoint anchor;
    const OpenedMenu opened = CaptureMenu([&] { anchor = c.open(window.get()); });
    ASSERT_TRUE(opened.seen) << c.program << " " << c.window << ": no menu opened for " << c.popup;
    const QRect expected = MenuPlaceAt(opened.items, anchor);
    EXPECT_EQ(opened.geometry, expected)
        << c.program << " " << c.window << " " << c.popup << " at (" << opened.geometry.x() << ","
        << opened.geometry.y() << "), belongs at (" << expected.x() << "," << expected.y() << "); window at ("
        << window->x() << "," << window->y() << ")";
    window->hide();
}

INSTANTIATE_TEST_SUITE_P(EverySkinnedWindow, PopupPlace, ::testing::ValuesIn(PopupCases()),
    [](const ::testing::TestParamInfo<PopupCase>& row) {
        return std::string(row.param.program) + "_" + row.param.window + "_" + row.param.popup;
    });

} // namespace
