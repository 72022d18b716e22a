#pragma once

#include "ansistring.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// One value of a book database column or parameter, with the read rules of the DAO fields the
// programs were written against: NULL reads as 0, 0.0, false, "" or no bytes; isNull() tells.
// Text is held as UTF-8 (what the file stores) and handed out as GBK (what the programs use).
class BookValue
{
public:
    enum Kind { Null, Integer, Real, Text, Blob };

    BookValue() = default;
    static BookValue fromInt(qint64 value);
    static BookValue fromDouble(double value);
    static BookValue fromBool(bool value) { return fromInt(value ? 1 : 0); }
    static BookValue fromText(const AnsiString& gbk); // GBK in
    static BookValue fromString(const QString& text);
    static BookValue fromUtf8(const QByteArray& utf8);
    // A zero-length blob becomes NULL: an empty long-binary field is Null, and "media is not
    // null" is how the programs tell an embedded music file.
    static BookValue fromBytes(const QByteArray& bytes);
    // Stored as ISO text "yyyy-MM-dd HH:mm:ss" (local time, as the programs show it).
    static BookValue fromDateTime(const QDateTime& when);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Null; }

    qint64 asInt64() const;
    // Clamped to the int range; reals round half to even, texts parse as numbers or give 0.
    int asInt() const;
    double asDouble() const;
    bool asBool() const; // any non-zero number
    AnsiString asText() const;
    QString asString() const;
    QByteArray asUtf8() const;
    QByteArray asBytes() const; // raw bytes of a blob or a text; empty for numbers and NULL
    QDateTime asDateTime() const; // invalid for NULL or unreadable text

    bool operator==(const BookValue& other) const;
    bool operator!=(const BookValue& other) const { return !(*this == other); }

private:
    Kind m_kind = Null;
    qint64 m_int = 0;
    double m_real = 0;
    QByteArray m_bytes; // UTF-8 for Text, raw for Blob
};

// Named query parameters: the name without its ":" ("id" for ":id").
using BookParams = std::vector<std::pair<QByteArray, BookValue>>;

// Every failure of the layer once a database is open. what() holds SQLite's message or ours:
// never a key, never a value of a bound parameter.
class BookDbError : public std::runtime_error
{
public:
    enum Code {
        Sql, // SQLite refused a statement
        NoSuchField, // a field name the query does not have
        Range, // a value that does not fit its column (byte, short)
        State, // wrong state: no open database, not in edit mode, read-only query ...
        Io, // a file operation failed (compaction)
    };
    // osError: the system's reason (an errno value: ENOSPC for a full disk), 0 when none is known.
    BookDbError(Code code, const std::string& message, int osError = 0)
        : std::runtime_error(message)
        , m_code(code)
        , m_osError(osError)
    {
    }
    Code code() const { return m_code; }
    int osError() const { return m_osError; }

private:
    Code m_code;
    int m_osError;
};

// DAO field type codes, what columnType() answers.
enum DaoType : int {
    dbUnknown = 0,
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3, // 16-bit: the Jet SQL "short"
    dbLong = 4, // 32-bit: the Jet SQL "integer" and counters
    dbCurrency = 5,
    dbSingle = 6,
    dbDouble = 7,
    dbDate = 8,
    dbText = 10,
    dbLongBinary = 11,
    dbMemo = 12,
};
