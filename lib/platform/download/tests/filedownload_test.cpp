/*
 * Drives TFileDownLoadThread against a local HttpFixtureServer and checks the events it sends, the
 * bytes that land in the target file, and that a failed or aborted download leaves the old file
 * untouched. Each test sets up a route on the server, runs a download on the main thread through
 * Run or on the download's own thread through Resume and WaitFor, and then inspects what one
 * Recorder collected. The Recorder's handlers capture the Recorder by pointer, so tests that loop
 * reset it with an assignment rather than making a new one.
 */
#include "ansistring.h"
#include "filedownload.h"
#include "httpfixture.h"

#include "testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {
// Fills size bytes with a pattern that repeats only every 256 bytes, so a lost, doubled or shifted
// block makes the comparison fail. For example, i = 0, 1, 2 give 7, 138 and 13, because 269 & 0xFF
// is 13.
QByteArray Pattern(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + 7) & 0xFF);
    return bytes;
}

// What one download reported.
struct Outcome
{
    // Each pair is (progress, max) as one progress event reported it, in the order they arrived.
    QList<QPair<qint32, qint32>> progress;
    int completes = 0;
    QList<qint32> errors;
    QStringList errorTexts; // ErrorText() inside the error event
    // Starts true and is ANDed in every handler, so a single event on another thread leaves it
    // false for good.
    bool allOnMainThread = true;
};

// Builds the three event handlers of a download, which all write into outcome. The lambdas capture
// this, so the Recorder must outlive any download that uses them, and assigning {} clears both
// outcome and onProgress while the handlers stay valid.
struct Recorder
{
    Outcome outcome;
    // Runs after the progress pair is recorded, so a test can act from inside the event, for
    // example by calling Terminate.
    std::function<void(TFileDownLoadThread*)> onProgress; // extra action inside the handler

    TFileDownLoadThread::ProgressEvent Progress()
    {
        return [this](TFileDownLoadThread* sender, qint32 progress, qint32 max) {
            outcome.progress.append({ progress, max });
            outcome.allOnMainThread &= QThread::currentThread() == qApp->thread();
            if (onProgress)
                onProgress(sender);
        };
    }
    TFileDownLoadThread::CompleteEvent Complete()
    {
        return [this](TFileDownLoadThread*) {
            ++outcome.completes;
            outcome.allOnMainThread &= QThread::currentThread() == qApp->thread();
        };
    }
    TFileDownLoadThread::ErrorEvent Error()
    {
        return [this](TFileDownLoadThread* sender, qint32 code) {
            outcome.errors.append(code);
            // ErrorText is documented as readable in the error event, so it is captured here
            // before the object can change or go away.
            outcome.errorTexts.append(sender->ErrorText());
            outcome.allOnMainThread &= QThread::currentThread() == qApp->thread();
        };
    }
};

// SetUp stops the test if the fixture server could not listen, since every case needs it; each
// test writes its files under the folder MakeTestFolder returns.
class FileDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listening());
        folder = MakeTestFolder(U("download"));
    }

    // A negative maxBytes keeps the download's default cap. The Outcome returned is everything the
    // shared recorder holds, so a loop must reset the recorder between cases.
    Outcome Run(const QUrl& url, const QString& target, int timeoutMs = 2000, qint64 maxBytes = -1,
        int totalTimeoutMs = TFileDownLoadThread::kDefaultTotalTimeoutMs)
    {
        // Created suspended so that no thread starts; Execute then runs the transfer and every
        // event on this thread before returning.
        TFileDownLoadThread download(
            true, url, target, recorder.Progress(), recorder.Complete(), recorder.Error());
        download.setReadTimeoutMs(timeoutMs);
        download.setTotalTimeoutMs(totalTimeoutMs);
        if (maxBytes >= 0)
            download.setMaxBytes(maxBytes);
        download.Execute();
        EXPECT_TRUE(download.Finished());
        return recorder.outcome;
    }

    HttpFixtureServer server;
    Recorder recorder;
    QString folder;
};

TEST_F(FileDownloadTest, Download_servedInPieces_writesExactBytesAndEndsWithFullProgress)
{
    HttpFixtureServer::Route route;
    route.body = Pattern(200 * 1024);
    route.pieces = 3;
    route.pieceDelayMs = 150; // the network layer reports progress at most every 100 ms
    server.setRoute(U("/big.bin"), route);
    const QString target = folder + U("/big.bin");

    const Outcome outcome = Run(server.url(U("/big.bin")), target);

    EXPECT_EQ(outcome.completes, 1);
    EXPECT_TRUE(outcome.errors.isEmpty());
    EXPECT_EQ(ReadTestFile(target), route.body);
    // Three pieces 150 ms apart outlast the 100 ms throttle of the network layer, so at least two
    // reports are expected; the last one must equal the full 204800 bytes as both progress and
    // max.
    ASSERT_GE(outcome.progress.size(), 2);
    EXPECT_EQ(outcome.progress.last().first, route.body.size());
    EXPECT_EQ(outcome.progress.last().second, route.body.size());
    EXPECT_TRUE(outcome.allOnMainThread);
}

