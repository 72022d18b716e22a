/*
 * Lays out the reader window around the book. The constructor makes the desk pb_bk and the book
 * panel pnl_main. AttachView has to follow before any layout runs: it creates the caption strip,
 * bottom bar, edge strips, single-page host pnl_s, book toolbar and clock, and most methods use
 * these and m_view. LayoutPageView works out the zoom and frame from the settings and the work
 * area and sizes the window and panel. DrawBookFrame then places the edge strips, and sets the
 * mask, and WindowLayout places the overlays. m_doublePage chooses between spread and single page,
 * and m_keptZoom holds the spread's zoom while a single page is shown. The global TavioSet
 * settings are read and written throughout.
 */
#include "readerlayout.h"

#include "bookdocument.h"
#include "booklayout.h"
#include "bookpictures.h"
#include "bookrenderinputs.h"
#include "pageview.h"
#include "pageviewsettings.h"
#include "readerclock.h"
#include "readerpanels.h"
#include "rollview.h"
#include "settings.h"
#include "viewlayout.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <QWindow>

#include <cmath>

namespace {

constexpr int kCaptionHeight = 24;
const QSize kNoBookWindow(900, 640);

// The book panel pnl_main: the page box between the edge strips, on the colour of the paper's
// outer edge.
class TPagePanel : public QWidget
{
public:
    explicit TPagePanel(QWidget* parent)
        : QWidget(parent)
    {
        // paintEvent fills the whole exposed rectangle, so Qt need not clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QColor colour = WallpaperBackgroundColour();
    std::function<void()> onResize;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), colour);
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (onResize)
            onResize();
    }
};

// The caption strip over the pages: black at alpha 50 and nothing else, so that the page header
// under it stays readable.
class TCaptionStrip : public QWidget
{
public:
    explicit TCaptionStrip(QWidget* parent)
        : QWidget(parent)
    {
    }
    std::function<void()> onClick;
    std::function<void()> onDoubleClick;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Alpha 50 out of 255 darkens the strip only slightly.
        painter.fillRect(rect(), QColor(0, 0, 0, 50));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        if (onClick)
            onClick();
        // In full-screen mode the window stays put. Otherwise the window system is asked to move
        // it, and if it refuses (false, or no handle), the press offset is kept for
        // mouseMoveEvent.
        if (!TavioSet.FullScreen) {
            QWindow* handle = window()->windowHandle();
            m_manual = !(handle && handle->startSystemMove());
            m_offset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Without a window manager the system move is refused: move by hand.
        if (m_manual && (event->buttons() & Qt::LeftButton))
            window()->move(event->globalPosition().toPoint() - m_offset);
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_manual = false; }
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        if (onDoubleClick)
            onDoubleClick();
    }

private:
    bool m_manual = false;
    QPoint m_offset;
};

} // namespace

TReaderLayout::TReaderLayout(QWidget* window, TBookDocument& document)
    : QObject(window)
    , m_window(window)
    , m_document(document)
    , m_actions(window)
{
    // pb_bk is created before the panel, so the panel stacks above it among the window's children;
    // AttachView lowers it again.
    pb_bk = new TWallpaperBox(window);
    pb_bk->setObjectName(QStringLiteral("pb_bk"));
    auto* panel = new TPagePanel(window);
    panel->onResize = [this] { WindowLayout(); };
    pnl_main = panel;
    pnl_main->setObjectName(QStringLiteral("pnl_main"));
    // The desk follows the window.
    window->installEventFilter(this);
    BuildActions();
}

void TReaderLayout::BuildActions()
{
    const auto S = [](const char* text) { return QString::fromUtf8(text); };
    const auto key = [](int k) { return QKeySequence(k); };
    m_actions.Add({
        { "ASysFullScreen", S("全屏"), {}, key(Qt::Key_F11), [this] { ASysFullScreen(); } },
        { "ANoWallpaper", S("不显示桌布"), {}, {},
            [this] {
                // A checked ANoWallpaper means no wallpaper, so the setting is the inverse of the
                // check state.
                TavioSet.ShowWallpaper = !Action("ANoWallpaper")->isChecked();
                BuildWallpaper();
            },
            nullptr, true },
        { "APageModeTurn", S("单页模式"), {}, key(Qt::Key_Return), [this] { APageModeTurn(); } },
        { "AFitPage", S("适应页面大小"), {}, {}, [this] { FitSinglePage(1); } },
        { "AFitWindowWidth", S("适应窗口宽度"), {}, {}, [this] { FitSinglePage(2); } },
        { "AFitWindowWidth2", S("部分适应窗口宽度"), {}, {}, [this] { FitSinglePage(4); } },
        { "AZoomin", S("放大"), {}, key(Qt::Key_BracketRight), [this] { AZoomin(); } },
        { "AZoomOut", S("缩小"), {}, key(Qt::Key_BracketLeft), [this] { AZoomOut(); } },
    });
    // The main Return key and the keypad Enter key both switch the page mode.
    Action("APageModeTurn")->setShortcuts({ QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) });
}

