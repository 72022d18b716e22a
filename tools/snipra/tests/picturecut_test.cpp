/*
 * Tests the widget-free cutting functions against real files in folders unique to each test. Name
 * filtering, listing, ordering, the halving rectangles, target names and preview fitting are
 * checked as pure functions over tables of cases. Loading is checked with real PNG and JPEG files,
 * hand-made GIFs, and files that must be refused. CutPictureListTest runs whole jobs at quality
 * 100 and reads the JPEG halves back, comparing greys within a tolerance because JPEG shifts
 * values slightly.
 */
#include "cutfixtures.h"
#include "picturecut.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <sys/stat.h>

#include <utility>
#include <vector>

namespace {

// Loads a written half and fails the test, naming the path, if it will not load. A failed load
// returns a null image, so later size checks fail too instead of crashing.
QImage ReadBack(const QString& path)
{
    QImage picture;
    EXPECT_TRUE(picture.load(path)) << qPrintable(path);
    return picture;
}

// Plain mean of the three channels; enough for the grey ramps, whose channels are equal.
int Grey(QRgb pixel)
{
    return (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3;
}

TEST(IsCutPictureName, takesGifJpgAndPngByTheLastExtensionInAnyCase)
{
    // Only the text after the last dot counts: a.txt.jpg is taken and a.jpg.txt is not. .jpg alone
    // is taken. jpg has no dot, and a trailing space spoils the extension.
    const std::vector<std::pair<const char*, bool>> cases = {
        { "a.jpg", true }, { "a.JPG", true }, { "a.Png", true }, { "scan.GIF", true }, { "a.txt.jpg", true },
        { ".jpg", true }, { "a.jpg.txt", false }, { "a.jpeg", false }, { "a.bmp", false }, { "jpg", false },
        { "a.jpg ", false }, { "a.ｊpg", false }, // a full-width letter is not the ASCII extension
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(IsCutPictureName(QString::fromUtf8(name)), expected) << name;
}

// Every file is written as PNG whatever its name, so only names, not contents, decide the listing.
TEST(ListCutPictures, listsPictureFilesCaseBlindSortedAndSkipsEverythingElse)
{
    const QString folder = MakeTestFolder(QStringLiteral("list"));
    const QImage picture = MakeRampPicture(4, 4, false);
    for (const char* name : { "p1.jpg", "P0.png", "b.GIF", ".h.jpg", "notes.txt", "noext" })
        picture.save(folder + u'/' + QString::fromLatin1(name), "PNG");
    QDir(folder).mkdir(QStringLiteral("dir.jpg"));
    // mkfifo makes a named pipe. Opening one for reading blocks until a writer appears, so the
    // listing must leave pipe.jpg out without opening it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.jpg")).constData(), 0600), 0);
    QFile::link(folder + QStringLiteral("/p1.jpg"), folder + QStringLiteral("/link.png"));
    QFile::link(folder + QStringLiteral("/gone.jpg"), folder + QStringLiteral("/broken.jpg"));

    // Left out: notes.txt and noext by extension, dir.jpg as a folder, pipe.jpg as a pipe, and
    // broken.jpg as a link to nothing. Kept: link.png as a link to a file, and .h.jpg although
    // hidden. Case-blind, "." sorts before "b" and P0 before p1.
    EXPECT_EQ(ListCutPictures(folder),
        (QStringList { QStringLiteral(".h.jpg"), QStringLiteral("b.GIF"), QStringLiteral("link.png"),
            QStringLiteral("P0.png"), QStringLiteral("p1.jpg") }));
}

TEST(ListCutPictures, givesNothingForAMissingOrEmptyFolder)
{
    // A missing path, an empty path and an empty folder each give an empty list rather than an
    // error.
    EXPECT_TRUE(ListCutPictures(TestHomeFolder() + QStringLiteral("/no such folder")).isEmpty());
    EXPECT_TRUE(ListCutPictures(QString()).isEmpty());
    EXPECT_TRUE(ListCutPictures(MakeTestFolder(QStringLiteral("empty"))).isEmpty());
}

TEST(CutPictureNameLess, ordersCaseBlindThenExactly)
{
    EXPECT_TRUE(CutPictureNameLess(QStringLiteral("a.jpg"), QStringLiteral("B.jpg")));
    EXPECT_TRUE(CutPictureNameLess(QStringLiteral("p1.gif"), QStringLiteral("p1.jpg")));
    // A.jpg and a.jpg are equal case-blind, so the exact order breaks the tie: "A" (0x41) comes
    // before "a" (0x61). A name is never less than itself.
    EXPECT_TRUE(CutPictureNameLess(QStringLiteral("A.jpg"), QStringLiteral("a.jpg")));
    EXPECT_FALSE(CutPictureNameLess(QStringLiteral("a.jpg"), QStringLiteral("A.jpg")));
    EXPECT_FALSE(CutPictureNameLess(QStringLiteral("a.jpg"), QStringLiteral("a.jpg")));
}

TEST(CutHalves, givesEqualHalvesAndDropsTheMiddleLineOfAnOddSize)
{
    struct Case
    {
        QSize picture;
        int direction;
        QRect first;
        QRect second;
    };
    // Each half is the size div 2. 101 wide gives halves at x 0 and 51, so column 50 is dropped;
    // 100 wide gives halves at 0 and 50. 3x3 keeps columns 0 and 2. Direction 9 is not
    // cdHorizontal, so it cuts like cdVertical.
    const Case cases[] = {
        { { 101, 4 }, cdVertical, { 0, 0, 50, 4 }, { 51, 0, 50, 4 } },
        { { 100, 4 }, cdVertical, { 0, 0, 50, 4 }, { 50, 0, 50, 4 } },
        { { 4, 101 }, cdHorizontal, { 0, 0, 4, 50 }, { 0, 51, 4, 50 } },
        { { 4, 100 }, cdHorizontal, { 0, 0, 4, 50 }, { 0, 50, 4, 50 } },
        { { 3, 3 }, cdVertical, { 0, 0, 1, 3 }, { 2, 0, 1, 3 } },
        { { 7, 5 }, 9, { 0, 0, 3, 5 }, { 4, 0, 3, 5 } }, // an unknown direction cuts down the middle
    };
    for (const Case& c : cases) {
        const TCutHalves halves = CutHalves(c.picture, c.direction);
        EXPECT_EQ(halves.first, c.first) << c.picture.width() << "x" << c.picture.height();
        EXPECT_EQ(halves.second, c.second) << c.picture.width() << "x" << c.picture.height();
    }
}

TEST(CutHalves, givesEmptyHalvesForAPictureOneLineAcross)
{
    // Down the middle of a 1-wide picture, 1 div 2 = 0, so both halves have zero width. A 50x1
    // picture cut down the middle still gives 25x1 halves.
    EXPECT_TRUE(CutHalves({ 1, 50 }, cdVertical).first.isEmpty());
    EXPECT_TRUE(CutHalves({ 1, 50 }, cdVertical).second.isEmpty());
    EXPECT_TRUE(CutHalves({ 50, 1 }, cdHorizontal).first.isEmpty());
    EXPECT_FALSE(CutHalves({ 50, 1 }, cdVertical).first.isEmpty());
}

TEST(CutTargetNames, takesTheNameUpToTheFirstDotAsOnePlainComponent)
{
    // Only the text before the first dot is kept, so scan.01.jpg gives scan and .jpg gives an
    // empty title. ":" and "\" each become "_", and a path keeps only its last component.
    const std::vector<std::pair<const char*, const char*>> cases = {
        { "p1.jpg", "p1" },
        { "scan.01.jpg", "scan" },
        { "漫画 第1页.png", "漫画 第1页" },
        { ".jpg", "" },
        { "a:b\\c.gif", "a_b_c" },
        { "dir/x.jpg", "x" },
    };
    for (const auto& [entry, title] : cases) {
        const TCutTargetNames names = CutTargetNames(QString::fromUtf8(entry));
        EXPECT_EQ(names.first, QString::fromUtf8(title) + QStringLiteral("_a.jpg")) << entry;
        EXPECT_EQ(names.second, QString::fromUtf8(title) + QStringLiteral("_b.jpg")) << entry;
    }
}

TEST(CutTargetNames, cutsALongTitleSoThatTheNamesFitTheFileSystem)
{
    const QString title(120, QChar(0x4E2D)); // 360 UTF-8 bytes
    // 360 bytes is over the 255-byte name limit of common file systems. The title is shortened so
    // that the whole name, suffix included, stays within 255 bytes, and it still begins with the
    // original characters.
    const TCutTargetNames names = CutTargetNames(title + QStringLiteral(".jpg"));
    EXPECT_LE(names.first.toUtf8().size(), 255);
    EXPECT_TRUE(names.first.endsWith(QStringLiteral("_a.jpg")));
    EXPECT_TRUE(names.second.endsWith(QStringLiteral("_b.jpg")));
    EXPECT_TRUE(names.first.startsWith(QString(10, QChar(0x4E2D))));
}

TEST(PreviewRect, fitsTheBoxKeepingTheAspectRatio)
{
    struct Case
    {
        QSize box;
        QSize picture;
        QRect expected;
    };
    const Case cases[] = {
        { { 200, 100 }, { 400, 400 }, { 0, 0, 100, 100 } }, // box wider: picture takes its height
        { { 100, 200 }, { 400, 100 }, { 0, 0, 100, 25 } }, // box taller: picture takes its width
        { { 300, 200 }, { 150, 100 }, { 0, 0, 300, 200 } }, // same shape, scaled up
        { { 360, 300 }, { 101, 4 }, { 0, 0, 360, 14 } }, // 4 * 360 / 101 truncated
        { { 0, 300 }, { 10, 10 }, {} },
        { { 300, 300 }, { 0, 10 }, {} },
    };
    // An empty box or an empty picture gives a default QRect, which compares equal to {}.
    for (const Case& c : cases)
        EXPECT_EQ(PreviewRect(c.box, c.picture), c.expected) << c.box.width() << "x" << c.box.height();
}

TEST(LoadCutPicture, readsPngJpgAndGifFiles)
{
    const QString folder = MakeTestFolder(QStringLiteral("load"));
    SaveFixturePicture(MakeRampPicture(9, 5, false), folder + QStringLiteral("/a.png"), "PNG");
    SaveFixturePicture(MakeRampPicture(9, 5, false), folder + QStringLiteral("/a.jpg"), "JPEG");
    WriteTestFile(folder + QStringLiteral("/a.gif"), MakeGif(9, 5, qRgb(200, 10, 10)));
    for (const char* name : { "a.png", "a.jpg", "a.gif" }) {
        QImage picture;
        // PNG, JPEG and GIF each decode at their 9x5 size.
        ASSERT_TRUE(LoadCutPicture(folder + u'/' + QString::fromLatin1(name), picture)) << name;
        EXPECT_EQ(picture.size(), QSize(9, 5)) << name;
    }
    QImage gif;
    ASSERT_TRUE(LoadCutPicture(folder + QStringLiteral("/a.gif"), gif));
    // The one-colour GIF decodes losslessly, so its far corner gives the exact colour, which a
    // JPEG could not promise.
    EXPECT_EQ(gif.pixel(8, 4), qRgb(200, 10, 10));
}

TEST(LoadCutPicture, refusesWhatIsNoReadablePictureWithoutHanging)
{
    const QString folder = MakeTestFolder(QStringLiteral("refuse"));
    WriteTestFile(folder + QStringLiteral("/text.jpg"), QByteArrayLiteral("not a picture"));
    WriteTestFile(folder + QStringLiteral("/empty.png"), QByteArray());
    // cut.png keeps the first 40 bytes of a valid PNG: the 8-byte signature and the 25-byte IHDR
    // chunk survive, but the data after them is cut short.
    QByteArray cut = QByteArray();
    {
        QImage picture = MakeRampPicture(64, 64, false);
        picture.save(folder + QStringLiteral("/whole.png"), "PNG");
        cut = ReadTestFile(folder + QStringLiteral("/whole.png")).left(40);
    }
    WriteTestFile(folder + QStringLiteral("/cut.png"), cut);
    // 60000 x 60000 x 4 bytes is far over the decoding limit; a few bytes on disk.
    WriteTestFile(folder + QStringLiteral("/bomb.png"), MakePngHeaderOnly(60000, 60000));
    QDir(folder).mkdir(QStringLiteral("dir.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.jpg")).constData(), 0600), 0);

    for (const char* name :
        { "text.jpg", "empty.png", "cut.png", "bomb.png", "dir.jpg", "pipe.jpg", "missing.jpg" }) {
        // Starts as a non-null 2x2 image, so the check below sees LoadCutPicture clear it on
        // failure. A decoder that hung, for example on the pipe, would keep the test from ever
        // finishing.
        QImage picture = MakeRampPicture(2, 2, false);
        EXPECT_FALSE(LoadCutPicture(folder + u'/' + QString::fromLatin1(name), picture)) << name;
        EXPECT_TRUE(picture.isNull()) << name;
    }
}

TEST(LoadPreviewPicture, decodesStraightToTheSizeThatFitsTheBox)
{
    const QString folder = MakeTestFolder(QStringLiteral("preview"));
    SaveFixturePicture(MakeRampPicture(800, 200, false), folder + QStringLiteral("/a.jpg"), "JPEG");
    SaveFixturePicture(MakeRampPicture(800, 200, false), folder + QStringLiteral("/a.png"), "PNG");
    WriteTestFile(folder + QStringLiteral("/a.gif"), MakeGif(800, 200, qRgb(0, 0, 0)));
    const QSize box(360, 300);
    for (const char* name : { "a.jpg", "a.png", "a.gif" }) {
        QImage picture;
        ASSERT_TRUE(LoadPreviewPicture(folder + u'/' + QString::fromLatin1(name), box, picture)) << name;
        // 800x200 into 360x300: the box (1.2) is relatively taller than the picture (4), so the
        // picture takes the width 360 and its height is 200 * 360 / 800 = 90, for all three
        // formats.
        EXPECT_EQ(picture.size(), QSize(360, 90)) << name;
    }
    QImage jpg;
    ASSERT_TRUE(LoadPreviewPicture(folder + QStringLiteral("/a.jpg"), box, jpg));
    // Left darker than right: the scaled decode keeps the ramp's direction.
    EXPECT_LT(Grey(jpg.pixel(2, 45)), Grey(jpg.pixel(357, 45)));
}

TEST(LoadPreviewPicture, refusesABombAndAnEmptyBox)
{
    const QString folder = MakeTestFolder(QStringLiteral("preview-refuse"));
    WriteTestFile(folder + QStringLiteral("/bomb.png"), MakePngHeaderOnly(60000, 60000));
    SaveFixturePicture(MakeRampPicture(8, 8, false), folder + QStringLiteral("/ok.png"), "PNG");
    QImage picture;
    // A 60000x60000 header is refused even when decoding to a 100x100 box. An empty box fails and
    // leaves picture null. The same file then loads into a real box, so the empty box alone caused
    // that failure.
    EXPECT_FALSE(LoadPreviewPicture(folder + QStringLiteral("/bomb.png"), QSize(100, 100), picture));
    EXPECT_FALSE(LoadPreviewPicture(folder + QStringLiteral("/ok.png"), QSize(0, 100), picture));
    EXPECT_TRUE(picture.isNull());
    EXPECT_TRUE(LoadPreviewPicture(folder + QStringLiteral("/ok.png"), QSize(100, 100), picture));
}

// Whole-job fixture; Job sets quality 100 so the greys read back stay close to the source.
class CutPictureListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString name
            = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        source = MakeTestFolder(QStringLiteral("src-") + name);
        target = MakeTestFolder(QStringLiteral("dst-") + name);
    }

    TCutJob Job(std::vector<TCutEntry> entries, int direction = cdVertical) const
    {
        TCutJob job;
        job.sourceFolder = source;
        job.targetFolder = target;
        job.entries = std::move(entries);
        job.direction = direction;
        job.quality = 100;
        return job;
    }

    QString Source(const char* name) const { return source + u'/' + QString::fromUtf8(name); }
    QString Target(const char* name) const { return target + u'/' + QString::fromUtf8(name); }

    QString source;
    QString target;
};

