/*
 * Tests for the table-of-contents finder. Single lines are matched against the patterns that
 * BuildIndexPatterns makes from normalized TocOptions, and whole page lists of text pages are run
 * through MakeAutoIndex to check which records get marked, with which title and which zero-based
 * feature line. Other tests cover comma-text parsing of the suffix list, the sample text shown per
 * numeral set, and the silent run that takes its options from saved settings. The last test writes
 * the maker group through the global TavioSet, so it starts from SetDefaultSettings and a save
 * rather than from whatever earlier tests left in memory.
 */
#include "settings.h"
#include "testsupport.h"
#include "textutils.h"
#include "toc.h"

#include <gtest/gtest.h>

namespace {

// Options for a prefix followed by Arabic digits and a punctuation tail only: lower numerals and
// word suffixes are off and punctuation suffixes are on. caseRule passes through, so the same
// shape serves the exact (0) and the fuzzy (1) rows of the table below.
TocOptions DigitsOnlyPunct(const char* prefix, int caseRule)
{
    TocOptions o;
    o.prefix = A(prefix);
    o.lowerNumerals = false;
    o.digits = true;
    o.useSuffix = false;
    o.useSuffix2 = true;
    o.caseRule = caseRule;
    return o;
}

// A novel list: cover, then one text page per entry of texts.
TPageList TextList(const QList<AnsiString>& texts)
{
    // Record 0 is always the cover picture. Each text's textIndex is taken before the append, so
    // it equals the new slot in PageTexts, and record i + 1 holds texts[i] as long as nothing else
    // is inserted.
    TPageList list;
    list.AddPageRecord(QStringLiteral("/c.jpg"), kPageCover);
    for (const AnsiString& text : texts) {
        Tlistreco record;
        record.textIndex = int(list.PageTexts.size());
        list.PageTexts.append(text);
        list.AppendRecord(record);
    }
    return list;
}

} // namespace

TEST(TocFinder, HeadingLinesUnderTheOptions)
{
    // Each variant differs from the defaults in one field. Every case is normalized before
    // matching, so these raw options never reach the matcher as they stand.
    TocOptions fuzzy;
    fuzzy.caseRule = 1;
    TocOptions noSuffix;
    noSuffix.useSuffix = false;
    TocOptions upperToo;
    upperToo.upperNumerals = true;
    struct Case
    {
        const char* name;
        TocOptions options;
        const char* line;
        bool marked;
    } cases[] = {
        { "defaults", TocOptions(), "第三回 风雪", true },
        { "defaults", TocOptions(), "  第十二章", true },
        { "defaults", TocOptions(), "\t第一章 开端", true },
        { "defaults", TocOptions(), "第1章", true },
        { "defaults", TocOptions(), "第一百二十回 终", true },
        { "defaults", TocOptions(), "第５章", true }, // full-width digits start a heading
        { "defaults", TocOptions(), "他是第一个到的", false },
        { "defaults", TocOptions(), "第12章", false }, // the tail is one numeral wide
        { "defaults", TocOptions(), "第二", false }, // the line ends with the numeral
        { "defaults", TocOptions(), "第三个人来了", false },
        { "defaults", TocOptions(), "序", false },
        { "defaults", TocOptions(), "", false },
        { "defaults", TocOptions(), " \t 第三回", true }, // blanks and tabs mixed
        { "defaults", TocOptions(), "　第三回", false }, // a full-width blank is no blank here
        { "defaults", TocOptions(), "  业冖第一章",
            false }, // 第's bytes across 业冖, then a real 第 too late
        { "defaults", TocOptions(), "  ", false },
        { "upper set", upperToo, "第貳章", true },
        { "no suffix", noSuffix, "第一个到的", true },
        { "paren digits punct", DigitsOnlyPunct("(", 0), "(3,", true },
        { "paren digits punct", DigitsOnlyPunct("(", 0), "（3.", true },
        { "paren digits punct", DigitsOnlyPunct("(", 0), "(1)、", false },
        { "paren digits punct", DigitsOnlyPunct("(", 0), "（3、", false }, // only half of 、 is the tail
        { "exact", TocOptions(), "一、第二章", false },
        { "fuzzy", fuzzy, "一、第二章", true },
        { "fuzzy paren", DigitsOnlyPunct("(", 1), "目录（3,", true },
        { "fuzzy paren", DigitsOnlyPunct("(", 1), "目录(3,", false },
        { "bracket", DigitsOnlyPunct("[", 0), "【7,", true },
        { "bracket", DigitsOnlyPunct("[", 0), "［7.", true },
    };
    // Patterns and the suffix list are rebuilt for each case because the options differ per row. A
    // line counts as a heading when at least one hit is reported; abandoned lines report no hits.
    for (const Case& c : cases) {
        const TocOptions options = NormalizeTocOptions(c.options);
        const TocLineMatch m
            = MatchTocLine(A(c.line), BuildIndexPatterns(options), options, ParseCommaText(options.suffix));
        EXPECT_EQ(m.hits > 0, c.marked) << c.name << ": " << c.line;
    }
}

