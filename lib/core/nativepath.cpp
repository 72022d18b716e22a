/*
 * Converts file names between their bytes and QString, escaping each byte outside well-formed
 * UTF-8 as one lone low surrogate, and reaches such names through POSIX calls that take bytes.
 * PathFromNative reads bytes in and NativePath writes the same bytes back out. The GBK helpers are
 * built on that pair, and the stat, open, read, copy and listing wrappers pass NativePath's bytes
 * to the system. Names without escapes go through Qt's own encodeName and decodeName.
 */
#include "nativepath.h"

#include "ansistring.h"
#include "safereplace.h"

#include <QDir>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Byte b becomes U+DC00 + b: byte 0xC4 is held as U+DCC4, and EscapedByteAt reads it back as 0xC4.
constexpr char16_t kEscapeBase = 0xDC00;

// A lone low surrogate of the escape range: the byte (0x80..0xFF) it stands for, else -1.
int EscapedByteAt(QStringView path, qsizetype i)
{
    const char16_t c = path[i].unicode();
    if (c < kEscapeBase + 0x80 || c > kEscapeBase + 0xFF)
        return -1;
    if (i > 0 && path[i - 1].isHighSurrogate())
        return -1; // the second half of a pair: a character above U+FFFF
    return int(c - kEscapeBase);
}

// Mirrors QFile's rules: WriteOnly without ReadOnly or Append truncates, and ExistingOnly is
// applied last, so it removes O_CREAT whatever set it. O_CLOEXEC keeps the descriptor out of child
// processes.
int OpenFlags(QIODevice::OpenMode mode)
{
    int flags = O_CLOEXEC;
    if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
        flags |= O_RDWR | O_CREAT;
    else if (mode & QIODevice::WriteOnly)
        flags |= O_WRONLY | O_CREAT;
    else
        flags |= O_RDONLY;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    else if ((mode & QIODevice::WriteOnly) && !(mode & QIODevice::ReadOnly))
        flags |= O_TRUNC;
    if (mode & QIODevice::Truncate)
        flags |= O_TRUNC;
    if (mode & QIODevice::NewOnly)
        flags |= O_EXCL;
    if (mode & QIODevice::ExistingOnly)
        flags &= ~O_CREAT;
    return flags;
}

} // namespace

QString PathFromNative(QByteArrayView native)
{
    if (IsValidUtf8(native.data(), native.size()))
        return QString::fromUtf8(native);
    QString path;
    path.reserve(native.size());
    const auto* p = reinterpret_cast<const unsigned char*>(native.data());
    const qsizetype n = native.size();
    qsizetype i = 0;
    while (i < n) {
        char32_t code = 0;
        // Length 0 means no well-formed sequence starts at i. Only that one byte is escaped and
        // decoding resumes at the next byte, so bytes C4 41 become U+DCC4 followed by 'A'.
        const qsizetype length = DecodeUtf8At(p + i, n - i, &code);
        if (length == 0) {
            path += QChar(char16_t(kEscapeBase + p[i]));
            ++i;
            continue;
        }
        // Characters above U+FFFF take a surrogate pair. The high half in front of the low half is
        // what lets EscapedByteAt tell the pair from an escape.
        if (code > 0xFFFF) {
            path += QChar(QChar::highSurrogate(code));
            path += QChar(QChar::lowSurrogate(code));
        } else {
            path += QChar(char16_t(code));
        }
        i += length;
    }
    return path;
}

bool HasNonUtf8Bytes(const QString& path)
{
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (EscapedByteAt(path, i) >= 0)
            return true;
    }
    return false;
}

QByteArray NativePath(const QString& path)
{
    if (!HasNonUtf8Bytes(path))
        return QFile::encodeName(path);
    const QStringView view(path);
    QByteArray native;
    // No UTF-16 unit needs more than three UTF-8 bytes, so one reserve covers the whole result.
    native.reserve(path.size() * 3);
    // Text between escapes is copied as UTF-8 in runs, and each escape is written as its single
    // raw byte: "a", U+DCC4, "b" gives 61 C4 62.
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < view.size(); ++i) {
        const int byte = EscapedByteAt(view, i);
        if (byte < 0)
            continue;
        native += view.mid(runStart, i - runStart).toUtf8();
        native += char(byte);
        runStart = i + 1;
    }
    native += view.mid(runStart).toUtf8();
    return native;
}

