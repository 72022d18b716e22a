#pragma once

#include "ansistring.h"

#include <QString>

#include <functional>

class BookDatabase;
class BookQuery;
class BookSessionUi;

// Conversion of old album files (several picture books in one file with the old-format password)
// into one book file per old book.
//
// Each book is filled in a fresh copy of the template "Corvane.dll" under a unique name beside
// its target, synced, and only then moved to its name: a book of several goes to
// MyBookFolder/<album>/<album><book>.pfq (titles made plain file names, never overwriting a file:
// "(2)" and so on are added), a lone book replaces the album file itself in one rename. Nothing
// of the album is lost when a step fails.
//
// On success with several books, path becomes the first converted book. Shows the conversion
// messages through ui.
bool ConvertAlbumBook(QString& path, BookSessionUi& ui);

// Appends the pages of one old book to a query on the pages of a new book, mapping the page types
// (and old scrambled text pages to the compressed form of current books). Throws BookDbError.
void CopyAlbumPages(BookDatabase& album, qint64 oldBookId, BookQuery& newPages, qint64 newBookId);

// Whether the maker runs (it and the converter once shared a work file). The default asks whether
// the maker's hand-off endpoint answers; tests replace it. An empty function restores the default.
void SetMakerRunningProbe(std::function<bool()> probe);
bool IsMakerRunning();

// The plain file-name component a title from an album becomes; fallback when nothing is left.
QString AlbumFileNameComponent(const AnsiString& title, const QString& fallback);
