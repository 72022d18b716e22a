/*
 * Names the default paper and wallpaper files and paints both pictures from code. Each painter
 * seeds its own generator with a fixed number and draws strokes with a QPainter. The painter's
 * scope then ends before SprinkleNoise writes pixels directly, so one size always yields the same
 * image. The sequence of random draws is part of the result: adding, removing or reordering a draw
 * changes every later value, the noise included.
 */
#include "paperpictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <random>

QString DefaultPaperFile()
{
    return QStringLiteral("paper/TavioPaper.jpg");
}

QString DefaultWallpaperFile()
{
    return QStringLiteral("Wallpaper/TavioWallpaper.jpg");
}

namespace {

// The same d goes to all three channels, so a pixel gets lighter or darker without changing tint;
// clamping keeps each channel in 0..255. Pixels are read as QRgb, which matches the RGB32 images
// the two painters create.
void SprinkleNoise(QImage& image, std::mt19937& random, int strength)
{
    std::uniform_int_distribution<int> noise(-strength, strength);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int d = noise(random);
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + d, 0, 255), std::clamp(qGreen(p) + d, 0, 255),
                std::clamp(qBlue(p) + d, 0, 255));
        }
    }
}

} // namespace

QImage PaintDefaultPaper(QSize size)
{
    QImage paper(size, QImage::Format_RGB32);
    paper.fill(QColor(246, 240, 224));
    std::mt19937 random(20091021);
    {
        // The painter lives in this block so it has finished before SprinkleNoise writes to the
        // image's scan lines.
        QPainter painter(&paper);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fibres: short faint strokes a little darker and a little lighter than the sheet.
        std::uniform_real_distribution<double> px(0, size.width()), py(0, size.height()), angle(0, 6.2832),
            length(4, 18);
        // One fibre per 600 pixels: the default 1200 x 860 gives 1720 strokes.
        for (int i = 0; i < size.width() * size.height() / 600; ++i) {
            const double x = px(random), y = py(random), a = angle(random), l = length(random);
            painter.setPen(QPen(i % 2 ? QColor(200, 185, 150, 40) : QColor(255, 252, 240, 60), 1));
            painter.drawLine(QPointF(x, y), QPointF(x + l * std::cos(a), y + l * std::sin(a)));
        }
        // Each half darkens slightly towards the fold in the middle and towards its outer edge.
        const int half = size.width() / 2;
        for (int side = 0; side < 2; ++side) {
            // With an odd width the right half takes the extra pixel: 1201 gives 600 and 601.
            const QRect area(side * half, 0, side ? size.width() - half : half, size.height());
            // The gradient spans left to right + 1 so that stops 0 and 1 land on the half's outer
            // pixels. The dark bands take 8% of a half at each end, 48 pixels for a 600-pixel
            // half.
            QLinearGradient shade(area.left(), 0, area.right() + 1, 0);
            const QColor edge(120, 100, 60, 38), clear(120, 100, 60, 0);
            shade.setColorAt(0, edge);
            shade.setColorAt(0.08, clear);
            shade.setColorAt(0.92, clear);
            shade.setColorAt(1, edge);
            painter.fillRect(area, shade);
        }
    }
    SprinkleNoise(paper, random, 4);
    return paper;
}

QImage PaintDefaultWallpaper(QSize size)
{
    QImage desk(size, QImage::Format_RGB32);
    desk.fill(QColor(112, 74, 44));
    std::mt19937 random(20090826);
    {
        QPainter painter(&desk);
        painter.setRenderHint(QPainter::Antialiasing);
        // Wood grain: long wavy bands across the desk, darker and lighter than the base colour.
        std::uniform_real_distribution<double> phase(0, 6.2832), amp(2, 9), shade(-28, 22), width(1, 5);
        // One band every 3 pixels: the default 768 rows give 256 bands, each drawing phase, amp,
        // shade and width in that order.
        for (int band = 0; band < size.height(); band += 3) {
            QPainterPath path;
            const double p = phase(random), a = amp(random);
            path.moveTo(0, band);
            for (int x = 0; x <= size.width(); x += 16)
                path.lineTo(x, band + a * std::sin(x / 97.0 + p) + 0.5 * a * std::sin(x / 23.0 + 2 * p));
            const int d = int(shade(random));
            painter.setPen(QPen(QColor(std::clamp(112 + d, 0, 255), std::clamp(74 + d, 0, 255),
                                    std::clamp(44 + d / 2, 0, 255), 90),
                width(random)));
            painter.drawPath(path);
        }
        // A warm light left of and above centre, fading to a darker rim at 0.8 of the width.
        QRadialGradient light(size.width() * 0.4, size.height() * 0.35, size.width() * 0.8);
        light.setColorAt(0, QColor(255, 230, 190, 40));
        light.setColorAt(1, QColor(0, 0, 0, 70));
        painter.fillRect(desk.rect(), light);
    }
    SprinkleNoise(desk, random, 3);
    return desk;
}