TEST_F(CutPictureListTest, cutsAnOddWidthDownTheMiddleDroppingTheMiddleColumn)
{
    // Left takes source columns 0-49 and right takes 51-100, so right's pixel 0 is source column
    // 51 and its pixel 49 is column 100.
    SaveFixturePicture(MakeRampPicture(101, 16, false), Source("wide.png"), "PNG");
    const TCutResult result = CutPictureList(Job({ { QStringLiteral("wide.png"), true } }));
    EXPECT_EQ(result.outcome, TCutResult::Done);
    EXPECT_EQ(result.picturesCut, 1);

    const QImage left = ReadBack(Target("wide_a.jpg"));
    const QImage right = ReadBack(Target("wide_b.jpg"));
    ASSERT_EQ(left.size(), QSize(50, 16));
    ASSERT_EQ(right.size(), QSize(50, 16));
    // Column x of the source is grey x * 255 / 100; JPEG moves it a little.
    EXPECT_NEAR(Grey(left.pixel(0, 8)), 0, 12);
    EXPECT_NEAR(Grey(left.pixel(49, 8)), 49 * 255 / 100, 12);
    EXPECT_NEAR(Grey(right.pixel(0, 8)), 51 * 255 / 100, 12);
    EXPECT_NEAR(Grey(right.pixel(49, 8)), 255, 12);
    // The green middle column may appear in no pixel of either half; any off-by-one that took
    // column 50 into a half would show up here.
    for (const QImage* half : { &left, &right })
        for (int y = 0; y < half->height(); ++y)
            for (int x = 0; x < half->width(); ++x)
                ASSERT_FALSE(IsGreenish(half->pixel(x, y))) << x << "," << y;
}

