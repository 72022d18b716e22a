/*
 * Implements the two network helpers. TGetWebPageThread downloads into a file in its own temporary
 * folder; the download's success or failure callback queues finish onto this object's thread,
 * which reads the file, hands the bytes to done and deletes the object. TClickWebThread keeps live
 * reports in a file-wide counter, writes its line once connected, and ends on disconnect, error or
 * time-out, whichever comes first.
 */
#include "webfetch.h"

#include "filedownload.h"

#include <QFile>
#include <QTcpSocket>
#include <QTimer>

TGetWebPageThread::TGetWebPageThread(
    const QUrl& url, Done done, QObject* parent, int readTimeoutMs, qint64 maxBytes)
    : QObject(parent)
    , m_done(std::move(done))
    , m_maxBytes(maxBytes)
{
    if (!m_folder.isValid()) {
        // Deferred so done never runs inside the constructor, before the caller has stored the
        // pointer.
        QTimer::singleShot(0, this, [this] { finish(false); });
        return;
    }
    m_file = m_folder.filePath(QStringLiteral("page.dat"));
    m_download = std::make_unique<TFileDownLoadThread>(
        true, url, m_file, [](TFileDownLoadThread*, qint32, qint32) {},
        [this](TFileDownLoadThread*) {
            // The callbacks only queue finish; m_closing stops them queuing once destruction has
            // begun.
            if (!m_closing)
                QTimer::singleShot(0, this, [this] { finish(true); });
        },
        [this](TFileDownLoadThread*, qint32) {
            if (!m_closing)
                QTimer::singleShot(0, this, [this] { finish(false); });
        });
    m_download->setReadTimeoutMs(readTimeoutMs);
    m_download->setMaxBytes(maxBytes);
    m_download->Resume();
}

TGetWebPageThread::~TGetWebPageThread()
{
    m_closing = true;
    m_download.reset();
}

void TGetWebPageThread::finish(bool ok)
{
    // The file was complete before the last event came; the thread is joined with this object.
    QByteArray text;
    if (ok) {
        QFile file(m_file);
        // A file over m_maxBytes counts as failure and yields empty text.
        if (file.open(QIODevice::ReadOnly) && file.size() <= m_maxBytes)
            text = file.read(m_maxBytes);
    }
    // done is moved out first, so a later finish cannot call it again; deleteLater keeps the
    // object alive until done returns.
    const Done done = std::move(m_done);
    m_done = nullptr;
    deleteLater();
    if (done)
        done(text);
}

namespace {
int g_running = 0;
}

bool TClickWebThread::Send(
    const QString& host, quint16 port, const QByteArray& line, QObject* parent, int timeoutMs)
{
    // With no host or port there is no target; beyond kMaxRunning live reports, new ones are
    // dropped.
    if (host.isEmpty() || port == 0 || g_running >= kMaxRunning)
        return false;
    auto* report = new TClickWebThread(line, parent, timeoutMs);
    report->m_socket->connectToHost(host, port);
    return true;
}

int TClickWebThread::Running()
{
    return g_running;
}

TClickWebThread::TClickWebThread(const QByteArray& line, QObject* parent, int timeoutMs)
    : QObject(parent)
    , m_line(line)
    , m_socket(new QTcpSocket(this))
    , m_timer(new QTimer(this))
{
    // Each report is counted once; end or, if the parent deletes it first, the destructor takes it
    // off, and m_ended prevents a second decrement.
    ++g_running;
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TClickWebThread::end);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_socket->write(m_line);
        m_socket->disconnectFromHost(); // flushes what was written, then closes
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &TClickWebThread::end);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TClickWebThread::end);
    m_timer->start(timeoutMs);
}

TClickWebThread::~TClickWebThread()
{
    if (!m_ended)
        --g_running;
}

void TClickWebThread::end()
{
    // Disconnect, error and time-out can all fire for one report; only the first ends it.
    if (m_ended)
        return;
    m_ended = true;
    --g_running;
    m_timer->stop();
    m_socket->abort();
    deleteLater();
}
