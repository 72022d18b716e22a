// Every pop-up of every skinned window opens where its window puts it: a drop-down menu under its
// button, a menu of a menu bar under its item, a sub-menu beside its item, a context menu at the
// point clicked, a box's list at the box. Each window stands away from the screen's corner first,
// so that a place reckoned as if the window stood at (0, 0) shows. The table runs offscreen and
// once more on an X server of its own, where the window system moves the window and tells where
// the window and the pop-up are shown: a pop-up placed from where Qt believes its window stands,
// not where it is shown, lands off there. A new pop-up of a skinned window joins the table.

#include "skinnedappfolder.h"

#include "ansistring.h"
#include "clicks.h"
#include "commentcontrol.h"
#include "commentstore.h"
#include "frmcm.h"
#include "frmcovertemplate.h"
#include "frminput.h"
#include "ncskinform.h"
#include "qvcontrols.h"
#include "qvhotbutton.h"
#include "settings.h"
#include "testsupport.h"
#include "xserver.h"

// reader
#include "bookdocument.h"
#include "booksession.h"
#include "frmsearch.h"
#include "frmset.h"
#include "measuredbookmetrics.h"

// maker
#include "findwindow.h"
#include "fonttextdialog.h"
#include "icover2.h"
#include "makeindexdialog.h"
#include "mmain.h"
#include "picturepreview.h"

// shell
#include "frmsearchbook.h"
#include "frmshellmain.h"

// tools
#include "cutmain.h"
#include "frmreadtool.h"
#include "idict.h"
#include "samplebook.h"
#include "tmain.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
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

// A menu of a menu bar: under its item, where the bar draws it.
Anchor ClickMenuBarItem(QMenuBar* bar, const QString& caption)
{
    LetLayoutsRun();
    for (QAction* action : bar ? bar->actions() : QList<QAction*>()) {
        if (action->text() != caption)
            continue;
        const QRect item = bar->actionGeometry(action);
        if (!ClickControlAt(bar, item.center()))
            return {};
        return { Anchor::Corner, bar, QRect(item.bottomLeft() + QPoint(0, 1), QSize(1, 1)) };
    }
    ADD_FAILURE() << "the menu bar shows no " << caption.toStdString();
    return {};
}

// The row's opening for a menu of the window's menu bar.
std::function<Anchor(QWidget*)> MenuOfMenuBar(const char* caption)
{
    return [caption](
               QWidget* w) { return ClickMenuBarItem(FindNamed<QMenuBar>(w), QString::fromUtf8(caption)); };
}

// A sub-menu: beside its item of the menu open now. The click's own wait for the sub-menu is not
// asked: the pop-up is taken as soon as it opens.
Anchor OpenSubMenu(const QString& caption)
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
        if (action->text() == caption) {
            const QRect item = menu->actionGeometry(action);
            ClickMenuItem(caption);
            return { Anchor::Beside, menu, item };
        }
    }
    ADD_FAILURE() << "no open menu shows " << caption.toStdString();
    return {};
}

// Clicks the tab of every tab widget that holds control on a page not shown, outermost first.
void RevealTabs(QWidget* control)
{
    QList<std::pair<QTabWidget*, QWidget*>> pages;
    for (QWidget* page = control; page && !page->isWindow(); page = page->parentWidget()) {
        QWidget* stack = page->parentWidget();
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(page) >= 0)
            pages.prepend({ tabs, page });
    }
    for (const auto& [tabs, page] : pages) {
        if (tabs->currentWidget() != page) {
            QTabBar* bar = tabs->tabBar();
            EXPECT_TRUE(ClickControlAt(bar, bar->tabRect(tabs->indexOf(page)).center()));
        }
    }
}

