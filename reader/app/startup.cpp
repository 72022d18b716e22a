/*
 * Decides how the reader starts, in a fixed order: an EXE book trailer comes first. Otherwise the
 * path comes from the first argument or the dialog, non-books go to the maker, and books are
 * recorded before the single-instance lock is tried. SystemStartEnvironment does the real desktop
 * steps, retrying the lock while a closing reader lets go. Per-process folders for extracted EXE
 * books are also made and swept here.
 */
#include "startup.h"

#include "handoff.h"
#include "nativepath.h"
#include "programstart.h"
#include "programtable.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

ReaderStartResult RunReaderStart(const QStringList& arguments, ReaderStartEnvironment& env)
{
    ReaderStartResult result;
    // An EXE book takes over before any argument is read: a running reader is asked to close
    // first, and no lock or recent entry is touched.
    if (env.ReadTrailer(result.trailer)) {
        if (env.ReaderRunning())
            env.CloseRunningReader();
        if (result.trailer.ShowStart != 0)
            env.ShowExeBookInfo(result.trailer);
        result.start = ReaderStart::ExeBookWindow;
        return result;
    }
    // Cleared so that a start without a trailer never carries fields ReadTrailer may have filled.
    result.trailer = ExeBookTrailer();

    // Made absolute at once: the recent list, the shell and a running reader all live in other
    // working folders.
    if (!arguments.isEmpty() && !arguments.first().isEmpty())
        result.startPath = AbsoluteNativePath(arguments.first());
    // An empty or absent first argument falls to the dialog; SystemStartEnvironment's AskStartPath
    // returns empty, so there the start ends with NoPath.
    if (result.startPath.isEmpty())
        result.startPath = env.AskStartPath();
    if (result.startPath.isEmpty()) {
        result.start = ReaderStart::NoPath;
        return result;
    }

    if (!env.IsBook(result.startPath)) {
        env.OpenWithMaker(result.startPath);
        result.start = ReaderStart::HandedToMaker;
        return result;
    }

    if (env.ShellRunning())
        env.TellShell(result.startPath);
    else
        env.AddRecentBook(result.startPath);

    // Each InstanceStart maps to one ReaderStart; a value not listed would leave start at its
    // default, NoPath.
    switch (env.StartInstance(result.startPath)) {
    case InstanceStart::First:
        result.start = ReaderStart::OwnWindow;
        break;
    case InstanceStart::HandedOff:
        result.start = ReaderStart::HandedOff;
        break;
    case InstanceStart::Failed:
        result.start = ReaderStart::Dropped;
        break;
    case InstanceStart::TextTooLong:
        result.start = ReaderStart::PathTooLong;
        break;
    case InstanceStart::NoHandOff:
        result.start = ReaderStart::Alone;
        break;
    }
    return result;
}

SystemStartEnvironment::SystemStartEnvironment()
    : m_lock(kProgramReader)
{
}

bool SystemStartEnvironment::ReadTrailer(ExeBookTrailer& trailer)
{
    ReadExeBookTrailer(trailer, QCoreApplication::applicationFilePath());
    return IsExeBookTrailer(trailer);
}

bool SystemStartEnvironment::ReaderRunning()
{
    return !FindProgramWindow(kProgramReader).isEmpty();
}

void SystemStartEnvironment::CloseRunningReader()
{
    // As long as the user may take to answer that reader's closing questions.
    SendCloseMessage(kProgramReader, kHandOffTimeoutMs, kCloseFinishWaitMs);
    // This reader starts from what that one saved on its way out.
    LoadSettings(kGroupAll);
}

bool SystemStartEnvironment::IsBook(const QString& path)
{
    return IsBookFile(path);
}

bool SystemStartEnvironment::ShellRunning()
{
    return !FindProgramWindow(kProgramShell).isEmpty();
}

