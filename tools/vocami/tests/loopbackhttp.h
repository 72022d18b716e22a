#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QThread>

class QTcpSocket;

// A dictionary site on 127.0.0.1 for the tests: answers every GET with a page far larger than any
// window, so scrolling has room, and records each request target (path and query as sent).
// With dropConnections set it closes each connection without answering, as a dead site would.
class LoopbackDictionary : public QObject
{
    Q_OBJECT
public:
    LoopbackDictionary();

    bool isListening() const { return m_server.isListening(); }
    // "127.0.0.1:<port>", what a host setting holds.
    QString hostSetting() const;

    const QList<QByteArray>& targets() const { return m_targets; }
    void setDropConnections(bool drop) { m_drop = drop; }

    // Runs the event loop until count requests have come or timeoutMs has passed.
    bool waitForTargets(int count, int timeoutMs = 30000);

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QList<QByteArray> m_targets;
    bool m_drop = false;
};

// Runs the event loop until done() holds or timeoutMs has passed; returns done().
template <typename Done> bool SpinUntil(Done done, int timeoutMs = 30000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}
