#include "filedialog.h"

#include "clicks.h"
#include "dialogtest.h"
#include "guiinit.h"
#include "messagebox.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <map>

namespace {

struct ShownRow
{
    QString size;
    QString type;
    QString date;
};

// The rows of the dialog's detail list as it draws them, by name.
std::map<QString, ShownRow> DetailRows(QTreeView* view)
{
    std::map<QString, ShownRow> rows;
    const QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
        const auto cell = [&](int column) { return model->index(row, column, root).data().toString(); };
        rows[cell(0)] = { cell(1), cell(2), cell(3) };
    }
    return rows;
}

TEST(FileDialog, speaksChineseUnderALatinLocale_sizesDatesAndFoldersToo)
{
    if (!TestRunsUnderLocale("C.UTF-8"))
        return;
    ASSERT_NE(QLocale::system().language(), QLocale::Chinese) << "the scenario needs another locale";
    InstallQtTranslations(); // as every program's start does
    const QString folder = MakeTestFolder(QStringLiteral("dialog-files"));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("子文件夹")));
    const QString file = folder + QStringLiteral("/短文.txt");
    WriteTestFile(file, "abcdef");

    std::map<QString, ShownRow> rows;
    QString cancelText;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // The detail view, as a person switches to it.
        EXPECT_TRUE(ClickControl(dialog->findChild<QToolButton*>(QStringLiteral("detailModeButton"))));
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(RunEventsUntil([&] { return view->model()->rowCount(view->rootIndex()) == 2; }));
        rows = DetailRows(view);
        // Every text of the size, type and date columns shows whole, the columns inside the list.
        const QHeaderView* header = view->header();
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
    EXPECT_TRUE(AskOpenFileName(nullptr, QStringLiteral("打开"), folder).isEmpty());

    EXPECT_EQ(cancelText, QStringLiteral("取消"));
    ASSERT_EQ(rows.size(), 2u);
    const ShownRow& sub = rows[QStringLiteral("子文件夹")];
    EXPECT_EQ(sub.type, QStringLiteral("文件夹"));
    const ShownRow& text = rows[QStringLiteral("短文.txt")];
    EXPECT_EQ(text.size, QStringLiteral("6 字节"));
    EXPECT_EQ(text.date, InterfaceLocale().toString(QFileInfo(file).lastModified(), QLocale::ShortFormat));
    // No month or day name in a Latin script, no "bytes", "Folder" or "File".
    for (const auto& [name, row] : rows) {
        for (const QString& shown : { row.size, row.type, row.date })
            EXPECT_FALSE(shown.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))))
                << name.toStdString() << ": " << shown.toStdString();
    }
}

} // namespace