TEST(TocFinder, FuzzyRuleGivesUpTheLineAtAHitOnASingleByte)
{
    const TocOptions options = DigitsOnlyPunct("(", 1);
    // "(3," comes before "（3," in pattern order: the line is abandoned before the full-width form is tried.
    const TocLineMatch m = MatchTocLine(A("目录(3,（3,"), BuildIndexPatterns(options), options, {});
    // Under the fuzzy rule a hit on the half-width form ends the scan of the line, so the later
    // full-width form is never counted.
    EXPECT_TRUE(m.abandoned);
    EXPECT_EQ(m.hits, 0);
}

TEST(TocFinder, AHitMustStartOnACharacterStart)
{
    // 业 is D2 B5 and 冖 DA A2: "业冖" holds the bytes B5 DA of 第 across two characters. Taking
    // that as the first hit would give up the line under the fuzzy rule; the real 第 follows.
    TocOptions options;
    // With lower numerals, digits and word suffixes off, a hit needs only the prefix at a
    // character start, which isolates the alignment check.
    options.caseRule = 1;
    options.lowerNumerals = options.digits = false;
    options.useSuffix = false;
    const AnsiString line = A("业冖第一章");
    // This proves the line really holds the prefix's bytes straddling two characters at offset 1.
    // The single hit below can therefore only come from the real character that follows.
    ASSERT_EQ(line.indexOf(A("第")), 1);
    const TocLineMatch m = MatchTocLine(line, BuildIndexPatterns(options), options, {});
    EXPECT_EQ(m.hits, 1);
    EXPECT_FALSE(m.abandoned);
}

TEST(TocFinder, PatternCountsBySets)
{
    TocOptions o;
    // Defaults give 32 patterns and upper numerals add 12 (44). A "(" prefix doubles the count to
    // 88 and 【 triples it to 132, which fits the table above, where both the half-width and
    // full-width brackets match.
    EXPECT_EQ(BuildIndexPatterns(o).size(), 32);
    o.upperNumerals = true;
    EXPECT_EQ(BuildIndexPatterns(o).size(), 44);
    o.prefix = "(";
    EXPECT_EQ(BuildIndexPatterns(o).size(), 88);
    o.prefix = A("【");
    EXPECT_EQ(BuildIndexPatterns(o).size(), 132);
    // With every numeral set off and an unknown prefix, the list is one empty pattern rather than
    // an empty list.
    o.upperNumerals = o.lowerNumerals = o.digits = false;
    o.prefix = A("无");
    ASSERT_EQ(BuildIndexPatterns(o).size(), 1);
    EXPECT_EQ(BuildIndexPatterns(o)[0], QByteArray());
}

TEST(TocFinder, BothSuffixFlagsStoredOnMeanPunctuationOnly)
{
    TocOptions o;
    o.useSuffix = o.useSuffix2 = true;
    // Normalizing with both suffix flags on keeps punctuation only. So the word-suffix heading on
    // page 1 is not marked, the punctuation one on page 2 is, and MakeAutoIndex reports 1.
    const TocOptions n = NormalizeTocOptions(o);
    EXPECT_FALSE(n.useSuffix);
    EXPECT_TRUE(n.useSuffix2);
    TPageList list = TextList({ A("第一章 开端\r\n正文"), A("第二、出发\r\n正文") });
    EXPECT_EQ(MakeAutoIndex(list, n), 1);
    EXPECT_FALSE(list.GetPageRecord(1)->isIndex);
    EXPECT_TRUE(list.GetPageRecord(2)->isIndex);

    TocOptions none;
    none.lowerNumerals = none.digits = false;
    // With no numeral set left, both suffix flags are cleared.
    const TocOptions m = NormalizeTocOptions(none);
    EXPECT_FALSE(m.useSuffix);
    EXPECT_FALSE(m.useSuffix2);
}

