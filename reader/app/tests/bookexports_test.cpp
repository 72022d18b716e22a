/*
 * Checks the export helpers against real book files: the plain-text export and its line endings,
 * cover and wallpaper pictures saved as JPEG, cover replacement with its size rules and its
 * failure part way through, and compaction of a book with or without asking the user. Each test
 * builds a .pfq book with MakeBook and AddPages, opens it through a TBookSession wired to a
 * RecordingUi, and then calls the free export functions on that session. Some tests edit the
 * book's tables through BookDatabase before opening, to reach states the page builders cannot
 * make. Stored values are read back through a fresh BookDatabase, so the check sees what reached
 * the file.
 */
#include "bookexports.h"

#include "bookclose.h"
#include "bookdatabase.h"
#include "bookformat.h"
#include "bookquery.h"
#include "booksession.h"
#include "encodings.h"
#include "measuredbookmetrics.h"
#include "readerfixtures.h"
#include "readerrules.h"
#include "settings.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include "apptestpictures.h"

#include <gtest/gtest.h>

namespace {

// Writes a JPEG of the given size into the folder and returns its path, for tests that need a
// picture file on disk.
QString PictureFile(const QString& folder, const char* name, QSize size)
{
    const QString path = folder + u'/' + QString::fromLatin1(name);
    WriteTestFile(path, Jpeg(size));
    return path;
}

// Builds a text page of the given type and number whose body is the UTF-8 text converted to GBK.
// Text pages here pass 2 where PicturePage passes 1.
PageSpec TextPage(int type, int number, const char* utf8)
{
    return PageSpec(type, number, false, "", "", 2, EncodeTextPage(Gbk(utf8), true));
}

PageSpec PicturePage(int type, int number, const QByteArray& picture)
{
    return PageSpec(type, number, false, "", "", 1, EncodePicturePage(picture));
}

class ExportTest : public testing::Test
{
protected:
    // The session is tied to the recording UI before any book is opened through it.
    void SetUp() override
    {
        SetDefaultSettings();
        SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("books"));
        session.setUi(&ui);
    }
    // Opens the book and then loads its page list by the session's book id. ASSERT_TRUE in a void
    // helper returns only from the helper, so the calling test goes on after a failed open.
    void Open(QString path)
    {
        ASSERT_TRUE(session.OpenBook(path));
        session.LoadPageList(session.GetBookId());
    }
    // Reads one integer column of the first books row, ordered by id, over a separate connection.
    // The column name is pasted into the SQL text, so callers pass only literal column names. If
    // the open fails, the EXPECT records it and the query still runs.
    int BookInt(const QString& path, const char* column)
    {
        BookDatabase db;
        EXPECT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
        return int(db.scalar(QByteArray("select ") + column + " from books order by id").asInt64());
    }

    QString folder;
    MeasuredBookMetrics metrics;
    RecordingUi ui;
    // Members are built in declaration order, so metrics exists before the session takes it in its
    // braced initializer.
    TBookSession session { metrics };
};

} // namespace

TEST_F(ExportTest, bookWithPictureCoverExportsTextStartingWithAnEmptyLine)
{
    const QString book = MakeBook(folder, QStringLiteral("a.pfq"));
    AddPages(
        book, { PicturePage(0, -1, Jpeg({ 200, 300 })), TextPage(2, 2, "第二页"), TextPage(2, 1, "第一页") });
    Open(book);

    // The picture cover gives no text, so the text begins with an empty line. The pages are joined
    // by page number even though page 2 was added before page 1.
    const AnsiString text = GetBookText(session);
    EXPECT_EQ(text, "\r\n" + Gbk("第一页") + "\r\n" + Gbk("第二页")); // page-number order
    // In mode 1 the lines are kept as they are and a final CR LF is added after the last line.
    const QByteArray lines = TextExportBytes(text, 1);
    EXPECT_EQ(lines, "\r\n" + Gbk("第一页") + "\r\n" + Gbk("第二页") + "\r\n");

    const QString out = folder + QStringLiteral("/out.txt");
    ASSERT_TRUE(WriteExportFile(out, lines));
    EXPECT_TRUE(ReadTestFile(out).startsWith("\r\n"));
}

