#pragma once

#include "bookvalue.h"

#include <QByteArray>

struct sqlite3;
struct sqlite3_stmt;

// Internal to the layer: one prepared SQLite statement, finalized with the object.
// Binds are by name (":id" as "id"); columns are 0-based.
class BookStatement
{
public:
    BookStatement(sqlite3* db, const QByteArray& sql); // throws BookDbError(Sql)
    ~BookStatement();
    BookStatement(const BookStatement&) = delete;
    BookStatement& operator=(const BookStatement&) = delete;

    void bind(int index, const BookValue& value); // 1-based
    // Unknown names are ignored: a query may carry parameters its current SQL does not use.
    void bind(const BookParams& params);
    void clearBindings();
    int parameterCount() const;
    // The 1-based index of ":name" (name given without the ":"); 0 when the statement lacks it.
    int parameterIndex(const QByteArray& name) const;
    void reset();
    bool step(); // true while a row is there; throws on error
    void run(); // steps to the end
    // run(), then reset with nothing bound (also when it throws): how a cached statement is left,
    // so that the cache keeps no copy of a bound blob alive.
    void runAndClear();

    int columnCount() const;
    QByteArray columnName(int column) const;
    QByteArray columnDeclaredType(int column) const;
    // Each read takes the column once, with the read rules of BookValue: a long list reads a
    // million rows. The typed ones make no BookValue for the kind the column usually holds.
    BookValue value(int column) const;
    qint64 int64At(int column) const;
    int intAt(int column) const;
    bool boolAt(int column) const;
    AnsiString textAt(int column) const; // GBK
    // The value, unless it is a text or blob of more than maxBytes bytes: then NULL, with
    // *overLimit set, and nothing is copied. maxBytes < 0 is no limit. maxBytes < 0 is no limit.
    BookValue value(int column, qint64 maxBytes, bool* overLimit) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

[[noreturn]] void ThrowSqliteError(sqlite3* db, int rc);
// The errno behind a failed call of SQLite (ENOSPC for a full disk), 0 when none is known.
int SqliteOsError(sqlite3* db, int rc);
