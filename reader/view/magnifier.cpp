/*
 * Pixel arithmetic and painting for the reading aids. The lens and flashlight are painted onto a
 * working copy of the shown spread, while the whole-book magnifier's thumbnail size, frame and
 * source rectangle are worked out from screen and spread sizes. PrepareToolCopy makes the copy for
 * a mode. TLensPainter then puts back the 200 x 200 patch it saved at the last centre before it
 * saves and paints at the new one, so old lenses never pile up on the copy. Reset has to follow
 * each new copy, or a patch from the old copy would be painted onto it.
 */
#include "magnifier.h"

#include "rounding.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Half the side of the lens square: lens and light cover 200 x 200 pixels, and the lens shows a
// 100 x 100 source at twice its size.
constexpr int kLensHalf = 100;

} // namespace

QPoint ClampLensCentre(QPoint point, QSize box)
{
    // A box narrower than the lens keeps the lens at its middle.
    const int maxX = std::max(kLensHalf, box.width() - kLensHalf);
    const int maxY = std::max(kLensHalf, box.height() - kLensHalf);
    // Box 800 x 600 and point (20, 590) give (100, 500); in a box 150 wide maxX is max(100, 50) =
    // 100, so x is always 100.
    return { std::clamp(point.x(), kLensHalf, maxX), std::clamp(point.y(), kLensHalf, maxY) };
}

QImage PrepareToolCopy(const QImage& shown, TViewToolMode mode)
{
    // Move reads the undarkened pixels from shown; painting on this copy leaves shown as it was.
    QImage working = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (mode == vtFlashlight) {
        QPainter p(&working);
        // Black at alpha 180 over the whole spread; Move draws the undarkened circle on top of it.
        p.fillRect(working.rect(), QColor(0, 0, 0, 180));
    }
    return working;
}

void TLensPainter::Reset()
{
    // A null patch tells Move there is nothing to put back, so the next Move only saves and
    // paints.
    m_patch = QImage();
}

void TLensPainter::Move(QImage& working, const QImage& shown, TViewToolMode mode, QPoint centre)
{
    // No copy, no source or no tool: nothing is painted, and the saved patch and centre stay.
    if (working.isNull() || shown.isNull() || mode == vtNone)
        return;
    centre = ClampLensCentre(centre, working.size());
    QPainter p(&working);
    if (!m_patch.isNull()) {
        // Source mode puts the saved pixels back exactly, alpha included, instead of blending them
        // over the lens drawn there.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(m_centre - QPoint(kLensHalf, kLensHalf), m_patch);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    const QRect square(centre - QPoint(kLensHalf, kLensHalf), QSize(2 * kLensHalf, 2 * kLensHalf));
    // Saved before anything is painted at the new place: these clean pixels are what the next Move
    // restores.
    m_patch = working.copy(square);
    m_centre = centre;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (mode == vtLens) {
        // A 100 x 100 source around the point is stretched into the 200 x 200 square. With centre
        // (300, 250) the source runs from (250, 200) to (349, 299). It is read from shown, so a
        // lens never enlarges an earlier lens.
        const QRect source(centre - QPoint(kLensHalf / 2, kLensHalf / 2), QSize(kLensHalf, kLensHalf));
        p.drawImage(square, shown, source);
        QPen pen(Qt::black, 2);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Inside alignment: the 2-pixel line stays within the 200 x 200 square.
        p.drawRect(QRectF(square.left() + 1, square.top() + 1, 2 * kLensHalf - 2, 2 * kLensHalf - 2));
    } else {
        QPainterPath circle;
        circle.addEllipse(QRectF(square));
        // The flashlight draws shown's own pixels at their place, not enlarged, clipped to the
        // circle inside the square; save and restore drop the clip before the ring is drawn.
        p.save();
        p.setClipPath(circle);
        p.drawImage(square.topLeft(), shown, square);
        p.restore();
        p.setPen(QPen(QColor(0, 0, 0, 200), 2));
        p.setBrush(Qt::NoBrush);
        // Inside the square, as the lens frame is: a line centred on its edge would leave half of
        // it outside the patch that is put back, a trail behind the light.
        p.drawEllipse(QRectF(square).adjusted(1, 1, -1, -1));
    }
}

QSize MagnifierClientSize(int screenWidth, QSize spread)
{
    // 150 pixels on a 1440-pixel screen, scaled linearly: 1920 gives 200, and 1024 gives 106.67,
    // which rounds to 107.
    const int width = std::max(1, RoundHalfEven(screenWidth / 1440.0 * 150));
    // The height keeps the spread's proportions: a 1600 x 1000 spread at width 200 gives 125. A
    // spread with no width gives a height of 1.
    const int height = spread.width() > 0
        ? std::max(1, RoundHalfEven(double(spread.height()) * width / spread.width()))
        : 1;
    return { width, height };
}

QRect MagnifierFrame(QSize client, double factor)
{
    factor = std::max(1.0, factor);
    // The frame covers 1/factor of the thumbnail, less one pixel: client 200 x 125 at factor 2
    // gives 99 x 61, because 62.5 rounds half to even to 62. Factors below 1 count as 1.
    return QRect(0, 0, std::max(1, RoundHalfEven(client.width() / factor) - 1),
        std::max(1, RoundHalfEven(client.height() / factor) - 1));
}

QRect MoveMagnifierFrame(const QRect& frame, QPoint delta, QSize client)
{
    QRect moved = frame.translated(delta);
    // A frame wider than the thumbnail stays at its left edge, because the upper bound never drops
    // below 0.
    moved.moveLeft(std::clamp(moved.left(), 0, std::max(0, client.width() - frame.width())));
    moved.moveTop(std::clamp(moved.top(), 0, std::max(0, client.height() - frame.height())));
    return moved;
}

QRect MagnifierSource(QSize spread, const QRect& frame, QSize client)
{
    // An empty thumbnail has no scale, so the result is an empty rectangle.
    if (client.width() <= 0 || client.height() <= 0)
        return {};
    // Scales thumbnail pixels to spread pixels on each axis: spread 1600 x 1000 over client 200 x
    // 125 gives 8 and 8, so a 99 x 61 frame at (10, 5) stands for 792 x 488 at (80, 40).
    const double sx = double(spread.width()) / client.width();
    const double sy = double(spread.height()) / client.height();
    return QRect(RoundHalfEven(frame.left() * sx), RoundHalfEven(frame.top() * sy),
        std::max(1, RoundHalfEven(frame.width() * sx)), std::max(1, RoundHalfEven(frame.height() * sy)));
}
