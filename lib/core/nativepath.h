#pragma once

#include "ansistring.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

// File names as the file system holds them. Qt reads every name as UTF-8: a name of other bytes
// (GBK, as an archive made on Chinese Windows unpacks) comes back with U+FFFD in their place, so
// that it names no file, and Qt's folder listings leave it out. Here each byte that is no part
// of a well-formed UTF-8 sequence stands in the QString as the lone surrogate U+DC80..U+DCFF,
// which no decoded name holds, and NativePath gives the bytes back. Qt's file classes cannot
// reach such a path (they write "?" for the surrogate): the functions below, or a descriptor
// they opened, can. Paths that are UTF-8 read and write exactly as QFile::decodeName and
// encodeName do.

QString PathFromNative(QByteArrayView native);
QByteArray NativePath(const QString& path);
// True when the path holds bytes that are not UTF-8, which Qt's file classes cannot reach.
bool HasNonUtf8Bytes(const QString& path);
// The path for the user to read: each component that is not UTF-8 decoded as GBK, the name an
// archive of Chinese Windows meant (bytes that are no GBK either show as U+FFFD).
QString DisplayPath(const QString& path);

// A path as a GBK text (the form of a path in a hand-off and in the maker's project file): a
// name of UTF-8 in its GBK form, a name that is no UTF-8 as the bytes it has, when they are
// GBK, as an archive of Chinese Windows left them. False when a name is neither (a character
// GBK lacks, bytes that are no GBK either).
bool AnsiFormOfPath(const QString& path, AnsiString& text);
// AnsiFormOfPath's text, or where a name has none, ToAnsi's ("?" for what GBK lacks).
AnsiString AnsiPathText(const QString& path);
// The path such a text names, as the file system holds it: each name as UTF-8 where its folder
// holds an entry of that name, else as its GBK bytes when an entry of those is there (a name
// that is neither stays UTF-8: the path names nothing).
QString PathFromAnsiForm(const AnsiString& text);

// The parts of a path as text, without the file system (and without Qt's file classes, which
// would go through the bytes): the folder ("/" for a file at the top) and the last name.
QString FolderOfPath(const QString& path);
QString FileNameOfPath(const QString& path);

// The program's arguments after its own name, as the command line gave their bytes (argv as
// QApplication left it: Qt's options are gone).
QStringList NativeArguments(int argc, char** argv);
// The path made absolute against the working folder, as the file system names that folder;
// "." and ".." are resolved in the text.
QString AbsoluteNativePath(const QString& path);

// What stands at a path, links followed.
enum class NativeKind { None, File, Folder, Other };
NativeKind NativeFileKind(const QString& path);
inline bool NativeExists(const QString& path)
{
    return NativeFileKind(path) != NativeKind::None;
}
inline bool NativeIsFile(const QString& path)
{
    return NativeFileKind(path) == NativeKind::File;
}
inline bool NativeIsFolder(const QString& path)
{
    return NativeFileKind(path) == NativeKind::Folder;
}
// -1 when nothing is there.
qint64 NativeFileSize(const QString& path);
// This user may write it (the effective ids, as an open would be judged).
bool NativeIsWritable(const QString& path);
// Opens file on path whatever bytes its name holds (as QFile::open would: WriteOnly creates and
// truncates unless Append); file.fileName() stays empty for a name Qt cannot spell.
bool OpenNative(QFile& file, const QString& path, QIODevice::OpenMode mode = QIODevice::ReadOnly);
// The whole file, or false when it cannot be read or holds more than maxBytes.
bool ReadNativeFile(const QString& path, QByteArray& bytes, qint64 maxBytes);
// Removes a file (never a folder); false when it cannot.
bool RemoveNativeFile(const QString& path);
// The whole source written beside the target under a hidden name, synced, then renamed over it:
// on any failure the target stays as it was and nothing is left beside it.
bool CopyNativeFileOver(const QString& source, const QString& target);

// Process tests watch which files a program opened, imported or made: when the environment
// variable names a file, the path's bytes are appended to it as one line. False when it names
// none or the line could not be written.
bool ReportPathToTestLog(const char* variable, const QString& path);

struct NativeEntry
{
    QString name;
    NativeKind kind = NativeKind::None; // links followed
    bool isSymLink = false;
};
// Every entry of the folder but "." and "..", hidden ones included, in the order the file system
// lists them; none when it cannot be read.
std::vector<NativeEntry> NativeFolderEntries(const QString& folder);
