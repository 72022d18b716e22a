/*
 * Tests the functions that turn an open book session into rendering inputs: the page style,
 * picture blobs stored in book columns, the paper, the wallpaper file, and page rows of a book
 * with an older schema. The fixture prepares an application folder, a test folder and a session
 * reporting to a RecordingUi. Open creates a book with front, body and back pages and may edit its
 * books row with SQL. It then opens the book in the session and loads the page list, which
 * PageCount and the picture functions read.
 */
#include "bookrenderinputs.h"

#include "bookdatabase.h"
#include "bookpictures.h"
#include "bookquery.h"
#include "bookqueryrows.h"
#include "booksession.h"
#include "measuredbookmetrics.h"
#include "readerfixtures.h"
#include "renderfixtures.h"
#include "testsupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class BookRenderInputsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        app = SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("renderbooks"));
        session.setUi(&ui);
    }

    // The SQL runs before the session opens the book, so the session reads the edited books row.
    void Open(const QByteArray& sql = {})
    {
        QString path = MakeBook(folder, QStringLiteral("book.pfq"));
        AddPages(path, FrontBodyBackPages(3));
        if (!sql.isEmpty()) {
            // The exclusive connection lives only inside this block and is destroyed before
            // OpenBook opens the same file.
            BookDatabase db;
            ASSERT_EQ(db.open(path, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);
            db.execute(sql);
        }
        ASSERT_TRUE(session.OpenBook(path));
        session.LoadPageList(session.GetBookId());
    }

    QString app;
    QString folder;
    MeasuredBookMetrics metrics;
    RecordingUi ui;
    // The session takes metrics by reference; metrics is declared earlier, so it is constructed
    // first.
    TBookSession session { metrics };
};

} // namespace

TEST_F(BookRenderInputsTest, PageStyleOfSession_takesTheBookRecordAndItsColumns)
{
    // PageVertAlign 1 becomes Vertical and PageRightTurn 1 becomes RightTurn, while TextLineColor
    // and PageNumberStyle are copied as numbers.
    Open("update books set PageVertAlign = 1, PageRightTurn = 1, TextLineColor = 255, PageNumberStyle = 2");
    const TPageStyle style = PageStyleOfSession(session);
    const TBookRecord& record = session.BookRecord();
    // These sizes are the ones MakeBook writes. The font name is converted from the record's ANSI
    // bytes, and the other fields are compared straight to the record.
    EXPECT_EQ(style.PageWidth, 460);
    EXPECT_EQ(style.PageHeight, 650);
    EXPECT_EQ(style.PageRoll, 40);
    EXPECT_EQ(style.LeftMargin, 30);
    EXPECT_EQ(style.FontSize, 14);
    EXPECT_EQ(style.FontName, FromAnsi(record.FontName));
    EXPECT_EQ(style.LineHeight, record.LineHeight);
    EXPECT_EQ(style.LineCount, record.LineCount);
    EXPECT_EQ(style.GlyphHeight, record.GlyphHeight);
    EXPECT_TRUE(style.Vertical);
    EXPECT_TRUE(style.RightTurn);
    EXPECT_EQ(style.TextLineColor, 255);
    EXPECT_EQ(style.PageNumberStyle, 2);
    EXPECT_TRUE(style.HasBookVersion);
    EXPECT_TRUE(style.HasFontAntialiasColumn);
    // PageCount is the count of the page list loaded in Open, not a column of the books row.
    EXPECT_EQ(style.PageCount, session.Pages()->count());
    EXPECT_EQ(style.Title, record.Title);
}

TEST_F(BookRenderInputsTest, LoadBookPaper_fallsBackWhenTheBookHasNone)
{
    Open();
    // A book with no paper and an unknown column both give an empty blob rather than an error, and
    // LoadBookPaper still returns a picture through its fallbacks.
    EXPECT_TRUE(BookPictureBlob(session, "DefaultPaper").isEmpty());
    EXPECT_TRUE(BookPictureBlob(session, "NoSuchColumn").isEmpty());
    EXPECT_FALSE(LoadBookPaper(session, app).isNull());
}

TEST_F(BookRenderInputsTest, StoreBookPicture_decodesBeforeStoring)
{
    Open();
    const QString good = folder + QStringLiteral("/paper.png");
    WriteTestFile(good, EncodePicture(TestPicture({ 64, 32 }, Qt::darkCyan), "png"));
    // The stored blob equals the file's bytes, and the paper loaded from it is the book's own 64 x
    // 32 picture.
    ASSERT_TRUE(StoreBookPicture(session, "DefaultPaper", good));
    EXPECT_EQ(BookPictureBlob(session, "DefaultPaper"), ReadTestFile(good));
    EXPECT_EQ(LoadBookPaper(session, app).size(), QSize(64, 32));

    const QString bad = folder + QStringLiteral("/paper.jpg");
    WriteTestFile(bad, "this is no picture");
    // A file that does not decode is refused and the earlier blob is kept. An unknown column is
    // refused even for a good file.
    EXPECT_FALSE(StoreBookPicture(session, "DefaultPaper", bad));
    EXPECT_EQ(BookPictureBlob(session, "DefaultPaper"), ReadTestFile(good)); // kept
    EXPECT_FALSE(StoreBookPicture(session, "NoSuchColumn", good));
}

TEST_F(BookRenderInputsTest, BookWallpaperFile_resolvesInsideTheWallpaperFolder)
{
    // The stored path is a Windows path. It resolves only once the application's Wallpaper folder
    // holds a file with the same base name in any case, and the result uses the on-disk spelling
    // desk.JPG.
    Open("update books set WallpaperFile = 'C:\\Tavio\\Wallpaper\\Desk.jpg'");
    EXPECT_TRUE(BookWallpaperFile(session, app).isEmpty());
    QDir(app).mkpath(QStringLiteral("Wallpaper"));
    WriteTestFile(
        app + QStringLiteral("/Wallpaper/desk.JPG"), EncodePicture(TestPicture({ 8, 8 }, Qt::red), "jpeg"));
    EXPECT_EQ(BookWallpaperFile(session, app), app + QStringLiteral("/Wallpaper/desk.JPG"));
}

TEST_F(BookRenderInputsTest, BookQueryRows_oldBookWithoutPageNumberTypeCountsEveryPage)
{
    // The old schema lacks the Pagenumbertype column. The rows then read 0 for it, and 0 means the
    // page counts.
    OldSchema schema;
    schema.pageNumberType = false;
    const QString path = MakeBook(folder, QStringLiteral("old.pfq"), schema);
    AddPages(path, FrontBodyBackPages(2));
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    BookQuery pages(db, "select * from pages order by pagenumber");
    pages.open();
    ASSERT_FALSE(pages.hasField("Pagenumbertype"));
    TBookQueryRows rows(pages);
    EXPECT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.currentRow().pagenumbertype, 0);
    EXPECT_EQ(rows.currentRow().pagetype, 0); // the cover
}
