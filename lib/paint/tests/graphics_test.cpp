/*
 * Unit tests for the drawing helpers in graphics.h: gradient bands, image tiling,
 * rounded-rectangle paths and arcs, colour blending and luminance, per-pixel filters, colour
 * matrices, and saving and decoding images. Each test paints or filters into a small image built
 * by Canvas or FilterFixture and checks exact pixels. Rgb is used so that a mismatch shows all
 * four channels. The picture tests write into folders from MakeTestFolder and read files back
 * through ReadTestFile.
 */
#include "graphics.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QtEndian>

#include <limits>

namespace {

// Builds an ARGB32 canvas filled with one colour. Tests compare its pixels with qRgb values, which
// carry alpha 255.
QImage Canvas(int w, int h, QColor fill = Qt::white)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(fill);
    return image;
}

// Prints all four channels, including alpha, so a failed comparison shows readable values and
// alpha differences are not missed.
QString Rgb(QRgb p)
{
    return QStringLiteral("%1,%2,%3,%4").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p)).arg(qAlpha(p));
}

// ---- Gradient bands ----

struct GradientCase
{
    int direction;
    bool rows;
    bool color1First; // color1 at the top (rows) or left (columns)
};

// Band 0 is color2 and band n-1 is color1. Directions 1 and 2 put color1 at the top or left, and 0
// and 3 put it at the bottom or right. With the 7 x 5 rectangle, rows give 5 bands and columns
// give 7.
TEST(GradientFillRect, bandsRunFromColor2ToColor1InEachDirection)
{
    const QColor c1(200, 100, 0);
    const QColor c2(0, 50, 250);
    const GradientCase cases[]
        = { { 0, true, false }, { 1, true, true }, { 2, false, true }, { 3, false, false } };
    for (const GradientCase& c : cases) {
        QImage image = Canvas(12, 12, Qt::black);
        const QRect rect(2, 3, 7, 5); // 7 wide, 5 high
        {
            QPainter painter(&image);
            GradientFillRect(painter, rect, c1, c.direction, c2);
        }
        const int n = c.rows ? rect.height() : rect.width();
        for (int k = 0; k < n; ++k) {
            // Band index at position k from the top/left.
            const int band = c.color1First ? n - 1 - k : k;
            const QColor expected = GradientBandColor(c1, c2, band, n);
            const QPoint at
                = c.rows ? QPoint(rect.left() + 3, rect.top() + k) : QPoint(rect.left() + k, rect.top() + 2);
            EXPECT_EQ(image.pixel(at), expected.rgb()) << "direction " << c.direction << " position " << k;
        }
        // Ends are exactly the two colours.
        const QPoint first = rect.topLeft();
        const QPoint last = rect.bottomRight();
        EXPECT_EQ(QColor(image.pixel(c.color1First ? first : last)), c1) << c.direction;
        EXPECT_EQ(QColor(image.pixel(c.color1First ? last : first)), c2) << c.direction;
        // Nothing outside the rectangle.
        EXPECT_EQ(image.pixel(rect.left() - 1, rect.top()), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(rect.left(), rect.top() - 1), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(rect.right() + 1, rect.bottom()), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(rect.right(), rect.bottom() + 1), qRgb(0, 0, 0));
    }
}

// The rule is color2 + i * (color1 - color2) / (n - 1). For band 1 that is 255 * 1 / 9 = 28.33,
// truncated to 28, and band 9 reaches color1 exactly.
TEST(GradientFillRect, bandChannelsUseTruncatingDivision)
{
    // 10 bands from 0 to 255: band i = 255 - i * 255 / 9 with division towards zero.
    EXPECT_EQ(GradientBandColor(QColor(0, 0, 0), QColor(255, 255, 255), 1, 10).red(), 255 - 28);
    EXPECT_EQ(GradientBandColor(QColor(255, 255, 255), QColor(0, 0, 0), 1, 10).red(), 28);
    EXPECT_EQ(GradientBandColor(QColor(255, 255, 255), QColor(0, 0, 0), 9, 10).red(), 255);
}

