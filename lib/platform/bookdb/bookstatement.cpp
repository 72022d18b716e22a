/*
 * Wraps one prepared SQLite statement: the constructor prepares exactly one statement, bind()
 * copies BookValues into its parameters, step() advances it and turns any error into a
 * BookDbError, and the column readers turn the current row back into BookValues through ValueOf.
 * ThrowSqliteError and SqliteOsError build those errors from a connection or from a bare result
 * code. Columns may be read only after step() has returned true. After stepping, reset() must be
 * called before the statement is bound and run again.
 */
#include "bookstatement.h"

#include <cerrno>

#include <sqlite3.h>

#include <limits>

namespace {

// Converts by the storage class SQLite reports, so a column declared one way but holding another
// kind keeps the stored kind. The text pointer is taken before the byte count so that the count is
// of the UTF-8 form. Both build the QByteArray, so embedded NUL bytes survive. A zero-length blob
// gives a null pointer and becomes Null through fromBytes; SQLITE_NULL falls to the default Null.
BookValue ValueOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return BookValue::fromInt(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return BookValue::fromDouble(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return BookValue::fromUtf8(QByteArray(text, sqlite3_value_bytes(v)));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_value_blob(v));
        const int size = sqlite3_value_bytes(v);
        if (size <= 0)
            return BookValue::fromBytes({});
        return BookValue::fromBytes(QByteArray(data, size));
    }
    default:
        return {};
    }
}

} // namespace

// The connection's message describes its last error; without a connection only the generic text
// for rc is available. The errno from SqliteOsError travels with the error, so callers can tell a
// full disk or a denied access from other failures.
void ThrowSqliteError(sqlite3* db, int rc)
{
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw BookDbError(BookDbError::Sql, message, SqliteOsError(db, rc));
}

// The low byte of an extended code is its primary code, so any SQLITE_FULL variant, from the
// connection or from rc, maps to ENOSPC before the system errno is looked at. Otherwise an OS
// error recorded by the connection wins. Read-only and permission failures without one become
// EACCES, and everything else gives 0.
int SqliteOsError(sqlite3* db, int rc)
{
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    if ((code & 0xFF) == SQLITE_FULL || (rc & 0xFF) == SQLITE_FULL)
        return ENOSPC;
    const int system = db ? sqlite3_system_errno(db) : 0;
    if (system != 0)
        return system;
    if ((code & 0xFF) == SQLITE_READONLY || (code & 0xFF) == SQLITE_PERM)
        return EACCES;
    return 0;
}

BookStatement::BookStatement(sqlite3* db, const QByteArray& sql)
    : m_db(db)
{
    if (!db)
        throw BookDbError(BookDbError::State, "no open database");
    const char* tail = nullptr;
    // Passing the size makes SQLite stop at the array's end rather than at a NUL; tail is left
    // just past the first statement.
    const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK)
        ThrowSqliteError(db, rc);
    // SQLITE_OK with no statement means the text held only whitespace or comments, which would
    // leave nothing to step.
    if (!m_stmt)
        throw BookDbError(BookDbError::Sql, "empty statement");
    if (tail && *tail) {
        // One statement per call: a second one hidden behind a ";" is never run.
        const QByteArray rest = QByteArray(tail).trimmed();
        // Text after the first statement that trims to something other than empty or a lone ";"
        // throws, e.g. "; ;".
        if (!rest.isEmpty() && rest != ";") {
            // A throwing constructor gets no destructor call, so the statement is finalized here
            // and the pointer cleared.
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw BookDbError(BookDbError::Sql, "more than one statement in one call");
        }
    }
}

BookStatement::~BookStatement()
{
    sqlite3_finalize(m_stmt);
}

