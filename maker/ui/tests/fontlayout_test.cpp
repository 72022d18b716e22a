/*
 * Table-driven tests for the layout helpers behind the font and text dialog. They check each
 * preset menu tag's values and the refusal of tags outside the menu. They check the two-page
 * preview geometry derived from page size and margins. They check how hand-edited settings are
 * clamped into the control ranges and that layout and colour settings are written by separate
 * calls. A final table covers the decision of whether to ask before repaging.
 */
#include "fontlayout.h"

#include <gtest/gtest.h>

namespace {

// One row of the preset table: a menu tag and the LayoutPreset it must produce.
struct PresetRow
{
    int tag;
    LayoutPreset expected;
};

// Px, Py, gutter, width, height as the preset menu gives them; 553 needs the single-precision factor.
const PresetRow kPresetRows[] = {
    { 1, { 23, 41, 46, 352, 553, 10 } },
    { 2, { 27, 48, 54, 414, 650, 10 } },
    { 3, { 32, 56, 64, 487, 765, 10 } },
    { 4, { 26, 41, 51, 391, 553, 10 } },
    { 5, { 30, 48, 60, 460, 650, 10 } },
    { 6, { 35, 56, 71, 541, 765, 10 } },
    { 7, { 28, 41, 57, 434, 553, 10 } },
    { 8, { 33, 48, 67, 511, 650, 10 } },
    { 9, { 39, 56, 79, 601, 765, 10 } },
};

} // namespace

// Each tag first maps to a width class and a size class, and the class pair gives the values.
// SCOPED_TRACE labels any failing check with the row's tag. In the table, tags 1, 4 and 7 share
// height 553 and py 41, tags 2, 5 and 8 share 650 and 48, and tags 3, 6 and 9 share 765 and 56.
TEST(LayoutPresets, EveryMenuItemGivesItsTableValues)
{
    for (const PresetRow& row : kPresetRows) {
        int widthClass = -1, sizeClass = -1;
        ASSERT_TRUE(PresetClassesOfTag(row.tag, widthClass, sizeClass));
        const LayoutPreset p = LayoutPresetValues(widthClass, sizeClass);
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(p.px, row.expected.px);
        EXPECT_EQ(p.py, row.expected.py);
        EXPECT_EQ(p.gutter, row.expected.gutter);
        EXPECT_EQ(p.width, row.expected.width);
        EXPECT_EQ(p.height, row.expected.height);
        EXPECT_EQ(p.lineSpacing, 10);
    }
}

// Tags 0 and 10 lie just outside the menu's range of 1 to 9.
TEST(LayoutPresets, TagsOutsideTheMenuAreRefused)
{
    int w = 0, s = 0;
    EXPECT_FALSE(PresetClassesOfTag(0, w, s));
    EXPECT_FALSE(PresetClassesOfTag(10, w, s));
}

TEST(PagePreview, DefaultPageGivesTwoPagesAndMirroredTextAreas)
{
    // a = 460 x 4/23 = 80: two pages 160 wide, 80 x 650 / 460 = 113 high; b = 160/920.
    const PagePreviewGeometry g = ComputePagePreview(460, 650, 30, 48, 60);
    // The margins scale by b: px 30 × 160/920 is about 5.2, shown as 5; py 48 becomes 8; the
    // gutter of 60 becomes 10.
    EXPECT_EQ(g.clientWidth, 160);
    EXPECT_EQ(g.clientHeight, 113);
    // px 5, py 8, g 10: w = 80 - 5 - 5 = 70.
    EXPECT_EQ(g.left, QRect(5, 8, 70, 97));
    // The right area mirrors the left one: its x is 160 - 5 - 70 = 85, so it keeps the same outer
    // margin.
    EXPECT_EQ(g.right, QRect(160 - 5 - 70, 8, 70, 97));
}

