#pragma once

#include <QByteArray>

struct sqlite3_vfs;

// SQLite's unix layer takes paths of at most 512 bytes, the "-journal" of the journal's name
// included, where Linux takes 4,096: a book in a deep folder would not open. Such a book is given
// to SQLite through a descriptor of its folder, as "/proc/self/fd/<n>/<name>", and this layer
// reads that name as it stands (the unix layer would follow the descriptor's link back to the long
// path). Every other name, and everything but the reading of names, is the unix layer's.

// The layer for sqlite3_open_v2; registered on the first call.
const char* LongPathVfsName();
sqlite3_vfs* LongPathVfs();

// The name SQLite opens a file by, and the folder descriptor that name goes through (-1 when the
// path is short enough to be given as it is). The descriptor must stay open as long as SQLite
// may open the file's journal: the connection's life.
struct SqliteFileName
{
    QByteArray name;
    int folderFd = -1;
    bool throughFolder() const { return folderFd >= 0; }
};
// False when a long path's folder cannot be opened (errno tells why). The file need not exist.
bool NameForSqlite(const QByteArray& nativePath, SqliteFileName& out);
// The name of another file in the same folder, by the same road (the journal, a compaction's copy).
QByteArray SiblingNameForSqlite(const SqliteFileName& file, const QByteArray& nativeSiblingPath);
