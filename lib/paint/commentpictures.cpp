#include "commentpictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <array>
#include <cmath>

namespace {

const std::array<QSize, kLineTextureCount> kTileSizes = { QSize(8, 4), QSize(8, 4), QSize(8, 4), QSize(18, 6),
    QSize(18, 6), QSize(18, 6), QSize(14, 5), QSize(23, 5), QSize(46, 10), QSize(26, 12), QSize(18, 12),
    QSize(26, 12), QSize(59, 10), QSize(59, 10), QSize(60, 12), QSize(42, 15), QSize(47, 12), QSize(96, 12) };

// Pattern colours: never pure black, which the reader turns transparent.
const QColor kRed(214, 36, 36);
const QColor kBlue(38, 92, 196);
const QColor kGreen(40, 150, 64);
const QColor kPurple(136, 60, 170);
const QColor kOrange(232, 128, 24);
const QColor kTeal(24, 148, 150);

// One period of a sine wave across the tile, amplitude a about the middle row.
void DrawWave(QPainter& p, QSize s, QColor colour, qreal amplitude, int periods)
{
    QPolygon line;
    const qreal mid = (s.height() - 1) / 2.0;
    for (int x = 0; x < s.width(); ++x) {
        const qreal phase = 2 * M_PI * periods * x / s.width();
        line << QPoint(x, int(std::lround(mid - amplitude * std::sin(phase))));
    }
    p.setPen(QPen(colour, 1));
    p.drawPolyline(line);
}

void DrawZigzag(QPainter& p, QSize s, QColor colour, int teeth)
{
    QPolygon line;
    const int step = s.width() / (2 * teeth);
    for (int i = 0; i <= 2 * teeth; ++i)
        line << QPoint(std::min(i * step, s.width() - 1), i % 2 == 0 ? s.height() - 1 : 0);
    p.setPen(QPen(colour, 1));
    p.drawPolyline(line);
}

} // namespace

QSize LineTextureSize(int pattern)
{
    if (pattern < 0 || pattern >= kLineTextureCount)
        return {};
    return kTileSizes[size_t(pattern)];
}

QString CommentPictureFolder()
{
    return QStringLiteral("Comment");
}

QString CommentLabelFile()
{
    return CommentPictureFolder() + QStringLiteral("/Img_label.png");
}

QString LineTextureFile(int pattern)
{
    return CommentPictureFolder() + QStringLiteral("/Img_LineTexture%1.png").arg(pattern + 1);
}

QImage PaintCommentLabel()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // A pin: yellow head with a dark rim and a grey needle.
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.drawLine(7, 9, 3, 14);
    p.drawLine(8, 9, 4, 14);
    p.setPen(QPen(QColor(120, 80, 0), 1));
    p.setBrush(QColor(255, 214, 0));
    p.drawEllipse(QRect(6, 1, 8, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 248, 200));
    p.drawRect(QRect(8, 3, 2, 2));
    return image;
}

QImage PaintLineTexture(int pattern)
{
    const QSize s = LineTextureSize(pattern);
    if (s.isEmpty())
        return {};
    QImage image(s, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 0));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int w = s.width();
    const int h = s.height();
    switch (pattern) {
    case 0: // dashes
        p.fillRect(QRect(0, 1, 5, 2), kRed);
        break;
    case 1: // dots
        p.fillRect(QRect(1, 1, 2, 2), kBlue);
        p.fillRect(QRect(5, 1, 2, 2), kBlue);
        break;
    case 2: // double rule
        p.fillRect(QRect(0, 0, w, 1), kGreen);
        p.fillRect(QRect(0, 3, w, 1), kGreen);
        break;
    case 3:
        DrawWave(p, s, kRed, 2, 1);
        break;
    case 4:
        DrawWave(p, s, kBlue, 2, 1);
        break;
    case 5:
        DrawZigzag(p, s, kPurple, 2);
        break;
    case 6: // beads
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        p.drawEllipse(QRect(2, 0, 5, 5));
        p.fillRect(QRect(7, 2, 7, 1), kOrange);
        break;
    case 7: // chain links
        p.setPen(QPen(kTeal, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(1, 0, 9, 4));
        p.drawLine(11, 2, 22, 2);
        break;
    case 8: // a wave over a rule
        DrawWave(p, QSize(w, h - 3), kRed, 3, 1);
        p.fillRect(QRect(0, h - 2, w, 1), kRed);
        break;
    case 9: { // hearts
        QPainterPath heart;
        heart.moveTo(13, 11);
        heart.lineTo(7, 5);
        heart.lineTo(7, 2);
        heart.lineTo(10, 0);
        heart.lineTo(13, 3);
        heart.lineTo(16, 0);
        heart.lineTo(19, 2);
        heart.lineTo(19, 5);
        heart.closeSubpath();
        p.fillPath(heart, kRed);
        break;
    }
    case 10: { // diamonds
        const QPolygon diamond({ QPoint(9, 1), QPoint(15, 6), QPoint(9, 11), QPoint(3, 6) });
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawPolygon(diamond);
        break;
    }
    case 11: { // stars
        QPolygon star;
        for (int i = 0; i < 10; ++i) {
            const qreal r = i % 2 == 0 ? 5.5 : 2.3;
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            star << QPoint(int(std::lround(13 + r * std::cos(a))), int(std::lround(6 + r * std::sin(a))));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        p.drawPolygon(star);
        break;
    }
    case 12: // a rope of two waves
        DrawWave(p, s, kRed, 3.5, 2);
        DrawWave(p, QSize(w, h), kBlue, -3.5, 2);
        break;
    case 13: // a wide zigzag with a rule below
        DrawZigzag(p, QSize(w, h - 2), kGreen, 3);
        p.fillRect(QRect(0, h - 1, w, 1), kGreen);
        break;
    case 14: { // leaves on a stem
        p.fillRect(QRect(0, 6, w, 1), kGreen);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QRect(10, 1, 10, 5));
        p.drawEllipse(QRect(40, 7, 10, 5));
        break;
    }
    case 15: { // a braid of circles
        p.setPen(QPen(kPurple, 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRect(2, 2, 18, 10));
        p.drawEllipse(QRect(22, 2, 18, 10));
        p.fillRect(QRect(0, 7, w, 1), kPurple);
        break;
    }
    case 16: { // arrows
        const QPolygon arrow({ QPoint(6, 4), QPoint(30, 4), QPoint(30, 1), QPoint(40, 6), QPoint(30, 11),
            QPoint(30, 8), QPoint(6, 8) });
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        p.drawPolygon(arrow);
        break;
    }
    case 17: { // flowers on a vine
        DrawWave(p, s, kGreen, 3, 1);
        p.setPen(Qt::NoPen);
        for (const QPoint c : { QPoint(24, 3), QPoint(72, 8) }) {
            p.setBrush(kRed);
            p.drawEllipse(c, 3, 3);
            p.setBrush(QColor(255, 220, 60));
            p.drawEllipse(c, 1, 1);
        }
        break;
    }
    default:
        break;
    }
    return image;
}