QString DisplayPath(const QString& path)
{
    if (!HasNonUtf8Bytes(path))
        return path;
    // Each component is reinterpreted on its own, so a UTF-8 folder above a GBK file name keeps
    // its text.
    QStringList parts = path.split(u'/');
    for (QString& part : parts) {
        if (HasNonUtf8Bytes(part))
            part = FromAnsi(NativePath(part));
    }
    return parts.join(u'/');
}

// The text is built component by component and assigned only when every component converts; on
// false, text is left untouched.
bool AnsiFormOfPath(const QString& path, AnsiString& text)
{
    AnsiString out;
    const QStringList parts = path.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (i > 0)
            out += '/';
        bool replaced = false;
        if (!HasNonUtf8Bytes(part)) {
            // replaced means GBK lacks some character of the name, so no GBK text can name it.
            out += ToAnsi(QStringView(part), &replaced);
            if (replaced)
                return false;
            continue;
        }
        // Its own bytes, when they read as GBK and nothing else.
        const QByteArray bytes = NativePath(part);
        const QString read = FromAnsi(bytes);
        // The bytes count as GBK only when they decode without U+FFFD and encode back to exactly
        // the same bytes.
        if (read.contains(QChar::ReplacementCharacter) || ToAnsi(QStringView(read), &replaced) != bytes
            || replaced)
            return false;
        out += bytes;
    }
    text = out;
    return true;
}

AnsiString AnsiPathText(const QString& path)
{
    AnsiString text;
    return AnsiFormOfPath(path, text) ? text : ToAnsi(path);
}

QString PathFromAnsiForm(const AnsiString& text)
{
    QByteArray native;
    const QList<QByteArray> parts = text.split('/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray& part = parts[i];
        if (i > 0)
            native += '/';
        const QByteArray utf8 = FromAnsi(part).toUtf8();
        // Identical UTF-8 and GBK forms (plain ASCII, for one) need no lookup.
        if (utf8 == part) {
            native += part;
            continue;
        }
        // Each ambiguous component is looked up under the folder chosen so far, so earlier choices
        // decide where later ones are sought. The GBK bytes are used only when the UTF-8 name is
        // absent and the GBK name exists.
        const QString asUtf8 = PathFromNative(QByteArray(native + utf8));
        const QString asGbk = PathFromNative(QByteArray(native + part));
        native += NativeFileKind(asUtf8) == NativeKind::None && NativeFileKind(asGbk) != NativeKind::None
            ? part
            : utf8;
    }
    return PathFromNative(native);
}

QString FolderOfPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // A slash at 0, or none at all (-1), gives "/": both "/file" and "file" yield "/".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString FileNameOfPath(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QStringList NativeArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << PathFromNative(QByteArrayView(argv[i]));
    return arguments;
}

QString AbsoluteNativePath(const QString& path)
{
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path);
    // getcwd, not QDir::currentPath: the working folder's own name may be no UTF-8.
    QByteArray folder(4096, '\0');
    // The buffer doubles while getcwd reports ERANGE; the last try is 2 MB. Any other error falls
    // back to Qt's current path.
    while (!::getcwd(folder.data(), size_t(folder.size()))) {
        if (errno != ERANGE || folder.size() > (1 << 20))
            return QDir::cleanPath(QDir::currentPath() + u'/' + path);
        folder.resize(folder.size() * 2);
    }
    // Cuts the name at its terminating NUL, dropping the unused zeros of the buffer.
    folder.truncate(qsizetype(qstrlen(folder.constData())));
    return QDir::cleanPath(PathFromNative(folder) + u'/' + path);
}

