/*
 * Runs a loopback HTTP server for tests. accept wires each new socket to readRequest, which
 * gathers bytes per socket in m_pending until the head and any Content-Length body are complete,
 * records the request, then picks a route: an exact target match first, then the handler, else a
 * 404. respond writes the status line, headers and body. A route can cut the connection, delay the
 * whole answer, stop part way through the body, or spread the body over timed pieces that are
 * counted in m_delayedPieces. FormFields parses a multipart body for formField and formFieldNames.
 */
#include "httpfixture.h"

#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

// The most a request head may take before the connection is cut.
constexpr qsizetype kMaxHead = 64 * 1024;

// Only the status line's text depends on this. Any code not listed gets the generic phrase, so a
// 403 goes out as "HTTP/1.1 403 Status".
QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}
} // namespace

HttpFixtureServer::HttpFixtureServer()
    : m_server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port, which port() reads back. If listen fails,
    // listening() reports false.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &HttpFixtureServer::accept);
}

HttpFixtureServer::~HttpFixtureServer() = default;

bool HttpFixtureServer::listening() const
{
    return m_server->isListening();
}

quint16 HttpFixtureServer::port() const
{
    return m_server->serverPort();
}

QString HttpFixtureServer::baseAddress() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(port());
}

QUrl HttpFixtureServer::url(const QString& path) const
{
    return QUrl(baseAddress() + path);
}

void HttpFixtureServer::setRoute(const QString& path, const Route& route)
{
    m_routes.insert(path, route);
}

void HttpFixtureServer::setBody(const QString& path, const QByteArray& body, int status)
{
    Route route;
    route.status = status;
    route.body = body;
    setRoute(path, route);
}

void HttpFixtureServer::removeRoute(const QString& path)
{
    m_routes.remove(path);
}

