#include "paging.h"

#include "gbkscan.h"
#include "textfile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kAsciiClosers[] = ".,;:?!>]})";
constexpr char kAsciiOpeners[] = "'\"<[{(";

// GBK codes, lead byte high.
constexpr std::uint16_t kCjkClosers[] = {
    0xA1A3, // 。
    0xA3AC, // ，
    0xA1A2, // 、
    0xA3BB, // ；
    0xA3BA, // ：
    0xA3BF, // ？
    0xA3A1, // ！
    0xA1AF, // ’
    0xA1B1, // ”
    0xA1C3, // ∶
    0xA1B3, // 〕
    0xA1B5, // 〉
    0xA1B7, // 》
    0xA1B9, // 」
    0xA1BB, // 』
    0xA3AE, // ．
    0xA1BD, // 〗
    0xA1BF, // 】
    0xA3A9, // ）
    0xA3DD, // ］
    0xA3FD, // ｝
    0xA1AD, // …
};

constexpr std::uint16_t kCjkOpeners[] = {
    0xA1AA, // —
    0xA1AE, // ‘
    0xA1B0, // “
    0xA1B2, // 〔
    0xA1B4, // 〈
    0xA1B6, // 《
    0xA1B8, // 「
    0xA1BA, // 『
    0xA1BC, // 〖
    0xA1BE, // 【
    0xA3A8, // （
    0xA3DB, // ［
    0xA3FB, // ｛
};

bool InAscii(const char* table, char c)
{
    for (; *table; ++table) {
        if (*table == c)
            return true;
    }
    return false;
}

template <size_t Size> bool InCjk(const std::uint16_t (&table)[Size], char lead, char trail)
{
    const auto code = std::uint16_t(
        (unsigned(static_cast<unsigned char>(lead)) << 8) | static_cast<unsigned char>(trail));
    return std::find(std::begin(table), std::end(table), code) != std::end(table);
}

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The text with every line end (CR LF, CR alone, LF alone) as CR LF and its last line ended.
// The breaker skips a CR together with the byte after it, so a lone CR would swallow the next
// character and a lone LF would land inside a line the grid never counted.
AnsiString WithCrLfLineEnds(const AnsiString& text)
{
    AnsiString out = NormalizeLineEnds(text);
    if (!out.endsWith("\r\n"))
        out.append("\r\n");
    return out;
}

// Lines go into the page being filled as they are finished, and a page is given out once the
// first line of the next one is finished: a closing mark moved up joins the last finished line,
// which is always the tail of the page being filled.
class PageSink
{
public:
    PageSink(QList<AnsiString>& pages, int linesPerPage)
        : m_pages(pages)
        , m_linesPerPage(linesPerPage)
    {
    }

    qsizetype count() const { return m_count; }
    qsizetype lastLineLength() const { return m_lastLength; }

    void addLine(const char* data, qsizetype size)
    {
        if (m_count % m_linesPerPage == 0 && !m_page.empty()) {
            emitPage();
            m_page.clear(); // keeps its capacity for the next page
        }
        // An empty line at the top of a page leaves the page text empty: it counts, but shows nothing.
        if (!m_page.empty())
            m_page.append("\r\n", 2);
        m_page.append(data, size_t(size));
        m_lastLength = size;
        ++m_count;
    }
    void appendToLastLine(const char* data, qsizetype size)
    {
        m_page.append(data, size_t(size));
        m_lastLength += size;
    }
    void finish() { emitPage(); }

private:
    void emitPage() { m_pages.append(AnsiString(m_page.data(), qsizetype(m_page.size()))); }

    QList<AnsiString>& m_pages;
    const int m_linesPerPage;
    std::string m_page;
    qsizetype m_count = 0;
    qsizetype m_lastLength = 0;
};

// What GbkScan tells of each byte, held as one bit per byte (a trail or not): a byte that is no
// trail is a lead exactly when its value opens a double-byte character. A novel's text needs an
// eighth of the memory a byte per byte would take.
class TrailBits
{
public:
    TrailBits(const char* data, qsizetype size)
        : m_data(reinterpret_cast<const unsigned char*>(data))
        , m_bits(size_t(size / 64 + 1), 0)
    {
        for (qsizetype i = 0; i < size; ++i) {
            if (GbkScan::isLeadValue(m_data[i]) && i + 1 < size) {
                ++i;
                m_bits[size_t(i / 64)] |= std::uint64_t(1) << (i % 64);
            }
        }
    }

    bool isTrail(qsizetype i) const { return (m_bits[size_t(i / 64)] >> (i % 64)) & 1; }
    bool isLead(qsizetype i) const { return !isTrail(i) && GbkScan::isLeadValue(m_data[i]); }
    bool isSingle(qsizetype i) const { return !isTrail(i) && !GbkScan::isLeadValue(m_data[i]); }

private:
    const unsigned char* m_data;
    std::vector<std::uint64_t> m_bits;
};

} // namespace

