/*
 * Drives the bookshelf page end to end. Each fixture points the settings' book folder at a fresh
 * test folder and then builds a TShelfView, so the view starts on that folder. The tests work the
 * page through its tree, its actions found by objectName, and its model. ScopedDialogAnswers
 * presets the text, folder and message answers that prompts would block on, and records what was
 * asked. Results are checked on disk, in the model's rows, and in the actions' enabled, visible
 * and shortcut states. The folder dialog is also tested alone, and the maker-book and GBK tests
 * open the shelf by click and Right key through ShelfOpenedByKey, as a person would.
 */
#include "ansistring.h"
#include "shelfview.h"

#include "bookdatabase.h"
#include "bookfixtures.h"
#include "clicks.h"
#include "frmselectfolder.h"
#include "hostilebooks.h"
#include "makerbooks.h"
#include "messagebox.h"
#include "nativepath.h"
#include "settings.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace {

// Makes the book file and gives it two pages' worth of front, body and back pages; the tests then
// find every book written this way under the title 测试书, so with two in one folder Child returns
// the first.
QString WriteBook(const QString& folder, const QString& name)
{
    const QString path = MakeBook(folder, name);
    AddPages(path, FrontBodyBackPages(2));
    return path;
}

class ShelfViewTest : public ::testing::Test
{
protected:
    // The book folder setting is written before the view is made, so the new view lists the test
    // folder rather than the default one.
    void SetUp() override
    {
        SetUpAppFolder();
        SetDefaultSettings();
        shelf = MakeTestFolder(QStringLiteral("shelf"));
        TavioSet.MyBookFolder = ToAnsi(shelf);
        view = std::make_unique<TShelfView>();
    }

    // Scans only column 0 of the rows the model holds for parent and compares display text,
    // returning the first match or an invalid index; a branch not yet read has no rows, so callers
    // expand it first.
    QModelIndex Child(const QModelIndex& parent, const QString& title)
    {
        const ShelfModel* model = view->Model();
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex i = model->index(r, 0, parent);
            if (model->data(i).toString() == title)
                return i;
        }
        return {};
    }

    QString shelf;
    // Answers preset here are given to the next dialog of their kind instead of showing it; the
    // prompts, titles and message texts that were asked are kept for the checks.
    ScopedDialogAnswers answers;
    std::unique_ptr<TShelfView> view;
};

TEST_F(ShelfViewTest, NewFolderAction_onShelfRoot_createsFolderAndFocusesIt)
{
    // New folder acts on the focused node, here the shelf root, so the folder is made directly in
    // the book folder.
    view->FocusIndex(view->Model()->ShelfRootIndex());
    ASSERT_TRUE(FindNamed<QAction>(view.get(), "ANewfolder")->isEnabled());
    // Preset before the trigger, since the name prompt would otherwise wait for a person.
    answers.PresetInput(U("小说"));
    FindNamed<QAction>(view.get(), "ANewfolder")->trigger();
    EXPECT_EQ(answers.InputPrompts(), QStringList { U("请输入书柜名称") });
    EXPECT_TRUE(QFileInfo(shelf + U("/小说")).isDir());
    // Folders show their name in brackets, and the new one takes the focus, which is why rename
    // and delete become enabled for it.
    EXPECT_EQ(view->FocusedIndex().data().toString(), U("[小说]"));
    EXPECT_TRUE(FindNamed<QAction>(view.get(), "ARename")->isEnabled());
    EXPECT_TRUE(FindNamed<QAction>(view.get(), "Adelete")->isEnabled());
}

