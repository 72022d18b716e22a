#pragma once

// The calls of a file system layer that only pass through to the layer beneath it.

struct sqlite3_vfs;

// Sets up vfs as a layer over real (kept in pAppData): version 2, real's path limit, and every
// call but xOpen, which the layer makes its own, handed to real as it is.
void ForwardToVfs(sqlite3_vfs& vfs, sqlite3_vfs* real);
