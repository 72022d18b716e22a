/*
 * Tests for the folder-browse dialog wrapper TBrowseFolder and its helpers ShortenBrowsePath and
 * RootFolderPath. Most dialog tests go through RunBrowse. It hooks OnInitialized to post the
 * test's action into the dialog's event loop and then calls Execute. The action inspects or drives
 * the live dialog and ends it through OK, accept or reject, which lets Execute return. After
 * Execute, Directory holds the chosen folder only if the dialog was accepted, and the dialog and
 * its extra button are gone. MakeBookTree supplies real folders, a link to a folder and a broken
 * link to select.
 */
#include "browsefolder.h"
#include "clicks.h"
#include "dialogtest.h"
#include "filepermissions.h"
#include "messagebox.h"
#include "skinuitest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

namespace {

struct ShortenCase
{
    const char* name;
    const char* path;
    char separator;
    const char* expected;
};

// Each path is cut to at most 35 characters by replacing whole parts after the first with "...".
// The first part stays even when it is empty, as in a rooted path. Nothing is cut from a path of
// only two parts, and the last part stays whole even when it alone is longer than the limit.
TEST(ShortenBrowsePath, cutsWholePartsAfterTheFirstUntilThePathFits)
{
    const ShortenCase cases[] = {
        { "the 52-character example ends at 30", "C:\\Program Files\\Some Vendor\\Some Product\\Data\\Books",
            '\\', "C:\\...\\Some Product\\Data\\Books" },
        { "the filler alone can be enough", "/home/a-rather-long-user-name/Books/x", '/', "/.../Books/x" },
        { "a rooted path keeps its empty first part", "/home/someone/Documents/Tavio Books/novels/2024", '/',
            "/.../Tavio Books/novels/2024" },
        { "exactly 35 characters stay", "/home/someone/Documents/Tavio/Books", '/',
            "/home/someone/Documents/Tavio/Books" },
        { "three parts stay too long", "/a-very-long-folder-name-of-forty-chars/and-another-one", '/',
            "/.../and-another-one" },
        { "two parts stay as they are", "/a-single-folder-name-that-is-longer-than-the-limit", '/',
            "/a-single-folder-name-that-is-longer-than-the-limit" },
        { "Chinese parts count as characters and are never cut",
            "/home/用户/文档/电子书/小说/武侠/金庸全集/射雕英雄传/第一卷/第二十章", '/',
            "/.../电子书/小说/武侠/金庸全集/射雕英雄传/第一卷/第二十章" },
        { "the last part alone may stay longer", "/x/y/zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", '/',
            "/.../zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz" },
    };
    for (const ShortenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Chinese parts are measured in QString characters, so each Chinese character counts as
        // one.
        const QString shortened = ShortenBrowsePath(QString::fromUtf8(c.path), 35, QLatin1Char(c.separator));
        EXPECT_EQ(shortened, QString::fromUtf8(c.expected));
    }
    // The example's intermediate step: the filler leaves 42 characters.
    EXPECT_EQ(ShortenBrowsePath(QStringLiteral("C:\\Program Files\\Some Vendor\\Some Product\\Data\\Books"),
                  42, QLatin1Char('\\')),
        QStringLiteral("C:\\...\\Some Vendor\\Some Product\\Data\\Books"));
}

TEST(TBrowseFolder, startsWithItsDocumentedValues)
{
    TBrowseFolder browse;
    EXPECT_TRUE(browse.Directory.isEmpty());
    EXPECT_TRUE(browse.Title.isEmpty());
    EXPECT_EQ(int(browse.Flags), 0);
    EXPECT_FALSE(browse.ShowPathInStatusArea);
    EXPECT_EQ(browse.RootFolder, foDesktopExpanded);
    EXPECT_FALSE(browse.CustomButtonVisible);
    EXPECT_TRUE(browse.CustomButtonEnabled());
    EXPECT_TRUE(browse.CustomButtonCaption().isEmpty());
    EXPECT_EQ(browse.CustomButtonWidth(), 75);
    EXPECT_FALSE(browse.SyncCustomButton);
    // A width of zero or below reads back as the default of 75, while any positive width is kept,
    // even 1.
    for (const auto& [width, expected] : { std::pair { 0, 75 }, { -5, 75 }, { 120, 120 }, { 1, 1 } }) {
        browse.SetCustomButtonWidth(width);
        EXPECT_EQ(browse.CustomButtonWidth(), expected) << width;
    }
    EXPECT_EQ(int(bfFileSysDirsOnly | bfStatusText | bfBrowseForPrinter), 0x2005);
}

// Roots with no matching folder on this system fall back to the home folder. foPersonal maps to
// Documents under the test home folder.
TEST(RootFolderPath, mapsRootsToThisSystemsFolders)
{
    EXPECT_EQ(RootFolderPath(foDesktopExpanded), QStringLiteral("/"));
    EXPECT_EQ(RootFolderPath(foMyComputer), QStringLiteral("/"));
    EXPECT_EQ(RootFolderPath(foPersonal), QDir::cleanPath(TestHomeFolder() + QStringLiteral("/Documents")));
    // No place here: the home folder.
    EXPECT_EQ(RootFolderPath(foControlPanel), QDir::cleanPath(QDir::homePath()));
    EXPECT_EQ(RootFolderPath(foPrinters), QDir::cleanPath(QDir::homePath()));
}

// A small tree: books/{novels/{wuxia}, 图片}, a link to novels, a broken link.
QString MakeBookTree()
{
    const QString root = MakeTestFolder(QStringLiteral("browse"));
    QDir().mkpath(root + QStringLiteral("/books/novels/wuxia"));
    QDir().mkpath(root + QStringLiteral("/books/图片"));
    // QFile::link takes the target first. link-to-novels points at novels, and broken-link points
    // at a folder "gone" that is never created.
    QFile::link(root + QStringLiteral("/books/novels"), root + QStringLiteral("/books/link-to-novels"));
    QFile::link(root + QStringLiteral("/books/gone"), root + QStringLiteral("/books/broken-link"));
    return root + QStringLiteral("/books");
}

// Runs the dialog; action runs inside its event loop with the dialog ready.
bool RunBrowse(TBrowseFolder& browse, std::function<void(TBrowseFolder&, QDialog*)> action)
{
    // A zero-delay single shot runs the action after OnInitialized returns, inside the event loop
    // that Execute runs, so the dialog is up. Passing the dialog as the context object means the
    // call is dropped if the dialog is destroyed first.
    browse.OnInitialized = [action](TBrowseFolder* sender, QDialog* dialog) {
        QTimer::singleShot(0, dialog, [sender, dialog, action] { action(*sender, dialog); });
    };
    return browse.Execute();
}

TEST(TBrowseFolder, opensOnTheGivenDirectoryAndOkChoosesTheSelection)
{
    const QString books = MakeBookTree();
    TBrowseFolder browse;
    browse.Directory = books + QStringLiteral("/novels");
    browse.Title = QStringLiteral("指定我的书柜位置");
    QStringList seen;
    // Only the last reported path is checked, because reports made while the dialog opens on its
    // starting folder may also land in seen.
    browse.OnSelectionChanged = [&](TBrowseFolder*, QDialog*, const QString& path) { seen.append(path); };
    QString atStart;
    const bool chosen = RunBrowse(browse, [&](TBrowseFolder& b, QDialog* dialog) {
        atStart = b.CurrentPath();
        EXPECT_EQ(
            dialog->findChild<QLabel*>(QStringLiteral("Title"))->text(), QStringLiteral("指定我的书柜位置"));
        EXPECT_TRUE(b.OkButton()->isEnabled());
        // SelectPath returns whether the folder could be made current in the tree.
        EXPECT_TRUE(b.SelectPath(books + QStringLiteral("/图片")));
        b.OkButton()->click();
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(atStart, books + QStringLiteral("/novels"));
    EXPECT_EQ(browse.Directory, books + QStringLiteral("/图片"));
    EXPECT_EQ(browse.CurrentPath(), books + QStringLiteral("/图片"));
    EXPECT_EQ(browse.DisplayName(), QStringLiteral("图片"));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.back(), books + QStringLiteral("/图片"));
    // After Execute returns, Directory, CurrentPath and DisplayName keep the last selection, but
    // the dialog itself no longer exists.
    EXPECT_EQ(browse.DialogWindow(), nullptr);
}

TEST(TBrowseFolder, cancelReturnsFalseAndLeavesTheDirectory)
{
    const QString books = MakeBookTree();
    TBrowseFolder browse;
    browse.Directory = books;
    const bool chosen = RunBrowse(browse, [&](TBrowseFolder& b, QDialog* dialog) {
        b.SelectPath(books + QStringLiteral("/novels/wuxia"));
        dialog->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
    });
    EXPECT_FALSE(chosen);
    // Cancel returns false, and the selection made inside the dialog never reaches Directory.
    EXPECT_EQ(browse.Directory, books);
}

TEST(TBrowseFolder, aMissingDirectoryOpensOnTheRoot)
{
    TBrowseFolder browse;
    browse.RootFolder = foPersonal;
    // A Directory that does not exist opens the dialog on the root's folder, and OK then chooses
    // that root.
    browse.Directory = QStringLiteral("/no/such/folder");
    QString atStart;
    const bool chosen = RunBrowse(browse, [&](TBrowseFolder& b, QDialog*) {
        atStart = b.CurrentPath();
        EXPECT_TRUE(b.OkButton()->isEnabled());
        b.OkButton()->click();
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(atStart, RootFolderPath(foPersonal));
    EXPECT_EQ(browse.Directory, RootFolderPath(foPersonal));
}

TEST(TBrowseFolder, aFolderOutsideTheRootCannotBeSelected)
{
    const QString books = MakeBookTree();
    TBrowseFolder browse;
    browse.RootFolder = foPersonal;
    RunBrowse(browse, [&](TBrowseFolder& b, QDialog* dialog) {
        // SelectPath refuses folders outside the root, including a path that climbs out with "..".
        // The current path stays on the root.
        EXPECT_FALSE(b.SelectPath(books));
        EXPECT_FALSE(b.SelectPath(RootFolderPath(foPersonal) + QStringLiteral("/../..")));
        EXPECT_EQ(b.CurrentPath(), RootFolderPath(foPersonal));
        dialog->reject();
    });
}

TEST(TBrowseFolder, linksToFoldersAreChosenByTheirOwnPathAndBrokenLinksAreNotListed)
{
    const QString books = MakeBookTree();
    TBrowseFolder browse;
    browse.Directory = books;
    const bool chosen = RunBrowse(browse, [&](TBrowseFolder& b, QDialog* dialog) {
        // A broken link is not listed, so selecting it fails. A link to a folder can be selected,
        // and it is returned under the link's own path, not under its target's path.
        EXPECT_FALSE(b.SelectPath(books + QStringLiteral("/broken-link")));
        EXPECT_TRUE(b.SelectPath(books + QStringLiteral("/link-to-novels")));
        dialog->accept();
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(browse.Directory, books + QStringLiteral("/link-to-novels"));
}

// The status label is shown only with bfStatusText. It shows ShortenBrowsePath of the current
// folder only when ShowPathInStatusArea is set; otherwise its text stays empty.
TEST(TBrowseFolder, theStatusLineShowsTheShortenedCurrentPath)
{
    const QString books = MakeBookTree();
    const QString deep = books + QStringLiteral("/novels/wuxia");
    TBrowseFolder browse;
    browse.Directory = books;
    browse.Flags = bfStatusText | bfFileSysDirsOnly;
    browse.ShowPathInStatusArea = true;
    RunBrowse(browse, [&](TBrowseFolder& b, QDialog* dialog) {
        EXPECT_TRUE(b.StatusLabel()->isVisible());
        b.SelectPath(deep);
        EXPECT_EQ(b.StatusLabel()->text(), ShortenBrowsePath(deep));
        // The bound of 35 + 10 leaves room for the rule that keeps a long last part whole.
        EXPECT_LE(b.StatusLabel()->text().size(), 35 + 10);
        dialog->reject();
    });

    // Without the flag there is no status line; without ShowPathInStatusArea it stays empty.
    TBrowseFolder plain;
    plain.Directory = books;
    plain.ShowPathInStatusArea = false;
    plain.Flags = bfStatusText;
    RunBrowse(plain, [&](TBrowseFolder& b, QDialog* dialog) {
        b.SelectPath(deep);
        EXPECT_TRUE(b.StatusLabel()->text().isEmpty());
        dialog->reject();
    });
    TBrowseFolder noLine;
    noLine.ShowPathInStatusArea = true;
    RunBrowse(noLine, [&](TBrowseFolder& b, QDialog* dialog) {
        EXPECT_FALSE(b.StatusLabel()->isVisible());
        dialog->reject();
    });
}

TEST(TBrowseFolder, theExtraButtonSitsBottomLeftFollowsItsPropertiesAtOnceAndFiresItsEvent)
{
    const QString books = MakeBookTree();
    TBrowseFolder browse;
    browse.Directory = books;
    browse.Title = QStringLiteral("请选择图片文件夹");
    browse.Flags = bfStatusText;
    browse.ShowPathInStatusArea = true;
    browse.CustomButtonVisible = true;
    browse.SetCustomButtonCaption(QStringLiteral("新建"));
    browse.SetCustomButtonWidth(0);
    int clicks = 0;
    QDialog* clickedIn = nullptr;
    browse.OnCustomButtonClick = [&](TBrowseFolder*, QDialog* dialog) {
        ++clicks;
        clickedIn = dialog;
    };
    RunBrowse(browse, [&](TBrowseFolder& b, QDialog* dialog) {
        QPushButton* extra = b.CustomButton();
        ASSERT_NE(extra, nullptr);
        // The width of 0 set above falls back to 75, so the button is 75 by 23 at the bottom left,
        // at (12, 270).
        EXPECT_EQ(extra->geometry(), QRect(12, 270, 75, 23));
        EXPECT_EQ(extra->text(), QStringLiteral("新建"));
        EXPECT_TRUE(extra->isVisible());
        EXPECT_TRUE(extra->isEnabled());
        SaveShot(dialog, QStringLiteral("browse_folder.png"));
        extra->click();
        // Caption and enabled changes made while the dialog is open show on the button at once.
        b.SetCustomButtonCaption(QStringLiteral("新建文件夹"));
        b.SetCustomButtonEnabled(false);
        EXPECT_EQ(extra->text(), QStringLiteral("新建文件夹"));
        EXPECT_FALSE(extra->isEnabled());
        dialog->reject();
    });
    EXPECT_EQ(clicks, 1);
    EXPECT_NE(clickedIn, nullptr);
    // The button is deleted with the dialog, so CustomButton() is null again after Execute.
    EXPECT_EQ(browse.CustomButton(), nullptr);

    TBrowseFolder without;
    RunBrowse(without, [&](TBrowseFolder& b, QDialog* dialog) {
        // Without CustomButtonVisible, no extra button is created at all.
        EXPECT_EQ(b.CustomButton(), nullptr);
        dialog->reject();
    });
}

// With SyncCustomButton set, the extra button follows OK's enabled state. A folder without
// permissions can still be selected, but it disables both buttons and shows no children; selecting
// a readable folder enables both again.
TEST(TBrowseFolder, anUnreadableFolderDisablesOkAndTheSyncedButtonAndIsNeverOpened)
{
    if (!TestRunsWithoutRoot())
        return; // a child process without root ran it
    const QString books = MakeBookTree();
    const QString locked = books + QStringLiteral("/locked");
    QDir().mkpath(locked + QStringLiteral("/inner"));
    QFile::setPermissions(locked, QFileDevice::Permissions());
    TBrowseFolder browse;
    browse.Directory = books;
    browse.CustomButtonVisible = true;
    browse.SyncCustomButton = true;
    RunBrowse(browse, [&](TBrowseFolder& b, QDialog* dialog) {
        EXPECT_TRUE(b.SelectPath(locked));
        EXPECT_FALSE(b.OkButton()->isEnabled());
        EXPECT_FALSE(b.CustomButton()->isEnabled());
        EXPECT_FALSE(b.FolderTree()->model()->hasChildren(b.FolderTree()->currentIndex()));
        b.SelectPath(books);
        EXPECT_TRUE(b.OkButton()->isEnabled());
        EXPECT_TRUE(b.CustomButton()->isEnabled());
        dialog->reject();
    });
    // The owner's read, write and enter rights are given back so that later steps can reach the
    // folder again.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(TBrowseFolder, theDialogIsCentredOnItsOwnerAQuarterDown)
{
    QWidget owner;
    owner.setGeometry(100, 80, 800, 600);
    owner.show();
    ASSERT_TRUE(WaitExposed(&owner));
    TBrowseFolder browse(&owner);
    QPoint at;
    RunBrowse(browse, [&](TBrowseFolder&, QDialog* dialog) {
        at = dialog->pos();
        EXPECT_EQ(dialog->parentWidget(), &owner);
        dialog->reject();
    });
    const QRect frame = owner.frameGeometry();
    // The dialog is 340 wide, centred across the owner's frame, with its top a quarter of the way
    // down. For a frame of 800 by 600 at (100, 80), the position is (100 + 230, 80 + 150) = (330,
    // 230).
    EXPECT_EQ(at, QPoint(frame.left() + (frame.width() - 340) / 2, frame.top() + frame.height() / 4));
}

// With ScopedDialogAnswers in place, Execute shows no dialog and takes the next preset folder. A
// non-empty preset is chosen and returns true. An empty preset returns false and leaves Directory
// as it was. Each call's title is recorded.
TEST(TBrowseFolder, underTheSeamThePresetFolderIsChosenAndAnEmptyOneCancels)
{
    ScopedDialogAnswers answers;
    answers.PresetFolder(QStringLiteral("/srv/books"));
    answers.PresetFolder(QString());
    TBrowseFolder browse;
    browse.Title = QStringLiteral("指定我的书柜位置");
    EXPECT_TRUE(browse.Execute());
    EXPECT_EQ(browse.Directory, QStringLiteral("/srv/books"));
    EXPECT_FALSE(browse.Execute());
    EXPECT_EQ(browse.Directory, QStringLiteral("/srv/books"));
    EXPECT_EQ(answers.FolderTitles().size(), 2);
    EXPECT_EQ(answers.FolderTitles()[0], QStringLiteral("指定我的书柜位置"));
}

} // namespace

// The tree must list all 120 children of an expanded folder at once, in name order, each with an
// icon. A row that has been scrolled into view must not move while pending events run, so that a
// click on it selects d003.
TEST(TBrowseFolder, aFolderOpensWithAllItsRowsSortedAndShownRowsStayPut)
{
    const QString books = MakeBookTree();
    const QString many = books + QStringLiteral("/many");
    // Made in reverse: the file system's order is not the tree's.
    for (int i = 119; i >= 0; --i)
        QDir().mkpath(many + QStringLiteral("/d%1").arg(i, 3, 10, QLatin1Char('0')));
    TBrowseFolder browse;
    browse.Directory = many;
    const bool chosen = RunBrowse(browse, [&](TBrowseFolder& b, QDialog* dialog) {
        QTreeView* tree = b.FolderTree();
        const QModelIndex folder = tree->currentIndex();
        ASSERT_EQ(b.CurrentPath(), many);
        tree->expand(folder);
        QAbstractItemModel* model = tree->model();
        ASSERT_EQ(model->rowCount(folder), 120) << "every row at once";
        for (int row = 0; row < 120; ++row)
            EXPECT_EQ(model->index(row, 0, folder).data().toString(),
                QStringLiteral("d%1").arg(row, 3, 10, QLatin1Char('0')));
        EXPECT_FALSE(model->index(0, 0, folder).data(Qt::DecorationRole).value<QIcon>().isNull());
        const QModelIndex wanted = model->index(3, 0, folder);
        tree->scrollTo(wanted);
        const QRect drawn = tree->visualRect(wanted);
        // Twenty turns of the event loop let any late loading or sorting move the row before its
        // rectangle is compared again.
        for (int turn = 0; turn < 20; ++turn)
            QApplication::processEvents();
        EXPECT_EQ(tree->visualRect(wanted), drawn);
        ASSERT_TRUE(ClickItem(tree, wanted));
        EXPECT_EQ(b.CurrentPath(), many + QStringLiteral("/d003"));
        dialog->accept();
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(browse.Directory, many + QStringLiteral("/d003"));
}
