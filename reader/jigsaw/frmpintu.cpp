/*
 * Runs the jigsaw window: a tool bar of actions above a board on which the pieces are dragged.
 * StartGame takes a picture (the shown page, the cover or a file), lets TPieces cut and scatter it
 * over the board, cuts one image per piece into m_pieceImages and starts a clock that a floating
 * panel shows once a second. The board holds the same TPieces and image vector by reference,
 * paints the pieces in their stacking order and passes press, move and release on to the pieces.
 * When the OnChange callback reports a group as large as the whole set, ShowSolved swaps the
 * pieces for the whole picture, stops the clock and shows a congratulation. The timer, thumbnail
 * and solved-picture panels are children of the board and are raised over the pieces.
 */
#include "frmpintu.h"

#include "frmpintuset.h"
#include "graphics.h"
#include "jigsawpicture.h"
#include "jigsawtexts.h"
#include "messagebox.h"
#include "settings.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <chrono>

namespace {

// Fills both the window and the board, so any area the pieces leave bare shows this colour.
const QColor kBoardColour(64, 64, 64);
const QColor kTimerColour(32, 32, 32);
// The tool bar's fixed height in pixels.
constexpr int kToolBarHeight = 36;

// The tool bar: a dark vertical gradient; dragging its free space moves a window that is not
// maximised.
class TJigsawToolBar : public QWidget
{
public:
    explicit TJigsawToolBar(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("ToolBar"));
        setFixedHeight(kToolBarHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        GradientFillRect(painter, rect(), QColor(Qt::black), 0, QColor(80, 80, 80));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        QWidget* top = window();
        // Only presses on the bar's free space arrive here, since the tool buttons take their own.
        // A maximised window is not moved, and nothing happens while the widget has no native
        // window handle.
        if (event->button() == Qt::LeftButton && !top->isMaximized() && top->windowHandle())
            top->windowHandle()->startSystemMove();
    }
};

// A paint box drawing one picture at an opacity, while a condition holds.
class TPictureBox : public QWidget
{
public:
    // Only a reference to the picture is kept, so the image must outlive the box. The opacity
    // function is asked at every paint, so a changed setting shows at the next repaint without
    // building the box again.
    TPictureBox(const QImage& picture, std::function<qreal()> opacity, QWidget* parent)
        : QWidget(parent)
        , m_picture(picture)
        , m_opacity(std::move(opacity))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const qreal opacity = m_opacity();
        // With a null picture or zero opacity nothing is painted, so the panel beneath shows
        // through.
        if (m_picture.isNull() || opacity <= 0)
            return;
        QPainter painter(this);
        painter.setOpacity(opacity);
        painter.drawImage(QPoint(0, 0), m_picture);
    }

private:
    const QImage& m_picture; // owned by the window
    std::function<qreal()> m_opacity;
};

// The solved picture: a child panel, so it is dragged by hand inside the board.
class TSolvedPictureBox : public TPictureBox
{
public:
    using TPictureBox::TPictureBox;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            m_dragging = true;
            m_grab = event->position().toPoint();
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        QWidget* panel = parentWidget();
        if (m_dragging && panel)
            panel->move(panel->mapToParent(mapToParent(event->position().toPoint()) - m_grab));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_dragging = false;
    }

private:
    bool m_dragging = false;
    QPoint m_grab;
};

qint64 SteadyMilliseconds()
{
    using namespace std::chrono;
    // The steady clock is used because changes to the wall clock do not move it, so the time taken
    // cannot jump or run backwards.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// ---- TJigsawBoard ----

TJigsawBoard::TJigsawBoard(TPieces& pieces, const std::vector<QImage>& images, QWidget* parent)
    : QWidget(parent)
    , m_pieces(pieces)
    , m_images(images)
{
    setObjectName(QStringLiteral("Board"));
    setAutoFillBackground(true);
    QPalette board = palette();
    board.setColor(QPalette::Window, kBoardColour);
    setPalette(board);
}

void TJigsawBoard::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    // Pieces are painted in ZOrder's sequence, so later entries cover earlier ones. Only pieces
    // meeting the dirty area are drawn, and only while an image exists for that index.
    for (int index : m_pieces.ZOrder()) {
        const QRect& bounds = m_pieces.at(index).bounds;
        if (bounds.intersects(dirty) && size_t(index) < m_images.size())
            painter.drawImage(bounds.topLeft(), m_images[size_t(index)]);
    }
}

