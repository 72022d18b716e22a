/*
 * Computes the numbers a page turn needs: the fold distances an animated curl steps through, the
 * fold angle at each distance under one of three laws, the polygon the turning leaf cuts off, and,
 * for a dragged corner, its fold, its limit and what a release does. It also sizes the bottom
 * corner zones and decides whether a hover there may start. The functions share no state and work
 * from their arguments alone.
 */
#include "turngeometry.h"

#include "rounding.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
double Radians(double degrees)
{
    return degrees * kPi / 180.0;
}
} // namespace

std::vector<int> TurnSchedule(int speed, int width, double zoom, bool avgSpeed)
{
    std::vector<int> frames;
    if (width <= 0)
        return frames;
    const int half = RoundHalfEven(width / 2.0);
    const int base = RoundHalfEven(120.0 * speed / 10.0);
    int step = RoundHalfEven(base * (width / 920.0));
    step = std::min(step, width / 2);
    // A speed of 0 (or a tiny box) would never reach the middle: one pixel is the least step.
    step = std::max(step, 1);
    const int smallStep = std::max(1, RoundHalfEven(step / 4.0));
    const int slowUntil = RoundHalfEven(width * zoom / 8.0);
    // Steps are a quarter step while d is below width * zoom / 8, then full; a d reaching half
    // ends the list unadded. Example: speed 8, width 920, zoom 1 gives step 96, small step 24 and
    // slowUntil 115, so 24, 48, 72, 96, 120, 216, 312, 408.
    int d = 0;
    for (;;) {
        d += (!avgSpeed && d < slowUntil) ? smallStep : step;
        if (d >= half)
            break;
        frames.push_back(d);
    }
    return frames;
}

double FoldAngle(int variant, double d, int half)
{
    const double a = half + 2;
    switch (variant) {
    // Rises from 55 and, once past 65, jumps to a flatter law near 86; default runs from 45 to 90
    // at d = a.
    case 1: {
        const double theta = d * 35.0 / a + 55.0;
        return theta > 65.0 ? d * 5.0 / a + 85.0 : theta;
    }
    case 2:
        return d * 10.0 / a + 80.0;
    default:
        return d * 45.0 / a + 45.0;
    }
}

double SafeCos(double theta)
{
    const double c = std::cos(Radians(theta));
    return std::max(c, 0.01);
}

double SafeTan(double theta)
{
    return std::sin(Radians(theta)) / SafeCos(theta);
}

TFoldRegion FoldRegion(double d, double theta, double a, double h, bool fromRight)
{
    const double t = SafeTan(theta);
    const double outer = fromRight ? a : 0.0;
    auto inward = [&](double distance) { return fromRight ? a - distance : distance; };
    TFoldRegion region;
    // The fold line meets the outer edge within the height, so the cut is a corner triangle;
    // otherwise it leaves through the top and the region reaches y = -1.
    if (h >= d * t) {
        region.triangle = true;
        region.polygon << QPointF(inward(d), h) << QPointF(outer, h) << QPointF(outer, h - d * t);
    } else {
        region.triangle = false;
        region.polygon << QPointF(inward(RoundHalfEven(d)), h) << QPointF(outer, h) << QPointF(outer, -1)
                       << QPointF(inward(d - h / t), -1);
    }
    return region;
}

double DragLimit(int corner, int width, int position, int bookEdgePixels)
{
    double limit = width / 2.0;
    // Only corner 1 at position 3 loses the book edge; the floor of 1 keeps every limit positive.
    if (corner == 1 && position == 3)
        limit -= bookEdgePixels;
    return std::max(limit, 1.0);
}

TDragFold DragFold(int corner, int x, int y, int width, int height, double limit)
{
    // A point beyond the outer edge (the grab follows the mouse off the box) holds the corner.
    const double dx = std::max(1, corner == 2 ? x : width - x);
    const double dy = height - y;
    TDragFold fold;
    // Where the fold crosses the bottom edge, equally far from the corner and the grab. Example:
    // dx 200, dy 100 gives d 125 and θ about 64.3; θ uses d before the limit.
    fold.d = (dx * dx + dy * dy) / (2.0 * dx);
    const double e = std::atan(dy / fold.d) * 180.0 / kPi;
    fold.theta = dx > dy ? (e + 90.0) / 2.0 : (90.0 - e) / 2.0;
    fold.d = std::min(fold.d, limit);
    return fold;
}

int ReleaseTurn(int corner, double releaseX, int width, bool rightTurn)
{
    const double middle = width / 2.0;
    // Only a release past the middle turns the page; rightTurn picks forward or back.
    if (corner == 1 && releaseX < middle)
        return rightTurn ? -2 : 1;
    if (corner == 2 && releaseX > middle)
        return rightTurn ? 1 : -2;
    return 0;
}

int CornerZoneSide(int panelHeight)
{
    // Scales with the panel: a height of 650 gives 90 pixels.
    return RoundHalfEven(panelHeight * 90.0 / 650.0);
}

int CornerZoneAt(int x, int y, int width, int height, int panelHeight)
{
    const int c = CornerZoneSide(panelHeight);
    if (y < height - c || y >= height || x < 0 || x >= width)
        return 0;
    // Where the zones overlap on a narrow box, corner 1 is checked first and wins.
    if (x >= width - c)
        return 1;
    if (x < c)
        return 2;
    return 0;
}

bool CornerTurnsForward(int corner, bool rightTurn)
{
    return rightTurn ? corner == 2 : corner == 1;
}

bool HoverAllowed(int corner, bool rightTurn, bool atLastSpread, bool atCover)
{
    if (corner != 1 && corner != 2)
        return false;
    return CornerTurnsForward(corner, rightTurn) ? !atLastSpread : !atCover;
}

int CrossFadeSteps(int speed)
{
    // A speed of 20 or more gives 0 steps.
    return std::max(0, 20 - speed);
}
