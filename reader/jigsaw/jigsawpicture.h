#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

class BookDatabase;

// The pictures of the jigsaw: where they come from, the thumbnail and the pieces' own images.
// Every picture returned is 32-bit (RGB32 or ARGB32) or null when it cannot be had.

// Width of the thumbnail in pixels.
inline constexpr int kJigsawThumbnailWidth = 150;
// Largest picture file the game opens.
inline constexpr qint64 kMaxJigsawPictureFileBytes = 64LL * 1024 * 1024;

// A picture file the player chose: a regular file (after links) of at most
// kMaxJigsawPictureFileBytes that decodes within the allocation limit.
QImage LoadJigsawPictureFile(const QString& fileName);
// The cover as the game plays it: picture (already unscrambled bytes) decoded and drawn scaled
// onto a page of pageWidth x pageHeight; a book without a usable page size keeps the picture's.
QImage JigsawCoverFromPicture(const QByteArray& picture, int pageWidth, int pageHeight);
// The book's cover: the picture of the pages row with id 1 of an open book, as above. Null for
// a text cover, a missing row, a picture over the page cap or a database error.
QImage LoadJigsawCover(BookDatabase& db, int pageWidth, int pageHeight);

// 150 pixels wide, round(height * 150 / width) high (at least 1), the picture scaled down.
QImage MakeJigsawThumbnail(const QImage& picture);
// The piece's own image: the part source of picture, size pixels large.
QImage CutPieceImage(const QImage& picture, const QRectF& source, QSize size);
