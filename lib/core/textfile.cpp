#include "textfile.h"

#include "gbkscan.h"
#include "largebuffer.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <iconv.h>

#include <algorithm>
#include <cstring>

#include <vector>

namespace {

bool AllAscii(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// The GBK form of every UTF-16 code unit, from the same glibc converter that ToAnsi uses, one
// character at a time: one byte (below 0x100), a lead and trail byte (lead << 8 | trail), or "?"
// when GBK lacks the character. A book text then costs one look-up per character; converting it
// whole through iconv costs a restart of the converter at every character GBK lacks, which makes
// texts full of such characters (emoji, Korean) take seconds per megabyte.
class GbkTable
{
public:
    GbkTable()
        : m_codes(0x10000, '?')
    {
        const iconv_t cd = iconv_open("CP936", "UTF-16LE");
        if (cd == iconv_t(-1))
            return;
        for (char32_t u = 0; u < 0x10000; ++u) {
            if (QChar::isSurrogate(u))
                continue;
            char in[2] = { char(u & 0xFF), char(u >> 8) };
            char out[8];
            char* inPtr = in;
            char* outPtr = out;
            size_t inLeft = sizeof in;
            size_t outLeft = sizeof out;
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1))
                continue;
            const auto* bytes = reinterpret_cast<const unsigned char*>(out);
            const size_t written = sizeof out - outLeft;
            if (written == 1)
                m_codes[u] = bytes[0];
            else if (written == 2 && GbkScan::isLeadValue(bytes[0]))
                m_codes[u] = quint16(bytes[0] << 8 | bytes[1]);
        }
        iconv_close(cd);
        m_valid = true;
    }

    bool valid() const { return m_valid; }

    AnsiString convert(QStringView text) const
    {
        AnsiString out(text.size() * 2, Qt::Uninitialized);
        char* o = out.data();
        const char16_t* p = text.utf16();
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = p[i];
            if (QChar::isSurrogate(u)) {
                // A pair is one character beyond the BMP, which GBK lacks; a lone half is malformed.
                if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1]))
                    ++i;
                *o++ = '?';
                continue;
            }
            const quint16 code = m_codes[u];
            if (code >= 0x100)
                *o++ = char(code >> 8);
            *o++ = char(code & 0xFF);
        }
        out.truncate(o - out.constData());
        return out;
    }

    // Decodes and converts in one pass; false at the first sequence that is not well-formed UTF-8
    // (the rules of IsValidUtf8: no overlongs, no surrogates, nothing above U+10FFFF).
    bool convertUtf8(const QByteArray& bytes, AnsiString& out) const
    {
        // GBK never takes more bytes than UTF-8 for the same character.
        out.resize(bytes.size());
        char* o = out.data();
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        const qsizetype n = bytes.size();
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
            if (length == 0)
                return false;
            i += length;
            if (code >= 0x10000) {
                *o++ = '?';
                continue;
            }
            const quint16 gbk = m_codes[code];
            if (gbk >= 0x100)
                *o++ = char(gbk >> 8);
            *o++ = char(gbk & 0xFF);
        }
        out.truncate(o - out.constData());
        return true;
    }

private:
    std::vector<quint16> m_codes;
    bool m_valid = false;
};

const GbkTable& TheGbkTable()
{
    static const GbkTable table;
    return table;
}

AnsiString UnicodeToAnsi(QStringView text)
{
    const GbkTable& table = TheGbkTable();
    return table.valid() ? table.convert(text) : ToAnsi(text);
}

// False when a sequence that is not UTF-8 starts within the first 64 KB.
bool StartsAsUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    const qsizetype limit = std::min<qsizetype>(n, 64 * 1024);
    char32_t code = 0;
    for (qsizetype i = 0; i < limit;) {
        const qsizetype length = p[i] < 0x80 ? 1 : DecodeUtf8At(p + i, n - i, &code);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// Valid UTF-8 to GBK; ok=false (and an empty result) when the bytes are not UTF-8. The check
// stops at the first fault, which in a GBK text comes within its first characters.
AnsiString Utf8TextToAnsi(const QByteArray& bytes, bool& ok)
{
    // A GBK text is told apart within its first characters, without the table: building it
    // costs more than reading most texts.
    if (!StartsAsUtf8(bytes)) {
        ok = false;
        return {};
    }
    const GbkTable& table = TheGbkTable();
    if (!table.valid())
        return Utf8ToAnsi(bytes, &ok);
    AnsiString out;
    ok = table.convertUtf8(bytes, out);
    if (!ok)
        out.clear();
    return out;
}

AnsiString Utf16ToAnsi(const QByteArray& bytes, QStringConverter::Encoding encoding)
{
    // A second mark is kept as text, not swallowed; an odd last byte becomes U+FFFD (then "?").
    const qsizetype even = bytes.size() & ~qsizetype(1);
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(bytes.constData(), even));
    if (even != bytes.size())
        text.append(QChar(QChar::ReplacementCharacter));
    return UnicodeToAnsi(text);
}

