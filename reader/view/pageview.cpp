/*
 * The reader's page widget holds the shown spread, the next spread and a single-page image. The
 * page navigator drives every page change through the TPageViewHost calls this widget implements,
 * and most of those calls become signals for the window. Keys reach the navigator through the
 * named actions; presses, moves and releases drive the assist line, corner hovers, hand turns and
 * the lens; double clicks and wheel steps turn pages. A hand turn keeps a clean copy of the spread
 * and a work image, which the drag painter folds over the silently rendered next spread. Lens and
 * flashlight paint on a separate tool copy, which is dropped whenever the shown spread changes.
 * Text mode lays an editor holding the spread's text over the pages.
 */
#include "pageview.h"
#include "pagekinds.h"

#include "booksession.h"
#include "guiinit.h"
#include "pagegeometry.h"
#include "rollview.h"
#include "rounding.h"
#include "textmode.h"
#include "textmodeeditor.h"
#include "turngeometry.h"
#include "widgethelpers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QTextEdit>
#include <QWheelEvent>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The dashed red frame around the text view.
class TTextModeFrame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QPen pen(QColor(255, 0, 0), 2, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
        p.setPen(pen);
        p.drawRect(QRect(0, 0, width() - 6, height() - 6));
    }
};

QImage BlankImage(QSize size)
{
    // At least 1 x 1, so a widget not yet laid out still gets an image to paint and to compare
    // sizes with.
    QImage image = TPageRenderer::MakePageImage(size.expandedTo(QSize(1, 1)));
    image.fill(Qt::white);
    return image;
}

} // namespace

TPageView::TPageView(QWidget* parent)
    : QWidget(parent)
    , m_navigator(nullptr, this)
{
    // Every paint covers the box with an image or white, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves with no button pressed are needed to find the corners and to follow the lens.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_roll = new TRollView(this);
    m_rollHost = this;
    m_roll->hide();
    // A double click in the roll view turns to the next page.
    connect(m_roll, &TRollView::doubleClicked, this, [this] { m_navigator.ANextPage(); });
    connect(m_roll, &TRollView::pressed, this, [this] {
        // Focus goes where the page keys are read: this widget while it hosts the roll, or else
        // the roll, which takes focus only in another host.
        if (m_rollHost == this)
            setFocus();
        else
            m_roll->setFocus();
    });
    m_textFrame = new TTextModeFrame(this);
    m_textFrame->hide();
    m_textEditor = new TTextModeEditor(this);
    m_textEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    m_textEditor->hide();
    // Esc puts the text view away as it puts the panels away; the next one closes the reader.
    m_textEditor->installEventFilter(this);
    connect(m_textEditor, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(m_textEditor);
        QAction* copy = menu.addAction(QString::fromUtf8("复制"));
        QAction* all = menu.addAction(QString::fromUtf8("全选"));
        QAction* dictionary = menu.addAction(QString::fromUtf8("查词典"));
        dictionary->setShortcut(QKeySequence(Qt::Key_D));
        QAction* title = menu.addAction(QString::fromUtf8("设置为目录标题"));
        QAction* close = menu.addAction(QString::fromUtf8("关闭文本模式"));
        // Read before the menu runs, so each choice works on what was selected when the menu
        // opened.
        const QString selection = m_textEditor->textCursor().selectedText();
        copy->setEnabled(!selection.isEmpty());
        dictionary->setEnabled(!selection.isEmpty());
        title->setEnabled(!selection.isEmpty());
        QAction* chosen = menu.exec(m_textEditor->viewport()->mapToGlobal(at));
        if (chosen == copy)
            m_textEditor->copy();
        else if (chosen == all)
            m_textEditor->selectAll();
        else if (chosen == dictionary)
            emit dictionaryLookupRequested(selection);
        else if (chosen == title)
            emit indexTitleRequested(selection);
        else if (chosen == close)
            CloseTextMode();
    });
    BuildActions();
}

TPageView::~TPageView() = default;

