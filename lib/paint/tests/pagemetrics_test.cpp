/*
 * Drives the page-layout calculations through FakeMeasurer, which returns fixed text boxes, so
 * each expected line count, line step, glyph size and per-line character count can be worked by
 * hand from a TPageFormatReco. Horizontal and vertical text, the family branches (a reference
 * glyph for Chinese families, W plus the alphabet average for Latin ones, 宋体 for the rest),
 * half-to-even rounding of steps and overflow-prone page sizes are each checked.
 * CalcFontLineMetrics is checked for its size-dependent leading, and GetMakerPageFormat for
 * copying and clamping the settings, ending with defaults that give the same grid as
 * MakerDefaults.
 */
#include "pagemetrics.h"

#include "fonts.h"
#include "gbkscan.h"
#include "rounding.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace {

// The 52 letters whose measured width the Latin branch divides by 52 for an average character
// width: 520 / 52 = 10 pixels in the default fake.
const QString kLetters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");

// Answers the three reference texts with preset boxes and records every call.
class FakeMeasurer : public TextMeasurer
{
public:
    // One recorded MeasureString argument set, so tests can check which text, family, size and
    // boldness the calculations asked for, and in what order.
    struct Call
    {
        QString text;
        QString family;
        qreal pointSize;
        bool bold;
    };

    // Preset boxes in pixels for the three accepted texts; tests overwrite zhen to set the box
    // height, including a zero box that forces an empty grid.
    QSizeF zhen { 23.111111, 24.0 };
    QSizeF w { 16.0, 20.0 };
    QSizeF letters { 520.0, 20.0 };
    // Mutable because MeasureString is const; tests clear it between calculations or make a fresh
    // fake for each case.
    mutable std::vector<Call> calls;

    QSizeF MeasureString(
        const QString& text, const QString& family, qreal pointSize, bool bold) const override
    {
        calls.push_back({ text, family, pointSize, bold });
        if (text == QString::fromUtf8("真"))
            return zhen;
        if (text == QStringLiteral("W"))
            return w;
        if (text == kLetters)
            return letters;
        // Any other text fails the test but still returns an empty size, so the calculation can
        // finish.
        ADD_FAILURE() << "unexpected text " << text.toStdString();
        return QSizeF();
    }
};

// Holds the same values GetMakerPageFormat yields from default settings (checked in
// defaultsGiveTheMakerGrid), so each case changes only the field it tests.
TPageFormatReco MakerDefaults()
{
    TPageFormatReco pf;
    pf.FontName = A("宋体");
    pf.FontSize = 13;
    pf.FontBold = 1;
    pf.PageWidth = 460;
    pf.PageHeight = 650;
    pf.LeftMargin = 30;
    pf.TopMargin = 48;
    pf.RightMargin = 60;
    pf.LineSpacing = 10;
    pf.Vertical = 0;
    return pf;
}

TEST(PageMetrics, makerDefaultsHorizontal)
{
    FakeMeasurer fake;
    const TPageFormatReco pf = MakerDefaults();
    const TLineMetrics lines = CalcLinesPerPage(fake, pf);
    // h = 0.75 x 24 = 18; step = Nearest(10 + 18) = 28. The lines' 24-pixel boxes must fit the
    // 650 - 2 x 48 = 554 pixels between the margins: 18 steps of 28 and one box, 528 pixels.
    EXPECT_EQ(lines.lineStep, 28);
    EXPECT_EQ(lines.lines, 19);
    EXPECT_EQ(lines.glyph, 18);

    const TCharMetrics chars = CalcCharsPerLine(fake, pf);
    // unitWidth = 0.75 x 23.111 / 2 = 8.667; count = Trunc((460 - 30 - 30) / 8.667) = 46.
    EXPECT_NEAR(chars.unitWidth, 8.6666667f, 1e-4f);
    EXPECT_EQ(chars.count, 46);

    // Keeps the loop below from passing with no calls; every measurement for a Chinese family must
    // use the reference glyph with the format's family, size and bold flag.
    ASSERT_FALSE(fake.calls.empty());
    for (const FakeMeasurer::Call& call : fake.calls) {
        EXPECT_EQ(call.family, QString::fromUtf8("宋体"));
        EXPECT_EQ(call.pointSize, 13);
        EXPECT_TRUE(call.bold);
        EXPECT_EQ(call.text, QString::fromUtf8("真"));
    }
}

