/*
 * Tests the geometry of a page spread: the page grid at a zoom, which half a page falls on, where
 * text lines, ruled lines, page numbers and headers go, how a picture is placed on its page, and
 * the widths of the spine shade, book edges and frame. Most tests start from TextBook's 400 x 560
 * style and a spread of 842 pixels split into two halves of 421, so each expected value can be
 * traced from those numbers. The functions are free and take a style, a grid and a half as plain
 * values; tests chain ComputePageGrid and ComputePageHalf into the placement functions the way
 * rendering would.
 */
#include "pagegeometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A text book of 400 x 560 pixel pages, 40 pixels of gutter, 18 lines 28 pixels apart whose
// glyphs are 20 high: the ruled lines sit 4 pixels above each next line's top.
TPageStyle TextBook()
{
    TPageStyle style;
    style.PageWidth = 400;
    style.PageHeight = 560;
    style.PageRoll = 40;
    style.LeftMargin = 30;
    style.TopMargin = 40;
    style.LineHeight = 28;
    style.LineCount = 18;
    style.GlyphHeight = 20;
    style.FontSize = 14;
    style.TextLineColor = 0x808080;
    style.HasFontAntialiasColumn = true;
    style.PageNumberStyle = 1;
    style.PageCount = 100;
    return style;
}

constexpr int kSpreadWidth = 842; // r = s = 421

} // namespace

TEST(PageGrid, ComputePageGrid_antialiasColumnMovesTheGridUpSixPixels)
{
    TPageStyle style = TextBook();
    // The grid top is the 40-pixel margin less 6, and the page sizes are one pixel larger than the
    // style's 400 x 560.
    TPageGrid grid = ComputePageGrid(style, 1.0);
    EXPECT_EQ(grid.top, 34);
    EXPECT_EQ(grid.left, 30);
    EXPECT_EQ(grid.step, 28);
    EXPECT_EQ(grid.glyph, 20);
    EXPECT_EQ(grid.pageWidth, 401);
    EXPECT_EQ(grid.pageHeight, 561);
    style.HasFontAntialiasColumn = false;
    EXPECT_EQ(ComputePageGrid(style, 1.0).top, 40);
}

TEST(PageGrid, ComputePageGrid_zoomRoundsHalvesToEvenAndTruncatesSizes)
{
    TPageStyle style = TextBook();
    style.HasFontAntialiasColumn = false;
    style.TopMargin = 41;
    style.LeftMargin = 25;
    style.LineHeight = 27;
    // Halves round to even here. The sizes 201 and 281 come from the halved 400 and 560 plus the
    // extra pixel.
    const TPageGrid grid = ComputePageGrid(style, 0.5);
    EXPECT_EQ(grid.top, 20); // 20.5
    EXPECT_EQ(grid.left, 12); // 12.5
    EXPECT_EQ(grid.step, 14); // 13.5
    EXPECT_EQ(grid.pageWidth, 201);
    EXPECT_EQ(grid.pageHeight, 281);
    // At 1.5 the margin becomes 60 and then the 6 is subtracted, giving 54; the shift is not
    // scaled, since (40 - 6) * 1.5 would be 51.
    EXPECT_EQ(ComputePageGrid(TextBook(), 1.5).top, 54);
}

TEST(PageGrid, PageOnRightHalf_secondPageIsRightUnlessTheBookReadsRightToLeft)
{
    // Index 1 is the right page in a left-to-right book, and index 0 is the right page when the
    // book turns right.
    EXPECT_FALSE(PageOnRightHalf(0, false));
    EXPECT_TRUE(PageOnRightHalf(1, false));
    EXPECT_TRUE(PageOnRightHalf(0, true));
    EXPECT_FALSE(PageOnRightHalf(1, true));
}

TEST(PageGrid, ComputePageHalf_singlePageTakesTheWholeTarget)
{
    // A double page of 843 splits into two halves of 421, dropping the odd pixel. A single page
    // gives the whole width to r and 0 to s.
    EXPECT_EQ(ComputePageHalf(843, true).r, 421);
    EXPECT_EQ(ComputePageHalf(843, true).s, 421);
    EXPECT_EQ(ComputePageHalf(421, false).r, 421);
    EXPECT_EQ(ComputePageHalf(421, false).s, 0);
}

