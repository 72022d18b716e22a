#pragma once

#include "bookmetrics.h"

class TextMeasurer;

// BookMetrics on the shared text measurer and font aliases of lib/paint. GUI thread only.
class MeasuredBookMetrics : public BookMetrics
{
public:
    // nullptr: the default measurer at the time of each call (tests may swap it).
    explicit MeasuredBookMetrics(const TextMeasurer* measurer = nullptr);

    AnsiString ExistingFontName(const AnsiString& fontName) const override;
    TBookLineGrid FontLineMetrics(const AnsiString& fontName, int size, bool bold) const override;
    TBookLineGrid LinesPerPage(const TBookPageFormat& format) const override;
    TBookCharGrid CharsPerLine(const TBookPageFormat& format) const override;

private:
    const TextMeasurer& measurer() const;
    const TextMeasurer* m_measurer;
};
