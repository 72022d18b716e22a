#pragma once

#include "nativepath.h"

#include <QString>

#include <vector>

// The disk half of the bookshelf: what a folder scan sees, and each folder operation as a step
// that checks the disk, changes it, and says what went wrong. The tree model changes its nodes
// only after a step succeeded.

// The entries a scan looks at, hidden ones included, named by their bytes (a name of GBK bytes is
// listed too). Links to folders are left out: they can point outside the book folder or back up
// into it (and a delete must never reach through them).
std::vector<NativeEntry> ShelfEntries(const QString& folder);
// True at the first sub-folder or book file (the expand rule, and "not empty" for a delete).
bool FolderHasShelfEntries(const QString& folder);

struct ShelfDiskStep
{
    enum Outcome { Done, Warning, Error };
    Outcome outcome = Done;
    QString message; // for the warning or error box
    QString path; // what the step made: the new folder ("/" at the end) or the book's new path

    bool ok() const { return outcome == Done; }
    static ShelfDiskStep warning(const QString& text) { return { Warning, text, {} }; }
    static ShelfDiskStep error(const QString& text) { return { Error, text, {} }; }
};

// A new sub-folder name in parentFolder: a valid file name that does not exist yet.
ShelfDiskStep MakeShelfFolder(const QString& parentFolder, const QString& name);
// folder without its trailing "/"; the new name in the same parent. Refused while a book inside
// the folder, at any depth, is open in a program.
ShelfDiskStep RenameShelfFolder(const QString& folder, const QString& newName);
// True when a book file inside folder, at any depth, is open in a program (its lock is held).
bool FolderHoldsBookInUse(const QString& folder);
// Before the question: a folder holding books or sub-folders on disk (or in the tree,
// showsChildren) is not deleted.
ShelfDiskStep CheckShelfFolderDeletable(const QString& folder, bool showsChildren);
// After it: the folder with whatever non-book files and links it holds; links are removed, never
// followed.
ShelfDiskStep DeleteShelfFolder(const QString& folder);
ShelfDiskStep CheckShelfBookDeletable(const QString& book);
ShelfDiskStep DeleteShelfBook(const QString& book);
// Into targetFolder under the same name; an existing destination is never replaced.
ShelfDiskStep MoveShelfBook(const QString& book, const QString& targetFolder);
