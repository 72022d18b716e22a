#pragma once

// The steps that bring a book of an older layout to the current schema, as one table: the reader
// runs them, each in one transaction, and the tests run the same statements on a book of the
// oldest layout.

#include <QByteArray>

#include <vector>

enum class BookUpgradeStep {
    SingleCoordinates, // coordinates as Single: the first books stored whole numbers
    LineMetrics, // FontAntialias … PageCharcount, PicShowStyle, PicShowTurn
    VertAlign, // vertical text and the turning direction
    Media, // background music: runs with CreateMediasTable in the same transaction
    PageNumberType, // Pagenumbertype, IndexFeatureLineNum
};

inline constexpr BookUpgradeStep kBookUpgradeSteps[]
    = { BookUpgradeStep::SingleCoordinates, BookUpgradeStep::LineMetrics, BookUpgradeStep::VertAlign,
          BookUpgradeStep::Media, BookUpgradeStep::PageNumberType };

// What the statements of a step carry: the line metrics computed from the book's font and page
// (each clamped to 0 .. 32767, the range of a short), and whether the book's music starts by itself.
struct BookUpgradeValues
{
    int lineHeight = 0;
    int lineCount = 0;
    int charCount = 0;
    bool autoplayMedia = false;
};

// The statements of one step, in order.
std::vector<QByteArray> BookUpgradeStatements(BookUpgradeStep step, const BookUpgradeValues& values = {});
