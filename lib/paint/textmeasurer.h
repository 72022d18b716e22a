#pragma once

// The one text measurer. Every measurement that decides a page grid or a layout box (page
// metrics, the renderer's grid, the editor's margin, the website bar) goes through it, so that
// the maker and the reader agree on every machine that has the same fonts.

#include <QFont>
#include <QSizeF>
#include <QString>

// Pixels per inch of every measured surface: page images are pinned to 96 dpi.
constexpr qreal kMeasureDpi = 96.0;

class TextMeasurer
{
public:
    virtual ~TextMeasurer() = default;

    // The layout box of text drawn in family (any name FontExists accepts, resolved through the
    // alias table) at pointSize points on a 96-dpi surface, in pixels, as the page layout
    // defines it: the sum of the characters' advances (no kerning; trailing blanks of a line
    // not counted) plus a sixth of the em on each side, by the font's line spacing per line.
    // Line breaks (CR LF, CR, LF) start new lines; an empty text measures 0 x 0.
    virtual QSizeF MeasureString(
        const QString& text, const QString& family, qreal pointSize, bool bold) const = 0;

    // Whether the family counts as a Chinese font (by its writing systems).
    virtual bool IsChineseFont(const QString& family) const;

    QSizeF MeasureString(const QString& text, const QFont& font) const
    {
        return MeasureString(text, font.family(), font.pointSizeF(), font.bold());
    }
};

// The measurer on the installed fonts. It reads advances and line spacing from the font's own
// tables in design units and scales them to the 96-dpi pixel size exactly, so neither the
// screen, QT_SCALE_FACTOR, fontconfig hinting nor Qt's rounding of pixel sizes moves a result.
// A character the font lacks is measured in the stand-in of "宋体". GUI thread only (Qt fonts).
class QtTextMeasurer : public TextMeasurer
{
public:
    QSizeF MeasureString(
        const QString& text, const QString& family, qreal pointSize, bool bold) const override;
    using TextMeasurer::MeasureString;
};

// The measurer the programs use (a QtTextMeasurer unless a test installed another).
const TextMeasurer& DefaultTextMeasurer();

// Makes measurer the default until the returned guard's scope ends (tests only).
class ScopedDefaultTextMeasurer
{
public:
    explicit ScopedDefaultTextMeasurer(const TextMeasurer& measurer);
    ~ScopedDefaultTextMeasurer();
    ScopedDefaultTextMeasurer(const ScopedDefaultTextMeasurer&) = delete;
    ScopedDefaultTextMeasurer& operator=(const ScopedDefaultTextMeasurer&) = delete;

private:
    const TextMeasurer* m_previous;
};
