// Every pop-up menu of every skinned window opens where its window puts it: a drop-down menu under
// its button, a context menu at the point clicked. Each window stands away from the screen's corner
// first, so that a place reckoned as if the window stood at (0, 0) shows. The table runs offscreen
// and once more on an X server of its own, where the window system moves the window and tells
// where the window and the pop-up are shown: a pop-up placed from where Qt believes its window
// stands, not where it is shown, lands off there. A new pop-up of a skinned window joins the table.

#include "skinnedappfolder.h"

#include "ansistring.h"
#include "clicks.h"
#include "commentcontrol.h"
#include "commentstore.h"
#include "frmcm.h"
#include "ncskinform.h"
#include "qvhotbutton.h"
#include "testsupport.h"
#include "xserver.h"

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
#include <QPointer>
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

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Where a pop-up belongs, in the coordinates of what it opens from.
struct Anchor
{
    enum Kind {
        Corner, // its top-left corner at a point: a drop-down or context menu, a menu bar's menu
        Beside, // beside an item of the open menu: a sub-menu
        AtBox, // a box's list, at the box
    };
    Kind kind = Corner;
    // The button, view, menu bar, menu or box it opens from; null when nothing was there to click.
    QPointer<QWidget> from;
    // Corner: the point, as the top left; Beside: the item; AtBox: the box.
    QRect local;
};

struct PopupCase
{
    const char* program;
    const char* window;
    const char* popup;
    std::function<std::unique_ptr<QWidget>()> make;
    // Opens the pop-up as a person does, on the window as it was shown and placed; gives where it
    // belongs.
    std::function<Anchor(QWidget* window)> open;
    // The objectName of the pop-up to take when others open before it (the menu of a sub-menu);
    // null: the first that opens.
    const char* name = nullptr;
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

// A person clicks what the window draws: the layouts that earlier clicks changed have run.
void LetLayoutsRun()
{
    QApplication::processEvents();
}

// A drop-down menu: it stands at the button's bottom-left corner.
Anchor ClickBelow(QWidget* button)
{
    LetLayoutsRun();
    if (!button || !ClickControl(button))
        return {};
    return { Anchor::Corner, button, QRect(QPoint(0, button->height()), QSize(1, 1)) };
}

// A context menu: at the point of the right click.
Anchor RightClickAt(QWidget* control, QPoint local)
{
    LetLayoutsRun();
    if (!control || !RightClickControlAt(control, local))
        return {};
    return { Anchor::Corner, control, QRect(local, QSize(1, 1)) };
}

Anchor RightClickViewRow(QAbstractItemView* view, int row)
{
    if (!view)
        return {};
    const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
    if (!index.isValid()) {
        ADD_FAILURE() << "the list has no row " << row;
        return {};
    }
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

// What gives a menu its size: an item's text, key, icon, tick and sub-menu (with its own items).
struct MenuItemShape
{
    bool separator = false;
    bool visible = true;
    QString text;
    QKeySequence key;
    QIcon icon;
    bool checkable = false;
    bool submenu = false;
    std::vector<MenuItemShape> subitems;
};

std::vector<MenuItemShape> ShapeOf(const QMenu* menu)
{
    std::vector<MenuItemShape> items;
    for (const QAction* action : menu->actions()) {
        items.push_back({ action->isSeparator(), action->isVisible(), action->text(), action->shortcut(),
            action->icon(), action->isCheckable(), action->menu() != nullptr, {} });
        if (const QMenu* sub = action->menu(); sub && sub != menu)
            items.back().subitems = ShapeOf(sub);
    }
    return items;
}

void FillMenu(QMenu& menu, const std::vector<MenuItemShape>& items)
{
    for (const MenuItemShape& item : items) {
        QAction* action = item.separator ? menu.addSeparator() : menu.addAction(item.icon, item.text);
        action->setVisible(item.visible);
        action->setShortcut(item.key);
        action->setCheckable(item.checkable);
        if (item.submenu) {
            auto* sub = new QMenu(&menu);
            FillMenu(*sub, item.subitems);
            action->setMenu(sub);
        }
    }
}

struct OpenedPopup
{
    bool seen = false;
    QRect geometry;
    // Where the window system shows it; null off an X server.
    QRect shown;
    bool menu = false;
    std::vector<MenuItemShape> items;
};

QString Display()
{
    return qEnvironmentVariable("DISPLAY");
}

QString WindowId(const QWidget* window)
{
    return QString::number(window->effectiveWinId());
}

// Runs open and takes the pop-up it brings up (the one named so, when a name is given), then
// closes it: a menu run by exec() ends so (and may take its items with it).
OpenedPopup CapturePopup(const char* name, const std::function<void()>& open)
{
    OpenedPopup opened;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&opened, name] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup || opened.seen || (name && popup->objectName() != QLatin1String(name)))
            return;
        opened.seen = true;
        opened.geometry = popup->geometry();
        if (auto* menu = qobject_cast<QMenu*>(popup)) {
            opened.menu = true;
            opened.items = ShapeOf(menu);
        }
        if (OnTestXServer())
            opened.shown = XWindowGeometry(Display(), WindowId(popup));
        popup->hide();
    });
    poll.start(5);
    open();
    RunEventsUntil([&opened] { return opened.seen; }, 3000);
    poll.stop();
    return opened;
}

