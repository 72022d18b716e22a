#include "textfile.h"

#include "largebuffer.h"
#include "nativepath.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstring>

namespace {

bool AllAscii(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Text that is UTF-8 but for a few broken sequences (a character cut at the end of a download, a
// stray surrogate) is UTF-8: at most one broken sequence for every four well-formed characters
// of more than one byte. A GBK text read as UTF-8 has about four broken ones for every
// well-formed one.
bool TooBrokenForUtf8(const Utf8Tally& tally)
{
    return tally.broken * 4 > tally.multiByte;
}

// A text that is no UTF-8 shows it within its first characters: reading a GBK novel on as
// UTF-8 would be wasted.
bool GiveUpOnUtf8(const Utf8Tally& tally)
{
    return tally.broken > 8 && TooBrokenForUtf8(tally);
}

// The bytes as UTF-8 text, each broken sequence a "?"; false (and out empty) when they are not
// UTF-8 by the rule above.
bool ReadUtf8Text(QByteArrayView bytes, AnsiString& out)
{
    Utf8Tally tally;
    if (!Utf8ToAnsiTolerant(bytes, out, tally, GiveUpOnUtf8) || TooBrokenForUtf8(tally)) {
        out.clear();
        return false;
    }
    return true;
}

AnsiString Utf16ToAnsi(const QByteArray& bytes, QStringConverter::Encoding encoding)
{
    // A second mark is kept as text, not swallowed; an odd last byte becomes U+FFFD (then "?").
    const qsizetype even = bytes.size() & ~qsizetype(1);
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(bytes.constData(), even));
    if (even != bytes.size())
        text.append(QChar(QChar::ReplacementCharacter));
    return ToAnsi(text);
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
    if (!NativeIsFile(fileName))
        return Failure(TextFileError::CannotOpen);
    if (NativeFileSize(fileName) > kMaxTextFileSize)
        return Failure(TextFileError::TooLarge);

    QFile file;
    if (!OpenNative(file, fileName))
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
        // A mark that does not tell the truth: the body is mostly no UTF-8, so it is the GBK a
        // careless editor marked. The mark itself goes, or it would open the first page as "锘"
        // and a character made of its last byte and the text's first.
        if (!ReadUtf8Text(QByteArrayView(data).sliced(3), result.text))
            result.text = data.sliced(3);
        return result;
    }
    if (data.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        result.text = Utf16ToAnsi(data.mid(2), QStringConverter::Utf16LE);
    } else if (data.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        result.text = Utf16ToAnsi(data.mid(2), QStringConverter::Utf16BE);
    } else if (AllAscii(data)) {
        result.text = data;
    } else {
        // Without a mark: UTF-8 when it is UTF-8 but for a few broken sequences, else GBK as it
        // stands.
        if (!ReadUtf8Text(data, result.text))
            result.text = data;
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
