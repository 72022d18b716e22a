#include "textutils.h"

#include "gbkscan.h"

#include <QThread>

#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

char FoldLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// Does sub stand at 0-based start of text, beginning on a character start and ending on a
// character boundary? Case-blind folding applies to the text's single-byte characters only; the
// byte kinds of text and sub agree over a match, so sub needs no scan of its own.
bool MatchAt0(
    const AnsiString& text, const GbkScan& scan, const AnsiString& sub, qsizetype start, bool caseSensitive)
{
    const qsizetype n = text.size();
    const qsizetype m = sub.size();
    if (m == 0 || start < 0 || start >= n || m > n - start)
        return false;
    if (!scan.isCharStart(start) || (start + m < n && !scan.isCharStart(start + m)))
        return false;
    const char* t = text.constData() + start;
    const char* s = sub.constData();
    if (caseSensitive)
        return std::memcmp(t, s, size_t(m)) == 0;
    for (qsizetype k = 0; k < m; ++k) {
        if (t[k] == s[k])
            continue;
        if (!scan.isSingle(start + k) || FoldLower(t[k]) != FoldLower(s[k]))
            return false;
    }
    return true;
}

bool AnyAt0(const AnsiString& text, const GbkScan& scan, const QList<AnsiString>& words, qsizetype start)
{
    for (const AnsiString& word : words) {
        if (MatchAt0(text, scan, word, start, false))
            return true;
    }
    return false;
}

// One start tag's pass of the extraction. endAt(j) tells whether an end tag begins at 0-based j.
// foundEnd is set when at least one segment reached its end tag.
template <typename EndAt>
AnsiString ExtractPass(const AnsiString& text, const GbkScan& scan, qsizetype fromPos,
    const AnsiString& startTag, bool keepTag, EndAt endAt, bool& foundEnd)
{
    AnsiString result;
    const qsizetype n = text.size();
    if (startTag.isEmpty())
        return result;
    // The first end tag at or after a position only moves forward as the start tags do, so one
    // cursor serves every segment: the walk costs O(length) instead of O(length^2).
    qsizetype endPos = -1; // 0-based position of the first end tag at or after endFrom; n when none
    qsizetype endFrom = 0;
    for (qsizetype i = qMax<qsizetype>(fromPos, 1) - 1; i + 1 < n; ++i) {
        if (!MatchAt0(text, scan, startTag, i, false))
            continue;
        const qsizetype tagLast = i + startTag.size() - 1;
        const qsizetype bodyStart = tagLast + 1;
        if (endPos < 0 || bodyStart > endPos) {
            qsizetype j = qMax(bodyStart, endFrom);
            while (j < n && !endAt(j))
                ++j;
            endFrom = bodyStart;
            endPos = j;
        }
        if (endPos >= n)
            break; // no end tag after this point: no later segment can end either
        foundEnd = true;
        const qsizetype bodyLength = endPos - bodyStart;
        const qsizetype segmentLength = bodyLength + (keepTag ? startTag.size() : 0);
        if (segmentLength > 0) {
            if (result.size() + 2 + segmentLength > kMaxExtractedBytes)
                break;
            result.append("\r\n", 2);
            if (keepTag)
                result.append(startTag);
            result.append(text.constData() + bodyStart, bodyLength);
        }
        i = tagLast; // the scan goes on from the byte after the tag, as the loop steps
    }
    return result;
}

