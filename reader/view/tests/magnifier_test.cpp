// The lens, the flashlight and the whole-book magnifier's thumbnail arithmetic.
#include "magnifier.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A white spread with a 4 x 4 black dot at (300, 300).
QImage DottedSpread()
{
    QImage image(900, 651, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter(&image).fillRect(QRect(298, 298, 4, 4), Qt::black);
    return image;
}

bool Dark(QRgb pixel)
{
    return qRed(pixel) < 80 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

} // namespace

TEST(Magnifier, LensCentre_staysAHundredPixelsFromEveryEdge)
{
    const QSize box(900, 651);
    EXPECT_EQ(ClampLensCentre(QPoint(5, 640), box), QPoint(100, 551));
    EXPECT_EQ(ClampLensCentre(QPoint(899, 0), box), QPoint(800, 100));
    EXPECT_EQ(ClampLensCentre(QPoint(450, 300), box), QPoint(450, 300));
    EXPECT_EQ(ClampLensCentre(QPoint(10, 10), QSize(150, 120)), QPoint(100, 100)); // a tiny box
}

TEST(Magnifier, Lens_showsThePageTwiceAsLargeAndPutsThePatchBack)
{
    const QImage shown = DottedSpread();
    QImage working = PrepareToolCopy(shown, vtLens);
    EXPECT_EQ(working, shown);
    TLensPainter lens;
    lens.Move(working, shown, vtLens, QPoint(300, 300));
    // The 4-pixel dot becomes 8 pixels wide around the centre.
    EXPECT_TRUE(Dark(working.pixel(297, 300)));
    EXPECT_TRUE(Dark(working.pixel(303, 300)));
    EXPECT_FALSE(Dark(working.pixel(310, 300)));
    EXPECT_TRUE(Dark(working.pixel(201, 300))); // the black frame inside the square
    EXPECT_EQ(working.pixel(150, 500), shown.pixel(150, 500)); // outside the lens

    lens.Move(working, shown, vtLens, QPoint(700, 400));
    EXPECT_EQ(working.copy(190, 190, 220, 220), shown.copy(190, 190, 220, 220)); // restored
}

TEST(Magnifier, Flashlight_darkensTheSpreadAndLightsTheSameWordsUnderIt)
{
    const QImage shown = DottedSpread();
    QImage working = PrepareToolCopy(shown, vtFlashlight);
    EXPECT_LT(qRed(working.pixel(600, 500)), 100); // dark everywhere
    TLensPainter light;
    light.Move(working, shown, vtFlashlight, QPoint(300, 300));
    EXPECT_EQ(working.pixel(320, 320), shown.pixel(320, 320)); // lit, at its own place
    EXPECT_TRUE(Dark(working.pixel(299, 299))); // the dot, not enlarged
    EXPECT_FALSE(Dark(working.pixel(304, 300)));
    EXPECT_LT(qRed(working.pixel(205, 205)), 100); // the square's corner lies outside the circle
}

TEST(Magnifier, WholeBookThumbnail_sizeFrameAndSource)
{
    EXPECT_EQ(MagnifierClientSize(1440, QSize(1200, 651)), QSize(150, 81));
    EXPECT_EQ(MagnifierClientSize(1280, QSize(1200, 651)).width(), 133);
    const QSize client(150, 81);
    EXPECT_EQ(MagnifierFrame(client, 5).width(), 29);
    EXPECT_EQ(MagnifierFrame(client, 2), QRect(0, 0, 74, 39)); // 40.5 rounds to even
    EXPECT_EQ(MagnifierFrame(client, 1.5), QRect(0, 0, 99, 53));

    const QRect frame(30, 20, 74, 40);
    EXPECT_EQ(MagnifierSource(QSize(1200, 651), frame, client), QRect(240, 161, 592, 321));
    // Dragging keeps the frame inside the thumbnail.
    EXPECT_EQ(MoveMagnifierFrame(frame, QPoint(500, 500), client), QRect(76, 41, 74, 40));
    EXPECT_EQ(MoveMagnifierFrame(frame, QPoint(-500, -5), client), QRect(0, 15, 74, 40));
}
