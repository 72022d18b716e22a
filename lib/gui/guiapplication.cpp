#include "guiapplication.h"

#include "frminfo.h"
#include "messagebox.h"

#include <QDebug>
#include <QDialog>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace {
// While the box is up, its own event loop may meet the same fault again (a paint that fails):
// those are only logged, so one failure shows one box.
bool g_reporting = false;

// The thread the application object was made on, read by threads that deliver events without
// touching the object.
std::atomic<QThread*> g_guiThread { nullptr };

int g_signalPipe[2] = { -1, -1 };
volatile std::sig_atomic_t g_sessionEnding = 0;

void OnTerminateSignal(int)
{
    g_sessionEnding = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// How often a close that has to wait for the work under way looks again.
constexpr int kTerminateRetryMs = 50;

void ReportFailedAction(const char* what)
{
    qWarning() << "an action failed:" << what;
    if (g_reporting)
        return;
    g_reporting = true;
    AppMessageBox(FailedActionText(), kMbOk | kMbIconError);
    g_reporting = false;
}
} // namespace

QString FailedActionText()
{
    return QStringLiteral("操作出错，没有完成。");
}

TavioApplication::TavioApplication(int& argc, char** argv)
    : QApplication(argc, argv)
    , m_windowLog(qEnvironmentVariable("TAVIO_WINDOW_LOG"))
{
    g_guiThread.store(QThread::currentThread(), std::memory_order_release);
}

TavioApplication::~TavioApplication()
{
    // What a window let go by deleteLater as it closed after the event loop (a network client
    // among it, whose thread delivers events through here) goes while this object still stands.
    sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete m_terminateNotifier.data();
    g_guiThread.store(nullptr, std::memory_order_release);
}

bool TavioApplication::notify(QObject* receiver, QEvent* event)
{
    // Threads of the network stack and of downloads deliver their own events through here too.
    // They neither count as work under way on the GUI thread (a close waits only for that) nor
    // touch its state, and an error of theirs cannot be shown in a box from there.
    if (QThread::currentThread() != g_guiThread.load(std::memory_order_acquire)) {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            qWarning() << "an event of another thread failed:" << error.what();
        } catch (...) {
            qWarning() << "an event of another thread failed";
        }
        return false;
    }
    struct Depth
    {
        int& depth;
        explicit Depth(int& d)
            : depth(d)
        {
            ++depth;
        }
        ~Depth() { --depth; }
    } depth(m_notifyDepth);
    if (!m_windowLog.isEmpty() && event->type() == QEvent::Show && receiver->isWidgetType()
        && static_cast<QWidget*>(receiver)->isWindow()) {
        QFile file(m_windowLog);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(QByteArray(receiver->metaObject()->className()) + '\n');
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportFailedAction(error.what());
    } catch (...) {
        ReportFailedAction("unknown error");
    }
    return false;
}

void TavioApplication::WatchTerminateSignals(QObject* context, std::function<void()> close)
{
    if (g_signalPipe[0] < 0) {
        if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            qWarning() << "the terminate signals cannot be watched";
            return;
        }
        struct sigaction action = {};
        action.sa_handler = OnTerminateSignal;
        sigemptyset(&action.sa_mask);
        // A write under way when the signal comes goes on where it was.
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGHUP, &action, nullptr);
    }
    delete m_terminateNotifier.data();
    m_terminateContext = context;
    m_terminateClose = std::move(close);
    m_terminateNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, context);
    connect(m_terminateNotifier, &QSocketNotifier::activated, context, [this] { TerminateSignalArrived(); });
    // What the close road refers to goes with its context.
    connect(context, &QObject::destroyed, this, [this, context] {
        if (m_terminateContext == context || !m_terminateContext)
            m_terminateClose = nullptr;
    });
    m_terminateRetry = new QTimer(context);
    m_terminateRetry->setSingleShot(true);
    m_terminateRetry->setInterval(kTerminateRetryMs);
    connect(m_terminateRetry, &QTimer::timeout, context, [this] { TryTerminateClose(); });
}

bool TavioApplication::SessionEnding()
{
    return g_sessionEnding != 0;
}

void TavioApplication::TerminateSignalArrived()
{
    char bytes[16];
    while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) { }
    m_terminatePending = true;
    TryTerminateClose();
}

void TavioApplication::TryTerminateClose()
{
    if (!m_terminatePending || !m_terminateContext)
        return;
    // What is open is closed as Esc closes it; its own loop ends and the handler that opened it
    // goes on.
    if (QWidget* popup = activePopupWidget()) {
        popup->close();
    } else if (auto* dialog = qobject_cast<QDialog*>(activeModalWidget())) {
        dialog->reject();
    } else if (QWidget* modal = activeModalWidget()) {
        modal->close();
    } else if (m_notifyDepth <= 1 && !MainThreadBusy()) {
        // This event alone is being delivered: no other handler is under way.
        m_terminatePending = false;
        if (m_terminateClose)
            m_terminateClose();
        return;
    }
    m_terminateRetry->start();
}
