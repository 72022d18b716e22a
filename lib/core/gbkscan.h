#pragma once

#include "ansistring.h"

#include <cstdint>
#include <vector>

// Classifies every byte of a GBK text in one pass from its start. A byte 0x81-0xFE met in the
// single-byte state is a lead byte and the byte after it its trail, whatever the trail's value:
// the 0x66 in 說 (D5 66) is not the letter "f". Every byte rule (paging, matching, replacing,
// cutting, case folding) asks the scanner instead of testing byte values alone.
class GbkScan
{
public:
    enum Kind : std::uint8_t {
        Single, // a one-byte character (ASCII, 0x80 or 0xFF)
        Lead, // first byte of a double-byte character; also a lone lead byte at the end
        Trail, // second byte of a double-byte character
    };

    GbkScan() = default;
    explicit GbkScan(const AnsiString& text);
    GbkScan(const char* data, qsizetype size);

    qsizetype size() const { return qsizetype(m_kinds.size()); }
    Kind kind(qsizetype i) const { return Kind(m_kinds[size_t(i)]); }
    bool isSingle(qsizetype i) const { return kind(i) == Single; }
    bool isLead(qsizetype i) const { return kind(i) == Lead; }
    bool isTrail(qsizetype i) const { return kind(i) == Trail; }
    // True where a character starts: a single byte or a lead byte.
    bool isCharStart(qsizetype i) const { return kind(i) != Trail; }
    // Index of the first byte of the character holding byte i.
    qsizetype charStart(qsizetype i) const { return isTrail(i) ? i - 1 : i; }
    // Bytes of the character starting at i (1 for a lone lead byte at the end).
    qsizetype charLength(qsizetype i) const { return isLead(i) && i + 1 < size() && isTrail(i + 1) ? 2 : 1; }

    // True when byte value b opens a double-byte character in the single-byte state.
    static bool isLeadValue(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

private:
    std::vector<std::uint8_t> m_kinds;
};

// Byte rules built on the scanner.

// The longest prefix of at most maxBytes bytes that does not split a character.
AnsiString AnsiCut(const AnsiString& text, qsizetype maxBytes);

// Case-blind equality: ASCII letters of single-byte characters fold, every other byte compares exactly.
bool AnsiSameText(const AnsiString& a, const AnsiString& b);

// Lower-cases the ASCII letters of single-byte characters only.
AnsiString AnsiLowerCase(const AnsiString& text);
AnsiString AnsiUpperCase(const AnsiString& text);

// Number of characters; a double-byte character counts as one.
qsizetype AnsiCharCount(const AnsiString& text);
