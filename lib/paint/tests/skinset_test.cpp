/*
 * Tests reading a skin: the ini's defaults, linked colours and clamping, colour text parsing,
 * cutting bitmap strips into slices with fuchsia keyed out, loading a whole skin folder, and
 * finding a skin folder by name under the skins root. The folder tests write skins with
 * WriteTestSkin, which gives every slice its own colour, so a pixel read back shows which slice it
 * came from. SetSkinsRootFolder sets state that every later FindSkinFolder call uses, so the tests
 * that set it clear it again at the end.
 */
#include "skinfixture.h"
#include "skinset.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

namespace {

QColor Rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

// The Active group of the application palette, which the defaults of ReadSkinIni's two base
// colours are expected to match.
QColor Palette(QPalette::ColorRole role)
{
    return QGuiApplication::palette().color(QPalette::Active, role);
}

} // namespace

// With no file every key falls back: the two base colours come from the palette, the linked ones
// copy them, and zero caption height and border size leave the metrics unusable.
TEST(ReadSkinIni, MissingFile_givesEveryDefault)
{
    const TskinSet s = ReadSkinIni(MakeTestFolder(QStringLiteral("noini")) + QStringLiteral("/none.ini"));
    EXPECT_EQ(s.Title, Gbk("Windows默认"));
    EXPECT_TRUE(s.Script.isEmpty());
    EXPECT_EQ(s.DrawToolbar, 1);
    EXPECT_EQ(s.CapHeight, 0);
    EXPECT_EQ(s.CapWidth, 80);
    EXPECT_EQ(s.BorderSize, 0);
    EXPECT_FALSE(s.ShowFormIcon);
    EXPECT_EQ(s.CapTextName, Gbk("宋体"));
    EXPECT_EQ(s.CapTextSize, 11);
    EXPECT_EQ(s.MainColumnwidth, 110);
    EXPECT_EQ(s.MainColumnImageScale, 0);
    EXPECT_EQ(s.BackColor, Palette(QPalette::Button));
    EXPECT_EQ(s.TextColor, Palette(QPalette::ButtonText));
    EXPECT_EQ(s.TexthotColor, s.TextColor);
    EXPECT_EQ(s.BorderColor, s.BackColor);
    EXPECT_EQ(s.InfoColor, s.BackColor);
    EXPECT_EQ(s.InfoTextColor, s.TextColor);
    EXPECT_EQ(s.MainColumnColor, Rgb(255, 255, 255));
    EXPECT_EQ(s.MainColumnTextColor, Rgb(0, 0, 0));
    // The tooltip colours stay the system's own.
    EXPECT_FALSE(s.hintColor.isValid());
    EXPECT_FALSE(s.hintTextColor.isValid());
    EXPECT_FALSE(SkinMetricsUsable(s));
}

// Only the base colours are given; every colour whose default names one of them takes the value
// read from the ini, not the palette: TexthotColor, InfoTextColor and MenutextColor from
// TextColor, BorderColor, InfoColor and MenuColor from BackColor, MainColumnTextHotColor from
// MainColumnTextColor.
TEST(ReadSkinIni, DefaultsNamingAnotherKey_takeTheValueJustRead)
{
    const TskinSet s = ReadSkinIniBytes("[SkinColor]\r\nTextColor=1,2,3\r\nBackColor=9,8,7\r\n"
                                        "MainColumnTextColor=5,6,7\r\n");
    EXPECT_EQ(s.TexthotColor, Rgb(1, 2, 3));
    EXPECT_EQ(s.InfoTextColor, Rgb(1, 2, 3));
    EXPECT_EQ(s.MenutextColor, Rgb(1, 2, 3));
    EXPECT_EQ(s.BorderColor, Rgb(9, 8, 7));
    EXPECT_EQ(s.InfoColor, Rgb(9, 8, 7));
    EXPECT_EQ(s.MenuColor, Rgb(9, 8, 7));
    EXPECT_EQ(s.MainColumnTextHotColor, Rgb(5, 6, 7));
}

// Lower- and upper-case section and key names are read like the mixed-case ones.
TEST(ReadSkinIni, SectionsAndKeys_matchCaseBlind)
{
    const TskinSet s = ReadSkinIniBytes("[skinmetrics]\r\ncapheight=30\r\nBORDERSIZE=5\r\n[SKINCOLOR]\r\n"
                                        "HintColor=1,1,1\r\n");
    EXPECT_EQ(s.CapHeight, 30);
    EXPECT_EQ(s.BorderSize, 5);
    EXPECT_EQ(s.hintColor, Rgb(1, 1, 1));
}

