/*
 * Paints the skin bar and keeps the info bar at its parent's bottom edge. Each setter stores its
 * value and calls update(), so all drawing happens in paintEvent: the owner's OnPaint hook first,
 * then the frame in the border colour filled with the bar colour, then the caption. The info bar
 * filters its parent's resize events and, while the parent has no layout, sets its own geometry to
 * the parent's full width at the bottom.
 */
#include "ncskinbar.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPalette>

TNcSkinBar::TNcSkinBar(QWidget* parent, const QString& name)
    : QWidget(parent)
    , m_caption(name)
{
    setObjectName(name);
    // The widget palette's button colours serve until the owner sets its own.
    const QPalette& pal = palette();
    m_color = pal.color(QPalette::Button);
    m_borderColor = pal.color(QPalette::Dark);
    m_fontColor = pal.color(QPalette::ButtonText);
}

void TNcSkinBar::SetCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

void TNcSkinBar::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

void TNcSkinBar::SetBorderStyle(TNcSkinBarStyle style)
{
    m_borderStyle = style;
    update();
}

void TNcSkinBar::SetBorderColor(const QColor& color)
{
    m_borderColor = color;
    update();
}

void TNcSkinBar::SetFontColor(const QColor& color)
{
    m_fontColor = color;
    update();
}

void TNcSkinBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (OnPaint) {
        // Saving and restoring keeps any pen, brush or hint the hook sets from reaching the frame
        // and caption.
        painter.save();
        OnPaint(this, painter);
        painter.restore();
    }
    // The outline covers (0, 3) to (width - 1, height - 3): the right and bottom edges of the
    // rectangle are outside it, as for a filled rectangle.
    const QRect box(0, 3, width() - 1, height() - 6);
    if (m_borderStyle != nbsNone && box.width() > 0 && box.height() > 0) {
        painter.setPen(m_borderColor);
        painter.setBrush(m_color);
        if (m_borderStyle == nbsAngle) {
            painter.drawRect(box);
        } else {
            painter.setRenderHint(QPainter::Antialiasing);
            // The half-pixel shift puts the antialiased one-pixel outline on pixel centres instead
            // of spreading it over two rows.
            painter.drawRoundedRect(QRectF(box).translated(0.5, 0.5), 4, 4);
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
    }
    painter.setPen(m_fontColor);
    painter.setFont(font());
    // The caption starts 4 pixels in and keeps to one line; for the 24-pixel info bar it is
    // centred in rows 3 to 21.
    painter.drawText(QRect(4, 3, width() - 4, height() - 5),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_caption);
}

TNcSkinInfoBar::TNcSkinInfoBar(QWidget* parent, const QString& name)
    : TNcSkinBar(parent, name)
{
    setFixedHeight(24);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (parent) {
        parent->installEventFilter(this);
        // Places the bar once at construction; later parent resizes reach it through the filter.
        alignToParentBottom();
    }
}

bool TNcSkinInfoBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        alignToParentBottom();
    return TNcSkinBar::eventFilter(watched, event);
}

void TNcSkinInfoBar::alignToParentBottom()
{
    // In a layout the layout places the bar; otherwise it keeps to the parent's bottom edge.
    QWidget* parent = parentWidget();
    if (!parent || parent->layout())
        return;
    setGeometry(0, parent->height() - height(), parent->width(), height());
}
