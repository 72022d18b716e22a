/*
 * Checks the inner-cover settings file and the inner-cover renderer. The settings tests go through
 * an ini file in a per-test folder. They cover a missing file, a save-then-load round trip that
 * also checks section and key order and the GBK encoding, and the clamping of out-of-range values.
 * The render tests copy a solid or patterned picture into a page. They call RenderInnerCover with
 * an optional back page and a turn direction, then sample pixels to find where the flap, the
 * strip, the spine shading and the texts land. The helpers below build the pictures and compare
 * pixels with a per-channel tolerance.
 */
#include "cover2.h"
#include "inifile.h"
#include "testsupport.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Format_RGB32 keeps pixel() opaque so values compare directly. The default 200x300 size gives a
// flap 124 wide under the default WidthStyle 1, which the render tests rely on.
QImage Solid(QColor colour, int width = 200, int height = 300)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Each channel is checked on its own and alpha is ignored. With the default tolerance 3, (0xC2, 0,
// 1) matches (0xC0, 0, 0), but (0xC4, 0, 0) does not.
bool Near(QRgb pixel, QColor colour, int tolerance = 3)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance
        && std::abs(qGreen(pixel) - colour.green()) <= tolerance
        && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// The plain channel sum runs from 0 to 765. It is only used to say one pixel is darker than
// another.
int Brightness(QRgb pixel)
{
    return qRed(pixel) + qGreen(pixel) + qBlue(pixel);
}

// Pixels of page that differ from the same page rendered without texts.
int DifferingPixels(const QImage& a, const QImage& b, QRect area)
{
    // The area bounds are inclusive and both images must cover the area. Equality is exact on
    // QRgb, so one antialiased pixel that differs counts.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++count;
    return count;
}

} // namespace

TEST(Cover2Settings, MissingFileGivesTheDefaults)
{
    // WidthStyle starts off its default, so the checks below show that a failed load still resets
    // every field.
    TCover2Settings settings;
    settings.WidthStyle = 2;
    // The load reports false for a file that does not exist, yet it still fills the defaults
    // checked below.
    EXPECT_FALSE(
        LoadCover2Settings(settings, MakeTestFolder(QStringLiteral("c2")) + QStringLiteral("/none.ini")));
    EXPECT_EQ(settings.WidthStyle, 1);
    EXPECT_EQ(settings.CutStyle, 0);
    EXPECT_TRUE(settings.AutoWrap);
    EXPECT_EQ(settings.PageColor, 0xFFFFFF);
    EXPECT_EQ(settings.Title.FontSize, 30);
    EXPECT_EQ(settings.Title.Width, 0);
    EXPECT_EQ(settings.Content.FontSize, 18);
    EXPECT_EQ(settings.Content.Left, 10);
    EXPECT_EQ(settings.Content.Top, 150);
    EXPECT_EQ(settings.Content.Width, 170);
    EXPECT_EQ(settings.Content.Height, 400);
}