// Out-of-range values are clamped rather than rejected, so a skin with huge sizes still passes
// SkinMetricsUsable; values under the floor are raised (text size 0 to 1, icon width -4 to 0) and
// the image scale is capped at 255. A border size of -3, by contrast, leaves the second skin
// unusable.
TEST(ReadSkinIni, OutsizedMetrics_areClampedAndNonPositiveSizesMakeTheSkinUnusable)
{
    TskinSet s
        = ReadSkinIniBytes("[SkinMetrics]\r\nCapHeight=100000\r\nBorderSize=999\r\nCapButtonWidth=500\r\n"
                           "CapButtonHeight=12\r\nCapTextSize=0\r\nIconWidth=-4\r\nCloseButtonLeft=99999\r\n"
                           "MainColumnImageScale=700\r\n");
    EXPECT_EQ(s.CapHeight, kMaxCaptionHeight);
    EXPECT_EQ(s.BorderSize, kMaxBorderSize);
    EXPECT_EQ(s.CapButtonWidth, kMaxCaptionButtonSize);
    EXPECT_EQ(s.CapTextSize, 1);
    EXPECT_EQ(s.IconWidth, 0);
    EXPECT_EQ(s.CloseButtonLeft, kMaxSkinOffset);
    EXPECT_EQ(s.MainColumnImageScale, 255);
    EXPECT_TRUE(SkinMetricsUsable(s));

    s = ReadSkinIniBytes(
        "[SkinMetrics]\r\nCapHeight=20\r\nBorderSize=-3\r\nCapButtonWidth=12\r\nCapButtonHeight=12\r\n");
    EXPECT_FALSE(SkinMetricsUsable(s));
}

TEST(ReadSkinIni, TitleAndScript_areCutWithoutSplittingACharacter)
{
    // 41 two-byte characters, 82 bytes.
    QByteArray forty;
    for (int i = 0; i < 41; ++i)
        forty += Gbk("中");
    // The title gets 83 bytes and the script 164 characters, 328 bytes, so both must be cut.
    const TskinSet s = ReadSkinIniBytes(
        "[Skin]\r\nTitle=a" + forty + "\r\nScript=" + forty + forty + forty + forty + "\r\n");
    // "a" + 39 characters is 79 bytes: the 40th would split at byte 80.
    EXPECT_EQ(s.Title.size(), 79);
    EXPECT_TRUE(s.Title.startsWith('a'));
    // 258 bytes is 129 whole characters of the 164 supplied.
    EXPECT_EQ(s.Script.size(), 258);
}

