/*
 * Presents a Qt item model with two top-level rows: row 0 holds recently read books and row 1 the
 * bookshelf folder tree. Every ShelfNode is owned by a unique_ptr in its parent's children and is
 * read lazily: fetchMore calls ReadBranch, which scans the disk while pumping events through
 * ShelfUi. m_busy keeps a second read from starting during that pump. Folder operations run a
 * shelffolderops step, show its outcome through Report, and change nodes only after it succeeds.
 * The recent branch is kept in step with the settings list through EditRecentFiles and
 * FollowRecentList, and m_recentLoaded records whether it was read. Sorting reorders only the
 * shelf branch.
 */
#include "shelfmodel.h"

#include "ansistring.h"
#include "filenames.h"
#include "gbkscan.h"
#include "pagekinds.h"
#include "settings.h"
#include "shelffolderops.h"
#include "shelfrecent.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLocale>
#include <QSize>

#include <algorithm>

namespace {

// One column for each Col value: title, category, author, maker, make date, pages, last read and
// file name.
constexpr int kColumnCount = 8;
// The byte budget given to AnsiCut for a folder's title.
constexpr qsizetype kFolderTitleBytes = 80;

QString WithoutTrailingSlash(const QString& path)
{
    // "/a/b/" becomes "/a/b"; a lone "/" is kept.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        return path.left(path.size() - 1);
    return path;
}

// Case-blind for ASCII letters only; every other byte compares exactly.
int CompareText(const AnsiString& a, const AnsiString& b)
{
    // Both sides are lowered and then compared byte by byte, giving -1, 0 or 1.
    const AnsiString la = AnsiLowerCase(a);
    const AnsiString lb = AnsiLowerCase(b);
    return la < lb ? -1 : (lb < la ? 1 : 0);
}

int CompareDates(const QDateTime& a, const QDateTime& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

QString ShortDate(const QDateTime& time)
{
    // An invalid date gives an empty cell.
    if (!time.isValid())
        return {};
    return QLocale().toString(time.date(), QLocale::ShortFormat);
}

AnsiString CategoryName(const TDBReco& reco)
{
    // An index at or beyond kBookCategoryCount shows no category.
    return reco.CategoryIndex < kBookCategoryCount ? BookCategoryName(reco.CategoryIndex) : AnsiString();
}

} // namespace

bool IsBookFileName(const QString& name)
{
    // The test ignores case: "A.PFQ" counts as a book.
    return name.endsWith(QLatin1String(".lhh"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".pfq"), Qt::CaseInsensitive);
}

AnsiString FolderTitle(const QString& name)
{
    return AnsiCut(ToAnsi(DisplayPath(name)), kFolderTitleBytes);
}

ShelfModel::ShelfModel(ShelfUi& ui, QObject* parent)
    : QAbstractItemModel(parent)
    , m_ui(ui)
    , m_recent(std::make_unique<ShelfNode>())
    , m_shelf(std::make_unique<ShelfNode>())
{
    // Both roots show an expand arrow before anything is read. The shelf root is also a folder,
    // which gives it folder flags, the folder font and drops.
    m_recent->expandable = true;
    m_shelf->expandable = true;
    m_shelf->isFolder = true;
    TakeShelfRoot();
}

void ShelfModel::TakeShelfRoot()
{
    // The shelf root is recorded once, without its trailing "/", in the list of delete-folder
    // roots: "/home/u/books/" is stored as "/home/u/books".
    m_shelf->reco.Path = ShelfRootFolder();
    if (!m_shelf->reco.Path.isEmpty()) {
        QStringList roots = DeleteFolderRoots();
        const QString root = WithoutTrailingSlash(m_shelf->reco.Path);
        if (!roots.contains(root)) {
            roots << root;
            SetDeleteFolderRoots(roots);
        }
    }
}

bool ShelfModel::ReadShelfRoot()
{
    // Refused while a branch is being read, because its nodes would be cleared under the scan.
    if (m_busy)
        return false;
    TakeShelfRoot();
    ResetBranch(m_shelf.get());
    ReadBranch(ShelfRootIndex());
    return true;
}

ShelfModel::~ShelfModel() = default;

QString ShelfModel::ShelfRootFolder()
{
    // The setting is used only when it names an existing directory; otherwise the default folder
    // is used, and the result is empty when there is none.
    const QString setting = FromAnsi(TavioSet.MyBookFolder);
    if (!setting.isEmpty() && QFileInfo(setting).isDir())
        return AddTrailingBackslash(setting);
    const QString fallback = GetDefaultBookFolder();
    return fallback.isEmpty() ? QString() : AddTrailingBackslash(fallback);
}

ShelfNode* ShelfModel::Root(int row) const
{
    return row == 0 ? m_recent.get() : (row == 1 ? m_shelf.get() : nullptr);
}

bool ShelfModel::IsTopLevel(const ShelfNode* node) const
{
    return node == m_recent.get() || node == m_shelf.get();
}

bool ShelfModel::IsInRecent(const ShelfNode* node) const
{
    return node && node->parent == m_recent.get();
}

ShelfNode* ShelfModel::Node(const QModelIndex& index) const
{
    // Every valid index carries its ShelfNode as its internal pointer.
    return index.isValid() ? static_cast<ShelfNode*>(index.internalPointer()) : nullptr;
}

QModelIndex ShelfModel::IndexOf(const ShelfNode* node, int column) const
{
    if (!node)
        return {};
    if (node == m_recent.get())
        return createIndex(0, column, m_recent.get());
    if (node == m_shelf.get())
        return createIndex(1, column, m_shelf.get());
    // Non-root nodes always have a parent. The row is found by a linear search of the siblings,
    // and a node that is not found gives an invalid index.
    const auto& siblings = node->parent->children;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == node)
            return createIndex(int(i), column, const_cast<ShelfNode*>(node));
    }
    return {};
}

