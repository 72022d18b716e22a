/*
 * Downloads an http or https url into a local file on a worker QThread, and reports progress,
 * completion or an error through callbacks that run on the thread owning the TFileDownLoadThread.
 * Execute runs Download on the worker. Every callback goes through Deliver, which queues it to the
 * owner thread and blocks the worker until it has run or events are dropped, so the owner must
 * keep processing events (WaitFor does so). m_mutex guards the pending queue, the drop flag and
 * the live reply, which Terminate and the destructor reach from the owner thread. The thread
 * starts at construction only when it is not created suspended and all three callbacks are set;
 * otherwise Resume starts it.
 */
#include "filedownload.h"

#include "ansistring.h"
#include "safereplace.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <limits>

namespace {
// Clamps to the qint32 range. A negative value, such as the -1 Qt reports for an unknown total,
// becomes 0, and anything above 2147483647 stays at that maximum.
qint32 Clamp32(qint64 value)
{
    if (value < 0)
        return 0;
    return value > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max() : qint32(value);
}

// Reduces Qt's reply errors to the few DownloadCode values; any error not listed becomes Failed.
qint32 CodeOfReplyError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
        return DownloadCode::Ok;
    case QNetworkReply::HostNotFoundError:
        return DownloadCode::HostNotFound;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return DownloadCode::CannotConnect;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the read time-out ends a reply this way too
    case QNetworkReply::ProxyTimeoutError:
        return DownloadCode::TimedOut;
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError:
        return DownloadCode::SecurityProblem;
    case QNetworkReply::ProtocolUnknownError:
        return DownloadCode::InvalidUrl;
    default:
        return DownloadCode::Failed;
    }
}
// Whole seconds, rounded up: "1" for 300 ms.
QString Seconds(int ms)
{
    // 1500 ms gives "2" and 0 ms gives "0".
    return QString::number((qint64(ms) + 999) / 1000);
}

} // namespace

// Ok has no text; any code not listed gets the general download-error text.
QString DownloadCodeText(qint32 code)
{
    switch (code) {
    case DownloadCode::Ok:
        return {};
    case DownloadCode::Aborted:
        return U("下载已取消");
    case DownloadCode::InvalidUrl:
        return U("地址不是 http 或 https 网址");
    case DownloadCode::CannotConnect:
        return U("连不上服务器");
    case DownloadCode::HostNotFound:
        return U("找不到服务器");
    case DownloadCode::TimedOut:
        return U("服务器没有及时回应");
    case DownloadCode::SecurityProblem:
        return U("与服务器的安全连接失败");
    case DownloadCode::TooLarge:
        return U("文件太大");
    case DownloadCode::CannotWrite:
        return U("无法写入文件");
    default:
        return U("下载出错");
    }
}

TDownLoadMonitor::TDownLoadMonitor(TFileDownLoadThread* owner)
    : m_owner(owner)
{
}

// Stores the clamped counts on the owner and delivers the progress callback, waiting until it has
// run. After that, a Terminate sets the sticky m_abort flag, and from then on every call returns
// Aborted.
qint32 TDownLoadMonitor::OnProgress(qint64 progress, qint64 max)
{
    m_owner->m_progress = Clamp32(progress);
    m_owner->m_max = Clamp32(max);
    m_owner->Deliver([owner = m_owner] { owner->DoProgress(); });
    if (m_owner->m_terminated)
        m_abort = true;
    return m_abort ? DownloadCode::Aborted : DownloadCode::Ok;
}

TFileDownLoadThread::TFileDownLoadThread(bool createSuspended, const QString& url, const QString& localFile,
    ProgressEvent onProgress, CompleteEvent onComplete, ErrorEvent onError)
    : TFileDownLoadThread(createSuspended, QUrl(url, QUrl::StrictMode), localFile, std::move(onProgress),
        std::move(onComplete), std::move(onError))
{
}