// Band 1 of 3 is 0 + 240 / 2 = 120 for red and 240 - 120 = 120 for blue, hence (120,0,120). Only
// the color1 band and this middle band land on the two pixels.
TEST(GradientFillRect, twoPixelRectangleComputesThreeBandsAndStaysInside)
{
    const QColor c1(240, 0, 0);
    const QColor c2(0, 0, 240);
    for (int direction = 0; direction < 4; ++direction) {
        QImage image = Canvas(6, 6, Qt::black);
        const bool rows = direction <= 1;
        const QRect rect = rows ? QRect(1, 2, 4, 2) : QRect(2, 1, 2, 4);
        {
            QPainter painter(&image);
            GradientFillRect(painter, rect, c1, direction, c2);
        }
        // Three bands over two pixels: the middle band (120,0,120) and the color1 end show.
        const QColor middle = GradientBandColor(c1, c2, 1, 3);
        EXPECT_EQ(middle, QColor(120, 0, 120));
        const QPoint a = rect.topLeft();
        const QPoint b = rect.bottomRight();
        // Directions 1 and 2 start with color1, as in the first test's table.
        const bool color1AtStart = direction == 1 || direction == 2;
        EXPECT_EQ(QColor(image.pixel(color1AtStart ? a : b)), c1) << direction;
        EXPECT_EQ(QColor(image.pixel(color1AtStart ? b : a)), middle) << direction;
        // The third band would fall outside: the neighbours stay black.
        const QPoint before = rows ? QPoint(a.x(), a.y() - 1) : QPoint(a.x() - 1, a.y());
        const QPoint after = rows ? QPoint(b.x(), b.y() + 1) : QPoint(b.x() + 1, b.y());
        EXPECT_EQ(image.pixel(before), qRgb(0, 0, 0)) << direction;
        EXPECT_EQ(image.pixel(after), qRgb(0, 0, 0)) << direction;
    }
}

// ---- Tiling ----

TEST(TilePngImage, gridStartsAtTheOriginAndCoversTheClip)
{
    QImage tile(100, 50, QImage::Format_ARGB32);
    tile.fill(Qt::red);
    QImage target = Canvas(250, 120);
    QPainter painter(&target);
    EXPECT_EQ(TilePngImage(painter, tile, QRect(0, 0, 250, 120)), 9); // 3 columns x 3 rows
    // A clip away from the origin: cells meeting x 150..349, y 60..139 of the origin grid.
    EXPECT_EQ(TilePngImage(painter, tile, QRect(150, 60, 200, 80)), 3 * 2);
    // A null tile draws nothing and counts 0.
    EXPECT_EQ(TilePngImage(painter, QImage(), QRect(0, 0, 250, 120)), 0);
    painter.end();
    // The bottom-right pixel is red only if the partial last column and row are drawn.
    EXPECT_EQ(target.pixel(249, 119), qRgb(255, 0, 0));
}

TEST(TilePngImage, withoutAClipCoversThePaintersClipOrDevice)
{
    QImage tile(100, 50, QImage::Format_ARGB32);
    tile.fill(Qt::red);
    QImage target = Canvas(250, 120);
    QPainter painter(&target);
    // With no clip passed and none set, the whole 250 x 120 device is covered: 9 cells, as above.
    EXPECT_EQ(TilePngImage(painter, tile), 9);
    painter.setClipRect(QRect(120, 10, 50, 30));
    // The clip spans x 120..169 and y 10..39, which lie in column 1, row 0 only.
    EXPECT_EQ(TilePngImage(painter, tile), 1);
    painter.setClipping(false);
    painter.translate(-90, 0); // device 0..250 is 90..340 on the grid: 4 columns
    // Logical x 90..339 touches columns 0 to 3 because the grid stays anchored at logical 0, not
    // at the device origin.
    EXPECT_EQ(TilePngImage(painter, tile), 4 * 3);
}

