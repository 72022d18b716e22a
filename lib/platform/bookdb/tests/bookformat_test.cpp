/*
 * Tests the page content codec: text pages round-trip through EncodeTextPage and DecodeTextPage in
 * both the compressed form (a four-byte length and then a zlib stream) and the scrambled form.
 * Pictures are scrambled only in their first 511 bytes, and malformed compressed input makes
 * decoding fail with the output emptied. The database tests show that BookHasCompressedText picks
 * the text encoding from the shape of the books table, not from BookVersion. They also show that
 * GetPageText and GetPagePicture each read only their own page kind and give empty results for
 * content over a query's field limit.
 */
#include "bookformat.h"

#include "bookquery.h"
#include "booktestutil.h"
#include "encodings.h"
#include "pagekinds.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

// Builds a fixed pattern so that scrambled and plain bytes can be told apart; byte i is i*7+3
// truncated to char, so index 0 gives 3, index 1 gives 10, and index 37 gives 262, which wraps to
// 6.
QByteArray Bytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 3);
    return bytes;
}

} // namespace

TEST(BookFormat, TextPages_roundTripInBothEncodings)
{
    // Each case pairs what is stored with what must be read back; the third case shows that
    // reading stops at the first NUL and drops the text after it, and the 5000-byte case needs
    // more than the low byte of the length prefix.
    const struct
    {
        AnsiString stored;
        AnsiString read;
    } cases[] = {
        { AnsiString(), AnsiString() },
        { Gbk("第一页\r\n第二行"), Gbk("第一页\r\n第二行") },
        { Gbk("看见") + QByteArray("\0", 1) + Gbk("看不见"), Gbk("看见") },
        { QByteArray(5000, 'x'), QByteArray(5000, 'x') },
    };
    for (const bool compressed : { true, false }) {
        for (const auto& c : cases) {
            // Seeded with stale text so that every case, the empty one included, proves that
            // decoding replaces the output instead of appending to it.
            AnsiString text("stale");
            EXPECT_TRUE(DecodeTextPage(EncodeTextPage(c.stored, compressed), compressed, text));
            EXPECT_EQ(text, c.read) << "compressed " << compressed;
        }
    }
}

TEST(BookFormat, CompressedTextPage_isLengthPrefixedZlib)
{
    const AnsiString text = Gbk("春眠不觉晓");
    const QByteArray content = EncodeTextPage(text, true);
    ASSERT_GE(content.size(), 6);
    // The length is stored little-endian in the first four bytes: the five GBK characters take two
    // bytes each, so byte 0 holds 10 and bytes 1 to 3 are zero.
    EXPECT_EQ(quint8(content[0]), quint8(text.size()));
    EXPECT_EQ(content.mid(1, 3), QByteArray(3, '\0'));
    EXPECT_EQ(quint8(content[4]), 0x78) << "a zlib header follows the length";
    EXPECT_EQ(quint8(content[5]), 0xDA) << "level 9";

    const QByteArray empty = EncodeTextPage(AnsiString(), true);
    EXPECT_EQ(empty.left(4), QByteArray(4, '\0'));
    EXPECT_GT(empty.size(), 4) << "an empty page still carries the stream of nothing";
}

TEST(BookFormat, ScrambledTextPage_scramblesEveryByte)
{
    // Without compression the content is simply the scrambled text at the same length, so it is
    // compared with a copy scrambled directly with the shared content key.
    const AnsiString text(40, 'a');
    const QByteArray content = EncodeTextPage(text, false);
    ASSERT_EQ(content.size(), 40);
    QByteArray expected = text;
    ScrambleBuffer(ContentScrambleKey(), expected.data(), expected.size());
    EXPECT_EQ(content, expected);
}

TEST(BookFormat, HugeDeclaredLength_failsCleanly)
{
    QByteArray content = EncodeTextPage(Gbk("短"), true);
    content[0] = content[1] = content[2] = content[3] = char(0xFF); // 0xFFFFFFFF
    AnsiString text("stale");
    // A declared length of 0xFFFFFFFF must make decoding fail, and the stale output must be
    // cleared rather than left in place.
    EXPECT_FALSE(DecodeTextPage(content, true, text));
    EXPECT_TRUE(text.isEmpty());

    EXPECT_FALSE(DecodeTextPage(QByteArray("\x05\0", 2), true, text)) << "shorter than its prefix";
    EXPECT_FALSE(DecodeTextPage(QByteArray("\x05\0\0\0garbage", 11), true, text)) << "not a zlib stream";
}

TEST(BookFormat, Pictures_scrambleOnlyTheirHead)
{
    // The sizes straddle the 511-byte head: 1 and 300 are scrambled whole, 511 fills the head
    // exactly, and 512 and 600 leave 1 and 89 bytes plain.
    for (const int size : { 1, 300, 511, 512, 600 }) {
        const QByteArray picture = Bytes(size);
        const QByteArray content = EncodePicturePage(picture);
        // Picture encoding never changes the size.
        ASSERT_EQ(content.size(), size);
        const int scrambled = std::min(size, 511);
        QByteArray head = picture.left(scrambled);
        ScrambleBuffer(ContentScrambleKey(), head.data(), head.size());
        EXPECT_EQ(content.left(scrambled), head) << size;
        EXPECT_EQ(content.mid(scrambled), picture.mid(scrambled))
            << "bytes after 511 stay plain, size " << size;
        // Decoding gives back the original bytes for every size, including those with a plain
        // tail.
        EXPECT_EQ(DecodePicturePage(content), picture) << size;
    }
}

