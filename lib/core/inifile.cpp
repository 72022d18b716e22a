/*
 * Reads, edits and writes INI text in GBK, keeping the loaded bytes and pointing into them instead
 * of copying each name and value. Loading splits the text into sections that hold only offsets
 * into those bytes. A section becomes a parsed line list (Lines) only when it is large, repeated
 * or written to; reads of an unparsed section rescan its raw lines. Sections are found case-blind
 * through an open-addressed table of section numbers plus one, and large line lists through a hash
 * index of their keys. Saving rebuilds the text section by section with CR LF line ends and drops
 * repeated keys.
 */
#include "inifile.h"

#include "gbkscan.h"
#include "safereplace.h"

#include <QFile>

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
    // The walk starts at 0 even when from is later, so lead and trail bytes pair up as from the
    // text's start; only the match must lie at or after from. Example: in the bytes 81 5D 5D,
    // searching for ']' skips index 1 as a trail and returns 2.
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
    // Each byte is replaced by one blank, so the length stays the same: "a\r\nb" becomes "a  b".
    for (char& c : out) {
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    }
    return out;
}

AnsiString CleanKey(const AnsiString& key)
{
    AnsiString out = OneLine(key);
    // On reading, everything after the first '=' is the value, so the key is cut there: "a = b" is
    // written as the key "a".
    const qsizetype eq = FindSingleByte(out, '=');
    if (eq >= 0)
        out.truncate(eq);
    return out.trimmed();
}

AnsiString CleanSectionName(const AnsiString& name)
{
    AnsiString out = OneLine(name);
    // A read header's name ends at its first single-byte ']', so the name is cut there: "x]y"
    // becomes "x".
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
    // The result is a deep copy, so it outlives clear, a later load or the object itself.
    return AnsiString(text.constData(), text.size());
}

// A part of the loaded bytes as the object keeps it, without a copy.
AnsiString Kept(QByteArrayView part)
{
    // No copy is made: the text is valid only while the bytes part points into stay in place
    // unchanged.
    return AnsiString::fromRawData(part.data(), part.size());
}

// One line of the file: a raw line (comment, blank, junk: value is the whole line) or an entry.
struct ReadLine
{
    bool isEntry = false;
    QByteArrayView raw;
    QByteArrayView key;
    QByteArrayView value;
};

// The line as the readers take it; the preamble (keys before any section) holds raw lines only.
ReadLine ParseLine(QByteArrayView raw, bool preamble)
{
    // The trimmed line is used only for the tests; a non-entry keeps raw, so comments and junk are
    // saved with their own blanks.
    const QByteArrayView line = raw.trimmed();
    const qsizetype eq = line.indexOf('='); // '=' is never a GBK trail byte
    // A line starting with '=' after trimming, such as "  = x", has no key and stays raw.
    const QByteArrayView key = eq > 0 ? line.first(eq).trimmed() : QByteArrayView();
    if (preamble || line.startsWith(';') || key.isEmpty())
        return { false, raw, {}, {} };
    return { true, raw, key, line.sliced(eq + 1).trimmed() };
}

