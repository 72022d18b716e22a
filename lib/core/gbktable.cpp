#include "gbktable.h"

#include <iconv.h>

namespace {

// The spaces of Unicode that GBK lacks: written by authors between words and numbers, they
// become blanks, not "?".
constexpr char16_t kSpacesGbkLacks[] = { 0x00A0, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
    0x2007, 0x2008, 0x2009, 0x200A, 0x202F, 0x205F };

static_assert(sizeof(wchar_t) == 4, "glibc's WCHAR_T is UCS-4");

// glibc's code page 936 from its side: its 24,000 byte pairs convert row by row with a handful
// of calls, where asking for each of the 63,000 characters costs a call each, and converting the
// characters whole costs glibc a restart at each of the 41,000 it lacks.
class TableBuilder
{
public:
    explicit TableBuilder(std::array<quint16, 0x10000>& codes)
        : m_codes(codes)
        , m_cd(iconv_open("WCHAR_T", "CP936"))
    {
    }
    ~TableBuilder()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    TableBuilder(const TableBuilder&) = delete;
    TableBuilder& operator=(const TableBuilder&) = delete;

    void build()
    {
        if (m_cd == iconv_t(-1))
            return;
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            const char in[1] = { char(byte) };
            addOne(in, 1, quint16(byte));
        }
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            addRow(lead);
        for (const char16_t u : kSpacesGbkLacks) {
            if (m_codes[u] == 0)
                m_codes[u] = ' ';
        }
    }

private:
    void add(wchar_t u, quint16 code)
    {
        // The first code of a character is the one glibc writes for it (none is written twice).
        if (u >= 0x80 && u < 0x10000 && m_codes[size_t(u)] == 0)
            m_codes[size_t(u)] = code;
    }

    void addOne(const char* bytes, size_t size, quint16 code)
    {
        char* in = const_cast<char*>(bytes);
        wchar_t out[2];
        char* outPtr = reinterpret_cast<char*>(out);
        size_t inLeft = size;
        size_t outLeft = sizeof out;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(m_cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1)
            && outLeft == sizeof out - sizeof(wchar_t))
            add(out[0], code);
    }

    // The pairs lead 40..FE (without 7F) in one buffer; a pair GBK does not define stops the
    // call at that pair, which is stepped over.
    void addRow(int lead)
    {
        constexpr int kPairs = 190;
        char in[2 * kPairs];
        quint16 codes[kPairs];
        int count = 0;
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            in[2 * count] = char(lead);
            in[2 * count + 1] = char(trail);
            codes[count++] = quint16(lead << 8 | trail);
        }
        int pair = 0;
        while (pair < count) {
            char* inPtr = in + 2 * pair;
            size_t inLeft = size_t(2 * (count - pair));
            wchar_t out[kPairs];
            char* outPtr = reinterpret_cast<char*>(out);
            size_t outLeft = sizeof out;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            const size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            const qsizetype consumed = inPtr - (in + 2 * pair);
            const qsizetype produced = qsizetype((sizeof out - outLeft) / sizeof(wchar_t));
            if (consumed != 2 * produced) {
                // Not one character per pair: ask pair by pair instead.
                for (; pair < count; ++pair)
                    addOne(in + 2 * pair, 2, codes[pair]);
                return;
            }
            for (qsizetype k = 0; k < produced; ++k)
                add(out[k], codes[pair + k]);
            pair += int(produced);
            if (rc == size_t(-1))
                ++pair;
        }
    }

    std::array<quint16, 0x10000>& m_codes;
    iconv_t m_cd;
};

} // namespace

GbkTable::GbkTable()
{
    TableBuilder(m_codes).build();
}

const GbkTable& TheGbkTable()
{
    static const GbkTable table;
    return table;
}
