#include "browsefolder.h"

#include "messagebox.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeView>

namespace {

constexpr int kDialogWidth = 340;
constexpr int kDialogHeight = 305;
constexpr int kDefaultCustomWidth = 75;
constexpr int kCustomButtonLeft = 12;
constexpr int kCustomButtonTop = 270;
constexpr int kCustomButtonHeight = 23;

QString StandardFolder(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    return !path.isEmpty() && QFileInfo(path).isDir() ? QDir::cleanPath(path) : QString();
}

QString HomeFolder()
{
    return QDir::cleanPath(QDir::homePath());
}

bool LiesInside(const QString& path, const QString& root)
{
    if (root == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// Folders that may not be listed or entered are shown but never opened, so the model never reads
// them and the tree shows no expander for them.
class UsableFolderModel : public QFileSystemModel
{
public:
    using QFileSystemModel::QFileSystemModel;

    bool hasChildren(const QModelIndex& parent) const override
    {
        if (parent.isValid() && !TBrowseFolder::IsUsableFolder(filePath(parent)))
            return false;
        return QFileSystemModel::hasChildren(parent);
    }
    bool canFetchMore(const QModelIndex& parent) const override
    {
        if (parent.isValid() && !TBrowseFolder::IsUsableFolder(filePath(parent)))
            return false;
        return QFileSystemModel::canFetchMore(parent);
    }
};

} // namespace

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
    m_customWidth = width <= 0 ? kDefaultCustomWidth : width;
    if (m_customButton)
        m_customButton->resize(m_customWidth, kCustomButtonHeight);
}

bool TBrowseFolder::IsUsableFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

QWidget* TBrowseFolder::ownerWidget() const
{
    if (OwnerWindow)
        return OwnerWindow->window();
    if (auto* widget = qobject_cast<QWidget*>(parent()))
        return widget->window();
    return QApplication::activeWindow();
}

bool TBrowseFolder::Execute()
{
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
    const bool chosen = accepted && IsUsableFolder(m_currentPath);
    if (chosen) {
        Directory = m_currentPath;
        m_displayName
            = m_currentPath == QLatin1String("/") ? m_currentPath : QFileInfo(m_currentPath).fileName();
    }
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

    const bool statusLine = Flags.testFlag(bfStatusText);
    m_status = new QLabel(m_dialog);
    m_status->setObjectName(QStringLiteral("Status"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setGeometry(12, 40, kDialogWidth - 24, 16);
    m_status->setVisible(statusLine);

    m_model = new UsableFolderModel(m_dialog);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setReadOnly(true);
    m_rootPath = RootFolderPath(RootFolder);
    m_model->setRootPath(m_rootPath);

    m_tree = new QTreeView(m_dialog);
    m_tree->setObjectName(QStringLiteral("FolderTree"));
    m_tree->setModel(m_model);
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->header()->hide();
    m_tree->setUniformRowHeights(true);
    if (m_rootPath != QLatin1String("/"))
        m_tree->setRootIndex(m_model->index(m_rootPath));
    const int treeTop = statusLine ? 60 : 42;
    m_tree->setGeometry(12, treeTop, kDialogWidth - 24, kCustomButtonTop - 8 - treeTop);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { selectionChanged(current); });

    m_okButton = new QPushButton(QStringLiteral("确定"), m_dialog);
    m_okButton->setObjectName(QStringLiteral("OkButton"));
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
        m_dialog->move(g.left() + (g.width() - m_dialog->width()) / 2, g.top() + g.height() / 4);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        m_dialog->move(screen->availableGeometry().center() - m_dialog->rect().center());
    }

    // What stands selected before any selection: the root itself.
    selectionChanged(QModelIndex());
    bool selected = false;
    if (!Directory.isEmpty())
        selected = SelectPath(Directory);
    if (!selected && RootFolder == foDesktopExpanded && Directory.isEmpty())
        selected = SelectPath(HomeFolder());
    if (!selected && m_rootPath == QLatin1String("/"))
        SelectPath(m_rootPath);

    if (CustomButtonVisible) {
        m_customButton = new QPushButton(m_customCaption, m_dialog);
        m_customButton->setObjectName(QStringLiteral("CustomButton"));
        m_customButton->setGeometry(kCustomButtonLeft, kCustomButtonTop, m_customWidth, kCustomButtonHeight);
        m_customButton->setAutoDefault(false);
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
    if (clean == m_rootPath && m_rootPath != QLatin1String("/")) {
        m_tree->setCurrentIndex(QModelIndex());
        selectionChanged(QModelIndex());
        return true;
    }
    const QModelIndex index = m_model->index(clean);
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
    if (SyncCustomButton && m_customButton)
        m_customButton->setEnabled(enabled);
}

void TBrowseFolder::customButtonClicked()
{
    if (OnCustomButtonClick)
        OnCustomButtonClick(this, m_dialog);
}
