/*
 * Tests for the cover-template code. It lists pictures that have a matching .cov file, reads and
 * writes .cov INI files in GBK, and draws title, writer and maker text onto a picture. The
 * TFrm_CoverTemplate dialog ties these together. The drawing tests paint on a white 460x650
 * picture and check single pixels against the bounding box that CoverTextPath gives for the same
 * text, block and font. The dialog tests use the CoverDialog fixture: a private application folder
 * holding copied templates, with message and file dialogs answered through ScopedDialogAnswers.
 */
#include "ansistring.h"
#include "covertemplate.h"

#include "clicks.h"
#include "frmcovertemplate.h"
#include "inifile.h"
#include "messagebox.h"
#include "settings.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// The default 460x650 is the size the tests expect the pictures and saved covers in these tests to
// have.
QImage WhitePicture(int w = 460, int h = 650)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// A title at size 100 in a 400x200 box at (20, 20), so a single horizontal stroke is several
// pixels tall. Only the effect and its colour vary between callers.
TCoverReco BigTitleRecord(int effect, TColor effectColour)
{
    TCoverReco record;
    record.Title.FontName = A("黑体");
    record.Title.FontSize = 100;
    // TColor keeps red in the low byte, so 0x0000FF is red and 0xFF0000 is blue. The hollow and
    // shadow tests below depend on this order.
    record.Title.FontColor = 0x0000FF; // red
    record.Title.FontEffect = quint8(effect);
    record.Title.EffectColor = effectColour;
    record.Title.Left = 20;
    record.Title.Top = 20;
    record.Title.Width = 400;
    record.Title.Height = 200;
    return record;
}

// The .cov as INI text. It has memo keys, a full title block, a writer block with effect keys that
// the reader ignores, an unknown key inside title, and an unknown section. Together these check
// reading, defaults, and what saving keeps or rewrites.
const char* const kCovFixture = "[memo]\r\n"
                                "script=古典封面\r\n"
                                "Maker=张三\r\n"
                                "url=http://example.invalid/\r\n"
                                "qq=12345\r\n"
                                "email=a@b.invalid\r\n"
                                "date=2026-01-01\r\n"
                                "\r\n"
                                "[title]\r\n"
                                "fontName=黑体\r\n"
                                "fontsize=36\r\n"
                                "fontcolor=255\r\n"
                                "fontEffect=4\r\n"
                                "Effectcolor=16777215\r\n"
                                "fontbold=1\r\n"
                                "Alignment=1\r\n"
                                "Direction=1\r\n"
                                "Left=10\r\n"
                                "Top=20\r\n"
                                "width=300\r\n"
                                "height=400\r\n"
                                "ornament=keep me\r\n"
                                "\r\n"
                                "[writer]\r\n"
                                "fontName=楷体\r\n"
                                "fontsize=20\r\n"
                                "fontEffect=3\r\n"
                                "Effectcolor=99\r\n"
                                "\r\n"
                                "[other]\r\n"
                                "anything=1\r\n";

TEST(CoverTemplateList, listsPicturesWithCovFilesOnly)
{
    const QString folder = MakeTestFolder(QStringLiteral("coverlist"));
    const QDir dir(folder);
    // two.dots.jpg pairs with two.dots.cov, but one.dot.png has only one.cov, so the .cov must
    // share the picture's whole base name. Extensions match in either case. text.cov beside
    // text.txt adds nothing, because a .txt is no picture.
    for (const char* name : { "plain.jpg", "plain.cov", "two.dots.jpg", "two.dots.cov", "one.dot.png",
             "one.cov", "Upper.PNG", "Upper.cov", "nocov.gif", "text.txt", "text.cov", "paint.bmp",
             "paint.COV", "anim.gif", "anim.cov" })
        WriteTestFile(dir.filePath(QString::fromLatin1(name)), "x");
    ASSERT_TRUE(dir.mkpath(QStringLiteral("sub")));
    WriteTestFile(dir.filePath(QStringLiteral("sub/inner.jpg")), "x");
    WriteTestFile(dir.filePath(QStringLiteral("sub/inner.cov")), "x");
    // A folder named like a picture is no template either.
    ASSERT_TRUE(dir.mkpath(QStringLiteral("folder.jpg")));
    WriteTestFile(dir.filePath(QStringLiteral("folder.cov")), "x");

    QStringList names;
    for (const QString& path : ListCoverTemplates(folder))
        names << CoverTemplateName(path);
    // A display name stops at the first dot, so two.dots gives "two". Sub-folder contents and
    // folders named like pictures are skipped. The list is sorted without regard to case, which
    // puts Upper last.
    EXPECT_EQ(names,
        (QStringList { QStringLiteral("anim"), QStringLiteral("paint"), QStringLiteral("plain"),
            QStringLiteral("two"), QStringLiteral("Upper") }));
}

