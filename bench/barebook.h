#pragma once

// The floor the book layer is weighed against: SQLCipher used bare, as its own shell uses it.
// A connection opened with the raw key and the cipher settings every book is written with, and
// nothing else: no lock, no guard, no schema check.

#include "bookdatabase.h"
#include "bookkeys.h"

#include <QFile>
#include <QString>

#include <sqlite3.h>

// Null when the file does not open with the book key.
inline sqlite3* OpenBareBook(const QString& path, bool readOnly)
{
    sqlite3* db = nullptr;
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    const QByteArray key = BookRawKeySpec(BookKey::Book);
    int rc = sqlite3_key(db, key.constData(), int(key.size()));
    for (const char* pin : kBookCipherPins) {
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(
                db, QByteArray(QByteArray("PRAGMA ") + pin).constData(), nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

// Reads every column of the statement's current row once, by its stored type, as a shell reads
// what it prints.
inline void ReadColumns(sqlite3_stmt* statement)
{
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        switch (sqlite3_column_type(statement, c)) {
        case SQLITE_INTEGER:
            (void)sqlite3_column_int64(statement, c);
            break;
        case SQLITE_FLOAT:
            (void)sqlite3_column_double(statement, c);
            break;
        case SQLITE_TEXT:
            (void)sqlite3_column_text(statement, c);
            break;
        case SQLITE_BLOB:
            (void)sqlite3_column_blob(statement, c);
            break;
        default:
            break;
        }
    }
}

// Steps statement to its end, reading every row (ReadColumns): the number of rows, or -1 on an
// error.
inline qint64 ReadAllRows(sqlite3_stmt* statement)
{
    qint64 rows = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        ReadColumns(statement);
        ++rows;
    }
    return rc == SQLITE_DONE ? rows : -1;
}