QModelIndex ShelfModel::RecentRootIndex() const
{
    return IndexOf(m_recent.get());
}

QModelIndex ShelfModel::ShelfRootIndex() const
{
    return IndexOf(m_shelf.get());
}

QModelIndex ShelfModel::index(int row, int column, const QModelIndex& parent) const
{
    // A column outside the eight gives an invalid index.
    if (row < 0 || column < 0 || column >= kColumnCount)
        return {};
    if (!parent.isValid()) {
        ShelfNode* root = Root(row);
        return root ? createIndex(row, column, root) : QModelIndex();
    }
    ShelfNode* node = Node(parent);
    // A row past the end of the children gives an invalid index.
    if (size_t(row) >= node->children.size())
        return {};
    return createIndex(row, column, node->children[size_t(row)].get());
}

QModelIndex ShelfModel::parent(const QModelIndex& child) const
{
    const ShelfNode* node = Node(child);
    if (!node || !node->parent)
        return {};
    return IndexOf(node->parent);
}

int ShelfModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return 2;
    // Only column 0 has children, as tree views expect.
    if (parent.column() != 0)
        return 0;
    return int(Node(parent)->children.size());
}

int ShelfModel::columnCount(const QModelIndex&) const
{
    return kColumnCount;
}

bool ShelfModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return true;
    const ShelfNode* node = Node(parent);
    // Before reading, the expandable flag answers; after reading, the real children do, so a
    // folder found empty loses its arrow.
    return node->read ? !node->children.empty() : node->expandable;
}

bool ShelfModel::canFetchMore(const QModelIndex& parent) const
{
    const ShelfNode* node = Node(parent);
    // Only unread roots and folders can fetch; books never can.
    return node && !node->read && (IsTopLevel(node) || node->isFolder);
}

void ShelfModel::fetchMore(const QModelIndex& parent)
{
    ReadBranch(parent);
}

ShelfNodeKind ShelfModel::KindOf(const ShelfNode* node) const
{
    if (!node)
        return ShelfNodeKind::None;
    if (node == m_recent.get())
        return ShelfNodeKind::RecentRoot;
    if (node == m_shelf.get())
        return ShelfNodeKind::ShelfRoot;
    if (IsInRecent(node))
        return ShelfNodeKind::RecentEntry;
    // The kind is taken from the disk at the time of the call, so a node whose path has vanished
    // gives None, which PruneIfGone relies on.
    switch (NativeFileKind(node->reco.Path)) {
    case NativeKind::Folder:
        return ShelfNodeKind::Folder;
    case NativeKind::File:
        return ShelfNodeKind::ShelfBook;
    default:
        return ShelfNodeKind::None;
    }
}

ShelfNodeKind ShelfModel::Kind(const QModelIndex& index) const
{
    return KindOf(Node(index));
}

ShelfActionState ShelfModel::ActionState(const QModelIndex& focused) const
{
    ShelfActionState s;
    const ShelfNodeKind kind = Kind(focused);
    // The shelf root counts as a folder here but cannot be removed or renamed. On a book,
    // newFolder is offered even while busy.
    const bool folder = kind == ShelfNodeKind::Folder || kind == ShelfNodeKind::ShelfRoot;
    const bool book = kind == ShelfNodeKind::ShelfBook;
    s.remove = kind == ShelfNodeKind::Folder || book;
    s.goFolder = kind != ShelfNodeKind::None && kind != ShelfNodeKind::RecentRoot;
    s.refresh = folder || book;
    s.rename = kind == ShelfNodeKind::Folder;
    s.newFolder = (folder && !m_busy) || book;
    s.openBook = book || kind == ShelfNodeKind::RecentEntry;
    s.move = book;
    s.clearRecentVisible = kind == ShelfNodeKind::RecentRoot || kind == ShelfNodeKind::RecentEntry;
    return s;
}

