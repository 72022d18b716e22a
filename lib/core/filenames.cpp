/*
 * Provides the file-name helpers: titles and extensions, forbidden-character tests and stripping
 * in Unicode and GBK form, reducing any text to one file-name component capped in UTF-8 bytes, a
 * rename that never replaces, and a guarded recursive delete. The GBK variants use GbkScan so that
 * only single-byte characters are tested, never trail bytes. DeleteFolder checks and resolves the
 * path, compares it with DeleteFolderRoots (the set list under g_rootsMutex, otherwise
 * DefaultRoots), then hands an open descriptor to RemoveEntries, which walks the tree by
 * descriptors rather than by path strings.
 */
#include "filenames.h"

#include "gbkscan.h"
#include "nativepath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// lastIndexOf gives -1 when there is no "/", so the start is 0; a path ending in "/" gives its
// size, and the file name is empty.
qsizetype FileNameStart(const QString& path)
{
    return path.lastIndexOf(QLatin1Char('/')) + 1;
}

bool IsForbiddenFileNameChar(char16_t c)
{
    switch (c) {
    case u'\\':
    case u'/':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        return false;
    }
}

// C0 controls, DEL and the C1 range 0x80 to 0x9F.
bool IsControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

QString ExtractFileTitle(const QString& path)
{
    const qsizetype start = FileNameStart(path);
    // The search starts at the file name, so a dot in a folder name is skipped: "a.b/c" gives "c".
    const qsizetype dot = path.indexOf(QLatin1Char('.'), start);
    return dot < 0 ? path.mid(start) : path.mid(start, dot - start);
}

QString RemovePathExt(const QString& path)
{
    const qsizetype start = FileNameStart(path);
    // The last dot of the whole path counts only if it lies in the file name: "a.b/c" has dot 1
    // before start 4 and comes back whole, and "a/.bashrc" gives "a/".
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < start ? path : path.left(dot);
}

QString UrlFileName(const QString& urlOrPath)
{
    // qMax takes whichever separator comes last; with neither, -1 + 1 = 0 keeps the whole text.
    const qsizetype slash
        = qMax(urlOrPath.lastIndexOf(QLatin1Char('/')), urlOrPath.lastIndexOf(QLatin1Char('\\')));
    return urlOrPath.mid(slash + 1);
}

bool IsValidFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (IsForbiddenFileNameChar(c.unicode()))
            return false;
    }
    return true;
}

bool IsValidFileName(const AnsiString& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    // Only bytes GbkScan marks single are tested, so 0x5C or 0x7C as a trail byte stays.
    const GbkScan scan(name);
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (scan.isSingle(i) && IsForbiddenFileNameChar(char16_t(static_cast<unsigned char>(name[i]))))
            return false;
    }
    return true;
}

QString RemoveInvalidFileNameChars(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!IsForbiddenFileNameChar(c.unicode()))
            out.append(c);
    }
    qsizetype end = out.size();
    // Only trailing code units up to 0x20 go; leading blanks stay.
    while (end > 0 && out[end - 1].unicode() <= 0x20)
        --end;
    out.truncate(end);
    return out;
}

AnsiString RemoveInvalidFileNameChars(const AnsiString& text)
{
    const GbkScan scan(text);
    AnsiString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (scan.isSingle(i) && IsForbiddenFileNameChar(char16_t(static_cast<unsigned char>(text[i]))))
            continue;
        out.append(text[i]);
    }
    // Bytes up to 0x20 are never trail bytes, so trimming them from the end cannot split a character.
    qsizetype end = out.size();
    while (end > 0 && static_cast<unsigned char>(out[end - 1]) <= 0x20)
        --end;
    out.truncate(end);
    return out;
}

namespace {
QString MakeComponent(const QString& text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Unlike RemoveInvalidFileNameChars, these are replaced by "_" rather than dropped, and *
        // ? " < > | are kept.
        cleaned.append((u == u'/' || u == u'\\' || u == u':' || IsControl(u)) ? QChar(u'_') : c);
    }
    cleaned = cleaned.trimmed();

