/*
 * Builds book files in test folders and runs helper programs as child processes, each with leak
 * detection switched off in its environment. MakeEmptyBook and MakeSampleBook record a failed
 * write as a test failure but still return the path, so the test goes on and fails later at open.
 * BookHolderProcess starts bookholder, blocks until its first output line and keeps that line as
 * the status. The destructor closes the child's input and waits, killing the child after ten
 * seconds.
 */
#include "booktestutil.h"

#include "bookschema.h"
#include "samplebook.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

QProcessEnvironment ToolEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Every child started here inherits the test's own environment with AddressSanitizer leak
    // detection turned off.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return env;
}

} // namespace

QString MakeEmptyBook(const QString& folder, const QString& name)
{
    const QString path = folder + u'/' + name;
    QString error;
    EXPECT_TRUE(MakeBookTemplate(path, &error)) << error.toStdString();
    return path;
}

QString MakeSampleBook(const QString& folder, const QString& name)
{
    const QString path = folder + u'/' + name;
    EXPECT_TRUE(WriteSampleBook(path));
    return path;
}

QString FixtureBookPath()
{
    // BOOKDB_FIXTURE_DIR is a build-time macro joined to the file name as one string literal.
    return QStringLiteral(BOOKDB_FIXTURE_DIR "/sample.pfq");
}

BookHolderProcess::BookHolderProcess(const QString& path, const char* mode)
{
    m_process.setProcessEnvironment(ToolEnvironment());
    m_process.start(QStringLiteral(BOOKHOLDER_PATH), { path, QString::fromLatin1(mode) });
    if (!m_process.waitForStarted(10000)) {
        m_status = QStringLiteral("not started");
        return;
    }
    // The loop ends when a whole line is buffered or when ten seconds pass with no data. If the
    // holder exits or stays silent, the status ends up empty or partial rather than one of the
    // documented words.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) { }
    m_status = QString::fromUtf8(m_process.readLine()).trimmed();
}

void BookHolderProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(10000);
}

BookHolderProcess::~BookHolderProcess()
{
    // Closing the child's input comes first; a holder that has not finished within ten seconds is
    // killed and given one more second.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(1000);
}

QByteArray RunTool(const QString& program, const QStringList& arguments, int* exitCode)
{
    QProcess process;
    process.setProcessEnvironment(ToolEnvironment());
    process.start(program, arguments);
    process.waitForFinished(30000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}