TEST(TilePngImage, drawsUnscaledCopiesOnTheGrid)
{
    QImage tile(4, 3, QImage::Format_ARGB32);
    tile.fill(Qt::white);
    tile.setPixel(0, 0, qRgb(0, 0, 255));
    QImage target = Canvas(10, 7, Qt::black);
    {
        QPainter painter(&target);
        TilePngImage(painter, tile, target.rect());
    }
    // The blue marker shows where each copy starts. A 4 x 3 tile on a 10 x 7 target starts copies
    // at x 0, 4, 8 and y 0, 3, 6, which proves the copies are unscaled and the edge copies are cut
    // off rather than shrunk.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(target.pixel(x, y), (x % 4 == 0 && y % 3 == 0) ? qRgb(0, 0, 255) : qRgb(255, 255, 255))
                << x << "," << y;
}

// ---- Round rectangles ----

TEST(AddRoundRectPath, cornerOutsideTheArcIsOutsideThePath)
{
    QPainterPath path;
    // The top-left arc is centred at (20,20). Point (2,2) lies about 25.5 from that centre,
    // outside the radius, while (12,12) lies about 11.3 away, inside.
    AddRoundRectPath(path, QPoint(100, 80), 40, QPoint(0, 0)); // corner radius 20
    path.closeSubpath();
    // Inside each corner's 40 x 40 square but beyond its arc.
    const QPointF corners[] = { { 2, 2 }, { 98, 2 }, { 98, 78 }, { 2, 78 } };
    for (const QPointF& p : corners)
        EXPECT_FALSE(path.contains(p)) << p.x() << "," << p.y();
    // Inside the arcs and on the straight parts.
    const QPointF inside[]
        = { { 12, 12 }, { 88, 12 }, { 88, 68 }, { 12, 68 }, { 50, 1 }, { 1, 40 }, { 99, 40 }, { 50, 79 } };
    for (const QPointF& p : inside)
        EXPECT_TRUE(path.contains(p)) << p.x() << "," << p.y();
    // The path spans exactly the rectangle between the two points, so the arcs add nothing beyond
    // it.
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 100, 80));
}

TEST(AddRoundRectPath, radiusOutOfRangeAddsNothing)
{
    // Zero, negative and 101 must all leave the path empty in both builders, not produce a
    // degenerate shape.
    for (int radius : { 0, -5, 101 }) {
        QPainterPath path;
        AddRoundRectPath(path, QPoint(0, 0), radius, QPoint(50, 50));
        EXPECT_TRUE(path.isEmpty()) << radius;
        MakeRoundRectPath(path, QPoint(0, 0), true, radius, QPoint(50, 50));
        EXPECT_TRUE(path.isEmpty()) << radius;
    }
}

TEST(MakeRoundRectPath, bandAlongRightAndBottomEdges)
{
    QPainterPath path;
    // false builds only the band along the right and bottom edges; true builds the band on all
    // four sides. In both cases the area inside the band stays unfilled.
    MakeRoundRectPath(path, QPoint(0, 0), false, 40, QPoint(200, 100));
    // The band: right column and bottom row inside the corner squares' half.
    EXPECT_TRUE(path.contains(QPointF(195, 50)));
    EXPECT_TRUE(path.contains(QPointF(100, 95)));
    // The top-left area is not part of it, nor the outside of the bottom-right arc.
    EXPECT_FALSE(path.contains(QPointF(100, 50)));
    EXPECT_FALSE(path.contains(QPointF(10, 10)));
    // (198,98) and (198,2) lie outside the bottom-right and top-right arcs.
    EXPECT_FALSE(path.contains(QPointF(198, 98)));
    EXPECT_FALSE(path.contains(QPointF(198, 2)));

    QPainterPath all;
    MakeRoundRectPath(all, QPoint(0, 0), true, 40, QPoint(200, 100));
    EXPECT_TRUE(all.contains(QPointF(5, 50))); // left band
    EXPECT_FALSE(all.contains(QPointF(2, 2))); // beyond the top-left arc
    EXPECT_FALSE(all.contains(QPointF(100, 50))); // the middle stays open
}

