#include "httpfixture.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {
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
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
    m_pending.remove(socket);
    socket->disconnect(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    const QList<QByteArray> parts = requestLine.split(' ');
    const QString path = parts.size() >= 2 ? QString::fromLatin1(parts[1]) : QString();
    m_requests.append(path);
    Route route;
    route.status = 404;
    route.body = "not found";
    const auto found = m_routes.constFind(path);
    if (found != m_routes.constEnd())
        route = found.value();
    respond(socket, route);
}

void HttpFixtureServer::respond(QTcpSocket* socket, const Route& route)
{
    QByteArray head
        = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + ReasonPhrase(route.status) + "\r\n";
    head += "Connection: close\r\n";
    if (route.sendContentLength)
        head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    head += route.extraHeaders;
    head += "\r\n";
    socket->write(head);

    QByteArray body = route.body;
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
    const qsizetype pieceSize = (body.size() + pieces - 1) / pieces;
    auto offset = std::make_shared<qsizetype>(0);
    auto timer = new QTimer(socket);
    QPointer<QTcpSocket> guard(socket);
    connect(timer, &QTimer::timeout, socket, [guard, timer, body, pieceSize, offset] {
        if (!guard)
            return;
        guard->write(body.mid(*offset, pieceSize));
        *offset += pieceSize;
        if (*offset >= body.size()) {
            timer->stop();
            guard->disconnectFromHost();
        }
    });
    timer->start(route.pieceDelayMs);
}
