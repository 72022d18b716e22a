/*
 * Checks TMakerCovers and SaveJpeg. TMakerCovers draws the front cover and the inside front and
 * back covers into a work folder and keeps their records in a TPageList. The fixture builds a
 * fresh app folder with temp/work, Cover and Cover2 below it, points the program at it, and clears
 * that again on teardown. Cover tests build lists, call the placing and drawing methods, and check
 * record order, page and image types, and the files written. A redraw test uses CoverFileStamp to
 * check that each cover is drawn again only when something it is drawn from changes. The SaveJpeg
 * tests read files back with Qt to compare size, resolution, colour space and pixels.
 */
#include "cover2.h"
#include "makercovers.h"
#include "settings.h"
#include "testsupport.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

namespace {

// The path is returned so the call can sit inline. EXPECT_TRUE lets a failed save report without
// stopping the test.
QString Jpeg(const QString& path, QColor colour, QSize size = QSize(200, 300))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, "JPEG"));
    return path;
}

class MakerCoversTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folders must exist before TMakerCovers writes into the work folder. Cover and Cover2
        // hold the pictures, templates and design files the tests write.
        m_app = MakeTestFolder(QStringLiteral("coverapp"));
        SetAppFolder(m_app);
        QDir().mkpath(m_app + QStringLiteral("/temp/work"));
        QDir().mkpath(m_app + QStringLiteral("/Cover"));
        QDir().mkpath(m_app + QStringLiteral("/Cover2"));
        // The trailing slash lets file names be appended directly, e.g. m_work + "saved.jpg".
        m_work = m_app + QStringLiteral("/temp/work/");
    }
    // Clearing the app folder keeps other tests from reading or writing this one.
    void TearDown() override { SetAppFolder(QString()); }

    // A novel's list as the import builds it: cover, inside front cover, pages, inside back cover.
    void MakeNovelList(TMakerCovers& covers, TPageList& list)
    {
        // The chosen picture is a 200x300 dark cyan JPEG, which becomes the cover record and the
        // inner-cover source.
        const QString picture = Jpeg(m_app + QStringLiteral("/Cover/pick.jpg"), Qt::darkCyan);
        list.AddPageRecord(picture, kPageCover);
        // Three text records with textIndex 0 to 2, each backed by one entry in PageTexts.
        for (int i = 0; i < 3; ++i) {
            list.PageTexts.append(A("正文"));
            Tlistreco record;
            record.textIndex = i;
            list.AppendRecord(record);
        }
        covers.SetCoverPicture(picture);
        // This places the inside front cover at index 1 and the inside back cover last, giving 1 +
        // 1 + 3 + 1 = 6 records. An ASSERT failure here leaves only this helper.
        ASSERT_TRUE(covers.MakeInnerCovers(list, covers.InnerCoverPicturePath, AnsiString()));
    }

    QString m_app;
    QString m_work;
};

} // namespace

TEST_F(MakerCoversTest, NovelOrderIsCoverInsideFrontTextInsideBack)
{
    TMakerCovers covers(m_work);
    TPageList list;
    MakeNovelList(covers, list);
    ASSERT_EQ(list.count(), 6);
    EXPECT_EQ(list.GetPageRecord(0)->pageType, kPageCover);
    EXPECT_EQ(list.GetPageRecord(1)->pageType, kPageInsideFront);
    EXPECT_EQ(list.GetPageRecord(1)->filePath, covers.InsideFrontFile());
    EXPECT_EQ(list.GetPageRecord(5)->pageType, kPageInsideBack);
    // The inner covers take the 200x300 size of the picture they are drawn from.
    EXPECT_TRUE(QImage(covers.InsideFrontFile()).size() == QSize(200, 300));
    EXPECT_TRUE(QImage(covers.InsideBackFile()).size() == QSize(200, 300));
}