// Calls take(start, raw) for every line of text, start being where it begins; a line ends at CR
// LF, CR or LF. take returns false to stop.
template <typename Take> void ForEachRawLine(QByteArrayView text, Take take)
{
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n')
            ++end;
        const QByteArrayView raw = text.sliced(start, end - start);
        const qsizetype lineStart = start;
        // A CR LF pair is one break, and a lone CR or LF is one too: "a\r\n\nb" gives "a", "" and
        // "b". A final break yields no empty last line. take gets the line's start and the start
        // of the next line, which lies past the break.
        start = end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n' ? end + 2 : end + 1;
        if (!take(lineStart, start, raw))
            return;
    }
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
    // A file already larger than maxSize is rejected before any of it is read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxSize)
        return false;
    // The file at the size it has, then whatever it grew by meanwhile, up to one byte past the
    // limit: a buffer of the limit's size would be taken for every read of a small file.
    bytes = file.read(file.size() + 1);
    // With maxSize 65536, a 1000-byte file is read whole by the first call. If it grew to 70000
    // bytes meanwhile, the reads stop once 65537 bytes are held, and the read fails.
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
    // clear runs first: after a failed load the object is empty, m_loaded is false and m_fileName
    // holds the new name.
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
        // When the text after the mark does not convert, it is kept unconverted.
        bytes = ok ? converted : bytes.mid(3);
    }

    // The names, keys and values read stay in the file's own bytes, kept with the object: a file
    // of many short lines would otherwise be mostly the cost of their copies. What leaves the
    // object is copied (Owned). Places in it are 32-bit: what lies beyond 4 GiB is not read.
    m_source = bytes.size() > qsizetype(std::numeric_limits<quint32>::max()) ? bytes.first(0) : bytes;
    const QByteArrayView all(m_source);
    // Headers are estimated from "[" right after an LF, plus one for a header at the very start. A
    // low estimate only makes indexSection grow the table.
    const size_t headers = size_t(all.count(QByteArrayView("\n["))) + 1;
    m_sections.reserve(headers + 1);
    size_t slotCount = 16;
    // The slot count is a power of two, at least 16 and at least twice the headers, so the table
    // stays at most half full: 20 headers give 64 slots.
    while (slotCount < 2 * headers)
        slotCount *= 2;
    m_sectionSlots.assign(slotCount, 0);
    // Sections are named by their number: adding one may move them all.
    size_t current = 0;
    bool inSection = false;
    bool merging = false; // current appeared before: the lines that follow are parsed into it
    size_t bodyLines = 0;
    // Closes the body of the section being read when a header or the text's end is met. A repeated
    // section is skipped: its lines already went into the first one's parsed lines.
    const auto endBody = [&](qsizetype end) {
        if (!inSection || merging)
            return;
        Section& section = m_sections[current];
        section.bodyEnd = quint32(end);
        // A body of kIndexedLines or more lines is parsed now, so its reads use the Lines index
        // instead of rescanning raw text, and forEachKeptLine's one-by-one duplicate check only
        // meets smaller bodies.
        if (bodyLines >= Lines::kIndexedLines)
            parse(section);
    };
    ForEachRawLine(all, [&](qsizetype lineStart, qsizetype next, QByteArrayView raw) {
        const QByteArrayView line = raw.trimmed();
        if (line.startsWith('[')) {
            endBody(lineStart);
            // The ']' is found as a single byte from index 1. Text after it is ignored, and
            // without one the name runs to the line's end: "[ Main ] x" names "Main".
            const qsizetype close = FindSingleByte(line, ']', 1);
            const QByteArrayView name = line.sliced(1, (close < 0 ? line.size() : close) - 1).trimmed();
            // Duplicate sections merge into the first: readers only ever see the first anyway.
            size_t freeSlot = kNoSlot;
            // On a miss, freeSlot receives the empty slot where probing ended, so indexSection can
            // store the new section there without probing again.
            const qsizetype found = findSectionNumber(Kept(name), &freeSlot);
            merging = found >= 0;
            if (merging) {
                current = size_t(found);
                // The first section is parsed before the repeat's lines are appended, so they
                // follow its own lines. On saving, the repeated header is gone, and keys the first
                // section already has are dropped.
                parse(m_sections[current]);
            } else {
                Section section;
                section.nameBegin = quint32(name.data() - all.data());
                section.nameSize = quint32(name.size());
                // The body starts after the header line's break; endBody sets its real end.
                section.bodyBegin = quint32(next);
                section.bodyEnd = quint32(next);
                m_sections.push_back(std::move(section));
                current = m_sections.size() - 1;
                indexSection(current, freeSlot);
            }
            inSection = true;
            bodyLines = 0;
            return true;
        }
        // Lines before any header, blank ones included, form the preamble. It is never indexed by
        // name, so readers never find it, but it is written back as raw lines.
        if (!inSection) {
            Section preamble;
            preamble.isPreamble = true;
            preamble.bodyBegin = quint32(lineStart);
            m_sections.push_back(std::move(preamble));
            current = m_sections.size() - 1;
            inSection = true;
            merging = false;
            bodyLines = 0;
        }
        if (merging) {
            const ReadLine read = ParseLine(raw, false);
            // A repeated section's lines have no byte range of their own, so they are parsed as
            // they come and not counted in bodyLines.
            m_sections[current].parsed->append(read.isEntry, read.raw, read.key, read.value);
        } else {
            ++bodyLines;
        }
        return true;
    });
    // Closes the last section at the text's end.
    endBody(all.size());
}

