#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests: requests (GET, or POST with a Content-Length
// body) are answered from a table of routes keyed by the target as sent, else by the handler, one
// response per connection, then the connection is closed. Without either: 404.
class HttpFixtureServer : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // as sent, with the query
        QString path; // the target without the query
        QByteArray headers; // the raw header lines
        QByteArray body;
    };
    struct Route
    {
        int status = 200;
        QByteArray body;
        QByteArray extraHeaders; // complete "Name: value\r\n" lines
        bool sendContentLength = true;
        // The body goes out in this many pieces, pieceDelayMs apart (progress reports between them).
        int pieces = 1;
        int pieceDelayMs = 0;
        // Send only this many body bytes, then keep the connection open and silent (-1: all).
        qint64 stallAfter = -1;
        QByteArray contentType; // empty: the server's default, if any
        int delayMs = 0; // the whole answer waits this long
        bool drop = false; // the connection is cut without an answer, as a dead site does
    };
    using Handler = std::function<Route(const Request&)>;

    // A host that barely answers: the headers at once (announcing bodyBytes), then bytesPerSecond
    // bytes of body each second.
    static Route Trickle(qint64 bodyBytes, int bytesPerSecond);

    HttpFixtureServer();
    ~HttpFixtureServer() override;

    bool listening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseAddress() const;
    QUrl url(const QString& path) const;

    void setRoute(const QString& path, const Route& route);
    void setBody(const QString& path, const QByteArray& body, int status = 200);
    void removeRoute(const QString& path);
    // Answers the requests that no route names.
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // The Content-Type of every answer whose route names none; empty: no such header.
    void setDefaultContentType(const QByteArray& type) { m_defaultContentType = type; }

    // The targets of the requests received, in order.
    QStringList requests() const { return m_requests; }
    void clearRequests()
    {
        m_requests.clear();
        m_received.clear();
    }
    // The requests received, whole, in order; and how many asked for path (without a query).
    const QList<Request>& received() const { return m_received; }
    int count(const QString& path) const;
    // How many pieces of bodies sent in pieces (see Route::pieces) have gone out so far.
    int delayedPiecesSent() const { return m_delayedPieces; }

    // The value of one field of a multipart form body, and the field names in order.
    static QByteArray formField(const Request& request, const QByteArray& name);
    static QList<QByteArray> formFieldNames(const Request& request);

private:
    void accept();
    void readRequest(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const Route& route);

    QTcpServer* m_server;
    QHash<QString, Route> m_routes;
    Handler m_handler;
    QByteArray m_defaultContentType;
    QStringList m_requests;
    QList<Request> m_received;
    QHash<QTcpSocket*, QByteArray> m_pending;
    int m_delayedPieces = 0;
};
