/*
 * Tests the book-frame drawing helpers with inputs that always give the same result: the edge line
 * colours and their grey levels, the book edge strips, the book-shaped window region, the desk
 * wallpaper with its shadow and cache, and the spine shade. Random sources are seeded or fixed, so
 * every drawing can be repeated. Results are checked at chosen pixels or compared with images that
 * the same functions draw directly.
 */
#include "bookframe.h"

#include "bookpictures.h"
#include "renderfixtures.h"
#include "testsupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <random>

namespace {

std::function<int(int)> Seeded(unsigned seed)
{
    // The engine is shared, so every copy of the returned function draws from one sequence; each
    // call returns a value in 0..n-1.
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine](int n) { return std::uniform_int_distribution<int>(0, n - 1)(*engine); };
}

QImage WhiteSpread(QSize size = QSize(842, 561))
{
    QImage spread(size, QImage::Format_ARGB32_Premultiplied);
    spread.fill(Qt::white);
    return spread;
}

int Grey(QRgb p)
{
    // A plain average of the channels: the tests compare brightness, not hue.
    return (qRed(p) + qGreen(p) + qBlue(p)) / 3;
}

} // namespace

TEST(EdgeLineColours, neverBlackTwiceInARow)
{
    // Twenty seeds of 500 lines each: no two black lines ever come in a row, yet each seed yields
    // more than 100 black lines.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        TEdgeLineColours colours(200, Seeded(seed));
        bool lastBlack = false;
        int blacks = 0;
        for (int i = 0; i < 500; ++i) {
            const bool black = colours.Next() == QColor(0, 0, 0);
            ASSERT_FALSE(black && lastBlack) << "seed " << seed << " line " << i;
            lastBlack = black;
            blacks += black;
        }
        EXPECT_GT(blacks, 100) << seed;
    }
}

TEST(EdgeLineColours, greyFollowsThePaperLuminance)
{
    // Each pair sits on a band edge: luminance 0..64 gives grey 30, 65..128 gives 50, 129..192
    // gives 70 and 193..255 gives 90.
    const std::pair<int, int> cases[] = { { 0, 30 }, { 64, 30 }, { 65, 50 }, { 128, 50 }, { 129, 70 },
        { 192, 70 }, { 193, 90 }, { 255, 90 } };
    for (const auto& [luminance, grey] : cases)
        EXPECT_EQ(TEdgeLineColours::GreyFor(luminance), grey) << luminance;
    TEdgeLineColours never(30, [](int n) { return n - 1; }); // the random source never says black
    // A luminance of 30 falls in the first band, so the colour is grey 30.
    EXPECT_EQ(never.Next(), QColor(30, 30, 30));
}

TEST(BookEdges, DrawBookEdges_twelveStripsAsHighAsThePaper)
{
    TFrameSettings settings;
    const QImage paper = PaintDefaultPaper(QSize(300, 200));
    for (bool thick : { false, true }) {
        settings.bookEdgeThickness = thick;
        const TBookEdges edges = DrawBookEdges(paper, settings, Seeded(7));
        // Slot 0 of each side stays null; levels 1 to 5 are as wide as EdgeStripWidth gives for
        // the setting and as high as the paper's 200 pixels.
        EXPECT_TRUE(edges.left[0].isNull());
        EXPECT_TRUE(edges.right[0].isNull());
        for (int level = 1; level <= 5; ++level) {
            EXPECT_EQ(edges.left[size_t(level)].size(), QSize(EdgeStripWidth(level, thick), 200)) << level;
            EXPECT_EQ(edges.right[size_t(level)].size(), QSize(EdgeStripWidth(level, thick), 200)) << level;
        }
    }
}

TEST(BookEdges, DrawBookEdges_panelTakesTheColourOfThePapersLastColumn)
{
    QImage paper(20, 10, QImage::Format_RGB32);
    paper.fill(QColor(250, 240, 220));
    // The last column is grey 100 in its top half and 200 in its bottom half, so the expected
    // panel colour of 150 is their average.
    for (int y = 0; y < 10; ++y)
        paper.setPixel(19, y, y < 5 ? qRgb(100, 100, 100) : qRgb(200, 200, 200));
    EXPECT_EQ(DrawBookEdges(paper, TFrameSettings(), Seeded(1)).panelColour, QColor(150, 150, 150));
}

