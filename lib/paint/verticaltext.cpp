/*
 * Lays text out in vertical columns and paints it. VerticalForm swaps a character for its vertical
 * presentation form by binary search in a sorted table, and IsUprightInVerticalText decides from
 * that mapped form whether the character stands or is turned. LayoutVerticalText walks the text
 * one code point at a time, giving each a cell in columns that run leftward from the box's right
 * edge. DrawVerticalText paints those cells, rotating turned glyphs about their centres, and
 * DrawVerticalString combines layout and drawing for a single column that does not wrap.
 */
#include "verticaltext.h"

#include "fonts.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace {

struct FormPair
{
    char32_t from;
    char32_t to;
};

// Sorted by the first column.
constexpr FormPair kVerticalForms[] = {
    { 0x2013, 0xFE32 }, // – en dash
    { 0x2014, 0xFE31 }, // — em dash
    { 0x2018, 0xFE43 }, // ‘ as 『
    { 0x2019, 0xFE44 }, // ’ as 』
    { 0x201C, 0xFE41 }, // “ as 「
    { 0x201D, 0xFE42 }, // ” as 」
    { 0x2025, 0xFE30 }, // ‥
    { 0x2026, 0xFE19 }, // …
    { 0x3001, 0xFE11 }, // 、
    { 0x3002, 0xFE12 }, // 。
    { 0x3008, 0xFE3F }, // 〈
    { 0x3009, 0xFE40 }, // 〉
    { 0x300A, 0xFE3D }, // 《
    { 0x300B, 0xFE3E }, // 》
    { 0x300C, 0xFE41 }, // 「
    { 0x300D, 0xFE42 }, // 」
    { 0x300E, 0xFE43 }, // 『
    { 0x300F, 0xFE44 }, // 』
    { 0x3010, 0xFE3B }, // 【
    { 0x3011, 0xFE3C }, // 】
    { 0x3014, 0xFE39 }, // 〔
    { 0x3015, 0xFE3A }, // 〕
    { 0x3016, 0xFE17 }, // 〖
    { 0x3017, 0xFE18 }, // 〗
    { 0xFE4F, 0xFE34 }, // ﹏ wavy low line
    { 0xFF01, 0xFE15 }, // ！
    { 0xFF08, 0xFE35 }, // （
    { 0xFF09, 0xFE36 }, // ）
    { 0xFF0C, 0xFE10 }, // ，
    { 0xFF1A, 0xFE13 }, // ：
    { 0xFF1B, 0xFE14 }, // ；
    { 0xFF1F, 0xFE16 }, // ？
    { 0xFF3B, 0xFE47 }, // ［
    { 0xFF3D, 0xFE48 }, // ］
    { 0xFF3F, 0xFE33 }, // ＿
    { 0xFF5B, 0xFE37 }, // ｛
    { 0xFF5D, 0xFE38 }, // ｝
    { 0xFF5E, 0xFE34 }, // ～ drawn as the vertical wavy line
};

// Only CR and LF break; any other separator is laid out as an ordinary turned character.
bool IsLineBreak(char32_t c)
{
    return c == U'\r' || c == U'\n';
}

} // namespace

char32_t VerticalForm(char32_t c)
{
    const auto* end = std::end(kVerticalForms);
    // lower_bound needs the table sorted by from. A character not in the table maps to itself:
    // 0x3002 gives 0xFE12, and 'A' gives 'A'.
    const auto* found = std::lower_bound(std::begin(kVerticalForms), end, c,
        [](const FormPair& pair, char32_t value) { return pair.from < value; });
    return found != end && found->from == c ? found->to : c;
}

bool IsUprightInVerticalText(char32_t c)
{
    // The ranges are tested on the mapped form, so the en dash 0x2013, which is in none of them,
    // stands upright as 0xFE32.
    c = VerticalForm(c);
    return (c >= 0x1100 && c <= 0x11FF) // Hangul Jamo
        || (c >= 0x2E80 && c <= 0x2FFF) // CJK radicals, ideographic description
        || (c >= 0x3000 && c <= 0x303F) // CJK symbols and punctuation
        || (c >= 0x3040 && c <= 0x33FF) // kana, bopomofo, compatibility, enclosed
        || (c >= 0x3400 && c <= 0x4DBF) // extension A
        || (c >= 0x4E00 && c <= 0x9FFF) // unified ideographs
        || (c >= 0xA960 && c <= 0xA97F) // Hangul Jamo extended A
        || (c >= 0xAC00 && c <= 0xD7FF) // Hangul syllables
        || (c >= 0xF900 && c <= 0xFAFF) // compatibility ideographs
        || (c >= 0xFE10 && c <= 0xFE1F) // vertical forms
        || (c >= 0xFE30 && c <= 0xFE4F) // compatibility forms
        || (c >= 0xFF01 && c <= 0xFF60) // full-width forms
        || (c >= 0xFFE0 && c <= 0xFFE6) // full-width signs
        || (c >= 0x20000 && c <= 0x3FFFF) // supplementary ideographs
        || c == 0x00B7 || c == 0x2022; // middle dots
}

