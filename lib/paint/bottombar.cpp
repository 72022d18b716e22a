/*
 * Paints the bottom tool bar pictures: the bar for a theme, the built-in bar from the first theme,
 * and one line glyph per button. Each call creates and returns a fresh image. The theme list is
 * built anew on every call, so callers share no state.
 */
#include "bottombar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QList<TBottombarTheme> BottombarThemes()
{
    // Each theme names its file and gives the face's top and bottom gradient colours and the rim
    // colour.
    return {
        { QStringLiteral("Tavio.png"), QColor(92, 74, 56), QColor(34, 26, 20), QColor(196, 164, 112) },
        { QStringLiteral("Blue.png"), QColor(58, 88, 132), QColor(18, 30, 52), QColor(150, 186, 230) },
        { QStringLiteral("Green.png"), QColor(60, 104, 72), QColor(20, 40, 26), QColor(160, 210, 160) },
    };
}

QImage PaintBottombar(const TBottombarTheme& theme)
{
    QImage bar(kBottomBarWidth, kBottomBarHeight, QImage::Format_ARGB32_Premultiplied);
    bar.fill(Qt::transparent);
    QPainter painter(&bar);
    painter.setRenderHint(QPainter::Antialiasing);
    // The visible face starts 10 pixels down, so the buttons at +17 sit inside it; the lower part
    // is what stays seen when the bar hides 58 pixels under the panel's bottom.
    const QRectF face(1.5, 10.5, kBottomBarWidth - 3, kBottomBarHeight - 12);
    QPainterPath path;
    // The face is inset by 1.5 so the 2-pixel rim, centred on the path, stays inside the image.
    path.addRoundedRect(face, 12, 12);
    QLinearGradient fill(face.topLeft(), face.bottomLeft());
    QColor top = theme.top;
    // Alpha 235 leaves the face slightly see-through over whatever lies behind the bar.
    top.setAlpha(235);
    QColor bottom = theme.bottom;
    bottom.setAlpha(235);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    painter.fillPath(path, fill);
    painter.setPen(QPen(theme.rim, 2));
    painter.drawPath(path);
    // A soft highlight along the upper half.
    QLinearGradient gloss(face.topLeft(), QPointF(face.left(), face.top() + face.height() / 2));
    gloss.setColorAt(0, QColor(255, 255, 255, 70));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    QPainterPath upper;
    // The gloss covers a little under the upper half of the face. It is inset by 3 pixels and uses
    // a smaller corner radius so it stays inside the rim.
    upper.addRoundedRect(face.adjusted(3, 3, -3, -face.height() / 2), 9, 9);
    painter.fillPath(upper, gloss);
    return bar;
}

QImage BuiltInBottombar()
{
    // Uses the first theme, the same one written as the default file.
    return PaintBottombar(BottombarThemes().first());
}

QImage PaintBottombarGlyph(int k, QColor colour)
{
    const int s = kBottomBarGlyphSize;
    QImage glyph(s, s, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing);
    // Every glyph is a 2-pixel, round-capped outline in colour on a transparent 24-pixel square,
    // with no fill.
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // k from 0 to 7 picks its picture; 8 and every other value draw the gear.
    switch (k) {
    case 0: // forum: a speech bubble
        p.drawRoundedRect(QRectF(3, 4, 18, 12), 4, 4);
        p.drawLine(QPointF(8, 16), QPointF(6, 21));
        break;
    case 1: // bookshelf: three spines on a shelf
        p.drawRect(QRectF(4, 5, 4, 14));
        p.drawRect(QRectF(10, 7, 4, 12));
        p.drawLine(QPointF(16, 8), QPointF(20, 19));
        p.drawLine(QPointF(2, 21), QPointF(22, 21));
        break;
    case 2: // search: a magnifier
        p.drawEllipse(QRectF(4, 4, 11, 11));
        p.drawLine(QPointF(14, 14), QPointF(20, 20));
        break;
    case 3: // contents: lines
        for (int i = 0; i < 4; ++i) {
            p.drawPoint(QPointF(5, 6 + 4 * i));
            p.drawLine(QPointF(9, 6 + 4 * i), QPointF(20, 6 + 4 * i));
        }
        break;
    case 4: // page: an open book
        p.drawLine(QPointF(12, 6), QPointF(12, 19));
        // Both pages share the spine from (12, 6) to (12, 19) and rise to y 4 at their outer edge.
        p.drawPolyline(QPolygonF({ QPointF(12, 6), QPointF(3, 4), QPointF(3, 17), QPointF(12, 19) }));
        p.drawPolyline(QPolygonF({ QPointF(12, 6), QPointF(21, 4), QPointF(21, 17), QPointF(12, 19) }));
        break;
    case 5: // bookmark: a ribbon
        p.drawPolygon(
            QPolygonF({ QPointF(7, 3), QPointF(17, 3), QPointF(17, 21), QPointF(12, 16), QPointF(7, 21) }));
        break;
    case 6: // speech: a mouth with sound waves
        p.drawEllipse(QRectF(3, 8, 7, 8));
        // Angles are in sixteenths of a degree: each arc spans 120 degrees starting at -60, a
        // right-facing curve, and the second, larger arc lies outside the first.
        p.drawArc(QRectF(8, 6, 8, 12), -60 * 16, 120 * 16);
        p.drawArc(QRectF(8, 3, 13, 18), -60 * 16, 120 * 16);
        break;
    case 7: // music: a note
        p.drawEllipse(QRectF(4, 15, 6, 5));
        p.drawLine(QPointF(10, 17), QPointF(10, 4));
        p.drawLine(QPointF(10, 4), QPointF(19, 7));
        break;
    default: // settings: a gear
        p.drawEllipse(QRectF(7, 7, 10, 10));
        // Eight teeth 45 degrees apart, each a stroke from radius 6 to 9 about the centre (12,
        // 12), just outside the radius-5 ring.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(12, 12);
            p.rotate(45.0 * i);
            p.drawLine(QPointF(0, 6), QPointF(0, 9));
            p.restore();
        }
        break;
    }
    return glyph;
}