void HttpFixtureServer::accept()
{
    // Drains every queued connection in one signal, since several can queue before it fires.
    // Parenting a socket to the server ties its lifetime to the server. A socket that closes
    // mid-request drops its partial buffer from m_pending.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void HttpFixtureServer::readRequest(QTcpSocket* socket)
{
    // operator[] creates an empty buffer the first time a socket sends data, so partial reads
    // accumulate across readyRead signals.
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        // A head that never ends is bounded: past 64 KiB without the blank line, the connection is
        // aborted rather than buffered forever.
        if (buffer.size() > kMaxHead) {
            m_pending.remove(socket);
            socket->abort();
        }
        return;
    }
    Request request;
    const QByteArray head = buffer.left(headEnd);
    const qsizetype lineEnd = head.indexOf("\r\n");
    // The request line is split on spaces, so "GET /a?b HTTP/1.1" gives method GET and target
    // "/a?b". Missing parts come back empty from value().
    const QList<QByteArray> parts = head.left(lineEnd < 0 ? head.size() : lineEnd).split(' ');
    request.method = parts.value(0);
    request.target = parts.value(1);
    const qsizetype query = request.target.indexOf('?');
    request.path = QString::fromLatin1(query < 0 ? request.target : request.target.left(query));
    request.headers = lineEnd < 0 ? QByteArray() : head.mid(lineEnd + 2);
    qsizetype length = 0;
    // The header name is matched case-insensitively, and mid(15) skips the 15 characters of
    // "content-length:". Splitting on '\n' leaves a trailing '\r', which trimmed removes. Without
    // the header the body length stays 0.
    for (const QByteArray& line : request.headers.split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    // Example: the head ends at 40 and Content-Length is 10, so the request is complete once 54
    // bytes are buffered. With fewer, the next readyRead resumes with the same buffer.
    if (buffer.size() < headEnd + 4 + length)
        return; // the body is still coming
    request.body = buffer.mid(headEnd + 4, length);
    m_pending.remove(socket);
    // The socket's connections to this server are dropped, so later readyRead or disconnected
    // signals no longer reach readRequest or m_pending. From here the socket deletes itself when
    // it closes.
    socket->disconnect(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    const QString target = QString::fromLatin1(request.target);
    m_requests.append(target);
    m_received.append(request);
    Route route;
    route.status = 404;
    route.body = "not found";
    // Routes are looked up by the full target including the query, while count() matches the path
    // without it.
    const auto found = m_routes.constFind(target);
    if (found != m_routes.constEnd())
        route = found.value();
    else if (m_handler)
        route = m_handler(request);
    if (route.drop) {
        socket->abort();
        return;
    }
    if (route.delayMs <= 0) {
        respond(socket, route);
        return;
    }
    // A delayed answer holds a QPointer because the client may close, and the socket delete
    // itself, before the timer fires.
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(route.delayMs, this, [this, guard, route] {
        if (guard)
            respond(guard, route);
    });
}

int HttpFixtureServer::count(const QString& path) const
{
    int n = 0;
    for (const Request& request : m_received)
        n += request.path == path ? 1 : 0;
    return n;
}

namespace {

// Each part lies between successive boundary markers. start skips the marker and its CRLF, and the
// part ends two bytes before the next marker, which drops the CRLF in front of it. The name is the
// text after name=" up to the next quote, and the value is everything after the part's blank line.
// The closing marker has no marker after it, so the loop ends there. Headers without a boundary
// yield an empty list.
QList<QPair<QByteArray, QByteArray>> FormFields(const HttpFixtureServer::Request& request)
{
    QList<QPair<QByteArray, QByteArray>> fields;
    const QRegularExpression boundaryPattern(QStringLiteral("boundary=\"?([^\";\\r\\n]+)"));
    const auto match = boundaryPattern.match(QString::fromLatin1(request.headers));
    if (!match.hasMatch())
        return fields;
    const QByteArray boundary = "--" + match.captured(1).toLatin1();
    qsizetype at = request.body.indexOf(boundary);
    while (at >= 0) {
        const qsizetype start = at + boundary.size() + 2;
        const qsizetype next = request.body.indexOf(boundary, start);
        if (next < 0)
            break;
        const QByteArray part = request.body.mid(start, next - start - 2);
        const qsizetype split = part.indexOf("\r\n\r\n");
        const QByteArray head = part.left(split);
        const qsizetype nameAt = head.indexOf("name=\"");
        const qsizetype nameEnd = head.indexOf('"', nameAt + 6);
        fields.append({ head.mid(nameAt + 6, nameEnd - nameAt - 6), part.mid(split + 4) });
        at = next;
    }
    return fields;
}

} // namespace

QByteArray HttpFixtureServer::formField(const Request& request, const QByteArray& name)
{
    for (const auto& field : FormFields(request))
        if (field.first == name)
            return field.second;
    return QByteArray();
}

QList<QByteArray> HttpFixtureServer::formFieldNames(const Request& request)
{
    QList<QByteArray> names;
    for (const auto& field : FormFields(request))
        names.append(field.first);
    return names;
}

HttpFixtureServer::Route HttpFixtureServer::Trickle(qint64 bodyBytes, int bytesPerSecond)
{
    Route route;
    route.body = QByteArray(bodyBytes, 'x');
    // Pieces go out one second apart, so 6 bytes at 2 per second gives 3 pieces. A rate of 0
    // counts as 1, and a rate above the size still gives one piece.
    route.pieces = int(qMax<qint64>(1, bodyBytes / qMax(1, bytesPerSecond)));
    route.pieceDelayMs = 1000;
    return route;
}

void HttpFixtureServer::respond(QTcpSocket* socket, const Route& route)
{
    QByteArray head
        = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + ReasonPhrase(route.status) + "\r\n";
    head += "Connection: close\r\n";
    // A route's own type wins, then the server default. If both are empty, no Content-Type line is
    // sent.
    const QByteArray type = route.contentType.isEmpty() ? m_defaultContentType : route.contentType;
    if (!type.isEmpty())
        head += "Content-Type: " + type + "\r\n";
    // With sendContentLength off, extraHeaders can announce a different length than the body
    // actually sent.
    if (route.sendContentLength)
        head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    head += route.extraHeaders;
    head += "\r\n";
    socket->write(head);

    QByteArray body = route.body;
    // stallAfter 0 sends the head only. The socket is never closed here, so the client has to time
    // out.
    if (route.stallAfter >= 0) {
        socket->write(body.left(route.stallAfter));
        socket->flush();
        return; // left open and silent until the client gives up
    }
    const int pieces = qMax(1, route.pieces);
    if (pieces == 1 || route.pieceDelayMs <= 0) {
        socket->write(body);
        socket->disconnectFromHost();
        return;
    }
    // Rounds up so the pieces cover the whole body: 400 bytes in 200 pieces gives 2 bytes each,
    // and 7 bytes in 3 pieces gives 3, 3 and 1. The first piece goes out only after one full
    // pieceDelayMs.
    const qsizetype pieceSize = (body.size() + pieces - 1) / pieces;
    // The offset is shared through a pointer, so each timer firing advances the same counter even
    // though the lambda captures it by value. The timer is a child of the socket and dies with it.
    auto offset = std::make_shared<qsizetype>(0);
    auto timer = new QTimer(socket);
    QPointer<QTcpSocket> guard(socket);
    connect(timer, &QTimer::timeout, socket, [this, guard, timer, body, pieceSize, offset] {
        if (!guard)
            return;
        guard->write(body.mid(*offset, pieceSize));
        ++m_delayedPieces;
        *offset += pieceSize;
        if (*offset >= body.size()) {
            timer->stop();
            guard->disconnectFromHost();
        }
    });
    timer->start(route.pieceDelayMs);
}
