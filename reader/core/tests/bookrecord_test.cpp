/*
 * Checks how TBookSession reads the books row into its TBookRecord and writes values back. It
 * covers field mapping, caps on outsized values, computed character counts, the dash style round
 * trip, single-value reads and writes by kind, picture blobs, glyph scaling and the choice among
 * several books rows. The Book helper builds a current book with pages and can edit its books row
 * through a separate exclusive BookDatabase, which closes before Open gives the path to the
 * session. Open then opens the book and loads its page list, so a test can read the record
 * straight away.
 */
#include "bookdatabase.h"
#include "booksession.h"
#include "measuredbookmetrics.h"
#include "readerfixtures.h"
#include "settings.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

class BookRecordTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("books"));
        session.setUi(&ui);
    }

    // A current book with its books row changed by sql.
    QString Book(const QString& name, const QByteArray& sql = {})
    {
        const QString path = MakeBook(folder, name);
        AddPages(path, FrontBodyBackPages(2));
        // Without SQL no second handle is opened and the book stays as the fixtures made it.
        if (!sql.isEmpty()) {
            BookDatabase db;
            // EXPECT rather than ASSERT, because gtest's fatal asserts only compile in functions
            // returning void.
            EXPECT_EQ(db.open(path, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);
            db.execute(sql);
        }
        return path;
    }

    void Open(QString path)
    {
        // A fatal failure here returns only from this helper, so the calling test still runs on
        // and fails later.
        ASSERT_TRUE(session.OpenBook(path));
        session.LoadPageList(session.GetBookId());
    }

    // The format the fixture book's stored values give, used to compute expected metrics: width
    // 460 + 40 / 2 = 480, margins 30, 30 and 40, font size 14.
    TBookPageFormat StoredFormat() const
    {
        TBookPageFormat format;
        format.FontName = Gbk("宋体");
        format.FontSize = 14;
        format.PageWidth = 40 / 2 + 460;
        format.PageHeight = 650;
        format.LeftMargin = 30;
        format.TopMargin = 30;
        format.RightMargin = 40;
        return format;
    }

    QString folder;
    MeasuredBookMetrics metrics;
    RecordingUi ui;
    TBookSession session { metrics };
};

TEST_F(BookRecordTest, ReadBookRecord_readsTheBooksRow)
{
    Open(Book(QStringLiteral("b.pfq"),
        "update books set Writer = '作者', PublishDate = '2009-01-02 extra', "
        "Page_px = 30.9, PageNumberStyle = 2, BookType = 0"));
    const TBookRecord& r = session.BookRecord();
    EXPECT_EQ(r.Id, 1);
    EXPECT_EQ(r.Title, Gbk("测试书"));
    EXPECT_EQ(r.CategoryIndex, 1);
    EXPECT_EQ(r.Writer, Gbk("作者"));
    // Only the first ten characters of the stored text are kept as the date.
    EXPECT_EQ(r.PublishDate, QByteArray("2009-01-02"));
    // The stored 30.9 in Page_px reads back as 30, dropping the fraction.
    EXPECT_EQ(r.LeftMargin, 30);
    EXPECT_EQ(r.PageWidth, 460);
    EXPECT_EQ(r.PageRoll, 40);
    EXPECT_EQ(r.FontName, Gbk("宋体"));
    EXPECT_EQ(r.PageNumberStyle, 2);
    EXPECT_EQ(r.LastReadPage, -20000);
    EXPECT_TRUE(r.HasMedia);
    EXPECT_TRUE(r.ExportTextVisible());
    // The glyph height must equal what the shared measurer gives for the stored format, and must
    // be positive.
    EXPECT_EQ(r.GlyphHeight, metrics.LinesPerPage(StoredFormat()).glyph);
    EXPECT_GT(r.GlyphHeight, 0);
    EXPECT_FLOAT_EQ(r.CharUnitWidth, metrics.CharsPerLine(StoredFormat()).unitWidth);
    EXPECT_EQ(session.GetBookGuid(), QByteArray("0A1B2C3D-0000-1111-2222-333344445555"));
}

TEST_F(BookRecordTest, ReadBookRecord_storedCharCountZero_takesTheComputedOne)
{
    struct Case
    {
        int stored;
        bool computed;
    };
    // A stored 0 must be replaced by the measured count; a stored 17 must be kept as is.
    for (const Case c : { Case { 0, true }, Case { 17, false } }) {
        SCOPED_TRACE(c.stored);
        Open(Book(QStringLiteral("cc%1.pfq").arg(c.stored),
            "update books set PageCharcount = " + QByteArray::number(c.stored)));
        const int expected = c.computed ? metrics.CharsPerLine(StoredFormat()).count : c.stored;
        ASSERT_GT(expected, 0);
        EXPECT_EQ(session.BookRecord().CharCount, expected);
    }
}