TEST_F(ShelfViewTest, MoveAction_throughFolderDialog_movesBookIntoChosenFolder)
{
    WriteBook(shelf, QStringLiteral("b.pfq"));
    // Makes both a and a/deep on disk; the view has read neither, which the end of the test relies
    // on.
    QDir(shelf).mkpath(QStringLiteral("a/deep"));
    const QModelIndex root = view->Model()->ShelfRootIndex();
    view->VT->expand(root);
    const QModelIndex book = Child(root, U("测试书"));
    ASSERT_TRUE(book.isValid());
    view->FocusIndex(book);
    ASSERT_TRUE(FindNamed<QAction>(view.get(), "AMove")->isEnabled());
    // The dialog's answer ends in a slash, the form SelectedPath gives.
    answers.PresetFolder(shelf + QStringLiteral("/a/deep/"));
    FindNamed<QAction>(view.get(), "AMove")->trigger();
    EXPECT_EQ(answers.FolderTitles(), QStringList { U("移动到书柜") });
    EXPECT_TRUE(QFileInfo::exists(shelf + QStringLiteral("/a/deep/b.pfq")));
    EXPECT_FALSE(Child(root, U("测试书")).isValid());
    // The chosen folder was never read: it shows the book once expanded.
    const QModelIndex deep = view->FocusedIndex();
    // Focus moves to the folder the book went into.
    EXPECT_EQ(deep.data().toString(), QStringLiteral("[deep]"));
    view->VT->expand(deep);
    EXPECT_TRUE(Child(deep, U("测试书")).isValid());
}

