#pragma once

// The reader window's book layout: the zoom, the spread or the single-page roll view, the window
// and the book panel around the page box, the stacked page edges and the book's shape, the
// wallpaper behind the book, the caption strip, the bottom bar, the clock, the navigation panel
// and the places of the panels that open over the pages. The window makes the page view inside
// BookPanel(), hands it over with AttachView, and includes the part's actions in its collection.

#include "actioncollection.h"
#include "bookframe.h"
#include "readerbottombar.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

class QAction;
class QWidget;
class TBookDocument;
class TBookToolbar;
class TEdgeStrip;
class TPageView;
class TFrm_Clockprompt;
class TReaderClock;
class TWallpaperBox;

class TReaderLayout : public QObject
{
    Q_OBJECT
public:
    // window: the reader window, which owns the widgets and the actions; not owned.
    TReaderLayout(QWidget* window, TBookDocument& document);

    // pnl_main: the page box goes inside it.
    QWidget* BookPanel() const { return pnl_main; }
    // The page box and the focus keeper, which takes the focus back when the desk, an edge, the
    // clock or the caption strip is pressed. Builds everything laid out around the page box.
    void AttachView(TPageView* view, QWidget* focusKeeper);

    // "APageModeTurn", "AFitPage", "AFitWindowWidth", "AFitWindowWidth2", "AZoomin", "AZoomOut",
    // "ANoWallpaper", "ASysFullScreen".
    const TActionCollection& Actions() const { return m_actions; }

    double Zoom() const { return m_zoom; }
    bool DoublePage() const { return m_doublePage; }
    // The screen area the book is sized to: the available area of the window's screen.
    QRect WorkArea() const;
    TReaderBottomBar* BottomBar() const { return m_bottomBar; }
    TReaderClock* Clock() const { return RxClock1; }
    TWallpaperBox* Desk() const { return pb_bk; }
    // pnl_s: the single page's roll view, which the whole-book magnifier borrows too.
    QWidget* RollHost() const { return pnl_s; }
    TEdgeStrip* Edge(bool right) const { return right ? pb_RightEdge : pb_leftEdge; }

    // The open book's edges, panel colour and wallpaper, read from the document with the reader's
    // look settings; the view takes the zoom.
    void ApplyBookLook();
    // The book's own wallpaper read again after it changed; shown at once.
    void ReloadWallpaper();

    // Sizes the window and the page box to the book (or the no-book window) and draws the spread
    // again with refresh; in single-page mode the single page is fitted anew.
    void LayoutPageView(bool fullWindow, bool refresh = true);
    // DrawBookFrame: the edge strips, the panel's width and the book's shape for the spread.
    void DrawBookFrame();
    // The window layout around the page box: caption strip, clock, corner pictures, bottom bar.
    void WindowLayout();
    void BuildWallpaper();
    // The clock: face, alarm time and place from the settings.
    void ApplyClockSettings();

    // From the roll view back to the spread, without drawing: the caller lays the view out.
    void LeaveSinglePageMode();
    void APageModeTurn();
    // AFitPage (1), AFitWindowWidth (2), AFitWindowWidth2 (4).
    void FitSinglePage(int fitMode);
    // A choice in Cmb_Zoom (an item index: 0 "默认", then 100% .. 70%).
    void ZoomBoxChoice(int item);
    void AZoomin();
    void AZoomOut();
    void ASysFullScreen();

    void ShowBookToolbar();
    // The panels over the bottom bar put away: the navigation panel and those of AddToolPanel.
    void HideToolPanels();
    // Every panel put away and the focus back with the focus keeper.
    void ParkFocus();
    // From now on the pointer over the page box puts the panels away: a move those that opened
    // over the bottom bar and the website panel, a press the side panels and the text view.
    // Called once every other watcher of the page box is in place: watchers hear in the reverse
    // order of their coming, and the annotations keep the presses and moves they take.
    void WatchPagePointer();
    // A panel that opens over the bottom bar (music, speech): put away with the others.
    void AddToolPanel(QWidget* panel);
    // A picture at the top right of the pages (the speaking and pause pictures).
    void AddCornerPicture(QWidget* picture);
    // Where a panel of that size opens above hot button k, in the window.
    QPoint BarPanelPlace(QSize panel, THotButton k) const;
    // Where the table of contents opens: over the left-hand page, or over the single page.
    QRect IndexPanelPlace() const;

    // The page shown left before the layout changes: its annotations and its ribbon saved.
    std::function<void(bool freeAnnotations)> savePageState;

signals:
    // The spread is about to be laid out anew: what shows a copy of it (the whole-book
    // magnifier) goes.
    void pageLayoutChanging();
    // The book and the window were laid out anew: the panels over the pages find their places.
    void laidOut();
    // The bookmark list and the table of contents are to be put away.
    void bookPanelsHideRequested();
    // The pointer moved over the pages: the website panel goes.
    void pointerOverPages();
    // The desk's menu (right button on the wallpaper) and the single page's menu.
    void deskMenuRequested(QPoint globalPos);
    void singlePageMenuRequested(QPoint globalPos);
    void edgeMenuRequested(QPoint globalPos);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A move or a press of the pointer on the page box, not on a control of it.
    bool OnThePagesThemselves(QEvent* event) const;
    QAction* Action(const char* name) const { return m_actions.Action(name); }
    void BuildActions();
    void SetSinglePageLayout(int fitMode);
    void SetDoublePageLayout();
    void SetPageModeCaption(bool doublePage);
    void ApplyBookShape();
    int CurrentPosition() const;
    TFrameLayout CurrentFrameLayout() const;
    QSize BookSize() const;

    QWidget* m_window;
    TBookDocument& m_document;
    TPageView* m_view = nullptr;
    QWidget* m_focusKeeper = nullptr;
    TActionCollection m_actions;

    bool m_doublePage = true;
    double m_zoom = 1.0;
    double m_keptZoom = 1.0; // the double-page zoom, set aside in single-page mode
    bool m_layingOut = false; // LayoutPageView -> APageModeTurn -> ShowPage comes back here
    TFrameLayout m_frame; // the strips and widths of the spread on screen
    TBookEdges m_edges;
    QImage m_spineTop;
    QByteArray m_wallpaperBlob; // the book's DefaultWallpaper
    QString m_wallpaperFile;
    int m_wallpaperPanelWidth = -1; // the panel width the wallpaper's shadow was drawn for
    TWallpaperCache m_wallpaperCache;

    TWallpaperBox* pb_bk = nullptr;
    QWidget* pnl_main = nullptr;
    TEdgeStrip* pb_leftEdge = nullptr;
    TEdgeStrip* pb_RightEdge = nullptr;
    QWidget* pnl_s = nullptr;
    TBookToolbar* pnl_ToolbarBook = nullptr;
    QWidget* PB_caption = nullptr;
    TReaderBottomBar* m_bottomBar = nullptr;
    TReaderClock* RxClock1 = nullptr;
    TFrm_Clockprompt* m_clockPrompt = nullptr; // made at the first alarm, kept for the run
    std::vector<QWidget*> m_toolPanels;
    std::vector<QWidget*> m_cornerPictures;
};