TEST_F(ExportTest, textExportEndsEveryLineWithCrLfWhateverTheSourceUsed)
{
    // A lone LF, a lone CR and a CR LF each become one CR LF, and a missing final line end is
    // added, so "a\nb\rc\r\nd" gives four lines. Empty input still yields one CR LF.
    EXPECT_EQ(TextExportBytes("a\nb\rc\r\nd", 1), QByteArray("a\r\nb\r\nc\r\nd\r\n"));
    EXPECT_EQ(TextExportBytes("a\r\n", 1), QByteArray("a\r\n"));
    EXPECT_EQ(TextExportBytes("", 1), QByteArray("\r\n"));
    // Natural paragraphs: the book's broken lines are joined.
    const QByteArray joined = TextExportBytes(Gbk("　　一行\r\n接着\r\n　　二段"), 0);
    EXPECT_EQ(joined.count("\r\n"), 2);
}

TEST_F(ExportTest, coverExportDecodesToTheCoversSize)
{
    const QString book = MakeBook(folder, QStringLiteral("b.pfq"));
    AddPages(book, { PicturePage(0, -1, Jpeg({ 230, 330 })), TextPage(2, 1, "正文") });
    Open(book);
    const QByteArray cover = CoverPictureBytes(session);
    ASSERT_FALSE(cover.isEmpty());
    const QString out = folder + QStringLiteral("/cover.jpg");
    ASSERT_TRUE(SavePictureAsJpeg(cover, out));
    QImage back(out, "JPEG");
    // The saved file decodes to the stored cover's 230 by 330 size, showing the exported bytes are
    // the whole picture.
    EXPECT_EQ(back.size(), QSize(230, 330));
}

TEST_F(ExportTest, textCoverExportsNothingAndMissingWallpaperIsReported)
{
    const QString book = MakeBook(folder, QStringLiteral("c.pfq"));
    AddPages(book, { TextPage(0, -1, "封面文字") });
    Open(book);
    // A text cover has no picture bytes. No wallpaper was ever set, so that export is empty too.
    EXPECT_TRUE(CoverPictureBytes(session).isEmpty());
    EXPECT_TRUE(BookWallpaperBytes(session).isEmpty());
    EXPECT_EQ(NoWallpaperText(), QStringLiteral("本书没有桌布。"));
}

TEST_F(ExportTest, wallpaperExportDecodes)
{
    const QString book = MakeBook(folder, QStringLiteral("w.pfq"));
    AddPages(book, { TextPage(0, -1, "x") });
    Open(book);
    // SetBookWallpaper takes the path of a picture file; the round trip through SavePictureAsJpeg
    // keeps its 320 by 240 size.
    ASSERT_TRUE(session.SetBookWallpaper(PictureFile(folder, "wall.jpg", { 320, 240 })));
    const QString out = folder + QStringLiteral("/wall-out.jpg");
    ASSERT_TRUE(SavePictureAsJpeg(BookWallpaperBytes(session), out));
    EXPECT_EQ(QImage(out).size(), QSize(320, 240));
    // Bytes that are no picture make SavePictureAsJpeg return false.
    EXPECT_FALSE(SavePictureAsJpeg("not a picture", folder + QStringLiteral("/bad.jpg")));
}

