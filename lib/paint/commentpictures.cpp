/*
 * Paints the comment tools' pictures and names the files they are stored in under the "Comment"
 * folder: a pin label, the line-texture tiles, the tool icons and the comment bar's icons.
 * LineTextureSize gives each tile's size from a fixed table, and PaintLineTexture paints onto a
 * black tile of that size, so a pattern index outside the table yields a null image. The icons
 * start from the transparent square BlankIcon makes, and DrawWave, DrawZigzag and DrawPen draw the
 * parts several pictures share.
 */
#include "commentpictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <array>
#include <cmath>

namespace {

// Tile sizes are indexed by pattern, and the shapes drawn for each case below use coordinates
// fitted to their tile: pattern 17's second flower at x 72, for example, needs the 96-wide tile.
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
    // The middle between the top and bottom rows: for height 6 this is 2.5, so the wave can swing
    // by amplitude either way.
    const qreal mid = (s.height() - 1) / 2.0;
    for (int x = 0; x < s.width(); ++x) {
        // The wave makes periods full sine cycles across the width. For width 18, height 6,
        // amplitude 2 and one period, x 0 rounds to row 3 and x 4 to row 1.
        const qreal phase = 2 * M_PI * periods * x / s.width();
        line << QPoint(x, int(std::lround(mid - amplitude * std::sin(phase))));
    }
    p.setPen(QPen(colour, 1));
    p.drawPolyline(line);
}

void DrawZigzag(QPainter& p, QSize s, QColor colour, int teeth)
{
    QPolygon line;
    // Each tooth takes two steps of whole pixels: pattern 5's 18-wide tile with 2 teeth gives step
    // 4, with points at x 0, 4, 8, 12 and 16 alternating between the bottom and top rows.
    const int step = s.width() / (2 * teeth);
    for (int i = 0; i <= 2 * teeth; ++i)
        line << QPoint(std::min(i * step, s.width() - 1), i % 2 == 0 ? s.height() - 1 : 0);
    p.setPen(QPen(colour, 1));
    p.drawPolyline(line);
}

} // namespace

QSize LineTextureSize(int pattern)
{
    // An out-of-range pattern gives an empty size, which PaintLineTexture takes to mean no
    // picture.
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
    // File numbers start at 1: pattern 0 is "Comment/Img_LineTexture1.png".
    return CommentPictureFolder() + QStringLiteral("/Img_LineTexture%1.png").arg(pattern + 1);
}

