#include "textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

bool AllAscii(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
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
    if (data.size() >= 2 && byte(0) == 0xEF && byte(1) == 0xBB) {
        bool ok = false;
        result.text = Utf8ToAnsi(data.mid(3), &ok);
        if (!ok) {
            result.text.clear();
            result.error = TextFileError::BadEncoding;
        }
    } else if (data.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        result.text = Utf16ToAnsi(data.mid(2), QStringConverter::Utf16LE);
    } else if (data.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        result.text = Utf16ToAnsi(data.mid(2), QStringConverter::Utf16BE);
    } else if (AllAscii(data)) {
        result.text = data;
    } else {
        // Without a mark: UTF-8 when it is valid UTF-8, else GBK as it stands.
        bool ok = false;
        AnsiString converted = Utf8ToAnsi(data, &ok);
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

AnsiString NormalizeLineEnds(const AnsiString& text)
{
    const qsizetype n = text.size();
    const char* p = text.constData();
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

    AnsiString out;
    out.reserve(n + lone);
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\r') {
            out.append("\r\n", 2);
            if (i + 1 < n && p[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out.append("\r\n", 2);
        } else {
            out.append(c);
        }
    }
    return out;
}
