#include "ansistring.h"
#include "textmeasurer.h"

#include "fonts.h"
#include "pagemetrics.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// 13 points at 96 pixels per inch, 72 points to the inch.
const qreal kEm13 = 13.0 * 96.0 / 72.0; // 17.333 pixels

// One ideograph at 13 points is 17.333 + 5.778 = 23.111 pixels and two are 40.444; the height does
// not grow with length and lies between 1 and 1.5 em.
TEST(QtTextMeasurer, boxIsTheAdvancesPlusAThirdOfTheEm)
{
    const QtTextMeasurer measurer;
    // The Song stand-in's ideographs are one em wide.
    const QSizeF one = measurer.MeasureString(U("真"), U("宋体"), 13, false);
    EXPECT_NEAR(one.width(), kEm13 + kEm13 / 3, 1e-9);
    const QSizeF two = measurer.MeasureString(U("真真"), U("宋体"), 13, false);
    EXPECT_NEAR(two.width(), 2 * kEm13 + kEm13 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(two.height(), one.height());
    EXPECT_GT(one.height(), kEm13);
    EXPECT_LT(one.height(), 1.5 * kEm13);
}

// Trailing blanks add no width while leading ones do. CRLF, LF and a lone CR each break the line
// once: the width is that of the wider line "Ab" and the height two line heights. Empty text or a
// zero point size gives a 0 × 0 box.
TEST(QtTextMeasurer, trailingBlanksLineBreaksAndEmptyText)
{
    const QtTextMeasurer measurer;
    const QString song = U("宋体");
    const QSizeF word = measurer.MeasureString(QStringLiteral("Ab"), song, 12, false);
    EXPECT_DOUBLE_EQ(measurer.MeasureString(QStringLiteral("Ab   "), song, 12, false).width(), word.width());
    EXPECT_GT(measurer.MeasureString(QStringLiteral("  Ab"), song, 12, false).width(), word.width());
    for (const char* text : { "Ab\r\nA", "Ab\nA", "Ab\rA" }) {
        const QSizeF two = measurer.MeasureString(QString::fromLatin1(text), song, 12, false);
        EXPECT_DOUBLE_EQ(two.width(), word.width()) << text;
        EXPECT_DOUBLE_EQ(two.height(), 2 * word.height()) << text;
    }
    EXPECT_EQ(measurer.MeasureString(QString(), song, 12, false), QSizeF(0, 0));
    EXPECT_EQ(measurer.MeasureString(QStringLiteral("A"), song, 0, false), QSizeF(0, 0));
}

// Tripling the point size triples both sides to within 1e-9, so the box is not rounded to whole
// pixels.
TEST(QtTextMeasurer, scalesLinearlyWithThePointSize)
{
    const QtTextMeasurer measurer;
    const QSizeF small
        = measurer.MeasureString(QStringLiteral("Wxyz"), QStringLiteral("DejaVu Sans"), 10, false);
    const QSizeF large
        = measurer.MeasureString(QStringLiteral("Wxyz"), QStringLiteral("DejaVu Sans"), 30, false);
    EXPECT_NEAR(large.width(), 3 * small.width(), 1e-9);
    EXPECT_NEAR(large.height(), 3 * small.height(), 1e-9);
}

// Where the family has a bold face, bold text measures wider.
TEST(QtTextMeasurer, boldFacesMeasureWiderWhereTheyExist)
{
    const QtTextMeasurer measurer;
    const QString sans = QStringLiteral("DejaVu Sans");
    EXPECT_GT(measurer.MeasureString(QStringLiteral("W"), sans, 13, true).width(),
        measurer.MeasureString(QStringLiteral("W"), sans, 13, false).width());
}

TEST(QtTextMeasurer, charactersALatinFontLacksAreMeasuredInTheSongStandIn)
{
    const QtTextMeasurer measurer;
    const QSizeF latin = measurer.MeasureString(U("真"), QStringLiteral("DejaVu Sans"), 13, false);
    EXPECT_NEAR(latin.width(), kEm13 + kEm13 / 3, 1e-9);
}

// The scope installs fixed as the default measurer until the block ends; inside it the page
// metrics are computed from the 4 × 8 box too, and after the block the real measurer answers
// again.
TEST(DefaultTextMeasurer, aScopedMeasurerStandsInAndIsRemoved)
{
    struct Fixed : TextMeasurer
    {
        QSizeF MeasureString(const QString&, const QString&, qreal, bool) const override
        {
            return QSizeF(4, 8);
        }
    } fixed;
    {
        ScopedDefaultTextMeasurer scope(fixed);
        EXPECT_EQ(DefaultTextMeasurer().MeasureString(QStringLiteral("x"), QFont()), QSizeF(4, 8));
        TPageFormatReco pf;
        pf.FontName = "DejaVu Sans";
        pf.FontSize = 10;
        pf.PageHeight = 100;
        EXPECT_EQ(CalcLinesPerPage(pf).lineStep, 6); // Nearest(0.75 x 8)
    }
    EXPECT_NE(DefaultTextMeasurer().MeasureString(QStringLiteral("x"), QFont()), QSizeF(4, 8));
}

// The maker's default page for a font: 13-point bold on 460 × 650 with these margins and line
// spacing; A() turns the font name into the byte string the record holds.
TPageFormatReco MakerDefaultsIn(const char* font, bool vertical)
{
    TPageFormatReco pf;
    pf.FontName = A(font);
    pf.FontSize = 13;
    pf.FontBold = 1;
    pf.PageWidth = 460;
    pf.PageHeight = 650;
    pf.LeftMargin = 30;
    pf.TopMargin = 48;
    pf.RightMargin = 60;
    pf.LineSpacing = 10;
    pf.Vertical = vertical ? 1 : 0;
    return pf;
}

// Golden grids of the installed fonts with the maker's default page. Books made here are paged
// with them: they must not move with the screen, its dpi or the scale factor (the child-process
// test below runs this suite again under other ones).
struct GoldenGrid
{
    const char* font;
    bool vertical;
    int lines;
    int lineStep;
    int glyph;
    int count;
    float unitWidth;
};

TEST(RealFontGolden, makerDefaultGridsOfTheInstalledFonts)
{
    const GoldenGrid cases[] = {
        { "宋体", false, 23, 24, 14, 46, 8.666666f },
        { "宋体", true, 12, 36, 17, 78, 6.842773f },
        { "楷体", false, 23, 24, 14, 46, 8.666666f },
        { "楷体", true, 12, 36, 17, 74, 7.210938f },
        { "黑体", false, 22, 25, 15, 46, 8.666666f },
        { "黑体", true, 12, 36, 17, 70, 7.620361f },
        { "Tahoma", false, 22, 25, 15, 43, 9.124838f },
        { "Tahoma", true, 17, 24, 9, 34, 15.132812f },
        // Measured as 宋体.
        { "微软雅黑", false, 23, 24, 14, 46, 8.666666f },
        { "No Such Font 123", false, 23, 24, 14, 46, 8.666666f },
    };
    for (const GoldenGrid& c : cases) {
        const TPageFormatReco pf = MakerDefaultsIn(c.font, c.vertical);
        const TLineMetrics lines = CalcLinesPerPage(pf);
        const TCharMetrics chars = CalcCharsPerLine(pf);
        EXPECT_EQ(lines.lines, c.lines) << c.font << " vertical " << c.vertical;
        EXPECT_EQ(lines.lineStep, c.lineStep) << c.font << " vertical " << c.vertical;
        EXPECT_EQ(lines.glyph, c.glyph) << c.font << " vertical " << c.vertical;
        EXPECT_EQ(chars.count, c.count) << c.font << " vertical " << c.vertical;
        EXPECT_NEAR(chars.unitWidth, c.unitWidth, 1e-5f) << c.font << " vertical " << c.vertical;
    }
}

struct GoldenLines
{
    const char* font;
    int size;
    int lines;
    int lineStep;
    int glyph;
};

// Line metrics from font and size alone, horizontal only; these are also pinned values.
TEST(RealFontGolden, referencePageLineMetrics)
{
    const GoldenLines cases[] = {
        { "宋体", 9, 36, 15, 9 },
        { "宋体", 12, 27, 20, 13 },
        { "宋体", 14, 20, 28, 0 },
        { "宋体", 16, 23, 24, 17 },
        { "宋体", 20, 18, 30, 21 },
        { "Tahoma", 9, 33, 17, 10 },
        { "Tahoma", 12, 25, 23, 14 },
        { "Tahoma", 16, 21, 27, 19 },
        { "Tahoma", 20, 16, 34, 23 },
    };
    for (const GoldenLines& c : cases) {
        const TLineMetrics m = CalcFontLineMetrics(A(c.font), c.size, false);
        EXPECT_EQ(m.lines, c.lines) << c.font << " " << c.size;
        EXPECT_EQ(m.lineStep, c.lineStep) << c.font << " " << c.size;
        EXPECT_EQ(m.glyph, c.glyph) << c.font << " " << c.size;
    }
}

// Runs this test program again with the environment changed and the given tests; the output.
QByteArray RunChild(const std::vector<std::pair<const char*, const char*>>& variables, const QString& filter,
    bool alsoDisabled = false)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the child start without a display; the caller's variables are
    // inserted after it and could replace it.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto& [name, value] : variables)
        environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    child.setProcessEnvironment(environment);
    // Only stdout is returned on success, so the child's stderr stays out of the text the caller
    // searches.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList arguments { QStringLiteral("--gtest_filter=") + filter };
    if (alsoDisabled)
        arguments << QStringLiteral("--gtest_also_run_disabled_tests");
    // Starts this very test program again, running only the tests the filter selects.
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // After two minutes the child is given up; returning a message instead of output makes the
    // caller's checks fail and print it.
    if (!child.waitForFinished(120000))
        return "child did not finish";
    const QByteArray output = child.readAllStandardOutput();
    // A crash or a non-zero exit, such as a failed test in the child, returns the output with
    // stderr appended.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return "child failed:\n" + output + child.readAllStandardError();
    return output;
}