TEST_F(FileDownloadTest, Terminate_insideProgressHandler_abortsWithoutCompleteAndKeepsOldFile)
{
    HttpFixtureServer::Route route;
    route.body = Pattern(64 * 1024);
    route.pieces = 8;
    route.pieceDelayMs = 30;
    server.setRoute(U("/slow.bin"), route);
    const QString target = folder + U("/slow.bin");
    WriteTestFile(target, "old contents");
    // Terminate is called on the first progress event, long before the eighth piece, so the
    // transfer stops midway.
    recorder.onProgress = [](TFileDownLoadThread* sender) { sender->Terminate(); };

    const Outcome outcome = Run(server.url(U("/slow.bin")), target);

    EXPECT_EQ(outcome.completes, 0);
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_EQ(outcome.errors[0], DownloadCode::Aborted);
    // Also compared with the literal value, because callers show the code in decimal and a changed
    // constant would change what users see.
    EXPECT_EQ(outcome.errors[0], qint32(0x80004004));
    EXPECT_EQ(ReadTestFile(target), QByteArray("old contents"));
}

TEST_F(FileDownloadTest, Create_anyEventMissing_isSuspendedWhateverAsked)
{
    Recorder r;
    const QUrl url = server.url(U("/none"));
    const QString target = folder + U("/x");
    // Each temporary is destroyed at the end of its own statement. Because a missing event makes
    // it suspended, none of them may start a thread, and the server must see no request.
    EXPECT_TRUE(TFileDownLoadThread(false, url, target, {}, r.Complete(), r.Error()).Suspended());
    EXPECT_TRUE(TFileDownLoadThread(false, url, target, r.Progress(), {}, r.Error()).Suspended());
    EXPECT_TRUE(TFileDownLoadThread(false, url, target, r.Progress(), r.Complete(), {}).Suspended());
    EXPECT_TRUE(TFileDownLoadThread(true, url, target, r.Progress(), r.Complete(), r.Error()).Suspended());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(FileDownloadTest, Create_unsuspended_downloadsOnItsThreadAndReportsOnTheMainThread)
{
    server.setBody(U("/t.txt"), "threaded");
    const QString target = folder + U("/t.txt");
    TFileDownLoadThread download(
        false, server.url(U("/t.txt")), target, recorder.Progress(), recorder.Complete(), recorder.Error());
    EXPECT_FALSE(download.Suspended());
    download.WaitFor();

    EXPECT_EQ(recorder.outcome.completes, 1);
    EXPECT_TRUE(recorder.outcome.allOnMainThread);
    EXPECT_EQ(ReadTestFile(target), QByteArray("threaded"));
}

TEST_F(FileDownloadTest, Destroy_whileDownloadingOnItsThread_abortsJoinsAndRunsNoEventLoop)
{
    // The owner is being torn down: nothing of the event loop may run (a timer of a half-destroyed
    // window), and no event of the download reaches the owner.
    struct Case
    {
        const char* name;
        HttpFixtureServer::Route route;
        // When true, the download thread is held inside the delivery of a progress event at the
        // moment the object is destroyed.
        bool blockedInAnEvent; // the thread waits for a progress event when the object goes
    };
    HttpFixtureServer::Route silent;
    silent.body = Pattern(1000);
    // The server sends its headers and then no body bytes, so the transfer hangs with no progress.
    silent.stallAfter = 0;
    const Case cases[] = {
        { "headers, then nothing", silent, false },
        { "trickling", HttpFixtureServer::Trickle(100000, 10), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = {};
        server.setRoute(U("/long"), c.route);
        const QString target = folder + U("/long");
        bool timerRan = false;
        {
            TFileDownLoadThread download(true, server.url(U("/long")), target, recorder.Progress(),
                recorder.Complete(), recorder.Error());
            // A read time-out of ten minutes means the test can only finish in time if the
            // destructor's abort ends the transfer.
            download.setReadTimeoutMs(10 * 60 * 1000); // only the abort can end it in time
            download.Resume();
            // Waits on the main thread either for the first progress event or for the request to
            // reach the server, so destruction happens mid-transfer.
            ASSERT_TRUE(RunEventsUntil([&] {
                return c.blockedInAnEvent ? !recorder.outcome.progress.isEmpty()
                                          : server.count(U("/long")) > 0;
            }));
            if (c.blockedInAnEvent)
                QThread::msleep(1500); // the next piece's progress waits for this thread
            // Posted just before destruction, this timer fires only if the destructor runs the
            // event loop.
            QTimer::singleShot(0, qApp, [&timerRan] { timerRan = true; });
            // Cleared so that any progress event the destructor lets through would show up below.
            recorder.outcome.progress.clear();
        }
        EXPECT_FALSE(timerRan);
        EXPECT_TRUE(recorder.outcome.progress.isEmpty());
        EXPECT_EQ(recorder.outcome.completes, 0);
        EXPECT_TRUE(recorder.outcome.errors.isEmpty());
        // The body is written beside the target and renamed only on completion, so an abort must
        // not leave a target file behind.
        EXPECT_FALSE(QFile::exists(target));
        // Runs the posted timer now; otherwise it would fire later, after this iteration's
        // timerRan has gone out of scope.
        RunEventsUntil([&] { return timerRan; });
    }
}

TEST_F(FileDownloadTest, Terminate_whileNoDataComes_endsAtOnceWithAborted)
{
    HttpFixtureServer::Route route;
    route.body = Pattern(1000);
    route.stallAfter = 0;
    server.setRoute(U("/silent"), route);
    const QString target = folder + U("/silent");
    for (const bool ownThread : { false, true }) {
        SCOPED_TRACE(ownThread ? "on its own thread" : "on the main thread");
        recorder = {};
        server.clearRequests();
        WriteTestFile(target, "old contents");
        TFileDownLoadThread download(true, server.url(U("/silent")), target, recorder.Progress(),
            recorder.Complete(), recorder.Error());
        download.setReadTimeoutMs(10 * 60 * 1000);
        QTimer watch;
        watch.setInterval(20);
        // Every 20 ms the timer checks whether the request has arrived and then asks for
        // termination. That works only if the waiting code, the local loop of Execute or WaitFor,
        // keeps timers running.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (server.count(U("/silent")) > 0)
                download.Terminate();
        });
        watch.start();
        // The same silent route is run once on each thread model; in both, termination must end a
        // transfer that receives no data and still report on the main thread.
        if (ownThread) {
            download.Resume();
            download.WaitFor();
        } else {
            download.Execute();
        }
        EXPECT_EQ(recorder.outcome.completes, 0);
        EXPECT_EQ(recorder.outcome.errors, QList<qint32> { DownloadCode::Aborted });
        EXPECT_TRUE(recorder.outcome.allOnMainThread);
        EXPECT_EQ(ReadTestFile(target), QByteArray("old contents"));
    }
}