TEST_F(BookRecordTest, TextLineStyle_dotStyle_givesDashTwoAndIsStoredBackAsThree)
{
    Open(Book(QStringLiteral("dot.pfq"), "update books set TextLineStyle = 3, TextLineColor = 255"));
    // Stored style 3 is read as dash style 2.
    EXPECT_EQ(session.BookRecord().DashStyle, 2);

    session.SaveBookDisplayFields();
    // Saving writes 3 back rather than the dash style 2 in the record.
    EXPECT_EQ(session.db.scalar("select TextLineStyle from books").asInt(), 3);
    EXPECT_EQ(session.db.scalar("select TextLineColor from books").asInt(), 255);

    // "None" keeps the dash style in use; so do values the maker never writes.
    for (const int style : { 0, 9, -1 }) {
        // Each style gets its own file, so every case starts from an untouched book.
        Open(Book(QStringLiteral("none%1.pfq").arg(style),
            "update books set TextLineStyle = " + QByteArray::number(style)));
        EXPECT_EQ(session.BookRecord().DashStyle, 2) << style;
    }
}

TEST_F(BookRecordTest, SaveBookDisplayFields_returnsTheCurrentPageNumber)
{
    Open(Book(QStringLiteral("save.pfq")));
    // Row 4 is body page 2, following three front rows and body page 1.
    ASSERT_TRUE(session.PageRows()->moveTo(4));
    session.BookRecord().FontBold = true;
    session.BookRecord().FontColor = 0x123456;

    // The return value is the page number of the current row, not its row index.
    EXPECT_EQ(session.SaveBookDisplayFields(), 2);

    EXPECT_TRUE(session.db.scalar("select IsFontBold from books").asBool());
    EXPECT_EQ(session.db.scalar("select FontColor from books").asInt(), 0x123456);
}

TEST_F(BookRecordTest, ReadBookRecord_outsizedValues_areCapped)
{
    // Every value here is past its limit; the title is 100 characters, which UTF-8 stores as 300
    // bytes.
    Open(Book(QStringLiteral("big.pfq"),
        "update books set Pagew = 100000, Pageh = -5, PageRoll = 99999, FontSize = 1000, PageNumberStyle = "
        "7, "
        "title = '"
            + QString::fromUtf8("长").repeated(100).toUtf8() + "'"));
    const TBookRecord& r = session.BookRecord();
    EXPECT_EQ(r.PageWidth, kMaxBookPageSide);
    // A negative height is raised to 0.
    EXPECT_EQ(r.PageHeight, 0);
    EXPECT_EQ(r.PageRoll, kMaxBookPageSide);
    EXPECT_EQ(r.FontSize, 255);
    // An out-of-range page number style falls back to 0.
    EXPECT_EQ(r.PageNumberStyle, 0);
    // The title is cut to 80 bytes in the record, and GetBookTitle returns the same length.
    EXPECT_EQ(r.Title.size(), 80);
    EXPECT_EQ(session.GetBookTitle().size(), 80);
}

TEST_F(BookRecordTest, ReadBookValue_missingColumn_showsTheMessageAndGivesFalse)
{
    Open(Book(QStringLiteral("value.pfq")));

    // A missing column gives QVariant(false), with one message shown.
    const QVariant value = session.ReadBookValue("NoSuchColumn", bvkText);

    EXPECT_EQ(value, QVariant(false));
    EXPECT_EQ(ui.messages, QStringList { QStringLiteral("ReadBookValue Error") });
}

