/*
 * Runs a loopback HTTP server for tests on a port the system picks. Each accepted socket collects
 * bytes in m_pending until the header's blank line and the Content-Length body have arrived. The
 * request is then logged in m_requests and answered by the handler, or with 404 when none is set.
 * The answer always closes the connection, optionally after delayMs, and a QPointer guard skips
 * the write when the socket has already gone. The static form helpers parse multipart bodies, and
 * WaitFor spins the event loop for tests.
 */
#include "onlineserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

OnlineTestServer::OnlineTestServer()
    : m_server(new QTcpServer(this))
{
    // Port 0 lets the system choose a free port; baseAddress reads it back through serverPort.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            // Parenting the socket to the server ties its lifetime to the server's if it never
            // disconnects.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
            // On disconnect, any half-read request is dropped with the socket's buffer, and the
            // socket is freed later rather than inside its own signal.
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_pending.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

OnlineTestServer::~OnlineTestServer() = default;

QString OnlineTestServer::baseAddress() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort());
}

int OnlineTestServer::count(const QString& path) const
{
    int n = 0;
    for (const Request& r : m_requests)
        n += r.path == path ? 1 : 0;
    return n;
}

void OnlineTestServer::readRequest(QTcpSocket* socket)
{
    // operator[] creates an empty buffer on a socket's first read, and later readyRead calls keep
    // appending until the request is complete.
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    Request request;
    const QByteArray head = buffer.left(headerEnd);
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    const QByteArray target = first.value(1);
    // The path is the request target up to the first '?', so "/book/index_1.html?q=1" is logged as
    // "/book/index_1.html".
    request.path
        = QString::fromLatin1(target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')));
    // The split is on '\n' only, so size()+1 skips the request line together with its line feed,
    // leaving the raw header lines.
    request.headers = head.mid(lines.value(0).size() + 1);
    qsizetype length = 0;
    for (const QByteArray& line : lines)
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    // The +4 skips the blank line after the headers; without a Content-Length the body length is 0
    // and the request is complete at once.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    m_pending.remove(socket);
    m_requests.append(request);
    Response missing;
    missing.status = 404;
    const Response response = m_handler ? m_handler(request) : missing;
    // Connection: close is always sent, so each connection serves one request.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\nConnection: close\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    if (response.sendContentLength)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    // extraHeaders must end in "\r\n" itself, since the blank line ending the header follows right
    // after.
    out += response.extraHeaders + "\r\n" + response.body;
    // The socket may disconnect and be deleted before a delayed send, so the guard turns send into
    // a no-op then.
    QPointer<QTcpSocket> guard(socket);
    auto send = [guard, out] {
        if (!guard)
            return;
        guard->write(out);
        guard->disconnectFromHost();
    };
    // Using the server as the timer's context drops a pending delayed answer when the server is
    // destroyed.
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, this, send);
    else
        send();
}

namespace {

// Returns the multipart fields in body order as name and value pairs; with no boundary in the
// headers it returns none.
QList<QPair<QByteArray, QByteArray>> FormFields(const OnlineTestServer::Request& request)
{
    QList<QPair<QByteArray, QByteArray>> fields;
    // The boundary value may be quoted and stops at a quote, a semicolon or a line end.
    const QRegularExpression boundaryPattern(QStringLiteral("boundary=\"?([^\";\\r\\n]+)"));
    const auto match = boundaryPattern.match(QString::fromLatin1(request.headers));
    if (!match.hasMatch())
        return fields;
    const QByteArray boundary = "--" + match.captured(1).toLatin1();
    qsizetype at = request.body.indexOf(boundary);
    while (at >= 0) {
        // A part starts after its delimiter line, that is the boundary plus its CRLF.
        const qsizetype start = at + boundary.size() + 2;
        const qsizetype next = request.body.indexOf(boundary, start);
        // The closing "--boundary--" delimiter has no later boundary, so the loop ends there
        // without adding a part.
        if (next < 0)
            break;
        // The -2 drops the CRLF that precedes the next delimiter, leaving just the part's own
        // bytes.
        const QByteArray part = request.body.mid(start, next - start - 2);
        const qsizetype split = part.indexOf("\r\n\r\n");
        const QByteArray head = part.left(split);
        const qsizetype nameAt = head.indexOf("name=\"");
        const qsizetype nameEnd = head.indexOf('"', nameAt + 6);
        // The name runs from after name=" to the next quote, so a head with name="title" gives
        // "title". The value is everything after the part's blank line.
        fields.append({ head.mid(nameAt + 6, nameEnd - nameAt - 6), part.mid(split + 4) });
        at = next;
    }
    return fields;
}

} // namespace

// The first field with that name wins; a missing name gives an empty array.
QByteArray OnlineTestServer::formField(const Request& request, const QByteArray& name)
{
    for (const auto& field : FormFields(request))
        if (field.first == name)
            return field.second;
    return QByteArray();
}

// Names come in body order, and a repeated name appears once per field.
QList<QByteArray> OnlineTestServer::formFieldNames(const Request& request)
{
    QList<QByteArray> names;
    for (const auto& field : FormFields(request))
        names.append(field.first);
    return names;
}

// Checks done() before each round, so a condition that already holds returns true without running
// any events.
bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents does not carry out deleteLater requests by itself, so they are sent here
        // to let sockets actually be freed while waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A short sleep keeps the loop from spinning flat out between rounds.
        QThread::msleep(1);
    }
    return true;
}