TEST(AddScreenArc, clockwiseFromThreeOClockOnAYDownScreen)
{
    QPainterPath path;
    // Angles run clockwise because screen y grows downward. 0 degrees is the point (100,50), and a
    // 90-degree sweep ends at (50,100), the bottom of the circle.
    AddScreenArc(path, QRectF(0, 0, 100, 100), 0, 90);
    // From 3 o'clock clockwise to 6 o'clock.
    EXPECT_NEAR(path.elementAt(0).x, 100, 1e-9);
    EXPECT_NEAR(path.elementAt(0).y, 50, 1e-9);
    EXPECT_NEAR(path.currentPosition().x(), 50, 1e-9);
    EXPECT_NEAR(path.currentPosition().y(), 100, 1e-9);
}

TEST(DrawSelectionFrame, opaqueRedThreePixelsCentredOnTheOutline)
{
    QImage image = Canvas(40, 40);
    {
        QPainter painter(&image);
        DrawSelectionFrame(painter, QRectF(10, 10, 20, 20));
    }
    // A 3-pixel pen centred on x = 10 covers columns 9, 10 and 11. Columns 8 and 12 stay white,
    // and the interior point (20,20) is not filled.
    EXPECT_EQ(image.pixel(10, 20), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(9, 20), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(11, 20), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(8, 20), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(12, 20), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(20, 20), qRgb(255, 255, 255));
}

TEST(RectToBounds, widthAndHeightFromTheRectangle)
{
    // QRect corners are inclusive: the width is 12 - 3 + 1 = 10 and the height is 24 - 4 + 1 = 21.
    const TBounds b = RectToBounds(QRect(QPoint(3, 4), QPoint(12, 24)));
    EXPECT_EQ(b.left, 3);
    EXPECT_EQ(b.top, 4);
    EXPECT_EQ(b.width, 10);
    EXPECT_EQ(b.height, 21);
}

// ---- Colour arithmetic ----

TEST(BlendColors, perChannelWithTruncatingDivision)
{
    // Each channel is a + (b - a) * percent / 100, truncated towards zero. From black that gives
    // 255 * 50 / 100 = 127. From white it gives 255 + (-12750 / 100) = 255 - 127 = 128.
    EXPECT_EQ(BlendColors(Qt::black, Qt::white, 50), QColor(127, 127, 127));
    EXPECT_EQ(BlendColors(Qt::white, Qt::black, 50), QColor(128, 128, 128));
    // Green is 20 + (-20 * 90) / 100 = 2, and blue is 30 + 90 / 100 = 30.
    EXPECT_EQ(BlendColors(QColor(10, 20, 30), QColor(110, 0, 31), 90), QColor(100, 2, 30));
    EXPECT_EQ(BlendColors(QColor(10, 20, 30), QColor(110, 0, 31), 0), QColor(10, 20, 30));
    EXPECT_EQ(BlendColors(QColor(10, 20, 30), QColor(110, 0, 31), 100), QColor(110, 0, 31));
}

TEST(ColorLuminance, weightedSumRoundedHalfToEven)
{
    EXPECT_EQ(ColorLuminance(Qt::white), 255);
    EXPECT_EQ(ColorLuminance(Qt::black), 0);
    // The commented values are 255 times the weights 0.299, 0.587 and 0.114. These weights sum to
    // 1, so grey 128 stays 128.
    EXPECT_EQ(ColorLuminance(QColor(255, 0, 0)), 76); // 76.245
    EXPECT_EQ(ColorLuminance(QColor(0, 255, 0)), 150); // 149.685
    EXPECT_EQ(ColorLuminance(QColor(0, 0, 255)), 29); // 29.07
    EXPECT_EQ(ColorLuminance(QColor(128, 128, 128)), 128);
}

// ---- Filters ----