bool IsAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A terminal colour code, ESC [ then parameter bytes (0x30-0x3F), intermediate bytes (0x20-0x2F)
// and one final byte (0x40-0x7E), as fortune files and logs carry them: it shows nothing.
bool IsCsiParameterOrIntermediate(unsigned char c)
{
    return c >= 0x20 && c <= 0x3F;
}

bool IsCsiFinal(unsigned char c)
{
    return c >= 0x40 && c <= 0x7E;
}

// The first byte at or after from that is not part of a colour code; text.size() when none.
qsizetype FirstShownByteFrom(const AnsiString& text, qsizetype from)
{
    const qsizetype n = text.size();
    const auto byte = [&text](qsizetype i) { return static_cast<unsigned char>(text[i]); };
    qsizetype i = from;
    while (i + 1 < n && byte(i) == 0x1B && byte(i + 1) == '[') {
        qsizetype k = i + 2;
        while (k < n && IsCsiParameterOrIntermediate(byte(k)))
            ++k;
        if (k >= n || !IsCsiFinal(byte(k)))
            break;
        i = k + 1;
    }
    return i;
}

// The last byte before end that is not part of a colour code; -1 when none. ESC is never a lead
// byte, so the bytes of a code after it are single; the final byte is checked to be one.
qsizetype LastShownByteBefore(const AnsiString& text, const GbkScan& scan, qsizetype end)
{
    const auto byte = [&text](qsizetype i) { return static_cast<unsigned char>(text[i]); };
    qsizetype j = end - 1;
    while (j >= 2 && scan.isSingle(j) && IsCsiFinal(byte(j))) {
        qsizetype k = j - 1;
        while (k >= 0 && IsCsiParameterOrIntermediate(byte(k)))
            --k;
        if (k < 1 || byte(k) != '[' || byte(k - 1) != 0x1B)
            break;
        j = k - 2;
    }
    return j;
}

// Parses a whole decimal integer with an optional sign and surrounding blanks.
bool ParseInteger(QByteArray item, int& value)
{
    item = item.trimmed();
    if (item.isEmpty())
        return false;
    bool ok = false;
    const qlonglong v = item.toLongLong(&ok, 10);
    if (!ok)
        return false;
    value = int(static_cast<unsigned int>(static_cast<unsigned long long>(v) & 0xFFu));
    return true;
}

unsigned char AsciiLower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// True when the bytes at pos are word (lower-case ASCII), letters compared case-blind.
bool AsciiWordAt(const AnsiString& text, qsizetype pos, const char* word)
{
    const qsizetype n = qsizetype(std::strlen(word));
    if (pos + n > text.size())
        return false;
    for (qsizetype k = 0; k < n; ++k) {
        if (AsciiLower(static_cast<unsigned char>(text[pos + k])) != static_cast<unsigned char>(word[k]))
            return false;
    }
    return true;
}

// The first position of needle (lower-case ASCII, starting with "<", which is never a trail
// byte) at or after from, case-blind; -1 when none.
qsizetype FindAsciiWord(const AnsiString& text, const GbkScan& scan, qsizetype from, const char* needle)
{
    for (qsizetype k = from; k < text.size(); ++k) {
        if (scan.isSingle(k) && AsciiWordAt(text, k, needle))
            return k;
    }
    return -1;
}

// At a "<" at pos: the position after a whole comment ("<!--" to "-->"), or after a style or
// script element (the opening tag, its contents and the closing tag), which browsers never show
// as text. An element left open runs to the end, as it does in a browser. pos when there is none.
qsizetype SkipHiddenElement(const AnsiString& html, const GbkScan& scan, qsizetype pos)
{
    const qsizetype n = html.size();
    if (AsciiWordAt(html, pos, "<!--")) {
        const qsizetype end = html.indexOf("-->", pos + 4);
        return end < 0 ? n : end + 3;
    }
    for (const char* name : { "style", "script" }) {
        const qsizetype length = qsizetype(std::strlen(name));
        if (!AsciiWordAt(html, pos + 1, name))
            continue;
        const qsizetype after = pos + 1 + length;
        if (after < n) {
            const char c = html[after];
            if (c != '>' && c != '/' && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f')
                continue; // another tag, such as <styles> or <scripting>
        }
        const QByteArray closing = QByteArray("</") + name;
        const qsizetype close = FindAsciiWord(html, scan, after, closing.constData());
        if (close < 0)
            return n;
        const qsizetype gt = html.indexOf('>', close + closing.size());
        return gt < 0 ? n : gt + 1;
    }
    return pos;
}

} // namespace

AnsiString HtmlToText(const AnsiString& html)
{
    struct Entity
    {
        const char* name;
        char replacement;
    };
    static const Entity kEntities[] = {
        { "&nbsp;", ' ' },
        { "&nbsp", ' ' },
        { "&lt;", '<' },
        { "&lt", '<' },
        { "&gt;", '>' },
        { "&gt", '>' },
    };
    static const QList<AnsiString> kNames = [] {
        QList<AnsiString> names;
        for (const Entity& e : kEntities)
            names << AnsiString(e.name);
        return names;
    }();

    const GbkScan scan(html);
    const qsizetype n = html.size();
    AnsiString out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const char c = html[i];
        if (c == '<' && scan.isSingle(i)) {
            // A comment, a style sheet or a script is no text of the page, however long.
            const qsizetype skipped = SkipHiddenElement(html, scan, i);
            if (skipped > i) {
                i = skipped;
                continue;
            }
            // "<" and ">" are below every trail byte, so a plain search for ">" is safe.
            const qsizetype close = html.indexOf('>', i + 1);
            if (close < 0)
                break;
            i = close + 1;
            continue;
        }
        if (c == '&' && scan.isSingle(i)) {
            bool matched = false;
            for (qsizetype e = 0; e < kNames.size(); ++e) {
                if (MatchAt0(html, scan, kNames[e], i, false)) {
                    out.append(kEntities[e].replacement);
                    i += kNames[e].size();
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
        }
        out.append(c);
        ++i;
    }
    return out;
}

AnsiString JoinParagraphs(const AnsiString& source, bool strict)
{
    const AnsiString text = NormalizeLineEnds(source);
    const qsizetype n = text.size();
    const GbkScan scan(text);
    const auto byte = [&text](qsizetype i) { return static_cast<unsigned char>(text[i]); };
    AnsiString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        // CR is never a trail byte; after normalising, every CR is followed by LF.
        if (c != '\r' || i >= n - 3) {
            out.append(c);
            continue;
        }
        // The byte after the LF starts the next line, and always starts a character.
        const unsigned char next = byte(i + 2);
        const unsigned char after = byte(i + 3);
        const bool keep = next == ' ' || next == 8 || (!strict && next == '\r') || IsAsciiDigit(next)
            || (next == 0xA1 && after == 0xA1) || (next == 0xA3 && after >= 0xB0 && after <= 0xB9);
        if (keep) {
            out.append(c);
            continue;
        }
        const qsizetype last = LastShownByteBefore(text, scan, i);
        const qsizetype first = FirstShownByteFrom(text, i + 2);
        if (last >= 0 && first < n && scan.isSingle(last)
            && (IsAsciiLetter(byte(last)) || IsAsciiDigit(byte(last))) && IsAsciiLetter(byte(first)))
            out.append(' ');
        ++i; // the LF goes with the CR
    }
    return out;
}

AnsiString UrlEncode(const AnsiString& text, bool spaceAsPlus)
{
    static const char kHex[] = "0123456789ABCDEF";
    AnsiString out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '.' || c == '_') {
            out.append(ch);
        } else if (c == ' ' && spaceAsPlus) {
            out.append('+');
        } else {
            out.append('%');
            out.append(kHex[c >> 4]);
            out.append(kHex[c & 0x0F]);
        }
    }
    return out;
}

