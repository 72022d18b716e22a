#include "inifile.h"

#include "gbkscan.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

// Index of the first single-byte occurrence of c (not a trail byte of a double-byte
// character: GBK trails include 0x5D "]"), or -1.
qsizetype FindSingleByte(QByteArrayView text, char c, qsizetype from = 0)
{
    const char* p = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (GbkScan::isLeadValue(static_cast<unsigned char>(p[i]))) {
            ++i;
            continue;
        }
        if (i >= from && p[i] == c)
            return i;
    }
    return -1;
}

// Line breaks and NULs in a written text would start a new line of the file when read back.
AnsiString OneLine(const AnsiString& text)
{
    AnsiString out = text;
    for (char& c : out) {
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    }
    return out;
}

AnsiString CleanKey(const AnsiString& key)
{
    AnsiString out = OneLine(key);
    const qsizetype eq = FindSingleByte(out, '=');
    if (eq >= 0)
        out.truncate(eq);
    return out.trimmed();
}

AnsiString CleanSectionName(const AnsiString& name)
{
    AnsiString out = OneLine(name);
    const qsizetype close = FindSingleByte(out, ']');
    if (close >= 0)
        out.truncate(close);
    return out.trimmed();
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A text of the object as a caller may keep it: the parts read from a file point into its bytes.
AnsiString Owned(const AnsiString& text)
{
    return AnsiString(text.constData(), text.size());
}

// The form under which the indexes hold a section or key name: matching is case-blind for
// single-byte letters only, as AnsiSameText compares.
AnsiString Folded(const AnsiString& name)
{
    return AnsiLowerCase(name);
}

} // namespace

IniFile::IniFile(const QString& fileName)
{
    load(fileName);
    m_fileName = fileName;
}

bool IniFile::readBytes(const QString& fileName, QByteArray& bytes, qsizetype maxSize)
{
    bytes.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxSize)
        return false;
    // The file at the size it has, then whatever it grew by meanwhile, up to one byte past the
    // limit: a buffer of the limit's size would be taken for every read of a small file.
    bytes = file.read(file.size() + 1);
    while (bytes.size() <= maxSize && !file.atEnd() && file.error() == QFileDevice::NoError) {
        const QByteArray more = file.read(std::min<qint64>(64 * 1024, maxSize + 1 - bytes.size()));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (bytes.size() > maxSize || file.error() != QFileDevice::NoError) {
        bytes.clear();
        return false;
    }
    return true;
}

bool IniFile::load(const QString& fileName, qsizetype maxSize)
{
    clear();
    m_fileName = fileName;
    QByteArray bytes;
    if (!readBytes(fileName, bytes, maxSize))
        return false;
    loadFromBytes(bytes);
    return true;
}

void IniFile::loadFromBytes(const QByteArray& input)
{
    clear();
    m_loaded = true;
    QByteArray bytes = input;
    // A file saved by a UTF-8 editor with a byte-order mark: its texts become GBK like the rest.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bool ok = false;
        const AnsiString converted = Utf8ToAnsi(bytes.mid(3), &ok);
        bytes = ok ? converted : bytes.mid(3);
    }

    // The names, keys and values read stay in the file's own bytes, kept with the object: a file
    // of many short lines would otherwise be mostly the cost of their copies. What leaves the
    // object is copied (Owned).
    m_source = bytes;
    const auto kept = [](QByteArrayView part) { return AnsiString::fromRawData(part.data(), part.size()); };
    Section* current = nullptr;
    const QByteArrayView all(m_source);
    m_sectionIndex.reserve(qsizetype(all.count(QByteArrayView("\n["))) + 1);
    const qsizetype n = all.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && all[end] != '\r' && all[end] != '\n')
            ++end;
        const QByteArrayView raw = all.sliced(start, end - start);
        if (end < n && all[end] == '\r' && end + 1 < n && all[end + 1] == '\n')
            start = end + 2;
        else
            start = end + 1;

        const QByteArrayView line = raw.trimmed();
        if (line.startsWith('[')) {
            const qsizetype close = FindSingleByte(line, ']', 1);
            const AnsiString name = kept(line.sliced(1, (close < 0 ? line.size() : close) - 1).trimmed());
            const AnsiString folded = Folded(name);
            // Duplicate sections merge into the first: readers only ever see the first anyway.
            const auto found = m_sectionIndex.constFind(folded);
            current = found != m_sectionIndex.cend() ? &m_sections[*found] : &addSection(name, folded);
            continue;
        }
        if (!current) {
            m_sections.push_back(Section { {}, true, {}, {} });
            current = &m_sections.back();
        }
        const qsizetype eq = line.indexOf('='); // '=' is never a GBK trail byte
        const QByteArrayView keyPart = eq > 0 ? line.first(eq).trimmed() : QByteArrayView();
        if (current->isPreamble || line.startsWith(';') || keyPart.isEmpty()) {
            current->insert(current->lines.size(), Line { false, {}, kept(raw) });
            continue;
        }
        const AnsiString key = kept(keyPart);
        // Only the first of a key is ever read; a later one would be saved again beside it.
        if (current->find(key) >= 0)
            continue;
        current->insert(current->lines.size(), Line { true, key, kept(line.sliced(eq + 1).trimmed()) });
    }
}

