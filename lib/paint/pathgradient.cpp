#include "pathgradient.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {
// Largest layer we render (pixels per side); a bigger path is drawn at reduced resolution.
constexpr int kMaxLayerSide = 4096;

QColor Mix(const QColor& from, const QColor& to, qreal t)
{
    const auto lerp = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(lerp(from.red(), to.red()), lerp(from.green(), to.green()), lerp(from.blue(), to.blue()),
        lerp(from.alpha(), to.alpha()));
}
} // namespace

QPointF PathGradientDefaultCentre(const QPainterPath& path)
{
    return path.boundingRect().center();
}

QImage RenderPathGradient(const QPainterPath& path, const TPathGradient& gradient, QPoint* topLeft)
{
    const QRect box = path.boundingRect().toAlignedRect();
    if (topLeft != nullptr)
        *topLeft = box.topLeft();
    if (box.isEmpty())
        return QImage();
    const qreal reduce = std::min<qreal>(1.0, qreal(kMaxLayerSide) / std::max(box.width(), box.height()));
    const QSize size(std::max(1, int(std::ceil(box.width() * reduce))),
        std::max(1, int(std::ceil(box.height() * reduce))));
    // The copies at the blend's resolution; the path's own outline below at the full one.
    const qreal coarse = std::clamp(gradient.blendResolution, qreal(1) / 16, qreal(1));
    const qreal layerScale = reduce * coarse;
    const int margin = coarse < 1 ? 1 : 0; // what the scaled-up layer needs to cover the box
    QImage layer(std::max(1, int(std::ceil(box.width() * layerScale))) + margin,
        std::max(1, int(std::ceil(box.height() * layerScale))) + margin, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);

    const qreal fx = std::clamp(gradient.focusScaleX, qreal(0), qreal(1));
    const qreal fy = std::clamp(gradient.focusScaleY, qreal(0), qreal(1));
    // One copy per pixel of travel between outline and focus, at least 16, at most 256.
    const qreal travel = std::max(box.width() * (1 - fx), box.height() * (1 - fy)) * layerScale / 2;
    const int steps = std::clamp(int(std::ceil(travel)), 16, 256);

    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(layerScale, layerScale);
    painter.translate(-box.topLeft());
    // Source: each smaller copy replaces what the bigger one left, with its edge anti-aliased.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setPen(Qt::NoPen);
    const QPointF c = gradient.centre;
    for (int k = 0; k <= steps; ++k) {
        const qreal u = 1.0 - qreal(k) / steps; // 1 on the outline, 0 on the focus outline
        const qreal sx = fx + (1 - fx) * u;
        const qreal sy = fy + (1 - fy) * u;
        if (sx <= 0 && sy <= 0)
            break;
        QTransform scaleAboutCentre;
        scaleAboutCentre.translate(c.x(), c.y());
        scaleAboutCentre.scale(sx, sy);
        scaleAboutCentre.translate(-c.x(), -c.y());
        painter.setBrush(Mix(gradient.centreColor, gradient.surroundColor, u));
        painter.drawPath(scaleAboutCentre.map(path));
    }
    painter.end();
    // Copies scaled about an outside centre leave the path; only the path itself is painted.
    QImage clipped(size, QImage::Format_ARGB32_Premultiplied);
    clipped.fill(Qt::transparent);
    QPainter clipPainter(&clipped);
    clipPainter.setRenderHint(QPainter::Antialiasing, true);
    clipPainter.scale(reduce, reduce);
    clipPainter.translate(-box.topLeft());
    clipPainter.setPen(Qt::NoPen);
    clipPainter.setBrush(Qt::black);
    clipPainter.drawPath(path);
    clipPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    clipPainter.resetTransform();
    if (coarse < 1.0) {
        clipPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        clipPainter.scale(1 / coarse, 1 / coarse);
    }
    clipPainter.drawImage(0, 0, layer);
    clipPainter.end();
    return clipped;
}

void FillPathGradient(QPainter& painter, const QPainterPath& path, const TPathGradient& gradient)
{
    QPoint topLeft;
    const QImage layer = RenderPathGradient(path, gradient, &topLeft);
    if (layer.isNull())
        return;
    const QRect box = path.boundingRect().toAlignedRect();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(box), layer);
    painter.restore();
}
