#include "filedialog.h"

#include "guiinit.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace {

// The columns of QFileSystemModel.
enum FileListColumn { NameColumn = 0, SizeColumn = 1, TypeColumn = 2, DateColumn = 3 };

// The detail list's size, type and date columns as wide as their longest usual texts: at the
// widths the dialog starts with, "2026/12/16 23:05" showed as "2026/1… 23:05".
void WidenDetailColumns(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return;
    const QFontMetrics metrics(view->font());
    const QString samples[] = { QStringLiteral("1023.99 KB"), QStringLiteral("纯文本文档档"),
        InterfaceLocale().toString(QDateTime(QDate(2026, 12, 26), QTime(23, 59)), QLocale::ShortFormat) };
    int others = 0;
    for (int column = SizeColumn; column <= DateColumn; ++column) {
        const int wanted
            = metrics.horizontalAdvance(samples[column - SizeColumn]) + 2 * metrics.averageCharWidth();
        if (view->header()->sectionSize(column) < wanted)
            view->header()->resizeSection(column, wanted);
        others += view->header()->sectionSize(column);
    }
    // The name column gives up what they need, down to a width that still reads as a name; the
    // dialog grows by the rest, about its centre.
    const int minimumName = 16 * metrics.averageCharWidth();
    const int room = view->viewport()->width() - others;
    view->header()->resizeSection(NameColumn, std::max(room, minimumName));
    const int grow = minimumName - room;
    if (grow > 0) {
        QRect frame = dialog.geometry();
        frame.adjust(-grow / 2, 0, grow - grow / 2, 0);
        if (const QScreen* screen = dialog.screen())
            frame &= screen->availableGeometry();
        dialog.setGeometry(frame);
    }
}

} // namespace

QVariant TChineseFileList::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
    case SizeColumn:
        // A folder has no size of its own: the list leaves it blank.
        if (files->isDir(source))
            return QIdentityProxyModel::data(index, role);
        return InterfaceLocale().formattedDataSize(
            files->size(source), 2, QLocale::DataSizeTraditionalFormat);
    case TypeColumn:
        // Qt's Chinese translations lack this one word; the other types come from the MIME
        // database, which speaks the default locale already.
        if (files->isDir(source) && !files->fileInfo(source).isRoot())
            return QStringLiteral("文件夹");
        return QIdentityProxyModel::data(index, role);
    case DateColumn: {
        const QDateTime changed = files->lastModified(source);
        return changed.isValid() ? InterfaceLocale().toString(changed, QLocale::ShortFormat) : QString();
    }
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

QStringList RunFileDialog(QWidget* parent, FileDialogKind kind, const QString& caption, const QString& folder,
    const QString& filter)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Set before the dialog fills its list; the dialog owns it.
    dialog.setProxyModel(new TChineseFileList(&dialog));
    switch (kind) {
    case FileDialogKind::Open:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogKind::OpenMany:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case FileDialogKind::Save:
    case FileDialogKind::SaveWithoutOverwritePrompt:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(
            QFileDialog::DontConfirmOverwrite, kind == FileDialogKind::SaveWithoutOverwritePrompt);
        break;
    case FileDialogKind::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    // Once shown, when the list has its width.
    QTimer::singleShot(0, &dialog, [&dialog] { WidenDetailColumns(dialog); });
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}