    // Cut by UTF-8 length, whole code points only (a surrogate pair counts as one 4-byte character).
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < cleaned.size()) {
        const char16_t u = cleaned[i].unicode();
        qsizetype units = 1;
        // UTF-8 length of one code unit; a lone surrogate counts as 3. Example: 66 Chinese
        // characters fill 198 bytes, the 67th would make 201 > 200, so 66 are kept.
        qsizetype length = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (QChar::isHighSurrogate(u) && i + 1 < cleaned.size()
            && QChar::isLowSurrogate(cleaned[i + 1].unicode())) {
            units = 2;
            length = 4;
        }
        if (bytes + length > kMaxFileNameComponentBytes)
            break;
        bytes += length;
        i += units;
    }
    cleaned.truncate(i);
    // Trimmed again because the cut can leave a blank at the end.
    cleaned = cleaned.trimmed();

    // An empty result tells SafeFileNameComponent to try the fallback.
    if (cleaned.isEmpty() || cleaned == QLatin1String(".") || cleaned == QLatin1String(".."))
        return {};
    return cleaned;
}
} // namespace

QString SafeFileNameComponent(const QString& text, const QString& fallback)
{
    const QString name = MakeComponent(text);
    return name.isEmpty() ? MakeComponent(fallback) : name;
}

bool IsPathInsideFolder(const QString& folder, const QString& path)
{
    if (folder.isEmpty() || path.isEmpty())
        return false;
    // cleanPath drops a trailing "/"; adding it back makes "/a/bc" not count as inside "/a/b".
    QString base = QDir::cleanPath(folder);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString cleaned = QDir::cleanPath(path);
    // Strictly longer, so the folder itself is not inside itself.
    return cleaned.size() > base.size() && cleaned.startsWith(base);
}

namespace {

// g_roots counts only once g_rootsSet is true; a set empty list allows no deletion at all.
QMutex g_rootsMutex;
QStringList g_roots;
bool g_rootsSet = false;

QString XdgFolder(const char* variable, const QString& fallback)
{
    // An unset variable reads as "", which is not absolute, so the fallback is used.
    const QString value = qEnvironmentVariable(variable);
    // Relative values are invalid by the XDG rules and ignored.
    return QDir::isAbsolutePath(value) ? value : fallback;
}

QStringList DefaultRoots()
{
    QStringList roots;
    // applicationDirPath needs an application object; without one only the two XDG folders are
    // roots.
    if (QCoreApplication::instance())
        roots << QCoreApplication::applicationDirPath();
    const QString home = QDir::homePath();
    roots << XdgFolder("XDG_CONFIG_HOME", home + QLatin1String("/.config")) + QLatin1String("/Tavio");
    roots << XdgFolder("XDG_DATA_HOME", home + QLatin1String("/.local/share")) + QLatin1String("/Tavio");
    return roots;
}

// Deeper trees than this are refused: one open descriptor per level.
constexpr int kMaxDeleteDepth = 128;

// Removes every entry of the open folder dirFd (not closed here). Entries are looked at with
// lstat semantics, and sub-folders opened with O_NOFOLLOW, so a link is unlinked and never entered.
bool RemoveEntries(int dirFd, int depth)
{
    if (depth > kMaxDeleteDepth)
        return false;
    // closedir closes the descriptor fdopendir takes, so a duplicate is listed and dirFd stays
    // open for fstatat and unlinkat.
    const int listFd = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (listFd < 0)
        return false;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return false;
    }
    // Names first, removal after: removing while reading leaves readdir's order unspecified.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);

