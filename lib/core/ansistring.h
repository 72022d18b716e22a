#pragma once

#include <QByteArray>
#include <QString>

// Every text of the system lives in memory as GBK (code page 936) bytes. Byte lengths, byte
// limits and byte comparisons apply to these bytes; conversion happens only at the boundaries
// (widgets, SQLite text columns, URLs, file names).
using AnsiString = QByteArray;

// Unicode to GBK. Characters GBK cannot represent become "?".
AnsiString ToAnsi(const QString& text);
AnsiString ToAnsi(QStringView text);

// GBK to Unicode. Malformed byte pairs become U+FFFD, never lost silently into other characters.
QString FromAnsi(const AnsiString& text);
QString FromAnsi(const char* data, qsizetype size);

// UTF-8 bytes to GBK ("?" for what GBK lacks). Invalid UTF-8 gives an empty result and ok=false.
AnsiString Utf8ToAnsi(const QByteArray& utf8, bool* ok = nullptr);

// Decodes the UTF-8 sequence at p (left bytes available): its length, with the code point in
// *code, or 0 when it is not well-formed (overlong, surrogate, above U+10FFFF, cut short).
qsizetype DecodeUtf8At(const unsigned char* p, qsizetype left, char32_t* code);

// True when every byte sequence is well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(const char* data, qsizetype size);
inline bool IsValidUtf8(const QByteArray& bytes)
{
    return IsValidUtf8(bytes.constData(), bytes.size());
}

// True when the text has a GBK form without any "?" replacement.
bool HasAnsiForm(const QString& text);

// Shorthand for literals in source, written in UTF-8: A("第") is the GBK bytes of 第.
inline AnsiString A(const char* utf8)
{
    return Utf8ToAnsi(QByteArray(utf8));
}