TEST(Cover2Settings, RoundTripKeepsValuesAndKeyOrder)
{
    const QString path = MakeTestFolder(QStringLiteral("c2")) + QStringLiteral("/TaviomakeCover2.ini");
    TCover2Settings settings;
    settings.WidthStyle = 2;
    settings.CutStyle = 3;
    settings.AutoWrap = false;
    settings.PicEffect = 1;
    settings.PageColor = 0x00336699;
    settings.Title.FontName = A("黑体");
    settings.Title.FontEffect = 4;
    settings.Title.EffectColor = 0x123456;
    settings.Content.FontBold = true;
    // Content.FontEffect is written and read back like Title's, so the round trip must keep it.
    settings.Content.FontEffect = 2; // kept, though never drawn
    ASSERT_TRUE(SaveCover2Settings(settings, path));

    TCover2Settings read;
    ASSERT_TRUE(LoadCover2Settings(read, path));
    EXPECT_EQ(read.WidthStyle, 2);
    EXPECT_EQ(read.CutStyle, 3);
    EXPECT_FALSE(read.AutoWrap);
    EXPECT_EQ(read.PicEffect, 1);
    EXPECT_EQ(read.PageColor, 0x00336699);
    EXPECT_EQ(read.Title.FontName, A("黑体"));
    EXPECT_EQ(read.Title.FontEffect, 4);
    EXPECT_EQ(read.Title.EffectColor, 0x123456);
    EXPECT_TRUE(read.Content.FontBold);
    EXPECT_EQ(read.Content.FontEffect, 2);

    IniFile ini(path);
    // Sections and keys are compared as ordered lists with their exact mixed case, so the writer
    // must emit them in this order and spelling.
    EXPECT_EQ(ini.sections(), (QList<AnsiString> { "memo", "title", "content" }));
    EXPECT_EQ(ini.keys("memo"),
        (QList<AnsiString> {
            "WidthStyle", "cutstyle", "picEffect", "Pagecolor", "Pagebkcolor", "AutoWrap" }));
    EXPECT_EQ(ini.keys("content"),
        (QList<AnsiString> { "fontName", "fontsize", "fontcolor", "fontEffect", "Effectcolor", "fontbold",
            "Alignment", "Direction", "Left", "Top", "width", "height" }));
    // A bool is written as the digit "0" rather than a word.
    EXPECT_EQ(ini.readString("memo", "AutoWrap"), AnsiString("0"));
    // The raw bytes are searched for the GBK form of the font name, which would fail if the file
    // were written as UTF-8.
    EXPECT_EQ(ReadTestFile(path).indexOf(Gbk("黑体")) >= 0, true) << "the file is GBK";
}

TEST(Cover2Settings, OutOfRangeValuesAreClamped)
{
    const QString path = MakeTestFolder(QStringLiteral("c2")) + QStringLiteral("/bad.ini");
    // Every value here is out of range. WidthStyle 9 falls to the top style 2 and cutstyle -3
    // rises to 0. The title Left is capped at kCoverMaxCoordinate, and the negative width becomes
    // 0.
    WriteTestFile(path, "[memo]\r\nWidthStyle=9\r\ncutstyle=-3\r\n[title]\r\nLeft=99999999\r\nwidth=-5\r\n");
    TCover2Settings read;
    ASSERT_TRUE(LoadCover2Settings(read, path));
    EXPECT_EQ(read.WidthStyle, 2);
    EXPECT_EQ(read.CutStyle, 0);
    EXPECT_EQ(read.Title.Left, kCoverMaxCoordinate);
    EXPECT_EQ(read.Title.Width, 0);
}

TEST(InnerCover, FlapAndStripWidths)
{
    struct Case
    {
        int style, width, flap;
    } cases[] = { { 0, 200, 76 }, { 1, 200, 124 }, { 2, 200, 160 }, { 1, 460, 284 }, { 0, 250, 96 } };
    for (const Case& c : cases)
        EXPECT_EQ(Cover2FlapWidth(c.style, c.width), c.flap) << c.style << " " << c.width;
    // The strip width for a 124 flap under each CutStyle: 0 takes the whole flap, 1 takes 60, 2
    // takes 30, and 3 leaves no strip.
    EXPECT_EQ(Cover2StripWidth(0, 124), 124);
    EXPECT_EQ(Cover2StripWidth(1, 124), 60);
    EXPECT_EQ(Cover2StripWidth(2, 124), 30);
    EXPECT_EQ(Cover2StripWidth(3, 124), 0);
}

TEST(InnerCover, NoStripLeavesTheFlapInItsColour)
{
    TCover2Settings settings;
    // With CutStyle 3 there is no strip, so the 124-wide flap is filled only with PageColor.
    settings.CutStyle = 3;
    settings.PageColor = 0x0000C0; // red in 0x00BBGGRR
    const QImage picture = Solid(Qt::blue);
    QImage page = picture;
    // The arguments are title, content, frame, back page (nullptr draws none), the page drawn in
    // place, the settings, the source picture and the right-turn flag.
    RenderInnerCover(AnsiString(), AnsiString(), Cover2Frame::None, nullptr, page, settings, picture, false);
    ASSERT_EQ(page.size(), QSize(200, 300));
    EXPECT_TRUE(Near(page.pixel(100, 150), QColor(0xC0, 0, 0))) << "the flap (124 wide) is PageColor";
    EXPECT_TRUE(Near(page.pixel(110, 20), QColor(0xC0, 0, 0)));
    // Column 190 lies right of the flap at 124. The tolerance of 40 lets the flap's shadow darken
    // the white a little.
    EXPECT_TRUE(Near(page.pixel(190, 150), Qt::white, 40)) << "the page right of the flap and its shadow";
}

