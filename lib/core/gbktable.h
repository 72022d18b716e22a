#pragma once

#include <QtGlobal>

#include <array>

// The GBK code of every character of the Basic Multilingual Plane, the one table every
// conversion to GBK reads (see ToAnsi).
class GbkTable
{
public:
    // Read off glibc's own code page 936 (about a millisecond): every process builds it once,
    // at its first conversion, through TheGbkTable.
    GbkTable();

    // For a character at or above U+0080: a single byte (below 0x100), lead << 8 | trail, 0 when
    // GBK lacks the character, or a blank (below 0x80) for a Unicode space GBK lacks, which has
    // no form of its own but is written as one.
    quint16 code(char16_t u) const { return m_codes[u]; }

private:
    std::array<quint16, 0x10000> m_codes {};
};

const GbkTable& TheGbkTable();
