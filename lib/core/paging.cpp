#include "paging.h"

#include "gbkscan.h"
#include "textfile.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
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

// Where the breaker stands at the start of a paragraph: all that the lines after it depend on.
struct BreakState
{
    qsizetype step = 0; // 0 on the first line of the text, 1 at the start of a later line
    qsizetype linesBefore = 0; // finished lines before; only none, one or more tells
    qsizetype lastLength = 0; // of the last finished line
};

// The lines of one piece of the text, their bytes one after another: closing marks that join the
// line before the piece wait in its head.
class PieceLines
{
public:
    explicit PieceLines(const BreakState& start)
        : m_before(start.linesBefore)
        , m_lastLength(start.lastLength)
    {
    }

    qsizetype count() const { return m_before + qsizetype(m_ends.size()); }
    qsizetype lastLineLength() const { return m_lastLength; }

    void addLine(const char* data, qsizetype size)
    {
        m_bytes.append(data, size_t(size));
        m_ends.push_back(qsizetype(m_bytes.size()));
        m_lastLength = size;
    }
    void appendToLastLine(const char* data, qsizetype size)
    {
        if (m_ends.empty()) {
            m_head.append(data, size_t(size));
        } else {
            m_bytes.append(data, size_t(size));
            m_ends.back() += size;
        }
        m_lastLength += size;
    }

