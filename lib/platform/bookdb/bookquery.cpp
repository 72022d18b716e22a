/*
 * Runs a Jet select either as a keyset-driven dynaset or as an in-memory snapshot. openWith
 * translates the SQL and, when ParseDynaset recognises a plain one-table select, collects the
 * matching rowids and prepares a fetch by rowid, read lazily in fetchRow; any other select is
 * stepped through and copied at once. Only dynasets can be written: edit() or append() collect
 * pending values, post() writes them by rowid through the database's statement cache. A detail
 * query registers with a master and reopens with the master's field as its parameter whenever the
 * master's current row changes or the master closes.
 */
#include "bookquery.h"

#include "bookstatement.h"
#include "jetsql.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>

namespace {

struct DynasetShape
{
    // False until every check in ParseDynaset passes; the other fields mean nothing then.
    bool ok = false;
    QByteArray table;
    QByteArray columns; // "*" or a list of plain names
    QByteArray where; // with its "where", or empty
    QByteArray orderBy; // with its "order by", or empty
};

// Recognises the one-table selects that can be keyset-driven. Works on Latin-1 so GBK inside
// string literals passes through byte for byte.
DynasetShape ParseDynaset(const QByteArray& sql)
{
    // Capture 1 is the column list (lazy, so it ends at the first "from"), 2 the table, 3 an
    // optional where, 4 an optional order by; a trailing ';' is allowed. Example: "select id, name
    // from pages where x = 1 order by id" gives columns "id, name", table "pages", where "where x
    // = 1" and orderBy "order by id".
    static const QRegularExpression shape(
        QStringLiteral(R"(^\s*select\s+(.+?)\s+from\s+([A-Za-z_][A-Za-z0-9_]*)\s*(\bwhere\b.*?)?\s*)"
                       R"((\border\s+by\b.*?)?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Columns must be "*" or a comma list of plain or table-qualified names; an expression, alias
    // or function call fails the match and the query becomes a snapshot.
    static const QRegularExpression columnList(
        QStringLiteral(R"(^\s*(\*|[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)?)"
                       R"((\s*,\s*[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)?)*)\s*$)"));
    // Any of these words in the where or order by part sends the query to the snapshot path.
    static const QRegularExpression foreign(
        QStringLiteral(R"(\b(join|union|group|having|limit|distinct|intersect|except|offset)\b)"),
        QRegularExpression::CaseInsensitiveOption);

    DynasetShape out;
    // Latin-1 maps each byte to one character and back, so toLatin1 below restores the bytes
    // exactly.
    const QString text = QString::fromLatin1(sql);
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return out;
    const QString columns = m.captured(1);
    if (!columnList.match(columns).hasMatch())
        return out;
    // Keywords inside string literals would only make us fall back to a snapshot: harmless.
    if (foreign.match(m.captured(3)).hasMatch() || foreign.match(m.captured(4)).hasMatch()
        || (m.captured(3).contains(u'(')
            && m.captured(3).contains(QStringLiteral("select"), Qt::CaseInsensitive)))
        return out;
    // Reached only without those words and without a parenthesised select in the where part.
    out.ok = true;
    out.columns = columns.trimmed().toLatin1();
    out.table = m.captured(2).toLatin1();
    out.where = m.captured(3).trimmed().toLatin1();
    out.orderBy = m.captured(4).trimmed().toLatin1();
    return out;
}

// Rows changed through this connection since it opened; fetchRow compares it to decide whether a
// cached dynaset row must be read again. -1 when there is no connection.
qint64 ChangeStamp(sqlite3* db)
{
    return db ? sqlite3_total_changes(db) : -1;
}

} // namespace

BookQuery::BookQuery(BookDatabase& db)
    : m_db(&db)
{
    // Registration lets the database close this query through databaseGone() when it closes or
    // compacts.
    m_db->registerQuery(this);
}

BookQuery::BookQuery(BookDatabase& db, const QByteArray& jetSql)
    : BookQuery(db)
{
    m_sql = jetSql;
}

BookQuery::~BookQuery()
{
    // The master is left so it stops notifying this query, and details are unhooked before close()
    // so close does not make them reopen against a query being destroyed.
    detachMaster();
    for (BookQuery* detail : m_details)
        detail->m_master = nullptr;
    m_details.clear();
    close();
    if (m_db)
        m_db->unregisterQuery(this);
}

void BookQuery::databaseGone()
{
    close();
    // With m_db null the destructor skips unregistering and masterMoved returns at once.
    m_db = nullptr;
}

void BookQuery::setSql(const QByteArray& jetSql)
{
    close();
    m_sql = jetSql;
}

void BookQuery::setParam(const QByteArray& name, const BookValue& value)
{
    // Names are kept without a leading ':' and matched case-blind, so ":Id" and "id" set the same
    // parameter; a name not yet present is appended.
    const QByteArray key = name.startsWith(':') ? name.mid(1) : name;
    for (auto& [existing, v] : m_params) {
        if (existing.compare(key, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    m_params.emplace_back(key, value);
}

void BookQuery::clearParams()
{
    m_params.clear();
}

void BookQuery::open()
{
    openWith(nullptr);
}

void BookQuery::openOnRows(std::vector<qint64> rowIds)
{
    openWith(&rowIds);
}

void BookQuery::appendRows(const std::vector<qint64>& rowIds)
{
    if (!m_open || !m_dynaset)
        throw BookDbError(BookDbError::State, "rows appended to a query that is no open dynaset");
    // Room is what the row limit leaves: with a limit of 100 and 95 keys, only the first 5 given
    // ids are taken; a negative limit takes them all.
    size_t room = rowIds.size();
    if (m_rowLimit >= 0)
        room = std::min(room, size_t(std::max<qint64>(0, qint64(m_rowLimit) - qint64(m_keys.size()))));
    if (room == 0)
        return;
    const bool wasEmpty = m_keys.empty();
    m_keys.insert(m_keys.end(), rowIds.begin(), rowIds.begin() + std::ptrdiff_t(room));
    // Only a dynaset that was empty moves to the new first row; otherwise the current row stays.
    if (wasEmpty) {
        m_pos = 0;
        m_bof = true;
        rowChanged();
    }
    m_eof = false;
}

void BookQuery::openWith(std::vector<qint64>* given)
{
    close();
    if (!m_db || !m_db->isOpen())
        throw BookDbError(BookDbError::State, "no open database");
    // The shape is parsed on the translated SQLite text, not on the Jet text.
    const QByteArray translated = TranslatePlainJetSql(m_sql);
    sqlite3* db = m_db->handle();
    const DynasetShape shape = ParseDynaset(translated);
    // Rowids handed in only make sense where rows are fetched by rowid.
    if (given && !shape.ok)
        throw BookDbError(BookDbError::State, "rows handed to a query that is no dynaset");
    if (shape.ok) {
        std::vector<qint64> rowIds;
        if (given) {
            rowIds = std::move(*given);
            // Ids handed in are cut to the row limit, keeping the first ones.
            if (m_rowLimit >= 0 && rowIds.size() > size_t(m_rowLimit))
                rowIds.resize(size_t(m_rowLimit));
        } else {
            // The key query keeps the table and where part and orders by the select's order by
            // with rowid as tie-breaker, or by rowid alone: "select * from pages where x = 1 order
            // by name" becomes SELECT rowid FROM <pages> where x = 1 order by name, rowid.
            QByteArray keySql = "SELECT rowid FROM " + QuoteSqlName(shape.table);
            if (!shape.where.isEmpty())
                keySql += ' ' + shape.where;
            keySql
                += shape.orderBy.isEmpty() ? QByteArray(" ORDER BY rowid") : ' ' + shape.orderBy + ", rowid";
            BookStatement keys(db, keySql);
            keys.bind(m_params);
            // Stepping stops at the row limit, so keys beyond it are never read.
            while ((m_rowLimit < 0 || rowIds.size() < size_t(m_rowLimit)) && keys.step())
                rowIds.push_back(keys.int64At(0));
        }
        // The plain fetch is prepared first to learn the field names, declared types and limits;
        // with any limit set it is replaced by the limited form built from those names.
        auto fetch = std::make_unique<BookStatement>(
            db, "SELECT " + shape.columns + " FROM " + QuoteSqlName(shape.table) + " WHERE rowid = ?1");
        readFieldNames(*fetch);
        m_limitedFetch = !m_limits.empty();
        if (m_limitedFetch)
            fetch = std::make_unique<BookStatement>(db, limitedFetchSql(shape.table));
        m_fetch = std::move(fetch);
        m_keys = std::move(rowIds);
        m_table = shape.table;
        m_dynaset = true;
    } else {
        // Snapshot: every row up to the limit is copied now, so later reads never touch the
        // database.
        BookStatement statement(db, translated);
        statement.bind(m_params);
        readFieldNames(statement);
        const int columns = statement.columnCount();
        while ((m_rowLimit < 0 || m_snapshot.size() < size_t(m_rowLimit)) && statement.step()) {
            std::vector<BookValue> row;
            row.reserve(m_fieldNames.size());
            // Stays empty for a row with nothing withheld and is sized to the column count only
            // when a value is withheld.
            std::vector<bool> over;
            for (int c = 0; c < columns; ++c) {
                bool withheld = false;
                row.push_back(statement.value(c, m_fieldLimits[size_t(c)], &withheld));
                if (withheld) {
                    over.resize(size_t(columns));
                    over[size_t(c)] = true;
                }
            }
            m_snapshot.push_back(std::move(row));
            // Filled only when limits exist, and then with one entry per row, so fetchRow can
            // index it by position.
            if (!m_limits.empty())
                m_snapshotOver.push_back(std::move(over));
        }
        m_dynaset = false;
    }
    m_open = true;
    // An empty result leaves position -1 with both bof and eof set.
    m_pos = recordCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = recordCount() == 0;
    rowChanged();
}

void BookQuery::readFieldNames(const BookStatement& statement)
{
    m_fieldNames.clear();
    m_fieldTypes.clear();
    m_fieldLimits.clear();
    for (int c = 0; c < statement.columnCount(); ++c) {
        m_fieldNames.push_back(statement.columnName(c));
        m_fieldTypes.push_back(statement.columnDeclaredType(c));
        // Limits are looked up by name here, so a setFieldLimit after open takes effect only at
        // the next open or widening.
        m_fieldLimits.push_back(limitOf(m_fieldNames.back()));
    }
}

void BookQuery::setFieldLimit(const QByteArray& name, qint64 maxBytes)
{
    // Only the part after the last dot counts, so "pages.image" and "image" name the same limit;
    // an earlier limit on the name is replaced, and a negative maxBytes only removes it.
    const QByteArray plain = name.mid(name.lastIndexOf('.') + 1);
    m_limits.erase(
        std::remove_if(m_limits.begin(), m_limits.end(),
            [&](const auto& limit) { return limit.first.compare(plain, Qt::CaseInsensitive) == 0; }),
        m_limits.end());
    if (maxBytes >= 0)
        m_limits.emplace_back(plain, maxBytes);
}

qint64 BookQuery::limitOf(const QByteArray& field) const
{
    for (const auto& [name, maxBytes] : m_limits) {
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return maxBytes;
    }
    return -1;
}

QByteArray BookQuery::limitedFetchSql(const QByteArray& table)
{
    // The fields by name, a limited one as "CASE WHEN <too long> THEN NULL ELSE f END" so SQLite
    // reads only the blob's length from the row header, then one flag column per field.
    // length() counts the characters of a text and the digits of a number, so it is a coarse
    // test, kept above any number's length; the exact byte test runs when a value is copied.
    QByteArray fields;
    QByteArray flags;
    for (size_t i = 0; i < m_fieldNames.size(); ++i) {
        const QByteArray name = QuoteSqlName(m_fieldNames[i]);
        if (i)
            fields += ", ";
        if (m_fieldLimits[i] < 0) {
            fields += name;
            flags += ", 0";
            continue;
        }
        // The SQL test never cuts below 64: a cap of 1000 withholds values longer than 1000, while
        // a cap of 10 is tested as 64 and the exact byte test in value() decides.
        const QByteArray tooLong
            = "length(" + name + ") > " + QByteArray::number(std::max<qint64>(m_fieldLimits[i], 64));
        fields += "CASE WHEN " + tooLong + " THEN NULL ELSE " + name + " END";
        flags += ", " + tooLong;
    }
    // The flags follow all fields, so field c's flag is column fieldCount + c, which fetchRow
    // reads.
    return "SELECT " + fields + flags + " FROM " + QuoteSqlName(table) + " WHERE rowid = ?1";
}

bool BookQuery::isOverLimit(const QByteArray& name) const
{
    if (!m_open)
        throw BookDbError(BookDbError::State, "query not open");
    const int index = fieldIndex(name);
    if (index < 0)
        throw BookDbError(BookDbError::NoSuchField, "no such field: " + name.toStdString());
    // A row being inserted has no stored values, so nothing of it is withheld.
    if (m_state == Insert)
        return false;
    fetchRow();
    return size_t(index) < m_rowOver.size() && m_rowOver[size_t(index)];
}

void BookQuery::close()
{
    const bool wasOpen = m_open;
    m_open = false;
    m_dynaset = false;
    m_fetch.reset();
    m_limitedFetch = false;
    m_keys.clear();
    m_snapshot.clear();
    m_snapshotOver.clear();
    m_fieldNames.clear();
    m_fieldTypes.clear();
    m_fieldLimits.clear();
    m_table.clear();
    m_pos = -1;
    m_eof = m_bof = true;
    m_row.clear();
    m_rowOver.clear();
    m_rowValid = false;
    m_state = Browse;
    m_pending.clear();
    // Details are told only when an open query closes; they then reopen with a NULL key and show
    // no rows, and closing a closed query disturbs nothing.
    if (wasOpen) {
        for (BookQuery* detail : m_details)
            detail->masterMoved();
    }
}

int BookQuery::recordCount() const
{
    return int(m_dynaset ? m_keys.size() : m_snapshot.size());
}

void BookQuery::first()
{
    if (!m_open)
        throw BookDbError(BookDbError::State, "query not open");
    m_pos = recordCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = recordCount() == 0;
    rowChanged();
}

void BookQuery::last()
{
    if (!m_open)
        throw BookDbError(BookDbError::State, "query not open");
    m_pos = recordCount() - 1;
    m_bof = recordCount() == 0;
    m_eof = recordCount() == 0;
    rowChanged();
}

void BookQuery::next()
{
    if (!m_open)
        throw BookDbError(BookDbError::State, "query not open");
    // On the last row next() only sets eof; the position and the row stay.
    if (m_pos + 1 < recordCount()) {
        ++m_pos;
        m_bof = false;
        m_eof = false;
        rowChanged();
    } else {
        m_eof = true;
    }
}

void BookQuery::prior()
{
    if (!m_open)
        throw BookDbError(BookDbError::State, "query not open");
    // On the first row prior() only sets bof; the position and the row stay.
    if (m_pos > 0) {
        --m_pos;
        m_bof = false;
        m_eof = false;
        rowChanged();
    } else {
        m_bof = true;
    }
}

bool BookQuery::moveTo(int index)
{
    // A closed query or an index outside 0..recordCount()-1 leaves the position as it was.
    if (!m_open || index < 0 || index >= recordCount())
        return false;
    m_pos = index;
    m_bof = m_eof = false;
    rowChanged();
    return true;
}

bool BookQuery::locate(const QByteArray& name, const BookValue& wanted)
{
    if (!m_open || !hasField(name))
        return false;
    // Scans from the first row, forcing each row to be read through value(); numbers compare as
    // doubles, text case-blind, and a NULL wanted matches only NULL. Without a match the position
    // returns to where it was, and details are not told.
    const int start = m_pos;
    const bool numeric = wanted.kind() == BookValue::Integer || wanted.kind() == BookValue::Real;
    for (int i = 0; i < recordCount(); ++i) {
        m_pos = i;
        m_rowValid = false;
        const BookValue v = value(name);
        const bool match = wanted.isNull() ? v.isNull()
            : numeric                      ? !v.isNull() && v.asDouble() == wanted.asDouble()
                      : !v.isNull() && v.asString().compare(wanted.asString(), Qt::CaseInsensitive) == 0;
        if (match) {
            m_bof = m_eof = false;
            rowChanged();
            return true;
        }
    }
    m_pos = start;
    m_rowValid = false;
    return false;
}

void BookQuery::rowChanged()
{
    // Moving drops any pending edit or insert and makes every detail reopen on the new master row.
    m_rowValid = false;
    m_state = Browse;
    m_pending.clear();
    for (BookQuery* detail : m_details)
        detail->masterMoved();
}

void BookQuery::fetchRow() const
{
    const qint64 stamp = ChangeStamp(m_db ? m_db->handle() : nullptr);
    // A snapshot row stays valid until the position moves; a dynaset row is read again also when
    // the connection's change count moved, so writes through this connection show.
    if (m_rowValid && (!m_dynaset || stamp == m_rowStamp))
        return;
    m_row.assign(m_fieldNames.size(), BookValue());
    m_rowOver.clear();
    m_rowMissing = false;
    if (m_pos >= 0 && m_pos < recordCount()) {
        if (m_dynaset) {
            m_fetch->reset();
            m_fetch->bind(1, BookValue::fromInt(m_keys[size_t(m_pos)]));
            if (m_fetch->step()) {
                // The limited fetch also returns the flag columns, so the field count is used
                // instead of its column count.
                const int columns = m_limitedFetch ? int(m_fieldNames.size()) : m_fetch->columnCount();
                // A column added since open (schema upgrade) widens "select *".
                if (size_t(columns) != m_fieldNames.size()) {
                    // fetchRow is const, but the field list, types and limits must grow to the
                    // wider row.
                    const_cast<BookQuery*>(this)->readFieldNames(*m_fetch);
                    m_row.assign(m_fieldNames.size(), BookValue());
                }
                for (int c = 0; c < columns; ++c) {
                    bool withheld = false;
                    m_row[size_t(c)] = m_fetch->value(c, m_fieldLimits[size_t(c)], &withheld);
                    // A set flag means SQL already replaced the too long value with NULL.
                    if (m_limitedFetch && m_fetch->intAt(columns + c) != 0)
                        withheld = true;
                    if (withheld) {
                        m_rowOver.resize(size_t(columns));
                        m_rowOver[size_t(c)] = true;
                    }
                }
            } else {
                // The key no longer finds a row, so it was deleted after the keys were read; its
                // values read NULL and rowDeleted() reports it.
                m_rowMissing = true;
            }
            // Reset so the fetch holds no read position between rows.
            m_fetch->reset();
        } else {
            m_row = m_snapshot[size_t(m_pos)];
            if (!m_snapshotOver.empty())
                m_rowOver = m_snapshotOver[size_t(m_pos)];
        }
    }
    m_rowValid = true;
    m_rowStamp = stamp;
}

bool BookQuery::rowDeleted() const
{
    if (!m_open || m_pos < 0)
        return false;
    fetchRow();
    return m_rowMissing;
}

int BookQuery::fieldIndex(const QByteArray& name) const
{
    // Any table prefix is dropped, so "pages.id" finds "id"; of two fields of one name the first
    // wins.
    QByteArray plain = name;
    const qsizetype dot = plain.lastIndexOf('.');
    if (dot >= 0)
        plain = plain.mid(dot + 1);
    for (size_t i = 0; i < m_fieldNames.size(); ++i) {
        if (m_fieldNames[i].compare(plain, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

DaoType BookQuery::fieldType(const QByteArray& name) const
{
    const int index = fieldIndex(name);
    return index < 0 ? dbUnknown : DaoTypeOfDeclaration(m_fieldTypes[size_t(index)]);
}

BookValue BookQuery::value(const QByteArray& name) const
{
    if (!m_open)
        throw BookDbError(BookDbError::State, "query not open");
    int index = fieldIndex(name);
    // A name not yet in the list may be a column added since open; in browse mode fetchRow may
    // widen the list when it reads the row again.
    if (index < 0 && m_dynaset && m_state == Browse) {
        fetchRow(); // a column added since the last read shows in "select *"
        index = fieldIndex(name);
    }
    if (index < 0)
        throw BookDbError(BookDbError::NoSuchField, "no such field: " + name.toStdString());
    // In edit or insert mode a value given by setValue wins; in insert mode any other field reads
    // NULL.
    if (m_state != Browse && size_t(index) < m_pending.size() && m_pending[size_t(index)])
        return *m_pending[size_t(index)];
    if (m_state == Insert)
        return {};
    fetchRow();
    return size_t(index) < m_row.size() ? m_row[size_t(index)] : BookValue();
}

void BookQuery::requireCurrentRow() const
{
    if (!m_open)
        throw BookDbError(BookDbError::State, "query not open");
    // Only a dynaset has rowids and a single table to write to.
    if (!m_dynaset)
        throw BookDbError(BookDbError::State, "the query is read-only");
}

void BookQuery::edit()
{
    requireCurrentRow();
    if (m_pos < 0)
        throw BookDbError(BookDbError::State, "no current record");
    m_state = Edit;
    // One empty slot per field; post() writes only the fields given a value.
    m_pending.assign(m_fieldNames.size(), std::nullopt);
}

void BookQuery::append()
{
    requireCurrentRow();
    m_state = Insert;
    m_pending.assign(m_fieldNames.size(), std::nullopt);
}

BookValue BookQuery::checkedForColumn(int field, const BookValue& value) const
{
    if (value.isNull())
        return value;
    // Integer kinds are range-checked (Byte 0..255, Integer -32768..32767, Long 32-bit), so 300
    // into a Byte field throws Range; Single is rounded through float, and Double or Currency
    // given as text are parsed to numbers.
    switch (DaoTypeOfDeclaration(m_fieldTypes[size_t(field)])) {
    case dbBoolean:
        return BookValue::fromBool(value.asBool());
    case dbByte:
    case dbInteger:
    case dbLong: {
        const qint64 n = value.asInt64();
        const DaoType type = DaoTypeOfDeclaration(m_fieldTypes[size_t(field)]);
        const qint64 low = type == dbByte ? 0 : type == dbInteger ? -32768 : -2147483648LL;
        const qint64 high = type == dbByte ? 255 : type == dbInteger ? 32767 : 2147483647LL;
        if (n < low || n > high)
            throw BookDbError(BookDbError::Range,
                "value out of range for field " + m_fieldNames[size_t(field)].toStdString());
        return BookValue::fromInt(n);
    }
    case dbSingle:
        return BookValue::fromDouble(double(float(value.asDouble())));
    case dbDouble:
    case dbCurrency:
        return value.kind() == BookValue::Text ? BookValue::fromDouble(value.asDouble()) : value;
    default:
        return value;
    }
}

void BookQuery::setValue(const QByteArray& name, const BookValue& value)
{
    if (m_state == Browse)
        throw BookDbError(BookDbError::State, "not in edit or insert mode");
    const int index = fieldIndex(name);
    if (index < 0)
        throw BookDbError(BookDbError::NoSuchField, "no such field: " + name.toStdString());
    // The value is shaped and range-checked here, so a Range error comes from setValue, not from
    // post().
    m_pending[size_t(index)] = checkedForColumn(index, value);
}

void BookQuery::post()
{
    if (m_state == Browse)
        throw BookDbError(BookDbError::State, "not in edit or insert mode");
    sqlite3* db = m_db->handle();
    QByteArray names;
    BookParams values;
    std::vector<BookValue> bound;
    for (size_t i = 0; i < m_pending.size(); ++i) {
        if (!m_pending[i])
            continue;
        bound.push_back(*m_pending[i]);
        names += (names.isEmpty() ? "" : ", ") + QuoteSqlName(m_fieldNames[i]);
    }
    if (m_state == Insert) {
        QByteArray sql = "INSERT INTO " + QuoteSqlName(m_table);
        if (bound.empty()) {
            // An insert with no value set takes every column's default.
            sql += " DEFAULT VALUES";
        } else {
            QByteArray marks;
            // Parameters follow field order: values for fields 0 and 2 give "(a, c) VALUES (?1,
            // ?2)". The text depends only on which fields are set, so posts of the same shape
            // reuse one cached statement.
            for (size_t i = 0; i < bound.size(); ++i)
                marks += (i ? ", ?" : "?") + QByteArray::number(qulonglong(i + 1));
            sql += " (" + names + ") VALUES (" + marks + ')';
        }
        BookStatement& insert = m_db->cachedStatement(sql);
        for (size_t i = 0; i < bound.size(); ++i)
            insert.bind(int(i + 1), bound[i]);
        insert.runAndClear();
        m_lastInsertId = sqlite3_last_insert_rowid(db);
        // The new rowid joins the keyset at its end and becomes current, whatever the select's
        // order.
        m_keys.push_back(m_lastInsertId);
        m_pos = int(m_keys.size()) - 1;
    } else if (!bound.empty()) {
        QByteArray sql = "UPDATE " + QuoteSqlName(m_table) + " SET ";
        int column = 0;
        for (size_t i = 0; i < m_pending.size(); ++i) {
            if (!m_pending[i])
                continue;
            sql += (column ? ", " : "") + QuoteSqlName(m_fieldNames[i]) + " = ?"
                + QByteArray::number(column + 1);
            ++column;
        }
        // The rowid is bound last: two changed fields give "SET a = ?1, b = ?2 WHERE rowid = ?3".
        sql += " WHERE rowid = ?" + QByteArray::number(column + 1);
        BookStatement& update = m_db->cachedStatement(sql);
        for (size_t i = 0; i < bound.size(); ++i)
            update.bind(int(i + 1), bound[i]);
        update.bind(column + 1, BookValue::fromInt(m_keys[size_t(m_pos)]));
        update.runAndClear();
    }
    m_bof = m_eof = false;
    // The row is read again on the next access and the details reopen.
    rowChanged();
}

void BookQuery::cancel()
{
    // Only the pending values go; the stored row was never changed.
    m_state = Browse;
    m_pending.clear();
}

void BookQuery::remove()
{
    requireCurrentRow();
    if (m_pos < 0)
        throw BookDbError(BookDbError::State, "no current record");
    BookStatement& del = m_db->cachedStatement("DELETE FROM " + QuoteSqlName(m_table) + " WHERE rowid = ?1");
    del.bind(1, BookValue::fromInt(m_keys[size_t(m_pos)]));
    del.runAndClear();
    // The position keeps its index, now the following row, or moves back to the new last row:
    // deleting index 4 of 5 rows leaves index 3; deleting the only row leaves -1 with eof set.
    m_keys.erase(m_keys.begin() + m_pos);
    if (m_pos >= recordCount())
        m_pos = recordCount() - 1;
    m_eof = recordCount() == 0;
    rowChanged();
}

void BookQuery::setMaster(BookQuery* master, const QByteArray& masterField, const QByteArray& param)
{
    detachMaster();
    // A null master or the query itself leaves it without a master.
    if (!master || master == this)
        return;
    m_master = master;
    m_masterField = masterField;
    m_masterParam = param;
    master->m_details.push_back(this);
    // The detail opens at once on the master's current row.
    masterMoved();
}

void BookQuery::detachMaster()
{
    if (!m_master)
        return;
    auto& list = m_master->m_details;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_master = nullptr;
}

void BookQuery::masterMoved()
{
    if (!m_master || !m_db || !m_db->isOpen())
        return;
    // While the database closes its queries a detail is closed instead of reopened, so nothing is
    // prepared on a connection going away.
    if (m_db->isClosingQueries()) {
        close();
        return;
    }
    BookValue key;
    // With a closed or empty master, or no such field, the key stays NULL.
    if (m_master->isOpen() && m_master->recordCount() > 0 && m_master->hasField(m_masterField))
        key = m_master->value(m_masterField);
    setParam(m_masterParam, key); // NULL matches nothing: a master without rows has empty details
    open();
}
