#pragma once

#include "actioncollection.h"
#include "shelfmodel.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPersistentModelIndex>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <future>
#include <memory>

class QAction;
class QBoxLayout;
class QLabel;
class QMenu;
class QPlainTextEdit;
class TShelfView;
class MainThreadBusyScope;

// The bookshelf tree: drags only shelf books, and takes drops only from itself onto folders.
class TShelfTree : public QTreeView
{
    Q_OBJECT
public:
    explicit TShelfTree(TShelfView* owner);
    // Whether a drag from source may drop on the node (dropped on the node itself).
    bool AcceptsDrop(const QObject* source, const QModelIndex& target) const;

protected:
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TShelfView* m_owner;
};

// The cover box: the picture framed, over a soft rounded shadow.
class TCoverBox : public QWidget
{
    Q_OBJECT
public:
    explicit TCoverBox(QWidget* parent = nullptr);
    ~TCoverBox() override; // waits for a picture being read
    void SetPicture(const QImage& picture); // a null image shows nothing
    // The picture read gives, read on a worker thread meanwhile (a book's cover is a book opened
    // and a picture decoded: the shelf around is painted in that time). show puts it in the box,
    // on this thread, as soon as it is read, and at the latest before the box's parent is painted
    // or Picture() is asked. Until then the box shows nothing.
    void SetPictureRead(std::function<QImage()> read, std::function<void(const QImage&)> show);
    // Shows the picture being read now, once it is read.
    void FinishRead();
    const QImage& Picture();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage Rendered() const;
    void DropRead();

    std::future<QImage> m_read;
    std::function<void(const QImage&)> m_showRead;
    quint64 m_readSerial = 0;
    QImage m_picture;
    // The box as last drawn: its shadow is a path gradient, worked out per pixel, and the box is
    // painted again with every repaint of the shelf around it.
    mutable QImage m_rendered;
};

// The bookshelf page: the tree of recent books and the book folder, its actions and popup menu,
// and the preview panel with the selected book's cover and summary. A main window embeds it as
// its folder page, gives it the image list and a status-bar sink, and puts its actions on its
// toolbars and menus.
class TShelfView : public QWidget, private ShelfUi
{
    Q_OBJECT
public:
    explicit TShelfView(QWidget* parent = nullptr);
    ~TShelfView() override;

    ShelfModel* Model() const { return m_model.get(); }
    TShelfTree* VT = nullptr;
    // The page's actions by objectName ("AOpenBook", "AExportExeBook", ...), for the main window's
    // tool bars and menus; their keys answer while the focus is in the page.
    QAction* Action(const char* name) const { return m_actions.Action(name); }

    // The main window's image list (recent root 3, folder 1, recent entry 19, book 0).
    void SetImageList(const QList<QIcon>& images);
    // Where the status-bar texts go; empty clears.
    void SetStatusSink(std::function<void(const QString&)> sink) { m_status = std::move(sink); }
    // "打开书" of the main window, shown second in the popup menu.
    void SetOpenOtherAction(QAction* action);
    // The sort column's background (the skin's BackColor).
    void SetSortColumnColor(const QColor& color);
    // 0 below the tree (170 high), 1 right of it (400 wide), 2 above (170 high).
    void SetPreviewPos(int pos);
    // Actions are enabled only while the page is visible.
    void SetPageVisible(bool visible);
    void UpdateActions();

    // The record for a book opened elsewhere (the main window's "打开书" and hand-offs).
    void AddRecentBook(const QString& path) { m_model->AddRecentBook(path); }
    // The book folder was changed: the shelf root is read anew, expanded and focused.
    void ReadShelfRoot();
    // Copies the recent branch to the settings (or, never read, takes them from the file again):
    // every save of the common group comes after it.
    void SyncRecentSettings() { m_model->SyncRecentSettings(); }
    // SyncRecentSettings, then the common group is saved.
    void SaveCommonSettings() { m_model->SaveRecent(); }

    bool Editing() const;
    QModelIndex FocusedIndex() const;
    void FocusIndex(const QModelIndex& index);
    QColor SortColumnColor() const { return m_sortColor; }

    // Starts the reader on a shelf book or a recent entry and records it as read.
    bool OpenBookAt(const QModelIndex& index);
    // Moves the books selected in the tree into the folder node (what a drop does).
    void MoveSelectedBooksTo(const QModelIndex& target);

    // ShelfUi
    void Warning(const QString& text) override;
    void Error(const QString& text) override;
    void Information(const QString& text) override;
    bool Question(const QString& text) override;
    QString AskName(const QString& prompt) override;
    void ShowStatus(const QString& text) override;
    void Pump() override;
    void BranchReadStarted() override;
    void BranchRead() override;
    void ReleaseBooks() override;

private:
    void MakeActions();
    void ShowPreview(const QModelIndex& index);
    void HeaderClicked(int section);
    void ShowPopup(const QPoint& pos);
    void EditingChanged(bool editing);

    void OpenBook();
    void Refresh();
    void GoFolder();
    void Property();
    void ExportExeBook();
    void ClearRecent();
    void NewFolder();
    void Rename();
    void Delete();
    void Move();

    std::unique_ptr<ShelfModel> m_model;
    // Tests find the controls and actions by objectName.
    QWidget* Pnl_preview = nullptr;
    TCoverBox* PB_Book = nullptr;
    QPlainTextEdit* SynEdit_summary = nullptr;
    QLabel* Img_summary = nullptr;
    TActionCollection m_actions { this, Qt::WidgetWithChildrenShortcut };
    QAction* AOpenBook = nullptr;
    QAction* ARefresh = nullptr;
    QAction* AGofolder = nullptr;
    QAction* AProperty = nullptr;
    QAction* AExportExeBook = nullptr;
    QAction* AClearRecent = nullptr;
    QAction* ANewfolder = nullptr;
    QAction* ARename = nullptr;
    QAction* Adelete = nullptr;
    QAction* AMove = nullptr;
    QBoxLayout* m_layout = nullptr;
    QMenu* m_popup = nullptr;
    QAction* m_popupRefresh = nullptr;
    QAction* m_openOther = nullptr;
    QList<QIcon> m_images;
    QColor m_sortColor;
    std::function<void(const QString&)> m_status;
    std::function<bool(const QString&)> m_folderOpener;
    std::unique_ptr<MainThreadBusyScope> m_busyScope;
    // While a branch is read: since the last time events ran.
    static constexpr qint64 kPumpIntervalMs = 40;
    QElapsedTimer m_sincePump;
    QList<QPair<QAction*, QList<QKeySequence>>> m_takenShortcuts;
    bool m_pageVisible = true;
    bool m_editing = false;
    int m_previewPos = -1;
};
