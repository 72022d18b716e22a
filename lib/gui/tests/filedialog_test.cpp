/*
 * Drives the program's file and folder dialogs through their real Qt widgets and checks what the
 * user sees and what the Ask functions return. Each test queues its action with WhenModal and only
 * then calls AskOpenFileName, AskOpenFileNames or AskExistingFolder; the action runs inside that
 * call's modal loop, and its findings are read once the call returns. Helpers find dialog children
 * by object name (treeView, listView, nonUtf8List, buttonBox, browseTitle) and click rows and
 * buttons as a person would. The tests cover Chinese texts in the detail columns, the extra list
 * for names that are not UTF-8, and where the folder dialog starts.
 */
#include "filedialog.h"

#include "clicks.h"
#include "dialogtest.h"
#include "guiinit.h"
#include "messagebox.h"
#include "nativepath.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <map>

#include <sys/stat.h>

namespace {

// The size, type and date columns (1 to 3) of one detail row; the name in column 0 is the map key.
struct ShownRow
{
    QString size;
    QString type;
    QString date;
};

// The rows of the dialog's detail list as it draws them, by name.
std::map<QString, ShownRow> DetailRows(QTreeView* view)
{
    // Keyed by the shown name, so a later row with the same name replaces an earlier one.
    std::map<QString, ShownRow> rows;
    const QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
        // Only rows under the view's root index are read, so the result holds the entries of the
        // shown folder, not the model's whole tree.
        const auto cell = [&](int column) { return model->index(row, column, root).data().toString(); };
        rows[cell(0)] = { cell(1), cell(2), cell(3) };
    }
    return rows;
}

TEST(FileDialog, speaksChineseUnderALatinLocale_sizesDatesAndFoldersToo)
{
    // Under any other locale the test returns early and passes without checking anything.
    if (!TestRunsUnderLocale("C.UTF-8"))
        return;
    // With a non-Chinese system locale, the Chinese texts checked below cannot come from the
    // system locale.
    ASSERT_NE(QLocale::system().language(), QLocale::Chinese) << "the scenario needs another locale";
    InstallQtTranslations(); // as every program's start does
    // Three entries are made: a subfolder, a 6-byte file and a 17950-byte file; the action waits
    // until all three rows are loaded.
    const QString folder = MakeTestFolder(QStringLiteral("dialog-files"));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("子文件夹")));
    const QString file = folder + QStringLiteral("/短文.txt");
    WriteTestFile(file, "abcdef");
    WriteTestFile(folder + QStringLiteral("/长文.txt"), QByteArray(17950, 'x'));

    std::map<QString, ShownRow> rows;
    QString cancelText;
    // Queued before AskOpenFileName, because that call blocks in the dialog's exec; the action
    // fills rows and cancelText by reference for the checks after it returns.
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // An ASSERT inside the lambda returns only from the lambda, not from the test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // The detail view, as a person switches to it.
        EXPECT_TRUE(ClickControl(dialog->findChild<QToolButton*>(QStringLiteral("detailModeButton"))));
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        // The model fills the folder asynchronously, so the rows are read only once all three are
        // there.
        EXPECT_TRUE(RunEventsUntil([&] { return view->model()->rowCount(view->rootIndex()) == 3; }));
        rows = DetailRows(view);
        // Every text of the size, type and date columns shows whole, the columns inside the list.
        const QHeaderView* header = view->header();
        // For each of the size, type and date columns, every cell's text must be strictly narrower
        // than its column, and the column's right edge must lie within the viewport.
        for (int column = 1; column <= 3; ++column) {
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                const QString shown = view->model()->index(row, column, view->rootIndex()).data().toString();
                EXPECT_GT(header->sectionSize(column), view->fontMetrics().horizontalAdvance(shown))
                    << "column " << column << ": " << shown.toStdString();
            }
            EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                view->viewport()->width())
                << "column " << column << " runs out of the list";
        }
        QPushButton* cancel = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                                  ->button(QDialogButtonBox::Cancel);
        cancelText = cancel->text();
        EXPECT_TRUE(ClickControl(cancel));
    });
    // Clicking Cancel makes the call return an empty path.
    EXPECT_TRUE(AskOpenFileName(nullptr, QStringLiteral("打开"), folder).isEmpty());

    EXPECT_EQ(cancelText, QStringLiteral("取消"));
    ASSERT_EQ(rows.size(), 3u);
    const ShownRow& sub = rows[QStringLiteral("子文件夹")];
    EXPECT_EQ(sub.type, QStringLiteral("文件夹"));
    const ShownRow& text = rows[QStringLiteral("短文.txt")];
    EXPECT_EQ(text.size, QStringLiteral("6 字节"));
    // 17950 / 1024 is about 17.529, so two decimals give 17.53.
    EXPECT_EQ(rows[QStringLiteral("长文.txt")].size, QStringLiteral("17.53 KB"));
    // The date is checked against the file's own modification time in the interface locale's short
    // format, so the check holds whatever the clock shows.
    EXPECT_EQ(text.date, InterfaceLocale().toString(QFileInfo(file).lastModified(), QLocale::ShortFormat));
    // No month or day name in a Latin script, no "bytes", "kB", "Folder" or "File": of Latin
    // letters only the size units a Chinese desktop writes too.
    const QRegularExpression unit(QStringLiteral(" [KMGT]B$"));
    for (const auto& [name, row] : rows) {
        for (const QString& shown : { QString(row.size).remove(unit), row.type, row.date })
            EXPECT_FALSE(shown.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))))
                << name.toStdString() << ": " << shown.toStdString();
    }
}

} // namespace