QString ShelfModel::ColumnText(const ShelfNode* node, int column) const
{
    if (node == m_recent.get())
        return column == ColTitle ? U("最近阅读") : QString();
    if (node == m_shelf.get())
        return column == ColTitle ? U("我的书柜") : QString();
    const TDBReco& r = node->reco;
    // A folder shows its title in brackets in the title column and nothing in the other columns.
    if (node->isFolder)
        return column == ColTitle ? QLatin1Char('[') + FromAnsi(r.Title) + QLatin1Char(']') : QString();
    switch (column) {
    case ColTitle:
        return FromAnsi(r.Title);
    case ColCategory:
        return FromAnsi(CategoryName(r));
    case ColAuthor:
        return FromAnsi(r.Writer);
    case ColMaker:
        return FromAnsi(r.Maker);
    case ColMakeDate:
        return ShortDate(r.MakeTime);
    case ColPages:
        return QString::number(r.PageCount);
    case ColLastRead:
        return ShortDate(r.LastReadTime);
    case ColFileName:
        return DisplayPath(r.Path);
    default:
        return {};
    }
}

QVariant ShelfModel::data(const QModelIndex& index, int role) const
{
    const ShelfNode* node = Node(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return ColumnText(node, index.column());
    case Qt::EditRole:
        // Editing a folder starts from its real file name, not from the cut title in brackets.
        if (node->isFolder && index.column() == ColTitle)
            return DisplayPath(QFileInfo(WithoutTrailingSlash(node->reco.Path)).fileName());
        return ColumnText(node, index.column());
    case Qt::FontRole:
        if (node->isFolder) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == ColPages)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    case Qt::SizeHintRole:
        return QSize(-1, RowHeight);
    case ImageIndexRole:
        // The recent root is tested first because it is not a folder. The shelf root takes the
        // folder image because it is a folder.
        if (node == m_recent.get())
            return 3;
        if (node->isFolder)
            return 1;
        return IsInRecent(node) ? 19 : 0;
    case PathRole:
        return node->reco.Path;
    default:
        return {};
    }
}

bool ShelfModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the title column can be edited; the edit succeeds only when RenameFolder renames the
    // folder on disk.
    if (role != Qt::EditRole || index.column() != ColTitle)
        return false;
    return RenameFolder(index, value.toString());
}

QVariant ShelfModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return FromAnsi(BookshelfColumnCaption(section));
    return {};
}