// The grids must not move with the screen, its dpi, the scale factor or the desktop's language:
// under zh_CN fontconfig names the families in Chinese.
TEST(RealFontGolden, sameGridsUnderAnotherScaleFactorScreenDpiOrLocale)
{
    // Each entry is one child environment: two scale-and-dpi pairs and three locales. The zh_TW
    // entry sets LC_ALL to empty so that LANG and LANGUAGE are left to decide.
    const std::vector<std::vector<std::pair<const char*, const char*>>> settings = {
        { { "QT_SCALE_FACTOR", "2" }, { "QT_FONT_DPI", "144" } },
        { { "QT_SCALE_FACTOR", "1.25" }, { "QT_FONT_DPI", "75" } },
        { { "LANG", "zh_CN.UTF-8" }, { "LC_ALL", "zh_CN.UTF-8" } },
        { { "LANG", "C.UTF-8" }, { "LC_ALL", "C.UTF-8" } },
        { { "LANG", "zh_TW.UTF-8" }, { "LC_ALL", "" }, { "LANGUAGE", "zh_TW" } },
    };
    for (const auto& setting : settings) {
        const QByteArray output
            = RunChild(setting, QStringLiteral("RealFontGolden.makerDefault*:RealFontGolden.reference*"));
        // The filter selects exactly the two golden tests, so the summary must report both passed;
        // on failure the first variable of the setting and the whole output are printed.
        EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests"))
            << setting.front().first << "=" << setting.front().second << "\n"
            << output.toStdString();
    }
}

