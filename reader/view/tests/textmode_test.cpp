/*
 * Tests the text-mode helpers without a view: which rows a spread position covers, the text
 * gathered from them with its padding, the caret line, the editor and frame rectangles, and the
 * half a copy takes. Text and Picture build rows with a page type and number, the first holding
 * Gbk bytes of a literal and the second with image type 0 and no text.
 */
#include "textmode.h"

#include "pagecursor.h"
#include "renderfixtures.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {
TPageRow Text(const char* utf8, int type, int number)
{
    return TextRow(Gbk(utf8), type, number);
}
TPageRow Picture(int type, int number)
{
    TPageRow row;
    row.imagetype = 0;
    row.pagetype = type;
    row.pagenumber = number;
    return row;
}
} // namespace

TEST(TextMode, SpreadRows_coverLoneLastPageAndSinglePage)
{
    // Position 1 is the cover alone on the right, (−1, 0); position 3 is (1, 2); position 7 of six
    // pages leaves the last page alone, (5, −1); in single-page mode position 4 is row 3.
    EXPECT_EQ(SpreadRows(1, 6, true).first, -1);
    EXPECT_EQ(SpreadRows(1, 6, true).second, 0);
    EXPECT_EQ(SpreadRows(3, 6, true).first, 1);
    EXPECT_EQ(SpreadRows(3, 6, true).second, 2);
    EXPECT_EQ(SpreadRows(7, 6, true).first, 5);
    EXPECT_EQ(SpreadRows(7, 6, true).second, -1);
    EXPECT_EQ(SpreadRows(4, 6, false).first, 3);
}

TEST(TextMode, CoverSpread_showsOnlyTheCoversOwnText)
{
    TMemoryPageCursor cursor({ Text("封面文字", 0, 0), Text("扉页", 1, 1), Text("第一页", 2, 2) });
    // The last two arguments are the view's and a page's line counts; the cover spread takes only
    // row 0's text, since rows 1 and 2 make the next spread.
    const TTextModeText result = TextModeText(cursor, SpreadRows(1, 3, true), true, 10, 20);
    ASSERT_TRUE(result.shown);
    EXPECT_EQ(result.text, Gbk("封面文字"));
}

TEST(TextMode, TwoPictures_showNothing_aTextPageBesideAPicture_shows)
{
    TMemoryPageCursor cursor(
        { Picture(0, 0), Picture(2, 1), Picture(2, 2), Text("正文", 2, 3), Picture(2, 4) });
    // Position 3 covers two pictures, so nothing is shown; position 5 pairs text row 3 with
    // picture row 4, giving its text with a trailing CRLF and flags for which page had text.
    EXPECT_FALSE(TextModeText(cursor, SpreadRows(3, 5, true), true, 10, 20).shown);
    const TTextModeText mixed = TextModeText(cursor, SpreadRows(5, 5, true), true, 10, 20);
    ASSERT_TRUE(mixed.shown);
    EXPECT_EQ(mixed.text, Gbk("正文\r\n"));
    EXPECT_TRUE(mixed.firstIsText);
    EXPECT_FALSE(mixed.secondIsText);
}

TEST(TextMode, Padding_letsTheSecondPageScrollToTheTop)
{
    TMemoryPageCursor cursor({ Picture(0, 0), Text("甲", 2, 1), Text("乙", 2, 2) });
    // A view of 25 lines for 20-line pages: 6 empty lines after the text.
    EXPECT_EQ(TextModeText(cursor, SpreadRows(3, 3, true), true, 25, 20).text,
        Gbk("甲\r\n乙") + QByteArray("\r\n").repeated(6));
    // A view shorter than a page, 19 lines for 20, gets no padding.
    EXPECT_EQ(TextModeText(cursor, SpreadRows(3, 3, true), true, 19, 20).text, Gbk("甲\r\n乙"));
}

TEST(TextMode, CaretLine_table)
{
    struct Case
    {
        bool vertical, pressedLeft, firstIsText, secondIsText;
        int line;
    } cases[] = {
        { false, false, true, true, 45 },
        { false, true, true, true, -1 },
        { false, false, false, true, -1 },
        { true, true, true, true, 45 },
        { true, false, true, true, -1 },
        { true, true, true, false, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertical << c.pressedLeft << c.firstIsText << c.secondIsText);
        EXPECT_EQ(
            TextModeCaretLine(c.vertical, c.pressedLeft, c.firstIsText, c.secondIsText, 25, 20), c.line);
    }
}

TEST(TextMode, ViewAndFrameRects)
{
    const QRect view = TextModeViewRect(922, 651, 14);
    // A 737 × 520 view centred in 922 × 651, then shifted right by the 14.
    EXPECT_EQ(view, QRect(14 + (922 - 737) / 2, (651 - 520) / 2, 737, 520));
    // The frame starts one pixel outside the view and is 7 pixels larger each way.
    EXPECT_EQ(TextModeFrameRect(view), QRect(view.left() - 1, view.top() - 1, 737 + 7, 520 + 7));
}

TEST(TextMode, CopyHalf_byTheReleasePoint)
{
    // With width 921, x below 460 takes the left 460 columns; from 460 on, the right 461 columns,
    // so the odd column goes to the right half.
    EXPECT_EQ(CopyHalfRect(100, 921, 650), QRect(0, 0, 460, 650));
    EXPECT_EQ(CopyHalfRect(459, 921, 650), QRect(0, 0, 460, 650));
    EXPECT_EQ(CopyHalfRect(460, 921, 650), QRect(460, 0, 461, 650));
    EXPECT_EQ(CopyHalfRect(900, 921, 650), QRect(460, 0, 461, 650));
}