void TReaderLayout::AttachView(TPageView* view, QWidget* focusKeeper)
{
    m_view = view;
    m_focusKeeper = focusKeeper;
    pb_bk->lower();
    pb_bk->onPress = [this] { ParkFocus(); };
    pb_bk->onMenu = [this](QPoint at) { emit deskMenuRequested(at); };

    auto* caption = new TCaptionStrip(pnl_main);
    caption->setObjectName(QStringLiteral("PB_caption"));
    caption->onClick = [this] {
        emit bookPanelsHideRequested();
        m_focusKeeper->setFocus();
    };
    caption->onDoubleClick = [this] { ASysFullScreen(); };
    PB_caption = caption;

    m_bottomBar = new TReaderBottomBar(m_window, pnl_main);
    // The bar's left edge follows the page box and the left strip. The lambda reads pb_leftEdge,
    // which is created just below, so it runs only after AttachView has finished.
    m_bottomBar->barLeft
        = [this](int barWidth) { return BottomBarLeft(m_view->width(), barWidth, pb_leftEdge->width()); };
    m_actions.Include(m_bottomBar->Actions());
    connect(m_bottomBar, &TReaderBottomBar::pictureChanged, this, [this] { WindowLayout(); });

    pb_leftEdge = new TEdgeStrip(pnl_main, false);
    pb_leftEdge->setObjectName(QStringLiteral("pb_leftEdge"));
    pb_RightEdge = new TEdgeStrip(pnl_main, true);
    pb_RightEdge->setObjectName(QStringLiteral("pb_RightEdge"));
    for (TEdgeStrip* strip : { pb_leftEdge, pb_RightEdge }) {
        strip->targetAt = [this, strip](int x) {
            if (!m_view->bookOpen() || !m_document.AwaitPageList())
                return 0;
            const TPageNavigator& nav = m_view->navigator();
            TEdgeInput input;
            input.rightTurn = m_document.Renderer().style().RightTurn;
            // A strip turns forward when its side differs from the turn direction. For example,
            // the right strip of a book with RightTurn false gives forward true.
            input.forward = strip->right() != input.rightTurn;
            input.x = x;
            input.stripWidth = strip->width();
            input.position = nav.position();
            input.pageCount = nav.pageCount();
            input.frontPageCount = nav.frontPageCount();
            return EdgeTargetPage(input);
        };
        strip->onPress = [this] { ParkFocus(); };
        strip->busy = [this] { return m_view->cornerBusy(); };
        // The strip names a page number: the target goes to ShowPage as it stands.
        strip->onClick = [this](int target) { m_view->ShowPage(target); };
        strip->onMenu = [this](QPoint at) { emit edgeMenuRequested(at); };
    }

    pnl_s = new QWidget(m_window);
    pnl_s->setObjectName(QStringLiteral("pnl_s"));
    pnl_s->hide();
    // The roll view lives in pnl_s, which is shown in place of pnl_main in single-page mode.
    m_view->setRollHost(pnl_s);
    TRollView* roll = m_view->RollView();
    roll->setObjectName(QStringLiteral("DXDraw_s"));
    roll->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(roll, &QWidget::customContextMenuRequested, this,
        [this, roll](const QPoint& pos) { emit singlePageMenuRequested(roll->mapToGlobal(pos)); });

    pnl_ToolbarBook = new TBookToolbar(m_window);
    pnl_ToolbarBook->hide();
    TPageView::ConfigurePageNumberBox(pnl_ToolbarBook->edt_page);
    connect(pnl_ToolbarBook->edt_page, &QLineEdit::returnPressed, this, [this] {
        m_view->ShowTypedPage(pnl_ToolbarBook->edt_page->text());
        m_focusKeeper->setFocus();
    });
    connect(pnl_ToolbarBook->slider_page, &QSlider::valueChanged, this, [this](int value) {
        // The slider's share is of the whole book's body pages.
        if (m_view->bookOpen() && m_document.AwaitPageList())
            m_view->ShowPage(SliderPageNumber(
                value, m_view->navigator().bodyPageCount(), m_view->navigator().frontPageCount()));
    });
    connect(
        pnl_ToolbarBook->Cmb_Zoom, &QComboBox::activated, this, [this](int item) { ZoomBoxChoice(item); });
    connect(pnl_ToolbarBook->SpeedButton1, &QToolButton::clicked, this, [this] { AZoomOut(); });
    connect(pnl_ToolbarBook->SpeedButton2, &QToolButton::clicked, this, [this] { AZoomin(); });
    pnl_ToolbarBook->SelectZoomItem(TavioSet.PagePercent);
    connect(m_view, &TPageView::pageShown, pnl_ToolbarBook,
        [this](int, const QString& box, const QString& count, int slider) {
            pnl_ToolbarBook->ShowPageNumber(box, count, slider);
        });
    connect(m_view, &TPageView::bookFrameChanged, this, [this](int) { DrawBookFrame(); });

    // The spine top is painted once and reused by every ApplyBookShape.
    m_spineTop = PaintSpineTop();

    RxClock1 = new TReaderClock(m_window);
    RxClock1->hide();
    RxClock1->onPress = [this] { ParkFocus(); };
    RxClock1->onFaceSwitch = [this] {
        // The new face is stored in the settings. The window is laid out again because the
        // analogue and digital faces differ in size.
        TavioSet.Clockstyle = NextClockStyle(RxClock1->mode());
        RxClock1->setMode(TavioSet.Clockstyle);
        WindowLayout();
    };
    RxClock1->onAlarm = [this] {
        // The reminder shows only when enabled and while the window is visible and not minimised.
        // Its window is created once and reused.
        if (!TavioSet.IsClockPrompt || m_window->isMinimized() || !m_window->isVisible())
            return;
        if (!m_clockPrompt)
            m_clockPrompt = new TFrm_Clockprompt(m_window);
        m_clockPrompt->ShowPrompt(ClockAlarmText(QTime::currentTime(), FromAnsi(TavioSet.ClockPrompt)));
    };
}