QByteArray IniFile::toBytes() const
{
    QByteArray out;
    out.reserve(m_source.size() + 1024);
    for (const Section& section : m_sections) {
        if (!section.isPreamble)
            out.append('[').append(nameOf(section)).append(']').append(kLineEnd);
        forEachKeptLine(section, [&out](bool isEntry, QByteArrayView key, QByteArrayView value) {
            if (isEntry)
                out.append(key).append('=');
            out.append(value).append(kLineEnd);
        });
    }
    return out;
}

bool IniFile::save(const QString& fileName) const
{
    return saveBytes(fileName, toBytes());
}

bool IniFile::saveBytes(const QString& fileName, const QByteArray& bytes)
{
    // An empty name fails without touching any file; success requires ReplaceFileContents to
    // report Placed.
    if (fileName.isEmpty())
        return false;
    return ReplaceFileContents(fileName, bytes) == PlaceResult::Placed;
}

bool IniFile::BlindName::same(const BlindName& a, const BlindName& b)
{
    return AnsiSameText(a.text, b.text);
}

size_t IniFile::BlindName::hash(QByteArrayView name, size_t seed) noexcept
{
    // Every capital is folded, a trail byte's too: names that AnsiSameText holds the same hash
    // the same.
    size_t h = seed ^ size_t(0xcbf29ce484222325ull);
    // Each folded byte is XORed in and the result multiplied by a fixed odd constant, so byte
    // order matters; seed changes only the starting value.
    for (const char c : name) {
        h ^= static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        h *= size_t(0x100000001b3ull);
    }
    return h;
}

IniFile::Section& IniFile::Section::operator=(const Section& other)
{
    if (this != &other) {
        nameBegin = other.nameBegin;
        nameSize = other.nameSize;
        bodyBegin = other.bodyBegin;
        bodyEnd = other.bodyEnd;
        isPreamble = other.isPreamble;
        // The parsed lines are copied, not shared, so editing one section's copy leaves the other
        // unchanged.
        parsed = other.parsed ? std::make_unique<Lines>(*other.parsed) : nullptr;
    }
    return *this;
}

void IniFile::Lines::append(bool isEntry, QByteArrayView raw, QByteArrayView key, QByteArrayView value)
{
    if (!isEntry) {
        // A non-entry has no key and keeps its whole untrimmed line in value, which toBytes writes
        // alone.
        insert(lines.size(), Line { false, {}, Kept(raw) });
        return;
    }
    // After "Size=1", a later "size=2" is dropped, because find is case-blind.
    const AnsiString name = Kept(key);
    // Only the first of a key is ever read; a later one would be saved again beside it.
    if (find(name) >= 0)
        return;
    insert(lines.size(), Line { true, name, Kept(value) });
}

qsizetype IniFile::Lines::find(const AnsiString& key) const
{
    // Below kIndexedLines the index is empty and the lines are searched in order; from
    // kIndexedLines on, the index holds the position of every entry.
    if (lines.size() >= kIndexedLines) {
        const auto found = index.constFind(BlindName { key });
        return found == index.cend() ? -1 : qsizetype(*found);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].isEntry && AnsiSameText(lines[i].key, key))
            return qsizetype(i);
    }
    return -1;
}

void IniFile::Lines::insert(size_t at, Line line)
{
    lines.insert(lines.begin() + std::ptrdiff_t(at), std::move(line));
    // Reaching kIndexedLines builds the whole index at once. Below that size no index is kept, and
    // above it the index is updated in place.
    if (lines.size() == kIndexedLines) {
        reindex();
        return;
    }
    if (lines.size() < kIndexedLines)
        return;
    // Inserting before the end moves every later line down one, so indexed positions at or after
    // at are raised: inserting at 3 turns a key at 3 into 4. Appending needs no shift.
    if (at + 1 < lines.size()) {
        for (auto it = index.begin(); it != index.end(); ++it) {
            if (*it >= at)
                ++*it;
        }
    }
    // The new line is indexed after the shift, so its own position is not raised.
    if (lines[at].isEntry)
        index.insert(BlindName { lines[at].key }, at);
}

void IniFile::Lines::reindex()
{
    index.clear();
    // When deletions leave fewer than kIndexedLines lines, the index stays empty and find goes
    // back to its ordered search.
    if (lines.size() < kIndexedLines)
        return;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].isEntry)
            index.insert(BlindName { lines[i].key }, i);
    }
}

AnsiString IniFile::nameOf(const Section& section) const
{
    // Sections made by addSection have no bytes in m_source, so a parsed section keeps its name in
    // Lines; others name a view into the loaded bytes.
    if (section.parsed)
        return section.parsed->name;
    return Kept(QByteArrayView(m_source).sliced(section.nameBegin, section.nameSize));
}

