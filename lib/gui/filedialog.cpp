#include "filedialog.h"

#include "guiinit.h"
#include "nativepath.h"
#include "settings.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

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

// The names of one filter of the dialog ("文本文件(*.txt)", "Tavio书 (*.pfq *.lhh)") as QDir::match
// takes them: the patterns in its last brackets, or the filter itself without any.
QStringList FilterPatterns(const QString& filter)
{
    QString patterns = filter.trimmed();
    const qsizetype open = patterns.lastIndexOf(u'(');
    if (patterns.endsWith(u')') && open >= 0)
        patterns = patterns.mid(open + 1, patterns.size() - open - 2);
    QStringList list = patterns.split(u' ', Qt::SkipEmptyParts);
    return list.isEmpty() ? QStringList { QStringLiteral("*") } : list;
}

// Under the dialog's list, the entries of the folder it shows whose names are no UTF-8 (GBK, as an
// archive made on Chinese Windows unpacks): Qt's list leaves them out, as it reads every name as
// UTF-8. They are shown decoded as GBK and can be chosen as the list's own rows; the dialog then
// gives their escaped paths. Hidden while the folder holds none.
class TNonUtf8Names : public QWidget
{
public:
    // accept: the dialog's own, which is protected.
    TNonUtf8Names(QFileDialog& dialog, bool folders, std::function<void()> accept)
        : QWidget(&dialog)
        , m_dialog(dialog)
        , m_folders(folders)
        , m_accept(std::move(accept))
    {
        setObjectName(QStringLiteral("nonUtf8Names"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* caption
            = new QLabel(folders ? QStringLiteral("以下文件夹的名称不是UTF-8编码，在上面的列表中显示不出：")
                                 : QStringLiteral("以下文件的名称不是UTF-8编码，在上面的列表中显示不出："),
                this);
        caption->setWordWrap(true);
        layout->addWidget(caption);
        m_list = new QListWidget(this);
        m_list->setObjectName(QStringLiteral("nonUtf8List"));
        m_list->setSelectionMode(dialog.fileMode() == QFileDialog::ExistingFiles
                ? QAbstractItemView::ExtendedSelection
                : QAbstractItemView::SingleSelection);
        m_list->installEventFilter(this);
        caption->setBuddy(m_list);
        layout->addWidget(m_list);
        hide();

        // Beneath the list the names are missing from, else at the foot of the dialog.
        auto* stack = dialog.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
        auto* box = stack && stack->parentWidget()
            ? qobject_cast<QBoxLayout*>(stack->parentWidget()->layout())
            : nullptr;
        if (box)
            box->addWidget(this);
        else if (dialog.layout())
            dialog.layout()->addWidget(this);

        // Every way to another folder (its list, the path box, back and up) sets the model's root.
        if (auto* files = dialog.findChild<QFileSystemModel*>())
            connect(files, &QFileSystemModel::rootPathChanged, this, [this] { Fill(); });
        connect(&dialog, &QFileDialog::filterSelected, this, [this] { Fill(); });
        connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { TakeChoice(); });
        connect(m_list, &QListWidget::itemActivated, this, [this] { m_accept(); });
        // A row of the dialog's own list, or a name typed, is the choice instead.
        if (auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"))) {
            m_dialogSelection = view->selectionModel();
            connect(m_dialogSelection, &QItemSelectionModel::selectionChanged, this, [this] {
                if (m_dialogSelection->hasSelection())
                    m_list->clearSelection();
            });
        }
        if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            connect(edit, &QLineEdit::textEdited, m_list, &QListWidget::clearSelection);
        Fill();
    }

    // The escaped paths chosen here; empty when the choice is the dialog's own.
    QStringList Chosen() const
    {
        QStringList paths;
        for (const QListWidgetItem* item : m_list->selectedItems())
            paths << item->data(Qt::UserRole).toString();
        return paths;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Enter opens the chosen name here: passed on, it would press the dialog's button again.
        if (watched == m_list && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !Chosen().isEmpty()) {
                m_accept();
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void Fill()
    {
        const QString folder = m_dialog.directory().absolutePath();
        const QStringList patterns = FilterPatterns(m_dialog.selectedNameFilter());
        const bool showHidden = m_dialog.filter().testFlag(QDir::Hidden);
        const NativeKind wanted = m_folders ? NativeKind::Folder : NativeKind::File;
        std::vector<std::pair<QString, QString>> names; // shown, path
        for (const NativeEntry& entry : NativeFolderEntries(folder)) {
            if (entry.kind != wanted || !HasNonUtf8Bytes(entry.name))
                continue;
            const QString shown = DisplayPath(entry.name);
            if ((!showHidden && shown.startsWith(u'.')) || (!m_folders && !QDir::match(patterns, shown)))
                continue;
            names.emplace_back(shown, AddTrailingBackslash(folder) + entry.name);
        }
        std::sort(names.begin(), names.end(),
            [](const auto& a, const auto& b) { return a.first.localeAwareCompare(b.first) < 0; });
        m_list->clear();
        const QIcon icon = style()->standardIcon(m_folders ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
        for (const auto& [shown, path] : names) {
            auto* item = new QListWidgetItem(icon, shown, m_list);
            item->setData(Qt::UserRole, path);
        }
        // A few rows tall: the dialog's own list keeps the room.
        const int rows = std::min<int>(int(names.size()), 4);
        if (rows > 0)
            m_list->setFixedHeight(rows * m_list->sizeHintForRow(0) + 2 * m_list->frameWidth());
        setVisible(rows > 0);
    }

    void TakeChoice()
    {
        if (Chosen().isEmpty())
            return;
        if (m_dialogSelection)
            m_dialogSelection->clearSelection();
        if (auto* edit = m_dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->clear();
        // The dialog judges its button by the names it can see; this one it cannot.
        if (auto* buttons = m_dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
            for (QAbstractButton* button : buttons->buttons()) {
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    button->setEnabled(true);
            }
        }
    }

    QFileDialog& m_dialog;
    const bool m_folders;
    const std::function<void()> m_accept;
    QListWidget* m_list = nullptr;
    QItemSelectionModel* m_dialogSelection = nullptr;
};

// Qt's dialog, which also takes a name of the list under its own.
class TFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void ListNamesQtCannotShow(bool folders)
    {
        m_names = new TNonUtf8Names(*this, folders, [this] { accept(); });
    }
    QStringList Chosen() const { return m_chosen.isEmpty() ? selectedFiles() : m_chosen; }

    void accept() override
    {
        const QStringList chosen = m_names ? m_names->Chosen() : QStringList();
        if (chosen.isEmpty()) {
            QFileDialog::accept();
            return;
        }
        if (!isVisible())
            return;
        m_chosen = chosen;
        QDialog::accept();
    }

private:
    TNonUtf8Names* m_names = nullptr;
    QStringList m_chosen;
};

// The caller's title as text above everything else, as the folder browser shows it: the window
// caption alone lives in a frame that not every desktop draws. Qt's dialog lays itself out on one
// grid, whose rows move down by one.
void PutTitleAbove(QFileDialog& dialog, const QString& title)
{
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid || title.isEmpty())
        return;
    struct Placed
    {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    std::vector<Placed> placed;
    int columns = 1;
    while (grid->count() > 0) {
        Placed p { nullptr, 0, 0, 1, 1 };
        grid->getItemPosition(0, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = grid->takeAt(0);
        columns = std::max(columns, p.column + p.columnSpan);
        placed.push_back(p);
    }
    std::vector<int> stretches;
    for (int row = 0; row < grid->rowCount(); ++row)
        stretches.push_back(grid->rowStretch(row));
    auto* label = new QLabel(title, &dialog);
    label->setObjectName(QStringLiteral("browseTitle"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    grid->addWidget(label, 0, 0, 1, columns);
    for (const Placed& p : placed)
        grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
    grid->setRowStretch(0, 0);
    for (size_t row = 0; row < stretches.size(); ++row)
        grid->setRowStretch(int(row) + 1, stretches[row]);
}

// A size as a Chinese desktop writes it: bytes in words, more in KB, MB, GB and TB of 1024 each
// (Qt writes the SI symbol "kB" for its steps of 1024).
QString ShownFileSize(qint64 bytes)
{
    const QLocale locale = InterfaceLocale();
    if (bytes < 1024)
        return locale.formattedDataSize(bytes, 0, QLocale::DataSizeTraditionalFormat);
    static const char* const kUnits[] = { "KB", "MB", "GB", "TB" };
    double value = double(bytes) / 1024;
    size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    return locale.toString(value, 'f', 2) + u' ' + QLatin1String(kUnits[unit]);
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
        return ShownFileSize(files->size(source));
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
    TFileDialog dialog(parent, caption, folder, filter);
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
        // No folder, or one that is gone: where the folder browser's tree starts, the home
        // folder, never the working folder the program happens to run in.
        if (!NativeIsFolder(folder))
            dialog.setDirectory(QDir::homePath());
        PutTitleAbove(dialog, caption);
        break;
    }
    // A name to save under is typed: the list serves the dialogs that take what is there.
    if (kind == FileDialogKind::Open || kind == FileDialogKind::OpenMany || kind == FileDialogKind::Folder)
        dialog.ListNamesQtCannotShow(kind == FileDialogKind::Folder);
    // Once shown, when the list has its width.
    QTimer::singleShot(0, &dialog, [&dialog] { WidenDetailColumns(dialog); });
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.Chosen();
}