TEST(CoverTemplateList, missingFolderListsNothing)
{
    EXPECT_TRUE(ListCoverTemplates(TestHomeFolder() + QStringLiteral("/no-such-folder")).isEmpty());
}

TEST(CoverTemplateFile, readsEveryKeyAndItsDefaults)
{
    const QString folder = MakeTestFolder(QStringLiteral("covread"));
    const QString picture = folder + QStringLiteral("/a.jpg");
    // Gbk() encodes the fixture as GBK, the encoding the reader expects on disk.
    WriteTestFile(folder + QStringLiteral("/a.cov"), Gbk(kCovFixture));

    TCoverReco record;
    ASSERT_TRUE(LoadTemplateFile(picture, record));
    EXPECT_EQ(record.PicturePath, picture);
    EXPECT_EQ(record.Script, Gbk("古典封面"));
    EXPECT_EQ(record.Maker, Gbk("张三"));
    EXPECT_EQ(record.QQ, QByteArray("12345"));
    EXPECT_EQ(record.Date, QByteArray("2026-01-01"));
    EXPECT_EQ(record.Title.FontName, Gbk("黑体"));
    EXPECT_EQ(record.Title.FontSize, 36);
    EXPECT_EQ(record.Title.FontColor, 255);
    // fontEffect=4 reads as ceOutline.
    EXPECT_EQ(record.Title.FontEffect, ceOutline);
    EXPECT_EQ(record.Title.EffectColor, 16777215);
    EXPECT_TRUE(record.Title.FontBold);
    EXPECT_EQ(record.Title.Alignment, 1);
    EXPECT_EQ(record.Title.Direction, 1);
    EXPECT_EQ(record.Title.Rect(), QRect(10, 20, 300, 400));
    // The writer's effect keys are not read; missing keys keep their defaults.
    EXPECT_EQ(record.Writer.FontName, Gbk("楷体"));
    EXPECT_EQ(record.Writer.FontSize, 20);
    EXPECT_EQ(record.Writer.FontEffect, ceNone);
    EXPECT_EQ(record.Writer.EffectColor, 0);
    // The fixture has no maker block, so it keeps the defaults: 宋体 at size 18.
    EXPECT_EQ(record.MakerBlock.FontName, Gbk("宋体"));
    EXPECT_EQ(record.MakerBlock.FontSize, 18);
}

TEST(CoverTemplateFile, missingFileGivesFalseAndDefaults)
{
    const QString folder = MakeTestFolder(QStringLiteral("covmissing"));
    TCoverReco record;
    record.Title.FontSize = 77;
    // A missing .cov returns false but still resets the record: the 77 set above becomes the
    // default title size of 30.
    EXPECT_FALSE(LoadTemplateFile(folder + QStringLiteral("/none.jpg"), record));
    EXPECT_EQ(record.Title.FontName, Gbk("宋体"));
    EXPECT_EQ(record.Title.FontSize, 30);
    EXPECT_EQ(record.Writer.FontSize, 18);
    EXPECT_EQ(record.MakerBlock.FontSize, 18);
}

struct BadValueCase
{
    const char* line;
    int fontSize;
    int alignment;
    int direction;
    int effect;
    QRect rect;
};

// fontsize is clamped into 1..255. Out-of-range Alignment, Direction and fontEffect become 0.
// Coordinates are clamped into 0..kCoverMaxCoordinate, so the huge Left and height become that
// maximum, and the negative width becomes 0.
TEST(CoverTemplateFile, outOfRangeValuesAreClampedOrDefaulted)
{
    const BadValueCase cases[] = {
        { "fontsize=300", 255, 0, 0, 0, QRect() },
        { "fontsize=0", 1, 0, 0, 0, QRect() },
        { "Alignment=7", 30, 0, 0, 0, QRect() },
        { "Direction=-1", 30, 0, 0, 0, QRect() },
        { "fontEffect=9", 30, 0, 0, 0, QRect() },
        { "Left=99999999\r\nwidth=-5\r\nheight=2147483647", 30, 0, 0, 0,
            QRect(kCoverMaxCoordinate, 0, 0, kCoverMaxCoordinate) },
    };
    const QString folder = MakeTestFolder(QStringLiteral("covbad"));
    for (const BadValueCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case writes a file holding only a [title] section. b.png is never written, so
        // loading needs only the .cov to succeed.
        WriteTestFile(folder + QStringLiteral("/b.cov"), QByteArray("[title]\r\n") + c.line + "\r\n");
        TCoverReco record;
        ASSERT_TRUE(LoadTemplateFile(folder + QStringLiteral("/b.png"), record));
        EXPECT_EQ(record.Title.FontSize, c.fontSize);
        EXPECT_EQ(record.Title.Alignment, c.alignment);
        EXPECT_EQ(record.Title.Direction, c.direction);
        EXPECT_EQ(record.Title.FontEffect, c.effect);
        // QRect() marks the cases whose rectangle is not checked. The last case's expected
        // rectangle has a non-zero height, so it is not null and gets checked.
        if (!c.rect.isNull()) {
            EXPECT_EQ(record.Title.Rect(), c.rect);
        }
    }
}

