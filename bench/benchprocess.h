#pragma once

// Programs of the application folder as whole processes, for the benchmarks that time them.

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
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Milliseconds from the reader's start on book to the line its paint log (the file log, through
// TAVIO_READER_PAINT_LOG) gets after the first paint of the page view, when it quits by itself;
// < 0 when it ended without painting or took longer than timeoutMs.
inline double ReaderFirstPaintMs(
    const QString& reader, const QString& book, const QString& log, int timeoutMs)
{
    QFile::remove(log);
    qputenv("TAVIO_READER_PAINT_LOG", QFile::encodeName(log));
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = StartProgram(reader, { book });
    qunsetenv("TAVIO_READER_PAINT_LOG");
    if (pid <= 0)
        return -1;
    double ms = -1;
    while (clock.elapsed() < timeoutMs) {
        if (QFileInfo(log).size() > 0) {
            ms = clock.nsecsElapsed() / 1e6;
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return -1;
        QThread::usleep(500);
    }
    // It quits by itself; one that does not is ended.
    for (int waited = 0; waited < 10000; waited += 5) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return ms;
        QThread::usleep(5000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return ms;
}

// Milliseconds from program's start to the moment it shows a window of windowClass (the window
// log, through TAVIO_WINDOW_LOG); the program is then ended. < 0 when it ended first or took
// longer than timeoutMs.
inline double WindowShownMs(const QString& program, const QStringList& arguments, const char* windowClass,
    const QString& log, int timeoutMs)
{
    QFile::remove(log);
    qputenv("TAVIO_WINDOW_LOG", QFile::encodeName(log));
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = StartProgram(program, arguments);
    qunsetenv("TAVIO_WINDOW_LOG");
    if (pid <= 0)
        return -1;
    double ms = -1;
    while (clock.elapsed() < timeoutMs) {
        QFile file(log);
        if (file.open(QIODevice::ReadOnly) && file.readAll().split('\n').contains(windowClass)) {
            ms = clock.nsecsElapsed() / 1e6;
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return -1;
        QThread::usleep(500);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return ms;
}
