/*
 * Turns Jet SQL text into SQLite text. It tries five patterns in a fixed order (add column, alter
 * column, create table, create index, drop index). When none matches, it only replaces boolean
 * literals. The bytes travel through QString as Latin-1, so the regular expressions can run over
 * GBK text and give back the same bytes. Types go through JetTypeDeclaration, names through
 * Unquote and then QuoteSqlName, and trailing clauses through ReplaceJetBooleans. A column type
 * change is not turned into SQL here: it comes back as JetStatement::AlterColumn for the caller to
 * carry out.
 */
#include "jetsql.h"

#include "gbkscan.h"

#include <QRegularExpression>

namespace {

// Every byte from 0x80 up counts as part of a word, so a GBK character inside an unquoted name
// keeps that name whole. A yes or no joined to it is never taken alone.
bool IsWordByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
        || c >= 0x80;
}

// Regular expressions work on QString; Latin-1 maps every byte to one character and back, so
// GBK inside string literals survives untouched.
QString L1(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

// Text made by L1 holds only characters up to U+00FF, so each one turns back into the byte it came
// from.
QByteArray B(const QString& text)
{
    return text.toLatin1();
}

// One name in any of Jet's spellings: [bracketed], "double-quoted", `back-quoted`, or a bare
// identifier. The whole alternation is one capture group, so each use of kName adds one group to
// the numbering of the patterns below.
const QString kName = QStringLiteral(R"((\[[^\]]+\]|"[^"]+"|`[^`]+`|[A-Za-z_][A-Za-z0-9_]*))");

// Drops one matching pair of outer delimiters and nothing more: "[Page No]" gives "Page No". Inner
// doubled quotes stay doubled, and a name shorter than two characters or with unlike ends comes
// back whole.
QByteArray Unquote(const QString& name)
{
    if (name.size() >= 2
        && ((name.front() == u'[' && name.back() == u']') || (name.front() == u'"' && name.back() == u'"')
            || (name.front() == u'`' && name.back() == u'`')))
        return B(name.mid(1, name.size() - 2));
    return B(name);
}

// Splits a column list at top-level commas.
QList<QString> SplitTopLevel(const QString& text)
{
    // One pass that tracks parenthesis depth and whether it is inside '...', "...", `...` or
    // [...], where the closer of '[' is ']'. Only a comma at depth zero outside quotes ends a
    // part, so "a text(20), b number, primary key (a, b)" gives three parts. A doubled quote
    // closes and reopens at once, so the text stays quoted. An empty text gives one empty part.
    QList<QString> parts;
    int depth = 0;
    qsizetype start = 0;
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`')
            quote = c;
        else if (c == u'[')
            quote = u']';
        else if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (c == u',' && depth == 0) {
            parts.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.append(text.mid(start));
    return parts;
}

[[noreturn]] void UnknownType(const QByteArray& type)
{
    throw BookDbError(BookDbError::Sql, "unknown Jet column type: " + type.toStdString());
}

// One column definition of a create table: name, Jet type, optional (n), the rest.
QByteArray TranslateColumnDefinition(const QString& definition)
{
    // Groups are 1 the name, 2 the type word, 3 the optional size digits and 4 everything after.
    // The type word is letters only, so upper and lower case both match without the
    // case-insensitive option.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*)") + kName + QStringLiteral(R"(\s+([A-Za-z]+)(?:\s*\(\s*(\d+)\s*\))?(.*)$)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(definition);
    if (!m.hasMatch())
        return ReplaceJetBooleans(B(definition.trimmed())); // a table constraint
    const QByteArray type = B(m.captured(2));
    if (type.compare("constraint", Qt::CaseInsensitive) == 0
        || type.compare("primary", Qt::CaseInsensitive) == 0
        || type.compare("unique", Qt::CaseInsensitive) == 0)
        return ReplaceJetBooleans(B(definition.trimmed()));
    // With no size, toInt() gives 0, which a text type turns into 255: "note text" becomes "note"
    // TEXT(255).
    const QByteArray declaration = JetTypeDeclaration(type, m.captured(3).toInt());
    if (declaration.isEmpty())
        UnknownType(type);
    QString rest = m.captured(4);
    // A counter's declaration already carries PRIMARY KEY, so a primary key written after it is
    // removed rather than declared twice: "id counter primary key" becomes "id" INTEGER PRIMARY
    // KEY AUTOINCREMENT.
    if (declaration.contains("PRIMARY KEY"))
        rest.remove(QRegularExpression(
            QStringLiteral(R"(\bprimary\s+key\b)"), QRegularExpression::CaseInsensitiveOption));
    QByteArray out = QuoteSqlName(Unquote(m.captured(1))) + ' ' + declaration;
    const QByteArray tail = ReplaceJetBooleans(B(rest.trimmed()));
    if (!tail.isEmpty())
        out += ' ' + tail;
    return out;
}

} // namespace

QByteArray QuoteSqlName(const QByteArray& name)
{
    QByteArray quoted = name;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

QByteArray TableIndexName(const QByteArray& table, const QByteArray& index)
{
    return table + '_' + index;
}

// The type word is trimmed and lowered first, so matching ignores case. The first word of each
// result is a Jet name that DaoTypeOfDeclaration reads back; the second is one SQLite takes the
// column's affinity from. Size counts only for text types, where anything outside 1 to 255 becomes
// 255: ("char", 300) gives TEXT(255).
QByteArray JetTypeDeclaration(const QByteArray& jetType, int size)
{
    const QByteArray t = jetType.trimmed().toLower();
    if (t == "yesno" || t == "bit" || t == "logical" || t == "logical1" || t == "boolean")
        return "YESNO INTEGER";
    if (t == "byte" || t == "tinyint" || t == "integer1")
        return "BYTE INTEGER";
    if (t == "short" || t == "smallint" || t == "integer2")
        return "SHORT INTEGER";
    if (t == "integer" || t == "long" || t == "int" || t == "integer4")
        return "LONG INTEGER";
    if (t == "single" || t == "real" || t == "float4" || t == "ieeesingle")
        return "SINGLE REAL";
    if (t == "double" || t == "float" || t == "float8" || t == "ieeedouble" || t == "number"
        || t == "numeric")
        return "DOUBLE REAL";
    if (t == "currency" || t == "money")
        return "CURRENCY REAL";
    if (t == "datetime" || t == "date" || t == "time" || t == "timestamp")
        return "DATETIME TEXT";
    if (t == "text" || t == "varchar" || t == "char" || t == "string" || t == "alphanumeric") {
        const int n = size > 0 && size <= 255 ? size : 255;
        return "TEXT(" + QByteArray::number(n) + ')';
    }
    if (t == "memo" || t == "longtext" || t == "longchar" || t == "note")
        return "MEMO TEXT";
    if (t == "longbinary" || t == "image" || t == "oleobject" || t == "general" || t == "binary"
        || t == "varbinary")
        return "LONGBINARY BLOB";
    if (t == "counter" || t == "autoincrement")
        return "INTEGER PRIMARY KEY AUTOINCREMENT";
    return {};
}

// Upper-cases the declaration and keeps its leading run of letters and digits. So "TEXT(80)" reads
// as TEXT, and "INTEGER PRIMARY KEY AUTOINCREMENT" reads as INTEGER, giving dbLong. An empty or
// other first word gives dbUnknown.
DaoType DaoTypeOfDeclaration(const QByteArray& declaration)
{
    QByteArray first = declaration.trimmed().toUpper();
    qsizetype end = 0;
    while (end < first.size()
        && ((first[end] >= 'A' && first[end] <= 'Z') || (first[end] >= '0' && first[end] <= '9')))
        ++end;
    first.truncate(end);
    if (first == "YESNO" || first == "BIT" || first == "BOOLEAN")
        return dbBoolean;
    if (first == "BYTE")
        return dbByte;
    if (first == "SHORT")
        return dbInteger;
    if (first == "LONG" || first == "INTEGER" || first == "COUNTER")
        return dbLong;
    if (first == "CURRENCY")
        return dbCurrency;
    if (first == "SINGLE")
        return dbSingle;
    if (first == "DOUBLE" || first == "REAL")
        return dbDouble;
    if (first == "DATETIME")
        return dbDate;
    if (first == "TEXT" || first == "VARCHAR")
        return dbText;
    if (first == "LONGBINARY" || first == "BLOB")
        return dbLongBinary;
    if (first == "MEMO")
        return dbMemo;
    return dbUnknown;
}

// Copies the text in one pass, in three kinds of step: a quoted span copied whole, a word copied
// or replaced, and any other byte copied. GbkScan steps over two-byte characters, so a trail byte
// equal to a quote or bracket closes nothing. For example, "where Done = Yes and s = 'no'" becomes
// "where Done = 1 and s = 'no'".
QByteArray ReplaceJetBooleans(const QByteArray& sql)
{
    const GbkScan scan(sql);
    QByteArray out;
    out.reserve(sql.size());
    char lastSignificant = 0;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : char(c);
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == close) {
                    if (c == '\'' && j + 1 < n && sql[j + 1] == '\'') {
                        j += 2; // '' inside a string
                        continue;
                    }
                    break;
                }
                j += scan.charLength(j);
            }
            // A span left open runs to the end of the text and is copied as it stands.
            const qsizetype end = j < n ? j + 1 : n;
            out.append(sql.constData() + i, end - i);
            // The closer stands for the whole span, so a dot after a quoted name still counts: in
            // "[t].yes" the yes is kept.
            lastSignificant = close;
            i = end;
            continue;
        }
        // A byte that is the second half of a GBK character never starts a word; it falls through
        // to the single-byte copy below.
        if (IsWordByte(c) && scan.isCharStart(i)) {
            qsizetype j = i;
            while (j < n && IsWordByte(static_cast<unsigned char>(sql[j])))
                j += scan.charLength(j);
            const QByteArray word = sql.mid(i, j - i);
            const bool afterDot = lastSignificant == '.';
            const QByteArray lower = word.toLower();
            if (!afterDot && (lower == "yes" || lower == "true"))
                out += '1';
            else if (!afterDot && (lower == "no" || lower == "false"))
                out += '0';
            else
                out += word;
            // Any word sets a non-dot mark: in "t.a yes" only a is after the dot, so yes becomes
            // 1.
            lastSignificant = 'a';
            i = j;
            continue;
        }
        out += char(c);
        // Blanks leave the mark alone, so in "t . yes" the yes still counts as after a dot.
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            lastSignificant = char(c);
        ++i;
    }
    return out;
}

