#pragma once

#include "ansistring.h"

#include <QString>
#include <QStringList>

// File-name helpers and the guarded folder delete. Paths are QString with "/" separators.

// The file-name part of path up to, not including, its first ".": "a/b.tar.gz" gives "b".
QString ExtractFileTitle(const QString& path);

// The path without the extension of its file name (from the file name's last "." on);
// a dot in a folder name is not an extension.
QString RemovePathExt(const QString& path);

// The file-name part of a URL or path; "\" and "/" both separate.
QString UrlFileName(const QString& urlOrPath);

// True when the name is not empty, not "." or "..", and holds none of \ / : * ? " < > |.
// The GBK form looks at character starts only: 0x5C or 0x7C as a trail byte is part of a character.
bool IsValidFileName(const QString& name);
bool IsValidFileName(const AnsiString& name);

// The text without \ / : * ? " < > |, then without trailing blanks and control characters.
QString RemoveInvalidFileNameChars(const QString& text);
AnsiString RemoveInvalidFileNameChars(const AnsiString& text);

// Longest file-name component SafeFileNameComponent returns, in UTF-8 bytes: below the 255 of
// Linux file systems, leaving room for an extension the caller appends.
inline constexpr qsizetype kMaxFileNameComponentBytes = 200;

// One plain file-name component from a name taken from a book, a trailer or the web:
// "/", "\", ":" and control characters become "_", surrounding blanks go, and the result is cut
// to kMaxFileNameComponentBytes without splitting a character. When what is left is "", "." or
// "..", the fallback is returned instead (itself made safe; empty when it is not usable either).
QString SafeFileNameComponent(const QString& text, const QString& fallback = QString());

// True when path lies strictly inside folder, compared after resolving "." and ".." (no file
// system access; symbolic links are not resolved).
bool IsPathInsideFolder(const QString& folder, const QString& path);

// What RenameWithoutReplacing did.
enum class NoReplaceRename {
    Renamed,
    NameTaken, // something has the name: both files are as they were
    Failed, // errno tells why; the file keeps its old name
};
// Gives the file the name to unless something has that name, in one step, so that a file that
// takes the name at the same moment is never replaced: a no-replace rename, or where the file
// system refuses that, a hard link and the removal of the old name. Only a file system without
// hard links leaves a moment between the test and the rename.
NoReplaceRename RenameWithoutReplacing(const QString& from, const QString& to);

// The folders DeleteFolder may work inside; a root itself is never emptied or removed, and "/" is
// no root. Until set,
// the application folder (the running executable's folder) and the user-data folders
// $XDG_CONFIG_HOME/Tavio and $XDG_DATA_HOME/Tavio. Programs that delete elsewhere (the shell's
// book folder) add that folder: SetDeleteFolderRoots(DeleteFolderRoots() << folder).
void SetDeleteFolderRoots(const QStringList& roots);
QStringList DeleteFolderRoots();

// Deletes every file and, recursively, every sub-folder of the folder, then the folder itself
// when removeSelf is true. Stops at the first entry that cannot be removed and returns false,
// leaving the rest in place. Refuses (false, nothing touched) "", "/", relative paths, a path that
// is itself a symbolic link or not a folder, and any folder not strictly inside one of the roots.
// Symbolic links met inside are removed as links; their targets are never touched.
bool DeleteFolder(const QString& path, bool removeSelf);
