/*
 * Draws each annotation kind into a page image with a QPainter, and moves the pixels an annotation
 * covers into and out of the copy it keeps. PaintCommentOnto sets the render hints and picks the
 * kind's routine; TCommentControl::Paint and the list-wide PaintCommentsOnto both go through it.
 * Paint calls SaveBackground first, so the copy holds the page as it was before drawing. Erase
 * writes that copy back and drops it, so each copy is used once.
 */
#include "commentpaint.h"

#include "fonts.h"
#include "graphics.h"
#include "rounding.h"
#include "textmeasurer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextOption>

#include <algorithm>

namespace {

// The callout box's corner argument: a visible radius of half of it, not scaled by the zoom.
constexpr int kCalloutCornerRadius = 10;
// The callout's text starts this far inside its box; a fitted box leaves as much after it.
constexpr int kCalloutTextInset = 2;

// Resolves the family through GetExistingFontName and clamps the size to 1..200 points before
// building the font, so an odd size from a book never reaches the font engine.
QFont CommentTextFont(const TCommentFont& font)
{
    const QString family = GetExistingFontName(FromAnsi(font.name));
    return MakePageFont(family, std::clamp(font.size, 1, 200), false);
}

QString DrawnText(const AnsiString& text)
{
    // Takes at most twice the limit from the stored text before converting it, so a huge text is
    // never converted whole, then keeps at most kMaxDrawnTextChars characters.
    return FromAnsi(text.left(2 * kMaxDrawnTextChars)).left(kMaxDrawnTextChars);
}

void DrawWrappedText(QPainter& p, const QRectF& box, const QString& text, const TCommentFont& font)
{
    // An empty text or a box without area draws nothing. Otherwise the text wraps at words, or
    // anywhere for a word wider than the box, and is clipped to the box; save and restore stop the
    // clip, font and pen reaching the caller.
    if (text.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return;
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    p.setFont(CommentTextFont(font));
    p.setPen(QColor::fromRgba(font.color));
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    p.drawText(box, text, option);
    p.restore();
}

void PaintLine(QPainter& p, const TCommentControl& c)
{
    p.setPen(CommentPen(c.Style().Pen()));
    // A single horizontal stroke at Top, whatever the height: a 100-pixel line at (20, 40) runs
    // from (20, 40) to (120, 40).
    p.drawLine(QPointF(c.Left(), c.Top()), QPointF(c.Left() + c.Width(), c.Top()));
}

void PaintTextureLine(QPainter& p, const TCommentControl& c, int imageWidth)
{
    const QImage& tile = c.Texture();
    if (tile.isNull() || tile.width() <= 0)
        return;
    const int tileWidth = tile.width();
    // Only whole tiles are drawn: a width of 50 with a 16-pixel tile draws 3 tiles and leaves 2
    // pixels empty. Each tile is cut to the control's height.
    const int count = c.Width() / tileWidth;
    const QRect source(0, 0, tileWidth, std::max(0, c.Height()));
    for (int i = 0; i < count; ++i) {
        const int x = c.Left() + i * tileWidth;
        // Tiles past the bitmap's right edge draw nothing; a huge width from a book must not
        // cost millions of calls.
        if (x >= imageWidth)
            break;
        p.drawImage(QPoint(x, c.Top()), tile, source);
    }
}

void PaintRectangleKind(QPainter& p, const TCommentControl& c)
{
    const QRect r = c.InnerRect();
    // The fill colour carries the alpha byte derived from Alpha, so the painter blends it over the
    // page; the highlighter at 30 % lets the text show through.
    p.fillRect(r, QColor::fromRgba(c.Style().Color()));
    if (c.Style().Border()) {
        p.setPen(CommentPen(c.Style().Pen()));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height()));
    }
}