// One table row: orientation, spread or single page, side, line index and the expected origin.
struct OriginCase
{
    const char* name;
    bool vertical;
    bool doublePage;
    bool right;
    int line;
    QPointF expected;
};

TEST(TextLineOrigin, linesStartOnTheGridOfTheirPage)
{
    const OriginCase cases[] = {
        { "horizontal left first line", false, true, false, 0, { 30, 34 } },
        { "horizontal left third line", false, true, false, 2, { 30, 90 } },
        { "horizontal right page starts past the gutter share", false, true, true, 0, { 441, 34 } },
        { "horizontal single page", false, false, true, 1, { 30, 62 } },
        { "more lines than the grid run on below it", false, true, false, 20, { 30, 594 } },
        { "vertical first line is the rightmost column", true, true, false, 0, { 30 + 28 * 11, 34 } },
        { "vertical last line is at the margin", true, true, false, 11, { 30, 34 } },
        { "vertical right page", true, true, true, 0, { 28 * 11 + 20 + 421, 34 } },
        { "vertical single page", true, false, true, 1, { 30 + 28 * 10, 34 } },
    };
    for (const OriginCase& c : cases) {
        TPageStyle style = TextBook();
        style.Vertical = c.vertical;
        if (c.vertical)
            style.LineCount = 12;
        const int width = c.doublePage ? kSpreadWidth : 421;
        // Each case gets its own grid and half from the same functions rendering uses, so only the
        // origin computation differs between rows.
        const QPointF origin = TextLineOrigin(style, ComputePageGrid(style, 1.0),
            ComputePageHalf(width, c.doublePage), 1.0, c.doublePage, c.right, c.line);
        EXPECT_EQ(origin, c.expected) << c.name;
    }
}

TEST(TextLineOrigin, bookWithoutAntialiasColumnStartsAtTheStoredMargin)
{
    TPageStyle style = TextBook();
    style.HasFontAntialiasColumn = false;
    const QPointF origin = TextLineOrigin(
        style, ComputePageGrid(style, 1.0), ComputePageHalf(kSpreadWidth, true), 1.0, true, false, 3);
    EXPECT_EQ(origin, QPointF(30, 40 + 28 * 3));
}

TEST(RuledLines, horizontalRulesSitBetweenTheLinesOfEachHalf)
{
    const TPageStyle style = TextBook();
    const TPageGrid grid = ComputePageGrid(style, 1.0);
    // One rule per line: the first at 58, 4 above the second line's top (34 + 28), spanning x 30
    // to 401. The right page's rules span 441 to 812, and a single page matches the left page.
    const auto left = RuledLines(style, grid, kSpreadWidth, true, false);
    ASSERT_EQ(left.size(), 18u);
    EXPECT_EQ(left.front(), QLine(30, 58, 401, 58));
    EXPECT_EQ(left.back(), QLine(30, 34 + 28 * 18 - 4, 401, 34 + 28 * 18 - 4));
    const auto right = RuledLines(style, grid, kSpreadWidth, true, true);
    EXPECT_EQ(right.front(), QLine(441, 58, 812, 58));
    const auto single = RuledLines(style, grid, 421, false, true);
    EXPECT_EQ(single.front(), QLine(30, 58, 401, 58));
}