Qt::ItemFlags ShelfModel::flags(const QModelIndex& index) const
{
    const ShelfNode* node = Node(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Every folder accepts drops, and every folder except the shelf root can be renamed in its
    // title column. Only shelf books can be dragged; recent entries cannot.
    if (node->isFolder) {
        f |= Qt::ItemIsDropEnabled;
        if (node != m_shelf.get() && index.column() == ColTitle)
            f |= Qt::ItemIsEditable;
    } else if (!IsTopLevel(node) && !IsInRecent(node)) {
        f |= Qt::ItemIsDragEnabled;
    }
    return f;
}

void ShelfModel::InitNode(ShelfNode& node) const
{
    // A folder is expandable only if a scan finds a sub-folder or book in it, so reading a folder
    // also scans each of its sub-folders once.
    node.expandable = node.isFolder && FolderHasShelfEntries(node.reco.Path);
}

std::vector<std::unique_ptr<ShelfNode>> ShelfModel::ScanFolder(const QString& folder)
{
    std::vector<std::unique_ptr<ShelfNode>> found;
    // Each entry shows its path in the status line and pumps events. Folder nodes take a trailing
    // "/". Non-book files are skipped, and a book is kept only when ReadBookInfo succeeds.
    const QString searching = U("检索书籍，稍候... ");
    for (const NativeEntry& entry : ShelfEntries(folder)) {
        if (entry.kind == NativeKind::Folder) {
            auto node = std::make_unique<ShelfNode>();
            node->reco.Path = AddTrailingBackslash(folder) + entry.name + QLatin1Char('/');
            m_ui.ShowStatus(searching + DisplayPath(node->reco.Path));
            node->reco.Title = FolderTitle(entry.name);
            node->isFolder = true;
            InitNode(*node);
            found.push_back(std::move(node));
        } else if (entry.kind == NativeKind::File && IsBookFileName(entry.name)) {
            auto node = std::make_unique<ShelfNode>();
            node->reco.Path = AddTrailingBackslash(folder) + entry.name;
            m_ui.ShowStatus(searching + DisplayPath(node->reco.Path));
            if (ReadBookInfo(node->reco))
                found.push_back(std::move(node));
        }
        m_ui.Pump();
    }
    return found;
}

std::vector<std::unique_ptr<ShelfNode>> ShelfModel::ScanRecent()
{
    std::vector<std::unique_ptr<ShelfNode>> found;
    // Recent books keep the stored order; those whose summary cannot be read are left out.
    for (const QString& path : StoredRecentBooks()) {
        auto node = std::make_unique<ShelfNode>();
        node->reco.Path = path;
        if (ReadBookInfo(node->reco))
            found.push_back(std::move(node));
    }
    return found;
}

void ShelfModel::ReadBranch(const QModelIndex& index)
{
    ShelfNode* node = Node(index);
    if (!node || node->read || !(IsTopLevel(node) || node->isFolder))
        return;
    // A folder expanded while another branch is read stays empty until it is refreshed; the
    // recent branch, which has no refresh, is read at its next expansion.
    if (m_busy) {
        // Refresh and Reset clear the read flag again.
        node->read = node != m_recent.get();
        return;
    }
    node->read = true;
    m_busy = true;
    m_ui.BranchReadStarted();
    m_ui.ShowStatus(U("检索书籍，稍候..."));
    m_ui.Pump();
    // The scan pumps events, which may re-enter the model; m_busy, set above, keeps other reads
    // and refreshes out.
    std::vector<std::unique_ptr<ShelfNode>> children
        = node == m_recent.get() ? ScanRecent() : ScanFolder(node->reco.Path);
    if (node == m_recent.get())
        m_recentLoaded = true;
    // The pump may have let the index go stale; the node itself cannot go while we are busy.
    const QModelIndex parentIndex = IndexOf(node);
    if (!children.empty()) {
        for (auto& child : children)
            child->parent = node;
        beginInsertRows(parentIndex, 0, int(children.size()) - 1);
        node->children = std::move(children);
        // The shelf children are sorted before endInsertRows, so views see only the sorted order.
        // The recent branch keeps its stored order.
        if (node != m_recent.get())
            SortChildren(*node);
        endInsertRows();
    } else {
        // The expand button goes.
        emit dataChanged(parentIndex, parentIndex);
    }
    m_ui.ShowStatus(QString());
    m_ui.BranchRead();
    // Busy is cleared last, after the UI has been told that the read ended.
    m_busy = false;
}

void ShelfModel::RemoveNode(ShelfNode* node)
{
    // The roots are never removed. The node is destroyed by erase, so the caller's pointer is
    // dangling afterwards.
    if (!node || IsTopLevel(node))
        return;
    const QModelIndex index = IndexOf(node);
    ShelfNode* parentNode = node->parent;
    beginRemoveRows(IndexOf(parentNode), index.row(), index.row());
    parentNode->children.erase(parentNode->children.begin() + index.row());
    endRemoveRows();
}

void ShelfModel::ResetBranch(ShelfNode* node)
{
    if (!node->children.empty()) {
        beginRemoveRows(IndexOf(node), 0, int(node->children.size()) - 1);
        node->children.clear();
        endRemoveRows();
    }
    // Unread and expandable again: the arrow shows, and the next expansion or ReadBranch scans the
    // disk anew.
    node->read = false;
    node->expandable = true;
    const QModelIndex index = IndexOf(node);
    emit dataChanged(index, index);
}

QModelIndex ShelfModel::Refresh(const QModelIndex& focused)
{
    if (m_busy)
        return {};
    const ShelfNodeKind kind = Kind(focused);
    ShelfNode* target = nullptr;
    // A book refreshes the folder that holds it. The recent branch and its entries have no
    // refresh.
    if (kind == ShelfNodeKind::Folder || kind == ShelfNodeKind::ShelfRoot)
        target = Node(focused);
    else if (kind == ShelfNodeKind::ShelfBook)
        target = Node(focused)->parent;
    if (!target)
        return {};
    ResetBranch(target);
    const QModelIndex index = IndexOf(target);
    ReadBranch(index);
    return index;
}

bool ShelfModel::LessThan(const ShelfNode* a, const ShelfNode* b) const
{
    // Folders always come before books in ascending order and after them in descending order,
    // because the same r is flipped. Folders among themselves always sort by title.
    const bool aBook = !a->isFolder;
    const bool bBook = !b->isFolder;
    int r = 0;
    if (aBook && bBook) {
        switch (m_sortColumn) {
        case ColCategory:
            r = CompareText(CategoryName(a->reco), CategoryName(b->reco));
            break;
        case ColAuthor:
            r = CompareText(a->reco.Writer, b->reco.Writer);
            break;
        case ColMaker:
            r = CompareText(a->reco.Maker, b->reco.Maker);
            break;
        case ColMakeDate:
            // The arguments are swapped so that ascending order puts the newest book first.
            r = CompareDates(b->reco.MakeTime, a->reco.MakeTime);
            break;
        case ColPages:
            r = a->reco.PageCount < b->reco.PageCount ? -1 : (a->reco.PageCount > b->reco.PageCount ? 1 : 0);
            break;
        case ColLastRead:
            r = CompareDates(b->reco.LastReadTime, a->reco.LastReadTime);
            break;
        case ColFileName:
            r = QString::compare(a->reco.Path, b->reco.Path, Qt::CaseInsensitive);
            break;
        default:
            r = CompareText(a->reco.Title, b->reco.Title);
            break;
        }
    } else if (!aBook && !bBook) {
        r = CompareText(a->reco.Title, b->reco.Title);
    } else {
        r = aBook ? 1 : -1;
    }
    return m_sortOrder == Qt::AscendingOrder ? r < 0 : r > 0;
}

void ShelfModel::SortChildren(ShelfNode& node)
{
    // stable_sort keeps the scan order among equal items. The sort recurses into every read
    // branch.
    std::stable_sort(node.children.begin(), node.children.end(),
        [this](const std::unique_ptr<ShelfNode>& a, const std::unique_ptr<ShelfNode>& b) {
            return LessThan(a.get(), b.get());
        });
    for (auto& child : node.children)
        SortChildren(*child);
}

void ShelfModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= kColumnCount)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    emit layoutAboutToBeChanged();
    // Persistent indexes are mapped to their nodes' new rows by pointer, since IndexOf searches
    // the rows again after sorting.
    const QModelIndexList before = persistentIndexList();
    // The recent branch keeps its most-recent-first order: the settings are copied from it.
    SortChildren(*m_shelf);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after << IndexOf(Node(old), old.column());
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void ShelfModel::SyncRecentSettings()
{
    // A branch never read holds nothing of the list: what the settings file has stays, entries
    // the reader wrote while the shell ran among them.
    if (!m_recentLoaded) {
        // Not loaded: the settings are read back, so the list in memory matches the file.
        LoadRecentFiles();
        return;
    }
    EditRecentFiles([this](std::vector<AnsiString>& list) { list = FollowRecentList(list, QString()); });
}

