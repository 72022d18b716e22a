/*
 * Drives TChapterDownloader against a BookService answering on a loopback HttpFixtureServer. It
 * checks batching, retries, time-outs, stops, busy checks and the text file each book leaves. The
 * fixture builds one downloader per test over fixed settings that point at the server and counts
 * bookFinished signals. On each chapterStateChanged it records the most chapters downloading at
 * once, and whether a chapter of a later batch started before every earlier chapter had ended.
 * Tests that change the time-outs build a new downloader and connect the finish counter again.
 */
#include "chapterdownload.h"
#include "httpfixture.h"
#include "searchmodel.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <map>
#include <set>

namespace {

using Request = HttpFixtureServer::Request;
using Response = HttpFixtureServer::Route;

// A loopback book service: "/book/index_<n>.html" lists n chapters, each chapter page holds
// "正文<i>". failuresLeft[i] answers chapter i with 500 that many times first; a chapter in
// dripping (0: the index) comes one byte every 50 ms, which no inactivity time-out ends; delays[i]
// holds chapter i back that long (else delayMs).
class BookService
{
public:
    BookService()
    {
        // Every answer is labelled GBK unless a route sets its own Content-Type.
        server.setDefaultContentType("text/html; charset=gbk"); // what the book service sends
        server.setHandler([this](const Request& r) { return answer(r); });
    }

    static void Drip(Response& page)
    {
        // One piece per byte: a 30-byte chapter page takes about 1.5 s to arrive, past a 700 ms
        // total time-out, while no gap comes near the inactivity time-out.
        page.pieces = int(page.body.size());
        page.pieceDelayMs = 50;
    }

    Response answer(const Request& r)
    {
        Response page;
        // Every answer waits delayMs first; delays overrides this for single chapters below.
        page.delayMs = delayMs;
        const QString path = r.path;
        if (path.startsWith(u"/book/index_")) {
            // Skips the 12 characters of "/book/index_": "/book/index_13.html" gives 13 chapters.
            // "-1" lists none and answers 500; "0" lists none with status 200.
            const int n = path.mid(12).section(u'.', 0, 0).toInt();
            page.body = Gbk("<html>更多章节<ul>");
            // Chapter links are relative, beginning href="chapter_, and each title is built from
            // its number.
            for (int i = 1; i <= n; ++i)
                page.body += "<li><a href=\"chapter_" + QByteArray::number(i) + ".html\" target=\"_blank\">"
                    + Gbk("第") + QByteArray::number(i) + Gbk("章") + "</a></li>\n";
            page.body += "</ul></html>";
            if (n < 0)
                page.status = 500;
            if (dripping.count(0))
                Drip(page);
            return page;
        }
        // Skips the 14 characters of "/book/chapter_": "/book/chapter_2.html" is chapter 2, the
        // second item of the book's list.
        const int i = path.mid(14).section(u'.', 0, 0).toInt();
        if (delays.count(i))
            page.delayMs = delays[i];
        // failuresLeft[2] = 2 answers the first two requests for chapter 2 with 500 and the third
        // normally. operator[] makes an unlisted chapter 0, so it fails only when failAll is set.
        if (failAll || failuresLeft[i] > 0) {
            --failuresLeft[i];
            page.status = 500;
            return page;
        }
        // The chapter's text sits in a contTxt1 block and ends with the chapter number, so the
        // file shows which page landed where.
        page.body = "<div id=\"contTxt1\">" + Gbk("正文") + QByteArray::number(i) + "</div>";
        // Without Content-Length the chapter's size stays unknown.
        page.sendContentLength = sendLength;
        if (dripping.count(i))
            Drip(page);
        return page;
    }

    QByteArray bookUrl(int chapters) const
    {
        return server.baseAddress().toLatin1() + "/book/index_" + QByteArray::number(chapters) + ".html";
    }

