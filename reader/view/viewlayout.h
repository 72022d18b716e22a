#pragma once

// Sizing the book to the screen: the double-page zoom, the zoom box, the single-page fit modes
// and the clamped offsets of the roll view. Book sizes are in book units (pixels at zoom 1).

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// percent 0 is "默认"; any other value counts as 70..100. Sizes below one unit count as one.
double CalcBookZoom(int percent, QSize workArea, QSize book);
// The book of a page style: 2 × Pagew + PageRoll wide, Pageh high.
QSize BookSizeOf(int pageWidth, int pageHeight, int pageRoll);

// The items of Cmb_Zoom: "默认", "100%", "95%" … "70%"; the percentage of an item (0 for "默认").
QStringList ZoomItems();
int ZoomItemPercent(int item);
int ZoomItemOf(int percent); // the item showing PagePercent
// The PagePercent AZoomin / AZoomOut selects; -1 when nothing is larger (smaller).
int ZoomInPercent(int current, QSize workArea, QSize book);
int ZoomOutPercent(int current, QSize workArea, QSize book);

// Size (w × f) of the page picture in single-page mode for SinglePageFitMode on a window.
QSize SinglePageSize(int fitMode, QSize window, int pageWidth, int pageHeight);
double SinglePageZoom(QSize picture, int pageHeight);

// The roll view keeps a picture larger than the view covering it and a smaller one inside it.
QPoint ClampRollOffset(QPoint offset, QSize picture, QSize view);

// The bookmark panel: a third of the book panel's width and twice a third of its height (each
// third rounded), centred in the main window.
QRect BookmarkPanelRect(QSize mainWindow, QSize bookPanel);
// The table-of-contents panel over the left-hand page: pageBox in the main window's coordinates.
QRect IndexPanelRect(const QRect& bookPanel, int leftStripWidth, QSize pageBox);
