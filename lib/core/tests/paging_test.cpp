#include "gbkscan.h"
#include "paging.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>

namespace {

QList<AnsiString> Paginate(const AnsiString& text, int linesPerPage, int charsPerLine)
{
    QList<AnsiString> pages;
    BreakLinesWithPunctuation(text, pages, linesPerPage, charsPerLine);
    return pages;
}

// Pages as one readable UTF-8 string: lines joined by "|", pages by "#".
std::string Render(const QList<AnsiString>& pages)
{
    AnsiString joined;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            joined += '#';
        joined += AnsiString(pages[i]).replace("\r\n", "|");
    }
    return FromAnsi(joined).toStdString();
}

std::string Hex(const AnsiString& bytes)
{
    return bytes.toHex(' ').toStdString();
}

AnsiString WithoutLineEnds(AnsiString text)
{
    text.replace('\r', QByteArray()).replace('\n', QByteArray());
    return text;
}

struct PagingCase
{
    const char* name;
    const char* text; // UTF-8, converted to GBK; "\r\n" line ends unless the case says otherwise
    int linesPerPage;
    int charsPerLine;
    const char* expected; // lines joined by "|", pages by "#"
};

void PrintTo(const PagingCase& c, std::ostream* os)
{
    *os << c.name;
}

class PagingRules : public ::testing::TestWithParam<PagingCase>
{
};

TEST_P(PagingRules, BreaksAsTypesetRulesSay)
{
    const PagingCase& c = GetParam();
    EXPECT_EQ(Render(Paginate(Gbk(c.text), c.linesPerPage, c.charsPerLine)), std::string(c.expected));
}

// With N = 6 a line of Chinese text holds three characters: the first line six bytes, later
// lines five bytes plus the trail that hangs at the sixth.
const PagingCase kPagingCases[] = {
    { "ChineseLinesHoldThreeCharacters", "一二三四五六七八九十", 10, 6, "一二三|四五六|七八九|十" },
    { "WordShorterThanNMinus2MovesWhole", "xy abcdefg", 10, 8, "xy |abcdefg" },
    { "WordOfNMinus2LettersIsSplit", "x abcdefgh", 10, 8, "x abcdef|gh" },
    { "WordsMoveOnLaterLinesToo", "abc defgh ij", 10, 8, "abc |defgh |ij" },
    { "DigitRunShorterThanNMinus2MovesWhole", "xy 1234567", 10, 8, "xy |1234567" },
    { "DigitRunOfNMinus2IsSplit", "x 12345678", 10, 8, "x 123456|78" },
    { "LettersAfterDigitsAreNotPartOfTheRun", "x 1234abcd", 10, 8, "x 1234|abcd" },
    { "FullWidthCloserMovesUpFromLineTwo", "一二三。四", 10, 6, "一二三。|四" },
    { "FullWidthCloserMovesUpAfterParagraphEnd", "一\r\n。二", 10, 6, "一。|二" },
    { "RunOfFullWidthClosersAllMoveUp", "一二三。。！四", 10, 6, "一二三。。！|四" },
    { "FullWidthCloserMoveEatsFollowingLineEnd", "一二三。\r\n四", 10, 6, "一二三。|四" },
    { "FullWidthCloserAtTextStartStays", "。一二", 10, 6, "。一二" },
    { "CloserOnFirstLineCostsTheLineOneStep", "a。一二三四", 10, 6, "a。一|二三四" },
    { "OpenerOnFirstLineDoesNot", "a“一二三四", 10, 6, "a“一二|三四" },
    { "AsciiCloserStartingLineTwoStays", "一\r\n,二", 10, 6, "一|,二" },
    { "AsciiCloserStartingLineThreeMovesUp", "一\r\n二\r\n,三", 10, 6, "一|二,|三" },
    { "AsciiCloserMoveEatsFollowingLineEnd", "一\r\n二\r\n,\r\n三", 10, 6, "一|二,|三" },
    { "FullWidthThenAsciiCloserBothMoveUp", "一二三四五六。,七", 10, 6, "一二三|四五六。,|七" },
    { "CommaHangsAtFullLine", "一二三,四", 10, 6, "一二三,|四" },
    { "BlankHangsAtFullLine", "一二三 四", 10, 6, "一二三 |四" },
    { "AsciiOpenerAtFullLineStartsNextLine", "一二三(四)", 10, 6, "一二三|(四)" },
    { "FullWidthOpenerAtNMinus1StartsNextLine", "一二a《三》", 10, 6, "一二a|《三》" },
    { "FullWidthOpenerAtNMinus1OnLaterLine", "一二三四五《六》", 10, 6, "一二三|四五|《六》" },
    { "LeadByteAtFullLineStartsNextLine", "一二三四", 10, 6, "一二三|四" },
    { "ParagraphEndAfterExactlyFullLineAddsNoEmptyLine", "一二三四五六\r\n七", 10, 6, "一二三|四五六|七" },
    { "LineAfterSwallowedParagraphEndHoldsOneByteLess", "一二三四五六\r\n七八九十", 10, 6,
        "一二三|四五六|七八|九十" },
    { "ParagraphEndAfterShorterLineKeepsEmptyLine", "一二三四五\r\n\r\n六", 10, 6, "一二三|四五||六" },
    { "EmptyLinesInsideAPageStay", "一\r\n\r\n二", 10, 6, "一||二" },
    { "LinesGroupIntoPages", "一\r\n二\r\n三\r\n四\r\n五", 2, 6, "一|二#三|四#五" },
    { "EmptyLineAtPageTopCountsButShowsNothing", "a\r\nb\r\nc\r\n\r\nd\r\ne\r\nf", 3, 6, "a|b|c#d|e#f" },
    { "PageOfEmptyLinesIsNotEmitted", "a\r\nb\r\n\r\n\r\nc", 2, 6, "a|b#c" },
    { "SixEmptyLinesThenOneLetterGiveOnePage", "\r\n\r\n\r\n\r\n\r\n\r\na", 3, 6, "a" },
    { "EmptyTextGivesOneEmptyPage", "", 3, 6, "" },
    { "LoneLineEndGivesOneEmptyPage", "\r\n", 3, 6, "" },
    { "TrailingEmptyLineStaysOnThePage", "a\r\n\r\n", 3, 6, "a|" },
    { "EmptyLinesPastTheLastPageGiveAnEmptyLastPage", "a\r\n\r\n\r\n", 1, 6, "a#" },
    { "LoneCrAndLoneLfEndLinesLikeCrLf", "a\nb\rc\r\n\nd", 10, 6, "a|b|c||d" },
};

