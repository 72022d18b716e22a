#pragma once

// The reader's bookmarks: the ribbon PB_Bkmark over the page and its style menu, the list panel
// pnl_bkmark and its menu, the edge strips' menu of bookmarks, and their actions. The window
// places nothing here but the list panel's place; it includes the actions in its collection.

#include "actioncollection.h"

#include <QObject>
#include <QPoint>
#include <QPointF>

#include <optional>

class QAction;
class QMenu;
class QWidget;
class TBookDocument;
class TBookmarkPanel;
class TBookmarkRibbon;
class TPageView;

class TReaderBookmarks : public QObject
{
    Q_OBJECT
public:
    // window: owns the actions (their keys work in it) and is the parent of the list and the menus;
    // bookPanel: the panel of the pages, where the ribbon hangs; focusKeeper: takes the focus back
    // when the ribbon is pressed. None is owned; all outlive this object.
    TReaderBookmarks(
        TBookDocument& document, TPageView* view, QWidget* window, QWidget* bookPanel, QWidget* focusKeeper);

    // "ANewBkmark", "ADeleteBkmark", "ABkmark", "AGotoBkmark", "ADeleteBkMarkFromList",
    // "ADeleteAllbkMark", "ASelectBkMarkStyle".
    const TActionCollection& Actions() const { return m_actions; }
    QAction* Action(const char* name) const { return m_actions.Action(name); }

    // The ribbon of the current page over the spread; false (and none shown) when the page has no
    // bookmark, or the roll view or the text view is up. One on screen keeps the place it was
    // dragged to.
    bool DrawRibbon();
    bool RibbonShown() const;
    // The ribbon put away, its animation stopped with stopAnimation; its place on the page at
    // zoom 1 when it was on screen, for the session to keep with the page.
    std::optional<QPointF> PutAwayRibbon(bool stopAnimation);

    // "书签列表": the list opened in the middle of the window, or put away; hidden by clicks
    // elsewhere.
    void ToggleList();
    void HideList();
    // An open list placed again, after the window was laid out anew.
    void PlaceList();
    // The list's current row while it shows, else -1.
    int SelectedRow() const;
    int Count() const;
    // The menu of the edge strips: one item per bookmark.
    void PopupEdgeMenu(QPoint globalPos);

private:
    void AddBookmark();
    void SetBookmarkStyle(const QString& path);
    void DeleteBookmarkAt(int row);
    void DeleteCurrentPageBookmark();
    void DeleteAllBookmarks();
    void GotoBookmark(int row);
    void SelectStyleFile();
    void BuildStyleMenu();
    double Zoom() const;

    TBookDocument& m_document;
    TPageView* m_view;
    QWidget* m_window;
    QWidget* m_bookPanel;
    TActionCollection m_actions;
    TBookmarkRibbon* PB_Bkmark = nullptr;
    TBookmarkPanel* pnl_bkmark = nullptr;
    QMenu* Pop_bkmark = nullptr;
    QAction* mu_bkMarkTrans = nullptr;
    QAction* mu_bkmarkAnimate = nullptr;
    bool m_ribbonBeforeHover = false;
};