void CloseEveryPopup()
{
    for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
}

// Where a menu of that shape stands when it is popped up at point.
QRect MenuPlaceAt(const std::vector<MenuItemShape>& items, QPoint point)
{
    QMenu probe;
    FillMenu(probe, items);
    probe.popup(point);
    RunEventsUntil([&probe] { return probe.isVisible(); }, 3000);
    const QRect place = probe.geometry();
    probe.hide();
    return place;
}

// Where the sub-menu of item opens from a menu of that shape that stands at place.
QRect SubMenuPlaceBeside(const std::vector<MenuItemShape>& items, QRect place, int item)
{
    QMenu probe;
    FillMenu(probe, items);
    probe.popup(place.topLeft());
    RunEventsUntil([&probe] { return probe.isVisible(); }, 3000);
    QAction* action = probe.actions().value(item);
    QRect subPlace;
    if (action && action->menu() && ClickMenuItem(action->text()))
        subPlace = action->menu()->geometry();
    CloseEveryPopup();
    return subPlace;
}

// Where a pop-up belongs, on the screen: exactly at place, or, for a box's list, at the box.
struct Belonging
{
    QRect place;
    bool atBox = false;
    // The screen a box's list keeps inside, as menus do.
    QRect screen;

    Belonging translated(QPoint by) const { return { place.translated(by), atBox, screen }; }
    // A box's list starts at the box's left edge (or ends at the screen's right edge, when it would
    // pass it) and meets or covers the box: under it, over it or on it, as the style places it.
    bool holds(QRect popup) const
    {
        if (!atBox)
            return popup == place;
        const int left = std::max(screen.left(), std::min(place.left(), screen.right() + 1 - popup.width()));
        return popup.left() == left && popup.top() <= place.bottom() + 1 && popup.bottom() + 1 >= place.top();
    }
};

