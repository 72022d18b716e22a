/*
 * Paints a panel with an optional three-stop linear gradient, a caption and a grey outline, and
 * lets the left mouse button size or move it inside its parent. On each mouse move the pointer is
 * mapped to a zone command and its cursor. A left-button drag with no modifiers then takes the
 * zone where the button went down. followDrag recomputes the geometry from the press point and the
 * geometry saved when the drag began, until a release clears m_dragCommand. Each setter stores its
 * value and schedules a repaint.
 */
#include "qvpanel.h"

#include <QEnterEvent>
#include <QFontInfo>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Tests run in order, so the corner tests only decide once no edge-middle test matched. With w = h
// = 100: (5, 50) is left and midY, giving SC_SIZE + 1; (5, 5) is left and top, giving SC_SIZE + 4.
// A coordinate exactly on the margin counts as the edge.
int QvPanelZoneCommand(int x, int y, int w, int h, bool canMoving)
{
    const int m = kPanelSizingMargin;
    const bool left = x <= m;
    const bool right = x >= w - m;
    const bool top = y <= m;
    const bool bottom = y >= h - m;
    const bool midX = x > m && x < w - m;
    const bool midY = y > m && y < h - m;
    if (left && midY)
        return SC_SIZE + 1;
    if (right && midY)
        return SC_SIZE + 2;
    if (midX && top)
        return SC_SIZE + 3;
    if (left && top)
        return SC_SIZE + 4;
    if (right && top)
        return SC_SIZE + 5;
    if (midX && bottom)
        return SC_SIZE + 6;
    if (left && bottom)
        return SC_SIZE + 7;
    if (right && bottom)
        return SC_SIZE + 8;
    return canMoving ? SC_SIZE + 9 : SC_SIZE;
}

// Move (9), plain SC_SIZE and any other value all fall to SizeAllCursor. Top-left and bottom-right
// share one diagonal cursor, top-right and bottom-left the other.
Qt::CursorShape QvPanelZoneCursor(int command)
{
    switch (command - SC_SIZE) {
    case 1:
    case 2:
        return Qt::SizeHorCursor;
    case 3:
    case 6:
        return Qt::SizeVerCursor;
    case 4:
    case 8:
        return Qt::SizeFDiagCursor;
    case 5:
    case 7:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::SizeAllCursor;
    }
}

namespace {

// Where the caption is laid out: 4 pixels taller than the panel, as the caption always was.
QRect CaptionRect(int width, int height, int fontPixels)
{
    // A sixth of the em at either end: drawn from x = 0, a left-aligned caption lost its first
    // column under the outline. A centred one stays where it was.
    const int pad = (std::max(0, fontPixels) + 5) / 6;
    // The width is clamped at 0 so a panel narrower than both pads gets an empty rectangle. For
    // example, a 13-pixel font gives pad (13 + 5) / 6 = 3.
    return QRect(pad, 0, std::max(0, width - 2 * pad), height + 4);
}

} // namespace

// NaN must be caught first: every comparison with NaN is false, so std::min would pass it through
// unchanged.
double ClampGradientBlend(double blend)
{
    if (std::isnan(blend) || blend < 0)
        return 0;
    return std::min(blend, 1.0);
}

TQvPanel::TQvPanel(QWidget* parent)
    : QWidget(parent)
{
    // The defaults are a gradient from the palette's Dark colour to red, with the caption in the
    // window-text colour.
    m_color1 = palette().color(QPalette::Dark);
    m_fontColor = palette().color(QPalette::WindowText);
    // The panel's own colour shows where no gradient is painted.
    setAutoFillBackground(true);
    // Tracking delivers moves with no button held, so the sizing cursor follows the hover.
    setMouseTracking(true);
}

void TQvPanel::SetGradientFill(bool on)
{
    m_gradientFill = on;
    update();
}

void TQvPanel::SetGradientColor1(const QColor& color)
{
    m_color1 = color;
    update();
}

void TQvPanel::SetGradientColor2(const QColor& color)
{
    m_color2 = color;
    update();
}

void TQvPanel::SetGradientDirect(TDrawdirection direction)
{
    m_direct = direction;
    update();
}

void TQvPanel::SetGradientBlend(double blend)
{
    m_blend = ClampGradientBlend(blend);
    update();
}

void TQvPanel::SetAntiAliasFont(bool on)
{
    m_antiAlias = on;
    update();
}

void TQvPanel::SetBorderWidth(int width)
{
    m_borderWidth = std::max(0, width);
    update();
}

void TQvPanel::SetCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

void TQvPanel::SetAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void TQvPanel::SetFontColor(const QColor& color)
{
    m_fontColor = color;
    update();
}

void TQvPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (m_gradientFill) {
        QColor start = m_color1;
        QColor end = m_color2;
        QLinearGradient gradient;
        // Down and Left run colour 1 to colour 2 from the top or the left edge. Up and Right keep
        // the same line and swap the colours.
        switch (m_direct) {
        case ddDown:
            gradient = QLinearGradient(0, 0, 0, h);
            break;
        case ddUp:
            gradient = QLinearGradient(0, 0, 0, h);
            std::swap(start, end);
            break;
        case ddLeft:
            gradient = QLinearGradient(0, 0, w, 0);
            break;
        case ddRight:
            gradient = QLinearGradient(0, 0, w, 0);
            std::swap(start, end);
            break;
        }
        // The stops are made opaque so the gradient fully covers the auto-filled background.
        start.setAlpha(255);
        end.setAlpha(255);
        // The middle stop sits at 1 - b and holds the colour b of the way from start to end. With
        // b = 0.5 it lands halfway with the halfway colour, a plain linear blend. With b = 0.25 it
        // sits at 0.75 with a colour a quarter of the way on, so most of the panel stays near the
        // start colour.
        const double b = m_blend;
        const QColor middle = QColor::fromRgbF(float(start.redF() + b * (end.redF() - start.redF())),
            float(start.greenF() + b * (end.greenF() - start.greenF())),
            float(start.blueF() + b * (end.blueF() - start.blueF())));
        gradient.setColorAt(0, start);
        gradient.setColorAt(1 - b, middle);
        gradient.setColorAt(1, end);
        painter.fillRect(rect(), gradient);
    }
    if (!m_caption.isEmpty()) {
        painter.setRenderHint(QPainter::TextAntialiasing, m_antiAlias);
        QFont f = font();
        f.setStyleStrategy(m_antiAlias ? QFont::PreferAntialias : QFont::NoAntialias);
        painter.setFont(f);
        // The pen is rebuilt from the RGB parts, dropping any alpha, so the caption is drawn
        // opaque.
        painter.setPen(QColor(m_fontColor.red(), m_fontColor.green(), m_fontColor.blue()));
        // Only the horizontal bits are used, and the caption is always centred vertically. With no
        // horizontal bit set it is left-aligned.
        const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
        painter.drawText(CaptionRect(w, h, QFontInfo(f).pixelSize()),
            int(horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignVCenter, m_caption);
    }
    if (m_borderWidth > 0) {
        // Without anti-aliasing the outline lands on whole pixels. The rectangle is shrunk by the
        // pen width to keep the right and bottom strokes within the panel.
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(QColor(128, 128, 128));
        pen.setWidth(m_borderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(0, 0, w - m_borderWidth, h - m_borderWidth));
    }
}

void TQvPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Both press points are kept so a drag started by a later move is measured from the press.
        m_pressLocal = event->position().toPoint();
        m_pressGlobal = event->globalPosition().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void TQvPanel::mouseMoveEvent(QMouseEvent* event)
{
    // While a drag is under way the panel follows the mouse even if sizing has since been turned
    // off.
    if (m_dragCommand != 0) {
        followDrag(event->globalPosition().toPoint());
        return;
    }
    if (!m_canSizing) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    const int command = QvPanelZoneCommand(p.x(), p.y(), width(), height(), m_canMoving);
    setCursor(QvPanelZoneCursor(command));
    // Exact equality: the left button alone, with no other button and no modifier.
    if (event->buttons() == Qt::LeftButton && event->modifiers() == Qt::NoModifier) {
        // The zone where the button went down, and the drag measured from there, so a quick
        // first movement is not lost.
        const int grabbed
            = QvPanelZoneCommand(m_pressLocal.x(), m_pressLocal.y(), width(), height(), m_canMoving);
        // Plain SC_SIZE starts no drag, so this signal fires again on every move while the button
        // stays down.
        emit SizingCommand(grabbed);
        // Plain SC_SIZE names no edge: nothing to follow.
        if (grabbed != SC_SIZE) {
            m_dragCommand = grabbed;
            m_dragStartGlobal = m_pressGlobal;
            m_dragStartGeometry = geometry();
            followDrag(event->globalPosition().toPoint());
        }
    }
}

void TQvPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button release ends the drag.
    m_dragCommand = 0;
    QWidget::mouseReleaseEvent(event);
}

void TQvPanel::followDrag(QPoint globalPos)
{
    // A child panel has no window manager to size it: its geometry follows the mouse.
    const QPoint d = globalPos - m_dragStartGlobal;
    const QRect s = m_dragStartGeometry;
    QRect g = s;
    // minSide is 21, so the margins on both sides stay distinct. Dragging the left edge of a
    // 100-wide panel at x 0 by +90 gives min(90, 79) = 79, leaving a width of 21.
    const int minSide = 2 * kPanelSizingMargin + 1;
    const int zone = m_dragCommand - SC_SIZE;
    // Zone 9 shifts the whole panel by the mouse delta without resizing it.
    if (zone == 9) {
        move(s.topLeft() + d);
        return;
    }
    if (zone == 1 || zone == 4 || zone == 7)
        g.setLeft(std::min(s.left() + d.x(), s.right() + 1 - minSide));
    if (zone == 2 || zone == 5 || zone == 8)
        g.setRight(std::max(s.right() + d.x(), s.left() + minSide - 1));
    if (zone == 3 || zone == 4 || zone == 5)
        g.setTop(std::min(s.top() + d.y(), s.bottom() + 1 - minSide));
    if (zone == 6 || zone == 7 || zone == 8)
        g.setBottom(std::max(s.bottom() + d.y(), s.top() + minSide - 1));
    setGeometry(g);
}

void TQvPanel::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    emit OnMouseEnter();
}

void TQvPanel::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // The handler runs before the signal is emitted.
    if (m_onLeave)
        m_onLeave();
    emit OnMouseLeave();
}

void TQvPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The caption rectangle depends on the font's pixel size, so a font change needs a repaint.
    if (event->type() == QEvent::FontChange)
        update();
}
