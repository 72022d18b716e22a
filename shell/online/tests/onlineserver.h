#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

// A loopback HTTP/1.1 server for the online tests: GET and POST with a Content-Length body,
// answered by a handler, one response per connection. Every request is logged.
class OnlineTestServer : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QString path; // without the query
        QByteArray headers; // raw header lines
        QByteArray body;
    };
    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/html; charset=gbk";
        QByteArray extraHeaders; // complete "Name: value\r\n" lines
        bool sendContentLength = true;
        int delayMs = 0;
    };
    using Handler = std::function<Response(const Request&)>;

    OnlineTestServer();
    ~OnlineTestServer() override;

    QString baseAddress() const; // "http://127.0.0.1:<port>"
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    const QList<Request>& requests() const { return m_requests; }
    int count(const QString& path) const;

    // The value of one multipart form field of a request body, and the field names in order.
    static QByteArray formField(const Request& request, const QByteArray& name);
    static QList<QByteArray> formFieldNames(const Request& request);

private:
    void readRequest(QTcpSocket* socket);

    QTcpServer* m_server;
    Handler m_handler;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

// Runs the event loop until done() holds or timeoutMs passed; true when it held.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000);