void TReaderLayout::ApplyClockSettings()
{
    RxClock1->setMode(TavioSet.Clockstyle);
    RxClock1->alarm().setTime(TavioSet.ClockPrompttime);
    WindowLayout();
}

bool TReaderLayout::eventFilter(QObject* watched, QEvent* event)
{
    // The desk is refilled to the window on every resize. Returning false lets every event go on
    // to its target.
    if (watched == m_window && event->type() == QEvent::Resize) {
        pb_bk->setGeometry(m_window->rect());
    } else if (watched == m_view && OnThePagesThemselves(event)) {
        if (event->type() == QEvent::MouseMove) {
            // Moving over the pages puts away what opened over the bottom bar and the website
            // panel.
            HideToolPanels();
            emit pointerOverPages();
            m_bottomBar->PointerOverPages();
        } else if (event->type() == QEvent::MouseButtonPress) {
            // A press on the pages puts away the side panels and the text view, whatever takes
            // the press afterwards.
            emit bookPanelsHideRequested();
            m_view->CloseTextMode();
        }
    }
    return false;
}

bool TReaderLayout::OnThePagesThemselves(QEvent* event) const
{
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress)
        return false;
    // What a control over the pages (the text view, a site button) lets pass comes to the page
    // box too: it was not the pages the pointer was on.
    return !m_view->childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
}

void TReaderLayout::WatchPagePointer()
{
    m_view->installEventFilter(this);
}

QRect TReaderLayout::WorkArea() const
{
    QScreen* screen = m_window->screen();
    // Falls back to the primary screen, and to 1280 x 1024 when no screen is known.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
}

QSize TReaderLayout::BookSize() const
{
    const TPageStyle& style = m_document.Renderer().style();
    return BookSizeOf(style.PageWidth, style.PageHeight, style.PageRoll);
}

