/*
 * Reads the open book through its session and database and turns it into export data: the whole
 * text gathered page by page, that text reshaped into CR LF lines for a file, the cover picture
 * and the wallpaper as stored bytes, and JPEG files made from them. ReplaceCover works in the
 * other direction. It checks a picture file, then in one BookTransaction updates the books row of
 * a picture book and stores the picture, passed through ScramblePicture, in pages row id 1.
 * Finally it has the session reload its page rows. Each function that reads the database catches
 * its errors and logs them, so callers only see empty or failed results.
 */
#include "bookexports.h"

#include "bookdatabase.h"
#include "bookformat.h"
#include "bookquery.h"
#include "booksession.h"
#include "encodings.h"
#include "graphics.h"
#include "pagekinds.h"
#include "safereplace.h"
#include "textutils.h"

#include <QFile>

#include <QDebug>

namespace {
// The page rows with book_id 1 in page-number order, shared by the text and cover readers, so the
// cover is the lowest-numbered page.
const char kPagesInOrder[] = "select * from pages where pages.book_id =1 order by pagenumber";
}

AnsiString GetBookText(TBookSession& session)
{
    AnsiString result;
    if (!session.IsBookOpen())
        return result;
    try {
        BookQuery pages(session.db, kPagesInOrder);
        pages.open();
        for (; !pages.eof(); pages.next()) {
            AnsiString text;
            session.GetPageText(pages, text);
            // A page with no text adds nothing, not even the separator, so blank pages leave no
            // empty lines.
            if (!text.isEmpty()) {
                result += "\r\n";
                result += text;
            }
            // Stops on the last record counted by recordCount, so the loop ends there without
            // another next() call.
            if (pages.recNo() + 1 >= pages.recordCount())
                break;
        }
    } catch (const BookDbError& error) {
        // A database error ends the walk, and the text gathered up to then is returned.
        qWarning() << "book text:" << error.what();
    }
    return result;
}

QByteArray TextExportBytes(const AnsiString& text, int format)
{
    const AnsiString source = format == 0 ? JoinParagraphs(text, false) : text;
    QByteArray out;
    // Only a capacity hint: the text plus some growth for a lone CR or LF becoming CR LF, and the
    // final pair.
    out.reserve(source.size() + source.size() / 16 + 2);
    qsizetype start = 0;
    const qsizetype n = source.size();
    // Examples: "a\r\nb\n" gives "a\r\nb\r\n" and "a\rb" gives "a\r\nb\r\n". Empty text gives a
    // single "\r\n", since the n > 0 test below lets that one empty line through.
    while (start <= n) {
        qsizetype end = start;
        while (end < n && source[end] != '\r' && source[end] != '\n')
            ++end;
        if (end == n && start == n && n > 0)
            break; // the text ended with a line end: no empty line after it
        out += source.mid(start, end - start);
        out += "\r\n";
        if (end >= n)
            break;
        // CR LF, CR or LF ends a line.
        start = end + ((source[end] == '\r' && end + 1 < n && source[end + 1] == '\n') ? 2 : 1);
    }
    return out;
}

bool WriteExportFile(const QString& fileName, const QByteArray& bytes)
{
    // True only for PlaceResult::Placed; every other result of ReplaceFileContents counts as
    // failure.
    return ReplaceFileContents(fileName, bytes) == PlaceResult::Placed;
}

QByteArray CoverPictureBytes(TBookSession& session)
{
    QByteArray bytes;
    if (!session.IsBookOpen())
        return bytes;
    try {
        BookQuery pages(session.db, kPagesInOrder);
        pages.open();
        // An empty page list leaves bytes empty.
        if (!pages.isEmpty())
            session.GetPagePicture(pages, bytes);
    } catch (const BookDbError& error) {
        qWarning() << "cover:" << error.what();
        // Drops any bytes written before the error, so a failed read never returns part of a
        // picture.
        bytes.clear();
    }
    return bytes;
}

QByteArray BookWallpaperBytes(TBookSession& session)
{
    if (!session.IsBookOpen())
        return {};
    try {
        BookQuery books(session.db, "select * from books order by id");
        books.open();
        // A books table without the DefaultWallpaper column counts as a book with no wallpaper.
        if (books.isEmpty() || !books.hasField("DefaultWallpaper"))
            return {};
        QByteArray bytes = books.asBytes("DefaultWallpaper");
        // A wallpaper above kMaxBookPictureFileBytes is treated as none rather than returned.
        if (bytes.size() > kMaxBookPictureFileBytes)
            return {};
        return bytes;
    } catch (const BookDbError& error) {
        qWarning() << "wallpaper:" << error.what();
        return {};
    }
}

