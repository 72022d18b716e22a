#pragma once

// The page grid of text books: how many lines of how many GBK bytes fit a page, derived from a
// page-format record by measuring one reference glyph. The maker pages its text with it and the
// reader draws each stored page on the same grid, so both must measure alike (textmeasurer.h).

#include "ansistring.h"
#include "textmeasurer.h"

#include <QtGlobal>

struct TTavioSet;

// The page number stands this many pixels (at zoom 1) above a page's bottom edge; text lines of a
// horizontal page end above it.
inline constexpr int kPageNumberBand = 25;

struct TPageFormatReco
{
    AnsiString FontName; // family name, at most 255 bytes
    quint8 FontSize = 0; // points
    quint8 FontBold = 0; // 0 or 1
    qint32 PageWidth = 0; // pixels
    qint32 PageHeight = 0; // pixels
    quint8 LeftMargin = 0; // the outer margin of a page, pixels
    quint8 TopMargin = 0; // top (and in vertical text also bottom) margin, pixels
    quint8 RightMargin = 0; // the gutter between the pages of a spread; half of it counts per page
    quint8 LineSpacing = 0; // between lines (columns in vertical text), pixels
    quint8 Vertical = 0; // 1: columns top to bottom, right to left
};

struct TLineMetrics
{
    int lines = 0; // lines (columns in vertical text) per page, never negative
    int lineStep = 0; // pixels from one line's top (column's left) to the next
    int glyph = 0; // glyph size in pixels; 0 when nothing was measured
};

struct TCharMetrics
{
    int count = 0; // GBK bytes per line (a Chinese character counts 2), never negative
    float unitWidth = 0; // pixels of one byte's share of a line
};

// Fills pf from the maker's settings and returns its Vertical flag.
bool GetMakerPageFormat(TPageFormatReco& pf, const TTavioSet& settings);
bool GetMakerPageFormat(TPageFormatReco& pf); // from the loaded TavioSet

// The family a page-format font name is measured in: a name containing "微软雅黑" and a name
// that is not installed both become "宋体".
QString PageMetricsFontFamily(const AnsiString& fontName);

// Horizontal text: as many lines as fit with their whole boxes between the top margin and a bottom
// margin of the same depth (at least kPageNumberBand). Vertical text: (avail + step) div step
// columns across the page's width less its margins.
TLineMetrics CalcLinesPerPage(const TextMeasurer& measurer, const TPageFormatReco& pf);
TLineMetrics CalcLinesPerPage(const TPageFormatReco& pf);

TCharMetrics CalcCharsPerLine(const TextMeasurer& measurer, const TPageFormatReco& pf);
TCharMetrics CalcCharsPerLine(const TPageFormatReco& pf);

// The line grid of the fixed reference page (554 pixels of text height) for a font, which fills
// the line-metric columns of books made before those columns existed. Size 14 gives 20 lines
// of step 28 without measuring anything (glyph stays 0).
TLineMetrics CalcFontLineMetrics(
    const TextMeasurer& measurer, const AnsiString& fontName, int size, bool bold);
TLineMetrics CalcFontLineMetrics(const AnsiString& fontName, int size, bool bold);