TEST(PageMetrics, makerDefaultsVertical)
{
    FakeMeasurer fake;
    TPageFormatReco pf = MakerDefaults();
    pf.Vertical = 1;
    const TLineMetrics columns = CalcLinesPerPage(fake, pf);
    // w = 17.333; step = Nearest(17.333 x 3 / 2 + 10) = 36; avail = 460 - 30 - 30 = 400.
    EXPECT_EQ(columns.lineStep, 36);
    // Columns are counted as (avail + step) / step: 436 / 36 = 12.
    EXPECT_EQ(columns.lines, (400 + 36) / 36);
    // glyph is 0.75 x 23.111 = 17.333, taken to the nearest whole pixel.
    EXPECT_EQ(columns.glyph, 17);

    const TCharMetrics chars = CalcCharsPerLine(fake, pf);
    // unitWidth = 0.75 x 24 / 2 = 9 on 650 - 2 x 48 = 554: Trunc(61.6) - 2.
    EXPECT_FLOAT_EQ(chars.unitWidth, 9.0f);
    EXPECT_EQ(chars.count, 61 - 2);
}

TEST(PageMetrics, latinFontTakesTheLetterAverageAndTheW)
{
    FakeMeasurer fake;
    TPageFormatReco pf = MakerDefaults();
    // A Latin family swaps the reference glyph for W's height and the alphabet's average width,
    // one measurement each.
    pf.FontName = "DejaVu Sans";
    const TLineMetrics lines = CalcLinesPerPage(fake, pf);
    EXPECT_EQ(lines.glyph, 15); // 0.75 x 20
    // step = Nearest(10 + 15) = 25.
    EXPECT_EQ(lines.lineStep, 25);
    const TCharMetrics chars = CalcCharsPerLine(fake, pf);
    EXPECT_FLOAT_EQ(chars.unitWidth, 7.5f); // 0.75 x 520 / 52
    EXPECT_EQ(chars.count, 53); // Trunc(400 / 7.5)
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls[0].text, QStringLiteral("W"));
    EXPECT_EQ(fake.calls[1].text, kLetters);
    EXPECT_EQ(fake.calls[1].family, QStringLiteral("DejaVu Sans"));

    fake.calls.clear();
    // Vertical text swaps the roles: the alphabet's average width sets the column glyph and step
    // and W's height sets the unit down the column, so the order of calls reverses.
    pf.Vertical = 1;
    const TLineMetrics columns = CalcLinesPerPage(fake, pf);
    EXPECT_EQ(columns.glyph, 8); // Nearest(7.5)
    // 7.5 x 1.5 + 10 = 21.25, which rounds to 21.
    EXPECT_EQ(columns.lineStep, RoundHalfEven(7.5 * 1.5 + 10));
    const TCharMetrics down = CalcCharsPerLine(fake, pf);
    EXPECT_FLOAT_EQ(down.unitWidth, 15.0f); // 0.75 x height of W
    EXPECT_EQ(down.count, 36 - 2); // Trunc(554 / 15) - 2
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls[0].text, kLetters);
    EXPECT_EQ(fake.calls[1].text, QStringLiteral("W"));
}

TEST(PageMetrics, chineseFontNamedInAnyLanguageTakesTheChineseBranch)
{
    // Chinese families spelt in Chinese or in English must measure the reference glyph under their
    // own name; the count matches the default case because the fake returns the same box.
    for (const char* name : { "黑体", "文泉驿微米黑", "WenQuanYi Micro Hei", "AR PL UKai CN" }) {
        FakeMeasurer fake;
        TPageFormatReco pf = MakerDefaults();
        pf.FontName = A(name);
        const TCharMetrics chars = CalcCharsPerLine(fake, pf);
        EXPECT_EQ(chars.count, 46) << name;
        ASSERT_EQ(fake.calls.size(), 1u) << name;
        EXPECT_EQ(fake.calls[0].text, QString::fromUtf8("真")) << name;
        EXPECT_EQ(fake.calls[0].family, QString::fromUtf8(name)) << name;
    }
}

TEST(PageMetrics, yaheiAndMissingFontsAreMeasuredAsSong)
{
    // Includes an empty name; each must be measured once, with the family replaced by 宋体.
    for (const char* name : { "微软雅黑", "微软雅黑 Light", "No Such Font 123", "" }) {
        FakeMeasurer fake;
        TPageFormatReco pf = MakerDefaults();
        pf.FontName = A(name);
        CalcLinesPerPage(fake, pf);
        ASSERT_EQ(fake.calls.size(), 1u) << name;
        EXPECT_EQ(fake.calls[0].family, QString::fromUtf8("宋体")) << name;
        EXPECT_EQ(fake.calls[0].text, QString::fromUtf8("真")) << name;
    }
}