    for (const std::string& name : names) {
        struct stat st
        {
        };
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue; // gone meanwhile: nothing left to remove
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW makes the open fail if the entry became a link after fstatat, so no link
            // is ever entered.
            const int subFd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (subFd < 0)
                return false;
            // Past kMaxDeleteDepth the call returns false and the whole delete stops, leaving that
            // part in place.
            const bool emptied = RemoveEntries(subFd, depth + 1);
            close(subFd);
            if (!emptied || unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0)
                return false;
        } else if (unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) {
            return false;
        }
    }
    return true;
}

} // namespace

void SetDeleteFolderRoots(const QStringList& roots)
{
    QMutexLocker lock(&g_rootsMutex);
    g_roots = roots;
    // From now on DefaultRoots is never consulted.
    g_rootsSet = true;
}

NoReplaceRename RenameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = NativePath(from);
    const QByteArray target = NativePath(to);
    // EINVAL, ENOSYS and EOPNOTSUPP mean this file system or kernel lacks the no-replace flag;
    // other errors are final.
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return NoReplaceRename::Renamed;
    if (errno == EEXIST)
        return NoReplaceRename::NameTaken;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return NoReplaceRename::Failed;
    // link fails with EEXIST when the name is taken, so claiming the name is one step; the old
    // name is removed afterwards.
    if (link(source.constData(), target.constData()) == 0) {
        unlink(source.constData());
        return NoReplaceRename::Renamed;
    }
    if (errno == EEXIST)
        return NoReplaceRename::NameTaken;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return NoReplaceRename::Failed;
    // Without hard links: lstat tests the name, then a plain rename, which replaces anything that
    // appears between the two calls.
    struct stat st
    {
    };
    if (lstat(target.constData(), &st) == 0)
        return NoReplaceRename::NameTaken;
    if (errno != ENOENT)
        return NoReplaceRename::Failed;
    return rename(source.constData(), target.constData()) == 0 ? NoReplaceRename::Renamed
                                                               : NoReplaceRename::Failed;
}

QStringList DeleteFolderRoots()
{
    {
        QMutexLocker lock(&g_rootsMutex);
        if (g_rootsSet)
            return g_roots;
    }
    // The defaults are built outside the lock since they read no shared state.
    return DefaultRoots();
}

bool DeleteFolder(const QString& path, bool removeSelf)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QString cleaned = QDir::cleanPath(path);
    // cleanPath turns "/.." or "//" into "/".
    if (cleaned == QLatin1String("/"))
        return false;

    const QByteArray encoded = NativePath(cleaned);
    struct stat st
    {
    };
    // lstat, so a path that is itself a link fails S_ISDIR and is refused.
    if (lstat(encoded.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;

    // The real location must lie inside a real root, so a link further up cannot lead elsewhere.
    // By the bytes of its name: a folder named in GBK is removed like any other.
    QString real;
    // realpath resolves links further up; on failure real stays empty and the call is refused.
    if (char* resolved = realpath(encoded.constData(), nullptr)) {
        real = PathFromNative(resolved);
        std::free(resolved);
    }
    if (real.isEmpty() || real == QLatin1String("/"))
        return false;
    bool allowed = false;
    const QStringList roots = DeleteFolderRoots();
    for (const QString& root : roots) {
        if (root.isEmpty() || !QDir::isAbsolutePath(root))
            continue;
        // A root of "/" would allow everything: it counts for nothing.
        const QString realRoot = QFileInfo(root).canonicalFilePath();
        if (!realRoot.isEmpty() && realRoot != QLatin1String("/") && IsPathInsideFolder(realRoot, real)) {
            allowed = true;
            break;
        }
    }
    if (!allowed)
        return false;

    const QByteArray realEncoded = NativePath(real);
    // The resolved path is opened with O_NOFOLLOW, so a link swapped into its last component makes
    // the open fail.
    const int dirFd = open(realEncoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    const bool emptied = RemoveEntries(dirFd, 0);
    close(dirFd);
    if (!emptied)
        return false;
    // With removeSelf false the emptied folder stays.
    return !removeSelf || rmdir(realEncoded.constData()) == 0;
}
