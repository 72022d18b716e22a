/*
 * Tests the loading of index templates. The loader scans a pictures folder for image files, pairs
 * each one with a same-named ".idx" settings file in the application folder's "index/" subfolder,
 * and returns a list that starts with the built-in template. Before each test the fixture points
 * the application folder at a fresh test folder, and afterwards it clears it, so settings written
 * by one test never reach another. Each test writes pictures and settings through the helpers and
 * then calls Load, which passes the fixture font as the fallback for font names and sizes.
 */
#include "indextemplates.h"
#include "settings.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// The template folder holds the pictures; the ".idx" files live in application folder + "index/".
class IndexTemplates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application folder must be set before IndexFolder is created, because IndexFolder is
        // built from m_app.
        m_app = MakeTestFolder(QStringLiteral("idx-app"));
        SetAppFolder(m_app);
        QDir().mkpath(IndexFolder());
        m_pictures = MakeTestFolder(QStringLiteral("idx-pictures"));
        // This font is what the built-in template and pictures without a usable font setting fall
        // back to.
        m_font.Name = Gbk("宋体");
        m_font.Size = 11;
        m_font.Color = 0x123456;
    }
    // Resetting to an empty folder keeps later tests from reading this fixture's index folder.
    void TearDown() override { SetAppFolder(QString()); }

    QString IndexFolder() const { return m_app + QStringLiteral("/index/"); }
    void Picture(const char* name) const
    {
        // The content does not matter, because the loader chooses pictures by file extension, so
        // any bytes will do.
        WriteTestFile(m_pictures + QLatin1Char('/') + QString::fromUtf8(name), "pic");
    }
    void Settings(const char* name, const QByteArray& main) const
    {
        // Adds the "[Main]" header with CRLF, so callers pass only the key lines of that section.
        WriteTestFile(IndexFolder() + QString::fromUtf8(name), "[Main]\r\n" + main);
    }
    TIndexTemplateList Load() const
    {
        TIndexTemplateList list;
        // The list is rebuilt from the folders on every call, so a test can rewrite files and load
        // again.
        LoadIndexTemplates(m_pictures, list, m_font);
        return list;
    }
    static QList<AnsiString> Names(const TIndexTemplateList& list)
    {
        QList<AnsiString> names;
        for (const auto& t : list)
            names.append(t->Name);
        return names;
    }

    QString m_app;
    QString m_pictures;
    TIndexTemplateFont m_font;
};

} // namespace

TEST_F(IndexTemplates, BuiltInTemplateUsesTheGivenFont)
{
    TindexTemplate t;
    // Style and Picture start with values other than the defaults, to show that
    // LoadDefaultIndexTemplate overwrites them rather than only filling blanks.
    t.Style = 3;
    t.Picture = QStringLiteral("stale");
    LoadDefaultIndexTemplate(t, m_font);
    EXPECT_EQ(t.Name, Gbk("默认"));
    EXPECT_EQ(t.Style, 0);
    EXPECT_EQ(t.Scale, 1);
    EXPECT_TRUE(t.Picture.isEmpty());
    EXPECT_EQ(t.Connectors, QByteArray("."));
    EXPECT_EQ(t.interlaceColor, clBtnFace);
    EXPECT_EQ(t.Fontname, Gbk("宋体"));
    EXPECT_EQ(t.Fontsize, 11);
    EXPECT_EQ(t.FontColor, 0x123456);
    EXPECT_EQ(t.NumberFontname, Gbk("宋体"));
    EXPECT_EQ(t.NumberFontsize, 11);
    EXPECT_EQ(t.NumberFontColor, 0x123456);
    EXPECT_EQ(t.SelectColor, clHighlight);
    EXPECT_EQ(t.SelectTextColor, clHighlightText);
}

TEST_F(IndexTemplates, EmptyFolderGivesOnlyTheBuiltInTemplate)
{
    // With no pictures the list still holds one entry, the built-in template.
    const TIndexTemplateList list = Load();
    EXPECT_EQ(Names(list), QList<AnsiString> { Gbk("默认") });
}