int TReaderLayout::CurrentPosition() const
{
    // Without a book, or at a position below 1, the frame is computed for position 1.
    return m_view->bookOpen() ? std::max(1, m_view->navigator().position()) : 1;
}

TFrameLayout TReaderLayout::CurrentFrameLayout() const
{
    return ComputeFrameLayout(
        m_document.Renderer().style(), m_zoom, CurrentPosition(), TavioSet.BookEdgeThickNess);
}

void TReaderLayout::ApplyBookLook()
{
    TFrameSettings settings;
    settings.pageRollExpand = TavioSet.pageRollExpand;
    settings.lampMode = TavioSet.LampMode;
    settings.sameBookEdge = TavioSet.SameBookedge;
    settings.bookEdgeThickness = TavioSet.BookEdgeThickNess;
    settings.showBookSolid = TavioSet.ShowBooksolid;
    settings.showWallpaper = TavioSet.ShowWallpaper;
    settings.fullScreen = TavioSet.FullScreen;
    m_document.LoadLook(settings, GetAppFolder(),
        [](int n) { return n > 0 ? int(QRandomGenerator::global()->bounded(n)) : 0; });
    m_edges = m_document.Edges();
    // pnl_main was made as a TPagePanel in the constructor, which is what makes this cast hold.
    static_cast<TPagePanel*>(pnl_main)->colour = m_edges.panelColour;
    m_wallpaperBlob = m_document.WallpaperBlob();
    m_wallpaperFile = m_document.WallpaperFile();
    m_view->setZoom(m_zoom);
    ApplyTavioSettings(*m_view);
}

void TReaderLayout::ReloadWallpaper()
{
    m_wallpaperBlob = BookPictureBlob(m_document.Session(), "DefaultWallpaper");
    // A reloaded wallpaper is switched on, and the menu's check follows the setting.
    TavioSet.ShowWallpaper = true;
    Action("ANoWallpaper")->setChecked(false);
    BuildWallpaper();
    m_view->RefreshPage();
    pb_bk->update();
}

void TReaderLayout::LayoutPageView(bool fullWindow, bool refresh)
{
    // Resizing the window and panel below can reach WindowLayout and other paths that lead back
    // here; the flag stops nesting, and the rollback clears it on every return.
    if (m_layingOut)
        return;
    const QScopedValueRollback<bool> guard(m_layingOut, true);
    const QRect work = WorkArea();
    const bool book = m_view->bookOpen();
    const double zoom = book ? CalcBookZoom(TavioSet.PagePercent, work.size(), BookSize()) : m_zoom;
    // The box is one pixel taller than the scaled page. For example, a PageHeight of 800 at zoom
    // 0.9 gives 720 + 1 = 721.
    const int h = book ? int(std::trunc(m_document.Renderer().style().PageHeight * zoom)) + 1 : 0;
    const TFrameLayout frame = book ? ComputeFrameLayout(m_document.Renderer().style(), zoom,
                                   CurrentPosition(), TavioSet.BookEdgeThickNess)
                                    : TFrameLayout();
    const QRect box(frame.leftStripWidth, 0, frame.pbWidth, h);
    // A spread on screen at the same size stays as it is, with its annotations in hand; any other
    // one is saved and drawn again at its new size.
    const bool keep = !refresh && book && m_doublePage && m_view->spreadShown() && zoom == m_view->zoom()
        && box == m_view->geometry();
    // Whatever is not kept is saved before the geometry changes.
    if (!keep && m_document.IsOpen() && savePageState)
        savePageState(true);
    // A spread already on screen that cannot be kept has to be redrawn even when the caller did
    // not ask for it.
    refresh = refresh || (!keep && m_view->spreadShown());
    // The panels over the bottom bar stood where the bar was; it moves now.
    HideToolPanels();
    pnl_main->hide();
    // The full-screen action's caption names the mode the window will switch to.
    if (QAction* full = Action("ASysFullScreen")) {
        full->setText(fullWindow ? QStringLiteral("简洁显示") : QStringLiteral("全屏显示"));
        full->setToolTip(full->text());
    }
    pb_bk->setVisible(fullWindow);

    if (!book) {
        // Without a book the window takes the work area in full-window mode and 900 x 640
        // otherwise.
        const TBookWindowLayout layout
            = LayoutBookWindow(fullWindow, work, fullWindow ? work.size() : kNoBookWindow);
        m_window->clearMask();
        m_window->setGeometry(layout.window);
        pnl_main->setGeometry(QRect(QPoint(0, 0), layout.window.size()));
        pb_bk->setGeometry(m_window->rect());
        pnl_main->clearMask();
        WindowLayout();
        pnl_main->show();
        BuildWallpaper();
        emit laidOut();
        return;
    }

    m_zoom = zoom;
    const TBookWindowLayout layout = LayoutBookWindow(fullWindow, work, QSize(frame.panelWidth, h));
    m_window->clearMask();
    m_window->setGeometry(layout.window);
    pb_bk->setGeometry(m_window->rect());
    pnl_main->setGeometry(layout.panel);
    pnl_main->clearMask();
    m_frame = frame;

    m_view->setBoxGeometry(box, m_zoom, h);
    WindowLayout();
    if (m_doublePage) {
        if (refresh)
            m_view->RefreshPage(); // draws the frame through DrawBookFrame
        else
            DrawBookFrame();
        m_view->setBookEdgePixels(m_document.Renderer().BookThickness());
        pnl_main->show();
        m_view->update();
    } else {
        // The spread's sizes are new; the single page is fitted to them again.
        m_doublePage = true;
        m_view->setDoublePage(true);
        m_keptZoom = m_zoom;
        SetSinglePageLayout(TavioSet.SinglePageFitMode);
    }
    BuildWallpaper();
    emit laidOut();
}