void ShelfModel::SaveRecent()
{
    // The list is brought up to date before the common group is saved.
    SyncRecentSettings();
    SaveSettings(kGroupCommon);
}

void ShelfModel::LoadRecentBranch()
{
    // A branch that is already read keeps its rows; FollowRecentList keeps them up to date from
    // then on.
    if (m_recentLoaded)
        return;
    if (!m_busy) {
        ReadBranch(RecentRootIndex());
        return;
    }
    // While a folder is read (a reader reports a book from inside its pump): the list is read
    // here, without the pump, before anything is put first.
    std::vector<std::unique_ptr<ShelfNode>> children = ScanRecent();
    m_recent->read = m_recentLoaded = true;
    if (children.empty())
        return;
    for (auto& child : children)
        child->parent = m_recent.get();
    beginInsertRows(RecentRootIndex(), 0, int(children.size()) - 1);
    m_recent->children = std::move(children);
    endInsertRows();
}

void ShelfModel::AddRecentBook(const QString& path)
{
    // The list is GBK text in the settings file: a path GBK cannot write would name another file.
    if (path.isEmpty() || !HasAnsiForm(path))
        return;
    // The branch is read first, so FollowRecentList edits rows that the views already show.
    LoadRecentBranch();
    EditRecentFiles([this, &path](std::vector<AnsiString>& list) { list = FollowRecentList(list, path); });
}