struct StepCase
{
    double boxHeight;
    quint8 spacing;
    int expectedStep;
};

TEST(PageMetrics, lineStepRoundsHalvesToEven)
{
    // 0.75 x 30 = 22.5 exactly: 22, not 23; 23.5 goes to 24; 24.5 to 24.
    const StepCase cases[] = { { 30.0, 0, 22 }, { 30.0, 1, 24 }, { 30.0, 2, 24 }, { 30.0, 3, 26 } };
    for (const StepCase& c : cases) {
        FakeMeasurer fake;
        fake.zhen = QSizeF(20, c.boxHeight);
        TPageFormatReco pf = MakerDefaults();
        pf.LineSpacing = c.spacing;
        EXPECT_EQ(CalcLinesPerPage(fake, pf).lineStep, c.expectedStep) << int(c.spacing);
    }
    FakeMeasurer fake;
    fake.zhen = QSizeF(20, 30.0);
    // The glyph takes the same rounding: 0.75 x 30 = 22.5 goes to 22.
    EXPECT_EQ(CalcLinesPerPage(fake, MakerDefaults()).glyph, 22);
}

TEST(PageMetrics, zeroStepAndOversizedMarginsGiveEmptyGrids)
{
    FakeMeasurer fake;
    // A zero box with zero spacing makes the step zero; both counts must still come out 0 in
    // either direction.
    fake.zhen = QSizeF(0, 0);
    TPageFormatReco pf = MakerDefaults();
    pf.LineSpacing = 0;
    EXPECT_EQ(CalcLinesPerPage(fake, pf).lines, 0);
    EXPECT_EQ(CalcCharsPerLine(fake, pf).count, 0);
    pf.Vertical = 1;
    EXPECT_EQ(CalcLinesPerPage(fake, pf).lines, 0);
    EXPECT_EQ(CalcCharsPerLine(fake, pf).count, 0);

    FakeMeasurer normal;
    TPageFormatReco tiny = MakerDefaults();
    // Margins larger than the page leave negative space, which must give 0, not a negative count.
    tiny.PageWidth = 20;
    tiny.PageHeight = 10;
    EXPECT_EQ(CalcLinesPerPage(normal, tiny).lines, 0);
    EXPECT_EQ(CalcCharsPerLine(normal, tiny).count, 0);
    tiny.Vertical = 1;
    EXPECT_EQ(CalcLinesPerPage(normal, tiny).lines, 0);

    // Page heights from a hand-edited settings file cannot overflow the count.
    TPageFormatReco extreme = MakerDefaults();
    // At the qint32 minimum, taking margins off must not wrap round to a positive count; the
    // maximum must give a large positive one.
    extreme.PageHeight = std::numeric_limits<qint32>::min();
    EXPECT_EQ(CalcLinesPerPage(normal, extreme).lines, 0);
    extreme.PageHeight = std::numeric_limits<qint32>::max();
    EXPECT_GT(CalcLinesPerPage(normal, extreme).lines, 70000000);
    EXPECT_EQ(CalcCharsPerLine(normal, tiny).count, 0);

    // Nor widths, in either direction of text, nor the vertical text's height: each sum that
    // takes a margin off or adds a step stays within its range (the sanitizers watch).
    for (const qint32 edge : { std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max() }) {
        for (const quint8 margin : { quint8(0), quint8(255) }) {
            for (const quint8 vertical : { quint8(0), quint8(1) }) {
                TPageFormatReco huge = MakerDefaults();
                huge.PageWidth = edge;
                huge.PageHeight = edge;
                huge.LeftMargin = huge.TopMargin = huge.RightMargin = margin;
                huge.Vertical = vertical;
                const int lines = CalcLinesPerPage(normal, huge).lines;
                const int chars = CalcCharsPerLine(normal, huge).count;
                EXPECT_GE(lines, 0);
                EXPECT_GE(chars, 0);
                EXPECT_EQ(lines > 0, edge > 0) << int(margin) << ' ' << int(vertical);
            }
        }
    }
}

// One horizontal fitting scenario: page height, top margin, spacing and the fake's box height,
// with the expected line count.
struct FitCase
{
    int pageHeight;
    quint8 topMargin;
    quint8 spacing;
    double boxHeight;
    int lines;
};

