#pragma once

// The reading-assist line: a thin rule under the current text line of a spread. Index −1 is
// none; 0 … m − 1 are the lines of the left-hand page, m … 2m − 1 those of the right-hand one
// (m = PagelineCount; the pages change sides in a right-to-left book).

#include "pagegeometry.h"

#include <QRect>

class TPageCursor;

struct TAssistLineState
{
    bool showAssistLine = true; // the setting
    int bookType = 0; // 0 text book
    bool vertical = false;
    bool toolActive = false; // an annotation tool, an annotation edit or a bookmark drag
    bool cornerBusy = false; // a page corner is hovered or dragged
    bool pressedLeft = false; // the last press on the page box was on its left half
};
bool AssistLineApplies(const TAssistLineState& state, const TPageCursor& cursor, int position);

// The line index under a click on the page box; -1 when the book has no lines.
int AssistLineFromPoint(
    int x, int y, int pbWidth, double zoom, double topMargin, int lineHeight, int lineCount, bool rightTurn);

// The line's rectangle in the coordinates of the page box's parent; empty for index −1.
QRect AssistLineRect(
    int index, const TPageGrid& grid, const QRect& pageBox, double zoom, int lineCount, bool rightTurn);

// A key press moves the line or turns the page. bodyPages: BodyPagesOfSpread of the spread.
struct TAssistMove
{
    int index = -1; // where the line goes when no page turns
    int turn = 0; // +1 next page, -1 previous page
};
TAssistMove AssistLineDown(int index, int lineCount, int bodyPages);
TAssistMove AssistLineUp(int index, int lineCount, int bodyPages);
// Where the line lands after Up turned back to a spread.
int AssistLineLastIndex(int lineCount, int bodyPages);