TFileDownLoadThread::TFileDownLoadThread(bool createSuspended, const QUrl& url, const QString& localFile,
    ProgressEvent onProgress, CompleteEvent onComplete, ErrorEvent onError)
    : OnDownloadProgress(std::move(onProgress))
    , OnDownloadComplete(std::move(onComplete))
    , OnDownloadError(std::move(onError))
    , m_url(url)
    , m_localFile(localFile)
{
    // A missing callback forces a suspended start. Otherwise the flag is set to true only so that
    // Resume, which starts only a suspended object, starts the thread.
    m_suspended = createSuspended || !OnDownloadProgress || !OnDownloadComplete || !OnDownloadError;
    if (!m_suspended) {
        m_suspended = true;
        Resume();
    }
}

// The events are dropped and the queue cleared under the lock, and the waiters notified, so a
// worker blocked in Deliver wakes; otherwise it would wait for an event that never runs while the
// thread waits for it. The reply is then aborted and the thread joined.
TFileDownLoadThread::~TFileDownLoadThread()
{
    if (!m_thread)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_dropEvents = true;
        m_pending.clear();
    }
    m_changed.notify_all();
    Terminate();
    m_thread->wait();
}

void TFileDownLoadThread::Terminate()
{
    // The flag is set before the lock is taken; Download checks it again after publishing its
    // reply, so a Terminate that comes before the reply exists is not lost.
    m_terminated = true;
    const std::lock_guard lock(m_mutex);
    // The reply belongs to the thread that runs the download: it aborts there.
    if (QNetworkReply* reply = m_reply)
        QMetaObject::invokeMethod(
            reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
}

void TFileDownLoadThread::DoProgress()
{
    if (OnDownloadProgress)
        OnDownloadProgress(this, m_progress, m_max);
}

void TFileDownLoadThread::Deliver(const std::function<void()>& event)
{
    // When called on the owning thread, the event runs at once and there is nothing to wait for.
    if (QThread::currentThread() == thread()) {
        event();
        return;
    }
    // The entry is shared between the queue and this waiting call, so its done flag outlives
    // whichever side finishes first.
    auto pending = std::make_shared<PendingEvent>();
    pending->event = event;
    {
        const std::lock_guard lock(m_mutex);
        if (m_dropEvents)
            return;
        m_pending.push_back(pending);
    }
    // Dropped with this object when it goes before its event loop gets here.
    QMetaObject::invokeMethod(
        this, [this] { RunPendingEvents(); }, Qt::QueuedConnection);
    // The worker blocks here until RunPendingEvents has run this entry or the destructor has
    // dropped all events.
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return pending->done || m_dropEvents; });
}

void TFileDownLoadThread::RunPendingEvents()
{
    // An event may delete this object (its owner going): nothing of it is touched afterwards.
    const QPointer<TFileDownLoadThread> self(this);
    // Drains the whole queue, so one queued call can run several events posted before it got its
    // turn.
    for (;;) {
        std::shared_ptr<PendingEvent> next;
        {
            const std::lock_guard lock(m_mutex);
            if (m_pending.empty())
                return;
            next = m_pending.front();
            m_pending.pop_front();
        }
        // The event runs without the lock held, so a callback can call Terminate or anything else
        // that locks m_mutex without deadlocking.
        next->event();
        // If the event deleted this object, the destructor has already dropped all events and
        // woken the waiters, so nothing of this object is touched again.
        if (!self)
            return;
        {
            const std::lock_guard lock(m_mutex);
            next->done = true;
        }
        m_changed.notify_all();
    }
}

void TFileDownLoadThread::Execute()
{
    m_finished = false;
    m_errorText.clear();
    m_result = Download();
    // A specific message set by Download is kept; only a failure without one gets the generic text
    // for its code.
    if (m_result != DownloadCode::Ok && m_errorText.isEmpty())
        m_errorText = DownloadCodeText(m_result);
    const qint32 code = m_result;
    // The code is copied into the event so that the callback sees this run's result.
    Deliver([this, code] {
        if (code != DownloadCode::Ok) {
            if (OnDownloadError)
                OnDownloadError(this, code);
        } else if (OnDownloadComplete) {
            OnDownloadComplete(this);
        }
    });
    // Deliver waits for the final callback, so m_finished becomes true only after that callback
    // has returned.
    m_finished = true;
}

