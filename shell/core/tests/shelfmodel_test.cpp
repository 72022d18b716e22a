/*
 * Drives ShelfModel through gtest cases against real folders. SetUp points the shelf root at a
 * fresh "shelf" folder under a test app folder. RecordingShelfUi stands in for the window: it logs
 * every message, question, prompt and status. It answers questions and name prompts from queues,
 * giving No and a null name when a queue is empty, and runs one queued callback from Pump to
 * imitate events that arrive during a scan. Each case builds books and folders on disk, makes a
 * model and reads branches with fetchMore or ExpandToPath. It then checks the tree, the disk and
 * the recent settings (TavioSet.Recentfile, saved and reloaded through the common group).
 */
#include "ansistring.h"
#include "shelfmodel.h"

#include "bookdatabase.h"
#include "bookfixtures.h"
#include "bookquery.h"
#include "filenames.h"
#include "nativepath.h"
#include "settings.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <sys/stat.h>
#include <utility>

namespace {

class RecordingShelfUi : public ShelfUi
{
public:
    // Messages are only recorded, so a test can compare the exact texts shown and their order.
    void Warning(const QString& text) override { warnings << text; }
    void Error(const QString& text) override { errors << text; }
    void Information(const QString& text) override { infos << text; }
    // Each question is logged before it is answered, so a test can check that a refused operation
    // asked nothing at all.
    bool Question(const QString& text) override
    {
        questions << text;
        // An empty queue answers No, so an unexpected confirmation never goes ahead.
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    QString AskName(const QString& prompt) override
    {
        prompts << prompt;
        // An empty queue returns a null QString, the same as a cancelled dialog; the cancel check
        // in NewFolder_refusesBadNamesAndExistingFolders depends on this.
        if (names.empty())
            return {};
        const QString n = names.front();
        names.pop_front();
        return n;
    }
    void ShowStatus(const QString& text) override { statuses << text; }
    // What arrives while a folder is read (a reader's report over the hand-off).
    void Pump() override
    {
        if (onPump)
            std::exchange(onPump, nullptr)();
    }

    // Set by a test to deliver work in the middle of a folder scan; one-shot.
    std::function<void()> onPump;
    // Every text the model showed, by kind and in order; checks compare whole lists, so an extra
    // message also fails a test.
    QStringList warnings, errors, infos, questions, prompts, statuses;
    // Consumed from the front: answers = { false, true } says No to the first question and Yes to
    // the second.
    std::deque<bool> answers;
    std::deque<QString> names;
};

// A readable book with the title and make time given.
QString WriteBook(const QString& folder, const QString& name, const char* title,
    const QDateTime& made = QDateTime(QDate(2020, 1, 1), QTime(12, 0)))
{
    // Makes the book file with two body pages, then writes the title and make time through an
    // exclusive open of its database.
    const QString path = MakeBook(folder, name);
    AddPages(path, FrontBodyBackPages(2));
    BookDatabase db;
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value; a failed open is still reported.
    EXPECT_EQ(db.open(path, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);
    BookQuery books(db, "select * from books");
    books.open();
    books.edit();
    // Titles are kept as GBK bytes (as a node's Title is), so the UTF-8 literal is converted
    // first.
    books.setText("title", Gbk(title));
    books.setDateTime("MakeTime", made);
    books.post();
    return path;
}

class ShelfModelTest : public ::testing::Test
{
protected:
    // Each test starts from default settings, with MyBookFolder naming an existing folder so the
    // model's constructor takes it as the shelf root.
    void SetUp() override
    {
        SetUpAppFolder();
        SetDefaultSettings();
        shelf = MakeTestFolder(QStringLiteral("shelf"));
        // Set without a trailing slash here; the final test sets it with one, so both forms of the
        // setting are exercised.
        TavioSet.MyBookFolder = ToAnsi(shelf);
    }

    // Finds a loaded child by its column-0 display text, where folders show as "[name]"; it never
    // calls fetchMore, so only rows already read count.
    QModelIndex Child(ShelfModel& model, const QModelIndex& parent, const QString& title)
    {
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const QModelIndex i = model.index(r, 0, parent);
            if (model.data(i).toString() == title)
                return i;
        }
        return {};
    }
    // Column-0 texts of the loaded children in row order, used to check the sort order.
    QStringList Titles(ShelfModel& model, const QModelIndex& parent)
    {
        QStringList t;
        for (int r = 0; r < model.rowCount(parent); ++r)
            t << model.data(model.index(r, 0, parent)).toString();
        return t;
    }

    QString shelf;
    RecordingShelfUi ui;
};

TEST_F(ShelfModelTest, EmptyBookFolder_rootExpandsToNothing)
{
    // A fresh model has both top-level branches, and the shelf root shows an expand button before
    // it has been read.
    ShelfModel model(ui);
    const QModelIndex root = model.ShelfRootIndex();
    EXPECT_EQ(model.data(root).toString(), U("我的书柜"));
    EXPECT_EQ(model.data(model.RecentRootIndex()).toString(), U("最近阅读"));
    EXPECT_TRUE(model.hasChildren(root));
    ASSERT_TRUE(model.canFetchMore(root));
    model.fetchMore(root);
    EXPECT_EQ(model.rowCount(root), 0);
    // Once the root has been read, hasChildren follows the real child count rather than the guess
    // made before reading.
    EXPECT_FALSE(model.hasChildren(root));
    EXPECT_FALSE(model.Busy());
}

TEST_F(ShelfModelTest, ExpandButton_onlyForSubFoldersAndBookFiles)
{
    // A folder gets an expand button before being read only when it holds a sub-folder or a book
    // file; a folder with just a .txt gets none.
    QDir(shelf).mkpath(QStringLiteral("plain"));
    WriteTestFile(shelf + QStringLiteral("/plain/notes.txt"), "x");
    QDir(shelf).mkpath(QStringLiteral("nested/inner"));
    QDir(shelf).mkpath(QStringLiteral("withbook"));
    // An upper-case extension still counts as a book file.
    WriteBook(shelf + QStringLiteral("/withbook"), QStringLiteral("b.PFQ"), "书");
    ShelfModel model(ui);
    model.fetchMore(model.ShelfRootIndex());
    const QModelIndex root = model.ShelfRootIndex();
    EXPECT_FALSE(model.hasChildren(Child(model, root, QStringLiteral("[plain]"))));
    EXPECT_TRUE(model.hasChildren(Child(model, root, QStringLiteral("[nested]"))));
    EXPECT_TRUE(model.hasChildren(Child(model, root, QStringLiteral("[withbook]"))));
}

TEST_F(ShelfModelTest, ReadFolder_listsBooksOfAnyExtensionCaseAndDropsDamagedOnes)
{
    WriteBook(shelf, QStringLiteral("a.pfq"), "甲");
    WriteBook(shelf, QStringLiteral("b.LHH"), "乙");
    WriteBook(shelf, QStringLiteral("c.Pfq"), "丙");
    // A file with a book extension whose content is not a readable book is left out, like the
    // .txt.
    WriteTestFile(shelf + QStringLiteral("/broken.pfq"), "not a book at all");
    WriteTestFile(shelf + QStringLiteral("/readme.txt"), "text");
    ShelfModel model(ui);
    const QModelIndex root = model.ShelfRootIndex();
    model.fetchMore(root);
    // Titles sort by their GBK bytes.
    EXPECT_EQ(Titles(model, root), (QStringList { U("丙"), U("甲"), U("乙") }));
    const QModelIndex book = Child(model, root, U("乙"));
    ASSERT_TRUE(book.isValid());
    EXPECT_EQ(model.Kind(book), ShelfNodeKind::ShelfBook);
    // The file-name column shows the full path with the extension's case kept.
    EXPECT_EQ(model.data(book.siblingAtColumn(ShelfModel::ColFileName)).toString(),
        shelf + QStringLiteral("/b.LHH"));
    // The highest page number: cover, title page and inside covers are numbered too.
    EXPECT_EQ(model.data(book.siblingAtColumn(ShelfModel::ColPages)).toString(), QStringLiteral("4"));
    // Shelf books use image 0; recent entries use 19 (checked in the recent test).
    EXPECT_EQ(model.data(book, ShelfModel::ImageIndexRole).toInt(), 0);
    // The status bar names each book while the scan runs and is cleared when it ends.
    EXPECT_TRUE(ui.statuses.contains(U("检索书籍，稍候... ") + shelf + QStringLiteral("/b.LHH")));
    EXPECT_EQ(ui.statuses.last(), QString());
}

TEST_F(ShelfModelTest, SortByMakeDate_newestFirstAndFoldersAboveBooksOnlyAscending)
{
    WriteBook(shelf, QStringLiteral("old.pfq"), "旧", QDateTime(QDate(2001, 5, 1), QTime(8, 0)));
    WriteBook(shelf, QStringLiteral("new.pfq"), "新", QDateTime(QDate(2019, 5, 1), QTime(8, 0)));
    WriteBook(shelf, QStringLiteral("mid.pfq"), "中", QDateTime(QDate(2010, 5, 1), QTime(8, 0)));
    // Folders are created with mixed case: [alpha] must sort before [Zeta], the reverse of plain
    // byte order.
    QDir(shelf).mkpath(QStringLiteral("Zeta"));
    QDir(shelf).mkpath(QStringLiteral("alpha"));
    ShelfModel model(ui);
    const QModelIndex root = model.ShelfRootIndex();
    model.fetchMore(root);

    // Ascending make date lists the folders first, then the 2019 book first and the 2001 book
    // last.
    model.sort(ShelfModel::ColMakeDate, Qt::AscendingOrder);
    EXPECT_EQ(Titles(model, root),
        (QStringList { QStringLiteral("[alpha]"), QStringLiteral("[Zeta]"), U("新"), U("中"), U("旧") }));
    // Descending reverses the whole list, folders included, so the folders end up below the books.
    model.sort(ShelfModel::ColMakeDate, Qt::DescendingOrder);
    EXPECT_EQ(Titles(model, root),
        (QStringList { U("旧"), U("中"), U("新"), QStringLiteral("[Zeta]"), QStringLiteral("[alpha]") }));
}

TEST_F(ShelfModelTest, SortByPages_ascendingCount)
{
    // Books of 9 and 3 body pages with no title set, so the rows are identified by the file-name
    // column.
    const QString a = MakeBook(shelf, QStringLiteral("a.pfq"));
    AddPages(a, FrontBodyBackPages(9));
    const QString b = MakeBook(shelf, QStringLiteral("b.pfq"));
    AddPages(b, FrontBodyBackPages(3));
    ShelfModel model(ui);
    const QModelIndex root = model.ShelfRootIndex();
    model.fetchMore(root);
    // Ascending page count puts b (3 body pages) before a (9).
    model.sort(ShelfModel::ColPages, Qt::AscendingOrder);
    EXPECT_EQ(model.data(model.index(0, ShelfModel::ColFileName, root)).toString(), b);
    EXPECT_EQ(model.data(model.index(1, ShelfModel::ColFileName, root)).toString(), a);
}

TEST_F(ShelfModelTest, AddRecentBook_beforeBranchRead_showsFirstAndKeepsEight)
{
    QStringList books;
    // Nine books: eight are stored and the ninth is added before the recent branch was ever read.
    for (int i = 0; i < 9; ++i)
        books << WriteBook(shelf, QStringLiteral("r%1.pfq").arg(i), "书");
    for (int i = 0; i < 8; ++i)
        TavioSet.Recentfile[size_t(i)] = ToAnsi(books[i]);
    ShelfModel model(ui);
    // Adding first reads the stored list, so the branch holds books[8] and then books[0..6];
    // books[7] falls off as the ninth entry.
    model.AddRecentBook(books[8]);
    const QModelIndex recent = model.RecentRootIndex();
    ASSERT_EQ(model.rowCount(recent), 8);
    EXPECT_EQ(model.data(model.index(0, 0, recent), ShelfModel::PathRole).toString(), books[8]);
    EXPECT_EQ(model.data(model.index(7, 0, recent), ShelfModel::PathRole).toString(), books[6]);
    EXPECT_EQ(model.Kind(model.index(0, 0, recent)), ShelfNodeKind::RecentEntry);
    // Recent entries use image 19, unlike shelf books.
    EXPECT_EQ(model.data(model.index(0, 0, recent), ShelfModel::ImageIndexRole).toInt(), 19);
    // The settings in memory follow the branch at once.
    EXPECT_EQ(FromAnsi(TavioSet.Recentfile[0]), books[8]);
    EXPECT_EQ(FromAnsi(TavioSet.Recentfile[7]), books[6]);

    // Again: moved to the front, not doubled.
    model.AddRecentBook(books[3]);
    // books[3] was at row 4; it moves to row 0 and the count stays 8 with no duplicate.
    EXPECT_EQ(model.rowCount(recent), 8);
    EXPECT_EQ(FromAnsi(TavioSet.Recentfile[0]), books[3]);
    EXPECT_EQ(FromAnsi(TavioSet.Recentfile[1]), books[8]);

    // The settings file holds the list too.
    TavioSet.Recentfile[0].clear();
    // The entry was cleared in memory before this reload, so finding it again proves AddRecentBook
    // also wrote the settings file.
    LoadSettings(kGroupCommon);
    EXPECT_EQ(FromAnsi(TavioSet.Recentfile[0]), books[3]);
}

TEST_F(ShelfModelTest, SaveRecent_branchNeverRead_keepsWhatTheSettingsFileHolds)
{
    const QString a = WriteBook(shelf, QStringLiteral("a.pfq"), "甲");
    const QString b = WriteBook(shelf, QStringLiteral("b.pfq"), "乙");
    const QString gone = shelf + QStringLiteral("/gone.pfq"); // kept too: nothing read it
    TavioSet.Recentfile[0] = ToAnsi(a);
    SaveSettings(kGroupCommon);
    ShelfModel model(ui);
    // Meanwhile the reader put two books first in the file itself.
    TTavioSet started = TavioSet;
    TavioSet.Recentfile[0] = ToAnsi(b);
    TavioSet.Recentfile[1] = ToAnsi(gone);
    TavioSet.Recentfile[2] = ToAnsi(a);
    SaveSettings(kGroupCommon);
    // A snapshot of the file's list, compared after the save and a reload.
    const auto file = TavioSet.Recentfile;
    TavioSet = started;

    // Had SaveRecent written the stale list in memory (only a in slot 0), the reload would differ
    // from file.
    model.SaveRecent();
    // Defaults first, so the comparison sees only what LoadSettings reads.
    SetDefaultSettings();
    ASSERT_TRUE(LoadSettings(kGroupCommon));
    EXPECT_EQ(TavioSet.Recentfile, file);
    EXPECT_EQ(model.rowCount(model.RecentRootIndex()), 0) << "saving reads nothing into the tree";
}

TEST_F(ShelfModelTest, AddRecentBook_whileAFolderIsRead_putsTheBookBeforeTheOthers)
{
    QStringList books;
    for (int i = 0; i < 4; ++i)
        books << WriteBook(shelf, QStringLiteral("r%1.pfq").arg(i), "书");
    for (int i = 0; i < 3; ++i)
        TavioSet.Recentfile[size_t(i)] = ToAnsi(books[i]);
    ShelfModel model(ui);
    // The report arrives while the shelf is read; the recent root was asked to open meanwhile.
    ui.onPump = [&] {
        model.fetchMore(model.RecentRootIndex());
        model.AddRecentBook(books[3]);
    };
    model.fetchMore(model.ShelfRootIndex());
    // Proves Pump ran, so the checks below cover the re-entrant path.
    ASSERT_FALSE(ui.onPump);
    const QModelIndex recent = model.RecentRootIndex();
    ASSERT_EQ(model.rowCount(recent), 4);
    // Branch and settings agree: the new book first, then the three stored books in their stored
    // order.
    const QStringList expected { books[3], books[0], books[1], books[2] };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(model.data(model.index(i, 0, recent), ShelfModel::PathRole).toString(), expected[i]);
        EXPECT_EQ(FromAnsi(TavioSet.Recentfile[size_t(i)]), expected[i]);
    }
}

TEST_F(ShelfModelTest, RecentRootOpenedWhileAFolderIsRead_readsItsListWhenOpenedAgain)
{
    const QString a = WriteBook(shelf, QStringLiteral("a.pfq"), "甲");
    TavioSet.Recentfile[0] = ToAnsi(a);
    ShelfModel model(ui);
    ui.onPump = [&] { model.fetchMore(model.RecentRootIndex()); };
    model.fetchMore(model.ShelfRootIndex());
    // The fetchMore made during the scan left the branch empty.
    EXPECT_EQ(model.rowCount(model.RecentRootIndex()), 0);
    // Still fetchable, so the refused fetch did not mark the branch as read.
    ASSERT_TRUE(model.canFetchMore(model.RecentRootIndex()));
    model.fetchMore(model.RecentRootIndex());
    EXPECT_EQ(Titles(model, model.RecentRootIndex()), QStringList { U("甲") });
}

TEST_F(ShelfModelTest, RecentBranch_skipsMissingFoldersAndNonBooks)
{
    const QString good = WriteBook(shelf, QStringLiteral("g.pfq"), "好");
    WriteTestFile(shelf + QStringLiteral("/bad.pfq"), "junk");
    TavioSet.Recentfile[0] = ToAnsi(shelf + QStringLiteral("/missing.pfq"));
    // A folder path, not a file.
    TavioSet.Recentfile[1] = ToAnsi(shelf);
    TavioSet.Recentfile[2] = ToAnsi(shelf + QStringLiteral("/bad.pfq"));
    TavioSet.Recentfile[3] = ToAnsi(good);
    ShelfModel model(ui);
    model.fetchMore(model.RecentRootIndex());
    EXPECT_EQ(Titles(model, model.RecentRootIndex()), QStringList { U("好") });
}

TEST_F(ShelfModelTest, ClearRecent_emptiesAllEightSettings)
{
    const QString good = WriteBook(shelf, QStringLiteral("g.pfq"), "好");
    TavioSet.Recentfile[0] = ToAnsi(good);
    for (int i = 1; i < 8; ++i)
        TavioSet.Recentfile[size_t(i)] = ToAnsi(shelf + QStringLiteral("/gone%1.pfq").arg(i));
    ShelfModel model(ui);
    model.fetchMore(model.RecentRootIndex());
    ASSERT_EQ(model.rowCount(model.RecentRootIndex()), 1);
    model.ClearRecent();
    EXPECT_EQ(model.rowCount(model.RecentRootIndex()), 0);
    // The reload proves the emptied slots reached the settings file.
    LoadSettings(kGroupCommon);
    for (const AnsiString& entry : TavioSet.Recentfile)
        EXPECT_TRUE(entry.isEmpty());
    // Clearing is confirmed with one information message and no question.
    EXPECT_EQ(ui.infos, QStringList { U("最近的阅读记录已被清除。") });
}

TEST_F(ShelfModelTest, ActionState_followsNodeKind)
{
    QDir(shelf).mkpath(QStringLiteral("sub"));
    const QString book = WriteBook(shelf, QStringLiteral("b.pfq"), "书");
    TavioSet.Recentfile[0] = ToAnsi(book);
    ShelfModel model(ui);
    model.fetchMore(model.ShelfRootIndex());
    model.fetchMore(model.RecentRootIndex());
    // Key rows: the shelf root allows a new folder and refresh but no rename, remove or move. A
    // shelf book allows a new folder (made in its folder) and a move. A recent entry opens and
    // goes to its folder but cannot be removed or moved. clearRecentVisible is set only on the
    // recent branch, and an invalid index enables nothing.
    struct Case
    {
        QModelIndex index;
        ShelfActionState want;
    };
    const QModelIndex root = model.ShelfRootIndex();
    // openBook newFolder rename remove move refresh goFolder clearRecent
    const Case cases[] = {
        { model.RecentRootIndex(), { false, false, false, false, false, false, false, true } },
        { model.index(0, 0, model.RecentRootIndex()),
            { true, false, false, false, false, false, true, true } },
        { root, { false, true, false, false, false, true, true, false } },
        { Child(model, root, QStringLiteral("[sub]")),
            { false, true, true, true, false, true, true, false } },
        { Child(model, root, U("书")), { true, true, false, true, true, true, true, false } },
        { QModelIndex(), { false, false, false, false, false, false, false, false } },
    };
    for (const Case& c : cases) {
        const ShelfActionState s = model.ActionState(c.index);
        // Labels any failure with the node's display text.
        SCOPED_TRACE(model.data(c.index).toString().toStdString());
        EXPECT_EQ(s.openBook, c.want.openBook);
        EXPECT_EQ(s.newFolder, c.want.newFolder);
        EXPECT_EQ(s.rename, c.want.rename);
        EXPECT_EQ(s.remove, c.want.remove);
        EXPECT_EQ(s.move, c.want.move);
        EXPECT_EQ(s.refresh, c.want.refresh);
        EXPECT_EQ(s.goFolder, c.want.goFolder);
        EXPECT_EQ(s.clearRecentVisible, c.want.clearRecentVisible);
    }
}

TEST_F(ShelfModelTest, Refresh_readsBooksAddedOnDisk)
{
    ShelfModel model(ui);
    const QModelIndex root = model.ShelfRootIndex();
    model.fetchMore(root);
    ASSERT_EQ(model.rowCount(root), 0);
    WriteBook(shelf, QStringLiteral("late.pfq"), "迟");
    // Refresh on the root returns the root as the folder it read again; the book written after the
    // first read now shows.
    EXPECT_EQ(model.Refresh(root), root);
    EXPECT_EQ(Titles(model, root), QStringList { U("迟") });
}

TEST_F(ShelfModelTest, NewFolder_onShelfBook_createsInItsFolder)
{
    QDir(shelf).mkpath(QStringLiteral("sub"));
    WriteBook(shelf + QStringLiteral("/sub"), QStringLiteral("b.pfq"), "书");
    ShelfModel model(ui);
    const QModelIndex root = model.ShelfRootIndex();
    model.fetchMore(root);
    const QModelIndex sub = Child(model, root, QStringLiteral("[sub]"));
    model.fetchMore(sub);
    const QModelIndex book = Child(model, sub, U("书"));
    // The answer to the single AskName prompt.
    ui.names.push_back(U("新书柜"));
    const QModelIndex made = model.NewFolder(book);
    ASSERT_TRUE(made.isValid());
    EXPECT_EQ(ui.prompts, QStringList { U("请输入书柜名称") });
    EXPECT_TRUE(QFileInfo(shelf + U("/sub/新书柜")).isDir());
    EXPECT_EQ(model.data(made).toString(), U("[新书柜]"));
    // A folder's PathRole ends with '/'.
    EXPECT_EQ(model.data(made, ShelfModel::PathRole).toString(), shelf + U("/sub/新书柜/"));
    EXPECT_EQ(made.parent(), sub);
}

TEST_F(ShelfModelTest, NewFolder_refusesBadNamesAndExistingFolders)
{
    QDir(shelf).mkpath(QStringLiteral("taken"));
    ShelfModel model(ui);
    const QModelIndex root = model.ShelfRootIndex();
    const QString badName = U("名称不正确（不能为空，不能包含非法的字符）。");
    const struct
    {
        const char* name;
        QString message;
    } cases[] = {
        { "a:b", badName },
        { "what?", badName },
        { "", badName },
        { "..", badName },
        { "../escape", badName },
        { "taken", U("书柜已经存在。") },
    };
    for (const auto& c : cases) {
        ui.warnings.clear();
        // An empty typed name must warn, while the cancel below (a null string from the empty
        // queue) must not.
        ui.names.push_back(QString::fromUtf8(c.name));
        EXPECT_FALSE(model.NewFolder(root).isValid()) << c.name;
        EXPECT_EQ(ui.warnings, QStringList { c.message }) << c.name;
    }
    // Nothing was created in the folder above the shelf.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(shelf).absolutePath() + QStringLiteral("/escape")));
    // Cancel: nothing asked further, nothing shown.
    ui.warnings.clear();
    // names is empty here, so AskName returns a null string, as a cancel does.
    EXPECT_FALSE(model.NewFolder(root).isValid());
    EXPECT_TRUE(ui.warnings.isEmpty());
}

TEST_F(ShelfModelTest, RenameFolder_updatesExpandedDescendantsSoBooksStillOpen)
{
    QDir(shelf).mkpath(QStringLiteral("old/inner"));
    const QString book = WriteBook(shelf + QStringLiteral("/old/inner"), QStringLiteral("b.pfq"), "书");
    ShelfModel model(ui);
    const QModelIndex root = model.ShelfRootIndex();
    model.fetchMore(root);
    const QModelIndex old = Child(model, root, QStringLiteral("[old]"));
    // EditRole gives the bare name without the brackets of DisplayRole, so the editor starts from
    // it.
    EXPECT_EQ(model.data(old, Qt::EditRole).toString(), QStringLiteral("old"));
    model.fetchMore(old);
    const QModelIndex inner = Child(model, old, QStringLiteral("[inner]"));
    model.fetchMore(inner);
    // A persistent index, so it follows the row if the rename reports changes to the model.
    const QPersistentModelIndex bookIndex = Child(model, inner, U("书"));

    ASSERT_TRUE(model.setData(old, U("新名")));
    EXPECT_EQ(model.data(old).toString(), U("[新名]"));
    const QString moved = shelf + U("/新名/inner/b.pfq");
    EXPECT_EQ(model.data(bookIndex, ShelfModel::PathRole).toString(), moved);
    EXPECT_EQ(model.data(inner, ShelfModel::PathRole).toString(), shelf + U("/新名/inner/"));
    // Kind looks at the disk now, so ShelfBook proves the updated path names the moved file.
    EXPECT_EQ(model.Kind(bookIndex), ShelfNodeKind::ShelfBook);
    EXPECT_FALSE(QFileInfo::exists(book));
}

TEST_F(ShelfModelTest, RenameFolder_refusals)
{
    QDir(shelf).mkpath(QStringLiteral("a"));
    QDir(shelf).mkpath(QStringLiteral("b"));
    ShelfModel model(ui);
    const QModelIndex root = model.ShelfRootIndex();
    model.fetchMore(root);
    const QModelIndex a = Child(model, root, QStringLiteral("[a]"));
    // Renaming to a sibling's name gives the "exists" warning; a name with '/' is refused as
    // invalid.
    EXPECT_FALSE(model.setData(a, QStringLiteral("b")));
    EXPECT_FALSE(model.setData(a, QStringLiteral("x/y")));
    EXPECT_EQ(ui.warnings,
        (QStringList { U("书柜已经存在。"), U("名称不正确（不能为空，不能包含非法的字符）。") }));
    EXPECT_TRUE(QFileInfo(shelf + QStringLiteral("/a")).isDir());
    // The shelf root itself cannot be renamed.
    EXPECT_FALSE(model.flags(root) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.RenameFolder(root, QStringLiteral("z")));

    // A book deep inside, open as a reader holds it: its path must stay.
    QDir(shelf).mkpath(U("a/深处"));
    // A book two levels down, opened shared as a reader would hold it.
    const QString book = WriteBook(shelf + U("/a/深处"), QStringLiteral("open.pfq"), "读着");
    ui.warnings.clear();
    {
        BookDatabase reading;
        ASSERT_EQ(reading.open(book, BookKey::Book, BookOpenMode::Shared), BookOpenResult::Ok);
        // The rename is refused while any book under the folder is open, and the disk is left as
        // it was.
        EXPECT_FALSE(model.setData(a, U("改名")));
        EXPECT_EQ(ui.warnings, QStringList { U("书柜里有书籍正在使用，不能更改书柜。") });
        EXPECT_TRUE(QFileInfo::exists(book));
    }
    EXPECT_TRUE(model.setData(a, U("改名"))) << "closed, the book no longer holds the folder";
    EXPECT_TRUE(QFileInfo::exists(shelf + U("/改名/深处/open.pfq")));
}

TEST_F(ShelfModelTest, DeleteFolder_withOnlyNonBookFiles_asksOnceAndRemovesThem)
{
    QDir(shelf).mkpath(QStringLiteral("junk"));
    WriteTestFile(shelf + QStringLiteral("/junk/a.txt"), "a");
    ShelfModel model(ui);
    const QModelIndex root = model.ShelfRootIndex();
    model.fetchMore(root);
    const QModelIndex junk = Child(model, root, QStringLiteral("[junk]"));
    // One Yes for the single question.
    ui.answers.push_back(true);
    EXPECT_TRUE(model.Delete(junk));
    EXPECT_EQ(ui.questions, QStringList { U("真的要删除 [junk] 这个书柜吗？") });
    EXPECT_FALSE(QFileInfo::exists(shelf + QStringLiteral("/junk")));
    EXPECT_EQ(model.rowCount(root), 0);
}

TEST_F(ShelfModelTest, DeleteFolder_notEmptyOrBookArrivedSinceRead_refused)
{
    QDir(shelf).mkpath(QStringLiteral("full/sub"));
    QDir(shelf).mkpath(QStringLiteral("late"));
    ShelfModel model(ui);
    const QModelIndex root = model.ShelfRootIndex();
    model.fetchMore(root);
    const QModelIndex late = Child(model, root, QStringLiteral("[late]"));
    model.fetchMore(late);
    WriteBook(shelf + QStringLiteral("/late"), QStringLiteral("new.pfq"), "新");
    EXPECT_FALSE(model.Delete(Child(model, root, QStringLiteral("[full]"))));
    EXPECT_FALSE(model.Delete(late));
    EXPECT_EQ(ui.warnings, QStringList(2, U("这个书柜不是空的，不能删除。")));
    EXPECT_TRUE(ui.questions.isEmpty());
    // The late book survives the refused delete.
    EXPECT_TRUE(QFileInfo::exists(shelf + QStringLiteral("/late/new.pfq")));
}

TEST_F(ShelfModelTest, DeleteBook_askedYesRemovesNoKeeps)
{
    const QString path = WriteBook(shelf, QStringLiteral("b.pfq"), "书");
    ShelfModel model(ui);
    const QModelIndex root = model.ShelfRootIndex();
    model.fetchMore(root);
    // The first question is answered No (book kept, false returned), the second Yes.
    ui.answers = { false, true };
    EXPECT_FALSE(model.Delete(model.index(0, 0, root)));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(model.Delete(model.index(0, 0, root)));
    // Both calls asked the same question, which names the book by its title.
    EXPECT_EQ(ui.questions, QStringList(2, U("真的要删除《书》这本书吗？")));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(model.rowCount(root), 0);
}

TEST_F(ShelfModelTest, DeleteAndMoveBook_inUse_refusedAndUnchanged)
{
    const QString path = WriteBook(shelf, QStringLiteral("b.pfq"), "书");
    QDir(shelf).mkpath(QStringLiteral("dest"));
    ShelfModel model(ui);
    const QModelIndex root = model.ShelfRootIndex();
    model.fetchMore(root);
    // holder stays open until the end of the test.
    BookDatabase holder;
    ASSERT_EQ(holder.open(path, BookKey::Book, BookOpenMode::Shared), BookOpenResult::Ok);
    const QModelIndex book = Child(model, root, U("书"));
    EXPECT_FALSE(model.Delete(book));
    EXPECT_FALSE(model.MoveBookNode(book, Child(model, root, QStringLiteral("[dest]"))).isValid());
    EXPECT_EQ(ui.warnings, (QStringList { U("书籍正在使用，不能删除。"), U("书籍正在使用，不能移动。") }));
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(model.rowCount(root), 2);
}

TEST_F(ShelfModelTest, MoveBook_ontoCollapsedFolder_leavesViewAndShowsOnExpand)
{
    const QString path = WriteBook(shelf, QStringLiteral("b.pfq"), "书");
    QDir(shelf).mkpath(QStringLiteral("dest"));
    ShelfModel model(ui);
    const QModelIndex root = model.ShelfRootIndex();
    model.fetchMore(root);
    const QModelIndex dest = Child(model, root, QStringLiteral("[dest]"));
    EXPECT_FALSE(model.hasChildren(dest));
    const QModelIndex focus = model.MoveBookNode(Child(model, root, U("书")), dest);
    // When the target has not been read, the focus returned is the target folder itself.
    EXPECT_EQ(focus, dest);
    EXPECT_FALSE(Child(model, root, U("书")).isValid());
    EXPECT_TRUE(model.hasChildren(dest));
    EXPECT_TRUE(QFileInfo::exists(shelf + QStringLiteral("/dest/b.pfq")));
    EXPECT_FALSE(QFileInfo::exists(path));
    model.fetchMore(dest);
    EXPECT_EQ(Titles(model, dest), QStringList { U("书") });
}

TEST_F(ShelfModelTest, MoveBook_ontoReadFolder_movesNode)
{
    WriteBook(shelf, QStringLiteral("b.pfq"), "书");
    QDir(shelf).mkpath(QStringLiteral("dest"));
    ShelfModel model(ui);
    const QModelIndex root = model.ShelfRootIndex();
    model.fetchMore(root);
    const QPersistentModelIndex dest = Child(model, root, QStringLiteral("[dest]"));
    model.fetchMore(dest);
    const QModelIndex moved = model.MoveBookNode(Child(model, root, U("书")), dest);
    ASSERT_TRUE(moved.isValid());
    // With the target already read, the node itself moves under it and the index returned is the
    // moved book.
    EXPECT_EQ(moved.parent(), QModelIndex(dest));
    EXPECT_EQ(model.data(moved, ShelfModel::PathRole).toString(), shelf + QStringLiteral("/dest/b.pfq"));
}

TEST_F(ShelfModelTest, MoveBook_nameTakenOrOntoBook_refused)
{
    WriteBook(shelf, QStringLiteral("b.pfq"), "书");
    WriteBook(shelf, QStringLiteral("c.pfq"), "另");
    QDir(shelf).mkpath(QStringLiteral("dest"));
    WriteTestFile(shelf + QStringLiteral("/dest/b.pfq"), "already here");
    ShelfModel model(ui);
    const QModelIndex root = model.ShelfRootIndex();
    model.fetchMore(root);
    const QModelIndex book = Child(model, root, U("书"));
    EXPECT_FALSE(model.CanDropOn(Child(model, root, U("另"))));
    // Onto a book: refused with no error message; the single error comes from the taken-name case
    // below.
    EXPECT_FALSE(model.MoveBookNode(book, Child(model, root, U("另"))).isValid());
    EXPECT_TRUE(model.CanDropOn(Child(model, root, QStringLiteral("[dest]"))));
    EXPECT_FALSE(model.MoveBookNode(book, Child(model, root, QStringLiteral("[dest]"))).isValid());
    EXPECT_EQ(ui.errors, QStringList { U("不能移动书籍。") });
    EXPECT_EQ(ReadTestFile(shelf + QStringLiteral("/dest/b.pfq")), QByteArray("already here"));
    EXPECT_TRUE(QFileInfo::exists(shelf + QStringLiteral("/b.pfq")));
}

TEST_F(ShelfModelTest, ExpandToPath_readsDownToFolderAndRefusesOutside)
{
    QDir(shelf).mkpath(QStringLiteral("a/b/c"));
    ShelfModel model(ui);
    const QModelIndex found = model.ExpandToPath(shelf + QStringLiteral("/a/b"));
    ASSERT_TRUE(found.isValid());
    EXPECT_EQ(model.data(found).toString(), QStringLiteral("[b]"));
    EXPECT_EQ(model.data(found.parent()).toString(), QStringLiteral("[a]"));
    // The shelf root's own path maps to the shelf root index.
    EXPECT_EQ(model.ExpandToPath(shelf), model.ShelfRootIndex());
    // The folder above the shelf is outside, as is a path that enters the shelf and climbs out
    // with "..".
    EXPECT_FALSE(model.ExpandToPath(QFileInfo(shelf).absolutePath()).isValid());
    EXPECT_FALSE(model.ExpandToPath(shelf + QStringLiteral("/a/../..")).isValid());
}

TEST_F(ShelfModelTest, FolderNamedInGbk_isReadDownToAndTakesNewFoldersAndBooks)
{
    // 新书 in GBK, as an archive made on Chinese Windows unpacks.
    const QString folder = shelf + u'/' + PathFromNative("\xD0\xC2\xCA\xE9");
    // Made with ::mkdir on the native bytes, so the name reaches the disk without conversion by
    // Qt.
    ASSERT_EQ(::mkdir(NativePath(folder).constData(), 0755), 0);
    const QString book = WriteBook(shelf, QStringLiteral("b.pfq"), "书");
    ShelfModel model(ui);
    const QModelIndex found = model.ExpandToPath(folder);
    ASSERT_TRUE(found.isValid());
    // The node shows the GBK name decoded.
    EXPECT_EQ(model.data(found).toString(), U("[新书]"));

    ui.names.push_back(U("小说"));
    // The new folder must land under the GBK-named folder on disk, checked through the native-path
    // helpers.
    const QModelIndex made = model.NewFolder(found);
    ASSERT_TRUE(made.isValid());
    EXPECT_TRUE(NativeIsFolder(folder + U("/小说")));

    const QModelIndex root = model.ShelfRootIndex();
    // The book is moved onto an index fetched again through ExpandToPath rather than the one found
    // earlier.
    const QModelIndex moved = model.MoveBookNode(Child(model, root, U("书")), model.ExpandToPath(folder));
    EXPECT_TRUE(moved.isValid());
    EXPECT_TRUE(NativeIsFile(folder + QStringLiteral("/b.pfq")));
    EXPECT_FALSE(NativeExists(book));
    // No error or warning is shown along the way.
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(u' ').toStdString();
    EXPECT_TRUE(ui.warnings.isEmpty()) << ui.warnings.join(u' ').toStdString();
}

TEST_F(ShelfModelTest, LinkedFolderOutsideShelf_notListed)
{
    const QString outside = MakeTestFolder(QStringLiteral("outside"));
    WriteBook(outside, QStringLiteral("o.pfq"), "外");
    ASSERT_TRUE(QFile::link(outside, shelf + QStringLiteral("/link")));
    ShelfModel model(ui);
    const QModelIndex root = model.ShelfRootIndex();
    model.fetchMore(root);
    EXPECT_EQ(model.rowCount(root), 0);
}

TEST_F(ShelfModelTest, GoneBook_prunedFromTree)
{
    const QString path = WriteBook(shelf, QStringLiteral("b.pfq"), "书");
    ShelfModel model(ui);
    const QModelIndex root = model.ShelfRootIndex();
    model.fetchMore(root);
    const QModelIndex book = model.index(0, 0, root);
    // The file is still on disk, so nothing is pruned.
    EXPECT_FALSE(model.PruneIfGone(book));
    ASSERT_TRUE(QFile::remove(path));
    // Kind looks at the disk when called, so the node reports None once its file is gone, and
    // remove is disabled.
    EXPECT_EQ(model.Kind(book), ShelfNodeKind::None);
    EXPECT_FALSE(model.ActionState(book).remove);
    EXPECT_TRUE(model.PruneIfGone(book));
    EXPECT_EQ(model.rowCount(root), 0);
    // The shelf root is not pruned while its folder exists.
    EXPECT_FALSE(model.PruneIfGone(root));
}

} // namespace

