/*
 * Exercises the online jobs (book search, chapter-list and chapter-download threads) and the
 * IsWebPage check against a loopback HttpFixtureServer. Each OnlineJobs test starts from a server
 * that labels answers as GBK HTML, settings aimed at that server, and the built-in engines. It
 * then installs a handler or routes that shape each answer: body, status, delay, pieces or
 * redirect. Next it starts a thread and spins the event loop with RunEventsUntil until the
 * terminated signal or Finished. Signals are gathered into plain variables or a SearchRun, and
 * both the results and the requests the server saw are checked.
 */
#include "fixtures.h"
#include "httpfixture.h"
#include "onlinejobs.h"
#include "searchmodel.h"
#include "testsupport.h"

#include <QSet>

#include <functional>

#include <gtest/gtest.h>

namespace {

using Request = HttpFixtureServer::Request;
using Response = HttpFixtureServer::Route;

// Only the body is set; callers change status, delay, pieces or headers on the returned route
// before handing it back.
Response Page(const AnsiString& body)
{
    Response r;
    r.body = body;
    return r;
}

// A result page with one book per id.
AnsiString ResultPage(const QString& base, const QList<int>& ids)
{
    // Each id becomes an img whose alt text is the title and a link to /book/index_<id>.html, so
    // ids {10, 11} yield titles 书10 and 书11 with URLs ending index_10.html and index_11.html.
    AnsiString html = Gbk("<html><body>");
    for (int id : ids)
        html += Gbk("<img width=\"63\" height=\"88\" alt=\"书") + QByteArray::number(id) + "\"><a href=\""
            + base.toLatin1() + "/book/index_" + QByteArray::number(id) + ".html\">x</a>\n";
    return html + "</body></html>";
}

// The address of a loopback port nothing listens on: a server that was there and went.
QString ClosedPortAddress()
{
    // The server object is destroyed on return, so the address it hands back points at a port that
    // no longer accepts connections.
    HttpFixtureServer gone;
    return gone.baseAddress();
}

// Collects what one search reported; ended is set only by the terminated signal, so it stays false
// when the search was given up on.
struct SearchRun
{
    QList<TFoundBook> books;
    QStringList statuses;
    bool ended = false;
    bool failed = false;
    QString error;
};

// The connections use the search as context, so they are cut when the search is destroyed; run is
// captured by reference and must outlive the search.
void Watch(TSearchBookthread& search, SearchRun& run)
{
    QObject::connect(&search, &TSearchBookthread::AddFoundBook, &search,
        [&run](const AnsiString& title, const AnsiString& url) {
            run.books.append({ title, url });
        });
    QObject::connect(
        &search, &TSearchBookthread::status, &search, [&run](const QString& s) { run.statuses.append(s); });
    QObject::connect(&search, &TSearchBookthread::terminated, &search, [&run] { run.ended = true; });
}

// One search for "三国" to its end (false in ended when it did not end in time).
SearchRun RunSearch(const TOnlineBookSettings& settings, const TSearchEngines& engines)
{
    TSearchBookthread search(Gbk("三国"), &engines, settings);
    SearchRun run;
    Watch(search, run);
    search.Start();
    // The result is ignored here; callers assert run.ended themselves, because Failed and
    // ErrorText are read whether or not the search ended.
    RunEventsUntil([&] { return run.ended; }, 15000);
    run.failed = search.Failed();
    run.error = search.ErrorText();
    return run;
}

class OnlineJobs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Answers that set no content type of their own inherit this one.
        server.setDefaultContentType("text/html; charset=gbk"); // what the book service sends
        settings.BaseAddress = server.baseAddress();
        // Settings are rebuilt for every test, so a test may change limits freely without
        // affecting the next.
        settings.TimeoutMs = 5000;
        AddBuiltInEngines(engines);
    }

    HttpFixtureServer server;
    TOnlineBookSettings settings;
    TSearchEngines engines;
};

} // namespace

