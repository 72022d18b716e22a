/*
 * Runs at most one PulseAudio child per test process. A request flag, set during static
 * initialisation, decides whether StartRequestedSoundServer does anything. Starting forks and
 * execs pulseaudio with a null sink and a unix socket under the runtime folder, polls until the
 * socket file exists, then exports PULSE_SERVER. g_server holds the child's pid from the start
 * until StopTestSoundServer.
 */
#include "soundserver.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A function-local static is initialised on first use, so a request made from another file's
// static initialiser finds it ready whatever the order of initialisation.
bool& Requested()
{
    static bool requested = false;
    return requested;
}

// -1 means no server is running.
pid_t g_server = -1;
} // namespace

void RequestTestSoundServer()
{
    Requested() = true;
}

bool StartRequestedSoundServer(const QString& runtimeFolder, QString* error)
{
    if (!Requested())
        return true;
    const QString folder = runtimeFolder + QStringLiteral("/pulse");
    QDir().mkpath(folder);
    const QString socket = folder + QStringLiteral("/native");
    // Made before the fork: the child only calls what is safe there.
    const QByteArray protocol
        = "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket.toLocal8Bit();
    const pid_t parent = getpid();
    // The parent's pid is taken before the fork so the child can compare it afterwards.
    const pid_t child = fork();
    if (child < 0) {
        *error = QStringLiteral("cannot fork the sound server");
        return false;
    }
    if (child == 0) {
        // The server must not outlive a test that crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl ran, the death signal would never come; the changed
        // parent pid catches that case.
        if (getppid() != parent)
            _exit(1);
        // The server's standard input and output go to /dev/null, so its output never mixes with
        // the test's.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execlp("pulseaudio", "pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
            "--log-level=error", "--load=module-null-sink sink_name=tavio_test_sink", protocol.constData(),
            static_cast<char*>(nullptr));
        // Reached only when exec fails; the parent reads 127 as "not installed".
        _exit(127);
    }
    g_server = child;
    QDeadlineTimer deadline(20000);
    // Polls every 10 ms, for up to 20 s, until the server has created its socket.
    while (!QFileInfo(socket).exists()) {
        int status = 0;
        // With WNOHANG, waitpid returns the child's pid only once the child has ended, so there is
        // nothing left to stop.
        if (waitpid(child, &status, WNOHANG) == child) {
            g_server = -1;
            *error = WIFEXITED(status) && WEXITSTATUS(status) == 127
                ? QStringLiteral("pulseaudio is not installed (scripts/setup-deps installs it)")
                : QStringLiteral("pulseaudio ended at its start");
            return false;
        }
        if (deadline.hasExpired()) {
            StopTestSoundServer();
            *error = QStringLiteral("pulseaudio did not open its socket in time");
            return false;
        }
        QThread::msleep(10);
    }
    // Exported only once the socket exists, so clients started after this find a listening server.
    qputenv("PULSE_SERVER", "unix:" + socket.toLocal8Bit());
    return true;
}

void StopTestSoundServer()
{
    // g_server is cleared before signalling, so a second call does nothing.
    if (g_server <= 0)
        return;
    const pid_t server = g_server;
    g_server = -1;
    // A test that gave up root may no longer signal the server it started as root: the server
    // then ends with this process, through its parent-death signal.
    if (kill(server, SIGTERM) != 0)
        return;
    QDeadlineTimer deadline(5000);
    int status = 0;
    // Waits up to 5 s for the server to exit, then kills it and reaps it with a blocking wait.
    while (waitpid(server, &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            kill(server, SIGKILL);
            waitpid(server, &status, 0);
            return;
        }
        QThread::msleep(5);
    }
}