QImage FilterFixture(int width)
{
    // Every colour channel varies with x or y, and alpha is 17 + x, so neighbouring pixels differ
    // and any change to alpha shows.
    QImage image(width, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(10 + x * 40, 250 - x * 30, 3 + y * 100, 17 + x));
    return image;
}

TEST(Filters, grayscaleUsesTheWeightsAndKeepsAlpha)
{
    QImage image = FilterFixture(3);
    const QImage before = image;
    GrayscaleGpBitmap(image);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const QRgb in = before.pixel(x, y);
            // The integer weights sum to 1024, and adding 512 rounds to nearest before the shift.
            // White gives (1024 * 255 + 512) >> 10 = 255.
            const int grey = (117 * qBlue(in) + 601 * qGreen(in) + 306 * qRed(in) + 512) >> 10;
            EXPECT_EQ(Rgb(image.pixel(x, y)), Rgb(qRgba(grey, grey, grey, qAlpha(in))));
        }
}

TEST(Filters, thresholdOnTheBlueByte)
{
    QImage image(4, 1, QImage::Format_ARGB32);
    const int blues[] = { 0, 1, 64, 255 };
    for (int x = 0; x < 4; ++x)
        image.setPixel(x, 0, qRgba(200, 200, blues[x], 99));

    QImage all255 = image;
    // A pixel turns white only when its blue byte exceeds the level. At 255 none does, and at 0
    // every pixel but blue 0 does. At 64, blue 64 stays black and blue 255 turns white. Red and
    // green play no part, and alpha 99 is kept.
    ThresholdGpBitmap(all255, 255);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Rgb(all255.pixel(x, 0)), Rgb(qRgba(0, 0, 0, 99))) << x;

    QImage zero = image;
    ThresholdGpBitmap(zero, 0);
    EXPECT_EQ(Rgb(zero.pixel(0, 0)), Rgb(qRgba(0, 0, 0, 99)));
    for (int x = 1; x < 4; ++x)
        EXPECT_EQ(Rgb(zero.pixel(x, 0)), Rgb(qRgba(255, 255, 255, 99))) << x;

    QImage mid = image;
    ThresholdGpBitmap(mid, 64);
    EXPECT_EQ(qRed(mid.pixel(2, 0)), 0);
    EXPECT_EQ(qRed(mid.pixel(3, 0)), 255);
}

TEST(Filters, invertKeepsAlpha)
{
    QImage image = FilterFixture(2);
    const QImage before = image;
    InvertGpBitmap(image);
    for (int x = 0; x < 2; ++x) {
        const QRgb in = before.pixel(x, 1);
        EXPECT_EQ(Rgb(image.pixel(x, 1)),
            Rgb(qRgba(255 - qRed(in), 255 - qGreen(in), 255 - qBlue(in), qAlpha(in))));
    }
}

struct BrightnessCase
{
    int amount;
    int delta; // signed change before saturation
};

TEST(Filters, brightnessAddsTheLowByteSaturatingOnEveryPixelOfOddWidths)
{
    // The low byte of the amount's magnitude is applied with the amount's sign: 300 = 256 + 44
    // gives +44, -300 gives -44, and 256 gives 0.
    const BrightnessCase cases[]
        = { { 300, 44 }, { -300, -44 }, { 100, 100 }, { -100, -100 }, { 255, 255 }, { 256, 0 }, { 0, 0 } };
    for (int width : { 1, 3, 5, 7, 9 }) { // 4 pixels per packed step: every width leaves a tail
        for (const BrightnessCase& c : cases) {
            QImage image = FilterFixture(width);
            const QImage before = image;
            AdjustBrightnessGpBitmap(image, c.amount);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < width; ++x) {
                    const QRgb in = before.pixel(x, y);
                    // Each channel saturates to 0..255 on its own; alpha never changes.
                    const auto moved = [&](int v) { return std::clamp(v + c.delta, 0, 255); };
                    EXPECT_EQ(Rgb(image.pixel(x, y)),
                        Rgb(qRgba(moved(qRed(in)), moved(qGreen(in)), moved(qBlue(in)), qAlpha(in))))
                        << "width " << width << " amount " << c.amount << " at " << x << "," << y;
                }
        }
    }
}