TEST_F(ExportTest, replaceCoverRefusesPicturesUnder150By200)
{
    const QString book = MakeBook(folder, QStringLiteral("d.pfq"));
    AddPages(book, { PicturePage(0, -1, Jpeg({ 200, 300 })), TextPage(2, 1, "x") });
    Open(book);
    // A width of 149 is one under the limit: refused with size -1 and the too-small message. 300
    // by 199 is one under in height and is refused the same way.
    TReplaceCoverResult small = ReplaceCover(session, PictureFile(folder, "small.jpg", { 149, 300 }));
    EXPECT_EQ(small.size, -1);
    EXPECT_EQ(small.message, QStringLiteral("图片太小，请重新指定封面图片。"));
    EXPECT_EQ(ReplaceCover(session, PictureFile(folder, "low.jpg", { 300, 199 })).size, -1);

    // Exactly 150 by 200 is accepted, and size reports the byte count of the picture file.
    const QString fits = PictureFile(folder, "fits.jpg", { 150, 200 });
    const TReplaceCoverResult done = ReplaceCover(session, fits);
    EXPECT_EQ(done.size, int(ReadTestFile(fits).size()));
    EXPECT_FALSE(done.closeBook); // a text book keeps its page size
    // Stored with the first 511 bytes scrambled; the cover reads back as the file.
    EXPECT_EQ(CoverPictureBytes(session), ReadTestFile(fits));
    // The page width is still 460, the same value the failed replace below leaves.
    EXPECT_EQ(BookInt(book, "Pagew"), 460);
}

TEST_F(ExportTest, replaceCoverOfAPictureBookTakesThePicturesSizeAndAsksToClose)
{
    const QString book = MakeBook(folder, QStringLiteral("e.pfq"));
    AddPages(book, { PicturePage(0, -1, Jpeg({ 200, 300 })), PicturePage(2, 1, Jpeg({ 200, 300 })) });
    {
        BookDatabase db;
        ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
        // Setting BookType to 1 directly in the table makes this a picture book for ReplaceCover.
        db.execute("update books set BookType = 1");
    }
    Open(book);
    const TReplaceCoverResult result = ReplaceCover(session, PictureFile(folder, "big.jpg", { 600, 800 }));
    EXPECT_GT(result.size, 0);
    EXPECT_TRUE(result.closeBook);
    EXPECT_EQ(result.message, QStringLiteral("封面已经更换，需要先关闭这本书，然后您再打开。"));
    // The new size is checked after CloseBook with a fresh connection: page width and height
    // become 600 and 800, and PageRoll becomes 0.
    session.CloseBook();
    EXPECT_EQ(BookInt(book, "Pagew"), 600);
    EXPECT_EQ(BookInt(book, "Pageh"), 800);
    EXPECT_EQ(BookInt(book, "PageRoll"), 0);
}

TEST_F(ExportTest, replaceCoverFailingAtTheCoverRowLeavesThePageSize)
{
    // A picture book whose cover row (id 1) is gone: step 3 fails after step 2 changed the size.
    const QString book = MakeBook(folder, QStringLiteral("f.pfq"));
    AddPages(book, { PicturePage(0, -1, Jpeg({ 200, 300 })), PicturePage(2, 1, Jpeg({ 200, 300 })) });
    {
        BookDatabase db;
        ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
        db.execute("update books set BookType = 1");
        // Deleting row id 1 removes the cover row that ReplaceCover writes last.
        db.execute("delete from pages where id = 1");
    }
    Open(book);
    const TReplaceCoverResult result = ReplaceCover(session, PictureFile(folder, "g.jpg", { 600, 800 }));
    // The failure comes back as size -1 with the error text, and no close is asked for. After
    // closing, the page values 460, 650 and 40 are still stored.
    EXPECT_EQ(result.size, -1);
    EXPECT_EQ(result.message, QStringLiteral("Open Q_page error"));
    EXPECT_FALSE(result.closeBook);
    session.CloseBook();
    EXPECT_EQ(BookInt(book, "Pagew"), 460);
    EXPECT_EQ(BookInt(book, "Pageh"), 650);
    EXPECT_EQ(BookInt(book, "PageRoll"), 40);
}