TEST_F(CutPictureListTest, cutsAcrossIntoTopAndBottomHalves)
{
    // Across, top takes rows 0-49 and bottom takes rows 51-100, so bottom's row 0 is source row
    // 51.
    SaveFixturePicture(MakeRampPicture(16, 101, true), Source("tall.png"), "PNG");
    ASSERT_EQ(CutPictureList(Job({ { QStringLiteral("tall.png"), true } }, cdHorizontal)).outcome,
        TCutResult::Done);
    const QImage top = ReadBack(Target("tall_a.jpg"));
    const QImage bottom = ReadBack(Target("tall_b.jpg"));
    ASSERT_EQ(top.size(), QSize(16, 50));
    ASSERT_EQ(bottom.size(), QSize(16, 50));
    EXPECT_NEAR(Grey(top.pixel(8, 0)), 0, 12);
    EXPECT_NEAR(Grey(bottom.pixel(8, 0)), 51 * 255 / 100, 12);
    EXPECT_NEAR(Grey(bottom.pixel(8, 49)), 255, 12);
}

TEST_F(CutPictureListTest, flattensATransparentPictureOntoWhite)
{
    // A 21x6 clear picture with an opaque black last column. The halves are 10 wide. Transparent
    // pixels come out near white in both halves, while right's pixel 9, source column 20, stays
    // dark.
    QImage clear(21, 6, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    for (int y = 0; y < 6; ++y)
        clear.setPixel(20, y, qRgba(0, 0, 0, 255));
    SaveFixturePicture(clear, Source("clear.png"), "PNG");
    ASSERT_EQ(CutPictureList(Job({ { QStringLiteral("clear.png"), true } })).outcome, TCutResult::Done);
    const QImage left = ReadBack(Target("clear_a.jpg"));
    const QImage right = ReadBack(Target("clear_b.jpg"));
    ASSERT_EQ(right.size(), QSize(10, 6));
    EXPECT_GT(Grey(left.pixel(0, 3)), 240);
    EXPECT_GT(Grey(right.pixel(0, 3)), 240);
    EXPECT_LT(Grey(right.pixel(9, 3)), 40);
}

TEST_F(CutPictureListTest, skipsUncheckedEntriesButCountsThemInThePosition)
{
    for (const char* name : { "a.png", "b.png", "c.png" })
        SaveFixturePicture(MakeRampPicture(8, 4, false), Source(name), "PNG");
    std::vector<std::pair<int, QString>> shown;
    // b.png is unchecked, so progress is called for positions 1 and 3 only, picturesCut is 2, and
    // b gets no halves.
    const TCutResult result
        = CutPictureList(Job({ { QStringLiteral("a.png"), true }, { QStringLiteral("b.png"), false },
                             { QStringLiteral("c.png"), true } }),
            [&shown](int position, const QString& name) { shown.emplace_back(position, name); });
    EXPECT_EQ(result.outcome, TCutResult::Done);
    EXPECT_EQ(result.picturesCut, 2);
    EXPECT_EQ(shown,
        (std::vector<std::pair<int, QString>> {
            { 1, QStringLiteral("a.png") }, { 3, QStringLiteral("c.png") } }));
    EXPECT_TRUE(QFileInfo::exists(Target("a_a.jpg")));
    EXPECT_FALSE(QFileInfo::exists(Target("b_a.jpg")));
    EXPECT_FALSE(QFileInfo::exists(Target("b_b.jpg")));
    EXPECT_TRUE(QFileInfo::exists(Target("c_b.jpg")));
}

TEST_F(CutPictureListTest, theLaterOfTwoPicturesWithOneTitleWins)
{
    // p1.gif (20 wide) and p1.jpg (40 wide) share the title p1. The GIF is listed first, so the
    // JPEG's 20-wide halves overwrite the GIF's 10-wide ones. Only two files remain, although
    // picturesCut counts both pictures.
    WriteTestFile(Source("p1.gif"), MakeGif(20, 10, qRgb(0, 0, 255)));
    SaveFixturePicture(MakeRampPicture(40, 10, false), Source("p1.jpg"), "JPEG");
    const QStringList listed = ListCutPictures(source);
    ASSERT_EQ(listed, (QStringList { QStringLiteral("p1.gif"), QStringLiteral("p1.jpg") }));
    std::vector<TCutEntry> entries;
    for (const QString& name : listed)
        entries.push_back({ name, true });
    EXPECT_EQ(CutPictureList(Job(entries)).picturesCut, 2);
    EXPECT_EQ(ReadBack(Target("p1_a.jpg")).width(), 20);
    EXPECT_EQ(ReadBack(Target("p1_b.jpg")).width(), 20);
    EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), 2);
}