TextFileResult Failure(TextFileError error)
{
    TextFileResult result;
    result.error = error;
    return result;
}

} // namespace

TextFileResult ReadTextFile(const QString& fileName)
{
    if (fileName.isEmpty())
        return Failure(TextFileError::CannotOpen);
    // Checked before opening: opening a pipe would block, a device would never end.
    const QFileInfo info(fileName);
    if (!info.isFile())
        return Failure(TextFileError::CannotOpen);
    if (info.size() > kMaxTextFileSize)
        return Failure(TextFileError::TooLarge);

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Failure(TextFileError::CannotOpen);
    const qint64 size = file.size();
    if (size > kMaxTextFileSize)
        return Failure(TextFileError::TooLarge);

    // The size at open is the snapshot taken: bytes appended while reading are not read.
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    PrepareLargeBuffer(data.data(), size_t(data.size()));
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(data.data() + got, size - got);
        if (n < 0)
            return Failure(TextFileError::ReadFailed);
        if (n == 0)
            break;
        got += n;
    }
    data.truncate(qsizetype(got));

    TextFileResult result;
    const auto byte = [&data](qsizetype i) { return static_cast<unsigned char>(data[i]); };
    if (data.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        bool ok = false;
        AnsiString converted = Utf8TextToAnsi(data.mid(3), ok);
        if (ok) {
            result.text = std::move(converted);
            return result;
        }
        // A GBK text may begin with the same bytes ("锘" and a character led by BF): a mark
        // followed by what is no UTF-8 was none, and the text is read as GBK below.
    }
    if (data.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        result.text = Utf16ToAnsi(data.mid(2), QStringConverter::Utf16LE);
    } else if (data.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        result.text = Utf16ToAnsi(data.mid(2), QStringConverter::Utf16BE);
    } else if (AllAscii(data)) {
        result.text = data;
    } else {
        // Without a mark: UTF-8 when it is valid UTF-8, else GBK as it stands.
        bool ok = false;
        AnsiString converted = Utf8TextToAnsi(data, ok);
        result.text = ok ? std::move(converted) : data;
    }
    return result;
}

AnsiString LoadTextFile(const QString& fileName, TextFileError* error)
{
    TextFileResult result = ReadTextFile(fileName);
    if (error)
        *error = result.error;
    return std::move(result.text);
}

namespace {

// True when every line end is CR LF: found line by line with memchr, which is several times
// faster than looking at each byte, and most texts a maker loads are so already.
bool HasOnlyCrLfLineEnds(const char* p, qsizetype n)
{
    qsizetype start = 0;
    while (start < n) {
        const void* lf = std::memchr(p + start, '\n', size_t(n - start));
        const qsizetype end = lf ? static_cast<const char*>(lf) - p : n;
        if (lf && (end == start || p[end - 1] != '\r'))
            return false;
        const qsizetype body = lf ? end - 1 : end;
        if (std::memchr(p + start, '\r', size_t(body - start)))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

AnsiString NormalizeLineEnds(const AnsiString& text)
{
    const qsizetype n = text.size();
    const char* p = text.constData();
    if (HasOnlyCrLfLineEnds(p, n))
        return text;
    qsizetype lone = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == '\r') {
            if (i + 1 < n && p[i + 1] == '\n')
                ++i;
            else
                ++lone;
        } else if (p[i] == '\n') {
            ++lone;
        }
    }
    if (lone == 0)
        return text;

    AnsiString out(n + lone, Qt::Uninitialized);
    char* o = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\r' || c == '\n') {
            *o++ = '\r';
            *o++ = '\n';
            if (c == '\r' && i + 1 < n && p[i + 1] == '\n')
                ++i;
        } else {
            *o++ = c;
        }
    }
    return out;
}
