#pragma once

#include "booksummary.h"

#include <QAbstractItemModel>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The bookshelf: two top-level branches, the recently read books and the book folder on disk
// with its sub-folders and book files. Branches are read from disk lazily (fetchMore) and again
// only on refresh. The model owns the nodes; every folder operation changes the disk first and
// the tree only after the disk operation succeeded.
//
// Folder paths end with "/". Every path the model touches lies inside the shelf root: nodes come
// from its own folder scans, and paths handed in (ExpandToPath) are checked.

// What the model asks of the window: messages, questions, names, the status bar and the event
// pump during long folder scans. Tests answer from queues.
class ShelfUi
{
public:
    virtual ~ShelfUi() = default;
    virtual void Warning(const QString& text) = 0;
    virtual void Error(const QString& text) = 0;
    virtual void Information(const QString& text) = 0;
    // Yes/No question; true for Yes.
    virtual bool Question(const QString& text) = 0;
    // A name typed by the user; a null string when cancelled.
    virtual QString AskName(const QString& prompt) = 0;
    virtual void ShowStatus(const QString& text) = 0;
    // Lets queued events run (user input excluded) while a folder is read.
    virtual void Pump() { }
    // Around the reading of a branch: the window marks its main thread busy, and at the end
    // closes its info pop-up.
    virtual void BranchReadStarted() { }
    virtual void BranchRead() { }
    // Before a book or folder is moved, renamed or deleted: the window lets go of the books it
    // reads on the side (the preview's cover being read holds its book open).
    virtual void ReleaseBooks() { }
};

struct ShelfDiskStep;

enum class ShelfNodeKind { None, RecentRoot, ShelfRoot, RecentEntry, Folder, ShelfBook };

struct ShelfNode
{
    TDBReco reco; // Path, Title (GBK, a folder's name cut to 80 bytes), IsBook and the summary
    ShelfNode* parent = nullptr;
    std::vector<std::unique_ptr<ShelfNode>> children;
    bool isFolder = false; // seen as a folder when the node was made
    bool read = false; // children read from disk
    bool expandable = false; // shows an expand button before being read
};

// Which actions apply to a node.
struct ShelfActionState
{
    bool openBook = false; // also the property view and the EXE export
    bool newFolder = false;
    bool rename = false;
    bool remove = false;
    bool move = false;
    bool refresh = false;
    bool goFolder = false;
    bool clearRecentVisible = false;
};

class ShelfModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column {
        ColTitle,
        ColCategory,
        ColAuthor,
        ColMaker,
        ColMakeDate,
        ColPages,
        ColLastRead,
        ColFileName
    };
    // The image of a node in the main window's image list.
    static constexpr int ImageIndexRole = Qt::UserRole + 1;
    static constexpr int PathRole = Qt::UserRole + 2;
    static constexpr int RowHeight = 22;

    // The shelf root is MyBookFolder when that folder exists, else the default book folder; it is
    // added to DeleteFolder's roots so that empty sub-folders can be removed.
    explicit ShelfModel(ShelfUi& ui, QObject* parent = nullptr);
    ~ShelfModel() override;

    static QString ShelfRootFolder();

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

    QModelIndex RecentRootIndex() const;
    QModelIndex ShelfRootIndex() const;
    ShelfNode* Node(const QModelIndex& index) const;
    QModelIndex IndexOf(const ShelfNode* node, int column = 0) const;

    // The node's kind from its place in the tree and its path on disk now.
    ShelfNodeKind Kind(const QModelIndex& index) const;
    ShelfActionState ActionState(const QModelIndex& focused) const;
    bool Busy() const { return m_busy; }
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }

    // Reads the node's branch now when it has not been read (what expanding does).
    void ReadBranch(const QModelIndex& index);
    // Takes the shelf root from the settings anew (the book folder was changed) and reads it.
    // False while a branch is being read.
    bool ReadShelfRoot();
    // Drops the children of the focused folder (a book's parent folder) and reads it anew.
    // Returns the folder re-read, invalid when nothing was done.
    QModelIndex Refresh(const QModelIndex& focused);

    // The recent list: puts the path first (exact comparison, eight entries kept) in the list as
    // the settings file holds it now, and the branch follows it.
    void AddRecentBook(const QString& path);
    // Drops every recent entry and empties the eight settings.
    void ClearRecent();
    // Copies the recent branch into the recent settings, before any save of the common group:
    // books other programs added meanwhile join the branch, and entries it could not show drop
    // out. A branch that was never read copies nothing: the recent settings are taken from the
    // file again instead, so that the save keeps them as they stand there.
    void SyncRecentSettings();
    // SyncRecentSettings, then the common group is saved.
    void SaveRecent();

    // The folder part of the node's path, when it exists ("" otherwise).
    QString FolderOf(const QModelIndex& index) const;

    // Folder operations. Each returns the index the window should focus afterwards (invalid when
    // nothing changed).
    QModelIndex NewFolder(const QModelIndex& focused);
    // In-place rename of a folder node (setData on column 0 ends here).
    bool RenameFolder(const QModelIndex& index, const QString& newName);
    bool Delete(const QModelIndex& index);
    // Moves a shelf book into the folder node: the file first, then the node.
    QModelIndex MoveBookNode(const QModelIndex& book, const QModelIndex& target);
    // Reads the branches from the shelf root down to the folder and returns its node.
    QModelIndex ExpandToPath(const QString& folderPath);
    // Drops a node whose file or folder has gone from the disk; true when it was dropped.
    bool PruneIfGone(const QModelIndex& index);
    // A drop target takes a book only when it is a folder node.
    bool CanDropOn(const QModelIndex& target) const;

private:
    void TakeShelfRoot();
    // Reads the recent branch when it has not been read, also while a folder is read.
    void LoadRecentBranch();
    // Makes the recent branch show the stored list (first put first, when given), eight entries at
    // most, and gives the list it now shows.
    std::vector<AnsiString> FollowRecentList(const std::vector<AnsiString>& stored, const QString& first);
    // Recent entries, shown and stored, whose path newPathOf maps to a new one ("" for no change)
    // take it: a book moved or a folder renamed on the shelf stays in the list.
    void FollowRecentPaths(const std::function<QString(const QString&)>& newPathOf);
    // Shows what went wrong in a disk step; true when it succeeded.
    bool Report(const ShelfDiskStep& step);
    ShelfNode* Root(int row) const;
    bool IsTopLevel(const ShelfNode* node) const;
    bool IsInRecent(const ShelfNode* node) const;
    ShelfNodeKind KindOf(const ShelfNode* node) const;
    QString ColumnText(const ShelfNode* node, int column) const;
    void InitNode(ShelfNode& node) const;
    std::vector<std::unique_ptr<ShelfNode>> ScanFolder(const QString& folder);
    std::vector<std::unique_ptr<ShelfNode>> ScanRecent();
    void SortChildren(ShelfNode& node);
    bool LessThan(const ShelfNode* a, const ShelfNode* b) const;
    void RemoveNode(ShelfNode* node);
    void ResetBranch(ShelfNode* node);
    bool InsideShelf(const QString& path) const;

    ShelfUi& m_ui;
    std::unique_ptr<ShelfNode> m_recent;
    std::unique_ptr<ShelfNode> m_shelf;
    bool m_busy = false;
    bool m_recentLoaded = false; // the recent branch holds the list of the settings
    int m_sortColumn = ColTitle;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// Shared by the tree and the folder dialog: ".lhh" or ".pfq" in any case.
bool IsBookFileName(const QString& name);
// A folder node's title: its name cut to 80 GBK bytes.
AnsiString FolderTitle(const QString& name);
