/*
 * Holds one database value as a kind plus an integer, a real or a byte array, and converts it
 * leniently. The factories turn NaN, empty blobs and invalid times into Null, and the readers
 * return 0, empty text or an invalid time instead of failing. Text is kept as UTF-8; GBK comes in
 * and goes out only through fromText and asText. A date is read either as written text or as a Jet
 * day count.
 */
#include "bookvalue.h"

#include <cmath>
#include <limits>

BookValue BookValue::fromInt(qint64 value)
{
    BookValue v;
    v.m_kind = Integer;
    v.m_int = value;
    return v;
}

BookValue BookValue::fromDouble(double value)
{
    BookValue v;
    if (std::isnan(value))
        return v; // SQLite stores NaN as NULL anyway
    v.m_kind = Real;
    v.m_real = value;
    return v;
}

BookValue BookValue::fromText(const AnsiString& gbk)
{
    return fromString(FromAnsi(gbk));
}

BookValue BookValue::fromString(const QString& text)
{
    return fromUtf8(text.toUtf8());
}

BookValue BookValue::fromUtf8(const QByteArray& utf8)
{
    BookValue v;
    v.m_kind = Text;
    v.m_bytes = utf8;
    return v;
}

// An empty array becomes Null, so an empty blob and a NULL column read back alike.
BookValue BookValue::fromBytes(const QByteArray& bytes)
{
    BookValue v;
    if (bytes.isEmpty())
        return v;
    v.m_kind = Blob;
    v.m_bytes = bytes;
    return v;
}

BookValue BookValue::fromDateTime(const QDateTime& when)
{
    if (!when.isValid())
        return {};
    // Written in the one form WrittenDateTime reads directly, so the dates this layer writes read
    // back without the general parser.
    return fromUtf8(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8());
}

qint64 BookValue::asInt64() const
{
    switch (m_kind) {
    case Integer:
        return m_int;
    case Real: {
        // The bounds sit just inside the qint64 range. Beyond them the value saturates, e.g. 1e19
        // gives the qint64 maximum.
        if (!(m_real > -9.2e18 && m_real < 9.2e18))
            return m_real > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        // For example, 2.5 gives 2 and 3.5 gives 4.
        return qint64(std::nearbyint(m_real)); // default rounding mode: half to even
    }
    case Text: {
        bool ok = false;
        const QByteArray trimmed = m_bytes.trimmed();
        // Whole-number text is parsed exactly first, so "9007199254740993" keeps every digit.
        // Otherwise " 3.7 " goes through the real rules and gives 4, and text that is no number
        // gives 0.
        qint64 n = trimmed.toLongLong(&ok);
        if (ok)
            return n;
        const double d = trimmed.toDouble(&ok);
        return ok ? fromDouble(d).asInt64() : 0;
    }
    case Null:
    case Blob:
        break;
    }
    return 0;
}

