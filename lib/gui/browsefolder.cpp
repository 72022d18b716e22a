/*
 * Picks a folder in a modal dialog: Execute either takes a scripted answer from
 * ScopedDialogAnswers, or builds the dialog over a lazily read folder model, places it, selects a
 * starting folder, runs it and then destroys it. Every change of the current row passes through
 * selectionChanged, which keeps m_currentPath, the status text, the OK and custom buttons' enabled
 * state and the OnSelectionChanged callback in step. RootFolderPath turns the TSHFolders root into
 * a path, falling back to the home folder. The widget pointers are valid only while the dialog
 * exists; Execute clears them before deleting it.
 */
#include "browsefolder.h"

#include "messagebox.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTreeView>

#include <memory>
#include <vector>

namespace {

constexpr int kDialogWidth = 340;
constexpr int kDialogHeight = 305;
constexpr int kDefaultCustomWidth = 75;
constexpr int kCustomButtonLeft = 12;
constexpr int kCustomButtonTop = 270;
constexpr int kCustomButtonHeight = 23;

// Empty unless the location exists as a directory, so callers can fall back to another folder.
QString StandardFolder(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    return !path.isEmpty() && QFileInfo(path).isDir() ? QDir::cleanPath(path) : QString();
}

QString HomeFolder()
{
    return QDir::cleanPath(QDir::homePath());
}

// Compares against root plus "/", so that "/home/ab" does not count as inside "/home/a". A root of
// "/" contains every absolute path.
bool LiesInside(const QString& path, const QString& root)
{
    if (root == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

} // namespace

// The folder tree of the dialog. A folder's sub-folders are read when it is first opened, all at
// once and in name order, so that a row that is shown stays where it is: a tree that filled
// itself in the background would move its rows under the mouse. Folders that may not be listed or
// entered are shown but never opened (no expander). Rows are named after the links that lead to
// them; broken links are not folders and are not listed.
class TBrowseFolderModel : public QAbstractItemModel
{
public:
    // The tree under root; "/" itself stands as the one top row.
    TBrowseFolderModel(const QString& root, QObject* parent)
        : QAbstractItemModel(parent)
        , m_folderIcon(QApplication::style()->standardIcon(QStyle::SP_DirIcon))
    {
        // m_top is a hidden parent. For "/" it is already read and holds a single "/" row. For any
        // other root, m_top is the root folder itself, left unread, so its sub-folders become the
        // top rows.
        m_top.read = true;
        if (root == QLatin1String("/")) {
            auto slash = std::make_unique<Node>();
            slash->path = root;
            slash->name = root;
            slash->parent = &m_top;
            m_top.children.push_back(std::move(slash));
        } else {
            m_top.path = root;
            m_top.read = false;
            m_topIsRoot = true;
        }
    }

    QString filePath(const QModelIndex& index) const
    {
        const Node* node = nodeOf(index);
        return node ? node->path : QString();
    }

    // The row of a folder inside the root, its parents opened on the way; invalid when it is not
    // in the tree (and for the root folder itself, which has no row unless it is "/").
    QModelIndex indexOf(const QString& cleanPath)
    {
        // Walks the path parts below the root, reading each folder on the way, which may insert
        // rows. Example: root "/home/u" and "/home/u/a/b" give the parts "a" and "b". The caller
        // must pass a path inside the root (SelectPath checks this).
        Node* node = m_topIsRoot ? &m_top : m_top.children.front().get();
        if (node->path == cleanPath)
            return m_topIsRoot ? QModelIndex() : indexOfNode(node);
        const QString base = node->path == QLatin1String("/") ? QString() : node->path;
        const QStringList parts = cleanPath.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString& part : parts) {
            read(node);
            Node* next = nullptr;
            for (const auto& child : node->children)
                if (child->name == part)
                    next = child.get();
            if (!next)
                return {};
            node = next;
        }
        return indexOfNode(node);
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        const Node* node = parent.isValid() ? nodeOf(parent) : &m_top;
        if (!node || column != 0 || row < 0 || row >= int(node->children.size()))
            return {};
        return createIndex(row, 0, node->children[size_t(row)].get());
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        const Node* node = nodeOf(child);
        // Top rows have m_top as their parent, so their parent index is invalid.
        return node && node->parent != &m_top ? indexOfNode(node->parent) : QModelIndex();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        const Node* node = parent.isValid() ? nodeOf(parent) : &m_top;
        return node && parent.column() <= 0 ? int(node->children.size()) : 0;
    }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const Node* node = nodeOf(index);
        if (!node)
            return {};
        if (role == Qt::DisplayRole)
            return node->name;
        if (role == Qt::DecorationRole)
            return m_folderIcon;
        return {};
    }
    bool hasChildren(const QModelIndex& parent = {}) const override
    {
        const Node* node = parent.isValid() ? nodeOf(parent) : &m_top;
        if (!node)
            return false;
        // An unread folder shows an expander whenever it is usable, even if it turns out empty;
        // once read, the expander stays only if it has children.
        return node->read ? !node->children.empty() : TBrowseFolder::IsUsableFolder(node->path);
    }
    bool canFetchMore(const QModelIndex& parent) const override
    {
        const Node* node = parent.isValid() ? nodeOf(parent) : &m_top;
        return node && !node->read && TBrowseFolder::IsUsableFolder(node->path);
    }
    void fetchMore(const QModelIndex& parent) override
    {
        if (Node* node = parent.isValid() ? nodeOf(parent) : &m_top)
            read(node);
    }

private:
    struct Node
    {
        QString path; // as the links on the way name it
        QString name;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        bool read = false;
    };

