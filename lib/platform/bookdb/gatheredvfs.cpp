#include "gatheredvfs.h"

#include "forwardvfs.h"
#include "longpathvfs.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// The default layer writes at most 128 KB less one byte in one call.
constexpr int kRunBytes = 64 * 1024;
constexpr int kFlushControl = kGatheredFlushControl;

struct GatheredFile
{
    sqlite3_file base; // first: SQLite sees this struct as its sqlite3_file
    sqlite3_file* real; // the default layer's file, in the bytes after this struct
    bool gathers; // the main database only; journals and temporary files go straight through
    char* run; // gathered bytes, from offset start
    sqlite3_int64 start;
    int used;
    int error; // the first failed write of a run
};

sqlite3_vfs* RealVfs(sqlite3_vfs* vfs)
{
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

GatheredFile* Self(sqlite3_file* file)
{
    return reinterpret_cast<GatheredFile*>(file);
}

int Flush(GatheredFile* f)
{
    if (f->used == 0)
        return f->error;
    const int rc = f->real->pMethods->xWrite(f->real, f->run, f->used, f->start);
    f->used = 0;
    if (rc != SQLITE_OK && f->error == SQLITE_OK)
        f->error = rc;
    return f->error;
}

bool Overlaps(const GatheredFile* f, sqlite3_int64 offset, int amount)
{
    return f->used > 0 && offset < f->start + f->used && offset + amount > f->start;
}

int Close(sqlite3_file* file)
{
    GatheredFile* f = Self(file);
    Flush(f);
    const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    std::free(f->run);
    f->run = nullptr;
    return rc;
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    GatheredFile* f = Self(file);
    if (Overlaps(f, offset, amount) && Flush(f) != SQLITE_OK)
        return SQLITE_IOERR_READ;
    return f->real->pMethods->xRead(f->real, buffer, amount, offset);
}

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    GatheredFile* f = Self(file);
    if (!f->gathers)
        return f->real->pMethods->xWrite(f->real, buffer, amount, offset);
    if (f->error != SQLITE_OK)
        return f->error;
    if (f->used > 0 && offset >= f->start && offset + amount <= f->start + f->used) {
        std::memcpy(f->run + (offset - f->start), buffer, size_t(amount));
        return SQLITE_OK;
    }
    if (f->used > 0 && offset == f->start + f->used && f->used + amount <= kRunBytes) {
        std::memcpy(f->run + f->used, buffer, size_t(amount));
        f->used += amount;
        return SQLITE_OK;
    }
    if (Flush(f) != SQLITE_OK)
        return f->error;
    if (!f->run)
        f->run = static_cast<char*>(std::malloc(kRunBytes));
    if (!f->run || amount > kRunBytes)
        return f->real->pMethods->xWrite(f->real, buffer, amount, offset);
    std::memcpy(f->run, buffer, size_t(amount));
    f->start = offset;
    f->used = amount;
    return SQLITE_OK;
}

int FileControl(sqlite3_file* file, int op, void* arg)
{
    GatheredFile* f = Self(file);
    if (op == kFlushControl) {
        *static_cast<int*>(arg) = Flush(f);
        return SQLITE_OK;
    }
    return f->real->pMethods->xFileControl(f->real, op, arg);
}

using Calls = GatheringFileCalls<GatheredFile, Self, Flush>;

// Version 1: no shared memory (books never use WAL) and no memory-mapped reads, which would
// bypass what is gathered.
const sqlite3_io_methods kMethods = {
    1,
    Close,
    Read,
    Write,
    Calls::Truncate,
    Calls::Sync,
    Calls::FileSize,
    Calls::Lock,
    Calls::Unlock,
    Calls::CheckReservedLock,
    FileControl,
    Calls::SectorSize,
    Calls::DeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    GatheredFile* f = Self(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->gathers = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    f->run = nullptr;
    f->start = 0;
    f->used = 0;
    f->error = SQLITE_OK;
    const int rc = RealVfs(vfs)->xOpen(RealVfs(vfs), name, f->real, flags, outFlags);
    // SQLite closes a file whose methods are set even when opening failed.
    if (f->real->pMethods)
        f->base.pMethods = &kMethods;
    return rc;
}

sqlite3_vfs g_vfs {};

} // namespace

const char* GatheredVfsName()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        sqlite3_initialize();
        // Over the long-path layer, which is the unix one for every name but a long path's.
        sqlite3_vfs* real = LongPathVfs();
        ForwardToVfs(g_vfs, real);
        g_vfs.szOsFile = int(sizeof(GatheredFile)) + real->szOsFile;
        g_vfs.zName = "tavio-gathered";
        g_vfs.xOpen = Open;
        sqlite3_vfs_register(&g_vfs, 0);
    });
    return g_vfs.zName;
}

int FlushGatheredWrites(sqlite3* db)
{
    int rc = SQLITE_OK;
    if (sqlite3_file_control(db, "main", kFlushControl, &rc) != SQLITE_OK)
        return SQLITE_OK; // not this layer's file
    return rc;
}
