/*
 * Tests the summary readers the bookshelf uses. ReadBookInfo fills a TDBReco from the lowest-id
 * books row and that book's pages, and BookPropertiesText lays a record out as labelled lines.
 * ReadBookCover decodes the picture of page id 1 within size caps, IsBookInUse tells whether
 * anyone holds the file, and ReadTrailingPicture takes a picture from the end of a file. Books
 * come from the fixture, from BookWithPages with chosen page numbers, or from a process killed
 * while writing. Reads must leave the file unchanged, give empty results on what is no readable
 * book, and roll back a cut-off write only where the user may write the folder.
 */
#include "booksummary.h"

#include "bookformat.h"
#include "bookquery.h"
#include "booktestutil.h"
#include "filepermissions.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// A book with a books row and the given page numbers.
QString BookWithPages(
    const QString& name, const std::vector<int>& pageNumbers, const AnsiString& summary = {})
{
    // The book opens exclusively, and all rows go in through one transaction. In an empty book the
    // books row gets id 1, which the pages name as book_id.
    const QString path = MakeEmptyBook(MakeTestFolder(name), QStringLiteral("book.pfq"));
    BookDatabase db;
    EXPECT_EQ(db.open(path, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);
    BookTransaction transaction(db);
    db.execute("insert into books (title, category, Summary) values ('t', 3, :s)",
        { { "s", BookValue::fromText(summary) } });
    for (const int n : pageNumbers)
        db.execute(
            "insert into pages (book_id, pagenumber) values (1, :n)", { { "n", BookValue::fromInt(n) } });
    transaction.commit();
    return path;
}

// The sample book in folder as a writer killed in the middle of a transaction leaves it: its
// title and every page rewritten in the file, the journal beside it.
QString BookCutOffInAWrite(const QString& folder)
{
    const QString path = MakeSampleBook(folder, QStringLiteral("cut.pfq"));
    // The helper process opens the book and starts a write. Its status shows it reached that point
    // before the kill.
    BookHolderProcess writer(path, "writing");
    EXPECT_EQ(writer.status(), QStringLiteral("writing"));
    writer.kill();
    // A kill in the middle of a transaction leaves the journal beside the book.
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-journal")));
    return path;
}

// What each summary reader makes of a book, read as the shelf and the reader tool read it.
struct SummaryRead
{
    // The result of ReadBookInfo.
    bool info = false;
    AnsiString title;
    bool properties = false;
    // The size ReadBookCover returns, which is 0 when it reads no cover.
    int coverBytes = 0;
};

SummaryRead ReadSummaries(const QString& path)
{
    SummaryRead read;
    TDBReco reco;
    reco.Path = path;
    read.info = ReadBookInfo(reco);
    read.title = reco.Title;
    read.properties = !GetBookPropertiesText(path).isEmpty();
    // A null image asks only for the cover's size.
    read.coverBytes = ReadBookCover(path, nullptr);
    return read;
}

} // namespace

TEST(BookSummary, ReadBookInfo_fillsTheRecordFromTheFirstBooksRow)
{
    TDBReco reco;
    reco.Path = FixtureBookPath();
    ASSERT_TRUE(ReadBookInfo(reco));
    EXPECT_TRUE(reco.IsBook);
    EXPECT_EQ(reco.Title, A("四季诗选"));
    EXPECT_EQ(reco.Writer, A("孟浩然"));
    EXPECT_EQ(reco.KeyWord, A("诗 四季"));
    EXPECT_EQ(reco.CategoryIndex, 0);
    EXPECT_EQ(reco.BookType, 0);
    // 3 is the highest page number among pages -1 to 3, not the count of five pages.
    EXPECT_EQ(reco.PageCount, 3);
    EXPECT_EQ(reco.PublishDate, AnsiString("2009-08-26"));
    EXPECT_EQ(reco.MakeTime, QDateTime(QDate(2009, 8, 26), QTime(10, 30)));
    EXPECT_FALSE(reco.LastReadTime.isValid());
    // Summary keeps its line breaks as stored.
    EXPECT_EQ(reco.Summary, A("一本小书。\r\n收诗三首，\r\n分为三章。"));
}

