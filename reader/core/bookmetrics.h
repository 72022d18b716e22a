#pragma once

#include "ansistring.h"

#include <QtGlobal>

// The page grid of a text book as the reader needs it, without a font engine: the core asks a
// BookMetrics, and the program hands in the one built on the shared text measurer
// (metrics/measuredbookmetrics.h), so that reader and maker measure alike.

// A page format as the page metrics take it; byte fields wrap like the stored byte casts.
struct TBookPageFormat
{
    AnsiString FontName; // GBK family name
    quint8 FontSize = 0; // points
    bool Bold = false;
    qint32 PageWidth = 0; // pixels, gutter share included
    qint32 PageHeight = 0; // pixels
    quint8 LeftMargin = 0; // pixels
    quint8 TopMargin = 0; // pixels
    quint8 RightMargin = 0; // the gutter, pixels
    quint8 LineSpacing = 0; // pixels
    bool Vertical = false;
};

struct TBookLineGrid
{
    int lines = 0; // lines (columns) per page
    int lineStep = 0; // pixels from one line to the next
    int glyph = 0; // glyph height in pixels
};

struct TBookCharGrid
{
    int count = 0; // GBK bytes per line
    float unitWidth = 0; // pixels per byte of a line
};

class BookMetrics
{
public:
    virtual ~BookMetrics() = default;
    // The name itself when the font is installed, else "宋体".
    virtual AnsiString ExistingFontName(const AnsiString& fontName) const = 0;
    // The grid of the fixed reference page for a font (books made before the line columns).
    virtual TBookLineGrid FontLineMetrics(const AnsiString& fontName, int size, bool bold) const = 0;
    virtual TBookLineGrid LinesPerPage(const TBookPageFormat& format) const = 0;
    virtual TBookCharGrid CharsPerLine(const TBookPageFormat& format) const = 0;
};
