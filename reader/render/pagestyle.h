#pragma once

// The inputs of the page renderer: the layout values a book stores (in book units, pixels at
// zoom 1) and the state of the view that shows it. The reader's book record fills TPageStyle
// (bookrenderinputs.h); tests fill it by hand.

#include "ansistring.h"

#include <QString>

struct TPageStyle
{
    int BookType = 0; // 0 text book, 1 picture book
    int PageWidth = 0; // Pagew: one page without the gutter
    int PageHeight = 0; // Pageh
    int PageRoll = 0; // the gutter; half of it belongs to each page
    double LeftMargin = 0; // Page_px
    double TopMargin = 0; // page_py
    int LineHeight = 0; // PagelineHeight: from one line (column) to the next
    int LineCount = 0; // PagelineCount: ruled lines and vertical columns per page
    int GlyphHeight = 0; // of the book's font, as the page metrics measure it; centres the rules
    QString FontName; // an installed family or an alias ("宋体")
    int FontSize = 0; // points at zoom 1
    bool FontBold = false;
    qint32 FontColor = 0; // 0x00BBGGRR
    bool FontAntialias = false;
    bool HasFontAntialiasColumn = false; // books with the column put the grid 6 pixels higher
    bool HasBookVersion = false; // text pages are zlib streams; else scrambled whole
    bool Vertical = false; // PageVertAlign: columns top to bottom, right to left
    bool RightTurn = false; // PageRightTurn: read from right to left
    qint32 TextLineColor = -1; // 0x00BBGGRR; -1: no ruled lines
    int DashStyle = 0; // TextLineStyle - 1: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
    int PageNumberStyle = 0; // 0 none, 2 centred, others at the outer side
    int PageHeaderStyle = 0; // 1: the book title over the first page of each spread
    int PagePictureShowStyle = 0; // 0 stretch, 1 fit on the edge colour, 2 fill on black
    int PagePictureShowTurn = 0; // 1: landscape pictures are turned
    AnsiString Title; // GBK
    int PageCount = 0; // pages in the page list
};

// Settings of the reader that change how pages and the frame look.
struct TFrameSettings
{
    int pageRollExpand = 1; // spine shade width step, 0..5
    int lampMode = 0; // 1: the lamp lights the desk from the left
    bool sameBookEdge = false; // regular instead of random page edges
    bool bookEdgeThickness = true; // double-width page edges
    bool showBookSolid = true; // book-shaped window
    bool showWallpaper = true;
    bool fullScreen = false;
};

// The view a page is drawn for.
struct TRenderView
{
    double zoom = 1.0;
    bool doublePage = true;
    int position = 1; // 1-based position of the current page (the right-hand one of a spread)
    int panelHeight = 650; // height of the book panel: sizes page numbers and the spine shade
};