AnsiString Utf8HexEncode(const AnsiString& text, const AnsiString& prefix)
{
    return Utf8HexEncodeUnicode(FromAnsi(text), prefix);
}

AnsiString Utf8HexEncodeUnicode(const QString& text, const AnsiString& prefix)
{
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    AnsiString out;
    out.reserve(utf8.size() * (prefix.size() + 2));
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        out.append(prefix);
        out.append(kHex[c >> 4]);
        out.append(kHex[c & 0x0F]);
    }
    return out;
}

AnsiString NumberToChineseDigits(qint64 n)
{
    static const char* const kDigits[] = { "零", "一", "二", "三", "四", "五", "六", "七", "八", "九" };
    static const QList<AnsiString> kGbkDigits = [] {
        QList<AnsiString> digits;
        for (const char* d : kDigits)
            digits << A(d);
        return digits;
    }();
    // Magnitude in unsigned arithmetic, so the most negative value has one too.
    quint64 magnitude = n < 0 ? quint64(0) - quint64(n) : quint64(n);
    std::vector<int> digits;
    do {
        digits.push_back(int(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    AnsiString out;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        out.append(kGbkDigits[*it]);
    return out;
}

AnsiString ShortenText(const AnsiString& text, qsizetype maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    return AnsiCut(text, maxBytes) + "...";
}

qsizetype CountChars(const AnsiString& text)
{
    return AnsiCharCount(text);
}

AnsiString RepeatChar(char c, qsizetype count)
{
    return count > 0 ? AnsiString(count, c) : AnsiString();
}

bool MatchTextAt(
    const AnsiString& text, const GbkScan& scan, const AnsiString& sub, qsizetype& pos, bool caseSensitive)
{
    if (!MatchAt0(text, scan, sub, pos - 1, caseSensitive))
        return false;
    pos += sub.size() - 1;
    return true;
}

bool MatchTextAt(const AnsiString& text, const AnsiString& sub, qsizetype& pos, bool caseSensitive)
{
    if (text.isEmpty() || sub.isEmpty() || pos < 1 || pos > text.size())
        return false;
    return MatchTextAt(text, GbkScan(text), sub, pos, caseSensitive);
}

AnsiString ReplaceAll(
    const AnsiString& text, const AnsiString& find, const AnsiString& replacement, bool caseSensitive)
{
    if (find.isEmpty() || text.size() < find.size())
        return text;
    const GbkScan scan(text);
    const qsizetype n = text.size();
    AnsiString out;
    out.reserve(n);
    qsizetype runStart = 0; // bytes since the last match, copied in one piece
    qsizetype i = 0;
    while (i < n) {
        if (MatchAt0(text, scan, find, i, caseSensitive)) {
            out.append(text.constData() + runStart, i - runStart);
            out.append(replacement);
            i += find.size();
            runStart = i;
        } else {
            ++i;
        }
    }
    out.append(text.constData() + runStart, n - runStart);
    return out;
}

bool MatchWordAt(const AnsiString& text, const GbkScan& scan, const AnsiString& word, qsizetype pos)
{
    return MatchAt0(text, scan, word, pos - 1, false);
}

bool MatchWordAt(const AnsiString& text, const AnsiString& word, qsizetype pos)
{
    if (word.isEmpty() || pos < 1 || pos > text.size())
        return false;
    return MatchWordAt(text, GbkScan(text), word, pos);
}

bool MatchAnyAt(const AnsiString& text, const GbkScan& scan, const QList<AnsiString>& words, qsizetype pos)
{
    return AnyAt0(text, scan, words, pos - 1);
}

bool MatchAnyAt(const AnsiString& text, const QList<AnsiString>& words, qsizetype pos)
{
    if (words.isEmpty() || pos < 1 || pos > text.size())
        return false;
    return MatchAnyAt(text, GbkScan(text), words, pos);
}

AnsiString ExtractTextSegments(const AnsiString& text, qsizetype fromPos, const AnsiString& startTag,
    bool keepTag, const AnsiString& endTag)
{
    if (endTag.isEmpty())
        return {};
    const GbkScan scan(text);
    bool foundEnd = false;
    return ExtractPass(
        text, scan, fromPos, startTag, keepTag,
        [&](qsizetype j) { return MatchAt0(text, scan, endTag, j, false); }, foundEnd);
}

AnsiString ExtractTextSegmentsAny(const AnsiString& text, qsizetype fromPos,
    const QList<AnsiString>& startTags, bool keepTag, const QList<AnsiString>& endTags)
{
    if (endTags.isEmpty())
        return {};
    const GbkScan scan(text);
    for (const AnsiString& startTag : startTags) {
        bool foundEnd = false;
        AnsiString result = ExtractPass(
            text, scan, fromPos, startTag, keepTag,
            [&](qsizetype j) { return AnyAt0(text, scan, endTags, j); }, foundEnd);
        if (foundEnd)
            return result;
    }
    return {};
}

int RGBTextToColor(const AnsiString& text)
{
    if (text.isEmpty() || text == "default")
        return -1;
    const QList<QByteArray> items = text.split(',');
    if (items.size() < 3)
        return 0;
    int r = 0;
    int g = 0;
    int b = 0;
    if (!ParseInteger(items[0], r) || !ParseInteger(items[1], g) || !ParseInteger(items[2], b))
        return 0;
    return r | (g << 8) | (b << 16);
}

int RGBTextToColor(const QString& text)
{
    return RGBTextToColor(ToAnsi(text));
}

AnsiString ColorToRGBText(int colour)
{
    const auto value = static_cast<unsigned int>(colour);
    return AnsiString::number(value & 0xFF) + ',' + AnsiString::number((value >> 8) & 0xFF) + ','
        + AnsiString::number((value >> 16) & 0xFF);
}

int HexToInt(const AnsiString& text)
{
    quint32 value = 0;
    for (const char c : text) {
        quint32 digit = 0;
        if (c >= '0' && c <= '9')
            digit = quint32(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = quint32(c - 'A' + 10);
        value = (value << 4) | digit;
    }
    return static_cast<int>(value);
}

double Cosine(double radians)
{
    return std::cos(radians);
}

QRect MakeRect(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

AnsiString GetWindowsUserName()
{
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (bufferSize <= 0)
        bufferSize = 16384;
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    return AnsiCut(ToAnsi(QString::fromLocal8Bit(found->pw_name)), 255);
}

int GetWindowsVersionCode()
{
    return 0;
}

AnsiString WindowsVersionName(int code)
{
    static const char* const kNames[kWindowsVersionCount] = {
        "Not recognized",
        "Windows 95",
        "Windows 95 OSR 2",
        "Windows 98",
        "Windows 98 Second Edition",
        "Windows Millenium",
        "Windows NT",
        "Windows NT 3.5",
        "Windows NT 4.0",
        "Windows 2000",
        "Windows XP",
        "Windows XP Service Pack 2",
        "Windows XP x64",
        "Windows Server 2003",
        "Windows Vista",
        "Windows Server Longhorn",
    };
    if (code < 0 || code >= kWindowsVersionCount)
        code = 0;
    return AnsiString(kNames[code]);
}

int GetThreadState(const QThread* thread)
{
    if (!thread)
        return 3;
    if (thread->isRunning())
        return 1;
    if (thread->isFinished())
        return 2;
    return 0;
}