void TReaderLayout::DrawBookFrame()
{
    if (!m_view->bookOpen() || !m_doublePage)
        return;
    const TFrameLayout frame = CurrentFrameLayout();
    const int h = m_view->height();
    // Frame levels are clamped into 0 to 5 before indexing the edge pictures; for example, 7 picks
    // picture 5 and -1 picks picture 0.
    const auto level = [](int k) { return size_t(std::clamp(k, 0, 5)); };
    pb_leftEdge->setPicture(m_edges.left[level(frame.levels.left)]);
    pb_RightEdge->setPicture(m_edges.right[level(frame.levels.right)]);
    pb_leftEdge->setGeometry(0, 0, frame.leftStripWidth, h);

    const QRect panel = PanelAfterWidthChange(
        TavioSet.FullScreen, m_window->width(), pnl_main->geometry(), frame.panelWidth);
    // Outside full-screen mode the window follows the panel's new width, keeping its height.
    if (!TavioSet.FullScreen && m_window->width() != panel.width())
        m_window->resize(panel.width(), m_window->height());
    pnl_main->setGeometry(panel);
    pb_RightEdge->setGeometry(frame.panelWidth - frame.rightStripWidth, 0, frame.rightStripWidth, h);
    m_view->move(frame.leftStripWidth, 0);
    m_frame = frame;
    // The wallpaper is rebuilt only when the panel width differs from the one it was built for.
    // The value -1 set outside full-screen mode forces a rebuild the next time.
    if (TavioSet.FullScreen && panel.width() != m_wallpaperPanelWidth)
        BuildWallpaper();
    ApplyBookShape();
    WindowLayout();
    // A moved or resized panel keeps stale pixels under some window systems; paint it anew.
    pnl_main->update();
}

void TReaderLayout::ApplyBookShape()
{
    // Position 1 is never shaped, and neither are single-page mode or books without ShowBooksolid.
    const bool shaped
        = m_view->bookOpen() && m_doublePage && TavioSet.ShowBooksolid && m_view->navigator().position() > 1;
    if (!shaped) {
        pnl_main->clearMask();
        m_window->clearMask();
        return;
    }
    const QRegion shape = BookShapeRegion(pnl_main->size(), m_view->geometry(), m_spineTop);
    // In full-screen mode the panel is masked so the desk shows around the book. In a window the
    // window itself is masked, with the shape moved by the panel's offset.
    if (TavioSet.FullScreen) {
        m_window->clearMask();
        pnl_main->setMask(shape);
    } else {
        pnl_main->clearMask();
        m_window->setMask(shape.translated(pnl_main->pos()));
    }
}

