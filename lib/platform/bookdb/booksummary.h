#pragma once

#include "ansistring.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QImage;

// The facts of one book file that the bookshelf and the property view show, read without
// changing the file (opened read-only with a shared lock).
// Texts are GBK and hold at most the byte count noted (cut at a character boundary).
struct TDBReco
{
    QString Path; // set by the caller
    quint8 BookType = 0;
    AnsiString KeyWord; // 50
    quint8 CategoryIndex = 0; // books.category - 1, 0-based; 255 for a stored 0
    AnsiString Maker; // 50
    QDateTime MakeTime;
    QDateTime LastReadTime;
    AnsiString Title; // 80
    AnsiString Writer; // 50
    AnsiString Writer2; // 50
    AnsiString Publisher; // 80
    AnsiString PublishDate; // 10
    AnsiString Drawer; // 50
    AnsiString CoverDrawer; // 50
    AnsiString ShortSummary; // the summary shortened to 190 bytes plus "..."
    qint32 PageCount = 0; // the highest pagenumber of the book's pages
    AnsiString Summary; // whole
    bool IsBook = false;
};

// Fills reco from the book at reco.Path. False on any failure (missing, not a book, other key,
// no books row, no pages), keeping the fields read so far. IsBook is set first.
bool ReadBookInfo(TDBReco& reco);

// Why the summary readers cannot read the book at path when the book itself is not at fault: a
// write to it was cut off and only a user who may write the book and its folder can roll it
// back (which any of these readers does first when it may). Empty otherwise.
AnsiString UnreadableBookReason(const QString& path);

// The 13 property lines and the summary, or "" when ReadBookInfo fails.
AnsiString GetBookPropertiesText(const QString& bookPath);
// The same text for a record already read (dates in the locale's short date format).
AnsiString BookPropertiesText(const TDBReco& reco);

// The 13 labels of the property text and the 8 captions of the bookshelf columns, GBK.
const AnsiString& BookPropertyLabel(int index);
const AnsiString& BookshelfColumnCaption(int index);
inline constexpr int kBookPropertyLabelCount = 13;
inline constexpr int kBookshelfColumnCount = 8;

// Largest cover picture and dimensions accepted: a cover is a page picture, not a poster.
inline constexpr qsizetype kMaxCoverBytes = 32 * 1024 * 1024;
inline constexpr int kMaxCoverSide = 8192;

// Reads the picture of the pages row with id 1, unscrambles it and decodes it. Returns the
// number of picture bytes, 0 on any failure (no such row, not a picture, too large). image and
// bytes (either may be null) receive the decoded picture and its file bytes.
// With decodeWidth, a wider picture is decoded at that width (its height in proportion): a
// preview decodes only the pixels it shows.
int ReadBookCover(const QString& bookPath, QImage* image, QByteArray* bytes = nullptr, int decodeWidth = 0);

// True when the file exists and cannot be opened exclusively with the book password: another
// connection (this process or another) has it open, or it is no book. False for a missing file.
bool IsBookInUse(const QString& path);

// The picture stored in the tail of a file that is not a book:
// [picture N bytes][N: int32 little-endian][752 bytes], N counted back from the end.
// False when the file is shorter, N is not in 1..size-760, or reading fails.
bool ReadTrailingPicture(const QString& fileName, QByteArray& picture);
inline constexpr qsizetype kTrailingPictureTail = 756;
