/*
 * Reads what a bookshelf and a property view show from book files opened read-only. ReadBookInfo
 * fills a TDBReco from the first books row and the highest page number, and BookPropertiesText
 * turns such a record into labelled lines. ReadBookCover takes the picture of pages row 1 and
 * decodes it, with size limits at the query, after it and at the image header. The label tables
 * share their index order with the values built in BookPropertiesText. The other helpers probe a
 * file: whether its open reports an interrupted write, whether an exclusive open fails, and a
 * picture stored at the tail of a file that is not a book.
 */
#include "booksummary.h"

#include "bookdatabase.h"
#include "bookformat.h"
#include "bookstatement.h"
#include "gbkscan.h"
#include "nativepath.h"
#include "pagekinds.h"
#include "textutils.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLocale>

#include <array>
#include <sys/stat.h>

namespace {

AnsiString Cut(const AnsiString& text, qsizetype capacity)
{
    return AnsiCut(text, capacity);
}

// An invalid time, such as a NULL column read by asDateTime, gives an empty string instead of a
// locale's text for an invalid date.
AnsiString ShortDate(const QDateTime& when)
{
    if (!when.isValid())
        return {};
    return ToAnsi(QLocale().toString(when.date(), QLocale::ShortFormat));
}

// The record holds the stored category minus one, so a stored 0 arrives as 255; any index not
// below kBookCategoryCount shows as empty.
AnsiString CategoryName(quint8 index)
{
    return index < kBookCategoryCount ? BookCategoryName(index) : AnsiString();
}

} // namespace

// Indexes follow the order of the values in BookPropertiesText. An index outside 0..12 returns the
// static empty string, so the returned reference stays valid.
const AnsiString& BookPropertyLabel(int index)
{
    static const std::array<AnsiString, kBookPropertyLabelCount> labels = {
        A("书    名"),
        A("类    别"),
        A("作    者"),
        A("制    作"),
        A("制作日期"),
        A("页    数"),
        A("上次阅读"),
        A("改    编"),
        A("出版日期"),
        A("出 版 者"),
        A("绘    画"),
        A("封 面 画"),
        A("文 件 名"),
    };
    static const AnsiString none;
    return index >= 0 && index < kBookPropertyLabelCount ? labels[size_t(index)] : none;
}

const AnsiString& BookshelfColumnCaption(int index)
{
    static const std::array<AnsiString, kBookshelfColumnCount> captions = {
        A("书名"),
        A("类别"),
        A("作者"),
        A("制作"),
        A("制作日期"),
        A("页数"),
        A("上次阅读"),
        A("文件名"),
    };
    // Out-of-range indexes get a static empty string here as well.
    static const AnsiString none;
    return index >= 0 && index < kBookshelfColumnCount ? captions[size_t(index)] : none;
}

bool ReadBookInfo(TDBReco& reco)
{
    // Set before anything is read, so the caller sees it even when the function returns false.
    reco.IsBook = true;
    BookDatabase db;
    if (db.open(reco.Path, BookKey::Book, BookOpenMode::ReadOnly) != BookOpenResult::Ok)
        return false;
    try {
        // Only the columns the summary shows: a maker's books row also holds its paper and
        // wallpaper pictures, hundreds of kilobytes that would be decrypted for nothing.
        // "order by id": a file with two books rows is the book of the lowest id. Two plain
        // statements, read once: the shelf reads thousands of books.
        BookStatement books(db.handle(),
            "select id, BookType, KeyWord, category, Maker, MakeTime, LastReadTime, title, Writer, Writer2, "
            "Publisher, PublishDate, Drawer, CoverDrawer, Summary from books order by id limit 1");
        if (!books.step())
            return false;
        // ?1 is bound by position with the id from column 0 of the books row.
        BookStatement pages(db.handle(), "select max(pagenumber) from pages where book_id = ?1");
        pages.bind(1, BookValue::fromInt(books.int64At(0)));
        // max() over no rows still yields one row holding NULL, so a book without pages is caught
        // by isNull, not by step().
        if (!pages.step() || pages.value(0).isNull())
            return false;
        reco.PageCount = pages.intAt(0);

        reco.BookType = quint8(books.intAt(1));
        reco.KeyWord = Cut(books.textAt(2), 50);
        // A stored 0 becomes -1, which the quint8 cast turns into 255.
        reco.CategoryIndex = quint8(books.intAt(3) - 1);
        reco.Maker = Cut(books.textAt(4), 50);
        reco.MakeTime = books.value(5).asDateTime();
        reco.LastReadTime = books.value(6).asDateTime();
        reco.Title = Cut(books.textAt(7), 80);
        reco.Writer = Cut(books.textAt(8), 50);
        reco.Writer2 = Cut(books.textAt(9), 50);
        reco.Publisher = Cut(books.textAt(10), 80);
        reco.PublishDate = Cut(books.textAt(11), 10);
        reco.Drawer = Cut(books.textAt(12), 50);
        reco.CoverDrawer = Cut(books.textAt(13), 50);
        reco.Summary = books.textAt(14);
        // The summary is first shortened toward 190 bytes, then cut to a hard bound of 200 bytes.
        reco.ShortSummary = Cut(ShortenText(reco.Summary, 190), 200);
        return true;
    } catch (const BookDbError&) {
        return false;
    }
}

AnsiString UnreadableBookReason(const QString& path)
{
    BookDatabase db;
    // Only an UnfinishedWrite result gives the message. A readable book, a missing file or any
    // other open failure gives an empty string.
    if (db.open(path, BookKey::Book, BookOpenMode::ReadOnly) != BookOpenResult::UnfinishedWrite)
        return {};
    return A("这本书上次没有写完。只有能修改这本书和它所在文件夹的用户打开它，它才能恢复完整；"
             "在这之前不能读它。");
}