// Saving rewrites the title, writer and maker blocks. It leaves memo as it is on disk and keeps
// unknown keys and sections. It writes the writer's effect keys as 0 whatever the record holds,
// and writes all twelve block keys for the maker even though the file had no maker section.
TEST(CoverTemplateFile, saveWritesBlocksAndLeavesMemoAndUnknownKeys)
{
    const QString folder = MakeTestFolder(QStringLiteral("covsave"));
    const QString picture = folder + QStringLiteral("/a.jpg");
    const QString cov = folder + QStringLiteral("/a.cov");
    WriteTestFile(cov, Gbk(kCovFixture));

    TCoverReco record;
    ASSERT_TRUE(LoadTemplateFile(picture, record));
    record.Script = Gbk("改过的说明"); // memo is never written back
    record.Title.FontName = Gbk("仿宋");
    record.Title.Left = 55;
    record.Writer.FontEffect = ceShadow; // the writer never carries an effect
    record.Writer.EffectColor = 1234;
    record.MakerBlock.FontColor = 0x00FF00;
    ASSERT_TRUE(SaveTemplateFile(picture, record));

    IniFile ini;
    ASSERT_TRUE(ini.load(cov));
    EXPECT_EQ(ini.readString("memo", "script"), Gbk("古典封面"));
    EXPECT_EQ(ini.readString("memo", "Maker"), Gbk("张三"));
    EXPECT_EQ(ini.readString("title", "ornament"), QByteArray("keep me"));
    EXPECT_EQ(ini.readString("other", "anything"), QByteArray("1"));
    EXPECT_EQ(ini.readString("title", "fontName"), Gbk("仿宋"));
    EXPECT_EQ(ini.readInteger("title", "Left", 0), 55);
    // The title's effect was not edited, so the loaded 4 is written back.
    EXPECT_EQ(ini.readInteger("title", "fontEffect", -1), 4);
    EXPECT_EQ(ini.readInteger("writer", "fontEffect", -1), 0);
    EXPECT_EQ(ini.readInteger("writer", "Effectcolor", -1), 0);
    EXPECT_EQ(ini.readInteger("maker", "fontcolor", -1), 0x00FF00);
    for (const char* key : { "fontName", "fontsize", "fontcolor", "fontEffect", "Effectcolor", "fontbold",
             "Alignment", "Direction", "Left", "Top", "width", "height" })
        EXPECT_TRUE(ini.valueExists("maker", key)) << key;
    // GBK on disk, not UTF-8.
    EXPECT_TRUE(ReadTestFile(cov).contains(Gbk("仿宋")));

    TCoverReco again;
    ASSERT_TRUE(LoadTemplateFile(picture, again));
    EXPECT_EQ(again.Title.FontName, Gbk("仿宋"));
    EXPECT_EQ(again.MakerBlock.FontColor, 0x00FF00);
}

TEST(CoverTemplateFile, savingUnchangedRecordKeepsTheBytes)
{
    const QString folder = MakeTestFolder(QStringLiteral("covsame"));
    const QString picture = folder + QStringLiteral("/a.jpg");
    const QString cov = folder + QStringLiteral("/a.cov");
    TCoverReco record;
    // No .cov exists yet, so this save creates the file whose bytes become the reference.
    ASSERT_TRUE(SaveTemplateFile(picture, record)); // a new file
    const QByteArray bytes = ReadTestFile(cov);
    ASSERT_FALSE(bytes.isEmpty());
    ASSERT_TRUE(LoadTemplateFile(picture, record));
    ASSERT_TRUE(SaveTemplateFile(picture, record));
    // Loading and then saving an unedited record gives identical bytes, so a save with no edits
    // leaves the file as it was.
    EXPECT_EQ(ReadTestFile(cov), bytes);
}

