#pragma once

#include <QByteArray>
#include <QString>

// Every text of the system lives in memory as GBK (code page 936) bytes. Byte lengths, byte
// limits and byte comparisons apply to these bytes; conversion happens only at the boundaries
// (widgets, SQLite text columns, URLs, file names).
using AnsiString = QByteArray;

// Unicode to GBK, one look-up per character whatever the text holds. Characters GBK cannot
// represent become "?"; the Unicode spaces it lacks (no-break space, the typographic spaces
// U+2000 to U+200A, the narrow no-break space and the mathematical space) become a blank.
// *replaced (when given) tells whether any character became "?".
AnsiString ToAnsi(const QString& text);
AnsiString ToAnsi(QStringView text, bool* replaced = nullptr);

// The byte count of ToAnsi(text), without building it.
qsizetype AnsiSize(QStringView text);

// GBK to Unicode. Malformed byte pairs become U+FFFD, never lost silently into other characters.
QString FromAnsi(const AnsiString& text);
QString FromAnsi(const char* data, qsizetype size);

// UTF-8 bytes to GBK, converted as ToAnsi converts. Invalid UTF-8 gives an empty result and
// ok=false.
AnsiString Utf8ToAnsi(const QByteArray& utf8, bool* ok = nullptr);

// What a tolerant UTF-8 reading met: well-formed sequences of more than one byte, and broken
// ones (see Utf8ToAnsiTolerant).
struct Utf8Tally
{
    qsizetype multiByte = 0;
    qsizetype broken = 0;
};

// UTF-8 bytes to GBK, each broken sequence as one "?": a byte that starts no well-formed
// sequence, with the continuation bytes after it up to the length its first byte announces (a
// stray surrogate ED A0 80, a character cut at the end of the file, an overlong form). tally
// counts what was met. giveUp, when given, is asked after each broken sequence: true ends the
// reading at once, with an empty result and false.
using Utf8GiveUp = bool (*)(const Utf8Tally& tally);
bool Utf8ToAnsiTolerant(QByteArrayView utf8, AnsiString& out, Utf8Tally& tally, Utf8GiveUp giveUp = nullptr);

// Decodes the UTF-8 sequence at p (left bytes available): its length, with the code point in
// *code, or 0 when it is not well-formed (overlong, surrogate, above U+10FFFF, cut short).
qsizetype DecodeUtf8At(const unsigned char* p, qsizetype left, char32_t* code);

// True when every byte sequence is well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(const char* data, qsizetype size);
inline bool IsValidUtf8(const QByteArray& bytes)
{
    return IsValidUtf8(bytes.constData(), bytes.size());
}

// True when the text converts to GBK and back unchanged: every character has a GBK form of its
// own (a no-break space has none: its blank reads back as a plain blank). Paths and links need
// this; a text that only must not lose characters asks ToAnsi for *replaced.
bool HasAnsiForm(const QString& text);

// Shorthand for literals in source, written in UTF-8: A("第") is the GBK bytes of 第.
inline AnsiString A(const char* utf8)
{
    return Utf8ToAnsi(QByteArray(utf8));
}

// The same for text: U("第") is the QString of 第.
inline QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