// Pages 1 to 3 each return two books and page 4 has no link, so four POSTs are expected with cp
// 1..4. That gives six books: the first titled 书10 and the last linking to index_31.html.
TEST_F(OnlineJobs, Search_postsTheFormAndReadsPagesUntilOneHasNoLink)
{
    const QString base = server.baseAddress();
    server.setHandler([base](const Request& r) {
        const int page = HttpFixtureServer::formField(r, "cp").toInt();
        return Page(
            page <= 3 ? ResultPage(base, { page * 10, page * 10 + 1 }) : Gbk("<html>没有结果</html>"));
    });
    TSearchBookthread search(Gbk("三国"), &engines, settings);
    SearchRun run;
    Watch(search, run);
    search.Start();
    ASSERT_TRUE(RunEventsUntil([&] { return run.ended; }));
    ASSERT_EQ(server.requests().size(), 4);
    for (int i = 0; i < 4; ++i) {
        const Request& r = server.received()[i];
        EXPECT_EQ(r.method, QByteArray("POST"));
        EXPECT_EQ(r.path, QStringLiteral("/s.php"));
        // The field order is checked as well as the values.
        EXPECT_EQ(HttpFixtureServer::formFieldNames(r), QList<QByteArray>({ "k", "cp", "s_type" }));
        EXPECT_EQ(HttpFixtureServer::formField(r, "k"), Gbk("三国"));
        EXPECT_EQ(HttpFixtureServer::formField(r, "cp"), QByteArray::number(i + 1));
        EXPECT_EQ(HttpFixtureServer::formField(r, "s_type"), QByteArray("1"));
    }
    ASSERT_EQ(run.books.size(), 6);
    EXPECT_EQ(run.books[0].Title, Gbk("书10"));
    EXPECT_EQ(run.books[5].Url, base.toLatin1() + "/book/index_31.html");
    EXPECT_FALSE(search.Failed());
    EXPECT_TRUE(search.Finished());
    EXPECT_TRUE(run.statuses.contains(QStringLiteral("搜索完毕")));
}

// With MaxResultPages 6, both services must be asked six times. The second returns new book 3 only
// on page 3, after pages 1 and 2 repeat each other, so a page adding nothing new does not end the
// search.
TEST_F(OnlineJobs, Search_pagesRepeatingTheLastOnes_goOnToThePageLimitAndReportEachBookOnce)
{
    const QString base = server.baseAddress();
    // A service that ignores the page number, and one whose later pages repeat earlier books.
    const std::function<AnsiString(int page)> services[] = {
        [base](int) {
            return ResultPage(base, { 1, 2 });
        },
        [base](int page) {
            return page == 3 ? ResultPage(base, { 3 }) : ResultPage(base, { 1, 2 });
        },
    };
    for (const auto& service : services) {
        // Requests are cleared per service, so the count of six applies to each service
        // separately.
        server.clearRequests();
        server.setHandler([service](const Request& r) {
            return Page(service(HttpFixtureServer::formField(r, "cp").toInt()));
        });
        settings.MaxResultPages = 6;
        const SearchRun run = RunSearch(settings, engines);
        ASSERT_TRUE(run.ended);
        // Four of the second service's pages repeat books 1 and 2; the URL set check proves each
        // was reported once.
        EXPECT_EQ(server.requests().size(), 6) << "until the limit, not until a page brings nothing new";
        QStringList urls;
        for (const TFoundBook& book : run.books)
            urls << FromAnsi(book.Url);
        EXPECT_EQ(urls.size(), QSet<QString>(urls.begin(), urls.end()).size())
            << "a book found before is not listed again";
        EXPECT_FALSE(run.failed);
    }
}