TEST(PagePreview, NoPageSizeGivesAnEmptyPreview)
{
    // A page width of 0 gives zero client width and empty text areas instead of a scaled layout.
    const PagePreviewGeometry g = ComputePagePreview(0, 650, 30, 48, 60);
    EXPECT_EQ(g.clientWidth, 0);
    EXPECT_TRUE(g.left.isEmpty());
}

TEST(FontLayoutSettings, HandEditedValuesAreClampedIntoTheControlRanges)
{
    TTavioSet s;
    s.Makerfontsize = 300;
    s.MakerLineju = 1;
    s.MakerPx = 255;
    s.MakerPy = 0;
    s.MakerPr = 5;
    s.MakerPW = -4;
    s.MakerPH = 100000;
    // Each out-of-range field lands on the nearer end of its control's range: font size 300 goes
    // to the maximum, a gutter of 5 to the minimum and a page width of -4 to the minimum.
    const FontLayoutValues v = FontLayoutFromSettings(s);
    EXPECT_EQ(v.fontSize, kFontSizeMax);
    EXPECT_EQ(v.lineSpacing, kLineSpacingMin);
    EXPECT_EQ(v.px, kMarginMax);
    EXPECT_EQ(v.py, kMarginMin);
    EXPECT_EQ(v.gutter, kGutterMin);
    EXPECT_EQ(v.pageWidth, kPageWidthMin);
    EXPECT_EQ(v.pageHeight, kPageHeightMax);
}

TEST(FontLayoutSettings, LayoutAndColourAreStoredApart)
{
    TTavioSet s;
    s.Makerfontcolor = 0x123456;
    s.MakerfontAntialias = true;
    FontLayoutValues v;
    v.fontName = A("黑体");
    v.fontSize = 20;
    v.fontColor = 0x0000FF;
    v.antialias = false;
    v.gutter = 70;
    v.pageWidth = 500;
    v.vertical = true;
    v.rightToLeft = true;
    // StoreLayoutSettings writes the font, size, margins and direction but leaves the colour and
    // smoothing fields as they were.
    StoreLayoutSettings(v, s);
    EXPECT_EQ(s.MakerFontname, A("黑体"));
    EXPECT_EQ(s.Makerfontsize, 20);
    EXPECT_EQ(s.MakerPr, 70);
    EXPECT_EQ(s.MakerPW, 500);
    EXPECT_TRUE(s.MakerVertAlign);
    EXPECT_EQ(s.Makerfontcolor, 0x123456);
    EXPECT_TRUE(s.MakerfontAntialias);
    // Only this call carries the colour and the antialias flag into the settings.
    StoreFontColorSettings(v, s);
    EXPECT_EQ(s.Makerfontcolor, 0x0000FF);
    EXPECT_FALSE(s.MakerfontAntialias);
}

// Without pages, the result is always StoreAll and nothing is asked. With pages but no change,
// only the colour is stored. With pages and a change, the callback is asked and its answer chooses
// between repaging and storing the colour only.
TEST(FontTextDecision, AsksOnlyWithPagesAndAChange)
{
    struct Row
    {
        bool hasPages, changed, answer;
        FontTextAction expected;
        bool asked;
    };
    const Row rows[] = {
        { false, true, true, FontTextAction::StoreAll, false },
        { false, false, true, FontTextAction::StoreAll, false },
        { true, false, true, FontTextAction::StoreColorOnly, false },
        { true, true, false, FontTextAction::StoreColorOnly, true },
        { true, true, true, FontTextAction::StoreAndRepage, true },
    };
    for (const Row& row : rows) {
        bool asked = false;
        // The callback records that it ran, so each row also checks whether the question was asked
        // at all.
        const FontTextAction action = DecideFontTextAction(row.hasPages, row.changed, [&] {
            asked = true;
            return row.answer;
        });
        EXPECT_EQ(action, row.expected);
        EXPECT_EQ(asked, row.asked);
    }
}