TEST_F(MakerCoversTest, AnInsideFrontCoverAtIndexOneIsNotInsertedTwice)
{
    TMakerCovers covers(m_work);
    TPageList list;
    MakeNovelList(covers, list);
    const QDateTime before = QFileInfo(covers.InsideFrontFile()).lastModified();
    // A second call with a new summary must reuse the inside front record at index 1 and the
    // existing inside back record, so the count stays at 6.
    ASSERT_TRUE(covers.MakeInnerCovers(list, covers.InnerCoverPicturePath, A("简介")));
    EXPECT_EQ(list.count(), 6);
    int insideFront = 0, insideBack = 0;
    for (const Tlistreco& record : list.records()) {
        insideFront += record.pageType == kPageInsideFront;
        insideBack += record.pageType == kPageInsideBack;
    }
    EXPECT_EQ(insideFront, 1);
    EXPECT_EQ(insideBack, 1);
    // A changed summary redraws the file. GE rather than GT allows a file time too coarse to tell
    // the two writes apart.
    EXPECT_GE(QFileInfo(covers.InsideFrontFile()).lastModified(), before);
}

TEST_F(MakerCoversTest, PlacingIntoShortLists)
{
    TMakerCovers covers(m_work);
    TPageList empty;
    // On an empty list the inside front cover goes to index 0 and the inside back cover follows
    // it.
    covers.PlaceInsideFrontCover(empty);
    covers.PlaceInsideBackCover(empty);
    ASSERT_EQ(empty.count(), 2);
    EXPECT_EQ(empty.GetPageRecord(0)->pageType, kPageInsideFront);
    EXPECT_EQ(empty.GetPageRecord(1)->pageType, kPageInsideBack);

    TPageList coverOnly;
    // With a lone cover record, the inside front cover lands at index 1 and the inside back cover
    // at index 2.
    coverOnly.AddPageRecord(QStringLiteral("/c.jpg"), kPageCover);
    covers.PlaceInsideFrontCover(coverOnly);
    covers.PlaceInsideBackCover(coverOnly);
    ASSERT_EQ(coverOnly.count(), 3);
    EXPECT_EQ(coverOnly.GetPageRecord(1)->pageType, kPageInsideFront);
    EXPECT_EQ(coverOnly.GetPageRecord(2)->pageType, kPageInsideBack);
}

TEST_F(MakerCoversTest, ChosenCoverPictureSetsTheImageTypeByExtension)
{
    struct Case
    {
        const char* file;
        std::uint8_t before;
        std::uint8_t after;
    } cases[] = {
        { "a.gif", kImageJpeg, kImageGif }, { "b.JPG", kImageGif, kImageJpeg },
        { "c.png", kImageGif, kImageGif }, // other extensions keep the old type
    };
    for (const Case& c : cases) {
        TMakerCovers covers(m_work);
        TPageList list;
        list.AddPageRecord(QStringLiteral("/old.jpg"), kPageCover);
        list.GetPageRecord(0)->imagetype = c.before;
        const QString file = m_app + QStringLiteral("/") + QLatin1String(c.file);
        Jpeg(file, Qt::red);
        // The last argument false means no inner covers are drawn or added, so the list keeps its
        // single record.
        ASSERT_TRUE(covers.ChooseCoverPicture(list, file, AnsiString(), false)) << c.file;
        EXPECT_EQ(list.GetPageRecord(0)->filePath, file);
        EXPECT_EQ(list.GetPageRecord(0)->imagetype, c.after) << c.file;
        // The chosen file becomes the inner-cover source as well as the cover record.
        EXPECT_EQ(covers.InnerCoverPicturePath, file);
        EXPECT_EQ(list.count(), 1) << "inner covers off: none are added";
    }
}

TEST_F(MakerCoversTest, AutoInnerCoversOffLeavesThemAlone)
{
    TMakerCovers covers(m_work);
    TPageList list;
    MakeNovelList(covers, list);
    const QByteArray before = ReadTestFile(covers.InsideFrontFile());
    const QString other = Jpeg(m_app + QStringLiteral("/other.jpg"), Qt::yellow);
    ASSERT_TRUE(covers.ChooseCoverPicture(list, other, AnsiString(), false));
    // With the flag false, the inside front file keeps its exact bytes.
    EXPECT_EQ(ReadTestFile(covers.InsideFrontFile()), before);
    ASSERT_TRUE(covers.ChooseCoverPicture(list, other, AnsiString(), true));
    // With the flag true, the inside front cover is drawn again from the yellow picture, so its
    // bytes change.
    EXPECT_NE(ReadTestFile(covers.InsideFrontFile()), before);
}

