#pragma once

// Where the reader puts the book on the screen: the window and the book panel for a zoom, the
// navigation panel over the pages, and the pages the slider and the stacked page edges stand
// for. No widgets, so the arithmetic is tested headless.

#include <QPoint>
#include <QRect>
#include <QSize>

struct TBookWindowLayout
{
    QRect window; // the main window, in screen coordinates
    QRect panel; // pnl_main, in the window's coordinates
};

// Full window: the window covers the work area and the panel is centred in it. Otherwise the
// window is the panel, centred on the work area.
TBookWindowLayout LayoutBookWindow(bool fullWindow, const QRect& workArea, QSize panel);

// The panel after only its width changed (the edge strips grew or shrank): centred
// horizontally in a full window, else at x 0 with the window following its width.
QRect PanelAfterWidthChange(bool fullWindow, int windowWidth, const QRect& panel, int newWidth);

// pnl_ToolbarBook over the pages, in the panel's coordinates: centred over the page box, its
// bottom 16 pixels below the bottom bar's top.
QPoint BookToolbarPos(int leftStripWidth, int pageBoxWidth, QSize toolbar, int barTop);

// The page number a slider value 0..100 stands for: the share of the body pages, 0 the cover.
int SliderPageNumber(int value, int bodyPageCount, int frontPageCount);

// The page a point on a stacked page edge names. forward: the edge of the pages still to read
// (the right one, the left one in a right-to-left book); x from the strip's left end.
struct TEdgeInput
{
    bool forward = true;
    bool rightTurn = false;
    int x = 0;
    int stripWidth = 0;
    int position = 1; // the current position in the page list
    int pageCount = 0; // of the page list
    int frontPageCount = 0;
};
int EdgeTargetPage(const TEdgeInput& input);