void PaintPencil(QPainter& p, const TCommentControl& c)
{
    const std::vector<QPoint>& points = c.Points();
    p.setPen(CommentPen(c.Style().Pen()));
    // Walks back from the last point, one segment per pair of neighbours: three points draw 2 to 1
    // and 1 to 0, and fewer than two points draw nothing.
    for (size_t i = points.size(); i-- > 1;)
        p.drawLine(QPointF(points[i]), QPointF(points[i - 1]));
}

void PaintLabel(QPainter& p, const TCommentControl& c)
{
    if (c.Picture().isNull())
        return;
    // Stretched to the inner rectangle, unfiltered because PaintCommentOnto turns
    // SmoothPixmapTransform off.
    p.drawImage(c.InnerRect(), c.Picture());
}

void PaintCallout(QPainter& p, const TCommentControl& c)
{
    const QPen pen = CommentPen(c.Style().Pen(), true);
    const QPointF joint(c.CoPoint());
    p.setPen(pen);
    p.drawLine(joint, QPointF(c.Anchor()));
    p.drawLine(joint, QPointF(c.CoPoint().x() + c.CalloutStub(), c.CoPoint().y()));

    const int x0 = c.CoPoint().x() + c.CalloutStub();
    // The box starts where the stub ends and is centred on CoPoint: with CoPoint (100, 60), stub
    // 10 and RectHeight 18, its top-left is (110, 51).
    const int y0 = c.CoPoint().y() - c.RectHeight() / 2;
    QPainterPath box;
    AddRoundRectPath(
        box, QPoint(x0, y0), kCalloutCornerRadius, QPoint(x0 + c.RectWidth(), y0 + c.RectHeight()));
    p.fillPath(box, QColor::fromRgba(c.Style().Color()));
    if (c.Style().Border())
        p.strokePath(box, pen);

    // Only the first line is drawn, so a text that starts with a line break leaves the box empty.
    const QString line = FirstTextLine(DrawnText(c.Comment().Context()));
    if (line.isEmpty())
        return;
    const TCommentFont& font = c.Style().Font();
    const QFont qfont = CommentTextFont(font);
    const qreal h = DefaultTextMeasurer().MeasureString(line, qfont).height();
    // Centred on CoPoint and moved down one pixel: a measured height of 14 puts the top at
    // CoPoint.y - 7 + 1.
    const QRectF layout(x0 + kCalloutTextInset, c.CoPoint().y() - RoundHalfEven(h / 2) + 1, c.RectWidth(), h);
    DrawWrappedText(p, layout, line, font);
}

void PaintMemo(QPainter& p, const TCommentControl& c)
{
    // Filled and bordered like a highlight, then the text wraps inside the inner rectangle on top
    // of the fill.
    PaintRectangleKind(p, c);
    DrawWrappedText(p, QRectF(c.InnerRect()), DrawnText(c.Comment().Context()), c.Style().Font());
}

} // namespace