TVerticalTextLayout LayoutVerticalText(const QString& text, const QFont& font, const QRectF& box,
    const TVerticalTextOptions& options, const QPaintDevice* device)
{
    TVerticalTextLayout layout;
    const QFontMetricsF metrics(font, device != nullptr ? device : &PageMetricsDevice());
    // Columns default to one line spacing apart and one line spacing wide, so default columns
    // touch.
    const qreal step = options.columnStep > 0 ? options.columnStep : metrics.lineSpacing();
    const qreal columnWidth = options.columnWidth > 0 ? options.columnWidth : metrics.lineSpacing();
    // A box with no area, or a step that is not positive, lays out nothing and reports 0 consumed.
    if (step <= 0 || box.width() <= 0 || box.height() <= 0)
        return layout;

    int column = 0;
    qreal y = box.top();
    bool columnStarted = false;
    // Column k's left edge is the right edge minus the width minus k steps: with box right 200,
    // width 20 and step 30, column 1 starts at 150.
    const auto columnLeft = [&](int k) { return box.right() - columnWidth - k * step; };
    // Column 0 is always allowed, even in a box narrower than one column. Later columns must not
    // start left of the box, with 0.001 of slack for rounding.
    const auto columnFits = [&](int k) { return k == 0 || columnLeft(k) >= box.left() - 0.001; };

    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = i;
        char32_t c = text.at(i).unicode();
        qsizetype length = 1;
        // A lone surrogate is taken as a single unit.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        if (IsLineBreak(c)) {
            // CR LF is consumed as one break.
            i += (c == U'\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ? 2 : 1;
            // Without wrap, a break ends the layout and is not counted in consumed.
            if (!options.wrap)
                break;
            ++column;
            y = box.top();
            columnStarted = false;
            // A break that would open a column past the left edge stops the layout, leaving
            // consumed before the break.
            if (!columnFits(column))
                break;
            // Otherwise the break counts as laid out, although it makes no glyph.
            layout.consumed = i;
            continue;
        }
        const char32_t shown = VerticalForm(c);
        const QString glyphText = QString::fromUcs4(&shown, 1);
        const bool upright = IsUprightInVerticalText(c);
        // Measured on the shown form. For a turned glyph, the horizontal advance becomes its
        // length down the column.
        qreal advance = metrics.horizontalAdvance(glyphText);
        // uprightAdvance overrides only upright glyphs, so turned Latin keeps its own width.
        if (upright && options.uprightAdvance > 0)
            advance = options.uprightAdvance;
        if (advance <= 0)
            advance = 0;
        // A glyph that would pass the bottom moves to the next column, but only once the current
        // column holds a glyph, so a glyph taller than the box is still placed. With advance 16 in
        // a 50-pixel box, 3 × 16 = 48 fits and the fourth glyph wraps.
        if (columnStarted && y + advance > box.bottom() + 0.001) {
            if (!options.wrap)
                break;
            ++column;
            y = box.top();
            if (!columnFits(column))
                break;
        }
        // Without wrap, even a column's first glyph is dropped if it overflows.
        if (!columnStarted && y + advance > box.bottom() + 0.001 && !options.wrap)
            break;
        TVerticalGlyph glyph;
        glyph.text = glyphText;
        glyph.cell = QRectF(columnLeft(column), y, columnWidth, advance);
        glyph.upright = upright;
        glyph.column = column;
        layout.glyphs.push_back(glyph);
        // Counted from placed glyphs, so breaks at the end that open empty columns do not raise
        // it.
        layout.columns = column + 1;
        columnStarted = true;
        y += advance;
        // Moves past the whole code point, one or two UTF-16 units.
        i = start + length;
        layout.consumed = i;
    }
    return layout;
}

void DrawVerticalText(QPainter& painter, const TVerticalTextLayout& layout, const QFont& font)
{
    // The save and restore keep the font and transforms set here from leaking into the caller's
    // painter.
    painter.save();
    painter.setFont(font);
    for (const TVerticalGlyph& glyph : layout.glyphs) {
        // An upright glyph is centred in its cell as is.
        if (glyph.upright) {
            painter.drawText(glyph.cell, Qt::AlignCenter, glyph.text);
            continue;
        }
        // Turned clockwise: the glyph's baseline runs down the column.
        painter.save();
        painter.translate(glyph.cell.center());
        // With y pointing down, +90 degrees turns the glyph clockwise.
        painter.rotate(90);
        // Width and height swap in the rotated frame: a cell 20 wide and 16 tall becomes a 16 by
        // 20 rect at (-8, -10), centred on the origin.
        const QRectF turned(
            -glyph.cell.height() / 2, -glyph.cell.width() / 2, glyph.cell.height(), glyph.cell.width());
        painter.drawText(turned, Qt::AlignCenter, glyph.text);
        painter.restore();
    }
    painter.restore();
}

TVerticalTextLayout DrawVerticalString(QPainter& painter, const QString& text, QPointF topLeft,
    const QFont& font, qreal maxHeight, qreal uprightAdvance)
{
    const QFontMetricsF metrics(font, painter.device());
    // A quarter of the largest qreal stands for no limit and leaves room to add topLeft's y
    // without overflow.
    const qreal height = maxHeight > 0 ? maxHeight : std::numeric_limits<qreal>::max() / 4;
    TVerticalTextOptions options;
    options.wrap = false;
    options.uprightAdvance = uprightAdvance;
    const TVerticalTextLayout layout = LayoutVerticalText(
        text, font, QRectF(topLeft, QSizeF(metrics.lineSpacing(), height)), options, painter.device());
    DrawVerticalText(painter, layout, font);
    return layout;
}
