#pragma once

// What text mode shows and where, and which half a page copy takes: arithmetic on the shown
// spread, apart from the text view that shows it.

#include "ansistring.h"

#include <QRect>

class TPageCursor;

// The rows of the shown spread: first the left-hand (earlier) one, then the second; -1 where
// the spread has no such row (beside the cover, after a lone last page).
struct TSpreadRows
{
    int first = -1;
    int second = -1;
};
TSpreadRows SpreadRows(int position, int pageCount, bool doublePage);

struct TTextModeText
{
    bool shown = false; // false: neither row is a text page
    AnsiString text; // GBK, CR LF between lines
    bool firstIsText = false;
    bool secondIsText = false;
};
// The spread's texts joined by CR LF, with empty lines after them so that the second page can be
// scrolled to the top of a view of viewLines lines.
TTextModeText TextModeText(
    const TPageCursor& cursor, const TSpreadRows& rows, bool hasBookVersion, int viewLines, int lineCount);

// The line the caret goes to so that the page the reader pointed at starts at the top; -1: none.
int TextModeCaretLine(
    bool vertical, bool pressedLeft, bool firstIsText, bool secondIsText, int viewLines, int lineCount);

// The view is four fifths of the page box, centred over it; its frame grows 1 to the left and top
// and 6 to the right and bottom. leftStrip: width of the left edge strip.
QRect TextModeViewRect(int pbWidth, int pbHeight, int leftStrip);
QRect TextModeFrameRect(const QRect& view);

// The half of the shown spread a page copy takes after a release at releaseX.
QRect CopyHalfRect(int releaseX, int pbWidth, int pbHeight);