void TPageView::BuildActions()
{
    // Nothing turns while no book is open or a turn is being drawn.
    const auto guarded = [this](std::function<void()> run) {
        // run is copied into each wrapper, so the wrappers outlive BuildActions.
        return [this, run] {
            if (bookOpen() && !m_animating)
                run();
        };
    };
    // The names are looked up later by Action, setRightTurn and TurnsPages.
    m_actions.Add({
        { "ANextPage", QStringLiteral("下一页"), {}, QKeySequence(Qt::Key_Right),
            guarded([this] { m_navigator.ANextPage(); }) },
        { "APriorpage", QStringLiteral("上一页"), {}, QKeySequence(Qt::Key_Left),
            guarded([this] { m_navigator.APriorpage(); }) },
        { "AHomepage", QStringLiteral("封面"), {}, QKeySequence(Qt::Key_Home),
            guarded([this] { m_navigator.AHomepage(); }) },
        { "AEndpage", QStringLiteral("尾页"), {}, QKeySequence(Qt::Key_End),
            guarded([this] { m_navigator.AEndpage(); }) },
        { "ANextTenpage", QStringLiteral("下翻十页"), {}, QKeySequence(Qt::Key_PageDown),
            guarded([this] { m_navigator.ANextTenpage(); }) },
        { "APriorTenpage", QStringLiteral("上翻十页"), {}, QKeySequence(Qt::Key_PageUp),
            guarded([this] { m_navigator.APriorTenpage(); }) },
        { "AReturnPage", QStringLiteral("返回刚才的页面"), {}, QKeySequence(Qt::Key_Tab),
            guarded([this] { m_navigator.AReturnPage(); }) },
        { "Aup", QStringLiteral("上移"), {}, QKeySequence(Qt::Key_Up), guarded([this] { AssistLineUp(); }) },
        { "ADown", QStringLiteral("下移"), {}, QKeySequence(Qt::Key_Down),
            guarded([this] { AssistLineDown(); }) },
        { "ATextMode", QStringLiteral("文本模式"), {}, QKeySequence(Qt::Key_T),
            guarded([this] { ATextMode(); }) },
        { "ACopytoBrd", QStringLiteral("复制到剪贴板"), {}, {}, guarded([this] { ACopytoBrd(); }) },
        { "AMag", QStringLiteral("放大镜"), {}, QKeySequence(Qt::Key_W), guarded([this] { AMag(); }) },
        { "AFlashlight", QStringLiteral("手电筒"), {}, {}, guarded([this] { AFlashlight(); }) },
    });
}

void TPageView::setRightTurn(bool on)
{
    m_rightTurn = on;
    // Right turning swaps the two arrow keys between next and prior.
    Action("ANextPage")->setShortcut(QKeySequence(on ? Qt::Key_Left : Qt::Key_Right));
    Action("APriorpage")->setShortcut(QKeySequence(on ? Qt::Key_Right : Qt::Key_Left));
}

void TPageView::setBook(
    TPageRenderer* renderer, std::unique_ptr<TPageCursor> cursor, int frontPageCount, int bodyPageCount)
{
    // Text mode and any corner hover belong to the old book, so they go first.
    CloseTextMode();
    ClearCornerHover();
    m_renderer = renderer;
    m_cursor = std::move(cursor);
    // The navigator gets the raw pointer; m_cursor owns the cursor while the book is open.
    m_navigator.setBook(m_cursor.get(), frontPageCount, bodyPageCount);
    if (m_renderer) {
        m_navigator.setLineCount(m_renderer->style().LineCount);
        setRightTurn(m_renderer->style().RightTurn);
    }
    m_assistIndex = -1;
    m_spreadShown = false;
    // The next paint after a load will emit spreadPainted once for this book.
    m_contentLoaded = false;
    m_spreadPainted = false;
    // New images only where the size changed; otherwise the old pixels stay until the first load
    // fills them.
    EnsureImages();
}

void TPageView::setBook(TPageRenderer* renderer, TBookSession& session)
{
    // A session with no pages query leaves nothing to read, so the book closes.
    if (!session.PageRows()) {
        closeBook();
        return;
    }
    std::vector<TPageFacts> facts;
    // One fact per page list entry; the cursor drops them all if their count differs from the
    // query's rows.
    if (const Tpages* pages = session.Pages()) {
        facts.reserve(size_t(pages->count()));
        for (int i = 0; i < pages->count(); ++i) {
            const Tpagereco& page = *pages->at(i);
            facts.push_back({ page.pagetype, page.imagetype, page.pagenumber });
        }
    }
    auto cursor = std::make_unique<TBookPageCursor>(*session.PageRows(), std::move(facts));
    TBookPageCursor* bookCursor = cursor.get();
    setBook(renderer, std::move(cursor), session.FrontPageCount(), session.BodyPageCount());
    // A typed second pointer to the cursor m_cursor owns, used by PageListGrown.
    m_bookCursor = bookCursor;
    // Set after setBook, because setBook clears the partial flag.
    m_navigator.setListPartial(!session.PageListComplete());
}

void TPageView::PageListGrown(TBookSession& session)
{
    const Tpages* pages = session.Pages();
    // Only a partial list of an open book can grow.
    if (!bookOpen() || !m_bookCursor || !pages || !m_navigator.listPartial())
        return;
    // The first held entries are already in, so only the tail is added: with 200 held and a list
    // now of 950, entries 200 to 949 follow. With none held, the cursor reads everything from the
    // query later.
    if (const int held = m_bookCursor->factCount(); held > 0) {
        std::vector<TPageFacts> facts;
        facts.reserve(size_t(std::max(0, pages->count() - held)));
        for (int i = held; i < pages->count(); ++i) {
            const Tpagereco& page = *pages->at(i);
            facts.push_back({ page.pagetype, page.imagetype, page.pagenumber });
        }
        m_bookCursor->appendFacts(facts);
    }
    // setCounts also ends the partial state.
    const bool moved = m_navigator.setCounts(session.FrontPageCount(), session.BodyPageCount());
    // Unless a change waits for the list right now (it shows its own page), the page on screen
    // gets its place among the whole list's, and the number display its count.
    if (m_animating)
        return;
    // Changed front pages move every position, so the spread is shown again; otherwise only the
    // count label changes.
    if (moved)
        RefreshPage();
    else
        ShowPageNumber(m_navigator.CurrentPageNumberDisplay());
}