TEST(InnerCover, StripShowsThePictureAndTheBackPageIsItsMirror)
{
    TCover2Settings settings;
    settings.CutStyle = 1; // 60 px
    settings.PageColor = 0x00FFFF; // yellow
    QImage picture = Solid(Qt::white);
    // The picture's rightmost 60 columns are green, the rest blue: AutoWrap takes the green ones.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 200; ++x)
            picture.setPixel(x, y, x >= 140 ? qRgb(0, 160, 0) : qRgb(0, 0, 160));
    QImage page = picture;
    QImage back;
    RenderInnerCover(A("标题"), A("简介"), Cover2Frame::None, &back, page, settings, picture, false);
    // Column 40 lies in the 60-wide strip, which under AutoWrap shows the picture's green columns
    // 140 to 199.
    EXPECT_TRUE(Near(page.pixel(40, 150), QColor(0, 160, 0), 30));
    // Column 90 lies past the strip but inside the 124 flap, so it shows the yellow PageColor.
    EXPECT_TRUE(Near(page.pixel(90, 290), QColor(255, 255, 0), 3)) << "flap beyond the strip";
    ASSERT_EQ(back.size(), page.size());
    // The back page mirrors the front: front column 40 appears at back column 199 - 40 = 159.
    EXPECT_TRUE(Near(back.pixel(159, 150), QColor(0, 160, 0), 30)) << "the strip mirrored to the right";
    EXPECT_LT(Brightness(back.pixel(198, 150)), Brightness(back.pixel(150, 150))) << "dark spine shading";

    settings.AutoWrap = false;
    page = picture;
    // With AutoWrap off, the strip holds the whole 200-wide picture scaled into 60 columns. Column
    // 30 therefore shows mostly the blue left part, hence the wide tolerance.
    RenderInnerCover(AnsiString(), AnsiString(), Cover2Frame::None, nullptr, page, settings, picture, false);
    EXPECT_TRUE(Near(page.pixel(30, 150), QColor(0, 0, 160), 60))
        << "the whole picture squeezed into the strip";
}

TEST(InnerCover, BackPageCarriesNoText)
{
    TCover2Settings settings;
    settings.CutStyle = 3;
    settings.Title.FontColor = 0x000000;
    settings.Title.Left = 20;
    settings.Title.Top = 20;
    settings.Content.Left = 20;
    settings.Content.Top = 120;
    const QImage picture = Solid(Qt::white);
    // Both renders start from the same picture and settings, so only the texts can make them
    // differ.
    QImage withText = picture, withoutText = picture;
    QImage backWith, backWithout;
    RenderInnerCover(
        A("内封标题"), A("一段简介文字"), Cover2Frame::None, &backWith, withText, settings, picture, false);
    RenderInnerCover(
        AnsiString(), AnsiString(), Cover2Frame::None, &backWithout, withoutText, settings, picture, false);
    EXPECT_GT(DifferingPixels(withText, withoutText, withText.rect()), 100) << "the front carries the texts";
    // The back pages must match exactly, so neither text may reach the back.
    EXPECT_EQ(DifferingPixels(backWith, backWithout, backWith.rect()), 0);
}

TEST(InnerCover, RightTurnPutsTheFlapRightAndShadesDark)
{
    TCover2Settings settings;
    settings.CutStyle = 3;
    settings.PageColor = 0x0000C0;
    const QImage picture = Solid(Qt::blue);
    QImage page = picture;
    QImage back;
    RenderInnerCover(AnsiString(), AnsiString(), Cover2Frame::None, &back, page, settings, picture, true);
    // With rightTurn the 124 flap is laid from the right edge, so it covers columns 76 to 199 and
    // column 110 falls inside it.
    EXPECT_TRUE(Near(page.pixel(110, 150), QColor(0xC0, 0, 0))) << "flap on the right";
    EXPECT_TRUE(Near(page.pixel(20, 150), Qt::white, 40)) << "page on the left";
    EXPECT_LT(Brightness(page.pixel(199, 150)), Brightness(page.pixel(150, 150))) << "dark spine shading";
    // The back page mirrors the front, so its flap sits on the left, and column 90 lies within its
    // 124 columns.
    EXPECT_TRUE(Near(back.pixel(90, 150), QColor(0xC0, 0, 0))) << "the back page's flap on the left";
}