// SQLITE_TRANSIENT makes SQLite copy text and blobs at once, which is needed because bytes is a
// local copy destroyed when its case ends. An index past parameterCount() gives SQLITE_RANGE and
// throws.
void BookStatement::bind(int index, const BookValue& value)
{
    int rc = SQLITE_OK;
    switch (value.kind()) {
    case BookValue::Null:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case BookValue::Integer:
        rc = sqlite3_bind_int64(m_stmt, index, value.asInt64());
        break;
    case BookValue::Real:
        rc = sqlite3_bind_double(m_stmt, index, value.asDouble());
        break;
    case BookValue::Text: {
        const QByteArray bytes = value.asBytes();
        rc = sqlite3_bind_text64(
            m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case BookValue::Blob: {
        const QByteArray bytes = value.asBytes();
        rc = sqlite3_bind_blob64(
            m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK)
        ThrowSqliteError(m_db, rc);
}

// Each name is looked up as ":name", and names whose index is 0 are skipped, so one parameter set
// can serve statements that use only some of its names.
void BookStatement::bind(const BookParams& params)
{
    for (const auto& [name, value] : params) {
        const int index = parameterIndex(name);
        if (index > 0)
            bind(index, value);
    }
}

int BookStatement::parameterCount() const
{
    return sqlite3_bind_parameter_count(m_stmt);
}

int BookStatement::parameterIndex(const QByteArray& name) const
{
    // For example, "max" looks up ":max"; a parameter written "?1" or "$max" does not match and
    // gives 0.
    const QByteArray key = ':' + name;
    return sqlite3_bind_parameter_index(m_stmt, key.constData());
}

void BookStatement::clearBindings()
{
    sqlite3_clear_bindings(m_stmt);
}

void BookStatement::reset()
{
    sqlite3_reset(m_stmt);
}

bool BookStatement::step()
{
    // The connection's work budget counts per step: clearing the counter starts a new one.
    sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_VM_STEP, 1);
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The reset before throwing leaves the statement ready to be rebound and stepped by a later
    // call. ROW and DONE leave it where it is, and a caller must reset() before running it again.
    sqlite3_reset(m_stmt);
    ThrowSqliteError(m_db, rc);
}

void BookStatement::run()
{
    while (step()) { }
}

// On failure step() has already reset the statement, so the catch only clears the bindings. On
// success both are done here, which leaves it ready for its next bind.
void BookStatement::runAndClear()
{
    try {
        run();
    } catch (...) {
        clearBindings();
        throw;
    }
    reset();
    clearBindings();
}

int BookStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QByteArray BookStatement::columnName(int column) const
{
    return QByteArray(sqlite3_column_name(m_stmt, column));
}

QByteArray BookStatement::columnDeclaredType(int column) const
{
    // SQLite gives null for a column that is an expression rather than a table column; that comes
    // back as an empty array.
    const char* type = sqlite3_column_decltype(m_stmt, column);
    return type ? QByteArray(type) : QByteArray();
}

// The value of a row's column, taken by one call: it stays valid until the statement steps or
// resets. Connections are used by one thread each, which is what reading it needs.
BookValue BookStatement::value(int column) const
{
    return ValueOf(sqlite3_column_value(m_stmt, column));
}

// Integer columns are read directly. Any other kind goes through ValueOf and the BookValue rules,
// e.g. text " 12 " gives 12 and NULL gives 0.
qint64 BookStatement::int64At(int column) const
{
    sqlite3_value* v = sqlite3_column_value(m_stmt, column);
    return sqlite3_value_type(v) == SQLITE_INTEGER ? sqlite3_value_int64(v) : ValueOf(v).asInt64();
}

// An integer outside the int range skips the fast path and is clamped by asInt, e.g. 3000000000
// gives INT_MAX instead of wrapping.
int BookStatement::intAt(int column) const
{
    sqlite3_value* v = sqlite3_column_value(m_stmt, column);
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        const sqlite3_int64 n = sqlite3_value_int64(v);
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return int(n);
    }
    return ValueOf(v).asInt();
}

bool BookStatement::boolAt(int column) const
{
    sqlite3_value* v = sqlite3_column_value(m_stmt, column);
    return sqlite3_value_type(v) == SQLITE_INTEGER ? sqlite3_value_int64(v) != 0 : ValueOf(v).asBool();
}

// Empty text returns at once without a GBK conversion. Other kinds go through BookValue::asText,
// so NULL also gives an empty string.
AnsiString BookStatement::textAt(int column) const
{
    sqlite3_value* v = sqlite3_column_value(m_stmt, column);
    if (sqlite3_value_type(v) == SQLITE_TEXT && sqlite3_value_bytes(v) == 0)
        return {};
    return ValueOf(v).asText();
}

// sqlite3_value_bytes gives the stored length, so the check comes before any copy. With maxBytes
// 100, a 150-byte blob gives Null with *overLimit true, while a 100-byte one is copied. Integers
// and reals are never over the limit.
BookValue BookStatement::value(int column, qint64 maxBytes, bool* overLimit) const
{
    sqlite3_value* v = sqlite3_column_value(m_stmt, column);
    const int type = sqlite3_value_type(v);
    const bool large
        = maxBytes >= 0 && (type == SQLITE_TEXT || type == SQLITE_BLOB) && sqlite3_value_bytes(v) > maxBytes;
    if (overLimit)
        *overLimit = large;
    return large ? BookValue() : ValueOf(v);
}
