#pragma once

// Draws the frames of a page turn into images: the curl (fold region uncovered, the leaf's back
// mirrored over the fold, the shadows) and the cross-fade. Every frame starts from the clean
// old spread, so nothing of an earlier leaf survives a change of angle.

#include "turngeometry.h"

#include <QImage>
#include <QRect>
#include <QTransform>

#include <array>
#include <vector>

struct TCurlFrame
{
    double d = 0; // fold distance, pixels from the outer corner
    double theta = 0; // fold angle, degrees
    int direction = 1; // 1 the leaf lifts at the right edge, 2 at the left edge
    int lampMode = 0; // 1: deeper shadows
    bool cutTop = false; // hand turns: the region is cut at y = 0 and as high as the box
};

// A shadow band along the fold: rect in the frame of `at`, black whose alpha runs down it
// (topToBottom) or up, from alpha at the fold side through the factors { 0, f, 1 } at positions.
struct TCurlBand
{
    QTransform at;
    QRectF rect;
    bool topToBottom = true;
    int alpha = 0;
    double f = 0;
    std::array<qreal, 3> positions { 0.0, 0.4, 1.0 };
};

// Where the parts of a curl frame of a spread W x H go: the uncovered region of the turning page
// (in that page's half), the leaf's back (in the leaf image, which is half wide), how the leaf
// image lands on the spread, and the shadow bands on each.
struct TCurlLayout
{
    int W = 0, H = 0, half = 0;
    bool fromRight = true;
    TFoldRegion region, mirrored;
    QTransform leafTransform;
    QPointF leafAt;
    QRect leafPart; // the part of the leaf image the mirrored region covers
    std::vector<TCurlBand> castBands; // the leaf's shadow on the uncovered page, in the spread
    std::vector<TCurlBand> leafBands; // on the leaf's back, in the leaf image
};
TCurlLayout CurlLayout(const TCurlFrame& frame, int width, int height);

class TCurlPainter
{
public:
    // Draws one frame into out (same size as old and next; fastest when all three are RGB32 or
    // premultiplied ARGB32).
    void Paint(QImage& out, const QImage& old, const QImage& next, const TCurlFrame& frame);

    // Between the two, out is left alone by everyone but Paint and starts as a copy of old: each
    // frame then restores only what the frame before drew, not the whole spread.
    void BeginTurn() { m_inTurn = true, m_drawn = QRect(); }
    void EndTurn() { m_inTurn = false; }

private:
    // Half-width image of the leaf's back (premultiplied), kept between frames of one turn.
    std::vector<quint32> m_leaf;
    bool m_inTurn = false;
    QRect m_drawn; // what the last frame of the turn drew over old
};

// The cross-fade frame k of n: old and next mixed k / n (n <= 0 gives next).
void PaintCrossFade(QImage& out, const QImage& old, const QImage& next, int k, int n);