TEST_F(BookRecordTest, ReadBookValue_byKind)
{
    Open(Book(QStringLiteral("kinds.pfq"), "update books set LastReadtime = '2024-05-06 07:08:09'"));

    EXPECT_EQ(session.ReadBookValue("title", bvkText), QVariant(Gbk("测试书")));
    EXPECT_EQ(session.ReadBookValue("FontSize", bvkInteger), QVariant(14));
    EXPECT_EQ(session.ReadBookValue("FontAntialias", bvkBoolean), QVariant(true));
    EXPECT_EQ(session.ReadBookValue("LastReadtime", bvkDateTime),
        QVariant(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))));
    // An unknown kind, 99 here, gives QVariant(true) without a message.
    EXPECT_EQ(session.ReadBookValue("title", 99), QVariant(true));
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(BookRecordTest, WriteBookValue_thenReadBookRecord_seesTheNewValue)
{
    Open(Book(QStringLiteral("write.pfq")));

    ASSERT_TRUE(session.WriteBookValue("title", QVariant(Gbk("新书名")), bvkText));
    ASSERT_TRUE(session.WriteBookValue("LastReadPage", QVariant(7), bvkInteger));
    ASSERT_TRUE(session.WriteBookValue("Writer", QVariant(QString::fromUtf8("作者乙")), bvkText));
    ASSERT_TRUE(session.WriteBookValue("IsFontBold", QVariant(true), bvkBoolean));
    const QDateTime when(QDate(2025, 1, 2), QTime(3, 4, 5));
    ASSERT_TRUE(session.WriteBookValue("LastReadtime", QVariant(when), bvkDateTime));
    // Writes go to the file only; the record shows them after ReadBookRecord is called again.
    session.ReadBookRecord();

    EXPECT_EQ(session.BookRecord().Title, Gbk("新书名"));
    EXPECT_EQ(session.BookRecord().LastReadPage, 7);
    EXPECT_EQ(session.BookRecord().Writer, Gbk("作者乙"));
    EXPECT_TRUE(session.BookRecord().FontBold);
    EXPECT_EQ(session.BookRecord().LastReadTime, when);
    EXPECT_EQ(session.GetLastReadPage(), 7);
    EXPECT_TRUE(ui.messages.isEmpty());

    // A failed write returns false and shows one message.
    EXPECT_FALSE(session.WriteBookValue("NoSuchColumn", QVariant(1), bvkInteger));
    EXPECT_EQ(ui.messages, QStringList { QStringLiteral("WriteBookValue Error") });
    // The failed write left the query usable.
    EXPECT_TRUE(session.WriteBookValue("LastReadPage", QVariant(8), bvkInteger));
}

TEST_F(BookRecordTest, OpenBookValueQuery_noBook_showsTheMessage)
{
    // With no book open, preparing the value query fails, and later reads get QVariant(false).
    EXPECT_FALSE(session.OpenBookValueQuery());
    EXPECT_EQ(ui.messages, QStringList { QStringLiteral("Initiatempbook Error") });
    EXPECT_EQ(session.ReadBookValue("title", bvkText), QVariant(false));
}

TEST_F(BookRecordTest, SetBookWallpaperAndPaper_storeTheFileBytes)
{
    Open(Book(QStringLiteral("paper.pfq")));
    const QString picture = folder + QStringLiteral("/paper.jpg");
    WriteTestFile(picture, SamplePictureBytes(1234));

    // A missing file returns false and leaves the column null.
    EXPECT_FALSE(session.SetBookWallpaper(folder + QStringLiteral("/missing.jpg")));
    EXPECT_TRUE(session.db.scalar("select DefaultWallpaper from books").isNull());

    EXPECT_TRUE(session.SetBookWallpaper(picture));
    EXPECT_TRUE(session.SetBookPaper(picture));
    EXPECT_EQ(session.db.scalar("select DefaultWallpaper from books").asBytes(), SamplePictureBytes(1234));
    EXPECT_EQ(session.db.scalar("select DefaultPaper from books").asBytes(), SamplePictureBytes(1234));
    // A folder path is not a readable picture, so the write returns false.
    EXPECT_FALSE(session.SetBookPaper(folder));
}

TEST_F(BookRecordTest, ScaledGlyphHeight_followsTheZoom)
{
    Open(Book(QStringLiteral("zoom.pfq")));
    const int glyph = session.BookRecord().GlyphHeight;
    EXPECT_EQ(session.ScaledGlyphHeight(1.0), glyph);
    // At zoom 2 the height is exactly twice the stored value.
    EXPECT_EQ(session.ScaledGlyphHeight(2.0), 2 * glyph);
}

} // namespace

namespace {

TEST_F(BookRecordTest, ReadBookRecord_twoBooksRows_readsTheLowestId)
{
    // The first row is renumbered to 5 before row 3 is inserted, so the lower id belongs to the
    // row added last.
    const QString path = Book(QStringLiteral("two.pfq"), "update books set id = 5");
    {
        BookDatabase db;
        ASSERT_EQ(db.open(path, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);
        db.execute("insert into books (id, title) values (3, 'second row')");
    }
    QString open = path;
    ASSERT_TRUE(session.OpenBook(open));

    // The record, the book id and the title all come from row 3, the lowest id, not from the first
    // row made.
    EXPECT_EQ(session.BookRecord().Id, 3);
    EXPECT_EQ(session.GetBookId(), 3);
    EXPECT_EQ(session.BookRecord().Title, QByteArray("second row"));
}

} // namespace
