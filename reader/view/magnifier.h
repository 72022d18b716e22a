#pragma once

// The reading aids that work on the picture of the shown spread: the lens that shows the page
// twice as large under the pointer, the flashlight that darkens the spread and lights a circle
// around it, and the arithmetic of the whole-book magnifier's thumbnail and frame.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

enum TViewToolMode { vtNone = 0, vtLens = 1, vtFlashlight = 2 };

// Lens and light keep 100 pixels from every edge of the page box.
QPoint ClampLensCentre(QPoint point, QSize box);

// The working copy a mode paints on: the shown spread, dark under black of alpha 180 for the
// flashlight.
QImage PrepareToolCopy(const QImage& shown, TViewToolMode mode);

// One lens or light position on the working copy. The patch under the previous position is put
// back first, then the patch under the new one saved.
class TLensPainter
{
public:
    void Reset(); // a new working copy: nothing to put back
    void Move(QImage& working, const QImage& shown, TViewToolMode mode, QPoint centre);
    QPoint centre() const { return m_centre; }
    bool placed() const { return !m_patch.isNull(); }

private:
    QImage m_patch; // 200 x 200 of the working copy under the lens
    QPoint m_centre;
};

// The whole-book magnifier: a thumbnail of the spread, screen width / 1440 × 150 wide.
QSize MagnifierClientSize(int screenWidth, QSize spread);
// The frame for an enlargement factor, at the top left.
QRect MagnifierFrame(QSize client, double factor);
// The frame moved by delta, kept inside the thumbnail.
QRect MoveMagnifierFrame(const QRect& frame, QPoint delta, QSize client);
// The part of the spread the frame stands for.
QRect MagnifierSource(QSize spread, const QRect& frame, QSize client);
