#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QNetworkReply;
class QThread;
class TFileDownLoadThread;

// Result codes of a download, in the HRESULT form callers show to the user in decimal. 0 is success.
namespace DownloadCode {
inline constexpr qint32 Ok = 0;
inline constexpr qint32 Aborted = qint32(0x80004004); // Terminate asked for it
inline constexpr qint32 InvalidUrl = qint32(0x800C0002); // not an http or https address
inline constexpr qint32 CannotConnect = qint32(0x800C0004); // refused, reset, no route
inline constexpr qint32 HostNotFound = qint32(0x800C0005);
inline constexpr qint32 Failed = qint32(0x800C0008); // HTTP error status, broken transfer
inline constexpr qint32 TimedOut = qint32(0x800C000B); // no data for the read time-out, or over the total
inline constexpr qint32 SecurityProblem = qint32(0x800C000E); // TLS handshake or certificate
inline constexpr qint32 TooLarge = qint32(0x8007000E); // more bytes than the cap allows
inline constexpr qint32 CannotWrite = qint32(0x80070005); // local file not creatable or writable
} // namespace DownloadCode

// What a result code means, in the user's words, for a failure known only by its code.
QString DownloadCodeText(qint32 code);

// The progress callback object of one download. The download asks it after every block of data;
// it stores the figures in its owner, runs the owner's progress event, and once the owner has been
// asked to terminate answers Aborted, which ends the transfer.
class TDownLoadMonitor
{
public:
    explicit TDownLoadMonitor(TFileDownLoadThread* owner);

    // progress and max are bytes received and bytes expected (0 when the server did not say).
    qint32 OnProgress(qint64 progress, qint64 max);
    bool aborted() const { return m_abort; }

private:
    TFileDownLoadThread* m_owner;
    bool m_abort = false;
};

// Downloads one http or https address into one local file.
//
// The usual use runs Execute directly on the main thread: it returns when the download has ended,
// after exactly one of the complete and error events. Meanwhile a local event loop runs without
// user input, so timers, painting and sockets go on. The file is written beside its target and
// renamed over it only once complete; a failed or aborted download leaves the old file as it was.
//
// Created unsuspended (all three events given and createSuspended false), the object starts the
// download on a thread of its own at once; the events still arrive on the thread that created it,
// and the download waits while they run. WaitFor waits for it, pumping events without user input;
// the destructor never runs the event loop.
class TFileDownLoadThread : public QObject
{
public:
    using ProgressEvent = std::function<void(TFileDownLoadThread* sender, qint32 progress, qint32 max)>;
    using CompleteEvent = std::function<void(TFileDownLoadThread* sender)>;
    using ErrorEvent = std::function<void(TFileDownLoadThread* sender, qint32 code)>;

    static constexpr int kDefaultReadTimeoutMs = 30000;
    static constexpr int kDefaultTotalTimeoutMs = 30 * 60 * 1000;
    static constexpr qint64 kDefaultMaxBytes = 64 * 1024 * 1024;
    static constexpr int kMaxRedirects = 5;

    // Any event left empty makes the object suspended, whatever createSuspended says.
    TFileDownLoadThread(bool createSuspended, const QString& url, const QString& localFile,
        ProgressEvent onProgress, CompleteEvent onComplete, ErrorEvent onError);
    TFileDownLoadThread(bool createSuspended, const QUrl& url, const QString& localFile,
        ProgressEvent onProgress, CompleteEvent onComplete, ErrorEvent onError);
    // Aborts a download still running on its own thread and joins the thread. The events it had
    // still to deliver are dropped: they were meant for an owner that is going.
    ~TFileDownLoadThread() override;

    QUrl URL() const { return m_url; }
    bool Suspended() const { return m_suspended; }

    // Limits, set before the download starts (an object created unsuspended runs with the
    // defaults). The read time-out counts from the last data received; the total time-out from
    // the start, however steadily a slow host drips (0: none); the cap refuses a longer body,
    // also when the server announces one.
    void setReadTimeoutMs(int ms) { m_readTimeoutMs = ms; }
    int readTimeoutMs() const { return m_readTimeoutMs; }
    void setTotalTimeoutMs(int ms) { m_totalTimeoutMs = ms; }
    int totalTimeoutMs() const { return m_totalTimeoutMs; }
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    qint64 maxBytes() const { return m_maxBytes; }

    // Runs one download on the calling thread and delivers its events there.
    void Execute();
    // Starts a suspended object on its own thread (once).
    void Resume();
    // Waits until a download started by Resume or at creation has ended.
    void WaitFor();
    bool Finished() const { return m_finished; }

    // Asks the download to stop: its transfer is aborted on the thread that runs it, also while no
    // data comes, and it ends with the error Aborted (unless it had already ended).
    void Terminate();

    // The last figures reported, clamped to 32 bits.
    qint32 Progress() const { return m_progress; }
    // The code the last download ended with (DownloadCode::Ok after success).
    // What made the last download fail, in the user's words (cut short with the bytes received,
    // refused, no answer in time, the server's status, ...); empty after success. Read it in the
    // error event or after Execute.
    QString ErrorText() const { return m_errorText; }

    ProgressEvent OnDownloadProgress;
    CompleteEvent OnDownloadComplete;
    ErrorEvent OnDownloadError;

    void DoProgress();

private:
    friend class TDownLoadMonitor;
    struct PendingEvent
    {
        std::function<void()> event;
        bool done = false;
    };

    qint32 Download(); // the transfer itself, on whichever thread runs it
    // On the download's own thread: hands the event to the creating thread and waits until it ran
    // or was dropped.
    void Deliver(const std::function<void()>& event);
    // On the creating thread, from its event loop.
    void RunPendingEvents();

    QUrl m_url;
    QString m_localFile;
    bool m_suspended = true;
    int m_readTimeoutMs = kDefaultReadTimeoutMs;
    int m_totalTimeoutMs = kDefaultTotalTimeoutMs;
    qint64 m_maxBytes = kDefaultMaxBytes;
    std::atomic<bool> m_terminated { false };
    std::atomic<bool> m_finished { false };
    std::atomic<qint32> m_progress { 0 };
    std::atomic<qint32> m_max { 0 };
    qint32 m_result = DownloadCode::Ok;
    QString m_errorText;
    TDownLoadMonitor* m_monitor = nullptr; // while a download runs
    std::unique_ptr<QThread> m_thread;

    // Between the two threads, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<PendingEvent>> m_pending;
    bool m_dropEvents = false;
    QNetworkReply* m_reply = nullptr; // while a transfer runs
};
