// The main window's book layout: the zoom, the window and the book panel around the page box,
// the edge strips and the book's shape, the wallpaper, the navigation panel, and the switch
// between the spread and the single-page roll view.
#include "frmmain.h"

#include "bookexports.h"
#include "booklayout.h"
#include "bookpictures.h"
#include "bookrenderinputs.h"
#include "exebook.h"
#include "frmbookinfo.h"
#include "frmlogo.h"
#include "frmmag.h"
#include "messagebox.h"
#include "musicui.h"
#include "pageview.h"
#include "pageviewsettings.h"
#include "readerbookmarks.h"
#include "readerbottombar.h"
#include "readerclock.h"
#include "readercontents.h"
#include "readerpanels.h"
#include "rollview.h"
#include "settings.h"
#include "speechui.h"
#include "viewlayout.h"
#include "websitebar.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace {

// The height of the caption strip across the top of the book panel.
constexpr int kCaptionHeight = 24;
// The window size when no book is open and the window is not full.
const QSize kNoBookWindow(900, 640);

// Watches the page box for the pointer: moving over the pages puts the tool panels away.
class TPageBoxWatcher : public QObject
{
public:
    // The filter returns false, so mouse moves still reach the page box after the callback.
    TPageBoxWatcher(QObject* parent, std::function<void()> onMove)
        : QObject(parent)
        , m_onMove(std::move(onMove))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove)
            m_onMove();
        return false;
    }

private:
    std::function<void()> m_onMove;
};

} // namespace

QRect TFrm_main::WorkArea() const
{
    QScreen* screen = this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Falls back to the primary screen, then to a fixed 1280×1024 when there is no screen at all.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
}

QSize TFrm_main::BookSize() const
{
    const TPageStyle& style = m_renderer.style();
    return BookSizeOf(style.PageWidth, style.PageHeight, style.PageRoll);
}

TFrameLayout TFrm_main::CurrentFrameLayout() const
{
    // The position is at least 1, the cover, and is 1 without a book. The edge-thickness setting
    // goes into the strip and panel widths.
    const int position = m_view->bookOpen() ? std::max(1, m_view->navigator().position()) : 1;
    return ComputeFrameLayout(m_renderer.style(), m_zoom, position, TavioSet.BookEdgeThickNess);
}