    HttpFixtureServer server;
    std::map<int, int> failuresLeft;
    std::set<int> dripping;
    std::map<int, int> delays;
    bool failAll = false;
    bool sendLength = true;
    int delayMs = 5;
};

class ChapterDownload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Downloaded books are written under app + "txt/".
        app = MakeTestFolder(QStringLiteral("onlineapp")) + u'/';
        settings.BaseAddress = service.server.baseAddress();
        // The inactivity time-out; the total time-out keeps its default unless a test builds a new
        // downloader.
        settings.TimeoutMs = 5000;
        downloader = std::make_unique<TChapterDownloader>(settings, app);
        // The downloader is the context of each connection, so these lambdas are disconnected when
        // it is destroyed.
        QObject::connect(downloader.get(), &TChapterDownloader::bookFinished, downloader.get(),
            [this](TSearchObj*) { ++finished; });
        QObject::connect(downloader.get(), &TChapterDownloader::chapterStateChanged, downloader.get(),
            [this](TSearchChapter* chapter) { onState(chapter); });
    }

    void onState(TSearchChapter* chapter)
    {
        const TSearchChapters* chapters = chapter->Owner();
        // Counted over the whole list at every state change, so maxRunning ends as the widest
        // batch seen.
        int running = 0;
        for (qsizetype i = 0; i < chapters->Count(); ++i)
            running += chapters->Item(i)->State() == csDownloading ? 1 : 0;
        maxRunning = std::max(maxRunning, running);
        if (chapter->State() == csDownloading) {
            // A chapter of a later batch starts only when every earlier chapter is done or failed.
            const qsizetype index = chapters->IndexOf(chapter);
            // With batches of 6, index 7 gives 7 / 6 * 6 = 6, so chapters 0 to 5 must all be done
            // or failed by then.
            const qsizetype batchStart
                = index / TChapterDownloader::kMaxBatchSize * TChapterDownloader::kMaxBatchSize;
            for (qsizetype i = 0; i < batchStart; ++i) {
                const quint8 s = chapters->Item(i)->State();
                if (s != csDone && s != csFailed)
                    startedEarly = true;
            }
        }
    }

    std::unique_ptr<TSearchObj> Book(int chapters, const char* title = "书")
    {
        auto book = std::make_unique<TSearchObj>(Gbk("k"));
        book->Title = Gbk(title);
        book->Url = service.bookUrl(chapters);
        return book;
    }

    bool Download(TSearchObj* book)
    {
        const int before = finished;
        // False when the start is refused or no further bookFinished arrives within
        // RunEventsUntil's wait.
        return downloader->StartBookDownload(book) && RunEventsUntil([&] { return finished > before; });
    }

    BookService service;
    TOnlineBookSettings settings;
    QString app;
    std::unique_ptr<TChapterDownloader> downloader;
    int finished = 0;
    int maxRunning = 0;
    bool startedEarly = false;
};

} // namespace

TEST_F(ChapterDownload, ThirteenChapters_runInBatchesOfSixSixOne)
{
    // Thirteen chapters make batches of indexes 0–5, 6–11 and 12, so no more than 6 run together.
    auto book = Book(13);
    ASSERT_TRUE(Download(book.get()));
    EXPECT_EQ(book->DownloadState, bsDone);
    EXPECT_EQ(book->Chapters()->Count(), 13);
    EXPECT_EQ(maxRunning, 6);
    EXPECT_FALSE(startedEarly);
    for (int i = 1; i <= 13; ++i)
        EXPECT_EQ(service.server.count(QStringLiteral("/book/chapter_%1.html").arg(i)), 1) << i;
    EXPECT_FALSE(downloader->Busy());
    EXPECT_EQ(downloader->BatchSize(), 6);

    AnsiString expected;
    // Chapters in list order: two line ends before the title, three after it, then the content and
    // one more, all CR LF.
    for (int i = 1; i <= 13; ++i)
        expected += "\r\n\r\n" + Gbk("第") + QByteArray::number(i) + Gbk("章") + "\r\n\r\n\r\n" + Gbk("正文")
            + QByteArray::number(i) + "\r\n";
    EXPECT_EQ(ReadTestFile(app + QStringLiteral("txt/书.txt")), expected);
    EXPECT_EQ(downloader->DownloadedTextPath(book.get()), app + QStringLiteral("txt/书.txt"));
}