    // Closing marks that join the line before the piece.
    std::string_view head() const { return m_head; }
    qsizetype lineCount() const { return qsizetype(m_ends.size()); }
    std::string_view line(qsizetype k) const
    {
        const qsizetype begin = k == 0 ? 0 : m_ends[size_t(k) - 1];
        return std::string_view(m_bytes).substr(size_t(begin), size_t(m_ends[size_t(k)] - begin));
    }

private:
    const qsizetype m_before;
    qsizetype m_lastLength;
    std::string m_head;
    std::string m_bytes;
    std::vector<qsizetype> m_ends;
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

namespace {

// Breaks the paragraphs of b (len bytes, CR LF line ends, the last one ended) into lines, from
// start; tells where it stands after the last one.
BreakState BreakPiece(const char* b, qsizetype len, qsizetype N, const BreakState& start, PieceLines& lines)
{
    const TrailBits scan(b, len);

    // The current line is always the run of curLen bytes just before pos: bytes are appended
    // one by one from pos, and pos only skips ahead while the current line is empty.
    qsizetype pos = 0; // 0-based index of the byte being looked at
    qsizetype curLen = 0;
    qsizetype n = start.step; // step counter: 0 on the first line, 1 after every later break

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
    return { n, lines.count(), lines.lastLineLength() };
}

// A piece after the first is broken before the one ahead of it is, as if it started a later line
// of the text: true after nearly every paragraph. Where it is not (the paragraph ahead ended just
// after a line of exactly the full width), the piece is broken again from where that one ended.
const BreakState kGuessedStart { 1, 2, -1 };

bool GuessHolds(const BreakState& actual)
{
    return actual.step == kGuessedStart.step && actual.linesBefore > 1;
}

// A piece starts where nothing of its first line can depend on the lines before it: at a
// character that neither ends its paragraph nor joins the line above as a closing mark. The
// byte after a line end always starts a character.
bool StartsAPiece(const char* b, qsizetype len, qsizetype at)
{
    const char c = b[at];
    if (c == '\r')
        return false;
    if (GbkScan::isLeadValue(static_cast<unsigned char>(c)))
        return at + 1 >= len || !InCjk(kCjkClosers, c, b[at + 1]);
    return !InAscii(kAsciiClosers, c);
}

// Where the pieces of a text of len bytes start, some pieceBytes apart.
std::vector<qsizetype> PieceStarts(const char* b, qsizetype len, qsizetype pieceBytes)
{
    std::vector<qsizetype> starts { 0 };
    qsizetype from = pieceBytes;
    while (from < len - 1) {
        const void* cr = std::memchr(b + from, '\r', size_t(len - 1 - from));
        if (!cr)
            break;
        const qsizetype next = static_cast<const char*>(cr) - b + 2;
        if (next >= len)
            break;
        if (StartsAPiece(b, len, next)) {
            starts.push_back(next);
            from = next + pieceBytes;
        } else {
            from = next;
        }
    }
    return starts;
}

// Runs work(k) for k in [0, count) on up to threads threads, this one among them. What one throws
// (memory running out on a long text) is thrown here once all have stopped.
template <class Work> void RunOnThreads(int count, int threads, const Work& work)
{
    std::atomic<int> next { 0 };
    std::mutex failedMutex;
    std::exception_ptr failed;
    auto take = [&] {
        try {
            for (int k = next++; k < count; k = next++)
                work(k);
        } catch (...) {
            const std::lock_guard lock(failedMutex);
            failed = std::current_exception();
            next = count;
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < std::min(threads, count); ++t)
        helpers.emplace_back(take);
    take();
    for (std::thread& helper : helpers)
        helper.join();
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace

void BreakLinesWithPunctuation(const AnsiString& text, QList<AnsiString>& pages, int linesPerPage,
    int charsPerLine, qsizetype pieceBytes)
{
    const int L = std::max(linesPerPage, 1);
    const qsizetype N = std::max(charsPerLine, 3);

    const AnsiString t = WithCrLfLineEnds(text);
    const char* b = t.constData();
    const qsizetype len = t.size();

    // A novel's paragraphs are broken on every core, in pieces of a few hundred kilobytes.
    const int cores = std::max(1, QThread::idealThreadCount());
    if (pieceBytes <= 0)
        pieceBytes = cores == 1 ? len : std::max<qsizetype>(256 * 1024, len / (4 * cores));
    const std::vector<qsizetype> starts = PieceStarts(b, len, pieceBytes);
    const int count = int(starts.size());
    auto pieceEnd = [&](int k) { return k + 1 < count ? starts[size_t(k) + 1] : len; };

    std::vector<std::optional<PieceLines>> pieces(static_cast<size_t>(count));
    std::vector<BreakState> ends(static_cast<size_t>(count));
    RunOnThreads(count, cores, [&](int k) {
        const BreakState start = k == 0 ? BreakState {} : kGuessedStart;
        PieceLines& lines = pieces[size_t(k)].emplace(start);
        ends[size_t(k)] = BreakPiece(b + starts[size_t(k)], pieceEnd(k) - starts[size_t(k)], N, start, lines);
    });

    // The first line of every piece, once each piece broke from where the one ahead ended.
    std::vector<qsizetype> firstLines(static_cast<size_t>(count) + 1, 0);
    BreakState at;
    for (int k = 0; k < count; ++k) {
        const qsizetype begin = starts[size_t(k)];
        if (k > 0 && !GuessHolds(at)) {
            PieceLines& lines = pieces[size_t(k)].emplace(at);
            ends[size_t(k)] = BreakPiece(b + begin, pieceEnd(k) - begin, N, at, lines);
        }
        at = ends[size_t(k)];
        firstLines[size_t(k) + 1] = firstLines[size_t(k)] + pieces[size_t(k)]->lineCount();
    }
    const qsizetype lineCount = firstLines.back();

    // Every L lines make a page, joined by CR LF. Empty lines at the top of a page leave nothing
    // in its text; a page of them only is left out, unless it is the last.
    const qsizetype pageCount = std::max<qsizetype>(1, (lineCount + L - 1) / L);
    std::vector<AnsiString> texts(static_cast<size_t>(pageCount));
    auto pageText = [&](qsizetype p) {
        const qsizetype first = p * L;
        const qsizetype end = std::min(lineCount, first + L);
        size_t k
            = size_t(std::upper_bound(firstLines.begin(), firstLines.end(), first) - firstLines.begin()) - 1;
        std::string page;
        for (qsizetype i = first; i < end; ++i) {
            while (i >= firstLines[k + 1])
                ++k;
            if (!page.empty())
                page.append("\r\n", 2);
            page.append(pieces[k]->line(i - firstLines[k]));
            if (i + 1 == firstLines[k + 1] && k + 1 < size_t(count))
                page.append(pieces[k + 1]->head());
        }
        texts[size_t(p)] = AnsiString(page.data(), qsizetype(page.size()));
    };
    constexpr qsizetype kPagesAtATime = 256;
    RunOnThreads(int((pageCount + kPagesAtATime - 1) / kPagesAtATime), cores, [&](int run) {
        const qsizetype end = std::min(pageCount, (run + 1) * kPagesAtATime);
        for (qsizetype p = run * kPagesAtATime; p < end; ++p)
            pageText(p);
    });
    pieces.clear();
    for (qsizetype p = 0; p < pageCount; ++p) {
        if (!texts[size_t(p)].isEmpty() || p + 1 == pageCount)
            pages.append(std::move(texts[size_t(p)]));
    }
}
