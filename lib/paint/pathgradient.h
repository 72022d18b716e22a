#pragma once

// A path-gradient fill: the surround colour on the path's outline, the centre colour on and
// inside the focus outline (the path scaled about the centre point by the focus scales), and a
// blend along the rays in between. Qt has no such brush; this paints scaled copies of the path
// from the outline inwards, which matches the look of book and cover shadows, not every pixel.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

class QPainter;

struct TPathGradient
{
    QPointF centre; // the centre point, in path coordinates; may lie off the path's middle
    QColor centreColor; // colour at the centre and inside the focus outline
    QColor surroundColor; // colour on the outline
    qreal focusScaleX = 0; // 0..1: size of the focus outline relative to the path
    qreal focusScaleY = 0;
    // Resolution of the blend between the outlines, 1/16..1 of the device's. A soft shadow as
    // large as the screen looks the same at 1/4 for a fraction of the cost; the path's own
    // outline stays sharp at any value. Keep 1 where the surround colour is not transparent.
    qreal blendResolution = 1;
};

// The path's bounding-box centre, the default centre point of a path gradient.
QPointF PathGradientDefaultCentre(const QPainterPath& path);

// Fills path with the gradient through painter (its transform and clip apply; colours with
// alpha blend over what is there).
void FillPathGradient(QPainter& painter, const QPainterPath& path, const TPathGradient& gradient);

// The same fill rendered alone into an ARGB32 premultiplied image covering the path's bounding
// box (in device pixels at scale 1); topLeft receives the box's integer origin. Callers that
// draw one shadow many times keep this image.
QImage RenderPathGradient(const QPainterPath& path, const TPathGradient& gradient, QPoint* topLeft);