TEST_F(ChapterDownload, ChapterCounts_everyChapterRequestedOnce)
{
    for (int n : { 1, 6, 12 }) {
        // The count loop shares one downloader and server, so requests are measured as the
        // difference from before.
        service.server.setHandler([this](const Request& r) { return service.answer(r); });
        auto book = Book(n);
        const qsizetype before = service.server.requests().size();
        ASSERT_TRUE(Download(book.get())) << n;
        EXPECT_EQ(book->DownloadState, bsDone) << n;
        EXPECT_EQ(service.server.requests().size() - before, n + 1) << n; // the index and each chapter
        EXPECT_EQ(downloader->BatchSize(), std::min(6, n));
    }
    EXPECT_LE(maxRunning, 6);
}

TEST_F(ChapterDownload, ChapterFailingTwice_succeedsOnTheThirdTry)
{
    // Chapter 2 fails twice, within its two retries, so the third try succeeds and chapterRetry
    // reports retries 1 and 2.
    service.failuresLeft[2] = 2;
    auto book = Book(3);
    QList<int> retries;
    QObject::connect(downloader.get(), &TChapterDownloader::chapterRetry, downloader.get(),
        [&](TSearchChapter*, int retry) { retries.append(retry); });
    ASSERT_TRUE(Download(book.get()));
    EXPECT_EQ(retries, QList<int>({ 1, 2 }));
    EXPECT_EQ(service.server.count(QStringLiteral("/book/chapter_2.html")), 3);
    EXPECT_EQ(book->Chapters()->Item(1)->State(), csDone);
    EXPECT_EQ(book->DownloadState, bsDone);
}

TEST_F(ChapterDownload, ChapterFailingThreeTimes_failsAndTheBookIsPartlyDone)
{
    // Chapter 1 fails on the first try and on both retries, so it ends failed. The other seven
    // finish, so the book is partly done and its file is still written.
    service.failuresLeft[1] = 3;
    auto book = Book(8);
    ASSERT_TRUE(Download(book.get()));
    EXPECT_EQ(service.server.count(QStringLiteral("/book/chapter_1.html")), 3);
    EXPECT_EQ(book->Chapters()->Item(0)->State(), csFailed);
    EXPECT_EQ(book->DownloadState, bsPartial);
    EXPECT_EQ(service.server.count(QStringLiteral("/book/chapter_8.html")), 1);
    EXPECT_TRUE(QFile::exists(app + QStringLiteral("txt/书.txt")));
}

TEST_F(ChapterDownload, EveryChapterFailing_failsTheBookAndWritesNoFile)
{
    service.failAll = true;
    auto book = Book(7);
    ASSERT_TRUE(Download(book.get()));
    EXPECT_EQ(book->DownloadState, bsFailed);
    // One index request plus three tries for each of the 7 chapters: 22.
    EXPECT_EQ(service.server.requests().size(), 1 + 7 * 3);
    EXPECT_FALSE(QFile::exists(app + QStringLiteral("txt/书.txt")));
    EXPECT_TRUE(downloader->DownloadedTextPath(book.get()).isEmpty());
}

TEST_F(ChapterDownload, EmptyOrFailedChapterList_failsTheBookAndFreesTheDownload)
{
    // 0 lists no chapters on a 200 page, and -1 answers the index with 500. Both must leave the
    // downloader free for the next book.
    for (int n : { 0, -1 }) {
        auto book = Book(n);
        ASSERT_TRUE(Download(book.get())) << n;
        EXPECT_EQ(book->DownloadState, bsFailed) << n;
        EXPECT_FALSE(downloader->Busy()) << n;
    }
    auto next = Book(1);
    EXPECT_TRUE(Download(next.get()));
}