TEST_F(ShelfModelTest, MoveBookOrRenameFolder_recentEntriesFollowShownAndStored)
{
    const struct
    {
        const char* name;
        bool rename; // else the book moves
        bool recentRead; // the recent branch was read before
    } cases[] = {
        { "move, recent branch shown", false, true },
        { "move, recent branch never read", false, false },
        { "rename, recent branch shown", true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString here = MakeTestFolder(QStringLiteral("follow"));
        // MyBookFolder is set with a trailing slash here.
        TavioSet.MyBookFolder = ToAnsi(here + u'/');
        QDir(here).mkpath(QStringLiteral("old"));
        QDir(here).mkpath(QStringLiteral("dest"));
        const QString book = WriteBook(here + QStringLiteral("/old"), QStringLiteral("b.pfq"), "书");
        const QString other = WriteBook(here, QStringLiteral("o.pfq"), "别的书");
        // All eight slots are cleared, then another book goes first and the book to move second;
        // saving puts them in the file for the never-read case.
        TavioSet.Recentfile = {};
        TavioSet.Recentfile[0] = ToAnsi(other);
        TavioSet.Recentfile[1] = ToAnsi(book);
        SaveSettings(kGroupCommon);
        ShelfModel model(ui);
        const QModelIndex recent = model.RecentRootIndex();
        // Only some cases read the recent branch first, so both the shown update and the
        // stored-only update are covered.
        if (c.recentRead)
            model.fetchMore(recent);
        const QModelIndex root = model.ShelfRootIndex();
        model.fetchMore(root);
        const QModelIndex old = Child(model, root, QStringLiteral("[old]"));
        QString now;
        if (c.rename) {
            // Renaming the book's parent folder moves the book too; the folder's children were
            // never read in this case.
            ASSERT_TRUE(model.setData(old, U("新名")));
            now = here + U("/新名/b.pfq");
        } else {
            model.fetchMore(old);
            ASSERT_TRUE(
                model.MoveBookNode(Child(model, old, U("书")), Child(model, root, QStringLiteral("[dest]")))
                    .isValid());
            now = here + QStringLiteral("/dest/b.pfq");
        }
        ASSERT_TRUE(QFileInfo::exists(now));
        if (c.recentRead) {
            ASSERT_EQ(model.rowCount(recent), 2);
            EXPECT_EQ(model.data(model.index(1, 0, recent), ShelfModel::PathRole).toString(), now);
            EXPECT_EQ(model.data(model.index(1, ShelfModel::ColFileName, recent)).toString(), now);
            EXPECT_EQ(model.data(model.index(0, 0, recent), ShelfModel::PathRole).toString(), other);
        }
        // Stored at once, and a later copy of the branch keeps it.
        TavioSet.Recentfile = {};
        // Memory was cleared before this reload, so the new path reached the file without any
        // explicit save.
        LoadSettings(kGroupCommon);
        EXPECT_EQ(FromAnsi(TavioSet.Recentfile[1]), now);
        // SaveRecent copies the branch back, or the file's list when the branch was never read;
        // slot 1 must still hold the new path afterwards.
        model.SaveRecent();
        TavioSet.Recentfile = {};
        LoadSettings(kGroupCommon);
        EXPECT_EQ(FromAnsi(TavioSet.Recentfile[0]), other);
        EXPECT_EQ(FromAnsi(TavioSet.Recentfile[1]), now);
    }
}