TEST(RuledLines, verticalRulesRunDownTheColumns)
{
    TPageStyle style = TextBook();
    style.Vertical = true;
    style.LineCount = 12;
    const TPageGrid grid = ComputePageGrid(style, 1.0);
    // Each vertical rule sits 4 left of its column and runs from the grid top 34 down to 527,
    // which is the page height 561 less 34.
    const auto right = RuledLines(style, grid, kSpreadWidth, true, true);
    ASSERT_EQ(right.size(), 12u);
    EXPECT_EQ(right[0], QLine(441 - 4, 34, 441 - 4, 527));
    EXPECT_EQ(right[11], QLine(441 + 28 * 11 - 4, 34, 441 + 28 * 11 - 4, 527));
    const auto left = RuledLines(style, grid, kSpreadWidth, true, false);
    EXPECT_EQ(left[0], QLine(26, 34, 26, 527));
    // A single page anchors its rules at the far edge like a right-hand page.
    const auto single = RuledLines(style, grid, 421, false, false);
    EXPECT_EQ(single[0], QLine(421 - 401 - 4, 34, 421 - 401 - 4, 527));
}

TEST(RuledLines, colourMinusOneOrNoLinesDrawsNone)
{
    TPageStyle style = TextBook();
    style.TextLineColor = -1;
    // A colour of -1 turns the rules off, and so does a negative line count.
    EXPECT_TRUE(RuledLines(style, ComputePageGrid(style, 1.0), kSpreadWidth, true, false).empty());
    style = TextBook();
    style.LineCount = -3;
    EXPECT_TRUE(RuledLines(style, ComputePageGrid(style, 1.0), kSpreadWidth, true, false).empty());
}

// One table row: the arguments of PageNumberShown and whether a number is expected.
struct NumberRuleCase
{
    const char* name;
    bool blank;
    int position;
    int pageType;
    int numberType;
    int numberStyle;
    bool shown;
};

TEST(PageNumber, PageNumberShown_onlyOnCountedBodyPagesPastTheCover)
{
    const NumberRuleCase cases[] = {
        { "body page", false, 4, 2, 0, 1, true },
        { "centred style", false, 4, 2, 0, 2, true },
        { "style none", false, 4, 2, 0, 0, false },
        { "cover spread", false, 1, 2, 0, 1, false },
        { "blank page", true, 4, 2, 0, 1, false },
        { "front page", false, 4, 1, 0, 1, false },
        { "back page", false, 4, 3, 0, 1, false },
        { "page type above five", false, 4, 6, 0, 1, false },
        { "page that does not count", false, 4, 2, 1, 1, false },
    };
    // Among these cases only a non-blank page of type 2 that counts, past spread position 1 and
    // with a non-zero style, shows a number.
    for (const NumberRuleCase& c : cases)
        EXPECT_EQ(PageNumberShown(c.blank, c.position, c.pageType, c.numberType, c.numberStyle), c.shown)
            << c.name;
}

TEST(PageNumber, PageNumberAnchor_outerSideOrMiddleOfThePage)
{
    TPageStyle style = TextBook();
    const TPageGrid grid = ComputePageGrid(style, 1.0);
    const TPageHalf half = ComputePageHalf(kSpreadWidth, true);
    // The number sits 25 above the page bottom (561 - 25 = 536), near-aligned at the left margin
    // on a left page and far-aligned 30 from the spread's right edge on a right page. Style 2
    // anchors at 210, which is 421 / 2 truncated, and at zoom 2 the offset doubles to 50 below
    // 1121.
    TTextAnchor a = PageNumberAnchor(style, grid, half, kSpreadWidth, 1.0, false);
    EXPECT_EQ(a.at, QPointF(30, 536));
    EXPECT_FALSE(a.farAlign);
    a = PageNumberAnchor(style, grid, half, kSpreadWidth, 1.0, true);
    EXPECT_EQ(a.at, QPointF(kSpreadWidth - 30, 536));
    EXPECT_TRUE(a.farAlign);
    style.PageNumberStyle = 2; // a left page's number starts mid-page, a right page's ends there
    EXPECT_EQ(PageNumberAnchor(style, grid, half, kSpreadWidth, 1.0, false).at, QPointF(210, 536));
    EXPECT_EQ(
        PageNumberAnchor(style, grid, half, kSpreadWidth, 1.0, true).at, QPointF(kSpreadWidth - 210, 536));
    EXPECT_DOUBLE_EQ(
        PageNumberAnchor(style, ComputePageGrid(style, 2.0), half, kSpreadWidth, 2.0, false).at.y(),
        1121 - 50);
}