TEST_F(ChapterDownload, WhileBusy_otherAndSameBookDoNotStart)
{
    // 200 ms per answer keeps the first book running while the checks run.
    service.delayMs = 200;
    auto first = Book(2, "甲");
    auto second = Book(2, "乙");
    ASSERT_TRUE(downloader->StartBookDownload(first.get()));
    EXPECT_EQ(downloader->CheckStart(second.get()), TChapterDownloader::StartCheck::BusyOther);
    EXPECT_EQ(downloader->BusyWarning(), QStringLiteral("已经有[ 甲 ]正在下载，请稍后再下载。"));
    EXPECT_EQ(downloader->CheckStart(first.get()), TChapterDownloader::StartCheck::BusySame);
    // Neither start may begin while the first book runs, and the refused book keeps bsReady.
    EXPECT_FALSE(downloader->StartBookDownload(second.get()));
    EXPECT_FALSE(downloader->StartBookDownload(first.get()));
    EXPECT_EQ(second->DownloadState, bsReady);
    ASSERT_TRUE(RunEventsUntil([&] { return finished == 1; }));
    EXPECT_EQ(first->DownloadState, bsDone);
    // A finished book asks before it is downloaded again; any other book is ready.
    EXPECT_EQ(downloader->CheckStart(first.get()), TChapterDownloader::StartCheck::AskRedownload);
    EXPECT_EQ(downloader->CheckStart(second.get()), TChapterDownloader::StartCheck::Ready);
}

TEST_F(ChapterDownload, Redownload_startsFromAnEmptyChapterList)
{
    auto book = Book(3);
    ASSERT_TRUE(Download(book.get()));
    // Compared only by address once the redownload has replaced the list.
    const TSearchChapters* before = book->Chapters();
    int added = 0;
    // Connected after the first download, so only the redownload's three chapters are counted.
    QObject::connect(downloader.get(), &TChapterDownloader::chapterAdded, downloader.get(),
        [&](TSearchObj*, TSearchChapter*) { ++added; });
    ASSERT_TRUE(Download(book.get()));
    EXPECT_NE(book->Chapters(), before);
    EXPECT_EQ(book->Chapters()->Count(), 3);
    EXPECT_EQ(added, 3);
}

TEST_F(ChapterDownload, NoAnnouncedSize_leavesSizeAndPercentEmpty)
{
    service.sendLength = false;
    auto book = Book(1);
    ASSERT_TRUE(Download(book.get()));
    const TSearchChapter* chapter = book->Chapters()->Item(0);
    // The position counts the bytes received while the size stays 0, and both progress cells show
    // nothing.
    EXPECT_EQ(chapter->Size(), 0);
    EXPECT_GT(chapter->Position(), 0);
    EXPECT_TRUE(ChapterSizeText(chapter->Position(), chapter->Size()).isEmpty());
    EXPECT_TRUE(ChapterPercentText(chapter->Position(), chapter->Size()).isEmpty());
}

TEST_F(ChapterDownload, StopAllMidDownload_abortsTheRequestsAndFreesTheManager)
{
    // 3 s delays keep all four chapters in flight, and four chapters make a single batch.
    service.delayMs = 3000;
    auto book = Book(4);
    ASSERT_TRUE(downloader->StartBookDownload(book.get()));
    ASSERT_TRUE(RunEventsUntil([&] { return downloader->RunningThreads() == 4; }));
    downloader->StopAll();
    EXPECT_FALSE(downloader->Busy());
    EXPECT_EQ(downloader->RunningThreads(), 0);
    // The manager and the book go while replies are still due: nothing may touch them afterwards.
    downloader.reset();
    book.reset();
    // The condition never holds, so this only runs the event loop for 200 ms while the server's
    // delayed answers come due.
    RunEventsUntil([] { return false; }, 200);
}