// What every name resolves to, one line a name, for comparing processes.
TEST(RealFontGolden, DISABLED_reportResolution)
{
    // The alias table's names, then installed families under both their English and Chinese names,
    // and one missing family.
    QStringList names;
    for (const TFontAlias& alias : FontAliasTable())
        names << alias.name;
    // Installed families by their English and their Chinese names, and one that is missing.
    for (const char* name :
        { "AR PL UMing CN", "AR PL UKai CN", "WenQuanYi Micro Hei", "WenQuanYi Micro Hei Mono",
            "文泉驿微米黑", "文泉驿等宽微米黑", "DejaVu Sans", "dejavu serif", "No Such Font 123" })
        names << U(name);
    for (const QString& name : names) {
        // Only the font name differs from the maker's default page; ToAnsi gives the byte-string
        // form FontName holds.
        TPageFormatReco pf = MakerDefaultsIn("", false);
        pf.FontName = ToAnsi(name);
        const TCharMetrics chars = CalcCharsPerLine(pf);
        const TLineMetrics lines = CalcLinesPerPage(pf);
        // One line per name: the name, its resolved family, the Chinese-font flag as 0 or 1, then
        // lines, line step, glyph, count and unit width, all after the "font|" prefix that
        // ResolutionLines looks for.
        printf("font|%s|%s|%d|%d %d %d %d %.6f\n", qPrintable(name), qPrintable(ResolveFontFamily(name)),
            int(IsChineseFont(name)), lines.lines, lines.lineStep, lines.glyph, chars.count,
            double(chars.unitWidth));
    }
}