// A box's list: opened by a click on its arrow (beside the edit of an editable box), its tab
// shown first.
Anchor DropDown(QComboBox* box)
{
    if (!box)
        return {};
    RevealTabs(box);
    LetLayoutsRun();
    const QLineEdit* edit = box->lineEdit();
    const QPoint arrow = edit ? QPoint((edit->geometry().right() + box->width()) / 2, box->height() / 2)
                              : box->rect().center();
    if (!ClickControlAt(box, arrow))
        return {};
    return { Anchor::AtBox, box, box->rect() };
}

// A box of earlier entries (searches, words, titles) holds none yet in a fresh window; an empty
// list opens nothing.
Anchor DropDownHolding(QComboBox* box, const QStringList& earlier)
{
    if (box && box->count() == 0)
        box->addItems(earlier);
    return DropDown(box);
}

QStringList EarlierWords()
{
    return { QStringLiteral("春天"), QStringLiteral("夏天"), QStringLiteral("秋天") };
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

// The shell on the page its column button shows (the bookshelf shows first).
QWidget* ShellPage(QWidget* window, const char* column)
{
    EXPECT_TRUE(ClickControl(window->findChild<TQvHotButton*>(QLatin1String(column))));
    return window;
}

// The shell on its search page, where the chapter viewer is.
QWidget* SearchPage(QWidget* window)
{
    return ShellPage(window, "spd_colsearch");
}

// A button of a tool bar of the shell: each page has its own bar, with a tools and an about button.
TQvHotButton* ShellToolButton(QWidget* window, const char* toolbar, const char* button)
{
    return window->findChild<QWidget*>(QLatin1String(toolbar))
        ->findChild<TQvHotButton*>(QLatin1String(button));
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

// The reader's settings over a book of its own; the dialog works on the document while it lives.
std::unique_ptr<QWidget> MakeReaderSettings()
{
    static TBookDocument document;
    document.Close();
    const QString book = MakeTestFolder(QStringLiteral("popup-settings")) + QStringLiteral("/设置.pfq");
    EXPECT_TRUE(WriteSampleBook(book));
    EXPECT_TRUE(document.Open(book));
    return std::make_unique<TFrm_Set>(document, false, true, nullptr);
}

// The window after a click on its button of that name (one that shows more of it).
QWidget* AfterClicking(QWidget* window, const char* button)
{
    EXPECT_TRUE(ClickControl(Child<QPushButton>(window, button)));
    return window;
}

// A folder of the built application folder (the book template, cover pictures) in the test's own.
void CopyFromBuiltAppFolder(const QString& name)
{
    const QString from = QStringLiteral(TAVIO_APP_DIR) + QLatin1Char('/') + name;
    const QString to = GetAppFolder() + QLatin1Char('/') + name;
    const bool copied
        = QFileInfo::exists(to) || (QFileInfo(from).isDir() ? CopyTestTree(from, to) : QFile::copy(from, to));
    EXPECT_TRUE(copied) << name.toStdString();
}

// The maker on a novel of two chapters, given as on the command line: its contents list has
// entries. Paging needs the book template and the cover pictures.
std::unique_ptr<QWidget> MakeMakerWithNovel()
{
    for (const char* name : { "Cover", "Cover2", "Corvane.dll" })
        CopyFromBuiltAppFolder(QLatin1String(name));
    QDir().mkpath(GetAppFolder() + QStringLiteral("/temp"));
    const QString novel = MakeTestFolder(QStringLiteral("popup-novel")) + QStringLiteral("/春天.txt");
    WriteTestFile(novel, QStringLiteral("第1章 春\r\n春天来了。\r\n第2章 夏\r\n夏天来了。\r\n").toUtf8());
    auto maker = std::make_unique<TFrm_makermain>();
    maker->OpenMaterial(novel);
    return maker;
}

// The cover designer over the cover pictures users get.
std::unique_ptr<QWidget> MakeCoverTemplates()
{
    CopyFromBuiltAppFolder(QStringLiteral("Cover"));
    return std::make_unique<TFrm_CoverTemplate>();
}

// A box of the cover designer's text blocks: a cover chosen, its further settings shown.
QComboBox* CoverFontBox(QWidget* window, int block)
{
    EXPECT_TRUE(ClickRow(Child<QListWidget>(window, "lst_cover"), 0));
    return static_cast<TFrm_CoverTemplate*>(AfterClicking(window, "btn_adv"))
        ->BlockControls[std::size_t(block)]
        ->fontName;
}

// The maker's book step with its further settings shown.
QWidget* BookStepInFull(QWidget* window)
{
    QTabBar* tabs = Child<QTabWidget>(window, "PageControl1")->tabBar();
    EXPECT_TRUE(ClickControlAt(tabs, tabs->tabRect(2).center()));
    EXPECT_TRUE(ClickControl(Child<QPushButton>(window, "btn_bookmore")));
    return window;
}

// The maker set to make a comic (a picture book), on its material step.
QWidget* ComicMaterialStep(QWidget* window)
{
    auto* comic = Child<QRadioButton>(window, "Rad_makeType1");
    EXPECT_TRUE(ClickControlAt(comic, QPoint(8, comic->height() / 2)));
    return MaterialStep(window);
}

// A box of Glenta's find and replace strip, which Ctrl+F shows.
QComboBox* SearchPanelShown(QWidget* window, const char* box)
{
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    return Child<QComboBox>(window, box);
}

std::unique_ptr<QWidget> MakeSearchBookDialog()
{
    auto dialog = std::make_unique<TFrm_searchBook>(TOnlineBookSettings());
    dialog->StartWith(EarlierWords(), QString());
    return dialog;
}

const std::vector<PopupCase>& PopupCases()
{
    static const std::vector<PopupCase> cases = {
        { "common", "Tfrm_input", "title_list", Make<Tfrm_input>(),
            [](QWidget* w) {
                return DropDownHolding(static_cast<Tfrm_input*>(w)->cmb_title, EarlierWords());
            } },
        { "common", "TFrm_CoverTemplate", "title_font_list", MakeCoverTemplates,
            [](QWidget* w) { return DropDown(CoverFontBox(w, cbTitle)); } },
        { "common", "TFrm_CoverTemplate", "writer_font_list", MakeCoverTemplates,
            [](QWidget* w) { return DropDown(CoverFontBox(w, cbWriter)); } },
        { "common", "TFrm_CoverTemplate", "maker_font_list", MakeCoverTemplates,
            [](QWidget* w) { return DropDown(CoverFontBox(w, cbMaker)); } },
        { "Bindra", "TFrm_Fonttext", "preset_menu", Make<TFrm_Fonttext>(),
            [](QWidget* w) { return ClickBelow(static_cast<TFrm_Fonttext*>(w)->btn_preset); } },
        { "Bindra", "TFrm_Fonttext", "font_list", Make<TFrm_Fonttext>(),
            [](QWidget* w) { return DropDown(static_cast<TFrm_Fonttext*>(w)->cmb_font); } },
        { "Bindra", "TFrm_makermain", "file_menu", Make<TFrm_makermain>(), MenuOfMenuBar("文件(&F)") },
        { "Bindra", "TFrm_makermain", "tools_menu", Make<TFrm_makermain>(), MenuOfMenuBar("工具(&T)") },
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
        { "Bindra", "TFrm_makermain", "contents_menu", MakeMakerWithNovel,
            [](QWidget* w) {
                EXPECT_TRUE(ClickControl(ToolButtonShowing(
                    Child<QToolBar>(MaterialStep(w), "ToolBar2"), QStringLiteral("看目录"))));
                return RightClickViewRow(FindNamed<QListWidget>(Child<QWidget>(w, "pnl_index")), 0);
            } },
        { "Bindra", "TFrm_makermain", "picture_style_list", Make<TFrm_makermain>(),
            [](QWidget* w) { return DropDown(Child<QComboBox>(ComicMaterialStep(w), "cmb_picshowstyle")); } },
        { "Bindra", "TFrm_makermain", "category_list", Make<TFrm_makermain>(),
            [](QWidget* w) { return DropDown(Child<QComboBox>(w, "cmb_cate")); } },
        { "Bindra", "TFrm_makermain", "page_header_list", Make<TFrm_makermain>(),
            [](QWidget* w) { return DropDown(Child<QComboBox>(BookStepInFull(w), "cmb_pageheaderSHow")); } },
        { "Bindra", "TFrm_makermain", "page_number_list", Make<TFrm_makermain>(),
            [](QWidget* w) { return DropDown(Child<QComboBox>(BookStepInFull(w), "cmb_pageNumberSHow")); } },
        { "Bindra", "TFrm_makermain", "text_line_list", Make<TFrm_makermain>(),
            [](QWidget* w) { return DropDown(Child<QComboBox>(BookStepInFull(w), "cmb_textline")); } },
        { "Bindra", "Tfrm_preview", "picture_menu", Make<Tfrm_preview>(),
            [](QWidget* w) {
                auto* picture = Child<QLabel>(w, "Image1");
                return RightClickAt(picture, picture->rect().center());
            } },
        { "Bindra", "Tfrm_preview", "panel_menu", Make<Tfrm_preview>(),
            [](QWidget* w) {
                QWidget* panel = static_cast<Tfrm_preview*>(w)->NcSkinpanel();
                auto* image = Child<QLabel>(w, "Image1");
                const QRect picture(image->mapTo(panel, QPoint()), image->size());
                // Beside the picture, on the panel.
                const QPoint beside = picture.right() + 3 < panel->width()
                    ? QPoint(picture.right() + 3, picture.center().y())
                    : QPoint(picture.center().x(), picture.bottom() + 3);
                return RightClickAt(panel, beside);
            } },
        { "Bindra", "TFrm_makeindex", "prefix_list", Make<TFrm_makeindex>(),
            [](QWidget* w) { return DropDown(static_cast<TFrm_makeindex*>(w)->cmb_Prefix); } },
        { "Bindra", "TFrm_find", "find_list",
            [] {
                static const TPageList noPages;
                return std::unique_ptr<QWidget>(std::make_unique<TFrm_find>(noPages));
            },
            [](QWidget* w) {
                return DropDownHolding(static_cast<TFrm_find*>(w)->cmb_find, EarlierWords());
            } },
        { "Bindra", "TFrm_cover2", "title_font_list",
            [] { return std::unique_ptr<QWidget>(std::make_unique<TFrm_cover2>(GetAppFolder(), QString())); },
            [](QWidget* w) { return DropDown(static_cast<TFrm_cover2*>(w)->TitleControls->fontName); } },
        { "Bindra", "TFrm_cover2", "summary_font_list",
            [] { return std::unique_ptr<QWidget>(std::make_unique<TFrm_cover2>(GetAppFolder(), QString())); },
            [](QWidget* w) { return DropDown(static_cast<TFrm_cover2*>(w)->ContentControls->fontName); } },
        { "Pembry", "TFrm_Shellmain", "about_menu", MakeShell,
            [](QWidget* w) { return ClickBelow(ShellToolButton(w, "pnl_toolbarFolder", "spd_about")); } },
        { "Pembry", "TFrm_Shellmain", "tools_menu", MakeShell,
            [](QWidget* w) { return ClickBelow(ShellToolButton(w, "pnl_toolbarFolder", "spd_toolsmenu")); } },
        { "Pembry", "TFrm_Shellmain", "skin_menu", MakeShell,
            [](QWidget* w) {
                ClickBelow(ShellToolButton(w, "pnl_toolbarFolder", "spd_toolsmenu"));
                return OpenSubMenu(QStringLiteral("皮肤"));
            },
            "Pop_skin" },
        { "Pembry", "TFrm_Shellmain", "search_about_menu", MakeShell,
            [](QWidget* w) {
                return ClickBelow(ShellToolButton(SearchPage(w), "pnl_toolbarSearch", "spd_about"));
            } },
        { "Pembry", "TFrm_Shellmain", "search_tools_menu", MakeShell,
            [](QWidget* w) {
                return ClickBelow(ShellToolButton(SearchPage(w), "pnl_toolbarSearch", "spd_toolsmenu"));
            } },
        { "Pembry", "TFrm_Shellmain", "web_about_menu", MakeShell,
            [](QWidget* w) {
                return ClickBelow(ShellToolButton(ShellPage(w, "spd_colbbs"), "pnl_toolbarweb", "spd_about"));
            } },
        { "Pembry", "TFrm_Shellmain", "web_tools_menu", MakeShell,
            [](QWidget* w) {
                return ClickBelow(
                    ShellToolButton(ShellPage(w, "spd_colbbs"), "pnl_toolbarweb", "spd_toolsmenu"));
            } },
        { "Pembry", "TFrm_Shellmain", "bookshelf_menu", MakeShell,
            [](QWidget* w) { return RightClickViewRow(Child<QTreeView>(w, "VT"), 0); } },
        { "Pembry", "TFrm_Shellmain", "book_search_list", MakeShell,
            [](QWidget* w) {
                return DropDownHolding(Child<QComboBox>(SearchPage(w), "cmb_SearchBook"), EarlierWords());
            } },
        { "Pembry", "TFrm_Shellmain", "download_list_menu", MakeShell,
            [](QWidget* w) {
                return RightClickAt(Child<QTreeView>(SearchPage(w), "LV_S")->viewport(), QPoint(40, 30));
            } },
        { "Pembry", "TFrm_Shellmain", "chapter_font_list", MakeShell,
            [](QWidget* w) { return DropDown(Child<QComboBox>(SearchPage(w), "cmb_font")); } },
        { "Pembry", "TFrm_Shellmain", "chapter_size_menu", MakeShell,
            [](QWidget* w) { return ClickBelow(Child<QToolButton>(SearchPage(w), "spd_fontsize")); } },
        { "Pembry", "TFrm_Shellmain", "chapter_scheme_menu", MakeShell,
            [](QWidget* w) { return ClickBelow(Child<QToolButton>(SearchPage(w), "spd_editorTheme")); } },
        { "Pembry", "TFrm_Shellmain", "chapter_text_menu", MakeShell,
            [](QWidget* w) {
                return RightClickAt(Child<QTextEdit>(SearchPage(w), "SynEdit1")->viewport(), QPoint(30, 12));
            } },
        { "Pembry", "TFrm_searchBook", "search_list", MakeSearchBookDialog,
            [](QWidget* w) { return DropDown(Child<QComboBox>(w, "cmb_Search")); } },
        { "Pembry", "TFrm_searchBook", "result_list_menu", MakeSearchBookDialog,
            [](QWidget* w) {
                return RightClickAt(Child<QTreeView>(w, "LV_S")->viewport(), QPoint(40, 30));
            } },
        { "Glenta", "TFrm_Textermain", "file_menu", Make<TFrm_Textermain>(), MenuOfMenuBar("文件(&F)") },
        { "Glenta", "TFrm_Textermain", "edit_menu", Make<TFrm_Textermain>(), MenuOfMenuBar("编辑(&E)") },
        { "Glenta", "TFrm_Textermain", "view_menu", Make<TFrm_Textermain>(), MenuOfMenuBar("查看(&V)") },
        { "Glenta", "TFrm_Textermain", "help_menu", Make<TFrm_Textermain>(), MenuOfMenuBar("帮助(&H)") },
        { "Glenta", "TFrm_Textermain", "delete_menu", Make<TFrm_Textermain>(),
            [](QWidget* w) { return ClickBelow(Child<QToolButton>(w, "tbtn_delete")); } },
        { "Glenta", "TFrm_Textermain", "insert_menu", Make<TFrm_Textermain>(),
            [](QWidget* w) { return ClickBelow(Child<QToolButton>(w, "tbtn_insert")); } },
        { "Glenta", "TFrm_Textermain", "editor_menu", Make<TFrm_Textermain>(),
            [](QWidget* w) {
                return RightClickAt(Child<QPlainTextEdit>(w, "Editor")->viewport(), QPoint(30, 12));
            } },
        { "Glenta", "TFrm_Textermain", "find_list", Make<TFrm_Textermain>(),
            [](QWidget* w) { return DropDownHolding(SearchPanelShown(w, "cmb_find"), EarlierWords()); } },
        { "Glenta", "TFrm_Textermain", "replace_list", Make<TFrm_Textermain>(),
            [](QWidget* w) { return DropDownHolding(SearchPanelShown(w, "cmb_rpl"), EarlierWords()); } },
        { "Vocami", "TFrm_Dicter", "word_list",
            [] { return std::unique_ptr<QWidget>(std::make_unique<TFrm_Dicter>(DictionaryHosts())); },
            [](QWidget* w) { return DropDownHolding(Child<QComboBox>(w, "cmb_find"), EarlierWords()); } },
        { "Vocami", "TFrm_Dicter", "dictionary_list",
            [] { return std::unique_ptr<QWidget>(std::make_unique<TFrm_Dicter>(DictionaryHosts())); },
            [](QWidget* w) { return DropDown(Child<QComboBox>(w, "cmb_dict")); } },
        { "Snipra", "TForm1", "picture_list_menu", Make<TForm1>(),
            [](QWidget* w) {
                return RightClickAt(Child<QListWidget>(w, "ListBox1")->viewport(), QPoint(20, 12));
            } },
        { "Snipra", "TForm1", "direction_list", Make<TForm1>(),
            [](QWidget* w) { return DropDown(Child<QComboBox>(w, "cmb_D")); } },
        { "Sorvik", "TFrm_ReadTool", "properties_menu", MakeBookProperties,
            [](QWidget* w) {
                return RightClickAt(Child<QPlainTextEdit>(w, "SynEdit1")->viewport(), QPoint(30, 12));
            } },
        { "Tavio", "TFrm_Set", "page_turn_shade_list", MakeReaderSettings,
            [](QWidget* w) { return DropDown(static_cast<TFrm_Set*>(w)->cmb_rollExpand); } },
        { "Tavio", "TFrm_Set", "lamp_list", MakeReaderSettings,
            [](QWidget* w) { return DropDown(static_cast<TFrm_Set*>(w)->cmb_LampMode); } },
        { "Tavio", "TFrm_Set", "page_header_list", MakeReaderSettings,
            [](QWidget* w) { return DropDown(static_cast<TFrm_Set*>(w)->cmb_pageheaderSHow); } },
        { "Tavio", "TFrm_Set", "page_number_list", MakeReaderSettings,
            [](QWidget* w) { return DropDown(static_cast<TFrm_Set*>(w)->cmb_pageNumberSHow); } },
        { "Tavio", "TFrm_Set", "text_line_list", MakeReaderSettings,
            [](QWidget* w) { return DropDown(static_cast<TFrm_Set*>(w)->cmb_textline); } },
        { "Tavio", "TFrm_Set", "font_list", MakeReaderSettings,
            [](QWidget* w) { return DropDown(static_cast<TFrm_Set*>(w)->cmb_font); } },
        { "Tavio", "TFrm_search", "result_menu", MakeSearchDialog,
            [](QWidget* w) { return RightClickViewRow(Child<QListWidget>(w, "ListBox1"), 0); } },
        { "Tavio", "TFrm_search", "word_list", MakeSearchDialog,
            [](QWidget* w) {
                return DropDownHolding(static_cast<TFrm_search*>(w)->cmb_search, EarlierWords());
            } },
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
