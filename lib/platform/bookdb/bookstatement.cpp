#include "bookstatement.h"

#include <sqlite3.h>

#include <limits>

void ThrowSqliteError(sqlite3* db, int rc)
{
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw BookDbError(BookDbError::Sql, message);
}

BookStatement::BookStatement(sqlite3* db, const QByteArray& sql)
    : m_db(db)
{
    if (!db)
        throw BookDbError(BookDbError::State, "no open database");
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK)
        ThrowSqliteError(db, rc);
    if (!m_stmt)
        throw BookDbError(BookDbError::Sql, "empty statement");
    if (tail && *tail) {
        // One statement per call: a second one hidden behind a ";" is never run.
        const QByteArray rest = QByteArray(tail).trimmed();
        if (!rest.isEmpty() && rest != ";") {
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
    sqlite3_reset(m_stmt);
    ThrowSqliteError(m_db, rc);
}

void BookStatement::run()
{
    while (step()) { }
}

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
    const char* type = sqlite3_column_decltype(m_stmt, column);
    return type ? QByteArray(type) : QByteArray();
}

BookValue BookStatement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return BookValue::fromInt(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return BookValue::fromDouble(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return BookValue::fromUtf8(QByteArray(text, sqlite3_column_bytes(m_stmt, column)));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        const int size = sqlite3_column_bytes(m_stmt, column);
        if (size <= 0)
            return BookValue::fromBytes({});
        return BookValue::fromBytes(QByteArray(data, size));
    }
    default:
        return {};
    }
}

BookValue BookStatement::value(int column, qint64 maxBytes, bool* overLimit) const
{
    const int type = sqlite3_column_type(m_stmt, column);
    const bool large = maxBytes >= 0 && (type == SQLITE_TEXT || type == SQLITE_BLOB)
        && sqlite3_column_bytes(m_stmt, column) > maxBytes;
    if (overLimit)
        *overLimit = large;
    return large ? BookValue() : value(column);
}