TEST(BookSummary, PageCount_isTheHighestPageNumber)
{
    std::vector<int> numbers { -1, 0 };
    // Pages -1, 0 and 1 to 120 without 57 make 121 rows. PageCount is still 120, the highest
    // number.
    for (int n = 1; n <= 120; ++n) {
        if (n != 57)
            numbers.push_back(n);
    }
    TDBReco reco;
    reco.Path = BookWithPages(QStringLiteral("count"), numbers);
    ASSERT_TRUE(ReadBookInfo(reco));
    EXPECT_EQ(reco.PageCount, 120);
}

TEST(BookSummary, ShortSummary_cutsAt190BytesWithoutSplittingACharacter)
{
    // 300 bytes are cut to 190 plus "...". When 189 bytes are followed by two-byte GBK characters,
    // one character would cross byte 190, so the cut falls at 189. A short summary is kept whole.
    const struct
    {
        AnsiString summary;
        AnsiString expected;
    } cases[] = {
        { AnsiString(300, 'a'), AnsiString(190, 'a') + "..." },
        { AnsiString(189, 'a') + Gbk(QStringLiteral("中").repeated(60).toUtf8().constData()),
            AnsiString(189, 'a') + "..." },
        { Gbk("短的简介"), Gbk("短的简介") },
    };
    for (const auto& c : cases) {
        TDBReco reco;
        reco.Path = BookWithPages(QStringLiteral("short"), { 1 }, c.summary);
        ASSERT_TRUE(ReadBookInfo(reco));
        EXPECT_EQ(reco.ShortSummary, c.expected);
        // Only ShortSummary is cut, and Summary keeps the full text.
        EXPECT_EQ(reco.Summary, c.summary);
    }
}

TEST(BookSummary, LongTexts_areCutToTheirCapacity)
{
    const QString path = BookWithPages(QStringLiteral("caps"), { 1 });
    {
        BookDatabase db;
        ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
        // The title of 79 bytes plus one two-byte character is cut before that character, not
        // through it, and the publish date likewise keeps only whole characters.
        db.execute("update books set title = :t, PublishDate = :d",
            { { "t", BookValue::fromText(AnsiString(79, 'x') + Gbk("书")) },
                { "d", BookValue::fromText(Gbk("二〇〇九年八月")) } });
    }
    TDBReco reco;
    reco.Path = path;
    ASSERT_TRUE(ReadBookInfo(reco));
    EXPECT_EQ(reco.Title, AnsiString(79, 'x'));
    EXPECT_EQ(reco.PublishDate, Gbk("二〇〇九年"));
}

TEST(BookSummary, ReadBookInfo_failsOnWhatIsNoReadableBook)
{
    const QString folder = MakeTestFolder(QStringLiteral("nobook"));
    WriteTestFile(folder + u"/text.pfq", "just text");
    const QString noPages = BookWithPages(QStringLiteral("nopages"), {});
    const QString noBook = MakeEmptyBook(folder, QStringLiteral("empty.pfq"));
    // The cases are a missing file, plain text, a book with a books row but no pages, and the
    // template with no books row at all.
    for (const QString& path :
        QStringList { folder + u"/missing.pfq", folder + u"/text.pfq", noPages, noBook }) {
        TDBReco reco;
        reco.Path = path;
        EXPECT_FALSE(ReadBookInfo(reco)) << path.toStdString();
        // IsBook is set true even when the read then fails.
        EXPECT_TRUE(reco.IsBook) << "set before anything is read";
        EXPECT_TRUE(GetBookPropertiesText(path).isEmpty());
        EXPECT_EQ(ReadBookCover(path, nullptr), 0);
    }
}

TEST(BookSummary, TwoBooksRows_readTheLowestId)
{
    const QString path = BookWithPages(QStringLiteral("tworows"), { 1, 2 });
    {
        BookDatabase db;
        ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
        // Renumbering book 1 to 9 makes the new row, id 2, the lowest.
        db.execute("insert into books (title) values ('second')"); // id 2
        db.execute("update books set id = 9 where id = 1");
        db.execute("update pages set book_id = 9");
        db.execute("insert into pages (book_id, pagenumber) values (9, 50)");
        // Page 7 belongs to book 2 and page 50 to book 9, so PageCount is 7.
        db.execute("insert into pages (book_id, pagenumber) values (2, 7)");
    }
    TDBReco reco;
    reco.Path = path;
    ASSERT_TRUE(ReadBookInfo(reco));
    EXPECT_EQ(reco.Title, AnsiString("second")) << "id 2 is lower than id 9 now";
    EXPECT_EQ(reco.PageCount, 7) << "only the pages of that book count";
}