// Empty text and "default" in any case give the default. Three integers, with optional blanks,
// give a colour with each part clamped to 0..255. Any other shape, with a part missing or extra, a
// prefix, or a name, gives black rather than the default.
TEST(SkinTextToColor, ParsesThreeIntegersElseDefaultOrBlack)
{
    const QColor def = Rgb(1, 1, 1);
    const struct
    {
        const char* text;
        QColor expected;
    } cases[] = {
        { "", def },
        { "default", def },
        { "DeFault", def },
        { "10,20,30", Rgb(10, 20, 30) },
        { " 10 , 20 ,30 ", Rgb(10, 20, 30) },
        { "300,-5,20", Rgb(255, 0, 20) },
        { "1,2", Rgb(0, 0, 0) },
        { "1,2,3,4", Rgb(0, 0, 0) },
        { "a,b,c", Rgb(0, 0, 0) },
        { "$10,2,3", Rgb(0, 0, 0) },
        { "1,,3", Rgb(0, 0, 0) },
        { "clRed", Rgb(0, 0, 0) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SkinTextToColor(QByteArray(c.text), def), c.expected) << c.text;
}

// The 6 × 2 strip is cut as three 2 × 2 slices. Slice 1 starts at x 2, so the fuchsia at (2,0) is
// its (0,0), and slice 2's (1,1) is strip x 5, red 5 × 40 = 200. Unkeyed, fuchsia is kept as a
// colour; keyed, that pixel is fully transparent and its neighbour stays opaque.
TEST(SliceSkinStrip, CutsSideBySideSlicesAndKeysOutFuchsia)
{
    QImage strip(6, 2, QImage::Format_RGB32);
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 2; ++y)
            strip.setPixel(x, y, qRgb(x * 40, 0, 0));
    strip.setPixel(2, 0, qRgb(255, 0, 255));
    const auto opaque = SliceSkinStrip(strip, 3, 2, 2, false);
    ASSERT_EQ(opaque.size(), 3u);
    EXPECT_EQ(opaque[1].size(), QSize(2, 2));
    EXPECT_EQ(QColor(opaque[2].pixel(1, 1)), Rgb(200, 0, 0));
    EXPECT_EQ(QColor(opaque[1].pixel(0, 0)), Rgb(255, 0, 255));

    const auto keyed = SliceSkinStrip(strip, 3, 2, 2, true);
    ASSERT_EQ(keyed.size(), 3u);
    EXPECT_EQ(qAlpha(keyed[1].pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(keyed[1].pixel(1, 0)), 255);
}

// From a 10 × 4 strip, three 4-wide slices need 12 columns and 5-high slices need 5 rows. These,
// zero or negative sizes and a null image give an empty vector, not partial slices; two 5 × 4
// slices fit exactly.
TEST(SliceSkinStrip, StripTooSmallOrBadSizes_giveNothing)
{
    const QImage strip(10, 4, QImage::Format_RGB32);
    EXPECT_TRUE(SliceSkinStrip(strip, 3, 4, 4, false).empty());
    EXPECT_TRUE(SliceSkinStrip(strip, 2, 5, 5, false).empty());
    EXPECT_TRUE(SliceSkinStrip(strip, 2, 0, 4, false).empty());
    EXPECT_TRUE(SliceSkinStrip(strip, 2, 5, -1, false).empty());
    EXPECT_TRUE(SliceSkinStrip(QImage(), 1, 1, 1, false).empty());
    EXPECT_EQ(SliceSkinStrip(strip, 2, 5, 4, false).size(), 2u);
}

// The fixture's 480-wide caption strip gives six 80 × 20 frames. Its glyph strip holds close,
// restore, maximise and minimise in that order, so cgMinimize shows the fourth colour, and the
// fuchsia corner pixel of the close glyph comes back transparent. No main column image is written,
// yet the set counts as complete.
TEST(LoadSkinFiles, CompleteSkin_loadsEverySlice)
{
    const QString root = MakeTestFolder(QStringLiteral("load-good"));
    const QString folder = WriteTestSkin(root, QStringLiteral("Good"));
    TskinSet set;
    TSkinImages images;
    ASSERT_TRUE(LoadSkinFiles(folder, QStringLiteral("Good"), set, images));
    EXPECT_EQ(set.Title, Gbk("测试皮肤"));
    ASSERT_TRUE(images.complete());
    EXPECT_EQ(images.captionFrames[4].size(), QSize(80, 20));
    EXPECT_EQ(images.captionFrames[4].pixel(40, 10), TestFrameColour(4));
    EXPECT_EQ(images.buttonGlyphs[cgMinimize].pixel(5, 5), TestGlyphColour(3));
    EXPECT_EQ(qAlpha(images.buttonGlyphs[cgClose].pixel(0, 0)), 0);
    EXPECT_EQ(images.borderSlices[6].pixel(1, 1), TestBorderColour(6));
    EXPECT_TRUE(images.mainColumn.isNull());
}

// Each case spoils one required piece: a missing bitmap, a zero border or negative caption height
// (for which the fixture writes no bitmap), or a 300-wide caption strip that holds only three of
// the six 80-wide frames. Loading fails and the images are incomplete, but the ini colours are
// already in set.
TEST(LoadSkinFiles, BrokenSkins_failButKeepTheIniValues)
{
    const QString root = MakeTestFolder(QStringLiteral("load-broken"));
    struct Case
    {
        const char* name;
        TestSkinOptions options;
    };
    std::vector<Case> cases;
    cases.push_back({ "NoCaption", {} });
    cases.back().options.writeCaption = false;
    cases.push_back({ "NoButtons", {} });
    cases.back().options.writeButtons = false;
    cases.push_back({ "NoBorders", {} });
    cases.back().options.writeBorders = false;
    cases.push_back({ "ZeroBorder", {} });
    cases.back().options.borderSize = 0;
    cases.push_back({ "NegativeCaption", {} });
    cases.back().options.capHeight = -5;
    cases.push_back({ "NarrowCaption", {} });
    cases.back().options.captionStripWidth = 300;
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QString folder = WriteTestSkin(root, name, c.options);
        TskinSet set;
        TSkinImages images;
        EXPECT_FALSE(LoadSkinFiles(folder, name, set, images)) << c.name;
        EXPECT_FALSE(images.complete()) << c.name;
        EXPECT_EQ(set.BackColor, Rgb(10, 20, 30)) << c.name;
    }
}

