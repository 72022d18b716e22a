#pragma once

// Books made the way the maker makes them, for the tests and benchmarks that read books: the
// maker's own batch road turns a text into a book with a front cover drawn from the default cover
// template, the inside covers, the default paper and wallpaper pictures (about 300 KB in the books
// row) and a table of contents. A generated book has none of that, and code that reads books
// behaves differently on the real thing.
//
// Failures come back as an empty path or false with *error: benchmarks use these too.

#include <QString>

#include <functional>

struct TTavioSet;

// Changes a test makes to the default maker settings before a making (the font, the page size).
using MakerSettingsChange = std::function<void(TTavioSet&)>;

// Lays out in folder what the maker reads (the template "Corvane.dll", "Cover/", "Cover2/",
// "paper/", "Wallpaper/", "temp/"), copied from the built application folder, and makes it the
// running program's application folder.
bool SetUpMakerAppFolder(const QString& folder, QString* error = nullptr);

// The text MakeMakerBook pages: the title, then `chapters` chapters headed "第N章", each some
// 1,500 Chinese characters in paragraphs.
QString MakerBookText(const QString& title, int chapters);

// A novel made by the maker from MakerBookText into folder/title.pfq, with the default maker
// settings (the settings in force before are restored after). The application folder must be one
// SetUpMakerAppFolder laid out. The book's path, or empty with *error.
QString MakeMakerBook(const QString& folder, const QString& title, int chapters = 3, QString* error = nullptr,
    const MakerSettingsChange& change = {});

// The same from a material the caller wrote: a text, web page or Word file, or a picture folder.
QString MakeMakerBookFrom(const QString& folder, const QString& materialPath, QString* error = nullptr,
    const MakerSettingsChange& change = {});

// count maker-made books directly in folder, "book0000.pfq" ..., each a copy of one made book with
// its own title (title + "0000" ...). False with *error on failure.
bool MakeMakerShelf(const QString& folder, int count, QString* error = nullptr);
