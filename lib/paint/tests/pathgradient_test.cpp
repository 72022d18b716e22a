/*
 * Paints FillPathGradient into transparent images and samples pixels to check the gradient's
 * shape: full centre colour at the centre or across the focus area, surround colour at the path
 * outline, alpha falling steadily in between, and nothing outside the path. BlackShadow gives an
 * opaque-to-clear black gradient, so alpha alone shows the blend. RenderPathGradient is checked
 * for an empty path, and the last test writes two shadow pictures to the test output folder.
 */
#include "pathgradient.h"

#include "graphics.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

namespace {

// Premultiplied ARGB cleared to transparent, so every pixel's alpha is 0 until painted; the
// outside-the-path checks rely on this.
QImage Transparent(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Black with alpha going from 255 at the centre to 0 at the surround; fx and fy become the focus
// scales.
TPathGradient BlackShadow(QPointF centre, qreal fx, qreal fy)
{
    TPathGradient gradient;
    gradient.centre = centre;
    gradient.centreColor = QColor(0, 0, 0, 255);
    gradient.surroundColor = QColor(0, 0, 0, 0);
    gradient.focusScaleX = fx;
    gradient.focusScaleY = fy;
    return gradient;
}

TEST(FillPathGradient, centreColourInTheMiddleSurroundAtTheOutline)
{
    QImage image = Transparent(200, 100);
    QPainterPath path;
    path.addRect(0, 0, 200, 100);
    {
        QPainter painter(&image);
        FillPathGradient(painter, path, BlackShadow(QPointF(100, 50), 0, 0));
    }
    EXPECT_GE(qAlpha(image.pixel(100, 50)), 245);
    EXPECT_LE(qAlpha(image.pixel(0, 50)), 20);
    EXPECT_LE(qAlpha(image.pixel(100, 0)), 20);
    // Halfway along a ray: about half the alpha.
    EXPECT_NEAR(qAlpha(image.pixel(50, 50)), 128, 16);
    EXPECT_NEAR(qAlpha(image.pixel(100, 25)), 128, 16);
    // Monotone from the outline inwards.
    int previous = -1;
    for (int x = 0; x <= 100; x += 5) {
        const int alpha = qAlpha(image.pixel(x, 50));
        EXPECT_GE(alpha, previous - 2) << x;
        previous = alpha;
    }
}

TEST(FillPathGradient, focusScalesKeepTheCentreColourOverTheFocusArea)
{
    QImage image = Transparent(200, 100);
    QPainterPath path;
    path.addRect(0, 0, 200, 100);
    {
        QPainter painter(&image);
        FillPathGradient(painter, path, BlackShadow(QPointF(100, 50), 0.5, 0.5));
    }
    // The focus outline is the rectangle (50, 25) - (150, 75).
    EXPECT_GE(qAlpha(image.pixel(55, 50)), 245);
    EXPECT_GE(qAlpha(image.pixel(100, 28)), 245);
    // (25, 50) lies halfway between the focus edge at x 50 and the outline at x 0.
    EXPECT_NEAR(qAlpha(image.pixel(25, 50)), 128, 20);
    EXPECT_LE(qAlpha(image.pixel(1, 50)), 20);
}

TEST(FillPathGradient, movedCentreMovesTheDarkestPoint)
{
    QImage image = Transparent(200, 100);
    QPainterPath path;
    path.addRect(0, 0, 200, 100);
    {
        QPainter painter(&image);
        FillPathGradient(painter, path, BlackShadow(QPointF(50, 50), 0, 0));
    }
    EXPECT_GE(qAlpha(image.pixel(50, 50)), 245);
    EXPECT_LT(qAlpha(image.pixel(100, 50)), qAlpha(image.pixel(50, 50)));
    // (25, 50) is 25 pixels from the centre and (125, 50) is 75, so the nearer one must be darker.
    EXPECT_GT(qAlpha(image.pixel(25, 50)), qAlpha(image.pixel(125, 50)));
}

TEST(FillPathGradient, paintsNothingOutsideThePathEvenWithAnOutsideCentre)
{
    QImage image = Transparent(120, 120);
    QPainterPath path;
    path.addEllipse(QRectF(20, 20, 60, 60));
    {
        QPainter painter(&image);
        // The lamp shade's kind of centre: far outside the path.
        FillPathGradient(painter, path, BlackShadow(QPointF(300, 50), 0.2, 0.2));
    }
    // (21, 21) is inside the ellipse's bounding box but outside the ellipse itself.
    EXPECT_EQ(qAlpha(image.pixel(21, 21)), 0);
    EXPECT_EQ(qAlpha(image.pixel(100, 50)), 0);
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
    // (75, 50) lies inside the ellipse on the side nearer the centre, so it gets some colour.
    EXPECT_GT(qAlpha(image.pixel(75, 50)), 0);
}

TEST(FillPathGradient, opaqueColoursBlendBetweenCentreAndSurround)
{
    QImage image = Transparent(100, 100);
    QPainterPath path;
    path.addRect(0, 0, 100, 100);
    // Focus scales left at their defaults; red centre and blue surround, both opaque.
    TPathGradient gradient;
    gradient.centre = QPointF(50, 50);
    gradient.centreColor = QColor(255, 0, 0);
    gradient.surroundColor = QColor(0, 0, 255);
    {
        QPainter painter(&image);
        FillPathGradient(painter, path, gradient);
    }
    const QColor centre = image.pixelColor(50, 50);
    const QColor edge = image.pixelColor(50, 1);
    EXPECT_GT(centre.red(), 240);
    EXPECT_GT(edge.blue(), 230);
    // Between two opaque ends the blend stays fully opaque.
    EXPECT_EQ(image.pixelColor(30, 50).alpha(), 255);
}

TEST(RenderPathGradient, emptyPathGivesNoImage)
{
    QPoint topLeft(7, 7);
    EXPECT_TRUE(RenderPathGradient(QPainterPath(), BlackShadow(QPointF(), 0, 0), &topLeft).isNull());
}

// Pictures worth a look: the book's shadow on a wallpaper and a cover's shadow with a moved
// centre, both as the programs draw them.
TEST(FillPathGradient, writesShadowPictures)
{
    QImage wallpaper(560, 420, QImage::Format_ARGB32_Premultiplied);
    wallpaper.fill(QColor(120, 150, 110));
    {
        QPainter painter(&wallpaper);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath shadow;
        // The shadow outline extends past the page drawn over it, so only its rim shows round the
        // page.
        MakeRoundRectPath(shadow, QPoint(60, 63), true, 40, QPoint(500, 380));
        FillPathGradient(painter, shadow, BlackShadow(PathGradientDefaultCentre(shadow), 0.9, 0.8));
        painter.fillRect(QRect(80, 60, 400, 300), QColor(250, 245, 230));
    }
    EXPECT_TRUE(wallpaper.save(QDir(TestOutputFolder()).filePath(QStringLiteral("roundrect-shadow.png"))));

    QImage cover(300, 320, QImage::Format_ARGB32_Premultiplied);
    cover.fill(Qt::white);
    {
        QPainter painter(&cover);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath shadow;
        AddRoundRectPath(shadow, QPoint(40, 47), 18, QPoint(260, 300));
        shadow.closeSubpath();
        // Centre moved 18 pixels left and 18 down from the default, pushing the darkest part
        // toward the lower left.
        const QPointF centre = PathGradientDefaultCentre(shadow) + QPointF(-18, 18);
        FillPathGradient(painter, shadow, BlackShadow(centre, 0.9, 0.9));
        painter.fillRect(QRect(40, 20, 200, 260), QColor(160, 40, 40));
    }
    EXPECT_TRUE(cover.save(QDir(TestOutputFolder()).filePath(QStringLiteral("pathgradient.png"))));
    // Under the right and bottom edges of the cover the shadow shows.
    EXPECT_LT(qGray(cover.pixel(250, 150)), 200);
    EXPECT_LT(qGray(cover.pixel(150, 290)), 200);
    EXPECT_EQ(cover.pixel(20, 150), qRgb(255, 255, 255));
}

} // namespace
