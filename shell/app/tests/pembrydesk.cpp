/*
 * Runs a private copy of the built Pembry for process tests. The constructor copies the binary and
 * its skin folder into the desk's own app folder. start() launches that copy with stdout and
 * stderr merged into m_output, then runs events until three things exist: the hand-off window, a
 * registered tray icon and a shown window titled Pembry. waitForEnd() waits for the program to
 * exit on its own. When start() fails, the output names the first of those three that was missing,
 * checked in that order.
 */
#include "pembrydesk.h"

#include "handoff.h"
#include "programtable.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The start wait covers a program that must create its window, bus registration and tray icon;
// kToolMs is used only for the launch itself.
constexpr int kStartMs = 120000; // a sanitizer build starts slowly
constexpr int kToolMs = 30000;

} // namespace

PembryDesk::PembryDesk(const QString& name)
    : TTestDesk(name)
    , m_app(folder() + QStringLiteral("/app"))
{
    // Output is read as it arrives, not at exit, so a test that fails while Pembry still runs can
    // print what it has said so far.
    QObject::connect(&m_pembry, &QProcess::readyRead, &m_pembry,
        [this] { m_output += QString::fromLocal8Bit(m_pembry.readAll()); });
    const QString built = QFileInfo(QStringLiteral(TAVIO_PEMBRY)).absolutePath();
    QDir().mkpath(m_app);
    if (!QFile::copy(QStringLiteral(TAVIO_PEMBRY), m_app + QStringLiteral("/Pembry"))
        || !CopyTestTree(built + QStringLiteral("/skin"), m_app + QStringLiteral("/skin"))) {
        // Only the first cause is kept: an earlier failure to make the display or the bus is not
        // overwritten by this copy failure.
        if (ready())
            setWhy(QStringLiteral("cannot copy Pembry into ") + m_app);
    }
}

PembryDesk::~PembryDesk()
{
    StopChildProcess(m_pembry);
}

QProcessEnvironment PembryDesk::environment() const
{
    QProcessEnvironment env = TTestDesk::environment(QProcessEnvironment::systemEnvironment());
    // Leak detection is off for the child, so a sanitizer build reports no leaks at exit;
    // otherwise the exit code would not be 0 and waitForEnd() would fail.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return env;
}

bool PembryDesk::start()
{
    if (!ready())
        return false;
    // Clearing the registered items before each launch makes LastItem() empty until this run's
    // icon registers, so an icon left from a previous start of the same desk cannot satisfy the
    // wait.
    trayWatcher().Forget();
    m_output.clear();
    m_pembry.setProcessEnvironment(environment());
    m_pembry.setProcessChannelMode(QProcess::MergedChannels);
    m_pembry.start(m_app + QStringLiteral("/Pembry"), {});
    if (!m_pembry.waitForStarted(kToolMs)) {
        m_output = QStringLiteral("Pembry did not start: ") + m_pembry.errorString();
        return false;
    }
    // The hand-off and the tray icon come up with the window, which shows last.
    const bool up = RunEventsUntil(
        [this] {
            // Leaving the wait as soon as the process ends avoids spending the full kStartMs on a
            // program that crashed at start.
            return !running()
                || (!FindProgramWindow(kProgramShell).isEmpty() && !trayWatcher().LastItem().isEmpty()
                    && !shownWindow(QStringLiteral("Pembry")).isEmpty());
        },
        kStartMs);
    if (up && running())
        return true;
    // What a failing test reports.
    if (!running())
        m_output += QStringLiteral("\nPembry ended, exit code %1").arg(m_pembry.exitCode());
    else if (FindProgramWindow(kProgramShell).isEmpty())
        m_output += QStringLiteral("\nno hand-off window");
    else if (trayWatcher().LastItem().isEmpty())
        m_output += QStringLiteral("\nno tray icon registered");
    else
        m_output += QStringLiteral("\nno window titled Pembry is shown");
    return false;
}

bool PembryDesk::waitForEnd(int timeoutMs)
{
    RunEventsUntil([this] { return !running(); }, timeoutMs);
    if (running())
        return false;
    // Ending by itself is not enough: a crash, or a nonzero exit such as a sanitizer report,
    // counts as failure.
    return m_pembry.exitStatus() == QProcess::NormalExit && m_pembry.exitCode() == 0;
}
