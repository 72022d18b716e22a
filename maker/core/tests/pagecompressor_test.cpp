#include "bookformat.h"
#include "pagecompressor.h"

#include <gtest/gtest.h>

namespace {

QList<AnsiString> Rows(int count)
{
    QList<AnsiString> rows;
    for (int r = 0; r < count; ++r)
        rows.append(AnsiString("page ") + AnsiString::number(r) + AnsiString(r % 50, 'x'));
    return rows;
}

} // namespace

TEST(PageCompressor, GivesEveryRowInOrderWhateverTheWorkersAndTheWindow)
{
    struct Case
    {
        int rows, workers, inFlight;
    };
    const Case cases[] = {
        { 0, 0, 0 }, // no rows: the first take is empty at once
        { 1, 4, 0 },
        { 15, 1, 1 }, // one run in flight, one worker
        { 17, 3, 16 }, // a run and one row more
        { 1000, 8, 32 }, // far more rows than the window
        { 1000, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.rows << " rows, " << c.workers << " workers, window " << c.inFlight);
        const QList<AnsiString> rows = Rows(c.rows);
        TPageCompressor compressor(rows, c.workers, c.inFlight);
        for (int r = 0; r < c.rows; ++r) {
            const QByteArray content = compressor.takeNext();
            EXPECT_EQ(content, EncodeTextPage(rows[r], true)) << r;
            AnsiString text;
            ASSERT_TRUE(DecodeTextPage(content, true, text));
            EXPECT_EQ(text, rows[r]);
        }
        EXPECT_TRUE(compressor.takeNext().isEmpty());
    }
}

TEST(PageCompressor, StopsWhenTheWriterGivesUpHalfway)
{
    // A failed insert leaves rows untaken: the workers wait on a full window and must still end.
    for (int taken : { 0, 1, 40 }) {
        TPageCompressor compressor(Rows(5000), 4, 32);
        for (int r = 0; r < taken; ++r)
            compressor.takeNext();
    }
    SUCCEED();
}
