/*
 * Tests the geometry behind the skinned window frame: where caption and border tiles go, which
 * top-corner pixels the window shape loses, which caption button, hint or resize edge a point
 * falls in, and how window and client sizes convert. Each test passes literal metrics or small
 * synthetic images to one free function and checks a table of cases, so none needs a window or
 * skin files on disk. TavioMetrics gives the one metric set that the button, drag-zone, hint and
 * size tests share. Frame builds caption-end images with fuchsia runs for the region tests.
 */
#include "ncskingeometry.h"

#include <gtest/gtest.h>

namespace {

// The generated default skin's metrics.
TskinSet TavioMetrics()
{
    // Button offsets count from the window's right edge to the button's left edge, so in a
    // 400-wide window close starts at 376, maximise at 356 and minimise at 336, each 18 square at
    // top 4.
    TskinSet s;
    s.CapHeight = 26;
    s.CapButtonTop = 4;
    s.CapButtonWidth = 18;
    s.CapButtonHeight = 18;
    s.CloseButtonLeft = 24;
    s.MaxButtonLeft = 44;
    s.MinButtonLeft = 64;
    s.BorderSize = 4;
    return s;
}

// Fills the image with one plain colour, then starts row y with runs[y] fuchsia pixels, counted
// from the left edge or, when fromRight, from the right edge; rows past the vector stay plain.
QImage Frame(int w, int h, const std::vector<int>& runs, bool fromRight)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    for (int y = 0; y < int(runs.size()); ++y) {
        for (int i = 0; i < runs[size_t(y)]; ++i)
            image.setPixel(fromRight ? w - 1 - i : i, y, qRgb(255, 0, 255));
    }
    return image;
}

} // namespace

