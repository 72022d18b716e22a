#pragma once

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QDialog;
class QLabel;
class QModelIndex;
class QPushButton;
class QTreeView;
class QWidget;
class TBrowseFolderModel;

// Roots of the folder tree. Folders with a place on this system map to it (desktop and documents
// by the XDG user folders, the computer to "/"); those without one (control panel, printers,
// network, recycle bin, ...) open on the home folder.
enum TSHFolders {
    foDesktop,
    foDesktopExpanded, // no root: the whole file system, opened at the home folder
    foPrograms,
    foControlPanel,
    foPrinters,
    foPersonal,
    foFavorites,
    foStartup,
    foRecent,
    foSendto,
    foRecycleBin,
    foStartMenu,
    foDesktopDirectory,
    foMyComputer,
    foNetwork,
    foNetworkNeighborhood,
    foFonts,
    foTemplates,
};

// The folder a root stands for on this system ("/" for the whole file system).
QString RootFolderPath(TSHFolders root);

// Dialog flags, with the values callers store. Of these, bfStatusText shows the status line; the
// others keep their meaning here without changing the dialog, which lists file-system folders
// only and has no computers or printers to offer.
enum TBrowseInfoFlag {
    bfFileSysDirsOnly = 0x1,
    bfDontGoBelowDomain = 0x2,
    bfStatusText = 0x4,
    bfFileSysAncestors = 0x8,
    bfBrowseForComputer = 0x1000,
    bfBrowseForPrinter = 0x2000,
};
Q_DECLARE_FLAGS(TBrowseInfoFlagSet, TBrowseInfoFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TBrowseInfoFlagSet)

// A path cut to at most limit characters for the status line: the second part becomes the filler,
// then parts from the third on are dropped while it is too long and more than three parts are left.
// Whole parts only, so the result can stay longer than the limit.
QString ShortenBrowsePath(const QString& path, int limit = 35, QChar separator = QLatin1Char('/'),
    const QString& filler = QStringLiteral("..."));

// Asks the user for a folder in a dialog of its own: a title, a tree of folders, an optional status
// line with the current path, OK (enabled only on a folder that can be used) and Cancel, and an
// optional extra button. A folder's sub-folders are read as it opens, all at once and sorted, so
// rows never move once shown. Unreadable folders are shown but never opened; symbolic links to
// folders are shown and chosen by the path that names them; broken links are not listed.
class TBrowseFolder : public QObject
{
    Q_OBJECT
public:
    explicit TBrowseFolder(QObject* owner = nullptr);
    ~TBrowseFolder() override;

    // in: the folder selected when the dialog opens (when not empty); out: the chosen folder.
    QString Directory;
    QString Title;
    TBrowseInfoFlagSet Flags;
    bool ShowPathInStatusArea = false;
    TSHFolders RootFolder = foDesktopExpanded;
    bool CustomButtonVisible = false;
    bool SyncCustomButton = false;

    bool CustomButtonEnabled() const { return m_customEnabled; }
    void SetCustomButtonEnabled(bool enabled); // applied at once while the dialog is open
    QString CustomButtonCaption() const { return m_customCaption; }
    void SetCustomButtonCaption(const QString& caption); // applied at once while the dialog is open
    int CustomButtonWidth() const { return m_customWidth; }
    void SetCustomButtonWidth(int width); // values <= 0 become 75

    std::function<void(TBrowseFolder* sender, QDialog* dialog)> OnInitialized;
    std::function<void(TBrowseFolder* sender, QDialog* dialog, const QString& path)> OnSelectionChanged;
    std::function<void(TBrowseFolder* sender, QDialog* dialog)> OnCustomButtonClick;

    // True when the user chose a folder; Directory then holds its path. Cancel leaves Directory.
    bool Execute();

    // The window the dialog is centred on and owned by; when unset, the owner's window, else the
    // active window.
    QPointer<QWidget> OwnerWindow;

    // While the dialog is open (else nullptr).
    QDialog* DialogWindow() const { return m_dialog; }
    QPushButton* CustomButton() const { return m_customButton; }
    QPushButton* OkButton() const { return m_okButton; }
    QLabel* StatusLabel() const { return m_status; }
    QTreeView* FolderTree() const { return m_tree; }
    // The path of the current item, refreshed on every selection change; empty without one.
    QString CurrentPath() const { return m_currentPath; }
    // The chosen folder's name as shown in the tree.
    QString DisplayName() const { return m_displayName; }

    // Selects the folder in the open dialog; false when it is not in the tree.
    bool SelectPath(const QString& path);

    // Whether a folder can be chosen: an existing folder (through links) that may be listed and
    // entered.
    static bool IsUsableFolder(const QString& path);

private:
    QWidget* ownerWidget() const;
    void buildDialog(QWidget* owner);
    void initialized(QWidget* owner);
    void selectionChanged(const QModelIndex& current);
    void customButtonClicked();
    void setOkEnabled(bool enabled);

    bool m_customEnabled = true;
    QString m_customCaption;
    int m_customWidth = 75;
    QString m_currentPath;
    QString m_displayName;
    QString m_rootPath;

    QDialog* m_dialog = nullptr;
    TBrowseFolderModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_customButton = nullptr;
};