QImage PaintCommentLabel()
{
    QImage image(16, 16, QImage::Format_RGB32);
    // Everything except the pin stays the red background; with antialiasing off, no pixel blends
    // the pin into it.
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
    // Pixels left unpainted stay black and so turn transparent in the reader; with antialiasing
    // off, no edge mixes a pattern colour with black.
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
        // The wave uses the top h - 3 rows, 7 of the 10, and the rule lies on row 8, below the
        // wave's lowest point.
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
            // Ten points alternate between the outer radius 5.5 and the inner radius 2.3, 36
            // degrees apart, starting straight up around (13, 6).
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
        // The negative amplitude mirrors the red wave, so the two strands cross every half period
        // like a twisted rope.
        DrawWave(p, QSize(w, h), kBlue, -3.5, 2);
        break;
    case 13: // a wide zigzag with a rule below
        // The zigzag takes rows 0 to h - 3 and the rule takes row h - 1, with a blank row between
        // them; for width 59 and 3 teeth, the step is 9.
        DrawZigzag(p, QSize(w, h - 2), kGreen, 3);
        p.fillRect(QRect(0, h - 1, w, 1), kGreen);
        break;
    case 14: { // leaves on a stem
        // The stem is row 6; the first leaf sits above it and the second below it.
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
        // The flowers sit near the vine's crest at x 24 and its trough at x 72, a quarter and
        // three quarters of the way along its single period.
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

// ---- Tool bar and list icons ----

namespace {

QImage BlankIcon()
{
    // Every icon starts as a fully transparent kCommentIconSize square.
    QImage image(kCommentIconSize, kCommentIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A pen held slanting, its tip at tip.
void DrawPen(QPainter& p, QPointF tip, QColor body)
{
    p.save();
    // After the -45 degree turn the pen reaches up and to the right from the tip: the wooden nib
    // triangle fills the first 4 pixels and the coloured body follows.
    p.translate(tip);
    p.rotate(-45);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(body);
    p.drawRect(QRectF(4, -2, 11, 4));
    p.setBrush(QColor(235, 205, 150));
    p.drawPolygon(QPolygonF({ QPointF(0, 0), QPointF(4, -2), QPointF(4, 2) }));
    p.restore();
}

} // namespace

QString CommentToolIconFile(int kind)
{
    // Tool files keep kind's own number: kind 0 is "Comment/Img_tool0.png".
    return CommentPictureFolder() + QStringLiteral("/Img_tool%1.png").arg(kind);
}

QString CommentBarIconFile(TCommentBarIcon icon)
{
    switch (icon) {
    case TCommentBarIcon::OptionsShown:
        return CommentPictureFolder() + QStringLiteral("/Img_options_shown.png");
    case TCommentBarIcon::OptionsHidden:
        return CommentPictureFolder() + QStringLiteral("/Img_options_hidden.png");
    case TCommentBarIcon::Page:
        break;
    }
    // Page, and any value not listed above, gets the page file.
    return CommentPictureFolder() + QStringLiteral("/Img_page.png");
}

QImage PaintCommentToolIcon(int kind)
{
    // An out-of-range kind yields a null image rather than a blank icon.
    if (kind < 0 || kind >= kCommentToolIconCount)
        return {};
    QImage image = BlankIcon();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink(50, 50, 50);
    switch (kind) {
    case 0: { // the plain pointer: no tool
        const QPolygonF arrow({ QPointF(5, 2), QPointF(5, 16), QPointF(8.5, 12.5), QPointF(11, 18),
            QPointF(13, 17), QPointF(10.5, 11.5), QPointF(15, 11.5) });
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::white);
        p.drawPolygon(arrow);
        break;
    }
    case 1: // a straight line and the pen that drew it
        p.setPen(QPen(kRed, 2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(2, 16), QPointF(18, 16));
        DrawPen(p, QPointF(6, 13), kRed);
        break;
    case 2: { // a patterned band
        QPainterPath wave;
        wave.moveTo(1, 15);
        for (int x = 1; x <= 19; ++x)
            wave.lineTo(x, 15 - 2.5 * std::sin(x * M_PI / 4));
        p.setPen(QPen(kPurple, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        // Orange dots at x 5 and 13 alternate with teal dots at x 9 and 17.
        for (int x : { 3, 11 })
            p.drawEllipse(QPointF(x + 2, 6), 2.5, 2.5);
        p.setBrush(kTeal);
        p.drawEllipse(QPointF(9, 6), 2, 2);
        p.drawEllipse(QPointF(17, 6), 2, 2);
        break;
    }
    case 3: // a highlighter stroke over a line of text
        p.fillRect(QRectF(1, 9, 18, 7), QColor(255, 230, 0, 170));
        p.setPen(QPen(ink, 1));
        p.drawLine(QPointF(3, 12.5), QPointF(17, 12.5));
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(255, 210, 0));
        p.drawRect(QRectF(12, 2, 5, 6));
        p.fillRect(QRectF(13, 8, 3, 2), QColor(255, 230, 0));
        break;
    case 4: { // a pencil and its free stroke
        QPainterPath stroke;
        stroke.moveTo(2, 17);
        stroke.cubicTo(5, 11, 8, 19, 12, 14);
        p.setPen(QPen(kBlue, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(stroke);
        DrawPen(p, QPointF(12, 13), QColor(250, 200, 40));
        break;
    }
    case 5: // the marker pin
        p.setPen(QPen(QColor(90, 90, 90), 1.5));
        p.drawLine(QPointF(9, 11), QPointF(4, 18));
        p.setPen(QPen(QColor(120, 80, 0), 1));
        p.setBrush(QColor(255, 214, 0));
        p.drawEllipse(QRectF(7, 2, 10, 10));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 248, 200));
        p.drawEllipse(QRectF(10, 4.5, 3, 3));
        break;
    case 6: { // a callout: box, leader and the point it names
        p.setPen(QPen(kRed, 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(7.5, 2.5, 11, 8), 2, 2);
        p.drawLine(QPointF(7.5, 6.5), QPointF(4, 6.5));
        p.drawLine(QPointF(4, 6.5), QPointF(2.5, 16));
        p.setBrush(kRed);
        p.drawEllipse(QPointF(2.5, 16), 1.5, 1.5);
        p.setPen(QPen(ink, 1));
        p.drawLine(QPointF(10, 5.5), QPointF(16, 5.5));
        p.drawLine(QPointF(13, 5.5), QPointF(13, 9));
        break;
    }
    case 7: // a note with lines of text
        p.setPen(QPen(ink, 1, Qt::DashLine));
        p.setBrush(QColor(255, 255, 225));
        p.drawRect(QRectF(2.5, 3.5, 15, 13));
        p.setPen(QPen(kBlue, 1));
        for (qreal y : { 7.5, 10.5, 13.5 })
            p.drawLine(QPointF(5, y), QPointF(y > 13 ? 11 : 15, y));
        break;
    default:
        break;
    }
    return image;
}

QImage PaintCommentBarIcon(TCommentBarIcon icon)
{
    QImage image = BlankIcon();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink(50, 50, 50);
    // The page icon returns early; both options icons share the code after it.
    if (icon == TCommentBarIcon::Page) {
        const QPolygonF sheet({ QPointF(4.5, 2.5), QPointF(12.5, 2.5), QPointF(16.5, 6.5),
            QPointF(16.5, 17.5), QPointF(4.5, 17.5) });
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::white);
        p.drawPolygon(sheet);
        p.drawPolyline(QPolygonF({ QPointF(12.5, 2.5), QPointF(12.5, 6.5), QPointF(16.5, 6.5) }));
        p.setPen(QPen(QColor(150, 150, 150), 1));
        for (qreal y : { 9.5, 12.5, 15.5 })
            p.drawLine(QPointF(7, y), QPointF(14, y));
        return image;
    }
    // Three style bars and an arrow: towards them to show them, away to hide them.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 110, 110));
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(8, 4 + i * 5, 10, 2 + i * 0.5));
    p.setBrush(icon == TCommentBarIcon::OptionsShown ? kBlue : kGreen);
    // OptionsShown gets a blue arrow pointing left, away from the bars; any other value gets a
    // green arrow pointing right, at them.
    const QPolygonF arrow = icon == TCommentBarIcon::OptionsShown
        ? QPolygonF({ QPointF(6, 5), QPointF(6, 15), QPointF(1, 10) })
        : QPolygonF({ QPointF(1, 5), QPointF(1, 15), QPointF(6, 10) });
    p.drawPolygon(arrow);
    return image;
}