void TJigsawBoard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const int index = m_pieces.PieceAt(at);
    // A press on bare board or on a piece that cannot move starts no drag.
    if (index < 0 || !m_pieces.at(index).movable)
        return;
    m_pieces.RaiseForDrag(index);
    m_dragged = index;
    // Keeps where the piece was taken: a piece at (100,50) pressed at (130,70) gives (30,20), so
    // it follows the pointer without jumping.
    m_grabOffset = at - m_pieces.at(index).bounds.topLeft();
    // The whole group is repainted because raising it changes what it covers.
    update(m_pieces.GroupBounds(index));
}

void TJigsawBoard::mouseMoveEvent(QMouseEvent* event)
{
    // Moves with no piece taken, or with the left button no longer held, are ignored.
    if (m_dragged < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    const QRect before = m_pieces.GroupBounds(m_dragged);
    // The grabbed point stays on the board, so a piece let go past its edge can still be reached.
    const QPoint at = event->position().toPoint();
    // The upper bound is kept at 0 or more, so std::clamp never gets a bound below its lower one
    // on a board with no size. On an 800-pixel board, a pointer at x = -40 counts as 0, and with a
    // grab offset of 30 the piece's left edge goes to -30.
    const QPoint kept(
        std::clamp(at.x(), 0, std::max(0, width() - 1)), std::clamp(at.y(), 0, std::max(0, height() - 1)));
    m_pieces.MovePiece(m_dragged, kept - m_grabOffset);
    // The union of the old and new group bounds is repainted, so the old position is wiped as well
    // as the new one drawn.
    update(before | m_pieces.GroupBounds(m_dragged));
}

void TJigsawBoard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_dragged < 0)
        return;
    const int dropped = m_dragged;
    // Cleared before Drop, so no index into pieces that Drop may clear stays behind.
    m_dragged = -1;
    // The bounds are taken before the drop, and the union with those after it is repainted, in
    // case the drop changes them.
    const QRect before = m_pieces.GroupBounds(dropped);
    // Drop may end the game and clear the pieces: nothing of them is touched afterwards.
    m_pieces.Drop(dropped);
    if (!m_pieces.IsEmpty())
        update(before | m_pieces.GroupBounds(dropped));
    else
        update();
}

// ---- TFrm_Pintu ----

