#pragma once

#include "bookdatabase.h"
#include "bookvalue.h"

#include <QByteArray>
#include <QDateTime>

#include <memory>
#include <optional>
#include <vector>

class BookStatement;

// A query on a book database with the behaviour of a DAO dynaset:
// - "select <* or column names> from <table> [where ...] [order by ...]" is a dynaset: the set
//   of rows is fixed when the query opens, but the current row is read fresh from the file, so a
//   change written through another query (or execute()) on the same connection shows at once.
//   Such a query can edit, append and delete rows.
// - Any other select (joins, expressions, grouping) is a read-only snapshot.
// Field names match case-blind ("FontCOlor" finds FontColor). Reading a NULL gives 0/""/false;
// isNull() tells. Reading a field the query lacks throws BookDbError(NoSuchField), as DAO did.
// Positions follow the data-set rules: open() stands on the first row; next() past the last row
// sets eof() and stays on the last row; an empty query has eof() at once.
//
// Parameters are named (":id" is setParam("id", ...)); values the user typed must go in this
// way, never into the SQL text.
//
// Master-detail: setMaster(&master, "id", "id") re-opens this query with its parameter set from
// the master's field whenever the master's current row changes (also on open and close). The
// master does not own its details; either may be destroyed first.
class BookQuery
{
public:
    enum State { Browse, Edit, Insert };

    explicit BookQuery(BookDatabase& db);
    BookQuery(BookDatabase& db, const QByteArray& jetSql);
    ~BookQuery();
    BookQuery(const BookQuery&) = delete;
    BookQuery& operator=(const BookQuery&) = delete;

    void setSql(const QByteArray& jetSql); // closes the query; parameters stay
    QByteArray sql() const { return m_sql; }
    void setParam(const QByteArray& name, const BookValue& value);
    void setParam(const QByteArray& name, qint64 value) { setParam(name, BookValue::fromInt(value)); }
    void clearParams();

    void open(); // throws BookDbError
    // A dynaset opened on the rowids of rows the caller has just read itself, in the query's own
    // order, so that a long table is not walked a second time for them. The row limit applies.
    // Throws BookDbError, also when the SQL is no dynaset.
    void openOnRows(std::vector<qint64> rowIds);
    // More rows of the dynaset, read by the caller after the ones it holds and in the same order;
    // the row limit applies. The current row stays; eof() clears once a row follows it.
    // Throws BookDbError when the query is no open dynaset.
    void appendRows(const std::vector<qint64>& rowIds);
    void close();
    void reopen() { open(); } // the dynaset's row set is taken anew
    bool isOpen() const { return m_open; }
    bool isDynaset() const { return m_dynaset; }
    QByteArray tableName() const { return m_table; }

