/*
 * Checks the assist-line helpers against a two-page spread 920 pixels wide, with lines starting at
 * y 35, 30 pixels apart and 20 to a page. It covers turning a mouse point into a line index,
 * stepping across page turns, when the line applies, and where its rectangle is drawn.
 */
#include "assistline.h"

#include "pagecursor.h"

#include <gtest/gtest.h>

namespace {
// Each row gets the type given and imagetype 2, and is numbered from 0, so the page number equals
// the row index.
std::vector<TPageRow> Rows(std::initializer_list<int> types)
{
    std::vector<TPageRow> rows;
    int number = 0;
    for (int type : types) {
        TPageRow row;
        row.pagetype = type;
        row.imagetype = 2;
        row.pagenumber = number++;
        rows.push_back(row);
    }
    return rows;
}
} // namespace

TEST(AssistLine, FromPoint_leftRightClampedAndRightToLeft)
{
    // page_py 40 at zoom 1: lines start at y 35, 30 pixels apart, 20 lines a page.
    struct Case
    {
        int x, y;
        bool rightTurn;
        int index;
    } cases[] = {
        { 100, 35, false, 0 },
        { 100, 94, false, 1 },
        { 100, 5000, false, 19 },
        { 100, 0, false, 0 },
        { 700, 35, false, 20 },
        { 700, 125, false, 23 },
        { 700, 5000, false, 39 },
        { 700, 125, true, 3 },
        { 100, 125, true, 23 },
        { 460, 35, false, 20 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " rtl " << c.rightTurn);
        EXPECT_EQ(AssistLineFromPoint(c.x, c.y, 920, 1.0, 40, 30, 20, c.rightTurn), c.index);
    }
    // A line step of 0 or 0 lines a page gives -1 instead of an index.
    EXPECT_EQ(AssistLineFromPoint(100, 100, 920, 1.0, 40, 0, 20, false), -1);
    EXPECT_EQ(AssistLineFromPoint(100, 100, 920, 1.0, 40, 30, 0, false), -1);
}

TEST(AssistLine, DownOnTheLastLine_turnsThePage_UpAtTheTop_turnsBack)
{
    // The third argument marks which pages have lines: 3 for both, 1 for the left only, 2 for the
    // right only. Down past the last lined index sets turn to 1, and Up before the first lined
    // index sets turn to -1.
    EXPECT_EQ(AssistLineDown(37, 20, 3).index, 38);
    EXPECT_EQ(AssistLineDown(38, 20, 3).index, 39);
    EXPECT_EQ(AssistLineDown(39, 20, 3).turn, 1);
    EXPECT_EQ(AssistLineDown(18, 20, 1).index, 19);
    EXPECT_EQ(AssistLineDown(19, 20, 1).turn, 1); // only the left page has lines
    EXPECT_EQ(AssistLineUp(0, 20, 3).turn, -1);
    EXPECT_EQ(AssistLineUp(1, 20, 3).index, 0);
    EXPECT_EQ(AssistLineUp(20, 20, 2).turn, -1); // only the right page has lines
    EXPECT_EQ(AssistLineUp(21, 20, 2).index, 20);
    EXPECT_EQ(AssistLineLastIndex(20, 1), 19);
    EXPECT_EQ(AssistLineLastIndex(20, 3), 39);
}

TEST(AssistLine, Applies_onlyOnBodyTextPagesWithNothingElseGoingOn)
{
    // Page types are cover 0, title 1 and body pages 2. Since numbers follow the row, page 3 is a
    // body row whose spread partner, page 4, is also a body page.
    TMemoryPageCursor cursor(Rows({ 0, 1, 2, 2, 2 }));
    TAssistLineState state;
    EXPECT_TRUE(AssistLineApplies(state, cursor, 3)); // right-hand page 3 is a body page
    state.pressedLeft = true;
    EXPECT_FALSE(AssistLineApplies(state, cursor, 3)); // the title page
    EXPECT_FALSE(AssistLineApplies(state, cursor, 1)); // the cover spread
    state.pressedLeft = false;
    EXPECT_FALSE(AssistLineApplies(state, cursor, 1));
    TAssistLineState picture;
    picture.bookType = 1;
    EXPECT_FALSE(AssistLineApplies(picture, cursor, 5));
    TAssistLineState vertical;
    vertical.vertical = true;
    EXPECT_FALSE(AssistLineApplies(vertical, cursor, 5));
    TAssistLineState busy;
    busy.cornerBusy = true;
    EXPECT_FALSE(AssistLineApplies(busy, cursor, 5));
    TAssistLineState off;
    off.showAssistLine = false;
    EXPECT_FALSE(AssistLineApplies(off, cursor, 5));
}

TEST(AssistLine, Rect_onTheLeftAndRightPage)
{
    TPageGrid grid;
    grid.top = 35;
    grid.left = 40;
    grid.step = 30;
    grid.glyph = 18;
    grid.pageWidth = 461;
    const QRect pageBox(10, 0, 922, 650);
    // The left page's line starts at pageBox x 10 plus grid.left 40, giving 50. Its width is
    // pageWidth 461 minus 40, giving 421. It sits at top 35 + index * 30 + glyph 18 + 4, and is 2
    // pixels high.
    EXPECT_EQ(AssistLineRect(0, grid, pageBox, 1.0, 20, false), QRect(50, 35 + 18 + 4, 421, 2));
    EXPECT_EQ(
        AssistLineRect(21, grid, pageBox, 1.0, 20, false), QRect(10 + 922 - 461, 35 + 30 + 18 + 4, 421, 2));
    EXPECT_EQ(AssistLineRect(21, grid, pageBox, 1.0, 20, true).x(), 50);
    EXPECT_TRUE(AssistLineRect(-1, grid, pageBox, 1.0, 20, false).isNull());
}