// Each case makes the search fail in a different way and checks the exact error text, which must
// also appear among the statuses.
TEST_F(OnlineJobs, Search_failures_sayWhatWentWrong)
{
    struct Case
    {
        const char* name;
        std::function<Response()> answer;
        QString error;
        // Only the last case fills this in, to point the search at a port with nothing behind it.
        QString base; // empty: the fixture's service
    } cases[] = {
        { "no answer in time",
            [] {
                // A 2500 ms delay exceeds the 1000 ms TimeoutMs set below, so the search gives up
                // before the answer arrives.
                Response r = Page(Gbk("<html></html>"));
                r.delayMs = 2500;
                return r;
            },
            QStringLiteral("网上书库在1秒内没有回应"), {} },
        { "an answer too large", [] { return Page(QByteArray(300, 'x').prepend("<html>")); },
            QStringLiteral("回应太大（超过 200 字节）"), {} },
        { "garbage",
            [] {
                // Binary bytes sent as application/octet-stream, to be rejected as a non-page.
                Response r = Page(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
                r.contentType = "application/octet-stream";
                return r;
            },
            QStringLiteral("网上书库的回应不是网页"), {} },
        { "text that is no page", [] { return Page(Gbk("服务器忙，请稍后再试")); },
            QStringLiteral("网上书库的回应不是网页"), {} },
        { "an error status",
            [] {
                Response r = Page(Gbk("<html>出错了</html>"));
                r.status = 503;
                return r;
            },
            QStringLiteral("网上书库回答错误 503"), {} },
        { "no service listening", [] { return Page({}); }, QStringLiteral("网上书库拒绝连接"),
            ClosedPortAddress() },
    };
    // A 1000 ms timeout keeps the slow case short, and a 200-byte cap makes the 306-byte answer (6
    // tag bytes plus 300 'x') too large.
    settings.TimeoutMs = 1000;
    settings.MaxResponseBytes = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // c is captured by reference; it is an element of cases and outlives the search run inside
        // this iteration.
        server.setHandler([&c](const Request&) { return c.answer(); });
        settings.BaseAddress = c.base.isEmpty() ? server.baseAddress() : c.base;
        const SearchRun run = RunSearch(settings, engines);
        ASSERT_TRUE(run.ended);
        EXPECT_TRUE(run.failed);
        EXPECT_EQ(run.error, c.error);
        EXPECT_TRUE(run.statuses.contains(c.error));
    }
}

