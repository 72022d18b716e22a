/*
 * Performs the disk side of the bookshelf operations on native byte paths with POSIX calls (lstat,
 * mkdir) and helpers that rename without replacing. ShelfEntries filters the raw folder listing,
 * and FolderHasShelfEntries and the recursive FolderHoldsBookInUse build on it. Each changing
 * operation checks names, existence and locks first, then acts, and returns a ShelfDiskStep. A
 * refusal the user can act on is a Warning, a failed system call is an Error, and success carries
 * the new path. No state is kept between calls.
 */
#include "shelffolderops.h"

#include "ansistring.h"
#include "bookdatabase.h"
#include "booksummary.h"
#include "filenames.h"
#include "settings.h"
#include "shelfmodel.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A dangling link counts as taken too: creating over it would write through it.
bool Taken(const QString& path)
{
    // lstat does not follow links, so a dangling link still reads as taken.
    struct stat st
    {
    };
    return ::lstat(NativePath(path).constData(), &st) == 0;
}

// Builds the path of an entry inside folder, used for the entries of a scanned folder.
QString Joined(const QString& folder, const QString& name)
{
    return AddTrailingBackslash(folder) + name;
}

// Shared by MakeShelfFolder and RenameShelfFolder.
const char kBadName[] = "名称不正确（不能为空，不能包含非法的字符）。";
const char kFolderExists[] = "书柜已经存在。";

} // namespace

std::vector<NativeEntry> ShelfEntries(const QString& folder)
{
    std::vector<NativeEntry> entries = NativeFolderEntries(folder);
    // Only links to folders are dropped; links to files stay in the list.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                      [](const NativeEntry& e) { return e.isSymLink && e.kind == NativeKind::Folder; }),
        entries.end());
    return entries;
}

bool FolderHasShelfEntries(const QString& folder)
{
    // Any sub-folder counts, even an empty one. Non-book files do not count: a folder holding only
    // a .txt file gives false.
    for (const NativeEntry& e : ShelfEntries(folder)) {
        if (e.kind == NativeKind::Folder)
            return true;
        if (e.kind == NativeKind::File && IsBookFileName(e.name))
            return true;
    }
    return false;
}

ShelfDiskStep MakeShelfFolder(const QString& parentFolder, const QString& name)
{
    if (!IsValidFileName(name))
        return ShelfDiskStep::warning(U(kBadName));
    const QString path = AddTrailingBackslash(parentFolder) + name;
    // Checked before mkdir; a name that appears in between makes mkdir fail and gives the error
    // below.
    if (Taken(path))
        return ShelfDiskStep::warning(U(kFolderExists));
    // The mode is reduced by the process umask.
    if (::mkdir(NativePath(path).constData(), 0777) != 0)
        return ShelfDiskStep::error(U("不能创建书柜。"));
    // The path ends in "/", the form ScanFolder gives folder nodes.
    return { ShelfDiskStep::Done, {}, path + QLatin1Char('/') };
}

ShelfDiskStep RenameShelfFolder(const QString& folder, const QString& newName)
{
    if (!IsValidFileName(newName))
        return ShelfDiskStep::warning(U(kBadName));
    // The parent comes from QFileInfo::path, so folder must have no trailing "/": "/s/a" gives
    // "/s", but "/s/a/" would give "/s/a".
    const QString newPath = QFileInfo(folder).path() + QLatin1Char('/') + newName;
    if (Taken(newPath))
        return ShelfDiskStep::warning(U(kFolderExists));
    // A reader's open book would lose its path under it: its next write would fail.
    if (FolderHoldsBookInUse(folder))
        return ShelfDiskStep::warning(U("书柜里有书籍正在使用，不能更改书柜。"));
    // NameTaken covers a name that appeared after the Taken check; Failed falls through to the
    // general warning below.
    switch (RenameWithoutReplacing(folder, newPath)) {
    case NoReplaceRename::Renamed:
        return { ShelfDiskStep::Done, {}, newPath + QLatin1Char('/') };
    case NoReplaceRename::NameTaken:
        return ShelfDiskStep::warning(U(kFolderExists));
    case NoReplaceRename::Failed:
        break;
    }
    return ShelfDiskStep::warning(U("不能更改书柜。"));
}

bool FolderHoldsBookInUse(const QString& folder)
{
    // Depth-first. Links to folders are already gone from ShelfEntries, so the recursion cannot
    // loop through them, and links to files are not checked for locks.
    for (const NativeEntry& e : ShelfEntries(folder)) {
        if (e.kind == NativeKind::Folder && FolderHoldsBookInUse(Joined(folder, e.name)))
            return true;
        if (e.kind == NativeKind::File && !e.isSymLink && IsBookFileName(e.name)
            && IsBookFileLocked(Joined(folder, e.name)))
            return true;
    }
    return false;
}

ShelfDiskStep CheckShelfFolderDeletable(const QString& folder, bool showsChildren)
{
    // The disk is asked too: a book may have arrived since the branch was read, and deleting the
    // folder would take it along.
    if (showsChildren || FolderHasShelfEntries(folder))
        return ShelfDiskStep::warning(U("这个书柜不是空的，不能删除。"));
    // A default step is Done with no message.
    return {};
}

ShelfDiskStep DeleteShelfFolder(const QString& folder)
{
    if (!DeleteFolder(folder, true))
        return ShelfDiskStep::error(U("不能删除书柜。"));
    return {};
}

ShelfDiskStep CheckShelfBookDeletable(const QString& book)
{
    if (IsBookInUse(book))
        return ShelfDiskStep::warning(U("书籍正在使用，不能删除。"));
    return {};
}

ShelfDiskStep DeleteShelfBook(const QString& book)
{
    if (!RemoveNativeFile(book))
        return ShelfDiskStep::error(U("不能删除书籍。"));
    return {};
}

ShelfDiskStep MoveShelfBook(const QString& book, const QString& targetFolder)
{
    const QString destination = Joined(targetFolder, FileNameOfPath(book));
    if (IsBookInUse(book))
        return ShelfDiskStep::warning(U("书籍正在使用，不能移动。"));
    // QFile::rename refuses an existing destination (and copies across file systems); plain
    // rename(2) would replace it. A name Qt cannot spell, the book's or its folder's, moves by
    // its bytes.
    const bool moved = HasNonUtf8Bytes(book) || HasNonUtf8Bytes(destination)
        ? RenameWithoutReplacing(book, destination) == NoReplaceRename::Renamed
        : !Taken(destination) && QFile::rename(book, destination);
    if (!moved)
        return ShelfDiskStep::error(U("不能移动书籍。"));
    return { ShelfDiskStep::Done, {}, destination };
}
