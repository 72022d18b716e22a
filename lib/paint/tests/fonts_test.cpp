/*
 * Checks the font helpers against the families this test machine provides: whether a family exists
 * in any case or language, fallback to 宋体, the installed family each alias resolves to, and
 * Chinese detection. Every name in the existence table goes through both U and A, so the two
 * overloads must agree.
 */
#include "ansistring.h"
#include "fonts.h"

#include <gtest/gtest.h>

#include <QFontInfo>

namespace {

// One row of the existence table: a family name as written and whether FontExists must accept it.
struct ExistsCase
{
    const char* name;
    bool exists;
};

TEST(FontExists, aliasesInstalledFamiliesInAnyLanguageAndCase)
{
    // Chinese, English and differently cased spellings of the same families must all be found. The
    // empty and blank names must match nothing.
    const ExistsCase cases[] = {
        { "宋体", true },
        { "黑体", true },
        { "楷体", true },
        { "仿宋", true },
        { "微软雅黑", true },
        { "Tahoma", true },
        { "tahoma", true },
        { "Verdana", true },
        { "MS Sans Serif", true },
        { "SimSun", true },
        { "DejaVu Sans", true },
        { "dejavu sans", true },
        { "WenQuanYi Micro Hei", true },
        { "文泉驿微米黑", true }, // the Simplified Chinese name
        { "文泉驛微米黑", true }, // the Traditional one
        { "AR PL UMing CN", true },
        { "No Such Font 123", false },
        { "", false },
        { "   ", false },
    };
    for (const ExistsCase& c : cases) {
        EXPECT_EQ(FontExists(U(c.name)), c.exists) << c.name;
        EXPECT_EQ(FontExists(A(c.name)), c.exists) << c.name;
    }
}

// A missing name and an empty QString both fall back to 宋体. An existing name comes back exactly as
// given, not as the family it resolves to.
TEST(GetExistingFontName, missingFontsBecomeSong)
{
    EXPECT_EQ(GetExistingFontName(U("No Such Font 123")), U("宋体"));
    EXPECT_EQ(GetExistingFontName(QString()), U("宋体"));
    EXPECT_EQ(GetExistingFontName(A("No Such Font 123")), A("宋体"));
    EXPECT_EQ(GetExistingFontName(U("Tahoma")), U("Tahoma"));
    EXPECT_EQ(GetExistingFontName(A("楷体")), A("楷体"));
    EXPECT_EQ(GetExistingFontName(U("文泉驿微米黑")), U("文泉驿微米黑"));
}

// Unlike GetExistingFontName, an unknown name resolves to an empty string rather than to a
// fallback.
TEST(ResolveFontFamily, namesTheInstalledStandIn)
{
    EXPECT_EQ(ResolveFontFamily(U("宋体")), QStringLiteral("AR PL UMing CN"));
    EXPECT_EQ(ResolveFontFamily(U("楷体")), QStringLiteral("AR PL UKai CN"));
    EXPECT_EQ(ResolveFontFamily(U("黑体")), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(ResolveFontFamily(U("微软雅黑")), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("Tahoma")), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(ResolveFontFamily(U("文泉驿微米黑")), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("dejavu serif")), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(ResolveFontFamily(QStringLiteral("No Such Font 123")).isEmpty());
}

// WenQuanYi Micro Hei shows that the decision holds for a Latin name, while Tahoma and DejaVu Sans
// must be refused even though they exist.
TEST(IsChineseFont, decidedByWritingSystemsNotByTheName)
{
    EXPECT_TRUE(IsChineseFont(U("宋体")));
    EXPECT_TRUE(IsChineseFont(U("黑体")));
    EXPECT_TRUE(IsChineseFont(QStringLiteral("WenQuanYi Micro Hei"))); // Latin name, Chinese font
    EXPECT_TRUE(IsChineseFont(U("文泉驿微米黑")));
    EXPECT_FALSE(IsChineseFont(QStringLiteral("Tahoma")));
    EXPECT_FALSE(IsChineseFont(QStringLiteral("DejaVu Sans")));
    EXPECT_FALSE(IsChineseFont(QStringLiteral("No Such Font 123")));
}

// After installing, QFontInfo must report the resolved family for each alias. This shows that Qt's
// own font matching now follows the same mapping as ResolveFontFamily.
TEST(InstallFontAliases, qtDrawsAliasesWithTheirStandIns)
{
    InstallFontAliases();
    InstallFontAliases(); // twice is harmless
    EXPECT_EQ(QFontInfo(QFont(U("宋体"))).family(), QStringLiteral("AR PL UMing CN"));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Tahoma"))).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(QFontInfo(QFont(U("楷体"))).family(), QStringLiteral("AR PL UKai CN"));
}

TEST(MakePageFont, pointsBoldAndNoHinting)
{
    const QFont font = MakePageFont(U("宋体"), 13, true);
    EXPECT_EQ(font.pointSizeF(), 13.0);
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(font.hintingPreference(), QFont::PreferNoHinting);
    // A zero size must still yield a positive point size.
    EXPECT_GT(MakePageFont(U("宋体"), 0, false).pointSizeF(), 0.0);
}

} // namespace