TEST(BookEdges, DrawBookEdges_regularEdgesAlternateDarkAndLightLines)
{
    TFrameSettings settings;
    settings.sameBookEdge = true;
    // A source that returns n - 1 never picks black, so the lines come in their regular order.
    const TBookEdges edges = DrawBookEdges(WhitePaper(), settings, [](int n) { return n - 1; });
    // The right strip's page side: a dark line (grey 90 on white paper) then a light one; the
    // shade is still clear there.
    const QImage& strip = edges.right[5];
    // On white paper the dark line has grey 90, the top band of GreyFor, and the tolerances allow
    // for the shade.
    EXPECT_NEAR(Grey(strip.pixel(0, 50)), 90, 3);
    EXPECT_NEAR(Grey(strip.pixel(1, 50)), 200, 6);
    // The outer side darkens.
    const QImage& left = edges.left[5];
    EXPECT_LT(Grey(left.pixel(2, 50)), 200);
}

TEST(BookShape, BookShapeRegion_cutsTheSpineTopAndTheOuterCorners)
{
    const QImage top = PaintSpineTop();
    const QRect pageBox(14, 0, 843, 600);
    const QRegion shape = BookShapeRegion(QSize(871, 600), pageBox, top);
    // The spine-top picture is centred over the page box: half the spare width plus the box's x of
    // 14.
    const int x0 = (843 - top.width()) / 2 + 14;
    EXPECT_FALSE(shape.contains(QPoint(x0 + 30, 0))); // above the dip
    EXPECT_TRUE(shape.contains(QPoint(x0 + 30, 7)));
    EXPECT_TRUE(shape.contains(QPoint(x0 - 5, 0)));
    // Both outer corners cut x 5 at row 0 but keep it at row 3.
    EXPECT_FALSE(shape.contains(QPoint(5, 0))); // left corner triangle
    EXPECT_TRUE(shape.contains(QPoint(5, 3)));
    EXPECT_FALSE(shape.contains(QPoint(866, 0))); // right corner triangle
    EXPECT_TRUE(shape.contains(QPoint(866, 3)));
    EXPECT_TRUE(shape.contains(QPoint(300, 0)));
    EXPECT_TRUE(shape.contains(QPoint(870, 599)));
}

TEST(Wallpaper, BuildWallpaper_solidDarkWhenOffMissingOrBroken)
{
    const QByteArray picture = EncodePicture(TestPicture({ 800, 600 }, Qt::darkYellow), "png");
    const QSize screen(1280, 1024), window(900, 700);
    // Wallpaper off, no picture and an undecodable blob all give a window-sized image; off and
    // broken are also checked to be solid grey 48.
    const QImage off = BuildWallpaper(false, picture, QString(), screen, window);
    EXPECT_EQ(off.size(), window);
    EXPECT_EQ(off.pixel(10, 10), qRgb(48, 48, 48));
    EXPECT_EQ(BuildWallpaper(true, QByteArray(), QString(), screen, window).size(), window);
    const QImage broken = BuildWallpaper(true, QByteArray("garbage"), QString(), screen, window);
    EXPECT_EQ(broken.size(), window);
    EXPECT_EQ(broken.pixel(0, 0), qRgb(48, 48, 48));
}

TEST(Wallpaper, BuildWallpaper_stretchesALargePictureAndTilesASmallOne)
{
    const QSize screen(1280, 1024);
    QImage quarters(800, 600, QImage::Format_RGB32);
    quarters.fill(Qt::red);
    QPainter(&quarters).fillRect(400, 300, 400, 300, Qt::blue);
    const QImage stretched
        = BuildWallpaper(true, EncodePicture(quarters, "png"), QString(), screen, QSize(10, 10));
    EXPECT_EQ(stretched.size(), screen);
    // The 800 by 600 picture is stretched to the screen: (1270, 1010) maps to about (794, 592) in
    // the blue quarter, and (300, 700) maps to about (188, 410) in red.
    EXPECT_EQ(stretched.pixel(1270, 1010), qRgb(0, 0, 255));
    EXPECT_EQ(stretched.pixel(300, 700), qRgb(255, 0, 0));

    QImage small(800, 500, QImage::Format_RGB32);
    small.fill(Qt::green);
    QPainter(&small).fillRect(0, 0, 10, 10, Qt::blue);
    const QImage tiled = BuildWallpaper(true, EncodePicture(small, "png"), QString(), screen, QSize(10, 10));
    // The 800 by 500 picture is tiled from the origin, so (805, 505) and (5, 505) fall on the blue
    // 10-pixel corners of later tiles, and (815, 515) falls just outside one.
    EXPECT_EQ(tiled.pixel(805, 505), qRgb(0, 0, 255)); // the second tile's corner
    EXPECT_EQ(tiled.pixel(5, 505), qRgb(0, 0, 255));
    EXPECT_EQ(tiled.pixel(815, 515), qRgb(0, 255, 0));
}

