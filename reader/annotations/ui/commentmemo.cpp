/*
 * The in-place annotation memo with its own resizing. An event filter on the viewport turns
 * left-button presses on the left edge, the bottom edge or the bottom-left corner into a resize
 * drag measured in global coordinates. All other mouse events go on to TQvMemo. Resizes and focus
 * changes leave through the signals OnReSize, focusEntered and focusLeft.
 */
#include "commentmemo.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

constexpr int kGrip = 5;
constexpr int kCornerGrip = 15;
constexpr int kMinWidth = 30;
constexpr int kMinHeight = 10;

} // namespace

TCommentMemo::TCommentMemo(QWidget* parent)
    : TQvMemo(parent)
{
    setObjectName(QStringLiteral("CommentMemo"));
    // With the vertical bar always present, the width of the text area stays the same whether or
    // not the text overflows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumSize(kMinWidth, kMinHeight);
    // Texts of a book are plain text: nothing pasted may bring markup along.
    setBackgroundVisible(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor(255, 255, 225)); // the tool-tip yellow of the system
    pal.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    setPalette(pal);
    viewport()->installEventFilter(this);
    viewport()->setMouseTracking(true);
}

// The corner zone only widens the grips along the two edges. In a 100 x 60 viewport, (10, 57) lies
// on the corner, but (10, 50) is on no grip: it is inside the 15 px square yet neither within 5 px
// of the left edge nor of the bottom edge.
Qt::Edges TCommentMemo::GripAt(QPoint p) const
{
    if (!Resizable)
        return {};
    const QSize s = viewport()->size();
    const bool nearLeft = p.x() < kGrip;
    const bool nearBottom = p.y() >= s.height() - kGrip;
    if (p.x() < kCornerGrip && p.y() >= s.height() - kCornerGrip && (nearLeft || nearBottom))
        return Qt::LeftEdge | Qt::BottomEdge;
    Qt::Edges edges;
    if (nearLeft)
        edges |= Qt::LeftEdge;
    if (nearBottom)
        edges |= Qt::BottomEdge;
    return edges;
}

void TCommentMemo::resizeEvent(QResizeEvent* event)
{
    TQvMemo::resizeEvent(event);
    emit OnReSize();
}

void TCommentMemo::focusInEvent(QFocusEvent* event)
{
    TQvMemo::focusInEvent(event);
    emit focusEntered();
}

void TCommentMemo::focusOutEvent(QFocusEvent* event)
{
    TQvMemo::focusOutEvent(event);
    // A context menu of the memo takes the focus for a moment; the edit goes on.
    if (event->reason() != Qt::PopupFocusReason)
        emit focusLeft();
}

bool TCommentMemo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != viewport())
        return TQvMemo::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        const Qt::Edges grip
            = me->button() == Qt::LeftButton ? GripAt(me->position().toPoint()) : Qt::Edges();
        // The press is consumed, so the memo neither moves the caret nor starts a text selection
        // while resizing.
        if (grip) {
            m_grip = grip;
            m_gripStart = me->globalPosition().toPoint();
            m_startGeometry = geometry();
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (m_grip) {
            // Global coordinates are used because moving the left edge moves the viewport itself.
            // The right and top edges stay fixed. For example, with left 0 and right 99, a drag of
            // +90 sets the left to min(90, 70) = 70, leaving 30 px.
            const QPoint d = me->globalPosition().toPoint() - m_gripStart;
            QRect g = m_startGeometry;
            if (m_grip & Qt::LeftEdge)
                g.setLeft(std::min(g.left() + d.x(), g.right() + 1 - kMinWidth));
            if (m_grip & Qt::BottomEdge)
                g.setBottom(std::max(g.bottom() + d.y(), g.top() + kMinHeight - 1));
            setGeometry(g);
            return true;
        }
        // With no drag under way, the cursor shows which grip lies under the pointer, or the text
        // cursor elsewhere.
        const Qt::Edges grip = GripAt(me->position().toPoint());
        if (grip == (Qt::LeftEdge | Qt::BottomEdge))
            viewport()->setCursor(Qt::SizeBDiagCursor);
        else if (grip == Qt::LeftEdge)
            viewport()->setCursor(Qt::SizeHorCursor);
        else if (grip == Qt::BottomEdge)
            viewport()->setCursor(Qt::SizeVerCursor);
        else
            viewport()->setCursor(Qt::IBeamCursor);
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_grip) {
            m_grip = {};
            return true;
        }
        break;
    default:
        break;
    }
    return TQvMemo::eventFilter(watched, event);
}
