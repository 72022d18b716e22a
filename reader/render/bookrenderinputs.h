#pragma once

// What the renderer needs from the reader's open book: the page style from the book record, the
// paper and wallpaper blobs, the wallpaper file, and storing a chosen paper or wallpaper.

#include "pagestyle.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class TBookSession;
struct TBookRecord;

TPageStyle PageStyleFromBook(
    const TBookRecord& record, bool hasBookVersion, bool hasFontAntialiasColumn, int pageCount);
// The style of the session's open book (its record, columns and page list).
TPageStyle PageStyleOfSession(TBookSession& session);

// A picture column of the books row ("DefaultPaper", "DefaultWallpaper"); empty when the book
// lacks the column or holds nothing.
QByteArray BookPictureBlob(TBookSession& session, const QByteArray& column);

// LoadPaper: the book's DefaultPaper, else the application folder's default, else built in.
QImage LoadBookPaper(TBookSession& session, const QString& appFolder);

// The book's WallpaperFile resolved by base name inside "Wallpaper/" of the application folder;
// empty when it names no regular file there.
QString BookWallpaperFile(TBookSession& session, const QString& appFolder);

// ASelectPaper / ASelectWallpaper after the user confirmed: the picture file is decoded (and
// scaled when a side is too large) before its bytes become the column's value. False when the
// file is no usable picture or the book cannot be written; the caller shows PictureErrorText().
bool StoreBookPicture(TBookSession& session, const QByteArray& column, const QString& fileName);