bool TPageView::AwaitPageList()
{
    // With no callback set there is nothing to wait for.
    return awaitPageList && awaitPageList();
}

void TPageView::closeBook()
{
    CloseTextMode();
    ClearCornerHover();
    setToolMode(vtNone);
    m_spreadShown = false;
    // The navigator lets go of the cursor before m_cursor deletes it.
    m_navigator.setBook(nullptr, 0, 0);
    m_bookCursor = nullptr;
    m_cursor.reset();
    m_renderer = nullptr;
    m_assistIndex = -1;
    // A white box of the widget's size replaces the last spread.
    m_shown = BlankImage(size());
    update();
}

void TPageView::setTurnSettings(const TTurnSettings& settings)
{
    m_animator.setSettings(settings);
    m_navigator.setTurnSettings(settings.pageturnEffect, settings.pageTurnGradually);
}

void TPageView::setAssistLine(bool show, QColor colour, bool bold)
{
    m_showAssist = show;
    m_assistColour = colour;
    m_assistBold = bold;
    if (!show)
        HideAssistLine();
}

void TPageView::setZoom(double zoom)
{
    // A zoom of zero or below counts as 1.
    m_zoom = zoom > 0 ? zoom : 1.0;
    TTurnSettings settings = m_animator.settings();
    // The animator gets the same zoom as the rendered pages.
    settings.zoom = m_zoom;
    m_animator.setSettings(settings);
}

void TPageView::setDoublePage(bool on)
{
    m_navigator.setDoublePage(on);
    if (m_rollHost == this) {
        // Only a roll view inside this widget follows the mode; it shows single pages. A roll in
        // another host stays as setRollHost left it.
        m_roll->setVisible(!on);
        m_roll->setGeometry(rect());
    }
    HideAssistLine();
}

void TPageView::setBoxGeometry(const QRect& geometry, double zoom, int panelHeight)
{
    setZoom(zoom);
    m_panelHeight = panelHeight;
    // While the flag is set, resizeEvent only moves the roll; the images are sized below, after
    // both the geometry and the zoom are set.
    m_inBoxLayout = true;
    setGeometry(geometry);
    m_inBoxLayout = false;
    EnsureImages();
}

void TPageView::RefreshPage()
{
    // Shows the cursor's row again and keeps the return page; no refresh happens during a turn.
    if (bookOpen() && !m_animating)
        m_navigator.RefreshPage(m_navigator.CurrentRowPageNumber());
}

void TPageView::setRollHost(QWidget* host)
{
    if (!host)
        host = this;
    // The old external host stops sending its resizes here.
    if (m_rollHost != this)
        m_rollHost->removeEventFilter(this);
    m_rollHost = host;
    m_roll->setParent(host);
    // The roll takes focus only in another host; inside this widget the page keys stay with the
    // widget.
    m_roll->setFocusPolicy(host == this ? Qt::NoFocus : Qt::StrongFocus);
    m_roll->setGeometry(host->rect());
    if (host != this) {
        host->installEventFilter(this);
        m_roll->show();
    } else {
        // Back in this widget, the roll is visible only in single-page mode.
        m_roll->setVisible(!m_navigator.doublePage());
    }
}

void TPageView::EnsureImages()
{
    const QSize box = size().expandedTo(QSize(1, 1));
    if (m_shown.size() != box)
        m_shown = BlankImage(box);
    if (m_next.size() != box)
        m_next = BlankImage(box);
    // An invalid single-page size falls back to the box size.
    const QSize single = m_singleSize.isValid() ? m_singleSize : box;
    if (m_single.size() != single)
        m_single = BlankImage(single);
}

bool TPageView::ShowPage(int pageNumber)
{
    if (!bookOpen())
        return false;
    // A direct jump: it records the return page and saves state like any command.
    return m_navigator.ShowPage(pageNumber, tdNone, false, true, true, true);
}

void TPageView::ShowTypedPage(const QString& text)
{
    if (text.isEmpty() || !bookOpen())
        return;
    bool ok = false;
    const int pageNumber = text.toInt(&ok);
    // Text that is not a number, or a number no row carries, puts the box back to the page on
    // screen.
    if (!ok || !ShowPage(pageNumber)) {
        const TPageNumberDisplay display = m_navigator.CurrentPageNumberDisplay();
        emit pageShown(m_navigator.position(), display.boxText, display.countText, display.sliderValue);
    }
    setFocus();
}

void TPageView::ConfigurePageNumberBox(QLineEdit* box)
{
    // Nine digits keep toInt inside int range: 999999999 is below 2^31.
    box->setMaxLength(9);
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
}

AnsiString TPageView::ShownText() const
{
    return m_renderer ? m_renderer->ShownText() : AnsiString();
}

// ---- TPageViewHost ----

void TPageView::ClearShownText()
{
    if (m_renderer)
        m_renderer->ClearShownText();
}