TEST(InnerCover, ShadowEffectLiesFourPixelsOff)
{
    TCover2Settings settings;
    settings.CutStyle = 3;
    settings.PageColor = 0xFFFFFF;
    settings.Title.FontSize = 40;
    settings.Title.FontColor = 0x000000;
    // In the 0x00BBGGRR layout, 0x0000FF is pure red.
    settings.Title.EffectColor = 0x0000FF; // red shadow
    settings.Title.Left = 20;
    settings.Title.Top = 40;
    const QImage picture = Solid(Qt::white, 300, 300);
    QImage plain = picture, shadowed = picture;
    RenderInnerCover(A("一"), AnsiString(), Cover2Frame::None, nullptr, plain, settings, picture, false);
    settings.Title.FontEffect = 1;
    // The second render differs from the first only in FontEffect 1, so any new red pixels come
    // from the shadow.
    RenderInnerCover(A("一"), AnsiString(), Cover2Frame::None, nullptr, shadowed, settings, picture, false);
    // The bottom edge of the black stroke of "一", and the red one 4 pixels lower.
    int lastBlackRow = -1;
    // The page is white (765), so a sum below 150 finds only the black stroke. Only columns 60 to
    // 199 are scanned.
    for (int y = 0; y < 300; ++y)
        for (int x = 60; x < 200; ++x)
            if (Brightness(plain.pixel(x, y)) < 150)
                lastBlackRow = std::max(lastBlackRow, y);
    ASSERT_GT(lastBlackRow, 0);
    int lastRedRow = -1;
    for (int y = 0; y < 300; ++y)
        for (int x = 60; x < 200; ++x) {
            const QRgb p = shadowed.pixel(x, y);
            // High red and low green pick the red shadow and skip both the white page and the
            // black stroke.
            if (qRed(p) > 180 && qGreen(p) < 80)
                lastRedRow = std::max(lastRedRow, y);
        }
    // The shadow's lowest row must lie 4 rows below the stroke's lowest row, with one row of slack
    // for antialiasing.
    EXPECT_NEAR(lastRedRow - lastBlackRow, 4, 1);
}

TEST(InnerCover, PicturesForALook)
{
    TCover2Settings settings;
    settings.CutStyle = 1;
    settings.PageColor = 0xDCEEF6;
    settings.Title.FontSize = 24;
    settings.Title.FontColor = 0x141478;
    settings.Title.FontEffect = 1;
    settings.Title.EffectColor = 0xB4C8D2;
    settings.Title.Left = 76;
    settings.Title.Top = 60;
    settings.Content.FontSize = 12;
    settings.Content.Left = 76;
    settings.Content.Width = 190;
    // A 460x650 picture with a gentle colour gradient. Under WidthStyle 1 its flap is 284 wide,
    // per the width table.
    QImage picture(460, 650, QImage::Format_RGB32);
    for (int y = 0; y < 650; ++y)
        for (int x = 0; x < 460; ++x)
            picture.setPixel(x, y, qRgb(40 + x / 4, 60 + y / 8, 140));
    // These pictures are for looking at. The only checks are that each front and back page saves,
    // once per turn direction, with a suffix on the right-turn files.
    for (bool rightTurn : { false, true }) {
        QImage page = picture;
        QImage back;
        RenderInnerCover(A("三国演义"), A("滚滚长江东逝水，浪花淘尽英雄。是非成败转头空。"),
            Cover2Frame::Title, &back, page, settings, picture, rightTurn);
        const QString suffix = rightTurn ? QStringLiteral("-rightturn") : QString();
        EXPECT_TRUE(page.save(
            TestOutputFolder() + QStringLiteral("/innercover-front") + suffix + QStringLiteral(".png")));
        EXPECT_TRUE(back.save(
            TestOutputFolder() + QStringLiteral("/innercover-back") + suffix + QStringLiteral(".png")));
    }
}
