#pragma once

// The reader's page box PB: shows the shown spread, runs every page change through its
// TPageNavigator, animates turns, turns pages by hand from the bottom corners, carries the
// reading-assist line, text mode and page copy, and in single-page mode the roll view.
//
// The main window owns the layout around it (edge strips, bottom bar, panels); it sizes the view
// to the page box, gives it the book and the renderer, adds the view's actions to its menus, and
// listens to the signals for what lies outside the page box.

#include "actioncollection.h"
#include "assistline.h"
#include "magnifier.h"
#include "pagecursor.h"
#include "pagenavigator.h"
#include "pagerenderer.h"
#include "turnanimator.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class TTextModeEditor;
class TBookSession;
class TRollView;

class TPageView : public QWidget, private TPageViewHost
{
    Q_OBJECT
public:
    explicit TPageView(QWidget* parent = nullptr);
    ~TPageView() override;

    // A book: the renderer (style, paper and frame settings already set; not owned), the pages
    // cursor (owned) and the counts of the page list. Shows nothing until ShowPage.
    void setBook(
        TPageRenderer* renderer, std::unique_ptr<TPageCursor> cursor, int frontPageCount, int bodyPageCount);
    // The session's open book through its pages query. With only the head of its page list,
    // what needs the rest waits through awaitPageList, and PageListGrown takes the rest.
    void setBook(TPageRenderer* renderer, TBookSession& session);
    void PageListGrown(TBookSession& session);
    std::function<bool()> awaitPageList;
    // Lets go of the book and of everything over its pages: text mode, the lens or the
    // flashlight, a corner in hand.
    void closeBook();
    bool bookOpen() const { return m_renderer && m_cursor; }
    // A spread of the book has been drawn since it was given.
    bool spreadShown() const { return m_spreadShown; }

    // Settings of the turn (TurnPageSpeed, TurnpageAvgSpeed, pageturnEffect, PageTurnGradually,
    // lampmode), playsound, and the assist line (ShowAssistLine, AssistLinecolor, AssistLineBold).
    void setTurnSettings(const TTurnSettings& settings);
    void setPlaySound(bool on) { m_playSound = on; }
    void setAssistLine(bool show, QColor colour, bool bold);
    // The zoom of the page images and the book panel's height (sizes the corner zones).
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    void setPanelHeight(int height) { m_panelHeight = height; }
    // The book edge beside the first body spread, which a dragged corner may not cross.
    void setBookEdgePixels(int pixels) { m_bookEdge = pixels; }
    // An annotation tool, annotation edit or bookmark drag is active: no hover, no assist line.
    void setAnnotationToolActive(bool on) { m_toolActive = on; }
    // An annotation is selected on the page: the corners are not turned until it is let go.
    void setAnnotationSelected(bool on) { m_annotationSelected = on; }
    void setDoublePage(bool on);
    bool doublePage() const { return m_navigator.doublePage(); }
    // The single page's picture size in single-page mode (SinglePageSize).
    void setSinglePageSize(QSize size) { m_singleSize = size; }
    // The page box's place, zoom and book panel height at once, without drawing: the caller
    // redraws once (RefreshPage) when all of the layout is done.
    void setBoxGeometry(const QRect& geometry, double zoom, int panelHeight);
    // RefreshPage: the page on screen drawn again, the return page kept.
    void RefreshPage();
    // The widget the roll view fills in single-page mode; by default the page box itself.
    void setRollHost(QWidget* host);

    // The navigation: ShowPage (n, tdNone, off, on, on, on) and the actions.
    bool ShowPage(int pageNumber);
    // Enter in the page-number box: shows the typed page and hands the focus back. A number that
    // names no page puts the box back to the page on screen (through pageShown).
    void ShowTypedPage(const QString& text);
    // The page-number box takes digits only, at most 9 of them.
    static void ConfigurePageNumberBox(QLineEdit* box);
    TPageNavigator& navigator() { return m_navigator; }
    TPageTurnAnimator& animator() { return m_animator; }
    // Actions with their captions and keys: "ANextPage", "APriorpage", "AHomepage", "AEndpage",
    // "ANextTenpage", "APriorTenpage", "AReturnPage", "Aup", "ADown", "ATextMode", "ACopytoBrd",
    // "AMag", "AFlashlight".
    QAction* Action(const char* name) const { return m_actions.Action(name); }
    const TActionCollection& Actions() const { return m_actions; }
    // Left turns forward and Right back in a right-to-left book.
    void setRightTurn(bool on);

    const QImage& ShownSpread() const { return m_shown; }
    const QImage& NextSpread() const { return m_next; }
    const QImage& SinglePage() const { return m_single; }
    AnsiString ShownText() const;
    bool cornerBusy() const { return m_corner != 0; }
    // A turn is running (or its queued input is being dropped): timers that turn pages, such as
    // automatic page turning, wait for the next tick.
    bool busy() const { return m_animating; }
    bool dragging() const { return m_dragging; }
    int assistLineIndex() const { return m_assistIndex; }
    QRect assistLineRect() const;
    bool pressedLeft() const { return m_pressedLeft; }

    // Text mode over the shown spread and the page copy.
    void ATextMode();
    void CloseTextMode();
    bool textModeShown() const;
    // A page of the shown spread is a text page: text mode has something to show.
    bool textPageShown() const;
    TTextModeEditor* TextEditor() const { return m_textEditor; }
    void ACopytoBrd();
    TRollView* RollView() const { return m_roll; }

    // A wheel step over the page box or the window around it: towards the user turns forward.
    void WheelTurn(int angleDelta);