QByteArrayView IniFile::bodyOf(const Section& section) const
{
    // Only unparsed sections are read through their offsets; once a section is parsed, its offsets
    // are not used.
    return QByteArrayView(m_source).sliced(section.bodyBegin, section.bodyEnd - section.bodyBegin);
}

IniFile::Lines& IniFile::parse(Section& section)
{
    // A section is parsed at most once; later calls return the same Lines, which then holds every
    // edit.
    if (section.parsed)
        return *section.parsed;
    auto lines = std::make_unique<Lines>();
    lines->name = nameOf(section);
    // Header lines lie outside the body, so each line here is an entry or raw; preamble lines are
    // all raw.
    ForEachRawLine(bodyOf(section), [&](qsizetype, qsizetype, QByteArrayView raw) {
        const ReadLine read = ParseLine(raw, section.isPreamble);
        lines->append(read.isEntry, read.raw, read.key, read.value);
        return true;
    });
    section.parsed = std::move(lines);
    return *section.parsed;
}

bool IniFile::sectionValue(const Section& section, const AnsiString& key, AnsiString* value) const
{
    if (section.parsed) {
        const qsizetype line = section.parsed->find(key);
        if (line < 0)
            return false;
        *value = section.parsed->lines[size_t(line)].value;
        return true;
    }
    // The scan stops at the first matching key, the same one Lines::append keeps, so a value read
    // does not change once the section is parsed.
    bool found = false;
    ForEachRawLine(bodyOf(section), [&](qsizetype, qsizetype, QByteArrayView raw) {
        const ReadLine read = ParseLine(raw, section.isPreamble);
        if (read.isEntry && AnsiSameText(Kept(read.key), key)) {
            *value = Kept(read.value);
            found = true;
        }
        return !found;
    });
    return found;
}

template <typename Take> void IniFile::forEachKeptLine(const Section& section, Take take) const
{
    if (section.parsed) {
        for (const Line& line : section.parsed->lines)
            take(line.isEntry, QByteArrayView(line.key), QByteArrayView(line.value));
        return;
    }
    // An unparsed section is small: its earlier keys are compared one by one.
    std::vector<QByteArrayView> seen;
    ForEachRawLine(bodyOf(section), [&](qsizetype, qsizetype, QByteArrayView raw) {
        const ReadLine read = ParseLine(raw, section.isPreamble);
        if (!read.isEntry) {
            take(false, QByteArrayView(), read.raw);
            return true;
        }
        const AnsiString key = Kept(read.key);
        const bool repeated = std::any_of(seen.begin(), seen.end(),
            [&key](QByteArrayView earlier) { return AnsiSameText(Kept(earlier), key); });
        if (!repeated) {
            // The first of a key is written and its repeats are skipped, as Lines::append does, so
            // an unparsed section saves the same lines as a parsed one.
            seen.push_back(read.key);
            take(true, read.key, read.value);
        }
        return true;
    });
}

qsizetype IniFile::findSectionNumber(const AnsiString& name, size_t* freeSlot) const
{
    if (freeSlot)
        *freeSlot = kNoSlot;
    // Before any load or added section there are no slots, and nothing is found.
    if (m_sectionSlots.empty())
        return -1;
    // The slot count is a power of two, so & mask wraps around. A slot holds a section number plus
    // one, and 0 marks it empty. The probe always ends, because indexSection keeps at least half
    // the slots empty.
    const size_t mask = m_sectionSlots.size() - 1;
    for (size_t slot = BlindName::hash(name, 0) & mask;; slot = (slot + 1) & mask) {
        const quint32 entry = m_sectionSlots[slot];
        if (entry == 0) {
            if (freeSlot)
                *freeSlot = slot;
            return -1;
        }
        if (AnsiSameText(nameOf(m_sections[entry - 1]), name))
            return qsizetype(entry - 1);
    }
}

const IniFile::Section* IniFile::findSection(const AnsiString& name) const
{
    const qsizetype number = findSectionNumber(name);
    return number < 0 ? nullptr : &m_sections[size_t(number)];
}

IniFile::Section* IniFile::findSection(const AnsiString& name)
{
    return const_cast<Section*>(static_cast<const IniFile*>(this)->findSection(name));
}

