#include "longpathvfs.h"

#include <QString>

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

constexpr char kFolderPrefix[] = "/proc/self/fd/";
// Room after a name SQLite is given: "-journal", and the super-journal of a transaction across
// two files ("-mj" and nine characters), with some to spare.
constexpr int kSuffixRoom = 64;

sqlite3_vfs g_vfs {};
sqlite3_vfs* g_unix = nullptr;

int FullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    if (std::strncmp(name, kFolderPrefix, sizeof kFolderPrefix - 1) != 0)
        return g_unix->xFullPathname(g_unix, name, size, out);
    const size_t length = std::strlen(name);
    if (length + 1 > size_t(size))
        return SQLITE_CANTOPEN;
    std::memcpy(out, name, length + 1);
    return SQLITE_OK;
}

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

sqlite3_vfs* LongPathVfs()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        sqlite3_initialize();
        g_unix = sqlite3_vfs_find("unix");
        // The unix layer's own functions on a copy of its record: they take what they need (the
        // file size, the path limit, the locking style in pAppData) from the record they are
        // called with.
        g_vfs = *g_unix;
        g_vfs.pNext = nullptr;
        g_vfs.zName = "tavio-longpath";
        g_vfs.xFullPathname = FullPathname;
        sqlite3_vfs_register(&g_vfs, 0);
    });
    return &g_vfs;
}

const char* LongPathVfsName()
{
    return LongPathVfs()->zName;
}

bool NameForSqlite(const QByteArray& nativePath, SqliteFileName& out)
{
    out = SqliteFileName();
    if (nativePath.size() + kSuffixRoom <= LongPathVfs()->mxPathname) {
        out.name = nativePath;
        return true;
    }
    // As the unix layer would have it: through every link, so that the journal lies beside the
    // real file, wherever the path came from.
    QByteArray real = nativePath;
    if (char* resolved = ::realpath(nativePath.constData(), nullptr)) {
        real = QByteArray(resolved);
        std::free(resolved);
    } else if (errno != ENOENT) {
        return false;
    }
    const int fd = ::open(FolderOf(real).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out.folderFd = fd;
    out.name = QByteArray(kFolderPrefix) + QByteArray::number(fd) + "/" + NameOf(real);
    return true;
}

QByteArray SiblingNameForSqlite(const SqliteFileName& file, const QByteArray& nativeSiblingPath)
{
    if (!file.throughFolder())
        return nativeSiblingPath;
    return FolderOf(file.name) + "/" + NameOf(nativeSiblingPath);
}
