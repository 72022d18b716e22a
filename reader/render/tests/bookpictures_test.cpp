/*
 * Tests the book picture helpers: packing colours, sampling an edge colour from one column of a
 * picture, the built-in textures, choosing the paper, resolving stored file names inside a folder,
 * and preparing a chosen picture file for storage in a book. Each test writes its own files under
 * a folder from MakeTestFolder. LoadPaper is checked in its fallback order: a decodable blob
 * first, then the paper file in the application folder, then the built-in texture.
 * ResolveBookDataFileTest builds, before each test, a folder holding a regular file, a directory,
 * a FIFO and two symbolic links, so both resolve tests share that layout.
 */
#include "bookpictures.h"

#include "colors.h"
#include "renderfixtures.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(BookPictures, ColorRefValue_blueWeighsMost)
{
    // ColorRefValue puts red in the lowest byte and blue in the highest, so (1, 2, 3) packs to
    // 0x030201. That is also why a blue of 1 outweighs full red plus green. ToQColor reverses the
    // packing.
    EXPECT_EQ(ColorRefValue(QColor(1, 2, 3)), 0x030201u);
    EXPECT_GT(ColorRefValue(QColor(0, 0, 1)), ColorRefValue(QColor(255, 255, 0)));
    EXPECT_EQ(ToQColor(0x030201), QColor(1, 2, 3));
}

TEST(BookPictures, SampleEdgeColour_averagesTheTopHalfOfTheColumn)
{
    // With six rows, the top half is rows 0 to 2, and those are exactly the three pixels coloured
    // in column 1.
    QImage picture(4, 6, QImage::Format_RGB32);
    picture.fill(Qt::white); // the lower half must not count
    picture.setPixel(1, 0, qRgb(10, 20, 30));
    picture.setPixel(1, 1, qRgb(20, 40, 60));
    picture.setPixel(1, 2, qRgb(31, 61, 91));
    EXPECT_EQ(SampleEdgeColour(picture, 1), QColor(20, 40, 60)); // 20.33, 40.33, 60.33 truncated
    // Column 0 is untouched white. Columns 4 and -1 lie outside the 4-pixel width and give black.
    // A one-row picture also gives black even though its pixels are never filled.
    EXPECT_EQ(SampleEdgeColour(picture, 0), QColor(255, 255, 255));
    EXPECT_EQ(SampleEdgeColour(picture, 4), QColor(0, 0, 0));
    EXPECT_EQ(SampleEdgeColour(picture, -1), QColor(0, 0, 0));
    EXPECT_EQ(SampleEdgeColour(QImage(3, 1, QImage::Format_RGB32), 0), QColor(0, 0, 0));
}

TEST(BookPictures, PaintDefaults_areTwoPageTexturesPaintedTheSameEveryTime)
{
    // The built-in paper is 1200 x 860. Comparing two separate calls shows the painting is
    // deterministic.
    const QImage paper = PaintDefaultPaper();
    EXPECT_EQ(paper.size(), QSize(1200, 860));
    EXPECT_EQ(paper, PaintDefaultPaper());
    EXPECT_EQ(PaintDefaultWallpaper(QSize(64, 48)), PaintDefaultWallpaper(QSize(64, 48)));
    // Magenta marks the cut-out area at the top of the spine picture, while its bottom row is
    // painted.
    const QImage top = PaintSpineTop();
    EXPECT_EQ(top.pixel(30, 0), qRgb(255, 0, 255)); // cut out above the dip
    EXPECT_NE(top.pixel(30, top.height() - 1), qRgb(255, 0, 255));
}

TEST(BookPictures, LoadPaper_blobThenApplicationFolderThenBuiltIn)
{
    // A fresh folder has no paper file, so the built-in 1200 x 860 texture is returned until the
    // 90 x 40 file is written.
    const QString app = MakeTestFolder(QStringLiteral("paperapp"));
    EXPECT_EQ(LoadPaper(QByteArray(), app).size(), QSize(1200, 860));
    QDir(app).mkpath(QStringLiteral("paper"));
    WriteTestFile(app + QStringLiteral("/paper/TavioPaper.jpg"),
        EncodePicture(TestPicture({ 90, 40 }, Qt::gray), "jpeg"));
    EXPECT_EQ(LoadPaper(QByteArray(), app).size(), QSize(90, 40));
    // A blob that does not decode falls through to the folder file, not to the built-in texture. A
    // decodable blob wins over both.
    EXPECT_EQ(LoadPaper(QByteArray("not a picture"), app).size(), QSize(90, 40));
    EXPECT_EQ(LoadPaper(EncodePicture(TestPicture({ 30, 20 }, Qt::red), "png"), app).size(), QSize(30, 20));
}