TEST(Wallpaper, BuildWallpaper_aResolvedFileStandsBeforeTheBlob)
{
    const QString folder = MakeTestFolder(QStringLiteral("desk"));
    QImage blue(700, 600, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    WriteTestFile(folder + QStringLiteral("/desk.png"), EncodePicture(blue, "png"));
    QImage red(700, 600, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QImage desk = BuildWallpaper(true, EncodePicture(red, "png"), folder + QStringLiteral("/desk.png"),
        QSize(1280, 1024), QSize(10, 10));
    // The file is blue and the blob red, so a blue centre shows that the file was used.
    EXPECT_EQ(desk.pixel(640, 512), qRgb(0, 0, 255));
}

TEST(Wallpaper, DrawWallpaperShadow_darkensTheDeskAroundTheBookOnly)
{
    QImage desk(1000, 800, QImage::Format_RGB32);
    desk.fill(QColor(200, 200, 200));
    const QRect panel(100, 100, 800, 560);
    DrawWallpaperShadow(desk, panel, 0);
    // The panel ends at x 900 and y 660, so the points checked here lie 12 pixels past its bottom
    // and right edges; the points above the panel and in the far corner keep their colour.
    EXPECT_LT(Grey(desk.pixel(500, 672)), 190); // under the bottom edge
    EXPECT_LT(Grey(desk.pixel(912, 400)), 190); // right of the book
    EXPECT_EQ(desk.pixel(500, 40), qRgb(200, 200, 200));
    EXPECT_EQ(desk.pixel(990, 790), qRgb(200, 200, 200));
}

TEST(Wallpaper, WallpaperCache_drawsWhatTheFunctionsDrawAndRedrawsOnlyOnAChange)
{
    const QByteArray picture = EncodePicture(TestPicture({ 300, 200 }, QColor(200, 180, 150)), "png");
    const QSize screen(1000, 800);
    const auto expected = [&](const QByteArray& blob, const QRect& panel, int lamp) {
        QImage desk = BuildWallpaper(true, blob, QString(), screen, screen);
        DrawWallpaperShadow(desk, panel, lamp);
        return desk;
    };
    TWallpaperCache cache;
    const QRect spread(100, 0, 800, 700), cover(300, 0, 400, 700);
    struct Step
    {
        QRect panel;
        int lamp;
    };
    // Panels seen before come from the kept shadows, at any place; each must look as drawn anew.
    const Step steps[] = { { spread, 0 }, { cover, 0 }, { spread, 0 }, { spread.translated(7, 5), 0 },
        { cover, 1 }, { spread, 0 } };
    std::vector<QImage> kept; // as the window's wallpaper box keeps what it was given
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.panel.x() << "," << step.panel.y() << " lamp " << step.lamp);
        const QImage& shown
            = cache.Wallpaper(true, picture, QString(), screen, screen, true, step.panel, step.lamp);
        EXPECT_EQ(shown, expected(picture, step.panel, step.lamp));
        kept.push_back(shown);
    }
    // The cache draws the next result in memory of its own, never over one still shown.
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], expected(picture, steps[i].panel, steps[i].lamp)) << i;

    // Nothing changed: the very image again, not a copy drawn anew.
    const qint64 key = cache.Wallpaper(true, picture, QString(), screen, screen, true, spread, 0).cacheKey();
    // The same arguments return the same cacheKey, so nothing was drawn again.
    EXPECT_EQ(cache.Wallpaper(true, picture, QString(), screen, screen, true, spread, 0).cacheKey(), key);

    // Another picture, the shadow switched off, the wallpaper switched off: each shows at once.
    const QByteArray other = EncodePicture(TestPicture({ 300, 200 }, QColor(40, 90, 160)), "png");
    EXPECT_EQ(
        cache.Wallpaper(true, other, QString(), screen, screen, true, spread, 0), expected(other, spread, 0));
    // With the seventh argument false the shadow is off, and the plain wallpaper comes back.
    EXPECT_EQ(cache.Wallpaper(true, other, QString(), screen, screen, false, spread, 0),
        BuildWallpaper(true, other, QString(), screen, screen));
    EXPECT_EQ(cache.Wallpaper(false, other, QString(), screen, QSize(640, 480), true, spread, 0).pixel(5, 5),
        qRgb(48, 48, 48));
}