TEST(TocScan, TheLastHeadingOfAPageWinsWithItsZeroBasedLine)
{
    TPageList list = TextList(
        { A("正文\r\n第一章 甲\r\n正文\r\n第二章 乙\r\n正文"), A("没有标题\r\n的页"), A("第三章 丙") });
    const int hits = MakeAutoIndex(list, TocOptions());
    EXPECT_EQ(hits, 3);
    const Tlistreco* first = list.GetPageRecord(1);
    EXPECT_TRUE(first->isIndex);
    EXPECT_EQ(first->indextitle, A("第二章 乙"));
    EXPECT_EQ(first->IndexFeatureLineNum, 3);
    EXPECT_FALSE(list.GetPageRecord(2)->isIndex);
    EXPECT_EQ(list.GetPageRecord(3)->IndexFeatureLineNum, 0);
    // TocEntries lists the cover's own mark first, then the marked pages in list order.
    EXPECT_EQ(TocEntries(list), (QList<AnsiString> { A("封面"), A("第二章 乙"), A("第三章 丙") }));
}

TEST(TocScan, ClearingKeepsCoverAndBackCover)
{
    TPageList list = TextList({ A("第一章") });
    list.AddPageRecord(QStringLiteral("/z.jpg"), kPageBack);
    // The back cover's mark is set by hand, since the scan only looks at text pages.
    list.GetPageRecord(2)->isIndex = true;
    list.GetPageRecord(2)->indextitle = A("封底");
    MakeAutoIndex(list, TocOptions());
    ASSERT_TRUE(list.GetPageRecord(1)->isIndex);
    // A clearing run whose prefix matches nothing, so only the clearing shows. The text page loses
    // its mark and title, while cover and back cover keep theirs.
    TocOptions clear;
    clear.clearOldIndex = true;
    clear.lowerNumerals = clear.digits = false;
    clear.prefix = A("不存在");
    MakeAutoIndex(list, clear);
    EXPECT_TRUE(list.GetPageRecord(0)->isIndex);
    EXPECT_FALSE(list.GetPageRecord(1)->isIndex);
    EXPECT_TRUE(list.GetPageRecord(1)->indextitle.isEmpty());
    EXPECT_TRUE(list.GetPageRecord(2)->isIndex);
}

TEST(TocScan, PicturePagesAreNotScanned)
{
    // A picture whose file name looks like a heading still gives 0 hits: only page texts are read.
    TPageList list;
    list.AddPageRecord(QStringLiteral("/第一章.jpg"), kPageBody);
    EXPECT_EQ(MakeAutoIndex(list, TocOptions()), 0);
}

// Thousands of pages are scanned in parts at once: every page still gets exactly its own marks,
// and every hit is counted once, whichever part a page falls in.
TEST(TocScan, ABookOfThousandsOfPagesGetsEachHeadingOnItsOwnPage)
{
    QList<AnsiString> texts;
    for (int page = 0; page < 5000; ++page) {
        const int line = page % 5;
        AnsiString text;
        for (int k = 0; k < 5; ++k) {
            if (k > 0)
                text += "\r\n";
            text += page % 7 == 0 && k == line ? A("第") + NumberToChineseDigits(page) + A("章 标题")
                                               : A("正文");
        }
        texts.append(text);
    }
    TPageList list = TextList(texts);
    // A picture in the middle shifts every later text page by one record, so record index and
    // textIndex no longer agree. The picture itself must stay unmarked.
    list.InsertPageRecord(2500, QStringLiteral("/第一章.jpg"), kPageBody);
    EXPECT_EQ(MakeAutoIndex(list, TocOptions()), (5000 + 6) / 7);
    int marked = 0;
    for (int i = 1; i < list.count(); ++i) {
        const Tlistreco& record = *list.GetPageRecord(i);
        if (record.imagetype != kImageText) {
            EXPECT_FALSE(record.isIndex) << i;
            continue;
        }
        // The page number comes from textIndex, its slot in texts, because after the inserted
        // picture the record index is page + 2.
        const int page = record.textIndex;
        ASSERT_EQ(record.isIndex, page % 7 == 0) << page;
        if (!record.isIndex)
            continue;
        ++marked;
        EXPECT_EQ(record.indextitle, A("第") + NumberToChineseDigits(page) + A("章 标题")) << page;
        EXPECT_EQ(record.IndexFeatureLineNum, page % 5) << page;
    }
    EXPECT_EQ(marked, (5000 + 6) / 7);
}