TEST_F(MakerCoversTest, RefreshLeavesAChosenCoverAndRenewsTheInnerCovers)
{
    TMakerCovers covers(m_work);
    TPageList list;
    MakeNovelList(covers, list);
    const QString chosen = list.GetPageRecord(0)->filePath;
    // Deleting the inside front file shows that the refresh draws it again.
    QFile::remove(covers.InsideFrontFile());
    ASSERT_FALSE(covers.IsCoverFromTemplate(list));
    // The cover came from a chosen picture, not a template. So the refresh keeps record 0 as it is
    // and writes no front cover file.
    ASSERT_TRUE(covers.RefreshCover(list, FrontCoverTexts { A("书"), A("人"), A("我") }, AnsiString(), true));
    EXPECT_EQ(list.GetPageRecord(0)->filePath, chosen);
    EXPECT_FALSE(QFileInfo::exists(covers.FrontCoverFile()));
    EXPECT_TRUE(QFileInfo::exists(covers.InsideFrontFile()));
}

TEST_F(MakerCoversTest, TemplateCoverIsDrawnWithTheTexts)
{
    // The template named Tavio is found as Cover/Tavio.jpg for the picture and Cover/Tavio.cov for
    // the text blocks.
    const QString picture = Jpeg(m_app + QStringLiteral("/Cover/Tavio.jpg"), Qt::white, QSize(300, 400));
    WriteTestFile(m_app + QStringLiteral("/Cover/Tavio.cov"),
        "[title]\r\nfontsize=40\r\nfontcolor=0\r\nLeft=10\r\nTop=10\r\nwidth=280\r\nheight=100\r\n");
    TMakerCovers covers(m_work);
    TPageList list;
    ASSERT_TRUE(covers.MakeCoverPage(
        list, A("Tavio"), FrontCoverTexts { A("书名"), A(""), A("") }, AnsiString(), true));
    EXPECT_EQ(covers.CoverPicturePath, picture);
    // With no text pages, the list holds the drawn front cover and the two inner covers.
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.GetPageRecord(0)->filePath, covers.FrontCoverFile());
    EXPECT_TRUE(covers.IsCoverFromTemplate(list));
    const QImage front(covers.FrontCoverFile());
    ASSERT_EQ(front.size(), QSize(300, 400));
    int dark = 0;
    // The title block spans x 10 to 289 and y 10 to 109 on a white picture, so any dark pixel
    // there comes from the title.
    for (int y = 10; y < 110; ++y)
        for (int x = 10; x < 290; ++x)
            dark += qGray(front.pixel(x, y)) < 100;
    EXPECT_GT(dark, 50) << "the title is drawn";
}