TEST_F(IndexTemplates, PictureWithoutSettingsTakesTheDefaults)
{
    Picture("blue.jpg");
    const TIndexTemplateList list = Load();
    // The built-in template comes first, so the picture's template is at index 1.
    ASSERT_EQ(list.size(), 2u);
    const TindexTemplate& t = *list[1];
    // The name is the file name without its extension, while Picture keeps the full path.
    EXPECT_EQ(t.Name, QByteArray("blue"));
    EXPECT_EQ(t.Picture, m_pictures + QStringLiteral("/blue.jpg"));
    // Scale here is 0, while the built-in template uses 1.
    EXPECT_EQ(t.Scale, 0);
    EXPECT_EQ(t.Style, 0);
    EXPECT_EQ(t.Connectors, QByteArray("."));
    EXPECT_EQ(t.Fontname, Gbk("宋体"));
    EXPECT_EQ(t.Fontsize, 11);
    EXPECT_EQ(t.FontColor, clWindowText); // not the given font's colour, unlike the built-in one
    EXPECT_EQ(t.NumberFontColor, clWindowText);
    EXPECT_EQ(t.interlaceColor, -16777201); // hexadecimal FF00000F
    EXPECT_EQ(t.SelectColor, clHighlight);
    EXPECT_EQ(t.SelectTextColor, clHighlightText);
}

TEST_F(IndexTemplates, OnlyPicturesCountAndTheyComeSortedByNameWithoutRegardToCase)
{
    Picture("b.png");
    Picture("A.JPG");
    Picture("c.Gif");
    Picture("d.bmp");
    Picture("notes.txt");
    Picture("noextension");
    Picture("e.jpeg");
    QDir().mkpath(m_pictures + QStringLiteral("/folder.jpg"));
    // Only png, jpg, gif and bmp count, in any letter case. "e.jpeg", "notes.txt", a name without
    // an extension and a folder named like a picture are all skipped. Sorting ignores case, so "A"
    // comes before "b".
    EXPECT_EQ(Names(Load()), (QList<AnsiString> { Gbk("默认"), "A", "b", "c", "d" }));
}

TEST_F(IndexTemplates, EverySettingIsReadFromTheMainSection)
{
    // The name is cut at the first dot: "gold.style.png" becomes "gold" and is paired with
    // "gold.idx".
    Picture("gold.style.png");
    // Colours are hexadecimal without a prefix, and the flags are 0 or 1.
    Settings("gold.idx",
        "Style=2\r\nScale=3\r\ninterlace=1\r\ninterlaceColor=00FF00\r\nConnectors=-\r\n"
        "itemheight=28\r\nLargeNumber=1\r\nBrackets=5\r\nFontname="
            + Gbk("黑体")
            + "\r\n"
              "Fontsize=14\r\nFontColor=0000FF\r\nFontBold=1\r\nFontunderline=1\r\n"
              "NumberFontname=Tahoma\r\nNumberFontsize=9\r\nNumberFontColor=808080\r\n"
              "NumberFontBold=1\r\nNumberFontUnderline=1\r\nSelectColor=FFFFFF\r\n"
              "SelectTextColor=000000\r\n");
    const TIndexTemplateList list = Load();
    ASSERT_EQ(list.size(), 2u);
    const TindexTemplate& t = *list[1];
    EXPECT_EQ(t.Name, QByteArray("gold"));
    EXPECT_EQ(t.Picture, m_pictures + QStringLiteral("/gold.style.png"));
    EXPECT_EQ(t.Style, 2);
    EXPECT_EQ(t.Scale, 3);
    EXPECT_TRUE(t.interlace);
    // "00FF00" reads as 0x00FF00, with the digits taken in the order written.
    EXPECT_EQ(t.interlaceColor, 0x00FF00);
    EXPECT_EQ(t.Connectors, QByteArray("-"));
    EXPECT_EQ(t.itemheight, 28);
    EXPECT_TRUE(t.LargeNumber);
    EXPECT_EQ(t.Brackets, 5);
    EXPECT_EQ(t.Fontname, Gbk("黑体"));
    EXPECT_EQ(t.Fontsize, 14);
    EXPECT_EQ(t.FontColor, 0x0000FF);
    EXPECT_TRUE(t.FontBold);
    EXPECT_TRUE(t.Fontunderline);
    EXPECT_EQ(t.NumberFontname, QByteArray("Tahoma"));
    EXPECT_EQ(t.NumberFontsize, 9);
    EXPECT_EQ(t.NumberFontColor, 0x808080);
    EXPECT_TRUE(t.NumberFontBold);
    EXPECT_TRUE(t.NumberFontUnderline);
    EXPECT_EQ(t.SelectColor, 0xFFFFFF);
    EXPECT_EQ(t.SelectTextColor, 0);
}