TEST(PageMetrics, horizontalLinesFitWholeBetweenTheMarginsAndAboveThePageNumber)
{
    // step = Nearest(spacing + 0.75 x box); the text area is the page less the top margin and a
    // bottom margin as deep, but at least the page number's band.
    const FitCase cases[] = {
        { 650, 48, 10, 24.0, 19 }, // 18 x 28 + 24 = 528 of 554
        { 650, 48, 10, 18.0, 23 }, // step 24 (23.5 to even): 22 x 24 + 18 = 546 of 554
        { 602, 48, 10, 18.0, 21 }, // 506: 20 x 24 + 18 = 498; one more line would need 522
        { 594, 48, 10, 18.0, 21 }, // 498: the last box ends exactly at the bottom margin
        { 593, 48, 10, 18.0, 20 }, // 497: one pixel short of it
        { 650, 20, 10, 18.0, 25 }, // bottom margin 25, not 20: 605 = 24 x 24 + 18 + 11
        { 650, 0, 10, 18.0, 26 }, // no top margin still keeps the band: 625
        { 650, 100, 50, 36.0, 6 }, // step 77: 450 = 5 x 77 + 36 + 29
        { 430, 100, 5, 12.0, 16 }, // step 14: 15 x 14 + 12 = 222 of 230
        { 200, 90, 10, 18.0, 1 }, // 20 pixels hold one box
        { 200, 92, 10, 18.0, 0 }, // 16 pixels hold none
        { 100, 60, 10, 18.0, 0 }, // margins deeper than the page
    };
    for (const FitCase& c : cases) {
        FakeMeasurer fake;
        fake.zhen = QSizeF(20, c.boxHeight);
        TPageFormatReco pf = MakerDefaults();
        pf.PageHeight = c.pageHeight;
        pf.TopMargin = c.topMargin;
        pf.LineSpacing = c.spacing;
        const TLineMetrics m = CalcLinesPerPage(fake, pf);
        // Lowest point a box may reach: the bottom margin equals the top one but is raised to
        // kPageNumberBand when smaller.
        const int bottom = c.pageHeight - std::max<int>(c.topMargin, kPageNumberBand);
        // Where the last of n boxes ends: the first box starts at the top margin, then n - 1 steps
        // follow.
        const auto lastBoxEnd
            = [&](int lines) { return c.topMargin + (lines - 1) * m.lineStep + c.boxHeight; };
        EXPECT_EQ(m.lines, c.lines) << c.pageHeight << " " << int(c.topMargin);
        if (m.lines > 0) {
            EXPECT_LE(lastBoxEnd(m.lines), bottom) << c.pageHeight << " " << int(c.topMargin);
        }
        // With the check above, this proves the count is the largest that fits: one more line
        // always overruns, and for 0 lines even a single box does.
        EXPECT_GT(lastBoxEnd(m.lines + 1), bottom) << c.pageHeight << " " << int(c.topMargin);
        EXPECT_EQ(fake.calls.size(), 1u);
    }
}

// Size 14 must give fixed metrics without any measurement, so glyph stays 0.
TEST(CalcFontLineMetrics, size14MeasuresNothing)
{
    FakeMeasurer fake;
    const TLineMetrics m = CalcFontLineMetrics(fake, A("宋体"), 14, false);
    EXPECT_EQ(m.lines, 20);
    EXPECT_EQ(m.lineStep, 28);
    EXPECT_EQ(m.glyph, 0);
    EXPECT_TRUE(fake.calls.empty());
}

// Expected CalcFontLineMetrics results for one point size and fake box height.
struct FontLineCase
{
    int size;
    double boxHeight;
    int lines;
    int step;
    int glyph;
};

TEST(CalcFontLineMetrics, smallAndLargeSizesUseTheirOwnLeading)
{
    // h = 0.75 x height. Up to 14: step = h + h x 11 / 18; above: h + h x 8 / 18.
    const FontLineCase cases[] = {
        { 12, 24.0, 19, 29, 18 }, // step 29: 554 / 29 = 19.1
        { 13, 24.0, 19, 29, 18 }, { 16, 24.0, 21, 26, 18 }, // step 26: 554 / 26 = 21.3
        { 9, 16.0, 29, 19, 12 }, // step 19.33: 554 / 19.33 = 28.66
        { 20, 36.0, 14, 39, 27 }, // step 39: 554 / 39 = 14.2
    };
    // For example size 16 with box 24: h = 18, step = 18 + 18 x 8 / 18 = 26, and the comments'
    // counts divide 554 pixels by the step.
    for (const FontLineCase& c : cases) {
        FakeMeasurer fake;
        fake.zhen = QSizeF(20, c.boxHeight);
        const TLineMetrics m = CalcFontLineMetrics(fake, A("宋体"), c.size, true);
        EXPECT_EQ(m.lines, c.lines) << c.size;
        EXPECT_EQ(m.lineStep, c.step) << c.size;
        EXPECT_EQ(m.glyph, c.glyph) << c.size;
        ASSERT_EQ(fake.calls.size(), 1u);
        EXPECT_EQ(fake.calls[0].pointSize, c.size);
        EXPECT_TRUE(fake.calls[0].bold);
    }
    FakeMeasurer zero;
    zero.zhen = QSizeF(0, 0);
    // A zero box must give 0 lines.
    EXPECT_EQ(CalcFontLineMetrics(zero, A("宋体"), 12, false).lines, 0);
}

