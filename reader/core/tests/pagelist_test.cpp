/*
 * Tests how TBookSession loads a book's page list: the order and numbering of front, body and back
 * pages, and the contents and bookmark lists with their captions. They also cover the accessors
 * that read the current page row, the decoding of page pictures and text, and the annotation
 * queries that follow the page rows. PageListRestTest loads a long book as a head plus a rest that
 * TPageListReader reads on its own thread in chunks, and compares the result with a whole load. It
 * also checks that a stopped reader delivers nothing. Each test gets its own folder and a session
 * wired to a RecordingUi.
 */
#include "albumconvert.h"
#include "bookformat.h"
#include "booksession.h"
#include "booksessionprobe.h"
#include "measuredbookmetrics.h"
#include "pagelistreader.h"
#include "readerfixtures.h"
#include "settings.h"
#include "testsupport.h"

#include <QFile>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

class PageListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("books"));
        session.setUi(&ui);
    }

    // On failure ASSERT_TRUE leaves only this helper, skipping LoadPageList, and the calling test
    // goes on running.
    void Open(QString path)
    {
        ASSERT_TRUE(session.OpenBook(path));
        session.LoadPageList(session.GetBookId());
    }

    QString folder;
    MeasuredBookMetrics metrics;
    RecordingUi ui;
    // Declared after metrics and ui, so metrics is constructed before the session that is given
    // it.
    TBookSession session { metrics };
};

TEST_F(PageListTest, LoadPageList_frontBodyAndBackPages_countsEachKind)
{
    QString path = MakeBook(folder, QStringLiteral("book.pfq"));
    // FrontBodyBackPages(10) gives 3 front, 10 body and 2 back pages, 15 in all.
    AddPages(path, FrontBodyBackPages(10));

    Open(path);

    EXPECT_EQ(session.FrontPageCount(), 3);
    EXPECT_EQ(session.BodyPageCount(), 10);
    EXPECT_EQ(session.BackPageCount(), 2);
    ASSERT_EQ(session.Pages()->count(), 15);
    // Position = pagenumber + front pages: the first body page stands at position 4.
    EXPECT_EQ(session.Pages()->at(3)->pagetype, 2);
    EXPECT_EQ(session.Pages()->at(3)->pagenumber, 1);
    // Front pages are numbered -2, -1 and 0, so body numbering starts at 1. The back pages go on
    // from the body as 11 and 12, and the last sits at index 14.
    EXPECT_EQ(session.Pages()->at(0)->pagenumber, -2);
    EXPECT_EQ(session.Pages()->at(14)->pagenumber, 12);
    EXPECT_EQ(session.CurrentPosition(), 1);
    EXPECT_EQ(session.GetPageNumber(), -2);
}

TEST_F(PageListTest, LoadPageList_rowsComeInPageNumberOrder)
{
    QString path = MakeBook(folder, QStringLiteral("order.pfq"));
    // Rows are added out of page-number order as { page type, page number } pairs. The list comes
    // back sorted by number.
    AddPages(path, { { 2, 3 }, { 0, 0 }, { 2, 1 }, { 2, 2 } });

    Open(path);

    std::vector<int> numbers;
    for (int i = 0; i < session.Pages()->count(); ++i)
        numbers.push_back(session.Pages()->at(i)->pagenumber);
    EXPECT_EQ(numbers, (std::vector<int> { 0, 1, 2, 3 }));
}

TEST_F(PageListTest, LoadPageList_contentsEntries_formatBodyPagesOnly)
{
    QString path = MakeBook(folder, QStringLiteral("toc.pfq"));
    std::vector<PageSpec> pages = FrontBodyBackPages(120);
    // Index 3 + n holds body page n, since the three front pages take indices 0 to 2. Index 3 +
    // 120 is the first back page, numbered 121.
    pages[0] = { 0, -2, true, "封面" };
    pages[3 + 4] = { 2, 5, true, "第一章", "书签一" };
    pages[3 + 99] = { 2, 100, true, "第二章" };
    pages[3 + 120] = { 4, 121, true, "封三" };
    AddPages(path, pages);

    Open(path);

    const auto& index = session.lst_index();
    // Five entries: the cover, a title-page entry the default pages bring, the two body chapters
    // and the back page. Only body entries get the bracketed page number, padded to three digits.
    ASSERT_EQ(index.size(), 5u);
    EXPECT_EQ(index[0].caption, Gbk("封面"));
    EXPECT_EQ(index[1].caption, Gbk("扉页"));
    EXPECT_EQ(index[2].caption, Gbk("[005页] 第一章"));
    EXPECT_EQ(index[2].page->pagenumber, 5);
    EXPECT_EQ(index[3].caption, Gbk("[100页] 第二章"));
    EXPECT_EQ(index[4].caption, Gbk("封三"));
    ASSERT_EQ(session.lst_bkmark().size(), 1u);
    EXPECT_EQ(session.lst_bkmark()[0].caption, Gbk("书签一"));
    // The bookmark points at the same page record as its contents entry.
    EXPECT_EQ(session.lst_bkmark()[0].page, index[2].page);
}

