#pragma once

// The programs of the application folder as children of a test, started as a user starts them:
// the test's home and runtime folders, offscreen, what they would have shown in message boxes and
// which windows they showed written to logs.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

inline constexpr int kProgramStartMs = 120000; // a sanitizer build starts slowly, the web engine more so

// The executable of the application folder.
QString Program(const char* name);
// The lines of a log file (none when it does not exist).
QStringList LogLines(const QString& log);

class ProgramChild
{
public:
    // The logs are named after name, in folder.
    ProgramChild(const QString& folder, const QString& name);
    ~ProgramChild();
    ProgramChild(const ProgramChild&) = delete;
    ProgramChild& operator=(const ProgramChild&) = delete;

    // Starts the program with the environment as env holds it then.
    void Start(const char* program, const QStringList& arguments, const QString& workingFolder = {});
    // The same with arguments of these very bytes (names that are no UTF-8).
    void StartWithBytes(const char* program, const QList<QByteArray>& arguments);
    // Kills it; a maker ended so leaves its work folder in the shared application folder.
    void End();
    // Waits for it to end by itself; true when it ended normally.
    bool Ended(int timeoutMs = kProgramStartMs);
    // Waits until it showed a window of this class; false when it ended first.
    bool Showed(const char* windowClass);
    QStringList Messages() const { return LogLines(messageLog); }

    QString messageLog;
    QString windowLog;
    QProcessEnvironment env;
    QProcess process;
};
