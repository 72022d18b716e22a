/*
 * Loads and prepares the jigsaw's pictures: a file the player chose, read under a size cap, the
 * book's cover scaled to the page size, the fixed-width thumbnail and each piece's own image. All
 * decoding goes through StreamToGpBitmap, and every failure gives a null QImage for the caller to
 * test.
 */
#include "jigsawpicture.h"

#include "bookformat.h"
#include "bookquery.h"
#include "booksession.h"
#include "graphics.h"
#include "rounding.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

namespace {

QImage Decoded(const QByteArray& bytes)
{
    QImage bitmap;
    // A failed decode gives a null image, never a partial one.
    if (!StreamToGpBitmap(bitmap, bytes))
        return {};
    return bitmap;
}

} // namespace

QImage LoadJigsawPictureFile(const QString& fileName)
{
    // A FIFO or a device would block or never end; only plain files are pictures.
    const QFileInfo info(fileName);
    // An empty name, anything that is not a regular file, or a size over the cap is refused before
    // the file is opened.
    if (fileName.isEmpty() || !info.isFile() || info.size() > kMaxJigsawPictureFileBytes)
        return {};
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // One byte more than the cap is read, so a file that grew after the size check is refused
    // instead of being cut short.
    const QByteArray bytes = file.read(kMaxJigsawPictureFileBytes + 1);
    if (bytes.size() > kMaxJigsawPictureFileBytes)
        return {};
    return Decoded(bytes);
}

QImage JigsawCoverFromPicture(const QByteArray& picture, int pageWidth, int pageHeight)
{
    const QImage decoded = Decoded(picture);
    if (decoded.isNull())
        return {};
    // With a page size outside 1 to kMaxBookPageSide the decoded picture is returned at its own
    // size.
    if (pageWidth < 1 || pageHeight < 1 || pageWidth > kMaxBookPageSide || pageHeight > kMaxBookPageSide)
        return decoded;
    QImage page(pageWidth, pageHeight, QImage::Format_ARGB32);
    page.fill(Qt::transparent);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, pageWidth, pageHeight), decoded);
    painter.end();
    return page;
}

QImage LoadJigsawCover(BookDatabase& db, int pageWidth, int pageHeight)
{
    try {
        // The cover is the picture of the pages row with id 1; isOverLimit then refuses a picture
        // larger than kMaxPagePictureBytes.
        BookQuery query(db, QByteArrayLiteral("select * from pages where id=1"));
        query.setFieldLimit(QByteArrayLiteral("image"), kMaxPagePictureBytes);
        query.open();
        if (query.isEmpty() || query.isOverLimit(QByteArrayLiteral("image")))
            return {};
        return JigsawCoverFromPicture(GetPagePicture(query), pageWidth, pageHeight);
    } catch (const BookDbError& error) {
        qWarning() << "jigsaw cover:" << error.what();
        return {};
    }
}

QImage MakeJigsawThumbnail(const QImage& picture)
{
    if (picture.isNull() || picture.width() < 1)
        return {};
    // The height keeps the picture's proportions: 600 x 400 gives 400 * 150 / 600 = 100. For 300 x
    // 1 the result 0.5 rounds half-even to 0 and is raised to 1.
    const int height
        = std::max(1, RoundHalfEven(double(picture.height()) * kJigsawThumbnailWidth / picture.width()));
    QImage thumbnail(kJigsawThumbnailWidth, height, QImage::Format_ARGB32);
    thumbnail.fill(Qt::transparent);
    QPainter painter(&thumbnail);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, kJigsawThumbnailWidth, height), picture);
    painter.end();
    return thumbnail;
}

QImage CutPieceImage(const QImage& picture, const QRectF& source, QSize size)
{
    // A picture with alpha keeps it (premultiplied), otherwise RGB32 is used; the black fill shows
    // wherever source reaches past the picture.
    QImage piece(
        size, picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    piece.fill(Qt::black);
    QPainter painter(&piece);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, size.width(), size.height()), picture, source);
    painter.end();
    return piece;
}