TEST_F(ShelfViewTest, Drop_onlyFromItselfOntoFolders)
{
    WriteBook(shelf, QStringLiteral("b.pfq"));
    WriteBook(shelf, QStringLiteral("c.pfq"));
    QDir(shelf).mkpath(QStringLiteral("dest"));
    const QModelIndex root = view->Model()->ShelfRootIndex();
    view->VT->expand(root);
    const QModelIndex folder = Child(root, QStringLiteral("[dest]"));
    const QModelIndex book = Child(root, U("测试书"));
    QObject stranger;
    // A drop is accepted only from this tree itself and only onto a folder or the shelf root; a
    // book, another source or the recent root refuse it.
    EXPECT_TRUE(view->VT->AcceptsDrop(view->VT, folder));
    EXPECT_TRUE(view->VT->AcceptsDrop(view->VT, root));
    EXPECT_FALSE(view->VT->AcceptsDrop(view->VT, book));
    EXPECT_FALSE(view->VT->AcceptsDrop(&stranger, folder));
    EXPECT_FALSE(view->VT->AcceptsDrop(view->VT, view->Model()->RecentRootIndex()));
    // The reverse holds for dragging: books may be dragged, folders may not.
    EXPECT_FALSE(view->Model()->flags(folder) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(view->Model()->flags(book) & Qt::ItemIsDragEnabled);

    // Both books selected and dropped: both move, in tree order.
    view->VT->selectAll();
    view->MoveSelectedBooksTo(folder);
    EXPECT_TRUE(QFileInfo::exists(shelf + QStringLiteral("/dest/b.pfq")));
    EXPECT_TRUE(QFileInfo::exists(shelf + QStringLiteral("/dest/c.pfq")));
    EXPECT_TRUE(QFileInfo(shelf + QStringLiteral("/dest")).isDir());
}

TEST_F(ShelfViewTest, Actions_disabledWhilePageHiddenAndShortcutsTakenWhileEditing)
{
    QDir(shelf).mkpath(QStringLiteral("sub"));
    const QModelIndex root = view->Model()->ShelfRootIndex();
    view->VT->expand(root);
    view->FocusIndex(Child(root, QStringLiteral("[sub]")));
    EXPECT_TRUE(FindNamed<QAction>(view.get(), "ARename")->isEnabled());
    // Hiding the page disables its actions and hides the recent-only clear action, so its keys
    // cannot act on an unseen tree.
    view->SetPageVisible(false);
    EXPECT_FALSE(FindNamed<QAction>(view.get(), "ARename")->isEnabled());
    EXPECT_FALSE(FindNamed<QAction>(view.get(), "AClearRecent")->isVisible());
    view->SetPageVisible(true);

    // Shown so that rename can open its editor in the tree.
    view->show();
    FindNamed<QAction>(view.get(), "ARename")->trigger();
    EXPECT_TRUE(view->Editing());
    // While a name is edited, the page's shortcuts are taken away, so Delete, F2 and the open key
    // reach the editor instead of acting on the book.
    EXPECT_TRUE(FindNamed<QAction>(view.get(), "Adelete")->shortcut().isEmpty());
    EXPECT_TRUE(FindNamed<QAction>(view.get(), "AOpenBook")->shortcut().isEmpty());
    // Closing the editor and moving the current row ends editing; the events run next deliver
    // that, and the taken shortcuts are put back unchanged.
    view->VT->closePersistentEditor(view->FocusedIndex());
    view->VT->setFocus();
    view->VT->setCurrentIndex(root);
    QApplication::processEvents();
    EXPECT_FALSE(view->Editing());
    EXPECT_EQ(FindNamed<QAction>(view.get(), "Adelete")->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(FindNamed<QAction>(view.get(), "ARename")->shortcut(), QKeySequence(Qt::Key_F2));
}

// The file name column takes what the other columns leave: at a window's usual width all of
// them fit; only a view narrower than the other columns scrolls.
TEST_F(ShelfViewTest, Columns_fitTheViewTheFileNameColumnTakingTheRest)
{
    WriteBook(shelf, QStringLiteral("b.pfq"));
    // At 880 wide all columns fit: the wait below ends once the header's length equals the
    // viewport's width.
    view->resize(880, 600);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->VT->expand(view->Model()->ShelfRootIndex());
    QHeaderView* header = view->VT->header();
    const auto fileName = [&] { return header->sectionSize(ShelfModel::ColFileName); };
    ASSERT_TRUE(RunEventsUntil([&] { return header->length() == view->VT->viewport()->width(); }));
    EXPECT_FALSE(view->VT->horizontalScrollBar()->isVisible());
    // The file name column takes what is left, here more than 150 pixels.
    const int usual = fileName();
    EXPECT_GT(usual, 150);

    // A wider view gives all the extra width to the file name column, and the header still fills
    // the viewport exactly.
    view->resize(1400, 600);
    ASSERT_TRUE(RunEventsUntil([&] { return fileName() > usual; }));
    EXPECT_EQ(header->length(), view->VT->viewport()->width());

    // At 500 wide the other columns no longer fit: the header grows past the viewport and scrolls,
    // while the file name column keeps a width above zero.
    view->resize(500, 600);
    ASSERT_TRUE(RunEventsUntil([&] { return view->VT->horizontalScrollBar()->isVisible(); }));
    EXPECT_GT(header->length(), view->VT->viewport()->width());
    EXPECT_GT(fileName(), 0);
}

TEST_F(ShelfViewTest, RecentEntry_showsClearActionAndPreviewBox)
{
    const QString book = WriteBook(shelf, QStringLiteral("b.pfq"));
    // The record goes in as row 0 of the recent branch.
    view->AddRecentBook(book);
    const QModelIndex entry = view->Model()->index(0, 0, view->Model()->RecentRootIndex());
    view->show();
    view->FocusIndex(entry);
    // A recent entry shows the clear action and can be opened, but cannot be moved, since only
    // shelf books move.
    EXPECT_TRUE(FindNamed<QAction>(view.get(), "AClearRecent")->isVisible());
    EXPECT_TRUE(FindNamed<QAction>(view.get(), "AOpenBook")->isEnabled());
    EXPECT_FALSE(FindNamed<QAction>(view.get(), "AMove")->isEnabled());
    EXPECT_TRUE(FindNamed<TCoverBox>(view.get(), "PB_Book")->isVisible());
    // The shelf root is no book, so the cover box is hidden.
    view->FocusIndex(view->Model()->ShelfRootIndex());
    EXPECT_FALSE(FindNamed<TCoverBox>(view.get(), "PB_Book")->isVisible());
    FindNamed<QAction>(view.get(), "AClearRecent")->setVisible(true);
    view->FocusIndex(view->Model()->RecentRootIndex());
    // Clearing reports one message and leaves the recent branch with no rows.
    FindNamed<QAction>(view.get(), "AClearRecent")->trigger();
    EXPECT_EQ(answers.MessageTexts(), QStringList { U("最近的阅读记录已被清除。") });
    EXPECT_EQ(view->Model()->rowCount(view->Model()->RecentRootIndex()), 0);
}

// The dialog lists only folders: the loose book file is left out, and the root alone is selected
// at first, with its path ending in a slash.
TEST(SelectFolderDialog, listsSubFoldersOnly)
{
    SetDefaultSettings();
    const QString shelf = MakeTestFolder(QStringLiteral("dialogshelf"));
    TavioSet.MyBookFolder = ToAnsi(shelf);
    QDir(shelf).mkpath(QStringLiteral("one/two"));
    WriteTestFile(shelf + QStringLiteral("/loose.pfq"), "x");
    TFrm_SelectFolder dialog;
    EXPECT_EQ(dialog.windowTitle(), U("移动到书柜"));
    QTreeWidgetItem* top = dialog.VTM->topLevelItem(0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text(0), U("我的书柜"));
    EXPECT_EQ(dialog.SelectedPath(), shelf + QLatin1Char('/'));
    dialog.VTM->expandItem(top);
    ASSERT_EQ(top->childCount(), 1);
    EXPECT_EQ(top->child(0)->text(0), QStringLiteral("[one]"));
    // one has a subfolder, so it shows an expander before its children are read.
    EXPECT_EQ(top->child(0)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    dialog.VTM->setCurrentItem(top->child(0));
    EXPECT_EQ(dialog.SelectedPath(), shelf + QStringLiteral("/one/"));
}

TEST(SelectFolderDialog, foldersComeInSortedAllAtOnceWithTheFolderIcon)
{
    SetDefaultSettings();
    const QString shelf = MakeTestFolder(QStringLiteral("dialogshelf-order"));
    TavioSet.MyBookFolder = ToAnsi(shelf);
    const QStringList names { QStringLiteral("zeta"), QStringLiteral("alpha"), QStringLiteral("中文"),
        QStringLiteral("Beta"), QStringLiteral("m") };
    for (const QString& name : names)
        QDir(shelf).mkpath(name);
    TFrm_SelectFolder dialog;
    dialog.resize(360, 420);
    dialog.show();
    QTreeWidgetItem* top = dialog.VTM->topLevelItem(0);
    // Before SetFolderIcon is called, nodes already carry the style's folder icon.
    EXPECT_FALSE(top->icon(0).isNull()) << "the style's folder icon before the window gives one";

    // What the tree shows while it reads (the read lets events through): no row half-way.
    QList<int> seenWhileReading;
    // A zero timer fires on the first events run, which may happen while the read lets events
    // through; the count it sees must be 0 or all five, never a part.
    QTimer::singleShot(0, &dialog, [&] { seenWhileReading << top->childCount(); });
    dialog.VTM->expandItem(top);
    ASSERT_EQ(top->childCount(), names.size());
    QApplication::processEvents();
    // Makes sure the timer did run, so the check below has a sample.
    ASSERT_FALSE(seenWhileReading.isEmpty());
    EXPECT_TRUE(seenWhileReading.front() == 0 || seenWhileReading.front() == names.size())
        << seenWhileReading.front() << " rows shown while reading";
    QStringList shown;
    for (int i = 0; i < top->childCount(); ++i) {
        shown << top->child(i)->text(0);
        EXPECT_FALSE(top->child(i)->icon(0).isNull());
    }
    // In the tree's own order (the locale's): sorting again moves nothing, nor do more events.
    dialog.VTM->sortItems(0, Qt::AscendingOrder);
    QApplication::processEvents();
    for (int i = 0; i < top->childCount(); ++i)
        EXPECT_EQ(top->child(i)->text(0), shown[i]) << "rows stay where they were shown";

    // The main window's folder image replaces it on every node.
    QPixmap own(16, 16);
    // A plain filled picture gives an icon whose cacheKey is its own, so comparing keys proves
    // this very icon was put on each node, the root and a child alike.
    own.fill(Qt::darkYellow);
    const QIcon icon(own);
    dialog.SetFolderIcon(icon);
    EXPECT_EQ(top->icon(0).cacheKey(), icon.cacheKey());
    EXPECT_EQ(top->child(2)->icon(0).cacheKey(), icon.cacheKey());
}

} // namespace

namespace {

// Leaves shelf-view.png in the test output folder for a look at the tree and the preview.
TEST_F(ShelfViewTest, Show_writesPicture)
{
    // Only the saved picture is checked; what it shows is for a person to look at.
    QDir(shelf).mkpath(QStringLiteral("sub"));
    WriteBook(shelf, QStringLiteral("b.pfq"));
    view->resize(900, 500);
    view->show();
    const QModelIndex root = view->Model()->ShelfRootIndex();
    view->VT->expand(root);
    view->FocusIndex(Child(root, U("测试书")));
    QApplication::processEvents();
    const QString file = TestOutputFolder() + QStringLiteral("/shelf-view.png");
    EXPECT_TRUE(view->grab().save(file));
}

} // namespace

namespace {

TEST_F(ShelfViewTest, HeaderClick_sameColumnReversesOtherColumnStartsAscending)
{
    QHeaderView* header = view->VT->header();
    // Emitting the header's click signal runs the page's handler as a real click would: the same
    // column reverses the order, and a new column starts ascending and carries the sort indicator.
    emit header->sectionClicked(ShelfModel::ColMakeDate);
    EXPECT_EQ(view->Model()->SortColumn(), ShelfModel::ColMakeDate);
    EXPECT_EQ(view->Model()->SortOrder(), Qt::AscendingOrder);
    emit header->sectionClicked(ShelfModel::ColMakeDate);
    EXPECT_EQ(view->Model()->SortOrder(), Qt::DescendingOrder);
    emit header->sectionClicked(ShelfModel::ColAuthor);
    EXPECT_EQ(view->Model()->SortColumn(), ShelfModel::ColAuthor);
    EXPECT_EQ(view->Model()->SortOrder(), Qt::AscendingOrder);
    EXPECT_EQ(header->sortIndicatorSection(), ShelfModel::ColAuthor);
}

} // namespace

TEST_F(ShelfViewTest, HostileBooks_areLeftOffTheShelfAndReadableOnesPreviewWithoutAnError)
{
    WriteBook(shelf, QStringLiteral("good.pfq"));
    for (const HostileBookCase& c : HostileBookCases())
        MakeHostileBook(shelf, c.kind);
    // Made again after the damaged books are written, so the new view reads a folder that holds
    // them.
    view = std::make_unique<TShelfView>();
    view->resize(800, 600);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    const ShelfModel* model = view->Model();
    const QModelIndex root = model->ShelfRootIndex();
    // The branch is read directly, so the row count is known before any expansion.
    view->Model()->ReadBranch(root);
    // The good book and the three whose damage lies past their summary (one damages its cover).
    ASSERT_EQ(model->rowCount(root), 4);
    auto* tree = FindNamed<QTreeView>(view.get(), "VT");
    tree->expand(root);
    QApplication::processEvents();
    for (int r = 0; r < model->rowCount(root); ++r) {
        // Each row is clicked in turn, so every readable book gets a preview built.
        EXPECT_TRUE(ClickItem(tree, model->index(r, 0, root))) << r;
        QApplication::processEvents();
    }
    // Damage met while previewing is not reported to the user: no message was shown at all.
    EXPECT_TRUE(answers.MessageTexts().isEmpty()) << answers.MessageTexts().join(u' ').toStdString();
}

namespace {

// The shelf of the folder in a window, its top opened as a person opens it (a click, then Right);
// null, with a failure, unless it then lists that many rows.
std::unique_ptr<TShelfView> ShelfOpenedByKey(const QString& shelf, int rows)
{
    SetDefaultSettings();
    // A trailing slash is added to the folder, the form the dialog's paths take.
    TavioSet.MyBookFolder = ToAnsi(shelf + u'/');
    auto view = std::make_unique<TShelfView>();
    view->resize(900, 600);
    view->show();
    const QModelIndex root = view->Model()->ShelfRootIndex();
    // Null if the window never appears or the root cannot be clicked, so the caller's null check
    // stops the test.
    if (!QTest::qWaitForWindowExposed(view.get()) || !ClickItem(view->VT, root))
        return nullptr;
    // Right expands the selected root, which reads its branch.
    QTest::keyClick(view->VT, Qt::Key_Right);
    // Waits until the read lists exactly the expected rows; a count that never matches fails the
    // test here.
    if (!RunEventsUntil([&] { return view->Model()->rowCount(root) == rows; })) {
        ADD_FAILURE() << "the shelf lists " << view->Model()->rowCount(root) << " rows, not " << rows;
        return nullptr;
    }
    return view;
}

// Books as the maker makes them carry their paper and wallpaper pictures and drawn covers: the
// shelf must show their facts and covers as it does for small books.
TEST(ShelfViewMakerBooks, expandedByKeyTheyShowTheirFactsAndClickedTheirCover)
{
    ASSERT_TRUE(SetUpMakerAppFolder(MakeTestFolder(QStringLiteral("maker-app"))));
    const QString shelf = MakeTestFolder(QStringLiteral("maker-shelf"));
    ASSERT_FALSE(MakeMakerBook(shelf, U("江南")).isEmpty());
    ASSERT_FALSE(MakeMakerBook(shelf, U("春江"), 6).isEmpty());
    const QString pictures = MakeTestFolder(QStringLiteral("画册"));
    for (int i = 1; i <= 3; ++i) {
        QImage picture(300, 400, QImage::Format_RGB32);
        // The red channel grows 40, 80, 120 across the three pictures, so each page differs.
        picture.fill(QColor(40 * i, 90, 150));
        ASSERT_TRUE(picture.save(pictures + QStringLiteral("/%1.jpg").arg(i), "JPEG"));
    }
    // A book made from the picture folder, listed under that folder's name as its title.
    ASSERT_FALSE(MakeMakerBookFrom(shelf, pictures).isEmpty());

    ScopedDialogAnswers answers;
    const std::unique_ptr<TShelfView> shown = ShelfOpenedByKey(shelf, 3);
    ASSERT_NE(shown, nullptr);
    TShelfView& view = *shown;
    const ShelfModel* model = view.Model();
    const QModelIndex root = model->ShelfRootIndex();

    struct Expected
    {
        const char* title;
        bool picture;
    };
    for (const Expected& expected :
        { Expected { "江南", false }, Expected { "春江", false }, Expected { "画册", true } }) {
        SCOPED_TRACE(expected.title);
        QModelIndex book;
        // Matched on the title column, but the column 0 index is kept, since clicks and Node use
        // that column.
        for (int r = 0; r < model->rowCount(root); ++r)
            if (model->data(model->index(r, ShelfModel::ColTitle, root)).toString() == U(expected.title))
                book = model->index(r, 0, root);
        ASSERT_TRUE(book.isValid());
        const ShelfNode* node = model->Node(book);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->reco.IsBook);
        // A book made from pictures has BookType 1 and the others 0.
        EXPECT_EQ(node->reco.BookType, expected.picture ? 1 : 0);
        EXPECT_GT(node->reco.PageCount, expected.picture ? 2 : 3);
        EXPECT_GT(model->data(model->index(book.row(), ShelfModel::ColPages, root)).toInt(), 0);
        ASSERT_TRUE(ClickItem(view.VT, book));
        QApplication::processEvents();
        auto* cover = FindNamed<TCoverBox>(&view, "PB_Book");
        ASSERT_NE(cover, nullptr);
        EXPECT_TRUE(cover->isVisible());
        // Picture waits for a read still running, so the cover is checked once it is read, not
        // while it is still missing.
        EXPECT_FALSE(cover->Picture().isNull()) << "the cover the maker drew";
    }
    EXPECT_TRUE(answers.MessageTexts().isEmpty()) << answers.MessageTexts().join(u' ').toStdString();
}

// The cover is read while the shelf around it paints: the first paint after a click already
// shows it, in a box of its shape.
TEST(ShelfViewMakerBooks, clickedTheFirstPaintShowsTheCoverInABoxOfItsShape)
{
    ASSERT_TRUE(SetUpMakerAppFolder(MakeTestFolder(QStringLiteral("maker-app"))));
    const QString shelf = MakeTestFolder(QStringLiteral("maker-shelf"));
    ASSERT_FALSE(MakeMakerBook(shelf, U("江南")).isEmpty());
    const std::unique_ptr<TShelfView> view = ShelfOpenedByKey(shelf, 1);
    ASSERT_NE(view, nullptr);
    auto* cover = FindNamed<TCoverBox>(view.get(), "PB_Book");
    const QSize before = cover->size();

    // Grabbed right after the click with no events run between, so this is the first paint after
    // it, which must already show the cover.
    ASSERT_TRUE(ClickItem(view->VT, view->Model()->index(0, 0, view->Model()->ShelfRootIndex())));
    const QImage painted = view->grab().toImage();
    const QRect box(cover->mapTo(view.get(), QPoint(0, 0)), cover->size());
    const QImage& picture = cover->Picture();
    ASSERT_FALSE(picture.isNull());
    // The box is 120 wide and 20 plus the picture's height scaled to 100 wide: a 300 by 400
    // picture gives 20 + 133, so 153 high.
    EXPECT_EQ(cover->size(), QSize(120, 20 + int(std::lround(100.0 * picture.height() / picture.width()))));
    EXPECT_NE(cover->size(), before) << "a cover of the box's first shape tells nothing";
    // Inside its frame the box shows the cover, not the panel behind it.
    const QColor panel = painted.pixelColor(box.right() + 5, box.top() + 5);
    int coverPixels = 0;
    // Every 4th pixel inside a 12 pixel inset is compared with the panel; more than 100 differing
    // shows the cover was painted there.
    for (int y = box.top() + 12; y < box.bottom() - 12; y += 4)
        for (int x = box.left() + 12; x < box.right() - 12; x += 4)
            coverPixels += painted.pixelColor(x, y) != panel;
    EXPECT_GT(coverPixels, 100);
}

// Names in GBK, as an archive made on Chinese Windows unpacks: 旧书.pfq and the folder 新书.
TEST(ShelfViewNamesInGbk, aBookShowsItsCoverAndSummaryAndMovesIntoAFolderPickedByClicks)
{
    ASSERT_TRUE(SetUpMakerAppFolder(MakeTestFolder(QStringLiteral("maker-app"))));
    const QString shelf = MakeTestFolder(QStringLiteral("gbk-shelf"));
    const QString made = MakeMakerBook(shelf, U("江南"));
    ASSERT_FALSE(made.isEmpty());
    {
        // The scope closes the database before the file is renamed below.
        BookDatabase db;
        ASSERT_EQ(db.open(made, BookKey::Book), BookOpenResult::Ok);
        db.execute("update books set summary = :s", { { "s", BookValue::fromText(Gbk("江南的简介")) } });
    }
    // The bytes are given straight to the file system by ::rename and ::mkdir, so the names on
    // disk keep those bytes as they are.
    const QString book = shelf + u'/' + PathFromNative("\xBE\xC9\xCA\xE9.pfq");
    ASSERT_EQ(::rename(QFile::encodeName(made).constData(), NativePath(book).constData()), 0);
    const QString folder = shelf + u'/' + PathFromNative("\xD0\xC2\xCA\xE9");
    ASSERT_EQ(::mkdir(NativePath(folder).constData(), 0755), 0);

    ScopedDialogAnswers answers;
    const std::unique_ptr<TShelfView> shown = ShelfOpenedByKey(shelf, 2);
    ASSERT_NE(shown, nullptr);
    TShelfView& view = *shown;
    const ShelfModel* model = view.Model();
    const QModelIndex root = model->ShelfRootIndex();
    QModelIndex row;
    for (int r = 0; r < model->rowCount(root); ++r) {
        // Matched by the path the node records, so finding the row shows the file name was read
        // back to the same path.
        if (model->Node(model->index(r, 0, root))->reco.Path == book)
            row = model->index(r, 0, root);
    }
    ASSERT_TRUE(row.isValid());

    // Clicked, it shows what it is: its cover and its summary.
    ASSERT_TRUE(ClickItem(view.VT, row));
    QApplication::processEvents();
    auto* cover = FindNamed<TCoverBox>(&view, "PB_Book");
    EXPECT_TRUE(cover->isVisible());
    EXPECT_FALSE(cover->Picture().isNull());
    auto* summary = FindNamed<QPlainTextEdit>(&view, "SynEdit_summary");
    EXPECT_TRUE(summary->isVisible());
    // The summary, stored in GBK, is shown decoded.
    EXPECT_TRUE(summary->toPlainText().contains(U("江南的简介"))) << summary->toPlainText().toStdString();

    // The folder dialog lists the folder, decoded, and gives its path by its bytes.
    QString chosen;
    {
        // The dialog is shown, then destroyed at the end of this block, before the page's own move
        // opens one.
        TFrm_SelectFolder dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTreeWidgetItem* top = dialog.VTM->topLevelItem(0);
        ASSERT_TRUE(ClickItem(dialog.VTM, dialog.VTM->indexFromItem(top)));
        QTest::keyClick(dialog.VTM, Qt::Key_Right);
        ASSERT_TRUE(RunEventsUntil([&] { return top->childCount() == 1; }));
        EXPECT_EQ(top->child(0)->text(0), U("[新书]"));
        ASSERT_TRUE(ClickItem(dialog.VTM, dialog.VTM->indexFromItem(top->child(0))));
        chosen = dialog.SelectedPath();
    }
    // The chosen path is the folder with a trailing slash.
    EXPECT_EQ(chosen, folder + u'/');

    // The move goes there, and the folder, read down to, shows the book.
    ASSERT_TRUE(ClickItem(view.VT, row));
    answers.PresetFolder(chosen);
    FindNamed<QAction>(&view, "AMove")->trigger();
    EXPECT_TRUE(answers.MessageTexts().isEmpty()) << answers.MessageTexts().join(u' ').toStdString();
    const QString moved = folder + u'/' + FileNameOfPath(book);
    EXPECT_TRUE(NativeIsFile(moved));
    EXPECT_FALSE(NativeExists(book));
    const QModelIndex target = view.FocusedIndex();
    ASSERT_TRUE(target.isValid());
    // After the move the target folder has the focus, and its node's path is the chosen one, slash
    // included.
    EXPECT_EQ(model->Node(target)->reco.Path, chosen);
    EXPECT_EQ(target.data().toString(), U("[新书]"));
    // Right reads the folder for the first time, and it lists the moved book at its new path.
    QTest::keyClick(view.VT, Qt::Key_Right);
    ASSERT_TRUE(RunEventsUntil([&] { return model->rowCount(target) == 1; }));
    EXPECT_EQ(model->Node(model->index(0, 0, target))->reco.Path, moved);
}

} // namespace

TEST_F(ShelfViewTest, MoveAction_recentEntryShowsTheNewPath)
{
    const QString book = WriteBook(shelf, QStringLiteral("b.pfq"));
    QDir(shelf).mkpath(QStringLiteral("a"));
    // The record the page keeps for a book opened elsewhere.
    view->Model()->AddRecentBook(book); // a reader reported it
    const QModelIndex recent = view->Model()->RecentRootIndex();
    view->VT->expand(recent);
    ASSERT_EQ(view->Model()->rowCount(recent), 1);
    // A persistent index stays valid across the move's model changes; this column shows the
    // entry's full path.
    const QPersistentModelIndex entry = view->Model()->index(0, ShelfModel::ColFileName, recent);
    EXPECT_EQ(entry.data().toString(), book);

    const QModelIndex root = view->Model()->ShelfRootIndex();
    view->VT->expand(root);
    view->FocusIndex(Child(root, U("测试书")));
    answers.PresetFolder(shelf + QStringLiteral("/a/"));
    FindNamed<QAction>(view.get(), "AMove")->trigger();
    const QString moved = shelf + QStringLiteral("/a/b.pfq");
    ASSERT_TRUE(QFileInfo::exists(moved));
    ASSERT_TRUE(entry.isValid());
    EXPECT_EQ(entry.data().toString(), moved);
    // The settings' first recent file is changed as well, not only the row shown.
    EXPECT_EQ(FromAnsi(TavioSet.Recentfile[0]), moved);
    // The entry opens the book where it is now.
    view->FocusIndex(entry.sibling(entry.row(), 0));
    EXPECT_TRUE(FindNamed<QAction>(view.get(), "AOpenBook")->isEnabled());
}
