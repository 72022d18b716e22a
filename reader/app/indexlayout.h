#pragma once

// How a table-of-contents item is laid out by an index template: item height, the page-number
// text, the two columns of the four styles, and the header picture. No widgets.

#include "ansistring.h"
#include "indextemplates.h"

#include <QLine>
#include <QRect>
#include <QSize>

// The template's item height, or by style when it has none: 20, 40, 30, 40 for styles 0..3.
int IndexItemHeight(const TindexTemplate& tpl);

// " 12" (or " 十二" with LargeNumber) in the template's brackets; style 3 puts " " + the
// connector text + " " before it.
AnsiString IndexNumberText(int pageNumber, const TindexTemplate& tpl);

struct TIndexItemGeometry
{
    QRect title;
    QRect number;
    bool titleRight = false; // right-aligned: the title in style 3
    bool numberRight = false; // the number in style 1
    // Style 1's and 2's vertical rules; a null line draws nothing.
    QLine rule;
    bool ruleDark = false; // style 1: RGB 80; style 2: light grey
};

struct TIndexItemInput
{
    int style = 0;
    QRect item; // the item's rectangle in the list
    int listWidth = 0;
    int scrollBarWidth = 0;
    int pageBoxWidth = 0; // PB, for style 3
    int numberColumnWidth = 0; // text width of the page count + "12345" (style 0)
    int fontHeight = 0;
    bool innerPage = true;
};
TIndexItemGeometry IndexItemGeometry(const TIndexItemInput& in);

// The header strip's height and where its picture goes, by Scale: 0 at (0, 0) in its own size,
// 1 centred at the top, 2 at the right edge, 3 stretched; Scale above 2 also scales the strip.
int IndexHeaderHeight(int scale, QSize picture, int stripWidth);
QRect IndexHeaderRect(int scale, QSize picture, QSize strip);