TEST_F(FileDownloadTest, Execute_programQuitsMeanwhile_endsAbortedAndKeepsTheOldFile)
{
    const HttpFixtureServer::Route trickle = HttpFixtureServer::Trickle(100000, 10);
    server.setRoute(U("/trickle"), trickle);
    const QString target = folder + U("/trickle");
    WriteTestFile(target, "old contents");
    TFileDownLoadThread download(
        true, server.url(U("/trickle")), target, recorder.Progress(), recorder.Complete(), recorder.Error());
    // The exit request arrives from the local loop of Execute; the download is expected to take it
    // as an abort.
    recorder.onProgress = [](TFileDownLoadThread*) { QCoreApplication::exit(0); };
    download.Execute();
    // The quit is for the program's own loop, which this test has none of.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();

    EXPECT_EQ(recorder.outcome.completes, 0);
    EXPECT_EQ(recorder.outcome.errors, QList<qint32> { DownloadCode::Aborted });
    EXPECT_EQ(ReadTestFile(target), QByteArray("old contents"));
}

TEST_F(FileDownloadTest, Download_intoMissingFolder_reportsErrorAndContactsNothing)
{
    server.setBody(U("/a.txt"), "a");
    // The folder inside the target path does not exist, so the temporary file beside the target
    // cannot be created.
    const Outcome outcome = Run(server.url(U("/a.txt")), folder + U("/no such folder/a.txt"));
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_EQ(outcome.errors[0], DownloadCode::CannotWrite);
    EXPECT_EQ(outcome.completes, 0);
    // An empty request list shows that the local file is checked before any connection is made.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(FileDownloadTest, Download_serverErrors_reportCodeAndWriteNothing)
{
    struct Case
    {
        const char* name;
        int status;
        qint32 code;
    } cases[] = {
        { "/missing", 404, DownloadCode::Failed },
        { "/broken", 500, DownloadCode::Failed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = {};
        // The case name is used both as the server path and as the target file name.
        server.setBody(U(c.name), "error page", c.status);
        const QString target = folder + U(c.name);
        const Outcome outcome = Run(server.url(U(c.name)), target);
        ASSERT_EQ(outcome.errors.size(), 1);
        EXPECT_EQ(outcome.errors[0], c.code);
        EXPECT_EQ(outcome.completes, 0);
        // No old file was written for this case, so the error page must not turn into a target
        // file.
        EXPECT_FALSE(QFile::exists(target));
    }
}

TEST_F(FileDownloadTest, Download_stalledServer_timesOut)
{
    HttpFixtureServer::Route route;
    route.body = Pattern(1000);
    // The server sends the first part of the body and then stops, so only the 300 ms read time-out
    // passed below can end the transfer.
    route.stallAfter = 10;
    server.setRoute(U("/stall"), route);
    const Outcome outcome = Run(server.url(U("/stall")), folder + U("/stall"), 300);
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_EQ(outcome.errors[0], DownloadCode::TimedOut);
    EXPECT_FALSE(QFile::exists(folder + U("/stall")));
}

TEST_F(FileDownloadTest, Download_drippingHost_endsAtTheTotalTimeOutThoughDataKeepsComing)
{
    // Six bytes, two a second: data comes well within the read time-out, so only the total
    // time-out can end the transfer before its last byte.
    server.setRoute(U("/drip"), HttpFixtureServer::Trickle(6, 2));
    struct Case
    {
        const char* name;
        int totalTimeoutMs;
        bool completes;
    };
    // The bounded case gives up after 300 ms, well before the roughly three seconds the six bytes
    // need; a total time-out of 0 means no limit, so that case completes.
    for (const Case c : { Case { "bounded", 300, false }, Case { "unbounded", 0, true } }) {
        SCOPED_TRACE(c.name);
        recorder.outcome = {};
        const QString target = folder + U("/drip-") + U(c.name);
        // A read time-out of 60 s never triggers between drips, so the total time-out alone
        // decides the outcome.
        const Outcome outcome = Run(server.url(U("/drip")), target, 60000, -1, c.totalTimeoutMs);
        EXPECT_EQ(outcome.completes, c.completes ? 1 : 0);
        EXPECT_EQ(outcome.errors, c.completes ? QList<qint32>() : QList<qint32> { DownloadCode::TimedOut });
        EXPECT_EQ(QFile::exists(target), c.completes);
    }
}

TEST_F(FileDownloadTest, Download_beyondCap_isRefusedWithOrWithoutAnnouncedLength)
{
    for (const bool announced : { true, false }) {
        SCOPED_TRACE(announced ? "announced" : "close-delimited");
        recorder = {};
        HttpFixtureServer::Route route;
        route.body = Pattern(5000);
        route.sendContentLength = announced;
        server.setRoute(U("/huge"), route);
        const QString target = folder + U("/huge");
        // The 5000-byte body exceeds the 4096-byte cap. With Content-Length the refusal can come
        // from the header; without it, the download must count the bytes as they arrive.
        const Outcome outcome = Run(server.url(U("/huge")), target, 2000, 4096);
        ASSERT_EQ(outcome.errors.size(), 1);
        EXPECT_EQ(outcome.errors[0], DownloadCode::TooLarge);
        EXPECT_FALSE(QFile::exists(target));
    }
}

TEST_F(FileDownloadTest, Download_withoutLength_reportsUnknownMaximumAsZero)
{
    HttpFixtureServer::Route route;
    route.body = Pattern(3000);
    route.sendContentLength = false;
    route.pieces = 3;
    route.pieceDelayMs = 150;
    server.setRoute(U("/open"), route);
    const QString target = folder + U("/open");
    const Outcome outcome = Run(server.url(U("/open")), target);
    EXPECT_EQ(outcome.completes, 1);
    ASSERT_FALSE(outcome.progress.isEmpty());
    // No Content-Length was sent, so the expected size is unknown and is reported as max 0.
    EXPECT_EQ(outcome.progress.first().second, 0);
    EXPECT_EQ(ReadTestFile(target), route.body);
}

TEST_F(FileDownloadTest, Download_redirect_isFollowed)
{
    HttpFixtureServer::Route redirect;
    redirect.status = 302;
    // A 302 whose Location points at /real on the same server; the target, named after /moved,
    // must receive the body of /real.
    redirect.extraHeaders = "Location: " + server.url(U("/real")).toEncoded() + "\r\n";
    server.setRoute(U("/moved"), redirect);
    server.setBody(U("/real"), "real body");
    const QString target = folder + U("/moved");
    const Outcome outcome = Run(server.url(U("/moved")), target);
    EXPECT_EQ(outcome.completes, 1);
    EXPECT_EQ(ReadTestFile(target), QByteArray("real body"));
}

TEST_F(FileDownloadTest, Download_addressesOtherThanWeb_areRefusedUnread)
{
    // A local file, an ftp address, text that is not an address, and an empty string; none is http
    // or https, so each must fail with InvalidUrl and leave no target file.
    const char* addresses[] = { "file:///etc/passwd", "ftp://127.0.0.1/x", "not an address", "" };
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        recorder = {};
        const QString target = folder + U("/other");
        TFileDownLoadThread download(
            true, U(address), target, recorder.Progress(), recorder.Complete(), recorder.Error());
        download.Execute();
        ASSERT_EQ(recorder.outcome.errors.size(), 1);
        EXPECT_EQ(recorder.outcome.errors[0], DownloadCode::InvalidUrl);
        EXPECT_FALSE(QFile::exists(target));
    }
}

TEST_F(FileDownloadTest, Download_nobodyListening_cannotConnect)
{
    // The probe binds a free local port and then closes it, so the port is expected to have no
    // listener and the connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const Outcome outcome
        = Run(QUrl(U("http://127.0.0.1:") + QString::number(port) + U("/x")), folder + U("/refused"));
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_EQ(outcome.errors[0], DownloadCode::CannotConnect);
}

TEST_F(FileDownloadTest, Failures_sayWhatFailedAndKeepTheOldFile)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // The same closed-port trick, kept as a base address so that a redirect can point at a port
    // with no listener.
    const QByteArray closedPort = U("http://127.0.0.1:").toLatin1() + QByteArray::number(probe.serverPort());
    probe.close();
    const struct
    {
        const char* name;
        std::function<HttpFixtureServer::Route()> answer;
        qint32 code;
        QString text;
    } cases[] = {
        { "cut short",
            [] {
                HttpFixtureServer::Route r;
                r.body = Pattern(300);
                r.sendContentLength = false;
                // The header, added by hand, announces 9000 bytes while only 300 are sent before
                // the connection closes, so the transfer is cut short and the text must name both
                // counts.
                r.extraHeaders = "Content-Length: 9000\r\n";
                return r;
            },
            DownloadCode::Failed, U("下载中途被切断：收到 300 字节，应有 9000 字节") },
        { "refused",
            [closedPort] {
                HttpFixtureServer::Route r;
                r.status = 302;
                // The refusal comes from the redirect target rather than from the first server, so
                // it also checks that errors after a redirect are reported with their own text.
                r.extraHeaders = "Location: " + closedPort + "/file\r\n";
                return r;
            },
            DownloadCode::CannotConnect, U("服务器 127.0.0.1 拒绝连接") },
        { "closed without an answer",
            [] {
                HttpFixtureServer::Route r;
                // The server closes the connection without sending any response.
                r.drop = true;
                return r;
            },
            DownloadCode::CannotConnect, U("服务器 127.0.0.1 没有回答就断开了连接") },
        { "no answer",
            [] {
                HttpFixtureServer::Route r;
                r.body = Pattern(100); // announced, never sent
                // The headers announce 100 bytes but none follow, so the 600 ms read time-out
                // passed to Run ends the transfer.
                r.stallAfter = 0;
                return r;
            },
            DownloadCode::TimedOut, U("服务器 127.0.0.1 在1秒内没有回应") },
        { "missing",
            [] {
                HttpFixtureServer::Route r;
                r.status = 404;
                return r;
            },
            DownloadCode::Failed, U("服务器回答错误 404") },
    };
    const QString target = folder + U("/kept");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = {};
        WriteTestFile(target, "old");
        server.setRoute(U("/file"), c.answer());
        // Every case rewrites "old" into the same target first, so the final check shows that this
        // particular failure left the previous file alone.
        const Outcome outcome = Run(server.url(U("/file")), target, 600);
        EXPECT_EQ(outcome.errors, QList<qint32> { c.code });
        EXPECT_EQ(outcome.errorTexts, QStringList { c.text });
        EXPECT_EQ(outcome.completes, 0);
        EXPECT_EQ(ReadTestFile(target), QByteArray("old"));
    }
    // A code given without an error text still has a user message, and success has none.
    EXPECT_FALSE(DownloadCodeText(DownloadCode::CannotWrite).isEmpty());
    EXPECT_TRUE(DownloadCodeText(DownloadCode::Ok).isEmpty());
}
} // namespace