TEST_F(ExportTest, replaceCoverRefusesAFileThatIsNoPicture)
{
    const QString book = MakeBook(folder, QStringLiteral("h.pfq"));
    AddPages(book, { PicturePage(0, -1, Jpeg({ 200, 300 })) });
    Open(book);
    const QString junk = folder + QStringLiteral("/junk.jpg");
    WriteTestFile(junk, "definitely not a jpeg");
    // Both a file of non-picture bytes and a path that does not exist are refused with size -1.
    EXPECT_EQ(ReplaceCover(session, junk).size, -1);
    EXPECT_EQ(ReplaceCover(session, folder + QStringLiteral("/missing.jpg")).size, -1);
}

namespace {

// Compaction UI for the tests: AskCompact counts each question, hands dontAsk back through the out
// parameter and returns answer. ShowNotice only counts notices.
class AnsweringCompactUi : public CompactUi
{
public:
    bool answer = false;
    bool dontAsk = false;
    int questions = 0;
    int notices = 0;
    bool AskCompact(bool& dontAskAgain) override
    {
        ++questions;
        dontAskAgain = dontAsk;
        return answer;
    }
    void ShowNotice() override { ++notices; }
    void CloseNotice() override { }
};

} // namespace

TEST_F(ExportTest, compactionShrinksTheBookKeepsKeyAndDataAndLeavesNothingBeside)
{
    const QString sub = MakeTestFolder(QStringLiteral("compact"));
    const QString book = MakeBook(sub, QStringLiteral("big.pfq"));
    std::vector<PageSpec> pages { TextPage(0, -1, "封面") };
    // Ten pages of 200000 bytes grow the file. The delete below then removes every row with id
    // over 1, leaving free space inside the file that compaction can give back.
    const QByteArray filler(200000, 'x');
    for (int i = 0; i < 10; ++i)
        pages.push_back(PageSpec(2, i + 1, false, "", "", 1, filler));
    AddPages(book, pages);
    {
        BookDatabase db;
        ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
        db.execute("delete from pages where id > 1");
    }
    const qint64 before = QFileInfo(book).size();
    AnsweringCompactUi ui;
    ASSERT_TRUE(CompactReaderBook(book, ui));
    EXPECT_EQ(ui.questions, 0); // small books are compacted unasked
    EXPECT_EQ(ui.notices, 0);
    // Compaction must bring the file under a quarter of its size before.
    EXPECT_LT(QFileInfo(book).size(), before / 4);
    // Afterwards the folder holds only the book, with no temporary or journal file left beside it,
    // hidden ones included.
    EXPECT_EQ(QDir(sub).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList { QStringLiteral("big.pfq") });
    Open(book);
    // Reopening with the same key still gives the title and the one remaining page, so the key and
    // the data survived.
    EXPECT_EQ(session.GetBookTitle(), Gbk("测试书"));
    EXPECT_EQ(session.Pages()->count(), 1);
}

TEST_F(ExportTest, largeBookAnsweredNoForeverIsLeftAndNeverCompactedAgain)
{
    const QString sub = MakeTestFolder(QStringLiteral("compact-large"));
    const QString book = MakeBook(sub, QStringLiteral("large.pfq"));
    // A single 30000000-byte page makes this a large book, the case in which the user is asked
    // first.
    AddPages(book, { PageSpec(2, 1, false, "", "", 1, QByteArray(30000000, 'y')) });
    ASSERT_GE(QFileInfo(book).size(), 30000000);
    TavioSet.AutoCompact = true;
    TavioSet.PromptCompact = true;
    const QByteArray before = ReadTestFile(book);

    AnsweringCompactUi ui;
    ui.answer = false;
    ui.dontAsk = true;
    // Answering no with don't-ask-again returns false after one question, turns both settings off
    // and leaves the file unchanged byte for byte.
    EXPECT_FALSE(CompactReaderBook(book, ui));
    EXPECT_EQ(ui.questions, 1);
    EXPECT_FALSE(TavioSet.PromptCompact);
    EXPECT_FALSE(TavioSet.AutoCompact);
    EXPECT_EQ(ReadTestFile(book), before);

    // The next close leaves it without asking.
    EXPECT_FALSE(CompactReaderBook(book, ui));
    EXPECT_EQ(ui.questions, 1);
}
