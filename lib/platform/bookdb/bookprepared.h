#pragma once

#include "bookvalue.h"

#include <QByteArray>

#include <memory>

class BookDatabase;
class BookStatement;

// One Jet SQL statement translated and prepared once, then run many times: a loop that writes
// thousands of rows pays for parsing only once.
//
// Parameters are ":name". bind() sets one by name (exact spelling, without the ":") or by
// 1-based index; a name or index the statement lacks throws BookDbError(Sql). Bound values stay
// for the next execute() until rebound or clearBindings(); an unbound parameter is NULL.
// execute(params) is exactly BookDatabase::execute(sql, params): it clears every binding first
// and ignores names the statement does not use.
// Every execute() runs the statement to its end with the fail-on-error rule of execute(): an
// error throws BookDbError and leaves the database as it was before that run; the statement
// stays usable. BookDatabase::changes() and lastInsertRowId() tell about the last run.
//
// Lifetime: like a query, it belongs to its database's connection. close(), compact() and the
// database's destruction close it; a closed statement throws BookDbError(State) (prepare a new
// one after reopening). "alter table ... alter column" cannot be prepared (use execute()).
class BookPreparedStatement
{
public:
    BookPreparedStatement(BookDatabase& db, const QByteArray& jetSql); // throws BookDbError
    ~BookPreparedStatement();
    BookPreparedStatement(const BookPreparedStatement&) = delete;
    BookPreparedStatement& operator=(const BookPreparedStatement&) = delete;

    bool isOpen() const { return m_statement != nullptr; }
    QByteArray sql() const { return m_sql; }
    int parameterCount() const;

    void bind(const QByteArray& name, const BookValue& value);
    void bind(const QByteArray& name, qint64 value) { bind(name, BookValue::fromInt(value)); }
    void bind(int index, const BookValue& value);
    // The index of a name, looked up once for a loop that binds by index; throws as bind() does.
    int parameterIndex(const QByteArray& name);
    void clearBindings();

    void execute();
    void execute(const BookParams& params);
    // Runs with the current bindings and returns the first column of the first row (NULL when
    // there is none); the statement is reset afterwards.
    BookValue scalar();

    // Internal to the layer: the database is closing or compacting.
    void close();
    void databaseGone();

private:
    BookStatement& statement() const;

    BookDatabase* m_db;
    QByteArray m_sql;
    std::unique_ptr<BookStatement> m_statement;
};
