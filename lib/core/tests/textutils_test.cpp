/*
 * Tests for the GBK text helpers: HTML stripping, paragraph joining, URL and hex encoding,
 * matching, replacing, segment extraction and small converters. Most cases write their text in
 * UTF-8 and pass it through Gbk, so each helper sees GBK bytes. Several cases pick characters
 * whose trail bytes look like ASCII letters or lead bytes. These check that each helper works on
 * character boundaries, which it finds with a GbkScan, rather than on byte values. The Match and
 * Extract helpers take 1-based positions and subtract one before the 0-based MatchAt0.
 */
#include "gbkscan.h"
#include "testsupport.h"
#include "textutils.h"

#include <QThread>

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {
// The break used between the Gbk pieces of a line, and the separator ExtractTextSegments writes
// before each segment.
const QByteArray kCrLf("\r\n");
}

// HtmlToText

TEST(HtmlToText, DropsTagsAndDecodesTheFourEntities)
{
    struct Case
    {
        const char* html;
        const char* text;
    };
    // Only six entity names are decoded, longer ones tried first and compared case-blind, so
    // "&NBSP;" and "&nbspb" both give a blank. "&amp;", "&quot;", "&" and "&nb" pass through. A
    // "<" with no later ">" ends the output.
    const Case cases[] = {
        { "<p>a<b>b</b></p>c", "abc" },
        { "a&NBSP;b", "a b" },
        { "a&nbspb", "a b" },
        { "&lt;x&gt;", "<x>" },
        { "&LTx&GT", "<x>" },
        { "a&amp;b&quot;", "a&amp;b&quot;" },
        { "line<br>\r\nnext", "line\r\nnext" },
        { "text<unclosed tag", "text" },
        { "a > b", "a > b" },
        { "&", "&" },
        { "&nb", "&nb" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(HtmlToText(QByteArray(c.html)), QByteArray(c.text)) << c.html;
}

TEST(HtmlToText, StyleSheetsScriptsAndCommentsAreNoText)
{
    struct Case
    {
        const char* why;
        const char* html; // UTF-8 here, GBK when converted
        const char* text;
    };
    // A "<styles>" or "<scripting>" tag is not skipped as hidden because the byte after the name
    // is not ">", "/" or whitespace. A lone "</style>" fails the name check at pos + 1, since that
    // byte is "/". Both are then dropped as ordinary tags.
    const Case cases[] = {
        { "a style sheet", "<style type=\"text/css\">keyseq{color:rgba(0,0,0,.5)}</style>第一章", "第一章" },
        { "capital letters and a blank in the closing tag", "<STYLE>p{}</Style >正文", "正文" },
        { "a script holding a tag", "<script>if (a<b) document.write(\"<p>x</p>\")</script>后", "后" },
        { "a script with a source", "前<script src=\"a.js\"></script>后", "前后" },
        { "a comment holding tags", "甲<!-- <p>旧的</p> -->乙", "甲乙" },
        { "a comment over lines", "甲<!--\r\n说明\r\n-->\r\n乙", "甲\r\n乙" },
        { "a comment left open runs to the end", "甲<!-- 未完", "甲" },
        { "a style left open runs to the end", "甲<style>p{}", "甲" },
        { "tags that only begin like style and script", "<styles>一</styles><scripting>二</scripting>",
            "一二" },
        { "a closing style tag alone is a tag", "一</style>二", "一二" },
        { "Chinese in a style sheet", "<style>/* 说明 */ .a{font-family:\"宋体\"}</style>文字", "文字" },
        { "everything else as before", "<p>甲&nbsp;乙</p>&lt;丙&gt;", "甲 乙<丙>" },
    };
    // Converting both sides makes the Chinese reach HtmlToText as double-byte characters, which
    // the scan must step over.
    for (const Case& c : cases)
        EXPECT_EQ(HtmlToText(Gbk(c.html)), Gbk(c.text)) << c.why;
}

TEST(HtmlToText, KeepsChineseTextBetweenTags)
{
    EXPECT_EQ(HtmlToText(Gbk("<div>中文&nbsp;第一章</div>")), Gbk("中文 第一章"));
}

// JoinParagraphs

TEST(JoinParagraphs, JoinsAChineseLineWithTheNextChineseLine)
{
    // The break between the lines goes with no blank, because the last byte before it is a trail
    // byte. The final CR LF stays because it lies in the last three bytes.
    EXPECT_EQ(JoinParagraphs(Gbk("第一行文字\r\n接着的文字\r\n"), false), Gbk("第一行文字接着的文字\r\n"));
}

TEST(JoinParagraphs, KeepsBreaksBeforeIndentsDigitsAndFullWidthForms)
{
    struct Case
    {
        const char* next; // first bytes of the following line, as UTF-8
        const char* why;
    };
    // Each next-line start is a case JoinParagraphs keeps: a blank, byte 8, an ASCII digit, the A1
    // A1 pair, or A3 followed by B0 to B9.
    const Case cases[] = {
        { "    indented", "four blanks" },
        { "\bx", "backspace" },
        { "7 items", "ASCII digit" },
        { "　全角空格", "full-width blank" },
        { "０号", "full-width zero" },
        { "９号", "full-width nine" },
    };
    for (const Case& c : cases) {
        // strict is true here, so only the byte after the LF decides; the final CR LF stays
        // because it lies in the last three bytes.
        const QByteArray text = Gbk("段落") + kCrLf + Gbk(c.next) + kCrLf;
        EXPECT_EQ(JoinParagraphs(text, true), text) << c.why;
    }
}

TEST(JoinParagraphs, ABreakBeforeAnEmptyLineStaysUnlessStrict)
{
    // Without strict, the first CR sees "\r" two bytes on and stays. With strict it is joined, and
    // the loop then joins the empty line's break as well.
    const QByteArray text = Gbk("甲\r\n\r\n乙乙乙\r\n");
    // The empty line's own break is joined to the Chinese line after it; the break before it stays,
    // so the paragraphs stay apart.
    EXPECT_EQ(JoinParagraphs(text, false), Gbk("甲\r\n乙乙乙\r\n"));
    EXPECT_EQ(JoinParagraphs(text, true), Gbk("甲乙乙乙\r\n"));
}

TEST(JoinParagraphs, BreaksInTheLastThreeBytesStay)
{
    // A CR at i >= n - 3 is copied as is, so byte(i + 3) is never read past the end. In "ab\r\nc"
    // the CR sits at 2 = 5 - 3.
    EXPECT_EQ(JoinParagraphs(QByteArray("ab\r\nc"), true), QByteArray("ab\r\nc"));
    EXPECT_EQ(JoinParagraphs(QByteArray("\r\n"), true), QByteArray("\r\n"));
}

TEST(JoinParagraphs, NormalisesLoneLineFeedsAndCarriageReturnsFirst)
{
    // NormalizeLineEnds turns the lone LF and CR into CR LF first. In the second call the two
    // leading blanks keep the break.
    EXPECT_EQ(JoinParagraphs(Gbk("第一\n第二\r第三\n"), false), Gbk("第一第二第三\r\n"));
    EXPECT_EQ(JoinParagraphs(Gbk("第一\n  第二"), false), Gbk("第一\r\n  第二"));
}

TEST(JoinParagraphs, PutsABlankOnlyBetweenALetterOrDigitAndALetter)
{
    struct Case
    {
        const char* text; // UTF-8, written as GBK
        const char* joined;
    };
    // A blank is added only when the last shown byte before the break is a single-byte ASCII
    // letter or digit and the first shown byte after it is a letter. "%", ",", a trailing blank,
    // full-width letters and Chinese get none.
    const Case cases[] = {
        { "one line\r\nwent on\r\n", "one line went on\r\n" }, { "page 12\r\nof them", "page 12 of them" },
        { "ends in a blank \r\nnext", "ends in a blank next" }, { "end,\r\nnext", "end,next" },
        { "%\r\nFacebook", "%Facebook" }, { "100%\r\nsure", "100%sure" },
        { "(see\r\n[note])", "(see[note])" }, { "word\r\n\"quoted\"", "word\"quoted\"" },
        { "中文\r\nabc", "中文abc" }, { "abc\r\n中文", "abc中文" }, { "ＡＢ\r\ncd", "ＡＢcd" },
        // Colour codes show nothing: what stands around them decides.
        { "\x1b[1;31mred\x1b[0m\r\ntext", "\x1b[1;31mred\x1b[0m text" },
        { "%\x1b[0m\r\nFacebook", "%\x1b[0mFacebook" }, { "word\r\n\x1b[32mgreen", "word \x1b[32mgreen" },
        { "%\r\n\x1b[32mgreen", "%\x1b[32mgreen" }, { "中\x1b[0m\r\nabc", "中\x1b[0mabc" },
        { "a\x1b[\r\nbc", "a\x1b[bc" }, // a code cut short is no code: "[" decides
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinParagraphs(Gbk(c.text), false), Gbk(c.joined)) << c.text;
}

TEST(JoinParagraphs, AFortuneFile_joinsItsEntriesAsAnyLinesAndAddsNoBlankAfterTheSeparators)
{
    // Short lines, "%" lines between entries, a full-width indent, a colour code.
    const QByteArray text = Gbk("Facebook\r\nis a verb.\r\n%\r\n　全角缩进\r\n的一条\r\n%\r\n"
                                "\x1b[1m加粗\x1b[0m\r\n%\r\nFacebook\r\n%\r\n");
    // Trace: "Facebook"/"is" get a blank, "."/"%" none, and the full-width indent keeps its break.
    // The colour codes are skipped, so "%" and the Chinese around them decide. The last "%\r\n"
    // stays as the final three bytes.
    EXPECT_EQ(JoinParagraphs(text, false),
        Gbk("Facebook is a verb.%\r\n　全角缩进的一条%\x1b[1m加粗\x1b[0m%Facebook%\r\n"));
}

// scan.isSingle fails on the 0x66 trail, so no blank is added before "abc".
TEST(JoinParagraphs, ATrailByteWithALetterValueIsNotALineEndingInALetter)
{
    // 說 is D5 66: its trail byte is "f" by value but ends a Chinese character.
    EXPECT_EQ(JoinParagraphs(Gbk("說\r\nabc"), false), Gbk("說abc"));
}

// URL encodings

TEST(UrlEncode, BlankBecomesPlusOrPercent20)
{
    // Only the blank is affected by spaceAsPlus; every other byte is encoded the same either way.
    EXPECT_EQ(UrlEncode("a b", true), QByteArray("a+b"));
    EXPECT_EQ(UrlEncode("a b", false), QByteArray("a%20b"));
}

TEST(UrlEncode, KeepsUnreservedAndEncodesEverythingElse)
{
    // Only ASCII letters, digits, "-", "." and "_" are kept, so "~", "/" and "+" become %XX.
    EXPECT_EQ(UrlEncode("Az09-._~/+", false), QByteArray("Az09-._%7E%2F%2B"));
    // GBK bytes are encoded as they stand, with no conversion to UTF-8.
    EXPECT_EQ(UrlEncode(Gbk("中"), true), QByteArray("%D6%D0"));
}

TEST(Utf8HexEncode, WritesEveryUtf8ByteWithThePrefix)
{
    // The GBK text goes to Unicode through FromAnsi and then to UTF-8, with the prefix before each
    // byte.
    EXPECT_EQ(Utf8HexEncode(Gbk("中"), "%"), QByteArray("%E4%B8%AD"));
    EXPECT_EQ(Utf8HexEncode("a", "Zdic"), QByteArray("Zdic61"));
    // Empty input gives empty output, not a lone prefix.
    EXPECT_EQ(Utf8HexEncode("", "%"), QByteArray());
    // From Unicode, a character GBK lacks (U+20000) still arrives whole.
    EXPECT_EQ(Utf8HexEncodeUnicode(QString::fromUtf8("中\xF0\xA0\x80\x80"), "%"),
        QByteArray("%E4%B8%AD%F0%A0%80%80"));
    EXPECT_EQ(Utf8HexEncodeUnicode(QStringLiteral("中"), "Zdic"), QByteArray("ZdicE4ZdicB8ZdicAD"));
}

// Numbers and short texts

TEST(NumberToChineseDigits, WritesEachDigitWithoutPlaceWords)
{
    // Digits are taken least significant first in a do-while, so 0 still gives one digit; the sign
    // is dropped.
    EXPECT_EQ(NumberToChineseDigits(105), Gbk("一零五"));
    EXPECT_EQ(NumberToChineseDigits(0), Gbk("零"));
    EXPECT_EQ(NumberToChineseDigits(-23), Gbk("二三"));
    // The magnitude is computed as quint64(0) - quint64(n), so the most negative value yields its
    // 19 digits instead of overflowing.
    EXPECT_EQ(NumberToChineseDigits(std::numeric_limits<qint64>::min()),
        Gbk("九二二三三七二零三六八五四七七五八零八"));
}

TEST(ShortenText, NeverEndsInALeadByte)
{
    const QByteArray text = Gbk("中文");
    // The expected result means a cut of 3 bytes keeps only the whole 2-byte 中 before "...".
    EXPECT_EQ(ShortenText(text, 3), Gbk("中") + "...");
    // 中 is D6 D0: its trail D0 has a lead-byte value, which value-based tests get wrong.
    EXPECT_EQ(ShortenText(text, 2), Gbk("中") + "...");
    // One byte cannot hold any of 中, so only "..." remains.
    EXPECT_EQ(ShortenText(text, 1), QByteArray("..."));
    // A text already within maxBytes comes back unchanged, with no "...".
    EXPECT_EQ(ShortenText(text, 4), text);
    EXPECT_EQ(ShortenText("abcdef", 4), QByteArray("abcd..."));
}

TEST(CountChars, CountsDoubleByteCharactersOnce)
{
    // Six bytes, four characters.
    EXPECT_EQ(CountChars(Gbk("a中文b")), 4);
    EXPECT_EQ(CountChars(""), 0);
}

TEST(RepeatChar, GivesCountCopies)
{
    EXPECT_EQ(RepeatChar('-', 3), QByteArray("---"));
    EXPECT_EQ(RepeatChar('-', 0), QByteArray());
    // A negative count is treated like zero.
    EXPECT_EQ(RepeatChar('-', -2), QByteArray());
}

// Matching

TEST(MatchTextAt, MovesPosToTheLastByteOfTheMatch)
{
    const QByteArray text("Hello World");
    // Position 7 is "W". After the 5-byte match, pos += 5 - 1 gives 11, the "d".
    qsizetype pos = 7;
    EXPECT_TRUE(MatchTextAt(text, "world", pos, false));
    EXPECT_EQ(pos, 11);
    pos = 7;
    // The case-sensitive miss leaves pos as it was.
    EXPECT_FALSE(MatchTextAt(text, "world", pos, true));
    EXPECT_EQ(pos, 7);
}

TEST(MatchTextAt, EmptyTextSubOrOutOfRangePositionsNeverMatch)
{
    qsizetype pos = 1;
    // Empty text or sub is refused before any scan is built.
    EXPECT_FALSE(MatchTextAt("", "a", pos));
    EXPECT_FALSE(MatchTextAt("a", "", pos));
    // Positions below 1 or above text.size() are refused by the guard and leave pos unchanged.
    for (const qsizetype bad : { qsizetype(0), qsizetype(-5), qsizetype(3) }) {
        pos = bad;
        EXPECT_FALSE(MatchTextAt("ab", "b", pos));
        EXPECT_EQ(pos, bad);
    }
    pos = 2;
    // The match fails on m > n - start.
    EXPECT_FALSE(MatchTextAt("ab", "bc", pos)); // the text ends first
}

TEST(MatchTextAt, MatchesOnlyOnCharacterBoundaries)
{
    // 中文 is D6 D0 CE C4, and D0 CE is 形.
    const QByteArray text = Gbk("中文");
    // Position 2 is 0-based 1, the trail of 中, which isCharStart rejects.
    qsizetype pos = 2;
    EXPECT_FALSE(MatchTextAt(text, Gbk("形"), pos));
    // A sub that ends inside a character does not match either.
    pos = 1;
    // The sub would end at byte 3, the trail of 文, which is no character start.
    EXPECT_FALSE(MatchTextAt(text, QByteArray("\xD6\xD0\xCE"), pos));
}

TEST(MatchTextAt, CaseBlindFoldsOnlySingleByteLetters)
{
    // 說 (D5 66) must not match D5 46 although 0x66/0x46 are f/F.
    qsizetype pos = 1;
    // Byte 1 is a trail byte, not single, so it is compared exactly and 0x66 differs from 0x46.
    EXPECT_FALSE(MatchTextAt(QByteArray("\xD5\x66"), QByteArray("\xD5\x46"), pos, false));
    pos = 1;
    // "A" is a single-byte character, so FoldLower makes it equal "a".
    EXPECT_TRUE(MatchTextAt(Gbk("說A"), Gbk("說a"), pos, false));
}

TEST(ReplaceAll, LeavesCharactersThatMerelyContainTheBytesAlone)
{
    // The 形 bytes across 中 and 文 start on a trail byte and are skipped; only the real 形 is
    // replaced.
    EXPECT_EQ(ReplaceAll(Gbk("中文形"), Gbk("形"), Gbk("状"), true), Gbk("中文状"));
}

TEST(ReplaceAll, ReplacesEveryMatchAndContinuesAfterIt)
{
    struct Case
    {
        const char* text;
        const char* find;
        const char* replacement;
        bool caseSensitive;
        const char* result;
    };
    // "aaa" gives "ba" because the scan resumes after each match. An empty find, or a find longer
    // than the text, returns the text as is; an empty replacement deletes.
    const Case cases[] = {
        { "aaa", "aa", "b", true, "ba" },
        { "<P>x</p>", "</p>", "\r\n", false, "<P>x\r\n" },
        { "<P>x</p>", "<p>", "", true, "<P>x</p>" },
        { "abc", "", "x", true, "abc" },
        { "abc", "abcd", "x", true, "abc" },
        { "ab", "b", "", false, "a" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAll(c.text, c.find, c.replacement, c.caseSensitive), QByteArray(c.result)) << c.text;
}

TEST(ReplaceAll, CaseBlindReplaceDoesNotFoldTrailBytes)
{
    // The trail 0x66 of 說 is no "f", so replacing "F" leaves 說 whole.
    EXPECT_EQ(ReplaceAll(Gbk("說f"), "F", "x", false), Gbk("說x"));
}

TEST(ReplaceAll, AgreesWithReplacingTheUnicodeTextOnRandomMixes)
{
    // Texts of characters whose GBK bytes overlap others' (中文 holds 形, 說 ends in "f"):
    // replacing on GBK bytes must give what replacing the same characters in Unicode gives.
    const QStringList pool = { QStringLiteral("中"), QStringLiteral("文"), QStringLiteral("形"),
        QStringLiteral("說"), QStringLiteral("話"), QStringLiteral("f"), QStringLiteral("F"),
        QStringLiteral("a"), QStringLiteral(" ") };
    // A fixed seed makes the 300 random texts the same on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        QString unicode;
        for (int k = 0; k < 30; ++k)
            unicode += pool[int(random() % pool.size())];
        const AnsiString text = ToAnsi(unicode);

        QString expected = unicode;
        expected.replace(QStringLiteral("形"), QStringLiteral("#"));
        // QString::replace works on whole characters, so it gives the reference result for the GBK
        // byte replace.
        EXPECT_EQ(ReplaceAll(text, Gbk("形"), "#", true), ToAnsi(expected)) << unicode.toStdString();

        expected = unicode;
        expected.replace(QStringLiteral("f"), QStringLiteral("#"), Qt::CaseInsensitive);
        EXPECT_EQ(ReplaceAll(text, "F", "#", false), ToAnsi(expected)) << unicode.toStdString();
    }
}

TEST(MatchWordAt, CaseBlindAndFalseWhenTheTextEndsFirst)
{
    const QByteArray text("x</DIV>");
    // Position 2 is "<"; "</DIV>" matches "</div>" case-blind.
    EXPECT_TRUE(MatchWordAt(text, "</div>", 2));
    // The word runs past the text's end, so m > n - start refuses it.
    EXPECT_FALSE(MatchWordAt(text, "</div>>", 2));
    EXPECT_FALSE(MatchWordAt(text, "", 2));
    // Position 0 is below the 1-based range.
    EXPECT_FALSE(MatchWordAt(text, "x", 0));
}

TEST(MatchWordAt, NeverStartsOnATrailByte)
{
    // The trail byte of 說 is 0x66 ("f").
    EXPECT_FALSE(MatchWordAt(Gbk("說"), "f", 2));
}

TEST(MatchAnyAt, TrueWhenAnyWordMatches)
{
    // Each word is tried case-blind through AnyAt0; an empty list matches nothing.
    EXPECT_TRUE(MatchAnyAt("a'b", { "\"", "'" }, 2));
    EXPECT_FALSE(MatchAnyAt("a'b", { "\"", "x" }, 2));
    EXPECT_FALSE(MatchAnyAt("a'b", {}, 2));
}

// Extraction

TEST(ExtractTextSegments, CollectsEverySegmentWithALeadingLineBreak)
{
    const QByteArray page("<a title=\"One\"> <A TITLE=\"Two\"> <a title=\"\">");
    // The empty title gives a zero-length segment, which is skipped. With keepTag the tag alone
    // makes it non-empty, so it is written.
    EXPECT_EQ(ExtractTextSegments(page, 1, "title=\"", false, "\""), QByteArray("\r\nOne\r\nTwo"));
    EXPECT_EQ(ExtractTextSegments(page, 1, "title=\"", true, "\""),
        QByteArray("\r\ntitle=\"One\r\ntitle=\"Two\r\ntitle=\""));
}

TEST(ExtractTextSegments, StartsAtFromPosAndDropsUnendedSegments)
{
    const QByteArray page("[a] [b] [c");
    // "[c" never meets "]", so the pass stops. fromPos 3 starts at 0-based 2, past the first "[".
    // fromPos 0 is raised to 1 by qMax.
    EXPECT_EQ(ExtractTextSegments(page, 1, "[", false, "]"), QByteArray("\r\na\r\nb"));
    EXPECT_EQ(ExtractTextSegments(page, 3, "[", false, "]"), QByteArray("\r\nb"));
    EXPECT_EQ(ExtractTextSegments(page, 0, "[", false, "]"), QByteArray("\r\na\r\nb"));
    EXPECT_EQ(ExtractTextSegments(page, 1, "", false, "]"), QByteArray());
    EXPECT_EQ(ExtractTextSegments(page, 1, "[", false, ""), QByteArray());
}

TEST(ExtractTextSegments, OverlappingStartTagsEachGiveASegment)
{
    // Each "(" starts a segment, and the one "]" cursor serves both, giving "(x" then "x".
    EXPECT_EQ(ExtractTextSegments("((x)", 1, "(", false, ")"), QByteArray("\r\n(x\r\nx"));
}

TEST(ExtractTextSegments, TagsAreNotFoundInsideDoubleByteCharacters)
{
    // 說 ends in 0x66 "f": an end tag "f" must not cut the title inside it.
    const QByteArray page = QByteArray("t=") + Gbk("說話") + "f";
    // The "f" inside 說 is a trail byte and cannot start the end tag; the final "f" ends the
    // segment.
    EXPECT_EQ(ExtractTextSegments(page, 1, "t=", false, "f"), kCrLf + Gbk("說話"));
}

TEST(ExtractTextSegments, HostilePagesStayLinearAndCapped)
{
    // Many start tags and no end tag: no work per tag beyond one look for the end.
    const QByteArray noEnd = QByteArray(4 * 1024 * 1024, '<');
    // The first end search reaches n and the pass stops, so the other start tags cost nothing
    // more.
    EXPECT_EQ(ExtractTextSegments(noEnd, 1, "<", false, ">"), QByteArray());
    // Many start tags before one end tag: the result would grow with the square; it is capped.
    const QByteArray overlapping = QByteArray(200 * 1024, '<') + '>';
    // The first segment alone is 200 * 1024 - 1 bytes; appending stops before the total would pass
    // kMaxExtractedBytes.
    const QByteArray result = ExtractTextSegments(overlapping, 1, "<", false, ">");
    EXPECT_LE(result.size(), kMaxExtractedBytes);
    EXPECT_TRUE(result.startsWith(QByteArray(kCrLf + QByteArray(200 * 1024 - 1, '<'))));
}

TEST(ExtractTextSegmentsAny, TheFirstStartTagWithAnEndGivesTheResult)
{
    const QByteArray page("<div id=\"b\">second</div><div id=\"c\">third</DIV>");
    // The "a" tag never matches, so foundEnd stays false and the "b" tag's pass is returned.
    EXPECT_EQ(ExtractTextSegmentsAny(
                  page, 0, { "<div id=\"a\">", "<div id=\"b\">", "<div id=\"c\">" }, false, { "</div>" }),
        QByteArray("\r\nsecond"));
    // A start tag whose segments are all empty still wins: the end was found.
    EXPECT_EQ(ExtractTextSegmentsAny("abxyc", 1, { "a", "x" }, false, { "b", "c" }), QByteArray());
    // "z" never matches; for "a", the end tag "b" closes "x".
    EXPECT_EQ(ExtractTextSegmentsAny("axb", 1, { "z", "a" }, false, { "'", "b" }), QByteArray("\r\nx"));
    // No end tags gives an empty result at once.
    EXPECT_EQ(ExtractTextSegmentsAny("axb", 1, { "a" }, false, {}), QByteArray());
}

// Small helpers

TEST(RGBTextToColor, ParsesThreeIntegersWithRedInTheLowByte)
{
    struct Case
    {
        const char* text;
        int colour;
    };
    // Each item keeps only its low byte, so 256 gives 0. Only the exact text "default" gives -1.
    // Fewer than three items, or an item that is not a whole integer, gives 0.
    const Case cases[] = {
        { "255,0,0", 255 },
        { "0,255,0", 0xFF00 },
        { "1,2,3", 0x030201 },
        { " 10 , 20 ,30", 0x1E140A },
        { "256,0,0", 0 }, // a value is taken as its low byte
        { "", -1 },
        { "default", -1 },
        { "Default", 0 },
        { "1,2", 0 },
        { "a,b,c", 0 },
        { "1,2,x", 0 },
        { "1,,3", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RGBTextToColor(QByteArray(c.text)), c.colour) << c.text;
    // The QString overload goes through ToAnsi to the same parser.
    EXPECT_EQ(RGBTextToColor(QStringLiteral("0,0,255")), 0xFF0000);
}

TEST(ColorToRGBText, WritesTheThreeBytes)
{
    EXPECT_EQ(ColorToRGBText(255), QByteArray("255,0,0"));
    EXPECT_EQ(ColorToRGBText(0x030201), QByteArray("1,2,3"));
    // Three low bytes survive the round trip unchanged.
    EXPECT_EQ(RGBTextToColor(ColorToRGBText(0x7F10AB)), 0x7F10AB);
}

TEST(HexToInt, TakesUpperCaseDigitsOnly)
{
    EXPECT_EQ(HexToInt("FF"), 255);
    EXPECT_EQ(HexToInt("ff"), 0);
    // A byte that is not 0-9 or A-F adds digit 0 but still shifts: "1G" gives 1 * 16 = 16.
    EXPECT_EQ(HexToInt("1G"), 16);
    EXPECT_EQ(HexToInt(""), 0);
    // The value is built in a quint32, so 0xFF00000F comes back as a negative int.
    EXPECT_EQ(HexToInt("FF00000F"), -16777201);
    EXPECT_EQ(HexToInt("123456789"), 0x23456789); // a ninth digit shifts the first one out
}

TEST(SmallHelpers, CosineAndMakeRect)
{
    EXPECT_DOUBLE_EQ(Cosine(0.0), 1.0);
    // The last two arguments are right and bottom, so width is 110 - 10.
    const QRect rect = MakeRect(10, 20, 110, 70);
    EXPECT_EQ(rect.left(), 10);
    EXPECT_EQ(rect.top(), 20);
    EXPECT_EQ(rect.width(), 100);
    EXPECT_EQ(rect.height(), 50);
}

TEST(GetWindowsUserName, GivesTheLoginName)
{
    // The name comes from the passwd entry for the current uid, cut to 255 bytes; it is empty when
    // the lookup fails.
    const AnsiString name = GetWindowsUserName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_LE(name.size(), 255);
}

TEST(GetWindowsVersionCode, IsNotRecognizedOnLinux)
{
    // Version code is always 0 here. Names are looked up by index, and any code outside 0-15 gives
    // entry 0.
    EXPECT_EQ(GetWindowsVersionCode(), 0);
    EXPECT_EQ(WindowsVersionName(0), QByteArray("Not recognized"));
    EXPECT_EQ(WindowsVersionName(11), QByteArray("Windows XP Service Pack 2"));
    EXPECT_EQ(WindowsVersionName(15), QByteArray("Windows Server Longhorn"));
    EXPECT_EQ(WindowsVersionName(16), QByteArray("Not recognized"));
    EXPECT_EQ(WindowsVersionName(-1), QByteArray("Not recognized"));
}

TEST(GetThreadState, FollowsTheThreadsLife)
{
    // GetThreadState returns 3 for null, 1 while running, 2 once finished and 0 before start;
    // running is checked before finished.
    EXPECT_EQ(GetThreadState(nullptr), 3);
    QThread thread;
    EXPECT_EQ(GetThreadState(&thread), 0);
    thread.start();
    EXPECT_EQ(GetThreadState(&thread), 1);
    thread.quit();
    // The wait is bounded; ASSERT stops the test if the thread has not ended, so state 2 is only
    // checked after a real finish.
    ASSERT_TRUE(thread.wait(10000));
    EXPECT_EQ(GetThreadState(&thread), 2);
}
