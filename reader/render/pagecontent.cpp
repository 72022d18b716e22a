/*
 * Turns page blobs into text lines and pictures. Text goes through DecodeTextPage after a
 * plausibility check on its declared length, and SplitPageLines then cuts it into lines. Pictures
 * go through DecodePicturePage and then DecodePictureBytes, which papers and wallpapers share for
 * its allocation limit and output format.
 */
#include "pagecontent.h"

#include "bookformat.h"
#include "encodings.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

AnsiString PageTextOf(const QByteArray& blob, bool hasBookVersion)
{
    // zlib cannot expand data by more than about 1032 to 1, so a larger declared length is a lie.
    if (hasBookVersion && blob.size() >= 4) {
        // The declared length is little-endian; a 100-byte blob may declare at most 100 * 1032 +
        // 64 = 103264 bytes.
        const quint32 declared = quint8(blob[0]) | (quint32(quint8(blob[1])) << 8)
            | (quint32(quint8(blob[2])) << 16) | (quint32(quint8(blob[3])) << 24);
        if (qint64(declared) > qint64(blob.size()) * 1032 + 64)
            return AnsiString();
    }
    AnsiString text;
    DecodeTextPage(blob, hasBookVersion, text);
    return text;
}

std::vector<AnsiString> SplitPageLines(const AnsiString& text, qsizetype maxLines)
{
    std::vector<AnsiString> lines;
    const char* data = text.constData();
    const qsizetype size = text.size();
    // A negative maxLines means no limit; 0 returns no lines.
    const size_t limit = maxLines < 0 ? size_t(-1) : size_t(maxLines);
    qsizetype start = 0;
    for (qsizetype i = 0; i < size && lines.size() < limit; ++i) {
        if (data[i] != '\r' && data[i] != '\n')
            continue;
        lines.push_back(text.mid(start, i - start));
        // A CR directly followed by LF is one break: "a\r\nb\n" gives "a" and "b", while "a\n\nb"
        // keeps an empty middle line.
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size && lines.size() < limit)
        lines.push_back(text.mid(start));
    return lines;
}

bool DecodePictureBytes(const QByteArray& bytes, QImage& picture, QSize atLeast)
{
    picture = QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kPagePictureAllocationLimitMB);
    // Orientation tags are ignored, so the picture keeps its stored pixel layout.
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    const int need = std::max(atLeast.width(), atLeast.height());
    // Example: a 4000x3000 picture with atLeast 800x600 has need 800; both sides exceed 1600, so
    // the factor 800/3000 decodes it at 1067x800. An unknown size fails the test and is decoded
    // whole.
    if (need > 0 && size.width() > 2 * need && size.height() > 2 * need) {
        const double factor = double(need) / std::min(size.width(), size.height());
        reader.setScaledSize(QSize(std::max(need, int(size.width() * factor + 0.5)),
            std::max(need, int(size.height() * factor + 0.5))));
    }
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull())
        return false;
    // Every decoded picture ends as RGB32, or as premultiplied ARGB32 when it has alpha.
    picture = decoded.convertToFormat(
        decoded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return !picture.isNull();
}

bool PagePictureOf(const QByteArray& blob, QImage& picture, QSize atLeast)
{
    return DecodePictureBytes(DecodePicturePage(blob), picture, atLeast);
}
