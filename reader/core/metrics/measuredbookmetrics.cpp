/*
 * Adapts BookMetrics to the text measurer's calculations: each call takes the measurer given at
 * construction or else the default one, converts the book's page format into a TPageFormatReco,
 * runs the matching Calc function and copies its result into the interface's grid types. Font
 * names go straight to GetExistingFontName.
 */
#include "measuredbookmetrics.h"

#include "fonts.h"
#include "pagemetrics.h"
#include "textmeasurer.h"

namespace {

TPageFormatReco ToPageFormat(const TBookPageFormat& format)
{
    TPageFormatReco pf;
    pf.FontName = format.FontName;
    pf.FontSize = format.FontSize;
    // The two flags are stored as 1 or 0.
    pf.FontBold = format.Bold ? 1 : 0;
    pf.PageWidth = format.PageWidth;
    pf.PageHeight = format.PageHeight;
    pf.LeftMargin = format.LeftMargin;
    pf.TopMargin = format.TopMargin;
    pf.RightMargin = format.RightMargin;
    pf.LineSpacing = format.LineSpacing;
    pf.Vertical = format.Vertical ? 1 : 0;
    return pf;
}

TBookLineGrid ToLineGrid(const TLineMetrics& metrics)
{
    // Brace initialisation fills TBookLineGrid in member order, so this relies on its members
    // being declared as lines, lineStep, glyph.
    return { metrics.lines, metrics.lineStep, metrics.glyph };
}

} // namespace

MeasuredBookMetrics::MeasuredBookMetrics(const TextMeasurer* measurer)
    : m_measurer(measurer)
{
}

const TextMeasurer& MeasuredBookMetrics::measurer() const
{
    return m_measurer ? *m_measurer : DefaultTextMeasurer();
}

AnsiString MeasuredBookMetrics::ExistingFontName(const AnsiString& fontName) const
{
    return GetExistingFontName(fontName);
}

TBookLineGrid MeasuredBookMetrics::FontLineMetrics(const AnsiString& fontName, int size, bool bold) const
{
    return ToLineGrid(CalcFontLineMetrics(measurer(), fontName, size, bold));
}

TBookLineGrid MeasuredBookMetrics::LinesPerPage(const TBookPageFormat& format) const
{
    return ToLineGrid(CalcLinesPerPage(measurer(), ToPageFormat(format)));
}

TBookCharGrid MeasuredBookMetrics::CharsPerLine(const TBookPageFormat& format) const
{
    const TCharMetrics metrics = CalcCharsPerLine(measurer(), ToPageFormat(format));
    return { metrics.count, metrics.unitWidth };
}
