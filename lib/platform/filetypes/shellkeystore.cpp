/*
 * Keeps key paths and their values in a map indexed by folded key, and reads and writes them as
 * one UTF-8 text file. The file holds a header line, then one line per entry: the escaped key,
 * followed by a tab and the escaped value only when the entry has a value. Every lookup and change
 * folds its key first, so spellings that differ in ASCII case or in extra backslashes reach the
 * same entry. Each entry still keeps the spelling it was first set with. Keys above a set key need
 * no entry of their own, because Contains and RemoveTree match them as prefixes ending in a
 * backslash. Load replaces the whole map, and Save writes the whole map.
 */
#include "shellkeystore.h"

#include "safereplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Load compares only the trimmed first line with this text, and rejects any file whose first line
// differs.
constexpr char kHeader[] = "Tavio shell keys 1";
// A store is a few dozen lines; anything far larger is not ours.
constexpr qint64 kMaxStoreBytes = 4 * 1024 * 1024;

// Dropping empty parts collapses runs of backslashes and strips them at both ends, so "\a\\b\"
// becomes "a\b".
QString CleanKey(const QString& key)
{
    const QStringList parts = key.split(u'\\', Qt::SkipEmptyParts);
    return parts.join(u'\\');
}

// Escaping backslash, tab, CR and LF keeps each entry on one line and keeps the first tab as the
// key/value separator. For example, "a<TAB>b" is written as "a\tb".
QString EscapeField(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Reverses EscapeField. A backslash at the very end is kept as it is, and an unknown escape such
// as "\x" yields just "x".
QString UnescapeField(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[++i];
        out += next == u't' ? QChar(u'\t') : next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
    }
    return out;
}

} // namespace

ShellKeyStore::ShellKeyStore(QString fileName)
    : m_fileName(std::move(fileName))
{
}

// Only A–Z are lowered, so the result does not depend on the locale and non-ASCII parts such as
// "查看" must match exactly.
QString ShellKeyStore::FoldKey(const QString& key)
{
    QString folded = CleanKey(key);
    for (QChar& c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return folded;
}

bool ShellKeyStore::Load()
{
    // The map is cleared before any check, so a refused or unreadable file leaves the store empty.
    m_entries.clear();
    QFile file(m_fileName);
    if (!file.exists())
        return true;
    if (file.size() > kMaxStoreBytes || !file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    const QStringList lines = text.split(u'\n');
    if (lines.isEmpty() || lines.first().trimmed() != QLatin1String(kHeader))
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringView line = QStringView(lines[i]);
        if (line.isEmpty())
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0) {
            // A line without a tab is a key with no value of its own. It is set, then marked
            // valueless, so Save writes it back without a tab.
            SetValue(UnescapeField(line), QString());
            m_entries[FoldKey(UnescapeField(line))].hasValue = false;
            continue;
        }
        SetValue(UnescapeField(line.left(tab)), UnescapeField(line.mid(tab + 1)));
    }
    return true;
}

bool ShellKeyStore::Save() const
{
    const QFileInfo info(m_fileName);
    // The folder is created first, so saving to a path whose parent folder is missing still
    // succeeds.
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QString text = QLatin1String(kHeader) + u'\n';
    // The map iterates in folded-key order, so the file is written sorted by folded key, not in
    // insertion order.
    for (const Entry& entry : m_entries) {
        text += EscapeField(entry.key);
        if (entry.hasValue)
            text += u'\t' + EscapeField(entry.value);
        text += u'\n';
    }
    const QByteArray bytes = text.toUtf8();
    // Succeeds only when the helper reports that the new contents were placed.
    return ReplaceFileContents(m_fileName, bytes) == PlaceResult::Placed;
}

bool ShellKeyStore::Contains(const QString& key) const
{
    const QString folded = FoldKey(key);
    if (folded.isEmpty())
        return false;
    // The trailing backslash limits matches to whole parts: "a\b" finds "a\b\c" but not "a\bc".
    const QString below = folded + u'\\';
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it.key() == folded || it.key().startsWith(below))
            return true;
    }
    return false;
}

QString ShellKeyStore::Value(const QString& key) const
{
    const auto it = m_entries.constFind(FoldKey(key));
    // A key that exists only as a parent of another has no entry, so it also yields an empty
    // string.
    return it == m_entries.constEnd() ? QString() : it->value;
}

void ShellKeyStore::SetValue(const QString& key, const QString& value)
{
    const QString folded = FoldKey(key);
    // A key made only of backslashes folds to nothing and is ignored.
    if (folded.isEmpty())
        return;
    Entry& entry = m_entries[folded];
    // Only a new entry takes this spelling; setting "TAVIO FILE" later changes the value but keeps
    // "Tavio file".
    if (entry.key.isEmpty())
        entry.key = CleanKey(key);
    entry.value = value;
    entry.hasValue = true;
}

bool ShellKeyStore::RemoveTree(const QString& key)
{
    if (!Contains(key))
        return false;
    const QString folded = FoldKey(key);
    const QString below = folded + u'\\';
    // The whole map is walked because blank and other characters sort before the backslash, so
    // children need not follow their parent directly. The iterator returned by erase continues the
    // walk.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it.key() == folded || it.key().startsWith(below))
            it = m_entries.erase(it);
        else
            ++it;
    }
    return true;
}

QStringList ShellKeyStore::TopLevelKeys() const
{
    QStringList keys;
    QStringList seen;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        // Duplicates are detected by folded first part, while the stored spelling of the first
        // entry met in folded order is what gets returned.
        const QString folded = it.key().section(u'\\', 0, 0);
        if (seen.contains(folded))
            continue;
        seen << folded;
        keys << it->key.section(u'\\', 0, 0);
    }
    return keys;
}