IniFile::Section& IniFile::addSection(const AnsiString& name)
{
    Section section;
    // A new section starts parsed, with an empty line list that also holds its name.
    section.parsed = std::make_unique<Lines>();
    section.parsed->name = name;
    m_sections.push_back(std::move(section));
    indexSection(m_sections.size() - 1);
    // This reference to the vector's last element is invalid once another section is added.
    return m_sections.back();
}

void IniFile::indexSection(size_t number, size_t freeSlot)
{
    // The table grows before it would pass half full: with 16 slots and 8 sections indexed, a
    // ninth gives 32 slots. Every other non-preamble section is hashed again into the new table,
    // and freeSlot, found in the old one, is dropped.
    if (2 * (m_indexedSections + 1) > m_sectionSlots.size()) {
        freeSlot = kNoSlot;
        m_sectionSlots.assign(std::max<size_t>(16, 2 * m_sectionSlots.size()), 0);
        m_indexedSections = 0;
        for (size_t i = 0; i < m_sections.size(); ++i) {
            if (i != number && !m_sections[i].isPreamble)
                indexSection(i);
        }
    }
    size_t slot = freeSlot;
    if (slot == kNoSlot) {
        const size_t mask = m_sectionSlots.size() - 1;
        slot = BlindName::hash(nameOf(m_sections[number]), 0) & mask;
        while (m_sectionSlots[slot] != 0)
            slot = (slot + 1) & mask;
    }
    // The number is stored plus one, so 0 can mark an empty slot.
    m_sectionSlots[slot] = quint32(number + 1);
    ++m_indexedSections;
}

void IniFile::reindexSections()
{
    // Section numbers after an erased one have shifted, so every slot is rebuilt at the same table
    // size.
    m_sectionSlots.assign(m_sectionSlots.size(), 0);
    m_indexedSections = 0;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        if (!m_sections[i].isPreamble)
            indexSection(i);
    }
}

bool IniFile::findValue(const AnsiString& section, const AnsiString& key, AnsiString* value) const
{
    const Section* found = findSection(section);
    // Keys of the preamble are never found, because findSection never returns it.
    return found && sectionValue(*found, key, value);
}

bool IniFile::sectionExists(const AnsiString& section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const AnsiString& section, const AnsiString& key) const
{
    AnsiString value;
    return findValue(section, key, &value);
}

QList<AnsiString> IniFile::sections() const
{
    QList<AnsiString> names;
    for (const Section& section : m_sections) {
        if (!section.isPreamble)
            names.append(Owned(nameOf(section)));
    }
    return names;
}

QList<AnsiString> IniFile::keys(const AnsiString& section) const
{
    QList<AnsiString> names;
    if (const Section* found = findSection(section)) {
        forEachKeptLine(*found, [&names](bool isEntry, QByteArrayView key, QByteArrayView) {
            // A repeated key is listed once, in the spelling of its first line.
            if (isEntry)
                names.append(AnsiString(key.data(), key.size()));
        });
    }
    return names;
}

AnsiString IniFile::readString(
    const AnsiString& section, const AnsiString& key, const AnsiString& defaultValue) const
{
    AnsiString value;
    // A key present with an empty value returns empty text, not defaultValue.
    return findValue(section, key, &value) ? Owned(value) : defaultValue;
}

qint32 IniFile::readInteger(const AnsiString& section, const AnsiString& key, qint32 defaultValue) const
{
    AnsiString text;
    qint32 value = 0;
    // An absent key and text parseInteger rejects, such as "yes" or "1 2", both give the default.
    return findValue(section, key, &text) && parseInteger(text, value) ? value : defaultValue;
}