TEST_F(IndexTemplates, SettingsFileIsFoundWithoutRegardToCase)
{
    // The extension and the settings file name differ only in case, yet they still pair up. Name
    // keeps the picture's own case.
    Picture("Blue.JPG");
    Settings("BLUE.IDX", "Style=1\r\n");
    const TIndexTemplateList list = Load();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]->Name, QByteArray("Blue"));
    EXPECT_EQ(list[1]->Style, 1);
}

TEST_F(IndexTemplates, ColoursAreUpperCaseHexadecimalOnly)
{
    struct Case
    {
        const char* text;
        TColor expected;
    };
    // A character that is not an upper-case hex digit counts as digit 0 rather than stopping the
    // parse. "1G2" reads as 1,0,2, giving 0x102; "fF" gives 0x0F; "ff" gives 0. Eight digits fill
    // all 32 bits, so "FF00000F" comes out negative.
    const Case cases[] = {
        { "FF", 0xFF },
        { "ff", 0 },
        { "fF", 0x0F },
        { "FF00000F", -16777201 },
        { "1G2", 0x102 },
        { "", 0 },
    };
    for (const Case& c : cases) {
        // Each pass rewrites the same picture and settings file, so every case is loaded on its
        // own.
        Picture("c.png");
        Settings("c.idx", QByteArray("SelectColor=") + c.text + "\r\n");
        const TIndexTemplateList list = Load();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1]->SelectColor, c.expected) << c.text;
    }
}

TEST_F(IndexTemplates, OutOfRangeAndMalformedValuesTakeTheDefaults)
{
    Picture("bad.png");
    // Style 9, Scale -1, Brackets 6 and itemheight 100000 all fall back to 0. Fontsize 0 and the
    // non-numeric NumberFontsize fall back to the fixture font's 11, and "yes" is not read as
    // true.
    Settings("bad.idx",
        "Style=9\r\nScale=-1\r\nBrackets=6\r\nitemheight=100000\r\nFontsize=0\r\n"
        "NumberFontsize=abc\r\ninterlace=yes\r\nConnectors="
            + QByteArray(300, '.') + "\r\n");
    const TIndexTemplateList list = Load();
    ASSERT_EQ(list.size(), 2u);
    const TindexTemplate& t = *list[1];
    EXPECT_EQ(t.Style, 0);
    EXPECT_EQ(t.Scale, 0);
    EXPECT_EQ(t.Brackets, 0);
    EXPECT_EQ(t.itemheight, 0);
    EXPECT_EQ(t.Fontsize, 11);
    EXPECT_EQ(t.NumberFontsize, 11);
    EXPECT_FALSE(t.interlace);
    // A Connectors value that is too long is cut to kMaxIndexTextBytes rather than rejected.
    EXPECT_EQ(t.Connectors.size(), kMaxIndexTextBytes);
}

TEST_F(IndexTemplates, PictureWhoseSettingsCannotBeReadIsLeftOut)
{
    Picture("good.png");
    Picture("huge.png");
    // One byte over kMaxIndexFileSize drops that picture from the list entirely, while the other
    // picture still loads.
    WriteTestFile(IndexFolder() + QStringLiteral("huge.idx"), QByteArray(kMaxIndexFileSize + 1, ';'));
    EXPECT_EQ(Names(Load()), (QList<AnsiString> { Gbk("默认"), "good" }));
}

TEST_F(IndexTemplates, ChineseNamesSortAfterLatinOnes)
{
    Picture("古典.png");
    Picture("Modern.png");
    Picture("art.jpg");
    // Latin names come first, sorted without regard to case ("art" before "Modern"), and the
    // Chinese name comes after them.
    EXPECT_EQ(Names(Load()), (QList<AnsiString> { Gbk("默认"), "art", "Modern", Gbk("古典") }));
}
