#include "xserver.h"

#include "testsupport.h"

#include <QHash>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

constexpr int kToolMs = 30000;

// Set in the child that runs one test again on the test's own X server.
constexpr char kOnXServerVariable[] = "TAVIO_TEST_ON_X_SERVER";

} // namespace

TestXServer::TestXServer()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        m_why = QStringLiteral("Xvfb is not installed (scripts/setup-deps installs it)");
        return;
    }
    // -noreset: the server would reset as its last client leaves, and refuse a program that starts
    // the next moment, as a test that starts one program after another does.
    m_xvfb.start(xvfb,
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
            QStringLiteral("-noreset") });
    const QString display = FirstOutputLine(m_xvfb, kToolMs);
    if (display.isEmpty() || display.toInt() < 0) {
        m_why = QStringLiteral("Xvfb did not start");
        return;
    }
    m_display = QLatin1Char(':') + display;
}

TestXServer::~TestXServer()
{
    StopChildProcess(m_xvfb);
}

bool RunXTool(const QString& display, const QString& program, const QStringList& arguments, QString* output)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is not installed (scripts/setup-deps installs it)";
        return false;
    }
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(env);
    tool.start(path, arguments);
    RunEventsUntil([&] { return tool.state() == QProcess::NotRunning; }, kToolMs);
    if (tool.state() != QProcess::NotRunning) {
        tool.kill();
        tool.waitForFinished();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(tool.readAllStandardOutput());
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QRect XWindowGeometry(const QString& display, const QString& window)
{
    QString shell;
    if (!RunXTool(display, QStringLiteral("xdotool"),
            { QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window }, &shell))
        return {};
    QHash<QString, int> values;
    for (const QString& line : shell.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    return { values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
        values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")) };
}

QString FirstOutputLine(QProcess& process, int timeoutMs)
{
    QByteArray out;
    RunEventsUntil(
        [&] {
            out += process.readAllStandardOutput();
            return out.contains('\n') || process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return QString::fromLocal8Bit(out.left(out.indexOf('\n'))).trimmed();
}

void StopChildProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool OnTestXServer()
{
    return qEnvironmentVariableIsSet(kOnXServerVariable);
}

void RunThisTestOnXServer()
{
    if (OnTestXServer())
        return;
    const TestXServer server;
    if (!server.ready()) {
        ADD_FAILURE() << server.why().toStdString();
        return;
    }
    QProcessEnvironment changes;
    changes.insert(QString::fromLatin1(kOnXServerVariable), QStringLiteral("1"));
    changes.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    changes.insert(QStringLiteral("DISPLAY"), server.display());
    // The X keyboard library copies counted names with strndup, which strict string checks read on
    // to a NUL that is not there: lawful, and not ours. The GL drivers the web engine loads there
    // leave blocks whose stacks the leak checker cannot walk; the run where the test was started
    // checks for leaks.
    QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
    if (!sanitizer.isEmpty())
        sanitizer += QLatin1Char(':');
    changes.insert(
        QStringLiteral("ASAN_OPTIONS"), sanitizer + QStringLiteral("strict_string_checks=0:detect_leaks=0"));
    RunThisTestInChild(changes, "on an X server");
}
