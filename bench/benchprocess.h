#pragma once

// Programs of the application folder as whole processes, for the benchmarks that time them.

#include "benchmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QThread>

#include <csignal>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// The tools that open a window with no argument, and the class of that window; the text combiner,
// the lightest of them, first.
struct WindowedTool
{
    const char* program;
    const char* windowClass;
};
inline constexpr WindowedTool kWindowedTools[] = {
    { "Plaito", "Tfrm_Combinermain" },
    { "Glenta", "TFrm_Textermain" },
    { "Snipra", "TForm1" },
    { "Vocami", "TFrm_Dicter" },
};

// Starts program with arguments and the benchmark's environment; the child's pid, or <= 0.
inline pid_t StartProgram(const QString& program, const QStringList& arguments)
{
    std::vector<QByteArray> store { QFile::encodeName(program) };
    for (const QString& a : arguments)
        store.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : store)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        ChildOutputToStandardError();
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Starts program with arguments, logVariable naming log, and waits until seen(log) holds:
// the milliseconds from the start, or < 0 when the program ended first (it is then reaped) or
// took longer than timeoutMs. *child is the program's pid, still to be reaped when it ran on.
template <class Seen>
double MsUntilLogged(const QString& program, const QStringList& arguments, const char* logVariable,
    const QString& log, int timeoutMs, Seen seen, pid_t* child)
{
    QFile::remove(log);
    qputenv(logVariable, QFile::encodeName(log));
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = StartProgram(program, arguments);
    qunsetenv(logVariable);
    *child = pid;
    if (pid <= 0)
        return -1;
    while (clock.elapsed() < timeoutMs) {
        if (seen(log))
            return clock.nsecsElapsed() / 1e6;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            *child = 0;
            return -1;
        }
        QThread::usleep(500);
    }
    return -1;
}

inline void EndProgram(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Milliseconds from the reader's start on book to the line its paint log (the file log, through
// TAVIO_READER_PAINT_LOG) gets after the first paint of the page view, when it quits by itself;
// < 0 when it ended without painting or took longer than timeoutMs.
inline double ReaderFirstPaintMs(
    const QString& reader, const QString& book, const QString& log, int timeoutMs)
{
    pid_t pid = 0;
    const double ms = MsUntilLogged(
        reader, { book }, "TAVIO_READER_PAINT_LOG", log, timeoutMs,
        [](const QString& file) { return QFileInfo(file).size() > 0; }, &pid);
    if (pid <= 0)
        return ms;
    // It quits by itself; one that does not is ended.
    for (int waited = 0; waited < 10000; waited += 5) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return ms;
        QThread::usleep(5000);
    }
    EndProgram(pid);
    return ms;
}

// Milliseconds from program's start to the moment it shows a window of windowClass (the window
// log, through TAVIO_WINDOW_LOG); the program is then ended. < 0 when it ended first or took
// longer than timeoutMs.
inline double WindowShownMs(const QString& program, const QStringList& arguments, const char* windowClass,
    const QString& log, int timeoutMs)
{
    pid_t pid = 0;
    const double ms = MsUntilLogged(
        program, arguments, "TAVIO_WINDOW_LOG", log, timeoutMs,
        [windowClass](const QString& file) {
            QFile shown(file);
            return shown.open(QIODevice::ReadOnly) && shown.readAll().split('\n').contains(windowClass);
        },
        &pid);
    if (pid > 0)
        EndProgram(pid);
    return ms;
}