TEST(CoverTemplateFile, unreadableCovIsNotReplaced)
{
    const QString folder = MakeTestFolder(QStringLiteral("covunreadable"));
    // A directory in the .cov's place cannot be read as a file, so the save fails and the
    // directory stays.
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("a.cov")));
    EXPECT_FALSE(SaveTemplateFile(folder + QStringLiteral("/a.jpg"), TCoverReco()));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/a.cov")).isDir());
}

TEST(CoverDrawing, undecodablePictureGivesNoCover)
{
    const QString folder = MakeTestFolder(QStringLiteral("covbroken"));
    WriteTestFile(folder + QStringLiteral("/bad.jpg"), "not a picture");
    WriteTestFile(folder + QStringLiteral("/bad.cov"), "[title]\r\n");
    QImage cover;
    // A picture that cannot be decoded makes LoadCoverPicture return false and leaves the image
    // null, even though a .cov exists beside it.
    EXPECT_FALSE(LoadCoverPicture(folder + QStringLiteral("/bad.jpg"), cover));
    EXPECT_TRUE(cover.isNull());
}

TEST(CoverDrawing, emptyTextsDrawNothing)
{
    TCoverReco record = BigTitleRecord(ceShadow, 0x808080);
    record.Writer.Left = 20;
    record.Writer.Top = 300;
    record.Writer.Width = 400;
    record.Writer.Height = 60;
    record.MakerBlock = record.Writer;
    record.MakerBlock.Top = 400;
    const QImage original = WhitePicture();
    QImage drawn = original;
    // The arguments are title, writer, frame flag, record, picture and maker text. All three texts
    // are empty here, so nothing may change even with the shadow effect on.
    DrawTextBlock({}, {}, false, record, drawn, {});
    EXPECT_EQ(drawn.convertToFormat(QImage::Format_RGB32), original);

    // The same record with a writer draws " 著" and the name inside the writer's rectangle.
    QImage withWriter = original;
    DrawTextBlock({}, Gbk("曹雪芹"), false, record, withWriter, {});
    withWriter = withWriter.convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(withWriter, original);
    // The writer's box starts at y 300, so everything above row 290 must match the untouched
    // picture.
    EXPECT_EQ(withWriter.copy(0, 0, 460, 290), original.copy(0, 0, 460, 290));
}

struct HollowCase
{
    int effect;
    TColor effectColour;
    QRgb centre;
};

TEST(CoverDrawing, outlineWithColourZeroIsHollow)
{
    // The middle of 一's thick bar: red when filled, the picture when hollow, the effect colour
    // when the outline is filled.
    const HollowCase cases[] = {
        { ceNone, 0, qRgb(255, 0, 0) },
        { ceOutline, 0, qRgb(255, 255, 255) },
        { ceOutline, 0xFF0000, qRgb(0, 0, 255) },
    };
    for (const HollowCase& c : cases) {
        SCOPED_TRACE(c.effect);
        const TCoverReco record = BigTitleRecord(c.effect, c.effectColour);
        // The font is built with the same outline flag this case draws with, so the measured box
        // is the box of the text actually drawn.
        const QFont font = CoverBlockFont(record.Title, c.effect == ceOutline);
        const QRectF bar = CoverTextPath(U("一"), record.Title, font, QSize(460, 650)).boundingRect();
        // The bar must be more than 6 pixels tall, so that its centre pixel lies inside the stroke
        // and not on its anti-aliased edge.
        ASSERT_GT(bar.height(), 6);
        QImage picture = WhitePicture();
        DrawTextBlock(Gbk("一"), {}, false, record, picture, {});
        const QPoint centre = bar.center().toPoint();
        // Masking with 0xFFFFFF compares only the RGB bits and drops alpha.
        EXPECT_EQ(picture.pixel(centre) & 0xFFFFFF, c.centre & 0xFFFFFF);
        // The outline itself is in the font colour.
        if (c.effect == ceOutline) {
            bool redEdge = false;
            // Searches within 2 pixels of the bar's top, in the centre column, for a pixel that is
            // strongly red and weakly green, allowing for anti-aliasing.
            for (int y = int(bar.top()) - 2; y <= int(bar.top()) + 2; ++y)
                redEdge = redEdge
                    || (qRed(picture.pixel(centre.x(), y)) > 200
                        && qGreen(picture.pixel(centre.x(), y)) < 80);
            EXPECT_TRUE(redEdge);
        }
    }
}