void TPageView::SavePageState(bool freeAnnotations)
{
    emit savePageStateRequested(freeAnnotations);
}

void TPageView::HideAssistLine()
{
    if (m_assistIndex != -1) {
        m_assistIndex = -1;
        update();
    }
}

void TPageView::HideStartLinks()
{
    emit startLinksVisible(false);
}
void TPageView::ShowStartLinks()
{
    emit startLinksVisible(true);
}

void TPageView::ClearCornerHover()
{
    // The hover images and flags go together; listeners hear of the end only when a hover was on.
    const bool wasHovering = m_corner != 0;
    m_corner = 0;
    m_dragging = false;
    m_work = QImage();
    m_clean = QImage();
    unsetCursor();
    if (wasHovering && onCornerHover)
        onCornerHover(false);
    if (wasHovering)
        emit cornerReleased();
}

void TPageView::PlayTurnSound()
{
    if (!m_playSound)
        return;
    PlayWaveResource(QStringLiteral("Wav_page%1").arg(1 + m_animator.Random(3)));
}

void TPageView::LoadPageContent(TTurnDirection turn)
{
    if (!m_renderer || !m_cursor)
        return;
    // Together with m_spreadPainted, this lets the first paint after the book's first load emit
    // spreadPainted.
    m_contentLoaded = true;
    // A new spread ends text mode, whose text belongs to the old spread.
    CloseTextMode();
    EnsureImages();
    TRenderView view = m_renderer->view();
    view.zoom = m_zoom;
    view.doublePage = m_navigator.doublePage();
    view.position = m_navigator.position();
    view.panelHeight = m_panelHeight;
    m_renderer->setView(view);
    QImage* target = &m_next;
    // A single page renders into m_single for the roll. A double spread goes to m_next, or
    // straight into m_shown when ChooseRenderTarget picks the shown spread and the render is not
    // silent. A silent render never touches m_shown.
    if (!view.doublePage)
        target = &m_single;
    else if (!m_navigator.silentRender() && ChooseRenderTarget(true, m_cursor->bof(), turn) == rtShownSpread)
        target = &m_shown;
    target->fill(Qt::white);
    // The tool copy was made from the old spread; PaintBox or MoveLens makes it again.
    m_toolCopy = QImage();
    m_renderer->LoadPageContent(turn, *m_cursor, *target);
    // The silent render of the spread a hand turn will reveal gets its annotations drawn in, so
    // the drag shows them.
    if (nextSpreadPainter && view.doublePage && m_navigator.silentRender() && target == &m_next)
        nextSpreadPainter(m_next);
    if (!view.doublePage)
        m_roll->ShowRollPage(m_single);
}

void TPageView::AnimatePageTurn(TTurnDirection turn)
{
    // 1 is forward and 2 is back, swapped for right turning.
    int direction = turn == tdBack ? 2 : 1;
    if (m_rightTurn)
        direction = direction == 1 ? 2 : 1;
    if (m_animating) {
        CopyNextToShown(); // a turn asked for while one runs is shown at once
        return;
    }
    // While this is set, the guarded actions, mouse handlers, wheel and PageListGrown all hold
    // off.
    m_animating = true;
    // The frames show the incoming spread with its annotations, drawn into a copy: the clean
    // render stays the page the annotation set takes its backgrounds from once the turn is over.
    QImage drawnNext;
    if (nextSpreadPainter && m_navigator.doublePage()) {
        drawnNext = m_next.copy();
        nextSpreadPainter(drawnNext);
    }
    m_animator.Turn(m_shown, drawnNext.isNull() ? m_next : drawnNext, direction, [this] { repaint(); });
    m_toolCopy = QImage();
    DropQueuedInput();
    m_animating = false;
    if (!drawnNext.isNull()) {
        // Not repainted: the annotations are drawn onto it again before the box next paints.
        QPainter p(&m_shown);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // m_shown ends as the clean next spread, not the annotated copy.
        p.drawImage(0, 0, m_next);
    }
}

// Keys and wheel steps that queued up while the turn ran would replay as more turns. A key of
// another command (stopping the automatic turning, closing) is not lost: it runs after the turn.
void TPageView::DropQueuedInput()
{
    // The filter sits on the application, so it sees input for every object while the flag is set.
    m_dropInput = true;
    qApp->installEventFilter(this);
    // Delivers everything queued so far through that filter; socket notifiers are left for later.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    qApp->removeEventFilter(this);
    m_dropInput = false;
    // Held commands run afterwards, queued; a command deleted in the meantime is skipped through
    // its QPointer.
    for (const QPointer<QAction>& command : std::exchange(m_heldCommands, {})) {
        if (command)
            QMetaObject::invokeMethod(command, &QAction::trigger, Qt::QueuedConnection);
    }
}

bool TPageView::TurnsPages(const QObject* action) const
{
    static const char* const turns[] = { "ANextPage", "APriorpage", "AHomepage", "AEndpage", "ANextTenpage",
        "APriorTenpage", "AReturnPage" };
    // Matches the action objects found by name; these seven are dropped outright during a turn.
    return std::any_of(
        std::begin(turns), std::end(turns), [&](const char* name) { return Action(name) == action; });
}

