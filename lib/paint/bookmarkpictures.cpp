/*
 * Paints the bookmark ribbon for either style and the small list icon, each into a new image, with
 * no shared state.
 */
#include "bookmarkpictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QImage PaintBookmarkRibbon(int style)
{
    // Style 2 is larger and keeps 22 pixels at the bottom for the tassel; any other style value
    // paints style 1.
    const QSize size = style == 2 ? QSize(34, 120) : QSize(28, 104);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor dark = style == 2 ? QColor(24, 58, 112) : QColor(120, 16, 20);
    const QColor light = style == 2 ? QColor(70, 120, 196) : QColor(200, 40, 42);
    const qreal w = size.width() - 6;
    const qreal h = style == 2 ? size.height() - 22 : size.height();
    QPainterPath ribbon;
    ribbon.moveTo(3, 0);
    ribbon.lineTo(3 + w, 0);
    ribbon.lineTo(3 + w, h);
    // The notch rises w * 0.45 into the ribbon's end: for style 1, w is 22 and the notch tip sits
    // at y 94.1.
    ribbon.lineTo(3 + w / 2, h - w * 0.45);
    ribbon.lineTo(3, h);
    ribbon.closeSubpath();
    // Dark at both edges and light near the middle across the width, for a silky sheen.
    QLinearGradient silk(0, 0, size.width(), 0);
    silk.setColorAt(0, dark);
    silk.setColorAt(0.45, light);
    silk.setColorAt(1, dark);
    p.fillPath(ribbon, silk);
    p.setPen(QPen(QColor(255, 255, 255, 70), 1));
    p.drawLine(QPointF(3 + w * 0.3, 2), QPointF(3 + w * 0.3, h - w * 0.6));
    if (style == 2) {
        // A tassel hanging from the notch.
        p.setPen(QPen(QColor(212, 170, 70), 1.5));
        const QPointF knot(3 + w / 2, h - w * 0.45);
        // Seven strands fan out 1.6 pixels apart, running from the knot to 2 pixels above the
        // bottom.
        for (int k = -3; k <= 3; ++k)
            p.drawLine(knot, QPointF(knot.x() + k * 1.6, size.height() - 2));
        p.setBrush(QColor(230, 190, 90));
        p.setPen(Qt::NoPen);
        p.drawEllipse(knot, 3, 3);
    }
    return image;
}

QImage PaintBookmarkIcon()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter p(&image);
    // Without antialiasing every pixel is either the fuchsia fill or the mark's red, with no mixed
    // edge.
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath mark;
    mark.moveTo(4, 1);
    mark.lineTo(12, 1);
    mark.lineTo(12, 15);
    mark.lineTo(8, 11);
    mark.lineTo(4, 15);
    mark.closeSubpath();
    p.fillPath(mark, QColor(190, 30, 34));
    return image;
}