QPen CommentPen(const TCommentPenStyle& style, bool roundJoins)
{
    QPen pen(QColor::fromRgba(style.color));
    // A negative width becomes 0, which Qt draws as a one-pixel cosmetic pen.
    pen.setWidthF(std::max(0.0, style.width));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(roundJoins ? Qt::RoundJoin : Qt::MiterJoin);
    switch (style.dashStyle) {
    // Qt measures custom dash patterns in pen widths, so {3, 1} with a 2-pixel pen draws 6-pixel
    // dashes with 2-pixel gaps.
    case 1:
        pen.setDashPattern({ 3, 1 });
        break;
    case 2:
        pen.setDashPattern({ 1, 1 });
        break;
    case 3:
        pen.setDashPattern({ 3, 1, 1, 1 });
        break;
    case 4:
        pen.setDashPattern({ 3, 1, 1, 1, 1, 1 });
        break;
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    return pen;
}

QString FirstTextLine(const QString& text)
{
    // Cuts at the first CR or LF; a text without either comes back whole.
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return end < 0 ? text : text.left(end);
}

qreal CalloutTextBoxWidth(const QString& text, const TCommentFont& font)
{
    if (text.isEmpty())
        return 0;
    // The advances of the font as the painter lays it out: its pixel size is whole, so at 8 points
    // a Chinese character is 11 pixels wide where the design metrics say 10.67.
    const QFontMetricsF metrics(CommentTextFont(font), &PageMetricsDevice());
    qreal widest = 0;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n"))))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest + 2 * kCalloutTextInset;
}

void PaintCommentOnto(const TCommentControl& c, QImage& image)
{
    // A null image, or a kind outside 1..7, returns before a painter is opened, so picture and
    // music annotations leave the image untouched.
    if (image.isNull() || !IsDrawableCommentKind(c.Kind()))
        return;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, c.Smooth());
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    switch (c.Kind()) {
    case ckLine:
        PaintLine(p, c);
        break;
    case ckTextureLine:
        PaintTextureLine(p, c, image.width());
        break;
    case ckHighlight:
        PaintRectangleKind(p, c);
        break;
    case ckPencil:
        PaintPencil(p, c);
        break;
    case ckLabel:
        PaintLabel(p, c);
        break;
    case ckSingleText:
        PaintCallout(p, c);
        break;
    case ckMemo:
        PaintMemo(p, c);
        break;
    default:
        break;
    }
}

void PaintCommentsOnto(const TCommentControls& controls, QImage& image)
{
    // Runs from the last index down to 0, so the front control is drawn last and ends up on top.
    for (int i = controls.Count() - 1; i >= 0; --i)
        PaintCommentOnto(*controls.At(i), image);
}

// ---- TCommentControl's drawing ----

void TCommentControl::SaveBackground()
{
    // Cleared first, so a control with no bitmap, or with bounds outside it, leaves Erase nothing
    // to put back.
    m_savedBackground = QImage();
    m_savedRect = QRect();
    if (!m_pageBitmap || m_pageBitmap->isNull())
        return;
    const QRect area = m_bounds.intersected(m_pageBitmap->rect());
    if (area.isEmpty())
        return;
    m_savedBackground = m_pageBitmap->copy(area);
    m_savedRect = area;
}

void TCommentControl::Paint()
{
    // Taken before drawing. If Paint runs twice with no Erase between, the second copy already
    // holds the first drawing.
    SaveBackground();
    if (m_pageBitmap)
        PaintCommentOnto(*this, *m_pageBitmap);
}

void TCommentControl::Erase()
{
    if (!m_pageBitmap || m_savedBackground.isNull())
        return;
    {
        QPainter p(m_pageBitmap);
        // Source mode replaces the pixels, alpha included. Blending the copy over the drawing
        // would leave a translucent annotation visible.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(m_savedRect.topLeft(), m_savedBackground);
    }
    // Putting the same pixels back a second time, after others were drawn over them, would wipe
    // those others.
    m_savedBackground = QImage();
    m_savedRect = QRect();
}

void TCommentControl::DrawSelectionHandles(QPainter& p) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPen black(QColor(0, 0, 0), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Handles sit on the corners of the inner rectangle, at its exclusive right and bottom edges;
    // a line gets handles only at its two ends.
    std::vector<QPoint> corners = { QPoint(m_left, m_top), QPoint(m_left + m_width, m_top) };
    if (m_kind == ckLine) {
        p.setPen(black);
        p.drawLine(QPointF(m_left, m_top), QPointF(m_left + m_width, m_top));
    } else {
        p.fillRect(InnerRect(), QColor(0, 0, 0, 20));
        p.setPen(black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(m_left, m_top, m_width, m_height));
        corners.push_back(QPoint(m_left, m_top + m_height));
        corners.push_back(QPoint(m_left + m_width, m_top + m_height));
    }
    p.setBrush(QColor(255, 255, 255));
    for (const QPoint corner : corners)
        p.drawRect(QRectF(corner.x() - 2, corner.y() - 2, 4, 4));
    p.restore();
}
