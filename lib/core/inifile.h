#pragma once

#include "ansistring.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTime>

#include <deque>
#include <vector>

// An INI file held in memory, as the system's programs write them: GBK text, CR LF lines,
// sections and keys matched case-blind (ASCII letters only). A section that appears twice is read
// as one, and of a key that appears twice only the first is kept: both go when the file is saved.
// Lines the class does not understand (comments, keys before any section) are kept as they stand.
// Sections and keys are found through hash indexes, so a file of many sections loads in linear
// time.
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
    struct Section
    {
        AnsiString name;
        bool isPreamble = false; // lines before the first section header
        std::vector<Line> lines;
        // Folded key -> its line, kept only while the section has kIndexedLines lines or more:
        // a small section (nearly all) is scanned faster than it is hashed, and a file of many
        // sections then needs no table per section.
        QHash<AnsiString, size_t> index;
        static constexpr size_t kIndexedLines = 32;
        // The line of the key's entry, or -1.
        qsizetype find(const AnsiString& key) const;
        void insert(size_t at, Line line);
        void reindex();
    };

    const Section* findSection(const AnsiString& name) const;
    Section* findSection(const AnsiString& name);
    Section& addSection(const AnsiString& name, const AnsiString& folded);
    void reindexSections();
    const Line* findEntry(const AnsiString& section, const AnsiString& key) const;

    QByteArray m_source; // the bytes loaded: the parts read from them point into it
    std::deque<Section> m_sections; // a deque: appending moves no section

    QHash<AnsiString, size_t> m_sectionIndex; // folded name -> its section (never the preamble)
    QString m_fileName;
    bool m_loaded = false;
};
