/*
 * Computes the reading-assist line: whether it shows, which line a click picks, where it is drawn
 * and how Up and Down move it or turn the page. The functions keep no state; the caller holds the
 * index and passes it back in.
 */
#include "assistline.h"

#include "pagecursor.h"
#include "pagekinds.h"
#include "rounding.h"

#include <algorithm>

// False outside the cursor's pages and for front and back matter pages.
static bool BodyAt(const TPageCursor& cursor, int index)
{
    if (index < 0 || index >= cursor.count())
        return false;
    const int type = cursor.pageTypeAt(index);
    return !IsFrontPageType(type) && !IsBackPageType(type);
}

bool AssistLineApplies(const TAssistLineState& state, const TPageCursor& cursor, int position)
{
    if (!state.showAssistLine || state.bookType != 0 || state.toolActive || state.cornerBusy
        || state.vertical)
        return false;
    return BodyAt(cursor, state.pressedLeft ? position - 2 : position - 1);
}

int AssistLineFromPoint(
    int x, int y, int pbWidth, double zoom, double topMargin, int lineHeight, int lineCount, bool rightTurn)
{
    const double pitch = zoom * lineHeight;
    if (lineCount <= 0 || pitch <= 0)
        return -1;
    const int m = lineCount;
    // Row under y: the scaled top margin less 5 pixels, rounded, is taken off and the rest divided
    // by the pitch; zoom 1, margin 40, line height 20 and y 95 give (95 - 35) / 20 = 3.
    const int k = TruncSaturated((y - RoundHalfEven(topMargin * zoom - 5)) / pitch);
    const bool rightHalf = x >= pbWidth / 2.0;
    // Clamping keeps each half inside its own page's range; with m 10 and row 3 a right-half click
    // gives 13, or 3 when rightTurn swaps the pages.
    const int rightIndex = std::clamp(k + m, m, 2 * m - 1);
    const int leftIndex = std::clamp(k, 0, m - 1);
    if (rightTurn)
        return rightHalf ? rightIndex - m : leftIndex + m;
    return rightHalf ? rightIndex : leftIndex;
}

QRect AssistLineRect(
    int index, const TPageGrid& grid, const QRect& pageBox, double zoom, int lineCount, bool rightTurn)
{
    if (index < 0 || lineCount <= 0)
        return QRect();
    const bool second = index >= lineCount;
    const int k = second ? index - lineCount : index;
    const bool right = second != rightTurn;
    const int x = right ? pageBox.left() + pageBox.width() - grid.pageWidth : grid.left + pageBox.left();
    const int y = grid.top + pageBox.top() + grid.step * k + grid.glyph + RoundHalfEven(4 * zoom);
    const int width = RoundHalfEven(double(grid.pageWidth) - grid.left);
    return QRect(x, y, std::max(1, width), 2);
}

int AssistLineLastIndex(int lineCount, int bodyPages)
{
    return bodyPages == 1 ? lineCount - 1 : 2 * lineCount - 1;
}

TAssistMove AssistLineDown(int index, int lineCount, int bodyPages)
{
    // Down turns only from the spread's last line: with one body page and m 10, index 9 gives {9,
    // 1}.
    const int last = bodyPages == 1 ? lineCount - 2 : 2 * lineCount - 2;
    if (index <= last)
        return { index + 1, 0 };
    return { index, 1 };
}

TAssistMove AssistLineUp(int index, int lineCount, int bodyPages)
{
    // Up turns back from index 0, or with two body pages from any index up to m; with m 10, index
    // 11 gives {10, 0}.
    const int first = bodyPages == 2 ? lineCount + 1 : 1;
    if (index < first)
        return { index, -1 };
    return { index - 1, 0 };
}