TEST(PageNumber, PageNumberText_chineseDigitsForVerticalText)
{
    // Vertical text spells the number digit by digit in Chinese numerals instead of as a whole
    // number. The point size grows in proportion to the height, 10 per 650.
    EXPECT_EQ(PageNumberText(105, false), AnsiString("105"));
    EXPECT_EQ(PageNumberText(105, true), A("一零五"));
    EXPECT_DOUBLE_EQ(PageNumberPointSize(650), 10.0);
    EXPECT_DOUBLE_EQ(PageNumberPointSize(1300), 20.0);
}

TEST(PageHeader, HeaderShown_firstPageOfASpreadInReadingOrderOnly)
{
    // The arguments are blank, spread position, page type, whether the page is second in reading
    // order, and the header style; any one of blank, position 1, back type 3, second page or style
    // 0 hides the header.
    EXPECT_TRUE(HeaderShown(false, 4, 2, false, 1));
    EXPECT_TRUE(HeaderShown(false, 4, 1, false, 1)); // front pages carry it too
    EXPECT_FALSE(HeaderShown(false, 4, 2, true, 1));
    EXPECT_FALSE(HeaderShown(false, 1, 2, false, 1)); // never on the cover spread
    EXPECT_FALSE(HeaderShown(true, 4, 2, false, 1));
    EXPECT_FALSE(HeaderShown(false, 4, 3, false, 1));
    EXPECT_FALSE(HeaderShown(false, 4, 2, false, 0));
}

TEST(PageHeader, HeaderAnchor_outerTopCornerOfTheFirstPage)
{
    TPageStyle style = TextBook();
    // The header sits 5 left of the 30-pixel margin at y = 5. A book that turns right mirrors it
    // to 842 - 30 + 5 and aligns it on the far side.
    TTextAnchor a = HeaderAnchor(style, ComputePageGrid(style, 1.0), kSpreadWidth, 1.0);
    EXPECT_EQ(a.at, QPointF(25, 5));
    EXPECT_FALSE(a.farAlign);
    style.RightTurn = true;
    a = HeaderAnchor(style, ComputePageGrid(style, 1.0), kSpreadWidth, 1.0);
    EXPECT_EQ(a.at, QPointF(kSpreadWidth - 30 + 5, 5));
    EXPECT_TRUE(a.farAlign);
}

// One table row: picture size, show style and turn setting, page type, spread position, side,
// spread or single, then the expected turn, fill, sampled edge column and destination rectangle.
struct PlacementCase
{
    const char* name;
    QSize picture;
    int style;
    int turn;
    int pageType;
    int position;
    bool right;
    bool doublePage;
    bool turned;
    TPicturePlacement::Fill fill;
    int edgeColumn;
    QRect dest;
};

