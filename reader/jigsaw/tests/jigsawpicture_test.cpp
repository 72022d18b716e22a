/*
 * Checks the jigsaw's picture helpers: loading a picture file, scaling the thumbnail, cutting one
 * piece's image and taking a book's cover from its first page. Inputs are built in the test: PNG
 * bytes from filled images, temporary folders and files, and books made with the reader fixtures.
 */
#include "jigsawpicture.h"

#include "bookdatabase.h"
#include "bookformat.h"
#include "readerfixtures.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray PngBytes(const QImage& image)
{
    // QBuffer writes into the byte array, so the PNG is encoded in memory without a file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage Filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(JigsawPicture, PictureFile_plainPicture_decodesTo32Bit)
{
    const QString folder = MakeTestFolder(QStringLiteral("jigsaw-file"));
    const QString path = folder + QStringLiteral("/拼图.png");
    // The file name has non-ASCII characters, so the loader must handle such paths.
    WriteTestFile(path, PngBytes(Filled(QSize(40, 30), Qt::red)));
    const QImage picture = LoadJigsawPictureFile(path);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(40, 30));
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
}

TEST(JigsawPicture, PictureFile_notAPicture_isNull)
{
    const QString folder = MakeTestFolder(QStringLiteral("jigsaw-bad"));
    WriteTestFile(folder + QStringLiteral("/text.png"), QByteArrayLiteral("not a picture at all"));
    const QString fifo = folder + QStringLiteral("/pipe.png");
    // mkfifo returns 0 on success; the pipe has no writer, so a loader that opened and read it
    // would wait.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(LoadJigsawPictureFile(folder + QStringLiteral("/text.png")).isNull());
    EXPECT_TRUE(LoadJigsawPictureFile(folder + QStringLiteral("/missing.png")).isNull());
    // A folder, a missing file and an empty path must all give a null image rather than an error.
    EXPECT_TRUE(LoadJigsawPictureFile(folder).isNull());
    EXPECT_TRUE(LoadJigsawPictureFile(fifo).isNull()); // would block a plain read
    EXPECT_TRUE(LoadJigsawPictureFile(QString()).isNull());
}

TEST(JigsawPicture, Thumbnail_is150WideWithTheHeightRoundedHalfToEven)
{
    const struct
    {
        QSize picture;
        int height;
    } cases[] = {
        { QSize(300, 200), 100 },
        { QSize(100, 1), 2 }, // 1.5
        { QSize(60, 1), 2 }, // 2.5
        { QSize(300, 1), 1 }, // 0.5 would give an empty panel
        { QSize(150, 151), 151 },
    };
    for (const auto& c : cases) {
        const QImage thumbnail = MakeJigsawThumbnail(Filled(c.picture, Qt::blue));
        EXPECT_EQ(thumbnail.size(), QSize(150, c.height)) << c.picture.width() << "x" << c.picture.height();
    }
    EXPECT_TRUE(MakeJigsawThumbnail(QImage()).isNull());
}

TEST(JigsawPicture, CutPiece_takesItsPartOfThePicture)
{
    // Left half red, right half green: the piece of the second column is green throughout.
    QImage picture = Filled(QSize(100, 40), Qt::red);
    for (int y = 0; y < 40; ++y)
        for (int x = 50; x < 100; ++x)
            picture.setPixelColor(x, y, Qt::green);
    // The source rectangle covers the green right half of the top 20 rows, and the piece is drawn
    // at 50 x 20.
    const QImage piece = CutPieceImage(picture, QRectF(50, 0, 50, 20), QSize(50, 20));
    ASSERT_EQ(piece.size(), QSize(50, 20));
    EXPECT_EQ(piece.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(piece.pixelColor(49, 19), QColor(Qt::green));
}

TEST(JigsawPicture, Cover_ofABook_isItsFirstPageDrawnAtThePageSize)
{
    SetUpAppFolder();
    const QString folder = MakeTestFolder(QStringLiteral("jigsaw-cover"));
    const QString path = MakeBook(folder, QStringLiteral("cover.pfq"));
    // The first page is a 46 x 65 magenta picture page, the second a text page.
    AddPages(path,
        { PageSpec(0, 0, false, "", "", 0, EncodePicturePage(PngBytes(Filled(QSize(46, 65), Qt::magenta)))),
            PageSpec(2, 1, false, "", "", 2, QByteArrayLiteral("text")) });
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    const QImage cover = LoadJigsawCover(db, 460, 650);
    ASSERT_FALSE(cover.isNull());
    // The cover is drawn at the page size 460 x 650, and its centre keeps the picture's colour.
    EXPECT_EQ(cover.size(), QSize(460, 650));
    EXPECT_EQ(cover.pixelColor(230, 325), QColor(Qt::magenta));

    // A book without a page size keeps the picture's own.
    EXPECT_EQ(LoadJigsawCover(db, 0, 0).size(), QSize(46, 65));
}

TEST(JigsawPicture, Cover_textOrMissing_isNull)
{
    SetUpAppFolder();
    const QString folder = MakeTestFolder(QStringLiteral("jigsaw-nocover"));
    const QString textCover = MakeBook(folder, QStringLiteral("text.pfq"));
    AddPages(textCover, { PageSpec(0, 0, false, "", "", 2, QByteArrayLiteral("cover text")) });
    const QString empty = MakeBook(folder, QStringLiteral("empty.pfq"));
    // A book whose first page is text and a book with no pages both give no cover.
    for (const QString& path : { textCover, empty }) {
        BookDatabase db;
        ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
        EXPECT_TRUE(LoadJigsawCover(db, 460, 650).isNull()) << path.toStdString();
    }
    // Bytes that do not decode as a picture give a null cover.
    EXPECT_TRUE(JigsawCoverFromPicture(QByteArrayLiteral("GIF89a broken"), 460, 650).isNull());
}
