// Where the reader puts the book: window and panel for a zoom, the navigation panel, the pages
// the slider and the stacked page edges name.
#include "booklayout.h"

#include <gtest/gtest.h>

TEST(BookLayout, LayoutBookWindow_fullWindowCentresThePanelOnTheWorkArea)
{
    const QRect work(0, 30, 1280, 994); // a panel at the top of the screen
    const TBookWindowLayout full = LayoutBookWindow(true, work, QSize(961, 651));
    EXPECT_EQ(full.window, work);
    EXPECT_EQ(full.panel, QRect(159, 171, 961, 651));

    const TBookWindowLayout plain = LayoutBookWindow(false, work, QSize(961, 651));
    EXPECT_EQ(plain.window, QRect(159, 30 + 171, 961, 651));
    EXPECT_EQ(plain.panel, QRect(0, 0, 961, 651));

    // A book larger than the screen keeps its top-left corner on it.
    const TBookWindowLayout large = LayoutBookWindow(false, work, QSize(1500, 1200));
    EXPECT_EQ(large.window.topLeft(), work.topLeft());
}

TEST(BookLayout, PanelAfterWidthChange_centredInAFullWindowElseAtTheLeft)
{
    const QRect panel(159, 171, 961, 651);
    EXPECT_EQ(PanelAfterWidthChange(true, 1280, panel, 985), QRect(147, 171, 985, 651));
    EXPECT_EQ(PanelAfterWidthChange(false, 961, QRect(0, 0, 961, 651), 985), QRect(0, 0, 985, 651));
}

TEST(BookLayout, BookToolbarPos_centredOverThePagesAbovetheBar)
{
    EXPECT_EQ(BookToolbarPos(14, 961, QSize(461, 40), 571), QPoint(14 + 250, 571 + 16 - 40));
}

TEST(BookLayout, SliderPageNumber_shareOfTheBodyPagesAndTheCoverAtZero)
{
    struct Case
    {
        int value, body, front, page;
    } cases[] = {
        { 0, 120, 3, -2 }, // the cover
        { 100, 120, 3, 120 }, { 50, 120, 3, 60 }, { 1, 120, 3, 1 }, // 1.2 rounds to 1
        { 1, 40, 2, -1 }, // 0.4 rounds to 0: the cover
        { 250, 120, 3, 120 }, // out of range counts as 100
    };
    for (const Case& c : cases)
        EXPECT_EQ(SliderPageNumber(c.value, c.body, c.front), c.page) << c.value << " of " << c.body;
}

TEST(BookLayout, EdgeTargetPage_forwardAndBackEdges)
{
    TEdgeInput in;
    in.stripWidth = 30;
    in.position = 41;
    in.pageCount = 105;
    in.frontPageCount = 3;
    struct Case
    {
        bool forward, rightTurn;
        int x, page;
    } cases[] = {
        { true, false, 0, 41 }, // the near end names the current position
        { true, false, 30, 102 }, // the far end: the last page number
        { true, false, 15, 41 + 32 },
        { false, false, 0, 1 },
        { false, false, 30, 41 },
        { false, false, 15, 20 },
        { true, true, 30, 41 }, // right to left: measured from the strip's right end
        { true, true, 0, 102 },
    };
    for (const Case& c : cases) {
        in.forward = c.forward;
        in.rightTurn = c.rightTurn;
        in.x = c.x;
        EXPECT_EQ(EdgeTargetPage(in), c.page) << c.forward << c.rightTurn << " x " << c.x;
    }
    in.stripWidth = 0;
    EXPECT_EQ(EdgeTargetPage(in), 41);
}