void TFrm_main::BuildBookPanels()
{
    // pb_bk is lowered below its siblings. Presses on it, on the strips or on the clock all close
    // the tool and book panels and return the focus to Button1.
    pb_bk->lower();
    pb_bk->onPress = [this] {
        HideToolPanels();
        HideBookPanels();
        Button1->setFocus();
    };
    pb_bk->onMenu = [this](QPoint at) {
        // The wallpaper menu is offered only outside EXE-book mode.
        if (!ExeBookMode())
            Pop_bk->popup(at);
    };
    Pop_bk = new QMenu(this);
    Pop_bk->addAction(Action("ANoWallpaper"));
    Pop_bk->addAction(Action("ASelectWallpaper"));
    Pop_bk->addAction(Action("ADownMoreResouce"));
    Pop_bk->addAction(Action("ASysClose"));

    pb_leftEdge = new TEdgeStrip(pnl_main, false);
    pb_leftEdge->setObjectName(QStringLiteral("pb_leftEdge"));
    pb_RightEdge = new TEdgeStrip(pnl_main, true);
    pb_RightEdge->setObjectName(QStringLiteral("pb_RightEdge"));
    for (TEdgeStrip* strip : { pb_leftEdge, pb_RightEdge }) {
        // Turns a click's x on a strip into a page number through EdgeTargetPage, and gives 0
        // without a book. A strip turns forward when its side differs from the turning direction.
        // For example, the right strip with RightTurn false is forward, and the left strip with
        // RightTurn true is forward too.
        strip->targetAt = [this, strip](int x) {
            if (!m_view->bookOpen())
                return 0;
            const TPageNavigator& nav = m_view->navigator();
            TEdgeInput input;
            input.rightTurn = m_renderer.style().RightTurn;
            input.forward = strip->right() != input.rightTurn;
            input.x = x;
            input.stripWidth = strip->width();
            input.position = nav.position();
            input.pageCount = nav.pageCount();
            input.frontPageCount = nav.frontPageCount();
            return EdgeTargetPage(input);
        };
        strip->onPress = [this] {
            HideToolPanels();
            HideBookPanels();
            Button1->setFocus();
        };
        strip->busy = [this] { return m_view->cornerBusy(); };
        // The strip names a page number: the target goes to ShowPage as it stands.
        strip->onClick = [this](int target) { m_view->ShowPage(target); };
        strip->onMenu = [this](QPoint at) { m_bookmarks->PopupEdgeMenu(at); };
    }

    pnl_s = new QWidget(this);
    pnl_s->setObjectName(QStringLiteral("pnl_s"));
    pnl_s->hide();
    // pnl_s hosts the roll view. Both the single-page mode and the magnifier's enlarged view show
    // there.
    m_view->setRollHost(pnl_s);
    TRollView* roll = m_view->RollView();
    roll->setObjectName(QStringLiteral("DXDraw_s"));
    pop_singlepage = new QMenu(this);
    for (const char* name : { "AFitPage", "AFitWindowWidth", "AFitWindowWidth2" })
        pop_singlepage->addAction(Action(name));
    pop_singlepage->addSeparator();
    for (const char* name : { "ANextPage", "APriorpage", "AHomepage", "AEndpage" })
        pop_singlepage->addAction(Action(name));
    pop_singlepage->addSeparator();
    pop_singlepage->addAction(Action("APageModeTurn"));
    pop_singlepage->addAction(Action("ASysClose"));
    roll->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(roll, &QWidget::customContextMenuRequested, this,
        [this, roll](const QPoint& pos) { pop_singlepage->popup(roll->mapToGlobal(pos)); });

    pnl_ToolbarBook = new TBookToolbar(this);
    pnl_ToolbarBook->hide();
    TPageView::ConfigurePageNumberBox(pnl_ToolbarBook->edt_page);
    connect(pnl_ToolbarBook->edt_page, &QLineEdit::returnPressed, this, [this] {
        m_view->ShowTypedPage(pnl_ToolbarBook->edt_page->text());
        Button1->setFocus();
    });
    // The slider value is mapped to a page number using the body and front page counts.
    connect(pnl_ToolbarBook->slider_page, &QSlider::valueChanged, this, [this](int value) {
        if (m_view->bookOpen())
            m_view->ShowPage(SliderPageNumber(
                value, m_view->navigator().bodyPageCount(), m_view->navigator().frontPageCount()));
    });
    connect(
        pnl_ToolbarBook->Cmb_Zoom, &QComboBox::activated, this, [this](int item) { ZoomBoxChoice(item); });
    connect(pnl_ToolbarBook->SpeedButton1, &QToolButton::clicked, this, [this] { AZoomOut(); });
    connect(pnl_ToolbarBook->SpeedButton2, &QToolButton::clicked, this, [this] { AZoomin(); });
    pnl_ToolbarBook->SelectZoomItem(TavioSet.PagePercent);

    // Any mouse move over the page box hides the book toolbar and the website panel and tells the
    // bottom bar. The watcher is owned by the window.
    m_view->installEventFilter(new TPageBoxWatcher(this, [this] {
        if (pnl_ToolbarBook->isVisible())
            pnl_ToolbarBook->hide();
        if (m_websites)
            m_websites->hidePanel();
        m_bottomBar->PointerOverPages();
    }));
    // The spine-top picture feeds the book-shaped mask in ApplyBookShape.
    m_spineTop = PaintSpineTop();

    RxClock1 = new TReaderClock(this);
    RxClock1->hide();
    RxClock1->onPress = [this] {
        HideToolPanels();
        HideBookPanels();
        Button1->setFocus();
    };
    // WindowLayout places the clock again at the window's bottom-right corner after its face
    // changes.
    RxClock1->onFaceSwitch = [this] {
        TavioSet.Clockstyle = NextClockStyle(RxClock1->mode());
        RxClock1->setMode(TavioSet.Clockstyle);
        WindowLayout();
    };
    RxClock1->onAlarm = [this] { ClockAlarm(); };
    // The reminder entry goes just before the clock-style item and opens the settings on the
    // reminder tab.
    QAction* remind = new QAction(QStringLiteral("设置提醒"), RxClock1->Pop_Clock);
    RxClock1->Pop_Clock->insertAction(RxClock1->mu_clockstyle, remind);
    connect(remind, &QAction::triggered, this, [this] { ASysSet(true); });
}

