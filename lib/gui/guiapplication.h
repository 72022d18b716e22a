#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>

#include <functional>

class QSocketNotifier;
class QTimer;

// The application object of every program with windows. An error that escapes the handler of a
// user's action (a click, a key, a timer) ends that action with a message instead of ending the
// program: the handlers guard what they know (a damaged book says so), this catches the rest.
// With TAVIO_WINDOW_LOG naming a file, the class of every window shown is appended to it, one a
// line, for the process tests, which see no screen.
//
// SIGTERM and SIGHUP, which a desktop session sends as it ends, end a program that watches them
// by the road its own close takes. The signal handler only notes the signal; the close runs from
// the event loop, never from inside the handler of another event: work that lets events run (a
// book being written, compacted or switched, a download on the main thread) is done first, and
// open menus and modal dialogs are closed (as Esc would) before it.
class TavioApplication : public QApplication
{
public:
    TavioApplication(int& argc, char** argv);
    ~TavioApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;

    // Catches the two signals from now on; close runs once for each signal that comes while
    // context lives (a close that is refused may be asked again by the next signal).
    void WatchTerminateSignals(QObject* context, std::function<void()> close);
    // True once a terminate signal came: a close road then asks the user nothing.
    static bool SessionEnding();

private:
    void TerminateSignalArrived();
    void TryTerminateClose();

    QString m_windowLog;
    int m_notifyDepth = 0; // events being delivered on the GUI thread, nested
    std::function<void()> m_terminateClose;
    QPointer<QObject> m_terminateContext;
    QPointer<QSocketNotifier> m_terminateNotifier;
    QPointer<QTimer> m_terminateRetry;
    bool m_terminatePending = false;
};

// "操作出错，没有完成。"
QString FailedActionText();