TEST(PicturePlacement, PlacePicture_byStyleRatioSideAndPageType)
{
    using P = TPicturePlacement;
    // Traces for the fit cases: 200 x 800 scaled to height 561 is 140 wide, so on a left page it
    // starts at 421 - 140 = 281 against the spine. 800 x 200 fitted to width 421 is 105 high and
    // centred at (561 - 105) / 2 = 228.
    const PlacementCase cases[] = {
        { "stretch", { 300, 400 }, 0, 0, 2, 5, true, true, false, P::NoFill, 0, { 421, 0, 421, 561 } },
        { "cover is never turned nor fitted", { 800, 400 }, 1, 1, 0, 1, true, true, false, P::NoFill, 0,
            { 421, 0, 421, 561 } },
        { "landscape body page turned", { 800, 400 }, 0, 1, 2, 5, true, true, true, P::NoFill, 0,
            { 421, 0, 421, 561 } },
        { "no turn on back pages", { 800, 400 }, 1, 1, 3, 5, false, true, false, P::NoFill, 0,
            { 0, 0, 421, 561 } },
        { "page type 4 always stretched", { 200, 800 }, 1, 0, 4, 5, false, true, false, P::NoFill, 0,
            { 0, 0, 421, 561 } },
        { "fit tall on a left page touches the spine", { 200, 800 }, 1, 0, 2, 5, false, true, false,
            P::EdgeColourFill, 0, { 281, 0, 140, 561 } },
        { "fit tall on a right page", { 200, 800 }, 1, 0, 2, 5, true, true, false, P::EdgeColourFill, 198,
            { 421, 0, 140, 561 } },
        { "fit wide is centred", { 800, 200 }, 1, 0, 2, 5, false, true, false, P::EdgeColourFill, 0,
            { 0, 228, 421, 105 } },
        { "fit page type above five", { 200, 800 }, 1, 0, 6, 5, true, true, false, P::EdgeColourFill, 198,
            { 421, 0, 140, 561 } },
        { "fill wide keeps the height", { 800, 200 }, 2, 0, 2, 5, false, true, false, P::BlackFill, 0,
            { 0, 0, 2244, 561 } },
        { "fill tall keeps the width", { 200, 800 }, 2, 0, 2, 5, false, true, false, P::BlackFill, 0,
            { 0, 0, 421, 1684 } },
        { "fill turned landscape on a right page sits on the bottom", { 600, 300 }, 2, 1, 2, 5, true, true,
            true, P::BlackFill, 0, { 421, -281, 421, 842 } },
        { "unknown style stretches", { 300, 400 }, 7, 0, 2, 5, false, true, false, P::NoFill, 0,
            { 0, 0, 421, 561 } },
    };
    // Fill keeps one side: 800 x 200 at height 561 becomes 2244 wide. A turned 600 x 300 on a
    // right page is 842 high and sits on the bottom at 561 - 842 = -281.
    const TPageHalf half = ComputePageHalf(kSpreadWidth, true);
    for (const PlacementCase& c : cases) {
        TPageStyle style = TextBook();
        style.PagePictureShowStyle = c.style;
        style.PagePictureShowTurn = c.turn;
        const TPicturePlacement p
            = PlacePicture(c.picture, style, c.pageType, c.position, c.right, c.doublePage, half, 561);
        EXPECT_EQ(p.turned, c.turned) << c.name;
        EXPECT_EQ(p.fill, c.fill) << c.name;
        EXPECT_EQ(p.edgeColumn, c.edgeColumn) << c.name;
        EXPECT_EQ(p.dest, c.dest) << c.name;
        EXPECT_EQ(p.pageRect, QRect(c.right ? 421 : 0, 0, 421, 561)) << c.name;
    }
}

TEST(PicturePlacement, PlacePicture_fitTallInSinglePageModeStartsAtTheLeft)
{
    TPageStyle style = TextBook();
    style.PagePictureShowStyle = 1;
    // In single-page mode a tall fitted picture starts at x = 0 instead of against the spine.
    const TPicturePlacement p
        = PlacePicture({ 200, 800 }, style, 2, 4, false, false, ComputePageHalf(421, false), 561);
    EXPECT_EQ(p.dest, QRect(0, 0, 140, 561));
}

TEST(PicturePlacement, PlacePicture_emptyPictureOrPageStretchesWithoutDividingByZero)
{
    TPageStyle style = TextBook();
    style.PagePictureShowStyle = 1;
    // A 0 x 0 picture is stretched over the page, and a page height of 0 gives no fill.
    EXPECT_EQ(PlacePicture({ 0, 0 }, style, 2, 4, false, true, ComputePageHalf(842, true), 561).dest,
        QRect(0, 0, 421, 561));
    EXPECT_EQ(PlacePicture({ 10, 10 }, style, 2, 4, false, true, ComputePageHalf(842, true), 0).fill,
        TPicturePlacement::NoFill);
}