// SetUp creates two folders per test: one under test and one outside it, with escape.jpg pointing
// outward and alias.jpg pointing at Desk.JPG in the same folder.
class ResolveBookDataFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTestFolder(QStringLiteral("Wallpaper"));
        outside = MakeTestFolder(QStringLiteral("outside"));
        WriteTestFile(folder + QStringLiteral("/Desk.JPG"), "picture");
        WriteTestFile(outside + QStringLiteral("/secret.jpg"), "secret");
        QDir(folder).mkdir(QStringLiteral("dir.jpg"));
        // The FIFO must exist for the refused list to cover special files, hence ASSERT rather
        // than EXPECT.
        ASSERT_EQ(mkfifo(QFile::encodeName(folder + QStringLiteral("/fifo.jpg")).constData(), 0600), 0);
        QFile::link(outside + QStringLiteral("/secret.jpg"), folder + QStringLiteral("/escape.jpg"));
        QFile::link(folder + QStringLiteral("/Desk.JPG"), folder + QStringLiteral("/alias.jpg"));
    }
    QString folder;
    QString outside;
};

TEST_F(ResolveBookDataFileTest, storedPathsResolveByBaseNameInsideTheFolder)
{
    const QString desk = folder + QStringLiteral("/Desk.JPG");
    // Only the base name of a stored path counts, whatever its separators. It matches
    // case-insensitively, and the result carries the on-disk spelling Desk.JPG.
    EXPECT_EQ(
        ResolveBookDataFile(folder, QStringLiteral("C:\\Program Files\\Tavio\\Wallpaper\\desk.jpg")), desk);
    EXPECT_EQ(ResolveBookDataFile(folder, QStringLiteral("/somewhere/else/DESK.jpg")), desk);
    EXPECT_EQ(ResolveBookDataFile(folder, QStringLiteral("Desk.JPG")), desk);
    // A link whose target stays inside the folder is accepted and returned under the link's own
    // name.
    EXPECT_EQ(
        ResolveBookDataFile(folder, QStringLiteral("alias.jpg")), folder + QStringLiteral("/alias.jpg"));
}

TEST_F(ResolveBookDataFileTest, anythingButARegularFileOfTheFolderIsRefused)
{
    // Each entry fails for its own reason: an empty or dot name, a name whose file exists only
    // outside, a directory, a FIFO, a link leading out of the folder, a drive with no file name,
    // or a missing file.
    const char* refused[] = { "", "..", ".", "../outside/secret.jpg", "secret.jpg", "dir.jpg", "fifo.jpg",
        "escape.jpg", "C:", "missing.jpg" };
    for (const char* stored : refused)
        EXPECT_TRUE(ResolveBookDataFile(folder, QString::fromUtf8(stored)).isEmpty()) << stored;
    // Without a folder nothing resolves, even a name that exists elsewhere.
    EXPECT_TRUE(ResolveBookDataFile(QString(), QStringLiteral("Desk.JPG")).isEmpty());
}

TEST(BookPictures, PreparePictureForBook_keepsTheFileOfAGoodPicture)
{
    const QString folder = MakeTestFolder(QStringLiteral("choose"));
    const QString file = folder + QStringLiteral("/paper.jpg");
    const QByteArray jpeg = EncodePicture(TestPicture({ 120, 80 }, Qt::darkGreen), "jpeg");
    WriteTestFile(file, jpeg);
    QByteArray bytes;
    // A picture that decodes and is within the size limit is stored byte-for-byte, without
    // re-encoding.
    ASSERT_TRUE(PreparePictureForBook(file, bytes));
    EXPECT_EQ(bytes, jpeg);
}

TEST(BookPictures, PreparePictureForBook_refusesWhatDoesNotDecode)
{
    const QString folder = MakeTestFolder(QStringLiteral("choosebad"));
    WriteTestFile(folder + QStringLiteral("/notes.jpg"), "just some text");
    // The buffer starts non-empty to show that a failed preparation clears it.
    QByteArray bytes = "old";
    EXPECT_FALSE(PreparePictureForBook(folder + QStringLiteral("/notes.jpg"), bytes));
    EXPECT_TRUE(bytes.isEmpty());
    // A folder path and a missing file fail as well, and afterwards PictureErrorText holds the
    // open-picture message.
    EXPECT_FALSE(PreparePictureForBook(folder, bytes));
    EXPECT_FALSE(PreparePictureForBook(folder + QStringLiteral("/missing.jpg"), bytes));
    EXPECT_EQ(PictureErrorText(), QStringLiteral("打开图片出错。"));
}

TEST(BookPictures, PreparePictureForBook_scalesAPictureWithAnOversizedSide)
{
    const QString folder = MakeTestFolder(QStringLiteral("choosebig"));
    // The width is twice the limit, so the picture is scaled by half to the limit x 32 and stored
    // as JPEG, as the loadFromData check shows.
    QImage wide(kMaxStoredPictureSide * 2, 64, QImage::Format_RGB32);
    wide.fill(QColor(200, 100, 50));
    WriteTestFile(folder + QStringLiteral("/wide.png"), EncodePicture(wide, "png"));
    QByteArray bytes;
    ASSERT_TRUE(PreparePictureForBook(folder + QStringLiteral("/wide.png"), bytes));
    QImage stored;
    ASSERT_TRUE(stored.loadFromData(bytes, "jpeg"));
    EXPECT_EQ(stored.size(), QSize(kMaxStoredPictureSide, 32));
}
