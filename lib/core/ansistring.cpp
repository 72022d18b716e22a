#include "ansistring.h"

#include "gbktable.h"

#include <cerrno>
#include <cstring>

#include <iconv.h>

namespace {

// iconv descriptors are costly to open and not thread-safe to share: one per thread and direction.
class Converter
{
public:
    Converter(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {
    }
    ~Converter()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts input; on a sequence the target cannot hold, skipOne() tells how many input bytes
    // to drop and the replacement is written instead. Returns false on an invalid input that
    // skipOne() refuses to step over.
    template <typename SkipFn>
    bool convert(const char* data, qsizetype size, QByteArray& out, const char* replacement, SkipFn skipOne)
    {
        out.clear();
        if (size == 0)
            return true;
        out.resize(size * 2 + 16);
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        const qsizetype replacementSize = qsizetype(qstrlen(replacement));
        qsizetype consumed = 0;
        qsizetype written = 0;
        while (consumed < size) {
            // glibc recovers from an error by converting the rest of its input again; bounded
            // chunks keep a text full of malformed pairs linear.
            const qsizetype chunk = qMin(size - consumed, kChunkBytes);
            char* in = const_cast<char*>(data + consumed);
            size_t inLeft = size_t(chunk);
            char* outPtr = out.data() + written;
            size_t outLeft = size_t(out.size() - written);
            const size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            written = out.size() - qsizetype(outLeft);
            consumed += chunk - qsizetype(inLeft);
            if (rc != size_t(-1))
                continue;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // A sequence cut by the chunk's end is whole in the next chunk.
            if (errno == EINVAL && consumed + qsizetype(inLeft) < size)
                continue;
            // EILSEQ, or EINVAL at the true end: one unconvertible or malformed sequence here.
            const qsizetype skip
                = skipOne(reinterpret_cast<const unsigned char*>(data + consumed), size - consumed);
            if (skip <= 0)
                return false;
            consumed += skip;
            if (out.size() - written < replacementSize)
                out.resize(out.size() * 2 + replacementSize);
            memcpy(out.data() + written, replacement, size_t(replacementSize));
            written += replacementSize;
        }
        // Flush any shift state (none for these encodings, but cheap and correct).
        char* outPtr = out.data() + written;
        size_t outLeft = size_t(out.size() - written);
        iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);
        written = out.size() - qsizetype(outLeft);
        out.truncate(written);
        return true;
    }

private:
    static constexpr qsizetype kChunkBytes = 4096;
    iconv_t m_cd;
};

Converter& GbkToUtf8()
{
    thread_local Converter converter("UTF-8", "CP936");
    return converter;
}

// The length of the broken sequence at p: its first byte and the continuation bytes after it,
// up to the length that first byte announces.
qsizetype BrokenUtf8Length(const unsigned char* p, qsizetype left)
{
    const unsigned char c = p[0];
    const qsizetype announced = c >= 0xC0 && c <= 0xDF ? 2
        : c >= 0xE0 && c <= 0xEF                       ? 3
        : c >= 0xF0 && c <= 0xF7                       ? 4
                                                       : 1;
    qsizetype length = 1;
    while (length < announced && length < left && (p[length] & 0xC0) == 0x80)
        ++length;
    return length;
}

qsizetype Utf8SequenceLength(const unsigned char* p, qsizetype left)
{
    char32_t code = 0;
    return DecodeUtf8At(p, left, &code);
}

} // namespace

qsizetype DecodeUtf8At(const unsigned char* p, qsizetype left, char32_t* code)
{
    const unsigned char c = p[0];
    if (c < 0x80) {
        *code = c;
        return 1;
    }
    qsizetype length = 0;
    char32_t min = 0;
    char32_t value = 0;
    if ((c & 0xE0) == 0xC0) {
        length = 2;
        value = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        value = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        value = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return length;
}

bool IsValidUtf8(const char* data, qsizetype size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const qsizetype length = Utf8SequenceLength(p + i, size - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool Utf8ToAnsiTolerant(QByteArrayView utf8, AnsiString& out, Utf8Tally& tally, Utf8GiveUp giveUp)
{
    const GbkTable& table = TheGbkTable();
    // GBK never takes more bytes than UTF-8 for a character, nor "?" for a broken sequence.
    out.resize(utf8.size());
    char* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype n = utf8.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            *o++ = char(c);
            ++i;
            continue;
        }
        char32_t code = 0;
        const qsizetype length = DecodeUtf8At(p + i, n - i, &code);
        if (length == 0) {
            ++tally.broken;
            if (giveUp && giveUp(tally)) {
                out.clear();
                return false;
            }
            i += BrokenUtf8Length(p + i, n - i);
            *o++ = '?';
            continue;
        }
        ++tally.multiByte;
        i += length;
        const quint16 gbk = code < 0x10000 ? table.code(char16_t(code)) : 0;
        if (gbk == 0) {
            *o++ = '?';
        } else {
            if (gbk >= 0x100)
                *o++ = char(gbk >> 8);
            *o++ = char(gbk & 0xFF);
        }
    }
    out.truncate(o - out.constData());
    return true;
}

AnsiString Utf8ToAnsi(const QByteArray& utf8, bool* ok)
{
    AnsiString out;
    Utf8Tally tally;
    const bool converted = Utf8ToAnsiTolerant(utf8, out, tally, [](const Utf8Tally&) { return true; });
    if (ok)
        *ok = converted;
    return out;
}

AnsiString ToAnsi(QStringView text, bool* replaced)
{
    const GbkTable& table = TheGbkTable();
    AnsiString out(text.size() * 2, Qt::Uninitialized);
    char* o = out.data();
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    bool lost = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u < 0x80) {
            *o++ = char(u);
            continue;
        }
        if (QChar::isSurrogate(u)) {
            // A pair is one character beyond the plane, which GBK lacks; a lone half is malformed.
            if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1]))
                ++i;
            *o++ = '?';
            lost = true;
            continue;
        }
        const quint16 code = table.code(u);
        if (code == 0) {
            *o++ = '?';
            lost = true;
        } else {
            if (code >= 0x100)
                *o++ = char(code >> 8);
            *o++ = char(code & 0xFF);
        }
    }
    out.truncate(o - out.constData());
    if (replaced)
        *replaced = lost;
    return out;
}

AnsiString ToAnsi(const QString& text)
{
    return ToAnsi(QStringView(text));
}

qsizetype AnsiSize(QStringView text)
{
    const GbkTable& table = TheGbkTable();
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u < 0x80) {
            ++bytes;
        } else if (QChar::isSurrogate(u)) {
            // One "?", for a pair as for a lone half.
            if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1]))
                ++i;
            ++bytes;
        } else {
            bytes += table.code(u) >= 0x100 ? 2 : 1;
        }
    }
    return bytes;
}

QString FromAnsi(const char* data, qsizetype size)
{
    QByteArray utf8;
    // A malformed pair is replaced by U+FFFD and only its lead byte is skipped, so the next
    // byte gets its own chance to start a character.
    GbkToUtf8().convert(
        data, size, utf8, "\xEF\xBF\xBD", [](const unsigned char*, qsizetype) { return qsizetype(1); });
    return QString::fromUtf8(utf8);
}

QString FromAnsi(const AnsiString& text)
{
    return FromAnsi(text.constData(), text.size());
}

bool HasAnsiForm(const QString& text)
{
    const GbkTable& table = TheGbkTable();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            continue;
        if (QChar::isSurrogate(u) || table.code(u) < 0x80)
            return false;
    }
    return true;
}