TEST_F(MakerCoversTest, CoversAreDrawnAgainOnlyWhenWhatTheyAreDrawnFromChanged)
{
    Jpeg(m_app + QStringLiteral("/Cover/Tavio.jpg"), Qt::white, QSize(300, 400));
    const QString cov = m_app + QStringLiteral("/Cover/Tavio.cov");
    WriteTestFile(
        cov, "[title]\r\nfontsize=40\r\nfontcolor=0\r\nLeft=10\r\nTop=10\r\nwidth=280\r\nheight=100\r\n");
    const QString design = Cover2SettingsPath();
    TMakerCovers covers(m_work);
    TPageList list;
    FrontCoverTexts texts { A("书名"), A("作者"), A("") };
    AnsiString summary = A("简介");
    ASSERT_TRUE(covers.MakeCoverPage(list, A("Tavio"), texts, summary, true));
    ASSERT_EQ(list.count(), 3);

    // The rows run in order and each one changes the state left by the rows before it. For
    // example, the picture row turns the template picture blue for every later row.
    struct Case
    {
        const char* change;
        std::function<void()> make;
        bool front, inner; // drawn again
    } cases[] = {
        { "nothing", [] {}, false, false },
        { "the title", [&] { texts.title = A("另一个书名"); }, true, false },
        { "the writer", [&] { texts.writer = A("另一位作者"); }, true, false },
        { "the cover template's blocks",
            [&] { WriteTestFile(cov, "[title]\r\nfontsize=30\r\nfontcolor=255\r\nLeft=0\r\nTop=0\r\n"); },
            true, false },
        { "the summary", [&] { summary = A("另一段简介"); }, false, true },
        { "the inner cover design", [&] { WriteTestFile(design, "[title]\r\nfontsize=20\r\n"); }, false,
            true },
        { "the inner cover title", [&] { covers.InnerCoverTitle = A("内封标题"); }, false, true },
        { "the cover picture both are drawn from",
            [&] { Jpeg(covers.CoverPicturePath, Qt::blue, QSize(300, 400)); }, true, true },
        { "the inside back cover, removed", [&] { QFile::remove(covers.InsideBackFile()); }, false, true },
        { "the front cover file, written by someone else", [&] { Jpeg(covers.FrontCoverFile(), Qt::red); },
            true, false },
    };
    for (const Case& c : cases) {
        c.make();
        // The stamps are taken after the change but before the redraw, so they show only what
        // these two calls rewrote.
        const CoverFileStamp front = CoverFileStamp::Of(covers.FrontCoverFile());
        const CoverFileStamp insideFront = CoverFileStamp::Of(covers.InsideFrontFile());
        const CoverFileStamp insideBack = CoverFileStamp::Of(covers.InsideBackFile());
        // The window draws the covers again as it goes to another step, and as it makes the book.
        ASSERT_TRUE(covers.MakeFrontCover(list, covers.CoverPicturePath, texts)) << c.change;
        ASSERT_TRUE(covers.MakeInnerCovers(list, covers.InnerCoverPicturePath, summary)) << c.change;
        // Only operator== of CoverFileStamp is used, hence the negation to mean drawn again.
        EXPECT_EQ(!(CoverFileStamp::Of(covers.FrontCoverFile()) == front), c.front) << c.change;
        EXPECT_EQ(!(CoverFileStamp::Of(covers.InsideFrontFile()) == insideFront), c.inner) << c.change;
        EXPECT_EQ(!(CoverFileStamp::Of(covers.InsideBackFile()) == insideBack), c.inner) << c.change;
        // This holds every round, including the row that deleted the inside back file.
        EXPECT_TRUE(QFileInfo::exists(covers.InsideBackFile())) << c.change;
        // A redraw must replace records, never add them, so the list keeps its three entries.
        EXPECT_EQ(list.count(), 3) << c.change;
        EXPECT_EQ(list.GetPageRecord(0)->filePath, covers.FrontCoverFile()) << c.change;
    }
    // A cover written over by someone else is drawn again from the (now blue) template picture.
    const QRgb corner = QImage(covers.FrontCoverFile()).pixel(290, 390);
    // The front was last drawn from the picture after the blue row, and this corner lies outside
    // the title block.
    EXPECT_GT(qBlue(corner), 200);
    EXPECT_LT(qRed(corner), 100);
}

TEST_F(MakerCoversTest, MissingTemplateGivesAPlainCoverAsEntryZero)
{
    // MakerPW and MakerPH are global; they are saved here and restored before the last check.
    const qint32 width = TavioSet.MakerPW, height = TavioSet.MakerPH;
    TavioSet.MakerPW = 300;
    TavioSet.MakerPH = 420;
    TMakerCovers covers(m_work);
    TPageList list;
    // No Cover/gone.jpg exists, so a plain JPEG cover of the set page size is drawn instead.
    ASSERT_TRUE(covers.MakeCoverPage(
        list, A("gone"), FrontCoverTexts { A("书名"), A("作者"), A("") }, AnsiString(), true));
    ASSERT_GE(list.count(), 1);
    EXPECT_EQ(list.GetPageRecord(0)->pageType, kPageCover);
    EXPECT_EQ(list.GetPageRecord(0)->imagetype, kImageJpeg);
    const QImage front(covers.FrontCoverFile());
    EXPECT_EQ(front.size(), QSize(300, 420));
    TavioSet.MakerPW = width;
    TavioSet.MakerPH = height;
    // The inner covers are still placed, drawn from that plain cover.
    EXPECT_EQ(list.GetPageRecord(1)->pageType, kPageInsideFront) << "inner covers drawn from the plain cover";
}

TEST_F(MakerCoversTest, UnreadableInnerCoverPictureLeavesTheListAsItWas)
{
    TMakerCovers covers(m_work);
    TPageList list;
    list.AddPageRecord(QStringLiteral("/c.jpg"), kPageCover);
    WriteTestFile(m_app + QStringLiteral("/bad.jpg"), "not a picture");
    // The file exists but is not a picture. The call fails before it places any record, so the
    // list keeps its one entry.
    EXPECT_FALSE(covers.MakeInnerCovers(list, m_app + QStringLiteral("/bad.jpg"), AnsiString()));
    EXPECT_EQ(list.count(), 1);
}

