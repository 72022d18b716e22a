/*
 * Tests the web page fetch and the click-report sender against local servers. Fetch turns
 * TGetWebPageThread's callback into an optional while running the event loop, so a test can tell
 * "called with empty text" apart from "never called". ReportServer stores each connection's bytes
 * once the connection closes, so the ClickWeb tests can compare the exact line sent. Each ClickWeb
 * test also waits for Running() to reach zero, so no sender carries over into the next test.
 */
#include "webfetch.h"

#include "httpfixture.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Runs events in rounds of up to 20 ms until the condition holds or ms elapse. It checks the
// condition once more at the end, so a timeout returns false.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

std::optional<QByteArray> Fetch(const QUrl& url, int timeoutMs = 30000, qint64 maxBytes = 256 * 1024)
{
    std::optional<QByteArray> result;
    // The fetch object is not kept. The test relies on it deleting itself after the callback, and
    // the extra processEvents below lets that deferred delete run.
    new TGetWebPageThread(
        url, [&result](const QByteArray& text) { result = text; }, nullptr, timeoutMs, maxBytes);
    WaitUntil([&] { return result.has_value(); });
    QCoreApplication::processEvents(); // the deferred delete
    return result;
}

// Accepts connections and keeps what each one sent until it closed.
class ReportServer : public QObject
{
public:
    ReportServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can cover several pending sockets, so all of them are taken
            // here.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(
                    socket, &QTcpSocket::readyRead, this, [this, socket] { m_buffer += socket->readAll(); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    // Bytes that arrive together with the close are read here, before the buffer
                    // is stored as one entry.
                    m_buffer += socket->readAll();
                    m_lines.append(m_buffer);
                    m_buffer.clear();
                    socket->deleteLater();
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QList<QByteArray> lines() const { return m_lines; }

private:
    QTcpServer m_server;
    QByteArray m_buffer;
    QList<QByteArray> m_lines;
};

} // namespace

TEST(GetWebPage, Success_handsOverTheBody)
{
    HttpFixtureServer server;
    server.setBody(QStringLiteral("/list.xml"), "<r/>");
    const auto text = Fetch(server.url(QStringLiteral("/list.xml")));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "<r/>");
}

TEST(GetWebPage, Failures_handOverAnEmptyText)
{
    HttpFixtureServer server;
    server.setBody(QStringLiteral("/big"), QByteArray(2000, 'x'));
    HttpFixtureServer::Route stall;
    stall.body = "abcdef";
    stall.stallAfter = 2;
    server.setRoute(QStringLiteral("/stall"), stall);
    server.setBody(QStringLiteral("/error"), "oops", 500);
    // Five cases are tried: a missing path, status 500, a 2000-byte body over the 1000-byte limit,
    // a route that stalls after 2 bytes past the 300 ms timeout, and a file: address. Each must
    // still call back, and with empty text.
    const struct
    {
        QUrl url;
        qint64 maxBytes;
    } cases[] = {
        { server.url(QStringLiteral("/missing")), 1000 },
        { server.url(QStringLiteral("/error")), 1000 },
        { server.url(QStringLiteral("/big")), 1000 },
        { server.url(QStringLiteral("/stall")), 1000 },
        { QUrl(QStringLiteral("file:///etc/hostname")), 1000 },
    };
    for (const auto& c : cases) {
        const auto text = Fetch(c.url, 300, c.maxBytes);
        ASSERT_TRUE(text.has_value()) << c.url.toString().toStdString();
        EXPECT_TRUE(text->isEmpty()) << c.url.toString().toStdString();
    }
}

TEST(GetWebPage, DeletedEarly_neverCallsBack)
{
    HttpFixtureServer server;
    HttpFixtureServer::Route stall;
    stall.body = "abcdef";
    stall.stallAfter = 1;
    server.setRoute(QStringLiteral("/stall"), stall);
    bool called = false;
    auto* fetch = new TGetWebPageThread(
        server.url(QStringLiteral("/stall")), [&called](const QByteArray&) { called = true; }, nullptr, 300);
    WaitUntil([&] { return !server.requests().isEmpty(); });
    delete fetch;
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST(ClickWeb, SendsTheLineAndCloses)
{
    ReportServer server;
    ASSERT_TRUE(
        TClickWebThread::Send(QStringLiteral("127.0.0.1"), server.port(), "2" + Gbk("书城") + "\r\n"));
    // The test waits both for the line to arrive and for no sender to remain running.
    ASSERT_TRUE(WaitUntil([&] { return !server.lines().isEmpty() && TClickWebThread::Running() == 0; }));
    EXPECT_EQ(server.lines().first(), "2" + Gbk("书城") + "\r\n");
}

TEST(ClickWeb, ClosedPort_endsQuietly)
{
    // The port comes from a server that listened and was then destroyed, so nothing answers on it.
    // Send still accepts the report, and the sender must end on its own.
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    ASSERT_TRUE(TClickWebThread::Send(QStringLiteral("127.0.0.1"), port, "0x\r\n"));
    EXPECT_TRUE(WaitUntil([] { return TClickWebThread::Running() == 0; }));
}

TEST(ClickWeb, NoHostOrTooManyUnderWay_sendsNothing)
{
    EXPECT_FALSE(TClickWebThread::Send(QString(), 6466, "0\r\n"));
    QTcpServer silent; // the reports are under way until the event loop lets them connect
    silent.listen(QHostAddress::LocalHost, 0);
    // While kMaxRunning reports are still under way, one more Send is refused. They stay under way
    // because the event loop has not run between the calls.
    for (int i = 0; i < TClickWebThread::kMaxRunning; ++i)
        EXPECT_TRUE(
            TClickWebThread::Send(QStringLiteral("127.0.0.1"), silent.serverPort(), "0\r\n", nullptr, 2000));
    EXPECT_FALSE(TClickWebThread::Send(QStringLiteral("127.0.0.1"), silent.serverPort(), "0\r\n"));
    EXPECT_TRUE(WaitUntil([] { return TClickWebThread::Running() == 0; }));
}
