#include "turnpainter.h"

#include "bookframe.h"
#include "rounding.h"
#include "turngeometry.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>

namespace {

// A shadow band along the fold: opaque black alpha at the fold side of the gradient, fading out.
void DrawBand(QPainter& p, const QRectF& rect, bool topToBottom, int alpha, double f,
    const std::array<qreal, 3>& positions = { 0.0, 0.4, 1.0 })
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const QPointF start = topToBottom ? rect.topLeft() : rect.bottomLeft();
    const QPointF end = topToBottom ? rect.bottomLeft() : rect.topLeft();
    const QLinearGradient gradient
        = BlendGradient(start, end, QColor(0, 0, 0, alpha), QColor(0, 0, 0, 0), { 0.0, f, 1.0 }, positions);
    p.fillRect(rect, gradient);
}

QPainterPath PathOf(const QPolygonF& polygon, double dx)
{
    QPainterPath path;
    path.addPolygon(polygon.translated(dx, 0));
    path.closeSubpath();
    return path;
}

} // namespace

void TCurlPainter::Paint(QImage& out, const QImage& old, const QImage& next, const TCurlFrame& frame)
{
    const int W = old.width();
    const int H = old.height();
    const int half = RoundHalfEven(W / 2.0);
    const double a = half + 2;
    const double h = frame.cutTop ? H : H + 2;
    const double d = frame.d;
    const double theta = frame.theta;
    const double length = d / SafeCos(theta);
    const bool lamp = frame.lampMode == 1;
    const bool fromRight = frame.direction != 2;

    const TFoldRegion region = FoldRegion(d, theta, a, h, fromRight);
    const TFoldRegion mirrored = FoldRegion(d, theta, a, h, !fromRight);

    // Where the leaf lands: its back is drawn turned about the fold.
    QTransform leafTransform;
    QPointF leafAt;
    if (fromRight) {
        leafTransform.translate(W - d + 2, H);
        leafTransform.rotate(180 - 2 * theta);
        leafAt = QPointF(4 - d, -H);
    } else {
        leafTransform.translate(d - 2, H);
        leafTransform.rotate(-(180 - 2 * theta));
        leafAt = QPointF(d - half - 3, -H);
    }
    // The part of the leaf image the mirrored region covers, and the spread's pixels this frame
    // draws over (with a margin for the anti-aliased edges).
    const QRect leafPart = mirrored.polygon.boundingRect()
                               .toAlignedRect()
                               .adjusted(-2, -2, 2, 2)
                               .intersected(QRect(0, 0, half, H));
    const QRect spread(0, 0, W, H);
    const QRect drawn = (region.polygon.translated(fromRight ? half : 0, 0).boundingRect().toAlignedRect()
        | leafTransform.mapRect(QRectF(leafPart).translated(leafAt)).toAlignedRect())
                            .adjusted(-2, -2, 2, 2)
                            .intersected(spread);

    {
        // Every frame starts from the clean old spread: within a turn only what the last frame
        // drew differs from it.
        const QRect restore = m_inTurn ? (m_drawn | drawn) : spread;
        QPainter p(&out);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(restore.topLeft(), old, restore);
    }
    m_drawn = drawn;
    // The leaf needs its own alpha: outside the mirrored region it must not cover the spread.
    if (m_leaf.size() != QSize(half, H))
        m_leaf = QImage(half, H, QImage::Format_ARGB32_Premultiplied);
    m_leaf.setDotsPerMeterX(out.dotsPerMeterX());
    m_leaf.setDotsPerMeterY(out.dotsPerMeterY());

    QPainter p(&out);
    // The uncovered part of the new page, with the shadow the leaf casts on it.
    p.save();
    p.setClipPath(PathOf(region.polygon, fromRight ? half : 0));
    if (fromRight) {
        p.drawImage(QPointF(half, 0), next, QRectF(half, 0, W - half, H));
        p.translate(W - d, H);
        p.rotate(-theta);
        const double width = std::max(20.0, lamp ? d / 2 : d / 3);
        DrawBand(p, QRectF(0, 0, length, width), true, lamp ? 150 : 100, lamp ? 0.7 : 0.8);
        if (lamp)
            DrawBand(p, QRectF(0, 0, length, 20), true, 100, 0.7);
    } else {
        p.drawImage(QPointF(0, 0), next, QRectF(0, 0, half, H));
        p.translate(d, H);
        p.rotate(theta);
        const double width = std::max(20.0, lamp ? 30.0 : d / 3);
        DrawBand(p, QRectF(-length, 0, length, width), true, lamp ? 150 : 100, lamp ? 0.7 : 0.8);
    }
    p.restore();

    // The back of the leaf: the page that comes into view on the other side.
    if (leafPart.isEmpty())
        return;
    {
        QPainter lp(&m_leaf);
        lp.setCompositionMode(QPainter::CompositionMode_Source);
        lp.fillRect(leafPart, Qt::transparent);
        lp.setClipPath(PathOf(mirrored.polygon, 0));
        lp.setCompositionMode(QPainter::CompositionMode_Source);
        lp.drawImage(QPointF(fromRight ? 0 : -half, 0), next);
        lp.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (fromRight) {
            lp.translate(d, H);
            lp.rotate(theta + 180);
            const double width = std::max(20.0, lamp ? d / 2 : 30.0);
            DrawBand(lp, QRectF(0, 1 - width, length, width), false, lamp ? 120 : 80, 0.7);
            if (lamp)
                DrawBand(lp, QRectF(0, -19, length, 20), false, 100, 0.7, { 0.0, 0.5, 1.0 });
        } else {
            lp.translate(W / 2.0 - d, H);
            lp.rotate(-theta);
            const double width = std::max(20.0, lamp ? d / 3 : 30.0);
            DrawBand(lp, QRectF(0, -1, length, width), true, 80, 0.7);
            if (lamp)
                DrawBand(lp, QRectF(0, -1, length, 20), true, 60, 0.7, { 0.0, 0.5, 1.0 });
        }
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(leafTransform);
    p.drawImage(leafAt + leafPart.topLeft(), m_leaf, leafPart);
}

void PaintCrossFade(QImage& out, const QImage& old, const QImage& next, int k, int n)
{
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (n <= 0 || k >= n) {
        p.drawImage(0, 0, next);
        return;
    }
    p.drawImage(0, 0, old);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setOpacity(double(k) / n);
    p.drawImage(0, 0, next);
}