void TReaderLayout::BuildWallpaper()
{
    if (!TavioSet.FullScreen) {
        pb_bk->setPicture(QImage());
        m_wallpaperPanelWidth = -1;
        return;
    }
    QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    const QSize size = m_window->size();
    // The wallpaper canvas is at least the window's size, even when the screen is smaller.
    const QSize screenSize = screen ? screen->geometry().size().expandedTo(size) : size;
    const bool present = TavioSet.ShowWallpaper && (!m_wallpaperBlob.isEmpty() || !m_wallpaperFile.isEmpty());
    pb_bk->setPicture(m_wallpaperCache.Wallpaper(TavioSet.ShowWallpaper && m_view->bookOpen(),
        m_wallpaperBlob, m_wallpaperFile, screenSize, size, m_view->bookOpen() && m_doublePage && present,
        pnl_main->geometry(), TavioSet.LampMode));
    m_wallpaperPanelWidth = pnl_main->width();
}

void TReaderLayout::WindowLayout()
{
    // Before AttachView there is no bar or strip to place.
    if (!m_bottomBar || !pb_leftEdge)
        return;
    // The clock sits in the window's bottom right corner and shows only in full-screen mode with
    // ShowClock.
    RxClock1->move(m_window->width() - RxClock1->width(), m_window->height() - RxClock1->height());
    RxClock1->setVisible(TavioSet.FullScreen && TavioSet.ShowClock);
    RxClock1->raise();
    for (QWidget* picture : m_cornerPictures)
        picture->move(pnl_main->width() - pb_RightEdge->width() - picture->width() - 10, 10);
    PB_caption->setGeometry(0, 0, pnl_main->width(), kCaptionHeight);
    // Shown in full-window mode too: its double click is the way back.
    PB_caption->show();
    PB_caption->raise();
    m_bottomBar->Place();
}

void TReaderLayout::SetPageModeCaption(bool doublePage)
{
    QAction* turn = Action("APageModeTurn");
    turn->setText(doublePage ? QStringLiteral("单页模式") : QStringLiteral("双页模式"));
    turn->setToolTip(turn->text());
}

void TReaderLayout::LeaveSinglePageMode()
{
    if (m_doublePage)
        return;
    // Only the state goes back to the spread and its kept zoom; the caller lays the window out.
    m_zoom = m_keptZoom;
    m_doublePage = true;
    m_view->setDoublePage(true);
    pnl_s->hide();
    SetPageModeCaption(true);
}

void TReaderLayout::APageModeTurn()
{
    if (!m_view->bookOpen())
        return;
    emit pageLayoutChanging();
    if (m_doublePage) {
        // The spread's zoom is kept so that returning to the spread restores it.
        m_keptZoom = m_zoom;
        SetSinglePageLayout(TavioSet.SinglePageFitMode);
    } else {
        m_zoom = m_keptZoom;
        SetDoublePageLayout();
    }
}

void TReaderLayout::SetSinglePageLayout(int fitMode)
{
    // The ribbon's place is kept and the ribbon put away while it is still on screen: the roll
    // view shows none.
    if (m_doublePage && m_document.IsOpen() && savePageState)
        savePageState(true);
    pnl_s->hide();
    pnl_main->hide();
    HideToolPanels();
    SetPageModeCaption(false);
    m_doublePage = false;
    m_window->clearMask();
    const TPageStyle& style = m_document.Renderer().style();
    // Half of the page roll is added to the page width. For example, 600 + 40 / 2 gives 620.
    const int pw = style.PageWidth + style.PageRoll / 2;
    const QSize picture = SinglePageSize(fitMode, m_window->size(), pw, style.PageHeight);
    m_zoom = SinglePageZoom(picture, style.PageHeight);
    // The single page is centred across the window. For example, a window 1000 wide and a picture
    // 620 wide give x 190.
    pnl_s->setGeometry((m_window->width() - picture.width()) / 2, 0, picture.width(), m_window->height());
    m_view->setSinglePageSize(picture);
    m_view->setZoom(m_zoom);
    m_view->setPanelHeight(picture.height());
    m_view->setDoublePage(false);
    if (TavioSet.FullScreen)
        BuildWallpaper();
    m_view->navigator().ShowPage(
        m_view->navigator().CurrentRowPageNumber(), tdNone, false, false, true, true);
    pnl_s->show();
    pnl_s->raise();
    m_view->RollView()->setFocus();
}