TEST(CoverDrawing, shadowLiesUnderTheTextMovedDownRight)
{
    TCoverReco record = BigTitleRecord(ceShadow, 0xFF0000); // blue shadow under red text
    const QFont font = CoverBlockFont(record.Title);
    const QRectF bar = CoverTextPath(U("一"), record.Title, font, QSize(460, 650)).boundingRect();
    QImage picture = WhitePicture();
    DrawTextBlock(Gbk("一"), {}, false, record, picture, {});
    // Just below the bar's bottom edge the shadow shows.
    const QRgb below = picture.pixel(int(bar.center().x()), int(bar.bottom()) + 1);
    EXPECT_GT(qBlue(below), 200);
    EXPECT_LT(qRed(below), 80);
}

TEST(CoverDrawing, verticalTextStandsInColumnsFromTheRight)
{
    TCoverTextBlock block;
    block.FontName = A("黑体");
    block.FontSize = 30; // 40 pixels
    block.Direction = 1;
    block.Left = 100;
    block.Top = 10;
    block.Width = 200;
    block.Height = 100; // two characters a column
    const QFont font = CoverBlockFont(block);
    const QSize picture(460, 650);
    // Three paths are compared: the first column against one character for height and width, and
    // the whole text against the first column for its left edge and height.
    const QRectF all = CoverTextPath(U("甲乙丙丁"), block, font, picture).boundingRect();
    const QRectF first = CoverTextPath(U("甲乙"), block, font, picture).boundingRect();
    const QRectF one = CoverTextPath(U("甲"), block, font, picture).boundingRect();
    // The first column stands at the box's right edge, two characters high.
    EXPECT_GT(first.left(), 200);
    EXPECT_LE(first.right(), 300.5);
    EXPECT_GT(first.height(), one.height() * 1.6);
    EXPECT_LT(first.width(), one.width() * 1.3);
    // The second column stands to its left.
    EXPECT_LT(all.left(), first.left() - 20);
    EXPECT_NEAR(all.height(), first.height(), 6);
}

TEST(CoverDrawing, centredAlignmentCentresEachLine)
{
    TCoverTextBlock block;
    block.FontName = A("黑体");
    block.FontSize = 30;
    block.Alignment = 1;
    block.Left = 0;
    block.Top = 0;
    block.Width = 400;
    block.Height = 100;
    const QRectF box = CoverTextPath(U("中文"), block, CoverBlockFont(block), QSize(460, 650)).boundingRect();
    // Alignment 1 puts the middle of the text's box at the block's middle, x 200 of 0..400, within
    // 4 pixels. Alignment 2 puts its right edge at 400, within 6 pixels.
    EXPECT_NEAR(box.center().x(), 200, 4);
    block.Alignment = 2;
    const QRectF right
        = CoverTextPath(U("中文"), block, CoverBlockFont(block), QSize(460, 650)).boundingRect();
    EXPECT_NEAR(right.right(), 400, 6);
}

TEST(CoverDrawing, frameMarksOnlyTheActiveBlock)
{
    TCoverReco record = BigTitleRecord(ceNone, 0);
    record.Writer.Left = 20;
    record.Writer.Top = 300;
    record.Writer.Width = 400;
    record.Writer.Height = 60;
    const QRgb red = qRgb(255, 0, 0);
    struct Case
    {
        bool showFrame;
        int active;
        bool titleFramed;
        bool writerFramed;
    } cases[] = { { true, cbTitle, true, false }, { true, cbWriter, false, true },
        { false, cbWriter, false, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.active);
        QImage picture = WhitePicture();
        DrawTextBlock({}, {}, c.showFrame, record, picture, {}, c.active);
        // Left edge of each rectangle, midway down.
        EXPECT_EQ(picture.pixel(20, 120) == red, c.titleFramed);
        EXPECT_EQ(picture.pixel(20, 330) == red, c.writerFramed);
    }
}

TEST(CoverDrawing, pictureResolutionDoesNotChangeTextSize)
{
    const TCoverReco record = BigTitleRecord(ceNone, 0);
    QImage at96 = WhitePicture();
    QImage at300 = WhitePicture();
    // The two pictures differ only in dots per metre. Identical results show that the text size
    // comes from FontSize in pixels, not from the picture's resolution.
    at300.setDotsPerMeterX(11811);
    at300.setDotsPerMeterY(11811);
    DrawTextBlock(Gbk("书"), {}, false, record, at96, {});
    DrawTextBlock(Gbk("书"), {}, false, record, at300, {});
    EXPECT_EQ(at96.convertToFormat(QImage::Format_RGB32), at300.convertToFormat(QImage::Format_RGB32));
}