bool IniFile::readBool(const AnsiString& section, const AnsiString& key, bool defaultValue) const
{
    // Any non-zero integer is true; text that is not an integer gives the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

quint8 IniFile::readByte(const AnsiString& section, const AnsiString& key, quint8 defaultValue) const
{
    // Only the low 8 bits are kept: 300 gives 44 and -1 gives 255.
    return quint8(quint32(readInteger(section, key, defaultValue)) & 0xFFu);
}

QTime IniFile::readTime(const AnsiString& section, const AnsiString& key, const QTime& defaultValue) const
{
    AnsiString text;
    QTime value;
    return findValue(section, key, &text) && parseTime(text, value) ? value : defaultValue;
}

void IniFile::writeString(const AnsiString& section, const AnsiString& key, const AnsiString& value)
{
    const AnsiString cleanKey = CleanKey(key);
    const AnsiString cleanSection = CleanSectionName(section);
    // A key starting with ';' or '[' would read back as a comment or a section header, so it is
    // not written. An empty section name is allowed and is written as "[]".
    if (cleanKey.isEmpty() || cleanKey.startsWith(';') || cleanKey.startsWith('['))
        return;
    // Blanks around a value are lost on reading anyway; line breaks would forge lines.
    const AnsiString cleanValue = OneLine(value).trimmed();
    Section* target = findSection(cleanSection);
    // A new section goes at the end. A blank line is first added to the last section (which parses
    // it), unless that section is empty or already ends with a blank raw line.
    if (!target) {
        if (!m_sections.empty()) {
            Lines& last = parse(m_sections.back());
            if (!last.lines.empty()
                && !(last.lines.back().isEntry == false && last.lines.back().value.trimmed().isEmpty()))
                last.insert(last.lines.size(), Line { false, {}, {} });
        }
        target = &addSection(cleanSection);
    }
    Lines& lines = parse(*target);
    // An existing key keeps its place and its first spelling; only the value changes.
    if (const qsizetype line = lines.find(cleanKey); line >= 0) {
        lines.lines[size_t(line)].value = cleanValue;
        return;
    }
    // New keys go after the section's last entry, so blank separator lines stay at its end.
    auto insertAt = lines.lines.end();
    // With the lines "a=1", ";note", "" and "", the new key goes to position 2, after the comment.
    while (insertAt != lines.lines.begin()) {
        const Line& previous = *(insertAt - 1);
        if (previous.isEntry || !previous.value.trimmed().isEmpty())
            break;
        --insertAt;
    }
    lines.insert(size_t(insertAt - lines.lines.begin()), Line { true, cleanKey, cleanValue });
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
    // The HH:MM:SS form that formatTime writes is accepted back by readTime.
    writeString(section, key, formatTime(value));
}

void IniFile::eraseSection(const AnsiString& section)
{
    // Repeated headers were merged at load, so one erase removes every line of the section. A name
    // that is not found leaves the object unchanged.
    const qsizetype found = findSectionNumber(section);
    if (found < 0)
        return;
    m_sections.erase(m_sections.begin() + std::ptrdiff_t(found));
    reindexSections();
}

void IniFile::deleteKey(const AnsiString& section, const AnsiString& key)
{
    Section* found = findSection(section);
    if (!found)
        return;
    Lines& parsed = parse(*found);
    auto& lines = parsed.lines;
    // Every case-blind match is removed. The index is then rebuilt, because the lines after each
    // removed one moved up.
    for (auto it = lines.begin(); it != lines.end();) {
        if (it->isEntry && AnsiSameText(it->key, key))
            it = lines.erase(it);
        else
            ++it;
    }
    parsed.reindex();
}

void IniFile::clear()
{
    m_sections.clear();
    m_sectionSlots.clear();
    m_indexedSections = 0;
    m_source.clear();
    m_loaded = false;
}

bool IniFile::parseInteger(const AnsiString& input, qint32& value)
{
    const AnsiString text = input.trimmed();
    qsizetype i = 0;
    bool negative = false;
    // The form is an optional sign, then '$' or 0x for hexadecimal, then at least one digit and
    // nothing else: "-$10" gives -16, while "+" alone and "" fail.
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
        // The magnitude is capped at 32 bits in both bases, which also keeps the accumulation from
        // overflowing.
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    if (hex) {
        // Hexadecimal spans the 32 bits: $FFFFFFFF is -1.
        const qint32 bits = qint32(quint32(magnitude));
        // A sign negates the 32-bit pattern: "-$FFFFFFFF" gives 1.
        value = negative ? qint32(0u - quint32(bits)) : bits;
        return true;
    }
    if (negative) {
        // A negative value may reach one past the positive limit: "-2147483648" parses,
        // "2147483648" fails.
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
    // Two or three fields of one or two digits each: "9:05" gives 09:05:00 and "9:5:7" gives
    // 09:05:07.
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
    // Values such as "24:00" or "12:60" pass the digit checks, and QTime rejects them here.
    if (!time.isValid())
        return false;
    value = time;
    return true;
}

AnsiString IniFile::formatTime(const QTime& value)
{
    // An invalid time is written as 00:00:00, and milliseconds are dropped.
    const QTime time = value.isValid() ? value : QTime(0, 0);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", time.hour(), time.minute(), time.second());
    return AnsiString(buffer);
}