void TFrm_main::LayoutPageView(bool fullWindow)
{
    LayoutPageViewImpl(fullWindow, true);
}

void TFrm_main::LayoutPageViewImpl(bool fullWindow, bool refresh)
{
    // m_layingOut stops calls made during the layout from starting it again; QScopedValueRollback
    // restores the flag on every return. The page state is saved first because the page box is
    // about to be resized.
    if (m_layingOut)
        return;
    const QScopedValueRollback<bool> guard(m_layingOut, true);
    if (m_bookOpen)
        SavePageState(true);
    // The panels over the bottom bar stood where the bar was; it moves now.
    HideToolPanels();
    pnl_main->hide();
    const QRect work = WorkArea();
    if (QAction* full = Action("ASysFullScreen")) {
        full->setText(fullWindow ? QStringLiteral("简洁显示") : QStringLiteral("全屏显示"));
        full->setToolTip(full->text());
    }
    pb_bk->setVisible(fullWindow);

    // Without a book the window takes the whole work area in full-window mode, or 900×640
    // otherwise. It gets no mask and its background is rebuilt.
    if (!m_view->bookOpen()) {
        const TBookWindowLayout layout
            = LayoutBookWindow(fullWindow, work, fullWindow ? work.size() : kNoBookWindow);
        clearMask();
        setGeometry(layout.window);
        pnl_main->setGeometry(QRect(QPoint(0, 0), layout.window.size()));
        pb_bk->setGeometry(rect());
        pnl_main->clearMask();
        WindowLayout();
        pnl_main->show();
        BuildWallpaper();
        return;
    }

    // The zoom comes from the percent setting, the work area and the book size. The box height
    // truncates and adds one: a page 1000 high at zoom 0.62 gives 621.
    m_zoom = CalcBookZoom(TavioSet.PagePercent, work.size(), BookSize());
    const TFrameLayout frame = CurrentFrameLayout();
    const int h = int(std::trunc(m_renderer.style().PageHeight * m_zoom)) + 1;
    const TBookWindowLayout layout = LayoutBookWindow(fullWindow, work, QSize(frame.panelWidth, h));
    clearMask();
    setGeometry(layout.window);
    pb_bk->setGeometry(rect());
    pnl_main->setGeometry(layout.panel);
    pnl_main->clearMask();
    m_frame = frame;

    const QRect box(frame.leftStripWidth, 0, frame.pbWidth, h);
    m_view->setBoxGeometry(box, m_zoom, h);
    WindowLayout();
    // Over the spread, refresh redraws the page, which draws the frame too; otherwise only the
    // frame is drawn.
    if (m_doublePage) {
        if (refresh)
            m_view->RefreshPage(); // draws the frame through DrawBookFrame
        else
            DrawBookFrame();
        m_view->setBookEdgePixels(m_renderer.BookThickness());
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
}

void TFrm_main::DrawBookFrame()
{
    if (!m_view->bookOpen() || !m_doublePage)
        return;
    const TFrameLayout frame = CurrentFrameLayout();
    const int h = m_view->height();
    // Edge picture levels are clamped to 0–5, so level 7 uses picture 5 and level -1 uses picture
    // 0.
    const auto level = [](int k) { return size_t(std::clamp(k, 0, 5)); };
    pb_leftEdge->setPicture(m_edges.left[level(frame.levels.left)]);
    pb_RightEdge->setPicture(m_edges.right[level(frame.levels.right)]);
    pb_leftEdge->setGeometry(0, 0, frame.leftStripWidth, h);

    // The panel's width changes with the position as the edges thicken. Outside full screen the
    // window is resized to match.
    const QRect panel
        = PanelAfterWidthChange(TavioSet.FullScreen, width(), pnl_main->geometry(), frame.panelWidth);
    if (!TavioSet.FullScreen && width() != panel.width())
        resize(panel.width(), height());
    pnl_main->setGeometry(panel);
    pb_RightEdge->setGeometry(frame.panelWidth - frame.rightStripWidth, 0, frame.rightStripWidth, h);
    m_view->move(frame.leftStripWidth, 0);
    m_frame = frame;
    // In full screen the wallpaper depends on the panel's geometry, so it is rebuilt only when the
    // panel's width has changed.
    if (TavioSet.FullScreen && panel.width() != m_wallpaperPanelWidth)
        BuildWallpaper();
    ApplyBookShape();
    WindowLayout();
    // A moved or resized panel keeps stale pixels under some window systems; paint it anew.
    pnl_main->update();
}

void TFrm_main::ApplyBookShape()
{
    // The book shape applies only over the spread with ShowBooksolid, and only past the cover.
    const bool shaped
        = m_view->bookOpen() && m_doublePage && TavioSet.ShowBooksolid && m_view->navigator().position() > 1;
    if (!shaped) {
        pnl_main->clearMask();
        clearMask();
        return;
    }
    const QRegion shape = BookShapeRegion(pnl_main->size(), m_view->geometry(), m_spineTop);
    // In full screen the panel is masked. Otherwise the window is masked, with the shape shifted
    // by the panel's position into window coordinates.
    if (TavioSet.FullScreen) {
        clearMask();
        pnl_main->setMask(shape);
    } else {
        pnl_main->clearMask();
        setMask(shape.translated(pnl_main->pos()));
    }
}

void TFrm_main::BuildWallpaper()
{
    if (!TavioSet.FullScreen) {
        pb_bk->setPicture(QImage());
        // -1 makes the next full-screen width comparison in DrawBookFrame differ and rebuild the
        // wallpaper.
        m_wallpaperPanelWidth = -1;
        return;
    }
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // The screen size used is at least the window's size.
    const QSize screenSize = screen ? screen->geometry().size().expandedTo(size()) : size();
    const bool present = TavioSet.ShowWallpaper && (!m_wallpaperBlob.isEmpty() || !m_wallpaperFile.isEmpty());
    pb_bk->setPicture(m_wallpaperCache.Wallpaper(TavioSet.ShowWallpaper && m_view->bookOpen(),
        m_wallpaperBlob, m_wallpaperFile, screenSize, size(), m_view->bookOpen() && m_doublePage && present,
        pnl_main->geometry(), TavioSet.LampMode));
    m_wallpaperPanelWidth = pnl_main->width();
}

void TFrm_main::WindowLayout()
{
    // Does nothing until the panel, the bottom bar and the left strip exist, because it can be
    // reached while they are still being built.
    if (!pnl_main || !m_bottomBar || !pb_leftEdge)
        return;
    if (RxClock1) {
        RxClock1->move(width() - RxClock1->width(), height() - RxClock1->height());
        RxClock1->setVisible(TavioSet.FullScreen && TavioSet.ShowClock);
        RxClock1->raise();
    }
    if (m_speechUi) {
        for (QWidget* picture : { static_cast<QWidget*>(m_speechUi->img_speech()),
                 static_cast<QWidget*>(m_speechUi->img_Pause()) })
            picture->move(pnl_main->width() - pb_RightEdge->width() - picture->width() - 10, 10);
    }
    PB_caption->setGeometry(0, 0, pnl_main->width(), kCaptionHeight);
    // Shown in full-window mode too: its double click is the way back.
    PB_caption->show();
    PB_caption->raise();
    m_bottomBar->Place();
}

void TFrm_main::APageModeTurn()
{
    if (!m_view->bookOpen())
        return;
    // The magnifier is freed first because it borrows pnl_s. The spread zoom is kept in m_keptZoom
    // so that going back to the spread restores it.
    FreeMagnifier();
    if (m_doublePage) {
        m_keptZoom = m_zoom;
        SetSinglePageLayout(TavioSet.SinglePageFitMode);
    } else {
        m_zoom = m_keptZoom;
        SetDoublePageLayout();
    }
}

void TFrm_main::SetSinglePageLayout(int fitMode)
{
    // The ribbon's place is kept and the ribbon put away while it is still on screen: the roll
    // view shows none.
    if (m_doublePage && m_bookOpen)
        SavePageState(true);
    pnl_s->hide();
    pnl_main->hide();
    HideToolPanels();
    if (QAction* turn = Action("APageModeTurn")) {
        turn->setText(QStringLiteral("双页模式"));
        turn->setToolTip(turn->text());
    }
    m_doublePage = false;
    clearMask();
    const TPageStyle& style = m_renderer.style();
    // The width used is the page width plus half the roll. The zoom follows the fitted height, and
    // the panel is centred across the window.
    const int pw = style.PageWidth + style.PageRoll / 2;
    const QSize picture = SinglePageSize(fitMode, size(), pw, style.PageHeight);
    m_zoom = SinglePageZoom(picture, style.PageHeight);
    pnl_s->setGeometry((width() - picture.width()) / 2, 0, picture.width(), height());
    m_view->setSinglePageSize(picture);
    m_view->setZoom(m_zoom);
    m_view->setPanelHeight(picture.height());
    m_view->setDoublePage(false);
    if (TavioSet.FullScreen)
        BuildWallpaper();
    // The navigator shows the current row's page again, now in the roll.
    m_view->navigator().ShowPage(
        m_view->navigator().CurrentRowPageNumber(), tdNone, false, false, true, true);
    pnl_s->show();
    pnl_s->raise();
    m_view->RollView()->setFocus();
}

// Restores the spread with the m_zoom the caller set, shows the current row's page and returns the
// focus to Button1.
void TFrm_main::SetDoublePageLayout()
{
    if (QAction* turn = Action("APageModeTurn")) {
        turn->setText(QStringLiteral("单页模式"));
        turn->setToolTip(turn->text());
    }
    m_doublePage = true;
    m_view->setDoublePage(true);
    m_view->setZoom(m_zoom);
    m_view->setPanelHeight(pnl_main->height());
    m_view->ShowPage(m_view->navigator().CurrentRowPageNumber());
    pnl_s->hide();
    pnl_main->show();
    BuildWallpaper();
    Button1->setFocus();
}

void TFrm_main::FitSinglePage(int fitMode)
{
    if (!m_view->bookOpen())
        return;
    // The zoom is kept only when leaving the spread, so a change of fit in the roll view keeps the
    // earlier spread zoom.
    if (m_doublePage)
        m_keptZoom = m_zoom;
    TavioSet.SinglePageFitMode = quint8(fitMode);
    SetSinglePageLayout(fitMode);
}

void TFrm_main::ZoomBoxChoice(int item)
{
    HideToolPanels();
    FreeMagnifier();
    if (!m_view->bookOpen())
        return;
    const int percent = ZoomItemPercent(item);
    // A percent of 0 stays 0; others are clamped to 70–100, so 120 gives 100 and 50 gives 70. The
    // whole layout is then rebuilt.
    TavioSet.PagePercent = percent == 0 ? 0 : std::clamp(percent, 70, 100);
    pnl_ToolbarBook->SelectZoomItem(TavioSet.PagePercent);
    LayoutPageView(TavioSet.FullScreen);
}

void TFrm_main::AZoomin()
{
    if (!m_view->bookOpen())
        return;
    const int percent = ZoomInPercent(TavioSet.PagePercent, WorkArea().size(), BookSize());
    // A negative percent means there is no further step; the zoom stays as it is.
    if (percent >= 0)
        ZoomBoxChoice(ZoomItemOf(percent));
}

void TFrm_main::AZoomOut()
{
    if (!m_view->bookOpen())
        return;
    const int percent = ZoomOutPercent(TavioSet.PagePercent, WorkArea().size(), BookSize());
    if (percent >= 0)
        ZoomBoxChoice(ZoomItemOf(percent));
}

void TFrm_main::ShowBookToolbar()
{
    HideToolPanels();
    pnl_ToolbarBook->adjustSize();
    const int barTop = m_bottomBar->img_Bottombar()->y();
    // The toolbar is placed over the bottom bar in book-panel coordinates, then mapped into the
    // window.
    const QPoint at = BookToolbarPos(pb_leftEdge->width(), m_view->width(), pnl_ToolbarBook->size(), barTop);
    pnl_ToolbarBook->move(pnl_main->mapTo(this, at));
    pnl_ToolbarBook->SelectZoomItem(TavioSet.PagePercent);
    pnl_ToolbarBook->show();
    pnl_ToolbarBook->raise();
}

void TFrm_main::HideToolPanels()
{
    if (pnl_ToolbarBook)
        pnl_ToolbarBook->hide();
    if (m_speechUi && m_speechUi->pnl_Speech())
        m_speechUi->pnl_Speech()->hide();
    if (m_music && m_music->pnl_media())
        m_music->pnl_media()->hide();
}

void TFrm_main::HideBookPanels()
{
    if (m_bookmarks)
        m_bookmarks->HideList();
    if (m_contents)
        m_contents->Hide();
}

void TFrm_main::ASysNotShowWallpaper()
{
    // A ticked item means no wallpaper.
    TavioSet.ShowWallpaper = !Action("ANoWallpaper")->isChecked();
    BuildWallpaper();
}

void TFrm_main::ASelectWallpaper()
{
    // Only for an open book outside EXE-book mode. The picture is stored in the book as
    // DefaultWallpaper, then read back and shown.
    if (!m_bookOpen || ExeBookMode())
        return;
    const QString file = AskOpenFileName(this, QStringLiteral("选择桌布"),
        QDir(GetAppFolder()).filePath(QStringLiteral("Wallpaper")), QStringLiteral("图片 (*.jpg *.gif)"));
    if (file.isEmpty())
        return;
    if (AppMessageBox(QStringLiteral("将改变原来的桌布，确认吗？"), kMbYesNo | kMbIconQuestion) != kIdYes
        || !QFileInfo(file).isFile())
        return;
    if (!StoreBookPicture(m_session, "DefaultWallpaper", file)) {
        AppMessageBox(PictureErrorText(), kMbIconError);
        return;
    }
    m_wallpaperBlob = BookPictureBlob(m_session, "DefaultWallpaper");
    TavioSet.ShowWallpaper = true;
    Action("ANoWallpaper")->setChecked(false);
    BuildWallpaper();
    m_view->RefreshPage();
    pb_bk->update();
}

void TFrm_main::ApplyClockSettings()
{
    RxClock1->setMode(TavioSet.Clockstyle);
    RxClock1->alarm().setTime(TavioSet.ClockPrompttime);
    WindowLayout();
}

void TFrm_main::ClockAlarm()
{
    // The prompt appears only when reminders are on and the window is visible and not minimized.
    // Its window is made once and kept.
    if (!TavioSet.IsClockPrompt || isMinimized() || !isVisible())
        return;
    if (!m_clockPrompt)
        m_clockPrompt = new TFrm_Clockprompt(this);
    m_clockPrompt->ShowPrompt(ClockAlarmText(QTime::currentTime(), FromAnsi(TavioSet.ClockPrompt)));
}

void TFrm_main::ASysAbout()
{
    // Outside EXE-book mode a modal about box is shown. Otherwise the old information window is
    // deleted, the trailer is read from the running executable, and a new application-modal window
    // opens that deletes itself on close.
    if (!ExeBookMode()) {
        Tfrm_logo about(this);
        about.exec();
        return;
    }
    delete m_bookInfo;
    ExeBookTrailer trailer;
    ReadExeBookTrailer(trailer, QCoreApplication::applicationFilePath());
    if (trailer.ShowStart != 1) {
        // Without the show-start flag the book carries no texts to show.
        trailer.StartMessage.clear();
        trailer.Maker.clear();
        trailer.Email.clear();
        trailer.WebAddress.clear();
    }
    m_bookInfo = new TFrm_BookInfo(this);
    m_bookInfo->setWindowFlag(Qt::Window);
    m_bookInfo->setAttribute(Qt::WA_DeleteOnClose);
    m_bookInfo->setWindowModality(Qt::ApplicationModal);
    m_bookInfo->ShowTrailer(trailer);
    m_bookInfo->show();
}

void TFrm_main::AMag2()
{
    // The enlarged view borrows the single-page panel: only over the spread.
    if (!m_view->bookOpen() || !m_doublePage)
        return;
    // The magnifier is made once; later calls hand it the current spread.
    if (!m_mag) {
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        m_mag = new Tfrm_mag(this, screen ? screen->geometry().width() : 1440, ShownSpread());
        m_mag->onShowEnlarged = [this](const QRect& source) {
            const int w = width();
            // The enlarged part fills the window's width. In full screen its height keeps the page
            // box's aspect: width 1600 with a 1200×800 box gives 1067.
            const int h = TavioSet.FullScreen && m_view->width() > 0
                ? int(std::lround(double(w) * m_view->height() / m_view->width()))
                : height();
            pnl_s->setGeometry(0, 0, w, std::max(1, h));
            m_view->RollView()->ShowRollPage(ShownSpread().copy(source).scaled(
                pnl_s->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            pnl_s->show();
            pnl_s->raise();
        };
        m_mag->onHideEnlarged = [this] {
            // pnl_s is hidden only over the spread, because in the roll view it is the page panel
            // itself.
            if (m_doublePage)
                pnl_s->hide();
            m_view->update();
        };
    } else {
        m_mag->setSpread(ShownSpread());
    }
    const QPoint panel = pnl_main->mapToGlobal(QPoint(0, 0));
    // Sets the magnifier's right edge at the panel's left plus the roll width, never at a negative
    // coordinate.
    m_mag->move(
        std::max(0, panel.x() + m_renderer.style().PageRoll - m_mag->width()), std::max(0, panel.y()));
    m_mag->show();
    m_mag->raise();
}

Tfrm_mag* TFrm_main::Magnifier() const
{
    return m_mag;
}

void TFrm_main::FreeMagnifier()
{
    if (!m_mag)
        return;
    // The magnifier is closed and then deleted; the QPointer then reads null, so the next AMag2
    // makes a new one.
    m_mag->close();
    delete m_mag;
}

void TFrm_main::ASelectPaper()
{
    if (!m_bookOpen || ExeBookMode())
        return;
    const QString file = AskOpenFileName(this, QStringLiteral("选择纸张"),
        QDir(GetAppFolder()).filePath(QStringLiteral("paper")), QStringLiteral("图片 (*.jpg *.gif)"));
    if (file.isEmpty())
        return;
    if (AppMessageBox(QStringLiteral("将改变原来的纸张，确认吗？"), kMbYesNo | kMbIconQuestion) != kIdYes
        || !QFileInfo(file).isFile())
        return;
    // Works like the wallpaper, but stores the picture as DefaultPaper; ReloadBookLook then reads
    // the look again and redraws.
    if (!StoreBookPicture(m_session, "DefaultPaper", file)) {
        AppMessageBox(PictureErrorText(), kMbIconError);
        return;
    }
    ReloadBookLook();
}