    Node* nodeOf(const QModelIndex& index) const
    {
        // The model check stops an index of another model from being cast to a Node.
        return index.isValid() && index.model() == this ? static_cast<Node*>(index.internalPointer())
                                                        : nullptr;
    }
    QModelIndex indexOfNode(const Node* node) const
    {
        if (!node || node == &m_top)
            return {};
        // The row is found by scanning the siblings, which is linear in their number.
        const auto& siblings = node->parent->children;
        for (size_t row = 0; row < siblings.size(); ++row)
            if (siblings[row].get() == node)
                return createIndex(int(row), 0, const_cast<Node*>(node));
        return {};
    }

    void read(Node* node)
    {
        if (node->read)
            return;
        // Marked read first, so a folder that is unusable or empty is never read again.
        node->read = true;
        const QModelIndex parentIndex = indexOfNode(node);
        if (!TBrowseFolder::IsUsableFolder(node->path)) {
            // dataChanged makes the view ask hasChildren again, which drops the expander.
            emit dataChanged(parentIndex, parentIndex);
            return;
        }
        // Links to folders are followed and listed under the link's name. Broken links are not
        // directories, so QDir::Dirs leaves them out. Sorting ignores case and follows the locale.
        const QFileInfoList entries = QDir(node->path)
                                          .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot,
                                              QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
        std::vector<std::unique_ptr<Node>> children;
        // An empty base for "/" gives "/bin" rather than "//bin".
        const QString base = node->path == QLatin1String("/") ? QString() : node->path;
        for (const QFileInfo& entry : entries) {
            auto child = std::make_unique<Node>();
            child->name = entry.fileName();
            child->path = base + QLatin1Char('/') + child->name;
            child->parent = node;
            children.push_back(std::move(child));
        }
        if (children.empty()) {
            // The expander goes.
            emit dataChanged(parentIndex, parentIndex);
            return;
        }
        // All children go in with one insert, so rows already shown never move afterwards.
        beginInsertRows(parentIndex, 0, int(children.size()) - 1);
        node->children = std::move(children);
        endInsertRows();
    }

    Node m_top; // the root folder itself, or above "/"
    bool m_topIsRoot = false;
    QIcon m_folderIcon;
};

// foDesktopExpanded and foMyComputer give "/". Other roots map to a standard location, and a
// missing location or an unlisted value gives the home folder.
QString RootFolderPath(TSHFolders root)
{
    QString path;
    switch (root) {
    case foDesktopExpanded:
    case foMyComputer:
        return QStringLiteral("/");
    case foDesktop:
    case foDesktopDirectory:
        path = StandardFolder(QStandardPaths::DesktopLocation);
        break;
    case foPersonal:
        path = StandardFolder(QStandardPaths::DocumentsLocation);
        break;
    case foPrograms:
    case foStartMenu:
    case foStartup:
        path = StandardFolder(QStandardPaths::ApplicationsLocation);
        break;
    case foFonts:
        path = StandardFolder(QStandardPaths::FontsLocation);
        break;
    default:
        break;
    }
    return path.isEmpty() ? HomeFolder() : path;
}

// The first part after the separator becomes the filler, then parts are dropped from index 2 on.
// Example: "/a/b/c/d/e" with limit 8 and filler "..." gives "/.../b/c/d/e" (12), then "/.../c/d/e"
// (10), then "/.../d/e" (8). With three parts left the result may still exceed the limit.
QString ShortenBrowsePath(const QString& path, int limit, QChar separator, const QString& filler)
{
    if (path.size() <= limit)
        return path;
    QStringList parts = path.split(separator);
    QString result = path;
    if (parts.size() > 2) {
        parts[1] = filler;
        result = parts.join(separator);
    }
    while (result.size() > limit && parts.size() > 3) {
        parts.removeAt(2);
        result = parts.join(separator);
    }
    return result;
}