TEST(SpineShade, SpineShadeWidth_byExpandStepAndPanelHeight)
{
    // Widths for expand steps 0 to 6 at a panel height of 650; other heights scale them, so step 1
    // at 1000 is 30 * 1000 / 650 = 46.15, truncated to 46. Steps outside 1 to 5 give 0.
    const int expected[] = { 0, 30, 60, 100, 150, 200, 0 };
    for (int step = 0; step <= 6; ++step)
        EXPECT_EQ(SpineShadeWidth(step, 650), expected[step]) << step;
    EXPECT_EQ(SpineShadeWidth(-1, 650), 0);
    EXPECT_EQ(SpineShadeWidth(1, 1000), 46); // 46.15
    EXPECT_EQ(SpineShadeWidth(3, 1300), 200);
}

TEST(SpineShade, BookThickness_growsWithThePageCount)
{
    // Thickness runs from 6 up to a cap of 22 as the page count grows, and halves round to even,
    // so 125 pages give 12.
    const std::pair<int, int> cases[] = { { 0, 6 }, { 10, 6 }, { 11, 7 }, { 25, 8 }, { 50, 10 }, { 51, 11 },
        { 125, 12 } /* 2.5 goes to 2 */, { 200, 14 }, { 1000, 18 }, { 3000, 22 }, { 3001, 22 },
        { 100000, 22 } };
    for (const auto& [pages, thickness] : cases)
        EXPECT_EQ(BookThickness(pages), thickness) << pages;
    // Pixels are the thickness times the zoom, rounded: 12 * 1.25 = 15, and 7 * 0.5 = 3.5 becomes
    // 4.
    EXPECT_EQ(BookThicknessPixels(125, 1.25), 15);
    EXPECT_EQ(BookThicknessPixels(11, 0.5), 4); // 3.5
}

struct LevelCase
{
    int pages;
    int position;
    TEdgeLevels levels;
};

TEST(BookEdges, EdgeLevels_byPageCountAndPosition)
{
    // The left level rises and the right level falls as the position moves through the book, the
    // last two positions drop the right side to 0, and the highest level grows with the page
    // count: 0 at 7 pages, 2 at 20, 3 at 100, 4 at 500, 5 at 1400.
    const LevelCase cases[] = {
        { 7, 1, { 0, 0 } },
        { 7, 5, { 0, 0 } },
        { 20, 2, { 0, 0 } },
        { 20, 3, { 0, 2 } },
        { 20, 5, { 0, 2 } },
        { 20, 6, { 1, 2 } },
        { 20, 15, { 1, 2 } },
        { 20, 16, { 2, 1 } },
        { 20, 17, { 2, 1 } },
        { 20, 18, { 2, 0 } },
        { 100, 2, { 0, 0 } },
        { 100, 3, { 0, 3 } },
        { 100, 6, { 1, 3 } },
        { 100, 33, { 1, 3 } },
        { 100, 34, { 2, 2 } },
        { 100, 40, { 2, 2 } },
        { 100, 66, { 2, 2 } },
        { 100, 67, { 3, 1 } },
        { 100, 97, { 3, 1 } },
        { 100, 98, { 3, 0 } },
        { 500, 4, { 0, 4 } },
        { 500, 100, { 1, 4 } },
        { 500, 101, { 2, 3 } },
        { 500, 201, { 2, 2 } },
        { 500, 301, { 3, 2 } },
        { 500, 401, { 4, 1 } },
        { 500, 497, { 4, 1 } },
        { 500, 498, { 4, 0 } },
        { 1400, 5, { 0, 5 } },
        { 1400, 200, { 1, 5 } },
        { 1400, 201, { 2, 5 } },
        { 1400, 401, { 3, 4 } },
        { 1400, 601, { 3, 3 } },
        { 1400, 801, { 4, 3 } },
        { 1400, 1001, { 4, 1 } },
        { 1400, 1201, { 5, 1 } },
        { 1400, 1397, { 5, 1 } },
        { 1400, 1398, { 5, 0 } },
    };
    for (const LevelCase& c : cases) {
        const TEdgeLevels levels = EdgeLevels(c.pages, c.position, false);
        EXPECT_EQ(levels.left, c.levels.left) << c.pages << " pages at " << c.position;
        EXPECT_EQ(levels.right, c.levels.right) << c.pages << " pages at " << c.position;
    }
}