namespace {

// A folder as an archive made on Chinese Windows unpacks: names in GBK bytes, which Qt's list
// cannot show, beside one it can.
const QByteArray kOldBook = "\xBE\xC9\xCA\xE9.pfq"; // 旧书.pfq
const QByteArray kNewBook = "\xD0\xC2\xCA\xE9.pfq"; // 新书.pfq
const QByteArray kOldText = "\xBE\xC9\xCA\xE9.txt"; // 旧书.txt
const QByteArray kShelf = "\xCA\xE9\xB9\xF1"; // 书柜

// Converts the raw name bytes with PathFromNative, the same way the dialog's results are expected
// to map back, so created files and expected paths agree.
QString NativeChild(const QString& folder, const QByteArray& name)
{
    return folder + u'/' + PathFromNative(name);
}

// Makes three files whose names are not UTF-8, each holding "content of " plus its name bytes
// (read back later), one such folder, and one file with a UTF-8 name.
QString MakeUnpackedFolder()
{
    const QString folder = MakeTestFolder(QStringLiteral("unpacked"));
    for (const QByteArray& name : { kOldBook, kNewBook, kOldText }) {
        QFile file;
        EXPECT_TRUE(OpenNative(file, NativeChild(folder, name), QIODevice::WriteOnly));
        file.write("content of " + name);
    }
    // mkdir takes the native bytes directly and returns 0 on success.
    EXPECT_EQ(::mkdir(NativePath(NativeChild(folder, kShelf)).constData(), 0755), 0);
    WriteTestFile(folder + QStringLiteral("/短文.pfq"), "utf-8");
    return folder;
}

QListWidget* NamesList(QWidget* dialog)
{
    return dialog->findChild<QListWidget*>(QStringLiteral("nonUtf8List"));
}

// The rows of the list of names Qt cannot show, once it is up.
QStringList ShownNames(QWidget* dialog)
{
    QListWidget* list = NamesList(dialog);
    // Returns an empty list both when the list is absent and when it does not become visible
    // within 2000 ms, so a wrong case fails on comparison.
    if (!list || !RunEventsUntil([list] { return list->isVisible(); }, 2000))
        return {};
    QStringList rows;
    for (int row = 0; row < list->count(); ++row)
        rows << list->item(row)->text();
    return rows;
}

QPushButton* AcceptButton(QWidget* dialog)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    // Returns the first button with the accept role; null when there is none or it is not a
    // QPushButton.
    for (QAbstractButton* button : buttons->buttons()) {
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

// How the user takes a name of that list.
enum class Pick { ClickThenOpen, DoubleClick, ClickThenEnter, CtrlClickBothThenOpen };

bool PickNames(QWidget* dialog, const QStringList& names, Pick pick)
{
    QListWidget* list = NamesList(dialog);
    // Yields -1 for a name that is not in the list, and that value is passed on to the click
    // helpers as is.
    const auto rowOf = [list](const QString& name) {
        const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? -1 : list->row(found.front());
    };
    switch (pick) {
    case Pick::ClickThenOpen:
        if (!ClickRow(list, rowOf(names.front())))
            return false;
        // A click on a row of this list alone must enable the accept button.
        EXPECT_TRUE(AcceptButton(dialog)->isEnabled());
        return ClickControl(AcceptButton(dialog));
    case Pick::DoubleClick:
        // Only the first name is used for a double click.
        return DoubleClickRow(list, rowOf(names.front()));
    case Pick::ClickThenEnter:
        if (!ClickRow(list, rowOf(names.front())))
            return false;
        // Return is sent to the list itself; the case reports success whatever the dialog does
        // with it.
        QTest::keyClick(list, Qt::Key_Return);
        return true;
    case Pick::CtrlClickBothThenOpen:
        // Ctrl-clicks add each name to the selection instead of replacing it.
        for (const QString& name : names) {
            if (!ClickRow(list, rowOf(name), 0, Qt::ControlModifier))
                return false;
        }
        return ClickControl(AcceptButton(dialog));
    }
    return false;
}

// The text the extra list shows for raw name bytes; used both as the expected rows and to find
// rows to click.
QString Gbk(const QByteArray& name)
{
    return DisplayPath(PathFromNative(name));
}

// A dialog the test left open, by a failed check, is closed: its exec would wait for ever.
class RejectLeftOpen
{
public:
    // qobject_cast leaves the pointer null for a widget that is not a QDialog, and the destructor
    // then does nothing.
    explicit RejectLeftOpen(QWidget* dialog)
        : m_dialog(qobject_cast<QDialog*>(dialog))
    {
    }
    ~RejectLeftOpen()
    {
        // Queued, so reject runs in the dialog's loop after the action has returned, on any exit
        // including a failed ASSERT; a dialog already closed by the action is not visible and gets
        // nothing.
        if (m_dialog && m_dialog->isVisible())
            QMetaObject::invokeMethod(m_dialog, &QDialog::reject, Qt::QueuedConnection);
    }
    RejectLeftOpen(const RejectLeftOpen&) = delete;
    RejectLeftOpen& operator=(const RejectLeftOpen&) = delete;

private:
    // Not owned.
    QDialog* m_dialog;
};

// The one of the dialog's own views that is shown: its list or its details, as last left.
QAbstractItemView* DialogFileView(QWidget* dialog)
{
    // listView is checked first; whichever of the two is visible is returned, and null when
    // neither is.
    for (const char* name : { "listView", "treeView" }) {
        auto* view = dialog->findChild<QAbstractItemView*>(QLatin1String(name));
        if (view && view->isVisible())
            return view;
    }
    return nullptr;
}

} // namespace

TEST(FileDialog, NamesThatAreNoUtf8_areListedUnderTheListInGbkAndTheChosenOneOpens)
{
    InstallQtTranslations();
    const QString folder = MakeUnpackedFolder();
    // Each case gives the dialog kind and filter, the names the extra list must show, the raw
    // names to pick, and how to pick them.
    const struct
    {
        const char* what;
        FileDialogKind kind;
        const char* filter;
        QStringList shown; // in any order
        QList<QByteArray> chosen;
        Pick pick;
    } cases[] = {
        { "a click, then 打开", FileDialogKind::Open, "Tavio书 (*.pfq *.lhh)",
            { Gbk(kOldBook), Gbk(kNewBook) }, { kOldBook }, Pick::ClickThenOpen },
        { "a double click", FileDialogKind::Open, "Tavio书 (*.pfq *.lhh)", { Gbk(kOldBook), Gbk(kNewBook) },
            { kNewBook }, Pick::DoubleClick },
        { "a click, then Enter", FileDialogKind::Open, "Tavio书 (*.pfq *.lhh)",
            { Gbk(kOldBook), Gbk(kNewBook) }, { kOldBook }, Pick::ClickThenEnter },
        { "the filter of texts", FileDialogKind::Open, "文本文件(*.txt);;网页文件(*.html *.htm)",
            { Gbk(kOldText) }, { kOldText }, Pick::ClickThenOpen },
        { "no filter", FileDialogKind::Open, "", { Gbk(kOldBook), Gbk(kNewBook), Gbk(kOldText) },
            { kOldText }, Pick::DoubleClick },
        { "two files at once", FileDialogKind::OpenMany, "Tavio书 (*.pfq *.lhh)",
            { Gbk(kOldBook), Gbk(kNewBook) }, { kNewBook, kOldBook }, Pick::CtrlClickBothThenOpen },
        { "a folder", FileDialogKind::Folder, "", { Gbk(kShelf) }, { kShelf }, Pick::ClickThenOpen },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList shown;
        QString caption;
        QStringList picked;
        // Display texts of the chosen names, used to find their rows in the list.
        for (const QByteArray& name : c.chosen)
            picked << Gbk(name);
        WhenModal([&](QWidget* dialog) {
            // Made first, so any early return from the lambda still closes the dialog.
            const RejectLeftOpen guard(dialog);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            shown = ShownNames(dialog);
            // The caption is the first QLabel under the list's parent widget.
            if (auto* label = NamesList(dialog)->parentWidget()->findChild<QLabel*>())
                caption = label->text();
            EXPECT_TRUE(PickNames(dialog, picked, c.pick));
        });
        const QString filter = QString::fromUtf8(c.filter);
        QStringList returned;
        // The kind selects the Ask function; the folder and single-file calls return one path,
        // wrapped into the list.
        switch (c.kind) {
        case FileDialogKind::OpenMany:
            returned = AskOpenFileNames(nullptr, QStringLiteral("打开"), folder, filter);
            break;
        case FileDialogKind::Folder:
            returned << AskExistingFolder(nullptr, QStringLiteral("文件夹"), folder);
            break;
        default:
            returned << AskOpenFileName(nullptr, QStringLiteral("打开"), folder, filter);
            break;
        }

        shown.sort();
        QStringList expectedShown = c.shown;
        expectedShown.sort();
        EXPECT_EQ(shown, expectedShown);
        // The folder dialog's caption speaks of folders, the others of files.
        EXPECT_EQ(caption,
            c.kind == FileDialogKind::Folder
                ? QStringLiteral("以下文件夹的名称不是UTF-8编码，在上面的列表中显示不出：")
                : QStringLiteral("以下文件的名称不是UTF-8编码，在上面的列表中显示不出："));
        // Expected paths use the same byte conversion as the created files, so a match means the
        // returned path leads back to those bytes.
        QStringList expected;
        for (const QByteArray& name : c.chosen)
            expected << NativeChild(folder, name);
        returned.sort();
        expected.sort();
        EXPECT_EQ(returned, expected);
        // What the dialog gives reaches the file it showed.
        for (int i = 0; i < returned.size() && c.kind != FileDialogKind::Folder; ++i) {
            QByteArray bytes;
            EXPECT_TRUE(ReadNativeFile(returned[i], bytes, 1024));
            EXPECT_TRUE(bytes.startsWith("content of ")) << bytes.toStdString();
        }
        if (c.kind == FileDialogKind::Folder && !returned.isEmpty()) {
            EXPECT_TRUE(NativeIsFolder(returned.front()));
        }
    }
}

TEST(FileDialog, FolderOfUtf8NamesOnly_showsNoExtraList)
{
    InstallQtTranslations();
    const QString folder = MakeTestFolder(QStringLiteral("plain-names"));
    WriteTestFile(folder + QStringLiteral("/短文.pfq"), "utf-8");
    // Starts true, so a dialog that never appears or an early return fails the final check.
    bool listShown = true;
    WhenModal([&](QWidget* dialog) {
        const RejectLeftOpen guard(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // One round of events, so the list's visibility has settled before it is read.
        QApplication::processEvents();
        ASSERT_NE(NamesList(dialog), nullptr);
        listShown = NamesList(dialog)->isVisible();
        ClickControl(dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                         ->button(QDialogButtonBox::Cancel));
    });
    EXPECT_TRUE(AskOpenFileName(nullptr, QStringLiteral("打开"), folder, QStringLiteral("Tavio书 (*.pfq)"))
                    .isEmpty());
    EXPECT_FALSE(listShown);
}

TEST(FileDialog, FolderEnteredFromTheList_showsItsNamesAndTheDialogsOwnRowWinsWhenClickedLast)
{
    InstallQtTranslations();
    // The top folder holds only a UTF-8 named subfolder; the non-UTF-8 file lies inside it, so the
    // extra list should appear only after entering it.
    const QString top = MakeTestFolder(QStringLiteral("entered"));
    ASSERT_TRUE(QDir(top).mkdir(QStringLiteral("下载")));
    const QString folder = top + QStringLiteral("/下载");
    {
        QFile file;
        ASSERT_TRUE(OpenNative(file, NativeChild(folder, kOldBook), QIODevice::WriteOnly));
    }
    WriteTestFile(folder + QStringLiteral("/短文.pfq"), "utf-8");
    QStringList atTop;
    QStringList inside;
    WhenModal([&](QWidget* dialog) {
        const RejectLeftOpen guard(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QApplication::processEvents();
        // Records "shown" only when the list is visible at the top folder; the check expects it
        // empty.
        atTop = NamesList(dialog)->isVisible() ? QStringList { QStringLiteral("shown") } : QStringList();
        QAbstractItemView* view = DialogFileView(dialog);
        ASSERT_NE(view, nullptr);
        // Row of a name in the dialog's own view under its root, or -1.
        const auto rowNamed = [view](const QString& name) {
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                if (view->model()->index(row, 0, view->rootIndex()).data().toString() == name)
                    return row;
            }
            return -1;
        };
        // The view fills asynchronously; the subfolder row is waited for before double-clicking
        // it.
        ASSERT_TRUE(RunEventsUntil([&] { return rowNamed(QStringLiteral("下载")) >= 0; }));
        ASSERT_TRUE(DoubleClickRow(view, rowNamed(QStringLiteral("下载"))));
        inside = ShownNames(dialog);
        SaveShot(dialog, QStringLiteral("filedialog-nonutf8-names.png"));
        // The GBK name first, then the dialog's own row: the last click is the choice.
        ASSERT_TRUE(ClickRow(NamesList(dialog), 0));
        ASSERT_TRUE(RunEventsUntil([&] { return rowNamed(QStringLiteral("短文.pfq")) >= 0; }));
        ASSERT_TRUE(ClickRow(view, rowNamed(QStringLiteral("短文.pfq"))));
        // Clicking the dialog's own row must clear the list's selection.
        EXPECT_TRUE(NamesList(dialog)->selectedItems().isEmpty());
        ClickControl(AcceptButton(dialog));
    });
    // The accepted path is the UTF-8 file inside the entered folder, not the name picked first.
    EXPECT_EQ(AskOpenFileName(nullptr, QStringLiteral("打开"), top, QStringLiteral("Tavio书 (*.pfq)")),
        folder + QStringLiteral("/短文.pfq"));
    EXPECT_TRUE(atTop.isEmpty());
    EXPECT_EQ(inside, QStringList { Gbk(kOldBook) });
}

// The folder dialog opens where the folder browser's tree starts when it is given no folder or one
// that is gone, never in the working folder, and shows its caller's title above the folders.
TEST(FileDialog, FolderDialog_startsAtHomeWithoutAFolderAndShowsTheTitleAboveTheList)
{
    InstallQtTranslations();
    const QString given = MakeTestFolder(QStringLiteral("given-folder"));
    const QString working = MakeTestFolder(QStringLiteral("working-folder"));
    // Kept to restore the working folder, which is changed so that opening there would be seen.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working));
    const struct
    {
        const char* name;
        QString folder;
        QString opensAt;
    } cases[] = {
        { "no folder", QString(), QDir::homePath() },
        { "a folder that is gone", given + QStringLiteral("/不在了"), QDir::homePath() },
        { "an existing folder", given, given },
    };
    const QString title = QStringLiteral("将制作的书籍保存到...");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString opened;
        QString shownTitle;
        bool titleAboveList = false;
        WhenModal([&](QWidget* modal) {
            const RejectLeftOpen guard(modal);
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            // Both sides are cleaned, so a trailing slash or "." part cannot make equal folders
            // differ.
            opened = QDir::cleanPath(dialog->directory().absolutePath());
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("browseTitle"));
            auto* list = dialog->findChild<QWidget*>(QStringLiteral("listView"));
            ASSERT_NE(label, nullptr);
            ASSERT_NE(list, nullptr);
            // The title is taken only when visible, so a hidden label leaves it empty and fails
            // the check.
            if (label->isVisible())
                shownTitle = label->text();
            // The label's bottom in dialog coordinates must not lie below the list's top: a label
            // at y 10 with height 20 ends at 30, which passes for a list at 30 and fails for one
            // at 29.
            titleAboveList = label->mapTo(dialog, QPoint(0, label->height())).y()
                <= list->mapTo(dialog, QPoint(0, 0)).y();
            ClickControl(dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                             ->button(QDialogButtonBox::Cancel));
        });
        EXPECT_TRUE(AskExistingFolder(nullptr, title, c.folder).isEmpty());
        EXPECT_EQ(opened, QDir::cleanPath(c.opensAt));
        EXPECT_EQ(shownTitle, title);
        EXPECT_TRUE(titleAboveList);
    }
    // Restores the working folder saved before the cases.
    EXPECT_TRUE(QDir::setCurrent(before));
}
