#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>

class QTcpSocket;
class QTimer;
class TFileDownLoadThread;

// Fetches one http or https page in the background through the download component and hands its
// bytes to done on the creating thread; every failure (no route, HTTP error, time-out, a body
// over maxBytes) hands over an empty text. The object deletes itself after done has run; deleting
// it earlier (with its parent) stops the transfer and never calls done.
class TGetWebPageThread : public QObject
{
public:
    using Done = std::function<void(const QByteArray& text)>;

    TGetWebPageThread(const QUrl& url, Done done, QObject* parent = nullptr, int readTimeoutMs = 30000,
        qint64 maxBytes = 256 * 1024);
    ~TGetWebPageThread() override;

private:
    void finish(bool ok);

    Done m_done;
    QTemporaryDir m_folder;
    QString m_file;
    qint64 m_maxBytes;
    bool m_closing = false;
    std::unique_ptr<TFileDownLoadThread> m_download;
};

// Sends one click report line over a fresh TCP connection and forgets it: connect, write, close,
// nothing read back, no retry. Gives up after timeoutMs. At most kMaxRunning reports are under
// way at once; further ones are dropped. Deletes itself when done.
class TClickWebThread : public QObject
{
public:
    static constexpr int kMaxRunning = 4;

    // False when nothing was sent (no host, too many under way).
    static bool Send(const QString& host, quint16 port, const QByteArray& line, QObject* parent = nullptr,
        int timeoutMs = 5000);
    static int Running();

    ~TClickWebThread() override;

private:
    TClickWebThread(const QByteArray& line, QObject* parent, int timeoutMs);
    void end();

    QByteArray m_line;
    QTcpSocket* m_socket;
    QTimer* m_timer;
    bool m_ended = false;
};