QByteArray TranslatePlainJetSql(const QByteArray& jetSql)
{
    JetStatement statement = TranslateJetSql(jetSql);
    if (statement.kind != JetStatement::Plain)
        throw BookDbError(BookDbError::Sql, "not a query: a column change runs only through execute()");
    return std::move(statement.sql);
}

JetStatement TranslateJetSql(const QByteArray& jetSql)
{
    const QString sql = L1(jetSql);
    JetStatement out;

    // Groups are 1 table, 2 column, 3 type, 4 size and 5 the rest. The rest is lazy, so a trailing
    // semicolon and blanks stay outside it and are dropped.
    static const QRegularExpression addColumn(QStringLiteral(R"(^\s*alter\s+table\s+)") + kName
            + QStringLiteral(R"(\s+add\s+(?:column\s+)?)") + kName
            + QStringLiteral(R"(\s+([A-Za-z]+)(?:\s*\(\s*(\d+)\s*\))?(.*?)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // This pattern has no group for a rest. A column change with anything after its type, such as
    // not null, fails here and is tried against the later patterns.
    static const QRegularExpression alterColumn(QStringLiteral(R"(^\s*alter\s+table\s+)") + kName
            + QStringLiteral(R"(\s+alter\s+(?:column\s+)?)") + kName
            + QStringLiteral(R"(\s+([A-Za-z]+)(?:\s*\(\s*(\d+)\s*\))?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression createTable(
        QStringLiteral(R"(^\s*create\s+table\s+)") + kName + QStringLiteral(R"(\s*\((.*)\)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression createIndex(QStringLiteral(R"(^\s*create\s+(unique\s+)?index\s+)") + kName
            + QStringLiteral(R"(\s+on\s+)") + kName
            + QStringLiteral(R"(\s*(\([^)]*\))(?:\s+with\s+[A-Za-z ]+)?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression dropIndex(QStringLiteral(R"(^\s*drop\s+index\s+)") + kName
            + QStringLiteral(R"(\s+on\s+)") + kName + QStringLiteral(R"(\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);

    QRegularExpressionMatch m = addColumn.match(sql);
    if (m.hasMatch()) {
        const QByteArray type = B(m.captured(3));
        QByteArray declaration = JetTypeDeclaration(type, m.captured(4).toInt());
        if (declaration.isEmpty())
            UnknownType(type);
        // A counter is a primary key, which SQLite's ADD COLUMN cannot add, so it is refused with
        // its own message.
        if (declaration.contains("AUTOINCREMENT"))
            throw BookDbError(BookDbError::Sql, "a counter column cannot be added to an existing table");
        QByteArray text = "ALTER TABLE " + QuoteSqlName(Unquote(m.captured(1))) + " ADD COLUMN "
            + QuoteSqlName(Unquote(m.captured(2))) + ' ' + declaration;
        const QByteArray tail = ReplaceJetBooleans(B(m.captured(5).trimmed()));
        if (!tail.isEmpty())
            text += ' ' + tail;
        out.sql = text;
        return out;
    }
    m = alterColumn.match(sql);
    if (m.hasMatch()) {
        const QByteArray type = B(m.captured(3));
        const QByteArray declaration = JetTypeDeclaration(type, m.captured(4).toInt());
        if (declaration.isEmpty() || declaration.contains("AUTOINCREMENT"))
            UnknownType(type);
        out.kind = JetStatement::AlterColumn;
        out.table = Unquote(m.captured(1));
        out.column = Unquote(m.captured(2));
        out.declaration = declaration;
        return out;
    }
    m = createTable.match(sql);
    if (m.hasMatch()) {
        QByteArray text = "CREATE TABLE " + QuoteSqlName(Unquote(m.captured(1))) + " (";
        const QList<QString> columns = SplitTopLevel(m.captured(2));
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (i)
                text += ", ";
            text += TranslateColumnDefinition(columns[i]);
        }
        out.sql = text + ')';
        return out;
    }
    m = createIndex.match(sql);
    if (m.hasMatch()) {
        // "create unique index book_id on pages (book_id) with primary" becomes CREATE UNIQUE
        // INDEX "pages_book_id" ON "pages" (book_id): the column list is copied as written, and
        // the with clause is dropped.
        const QByteArray table = Unquote(m.captured(3));
        out.sql = "CREATE " + QByteArray(m.captured(1).isEmpty() ? "" : "UNIQUE ") + "INDEX "
            + QuoteSqlName(TableIndexName(table, Unquote(m.captured(2)))) + " ON " + QuoteSqlName(table) + ' '
            + B(m.captured(4));
        return out;
    }
    m = dropIndex.match(sql);
    // Jet names the index before the table, so the groups swap: "drop index book_id on pages"
    // drops "pages_book_id".
    if (m.hasMatch()) {
        out.sql
            = "DROP INDEX " + QuoteSqlName(TableIndexName(Unquote(m.captured(2)), Unquote(m.captured(1))));
        return out;
    }
    out.sql = ReplaceJetBooleans(jetSql);
    return out;
}