TFrm_Pintu::TFrm_Pintu(const QImage& shownPage, const QImage& cover, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_shownPage(shownPage)
    , m_cover(cover)
    , m_random([](int n) { return int(QRandomGenerator::global()->bounded(std::max(1, n))); })
    , m_clock(&SteadyMilliseconds)
{
    setObjectName(QStringLiteral("Frm_Pintu"));
    setWindowTitle(QStringLiteral("拼图"));
    setAutoFillBackground(true);
    QPalette form = palette();
    form.setColor(QPalette::Window, kBoardColour);
    setPalette(form);

    // Each entry gives the object name, caption, tool tip, an empty field, the handler and the
    // member that receives the created QAction. The buttons below read those members, so this must
    // come first. AExit rejects the dialog, which ends its exec.
    m_actions.Add({
        { "ACoverStart", QStringLiteral("拼封面"), QStringLiteral("把当前的封面作为拼图"), {},
            [this] { ACoverStartExecute(); }, &ACoverStart },
        { "APageStart", QStringLiteral("拼书页"), QStringLiteral("把当前的书页作为拼图"), {},
            [this] { APageStartExecute(); }, &APageStart },
        { "APictureStart", QStringLiteral("拼图片"), QStringLiteral("另选其它的图片作为拼图"), {},
            [this] { APictureStartExecute(); }, &APictureStart },
        { "ARestart", QStringLiteral("重新再来"), QStringLiteral("重新再来"), {},
            [this] { ARestartExecute(); }, &ARestart },
        { "AShowThumbnail", QStringLiteral("缩略图"), QStringLiteral("显示缩略图"), {},
            [this] { AShowThumbnailExecute(); }, &AShowThumbnail },
        { "AFullScreen", QStringLiteral("全屏"), QStringLiteral("全屏"), {}, [this] { AFullScreenExecute(); },
            &AFullScreen },
        { "ASet", QStringLiteral("设置"), QStringLiteral("设置"), {}, [this] { ASetExecute(); }, &ASet },
        { "AExit", QStringLiteral("退出"), QStringLiteral("退出"), {}, [this] { reject(); }, &AExit },
    });

    ToolBar = new TJigsawToolBar(this);
    auto* buttons = new QHBoxLayout(ToolBar);
    buttons->setContentsMargins(6, 2, 6, 2);
    buttons->setSpacing(2);
    // One text-only button per action, in this order from the left. NoFocus keeps keyboard focus
    // off the buttons.
    for (QAction* action :
        { ACoverStart, APageStart, APictureStart, ARestart, AShowThumbnail, AFullScreen, ASet, AExit }) {
        auto* button = new QToolButton(ToolBar);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFocusPolicy(Qt::NoFocus);
        // A border of its own, or the style paints the raised button's panel opaque and the white
        // caption vanishes on it while the pointer rests there.
        button->setStyleSheet(
            QStringLiteral("QToolButton { color: white; padding: 4px 8px; background: transparent;"
                           " border: 1px solid transparent; border-radius: 3px; }"
                           "QToolButton:hover { background: rgba(255,255,255,40);"
                           " border-color: rgba(255,255,255,60); }"
                           "QToolButton:pressed { background: rgba(255,255,255,70); }"));
        buttons->addWidget(button);
    }
    buttons->addStretch(1);

    // The board gets references to m_pieces and m_pieceImages, which are members of this window,
    // so the destructor removes the board before the members go.
    Board = new TJigsawBoard(m_pieces, m_pieceImages, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(Board, 1);

    // The timer and the thumbnail float over the pieces and let the mouse through to them.
    Pnl_timer = new QLabel(Board);
    Pnl_timer->setObjectName(QStringLiteral("Pnl_timer"));
    Pnl_timer->setAlignment(Qt::AlignCenter);
    Pnl_timer->setAutoFillBackground(true);
    QPalette timer = Pnl_timer->palette();
    timer.setColor(QPalette::Window, kTimerColour);
    timer.setColor(QPalette::WindowText, QColor(Qt::yellow));
    Pnl_timer->setPalette(timer);
    QFont timerFont = Pnl_timer->font();
    timerFont.setPixelSize(16);
    timerFont.setBold(true);
    Pnl_timer->setFont(timerFont);
    Pnl_timer->setFixedSize(110, 28);
    // The mouse passes through the panel to the pieces beneath it.
    Pnl_timer->setAttribute(Qt::WA_TransparentForMouseEvents);
    Pnl_timer->hide();

    Pnl_thumb = new QWidget(Board);
    Pnl_thumb->setObjectName(QStringLiteral("Pnl_thumb"));
    Pnl_thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
    PB_thumb = new TPictureBox(
        m_thumbnail, [] { return TavioSet.ShowThumbnail ? 0.5 : 0.0; }, Pnl_thumb);
    PB_thumb->setObjectName(QStringLiteral("PB_thumb"));
    Pnl_thumb->hide();

    pnl_img = new QWidget(Board);
    pnl_img->setObjectName(QStringLiteral("pnl_img"));
    // Always fully opaque, and it takes the mouse, unlike the other panels, so the solved picture
    // can be dragged.
    PB_img = new TSolvedPictureBox(
        m_picture, [] { return 1.0; }, pnl_img);
    PB_img->setObjectName(QStringLiteral("PB_img"));
    pnl_img->hide();

    Timer1 = new QTimer(this);
    // Each tick sets the clock text; the time itself comes from m_clock, not from counting ticks.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrm_Pintu::Timer1Timer);

    // Every change the pieces report is checked for a finished picture.
    m_pieces.OnChange = [this](TPieces& pieces, int groupSize) { PiecesChanged(pieces, groupSize); };
    TakeGridSettings();
}

TFrm_Pintu::~TFrm_Pintu()
{
    // Cleared first, so nothing calls back into a window that is being taken apart.
    m_pieces.OnChange = nullptr;
    // The board and the picture boxes paint members of this window: they go before the members.
    delete Board;
    Board = nullptr;
}

void TFrm_Pintu::TakeGridSettings()
{
    // The stored settings may hold any number, so each side is clamped before a game uses it.
    m_columns = ClampJigsawGridSide(TavioSet.colnum);
    m_rows = ClampJigsawGridSide(TavioSet.rownum);
}

void TFrm_Pintu::ClearPieces()
{
    m_pieces.Clear();
    // The images are cleared with the pieces, so the board never pairs a piece with an image from
    // a former game.
    m_pieceImages.clear();
    Board->update();
}

bool TFrm_Pintu::StartGame(int source, const QString& fileName)
{
    // With a game running, a "no" leaves it untouched and returns false; a "yes" clears it before
    // anything else happens.
    if (!m_pieces.IsEmpty()) {
        if (AppMessageBox(JigsawAskNewGameText(), kMbYesNo | kMbIconQuestion) != kIdYes)
            return false;
        ClearPieces();
    }
    // The old picture and thumbnail are dropped first, so a failing load leaves both null.
    m_picture = QImage();
    m_thumbnail = QImage();
    m_source = source;
    m_fileName = fileName;
    pnl_img->hide();
    // jsFile, and any value other than the two named here, loads the file.
    switch (source) {
    case jsShownPage:
        m_picture = m_shownPage;
        break;
    case jsCover:
        m_picture = m_cover;
        break;
    default:
        m_picture = LoadJigsawPictureFile(fileName);
        break;
    }
    // The game the player agreed to drop stays dropped; no picture, no new game.
    const QRect area = Board->rect();
    // On failure the picture is nulled, the clock stopped and hidden, and the thumbnail panel
    // hidden (the thumbnail is null), so no trace of a game is left showing.
    if (m_picture.isNull() || !m_pieces.Cut(m_picture.size(), m_columns, m_rows, area, m_random)) {
        m_picture = QImage();
        Timer1->stop();
        Pnl_timer->hide();
        UpdateThumbnailPanel();
        return false;
    }

    m_thumbnail = MakeJigsawThumbnail(m_picture);
    UpdateThumbnailPanel();

    // Images are made in index order, so m_pieceImages[i] belongs to piece i, as the board
    // expects.
    m_pieceImages.reserve(size_t(m_pieces.Count()));
    for (int index = 0; index < m_pieces.Count(); ++index) {
        const TPiece& piece = m_pieces.at(index);
        m_pieceImages.push_back(CutPieceImage(m_picture, piece.source, piece.bounds.size()));
    }
    Board->update();

    // The start time is taken after cutting, so the time spent preparing does not count.
    m_startMs = m_clock();
    m_solved = false;
    Timer1->start();
    // Shows zero at once instead of waiting a second for the first tick.
    Pnl_timer->setText(JigsawClockText(0));
    PlaceTimerPanel();
    Pnl_timer->show();
    Pnl_timer->raise();
    return true;
}

void TFrm_Pintu::UpdateThumbnailPanel()
{
    // Without a thumbnail the panel stays hidden, whatever the setting says.
    if (m_thumbnail.isNull()) {
        Pnl_thumb->hide();
        return;
    }
    // The panel sits at the board's top left at the thumbnail's size: a 600 x 400 picture gives a
    // 150 x 100 panel.
    Pnl_thumb->setGeometry(0, 0, m_thumbnail.width(), m_thumbnail.height());
    PB_thumb->setGeometry(Pnl_thumb->rect());
    // Visible only while the setting is on, and raised to stay above the pieces.
    Pnl_thumb->setVisible(TavioSet.ShowThumbnail);
    Pnl_thumb->raise();
    PB_thumb->update();
}

void TFrm_Pintu::PlaceTimerPanel()
{
    // Top right of the board; on a board narrower than the panel, max keeps it at the left edge
    // instead of off the board.
    Pnl_timer->move(std::max(0, Board->width() - Pnl_timer->width()), 0);
}

void TFrm_Pintu::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    PlaceTimerPanel();
}

qint64 TFrm_Pintu::ElapsedSeconds() const
{
    // Whole seconds, truncated: 2999 ms gives 2. A clock reading earlier than the start gives 0,
    // not a negative time.
    return std::max<qint64>(0, (m_clock() - m_startMs) / 1000);
}

void TFrm_Pintu::Timer1Timer()
{
    Pnl_timer->setText(JigsawClockText(ElapsedSeconds()));
}

void TFrm_Pintu::PiecesChanged(TPieces& pieces, int groupSize)
{
    // The change event is the last thing a drop does, so the pieces may go here.
    if (groupSize > 0 && groupSize == pieces.Count())
        ShowSolved();
}

void TFrm_Pintu::ShowSolved()
{
    if (m_pieces.IsEmpty())
        return;
    // Read before ClearPieces empties the set: the solved picture is placed at the top left of
    // piece 0, at the picture's full size.
    pnl_img->setGeometry(QRect(m_pieces.at(0).bounds.topLeft(), m_picture.size()));
    PB_img->setGeometry(pnl_img->rect());
    ClearPieces();
    m_solved = true;
    pnl_img->show();
    pnl_img->raise();
    Timer1->stop();
    // The time is read before the message, so time spent reading the message is not counted.
    const qint64 seconds = ElapsedSeconds();
    const int messageCount = int(JigsawCongratulations().size());
    // Picks one of the congratulation texts at random, an index from 0 to messageCount - 1.
    ShowMessage(JigsawSolvedText(m_random(messageCount), seconds));
    Pnl_timer->hide();
}

void TFrm_Pintu::ACoverStartExecute()
{
    StartGame(jsCover);
}

void TFrm_Pintu::APageStartExecute()
{
    // With no shown page the player is told and no game starts, so a running game is not offered
    // for dropping.
    if (m_shownPage.isNull()) {
        ShowMessage(JigsawNoPageText());
        return;
    }
    StartGame(jsShownPage);
}

void TFrm_Pintu::APictureStartExecute()
{
    // The filter names each extension in both cases.
    const QString fileName = AskOpenFileName(this, QString(), QString(),
        QStringLiteral("*.gif;*.jpg;*.bmp;*.png (*.gif *.jpg *.bmp *.png *.GIF *.JPG *.BMP *.PNG)"));
    if (fileName.isEmpty())
        return;
    StartGame(jsFile, fileName);
}

void TFrm_Pintu::ARestartExecute()
{
    // Restarting needs the picture of a game that has started.
    if (m_picture.isNull())
        return;
    if (m_source == jsShownPage && m_shownPage.isNull()) {
        ShowMessage(JigsawNoPageText());
        return;
    }
    if (AppMessageBox(JigsawAskRestartText(), kMbYesNo | kMbIconQuestion) != kIdYes)
        return;
    // Cleared here, so StartGame does not ask about dropping the game a second time.
    ClearPieces();
    StartGame(m_source, m_fileName);
}

void TFrm_Pintu::AShowThumbnailExecute()
{
    if (m_thumbnail.isNull())
        return;
    // Only turns the thumbnail on; the settings dialog is where it is turned off.
    TavioSet.ShowThumbnail = true;
    UpdateThumbnailPanel();
}

void TFrm_Pintu::AFullScreenExecute()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void TFrm_Pintu::ASetExecute()
{
    TFrm_pintuset dialog(this);
    dialog.exec();
    // The new grid applies to the next game; pieces already on the board keep theirs. The
    // thumbnail panel follows the check box at once.
    TakeGridSettings();
    UpdateThumbnailPanel();
}