// Both a file that is not a bitmap and a header claiming a picture far larger than its bytes must
// make loading fail.
TEST(LoadSkinFiles, CorruptOrOversizedBitmaps_fail)
{
    const QString root = MakeTestFolder(QStringLiteral("load-corrupt"));
    const QString folder = WriteTestSkin(root, QStringLiteral("Corrupt"));
    WriteTestFile(folder + QStringLiteral("CapButton.BMP"), QByteArray("BM this is not a bitmap"));
    TskinSet set;
    TSkinImages images;
    EXPECT_FALSE(LoadSkinFiles(folder, QStringLiteral("Corrupt"), set, images));

    // A valid header that declares a 100000 x 20 picture in a few bytes.
    const QString huge = WriteTestSkin(root, QStringLiteral("Huge"));
    QByteArray bmp = ReadTestFile(huge + QStringLiteral("CaptionBar.BMP"));
    ASSERT_GT(bmp.size(), 54);
    const quint32 width = 100000;
    // Bytes 18..21 of a BMP file hold the picture width as a little-endian 32-bit value, written
    // here byte by byte.
    for (int i = 0; i < 4; ++i)
        bmp[18 + i] = char((width >> (8 * i)) & 0xFF);
    // 200 bytes keep the header but hold far fewer pixel bytes than 100000 × 20 pixels need.
    bmp.truncate(200);
    WriteTestFile(huge + QStringLiteral("CaptionBar.BMP"), bmp);
    EXPECT_FALSE(LoadSkinFiles(huge, QStringLiteral("Huge"), set, images));
}

// The renamed bitmap and ini differ from the expected names only in case; CapHeight 20 shows the
// ini was still read.
TEST(LoadSkinFiles, FileNames_areFoundCaseBlind)
{
    const QString root = MakeTestFolder(QStringLiteral("load-case"));
    const QString folder = WriteTestSkin(root, QStringLiteral("Case"));
    QDir dir(folder);
    ASSERT_TRUE(dir.rename(QStringLiteral("CaptionBar.BMP"), QStringLiteral("captionbar.bmp")));
    ASSERT_TRUE(dir.rename(QStringLiteral("Case.ini"), QStringLiteral("CASE.INI")));
    TskinSet set;
    TSkinImages images;
    EXPECT_TRUE(LoadSkinFiles(folder, QStringLiteral("Case"), set, images));
    EXPECT_EQ(set.CapHeight, 20);
}

// A name must be one folder component: empty, "." and "..", any slash or backslash, a colon and a
// tab are refused, while spaces, Chinese characters and a longer name starting with ".." pass.
TEST(IsPlainSkinName, RefusesEverythingButOneFolderName)
{
    const struct
    {
        const char* name;
        bool plain;
    } cases[] = {
        { "Tavio", true },
        { "蓝色 皮肤", true },
        { "", false },
        { ".", false },
        { "..", false },
        { "../Tavio", false },
        { "a/b", false },
        { "a\\b", false },
        { "c:skin", false },
        { "a\tb", false },
        { "..hidden", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainSkinName(QString::fromUtf8(c.name)), c.plain) << c.name;
}

// A lower-case name finds the folder as spelt on disk, with a trailing slash. "../outside" exists
// beside the root yet is refused, as are missing and empty names.
TEST(FindSkinFolder, FindsTheFolderCaseBlindAndNeverOutsideTheRoot)
{
    const QString root = MakeTestFolder(QStringLiteral("find-root"));
    WriteTestSkin(root, QStringLiteral("Tavio"));
    QDir().mkpath(root + QStringLiteral("/../outside"));
    SetSkinsRootFolder(root);
    EXPECT_EQ(FindSkinFolder(QStringLiteral("tavio")), root + QStringLiteral("/Tavio/"));
    EXPECT_TRUE(FindSkinFolder(QStringLiteral("../outside")).isEmpty());
    EXPECT_TRUE(FindSkinFolder(QStringLiteral("Missing")).isEmpty());
    EXPECT_TRUE(FindSkinFolder(QString()).isEmpty());
    SetSkinsRootFolder(QString());
}

// Loads the skins shipped in the app directory rather than written ones; caption frame 3 is a left
// end in the fixture's layout, so its top-left pixel is where the rounding shows.
TEST(DefaultSkins, TheBuiltSkinsLoad)
{
    SetSkinsRootFolder(QStringLiteral(TAVIO_APP_DIR "/skin"));
    for (const QString& name : { QStringLiteral("Tavio"), QStringLiteral("Jade") }) {
        const QString folder = FindSkinFolder(name);
        ASSERT_FALSE(folder.isEmpty()) << name.toStdString();
        TskinSet set;
        TSkinImages images;
        EXPECT_TRUE(LoadSkinFiles(folder, name, set, images)) << name.toStdString();
        EXPECT_TRUE(SkinMetricsUsable(set));
        EXPECT_TRUE(set.hintColor.isValid());
        // The generated caption ends are rounded: the outer corner pixel is cut away.
        EXPECT_TRUE(IsFuchsia(images.captionFrames[3].pixel(0, 0)));
    }
    SetSkinsRootFolder(QString());
}