bool SaveBitmapAsJpeg(const QImage& bitmap, const QString& fileName)
{
    // A null image fails without touching the file.
    return !bitmap.isNull() && SaveGpBitmap(bitmap, fileName, GpJpeg, 95);
}

bool SavePictureAsJpeg(const QByteArray& pictureBytes, const QString& fileName)
{
    QImage bitmap;
    // Empty bytes fail before any decode is attempted.
    if (pictureBytes.isEmpty() || !StreamToGpBitmap(bitmap, pictureBytes))
        return false;
    return SaveBitmapAsJpeg(bitmap, fileName);
}

QString NoWallpaperText()
{
    return QStringLiteral("本书没有桌布。");
}

QString PictureTooSmallText()
{
    return QStringLiteral("图片太小，请重新指定封面图片。");
}

TReplaceCoverResult ReplaceCover(TBookSession& session, const QString& picturePath)
{
    TReplaceCoverResult result;
    // Step 1: the size, read from the header without decoding the whole picture.
    QFile file(picturePath);
    // The size check runs before readAll, so a file above kMaxPagePictureBytes is never loaded
    // into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPagePictureBytes) {
        result.message = PictureOpenErrorText();
        return result;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QImage probe;
    if (!StreamToGpBitmap(probe, bytes)) {
        result.message = PictureOpenErrorText();
        return result;
    }
    const QSize size = probe.size();
    // Releases the decoded pixels, since only the size is needed from here on.
    probe = QImage();
    // Example: 150 by 199 is rejected, while 150 by 200 passes.
    if (size.width() < kMinCoverWidth || size.height() < kMinCoverHeight) {
        result.message = PictureTooSmallText();
        return result;
    }
    // Checked after the file, so a bad or small picture is reported even when no book is open.
    if (!session.IsBookOpen()) {
        result.message = QStringLiteral("Open Q_book Error");
        return result;
    }

    bool pictureBook = false;
    try {
        // commit() below is reached only when both the books row and the cover row were posted,
        // because each inner catch returns first.
        BookTransaction transaction(session.db);
        // Step 2: a picture book's pages take the picture's size.
        try {
            BookQuery books(session.db, "select * from books order by id");
            books.open();
            if (books.isEmpty())
                throw BookDbError(BookDbError::Sql, "no books row");
            // booktype 1 marks a picture book; any other book keeps its page size.
            pictureBook = books.asInt("booktype") == 1;
            if (pictureBook) {
                books.edit();
                books.setInt("pagew", size.width());
                books.setInt("pageh", size.height());
                books.setInt("pageroll", 0);
                books.post();
            }
        } catch (const BookDbError& error) {
            qWarning() << "cover, book row:" << error.what();
            result.message = QStringLiteral("Open Q_book Error");
            return result;
        }
        // Step 3: the cover row by its id (a where without order gives no defined first row).
        try {
            // Only a copy is scrambled, so bytes keeps the file's content and its length for
            // result.size.
            QByteArray stored = bytes;
            ScramblePicture(stored);
            BookQuery cover(session.db, "select * from pages where id=1");
            cover.open();
            if (cover.isEmpty())
                throw BookDbError(BookDbError::Sql, "no cover row");
            cover.edit();
            cover.setBytes("image", stored);
            cover.post();
        } catch (const BookDbError& error) {
            qWarning() << "cover, page row:" << error.what();
            result.message = QStringLiteral("Open Q_page error");
            return result;
        }
        transaction.commit();
    } catch (const BookDbError& error) {
        // Catches errors from creating the transaction or from commit(), which lie outside the two
        // guarded steps.
        qWarning() << "cover:" << error.what();
        result.message = QStringLiteral("Open Q_page error");
        return result;
    }
    // Reached only on success, so size stays -1 on every failure path.
    result.size = int(bytes.size());
    if (pictureBook) {
        result.closeBook = true;
        result.message = QStringLiteral("封面已经更换，需要先关闭这本书，然后您再打开。");
    }
    // Runs after every successful replacement, picture book or not, so the session re-reads the
    // changed cover row.
    session.ReloadPageRows();
    return result;
}
