#pragma once

// What the reader takes out of the open book (its text, cover, paper and wallpaper) and the
// cover replacement, on the book session without widgets. The window adds the dialogs.

#include "ansistring.h"
#include "pagestyle.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class TBookSession;
struct TBookRecord;

// Every page's text in page-number order, each non-empty one after CR LF: the result begins
// with CR LF.
AnsiString GetBookText(TBookSession& session);

// The export file's bytes: format 0 joins the lines into natural paragraphs first, format 1
// keeps the book's lines. Each line ends in CR LF. GBK.
QByteArray TextExportBytes(const AnsiString& text, int format);
// Writes beside the target and renames over it. False when it cannot be written.
bool WriteExportFile(const QString& fileName, const QByteArray& bytes);

// The cover's picture bytes (the first page in page-number order); empty for a text cover.
QByteArray CoverPictureBytes(TBookSession& session);
// The book's wallpaper as stored; empty when it has none.
QByteArray BookWallpaperBytes(TBookSession& session);
// Decodes a picture and saves it as JPEG, quality 95. False when the bytes are no picture or
// the file cannot be written.
bool SavePictureAsJpeg(const QByteArray& pictureBytes, const QString& fileName);
bool SaveBitmapAsJpeg(const QImage& bitmap, const QString& fileName);

// The texts of the export and replacement.
QString NoWallpaperText(); // "本书没有桌布。"
QString PictureTooSmallText(); // "图片太小，请重新指定封面图片。"

inline constexpr int kMinCoverWidth = 150;
inline constexpr int kMinCoverHeight = 200;

struct TReplaceCoverResult
{
    int size = -1; // bytes stored, -1 on failure
    QString message; // what to tell the user (the failure, or that the book must be reopened)
    bool closeBook = false; // a picture book's page size changed: the window closes
};

// Puts the picture file in place of the cover (pages row id 1). A picture book takes the
// picture's size as its page size, with no gutter. The page size and the cover are written in
// one transaction: a failure leaves both as they were.
TReplaceCoverResult ReplaceCover(TBookSession& session, const QString& picturePath);