INSTANTIATE_TEST_SUITE_P(Table, PagingRules, ::testing::ValuesIn(kPagingCases),
    [](const ::testing::TestParamInfo<PagingCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(BreakLinesWithPunctuation, TextWithoutFinalLineBreakLosesNothing)
{
    const AnsiString text = Gbk("第一章\r\n天下大勢，分久必合，合久必分。word 2026!\r\n末");
    const QList<AnsiString> withBreak = Paginate(text + "\r\n", 3, 8);
    EXPECT_EQ(Render(Paginate(text, 3, 8)), Render(withBreak));
    EXPECT_EQ(WithoutLineEnds(withBreak.join()), WithoutLineEnds(text));
}

TEST(BreakLinesWithPunctuation, AppendsToPagesAlreadyInTheList)
{
    QList<AnsiString> pages { AnsiString("kept") };
    BreakLinesWithPunctuation(Gbk("一\r\n二"), pages, 1, 6);
    EXPECT_EQ(Render(pages), "kept#一#二");
}

TEST(BreakLinesWithPunctuation, OutOfRangeGridCountsAsSmallestGrid)
{
    const AnsiString text = Gbk("一二三四五六七八九十abc");
    EXPECT_EQ(Render(Paginate(text, 0, 1)), Render(Paginate(text, 1, 3)));
    EXPECT_EQ(Render(Paginate(text, -5, -5)), Render(Paginate(text, 1, 3)));
}

// Traditional characters whose trail byte has the value of an ASCII letter: such a trail is not
// the letter, so the character ends the full line whole, exactly as a simplified one does.
struct TrailLetterCase
{
    const char* character;
    char trailValue;
};

void PrintTo(const TrailLetterCase& c, std::ostream* os)
{
    *os << c.character;
}

class TrailLooksLikeLetter : public ::testing::TestWithParam<TrailLetterCase>
{
};

TEST_P(TrailLooksLikeLetter, FullLineEndingInTheCharacterKeepsItWhole)
{
    const TrailLetterCase& c = GetParam();
    const AnsiString ch = Gbk(c.character);
    ASSERT_EQ(ch.size(), 2);
    ASSERT_EQ(ch[1], c.trailValue);

    // Later line: the lead is the fifth byte, the trail the sixth, where the line is full.
    const QList<AnsiString> later = Paginate(Gbk("一二三四五") + ch + Gbk("六"), 10, 6);
    EXPECT_EQ(Hex(later.value(0)), Hex(Gbk("一二三\r\n四五") + ch + Gbk("\r\n六")));
    // Same position as a simplified character takes.
    EXPECT_EQ(Render(Paginate(Gbk("一二三四五中六"), 10, 6)), "一二三|四五中|六");

    // First line, shifted by one ASCII byte so the trail falls on the full-line step.
    const QList<AnsiString> first = Paginate(Gbk("a一二") + ch + Gbk("三"), 10, 6);
    EXPECT_EQ(Hex(first.value(0)), Hex(Gbk("a一二") + ch + Gbk("\r\n三")));
}

INSTANTIATE_TEST_SUITE_P(Traditional, TrailLooksLikeLetter,
    ::testing::Values(TrailLetterCase { "說", 'f' }, TrailLetterCase { "時", 'r' },
        TrailLetterCase { "學", 'W' }, TrailLetterCase { "發", 'l' }, TrailLetterCase { "與", 'c' },
        TrailLetterCase { "現", 'F' }),
    [](const ::testing::TestParamInfo<TrailLetterCase>& testInfo) {
        return std::string(1, testInfo.param.trailValue);
    });

TEST(BreakLinesWithPunctuation, TrailBytesWithOpenerValuesAreNotOpeners)
{
    // 竅 is B8 5B and 納 BC 7B: their trails look like "[" and "{".
    for (const char* character : { "竅", "納" }) {
        const AnsiString ch = Gbk(character);
        ASSERT_EQ(ch.size(), 2);
        const QList<AnsiString> pages = Paginate(Gbk("一二三四五") + ch + Gbk("六"), 10, 6);
        EXPECT_EQ(Hex(pages.value(0)), Hex(Gbk("一二三\r\n四五") + ch + Gbk("\r\n六"))) << character;
    }
}

TEST(BreakLinesWithPunctuation, TrailLetterDoesNotLengthenTheWordBeforeTheLineEnd)
{
    // Before "f" stand a b c d e and then the trail 0x66 of 說: the word is five letters and moves.
    EXPECT_EQ(Render(Paginate(Gbk("一二三四說abcdefg"), 10, 8)), "一二三四|說|abcdefg");
}

TEST(BreakLinesWithPunctuation, ClosersAndOpenersAreRecognisedByTheirCodes)
{
    EXPECT_EQ(Hex(Gbk("。")), "a1 a3");
    EXPECT_EQ(Hex(Gbk("…")), "a1 ad");
    EXPECT_EQ(Hex(Gbk("《")), "a1 b6");
    EXPECT_EQ(Hex(Gbk("｛")), "a3 fb");
    for (const char* mark : { "。", "，", "、", "；", "：", "？", "！", "’", "”", "∶", "〕", "〉", "》", "」",
             "』", "．", "〗", "】", "）", "］", "｝", "…" }) {
        EXPECT_TRUE(IsCjkCloser(Gbk(mark))) << mark;
        EXPECT_FALSE(IsCjkOpener(Gbk(mark))) << mark;
    }
    for (const char* mark : { "‘", "“", "〔", "〈", "《", "「", "『", "〖", "【", "（", "［", "｛" }) {
        EXPECT_TRUE(IsCjkOpener(Gbk(mark))) << mark;
        EXPECT_FALSE(IsCjkCloser(Gbk(mark))) << mark;
    }
    EXPECT_TRUE(IsCjkOpener(QByteArray("\xA1\xAA"))); // the dash
    EXPECT_FALSE(IsCjkCloser(Gbk("中")));
    EXPECT_FALSE(IsCjkCloser(Gbk("。一"))); // compared exactly, not as a prefix
    EXPECT_FALSE(IsCjkCloser(QByteArray("\xA1")));

    for (char c : std::string(".,;:?!>]})"))
        EXPECT_TRUE(IsAsciiCloser(AnsiString(1, c))) << c;
    for (char c : std::string("'\"<[{("))
        EXPECT_TRUE(IsAsciiOpener(AnsiString(1, c))) << c;
    for (const char* notOne : { "a", "0", " ", "-", "..", "", "\xA3" }) {
        EXPECT_FALSE(IsAsciiCloser(AnsiString(notOne))) << notOne;
        EXPECT_FALSE(IsAsciiOpener(AnsiString(notOne))) << notOne;
    }
}

TEST(BreakLinesWithPunctuation, LoneLeadByteBeforeLineEndKeepsEveryByte)
{
    // Malformed input: nothing is lost and nothing runs past the text.
    const AnsiString text("ab\xD6\r\ncd\xD6");
    const QList<AnsiString> pages = Paginate(text, 3, 6);
    EXPECT_EQ(WithoutLineEnds(pages.join()), WithoutLineEnds(text));
}

// Seeded random texts: the rules only ever add or remove line breaks.
class RandomGbk
{
public:
    explicit RandomGbk(unsigned seed)
        : m_rng(seed)
    {
    }

    AnsiString text(int pieces)
    {
        static const char* const chinese[] = { "中", "文", "書", "說", "時", "學", "發", "與", "現", "竅",
            "納", "的", "了", "天", "下", "之" };
        static const char* const marks[]
            = { "。", "，", "、", "！", "？", "…", "》", "”", "）", "《", "“", "（", "—", "【" };
        static const char* const ascii[]
            = { ".", ",", ";", "!", ")", "]", "(", "[", "\"", "'", " ", "<", ">" };
        AnsiString out;
        for (int i = 0; i < pieces; ++i) {
            const int kind = pick(100);
            if (kind < 50) {
                out += Gbk(chinese[pick(std::size(chinese))]);
            } else if (kind < 65) {
                out += Gbk(marks[pick(std::size(marks))]);
            } else if (kind < 75) {
                out += ascii[pick(std::size(ascii))];
            } else if (kind < 83) {
                for (int k = pick(12) + 1; k > 0; --k)
                    out += char('a' + pick(26));
            } else if (kind < 88) {
                for (int k = pick(12) + 1; k > 0; --k)
                    out += char('0' + pick(10));
            } else if (kind < 94) {
                out += "\r\n";
            } else if (kind < 96) {
                out += pick(2) ? "\n" : "\r";
            } else {
                out += "\r\n\r\n\r\n";
            }
        }
        return out;
    }

    int pick(size_t bound) { return int(std::uniform_int_distribution<size_t>(0, bound - 1)(m_rng)); }

private:
    std::mt19937 m_rng;
};

// Length of a line without the closing marks that may have joined its end.
qsizetype LengthWithoutTrailingClosers(const AnsiString& line)
{
    const GbkScan scan(line);
    qsizetype end = line.size();
    while (end > 0) {
        if (end >= 2 && scan.isTrail(end - 1) && IsCjkCloser(line.mid(end - 2, 2)))
            end -= 2;
        else if (scan.isSingle(end - 1) && IsAsciiCloser(line.mid(end - 1, 1)))
            end -= 1;
        else
            break;
    }
    return end;
}

TEST(BreakLinesWithPunctuation, RandomGbkTextsKeepEveryCharacterAndTheGrid)
{
    RandomGbk random(20261215);
    for (int round = 0; round < 400; ++round) {
        const AnsiString text = random.text(random.pick(300));
        const int linesPerPage = random.pick(8) + 1;
        const int charsPerLine = random.pick(18) + 3;
        SCOPED_TRACE(::testing::Message()
            << "round " << round << " L=" << linesPerPage << " N=" << charsPerLine << " text " << Hex(text));

        const QList<AnsiString> pages = Paginate(text, linesPerPage, charsPerLine);
        ASSERT_FALSE(pages.isEmpty());

        // Every byte but CR and LF comes out once, in order.
        EXPECT_EQ(Hex(WithoutLineEnds(pages.join())), Hex(WithoutLineEnds(text)));

        for (qsizetype p = 0; p < pages.size(); ++p) {
            const AnsiString& page = pages[p];
            if (p + 1 < pages.size()) {
                EXPECT_FALSE(page.isEmpty()) << "page " << p;
            }
            // A page is GBK on its own: scanned alone, no line ends in a lead byte.
            const GbkScan scan(page);
            if (!page.isEmpty()) {
                EXPECT_FALSE(scan.isLead(page.size() - 1)) << "page " << p;
            }
            const QList<QByteArray> lines = page.split('\n');
            EXPECT_LE(lines.size(), linesPerPage) << "page " << p;
            qsizetype offset = 0;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                AnsiString line = lines[i];
                if (i + 1 < lines.size()) {
                    ASSERT_TRUE(line.endsWith('\r'));
                    EXPECT_TRUE(scan.isSingle(offset + line.size() - 1)) << "page " << p << " line " << i;
                    line.chop(1);
                }
                EXPECT_FALSE(line.contains('\r')) << "page " << p << " line " << i;
                const qsizetype limit = (p == 0 && i == 0) ? charsPerLine + 1 : charsPerLine;
                EXPECT_LE(LengthWithoutTrailingClosers(line), limit) << "page " << p << " line " << i;
                offset += lines[i].size() + 1;
            }
        }
    }
}

TEST(BreakLinesWithPunctuation, PiecesOnEveryCoreGiveThePagesOfOnePiece)
{
    // Pieces start after line ends, so what crosses a line end must cross a piece's edge too:
    // closing marks at a paragraph's start, paragraphs that end right after a full line, empty
    // lines, line ends in every style. Pieces of a byte cut after nearly every paragraph.
    RandomGbk random(20261218);
    for (int round = 0; round < 300; ++round) {
        const int linesPerPage = random.pick(6) + 1;
        const int charsPerLine = random.pick(14) + 3;
        AnsiString text;
        for (int paragraph = random.pick(40) + 1; paragraph > 0; --paragraph) {
            // About a line's width, often exactly: the paragraph's end then follows a full line.
            const int bytes = charsPerLine - 2 + random.pick(5);
            AnsiString body;
            while (body.size() < bytes) {
                body += random.pick(3) == 0 ? random.text(1) : Gbk("文");
            }
            text += body + (random.pick(4) == 0 ? "\n" : "\r\n");
            if (random.pick(6) == 0)
                text += "\r\n";
        }
        SCOPED_TRACE(::testing::Message()
            << "round " << round << " L=" << linesPerPage << " N=" << charsPerLine << " text " << Hex(text));
        QList<AnsiString> whole;
        BreakLinesWithPunctuation(text, whole, linesPerPage, charsPerLine, text.size() + 1);
        for (const qsizetype piece : { 1, 7, 40 }) {
            QList<AnsiString> pieces;
            BreakLinesWithPunctuation(text, pieces, linesPerPage, charsPerLine, piece);
            ASSERT_EQ(Render(pieces), Render(whole)) << "pieces of " << piece;
        }
    }
}

TEST(BreakLinesWithPunctuation, NovelInPiecesGivesThePagesOfOnePiece)
{
    RandomGbk random(3);
    AnsiString novel;
    while (novel.size() < 3 * 1024 * 1024)
        novel += random.text(5000);
    QList<AnsiString> whole;
    BreakLinesWithPunctuation(novel, whole, 23, 46, novel.size() + 1);
    QList<AnsiString> pieces;
    BreakLinesWithPunctuation(novel, pieces, 23, 46);
    ASSERT_EQ(pieces.size(), whole.size());
    EXPECT_TRUE(pieces == whole);
}

TEST(BreakLinesWithPunctuation, LineEndStyleDoesNotChangeThePages)
{
    RandomGbk random(7);
    for (int round = 0; round < 50; ++round) {
        const AnsiString crlf
            = random.text(200).replace("\r\n", "\n").replace('\r', "\n").replace("\n", "\r\n");
        AnsiString lf = crlf;
        lf.replace("\r\n", "\n");
        AnsiString cr = crlf;
        cr.replace("\r\n", "\r");
        const std::string expected = Render(Paginate(crlf, 4, 12));
        EXPECT_EQ(Render(Paginate(lf, 4, 12)), expected) << round;
        EXPECT_EQ(Render(Paginate(cr, 4, 12)), expected) << round;
    }
}

} // namespace