TEST(SpineShade, ShadeSpine_darkensTheGutterOfEachPage)
{
    TSpineShadeInput input;
    input.position = 5;
    input.pageCount = 100;
    input.pageRoll = 40;
    // b is the shade width for expand 1.
    input.pageRollExpand = 1; // b = 30
    QImage spread = WhiteSpread();
    {
        QPainter painter(&spread);
        // Drawing the right page returns 12, the book thickness for 100 pages at position 5.
        EXPECT_EQ(ShadeSpine(painter, spread, true, input), 12);
        ShadeSpine(painter, spread, false, input);
    }
    EXPECT_LT(Grey(spread.pixel(421, 100)), 200); // the spine
    EXPECT_LT(Grey(spread.pixel(420, 100)), 200);
    // The shade deepens towards the spine: x 425 is darker than x 440.
    EXPECT_LT(Grey(spread.pixel(425, 100)), Grey(spread.pixel(440, 100)));
    // Beyond half the roll (20), the shade width (30) and 5 more pixels, the page is untouched on
    // both sides.
    EXPECT_EQ(spread.pixel(421 + 20 + 30 + 5, 100), qRgb(255, 255, 255));
    EXPECT_EQ(spread.pixel(421 - 20 - 30 - 5, 100), qRgb(255, 255, 255));
}

TEST(SpineShade, ShadeSpine_expandZeroAndTheCoverSpreadDrawNoSpineShade)
{
    TSpineShadeInput input;
    input.position = 5;
    input.pageCount = 100;
    input.pageRoll = 40;
    input.pageRollExpand = 0;
    QImage spread = WhiteSpread();
    {
        QPainter painter(&spread);
        ShadeSpine(painter, spread, true, input);
        input.pageRollExpand = 2;
        input.beforeFirstRow = true;
        ShadeSpine(painter, spread, true, input);
    }
    // Expand 0 draws nothing, and neither does the cover spread even with expand 2.
    EXPECT_EQ(spread, WhiteSpread());
}

TEST(SpineShade, ShadeSpine_closedBookShowsItsThicknessBesideTheCover)
{
    TSpineShadeInput input;
    input.position = 1;
    input.beforeFirstRow = true;
    input.pageCount = 3001; // t = 22
    QImage spread = WhiteSpread();
    {
        QPainter painter(&spread);
        // The cover fills the right page, and the closed book's thickness is shaded beside it.
        painter.fillRect(QRect(421, 0, 421, 561), QColor(100, 50, 50)); // the cover
        ShadeSpine(painter, spread, true, input);
    }
    EXPECT_LT(Grey(spread.pixel(421, 100)), 40); // dark at the spine
    // The shade lightens away from the spine: 21 pixels out is brighter than x 421.
    EXPECT_GT(Grey(spread.pixel(421 + 21, 100)), Grey(spread.pixel(421, 100)));
    // A right-to-left book mirrors this: the cover is on the left, drawn with right false, and the
    // shade is lighter 20 pixels left of the spine.
    input.rightTurn = true;
    QImage mirrored = WhiteSpread();
    {
        QPainter painter(&mirrored);
        painter.fillRect(QRect(0, 0, 421, 561), QColor(100, 50, 50));
        ShadeSpine(painter, mirrored, false, input);
    }
    EXPECT_LT(Grey(mirrored.pixel(421, 100)), 40);
    EXPECT_GT(Grey(mirrored.pixel(421 - 20, 100)), Grey(mirrored.pixel(421, 100)));
}