TEST_F(PageListTest, LoadPageList_readsTheListIndexAndNoPageContents)
{
    // 400 pages with contents of 400 bytes, two or so to a file page (1 KB), as a novel's are.
    QString path = MakeBook(folder, QStringLiteral("long.pfq"));
    std::vector<PageSpec> pages;
    // Each page is a body page with a contents entry on numbers 1, 51, 101 and so on up to 351,
    // eight in all. The only bookmark is on page 7, and each page has image type 0 and 400 bytes
    // of contents.
    for (int number = 1; number <= 400; ++number)
        pages.emplace_back(
            2, number, number % 50 == 1, "章", number == 7 ? "书签" : "", 0, QByteArray(400, 'x'));
    AddPages(path, pages);
    ASSERT_TRUE(session.OpenBook(path));

    const qint64 before = session.db.pagesRead();
    session.LoadPageList(session.GetBookId());
    const qint64 listRead = session.db.pagesRead() - before;
    // Reading every image through hex() forces all content pages to be read, so contentsRead shows
    // that the counter sees contents, and listRead is held against that.
    session.db.scalar("select sum(length(hex(image))) from pages");
    const qint64 contentsRead = session.db.pagesRead() - before - listRead;

    ASSERT_EQ(session.Pages()->count(), 400);
    EXPECT_EQ(session.lst_index().size(), 8u);
    EXPECT_EQ(session.lst_bkmark().size(), 1u);
    EXPECT_GT(contentsRead, 150) << "the measure must see the contents";
    EXPECT_LT(listRead, 30);
}

TEST_F(PageListTest, FormatIndexCaption_padsToTheDigitsOfThePageCount)
{
    struct Case
    {
        int number;
        int count;
        const char* expected;
    };
    const Case cases[] = {
        { 5, 120, "[005页] 题" },
        { 5, 9, "[5页] 题" },
        { 12, 10, "[12页] 题" },
        { 1234, 50, "[1234页] 题" },
    };
    // For a count of 120 (three digits), 5 becomes 005; for 9 (one digit), 5 stays as it is. 12
    // with a count of 10 needs two digits, and 1234 is longer than the two digits of 50, so it is
    // shown whole.
    for (const Case& c : cases)
        EXPECT_EQ(FormatIndexCaption(c.number, Gbk("题"), c.count), Gbk(c.expected)) << c.expected;
}

TEST_F(PageListTest, LoadPageList_walkingThePages_reloadsNoAnnotations)
{
    QString path = MakeBook(folder, QStringLiteral("walk.pfq"));
    AddPages(path, FrontBodyBackPages(30));
    StatementTrace trace(session.db);
    ASSERT_TRUE(session.OpenBook(path));
    // Statements run by OpenBook are dropped, so only those LoadPageList runs are counted.
    trace.statements.clear();

    session.LoadPageList(session.GetBookId());

    // One open of the annotations of the first page, none per page walked.
    EXPECT_LE(trace.count("Comments"), 2) << trace.statements.join('\n').toStdString();
    EXPECT_EQ(session.Pages()->count(), 35);
    // The annotation queries form a chain: comments follow the page rows, while replies and points
    // follow the comments.
    EXPECT_EQ(BookSessionProbe::Comments(session)->master(), session.PageRows());
    EXPECT_EQ(BookSessionProbe::Replies(session)->master(), BookSessionProbe::Comments(session));
    EXPECT_EQ(BookSessionProbe::Points(session)->master(), BookSessionProbe::Comments(session));
    EXPECT_TRUE(BookSessionProbe::Comments(session)->isOpen());
}