// Expected positions step by the 80-pixel frame width starting at 80: widths 250 and 240 both give
// 80 and 160, 100 still gets a tile at 80, and a zero width gets none.
TEST(CaptionTilePositions, TilesFillTheBarBetweenTheEnds)
{
    const struct
    {
        int wide;
        std::vector<int> xs;
    } cases[] = {
        { 250, { 80, 160 } },
        { 240, { 80, 160 } },
        { 160, { 80 } },
        { 100, { 80 } },
        { 400, { 80, 160, 240, 320 } },
        { 0, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptionTilePositions(c.wide), c.xs) << c.wide;
}

// Expected offsets are size, 2 × size and so on, for (length - size) / size + 1 tiles: 10 with
// size 4 gives 6 / 4 + 1 = 2 tiles at 4 and 8, and 12 gives 3 reaching 12 itself. A zero length,
// or a size of zero or less, gives none.
TEST(BorderTilePositions, TilesStartOneTileInAndRunPastTheEnd)
{
    const struct
    {
        int length, size;
        std::vector<int> offsets;
    } cases[] = {
        { 10, 4, { 4, 8 } },
        { 12, 4, { 4, 8, 12 } },
        { 4, 4, { 4 } },
        { 3, 4, { 4 } }, // (3 - 4) / 4 is 0: division truncates towards zero
        { 0, 4, {} },
        { 10, 0, {} },
        { 10, -2, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BorderTilePositions(c.length, c.size), c.offsets) << c.length << " " << c.size;
}

// Runs of 3, 2 and 1 remove exactly that many pixels from rows 0, 1 and 2 of each top corner, so
// (3,0), (2,1) and (1,2) survive while (2,0), (1,1) and (0,2) go. The right run is mirrored at the
// window's right edge, cutting 197..199 from row 0 of a 200-wide window; row 3 onwards is whole.
TEST(SkinWindowRegion, FuchsiaRunsOfTheInactiveEnds_areCutFromBothTopCorners)
{
    const QImage left = Frame(80, 20, { 3, 2, 1 }, false);
    const QImage right = Frame(80, 20, { 3, 2, 1 }, true);
    const QRegion region = SkinWindowRegion(left, right, QSize(200, 100));
    for (const QPoint out : { QPoint(0, 0), QPoint(2, 0), QPoint(1, 1), QPoint(0, 2), QPoint(199, 0),
             QPoint(197, 0), QPoint(198, 1), QPoint(199, 2) })
        EXPECT_FALSE(region.contains(out)) << out.x() << "," << out.y();
    for (const QPoint in : { QPoint(3, 0), QPoint(2, 1), QPoint(1, 2), QPoint(0, 3), QPoint(196, 0),
             QPoint(197, 1), QPoint(198, 2), QPoint(100, 50), QPoint(0, 99), QPoint(199, 99) })
        EXPECT_TRUE(region.contains(in)) << in.x() << "," << in.y();
}

// The right frame has runs but the left frame's first column has none, and the result is the plain
// rectangle: the left end alone decides whether any cutting happens.
TEST(SkinWindowRegion, NoFuchsiaInTheFirstColumn_leavesTheFullRectangle)
{
    const QImage left = Frame(80, 20, {}, false);
    const QImage right = Frame(80, 20, { 3, 2, 1 }, true);
    EXPECT_EQ(SkinWindowRegion(left, right, QSize(200, 100)), QRegion(0, 0, 200, 100));
}

// The right frame sits at x 200 - 80 = 120, so an 80-pixel run in row 0 removes 120..199 and 119
// stays.
TEST(SkinWindowRegion, AWholeFuchsiaRow_cutsTheWholeRightFrameWidth)
{
    const QImage left = Frame(80, 20, { 1 }, false);
    const QImage right = Frame(80, 20, { 80 }, true);
    const QRegion region = SkinWindowRegion(left, right, QSize(200, 100));
    EXPECT_FALSE(region.contains(QPoint(120, 0)));
    EXPECT_TRUE(region.contains(QPoint(119, 0)));
}

// 40-pixel runs from both ends overlap in a 50-wide window; uniting the bounding rect with the
// window rect must give the window rect, so no part of the region lies outside it.
TEST(SkinWindowRegion, AWindowNarrowerThanTheFrames_staysInsideItsRectangle)
{
    const QImage left = Frame(80, 20, { 40 }, false);
    const QImage right = Frame(80, 20, { 40 }, true);
    const QRegion region = SkinWindowRegion(left, right, QSize(50, 30));
    EXPECT_EQ(region.boundingRect().united(QRect(0, 0, 50, 30)), QRect(0, 0, 50, 30));
    EXPECT_FALSE(region.contains(QPoint(20, 0)));
}

// A hit needs x right of the button's left edge and y below its top, up to the last glyph pixel
// inclusive: for close, x 377..393 and y 5..21, so x 376 and y 4 miss while 393 and 21 hit. A
// hidden button gives None even inside its zone.
TEST(CaptionButtonHit, ReleasesInsideAButtonActOnlyWhenItsFlagIsOn)
{
    const TskinSet s = TavioMetrics();
    const int w = 400;
    // Close glyph at x 376..393, maximise 356..373, minimise 336..353, all at y 4..21; the
    // borders of each zone are outside it.
    const struct
    {
        int x, y;
        bool minVisible, maxVisible;
        TCaptionHit hit;
    } cases[] = {
        { 380, 10, true, true, TCaptionHit::Close },
        { 393, 21, true, true, TCaptionHit::Close },
        { 376, 10, true, true, TCaptionHit::None },
        { 394, 10, true, true, TCaptionHit::None },
        { 380, 4, true, true, TCaptionHit::None },
        { 380, 22, true, true, TCaptionHit::None },
        { 360, 10, true, true, TCaptionHit::Maximize },
        { 360, 10, true, false, TCaptionHit::None },
        { 340, 10, true, true, TCaptionHit::Minimize },
        { 340, 10, false, true, TCaptionHit::None },
        // Maximise hidden, minimise shown: no minimise glyph is drawn, but its zone still works.
        { 340, 10, true, false, TCaptionHit::Minimize },
        { 380, 10, false, false, TCaptionHit::Close },
        { 100, 10, true, true, TCaptionHit::None },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptionButtonHit(s, c.x, c.y, w, c.minVisible, c.maxVisible), c.hit) << c.x << "," << c.y;
}

// The drag zone starts after x 20 and stops at the left edge of the leftmost visible button: 336
// with both shown, 356 with minimise hidden, 376 (close) with both hidden.
TEST(InCaptionDragZone, EndsBeforeTheLeftmostVisibleButton)
{
    const TskinSet s = TavioMetrics();
    const struct
    {
        int x;
        bool minVisible, maxVisible, drag;
    } cases[] = {
        { 20, true, true, false },
        { 21, true, true, true },
        { 335, true, true, true },
        { 336, true, true, false },
        { 340, false, true, true },
        { 356, false, true, false },
        { 375, false, false, true },
        { 376, false, false, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(InCaptionDragZone(s, c.x, 400, c.minVisible, c.maxVisible), c.drag) << c.x;
}

// Hint zones, unlike hit zones, include a button's left edge and run up to the next button:
// minimise 336..355, maximise 356..375 (the restore text when maximised), close 376 to the last
// column 399. A dialog gets only the close hint; outside every zone the hint is empty.
TEST(CaptionHintAt, NamesTheButtonUnderTheMouse)
{
    const TskinSet s = TavioMetrics();
    const struct
    {
        int x;
        bool dialog, maximised;
        const char* hint;
    } cases[] = {
        { 336, false, false, "最小化" },
        { 355, false, false, "最小化" },
        { 356, false, false, "最大化" },
        { 356, false, true, "还原" },
        { 376, false, false, "关闭" },
        { 399, false, false, "关闭" },
        { 340, true, false, "" },
        { 360, true, false, "" },
        { 380, true, false, "关闭" },
        { 100, false, false, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptionHintAt(s, c.x, 400, c.dialog, true, true, c.maximised), QString::fromUtf8(c.hint))
            << c.x;
}

// With a 400 × 300 client each edge band is 6 pixels deep (top y 0..5, bottom y 295..299, likewise
// for x). Top corners only extend along those bands for 16 pixels, so (15,5) and (5,15) are
// corners and (6,6) is nothing; bottom corners are a whole 16 × 16 square, so (15,285) is
// bottom-left though it lies in neither band.
TEST(SkinFrameZoneAt, LaterRulesOverrideEarlierOnes)
{
    const QSize client(400, 300);
    const Qt::Edges none;
    const Qt::Edges top = Qt::TopEdge, bottom = Qt::BottomEdge, left = Qt::LeftEdge, right = Qt::RightEdge;
    const struct
    {
        int x, y;
        Qt::Edges zone;
    } cases[] = {
        { 200, 0, top },
        { 200, 5, top },
        { 200, 6, none },
        { 200, 295, bottom },
        { 200, 294, none },
        { 0, 150, left },
        { 5, 150, left },
        { 6, 150, none },
        { 395, 150, right },
        { 394, 150, none },
        { 15, 5, top | left },
        { 16, 5, top },
        { 5, 15, top | left },
        { 5, 16, left },
        { 6, 6, none },
        { 385, 5, top | right },
        { 384, 5, top },
        { 395, 15, top | right },
        { 395, 16, right },
        { 15, 285, bottom | left },
        { 16, 285, none },
        { 15, 284, none },
        { 385, 285, bottom | right },
        { 200, 150, none },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SkinFrameZoneAt(QPoint(c.x, c.y), client), c.zone) << c.x << "," << c.y;
}

// Width grows by two borders (400 + 2 × 4 = 408) and height by the caption plus one border (300 +
// 26 + 4 = 330); SkinnedClientSize takes the same amounts back off.
TEST(SkinnedWindowSize, AddsCaptionAndBordersAndBack)
{
    const TskinSet s = TavioMetrics();
    EXPECT_EQ(SkinnedWindowSize(QSize(400, 300), s), QSize(408, 330));
    EXPECT_EQ(SkinnedClientSize(QSize(408, 330), s), QSize(400, 300));
}

// A minimised close records the normal state and leaves the saved size alone; maximised and normal
// closes record both the state and the size passed in.
TEST(RecordCloseState, MinimisedRecordsNormalAndKeepsTheSize)
{
    TFormCloseState saved;
    saved.state = wsMaximized;
    saved.width = 111;
    saved.height = 222;
    RecordCloseState(wsMinimized, 500, 400, saved);
    EXPECT_EQ(saved.state, wsNormal);
    EXPECT_EQ(saved.width, 111);
    EXPECT_EQ(saved.height, 222);

    RecordCloseState(wsMaximized, 500, 400, saved);
    EXPECT_EQ(saved.state, wsMaximized);
    EXPECT_EQ(saved.width, 500);
    EXPECT_EQ(saved.height, 400);

    RecordCloseState(wsNormal, 640, 480, saved);
    EXPECT_EQ(saved.state, wsNormal);
    EXPECT_EQ(saved.width, 640);
}