TEST_F(CutPictureListTest, replacesHalvesLeftByAnEarlierRun)
{
    // A text file under the first half's name is replaced by a real 15x10 JPEG.
    WriteTestFile(Target("old_a.jpg"), QByteArrayLiteral("stale"));
    SaveFixturePicture(MakeRampPicture(30, 10, false), Source("old.png"), "PNG");
    ASSERT_EQ(CutPictureList(Job({ { QStringLiteral("old.png"), true } })).outcome, TCutResult::Done);
    EXPECT_EQ(ReadBack(Target("old_a.jpg")).size(), QSize(15, 10));
    // Written beside the target and renamed: no temporary file stays behind.
    EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(CutPictureListTest, stopsAtAnUnreadablePictureKeepingTheHalvesBeforeIt)
{
    SaveFixturePicture(MakeRampPicture(8, 4, false), Source("1.png"), "PNG");
    WriteTestFile(Source("2.jpg"), QByteArrayLiteral("this is text"));
    SaveFixturePicture(MakeRampPicture(8, 4, false), Source("3.png"), "PNG");
    // failedEntry is the index within entries, here 1 for the text file, and picturesCut counts
    // only the picture cut before it.
    const TCutResult result = CutPictureList(Job({ { QStringLiteral("1.png"), true },
        { QStringLiteral("2.jpg"), true }, { QStringLiteral("3.png"), true } }));
    EXPECT_EQ(result.outcome, TCutResult::LoadFailed);
    EXPECT_EQ(result.failedEntry, 1);
    EXPECT_EQ(result.picturesCut, 1);
    EXPECT_TRUE(QFileInfo::exists(Target("1_a.jpg")));
    EXPECT_TRUE(QFileInfo::exists(Target("1_b.jpg")));
    EXPECT_FALSE(QFileInfo::exists(Target("3_a.jpg")));
}

TEST_F(CutPictureListTest, stopsWhenAHalfCannotBeWritten)
{
    SaveFixturePicture(MakeRampPicture(8, 4, false), Source("x.png"), "PNG");
    SaveFixturePicture(MakeRampPicture(8, 4, false), Source("y.png"), "PNG");
    // A folder named x_a.jpg blocks the first half. x_b.jpg is not written either, and y.png is
    // never reached, so failedEntry is 0.
    QDir(target).mkdir(QStringLiteral("x_a.jpg"));
    const TCutResult result
        = CutPictureList(Job({ { QStringLiteral("x.png"), true }, { QStringLiteral("y.png"), true } }));
    EXPECT_EQ(result.outcome, TCutResult::SaveFailed);
    EXPECT_EQ(result.failedEntry, 0);
    EXPECT_FALSE(QFileInfo::exists(Target("x_b.jpg")));
    EXPECT_FALSE(QFileInfo::exists(Target("y_a.jpg")));
}

TEST_F(CutPictureListTest, neverWritesThroughALinkInTheTargetFolder)
{
    const QString elsewhere = MakeTestFolder(QStringLiteral("elsewhere")) + QStringLiteral("/precious.txt");
    WriteTestFile(elsewhere, QByteArrayLiteral("keep me"));
    // a_b.jpg is a link to a file elsewhere. The run ends with SaveFailed, the linked file keeps
    // its text, and the link stays a link.
    QFile::link(elsewhere, Target("a_b.jpg"));
    SaveFixturePicture(MakeRampPicture(8, 4, false), Source("a.png"), "PNG");
    const TCutResult result = CutPictureList(Job({ { QStringLiteral("a.png"), true } }));
    EXPECT_EQ(result.outcome, TCutResult::SaveFailed);
    EXPECT_EQ(ReadTestFile(elsewhere), QByteArrayLiteral("keep me"));
    EXPECT_TRUE(QFileInfo(Target("a_b.jpg")).isSymLink());
    // Refused before anything is written.
    EXPECT_FALSE(QFileInfo::exists(Target("a_a.jpg")));
}

TEST_F(CutPictureListTest, aPictureOnePixelAcrossIsASaveErrorNotACrash)
{
    // A 1-wide picture has zero-width halves, which cannot be saved. The run reports SaveFailed
    // and leaves nothing in the target, hidden files included.
    SaveFixturePicture(MakeRampPicture(1, 30, false), Source("thin.png"), "PNG");
    const TCutResult result = CutPictureList(Job({ { QStringLiteral("thin.png"), true } }));
    EXPECT_EQ(result.outcome, TCutResult::SaveFailed);
    EXPECT_TRUE(QDir(target).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(CutPictureListTest, cutsNothingWithoutATargetFolder)
{
    SaveFixturePicture(MakeRampPicture(8, 4, false), Source("a.png"), "PNG");
    int calls = 0;
    TCutJob job = Job({ { QStringLiteral("a.png"), true } });
    // Three targets that are not folders: none at all, a path that does not exist, and a regular
    // file. Each gives NoTargetFolder before any progress call.
    for (const QString& missing :
        QStringList { QString(), target + QStringLiteral("/gone"), Source("a.png") }) {
        job.targetFolder = missing;
        EXPECT_EQ(CutPictureList(job, [&calls](int, const QString&) { ++calls; }).outcome,
            TCutResult::NoTargetFolder);
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(CutPictureListTest, readsNothingOutsideTheSourceFolder)
{
    SaveFixturePicture(MakeRampPicture(8, 4, false), source + QStringLiteral("/../outside.png"), "PNG");
    // The entry reaches a real picture beside the source folder through "..", yet the run treats
    // it as unreadable and writes nothing.
    const TCutResult result = CutPictureList(Job({ { QStringLiteral("../outside.png"), true } }));
    EXPECT_EQ(result.outcome, TCutResult::LoadFailed);
    EXPECT_TRUE(QDir(target).entryList(QDir::Files).isEmpty());
}

TEST_F(CutPictureListTest, writesSmallerFilesAtALowerQuality)
{
    QImage noise(200, 100, QImage::Format_RGB32);
    quint32 seed = 12345;
    // Pixels from a linear congruential generator are noise, which compresses poorly, so the
    // quality setting changes the file size clearly.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Or-ing in 0xFF000000 makes each pixel fully opaque.
            noise.setPixel(x, y, seed | 0xFF000000u);
        }
    SaveFixturePicture(noise, Source("noise.png"), "PNG");
    TCutJob job = Job({ { QStringLiteral("noise.png"), true } });
    // Each call reruns the job, overwriting noise_a.jpg, and returns that half's size.
    const auto sizeAt = [&](int quality) {
        job.quality = quality;
        EXPECT_EQ(CutPictureList(job).outcome, TCutResult::Done);
        return QFileInfo(Target("noise_a.jpg")).size();
    };
    const qint64 high = sizeAt(100);
    const qint64 lowest = sizeAt(kMinCutQuality);
    EXPECT_LT(lowest, high);
    // Out of range is taken as the nearest end of the range.
    EXPECT_EQ(sizeAt(10), lowest);
    EXPECT_EQ(sizeAt(500), high);
}

} // namespace
