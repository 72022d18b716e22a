/*
 * Tests decoding of stored page content: text pages that are either compressed or scrambled
 * depending on a flag, splitting page text into lines with an optional limit, and picture pages
 * that are unscrambled before decoding. Broken streams, truncated blobs and declared sizes that
 * would need huge allocations all end in an empty page or a refused picture instead of an error.
 * Two local helpers let one test rewrite a PNG header and keep its checksum valid, so only the
 * declared size makes the decoder refuse it.
 */
#include "pagecontent.h"

#include "bookformat.h"
#include "encodings.h"
#include "renderfixtures.h"

#include <gtest/gtest.h>

TEST(PageContent, PageTextOf_inflatesCompressedPages)
{
    const AnsiString text = A("第一行\r\n第二行");
    // The flag passed to both EncodeTextPage and PageTextOf selects the compressed form.
    EXPECT_EQ(PageTextOf(EncodeTextPage(text, true), true), text);
}

TEST(PageContent, PageTextOf_unscramblesPagesOfOldBooks)
{
    const AnsiString text = A("旧书的一页\r\n");
    const QByteArray blob = EncodeTextPage(text, false);
    // The scrambled blob differs from the text, and decoding with the flag false restores it
    // exactly.
    EXPECT_NE(blob, text);
    EXPECT_EQ(PageTextOf(blob, false), text);
}

TEST(PageContent, PageTextOf_brokenStreamGivesAnEmptyPage)
{
    QByteArray blob = EncodeTextPage(A("一页"), true);
    // Flipping bits inside the stream corrupts it. A two-byte blob and an empty blob give an empty
    // page too.
    blob[6] = char(blob[6] ^ 0x5A);
    EXPECT_TRUE(PageTextOf(blob, true).isEmpty());
    EXPECT_TRUE(PageTextOf(QByteArray("\x01\x00", 2), true).isEmpty());
    EXPECT_TRUE(PageTextOf(QByteArray(), true).isEmpty());
}

TEST(PageContent, PageTextOf_lengthNoStreamCouldHoldIsRefusedBeforeInflating)
{
    // 2 GiB declared in front of a few bytes: refused without allocating anything.
    QByteArray blob("\xFF\xFF\xFF\x7F", 4);
    // Only ten bytes follow the declared length.
    blob += QByteArray(10, 'x');
    EXPECT_TRUE(PageTextOf(blob, true).isEmpty());
}

// One table row: a label printed on failure, the input text and the lines expected from it.
struct SplitCase
{
    const char* name;
    QByteArray text;
    std::vector<QByteArray> lines;
};

TEST(PageContent, SplitPageLines_atEveryKindOfLineBreak)
{
    const SplitCase cases[] = {
        { "empty", "", {} },
        { "one line", "abc", { "abc" } },
        { "CR LF", "a\r\nb", { "a", "b" } },
        { "CR and LF alone", "a\rb\nc", { "a", "b", "c" } },
        { "final break adds no line", "a\r\n", { "a" } },
        { "blank line kept", "a\r\n\r\nb", { "a", "", "b" } },
        { "LF CR is two breaks", "a\n\rb", { "a", "", "b" } },
        { "only a break", "\n", { "" } },
        { "Chinese", A("中文\r\n說"), { A("中文"), A("說") } },
    };
    // For "a\n\rb" the LF ends "a" and the CR then ends an empty line, so CR counts as one break
    // together with LF only when it comes first.
    for (const SplitCase& c : cases) {
        const std::vector<AnsiString> lines = SplitPageLines(c.text);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

TEST(PageContent, PagePictureOf_unscramblesAndDecodes)
{
    const QImage source = TestPicture(QSize(40, 30), QColor(10, 200, 30));
    QImage picture;
    // EncodePicturePage scrambles the encoded PNG. Comparing the centre pixel shows the pixels
    // survive the round trip.
    ASSERT_TRUE(PagePictureOf(EncodePicturePage(EncodePicture(source, "png")), picture));
    EXPECT_EQ(picture.size(), QSize(40, 30));
    EXPECT_EQ(picture.pixel(20, 15), source.pixel(20, 15));
}

TEST(PageContent, PagePictureOf_unscrambledOrGarbageBytesAreNoPicture)
{
    QImage picture;
    // A plain PNG fails because decoding expects scrambled bytes, and the output picture stays
    // null. Garbage and empty blobs fail as well.
    EXPECT_FALSE(PagePictureOf(EncodePicture(TestPicture(QSize(40, 30), Qt::red), "png"), picture));
    EXPECT_TRUE(picture.isNull());
    EXPECT_FALSE(PagePictureOf(QByteArray(3000, 'z'), picture));
    EXPECT_FALSE(PagePictureOf(QByteArray(), picture));
}

namespace {

// Standard CRC-32 as used for PNG chunks: 0u - (crc & 1u) is all ones when the low bit is set, so
// the reflected polynomial is applied only then.
quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its integers most significant byte first, so byte at holds bits 24 to 31.
void PutBigEndian(QByteArray& bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

} // namespace

TEST(PageContent, PagePictureOf_pictureDeclaringHugeSidesIsRefused)
{
    // A valid 8 x 8 PNG whose header claims 60000 x 60000 pixels (13 GiB decoded).
    QByteArray png = EncodePicture(TestPicture(QSize(8, 8), Qt::blue), "png");
    // In a PNG the IHDR type sits at bytes 12 to 15, the width at 16 and the height at 20. The CRC
    // covers the type plus 13 data bytes, so it spans 17 bytes from 12 and is stored at 29.
    ASSERT_EQ(png.mid(12, 4), QByteArray("IHDR"));
    PutBigEndian(png, 16, 60000);
    PutBigEndian(png, 20, 60000);
    PutBigEndian(png, 29, Crc32(png.mid(12, 17)));
    QImage picture;
    EXPECT_FALSE(PagePictureOf(EncodePicturePage(png), picture));
    // The size check refuses both through the page path and through the raw decoder.
    EXPECT_FALSE(DecodePictureBytes(png, picture));
}

TEST(PageContent, SplitPageLines_stopsAtTheLineLimit)
{
    // A limit of 2 stops after two of the four lines, 0 yields none, and a limit above the count
    // returns every line.
    EXPECT_EQ(SplitPageLines("a\nb\nc\nd", 2), (std::vector<AnsiString> { "a", "b" }));
    EXPECT_EQ(SplitPageLines("a\nb", 0), std::vector<AnsiString>());
    EXPECT_EQ(SplitPageLines("a\nb", 5).size(), 2u);
}

TEST(PageContent, PagePictureOf_largePhotoIsDecodedSmallerButStillCoversThePage)
{
    const QByteArray blob
        = EncodePicturePage(EncodePicture(TestPicture(QSize(3000, 2000), Qt::darkRed), "jpeg"));
    QImage picture;
    // With a 420 x 560 target the photo is decoded reduced but still at least 560 high, keeping
    // its 1.5 aspect ratio.
    ASSERT_TRUE(PagePictureOf(blob, picture, QSize(420, 560)));
    EXPECT_GE(picture.height(), 560);
    EXPECT_GE(picture.width(), 560);
    EXPECT_LT(picture.width(), 3000);
    EXPECT_NEAR(double(picture.width()) / picture.height(), 1.5, 0.01);
    ASSERT_TRUE(PagePictureOf(blob, picture, QSize(1000, 1000))); // not twice as large: whole
    EXPECT_EQ(picture.size(), QSize(3000, 2000));
}