TEST(Filters, brightnessWalksRowsByStride)
{
    // A sub-image view: stride wider than the width; bytes past each row stay untouched.
    QImage big(8, 3, QImage::Format_ARGB32);
    big.fill(qRgba(100, 100, 100, 200));
    TBitmapData data;
    InitBitmapData(big, data);
    // Narrowed after InitBitmapData, so the stride stays that of the 8-pixel rows. Pixel 4 rises
    // by 44 to 144, while pixel 5 keeps 100 on every row.
    data.width = 5;
    AdjustBrightness(data, 300);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(Rgb(big.pixel(4, y)), Rgb(qRgba(144, 144, 144, 200)));
        EXPECT_EQ(Rgb(big.pixel(5, y)), Rgb(qRgba(100, 100, 100, 200)));
    }
}

TEST(Filters, premultipliedImagesAreFilteredOnTrueColours)
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    // The filter must work on unpremultiplied values, giving 255 - 200 = 55 for red. The image
    // comes back as ARGB32, and the tolerance of 1 allows for rounding at alpha 128.
    image.setPixelColor(0, 0, QColor(200, 100, 50, 128));
    InvertGpBitmap(image);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    const QColor c = image.pixelColor(0, 0);
    EXPECT_EQ(c.alpha(), 128);
    EXPECT_NEAR(c.red(), 55, 1);
    EXPECT_NEAR(c.green(), 155, 1);
    EXPECT_NEAR(c.blue(), 205, 1);
}

// ---- Colour matrices ----

TEST(ColorMatrix, identityLeavesPixelsAndOffsetsShift)
{
    QImage image = FilterFixture(3);
    const QImage before = image;
    TColorMatrix m;
    InitColorMatrix(m);
    // InitColorMatrix gives the identity, which must leave every pixel unchanged, alpha included.
    ApplyColorMatrix(image, m);
    EXPECT_EQ(image, before);

    // Half the colour, plus 0.1 of red offset, alpha x 0.5; saturation at both ends.
    m[0][0] = m[1][1] = m[2][2] = 0.5f;
    // Rows are input channels, and row 4 holds constant offsets in units of 255. Here 0.1 adds
    // 25.5 to red, and -1.0 in the blue column drives blue to 0.
    m[4][0] = 0.1f;
    m[3][3] = 0.5f;
    m[4][2] = -1.0f;
    QImage out = ColorMatrixApplied(before, m);
    const QRgb in = before.pixel(2, 1);
    EXPECT_NEAR(qRed(out.pixel(2, 1)), qRed(in) * 0.5 + 25.5, 0.51);
    EXPECT_NEAR(qGreen(out.pixel(2, 1)), qGreen(in) * 0.5, 0.51);
    EXPECT_EQ(qBlue(out.pixel(2, 1)), 0);
    EXPECT_NEAR(qAlpha(out.pixel(2, 1)), qAlpha(in) * 0.5, 0.51);
    // 255 x 0.5 + 255 x 0.5 (offset) saturates.
    m[4][1] = 0.9f;
    EXPECT_EQ(qGreen(ColorMatrixApplied(before, m).pixel(0, 0)), 255);
}

TEST(ColorMatrix, channelsCanBeSwapped)
{
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));
    // A zeroed matrix indexed [input][output]: row 0, column 2 sends red into blue. Without [3][3]
    // = 1, alpha would become 0.
    TColorMatrix swap {};
    swap[0][2] = 1.0f; // red -> blue
    swap[2][0] = 1.0f; // blue -> red
    swap[1][1] = 1.0f;
    swap[3][3] = 1.0f;
    ApplyColorMatrix(image, swap);
    EXPECT_EQ(Rgb(image.pixel(0, 0)), Rgb(qRgba(0, 0, 255, 255)));
    EXPECT_EQ(Rgb(image.pixel(1, 0)), Rgb(qRgba(255, 0, 0, 255)));
}

