#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests: GET requests are answered from a table of
// routes, one response per connection, then the connection is closed. Unknown paths get 404.
class HttpFixtureServer : public QObject
{
public:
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
    };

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

    // The paths of the requests received, in order.
    QStringList requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

private:
    void accept();
    void readRequest(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const Route& route);

    QTcpServer* m_server;
    QHash<QString, Route> m_routes;
    QStringList m_requests;
    QHash<QTcpSocket*, QByteArray> m_pending;
};
