#include "safereplace.h"

#include "filenames.h"
#include "nativepath.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

void Reached(const PlaceOptions& options, ReplaceStep step)
{
    if (options.afterStep)
        options.afterStep(step);
}

// Closes fd and keeps the errno of what failed before.
void CloseKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

void RemoveKeepingErrno(const QByteArray& path)
{
    const int saved = errno;
    ::unlink(path.constData());
    errno = saved;
}

// The file is synced: the rename, then the folder, so that the new name lasts. A folder that
// cannot be synced (some file systems refuse it) does not undo a replace that is done.
PlaceResult PlaceSynced(const QString& written, const QString& target, const PlaceOptions& options)
{
    if (options.mayReplace) {
        if (::rename(NativePath(written).constData(), NativePath(target).constData()) != 0)
            return PlaceResult::Failed;
    } else {
        switch (RenameWithoutReplacing(written, target)) {
        case NoReplaceRename::Renamed:
            break;
        case NoReplaceRename::NameTaken:
            return PlaceResult::NameTaken;
        case NoReplaceRename::Failed:
            return PlaceResult::Failed;
        }
    }
    Reached(options, ReplaceStep::Renamed);
    const int folder = ::open(
        NativePath(FolderOfPath(AbsoluteNativePath(target))).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    Reached(options, ReplaceStep::FolderSynced);
    return PlaceResult::Placed;
}

// The process's umask, read without changing it (umask() sets it for every thread at once).
mode_t CurrentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    return 022;
}

// A new file with exactly mode: made private while it is written, given its mode at once.
QString CreateWithMode(const QString& target, mode_t mode, int* fd)
{
    const QString folder = FolderOfPath(AbsoluteNativePath(target));
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = folder + QStringLiteral("/.tavio-new-")
            + QString::number(QRandomGenerator::global()->generate64(), 16);
        const int opened = ::open(NativePath(name).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (opened >= 0) {
            if (::fchmod(opened, mode) != 0) {
                CloseKeepingErrno(opened);
                RemoveKeepingErrno(NativePath(name));
                break;
            }
            *fd = opened;
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    *fd = -1;
    return QString();
}

// A link the user made to keep the file elsewhere (a settings file in a folder of their own)
// stays a link: the file it leads to is replaced.
QString FollowedLink(const QString& target)
{
    const QByteArray native = NativePath(target);
    struct stat st = {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return target;
    char* resolved = ::realpath(native.constData(), nullptr);
    if (!resolved)
        return target; // a link that leads nowhere is replaced itself
    const QString path = PathFromNative(resolved);
    ::free(resolved);
    return path;
}

} // namespace

bool WriteAllBytes(int fd, QByteArrayView bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += n;
    }
    return true;
}

QString CreateFileBeside(const QString& target, mode_t mode, int* fd)
{
    return CreateWithMode(target, mode & ~CurrentUmask(), fd);
}

PlaceResult PutFileInPlace(const QString& written, const QString& target, const PlaceOptions& options)
{
    const int fd = ::open(NativePath(written).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return PlaceResult::Failed;
    if (::fsync(fd) != 0) {
        CloseKeepingErrno(fd);
        return PlaceResult::Failed;
    }
    ::close(fd);
    Reached(options, ReplaceStep::FileSynced);
    return PlaceSynced(written, target, options);
}

FileReplacement::FileReplacement(const QString& given, mode_t mode, PlaceOptions options)
    : m_target(FollowedLink(given))
    , m_options(std::move(options))
{
    // A file replaced keeps the rights its owner gave it.
    struct stat old = {};
    const bool exists = ::stat(NativePath(m_target).constData(), &old) == 0;
    // A file its owner made read-only is not replaced behind their back.
    if (exists && ::access(NativePath(m_target).constData(), W_OK) != 0) {
        m_errno = errno;
        return;
    }
    const mode_t newMode = m_options.exactMode != 0 ? m_options.exactMode
        : exists                                    ? (old.st_mode & 07777)
                                                    : (mode & ~CurrentUmask());
    m_written = CreateWithMode(m_target, newMode, &m_fd);
    if (m_written.isEmpty()) {
        m_errno = errno;
        return;
    }
    if (!m_file.open(m_fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        m_errno = EIO;
        Drop();
    }
}

FileReplacement::~FileReplacement()
{
    Drop();
}

void FileReplacement::Drop()
{
    const int saved = errno;
    if (m_file.isOpen())
        m_file.close();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_written.isEmpty())
        ::unlink(NativePath(m_written).constData());
    m_written.clear();
    errno = saved;
}

PlaceResult FileReplacement::Commit()
{
    const auto failed = [this](int error) {
        Drop();
        errno = error;
        return PlaceResult::Failed;
    };
    if (m_fd < 0)
        return failed(m_errno != 0 ? m_errno : EBADF);
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
        return failed(EIO);
    m_file.close();
    Reached(m_options, ReplaceStep::Written);
    if (::fsync(m_fd) != 0)
        return failed(errno);
    // A write the file system only reports at the close (a full disk over NFS) fails here.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return failed(errno);
    Reached(m_options, ReplaceStep::FileSynced);
    const PlaceResult placed = PlaceSynced(m_written, m_target, m_options);
    if (placed == PlaceResult::Placed)
        m_written.clear();
    else
        Drop();
    return placed;
}

PlaceResult ReplaceFileWith(
    const QString& target, const std::function<bool(int fd)>& write, mode_t mode, const PlaceOptions& options)
{
    FileReplacement replacement(target, mode, options);
    if (!replacement.IsOpen()) {
        errno = replacement.OpenError();
        return PlaceResult::Failed;
    }
    if (!write(replacement.Descriptor())) {
        const int error = errno;
        replacement.Drop();
        errno = error;
        return PlaceResult::Failed;
    }
    return replacement.Commit();
}

PlaceResult ReplaceFileContents(
    const QString& target, const QByteArray& bytes, mode_t mode, const PlaceOptions& options)
{
    return ReplaceFileWith(
        target, [&bytes](int fd) { return WriteAllBytes(fd, bytes); }, mode, options);
}