TEST(BookFormat, ColumnPresence_notValue_selectsTheTextEncoding)
{
    const QString folder = MakeTestFolder(QStringLiteral("encoding"));
    const QString compressed = MakeEmptyBook(folder, QStringLiteral("new.pfq"));
    const QString scrambled = MakeEmptyBook(folder, QStringLiteral("old.pfq"));
    const AnsiString text = Gbk("夜来风雨声");
    {
        // Opened exclusively while the books table is replaced by one with only id and title,
        // after which BookHasCompressedText must report false.
        BookDatabase db;
        ASSERT_EQ(db.open(scrambled, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);
        // An old book: its books table never had the column.
        db.execute("drop table books");
        db.execute("create table books (id counter, title text(80))");
        EXPECT_FALSE(BookHasCompressedText(db));
    }
    // Each book is written and read back with whatever encoding the detection picks, so a wrong
    // detection shows up as isCompressed disagreeing with the path.
    for (const QString& path : { compressed, scrambled }) {
        BookDatabase db;
        ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
        const bool isCompressed = BookHasCompressedText(db);
        // The new book's BookVersion stays NULL: its pages are compressed all the same.
        db.execute("insert into books (title) values ('t')");
        // The first page holds encoded text and the second an encoded 600-byte picture; the
        // readers must tell them apart by page kind.
        db.execute("insert into pages (book_id, pagenumber, imagetype, image) values (1, 1, 2, :image)",
            { { "image", BookValue::fromBytes(EncodeTextPage(text, isCompressed)) } });
        db.execute("insert into pages (book_id, pagenumber, imagetype, image) values (1, 2, 0, :image)",
            { { "image", BookValue::fromBytes(EncodePicturePage(Bytes(600))) } });
        EXPECT_EQ(isCompressed, path == compressed);
        // For the compressed book BookVersion must still be NULL, which proves that its value
        // plays no part in the choice.
        EXPECT_TRUE(path == scrambled || db.scalar("select BookVersion from books").isNull());

        BookQuery pages(db, "select * from pages order by pagenumber");
        pages.open();
        EXPECT_EQ(GetPageText(pages, isCompressed), text);
        EXPECT_TRUE(GetPagePicture(pages).isEmpty());
        pages.next();
        EXPECT_TRUE(GetPageText(pages, isCompressed).isEmpty()) << "a picture page has no text";
        EXPECT_EQ(GetPagePicture(pages), Bytes(600));
    }
}

TEST(BookFormat, ContentOverTheQueryLimit_readsAsNoPageAtAll)
{
    const QString path
        = MakeEmptyBook(MakeTestFolder(QStringLiteral("page-limit")), QStringLiteral("book.pfq"));
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    const AnsiString text = Gbk("第一页的文字");
    const QByteArray textPage = EncodeTextPage(text, true);
    const QByteArray picture = Bytes(600);
    db.execute("insert into pages (id, imagetype, image) values (1, :t, :c)",
        { { "t", BookValue::fromInt(itText) }, { "c", BookValue::fromBytes(textPage) } });
    db.execute("insert into pages (id, imagetype, image) values (2, :t, :c)",
        { { "t", BookValue::fromInt(itJpeg) }, { "c", BookValue::fromBytes(EncodePicturePage(picture)) } });
    // Page 3 is a zero-filled blob one byte over kMaxPageTextSize, built by the database so the
    // test never holds it in memory.
    db.execute("insert into pages (id, imagetype, image) values (3, :t, zeroblob(:n))",
        { { "t", BookValue::fromInt(itJpeg) }, { "n", BookValue::fromInt(kMaxPageTextSize + 1) } });

    BookQuery pages(db, "select * from pages order by id");
    // A 600-byte limit still admits the short text page and the picture, whose encoded size stays
    // at 600, but not page 3.
    pages.setFieldLimit("image", 600);
    pages.open();
    EXPECT_EQ(GetPageText(pages, true), text);
    pages.next();
    EXPECT_EQ(GetPagePicture(pages), picture);
    pages.next();
    EXPECT_TRUE(pages.isOverLimit("image"));
    EXPECT_TRUE(GetPagePicture(pages).isEmpty());
    // One byte under the picture's size cuts off the picture but not the short compressed text
    // page; the query is reopened to apply the new limit.
    pages.setFieldLimit("image", picture.size() - 1);
    pages.reopen();
    EXPECT_EQ(GetPageText(pages, true), text);
    pages.next();
    EXPECT_TRUE(GetPagePicture(pages).isEmpty());
}