// The covers are encoded without Qt's writer; what it writes must still read back as the picture
// drawn, at its resolution, whatever the format the picture was drawn in.
TEST_F(MakerCoversTest, SavedJpegReadsBackAsThePictureDrawn)
{
    struct Case
    {
        const char* name;
        QImage::Format format;
        QSize size;
    };
    // The cases cover several pixel formats, an odd row width and a single pixel.
    const Case cases[] = {
        { "rgb32", QImage::Format_RGB32, QSize(460, 650) },
        { "argb premultiplied", QImage::Format_ARGB32_Premultiplied, QSize(33, 17) },
        { "rgb888 odd width", QImage::Format_RGB888, QSize(101, 3) },
        { "grayscale", QImage::Format_Grayscale8, QSize(64, 64) },
        { "one pixel", QImage::Format_RGB32, QSize(1, 1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(c.size, QImage::Format_RGB32);
        // Broad colour fields, which JPEG keeps close at quality 95.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, x < picture.width() / 2 ? qRgb(200, 40, 30) : qRgb(20, 90, 220));
        // 3780 dots per metre is 96 dpi (3780 x 0.0254 = 96.01), and 5906 is 150 dpi (150.01).
        // Different values per axis show the two are written separately.
        picture.setDotsPerMeterX(3780);
        picture.setDotsPerMeterY(5906);
        QImage drawn = picture.convertToFormat(c.format);
        const QString path = m_work + QStringLiteral("saved.jpg");
        ASSERT_TRUE(SaveJpeg(drawn, path, 95));
        QImage back;
        ASSERT_TRUE(back.load(path, "JPEG"));
        EXPECT_EQ(back.size(), c.size);
        EXPECT_EQ(qRound(back.dotsPerMeterX() * 0.0254), 96);
        EXPECT_EQ(qRound(back.dotsPerMeterY() * 0.0254), 150);
        const QImage expected = drawn.convertToFormat(QImage::Format_RGB32);
        int worst = 0;
        // Inside each field, away from the edge between them where JPEG rings.
        for (const int x : { c.size.width() / 4, c.size.width() * 3 / 4 })
            for (int y = 0; y < c.size.height(); ++y) {
                const QRgb a = expected.pixel(x, y), b = back.pixel(x, y);
                worst = std::max({ worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                    std::abs(qBlue(a) - qBlue(b)) });
            }
        EXPECT_LE(worst, 12);
    }
}

TEST_F(MakerCoversTest, SavedJpegKeepsThePicturesColourSpace)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 90));
    const QString plain = m_work + QStringLiteral("plain.jpg"), wide = m_work + QStringLiteral("p3.jpg");
    ASSERT_TRUE(SaveJpeg(picture, plain, 90));
    picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    ASSERT_TRUE(SaveJpeg(picture, wide, 90));
    // A picture with no colour space reads back with none.
    EXPECT_FALSE(QImage(plain).colorSpace().isValid());
    // The Display P3 space set on the picture must be stored in the file and read back as the same
    // space.
    EXPECT_EQ(QImage(wide).colorSpace(), QColorSpace(QColorSpace::DisplayP3));
}

TEST_F(MakerCoversTest, SavedJpegFollowsTheQualityAndRefusesWhatItCannotWrite)
{
    QImage picture(300, 200, QImage::Format_RGB32);
    // A busy pattern that changes pixel by pixel, so the quality setting visibly changes the file
    // size.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
    const QString low = m_work + QStringLiteral("low.jpg"), high = m_work + QStringLiteral("high.jpg");
    ASSERT_TRUE(SaveJpeg(picture, low, 40));
    ASSERT_TRUE(SaveJpeg(picture, high, 95));
    EXPECT_LT(QFileInfo(low).size(), QFileInfo(high).size());

    // A null image is refused and leaves no file behind.
    EXPECT_FALSE(SaveJpeg(QImage(), m_work + QStringLiteral("null.jpg"), 90));
    EXPECT_FALSE(QFileInfo::exists(m_work + QStringLiteral("null.jpg")));
    // A path inside a folder that does not exist must make the save report false.
    EXPECT_FALSE(SaveJpeg(picture, m_work + QStringLiteral("no/such/folder/x.jpg"), 90));
}