    void first();
    void last();
    void next();
    void prior();
    bool moveTo(int index); // 0-based; false (position kept) when out of range
    // Moves to the first row whose field equals value (numbers by value, texts case-blind as
    // Jet compares them); false with the position kept when no row matches.
    bool locate(const QByteArray& name, const BookValue& value);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return recordCount() == 0; }
    int recordCount() const;
    int recNo() const { return m_pos; } // 0-based; -1 when empty
    // True when the current row of a dynaset was deleted since the query opened.
    bool rowDeleted() const;
    // At most maxRows rows from the next open() on: a book from anyone cannot make the row set
    // as large as it likes. maxRows < 0 lifts it.
    void setRowLimit(int maxRows) { m_rowLimit = maxRows; }

    int fieldCount() const { return int(m_fieldNames.size()); }
    QByteArray fieldName(int index) const { return m_fieldNames[size_t(index)]; }
    bool hasField(const QByteArray& name) const { return fieldIndex(name) >= 0; }
    // The DAO type code of a field (from its declared column type); dbUnknown for expressions.
    DaoType fieldType(const QByteArray& name) const;

    BookValue value(const QByteArray& name) const; // throws NoSuchField
    bool isNull(const QByteArray& name) const { return value(name).isNull(); }
    int asInt(const QByteArray& name) const { return value(name).asInt(); }
    qint64 asInt64(const QByteArray& name) const { return value(name).asInt64(); }
    double asDouble(const QByteArray& name) const { return value(name).asDouble(); }
    bool asBool(const QByteArray& name) const { return value(name).asBool(); }
    AnsiString asText(const QByteArray& name) const { return value(name).asText(); }
    QByteArray asBytes(const QByteArray& name) const { return value(name).asBytes(); }
    QDateTime asDateTime(const QByteArray& name) const { return value(name).asDateTime(); }

    // Values too large to read: a text or blob of more than maxBytes bytes in field name is
    // never copied into memory. It reads as NULL, isOverLimit() tells, and an edit leaves it as
    // stored. In a dynaset SQLite does not load such a blob either (its length comes from the row
    // header). Takes effect at the next open() and stays for later ones; a dynaset with limits
    // keeps the columns it had at open (reopen it after adding one). maxBytes < 0 lifts it.
    void setFieldLimit(const QByteArray& name, qint64 maxBytes);
    // True when the current row's value of name was withheld by its limit.
    bool isOverLimit(const QByteArray& name) const;

    // Editing a dynaset: edit() or append(), set fields, post() (or cancel()).
    // After posting an append the new row is current and its id readable (lastInsertId()).
    // Values are checked against the declared Jet type: byte 0..255 and short -32768..32767 else
    // BookDbError(Range); single is rounded through float as Jet stores it.
    State state() const { return m_state; }
    void edit();
    void append();
    void setValue(const QByteArray& name, const BookValue& value);
    void setInt(const QByteArray& name, qint64 v) { setValue(name, BookValue::fromInt(v)); }
    void setDouble(const QByteArray& name, double v) { setValue(name, BookValue::fromDouble(v)); }
    void setBool(const QByteArray& name, bool v) { setValue(name, BookValue::fromBool(v)); }
    void setText(const QByteArray& name, const AnsiString& v) { setValue(name, BookValue::fromText(v)); }
    void setBytes(const QByteArray& name, const QByteArray& v) { setValue(name, BookValue::fromBytes(v)); }
    void setDateTime(const QByteArray& name, const QDateTime& v)
    {
        setValue(name, BookValue::fromDateTime(v));
    }
    void setNull(const QByteArray& name) { setValue(name, BookValue()); }
    void post();
    void cancel();
    void remove(); // deletes the current row; the next one becomes current
    qint64 lastInsertId() const { return m_lastInsertId; }

    void setMaster(BookQuery* master, const QByteArray& masterField, const QByteArray& param);
    void detachMaster();
    BookQuery* master() const { return m_master; }

    // Internal to the layer.
    void databaseGone();

private:
    void openWith(std::vector<qint64>* given);
    int fieldIndex(const QByteArray& name) const;
    void requireCurrentRow() const;
    void fetchRow() const;
    void readFieldNames(const BookStatement& statement);
    qint64 limitOf(const QByteArray& field) const;
    QByteArray limitedFetchSql(const QByteArray& table);
    void rowChanged();
    void masterMoved();
    BookValue checkedForColumn(int field, const BookValue& value) const;

    BookDatabase* m_db;
    QByteArray m_sql;
    BookParams m_params;

    bool m_open = false;
    bool m_dynaset = false;
    QByteArray m_table;
    std::unique_ptr<BookStatement> m_fetch;
    std::vector<qint64> m_keys;
    std::vector<std::vector<BookValue>> m_snapshot;
    std::vector<QByteArray> m_fieldNames;
    std::vector<QByteArray> m_fieldTypes;
    int m_pos = -1;
    bool m_eof = true;
    bool m_bof = true;

    int m_rowLimit = -1;
    std::vector<std::pair<QByteArray, qint64>> m_limits;
    std::vector<qint64> m_fieldLimits; // per field, -1 for none
    bool m_limitedFetch = false; // m_fetch has a flag column per field after the fields
    std::vector<std::vector<bool>> m_snapshotOver; // only when a limit withheld a value

    mutable std::vector<BookValue> m_row;
    mutable std::vector<bool> m_rowOver;
    mutable bool m_rowValid = false;
    mutable bool m_rowMissing = false;
    mutable qint64 m_rowStamp = -1;

    State m_state = Browse;
    std::vector<std::optional<BookValue>> m_pending;
    qint64 m_lastInsertId = 0;

    BookQuery* m_master = nullptr;
    QByteArray m_masterField;
    QByteArray m_masterParam;
    std::vector<BookQuery*> m_details;
};