TEST(BookSummary, SummaryReads_neverChangeTheFile)
{
    const QString path
        = MakeSampleBook(MakeTestFolder(QStringLiteral("untouched")), QStringLiteral("book.pfq"));
    // The bytes and the modification time are taken before any read, to show that nothing was
    // written.
    const QByteArray before = ReadTestFile(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    TDBReco reco;
    reco.Path = path;
    EXPECT_TRUE(ReadBookInfo(reco));
    EXPECT_FALSE(GetBookPropertiesText(path).isEmpty());
    EXPECT_GT(ReadBookCover(path, nullptr), 0);
    EXPECT_FALSE(IsBookInUse(path));
    EXPECT_EQ(ReadTestFile(path), before);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
}

TEST(BookSummary, PropertiesText_listsTheThirteenLinesThenTheSummary)
{
    // The Chinese locale fixes how the make date is written, and the default locale is restored at
    // the end.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QString path = FixtureBookPath();
    // The expected text is thirteen labelled lines ending with the file name, then the summary
    // with its stored CRLFs left out.
    const AnsiString expected = Gbk("书    名：四季诗选\r\n"
                                    "类    别：小说文学\r\n"
                                    "作    者：孟浩然\r\n"
                                    "制    作：Tavio\r\n"
                                    "制作日期：2009/8/26\r\n"
                                    "页    数：3\r\n"
                                    "上次阅读：\r\n"
                                    "改    编：\r\n"
                                    "出版日期：2009-08-26\r\n"
                                    "出 版 者：示例出版社\r\n"
                                    "绘    画：\r\n"
                                    "封 面 画：\r\n"
                                    "文 件 名：")
        + ToAnsi(path) + Gbk("\r\n内容简介：\r\n一本小书。收诗三首，分为三章。");
    EXPECT_EQ(GetBookPropertiesText(path), expected);
    QLocale::setDefault(QLocale::system());
}

TEST(BookSummary, PropertiesText_categoryOutOfRangeGivesAnEmptyName)
{
    // 17 and 255 are past the last category, 16, and leave the name empty between the label and
    // the line break.
    for (const quint8 index : { quint8(17), quint8(255) }) {
        TDBReco reco;
        reco.CategoryIndex = index;
        const AnsiString text = BookPropertiesText(reco);
        EXPECT_TRUE(text.contains(Gbk("\r\n类    别：\r\n"))) << int(index);
    }
    TDBReco last;
    last.CategoryIndex = 16;
    EXPECT_TRUE(BookPropertiesText(last).contains(Gbk("类    别：期刊杂志\r\n")));
}

TEST(BookSummary, ReadBookCover_decodesThePictureOfPageOne)
{
    QImage image;
    QByteArray bytes;
    // With an image and bytes given, the cover is decoded and its raw bytes handed back, and the
    // size returned equals their length.
    const int size = ReadBookCover(FixtureBookPath(), &image, &bytes);
    EXPECT_GT(size, 0);
    EXPECT_EQ(size, bytes.size());
    EXPECT_TRUE(bytes.startsWith("\x89PNG"));
    EXPECT_EQ(image.size(), QSize(48, 64));
}

TEST(BookSummary, ReadBookCover_withoutAPageOfIdOne_givesZero)
{
    const QString path
        = MakeSampleBook(MakeTestFolder(QStringLiteral("nocover")), QStringLiteral("book.pfq"));
    {
        BookDatabase db;
        ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
        // The cover is taken from the page with id 1, so once that page is renumbered there is no
        // cover.
        db.execute("update pages set id = 100 where id = 1");
    }
    EXPECT_EQ(ReadBookCover(path, nullptr), 0);

    const QString text
        = MakeSampleBook(MakeTestFolder(QStringLiteral("textcover")), QStringLiteral("book.pfq"));
    {
        BookDatabase db;
        ASSERT_EQ(db.open(text, BookKey::Book), BookOpenResult::Ok);
        // A text page in the cover's place decodes to no picture.
        db.execute("update pages set image = :i where id = 1",
            { { "i", BookValue::fromBytes(EncodeTextPage(Gbk("封面"), true)) } });
    }
    EXPECT_EQ(ReadBookCover(text, nullptr), 0) << "bytes that are no picture";
}

TEST(BookSummary, ReadBookCover_refusesOversizedPictures)
{
    const QString path
        = MakeSampleBook(MakeTestFolder(QStringLiteral("widecover")), QStringLiteral("book.pfq"));
    // The picture is one pixel wider than kMaxCoverSide and is saved as a valid PNG.
    QImage wide(kMaxCoverSide + 1, 2, QImage::Format_RGB32);
    wide.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&buffer, "PNG"));
    {
        BookDatabase db;
        ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
        db.execute("update pages set image = :i where id = 1",
            { { "i", BookValue::fromBytes(EncodePicturePage(png)) } });
    }
    QImage image;
    // The oversized picture gives 0 and leaves the image null.
    EXPECT_EQ(ReadBookCover(path, &image), 0);
    EXPECT_TRUE(image.isNull());
}

