/*
 * Starts the table's programs detached and opens the maker's web pages in the browser. Every
 * program start goes through StartDetached, which uses QProcess for UTF-8 arguments and its own
 * double fork when any argument holds bytes that are not UTF-8. Messages and address opening go
 * through hooks kept in file-level globals, falling back to stderr and xdg-open. Every web address
 * is built on the base from WebHostBase, whose host comes from MakerWebHost.
 */
#include "programstart.h"

#include "ansistring.h"
#include "gbkscan.h"
#include "nativepath.h"
#include "programtable.h"
#include "settings.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrlQuery>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef TAVIO_WEB_HOST
// An empty built-in host leaves every page address empty unless the environment or a program
// supplies one.
#define TAVIO_WEB_HOST ""
#endif

namespace {
UserMessageHook g_messageHook;
UrlOpener g_urlOpener;
QString g_webHost = QString::fromUtf8(TAVIO_WEB_HOST);
// Set by SetMakerWebHost; from then on the TAVIO_WEB_HOST environment variable is ignored.
bool g_webHostOverridden = false;

// QProcess writes "?" for the bytes of an argument that are no UTF-8 (a file named in GBK): such
// a start forks itself, twice as QProcess does, so that the program is nobody's child.
bool StartDetachedByBytes(const QString& program, const QStringList& arguments)
{
    // Everything the children use is made before the fork: after it only async-signal-safe calls.
    std::vector<QByteArray> bytes { NativePath(program) };
    for (const QString& argument : arguments)
        bytes.push_back(NativePath(argument));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    // The pipe is close-on-exec: a successful exec closes it unwritten, so the parent reads
    // end-of-file, while a failed exec writes its errno into it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        // The intermediate child leads a new session and exits at once, so the grandchild is left
        // without a parent that waits for it.
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::signal(SIGPIPE, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execv(argv[0], argv.data());
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(report[1]);
    int status = -1;
    if (child > 0) {
        // Reaps the intermediate child, retrying when a signal interrupts the wait.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    }
    // Closed unwritten by the exec: the program runs.
    int error = 0;
    ssize_t got = 0;
    // Returns 0 once every write end is closed, which is the grandchild's exec; sizeof error bytes
    // mean the exec failed.
    do
        got = child > 0 ? ::read(report[0], &error, sizeof error) : -1;
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // Started only when the second fork worked (intermediate exit status 0) and the exec left the
    // pipe empty; a failed first fork gives got -1 and false.
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

bool StartDetached(const QString& program, const QStringList& arguments)
{
    // For example a file name kept in GBK bytes sends the whole start down the byte path.
    const bool byBytes = HasNonUtf8Bytes(program)
        || std::any_of(
            arguments.cbegin(), arguments.cend(), [](const QString& a) { return HasNonUtf8Bytes(a); });
    return byBytes ? StartDetachedByBytes(program, arguments) : QProcess::startDetached(program, arguments);
}

bool StartProgramQuietly(int k, const QStringList& arguments)
{
    const QString exe = ProgramExecutablePath(k, GetAppFolder());
    if (!QFileInfo(exe).isFile())
        return false;
    return StartDetached(exe, arguments);
}

bool HasMakerMaterialExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    // The extension keeps its dot: "Book.TXT" gives ".txt", and "book." gives "." and is refused.
    const AnsiString ext = AnsiLowerCase(name.mid(dot).toLatin1());
    return ext == ".txt" || ext == ".html" || ext == ".htm" || ext == ".doc";
}

bool OpenUrl(const QUrl& url)
{
    // Only http and https addresses reach the opener; anything else opens nothing.
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https"))
        return false;
    if (g_urlOpener)
        return g_urlOpener(url);
    return StartDetached(QStringLiteral("xdg-open"), { url.toString(QUrl::FullyEncoded) });
}

QUrl WebHostBase()
{
    const QString host = MakerWebHost().trimmed();
    if (host.isEmpty())
        return {};
    QUrl base = host.contains(QStringLiteral("://"))
        ? QUrl(host, QUrl::StrictMode)
        : QUrl(QStringLiteral("https://") + host, QUrl::StrictMode);
    if (!base.isValid() || base.host().isEmpty() || (base.scheme() != u"http" && base.scheme() != u"https"))
        return {};
    // Only scheme, host and port stay, so each page sets its own path and query on a clean base.
    base.setPath(QString());
    base.setQuery(QString());
    base.setFragment(QString());
    base.setUserInfo(QString());
    return base;
}

bool OpenWebPage(const QUrl& url)
{
    // An empty address tells the user and opens nothing.
    return WebAddressSet(url) && OpenUrl(url);
}
} // namespace

bool WebAddressSet(const QUrl& url)
{
    if (!url.isEmpty())
        return true;
    ShowUserMessage(QStringLiteral("没有设置网站地址，无法打开网页。"));
    return false;
}

void SetUserMessageHook(UserMessageHook hook)
{
    g_messageHook = std::move(hook);
}

void ShowUserMessage(const QString& text)
{
    // An installed hook takes the text instead of stderr.
    if (g_messageHook) {
        g_messageHook(text);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    std::fprintf(stderr, "%s\n", utf8.constData());
}

void SetUrlOpener(UrlOpener opener)
{
    g_urlOpener = std::move(opener);
}

int RunProgram(int k, const QStringList& arguments)
{
    // An index outside the table returns kRunProgramMissing without telling the user.
    if (!IsProgramIndex(k))
        return kRunProgramMissing;
    const QString exe = ProgramExecutablePath(k, GetAppFolder());
    if (!QFileInfo(exe).isFile()) {
        ShowUserMessage(QStringLiteral("程序\"") + ProgramName(k) + QStringLiteral("\" 未找到！"));
        return kRunProgramMissing;
    }
    return StartDetached(exe, arguments) ? kRunProgramStarted : kRunProgramFailed;
}

int RunProgram(int k, const QString& parameters)
{
    // "\"path\" v" splits into the two arguments path and v.
    return RunProgram(k, SplitCommandLine(parameters));
}

bool RunReaderToolView(const QString& book)
{
    return StartProgramQuietly(kProgramReaderTool, { book, QStringLiteral("v") });
}

bool RunReaderToolExport(const QString& book)
{
    return StartProgramQuietly(kProgramReaderTool, { book, QStringLiteral("e") });
}

bool RunReaderToolRegister()
{
    return StartProgramQuietly(kProgramReaderTool, { QStringLiteral("r") });
}

bool OpenWithMaker(const QString& path, bool showApp)
{
    if (!HasMakerMaterialExtension(path))
        return false;
    QStringList arguments { path };
    if (!showApp)
        arguments << QStringLiteral("noshowapp");
    // Only kRunProgramStarted is above 32; a missing or failed start gives false.
    return RunProgram(kProgramMaker, arguments) > 32;
}

QString MakerWebHost()
{
    if (!g_webHostOverridden) {
        const QString fromEnvironment = qEnvironmentVariable("TAVIO_WEB_HOST");
        if (!fromEnvironment.isEmpty())
            return fromEnvironment;
    }
    return g_webHost;
}

void SetMakerWebHost(const QString& host)
{
    g_webHost = host;
    g_webHostOverridden = true;
}

QUrl HomePageUrl()
{
    QUrl url = WebHostBase();
    if (!url.isEmpty())
        url.setPath(QStringLiteral("/"));
    return url;
}

QUrl ForumPageUrl()
{
    QUrl url = WebHostBase();
    if (url.isEmpty())
        return url;
    url.setPath(QStringLiteral("/vq/bbs/index.asp"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("boardid"), QStringLiteral("11"));
    url.setQuery(query);
    return url;
}

QUrl SitePageUrl(const QString& path, const QString& query)
{
    QUrl url = WebHostBase();
    if (url.isEmpty())
        return url;
    // Path and query are taken as given; an empty query leaves none.
    url.setPath(path);
    url.setQuery(query);
    return url;
}

bool OpenSitePage(const QString& path, const QString& query)
{
    return OpenWebPage(SitePageUrl(path, query));
}

bool OpenHomePage()
{
    return OpenWebPage(HomePageUrl());
}

bool OpenForumPage()
{
    return OpenWebPage(ForumPageUrl());
}