AnsiString BookPropertiesText(const TDBReco& reco)
{
    // Same order as the labels of BookPropertyLabel: each value is joined to the label with the
    // same index.
    const AnsiString values[kBookPropertyLabelCount] = {
        reco.Title,
        CategoryName(reco.CategoryIndex),
        reco.Writer,
        reco.Maker,
        ShortDate(reco.MakeTime),
        AnsiString::number(reco.PageCount),
        ShortDate(reco.LastReadTime),
        reco.Writer2,
        reco.PublishDate,
        reco.Publisher,
        reco.Drawer,
        reco.CoverDrawer,
        ToAnsi(DisplayPath(reco.Path)),
    };
    const AnsiString colon = A("：");
    AnsiString text;
    // Each line is the label, a full-width colon, the value and CRLF. The summary follows on its
    // own lines after its heading.
    for (int i = 0; i < kBookPropertyLabelCount; ++i)
        text += BookPropertyLabel(i) + colon + values[i] + "\r\n";
    text += A("内容简介") + colon + "\r\n" + JoinParagraphs(reco.Summary, false);
    return text;
}

AnsiString GetBookPropertiesText(const QString& bookPath)
{
    TDBReco reco;
    reco.Path = bookPath;
    if (!ReadBookInfo(reco))
        return {};
    return BookPropertiesText(reco);
}

int ReadBookCover(const QString& bookPath, QImage* image, QByteArray* bytes, int decodeWidth)
{
    BookDatabase db;
    if (db.open(bookPath, BookKey::Book, BookOpenMode::ReadOnly) != BookOpenResult::Ok)
        return 0;
    QByteArray picture;
    try {
        // A hostile book must not make us load a giant blob: SQLite refuses it from its stored
        // length (NULL), without reading it. One statement: the shell reads hundreds of covers.
        picture = db.scalar("select case when length(image) > :max then null else image end "
                            "from pages where id=1",
                        { { "max", BookValue::fromInt(kMaxCoverBytes) } })
                      .asBytes();
    } catch (const BookDbError&) {
        return 0;
    }
    // The connection is closed before decoding, so the file is not held open while the picture is
    // unscrambled and scaled.
    db.close();
    // The size is checked again after the query. A NULL image, which the query also gives for one
    // over the limit, reads as an empty array.
    if (picture.isEmpty() || picture.size() > kMaxCoverBytes)
        return 0;
    picture = DecodePicturePage(picture);

    QBuffer buffer(&picture);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Qt counts this limit in megabytes, so a header claiming huge dimensions is refused before
    // the pixels are allocated.
    reader.setAllocationLimit(256);
    const QSize size = reader.size();
    // reader.size() reads only the header. An unknown size skips both the side check and the
    // scaling.
    if (size.isValid() && (size.width() > kMaxCoverSide || size.height() > kMaxCoverSide))
        return 0;
    // The height is scaled with rounding to nearest and kept at 1 or more. For example, 1000x1500
    // at decodeWidth 200 gives (1500*200 + 500) / 1000 = 300, while a 4000x1 strip would give 0
    // and becomes 1. Pictures no wider than decodeWidth keep their size.
    if (decodeWidth > 0 && size.isValid() && size.width() > decodeWidth)
        reader.setScaledSize(QSize(decodeWidth,
            std::max(1, int((qint64(size.height()) * decodeWidth + size.width() / 2) / size.width()))));
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull())
        return 0;
    if (image)
        *image = decoded;
    if (bytes)
        *bytes = picture;
    // The count is of the unscrambled picture bytes, not of decoded pixels.
    return int(picture.size());
}

bool IsBookInUse(const QString& path)
{
    struct stat st
    {
    };
    // A path lstat cannot find is not in use. Only an existing path goes on to the exclusive open,
    // and any failure of that open counts as in use.
    if (::lstat(NativePath(path).constData(), &st) != 0)
        return false;
    BookDatabase db;
    return db.open(path, BookKey::Book, BookOpenMode::Exclusive) != BookOpenResult::Ok;
}

bool ReadTrailingPicture(const QString& fileName, QByteArray& picture)
{
    picture.clear();
    QFile file;
    if (!OpenNative(file, fileName))
        return false;
    const qint64 size = file.size();
    constexpr qint64 tailAfterPicture = kTrailingPictureTail + 4; // the size field and 752 bytes
    // The file must hold the 760-byte tail plus at least one picture byte; the size field is read
    // 756 bytes from the end.
    if (size < tailAfterPicture + 1 || !file.seek(size - kTrailingPictureTail))
        return false;
    unsigned char field[4];
    if (file.read(reinterpret_cast<char*>(field), 4) != 4)
        return false;
    // Built byte by byte as little-endian, whatever the host's byte order. A value with the top
    // bit set becomes negative and is rejected below.
    const qint32 n = qint32(
        quint32(field[0]) | quint32(field[1]) << 8 | quint32(field[2]) << 16 | quint32(field[3]) << 24);
    // Bounding n by what precedes the tail keeps the next seek at or after the file's start; e.g.
    // in a 10000-byte file n may be at most 9240.
    if (n <= 0 || n > size - tailAfterPicture)
        return false;
    if (!file.seek(size - tailAfterPicture - n))
        return false;
    QByteArray data = file.read(n);
    // On a short read picture stays empty, as it was cleared on entry.
    if (data.size() != n)
        return false;
    picture = data;
    return true;
}