QByteArray IniFile::toBytes() const
{
    QByteArray out;
    for (const Section& section : m_sections) {
        if (!section.isPreamble)
            out += '[' + section.name + ']' + kLineEnd;
        for (const Line& line : section.lines) {
            if (line.isEntry)
                out += line.key + '=' + line.value + kLineEnd;
            else
                out += line.value + kLineEnd;
        }
    }
    return out;
}

bool IniFile::save(const QString& fileName) const
{
    return saveBytes(fileName, toBytes());
}

bool IniFile::saveBytes(const QString& fileName, const QByteArray& bytes)
{
    if (fileName.isEmpty())
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

qsizetype IniFile::Section::find(const AnsiString& key) const
{
    if (lines.size() >= kIndexedLines) {
        const auto found = index.constFind(Folded(key));
        return found == index.cend() ? -1 : qsizetype(*found);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].isEntry && AnsiSameText(lines[i].key, key))
            return qsizetype(i);
    }
    return -1;
}

void IniFile::Section::insert(size_t at, Line line)
{
    lines.insert(lines.begin() + std::ptrdiff_t(at), std::move(line));
    if (lines.size() == kIndexedLines) {
        reindex();
        return;
    }
    if (lines.size() < kIndexedLines)
        return;
    if (at + 1 < lines.size()) {
        for (auto it = index.begin(); it != index.end(); ++it) {
            if (*it >= at)
                ++*it;
        }
    }
    if (lines[at].isEntry)
        index.insert(Folded(lines[at].key), at);
}

void IniFile::Section::reindex()
{
    index.clear();
    if (lines.size() < kIndexedLines)
        return;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].isEntry)
            index.insert(Folded(lines[i].key), i);
    }
}

const IniFile::Section* IniFile::findSection(const AnsiString& name) const
{
    const auto found = m_sectionIndex.constFind(Folded(name));
    return found == m_sectionIndex.cend() ? nullptr : &m_sections[*found];
}

IniFile::Section* IniFile::findSection(const AnsiString& name)
{
    return const_cast<Section*>(static_cast<const IniFile*>(this)->findSection(name));
}

IniFile::Section& IniFile::addSection(const AnsiString& name, const AnsiString& folded)
{
    m_sections.push_back(Section { name, false, {}, {} });
    m_sectionIndex.insert(folded, m_sections.size() - 1);
    return m_sections.back();
}

void IniFile::reindexSections()
{
    m_sectionIndex.clear();
    for (size_t i = 0; i < m_sections.size(); ++i) {
        if (!m_sections[i].isPreamble)
            m_sectionIndex.insert(Folded(m_sections[i].name), i);
    }
}

const IniFile::Line* IniFile::findEntry(const AnsiString& section, const AnsiString& key) const
{
    const Section* found = findSection(section);
    if (!found)
        return nullptr;
    const qsizetype line = found->find(key);
    return line < 0 ? nullptr : &found->lines[size_t(line)];
}

bool IniFile::sectionExists(const AnsiString& section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const AnsiString& section, const AnsiString& key) const
{
    return findEntry(section, key) != nullptr;
}

QList<AnsiString> IniFile::sections() const
{
    QList<AnsiString> names;
    for (const Section& section : m_sections) {
        if (!section.isPreamble)
            names.append(Owned(section.name));
    }
    return names;
}

QList<AnsiString> IniFile::keys(const AnsiString& section) const
{
    QList<AnsiString> names;
    if (const Section* found = findSection(section)) {
        for (const Line& line : found->lines) {
            if (line.isEntry)
                names.append(Owned(line.key));
        }
    }
    return names;
}

AnsiString IniFile::readString(
    const AnsiString& section, const AnsiString& key, const AnsiString& defaultValue) const
{
    const Line* entry = findEntry(section, key);
    return entry ? Owned(entry->value) : defaultValue;
}

qint32 IniFile::readInteger(const AnsiString& section, const AnsiString& key, qint32 defaultValue) const
{
    const Line* entry = findEntry(section, key);
    qint32 value = 0;
    return entry && parseInteger(entry->value, value) ? value : defaultValue;
}