TBrowseFolder::TBrowseFolder(QObject* owner)
    : QObject(owner)
{
}

TBrowseFolder::~TBrowseFolder()
{
    // m_dialog is non-null only while Execute runs.
    delete m_dialog;
}

void TBrowseFolder::SetCustomButtonEnabled(bool enabled)
{
    m_customEnabled = enabled;
    if (m_customButton)
        m_customButton->setEnabled(enabled);
}

void TBrowseFolder::SetCustomButtonCaption(const QString& caption)
{
    m_customCaption = caption;
    if (m_customButton)
        m_customButton->setText(caption);
}

void TBrowseFolder::SetCustomButtonWidth(int width)
{
    // A width of zero or less restores the default of 75.
    m_customWidth = width <= 0 ? kDefaultCustomWidth : width;
    if (m_customButton)
        m_customButton->resize(m_customWidth, kCustomButtonHeight);
}

// Listing a folder needs read permission and entering it needs execute permission; without both,
// the folder can be neither chosen nor opened.
bool TBrowseFolder::IsUsableFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

QWidget* TBrowseFolder::ownerWidget() const
{
    // Preference order: OwnerWindow's window, then the parent widget's window, then the active
    // window, which may be null.
    if (OwnerWindow)
        return OwnerWindow->window();
    if (auto* widget = qobject_cast<QWidget*>(parent()))
        return widget->window();
    return QApplication::activeWindow();
}

bool TBrowseFolder::Execute()
{
    // With scripted answers no dialog is shown. The answered folder is taken as it stands, without
    // the usability check the dialog applies.
    if (ScopedDialogAnswers* answers = ScopedDialogAnswers::Current()) {
        QString folder = Directory;
        if (!answers->answerFolder(Title, folder))
            return false;
        Directory = folder;
        m_currentPath = folder;
        m_displayName = QFileInfo(folder).fileName();
        return true;
    }

    if (m_dialog)
        return false; // already open: one dialog per component
    QWidget* owner = ownerWidget();
    buildDialog(owner);
    initialized(owner);
    const bool accepted = m_dialog->exec() == QDialog::Accepted;
    // Even when accepted, a folder that is no longer usable is not chosen, and Directory keeps its
    // old value.
    const bool chosen = accepted && IsUsableFolder(m_currentPath);
    if (chosen) {
        Directory = m_currentPath;
        m_displayName
            = m_currentPath == QLatin1String("/") ? m_currentPath : QFileInfo(m_currentPath).fileName();
    }
    // The pointers are cleared before the delete, so a selection signal raised while the children
    // are destroyed finds m_dialog null and selectionChanged returns at once.
    QDialog* dialog = m_dialog;
    m_dialog = nullptr;
    m_model = nullptr;
    m_tree = nullptr;
    m_title = nullptr;
    m_status = nullptr;
    m_okButton = nullptr;
    m_cancelButton = nullptr;
    m_customButton = nullptr;
    delete dialog;
    return chosen;
}

