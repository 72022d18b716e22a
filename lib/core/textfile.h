#pragma once

#include "ansistring.h"

#include <QString>

// Reading book texts whatever their byte-order mark, into GBK.

// Files above this size are refused before anything is read: far beyond any book text.
inline constexpr qint64 kMaxTextFileSize = qint64(256) * 1024 * 1024;

enum class TextFileError {
    None,
    CannotOpen, // missing, unreadable, or not a regular file (a folder, a pipe, a device)
    TooLarge, // above kMaxTextFileSize; nothing was read
    ReadFailed, // opened, but reading broke off
};

struct TextFileResult
{
    AnsiString text;
    TextFileError error = TextFileError::None;
    bool ok() const { return error == TextFileError::None; }
};

// The whole file as GBK text:
// - EF BB BF: the rest converted from UTF-8; the rest as it is (GBK) when it is mostly no UTF-8
//   (the rule below);
// - FF FE / FE FF: the rest converted from UTF-16 little / big endian;
// - otherwise, without a mark: UTF-8 when the bytes are UTF-8 and not all ASCII, else the bytes
//   as they are (GBK).
// Bytes that are UTF-8 but for a few broken sequences (at most one for every four well-formed
// characters of more than one byte: a character cut at the end, a stray surrogate) count as
// UTF-8, each broken sequence a "?". Characters GBK lacks become "?", the Unicode spaces it lacks
// blanks (see ToAnsi). Line ends are left as they are (see NormalizeLineEnds).
TextFileResult ReadTextFile(const QString& fileName);

// The same, for callers that only need the text; error (when given) tells what went wrong, and
// the text is empty on any error.
AnsiString LoadTextFile(const QString& fileName, TextFileError* error = nullptr);

// Every line end (CR LF, a lone CR, a lone LF) as CR LF. Nothing is added after the last line.
// CR and LF are never trail bytes, so no character is touched.
AnsiString NormalizeLineEnds(const AnsiString& text);