// Rebuilds the rows in place to match the stored list, with first put at the front and duplicates
// dropped. For example, rows [A,B,C], stored [B,D,A] and first C give paths [C,B,D,A]. C moves
// from row 2 to 0, giving [C,A,B]; B moves to row 1, giving [C,B,A]; D is inserted at row 2; A is
// already at row 3.
std::vector<AnsiString> ShelfModel::FollowRecentList(
    const std::vector<AnsiString>& stored, const QString& first)
{
    // The list as the file holds it now, the book put first: books a reader or another shell
    // added since this branch was read are listed too, newest first.
    QStringList paths;
    if (!first.isEmpty())
        paths << first;
    for (const AnsiString& entry : stored) {
        const QString path = FromAnsi(entry);
        if (!path.isEmpty() && !paths.contains(path))
            paths << path;
    }
    auto& entries = m_recent->children;
    const QModelIndex root = RecentRootIndex();
    int row = 0;
    for (const QString& path : std::as_const(paths)) {
        if (row == kRecentFileCount)
            break;
        // Rows before row are already placed, so the search starts at row.
        const auto same = std::find_if(entries.begin() + row, entries.end(),
            [&](const std::unique_ptr<ShelfNode>& n) { return n->reco.Path == path; });
        if (same != entries.end()) {
            const int at = int(same - entries.begin());
            if (at > row) {
                // The destination row is above the source, which is the form beginMoveRows accepts
                // for moving a row up.
                beginMoveRows(root, at, at, root, row);
                std::rotate(entries.begin() + row, same, same + 1);
                endMoveRows();
            }
            ++row;
            continue;
        }
        auto node = std::make_unique<ShelfNode>();
        node->reco.Path = path;
        node->parent = m_recent.get();
        // A path the branch does not show is listed as reading the branch lists it; the book
        // being opened is listed whatever its summary says.
        if (!ReadBookInfo(node->reco) && path != first)
            continue;
        beginInsertRows(root, row, row);
        entries.insert(entries.begin() + row, std::move(node));
        endInsertRows();
        ++row;
    }
    // What the list no longer holds (and what it could not show) goes, eight at most stay.
    if (int(entries.size()) > row) {
        beginRemoveRows(root, row, int(entries.size()) - 1);
        entries.resize(size_t(row));
        endRemoveRows();
    }
    // The returned list, read from the final rows, replaces the stored one.
    std::vector<AnsiString> list;
    for (const auto& entry : entries)
        list.push_back(ToAnsi(entry->reco.Path));
    return list;
}

void ShelfModel::FollowRecentPaths(const std::function<QString(const QString&)>& newPathOf)
{
    // A path GBK cannot write would name another file in the list: such an entry goes.
    const auto gone = [&](const QString& path) {
        const QString moved = newPathOf(path);
        return !moved.isEmpty() && !HasAnsiForm(moved);
    };
    auto& entries = m_recent->children;
    // The loop walks backwards, so a RemoveNode does not shift rows not yet visited.
    for (int row = int(entries.size()) - 1; row >= 0; --row) {
        ShelfNode* entry = entries[size_t(row)].get();
        const QString moved = newPathOf(entry->reco.Path);
        if (moved.isEmpty())
            continue;
        if (gone(entry->reco.Path)) {
            RemoveNode(entry);
            continue;
        }
        entry->reco.Path = moved;
        emit dataChanged(IndexOf(entry, 0), IndexOf(entry, kColumnCount - 1));
    }
    // The list of the settings file too, read or not: else the next copy would drop the entry.
    EditRecentFiles([&](std::vector<AnsiString>& list) {
        std::vector<AnsiString> followed;
        for (const AnsiString& stored : list) {
            const QString path = FromAnsi(stored);
            const QString moved = newPathOf(path);
            // Entries that do not change keep their stored bytes, without being converted again.
            if (moved.isEmpty())
                followed.push_back(stored);
            else if (!gone(path))
                followed.push_back(ToAnsi(moved));
        }
        list = std::move(followed);
    });
}

void ShelfModel::ClearRecent()
{
    auto& entries = m_recent->children;
    if (!entries.empty()) {
        beginRemoveRows(RecentRootIndex(), 0, int(entries.size()) - 1);
        entries.clear();
        endRemoveRows();
    }
    EditRecentFiles([](std::vector<AnsiString>& list) { list.clear(); });
    // The emptied list is the branch now, read or not.
    m_recent->read = m_recentLoaded = true;
    m_ui.Information(U("最近的阅读记录已被清除。"));
}

QString ShelfModel::FolderOf(const QModelIndex& index) const
{
    const ShelfNode* node = Node(index);
    if (!node || node == m_recent.get())
        return {};
    // A folder gives itself and a book gives its folder ("/s/a/b.pfq" gives "/s/a/"). A path that
    // is not an existing folder gives an empty string, and so does the recent root.
    const QString path = WithoutTrailingSlash(node->reco.Path);
    const QString folder = NativeIsFolder(path) ? path : FolderOfPath(path);
    return NativeIsFolder(folder) ? AddTrailingBackslash(folder) : QString();
}