TEST(GetMakerPageFormat, copiesTheMakerSettings)
{
    // Each Maker setting maps to one format field, and the bool flags become 1 or 0.
    TTavioSet set;
    set.MakerFontname = A("楷体");
    set.Makerfontsize = 15;
    set.Makerfontbold = true;
    set.MakerPW = 470;
    set.MakerPH = 640;
    set.MakerPx = 31;
    set.MakerPy = 47;
    set.MakerPr = 58;
    set.MakerLineju = 9;
    set.MakerVertAlign = true;
    TPageFormatReco pf;
    // Returns true with both flags set here and false below once both are cleared.
    EXPECT_TRUE(GetMakerPageFormat(pf, set));
    EXPECT_EQ(pf.FontName, A("楷体"));
    EXPECT_EQ(pf.FontSize, 15);
    EXPECT_EQ(pf.FontBold, 1);
    EXPECT_EQ(pf.PageWidth, 470);
    EXPECT_EQ(pf.PageHeight, 640);
    EXPECT_EQ(pf.LeftMargin, 31);
    EXPECT_EQ(pf.TopMargin, 47);
    EXPECT_EQ(pf.RightMargin, 58);
    EXPECT_EQ(pf.LineSpacing, 9);
    EXPECT_EQ(pf.Vertical, 1);

    set.MakerVertAlign = false;
    set.Makerfontbold = false;
    EXPECT_FALSE(GetMakerPageFormat(pf, set));
    EXPECT_EQ(pf.Vertical, 0);
    EXPECT_EQ(pf.FontBold, 0);
}

TEST(GetMakerPageFormat, outOfRangeSizeAndLongNameAreKeptInTheirFields)
{
    TTavioSet set;
    // One single-byte x followed by 200 two-byte characters.
    AnsiString longName = "x";
    for (int i = 0; i < 200; ++i)
        longName += A("宋");
    set.MakerFontname = longName; // 401 bytes
    set.Makerfontsize = 300;
    TPageFormatReco pf;
    // The name is cut to 255 bytes at a character boundary, and the size is clamped into 0..255,
    // as 300 and -3 show.
    GetMakerPageFormat(pf, set);
    EXPECT_EQ(pf.FontName.size(), 255); // "x" + 127 characters, none split
    EXPECT_EQ(AnsiCharCount(pf.FontName), 128);
    EXPECT_EQ(pf.FontSize, 255);
    set.Makerfontsize = -3;
    GetMakerPageFormat(pf, set);
    EXPECT_EQ(pf.FontSize, 0);
}

TEST(GetMakerPageFormat, defaultsGiveTheMakerGrid)
{
    // SetDefaultSettings fills the global settings that the argument-less GetMakerPageFormat
    // reads; the values must match MakerDefaults.
    SetDefaultSettings();
    TPageFormatReco pf;
    EXPECT_FALSE(GetMakerPageFormat(pf));
    EXPECT_EQ(pf.FontName, A("宋体"));
    EXPECT_EQ(pf.FontSize, 13);
    EXPECT_EQ(pf.FontBold, 1);
    EXPECT_EQ(pf.PageWidth, 460);
    EXPECT_EQ(pf.PageHeight, 650);
    EXPECT_EQ(pf.LeftMargin, 30);
    EXPECT_EQ(pf.TopMargin, 48);
    EXPECT_EQ(pf.RightMargin, 60);
    EXPECT_EQ(pf.LineSpacing, 10);
    FakeMeasurer fake;
    // The default grid: 46 characters by 19 lines.
    EXPECT_EQ(CalcCharsPerLine(fake, pf).count, 46);
    EXPECT_EQ(CalcLinesPerPage(fake, pf).lines, 19);
}

} // namespace