bool IsAsciiCloser(const AnsiString& c)
{
    return c.size() == 1 && InAscii(kAsciiClosers, c[0]);
}

bool IsCjkCloser(const AnsiString& c)
{
    return c.size() == 2 && InCjk(kCjkClosers, c[0], c[1]);
}

bool IsAsciiOpener(const AnsiString& c)
{
    return c.size() == 1 && InAscii(kAsciiOpeners, c[0]);
}

bool IsCjkOpener(const AnsiString& c)
{
    return c.size() == 2 && InCjk(kCjkOpeners, c[0], c[1]);
}

void BreakLinesWithPunctuation(
    const AnsiString& text, QList<AnsiString>& pages, int linesPerPage, int charsPerLine)
{
    const int L = std::max(linesPerPage, 1);
    const qsizetype N = std::max(charsPerLine, 3);

    const AnsiString t = WithCrLfLineEnds(text);
    const char* b = t.constData();
    const qsizetype len = t.size();
    const TrailBits scan(b, len);

    // The current line is always the run of curLen bytes just before pos: bytes are appended
    // one by one from pos, and pos only skips ahead while the current line is empty.
    PageSink lines(pages, L);
    qsizetype pos = 0; // 0-based index of the byte being looked at
    qsizetype curLen = 0;
    qsizetype n = 0; // step counter: 0 on the first line, 1 after every later break

    auto append = [&] {
        ++curLen;
        ++pos;
    };
    auto breakLine = [&] {
        lines.addLine(b + pos - curLen, curLen);
        curLen = 0;
        n = 0;
    };
    auto skipLineEndAtPos = [&] {
        if (pos < len && b[pos] == '\r')
            pos += 2; // every CR is followed by LF
    };
    auto isSingleLetter = [&](qsizetype i) { return scan.isSingle(i) && IsAsciiLetter(b[i]); };
    auto isSingleDigit = [&](qsizetype i) { return scan.isSingle(i) && IsAsciiDigit(b[i]); };
    // A word or number of fewer than N - 2 characters before pos moves to the next line; a longer
    // one is split at the line end. Counting stops at N - 2, so each line costs at most N steps.
    auto moveRunToNextLine = [&](auto isRunByte) {
        qsizetype run = 0;
        while (run < N - 2 && run < pos && isRunByte(pos - 1 - run))
            ++run;
        if (run > 0 && run < N - 2 && run <= curLen) {
            curLen -= run;
            pos -= run;
        }
    };

    while (pos < len - 1) {
        const char c = b[pos];
        if (c == '\r') {
            // Paragraph end.
            const qsizetype finished = lines.count();
            const bool afterExactlyFullLine = finished > 1 && n == 1 && lines.lastLineLength() == N;
            if (!afterExactlyFullLine)
                breakLine();
            pos += 2;
        } else if (n == 1) {
            // First byte of a line after the first: an ASCII closer joins the line above, from the
            // third line on.
            if (lines.count() > 1 && scan.isSingle(pos) && InAscii(kAsciiClosers, c)) {
                Q_ASSERT(curLen == 0);
                lines.appendToLastLine(b + pos, 1);
                ++pos;
                skipLineEndAtPos();
            } else {
                append();
            }
        } else if (n == 2) {
            // A full-width closer that started this line joins the line above.
            if (pos > 0 && scan.isLead(pos - 1) && InCjk(kCjkClosers, b[pos - 1], c)) {
                if (lines.count() > 0) {
                    Q_ASSERT(curLen == 1);
                    lines.appendToLastLine(b + pos - 1, 2);
                    curLen = 0;
                    ++pos;
                    n -= 2;
                    skipLineEndAtPos();
                }
                // On the first line nothing happens, and the counter still advances.
            } else {
                append();
            }
        } else if (n == N - 1) {
            // A full-width opener at the last but one byte starts the next line.
            if (pos + 1 < len && scan.isTrail(pos + 1) && InCjk(kCjkOpeners, c, b[pos + 1]))
                breakLine();
            else
                append();
        } else if (n == N) {
            // The line is full.
            if (isSingleLetter(pos)) {
                moveRunToNextLine(isSingleLetter);
            } else if (isSingleDigit(pos)) {
                moveRunToNextLine(isSingleDigit);
            } else if (!scan.isLead(pos) && !(scan.isSingle(pos) && InAscii(kAsciiOpeners, c))) {
                // A blank, a closer or the trail of a character whose lead fitted hangs at the end.
                append();
            }
            breakLine();
        } else if (n >= 3) {
            // Steps 3 to N - 2 only append, so take them in one go up to the next paragraph end.
            const qsizetype room = std::min(N - 1 - n, len - 1 - pos);
            const void* cr = std::memchr(b + pos, '\r', size_t(room));
            const qsizetype run = cr ? static_cast<const char*>(cr) - (b + pos) : room;
            curLen += run;
            pos += run;
            n += run - 1;
        } else {
            append();
        }
        ++n;
    }

    lines.finish();
}
