/*
 * Supplies pass-through versions of every sqlite3_vfs call but xOpen, each handing its arguments
 * unchanged to the layer beneath, which it reads from pAppData. ForwardToVfs installs them; the
 * caller still sets szOsFile, zName and xOpen before registering the layer.
 */
#include "forwardvfs.h"

#include <sqlite3.h>

namespace {

// The layer beneath, as ForwardToVfs stored it; each forwarder passes this, not the outer vfs, so
// the lower layer gets its own struct.
sqlite3_vfs* Real(sqlite3_vfs* vfs)
{
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncDir)
{
    return Real(vfs)->xDelete(Real(vfs), name, syncDir);
}

int Access(sqlite3_vfs* vfs, const char* name, int flags, int* result)
{
    return Real(vfs)->xAccess(Real(vfs), name, flags, result);
}

int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    return Real(vfs)->xFullPathname(Real(vfs), name, size, out);
}

void* DlOpen(sqlite3_vfs* vfs, const char* name)
{
    return Real(vfs)->xDlOpen(Real(vfs), name);
}

void DlError(sqlite3_vfs* vfs, int size, char* out)
{
    Real(vfs)->xDlError(Real(vfs), size, out);
}

void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
{
    return Real(vfs)->xDlSym(Real(vfs), handle, symbol);
}

void DlClose(sqlite3_vfs* vfs, void* handle)
{
    Real(vfs)->xDlClose(Real(vfs), handle);
}

int Randomness(sqlite3_vfs* vfs, int size, char* out)
{
    return Real(vfs)->xRandomness(Real(vfs), size, out);
}

int Sleep(sqlite3_vfs* vfs, int microseconds)
{
    return Real(vfs)->xSleep(Real(vfs), microseconds);
}

int CurrentTime(sqlite3_vfs* vfs, double* now)
{
    return Real(vfs)->xCurrentTime(Real(vfs), now);
}

int GetLastError(sqlite3_vfs* vfs, int size, char* out)
{
    return Real(vfs)->xGetLastError(Real(vfs), size, out);
}

int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now)
{
    return Real(vfs)->xCurrentTimeInt64(Real(vfs), now);
}

} // namespace

void ForwardToVfs(sqlite3_vfs& vfs, sqlite3_vfs* real)
{
    // Version 2 ends at xCurrentTimeInt64, so SQLite never asks for the version 3 system-call
    // hooks, which stay unset.
    vfs.iVersion = 2; // up to xCurrentTimeInt64
    vfs.mxPathname = real->mxPathname;
    // Every forwarder reads the lower layer back from here.
    vfs.pAppData = real;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 = CurrentTimeInt64;
}