// Every template in the application's Cover folder, at least two of them, must load, draw visible
// text, and save as a JPEG of the picture's own size. The saved files are left in the test output
// folder.
TEST(CoverDrawing, everyBuiltTemplateDrawsAChineseCover)
{
    const QString folder = QStringLiteral(TAVIO_APP_DIR) + QStringLiteral("/Cover");
    const QStringList pictures = ListCoverTemplates(folder);
    ASSERT_GE(pictures.size(), 2);
    const QString out = TestOutputFolder();
    QDir().mkpath(out);
    for (const QString& path : pictures) {
        SCOPED_TRACE(path.toStdString());
        TCoverReco record;
        ASSERT_TRUE(LoadTemplateFile(path, record));
        QImage picture;
        ASSERT_TRUE(LoadCoverPicture(path, picture));
        const QImage blank = picture.convertToFormat(QImage::Format_RGB32);
        DrawTextBlock(Gbk("红楼梦"), Gbk("曹雪芹"), false, record, picture, Gbk("书香工作室"));
        EXPECT_NE(picture.convertToFormat(QImage::Format_RGB32), blank);
        const QString target
            = out + QStringLiteral("/cover-") + CoverTemplateName(path) + QStringLiteral(".jpg");
        ASSERT_TRUE(picture.save(target, "JPEG", 95));
        EXPECT_EQ(QImageReader(target).size(), blank.size());
    }
}

// An application folder of its own with two of the built templates in Cover/, and one picture
// without a .cov.
class CoverDialog : public ::testing::Test
{
protected:
    // Copies classic and night together with their .cov files, and copies ink.jpg as lonely.jpg
    // without one, then points the application folder at the copy. TearDown clears that setting
    // again.
    void SetUp() override
    {
        app = MakeTestFolder(QStringLiteral("coverapp"));
        const QString built = QStringLiteral(TAVIO_APP_DIR) + QStringLiteral("/Cover/");
        ASSERT_TRUE(QDir(app).mkpath(QStringLiteral("Cover")));
        for (const char* name : { "classic.jpg", "classic.cov", "night.png", "night.cov" })
            ASSERT_TRUE(QFile::copy(built + QString::fromLatin1(name),
                app + QStringLiteral("/Cover/") + QString::fromLatin1(name)));
        ASSERT_TRUE(
            QFile::copy(built + QStringLiteral("ink.jpg"), app + QStringLiteral("/Cover/lonely.jpg")));
        SetAppFolder(app);
    }
    void TearDown() override { SetAppFolder(QString()); }
    QString Cov(const char* name) const
    {
        return app + QStringLiteral("/Cover/") + QString::fromLatin1(name);
    }
    // Shows the dialog and clicks the template's row, as a person chooses one.
    static void Choose(TFrm_CoverTemplate& dialog, int row)
    {
        dialog.show();
        // The dialog is shown and its events processed first, so the list has a layout that
        // ClickRow can hit.
        QApplication::processEvents();
        ASSERT_TRUE(ClickRow(dialog.lst_cover, row));
    }

    QString app;
    ScopedDialogAnswers answers;
};

TEST_F(CoverDialog, listsTheTemplatesAndEnablesSavingOnlyWithASelection)
{
    TFrm_CoverTemplate dialog;
    // lonely.jpg has no .cov, so only classic and night are listed.
    ASSERT_EQ(dialog.TemplateCount(), 2);
    EXPECT_EQ(dialog.lst_cover->item(0)->text(), QStringLiteral("classic"));
    EXPECT_EQ(dialog.lst_cover->item(1)->text(), QStringLiteral("night"));
    EXPECT_EQ(dialog.SelectedTemplate(), nullptr);
    for (QPushButton* button : { dialog.btn_ok, dialog.Button1, dialog.btn_adv })
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    Choose(dialog, 1);
    for (QPushButton* button : { dialog.btn_ok, dialog.Button1, dialog.btn_adv })
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
    EXPECT_EQ(dialog.SelectedPicturePath(), Cov("night.png"));
    // Choosing a template renders the preview at the picture's own size and fills the block
    // controls from the chosen record.
    EXPECT_EQ(dialog.PreviewBitmap().size(), QSize(460, 650));
    EXPECT_EQ(dialog.BlockControls[cbTitle]->left->value(), dialog.SelectedTemplate()->Title.Left);

    // The arrow keys choose as the mouse does.
    QTest::keyClick(dialog.lst_cover, Qt::Key_Up);
    EXPECT_EQ(dialog.SelectedPicturePath(), Cov("classic.jpg"));
    EXPECT_TRUE(dialog.btn_ok->isEnabled());
    // Ctrl and a click on the chosen template takes the choice back.
    ASSERT_TRUE(ClickRow(dialog.lst_cover, 0, 0, Qt::ControlModifier));
    EXPECT_EQ(dialog.SelectedTemplate(), nullptr);
    EXPECT_FALSE(dialog.btn_ok->isEnabled());
}