bool TPageView::eventFilter(QObject* watched, QEvent* event)
{
    // The roll follows the size of its external host.
    if (watched == m_rollHost && m_rollHost != this && event->type() == QEvent::Resize)
        m_roll->setGeometry(m_rollHost->rect());
    if (watched == m_textEditor && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        CloseTextMode();
        return true;
    }
    if (m_dropInput) {
        switch (event->type()) {
        case QEvent::Shortcut:
            // A Shortcut event is swallowed either way; one for a command that turns no pages is
            // kept to run later.
            if (auto* command = qobject_cast<QAction*>(watched); command && !TurnsPages(command))
                m_heldCommands.append(command);
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Queued input of these kinds is swallowed; paint and other events pass through.
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TPageView::DrawBookFrame()
{
    emit bookFrameChanged(m_navigator.position());
}

void TPageView::CopyNextToShown()
{
    // Single-page mode has no spread images to copy.
    if (!m_navigator.doublePage())
        return;
    QPainter p(&m_shown);
    // Source replaces the shown pixels outright, whatever alpha the render left.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, m_next);
    // The tool copy is stale once the shown spread changes.
    m_toolCopy = QImage();
    m_spreadShown = true;
}

void TPageView::RepaintPage()
{
    update();
}

void TPageView::ShowPageNumber(const TPageNumberDisplay& display)
{
    emit pageShown(m_navigator.position(), display.boxText, display.countText, display.sliderValue);
}

void TPageView::DrawBookmarkRibbon()
{
    emit bookmarkRibbonRequested();
}
void TPageView::LoadPageComments()
{
    emit pageCommentsRequested();
}
void TPageView::PageCannotOpen()
{
    emit pageCannotOpen();
}
void TPageView::StopSpeech()
{
    emit speechStopRequested();
}
void TPageView::StartSpeech()
{
    emit speechStartRequested();
}
void TPageView::StopAutoPage()
{
    emit autoPageStopRequested();
}

TAssistLineState TPageView::AssistState() const
{
    TAssistLineState state;
    state.showAssistLine = m_showAssist;
    if (m_renderer) {
        state.bookType = m_renderer->style().BookType;
        state.vertical = m_renderer->style().Vertical;
    }
    state.toolActive = m_toolActive;
    state.cornerBusy = m_corner != 0;
    state.pressedLeft = m_pressedLeft;
    return state;
}

bool TPageView::AssistLineApplies() const
{
    // Besides the free function's checks on style, tool, corner and position, the line needs a
    // cursor and double-page mode.
    return m_cursor && m_navigator.doublePage()
        && ::AssistLineApplies(AssistState(), *m_cursor, m_navigator.position());
}

void TPageView::PlaceAssistLine(int index)
{
    m_assistIndex = index;
    update();
}

QRect TPageView::assistLineRect() const
{
    if (!m_renderer || m_assistIndex < 0)
        return QRect();
    // The line's rect follows from the page grid at this zoom, the line index and the turning
    // side.
    const TPageGrid grid = ComputePageGrid(m_renderer->style(), m_zoom);
    return AssistLineRect(m_assistIndex, grid, rect(), m_zoom, m_renderer->style().LineCount, m_rightTurn);
}

void TPageView::AssistLineDown()
{
    if (!bookOpen())
        return;
    if (!m_navigator.doublePage()) {
        m_roll->ScrollRollView(1);
        return;
    }
    // A spread with no body page gets no line moves.
    const int body = BodyPagesOfSpread(*m_cursor, m_navigator.position());
    if (body == 0 || !AssistLineApplies())
        return;
    const TAssistMove move = ::AssistLineDown(m_assistIndex, m_renderer->style().LineCount, body);
    // Past the last line the move turns the page, and ShowPageOf places the line on the new
    // spread.
    if (move.turn > 0)
        m_navigator.ANextPage();
    else
        PlaceAssistLine(move.index);
}

void TPageView::AssistLineUp()
{
    if (!bookOpen())
        return;
    if (!m_navigator.doublePage()) {
        m_roll->ScrollRollView(-1);
        return;
    }
    const int body = BodyPagesOfSpread(*m_cursor, m_navigator.position());
    if (body == 0 || !AssistLineApplies())
        return;
    const int m = m_renderer->style().LineCount;
    const TAssistMove move = ::AssistLineUp(m_assistIndex, m, body);
    // Above the first line the move turns back and, if the position changed, puts the line on the
    // last line of the new spread's body pages.
    if (move.turn < 0) {
        const int before = m_navigator.position();
        m_navigator.APriorpage();
        // An unchanged position means no turn happened, so the line is left as it is.
        if (m_navigator.position() != before) {
            const int newBody = BodyPagesOfSpread(*m_cursor, m_navigator.position());
            if (newBody != 0)
                PlaceAssistLine(AssistLineLastIndex(m, newBody));
        }
    } else {
        PlaceAssistLine(move.index);
    }
}

// ---- Text mode and page copy ----

bool TPageView::textModeShown() const
{
    return m_textEditor->isVisible();
}

void TPageView::CloseTextMode()
{
    const bool wasShown = textModeShown();
    // The page keys work again at once: the focus comes back to the pages, not to whatever
    // control follows the text view.
    if (m_textEditor->hasFocus())
        setFocus();
    m_textEditor->hide();
    m_textFrame->hide();
    m_textEditor->clear();
    // Signals only a real change, because setBook, closeBook and every content load call this too.
    if (wasShown)
        emit textModeChanged(false);
}

bool TPageView::textPageShown() const
{
    if (!bookOpen())
        return false;
    // The rows on screen at this position; a missing page is a negative row.
    const TSpreadRows rows = SpreadRows(m_navigator.position(), m_cursor->count(), m_navigator.doublePage());
    for (int row : { rows.first, rows.second }) {
        if (row >= 0 && m_cursor->imageTypeAt(row) == itText)
            return true;
    }
    return false;
}

void TPageView::ATextMode()
{
    if (!bookOpen())
        return;
    const TPageStyle& style = m_renderer->style();
    const QRect view = TextModeViewRect(width(), height(), 0);
    QFont font(style.FontName);
    // The style's point size at the current zoom, at least 1.
    font.setPointSizeF(std::max(1, RoundHalfEven(style.FontSize * m_zoom)));
    font.setBold(style.FontBold);
    m_textEditor->setFont(font);
    const int extra = std::max(0, RoundHalfEven((style.LineHeight - style.GlyphHeight) * m_zoom));
    const int pitch = std::max(1, QFontMetrics(font).height() + extra);
    // Whole lines that fit the view; they shape the text taken from the spread and the caret line.
    const int viewLines = view.height() / pitch;

    const TSpreadRows rows = SpreadRows(m_navigator.position(), m_cursor->count(), m_navigator.doublePage());
    const TTextModeText text
        = TextModeText(*m_cursor, rows, style.HasBookVersion, viewLines, style.LineCount);
    // No text page on the spread: text mode does not open.
    if (!text.shown)
        return;
    m_textEditor->setGeometry(view);
    m_textFrame->setGeometry(TextModeFrameRect(view));
    m_textEditor->document()->setDocumentMargin(4);
    QPalette palette = m_textEditor->palette();
    // FontColor keeps red in its low byte, so qBlue reads red and qRed reads blue.
    const QRgb bgr = QRgb(style.FontColor);
    palette.setColor(QPalette::Text, QColor(qBlue(bgr), qGreen(bgr), qRed(bgr)));
    m_textEditor->setPalette(palette);
    // Windows line ends become single newlines, so each line is one block for the caret search
    // below.
    m_textEditor->setPlainText(FromAnsi(text.text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    QTextCursor all(m_textEditor->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    // The extra spacing goes under every line, as on the page.
    spacing.setLineHeight(extra, QTextBlockFormat::LineDistanceHeight);
    all.mergeBlockFormat(spacing);
    const int caret = TextModeCaretLine(
        style.Vertical, m_pressedLeft, text.firstIsText, text.secondIsText, viewLines, style.LineCount);
    QTextCursor at(m_textEditor->document());
    if (caret >= 0) {
        const QTextBlock block = m_textEditor->document()->findBlockByNumber(
            std::min(caret, m_textEditor->document()->blockCount() - 1));
        at.setPosition(block.position());
    }
    m_textFrame->show();
    m_textFrame->raise();
    m_textEditor->show();
    m_textEditor->raise();
    m_textEditor->setTextCursor(at);
    m_textEditor->ensureCursorVisible();
    // With focus in the editor, Esc reaches eventFilter, which closes text mode.
    m_textEditor->setFocus();
    emit textModeChanged(true);
}

void TPageView::ACopytoBrd()
{
    if (m_shown.isNull())
        return;
    // The half of the spread under the last release point goes to the clipboard; a right press
    // also sets that point, so the page menu copies the page it was opened on.
    const QRect half = CopyHalfRect(m_lastRelease.x(), m_shown.width(), m_shown.height());
    QGuiApplication::clipboard()->setImage(m_shown.copy(half));
    emit messageShown(QString::fromUtf8("本页已经复制到剪贴板。"));
}

// ---- Hand turning ----

void TPageView::StartHover(int corner)
{
    m_corner = corner;
    // Remembered so that a cancelled or undecided drag can put the cursor back on this spread.
    m_hoverPageNumber = m_navigator.CurrentRowPageNumber();
    m_clean = m_shown.copy();
    // The clean copy carries the bookmark ribbon as it is drawn on screen.
    if (ribbonPainter)
        ribbonPainter(m_clean);
    m_work = m_clean.copy();
    if (onCornerHover)
        onCornerHover(true);
    const bool forward = CornerTurnsForward(corner, m_rightTurn);
    m_navigator.setSilentRender(true);
    // Renders the spread the corner would reveal into m_next, with no screen, return page or state
    // change: on spread 6/7 that is page 8 for a forward corner, or page 5 for a back one.
    m_navigator.ShowPage(m_hoverPageNumber + (forward ? 1 : -2), tdNone, false, false, false, false);
    m_navigator.setSilentRender(false);
    m_corner = corner; // the silent render clears nothing, but keep the corner explicit
    setCursor(ScreenCursor(crHandTurnPage));
}

void TPageView::CancelHover()
{
    if (m_corner == 0)
        return;
    const int remembered = m_hoverPageNumber;
    m_navigator.setSilentRender(true);
    // The cursor goes back to the spread on screen, silently.
    m_navigator.ShowPage(remembered, tdNone, false, false, false, false);
    m_navigator.setSilentRender(false);
    ClearCornerHover();
    update();
}

void TPageView::FollowPageDrag(QPoint point)
{
    if (m_corner == 0 || m_clean.isNull())
        return;
    // The fold is limited by the book's edge at this position.
    const double limit = DragLimit(m_corner, width(), m_navigator.position(), m_bookEdge);
    const TDragFold fold = DragFold(m_corner, point.x(), point.y(), width(), height(), limit);
    TCurlFrame frame;
    frame.d = fold.d;
    frame.theta = fold.theta;
    // Corner 1 curls one way and every other corner the other way.
    frame.direction = m_corner == 1 ? 1 : 2;
    frame.lampMode = m_animator.settings().lampMode;
    frame.cutTop = true;
    // m_clean stays untouched; each frame is painted anew into m_work, which PaintBox shows while
    // a corner is held.
    m_dragPainter.Paint(m_work, m_clean, m_next, frame);
}

void TPageView::ReleaseDrag(QPoint point)
{
    if (!m_dragging)
        return;
    const int remembered = m_hoverPageNumber;
    // The number of pages to add to the remembered number; 0 means the page falls back.
    const int outcome = ReleaseTurn(m_corner, point.x(), width(), m_rightTurn);
    // The hover ends before ShowPage, so the new spread paints without the fold.
    ClearCornerHover();
    if (outcome != 0) {
        // A finished hand turn is a real page change without animation: the return page, state and
        // number display all update.
        m_navigator.ShowPage(remembered + outcome, tdNone, false, true, true, true);
        PlayTurnSound();
    } else {
        m_navigator.setSilentRender(true);
        m_navigator.ShowPage(remembered, tdNone, false, false, false, false);
        m_navigator.setSilentRender(false);
        // A page that falls back gets the assist line the press hid, on the spread's first body
        // line.
        if (AssistLineApplies() && m_assistIndex < 0) {
            const int body = BodyPagesOfSpread(*m_cursor, m_navigator.position());
            if (body == 1 || body == 3)
                PlaceAssistLine(0);
            else if (body == 2)
                PlaceAssistLine(m_renderer->style().LineCount);
        }
    }
    update();
}

// ---- Events ----

void TPageView::paintEvent(QPaintEvent* event)
{
    PaintBox();
    // spreadPainted fires once, on the first paint after a content load.
    if (m_contentLoaded && !m_spreadPainted) {
        m_spreadPainted = true;
        emit spreadPainted();
    }
    QWidget::paintEvent(event);
}

void TPageView::PaintBox()
{
    QPainter p(this);
    // A tool mode paints its copy alone, with no assist line or fold.
    if (m_toolMode != vtNone && !m_animating && !m_shown.isNull()) {
        if (m_toolCopy.isNull()) {
            m_toolCopy = PrepareToolCopy(m_shown, m_toolMode);
            m_lens.Reset();
        }
        p.drawImage(0, 0, m_toolCopy);
        return;
    }
    // While a corner is held, the fold image is shown.
    const QImage& image = m_corner != 0 && !m_work.isNull() ? m_work : m_shown;
    if (image.isNull())
        p.fillRect(rect(), Qt::white);
    else
        p.drawImage(0, 0, image);
    const QRect line = assistLineRect();
    if (!line.isNull() && m_corner == 0) {
        QPen pen(m_assistColour, m_assistBold ? 2 : 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        p.setPen(pen);
        // Drawn one pixel below the rect's top.
        p.drawLine(line.left(), line.top() + 1, line.left() + line.width(), line.top() + 1);
    }
}

void TPageView::resizeEvent(QResizeEvent*)
{
    if (m_rollHost == this)
        m_roll->setGeometry(rect());
    if (m_inBoxLayout)
        return; // setBoxGeometry draws once when the zoom is set too
    // Only a real size change reloads the spread, and only in double-page mode.
    const bool changed = m_shown.size() != size();
    EnsureImages();
    if (changed && bookOpen() && !m_animating && m_navigator.doublePage())
        m_navigator.RefreshPage(m_navigator.CurrentRowPageNumber());
}

void TPageView::mousePressEvent(QMouseEvent* event)
{
    // The page menu opens on a right press and takes the release: the press names the page.
    if (event->button() == Qt::RightButton)
        m_lastRelease = event->position().toPoint();
    if (m_animating)
        return;
    setFocus();
    const QPoint point = event->position().toPoint();
    // The half pressed steers the text mode caret and the assist line state.
    m_pressedLeft = point.x() < width() / 2;
    // Keeps the double click that follows a lens click from turning the page.
    m_lensPressed = m_toolMode != vtNone;
    if (m_toolMode != vtNone) {
        // The press puts the lens where it is; the release ends it.
        MoveLens(point);
        return;
    }
    if (event->button() == Qt::LeftButton && m_corner != 0) {
        // A press on a hovered corner starts the drag; the release decides the turn.
        m_dragging = true;
        HideAssistLine();
        HideStartLinks();
        setCursor(ScreenCursor(crHandTurnPage2));
        return;
    }
    if (event->button() == Qt::LeftButton && bookOpen() && m_navigator.doublePage()
        && m_navigator.position() > 1 && AssistLineApplies()) {
        const TPageStyle& style = m_renderer->style();
        PlaceAssistLine(AssistLineFromPoint(point.x(), point.y(), width(), m_zoom, style.TopMargin,
            style.LineHeight, style.LineCount, m_rightTurn));
    }
}

void TPageView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_animating || !bookOpen() || !m_navigator.doublePage())
        return;
    const QPoint point = event->position().toPoint();
    if (m_toolMode != vtNone) {
        MoveLens(point);
        return;
    }
    const int zone = CornerZoneAt(point.x(), point.y(), width(), height(), m_panelHeight);
    if (m_corner == 0) {
        // No hover while a tool, a selected annotation or text mode is active.
        if (zone == 0 || m_toolActive || m_annotationSelected || textModeShown())
            return;
        const bool atCover = m_navigator.position() <= 1;
        if (!HoverAllowed(zone, m_rightTurn, m_navigator.atLastSpread(), atCover))
            return;
        StartHover(zone);
    } else if (!m_dragging && zone != m_corner) {
        CancelHover();
        return;
    }
    if (zone != 0)
        setCursor(ScreenCursor(m_dragging ? crHandTurnPage2 : crHandTurnPage));
    FollowPageDrag(point);
    // repaint rather than update, so the fold follows the pointer at once.
    repaint();
}

void TPageView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    m_lastRelease = point;
    if (m_toolMode != vtNone) {
        // Each lens command arms the lens for one click.
        setToolMode(vtNone);
        return;
    }
    ReleaseDrag(point);
}

void TPageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    DoubleClickTurn(event->position().toPoint());
}

void TPageView::DoubleClickTurn(QPoint point)
{
    // A lens, a corner in hand or the text view have the mouse to themselves; so has the second
    // click of a lens click (the first one ended the lens).
    if (m_animating || !bookOpen() || !m_navigator.doublePage() || m_toolMode != vtNone || m_lensPressed
        || m_corner != 0 || textModeShown())
        return;
    // The right half goes forward and the left half back, swapped for right turning; triggering
    // the action keeps its guard.
    const bool forward = (point.x() >= width() / 2) != m_rightTurn;
    QAction* turn = Action(forward ? "ANextPage" : "APriorpage");
    if (turn->isEnabled())
        turn->trigger();
}

void TPageView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    WheelTurn(event->angleDelta().y());
}

void TPageView::WheelTurn(int angleDelta)
{
    if (m_animating || !bookOpen())
        return;
    // A touchpad sends many small deltas: one page per whole notch.
    m_wheelRest += angleDelta;
    // Downward deltas are negative and turn forward: -240 turns two pages, and -60 waits for
    // another -60.
    while (m_wheelRest <= -120) {
        m_wheelRest += 120;
        // A notch is used up even when its action is disabled.
        if (Action("ANextPage")->isEnabled())
            m_navigator.ANextPage();
    }
    while (m_wheelRest >= 120) {
        m_wheelRest -= 120;
        if (Action("APriorpage")->isEnabled())
            m_navigator.APriorpage();
    }
}

// ---- Lens and flashlight ----

void TPageView::AMag()
{
    setToolMode(m_toolMode == vtLens ? vtNone : vtLens);
}

void TPageView::AFlashlight()
{
    setToolMode(m_toolMode == vtFlashlight ? vtNone : vtFlashlight);
}

void TPageView::setToolMode(TViewToolMode mode)
{
    if (mode == m_toolMode)
        return;
    // A hover's silent render is undone before the tool takes the mouse.
    CancelHover();
    m_toolMode = mode;
    // A new mode gets a fresh copy of the spread, darkened for the flashlight.
    m_toolCopy = mode == vtNone || m_shown.isNull() ? QImage() : PrepareToolCopy(m_shown, mode);
    // The patch belongs to the old copy.
    m_lens.Reset();
    if (mode == vtLens)
        setCursor(ScreenCursor(crZoom));
    else
        unsetCursor();
    update();
}

void TPageView::MoveLens(QPoint point)
{
    if (m_toolMode == vtNone || m_shown.isNull())
        return;
    // After a page change has dropped the copy, the lens starts on a fresh one.
    if (m_toolCopy.isNull()) {
        m_toolCopy = PrepareToolCopy(m_shown, m_toolMode);
        m_lens.Reset();
    }
    m_lens.Move(m_toolCopy, m_shown, m_toolMode, point);
    update();
}