TEST(BreakLinesWithPunctuation, ChapterHeadsAndBlankLinesNeverEndAPageEarly)
{
    // A book of chapters: a heading with a trailing blank, a paragraph of several lines, an empty
    // line. Pages are cut every L finished lines whatever those lines hold, so only the end of the
    // text leaves a short page.
    static const char* const kNumerals[]
        = { "一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二", "十三" };
    AnsiString text;
    for (int chapter = 0; chapter < 13; ++chapter) {
        text += A("第") + A(kNumerals[chapter]) + A("章 \r\n");
        for (int i = 0; i <= chapter % 4; ++i)
            text += A("道可道，非常道；名可名，非常名。无名，天地之始；有名，万物之母。");
        text += "\r\n\r\n";
    }
    const int kLines = 23;
    const int kChars = 46;

    // All finished lines, in order: one page long enough for every one of them (the text does
    // not start with an empty line, so nothing is dropped from its top).
    const QList<QByteArray> lines = Paginate(text, 1000000, kChars).first().split('\n');
    ASSERT_GT(lines.size(), 3 * kLines);
    ASSERT_NE(lines.size() % kLines, 0); // the last page is short
    QList<AnsiString> expected;
    for (qsizetype first = 0; first < lines.size(); first += kLines) {
        AnsiString page;
        for (qsizetype i = first; i < std::min(first + kLines, lines.size()); ++i) {
            AnsiString line = lines[i];
            if (line.endsWith('\r'))
                line.chop(1);
            if (!page.isEmpty())
                page += "\r\n";
            page += line; // an empty line at the top of a page leaves the page text empty
        }
        expected.append(page);
    }
    EXPECT_EQ(Render(Paginate(text, kLines, kChars)), Render(expected));
}
