#pragma once

// Vertical text: characters run top to bottom in columns, columns from right to left. Chinese,
// Japanese and Korean characters stand upright, CJK punctuation takes its vertical form
// (、。，：；！？ brackets, dashes and ellipses), and everything else (Latin letters, digits,
// ASCII punctuation) is turned 90 degrees clockwise. Qt has no vertical text direction.

#include <QFont>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;
class QPaintDevice;

// The vertical presentation form of a character (U+FE10..FE19, U+FE30..FE48), or the
// character itself when it has none.
char32_t VerticalForm(char32_t c);

// Whether a character stands upright in a column (else it is turned clockwise).
bool IsUprightInVerticalText(char32_t c);

struct TVerticalGlyph
{
    QString text; // one character, in its vertical form
    QRectF cell; // where it sits: column width by its advance down the column
    bool upright = true;
    int column = 0; // 0 is the rightmost column
};

struct TVerticalTextLayout
{
    std::vector<TVerticalGlyph> glyphs;
    int columns = 0; // columns used
    qsizetype consumed = 0; // UTF-16 units of the text laid out; the rest did not fit the box
};

struct TVerticalTextOptions
{
    qreal columnStep = 0; // pixels from one column's left to the next; 0: the font's line spacing
    qreal columnWidth = 0; // width of a column's glyph box; 0: the font's line spacing
    qreal uprightAdvance = 0; // pixels down the column per upright character; 0: its own advance
    bool wrap = true; // false: one column, characters past the box bottom are dropped
};

// Lays text out in box: the first column at the box's right edge, a line break (CR LF, CR or
// LF) or a full column starts the next one to the left; columns stop at the box's left edge.
// Metrics come from device (a 96-dpi image when null), so point sizes mean the same on pages.
TVerticalTextLayout LayoutVerticalText(const QString& text, const QFont& font, const QRectF& box,
    const TVerticalTextOptions& options = TVerticalTextOptions(), const QPaintDevice* device = nullptr);

// Draws a layout with the painter's pen colour.
void DrawVerticalText(QPainter& painter, const TVerticalTextLayout& layout, const QFont& font);

// One column at topLeft (the column box's top-left corner) down to maxHeight pixels (0: no
// limit), without wrapping: how a page's vertical line is drawn. Returns the layout drawn.
TVerticalTextLayout DrawVerticalString(QPainter& painter, const QString& text, QPointF topLeft,
    const QFont& font, qreal maxHeight = 0, qreal uprightAdvance = 0);