TEST_F(ChapterDownload, EachBookTakesTheSettingsAsTheyAreWhenItsDownloadStarts)
{
    // A default TOnlineBookSettings has an empty BaseAddress, so the first download contacts
    // nothing and fails.
    TOnlineBookSettings current; // the shell started without a book service
    // The source captures current by reference, so each start reads the value current holds at
    // that moment.
    downloader
        = std::make_unique<TChapterDownloader>(OnlineSettingsSource([&current] { return current; }), app);
    QObject::connect(downloader.get(), &TChapterDownloader::bookFinished, downloader.get(),
        [this](TSearchObj*) { ++finished; });
    auto book = Book(3);
    ASSERT_TRUE(Download(book.get()));
    EXPECT_EQ(book->DownloadState, bsFailed);
    EXPECT_TRUE(service.server.requests().isEmpty());

    current = settings; // the setting is written while the shell runs
    // The same book is downloaded again, this time from the server.
    ASSERT_TRUE(Download(book.get()));
    EXPECT_EQ(book->DownloadState, bsDone);
    EXPECT_EQ(service.server.count(QStringLiteral("/book/index_3.html")), 1);
    EXPECT_TRUE(QFileInfo::exists(downloader->DownloadedTextPath(book.get())));
}

TEST_F(ChapterDownload, DrippingChapter_endsAtTheTotalTimeAndHoldsNoBatchBeyondIt)
{
    // A 700 ms total time-out ends every try of the dripping chapter, while the inactivity
    // time-out stays 5 s.
    settings.TotalTimeoutMs = 700;
    downloader = std::make_unique<TChapterDownloader>(settings, app);
    QObject::connect(downloader.get(), &TChapterDownloader::bookFinished, downloader.get(),
        [this](TSearchObj*) { ++finished; });
    // Only chapter 1, at index 0, drips.
    service.dripping = { 1 };
    auto book = Book(13);
    // Where the dripping chapter stands when the second batch starts.
    int retriesAtSecondBatch = -1;
    quint8 stateAtSecondBatch = 0;
    QObject::connect(downloader.get(), &TChapterDownloader::chapterStateChanged, downloader.get(),
        [&](TSearchChapter* chapter) {
            const TSearchChapters* chapters = chapter->Owner();
            // Recorded once, when index 6, the first chapter of the second batch, starts.
            if (chapters->IndexOf(chapter) == 6 && chapter->State() == csDownloading
                && retriesAtSecondBatch < 0) {
                retriesAtSecondBatch = chapters->Item(0)->Retries;
                stateAtSecondBatch = chapters->Item(0)->State();
            }
        });
    QList<QString> notes;
    QObject::connect(downloader.get(), &TChapterDownloader::chapterRetry, downloader.get(),
        [&](TSearchChapter* chapter, int) { notes.append(FromAnsi(chapter->ErrorText)); });
    ASSERT_TRUE(Download(book.get()));
    // The second batch did not wait for the retries of the first.
    EXPECT_EQ(retriesAtSecondBatch, 1);
    EXPECT_EQ(stateAtSecondBatch, csDownloading);
    // Three tries, each cut off at the total time, then the chapter fails.
    EXPECT_EQ(service.server.count(QStringLiteral("/book/chapter_1.html")), 3);
    // One note for each of the two retries, both carrying the time-out text.
    EXPECT_EQ(notes, QList<QString>(2, QStringLiteral("网上书库在1秒内没有传完回应")));
    EXPECT_EQ(book->Chapters()->Item(0)->State(), csFailed);
    for (int i = 1; i < 13; ++i)
        EXPECT_EQ(book->Chapters()->Item(i)->State(), csDone) << i;
    EXPECT_EQ(book->DownloadState, bsPartial);
    EXPECT_FALSE(downloader->Busy());
    for (int i = 2; i <= 13; ++i)
        EXPECT_EQ(service.server.count(QStringLiteral("/book/chapter_%1.html").arg(i)), 1) << i;
}

