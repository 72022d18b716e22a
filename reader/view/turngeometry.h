#pragma once

// The arithmetic of a page turn: the frame schedule of the animation, the fold angle laws, the
// fold region, where a dragged corner puts the fold and what a release does. Pixels of the page
// box; angles in degrees.

#include <QPolygonF>

#include <vector>

// Fold distances d of the curl frames, in order; the spread is shown whole after the last one.
// speed: TurnPageSpeed; avgSpeed: TurnpageAvgSpeed (every step the full step).
std::vector<int> TurnSchedule(int speed, int width, double zoom, bool avgSpeed);

// θ for the angle law variant (0..2) at fold distance d; half: the page box width / 2, rounded.
double FoldAngle(int variant, double d, int half);

// The part of the turning leaf beyond the fold line in the frame of one page of width a and
// height h. fromRight: the outer edge is x = a, else x = 0. triangle tells which shape it is.
struct TFoldRegion
{
    QPolygonF polygon;
    bool triangle = true;
};
TFoldRegion FoldRegion(double d, double theta, double a, double h, bool fromRight);
// tan θ with cos θ kept at 0.01 or more, so a near-upright fold stays finite.
double SafeTan(double theta);
double SafeCos(double theta);

// The fold a dragged corner makes. corner 1: bottom right, 2: bottom left. limit: the largest
// fold distance (width / 2, less the book edge for corner 1 on the first body spread).
struct TDragFold
{
    double d = 0;
    double theta = 0;
};
TDragFold DragFold(int corner, int x, int y, int width, int height, double limit);
double DragLimit(int corner, int width, int position, int bookEdgePixels);

// What a release of a dragged corner does to the remembered page number: +1 forward, -2 back, 0
// back to where the drag began.
int ReleaseTurn(int corner, double releaseX, int width, bool rightTurn);

// The corner zone under a point of the page box: 0 none, 1 bottom right, 2 bottom left.
// panelHeight: height of the book panel, which sizes the zones.
int CornerZoneAt(int x, int y, int width, int height, int panelHeight);
int CornerZoneSide(int panelHeight);
// A hover may start only where a turn that way is possible.
bool CornerTurnsForward(int corner, bool rightTurn);
bool HoverAllowed(int corner, bool rightTurn, bool atLastSpread, bool atCover);

// Frames of the cross-fade: k / n for k = 0..n; empty when the spread changes at once.
int CrossFadeSteps(int speed);