TEST(ColorMatrix, nanInTheMatrixGivesZeroNotUndefinedBehaviour)
{
    QImage image = FilterFixture(2);
    TColorMatrix m;
    InitColorMatrix(m);
    // A NaN coefficient must give 0 in the red output while green, which the NaN does not feed,
    // keeps its value.
    m[0][0] = std::numeric_limits<float>::quiet_NaN();
    ApplyColorMatrix(image, m);
    EXPECT_EQ(qRed(image.pixel(0, 0)), 0);
    EXPECT_EQ(qGreen(image.pixel(0, 0)), qGreen(FilterFixture(2).pixel(0, 0)));
}

TEST(SetImageAlpha, drawsAtThatOpacity)
{
    QImage source(2, 2, QImage::Format_ARGB32);
    source.fill(qRgb(0, 0, 0));
    QImage target = Canvas(2, 2);
    TImageAttributes attributes;
    // Only matrix[3][3] changes and the colour diagonal stays 1, so black drawn at half opacity
    // over white reads about 128.
    SetImageAlpha(attributes, 0.5f);
    EXPECT_FLOAT_EQ(attributes.matrix[3][3], 0.5f);
    EXPECT_FLOAT_EQ(attributes.matrix[0][0], 1.0f);
    {
        QPainter painter(&target);
        DrawImageWithAttributes(painter, QRectF(0, 0, 2, 2), source, QRectF(0, 0, 2, 2), attributes);
    }
    EXPECT_NEAR(qRed(target.pixel(1, 1)), 128, 1);

    // A matrix that changes colours goes through a transformed copy.
    TImageAttributes halfColour;
    // The colour-changing matrix halves white to 127.5, which is drawn opaquely over black and
    // reads back as 128.
    halfColour.matrix[0][0] = halfColour.matrix[1][1] = halfColour.matrix[2][2] = 0.5f;
    QImage white = Canvas(2, 2);
    QImage target2 = Canvas(2, 2, Qt::black);
    {
        QPainter painter(&target2);
        DrawImageWithAttributes(painter, QRectF(0, 0, 2, 2), white, QRectF(0, 0, 2, 2), halfColour);
    }
    EXPECT_EQ(qRed(target2.pixel(0, 0)), 128);
}

// ---- Pictures in and out ----

TEST(SaveGpBitmap, jpegWithQualityReloadsAndGifWritesNothing)
{
    const QString folder = MakeTestFolder(QStringLiteral("save"));
    QImage image(32, 16, QImage::Format_RGB32);
    image.fill(qRgb(200, 40, 40));

    const QString jpeg = folder + QStringLiteral("/a.jpg");
    // The format code picks the encoder and the last argument is the quality. JPEG is lossy, hence
    // the tolerance of 4 on read-back.
    EXPECT_TRUE(SaveGpBitmap(image, jpeg, GpJpeg, 95));
    QImage back;
    ASSERT_TRUE(StreamToGpBitmap(back, ReadTestFile(jpeg)));
    EXPECT_EQ(back.size(), image.size());
    EXPECT_NEAR(qRed(back.pixel(5, 5)), 200, 4);

    const QString lowJpeg = folder + QStringLiteral("/low.jpg");
    EXPECT_TRUE(SaveGpBitmap(image, lowJpeg, GpJpeg, 5));
    // Quality 5 must produce a smaller file than quality 95.
    EXPECT_LT(QFile(lowJpeg).size(), QFile(jpeg).size());

    const QString gif = folder + QStringLiteral("/a.gif");
    // GIF is refused without creating a file, and codes 5 and -1 are not formats at all.
    EXPECT_FALSE(SaveGpBitmap(image, gif, GpGif, 95));
    EXPECT_FALSE(QFile::exists(gif));

    const QString png = folder + QStringLiteral("/a.png");
    EXPECT_TRUE(SaveGpBitmap(image, png, GpPng, 100));
    ASSERT_TRUE(StreamToGpBitmap(back, ReadTestFile(png)));
    // PNG must round-trip the pixel exactly.
    EXPECT_EQ(back.pixel(31, 15), image.pixel(31, 15));

    const QString bmp = folder + QStringLiteral("/a.bmp");
    EXPECT_TRUE(SaveGpBitmap(image, bmp, GpBmp, 0));
    EXPECT_TRUE(ReadTestFile(bmp).startsWith("BM"));

    EXPECT_FALSE(SaveGpBitmap(image, folder + QStringLiteral("/x.bin"), 5, 95));
    EXPECT_FALSE(SaveGpBitmap(image, folder + QStringLiteral("/x.bin"), -1, 95));
}