TEST_F(CoverDialog, cancelLeavesEveryCovFileUnchanged)
{
    const QByteArray before = ReadTestFile(Cov("classic.cov"));
    {
        TFrm_CoverTemplate dialog;
        Choose(dialog, 0);
        // Edits go straight into the selected record, as the asserts show. Reject must still keep
        // them off disk.
        dialog.BlockControls[cbTitle]->left->setValue(7);
        dialog.rad_effect->button(ceOutline)->click();
        ASSERT_EQ(dialog.SelectedTemplate()->Title.Left, 7);
        ASSERT_EQ(dialog.SelectedTemplate()->Title.FontEffect, ceOutline);
        dialog.reject();
    }
    EXPECT_EQ(ReadTestFile(Cov("classic.cov")), before);
}

TEST_F(CoverDialog, okWritesTheEditsBackAndKeepsTheMemo)
{
    {
        TFrm_CoverTemplate dialog;
        Choose(dialog, 0);
        dialog.PageControl1->setCurrentIndex(cbWriter);
        dialog.BlockControls[cbWriter]->top->setValue(333);
        // The writer's Top of 333 is saved, but the font size of 1 is not taken, so the file keeps
        // 20. The file is read only after the dialog has been destroyed.
        dialog.BlockControls[cbWriter]->fontSize->setValue(1); // below 2: ignored
        dialog.accept();
    }
    IniFile ini;
    ASSERT_TRUE(ini.load(Cov("classic.cov")));
    EXPECT_EQ(ini.readInteger("writer", "Top", 0), 333);
    EXPECT_EQ(ini.readInteger("writer", "fontsize", 0), 20);
    EXPECT_FALSE(ini.readString("memo", "script").isEmpty());
}

TEST_F(CoverDialog, saveWritesTheCoverAtThePicturesSizeAndCloses)
{
    TFrm_CoverTemplate dialog;
    // The texts are set before a template is chosen, and the saved cover is still the chosen
    // picture's 460x650 size.
    dialog.Edt_title->setText(U("西游记"));
    dialog.edt_writer->setText(U("吴承恩"));
    Choose(dialog, 0);
    // The old output is removed first, so the checks below can only see a file written by this
    // click.
    QFile::remove(CoverOutputPath());
    ASSERT_TRUE(ClickControl(dialog.btn_ok));
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(CoverOutputPath(), app + QStringLiteral("/temp/Taviocover.jpg"));
    EXPECT_EQ(QImageReader(CoverOutputPath()).size(), QSize(460, 650));
    EXPECT_EQ(QImageReader(CoverOutputPath()).format(), QByteArray("jpeg"));
}