TEST(BookEdges, EdgeLevels_rightToLeftBookSwapsTheSides)
{
    // The same position in a right-to-left book gives the left-to-right levels with their sides
    // swapped.
    EXPECT_EQ(EdgeLevels(100, 10, true), (TEdgeLevels { 3, 1 }));
    EXPECT_EQ(EdgeLevels(100, 10, false), (TEdgeLevels { 1, 3 }));
}

TEST(BookEdges, EdgeStripWidth_byLevelAndThickness)
{
    // Strip widths per level 0 to 5 for thin and thick edges; level 6 is outside the table and
    // gives 0.
    const int thin[] = { 0, 6, 10, 16, 18, 22 };
    const int thick[] = { 0, 6, 14, 24, 30, 38 };
    for (int level = 0; level <= 5; ++level) {
        EXPECT_EQ(EdgeStripWidth(level, false), thin[level]) << level;
        EXPECT_EQ(EdgeStripWidth(level, true), thick[level]) << level;
    }
    EXPECT_EQ(EdgeStripWidth(6, true), 0);
}

TEST(BookFrame, ComputeFrameLayout_panelHoldsBothPagesTheGutterAndTheStrips)
{
    TPageStyle style = TextBook();
    // 100 pages at position 40 give levels 2 and 2, hence thick strips of 14. The spread holds two
    // 401-pixel pages and a 41-pixel gutter, and the panel adds both strips.
    TFrameLayout layout = ComputeFrameLayout(style, 1.0, 40, true);
    EXPECT_EQ(layout.levels, (TEdgeLevels { 2, 2 }));
    EXPECT_EQ(layout.leftStripWidth, 14);
    EXPECT_EQ(layout.rightStripWidth, 14);
    EXPECT_EQ(layout.pbWidth, 2 * 401 + 41);
    EXPECT_EQ(layout.panelWidth, 2 * 401 + 41 + 28);
    EXPECT_EQ(layout.pbLeft, 14);
    EXPECT_EQ(layout.rightStripLeft, layout.panelWidth - 14);
    // Picture books drop the gutter. A 7-page book has level 0 on both sides, so the panel is just
    // the two pages.
    style.BookType = 1; // picture books have no gutter
    EXPECT_EQ(ComputeFrameLayout(style, 1.0, 40, true).pbWidth, 2 * 401);
    style.PageCount = 7;
    EXPECT_EQ(ComputeFrameLayout(style, 1.0, 5, true).panelWidth, 2 * 401);
}

TEST(Wallpaper, WallpaperStretched_halfTheScreenEachWay)
{
    // A wallpaper is stretched only when both sides reach half the screen, 640 x 512 here, so 800
    // x 500 and 639 x 512 are tiled.
    const QSize screen(1280, 1024);
    EXPECT_TRUE(WallpaperStretched({ 800, 600 }, screen));
    EXPECT_FALSE(WallpaperStretched({ 800, 500 }, screen));
    EXPECT_TRUE(WallpaperStretched({ 640, 512 }, screen));
    EXPECT_FALSE(WallpaperStretched({ 639, 512 }, screen));
    EXPECT_FALSE(WallpaperStretched({ 0, 0 }, screen));
}

TEST(PageGrid, ComputePageGrid_hostileSizesStayInsideInt)
{
    TPageStyle style = TextBook();
    // Out-of-range sizes are clamped: the width to 1 << 20 and a negative height to 0, each plus
    // the extra pixel. The frame width stays positive instead of overflowing.
    style.PageWidth = std::numeric_limits<int>::max();
    style.PageHeight = -5;
    style.PageRoll = std::numeric_limits<int>::max();
    const TPageGrid grid = ComputePageGrid(style, 3.0);
    EXPECT_EQ(grid.pageWidth, (1 << 20) + 1);
    EXPECT_EQ(grid.pageHeight, 1);
    EXPECT_GT(ComputeFrameLayout(style, 3.0, 40, true).panelWidth, 0);
}