NativeKind NativeFileKind(const QString& path)
{
    struct stat st
    {
    };
    // stat follows links, so a link reports its target's kind and a dangling link reports None.
    if (path.isEmpty() || ::stat(NativePath(path).constData(), &st) != 0)
        return NativeKind::None;
    if (S_ISREG(st.st_mode))
        return NativeKind::File;
    if (S_ISDIR(st.st_mode))
        return NativeKind::Folder;
    return NativeKind::Other;
}

qint64 NativeFileSize(const QString& path)
{
    struct stat st
    {
    };
    if (path.isEmpty() || ::stat(NativePath(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_size);
}

bool NativeIsWritable(const QString& path)
{
    return !path.isEmpty() && ::faccessat(AT_FDCWD, NativePath(path).constData(), W_OK, AT_EACCESS) == 0;
}

bool OpenNative(QFile& file, const QString& path, QIODevice::OpenMode mode)
{
    // Names Qt can spell are opened through QFile by name, so fileName() stays set. Other names
    // are opened with open(2), and the descriptor is handed to the QFile, which closes it when the
    // file closes.
    if (!HasNonUtf8Bytes(path)) {
        file.setFileName(path);
        return file.open(mode);
    }
    const int fd = ::open(NativePath(path).constData(), OpenFlags(mode), 0666);
    if (fd < 0)
        return false;
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool ReadNativeFile(const QString& path, QByteArray& bytes, qint64 maxBytes)
{
    bytes.clear();
    QFile file;
    if (!OpenNative(file, path, QIODevice::ReadOnly))
        return false;
    // The size check turns away a large file before it is read. Reading maxBytes + 1 bytes still
    // catches a file that reports a smaller size than it holds.
    const qint64 size = file.size();
    if (size > maxBytes)
        return false;
    bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes || file.error() != QFileDevice::NoError) {
        bytes.clear();
        return false;
    }
    return true;
}

bool RemoveNativeFile(const QString& path)
{
    return ::unlink(NativePath(path).constData()) == 0;
}

bool CopyNativeFileOver(const QString& source, const QString& target)
{
    QFile in;
    if (!OpenNative(in, source, QIODevice::ReadOnly))
        return false;
    // ReplaceFileWith passes in the new file's descriptor. Reading in 1 MB chunks bounds memory,
    // and an empty read ends the copy, which succeeds only when the source shows no error.
    const auto copy = [&in](int fd) {
        for (;;) {
            const QByteArray chunk = in.read(1 << 20);
            if (chunk.isEmpty())
                return in.error() == QFileDevice::NoError;
            if (!WriteAllBytes(fd, chunk))
                return false;
        }
    };
    return ReplaceFileWith(target, copy, 0644) == PlaceResult::Placed;
}

bool ReportPathToTestLog(const char* variable, const QString& path)
{
    const QByteArray log = qgetenv(variable);
    if (log.isEmpty())
        return false;
    QFile file(QFile::decodeName(log));
    // The log's own name is decoded by Qt. The path is written as its native bytes, so an escaped
    // name is logged as its real bytes.
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(NativePath(path) + '\n') > 0;
}

std::vector<NativeEntry> NativeFolderEntries(const QString& folder)
{
    std::vector<NativeEntry> entries;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(NativePath(folder).constData()), ::closedir);
    if (!dir)
        return entries;
    const int dirFd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        NativeEntry e;
        e.name = PathFromNative(name);
        struct stat st
        {
        };
        // The first fstatat does not follow links, so a link is marked. The second follows it, and
        // a dangling link clears st, so its kind stays None.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            e.isSymLink = true;
            if (::fstatat(dirFd, entry->d_name, &st, 0) != 0)
                st = {};
        }
        if (S_ISREG(st.st_mode))
            e.kind = NativeKind::File;
        else if (S_ISDIR(st.st_mode))
            e.kind = NativeKind::Folder;
        else if (st.st_mode != 0)
            e.kind = NativeKind::Other;
        entries.push_back(std::move(e));
    }
    return entries;
}