bool ShelfModel::InsideShelf(const QString& path) const
{
    const QString root = m_shelf->reco.Path;
    if (root.isEmpty())
        return false;
    // cleanPath makes "/s/" equal to the root "/s"; anything else must lie inside the root folder.
    // With no root, nothing is inside.
    return QDir::cleanPath(path) == QDir::cleanPath(root) || IsPathInsideFolder(root, path);
}

QModelIndex ShelfModel::NewFolder(const QModelIndex& focused)
{
    const ShelfNodeKind kind = Kind(focused);
    ShelfNode* target = nullptr;
    if (kind == ShelfNodeKind::Folder || kind == ShelfNodeKind::ShelfRoot)
        target = Node(focused);
    else if (kind == ShelfNodeKind::ShelfBook)
        target = Node(focused)->parent;
    if (!target || !InsideShelf(target->reco.Path))
        return {};
    // The branch is read before the folder is made. If it were still unread, the later read would
    // list the new folder a second time beside the row appended below.
    if (!target->read)
        ReadBranch(IndexOf(target));

    const QString name = m_ui.AskName(U("请输入书柜名称"));
    // A null name means the dialog was cancelled; an empty but non-null name goes on to
    // MakeShelfFolder, which warns.
    if (name.isNull())
        return {};
    const ShelfDiskStep made = MakeShelfFolder(target->reco.Path, name);
    if (!Report(made))
        return {};
    auto node = std::make_unique<ShelfNode>();
    node->reco.Path = made.path;
    node->reco.Title = FolderTitle(name);
    node->isFolder = true;
    node->read = true; // a new folder is empty: reading it would find nothing
    node->parent = target;
    ShelfNode* added = node.get();
    // The new folder is appended at the end rather than sorted into place.
    const int row = int(target->children.size());
    beginInsertRows(IndexOf(target), row, row);
    target->children.push_back(std::move(node));
    endInsertRows();
    return IndexOf(added);
}

namespace {

// Every descendant already read whose path starts with the old folder path gets the new one;
// only branches whose own path changed are descended into.
void ReplacePathPrefix(ShelfNode& node, const QString& oldPrefix, const QString& newPrefix)
{
    for (auto& child : node.children) {
        // Only children whose path changed are descended into.
        if (child->reco.Path.startsWith(oldPrefix)) {
            child->reco.Path = newPrefix + child->reco.Path.mid(oldPrefix.size());
            ReplacePathPrefix(*child, oldPrefix, newPrefix);
        }
    }
}

} // namespace