TEST(BookSummary, ReadBookCover_refusesACoverBlobAboveTheCapFromItsLength)
{
    const QString path
        = MakeSampleBook(MakeTestFolder(QStringLiteral("hugecover")), QStringLiteral("book.pfq"));
    {
        BookDatabase db;
        ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
        // zeroblob makes a blob one byte over kMaxCoverBytes without building it in memory here.
        db.execute("update pages set image = zeroblob(:n) where id = 1",
            { { "n", BookValue::fromInt(kMaxCoverBytes + 1) } });
    }
    QImage image;
    QByteArray bytes("untouched");
    // The cap is checked against the stored length before any read, so bytes keeps its old
    // content.
    EXPECT_EQ(ReadBookCover(path, &image, &bytes), 0);
    EXPECT_TRUE(image.isNull());
    EXPECT_EQ(bytes, "untouched");
}

TEST(BookSummary, IsBookInUse_followsWhoHoldsTheBook)
{
    const QString folder = MakeTestFolder(QStringLiteral("inuse"));
    const QString path = MakeSampleBook(folder, QStringLiteral("book.pfq"));
    WriteTestFile(folder + u"/notes.txt", "not a book");

    EXPECT_FALSE(IsBookInUse(path));
    // A missing file is not in use.
    EXPECT_FALSE(IsBookInUse(folder + u"/missing.pfq"));
    EXPECT_TRUE(IsBookInUse(folder + u"/notes.txt")) << "a file that is no book counts as in use";
    {
        // Another process holds the book open for reading.
        BookHolderProcess reader(path, "shared");
        ASSERT_EQ(reader.status(), QStringLiteral("open"));
        EXPECT_TRUE(IsBookInUse(path));
    }
    EXPECT_FALSE(IsBookInUse(path)) << "free again once the reader closed it";
    {
        BookDatabase mine;
        // Holding the book open in this process counts as in use as well.
        ASSERT_EQ(mine.open(path, BookKey::Book), BookOpenResult::Ok);
        EXPECT_TRUE(IsBookInUse(path));
    }
    EXPECT_FALSE(IsBookInUse(path));
}

TEST(BookSummary, ReadTrailingPicture_takesThePictureBeforeTheTail)
{
    const QString folder = MakeTestFolder(QStringLiteral("trailing"));
    const QByteArray picture = QByteArray("GIF89a") + QByteArray(44, 'p');
    // tail builds the 760 bytes that follow a picture: 4 filler bytes, the size as 4 little-endian
    // bytes, then 752 more bytes.
    const auto tail = [](qint32 n) -> QByteArray {
        QByteArray bytes(4, 'G'); // the 4 bytes between the picture and its size
        for (int i = 0; i < 4; ++i)
            bytes.append(char((quint32(n) >> (8 * i)) & 0xFF));
        return bytes + QByteArray(752, 'T');
    };
    const QString good = folder + u"/good.bin";
    // The file is 100 leading bytes, the 50-byte picture, then a tail naming 50. The reader goes
    // back from the tail and takes exactly the picture.
    WriteTestFile(good, QByteArray(100, 'x') + picture + tail(qint32(picture.size())));
    QByteArray read;
    EXPECT_TRUE(ReadTrailingPicture(good, read));
    EXPECT_EQ(read, picture);

    // A 700-byte file is shorter than the 760-byte tail. Sizes 0 and -5 are refused, 101 is more
    // than the 100 bytes before the tail, and 0x7FFFFFFF is far beyond the file.
    const struct
    {
        const char* name;
        QByteArray bytes;
    } bad[] = {
        { "short", QByteArray(700, 'x') },
        { "zero", QByteArray(100, 'x') + tail(0) },
        { "negative", QByteArray(100, 'x') + tail(-5) },
        { "toolarge", QByteArray(100, 'x') + tail(101) },
        { "huge", QByteArray(100, 'x') + tail(0x7FFFFFFF) },
    };
    for (const auto& c : bad) {
        const QString path = folder + u'/' + QString::fromLatin1(c.name);
        WriteTestFile(path, c.bytes);
        EXPECT_FALSE(ReadTrailingPicture(path, read)) << c.name;
        // Each refusal leaves read empty, even though the good read had filled it before.
        EXPECT_TRUE(read.isEmpty());
    }
    EXPECT_FALSE(ReadTrailingPicture(folder + u"/missing", read));
}