bool IniFile::readBool(const AnsiString& section, const AnsiString& key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

quint8 IniFile::readByte(const AnsiString& section, const AnsiString& key, quint8 defaultValue) const
{
    return quint8(quint32(readInteger(section, key, defaultValue)) & 0xFFu);
}

QTime IniFile::readTime(const AnsiString& section, const AnsiString& key, const QTime& defaultValue) const
{
    const Line* entry = findEntry(section, key);
    QTime value;
    return entry && parseTime(entry->value, value) ? value : defaultValue;
}

void IniFile::writeString(const AnsiString& section, const AnsiString& key, const AnsiString& value)
{
    const AnsiString cleanKey = CleanKey(key);
    const AnsiString cleanSection = CleanSectionName(section);
    if (cleanKey.isEmpty() || cleanKey.startsWith(';') || cleanKey.startsWith('['))
        return;
    // Blanks around a value are lost on reading anyway; line breaks would forge lines.
    const AnsiString cleanValue = OneLine(value).trimmed();
    Section* target = findSection(cleanSection);
    if (!target) {
        if (!m_sections.empty()) {
            std::vector<Line>& last = m_sections.back().lines;
            if (!last.empty() && !(last.back().isEntry == false && last.back().value.trimmed().isEmpty()))
                m_sections.back().insert(last.size(), Line { false, {}, {} });
        }
        target = &addSection(cleanSection, Folded(cleanSection));
    }
    if (const qsizetype line = target->find(cleanKey); line >= 0) {
        target->lines[size_t(line)].value = cleanValue;
        return;
    }
    // New keys go after the section's last entry, so blank separator lines stay at its end.
    auto insertAt = target->lines.end();
    while (insertAt != target->lines.begin()) {
        const Line& previous = *(insertAt - 1);
        if (previous.isEntry || !previous.value.trimmed().isEmpty())
            break;
        --insertAt;
    }
    target->insert(size_t(insertAt - target->lines.begin()), Line { true, cleanKey, cleanValue });
}

void IniFile::writeInteger(const AnsiString& section, const AnsiString& key, qint32 value)
{
    writeString(section, key, QByteArray::number(value));
}

void IniFile::writeBool(const AnsiString& section, const AnsiString& key, bool value)
{
    writeString(section, key, value ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
}

void IniFile::writeTime(const AnsiString& section, const AnsiString& key, const QTime& value)
{
    writeString(section, key, formatTime(value));
}

void IniFile::eraseSection(const AnsiString& section)
{
    const auto found = m_sectionIndex.constFind(Folded(section));
    if (found == m_sectionIndex.cend())
        return;
    m_sections.erase(m_sections.begin() + std::ptrdiff_t(*found));
    reindexSections();
}

void IniFile::deleteKey(const AnsiString& section, const AnsiString& key)
{
    Section* found = findSection(section);
    if (!found)
        return;
    auto& lines = found->lines;
    for (auto it = lines.begin(); it != lines.end();) {
        if (it->isEntry && AnsiSameText(it->key, key))
            it = lines.erase(it);
        else
            ++it;
    }
    found->reindex();
}

void IniFile::clear()
{
    m_sections.clear();
    m_sectionIndex.clear();
    m_source.clear();
    m_loaded = false;
}

bool IniFile::parseInteger(const AnsiString& input, qint32& value)
{
    const AnsiString text = input.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= text.size())
        return false;
    quint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return false;
        magnitude = magnitude * (hex ? 16 : 10) + quint64(digit);
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    if (hex) {
        // Hexadecimal spans the 32 bits: $FFFFFFFF is -1.
        const qint32 bits = qint32(quint32(magnitude));
        value = negative ? qint32(0u - quint32(bits)) : bits;
        return true;
    }
    if (negative) {
        if (magnitude > quint64(std::numeric_limits<qint32>::max()) + 1)
            return false;
        value = qint32(-qint64(magnitude));
        return true;
    }
    if (magnitude > quint64(std::numeric_limits<qint32>::max()))
        return false;
    value = qint32(magnitude);
    return true;
}

bool IniFile::parseTime(const AnsiString& input, QTime& value)
{
    const QList<QByteArray> parts = input.trimmed().split(':');
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int fields[3] = { 0, 0, 0 };
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const QByteArray& part = parts[k];
        if (part.isEmpty() || part.size() > 2)
            return false;
        for (char c : part) {
            if (c < '0' || c > '9')
                return false;
        }
        fields[k] = part.toInt();
    }
    const QTime time(fields[0], fields[1], fields[2]);
    if (!time.isValid())
        return false;
    value = time;
    return true;
}

AnsiString IniFile::formatTime(const QTime& value)
{
    const QTime time = value.isValid() ? value : QTime(0, 0);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", time.hour(), time.minute(), time.second());
    return AnsiString(buffer);
}
