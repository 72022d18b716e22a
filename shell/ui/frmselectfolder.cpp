/*
 * Shows the shelf root folder as one top-level node and reads each folder's sub-folders only when
 * its node is first expanded; a flag on the node makes later expansions do nothing. Each node
 * carries its folder path in kPathRole, and SelectedPath hands back the path of the current node.
 * ChooseShelfFolder runs the dialog modally, or takes the preset answer of a current
 * ScopedDialogAnswers instead. It reports success only with a non-empty folder.
 */
#include "frmselectfolder.h"

#include "ansistring.h"
#include "frminfo.h"
#include "messagebox.h"
#include "settings.h"
#include "shelffolderops.h"
#include "shelfmodel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Item data roles: the node's folder path, and a flag that is set once the node's children have
// been read.
constexpr int kPathRole = Qt::UserRole;
constexpr int kReadRole = Qt::UserRole + 1;

// Links lead out of the book folder or round in circles: the shelf leaves them out too.
std::vector<QString> SubFolders(const QString& folder)
{
    std::vector<QString> found;
    for (const NativeEntry& entry : ShelfEntries(folder)) {
        if (entry.kind == NativeKind::Folder)
            found.push_back(entry.name);
    }
    return found;
}

// Lists the whole folder just to decide whether a node gets an expand arrow, so each node's folder
// is read here and again when it is expanded.
bool HasSubFolder(const QString& folder)
{
    return !SubFolders(folder).empty();
}

} // namespace

TFrm_SelectFolder::TFrm_SelectFolder(QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
{
    setWindowTitle(U("移动到书柜"));
    QWidget* panel = NcSkinpanel();
    auto* layout = new QVBoxLayout(panel);
    VTM = new QTreeWidget(panel);
    VTM->setObjectName(QStringLiteral("VTM"));
    VTM->setColumnCount(1);
    VTM->setHeaderLabels({ U("书柜名称") });
    VTM->header()->setSectionsMovable(false);
    VTM->setColumnWidth(0, 300);
    VTM->setSortingEnabled(true);
    VTM->sortByColumn(0, Qt::AscendingOrder);
    layout->addWidget(VTM);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Btn_ok = new QPushButton(U("确定"), panel);
    Btn_cancel = new QPushButton(U("取消"), panel);
    Btn_ok->setDefault(true);
    buttons->addWidget(Btn_ok);
    buttons->addWidget(Btn_cancel);
    layout->addLayout(buttons);
    connect(Btn_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(VTM, &QTreeWidget::itemExpanded, this, &TFrm_SelectFolder::ReadFolder);

    m_icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    const QString root = ShelfModel::ShelfRootFolder();
    auto* top = new QTreeWidgetItem(QStringList { U("我的书柜") });
    top->setData(0, kPathRole, root);
    top->setIcon(0, m_icon);
    // The root always shows an arrow without checking its folder; its first expansion reads it and
    // removes the arrow if nothing is found.
    top->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    VTM->addTopLevelItem(top);
    VTM->setCurrentItem(top);
    resize(360, 420);
}

QTreeWidgetItem* TFrm_SelectFolder::MakeItem(const QString& path, const QString& name)
{
    // The shown name is FolderTitle of the entry wrapped in brackets, and the tree sorts on that
    // bracketed text.
    auto* item = new QTreeWidgetItem(
        QStringList { QLatin1Char('[') + FromAnsi(FolderTitle(name)) + QLatin1Char(']') });
    item->setData(0, kPathRole, path);
    item->setIcon(0, m_icon);
    item->setChildIndicatorPolicy(HasSubFolder(path) ? QTreeWidgetItem::ShowIndicator
                                                     : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}

void TFrm_SelectFolder::ReadFolder(QTreeWidgetItem* item)
{
    // The flag is set before reading, so an expansion of the same node reached while
    // PumpBusyEvents runs events returns here at once instead of adding the children twice.
    if (item->data(0, kReadRole).toBool())
        return;
    item->setData(0, kReadRole, true);
    const QString folder = item->data(0, kPathRole).toString();
    // Made first and shown together: rows that came in one by one would move under the mouse as
    // the sorted tree placed each newcomer.
    QList<QTreeWidgetItem*> children;
    for (const QString& name : SubFolders(folder)) {
        // Every child path ends with '/', which SelectedPath returns as it is.
        children.append(MakeItem(AddTrailingBackslash(folder) + name + QLatin1Char('/'), name));
        PumpBusyEvents();
    }
    // An empty folder loses its arrow, so it disappears after the first expansion.
    if (children.isEmpty()) {
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
        return;
    }
    item->addChildren(children);
    item->sortChildren(0, Qt::AscendingOrder);
}

QString TFrm_SelectFolder::SelectedPath() const
{
    const QTreeWidgetItem* item = VTM->currentItem();
    // With no current item the result is an empty string, which ChooseShelfFolder treats as no
    // choice.
    return item ? item->data(0, kPathRole).toString() : QString();
}

void TFrm_SelectFolder::SetFolderIcon(const QIcon& icon)
{
    m_icon = icon;
    // Changes the nodes that already exist; nodes made later take m_icon in MakeItem.
    QTreeWidgetItemIterator it(VTM);
    for (; *it; ++it)
        (*it)->setIcon(0, icon);
}

bool ChooseShelfFolder(QWidget* parent, const QIcon& folderIcon, QString& folder)
{
    // While a ScopedDialogAnswers is current no dialog is shown: the preset folder answers, and an
    // empty preset counts as a cancel.
    if (ScopedDialogAnswers* answers = ScopedDialogAnswers::Current())
        return answers->answerFolder(U("移动到书柜"), folder) && !folder.isEmpty();
    TFrm_SelectFolder dialog(parent);
    // A null icon keeps the style's folder icon set in the constructor.
    if (!folderIcon.isNull())
        dialog.SetFolderIcon(folderIcon);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    folder = dialog.SelectedPath();
    return !folder.isEmpty();
}
