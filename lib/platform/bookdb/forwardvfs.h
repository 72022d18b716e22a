#pragma once

// The calls of a file system layer that only pass through to the layer beneath it.

#include <sqlite3.h>

// Sets up vfs as a layer over real (kept in pAppData): version 2, real's path limit, and every
// call but xOpen, which the layer makes its own, handed to real as it is.
void ForwardToVfs(sqlite3_vfs& vfs, sqlite3_vfs* real);

// The file calls of a layer that gathers writes: what is gathered reaches the file beneath
// (`real` of File) before it is truncated, synced, measured or unlocked; the rest passes
// through. SelfOf gives the layer's file of SQLite's, FlushOf writes what it gathered.
template <class File, File* (*SelfOf)(sqlite3_file*), int (*FlushOf)(File*)> struct GatheringFileCalls
{
    static int Truncate(sqlite3_file* file, sqlite3_int64 size)
    {
        File* f = SelfOf(file);
        if (FlushOf(f) != SQLITE_OK)
            return SQLITE_IOERR_TRUNCATE;
        return f->real->pMethods->xTruncate(f->real, size);
    }

    static int Sync(sqlite3_file* file, int flags)
    {
        File* f = SelfOf(file);
        if (FlushOf(f) != SQLITE_OK)
            return SQLITE_IOERR_FSYNC;
        return f->real->pMethods->xSync(f->real, flags);
    }

    static int FileSize(sqlite3_file* file, sqlite3_int64* size)
    {
        File* f = SelfOf(file);
        if (FlushOf(f) != SQLITE_OK)
            return SQLITE_IOERR_FSTAT;
        return f->real->pMethods->xFileSize(f->real, size);
    }

    static int Lock(sqlite3_file* file, int level)
    {
        return SelfOf(file)->real->pMethods->xLock(SelfOf(file)->real, level);
    }

    static int Unlock(sqlite3_file* file, int level)
    {
        // Nobody else may read the file before it holds what was written under the lock.
        File* f = SelfOf(file);
        FlushOf(f);
        return f->real->pMethods->xUnlock(f->real, level);
    }

    static int CheckReservedLock(sqlite3_file* file, int* reserved)
    {
        return SelfOf(file)->real->pMethods->xCheckReservedLock(SelfOf(file)->real, reserved);
    }

    static int SectorSize(sqlite3_file* file)
    {
        return SelfOf(file)->real->pMethods->xSectorSize(SelfOf(file)->real);
    }

    static int DeviceCharacteristics(sqlite3_file* file)
    {
        return SelfOf(file)->real->pMethods->xDeviceCharacteristics(SelfOf(file)->real);
    }
};