TEST_F(CoverDialog, failedSaveLeavesNoOldCoverAndStaysOpen)
{
    TFrm_CoverTemplate dialog;
    Choose(dialog, 0);
    ASSERT_TRUE(QDir(app).mkpath(QStringLiteral("temp")));
    WriteTestFile(CoverOutputPath(), "stale");
    ASSERT_TRUE(QFile::remove(Cov("classic.jpg"))); // the picture is gone
    // The result is reset to 0, so an Accepted result could only come from this click.
    dialog.setResult(0);
    ASSERT_TRUE(ClickControl(dialog.btn_ok));
    // The picture is gone, so saving fails. The stale output is deleted, not left behind, the
    // dialog is not accepted, and exactly one message is shown.
    EXPECT_FALSE(QFileInfo::exists(CoverOutputPath()));
    EXPECT_NE(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(answers.Messages().size(), 1);
}

TEST_F(CoverDialog, selectionFrameFollowsTheActivePage)
{
    TFrm_CoverTemplate dialog;
    Choose(dialog, 0);
    const TCoverReco& record = *dialog.SelectedTemplate();
    const QPoint titleEdge(record.Title.Left, record.Title.Top + record.Title.Height / 2);
    const QPoint writerEdge(record.Writer.Left, record.Writer.Top + record.Writer.Height / 2);
    const QRgb red = qRgb(255, 0, 0);
    // The preview frames the current page's block in red along its left edge. Switching to the
    // writer page moves the frame there.
    EXPECT_EQ(dialog.PreviewBitmap().pixel(titleEdge), red);
    EXPECT_NE(dialog.PreviewBitmap().pixel(writerEdge), red);
    dialog.PageControl1->setCurrentIndex(cbWriter);
    EXPECT_NE(dialog.PreviewBitmap().pixel(titleEdge), red);
    EXPECT_EQ(dialog.PreviewBitmap().pixel(writerEdge), red);
    // The saved cover carries no frame.
    ASSERT_TRUE(dialog.SaveBookcover());
    const QImage saved(CoverOutputPath());
    // SaveBookcover draws without a frame, so the saved pixel on the writer's edge has more green
    // than the red frame would have, even after JPEG compression.
    EXPECT_GT(qGreen(saved.pixel(writerEdge)), 100);
}

TEST_F(CoverDialog, saveAsWritesTheChosenFileWithTheDefaultExtension)
{
    TFrm_CoverTemplate dialog;
    Choose(dialog, 1);
    const QString target = app + QStringLiteral("/mine");
    answers.PresetFileName(target);
    ASSERT_TRUE(ClickControl(dialog.Button1));
    // The preset name has no extension, and the saved file gets .jpg appended.
    EXPECT_EQ(QImageReader(target + QStringLiteral(".jpg")).size(), QSize(460, 650));
}

TEST_F(CoverDialog, colourPanelsAndAdvancedOptions)
{
    TFrm_CoverTemplate dialog;
    Choose(dialog, 0);
    EXPECT_FALSE(dialog.AdvancedShown());
    ASSERT_TRUE(ClickControl(dialog.btn_adv));
    EXPECT_TRUE(dialog.AdvancedShown());
    EXPECT_EQ(dialog.btn_adv->text(), U("隐藏高级选项"));
    // ChooseColor is replaced by a function that returns a fixed colour, which the effect-colour
    // panel stores as RGBColor(1, 2, 3).
    dialog.ChooseColor = [](const QColor&) { return QColor(1, 2, 3); };
    ASSERT_TRUE(ClickControl(dialog.pnl_effectcolor));
    EXPECT_EQ(dialog.SelectedTemplate()->Title.EffectColor, RGBColor(1, 2, 3));
    dialog.ChooseColor = [](const QColor&) { return QColor(); }; // cancelled
    QTabBar* tabs = dialog.PageControl1->tabBar();
    // The maker tab is clicked at the centre of its rectangle, so the page switch goes through the
    // tab bar.
    ASSERT_TRUE(ClickControlAt(tabs, tabs->tabRect(cbMaker).center()));
    ASSERT_TRUE(ClickControl(dialog.BlockControls[cbMaker]->fontColor));
    // After a cancelled choice, the maker's font colour must not have been overwritten with 0.
    EXPECT_NE(dialog.SelectedTemplate()->MakerBlock.FontColor, 0);
}

TEST_F(CoverDialog, dialogPicture)
{
    // With the default skin, as users see it.
    const QString skin = QStringLiteral(TAVIO_APP_DIR) + QStringLiteral("/skin/Tavio");
    ASSERT_TRUE(QDir(app).mkpath(QStringLiteral("skin/Tavio")));
    // The default skin's files are copied into the private application folder so that ApplySkin
    // finds them there. The grabbed dialog, with the advanced options open, is saved to the test
    // output folder.
    for (const QString& name : QDir(skin).entryList(QDir::Files))
        QFile::copy(skin + QLatin1Char('/') + name, app + QStringLiteral("/skin/Tavio/") + name);
    TFrm_CoverTemplate dialog;
    dialog.ApplySkin(QStringLiteral("Tavio"));
    dialog.Edt_title->setText(U("红楼梦"));
    dialog.edt_writer->setText(U("曹雪芹"));
    dialog.Edt_maker->setText(U("书香工作室"));
    Choose(dialog, 0);
    ASSERT_TRUE(ClickControl(dialog.btn_adv));
    QApplication::processEvents();
    const QString out = TestOutputFolder();
    QDir().mkpath(out);
    EXPECT_TRUE(dialog.grab().save(out + QStringLiteral("/cover-dialog.png")));
}

} // namespace