void TReaderLayout::SetDoublePageLayout()
{
    SetPageModeCaption(true);
    m_doublePage = true;
    m_view->setDoublePage(true);
    m_view->setZoom(m_zoom);
    m_view->setPanelHeight(pnl_main->height());
    m_view->ShowPage(m_view->navigator().CurrentRowPageNumber());
    pnl_s->hide();
    pnl_main->show();
    BuildWallpaper();
    m_focusKeeper->setFocus();
}

void TReaderLayout::FitSinglePage(int fitMode)
{
    if (!m_view->bookOpen())
        return;
    // Only a spread's zoom is kept, so fitting again in single-page mode does not overwrite it
    // with a single-page zoom.
    if (m_doublePage)
        m_keptZoom = m_zoom;
    TavioSet.SinglePageFitMode = quint8(fitMode);
    SetSinglePageLayout(fitMode);
}

void TReaderLayout::ZoomBoxChoice(int item)
{
    HideToolPanels();
    emit pageLayoutChanging();
    if (!m_view->bookOpen())
        return;
    const int percent = ZoomItemPercent(item);
    // 0 stays as it is, and any other percent is held between 70 and 100; for example, 120 becomes
    // 100.
    TavioSet.PagePercent = percent == 0 ? 0 : std::clamp(percent, 70, 100);
    pnl_ToolbarBook->SelectZoomItem(TavioSet.PagePercent);
    LayoutPageView(TavioSet.FullScreen);
}

void TReaderLayout::AZoomin()
{
    if (!m_view->bookOpen())
        return;
    const int percent = ZoomInPercent(TavioSet.PagePercent, WorkArea().size(), BookSize());
    // A negative percent means there is no further step, so nothing changes.
    if (percent >= 0)
        ZoomBoxChoice(ZoomItemOf(percent));
}

void TReaderLayout::AZoomOut()
{
    if (!m_view->bookOpen())
        return;
    const int percent = ZoomOutPercent(TavioSet.PagePercent, WorkArea().size(), BookSize());
    if (percent >= 0)
        ZoomBoxChoice(ZoomItemOf(percent));
}

void TReaderLayout::ASysFullScreen()
{
    TavioSet.FullScreen = !TavioSet.FullScreen;
    // Back to the spread; LayoutPageView draws it at the new size.
    LeaveSinglePageMode();
    LayoutPageView(TavioSet.FullScreen);
}

void TReaderLayout::ShowBookToolbar()
{
    HideToolPanels();
    pnl_ToolbarBook->adjustSize();
    const int barTop = m_bottomBar->img_Bottombar()->y();
    const QPoint at = BookToolbarPos(pb_leftEdge->width(), m_view->width(), pnl_ToolbarBook->size(), barTop);
    // The toolbar is a child of the window, so the place computed in panel coordinates is mapped
    // into window coordinates.
    pnl_ToolbarBook->move(pnl_main->mapTo(m_window, at));
    pnl_ToolbarBook->SelectZoomItem(TavioSet.PagePercent);
    pnl_ToolbarBook->show();
    pnl_ToolbarBook->raise();
}

void TReaderLayout::HideToolPanels()
{
    if (pnl_ToolbarBook)
        pnl_ToolbarBook->hide();
    for (QWidget* panel : m_toolPanels)
        panel->hide();
}

void TReaderLayout::ParkFocus()
{
    HideToolPanels();
    emit bookPanelsHideRequested();
    m_focusKeeper->setFocus();
}

void TReaderLayout::AddToolPanel(QWidget* panel)
{
    m_toolPanels.push_back(panel);
}

void TReaderLayout::AddCornerPicture(QWidget* picture)
{
    // Corner pictures become children of the book panel, and WindowLayout places them on each
    // layout.
    picture->setParent(pnl_main);
    m_cornerPictures.push_back(picture);
}

QPoint TReaderLayout::BarPanelPlace(QSize panel, THotButton k) const
{
    return ::BarPanelPlace(m_window->width(), panel, pnl_main->x(), pnl_main->y(),
        m_bottomBar->img_Bottombar()->y(), m_bottomBar->HotButtonLeft(k));
}

QRect TReaderLayout::IndexPanelPlace() const
{
    // The index panel covers the left-hand page of a spread, or the whole single-page host.
    return m_doublePage ? IndexPanelRect(pnl_main->geometry(), pb_leftEdge->width(), m_view->size())
                        : pnl_s->geometry();
}