std::string Text(QRect r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

std::string Text(const Belonging& b)
{
    return (b.atBox ? "at the box " : "") + Text(b.place);
}

class PopupPlace : public SkinnedAppTest<PopupCase>
{
};

// Runs xdotool on the test's X server with these arguments.
void XDoTool(const QStringList& arguments)
{
    EXPECT_TRUE(RunXTool(Display(), QStringLiteral("xdotool"), arguments))
        << arguments.join(u' ').toStdString();
}

QStringList PointerTo(QPoint at)
{
    return { QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
        QString::number(at.y()) };
}

// Moves the shown window to to on the X server by the roads that never pass through Qt's own idea
// of where the window stands: the server sets it down short of to (as a window manager places a
// window), then the mouse drags it by its caption the rest of the way, as a person does. Qt hears
// of both only from the server.
void MoveOnXServer(QWidget* window, QPoint to)
{
    const QPoint drag(30, 20);
    XDoTool({ QStringLiteral("windowmove"), QStringLiteral("--sync"), WindowId(window),
        QString::number(to.x() - drag.x()), QString::number(to.y() - drag.y()) });
    RunEventsUntil([window, to, drag] { return window->geometry().topLeft() == to - drag; }, 3000);
    auto* form = qobject_cast<TNcSkinForm*>(window);
    ASSERT_TRUE(form && form->IsSkinned() && form->SkinFrameShown()) << "no skinned frame to drag";
    if (form->IsMaximized()) {
        // A maximised window does not follow its caption: the server alone moves it.
        XDoTool({ QStringLiteral("windowmove"), QStringLiteral("--sync"), WindowId(window),
            QString::number(to.x()), QString::number(to.y()) });
        RunEventsUntil([window, to] { return window->geometry().topLeft() == to; }, 3000);
        return;
    }
    const QWidget* caption = form->NCSkincaptionBar();
    const QPoint grip = XWindowGeometry(Display(), WindowId(window)).topLeft()
        + caption->mapTo(window, QPoint(caption->width() / 2, caption->height() / 2));
    XDoTool(PointerTo(grip) + QStringList { QStringLiteral("mousedown"), QStringLiteral("1") }
        + PointerTo(grip + drag / 2) + PointerTo(grip + drag)
        + QStringList { QStringLiteral("mouseup"), QStringLiteral("1") });
    RunEventsUntil([window, to] { return window->geometry().topLeft() == to; }, 3000);
    const QRect moved = XWindowGeometry(Display(), WindowId(window));
    EXPECT_EQ(moved.topLeft(), to) << "the drag by the caption left the window at " << Text(moved);
}

void CheckPopupPlace(const PopupCase& c)
{
    std::unique_ptr<QWidget> window = c.make();
    ASSERT_NE(window, nullptr);
    window->show();
    const QPoint place = window->screen()->availableGeometry().topLeft() + QPoint(70, 50);
    if (!OnTestXServer())
        window->move(place);
    // A window whose web view makes its native window anew on the way up loses the activation once.
    for (int attempt = 0; attempt < 3 && !window->isActiveWindow(); ++attempt) {
        window->activateWindow();
        RunEventsUntil([&window] { return window->isActiveWindow(); }, 2000);
    }
    ASSERT_TRUE(window->isActiveWindow());
    if (OnTestXServer())
        MoveOnXServer(window.get(), place);
    Anchor anchor;
    const OpenedPopup opened = CapturePopup(c.name, [&] { anchor = c.open(window.get()); });
    ASSERT_TRUE(opened.seen) << c.program << " " << c.window << ": no pop-up opened for " << c.popup;
    ASSERT_TRUE(anchor.from) << c.popup << ": opened from nothing known";

    // Where the anchor's window stands by Qt's reckoning and as X shows it (a sub-menu's is the
    // menu, still open).
    const QWidget* anchorWindow = anchor.from->window();
    const QPoint reckoned = anchorWindow->geometry().topLeft();
    const QPoint shown
        = OnTestXServer() ? XWindowGeometry(Display(), WindowId(anchorWindow)).topLeft() : reckoned;
    const QRect at(anchor.from->mapToGlobal(anchor.local.topLeft()), anchor.local.size());
    std::vector<MenuItemShape> parentItems;
    QRect parentPlace;
    int item = -1;
    if (auto* menu = qobject_cast<QMenu*>(anchor.from.data()); menu && anchor.kind == Anchor::Beside) {
        parentItems = ShapeOf(menu);
        parentPlace = menu->geometry();
        item = int(menu->actions().indexOf(menu->actionAt(anchor.local.center())));
    }
    CloseEveryPopup();

    Belonging expected;
    switch (anchor.kind) {
    case Anchor::Corner:
        ASSERT_TRUE(opened.menu) << c.popup << " is no menu";
        expected.place = MenuPlaceAt(opened.items, at.topLeft());
        break;
    case Anchor::Beside:
        expected.place = SubMenuPlaceBeside(parentItems, parentPlace, item);
        break;
    case Anchor::AtBox:
        expected = { at, true, anchor.from->screen()->availableGeometry() };
        break;
    }
    const std::string what = std::string(c.program) + " " + c.window + " " + c.popup;
    EXPECT_TRUE(expected.holds(opened.geometry))
        << what << " opens at " << Text(opened.geometry) << ", belongs " << Text(expected) << "; window at "
        << Text(window->geometry());
    if (OnTestXServer()) {
        const Belonging onScreen = expected.translated(shown - reckoned);
        EXPECT_TRUE(onScreen.holds(opened.shown))
            << what << " is shown at " << Text(opened.shown) << ", belongs " << Text(onScreen)
            << " by where X shows its window: " << Text(QRect(shown, anchorWindow->size())) << " (Qt reckons "
            << Text(QRect(reckoned, anchorWindow->size())) << ")";
    }
    window->hide();
}

TEST_P(PopupPlace, opensWhereItsWindowPutsIt)
{
    CheckPopupPlace(GetParam());
    RunThisTestOnXServer();
}

INSTANTIATE_TEST_SUITE_P(EverySkinnedWindow, PopupPlace, ::testing::ValuesIn(PopupCases()),
    [](const ::testing::TestParamInfo<PopupCase>& row) {
        return std::string(row.param.program) + "_" + row.param.window + "_" + row.param.popup;
    });

} // namespace