bool ShelfModel::RenameFolder(const QModelIndex& index, const QString& newName)
{
    if (Kind(index) != ShelfNodeKind::Folder)
        return false;
    ShelfNode* node = Node(index);
    // The trailing "/" is removed, as RenameShelfFolder requires.
    const QString oldPath = WithoutTrailingSlash(node->reco.Path);
    if (!InsideShelf(oldPath))
        return false;
    // Accepting the editor unchanged is no rename.
    if (IsValidFileName(newName) && DisplayPath(QFileInfo(oldPath).fileName()) == newName)
        return false;
    m_ui.ReleaseBooks();
    const ShelfDiskStep renamed = RenameShelfFolder(oldPath, newName);
    if (!Report(renamed))
        return false;
    // The prefix ends in "/", so renaming "/s/ab" leaves "/s/abc/x.pfq" alone.
    const QString oldPrefix = oldPath + QLatin1Char('/');
    const QString newPrefix = renamed.path;
    node->reco.Path = newPrefix;
    node->reco.Title = FolderTitle(newName);
    ReplacePathPrefix(*node, oldPrefix, newPrefix);
    FollowRecentPaths([&](const QString& path) {
        return path.startsWith(oldPrefix) ? newPrefix + path.mid(oldPrefix.size()) : QString();
    });
    emit dataChanged(IndexOf(node, 0), IndexOf(node, kColumnCount - 1));
    if (!node->children.empty()) {
        // Paths of the whole branch may have changed: let the views repaint it.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
    return true;
}

bool ShelfModel::Delete(const QModelIndex& index)
{
    m_ui.ReleaseBooks();
    const ShelfNodeKind kind = Kind(index);
    ShelfNode* node = Node(index);
    if (kind == ShelfNodeKind::Folder) {
        const QString path = WithoutTrailingSlash(node->reco.Path);
        if (!InsideShelf(path))
            return false;
        // hasChildren is also true for an unread folder that is still expandable, so such a folder
        // is refused too.
        if (!Report(CheckShelfFolderDeletable(path, hasChildren(index))))
            return false;
        // Order: check, ask, delete on disk, and only then drop the node.
        if (!m_ui.Question(U("真的要删除 [") + FromAnsi(node->reco.Title) + U("] 这个书柜吗？")))
            return false;
        if (!Report(DeleteShelfFolder(path)))
            return false;
        RemoveNode(node);
        return true;
    }
    if (kind == ShelfNodeKind::ShelfBook) {
        const QString path = node->reco.Path;
        if (!InsideShelf(path))
            return false;
        if (!Report(CheckShelfBookDeletable(path)))
            return false;
        if (!m_ui.Question(U("真的要删除《") + FromAnsi(node->reco.Title) + U("》这本书吗？")))
            return false;
        if (!Report(DeleteShelfBook(path)))
            return false;
        RemoveNode(node);
        return true;
    }
    return false;
}

bool ShelfModel::Report(const ShelfDiskStep& step)
{
    if (step.outcome == ShelfDiskStep::Warning)
        m_ui.Warning(step.message);
    else if (step.outcome == ShelfDiskStep::Error)
        m_ui.Error(step.message);
    // Warnings and errors show their message box; true only for Done.
    return step.ok();
}

bool ShelfModel::CanDropOn(const QModelIndex& target) const
{
    const ShelfNodeKind kind = Kind(target);
    // Only folders inside the shelf root accept a drop, the root itself included.
    return (kind == ShelfNodeKind::Folder || kind == ShelfNodeKind::ShelfRoot)
        && InsideShelf(Node(target)->reco.Path);
}

QModelIndex ShelfModel::MoveBookNode(const QModelIndex& book, const QModelIndex& target)
{
    if (Kind(book) != ShelfNodeKind::ShelfBook || !CanDropOn(target))
        return {};
    ShelfNode* node = Node(book);
    ShelfNode* folder = Node(target);
    const QString source = node->reco.Path;
    if (!InsideShelf(source))
        return {};
    m_ui.ReleaseBooks();
    const ShelfDiskStep moved = MoveShelfBook(source, folder->reco.Path);
    if (!Report(moved))
        return {};
    node->reco.Path = moved.path;
    // Recent entries that named the old path follow the book to its new one.
    FollowRecentPaths([&](const QString& path) { return path == source ? moved.path : QString(); });
    // A read target takes the moved row at its end; an unread one is reset and reads the book from
    // disk later.
    if (folder->read) {
        const QModelIndex from = IndexOf(node->parent);
        const QModelIndex to = IndexOf(folder);
        // The row comes from the book index passed in, which must still match the node's place
        // under its parent.
        const int row = book.row();
        const int end = int(folder->children.size());
        beginMoveRows(from, row, row, to, end);
        ShelfNode* oldParent = node->parent;
        std::unique_ptr<ShelfNode> owned = std::move(oldParent->children[size_t(row)]);
        oldParent->children.erase(oldParent->children.begin() + row);
        owned->parent = folder;
        folder->children.push_back(std::move(owned));
        endMoveRows();
        return IndexOf(node);
    }
    RemoveNode(node);
    // Its children are read from disk when it is expanded.
    ResetBranch(folder);
    return IndexOf(folder);
}

// Walks down from the shelf root, reading each branch, until a node's cleaned path matches.
// Comparing with a trailing "/" keeps "/s/ab" from matching a folder "/s/abc". If no child on the
// way matches, the result is an invalid index.
QModelIndex ShelfModel::ExpandToPath(const QString& folderPath)
{
    if (!NativeIsFolder(folderPath) || !InsideShelf(folderPath))
        return {};
    const QString wanted = AddTrailingBackslash(QDir::cleanPath(folderPath));
    ShelfNode* node = m_shelf.get();
    while (node) {
        if (AddTrailingBackslash(QDir::cleanPath(node->reco.Path)) == wanted)
            return IndexOf(node);
        // ReadBranch does nothing on a branch that is already read.
        ReadBranch(IndexOf(node));
        ShelfNode* next = nullptr;
        for (auto& child : node->children) {
            if (child->isFolder
                && wanted.startsWith(AddTrailingBackslash(QDir::cleanPath(child->reco.Path)))) {
                next = child.get();
                break;
            }
        }
        node = next;
    }
    return {};
}

bool ShelfModel::PruneIfGone(const QModelIndex& index)
{
    ShelfNode* node = Node(index);
    // Only nodes whose path is neither a file nor a folder on disk are removed. Recent entries are
    // never removed here, because KindOf gives them RecentEntry.
    if (!node || IsTopLevel(node) || KindOf(node) != ShelfNodeKind::None)
        return false;
    RemoveNode(node);
    return true;
}