TEST_F(ChapterDownload, DrippingChapterList_failsTheBookAtTheTotalTime)
{
    settings.TotalTimeoutMs = 700;
    downloader = std::make_unique<TChapterDownloader>(settings, app);
    QObject::connect(downloader.get(), &TChapterDownloader::bookFinished, downloader.get(),
        [this](TSearchObj*) { ++finished; });
    // 0 makes the index page drip, so the chapter list never arrives within the total time.
    service.dripping = { 0 };
    auto book = Book(3);
    ASSERT_TRUE(Download(book.get()));
    EXPECT_EQ(book->DownloadState, bsFailed);
    EXPECT_FALSE(downloader->Busy());
    service.dripping.clear();
    auto next = Book(2);
    ASSERT_TRUE(Download(next.get()));
    EXPECT_EQ(next->DownloadState, bsDone);
}

TEST_F(ChapterDownload, UserStop_interruptsWhatHadNotEndedAndFreesTheManager)
{
    // Each case stops the book at a different point; bookState and file are what the stop must
    // leave behind.
    const struct
    {
        const char* name;
        bool listDrips;
        bool firstChapterFast; // one chapter done before the stop
        quint8 bookState;
        bool file;
    } cases[] = {
        { "while the list drips", true, false, bsFailed, false },
        { "while every chapter downloads", false, false, bsFailed, false },
        { "with one chapter done", false, true, bsPartial, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.dripping.clear();
        service.delays.clear();
        if (c.listDrips)
            service.dripping.insert(0);
        // 5000 ms holds every chapter past the stop; in the third case chapter 1 answers at once.
        for (int i = 1; i <= 8; ++i)
            service.delays[i] = c.firstChapterFast && i == 1 ? 0 : 5000;
        // Otherwise the file from the previous case would satisfy the file check.
        QFile::remove(app + QStringLiteral("txt/书.txt"));
        auto book = Book(8);
        const int before = finished;
        ASSERT_TRUE(downloader->StartBookDownload(book.get()));
        if (c.listDrips) {
            ASSERT_TRUE(RunEventsUntil(
                [&] { return service.server.count(QStringLiteral("/book/index_8.html")) > 0; }));
        } else {
            // Eight chapters start as a batch of 6. With chapter 1 done, 5 are still running, and
            // chapters 7 and 8 wait for the next batch.
            const int running = c.firstChapterFast ? 5 : 6;
            ASSERT_TRUE(RunEventsUntil([&] {
                return downloader->RunningThreads() == running
                    && (!c.firstChapterFast || book->Chapters()->Item(0)->State() == csDone);
            }));
        }
        downloader->StopBookDownload();
        // bookFinished has already been emitted by the time StopBookDownload returns.
        EXPECT_EQ(finished, before + 1);
        EXPECT_FALSE(downloader->Busy());
        EXPECT_EQ(downloader->RunningThreads(), 0);
        // All interrupted gives bsFailed; one chapter done with the rest interrupted gives
        // bsPartial.
        EXPECT_EQ(book->DownloadState, c.bookState);
        // A stop while the list drips leaves no chapters. Otherwise all 8 are listed, and the 2
        // that never started end interrupted too.
        EXPECT_EQ(book->Chapters()->Count(), c.listDrips ? 0 : 8);
        for (qsizetype i = 0; i < book->Chapters()->Count(); ++i)
            EXPECT_EQ(
                book->Chapters()->Item(i)->State(), i == 0 && c.firstChapterFast ? csDone : csInterrupted)
                << i;
        EXPECT_EQ(QFile::exists(app + QStringLiteral("txt/书.txt")), c.file);
        // Nothing the stopped download left in the event loop starts anything: the chapters that
        // had not started are never asked for.
        RunEventsUntil([] { return false; }, 300);
        // Chapters 7 and 8 belong to the second batch; while the list drips, no chapter has been
        // requested at all.
        for (int i = c.listDrips ? 1 : 7; i <= 8; ++i)
            EXPECT_EQ(service.server.count(QStringLiteral("/book/chapter_%1.html").arg(i)), 0) << i;
        EXPECT_EQ(book->DownloadState, c.bookState);
    }
    service.dripping.clear();
    service.delays.clear();
    // A further book still downloads normally after the three stops.
    auto next = Book(2);
    ASSERT_TRUE(Download(next.get()));
    EXPECT_EQ(next->DownloadState, bsDone);
}

TEST_F(ChapterDownload, OneChapterServedBadly_table)
{
    enum class Serving { Drip, SelfRedirect, MetaCharsetOnly, Missing, Slow };
    const struct
    {
        const char* name;
        Serving serving;
        quint8 state; // of chapter 2 at the end
        int requests; // for chapter 2's address
    } cases[] = {
        { "drip", Serving::Drip, csFailed, 3 },
        { "302 to itself", Serving::SelfRedirect, csFailed, 3 },
        { "UTF-8 named by meta only", Serving::MetaCharsetOnly, csDone, 1 },
        { "404", Serving::Missing, csFailed, 3 },
        { "slow", Serving::Slow, csDone, 1 },
    };
    // 700 ms total: the dripping page, more than 80 bytes at 50 ms each, cannot finish. Slow's 100
    // ms wait plus 60 ms gaps between 3 pieces can.
    settings.TotalTimeoutMs = 700;
    downloader = std::make_unique<TChapterDownloader>(settings, app);
    QObject::connect(downloader.get(), &TChapterDownloader::bookFinished, downloader.get(),
        [this](TSearchObj*) { ++finished; });
    const QString path = QStringLiteral("/book/chapter_2.html");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts are kept per case. The route replaces the answer for chapter 2's path only, so
        // chapters 1 and 3 come from the handler.
        service.server.clearRequests();
        Response r;
        r.body = "<html><head></head><body><div id=\"contTxt1\"><p>" + Gbk("第二章的正文")
            + "</p></div></body></html>";
        switch (c.serving) {
        case Serving::Drip:
            BookService::Drip(r);
            break;
        case Serving::SelfRedirect:
            r.status = 302;
            // The Location is the chapter's own address; the table expects the chapter to fail
            // after three tries.
            r.extraHeaders = "Location: " + service.server.url(path).toEncoded() + "\r\n";
            break;
        case Serving::MetaCharsetOnly:
            // Re-encodes the GBK body as UTF-8 and names the charset only in a meta tag. The
            // Content-Type has no charset, so only the page's own declaration tells how to read
            // it.
            r.body = FromAnsi(r.body).toUtf8().replace("<head>", "<head><meta charset=\"utf-8\">");
            r.contentType = "text/html";
            break;
        case Serving::Missing:
            r.status = 404;
            break;
        case Serving::Slow:
            r.delayMs = 100;
            r.pieces = 3;
            r.pieceDelayMs = 60;
            break;
        }
        service.server.setRoute(path, r);
        auto book = Book(3);
        ASSERT_TRUE(Download(book.get()));
        const TSearchChapter* second = book->Chapters()->Item(1);
        EXPECT_EQ(second->State(), c.state);
        EXPECT_EQ(service.server.count(path), c.requests);
        // Chapter 2 alone decides the book: done gives bsDone; failed gives bsPartial, since
        // chapters 1 and 3 finish.
        EXPECT_EQ(book->DownloadState, c.state == csDone ? bsDone : bsPartial);
        const AnsiString text = ReadTestFile(app + QStringLiteral("txt/书.txt"));
        EXPECT_EQ(text.contains(Gbk("第二章的正文")), c.state == csDone);
        // Tags such as </p> never reach the file, however the chapter was served.
        EXPECT_FALSE(text.contains("</p>"));
        EXPECT_TRUE(text.contains(Gbk("正文3")));
    }
}
