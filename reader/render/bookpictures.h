#pragma once

// The pictures around the pages: the paper under text pages, the wallpaper (desk) behind the
// book, the spine top that shapes the window, and how pictures named or chosen by a user reach
// a book. The defaults are painted here; the build writes them into the application folder.

#include "paperpictures.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// A colour "taken as a number": 0x00BBGGRR, blue most significant. Comparisons of colours in the
// page drawing use this order, not brightness.
quint32 ColorRefValue(QColor colour);

// The average red, green and blue of the pixels (x, 0) .. (x, height div 2 - 1), each truncated.
// A column outside the picture, or a picture lower than 2 pixels, gives black.
QColor SampleEdgeColour(const QImage& picture, int x);

// The spine top whose RGB(255, 0, 255) pixels are cut out of the book-shaped window.
QImage PaintSpineTop();

// The paper of a book: its DefaultPaper blob when it decodes, else the default paper file of the
// application folder, else the built-in texture. Never null.
QImage LoadPaper(const QByteArray& defaultPaper, const QString& appFolder);

// A path stored in a book (WallpaperFile, BkMarkStyleFile) as a file of the data folder: only
// its base name counts, looked up case-blind, and only a regular file inside the folder of at
// most kMaxBookPictureBytes is accepted. Empty when none qualifies.
QString ResolveBookDataFile(const QString& folder, const QString& storedPath);

// Largest picture file a book takes as paper or wallpaper, and the largest side it keeps.
inline constexpr qint64 kMaxBookPictureBytes = 64LL * 1024 * 1024;
inline constexpr int kMaxStoredPictureSide = 4096;

// The bytes a chosen picture file is stored in a book with (ASelectPaper, ASelectWallpaper):
// the file when it is a regular file under the cap that decodes within the allocation limit;
// a picture with a side above kMaxStoredPictureSide is scaled to fit and stored as JPEG.
// False (bytes empty) otherwise; the caller shows "打开图片出错。".
bool PreparePictureForBook(const QString& fileName, QByteArray& bytes);
QString PictureErrorText(); // "打开图片出错。"