void SystemStartEnvironment::AddRecentBook(const QString& path)
{
    if (!LoadSettings(kGroupReader | kGroupMorzel | kGroupCommon))
        SetDefaultSettings();
    AddRecentFile(path);
}

void SystemStartEnvironment::TellShell(const QString& path)
{
    SendCopyDataTo(kProgramShell, 1, path);
}

InstanceStart SystemStartEnvironment::StartInstance(const QString& path)
{
    // The first try passes no timeout. Only Failed is retried, until kCloseFinishWaitMs runs out,
    // and told makes the false notice follow only when a true one was given.
    InstanceStart start = StartSingleInstance(kProgramReader, m_lock, 0, path);
    // A reader that is closing gives up its name before its long work (the compaction question,
    // the compaction) and its lock only when it ends: this book opens once it is gone.
    const QDeadlineTimer deadline(kCloseFinishWaitMs);
    bool told = false;
    while (start == InstanceStart::Failed && !deadline.hasExpired()) {
        WaitingForClosingReader(true);
        told = true;
        start = StartSingleInstance(kProgramReader, m_lock, 0, path, kHandOffTimeoutMs);
    }
    if (told)
        WaitingForClosingReader(false);
    return start;
}

void SystemStartEnvironment::OpenWithMaker(const QString& path)
{
    ::OpenWithMaker(path, false);
}

HandOffAction DecideHandOff(bool modalDialogOpen, bool isBook)
{
    // A modal dialog wins even for a book, so nothing opens under an open dialog.
    if (modalDialogOpen)
        return HandOffAction::RaiseAndPassToMaker;
    return isBook ? HandOffAction::OpenBook : HandOffAction::Ignore;
}

QString ExtractFoldersParent()
{
    const QString data = GetShellFolder(QStringLiteral("Local AppData"));
    if (data.isEmpty())
        return {};
    return AddTrailingBackslash(data) + QStringLiteral("Tavio/exebooks/");
}

namespace {

// The parent must be a real folder of ours that nobody else can write into.
bool SafeParent(const QString& parent)
{
    if (parent.isEmpty() || !QDir().mkpath(parent))
        return false;
    struct stat info
    {
    };
    const QByteArray native = QFile::encodeName(parent);
    // lstat does not follow links, so a symlink at parent fails S_ISDIR; the folder must also
    // belong to this user.
    if (lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return false;
    // Any group or other bit is removed: for 0755, 0755 & 0077 = 0055, so the folder is set to
    // 0700.
    if ((info.st_mode & 0077) != 0 && chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

QString MakeExtractFolder(const QString& parent)
{
    if (!SafeParent(parent))
        return {};
    // Mutable because mkdtemp overwrites the six X in place; pid 4321 gives a 0700 folder named
    // 4321- plus six generated characters.
    QByteArray pattern
        = QFile::encodeName(AddTrailingBackslash(parent)) + QByteArray::number(qint64(getpid())) + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return {};
    return AddTrailingBackslash(QFile::decodeName(pattern));
}

int CleanStaleExtractFolders(const QString& parent)
{
    if (parent.isEmpty() || !QFileInfo(parent).isDir() || QFileInfo(parent).isSymLink())
        return 0;
    int removed = 0;
    const QFileInfoList entries
        = QDir(parent).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink())
            continue;
        const QString name = entry.fileName();
        const qsizetype dash = name.indexOf(QLatin1Char('-'));
        bool ok = false;
        const qint64 pid = name.left(dash).toLongLong(&ok);
        // For "4321-a1b2c3", dash is 4 and pid 4321; a name without a dash, starting with one, not
        // a number, or holding this process's pid is skipped.
        if (dash <= 0 || !ok || pid <= 0 || pid == qint64(getpid()))
            continue;
        // Signal 0 only tests for the process; only ESRCH, no such process, lets the folder go,
        // while EPERM means it lives under another user.
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue; // still running (or not ours to ask about)
        if (QDir(entry.filePath()).removeRecursively())
            ++removed;
    }
    return removed;
}