TEST(SaveGpBitmap, failedSaveKeepsTheOldFile)
{
    const QString folder = MakeTestFolder(QStringLiteral("keep"));
    const QString path = folder + QStringLiteral("/a.png");
    WriteTestFile(path, QByteArray("old"));
    // A null image fails and must not truncate or replace the file already there.
    EXPECT_FALSE(SaveGpBitmap(QImage(), path, GpPng, 90));
    EXPECT_EQ(ReadTestFile(path), QByteArray("old"));
    // A path in a folder that does not exist fails as well.
    EXPECT_FALSE(SaveGpBitmap(Canvas(2, 2), folder + QStringLiteral("/missing/a.png"), GpPng, 90));
}

QByteArray BmpHeaderDeclaring(qint32 width, qint32 height)
{
    // 54 bytes are a 14-byte file header plus a 40-byte info header, followed by 16 pixel bytes,
    // enough for 2 x 2 at 32 bits. The fields follow the BMP layout: file size at 2, pixel offset
    // at 10, header size at 14, width at 18, height at 22, planes at 26 and bit count at 28.
    QByteArray bytes(54, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, bytes.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, bytes.data() + at); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54 + 16);
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    put16(26, 1);
    put16(28, 32);
    bytes.append(16, '\x7f');
    return bytes;
}

TEST(StreamToGpBitmap, rejectsGarbageAndOversizedPictures)
{
    QImage bitmap(3, 3, QImage::Format_RGB32);
    // A failed decode must null the target, even one that held a 3 x 3 image.
    EXPECT_FALSE(StreamToGpBitmap(bitmap, QByteArray()));
    EXPECT_TRUE(bitmap.isNull());
    EXPECT_FALSE(StreamToGpBitmap(bitmap, QByteArray("not a picture at all")));
    // 60000 x 60000 x 4 bytes is far over the limit: refused before any allocation.
    EXPECT_FALSE(StreamToGpBitmap(bitmap, BmpHeaderDeclaring(60000, 60000)));
    EXPECT_TRUE(bitmap.isNull());
    // A small truthful one decodes.
    EXPECT_TRUE(StreamToGpBitmap(bitmap, BmpHeaderDeclaring(2, 2)));
    EXPECT_EQ(bitmap.size(), QSize(2, 2));
}

TEST(PictureToGpBitmap, nullPictureGivesFalse)
{
    QImage bitmap;
    EXPECT_FALSE(PictureToGpBitmap(bitmap, QImage()));
    // A null picture fails, and the error text must be the fixed message.
    EXPECT_EQ(PictureOpenErrorText(), QStringLiteral("不能打开图片"));
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorTable({ qRgb(1, 2, 3) });
    indexed.fill(0);
    ASSERT_TRUE(PictureToGpBitmap(bitmap, indexed));
    // An indexed image is converted to RGB32 with its colour table applied, so index 0 becomes
    // (1,2,3).
    EXPECT_EQ(bitmap.format(), QImage::Format_RGB32);
    EXPECT_EQ(bitmap.pixel(3, 3), qRgb(1, 2, 3));
}

} // namespace
