/*
 * Runs one program of the application folder as a child process of a test and reads back what it
 * logged. The constructor clears the two log files named after the child and puts their paths in
 * env. Start or StartWithBytes hands env to the process, after which Ended, Showed and Messages
 * observe it. End, also run by the destructor, kills a child that is still running.
 */
#include "programchild.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

QString Program(const char* name)
{
    // Program("Tavio") gives TAVIO_APP_DIR followed by "/Tavio"; the name is read as Latin-1.
    return QStringLiteral(TAVIO_APP_DIR "/") + QString::fromLatin1(name);
}

QStringList LogLines(const QString& log)
{
    return QString::fromUtf8(ReadTestFile(log)).split(u'\n', Qt::SkipEmptyParts);
}

ProgramChild::ProgramChild(const QString& folder, const QString& name)
    : messageLog(folder + u'/' + name + QStringLiteral(".messages"))
    , windowLog(folder + u'/' + name + QStringLiteral(".windows"))
{
    // Old logs would make Showed or Messages see lines from an earlier run.
    QFile::remove(messageLog);
    QFile::remove(windowLog);
    env = ChildProgramEnvironment();
    env.insert(QStringLiteral("TAVIO_MESSAGE_LOG"), messageLog);
    env.insert(QStringLiteral("TAVIO_WINDOW_LOG"), windowLog);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

ProgramChild::~ProgramChild()
{
    End();
}

void ProgramChild::End()
{
    if (process.state() == QProcess::NotRunning)
        return;
    // Read before the kill, while the process still has its id, which names the temp folder
    // removed below.
    const qint64 pid = process.processId();
    process.kill();
    process.waitForFinished(kProgramStartMs);
    QDir(QStringLiteral(TAVIO_APP_DIR "/temp/Bindra-") + QString::number(pid)).removeRecursively();
}

void ProgramChild::Start(const char* program, const QStringList& arguments, const QString& workingFolder)
{
    process.setProcessEnvironment(env);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(Program(program), arguments);
    ASSERT_TRUE(process.waitForStarted(kProgramStartMs)) << program;
}

void ProgramChild::StartWithBytes(const char* program, const QList<QByteArray>& arguments)
{
    process.setProcessEnvironment(env);
    StartWithArgumentBytes(process, Program(program), arguments);
    ASSERT_TRUE(process.waitForStarted(kProgramStartMs)) << program;
}

bool ProgramChild::Ended(int timeoutMs)
{
    return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
}

bool ProgramChild::Showed(const char* windowClass)
{
    const QString name = QString::fromLatin1(windowClass);
    RunEventsUntil(
        [&] { return LogLines(windowLog).contains(name) || process.state() == QProcess::NotRunning; },
        kProgramStartMs);
    return LogLines(windowLog).contains(name);
}