void TBrowseFolder::buildDialog(QWidget* owner)
{
    m_dialog = new QDialog(owner);
    m_dialog->setObjectName(QStringLiteral("BrowseFolderDialog"));
    m_dialog->setWindowTitle(QStringLiteral("浏览文件夹"));
    m_dialog->setFixedSize(kDialogWidth, kDialogHeight);

    m_title = new QLabel(m_dialog);
    m_title->setObjectName(QStringLiteral("Title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_title->setText(Title);
    m_title->setGeometry(12, 8, kDialogWidth - 24, 30);

    // The status label is always created but shown only with bfStatusText; without it the tree
    // starts 18 pixels higher.
    const bool statusLine = Flags.testFlag(bfStatusText);
    m_status = new QLabel(m_dialog);
    m_status->setObjectName(QStringLiteral("Status"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setGeometry(12, 40, kDialogWidth - 24, 16);
    m_status->setVisible(statusLine);

    m_rootPath = RootFolderPath(RootFolder);
    m_model = new TBrowseFolderModel(m_rootPath, m_dialog);

    m_tree = new QTreeView(m_dialog);
    m_tree->setObjectName(QStringLiteral("FolderTree"));
    m_tree->setModel(m_model);
    // The root is read now, so the top rows exist before the first paint and before SelectPath.
    m_model->fetchMore(QModelIndex());
    m_tree->header()->hide();
    m_tree->setUniformRowHeights(true);
    const int treeTop = statusLine ? 60 : 42;
    // The tree fills the space down to 8 pixels above the buttons: 270 - 8 - 60 = 202 pixels high
    // with the status line, 220 without it.
    m_tree->setGeometry(12, treeTop, kDialogWidth - 24, kCustomButtonTop - 8 - treeTop);
    // The current index drives selectionChanged, so keyboard moves count as well as clicks.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { selectionChanged(current); });

    m_okButton = new QPushButton(QStringLiteral("确定"), m_dialog);
    m_okButton->setObjectName(QStringLiteral("OkButton"));
    // OK stands left of Cancel: 340 - 12 - 75 - 6 - 75 = 172, and Cancel at 253.
    m_okButton->setGeometry(kDialogWidth - 12 - 75 - 6 - 75, kCustomButtonTop, 75, kCustomButtonHeight);
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, m_dialog, &QDialog::accept);
    m_cancelButton = new QPushButton(QStringLiteral("取消"), m_dialog);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setGeometry(kDialogWidth - 12 - 75, kCustomButtonTop, 75, kCustomButtonHeight);
    connect(m_cancelButton, &QPushButton::clicked, m_dialog, &QDialog::reject);
}

void TBrowseFolder::initialized(QWidget* owner)
{
    // Horizontally centred on the owner, a quarter of its height below its top.
    if (owner) {
        const QRect g = owner->frameGeometry();
        // Example: an owner frame at (100,100) of size 800x600 puts the dialog at x = 100 + (800 -
        // 340) / 2 = 330 and y = 100 + 150 = 250.
        m_dialog->move(g.left() + (g.width() - m_dialog->width()) / 2, g.top() + g.height() / 4);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        m_dialog->move(screen->availableGeometry().center() - m_dialog->rect().center());
    }

    // What stands selected before any selection: the root itself.
    selectionChanged(QModelIndex());
    bool selected = false;
    if (!Directory.isEmpty())
        selected = SelectPath(Directory);
    // Fallbacks in order: the given Directory; for foDesktopExpanded with no Directory, the home
    // folder; for a "/" root, the "/" row.
    if (!selected && RootFolder == foDesktopExpanded && Directory.isEmpty())
        selected = SelectPath(HomeFolder());
    if (!selected && m_rootPath == QLatin1String("/"))
        SelectPath(m_rootPath);

    if (CustomButtonVisible) {
        m_customButton = new QPushButton(m_customCaption, m_dialog);
        m_customButton->setObjectName(QStringLiteral("CustomButton"));
        m_customButton->setGeometry(kCustomButtonLeft, kCustomButtonTop, m_customWidth, kCustomButtonHeight);
        m_customButton->setAutoDefault(false);
        // Made after the start selection, so that with SyncCustomButton its state can follow OK's.
        // Turning auto-default off leaves Enter to OK.
        m_customButton->setEnabled(m_customEnabled && (!SyncCustomButton || m_okButton->isEnabled()));
        m_customButton->setFont(QApplication::font());
        m_customButton->show();
        connect(m_customButton, &QPushButton::clicked, this, [this] { customButtonClicked(); });
    }
    if (OnInitialized)
        OnInitialized(this, m_dialog);
}

bool TBrowseFolder::SelectPath(const QString& path)
{
    if (!m_tree || path.isEmpty())
        return false;
    const QString clean
        = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir(m_rootPath).filePath(path));
    if (!LiesInside(clean, m_rootPath) || !QFileInfo(clean).isDir())
        return false;
    // A root other than "/" has no row, so selecting it clears the current index and reports the
    // root directly.
    if (clean == m_rootPath && m_rootPath != QLatin1String("/")) {
        m_tree->setCurrentIndex(QModelIndex());
        selectionChanged(QModelIndex());
        return true;
    }
    const QModelIndex index = m_model->indexOf(clean);
    // Fails when some folder on the way cannot be listed or the name is not found.
    if (!index.isValid())
        return false;
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    return true;
}

void TBrowseFolder::selectionChanged(const QModelIndex& current)
{
    if (!m_dialog)
        return;
    // An invalid index stands for the root folder.
    m_currentPath = current.isValid() ? QDir::cleanPath(m_model->filePath(current)) : m_rootPath;
    if (ShowPathInStatusArea && m_status)
        m_status->setText(ShortenBrowsePath(m_currentPath));
    setOkEnabled(IsUsableFolder(m_currentPath));
    if (OnSelectionChanged)
        OnSelectionChanged(this, m_dialog, m_currentPath);
}

void TBrowseFolder::setOkEnabled(bool enabled)
{
    if (m_okButton)
        m_okButton->setEnabled(enabled);
    // With SyncCustomButton, the custom button is enabled and disabled together with OK.
    if (SyncCustomButton && m_customButton)
        m_customButton->setEnabled(enabled);
}

void TBrowseFolder::customButtonClicked()
{
    if (OnCustomButtonClick)
        OnCustomButtonClick(this, m_dialog);
}