// The table shows that a page needs an html or body tag in any letter case, no NUL byte, and a
// type that is empty, text/html or text/plain; an image type or an empty body is rejected.
TEST(IsWebPage, ByTypeAndTags)
{
    struct Case
    {
        QByteArray body;
        QByteArray type;
        bool page;
    } cases[] = {
        { "<html><body>没有结果</body></html>", "text/html; charset=gbk", true },
        { "<HTML>no results</HTML>", "", true },
        { "<body>x</body>", "text/plain", true },
        { "<html>x</html>", "image/png", false },
        { "just words", "text/html", false },
        { QByteArray("<html>\0</html>", 15), "text/html", false },
        { "", "text/html", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWebPage(c.body, c.type), c.page) << c.body.constData() << " / " << c.type.constData();
}

// Page n always returns book n, so no page is empty or repeated; only MaxResultPages 5 stops the
// search at five requests and five books.
TEST_F(OnlineJobs, Search_endlessResults_stopAtThePageLimit)
{
    const QString base = server.baseAddress();
    server.setHandler([base](const Request& r) {
        return Page(ResultPage(base, { HttpFixtureServer::formField(r, "cp").toInt() }));
    });
    settings.MaxResultPages = 5;
    TSearchBookthread search(Gbk("三国"), &engines, settings);
    SearchRun run;
    Watch(search, run);
    search.Start();
    ASSERT_TRUE(RunEventsUntil([&] { return run.ended; }));
    EXPECT_EQ(server.requests().size(), 5);
    EXPECT_EQ(run.books.size(), 5);
}

// Page 1 succeeds and page 2 answers 500. The book from page 1 stays reported, the search counts
// as failed, and the end-of-search status is not sent.
TEST_F(OnlineJobs, Search_errorOnPageTwo_keepsPageOneAndSkipsTheEndText)
{
    const QString base = server.baseAddress();
    server.setHandler([base](const Request& r) {
        Response page = Page(ResultPage(base, { 1 }));
        if (HttpFixtureServer::formField(r, "cp") == "2")
            page.status = 500;
        return page;
    });
    TSearchBookthread search(Gbk("三国"), &engines, settings);
    SearchRun run;
    Watch(search, run);
    search.Start();
    ASSERT_TRUE(RunEventsUntil([&] { return run.ended; }));
    EXPECT_EQ(run.books.size(), 1);
    EXPECT_TRUE(search.Failed());
    EXPECT_FALSE(run.statuses.contains(QStringLiteral("搜索完毕")));
}

TEST_F(OnlineJobs, Search_withoutService_saysSoAndContactsNothing)
{
    // An empty base address means no service is configured.
    settings.BaseAddress.clear();
    TSearchBookthread search(Gbk("三国"), &engines, settings);
    SearchRun run;
    Watch(search, run);
    search.Start();
    // Checked without spinning the event loop, so terminated must already have fired inside Start.
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(search.ErrorText(), NoServiceText());
    EXPECT_TRUE(run.statuses.contains(NoServiceText()));
    EXPECT_TRUE(server.requests().isEmpty());
}

// The 400 ms delay keeps the first request open while the search is terminated.
TEST_F(OnlineJobs, Search_terminatedMidRequest_stopsAtOnceAndReportsNothing)
{
    const QString base = server.baseAddress();
    server.setHandler([base](const Request&) {
        Response page = Page(ResultPage(base, { 1 }));
        page.delayMs = 400;
        return page;
    });
    SearchRun run;
    {
        TSearchBookthread search(Gbk("三国"), &engines, settings);
        Watch(search, run);
        search.Start();
        // Waiting for the request to reach the server ensures Terminate interrupts a request in
        // flight.
        ASSERT_TRUE(RunEventsUntil([&] { return server.requests().size() == 1; }));
        search.Terminate();
        // Running and Finished are settled as soon as Terminate returns, without spinning events.
        EXPECT_FALSE(search.Running());
        EXPECT_TRUE(search.Finished());
    }
    // The predicate never holds, so this only spins events for 600 ms, past the 400 ms delay, to
    // catch any late report from the answer that was still pending.
    RunEventsUntil([] { return false; }, 600);
    EXPECT_TRUE(run.books.isEmpty());
}

TEST_F(OnlineJobs, Response_overTheCap_isAnError)
{
    // 64 KiB against a 1024-byte cap; the job must report failed and mark no chapters listed.
    server.setHandler([](const Request&) { return Page(QByteArray(64 * 1024, 'x')); });
    settings.MaxResponseBytes = 1024;
    TSearchObj book(Gbk("k"));
    book.Url = server.baseAddress().toLatin1() + "/book/index_1.html";
    TSearchChapterThread list(&book, settings);
    QString error;
    QObject::connect(
        &list, &TSearchChapterThread::failed, &list, [&](TSearchObj*, const QString& text) { error = text; });
    list.Start();
    ASSERT_TRUE(RunEventsUntil([&] { return list.Finished(); }));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(book.ChaptersListed(), 0);
}

TEST_F(OnlineJobs, Redirect_toTheServiceIsFollowed_elsewhereIsRefused)
{
    const QString base = server.baseAddress();
    // The same server under another host name, so the redirect differs only in its host.
    const QByteArray otherHost
        = QString(base).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")).toLatin1();
    server.setHandler([base, otherHost](const Request& r) {
        Response answer;
        // index_1 redirects within the service, while index_3 redirects to the other host name;
        // any other path serves the three-chapter fixture.
        if (r.path == u"/book/index_1.html") {
            answer.status = 302;
            answer.extraHeaders = "Location: " + base.toLatin1() + "/book/index_2.html\r\n";
        } else if (r.path == u"/book/index_3.html") {
            answer.status = 302;
            answer.extraHeaders = "Location: " + otherHost + "/book/index_2.html\r\n";
        } else {
            answer.body = FixturePage("book-index.html", base);
        }
        return answer;
    });
    const struct
    {
        const char* path;
        bool listed;
    } cases[] = { { "/book/index_1.html", true }, { "/book/index_3.html", false } };
    for (const auto& c : cases) {
        TSearchObj book(Gbk("k"));
        book.Url = base.toLatin1() + c.path;
        TSearchChapterThread list(&book, settings);
        int chapters = 0;
        QObject::connect(&list, &TSearchChapterThread::AddChapter, &list,
            [&](TSearchObj*, const AnsiString&, const AnsiString&) { ++chapters; });
        list.Start();
        ASSERT_TRUE(RunEventsUntil([&] { return list.Finished(); })) << c.path;
        EXPECT_EQ(book.ChaptersListed(), c.listed ? 1 : 0) << c.path;
        EXPECT_EQ(chapters, c.listed ? 3 : 0) << c.path;
    }
    // Only the followed redirect fetched index_2; the refused one never requested it.
    EXPECT_EQ(server.count(QStringLiteral("/book/index_2.html")), 1);
}

TEST_F(OnlineJobs, ChapterList_reportsChaptersThenMarksTheBookListed)
{
    const QString base = server.baseAddress();
    server.setHandler([base](const Request&) { return Page(FixturePage("book-index.html", base)); });
    TSearchObj book(Gbk("k"));
    book.Url = base.toLatin1() + "/book/index_1.html";
    QList<AnsiString> urls;
    int listedCalls = 0;
    // The check runs at callback time and proves every AddChapter signal came before the book was
    // marked listed.
    book.OnChaptersListed = [&](void*) {
        ++listedCalls;
        EXPECT_EQ(urls.size(), 3); // every chapter came first
    };
    TSearchChapterThread list(&book, settings);
    QObject::connect(&list, &TSearchChapterThread::AddChapter, &list,
        [&](TSearchObj* b, const AnsiString&, const AnsiString& url) {
            EXPECT_EQ(b, &book);
            urls.append(url);
        });
    list.Start();
    ASSERT_TRUE(RunEventsUntil([&] { return list.Finished(); }));
    EXPECT_EQ(listedCalls, 1);
    EXPECT_EQ(urls.value(0), base.toLatin1() + "/book/chapter_1.html");
}

// The foreign URL must fail without a request, and the service URL fails on a page with no
// chapters; one request in total shows the foreign host was never contacted.
TEST_F(OnlineJobs, ChapterList_foreignOrEmpty_failsWithoutListing)
{
    server.setHandler([](const Request&) { return Page(Gbk("<html>空目录</html>")); });
    const QByteArray urls[] = { "http://elsewhere.test/book/index_1.html",
        server.baseAddress().toLatin1() + "/book/index_1.html" };
    for (const QByteArray& url : urls) {
        TSearchObj book(Gbk("k"));
        book.Url = url;
        TSearchChapterThread list(&book, settings);
        bool failed = false;
        QObject::connect(
            &list, &TSearchChapterThread::failed, &list, [&](TSearchObj*, const QString&) { failed = true; });
        list.Start();
        ASSERT_TRUE(RunEventsUntil([&] { return list.Finished(); })) << url.constData();
        EXPECT_TRUE(failed) << url.constData();
        EXPECT_EQ(book.ChaptersListed(), 0);
    }
    EXPECT_EQ(server.requests().size(), 1);
}

// Two downloads run at once: chapter_1 gets the fixture page and chapter_9 gets 404.
TEST_F(OnlineJobs, ChapterDownload_setsProgressContentAndState)
{
    const QString base = server.baseAddress();
    server.setHandler([](const Request& r) {
        Response page = Page(FixturePage("chapter-page.html"));
        if (r.path == u"/book/chapter_9.html")
            page.status = 404;
        return page;
    });
    TSearchObj book(Gbk("k"));
    auto* good = new TSearchChapter(book.Chapters());
    good->Url = base.toLatin1() + "/book/chapter_1.html";
    auto* bad = new TSearchChapter(book.Chapters());
    bad->Url = base.toLatin1() + "/book/chapter_9.html";
    QString badError;
    // The failing chapter reports through its own OnError callback, with the text converted from
    // GBK for the check.
    bad->OnError = [&](void*, const AnsiString& text) { badError = FromAnsi(text); };
    TDownloadContentThread one(good, settings), two(bad, settings);
    one.Start();
    two.Start();
    ASSERT_TRUE(RunEventsUntil([&] { return one.Finished() && two.Finished(); }));
    EXPECT_EQ(good->State(), csDone);
    // Extracted content starts with a line break and an indent before the first paragraph.
    EXPECT_TRUE(good->Content.startsWith(Gbk("\r\n   第一段")));
    EXPECT_GT(good->Size(), 0);
    // A finished download has its position at the end of its size.
    EXPECT_EQ(good->Position(), good->Size());
    EXPECT_EQ(bad->State(), csError);
    EXPECT_FALSE(badError.isEmpty());
}

namespace {

// How the loopback service answers one page.
enum class Serving { Whole, Drip, SelfRedirect, RedirectCircle, MetaCharsetOnly, Missing, Slow };

// One way of serving a page; ok says whether the job must succeed, and error is compared exactly,
// staying empty on success.
struct ServingCase
{
    const char* name;
    Serving serving;
    bool ok;
    QString error; // for a failure: what the user is told
};

// kTotalMs is the total time of one request in these tests; a drip would take minutes.
constexpr int kTotalMs = 1500;

// Drip sends one byte every 50 ms, so a body over 30 bytes outlasts the 1500 ms total. Slow takes
// about 150 + 4 × 60 = 390 ms and must still succeed.
const ServingCase kServingCases[] = {
    { "whole page", Serving::Whole, true, {} },
    { "one byte every 50 ms", Serving::Drip, false, QStringLiteral("网上书库在2秒内没有传完回应") },
    { "302 to itself", Serving::SelfRedirect, false, QStringLiteral("网上书库把请求转来转去，没有转到网页") },
    { "302 round two pages", Serving::RedirectCircle, false,
        QStringLiteral("网上书库把请求转来转去，没有转到网页") },
    { "UTF-8 named by meta only", Serving::MetaCharsetOnly, true, {} },
    { "404", Serving::Missing, false, QStringLiteral("网上书库回答错误 404") },
    { "slow but within the time", Serving::Slow, true, {} },
};

// Serves path (and a second page for the circle) as the case says; page is the GBK page, name its
// fixture.
void Serve(HttpFixtureServer& server, const ServingCase& c, const QString& path, const char* name)
{
    // The absolute URL of path, used as the Location of the redirect cases.
    const QByteArray self = server.url(path).toEncoded();
    Response r = Page(FixturePage(name, server.baseAddress()));
    switch (c.serving) {
    case Serving::Whole:
        break;
    case Serving::Drip:
        // One byte per piece, so the drip lasts as many gaps as the body has bytes.
        r.pieces = int(r.body.size()); // the inactivity time-out (5 s) never fires
        r.pieceDelayMs = 50;
        break;
    case Serving::SelfRedirect:
        r = Response();
        r.status = 302;
        r.extraHeaders = "Location: " + self + "\r\n";
        break;
    case Serving::RedirectCircle: {
        r = Response();
        r.status = 302;
        // path redirects to path.next, which redirects back to path, closing a two-page circle.
        r.extraHeaders = "Location: " + self + ".next\r\n";
        Response back;
        back.status = 302;
        back.extraHeaders = "Location: " + self + "\r\n";
        server.setRoute(path + QStringLiteral(".next"), back);
        break;
    }
    case Serving::MetaCharsetOnly:
        // UTF-8 bytes with a bare text/html type, so only the meta tag names the character set.
        r.body = FixturePageUtf8Meta(name, server.baseAddress());
        r.contentType = "text/html";
        break;
    case Serving::Missing:
        r.status = 404;
        break;
    case Serving::Slow:
        r.delayMs = 150;
        r.pieces = 4;
        r.pieceDelayMs = 60;
        break;
    }
    // The route for path replaces the one left by an earlier case, since every case serves the
    // same path.
    server.setRoute(path, r);
}

} // namespace

// The same seven serving modes are run against the chapter list; successful cases must yield
// exactly the titles that ParseChapterIndex finds in the fixture.
TEST_F(OnlineJobs, ChapterList_servingTable_endsWithinTheTotalTimeAndReadsTheCharset)
{
    settings.TotalTimeoutMs = kTotalMs;
    const QString base = server.baseAddress();
    // Parsing the fixture directly gives the reference titles independently of the thread.
    QList<TChapterEntry> expected = ParseChapterIndex(FixturePage("book-index.html", base), base.toLatin1());
    ASSERT_EQ(expected.size(), 3);
    for (const ServingCase& c : kServingCases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        Serve(server, c, QStringLiteral("/book/index_1.html"), "book-index.html");
        TSearchObj book(Gbk("k"));
        book.Url = base.toLatin1() + "/book/index_1.html";
        TSearchChapterThread list(&book, settings);
        QList<AnsiString> titles;
        QString error;
        QObject::connect(&list, &TSearchChapterThread::AddChapter, &list,
            [&](TSearchObj*, const AnsiString& title, const AnsiString&) { titles.append(title); });
        QObject::connect(&list, &TSearchChapterThread::failed, &list,
            [&](TSearchObj*, const QString& text) { error = text; });
        list.Start();
        // The wait is ten times kTotalMs, so a job that ignores TotalTimeoutMs still ends the wait
        // and then fails on the error or title checks.
        ASSERT_TRUE(RunEventsUntil([&] { return list.Finished(); }, 15000));
        EXPECT_EQ(book.ChaptersListed(), c.ok ? 1 : 0);
        EXPECT_EQ(error, c.error);
        if (c.ok) {
            ASSERT_EQ(titles.size(), expected.size());
            for (qsizetype i = 0; i < titles.size(); ++i)
                EXPECT_EQ(titles[i], expected[i].Title) << i;
        } else {
            EXPECT_TRUE(titles.isEmpty());
        }
        // A loop is seen on its first return, not at the redirect cap.
        EXPECT_LE(server.requests().size(), 2);
    }
}

// The same table for one chapter download: success must give ExtractChapterText's output and
// csDone, and failure must give csError, the exact error and empty content.
TEST_F(OnlineJobs, Chapter_servingTable_endsWithinTheTotalTimeAndReadsTheCharset)
{
    settings.TotalTimeoutMs = kTotalMs;
    const QString base = server.baseAddress();
    const AnsiString expected = ExtractChapterText(FixturePage("chapter-page.html"));
    // Guards the fixture itself, so a changed fixture fails here and not in every case.
    ASSERT_TRUE(expected.contains(Gbk("第二段 <引>。")));
    for (const ServingCase& c : kServingCases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        Serve(server, c, QStringLiteral("/book/chapter_1.html"), "chapter-page.html");
        TSearchObj book(Gbk("k"));
        auto* chapter = new TSearchChapter(book.Chapters());
        chapter->Url = base.toLatin1() + "/book/chapter_1.html";
        TDownloadContentThread thread(chapter, settings);
        thread.Start();
        ASSERT_TRUE(RunEventsUntil([&] { return thread.Finished(); }, 15000));
        EXPECT_EQ(chapter->State(), c.ok ? csDone : csError);
        EXPECT_EQ(FromAnsi(chapter->ErrorText), c.error);
        EXPECT_EQ(chapter->Content, c.ok ? expected : AnsiString());
        EXPECT_LE(server.requests().size(), 2);
    }
}