void TFileDownLoadThread::Resume()
{
    // The thread is created at most once: a second Resume, or a Resume on a running download, does
    // nothing.
    if (!m_suspended || m_thread)
        return;
    m_suspended = false;
    m_thread.reset(QThread::create([this] { Execute(); }));
    m_thread->start();
}

// Polls every 10 ms and processes events in between, so Deliver calls from the worker can run on
// this thread; a plain wait would deadlock.
void TFileDownLoadThread::WaitFor()
{
    if (!m_thread)
        return;
    // The download waits while its events run on this thread: keep serving them.
    while (!m_thread->wait(10))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

qint32 TFileDownLoadThread::Download()
{
    m_progress = 0;
    m_max = 0;
    // Rejects an invalid url, an empty host or any scheme other than http or https before anything
    // else happens.
    if (!m_url.isValid() || m_url.host().isEmpty()
        || (m_url.scheme() != QLatin1String("http") && m_url.scheme() != QLatin1String("https"))) {
        m_errorText = U("地址不是 http 或 https 网址：%1").arg(m_url.toDisplayString());
        return DownloadCode::InvalidUrl;
    }

    // Opened before anything is sent: an unwritable target contacts nothing.
    FileReplacement replacement(m_localFile);
    QFile& file = replacement.File();
    if (!replacement.IsOpen()) {
        m_errorText = U("无法写入文件 %1").arg(m_localFile);
        return DownloadCode::CannotWrite;
    }

    QNetworkAccessManager manager;
    // With this policy, a redirect from https down to http is refused, and the reply then fails
    // with InsecureRedirectError, which is reported as a security problem.
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request(m_url);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    // The transfer time-out aborts a reply that receives no data for that long, which shows up as
    // OperationCanceledError.
    request.setTransferTimeout(m_readTimeoutMs);

    TDownLoadMonitor monitor(this);
    // m_monitor points at this stack object only while the download runs; it is cleared before the
    // object goes out of scope.
    m_monitor = &monitor;
    bool tooLarge = false;
    bool writeFailed = false;
    bool overTime = false;
    qint64 received = 0;

    // The reply is declared after the manager, so it is destroyed before the manager.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QNetworkReply* r = reply.get();
    {
        const std::lock_guard lock(m_mutex);
        // The reply is published under the lock so that Terminate, on another thread, can queue an
        // abort to it.
        m_reply = r;
    }
    QEventLoop loop;
    // A Content-Length above the limit stops the download before any body is read.
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [&] {
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_maxBytes) {
            tooLarge = true;
            r->abort();
        }
    });
    // The running total is checked before writing. With a 1024-byte limit and two 600-byte blocks,
    // the second block makes 1200 and aborts without being written.
    QObject::connect(r, &QNetworkReply::readyRead, r, [&] {
        const QByteArray block = r->readAll();
        received += block.size();
        if (received > m_maxBytes) {
            tooLarge = true;
            r->abort();
        } else if (file.write(block) != block.size()) {
            writeFailed = true;
            r->abort();
        }
    });
    // After a size or write failure the monitor is skipped, so an abort from it cannot mask the
    // real reason.
    QObject::connect(r, &QNetworkReply::downloadProgress, r, [&](qint64 bytesReceived, qint64 bytesTotal) {
        if (tooLarge || writeFailed)
            return;
        if (monitor.OnProgress(bytesReceived, bytesTotal) == DownloadCode::Aborted)
            r->abort();
    });
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, r, [&] {
        overTime = true;
        r->abort();
    });
    if (m_totalTimeoutMs > 0)
        deadline.start(m_totalTimeoutMs);
    // This catches a Terminate that came before m_reply was published and so found no reply to
    // abort.
    if (m_terminated)
        r->abort();
    // The reply may already be finished, for example after the abort just above; quit would then
    // never come, so the loop is not entered.
    if (!r->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    {
        const std::lock_guard lock(m_mutex);
        m_reply = nullptr;
    }
    m_monitor = nullptr;
    // A local loop on the main thread also ends when the program quits, the reply unfinished.
    const bool cutShort = !r->isFinished();
    if (cutShort)
        r->abort();

    const QString host = m_url.host();
    const auto fail = [this](qint32 code, const QString& text) {
        m_errorText = text;
        return code;
    };
    // The local reasons are checked first, because each of them ends the reply with abort, whose
    // OperationCanceledError would otherwise read as a time-out below.
    if (tooLarge)
        return fail(DownloadCode::TooLarge, U("文件太大（超过 %1 字节）").arg(m_maxBytes));
    if (writeFailed)
        return fail(DownloadCode::CannotWrite, U("无法写入文件 %1").arg(m_localFile));
    // A deadline that fired after a Terminate counts as a cancellation, not a time-out.
    if (overTime && !m_terminated)
        return fail(DownloadCode::TimedOut, U("下载没有在%1秒内完成").arg(Seconds(m_totalTimeoutMs)));
    if (monitor.aborted() || cutShort
        || (m_terminated && r->error() == QNetworkReply::OperationCanceledError))
        return DownloadCode::Aborted;
    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QVariant announced = r->header(QNetworkRequest::ContentLengthHeader);
    // Cut off after the answer began: the file is not whole, however the connection ended.
    const auto cutOff = [&](qint64 got) {
        return fail(DownloadCode::Failed,
            announced.isValid()
                ? U("下载中途被切断：收到 %1 字节，应有 %2 字节").arg(got).arg(announced.toLongLong())
                : U("下载中途被切断：收到 %1 字节后连接断开").arg(got));
    };
    // Past the local reasons, the network error decides the result, and a successful reply still
    // has its status and length checked below.
    switch (r->error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::ConnectionRefusedError:
        return fail(DownloadCode::CannotConnect, U("服务器 %1 拒绝连接").arg(host));
    case QNetworkReply::RemoteHostClosedError:
        // A status or any received bytes mean the answer had begun, so the file is incomplete
        // rather than the server unreachable.
        if (status.isValid() || received > 0)
            return cutOff(received);
        return fail(DownloadCode::CannotConnect, U("服务器 %1 没有回答就断开了连接").arg(host));
    case QNetworkReply::HostNotFoundError:
        return fail(DownloadCode::HostNotFound, U("找不到服务器 %1").arg(host));
    // The local abort cases have been handled above, so a cancellation here comes from the read
    // time-out.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::ProxyTimeoutError:
        return fail(
            DownloadCode::TimedOut, U("服务器 %1 在%2秒内没有回应").arg(host, Seconds(m_readTimeoutMs)));
    default:
        // An HTTP error status gets a message with that status; other errors use the mapped code's
        // text plus Qt's own error string.
        if (status.isValid() && status.toInt() >= 400)
            return fail(DownloadCode::Failed, U("服务器回答错误 %1").arg(status.toInt()));
        return fail(CodeOfReplyError(r->error()),
            DownloadCodeText(CodeOfReplyError(r->error())) + U("：") + r->errorString());
    }
    // Even without a network error, only a 2xx status counts as a delivered file.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return fail(DownloadCode::Failed, U("服务器回答 %1，没有给出文件").arg(status.toInt()));
    // Bytes not yet taken by readyRead are read here and checked against the limit again before
    // they are written.
    const QByteArray rest = r->readAll();
    if (received + rest.size() > m_maxBytes)
        return fail(DownloadCode::TooLarge, U("文件太大（超过 %1 字节）").arg(m_maxBytes));
    received += rest.size();
    // A compressed body is counted unpacked: its announced length says nothing then.
    if (announced.isValid() && !r->hasRawHeader("Content-Encoding") && received < announced.toLongLong())
        return cutOff(received);
    // Reached only when every check has passed; Commit must report Placed, and any earlier return
    // never commits the replacement.
    if (file.write(rest) != rest.size() || replacement.Commit() != PlaceResult::Placed)
        return fail(DownloadCode::CannotWrite, U("无法写入文件 %1").arg(m_localFile));
    return DownloadCode::Ok;
}