// Keeps only the "font|" lines, so gtest's own lines, such as its timings, cannot make two runs
// differ.
QByteArrayList ResolutionLines(const QByteArray& output)
{
    QByteArrayList lines;
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("font|"))
            lines << line;
    return lines;
}

// Runs the disabled report under a Chinese and a plain locale and needs the same lines in the same
// order, more than 30 of them. One name is also checked against its expected family with Chinese
// flag 1, so a resolution that agrees in both locales but is wrong still fails.
TEST(RealFontGolden, everyNameResolvesToTheSameFontAndBranchInEveryLocale)
{
    const QString filter = QStringLiteral("RealFontGolden.DISABLED_reportResolution");
    const QByteArrayList chinese
        = ResolutionLines(RunChild({ { "LANG", "zh_CN.UTF-8" }, { "LC_ALL", "zh_CN.UTF-8" } }, filter, true));
    const QByteArrayList plain
        = ResolutionLines(RunChild({ { "LANG", "C.UTF-8" }, { "LC_ALL", "C.UTF-8" } }, filter, true));
    ASSERT_GT(plain.size(), 30);
    ASSERT_EQ(chinese.size(), plain.size());
    for (qsizetype i = 0; i < plain.size(); ++i)
        EXPECT_EQ(chinese[i].toStdString(), plain[i].toStdString());
    const QByteArray hei = QByteArray("font|") + U("黑体").toUtf8() + "|WenQuanYi Micro Hei|1|";
    EXPECT_TRUE(std::any_of(
        plain.begin(), plain.end(), [&](const QByteArray& line) { return line.startsWith(hei); }));
}

// Prints the grids the golden table pins (run with --gtest_also_run_disabled_tests).
TEST(RealFontGolden, DISABLED_print)
{
    // The page set up here repeats MakerDefaultsIn field by field; the printed rows match the
    // golden table only while both agree.
    for (const char* font : { "宋体", "楷体", "黑体", "Tahoma" })
        for (int vertical : { 0, 1 }) {
            TPageFormatReco pf;
            pf.FontName = A(font);
            pf.FontSize = 13;
            pf.FontBold = 1;
            pf.PageWidth = 460;
            pf.PageHeight = 650;
            pf.LeftMargin = 30;
            pf.TopMargin = 48;
            pf.RightMargin = 60;
            pf.LineSpacing = 10;
            pf.Vertical = quint8(vertical);
            const TLineMetrics l = CalcLinesPerPage(pf);
            const TCharMetrics c = CalcCharsPerLine(pf);
            printf("{\"%s\", %d, %d, %d, %d, %d, %.6f},\n", font, vertical, l.lines, l.lineStep, l.glyph,
                c.count, double(c.unitWidth));
        }
    // Prints the reference-page rows for two of the families at four sizes.
    for (const char* font : { "宋体", "Tahoma" })
        for (int size : { 9, 12, 16, 20 }) {
            const TLineMetrics m = CalcFontLineMetrics(A(font), size, false);
            printf("font %s %d: %d %d %d\n", font, size, m.lines, m.lineStep, m.glyph);
        }
}

} // namespace
