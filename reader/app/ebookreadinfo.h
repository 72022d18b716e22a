#pragma once

// "eBook.dat": where the reader keeps the last-read position of EXE books, whose book file is a
// temporary copy. A GBK INI file in the user data folder, one section per book guid.

#include "ansistring.h"
#include "bookformat.h" // kNeverReadPage: the same "never read" as books.LastReadPage

#include <QDateTime>
#include <QString>

struct TEBookReadinfo
{
    AnsiString title;
    QDateTime lastRead; // local time
    qint32 lastReadPageNumber = kNeverReadPage;
};

// GetUserDataFolder() + "eBook.dat".
QString EBookReadInfoFile();

// The three keys of section guid; missing keys take their defaults (now, never read, ""). Errors
// are ignored: a missing or unreadable file gives the defaults.
void ReadEBookReadInfo(const QString& file, const AnsiString& guid, TEBookReadinfo& info);
// Writes LastRead, LastReadPageNumber and title into section guid, keeping every other section.
// False when the file cannot be written (the reader ignores it).
bool WriteEBookReadInfo(const QString& file, const AnsiString& guid, const TEBookReadinfo& info);

// The INI date-time text: "yyyy-MM-dd hh:mm:ss".
AnsiString FormatIniDateTime(const QDateTime& value);
QDateTime ParseIniDateTime(const AnsiString& text);
