#include "ansistring.h"

#include <cerrno>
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
            // chunks keep a text full of unconvertible characters linear.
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

Converter& Utf8ToGbk()
{
    thread_local Converter converter("CP936", "UTF-8");
    return converter;
}

Converter& GbkToUtf8()
{
    thread_local Converter converter("UTF-8", "CP936");
    return converter;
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

AnsiString Utf8ToAnsi(const QByteArray& utf8, bool* ok)
{
    if (!IsValidUtf8(utf8)) {
        if (ok)
            *ok = false;
        return {};
    }
    AnsiString out;
    // Input is valid UTF-8, so an error is always a character GBK lacks: skip that one character.
    const bool converted = Utf8ToGbk().convert(
        utf8.constData(), utf8.size(), out, "?", [](const unsigned char* p, qsizetype left) {
            const qsizetype n = Utf8SequenceLength(p, left);
            return n > 0 ? n : qsizetype(1);
        });
    if (ok)
        *ok = converted;
    return out;
}

AnsiString ToAnsi(const QString& text)
{
    return Utf8ToAnsi(text.toUtf8());
}

AnsiString ToAnsi(QStringView text)
{
    return Utf8ToAnsi(text.toUtf8());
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
    bool ok = true;
    const QByteArray utf8 = text.toUtf8();
    AnsiString out;
    Utf8ToGbk().convert(
        utf8.constData(), utf8.size(), out, "?", [&ok](const unsigned char* p, qsizetype left) {
            ok = false;
            const qsizetype n = Utf8SequenceLength(p, left);
            return n > 0 ? n : qsizetype(1);
        });
    return ok;
}
