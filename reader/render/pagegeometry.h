#pragma once

// Where things go on a page and around the book: pure arithmetic on the book's layout values,
// kept apart from painting so that every rule can be checked as a table. All results are in
// pixels of the render target at the view's zoom.

#include "ansistring.h"
#include "pagestyle.h"

#include <QLine>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <vector>

// The book's grid in pixels.
struct TPageGrid
{
    int top = 0; // y of the first text line
    int left = 0; // x of the text on a left-hand or single page
    int step = 0; // from one line (column) to the next
    int glyph = 0; // glyph height
    int pageWidth = 0; // trunc(Pagew * zoom) + 1
    int pageHeight = 0; // trunc(Pageh * zoom) + 1
};
TPageGrid ComputePageGrid(const TPageStyle& style, double zoom);

// The half of the render target a page takes: r its width, s the x of the right-hand half.
struct TPageHalf
{
    int r = 0;
    int s = 0;
};
TPageHalf ComputePageHalf(int targetWidth, bool doublePage);

// Side 1 (the second page of a spread) is the right-hand page, except in a right-to-left book.
bool PageOnRightHalf(int side, bool rightTurn);

// Top-left corner of text line (column) line, 0-based. right: the page lies on the right-hand
// half of a spread (ignored in single-page mode).
QPointF TextLineOrigin(const TPageStyle& style, const TPageGrid& grid, const TPageHalf& half, double zoom,
    bool doublePage, bool right, int line);

// The ruled lines of a text page, centred on the glyphs: offset (step - glyph) div 2.
std::vector<QLine> RuledLines(
    const TPageStyle& style, const TPageGrid& grid, int targetWidth, bool doublePage, bool right);

// A text anchored at a point: by its top-left corner, or by its top-right one (far alignment).
struct TTextAnchor
{
    QPointF at;
    bool farAlign = false;
};

// Page numbers stand on body pages (type 2) that count (Pagenumbertype 0), never on the cover.
bool PageNumberShown(bool blank, int position, int pageType, int pageNumberType, int pageNumberStyle);
TTextAnchor PageNumberAnchor(const TPageStyle& style, const TPageGrid& grid, const TPageHalf& half,
    int targetWidth, double zoom, bool right);
// Chinese digits for vertical text, else decimal digits.
AnsiString PageNumberText(int pageNumber, bool vertical);
double PageNumberPointSize(int panelHeight);

// The running header stands over the first page of a spread in reading order.
bool HeaderShown(bool blank, int position, int pageType, bool right, int headerStyle);
TTextAnchor HeaderAnchor(const TPageStyle& style, const TPageGrid& grid, int targetWidth, double zoom);

// How a picture page fills its half.
struct TPicturePlacement
{
    enum Fill { NoFill, EdgeColourFill, BlackFill };
    bool turned = false; // rotated 270 degrees clockwise before placing
    Fill fill = NoFill; // what the page rectangle is filled with first
    QRect pageRect; // the page's rectangle
    int edgeColumn = 0; // column of the (turned) picture whose colour fills the page
    QRect dest; // where the (turned) picture is drawn; may reach beyond the page with style 2
};
TPicturePlacement PlacePicture(QSize picture, const TPageStyle& style, int pageType, int position, bool right,
    bool doublePage, const TPageHalf& half, int pageHeight);

// Pages that carry their own look: front cover, back pages and the like are always stretched.
bool IsContentPageType(int pageType); // 1, 2 or above 5

// ---- The book frame ----

// Shade width b of the spine for pageRollExpand 1..5, 0 for any other value.
int SpineShadeWidth(int pageRollExpand, int panelHeight);
// Thickness of the closed book (and limit of hand turning) by page count, unzoomed.
int BookThickness(int pageCount);
int BookThicknessPixels(int pageCount, double zoom);

struct TEdgeLevels
{
    int left = 0;
    int right = 0;
    bool operator==(const TEdgeLevels& o) const { return left == o.left && right == o.right; }
};
// Levels (0..5) of the page edges at both sides of the book at a position; in a right-to-left
// book they change sides.
TEdgeLevels EdgeLevels(int pageCount, int position, bool rightTurn);
// Width of an edge strip of a level: 0, 6, 6 + 4f, 6 + 8f + 2, 6 + 12f, 6 + 16f (f = 2 thick).
int EdgeStripWidth(int level, bool thick);

// The book panel (pnl_main) and what lies on it.
struct TFrameLayout
{
    TEdgeLevels levels;
    int leftStripWidth = 0;
    int rightStripWidth = 0;
    int panelWidth = 0;
    int pbLeft = 0; // the page box starts after the left strip
    int pbWidth = 0;
    int rightStripLeft = 0;
};
TFrameLayout ComputeFrameLayout(const TPageStyle& style, double zoom, int position, bool thickEdges);

// A wallpaper at least half the screen each way is stretched over it, a smaller one tiled.
bool WallpaperStretched(QSize picture, QSize screen);