TEST(BookSummary, Labels_andColumnCaptions)
{
    EXPECT_EQ(BookPropertyLabel(0), Gbk("书    名"));
    EXPECT_EQ(BookPropertyLabel(12), Gbk("文 件 名"));
    // Labels run from index 0 to 12, so 13 is past them and gives empty text.
    EXPECT_TRUE(BookPropertyLabel(13).isEmpty());
    EXPECT_EQ(BookshelfColumnCaption(7), Gbk("文件名"));
}

TEST(BookSummary, AWriteCutOff_isRolledBackByAnyReaderWhereTheUserMayWriteTheBook)
{
    struct Case
    {
        const char* name;
        bool copied; // the book and its journal copied elsewhere, as a person copies a folder
    };
    // The same recovery must happen both in place and in a copy that holds both the book and its
    // journal.
    for (const Case c :
        { Case { "the book where it was cut off", false }, Case { "a copy with its journal", true } }) {
        SCOPED_TRACE(c.name);
        const QString folder = MakeTestFolder(QStringLiteral("cutoff"));
        QString path = BookCutOffInAWrite(folder);
        if (c.copied) {
            const QString other = MakeTestFolder(QStringLiteral("cutoff-copy")) + QStringLiteral("/cut.pfq");
            ASSERT_TRUE(QFile::copy(path, other));
            ASSERT_TRUE(QFile::copy(path + QStringLiteral("-journal"), other + QStringLiteral("-journal")));
            path = other;
        }
        // An empty reason means the book counts as readable.
        EXPECT_TRUE(UnreadableBookReason(path).isEmpty());
        const SummaryRead read = ReadSummaries(path);
        EXPECT_TRUE(read.info);
        EXPECT_EQ(read.title, A("四季诗选")) << "the write that was cut off is undone";
        EXPECT_TRUE(read.properties);
        EXPECT_GT(read.coverBytes, 0);
        // The read rolled the write back and removed the journal.
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
        EXPECT_FALSE(IsBookInUse(path));
    }
}

TEST(BookSummary, AWriteCutOff_whereTheUserMayNotWrite_isToldAndLeftForItsOwner)
{
    // Root is not held back by folder permissions, so this case runs only without it.
    if (!TestRunsWithoutRoot())
        return;
    const QString folder = MakeTestFolder(QStringLiteral("cutoff-readonly"));
    const QString path = BookCutOffInAWrite(folder);
    const QString journal = path + QStringLiteral("-journal");
    const QByteArray bookBytes = ReadTestFile(path);
    const QByteArray journalBytes = ReadTestFile(journal);
    const QFileDevice::Permissions writable = QFile::permissions(folder);
    // Without write rights on the folder, the journal can be neither replayed into the book nor
    // removed.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    const SummaryRead read = ReadSummaries(path);
    EXPECT_FALSE(read.info);
    EXPECT_FALSE(read.properties);
    EXPECT_EQ(read.coverBytes, 0);
    // The reason tells the user that the book was left unfinished and that only someone who may
    // change it and its folder can restore it.
    EXPECT_EQ(UnreadableBookReason(path),
        A("这本书上次没有写完。只有能修改这本书和它所在文件夹的用户打开它，它才能恢复完整；在这之前不能读它"
          "。"));
    // Both files keep every byte, so the journal stays for the owner.
    EXPECT_EQ(ReadTestFile(path), bookBytes);
    EXPECT_EQ(ReadTestFile(journal), journalBytes);

    // Its owner's next read makes it whole.
    ASSERT_TRUE(QFile::setPermissions(folder, writable));
    // With write rights back, a read rolls the write back and the journal goes.
    EXPECT_TRUE(ReadSummaries(path).info);
    EXPECT_FALSE(QFileInfo::exists(journal));
}