int BookValue::asInt() const
{
    const qint64 n = asInt64();
    // Clamps rather than truncating, e.g. 5000000000 gives INT_MAX.
    if (n > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(n);
}

double BookValue::asDouble() const
{
    switch (m_kind) {
    case Integer:
        return double(m_int);
    case Real:
        return m_real;
    case Text: {
        bool ok = false;
        const double d = m_bytes.trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    case Null:
    case Blob:
        break;
    }
    return 0.0;
}

bool BookValue::asBool() const
{
    switch (m_kind) {
    case Integer:
        return m_int != 0;
    case Real:
        return m_real != 0;
    case Text: {
        // Jet writes Yes/No fields as numbers; accept the words a hand-made file might hold.
        const QByteArray t = m_bytes.trimmed().toLower();
        // Case and surrounding spaces are ignored. Any other text counts by its number, so "no"
        // and "0.0" are false and "2" is true.
        if (t == "true" || t == "yes")
            return true;
        return asDouble() != 0;
    }
    case Null:
    case Blob:
        break;
    }
    return false;
}

AnsiString BookValue::asText() const
{
    return ToAnsi(asString());
}

QString BookValue::asString() const
{
    switch (m_kind) {
    case Text:
    case Blob:
        // Blob bytes are decoded as UTF-8 too, so binary data gives replacement characters rather
        // than an error.
        return QString::fromUtf8(m_bytes);
    case Integer:
        return QString::number(m_int);
    case Real:
        // 17 significant digits let the text parse back to the same double, e.g. 0.1 gives
        // "0.10000000000000001".
        return QString::number(m_real, 'g', 17);
    case Null:
        break;
    }
    return {};
}

QByteArray BookValue::asUtf8() const
{
    return m_kind == Text || m_kind == Blob ? m_bytes : asString().toUtf8();
}

QByteArray BookValue::asBytes() const
{
    // Unlike asUtf8, numbers give an empty array here, so a caller reading a picture never gets
    // digits.
    return m_kind == Text || m_kind == Blob ? m_bytes : QByteArray();
}

namespace {

// The digits of text[from, from + count), or -1 when one is no digit.
int DigitsAt(const QByteArray& text, int from, int count)
{
    int n = 0;
    // For example, "1234" gives 1234. A non-digit returns -1, which makes the QDate or QTime built
    // from it invalid.
    for (int i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// "yyyy-MM-dd HH:mm:ss", the form every program writes, read without the general parser: the
// shelf reads two dates of each of thousands of books. Invalid when text has another form.
QDateTime WrittenDateTime(const QByteArray& text)
{
    // Length and separator positions are checked before any digit is read, so most other forms are
    // rejected at once.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':'
        || text[16] != ':')
        return {};
    const QDate day(DigitsAt(text, 0, 4), DigitsAt(text, 5, 2), DigitsAt(text, 8, 2));
    const QTime time(DigitsAt(text, 11, 2), DigitsAt(text, 14, 2), DigitsAt(text, 17, 2));
    if (!day.isValid() || !time.isValid())
        return {};
    return QDateTime(day, time);
}

} // namespace

QDateTime BookValue::asDateTime() const
{
    if (m_kind == Text) {
        if (QDateTime written = WrittenDateTime(m_bytes.trimmed()); written.isValid())
            return written;
        // Fallbacks in order: the written pattern through Qt, then ISO 8601, then a bare date
        // taken at the start of that day. If all of them fail, the result is invalid.
        const QString text = QString::fromUtf8(m_bytes).trimmed();
        QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!when.isValid())
            when = QDateTime::fromString(text, Qt::ISODate);
        if (!when.isValid()) {
            const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
            if (day.isValid())
                when = day.startOfDay();
        }
        return when;
    }
    if (m_kind == Integer || m_kind == Real) {
        // A day count from 1899-12-30 with the time as its fraction, as Jet keeps dates.
        const double days = asDouble();
        // A count outside this open range gives an invalid result.
        if (!(days > -657434.0 && days < 2958466.0))
            return {};
        // floor keeps the fraction non-negative for negative counts. For example, -0.25 becomes
        // day -1 plus 0.75 of a day, 18:00 on the day before the origin, and 1.5 is the next day
        // at 12:00.
        const double whole = std::floor(days);
        const qint64 msecs = qint64(std::llround((days - whole) * 86400000.0));
        return QDate(1899, 12, 30).addDays(qint64(whole)).startOfDay().addMSecs(msecs);
    }
    return {};
}

bool BookValue::operator==(const BookValue& other) const
{
    // Kinds must match, so Integer 1 and Real 1.0 are unequal, as are a Text and a Blob with the
    // same bytes.
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Null:
        return true;
    case Integer:
        return m_int == other.m_int;
    case Real:
        return m_real == other.m_real;
    case Text:
    case Blob:
        return m_bytes == other.m_bytes;
    }
    return false;
}
