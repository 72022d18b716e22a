/*
 * Tests the byte-level search over GBK page texts and the page walk built on it. It also tests the
 * conversion from byte offsets to editor offsets and the helpers that count lines, cut lines and
 * word the surplus message. FindInPageText returns a byte offset or -1. FindInPages returns the
 * list index of the matching page and the byte offset within it, with -1 as the page when nothing
 * matches.
 */
#include "pagefind.h"

#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

// Puts a cover picture at index 0, then one record per text whose textIndex points at its slot in
// PageTexts, so text k sits at list index k+1.
TPageList TextPages(const QList<AnsiString>& texts)
{
    TPageList list;
    list.AddPageRecord(QStringLiteral("/p/cover.jpg"), kPageCover);
    for (const AnsiString& text : texts) {
        Tlistreco r;
        r.textIndex = int(list.PageTexts.size());
        list.PageTexts.append(text);
        list.AppendRecord(r);
    }
    return list;
}

} // namespace

// Each row gives a page text, a search and the expected byte offset. ASCII letters match whatever
// their case, Chinese must match exactly, and an empty or too-long search gives -1. In "第一章 abc",
// three two-byte characters and a space put "abc" at byte 7.
TEST(FindInPageText, MatchesAsciiLettersCaseBlindAndEverythingElseExactly)
{
    struct Row
    {
        const char* text;
        const char* search;
        qsizetype expected;
    };
    const Row rows[] = {
        { "xxABCx", "abc", 2 },
        { "xxabcx", "ABC", 2 },
        { "第一章 abc", "第一章", 0 },
        { "第一章 abc", "ABC", 7 },
        { "abc", "", -1 },
        { "ab", "abc", -1 },
        { "第二章", "第一章", -1 },
    };
    // The streamed text names the failing row, since the loop hides which one it was.
    for (const Row& row : rows)
        EXPECT_EQ(FindInPageText(Gbk(row.text), Gbk(row.search)), row.expected)
            << row.text << " / " << row.search;
}

TEST(FindInPageText, AMatchStartingOnATrailByteIsNoMatch)
{
    // 說 is D5 66: its trail byte is the letter "f" by value.
    const AnsiString page = Gbk("說");
    ASSERT_EQ(page.size(), 2);
    // The uppercase search also misses, so case folding does not let a trail byte start a match.
    EXPECT_EQ(FindInPageText(page, "f"), -1);
    EXPECT_EQ(FindInPageText(page, "F"), -1);
    // A real "f" later in the page is still found.
    EXPECT_EQ(FindInPageText(Gbk("說f"), "f"), 2);
}

TEST(FindInPageText, FoldsNoTrailBytes)
{
    // Two characters that differ only in a trail byte that reads as "a" or "A": only single-byte
    // letters fold, so they stay different.
    const AnsiString lower("\xDD\x61", 2);
    const AnsiString upper("\xDD\x41", 2);
    EXPECT_EQ(FindInPageText(lower, upper), -1);
    // Identical bytes still match at offset 0, so the miss above comes only from the byte that
    // differs.
    EXPECT_EQ(FindInPageText(lower, lower), 0);
}

// The start page itself is not searched: from 1, page 1 is passed over even though it holds "abc",
// page 2 misses and page 3 matches at byte 1. From 0, which is the cover, page 1 matches at byte 0
// despite the uppercase search.
TEST(FindInPages, DownGoesToTheNextPageThatHoldsTheText)
{
    const TPageList list = TextPages({ "abc abc", "none", "xabc" });
    PageFindHit hit = FindInPages(list, 1, "abc", FindDirection::Down);
    EXPECT_EQ(hit.page, 3);
    EXPECT_EQ(hit.bytePos, 1);
    hit = FindInPages(list, 0, "ABC", FindDirection::Down);
    EXPECT_EQ(hit.page, 1);
    EXPECT_EQ(hit.bytePos, 0);
}

// Searching up from 3 reaches page 2 first. From 1, only the cover lies before it, and it holds no
// text, so the result is -1.
TEST(FindInPages, UpTestsThePagesBeforeTheStartNearestFirst)
{
    const TPageList list = TextPages({ "abc", "abc", "none" });
    EXPECT_EQ(FindInPages(list, 3, "abc", FindDirection::Up).page, 2);
    EXPECT_EQ(FindInPages(list, 1, "abc", FindDirection::Up).page, -1);
}

// After the insert the list is cover 0, blank 1, text 2 and picture 3. The picture's file name
// contains "abc" but never matches, and an empty list gives -1.
TEST(FindInPages, PicturePagesAndPagesWithoutTextNeverMatch)
{
    TPageList list = TextPages({ "abc" });
    Tlistreco blank;
    blank.blank = true;
    list.InsertRecord(1, blank);
    list.AddPageRecord(QStringLiteral("/p/abc.jpg"), kPageBody);
    EXPECT_EQ(FindInPages(list, 0, "abc", FindDirection::Down).page, 2);
    EXPECT_EQ(FindInPages(list, 2, "abc", FindDirection::Down).page, -1);
    EXPECT_EQ(FindInPages(TPageList(), 0, "abc", FindDirection::Down).page, -1);
}

// 第 is at bytes 0–1, 一 at 2–3, CRLF at 4–5, a at 6, b at 7 and 章 at 8–9. So byte 6 maps to offset
// 3, byte 8 to offset 5, and the end to offset 6; an offset past the end clamps to 6.
TEST(EditorOffsets, DoubleByteCharactersAndLineBreaksCountOne)
{
    const AnsiString text = Gbk("第一\r\nab章");
    EXPECT_EQ(EditorOffsetOfByte(text, 0), 0);
    EXPECT_EQ(EditorOffsetOfByte(text, 2), 1);
    EXPECT_EQ(EditorOffsetOfByte(text, 4), 2);
    EXPECT_EQ(EditorOffsetOfByte(text, 6), 3);
    EXPECT_EQ(EditorOffsetOfByte(text, 8), 5);
    EXPECT_EQ(EditorOffsetOfByte(text, 10), 6);
    EXPECT_EQ(EditorOffsetOfByte(text, 99), 6);
}

// The line count is the number of breaks plus one, so an empty text is one line and a trailing
// CRLF adds an empty last line. A cut keeps the first n lines without their trailing break, keeps
// everything when n is larger, and gives an empty text for 0.
TEST(PageLines, CountsAndCutsLinesAtTheirBreaks)
{
    EXPECT_EQ(PageLineCount(""), 1);
    EXPECT_EQ(PageLineCount("a\r\nb\r\nc"), 3);
    EXPECT_EQ(PageLineCount("a\r\n"), 2);
    EXPECT_EQ(CutToLines("a\r\nb\r\nc", 2), AnsiString("a\r\nb"));
    EXPECT_EQ(CutToLines("a\r\nb", 5), AnsiString("a\r\nb"));
    EXPECT_EQ(CutToLines("a\r\nb", 0), AnsiString());
}

TEST(PageLines, ThirtyThreeLinesOnAThirtyLinePageWarnOfThree)
{
    // The surplus is 33 minus 30; there is no message when the page is not over, or when lines per
    // page is 0.
    EXPECT_EQ(SurplusLineMessage(33, 30), QStringLiteral("本页超出3行，超出行将被截除。"));
    EXPECT_TRUE(SurplusLineMessage(30, 30).isEmpty());
    EXPECT_TRUE(SurplusLineMessage(33, 0).isEmpty());
}