TEST_F(PageListTest, AnnotationQueries_followTheCurrentPage)
{
    QString path = MakeBook(folder, QStringLiteral("cm.pfq"));
    AddPages(path, { { 0, 0 }, { 2, 1 } });
    {
        BookDatabase db;
        // The exclusive connection closes at the end of this block, before the session opens the
        // book. The comment belongs to the page with id 2, and both points refer to comment 1.
        ASSERT_EQ(db.open(path, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);
        db.execute("insert into Comments (Page_id, Cmtype) values (2, 3)");
        db.execute("insert into points (Comment_id, pt_x, pt_y) values (1, 1, 2)");
        db.execute("insert into points (Comment_id, pt_x, pt_y) values (1, 3, 4)");
    }
    Open(path);

    // After loading, the first page is current and has no comments. Moving to row index 1 brings
    // in the comment and its two points.
    EXPECT_EQ(BookSessionProbe::Comments(session)->recordCount(), 0);
    ASSERT_TRUE(session.PageRows()->moveTo(1));
    EXPECT_EQ(BookSessionProbe::Comments(session)->recordCount(), 1);
    EXPECT_EQ(BookSessionProbe::Points(session)->recordCount(), 2);
    EXPECT_EQ(session.Pages()->CurrentPageRecord(), session.Pages()->at(1));
}

TEST_F(PageListTest, PageAccessors_readTheCurrentRow)
{
    QString path = MakeBook(folder, QStringLiteral("acc.pfq"));
    AddPages(path,
        { { 0, 0, true, "封面", "", 0 },
            { 2, 1, true, "序", "标记", 2, EncodeTextPage(Gbk("正文"), true) } });
    Open(path);
    // moveTo counts rows from 0, so this is the second page, the one with id 2.
    ASSERT_TRUE(session.PageRows()->moveTo(1));

    EXPECT_EQ(session.GetPageId(), 2);
    EXPECT_EQ(session.GetPageNumber(), 1);
    EXPECT_EQ(session.GetPageType(), 2);
    EXPECT_TRUE(session.GetPageIsIndex());
    EXPECT_EQ(session.GetPageImageType(), 2);
    EXPECT_EQ(session.GetPageImageTypeOrZero(), 2);
    EXPECT_EQ(session.GetPageIndexTitle(), Gbk("序"));
    EXPECT_EQ(session.GetPageBookmarkCaption(), Gbk("标记"));
    EXPECT_EQ(session.GetPageNumberType(), 0);
    Tpagereco record;
    session.FillPageRecord(record);
    EXPECT_EQ(record.id, 2);
    EXPECT_EQ(record.imagetype, 2);
    EXPECT_EQ(record.bkmarkcaption, Gbk("标记"));
}

TEST_F(PageListTest, FillPageRecord_longCaptions_areCutAtACharacter)
{
    QString path = MakeBook(folder, QStringLiteral("long.pfq"));
    const std::string longTitle = [] {
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += "章";
        return text;
    }();
    AddPages(path, { { 2, 1, true, longTitle.c_str(), longTitle.c_str() } });
    Open(path);

    const Tpagereco* page = session.Pages()->at(0);
    EXPECT_LE(page->indextitle.size(), kMaxPageCaptionBytes);
    // Each character takes two bytes in the stored text, so an even size shows the cut did not
    // split one.
    EXPECT_EQ(page->indextitle.size() % 2, 0);
    EXPECT_LE(page->bkmarkcaption.size(), kMaxPageCaptionBytes);
}

TEST_F(PageListTest, GetPagePicture_shortPicture_isUnscrambledInFull)
{
    QString path = MakeBook(folder, QStringLiteral("pic.pfq"));
    const QByteArray picture = SamplePictureBytes(200);
    const QByteArray large = SamplePictureBytes(3000);
    AddPages(path,
        { { 0, 0, false, "", "", 0, EncodePicturePage(picture) },
            { 2, 1, false, "", "", 1, EncodePicturePage(large) },
            { 2, 2, false, "", "", 2, EncodeTextPage(Gbk("文字"), true) } });
    Open(path);

    QByteArray stream;
    // The return value is the picture's byte count, 200 here and 3000 on the next page, and the
    // stream holds the bytes as they were before encoding.
    EXPECT_EQ(session.GetPagePicture(*session.PageRows(), stream), 200);
    EXPECT_EQ(stream, picture);
    session.PageRows()->next();
    EXPECT_EQ(session.GetPagePicture(*session.PageRows(), stream), 3000);
    EXPECT_EQ(stream, large);
    session.PageRows()->next();
    // A text page yields 0 and an empty stream, yet GetPageText still reads it.
    EXPECT_EQ(session.GetPagePicture(*session.PageRows(), stream), 0);
    EXPECT_TRUE(stream.isEmpty());
    AnsiString text;
    session.GetPageText(*session.PageRows(), text);
    EXPECT_EQ(text, Gbk("文字"));
}

TEST_F(PageListTest, GetPageText_encodingFollowsTheBookVersionColumn)
{
    struct Case
    {
        const char* name;
        bool bookVersion;
        QByteArray content;
        const char* expected;
    };
    const Case cases[] = {
        { "compressed", true, EncodeTextPage(Gbk("压缩的文字\r\n第二行"), true), "压缩的文字\r\n第二行" },
        { "scrambled", false, EncodeTextPage(Gbk("加密的文字"), false), "加密的文字" },
        { "zero byte ends it", true, EncodeTextPage(Gbk("前") + QByteArray(1, '\0') + Gbk("后"), true),
            "前" },
        { "damaged", true, QByteArray("\x10\x00\x00\x00garbage", 11), "" },
        { "huge length", true, QByteArray("\xff\xff\xff\x7f\x78\x9c", 6), "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own book, and its bookVersion column decides whether text contents
        // are read as compressed or scrambled. The file name is the case name with spaces turned
        // into hyphens.
        OldSchema schema;
        schema.bookVersion = c.bookVersion;
        QString path = MakeBook(
            folder, QString::fromLatin1(c.name).replace(u' ', u'-') + QStringLiteral(".pfq"), schema);
        AddPages(path, { { 2, 1, false, "", "", 2, c.content } });
        Open(path);
        // Starting from "stale" shows that the text is replaced even when the contents cannot be
        // read, as in the damaged and huge length cases.
        AnsiString text = "stale";
        session.GetPageText(*session.PageRows(), text);
        EXPECT_EQ(text, Gbk(c.expected));
    }
}

} // namespace

// A long book read by head and rest, against the same book read whole.
class PageListRestTest : public PageListTest
{
protected:
    // 3 front pages, 500 body pages, 2 back pages; contents entries on body pages 5 and 300,
    // bookmarks on body pages 2 and 450.
    QString LongBook()
    {
        QString path = MakeBook(folder, QStringLiteral("长书.pfq"));
        std::vector<PageSpec> pages = FrontBodyBackPages(500);
        // Index 2 + n is body page n: the front pages take indices 0 to 2, and body page 1 sits at
        // 3.
        pages[2 + 5].isIndex = true;
        pages[2 + 5].indexTitle = "第一章";
        pages[2 + 300].isIndex = true;
        pages[2 + 300].indexTitle = "第二章";
        pages[2 + 2].bookmark = "早";
        pages[2 + 450].bookmark = "晚";
        AddPages(path, pages);
        return path;
    }

    // The rest read on its thread in chunks of chunkRows, taken in here as the window takes it.
    void ReadRest(int chunkRows)
    {
        ASSERT_TRUE(session.PageListRest().has_value());
        std::mutex lock;
        std::condition_variable arrived;
        // Chunks are pushed on the reader's thread and read here, so both sides take the mutex.
        std::vector<std::shared_ptr<TPageListChunk>> chunks;
        {
            // The reader lives only in this block, so it is gone before the chunks are handed to
            // the session. The empty argument is the hook that ReaderStopped uses to hold the
            // thread.
            TPageListReader reader(
                *session.PageListRest(),
                [&](std::shared_ptr<TPageListChunk> chunk) {
                    const std::lock_guard<std::mutex> hold(lock);
                    chunks.push_back(std::move(chunk));
                    arrived.notify_one();
                },
                {}, chunkRows);
            std::unique_lock<std::mutex> wait(lock);
            // Waits up to 60 seconds for the chunk marked last. The predicate is checked under the
            // lock, so a notify sent before the wait begins is not lost.
            ASSERT_TRUE(arrived.wait_for(
                wait, std::chrono::seconds(60), [&] { return !chunks.empty() && chunks.back()->last; }));
        }
        EXPECT_GT(chunks.size(), 2u) << "the rest came in several chunks";
        // Chunks go to the session in arrival order, and after CompletePageList the session
        // reports the list complete.
        for (const auto& chunk : chunks)
            session.AppendPageListRows(std::move(chunk->records), chunk->rowIds);
        session.CompletePageList();
    }

    struct Whole
    {
        std::vector<qint32> ids;
        int front = 0, body = 0, back = 0, rows = 0;
        QList<QByteArray> contents, bookmarks;
    };
    // Gathers what a session shows of its page list, so that a head-and-rest load can be compared
    // with a whole one.
    Whole Taken(TBookSession& s)
    {
        Whole w;
        for (int i = 0; i < s.Pages()->count(); ++i)
            w.ids.push_back(s.Pages()->at(i)->id);
        w.front = s.FrontPageCount();
        w.body = s.BodyPageCount();
        w.back = s.BackPageCount();
        w.rows = s.PageRows()->recordCount();
        for (const TPageListItem& item : s.lst_index())
            w.contents << item.caption;
        for (const TPageListItem& item : s.lst_bkmark())
            w.bookmarks << item.caption;
        return w;
    }
};

TEST_F(PageListRestTest, HeadThenRest_makesTheListReadWhole)
{
    QString path = LongBook();
    Open(path);
    const Whole whole = Taken(session);
    ASSERT_EQ(whole.ids.size(), 505u);
    session.CloseBook();

    ASSERT_TRUE(session.OpenBook(path));
    // Loads only a head reaching page 1, and the page query holds just those rows.
    session.LoadPageListHead(session.GetBookId(), 1);
    EXPECT_FALSE(session.PageListComplete());
    const int head = session.Pages()->count();
    EXPECT_GE(head, kPageListHeadRows);
    EXPECT_LT(head, 100);
    EXPECT_EQ(session.PageRows()->recordCount(), head);
    EXPECT_EQ(session.FrontPageCount(), 3);
    EXPECT_TRUE(session.lst_index().empty()) << "contents captions wait for the page total";
    // The bookmark on body page 2 is already in the head; the one on page 450 is not.
    ASSERT_EQ(session.lst_bkmark().size(), 1u);
    EXPECT_EQ(session.PageCountForLook(), 505) << "the look is the whole book's from the start";

    // With fewer than 100 head rows, at least 406 rows are left, so chunks of 100 arrive as five
    // or more.
    ReadRest(100);
    EXPECT_TRUE(session.PageListComplete());
    const Whole rest = Taken(session);
    EXPECT_EQ(rest.ids, whole.ids);
    EXPECT_EQ(rest.front, 3);
    EXPECT_EQ(rest.body, 500);
    EXPECT_EQ(rest.back, 2);
    EXPECT_EQ(rest.rows, 505);
    EXPECT_EQ(rest.contents, whole.contents);
    EXPECT_EQ(rest.bookmarks, whole.bookmarks);
    ASSERT_EQ(rest.contents.size(), 4); // the cover and the title page are entries too
    EXPECT_EQ(FromAnsi(rest.contents[3]), QStringLiteral("[300页] 第二章"));

    // The query walks on into the rest, each row finding its record.
    ASSERT_TRUE(session.PageRows()->moveTo(400));
    ASSERT_NE(session.Pages()->CurrentPageRecord(), nullptr);
    // Index 400 holds page 398, because the three front pages at indices 0 to 2 carry numbers -2
    // to 0.
    EXPECT_EQ(session.Pages()->CurrentPageRecord()->pagenumber, 398);
}

TEST_F(PageListRestTest, Head_reachesThePageAskedFor)
{
    struct Case
    {
        qint32 through;
        bool complete;
    };
    // Reading through pages 1 and 200 leaves a rest, while 499 and 5000 load the whole list.
    for (const Case c : { Case { 1, false }, Case { 200, false }, Case { 499, true }, Case { 5000, true } }) {
        SCOPED_TRACE(c.through);
        QString path = LongBook();
        ASSERT_TRUE(session.OpenBook(path));
        session.LoadPageListHead(session.GetBookId(), c.through);
        EXPECT_EQ(session.PageListComplete(), c.complete);
        const Tpagereco& last = *session.Pages()->at(session.Pages()->count() - 1);
        // 502 is the last page number, the second back page, so the bound is capped there once
        // through + 1 passes it.
        EXPECT_GE(last.pagenumber, std::min(c.through + 1, 502)) << "the page and the one after are in";
        session.CloseBook();
        // Removing the file lets the next case's LongBook make the book afresh under the same
        // name.
        QFile::remove(path);
    }
}

TEST_F(PageListRestTest, ReaderStopped_deliversNothingAfterwards)
{
    QString path = LongBook();
    ASSERT_TRUE(session.OpenBook(path));
    session.LoadPageListHead(session.GetBookId(), 1);
    ASSERT_TRUE(session.PageListRest().has_value());
    std::atomic<int> delivered { 0 };
    QSemaphore entered, release;
    {
        // Chunks are 10 rows. The hook signals entered and then holds the reader's thread until
        // release, so stop is called while the thread is still inside the hook.
        TPageListReader reader(
            *session.PageListRest(), [&](std::shared_ptr<TPageListChunk>) { ++delivered; },
            [&] {
                entered.release();
                release.tryAcquire(1, 60000);
            },
            10);
        ASSERT_TRUE(entered.tryAcquire(1, 60000));
        // Release comes only after stop, so the held thread resumes with the stop already
        // requested.
        reader.stop();
        release.release();
    }
    EXPECT_EQ(delivered, 0) << "a stopped reading delivers no chunk, not even a last one";
    // The book can be had exclusively again: the reading connection is gone.
    session.CloseBook();
    BookDatabase exclusive;
    EXPECT_EQ(exclusive.open(path, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);
}