TEST(CommaText, ParsesBlanksCommasAndQuotes)
{
    // Blanks and commas both separate items and empty items are dropped. Quotes keep blanks inside
    // an item, a doubled quote is a literal quote, and an unterminated quote runs to the end of
    // the text.
    struct Case
    {
        const char* text;
        QList<AnsiString> items;
    } cases[] = {
        { "篇 编 部", { A("篇"), A("编"), A("部") } },
        { "篇,编,,部", { A("篇"), A("编"), A("部") } },
        { "\"某 词尾\",章", { A("某 词尾"), A("章") } },
        { "\"a\"\"b\"", { QByteArray("a\"b") } },
        { "  ", {} },
        { "\"unterminated", { QByteArray("unterminated") } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCommaText(A(c.text)), c.items) << c.text;
    // The default suffix list round-trips to plain comma-separated form, since none of its items
    // needs quoting.
    EXPECT_EQ(ToCommaText(ParseCommaText(A(kDefaultTocSuffix))), A("篇,编,部,卷,章,集,回,节,折"));
    // Items with a blank or a quote are quoted on output, and inner quotes are doubled.
    EXPECT_EQ(ToCommaText({ A("某 词尾"), QByteArray("a\"b") }), A("\"某 词尾\",\"a\"\"b\""));
}

TEST(TocSample, OneLinePerNumeralSet)
{
    TocOptions o;
    // One sample per enabled numeral set, separated by an empty line. The defaults give two
    // samples, and upper numerals plus punctuation give three.
    EXPECT_EQ(TocSampleText(o), A("第二章\r\n\r\n第2章"));
    o.useSuffix = false;
    o.useSuffix2 = true;
    o.upperNumerals = true;
    EXPECT_EQ(TocSampleText(o), A("第貳、\r\n\r\n第二、\r\n\r\n第2、"));
    o.upperNumerals = o.lowerNumerals = o.digits = false;
    o.prefix = A("无");
    EXPECT_EQ(TocSampleText(o), QByteArray(" ..."));
}

TEST(TocScan, SilentRunUsesTheSavedOptionsAsTheDialogLoadsThemAndSavesThemBack)
{
    // Both suffix flags are stored on, then changed in memory only. The silent run must read the
    // file, so punctuation-only matching marks just the second page.
    SetDefaultSettings();
    TavioSet.Mi_useSuffix = true;
    TavioSet.Mi_useSuffix2 = true; // both stored on: punctuation wins
    SaveSettings(kGroupMaker);
    TavioSet.Mi_useSuffix2 = false; // what is in memory does not count: the run reads the file

    TPageList list = TextList({ A("第一章 开端"), A("第二、出发") });
    EXPECT_EQ(MakeAutoIndexSilent(list), 1);
    EXPECT_FALSE(list.GetPageRecord(1)->isIndex);
    EXPECT_TRUE(list.GetPageRecord(2)->isIndex);

    // useSuffix is set true in memory first, so finding it false after LoadSettings shows the
    // value came from the file, which the silent run rewrote with the normalized flags and the
    // suffix list in comma form.
    TavioSet.Mi_useSuffix = true;
    ASSERT_TRUE(LoadSettings(kGroupMaker));
    EXPECT_FALSE(TavioSet.Mi_useSuffix);
    EXPECT_TRUE(TavioSet.Mi_useSuffix2);
    EXPECT_EQ(TavioSet.Mi_Suffix, A("篇,编,部,卷,章,集,回,节,折"));
}
