#pragma once

#include "ansistring.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTime>

#include <memory>
#include <vector>

// An INI file held in memory, as the system's programs write them: GBK text, CR LF lines,
// sections and keys matched case-blind (ASCII letters only). A section that appears twice is read
// as one, and of a key that appears twice only the first is kept: both go when the file is saved.
// Lines the class does not understand (comments, keys before any section) are kept as they stand.
// Sections and keys are found through hash indexes, so a file of many sections loads in linear
// time; a section's lines are parsed only when it is changed.
// Readers fall back to the default whenever a key is missing or its value is malformed.
//
// INI files come from outside (skins, templates, other programs): files larger than kMaxFileSize
// are refused, and written keys and values lose the line breaks that would forge new lines.
class IniFile
{
public:
    static constexpr qsizetype kMaxFileSize = 16 * 1024 * 1024;

    IniFile() = default;
    // Loads fileName when it exists; load errors leave the object empty (see loaded()).
    explicit IniFile(const QString& fileName);

    // Replaces the content with the file's. False when it is missing, unreadable or larger than
    // maxSize bytes.
    bool load(const QString& fileName, qsizetype maxSize = kMaxFileSize);
    void loadFromBytes(const QByteArray& bytes);
    // The whole file as load() reads it; false (bytes empty) on the same failures.
    static bool readBytes(const QString& fileName, QByteArray& bytes, qsizetype maxSize = kMaxFileSize);
    bool loaded() const { return m_loaded; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }

    QByteArray toBytes() const;
    // Writes a temporary file beside the target and renames it over the target.
    bool save(const QString& fileName) const;
    bool save() const { return save(m_fileName); }
    // Writes bytes as save() writes a file's.
    static bool saveBytes(const QString& fileName, const QByteArray& bytes);

    bool sectionExists(const AnsiString& section) const;
    bool valueExists(const AnsiString& section, const AnsiString& key) const;
    QList<AnsiString> sections() const;
    QList<AnsiString> keys(const AnsiString& section) const;

    // The value with blanks around it removed.
    AnsiString readString(
        const AnsiString& section, const AnsiString& key, const AnsiString& defaultValue = {}) const;
    // Decimal, or hexadecimal after "$" or "0x"; the default when malformed or beyond 32 bits.
    qint32 readInteger(const AnsiString& section, const AnsiString& key, qint32 defaultValue) const;
    // Any non-zero integer is true.
    bool readBool(const AnsiString& section, const AnsiString& key, bool defaultValue) const;
    // The low 8 bits of the integer.
    quint8 readByte(const AnsiString& section, const AnsiString& key, quint8 defaultValue) const;
    // "hh:mm:ss" (or "h:mm"); the default when malformed.
    QTime readTime(const AnsiString& section, const AnsiString& key, const QTime& defaultValue) const;

    void writeString(const AnsiString& section, const AnsiString& key, const AnsiString& value);
    void writeInteger(const AnsiString& section, const AnsiString& key, qint32 value);
    void writeBool(const AnsiString& section, const AnsiString& key, bool value); // "1" or "0"
    void writeTime(const AnsiString& section, const AnsiString& key, const QTime& value);

    void eraseSection(const AnsiString& section);
    void deleteKey(const AnsiString& section, const AnsiString& key);
    void clear();

    // Parsers behind the readers, for values that come from elsewhere.
    static bool parseInteger(const AnsiString& text, qint32& value);
    static bool parseTime(const AnsiString& text, QTime& value);
    static AnsiString formatTime(const QTime& value);

private:
    struct Line
    {
        bool isEntry = false; // false: a raw line kept as read (comment, blank, junk)
        AnsiString key;
        AnsiString value; // for raw lines: the whole line
    };
    // A section or key name as the key index holds it: hashed and compared case-blind, as
    // AnsiSameText compares, so that no folded copy of a name is made.
    struct BlindName
    {
        AnsiString text;
        static bool same(const BlindName& a, const BlindName& b);
        static size_t hash(QByteArrayView name, size_t seed) noexcept;
        friend bool operator==(const BlindName& a, const BlindName& b) { return same(a, b); }
        friend size_t qHash(const BlindName& name, size_t seed = 0) noexcept { return hash(name.text, seed); }
    };
    // The lines of a section, once it is parsed.
    struct Lines
    {
        AnsiString name;
        std::vector<Line> lines;
        // Key -> its line, kept only while there are kIndexedLines lines or more: a small section
        // (nearly all) is scanned faster than it is hashed.
        QHash<BlindName, size_t> index;
        static constexpr size_t kIndexedLines = 32;

        // Adds a line as it was read; a later entry of a key already there is dropped.
        void append(bool isEntry, QByteArrayView raw, QByteArrayView key, QByteArrayView value);
        // The line of the key's entry, or -1.
        qsizetype find(const AnsiString& key) const;
        void insert(size_t at, Line line);
        void reindex();
    };
    // A section nobody changed is where the loaded bytes hold it, and is read from there: a file
    // of many small sections then costs no allocation per section. It is parsed into Lines when it
    // is first changed, and at once when it is large (kIndexedLines) or appears twice.
    struct Section
    {
        quint32 nameBegin = 0; // in m_source, while not parsed
        quint32 nameSize = 0;
        quint32 bodyBegin = 0;
        quint32 bodyEnd = 0;
        bool isPreamble = false; // lines before the first section header
        std::unique_ptr<Lines> parsed;

        Section() = default;
        Section(const Section& other) { *this = other; }
        Section& operator=(const Section& other);
        Section(Section&&) noexcept = default;
        Section& operator=(Section&&) noexcept = default;
    };

    AnsiString nameOf(const Section& section) const;
    QByteArrayView bodyOf(const Section& section) const;
    Lines& parse(Section& section);
    // The value of the key's entry in the section; false when it has none.
    bool sectionValue(const Section& section, const AnsiString& key, AnsiString* value) const;
    // Calls take(isEntry, key, value) for every line of the section that a save writes, in order
    // (for raw lines value is the whole line).
    template <typename Take> void forEachKeptLine(const Section& section, Take take) const;

    // The section's number in m_sections, or -1.
    // *freeSlot, when asked for, is where a section of that name would be indexed (while the table
    // does not grow).
    qsizetype findSectionNumber(const AnsiString& name, size_t* freeSlot = nullptr) const;
    const Section* findSection(const AnsiString& name) const;
    Section* findSection(const AnsiString& name);
    Section& addSection(const AnsiString& name);
    static constexpr size_t kNoSlot = size_t(-1);
    void indexSection(size_t number, size_t freeSlot = kNoSlot);
    void reindexSections();
    bool findValue(const AnsiString& section, const AnsiString& key, AnsiString* value) const;

    QByteArray m_source; // the bytes loaded: the parts read from them point into it
    std::vector<Section> m_sections;
    // The sections by name (never the preamble), open addressing: a section's number + 1, or 0 for
    // a free slot; a power of two long and at most half full.
    std::vector<quint32> m_sectionSlots;
    size_t m_indexedSections = 0;
    QString m_fileName;
    bool m_loaded = false;
};