    // Things over the page that turn with it: drawn into the page-turn images when a corner is
    // hovered; onCornerHover tells the owner to hide them meanwhile (true) and show them again.
    std::function<void(QImage& spread)> ribbonPainter;
    std::function<void(bool hovering)> onCornerHover;
    // The annotations of the spread a turn uncovers, drawn into the page-turn pictures only
    // (a hand turn's target, a copy of an animated turn's incoming spread).
    std::function<void(QImage& spread)> nextSpreadPainter;

    // The lens (AMag, W) and the flashlight (AFlashlight): choosing the mode that is on turns it
    // off again.
    void AMag();
    void AFlashlight();
    void setToolMode(TViewToolMode mode);
    TViewToolMode toolMode() const { return m_toolMode; }
    // The pointer over the box while a mode is on: the lens or light follows it.
    void MoveLens(QPoint point);
    const QImage& ToolCopy() const { return m_toolCopy; }

    // Moves the assist line, turning the page past the first or last line.
    void AssistLineDown();
    void AssistLineUp();

signals:
    void pageShown(int position, const QString& boxText, const QString& countText, int sliderValue);
    void bookFrameChanged(int position); // DrawBookFrame: redraw the edge strips and the window shape
    void savePageStateRequested(bool freeAnnotations);
    void pageCommentsRequested(); // LoadPageComments
    void pageCannotOpen(); // a book error ended a page change
    void bookmarkRibbonRequested(); // DrawBookmarkRibbon when the current page has a caption
    void startLinksVisible(bool visible);
    void speechStopRequested();
    void speechStartRequested();
    void autoPageStopRequested();
    void messageShown(const QString& text); // "本页已经复制到剪贴板。"
    void dictionaryLookupRequested(const QString& word); // "查词典": pass as one argument, no shell
    void indexTitleRequested(const QString& title); // "设置为目录标题": bind as a parameter
    // Text mode opened over the spread or closed: what floats over the pages makes room for it.
    void textModeChanged(bool shown);
    // A hovered or dragged corner let go: what was refused while it was in hand may run again.
    void cornerReleased();
    // The first paint of a book's first spread.
    void spreadPainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // TPageViewHost
    void ClearShownText() override;
    void SavePageState(bool freeAnnotations) override;
    void HideAssistLine() override;
    void HideStartLinks() override;
    void ShowStartLinks() override;
    void ClearCornerHover() override;
    void PlayTurnSound() override;
    void LoadPageContent(TTurnDirection turn) override;
    void AnimatePageTurn(TTurnDirection turn) override;
    void DrawBookFrame() override;
    void CopyNextToShown() override;
    void RepaintPage() override;
    void ShowPageNumber(const TPageNumberDisplay& display) override;
    void DrawBookmarkRibbon() override;
    void LoadPageComments() override;
    void PageCannotOpen() override;
    bool AssistLineApplies() const override;
    void PlaceAssistLine(int index) override;
    void StopSpeech() override;
    void StartSpeech() override;
    void StopAutoPage() override;
    bool DragInProgress() const override { return m_dragging; }
    bool AwaitPageList() override;
    void PaintBox();

    void BuildActions();
    void EnsureImages();
    void DropQueuedInput();
    bool TurnsPages(const QObject* action) const;
    void StartHover(int corner);
    void CancelHover();
    void FollowPageDrag(QPoint point);
    void ReleaseDrag(QPoint point);
    // A double click on the page: the half it lands in turns that way (the left half back in a
    // left-to-right book, forward in a right-to-left one).
    void DoubleClickTurn(QPoint point);
    TAssistLineState AssistState() const;

    TPageRenderer* m_renderer = nullptr; // not owned
    std::unique_ptr<TPageCursor> m_cursor;
    TBookPageCursor* m_bookCursor = nullptr; // m_cursor, when it runs over a session's pages
    TPageNavigator m_navigator;
    TPageTurnAnimator m_animator;
    QImage m_shown; // what the box paints
    QImage m_next; // the render target of a page change
    QImage m_single; // single-page mode
    QSize m_singleSize;
    double m_zoom = 1.0;
    int m_panelHeight = 650;
    int m_bookEdge = 0;
    bool m_playSound = true;
    bool m_toolActive = false;
    bool m_annotationSelected = false;
    bool m_rightTurn = false;

    // The assist line.
    bool m_showAssist = true;
    QColor m_assistColour = Qt::red;
    bool m_assistBold = false;
    int m_assistIndex = -1;

    // Hand turning: the corner (1 bottom right, 2 bottom left) while hovered or dragged.
    int m_corner = 0;
    bool m_dragging = false;
    int m_hoverPageNumber = 0;
    QImage m_work; // drawn on each move
    QImage m_clean; // the shown spread when the hover began
    TCurlPainter m_dragPainter;

    bool m_animating = false;
    bool m_dropInput = false;
    // Commands other than turns asked for by key while a turn ran: they run once it is over.
    QList<QPointer<QAction>> m_heldCommands;
    int m_wheelRest = 0; // angle delta not yet turned into a page
    bool m_pressedLeft = false;
    bool m_lensPressed = false; // the last press went to the lens or the flashlight
    QPoint m_lastRelease; // names the page copied: the last release, or the right press of the menu

    TActionCollection m_actions { this, Qt::WidgetWithChildrenShortcut };
    TTextModeEditor* m_textEditor = nullptr;
    QWidget* m_textFrame = nullptr;
    TRollView* m_roll = nullptr;
    QWidget* m_rollHost = nullptr; // this, or the single-page panel of the window
    TViewToolMode m_toolMode = vtNone;
    QImage m_toolCopy; // the shown spread the lens or light paints on; remade after a page change
    TLensPainter m_lens;
    bool m_inBoxLayout = false;
    bool m_spreadShown = false;
    bool m_contentLoaded = false; // a page of this book has been drawn into the images
    bool m_spreadPainted = false; // spreadPainted went out for this book
};
