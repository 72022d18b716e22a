#include "loopbackhttp.h"

#include <QTcpSocket>

namespace {

// The most a request head may take before the connection is dropped.
constexpr qsizetype kMaxHead = 64 * 1024;

QByteArray TallPage()
{
    return QByteArrayLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                             "<body style=\"margin:0\"><div style=\"width:4000px;height:4000px\">"
                             "dictionary</div></body></html>");
}

} // namespace

LoopbackDictionary::LoopbackDictionary()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
    // Port 0 lets the system pick a free port, which hostSetting reads back. A failed listen shows
    // only through isListening.
    m_server.listen(QHostAddress::LocalHost, 0);
}

QString LoopbackDictionary::hostSetting() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
}

bool LoopbackDictionary::waitForTargets(int count, int timeoutMs)
{
    return SpinUntil([&] { return m_targets.size() >= count; }, timeoutMs);
}

void LoopbackDictionary::serve(QTcpSocket* socket)
{
    // The socket deletes itself after disconnecting, and its destroyed signal frees the head
    // buffer, so the buffer goes with the connection.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto* head = new QByteArray;
    connect(socket, &QObject::destroyed, socket, [head] { delete head; });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, head] {
        *head += socket->readAll();
        // Checked before any parsing, so a client that never ends its head cannot grow the buffer
        // much past kMaxHead.
        if (head->size() > kMaxHead) {
            socket->abort();
            return;
        }
        // One request per connection; a keep-alive client opens another for the next one.
        while (head->contains("\r\n\r\n")) {
            const qsizetype end = head->indexOf("\r\n\r\n") + 4;
            const QByteArray request = head->left(end);
            head->remove(0, end);
            // A request line such as "GET /path HTTP/1.1" splits on spaces into three parts; any
            // other count aborts the connection.
            const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
            if (line.size() != 3) {
                socket->abort();
                return;
            }
            // Favicon requests are the browser's own, not the dictionary's.
            const bool favicon = line[1] == "/favicon.ico";
            if (!favicon)
                m_targets.append(line[1]);
            // The target is logged before the drop, so targets also records what a dead site was
            // asked.
            if (m_drop) {
                socket->abort();
                return;
            }
            const QByteArray body = favicon ? QByteArray() : TallPage();
            const QByteArray status = favicon ? "404 Not Found" : "200 OK";
            socket->write("HTTP/1.1 " + status
                + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
            return;
        }
    });
}
