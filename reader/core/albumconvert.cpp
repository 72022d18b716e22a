/*
 * Converts an album file, which holds one album with its books and their pages, into books of the
 * reader's format. Each old book is filled, in one transaction, into a fresh copy of the book
 * template kept under a random hidden name. A lone book ends up at the album's own path through
 * one final rename, made after the album is closed. Several books go into a folder named after the
 * album inside the book folder, each placed without overwriting, and the album is deleted if the
 * user confirms. Conversion is refused while the maker runs, a check a test can replace through
 * SetMakerRunningProbe. Every failure inside is a BookDbError, which ConvertAlbumBook catches
 * before it removes unfinished copies and reports the outcome.
 */
#include "albumconvert.h"

#include "bookdatabase.h"
#include "bookformat.h"
#include "bookquery.h"
#include "bookschema.h"
#include "booksessionui.h"
#include "filenames.h"
#include "gbkscan.h"
#include "handoff.h"
#include "nativepath.h"
#include "pagekinds.h"
#include "programtable.h"
#include "safereplace.h"
#include "settings.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<bool()>& MakerProbe()
{
    // The probe is a function-local static, so a probe set by SetMakerRunningProbe stays in place
    // for later calls. While it is empty, the maker's window is looked up instead.
    static std::function<bool()> probe;
    return probe;
}

// The maker's endpoint answers while it runs. Taking its single-instance lock to look would make a
// maker that starts at that moment believe another one runs, and end.
bool ProbeMakerWindow()
{
    return !FindProgramWindow(kProgramMaker).isEmpty();
}

// Every failure here becomes an Io BookDbError. ConvertAlbumBook catches these to undo its work.
[[noreturn]] void Fail(const char* what)
{
    throw BookDbError(BookDbError::Io, what);
}

// The template in the application folder; its name is matched case-blind, as copies from
// case-blind file systems may spell it otherwise.
QString BookTemplatePath()
{
    const QDir app(GetAppFolder());
    const QString exact = app.filePath(QLatin1String(kBookTemplateFileName));
    if (QFileInfo(exact).isFile())
        return exact;
    // QDir name filters match case-blind unless asked otherwise. Of several matches, the first in
    // name order is used; with none, the result is empty.
    const QStringList names
        = app.entryList({ QLatin1String(kBookTemplateFileName) }, QDir::Files, QDir::Name);
    return names.isEmpty() ? QString() : app.filePath(names.first());
}

// A fresh copy of the template under a name nobody else uses, in folder.
QString MakeWorkCopy(const QString& folder)
{
    const QString templatePath = BookTemplatePath();
    if (templatePath.isEmpty())
        Fail("the book template is missing");
    // Up to 16 random 64-bit hex names are tried, each with a leading dot. A name already taken is
    // skipped. A copy that fails ends the loop at once, and both cases end in Fail.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString work = AddTrailingBackslash(folder) + QStringLiteral(".Corvane_")
            + QString::number(QRandomGenerator::global()->generate64(), 16) + QStringLiteral(".tmp");
        if (NativeExists(work))
            continue;
        if (!CopyNativeFileOver(templatePath, work))
            break;
        ::chmod(NativePath(work).constData(), 0644);
        return work;
    }
    Fail("cannot copy the book template");
}

// Puts a finished file in place at target, or to target with " (2)", " (3)" ... before its extension
// when a file of that name exists. Returns the name used; empty on failure (file left as it is).
QString PlaceWithoutOverwrite(const QString& file, const QString& target)
{
    // For a target "d/b.pfq", stem is "d/b" and extension ".pfq". The first try is the target
    // itself; n = 2 gives "d/b(2).pfq", and so on up to 999, after which the result is empty.
    const QString stem = RemovePathExt(target);
    const QString extension = target.mid(stem.size());
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = n == 1 ? target : stem + QStringLiteral("(%1)").arg(n) + extension;
        PlaceOptions options;
        options.mayReplace = false;
        switch (PutFileInPlace(file, candidate, options)) {
        case PlaceResult::Placed:
            return candidate;
        case PlaceResult::NameTaken:
            // A name that is taken moves on to the next number, while an outright failure ends the
            // search.
            continue;
        case PlaceResult::Failed:
            return QString();
        }
    }
    return QString();
}

// The facts come from the album with the lowest id, with each page size clamped to 0…8192.
struct AlbumFacts
{
    qint64 id = 0;
    AnsiString title;
    int pageWidth = 0;
    int pageHeight = 0;
};

struct OldBook
{
    qint64 id = 0;
    AnsiString title;
    AnsiString summary;
    bool hasWriter = false;
    // These fields are read and written only when hasWriter is set, that is, when the album's
    // books table has a writer column.
    AnsiString writer, writer2, drawer, coverDrawer, publisher, publishDate;
};

// Fills the work copy at work with one old book, in one transaction; closes it.
void FillBook(
    const QString& work, BookDatabase& album, const AlbumFacts& facts, const OldBook& old, bool several)
{
    BookDatabase book;
    // The work copy is opened exclusively, and its rows are written under one transaction.
    if (book.open(work, BookKey::Book, BookOpenMode::Exclusive) != BookOpenResult::Ok)
        Fail("cannot open the work copy");
    BookTransaction transaction(book);
    {
        BookQuery books(book, "select * from books");
        books.open();
        books.append();
        // With several books, each title is the album title followed by the book's own title.
        // Every text is cut by AnsiCut to its length: 80 or 50 here.
        books.setText("title", AnsiCut(several ? facts.title + old.title : old.title, 80));
        books.setText("summary", old.summary);
        if (old.hasWriter) {
            books.setText("writer", AnsiCut(old.writer, 50));
            books.setText("writer2", AnsiCut(old.writer2, 50));
            books.setText("drawer", AnsiCut(old.drawer, 50));
            books.setText("coverDrawer", AnsiCut(old.coverDrawer, 50));
            books.setText("Publisher", AnsiCut(old.publisher, 80));
            books.setText("Publishdate", AnsiCut(old.publishDate, 50));
        }
        books.setText("guid", NewGuidString());
        books.setText("Maker", "Tavio");
        books.setDateTime("Maketime", QDateTime::currentDateTime());
        books.setInt("LastreadPage", kNeverReadPage);
        books.setInt("Booktype", 1);
        books.setInt("Category", 1);
        books.setText("keyword", AnsiCut(old.title, 50));
        books.setBool("SinglePageSupport", true);
        books.setInt("Pagew", facts.pageWidth);
        books.setInt("Pageh", facts.pageHeight);
        books.setInt("Pageroll", 0);
        books.setText("fontname", A("宋体"));
        books.setInt("fontsize", 14);
        books.post();
        // The id of the row just posted links the copied pages to the new book.
        const qint64 newBookId = books.asInt64("id");

        BookQuery pages(book, "select * from pages");
        pages.open();
        CopyAlbumPages(album, old.id, pages, newBookId);
    }
    transaction.commit();
    book.close();
}

} // namespace

void SetMakerRunningProbe(std::function<bool()> probe)
{
    // Setting an empty function brings back the lookup of the maker's window.
    MakerProbe() = std::move(probe);
}

bool IsMakerRunning()
{
    const auto& probe = MakerProbe();
    return probe ? probe() : ProbeMakerWindow();
}

QString AlbumFileNameComponent(const AnsiString& title, const QString& fallback)
{
    QString name = RemoveInvalidFileNameChars(FromAnsi(title)).trimmed();
    // No hidden files: a leading dot goes.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return SafeFileNameComponent(name, fallback);
}

void CopyAlbumPages(BookDatabase& album, qint64 oldBookId, BookQuery& newPages, qint64 newBookId)
{
    // Albums without an isindex column keep no page type. Their cover and title page are marked in
    // PageNumber instead: −2 for the cover, which becomes number −1, and −1 for the title page,
    // which becomes number 0.
    const bool hasPageType = album.columnExists("pages", "isindex");
    BookQuery old(album);
    old.setParam("id", oldBookId);
    old.setSql("select * from pages where pages.book_id =:id order by id");
    old.open();
    for (old.first(); !old.eof(); old.next()) {
        newPages.append();
        newPages.setInt("book_id", newBookId);
        AnsiString indexTitle = old.asText("indextitle");
        const int imageType = old.asInt("imageType");
        newPages.setInt("imagetype", imageType);
        QByteArray image = old.asBytes("image");
        if (imageType == itText) {
            // The template has BookVersion, so its text pages are read as compressed.
            AnsiString text;
            // The old text is decoded as uncompressed and encoded again as compressed.
            DecodeTextPage(image, false, text);
            image = EncodeTextPage(text, true);
        }
        newPages.setBytes("image", image);

        const int oldNumber = old.asInt("PageNumber");
        int pageType = ptInnerPage;
        bool isIndex = false;
        int pageNumber = oldNumber;
        if (hasPageType) {
            const int oldType = old.asInt("Pagetype");
            // Positive old types move down by one, so an old 3 becomes 2; zero and negative types
            // are kept.
            pageType = oldType > 0 ? oldType - 1 : oldType;
            isIndex = old.asBool("isindex");
            // Covers and title pages take the standard name of their type as their index title.
            if (pageType == ptCover || pageType == ptTitlePage)
                indexTitle = PageTypeName(pageType);
        } else if (oldNumber == -2) {
            pageType = ptCover;
            isIndex = true;
            indexTitle = PageTypeName(ptCover);
            pageNumber = -1;
        } else if (oldNumber == -1) {
            pageType = ptTitlePage;
            isIndex = true;
            indexTitle = PageTypeName(ptTitlePage);
            pageNumber = 0;
        }
        newPages.setInt("PageType", pageType);
        newPages.setBool("isindex", isIndex);
        newPages.setText("indextitle", AnsiCut(indexTitle, 255));
        newPages.setInt("pagenumber", pageNumber);
        newPages.post();
    }
}

bool ConvertAlbumBook(QString& path, BookSessionUi& ui)
{
    // This check comes before any file is opened.
    if (IsMakerRunning()) {
        ui.ShowMessage(A("Bindra正在使用中，请先关闭Bindra，再进行转换。"));
        return false;
    }

    bool result = false;
    bool several = false;
    QString firstTarget;
    QString loneWork; // the lone book, complete, waiting for the album to be closed
    bool infoShown = false;

    // A path that is no file leaves result false, so only the failure message is shown.
    if (NativeIsFile(path)) {
        QString work;
        try {
            BookDatabase album;
            if (album.open(path, BookKey::Album, BookOpenMode::Shared) != BookOpenResult::Ok)
                Fail("cannot open the album");

            AlbumFacts facts;
            {
                BookQuery albums(album, "select * from albums order by id");
                albums.open();
                // A file with no album row fails. Only the album with the lowest id is converted.
                if (albums.recordCount() == 0)
                    Fail("the file holds no album");
                facts.id = albums.asInt64("id");
                facts.title = albums.asText("title");
                facts.pageWidth = qBound(0, albums.asInt("Pagewidth"), 8192);
                facts.pageHeight = qBound(0, albums.asInt("Pageheight"), 8192);
            }

            std::vector<OldBook> oldBooks;
            {
                const bool hasWriter = album.columnExists("books", "writer");
                BookQuery books(album);
                books.setParam("id", facts.id);
                books.setSql("select * from books where books.album_id =:id order by id");
                books.open();
                for (books.first(); !books.eof(); books.next()) {
                    OldBook book;
                    book.id = books.asInt64("id");
                    book.title = books.asText("title");
                    book.summary = books.asText("summary");
                    book.hasWriter = hasWriter;
                    if (hasWriter) {
                        book.writer = books.asText("writer");
                        book.writer2 = books.asText("writer2");
                        book.drawer = books.asText("drawer");
                        book.coverDrawer = books.asText("Coverdrawer");
                        book.publisher = books.asText("Publisher");
                        book.publishDate = books.asText("Publishdate");
                    }
                    oldBooks.push_back(book);
                }
            }
            if (oldBooks.empty())
                Fail("the album holds no book");
            several = oldBooks.size() > 1;
            if (several)
                ui.ShowMessage(A("这本专辑书里包含多本书，需要逐一转换。\r\n\r\n转换后的书将存放在您Tavio的“b"
                                 "ook”文件夹中。"));

            // An empty book folder setting falls back to the default folder. This matters only
            // when there are several books.
            QString bookFolder = FromAnsi(TavioSet.MyBookFolder);
            if (bookFolder.isEmpty())
                bookFolder = GetDefaultBookFolder();
            const QString albumName = AlbumFileNameComponent(facts.title, QString::fromUtf8("专辑"));

            for (size_t i = 0; i < oldBooks.size(); ++i) {
                const OldBook& old = oldBooks[i];
                QString folder;
                QString target;
                if (several) {
                    if (bookFolder.isEmpty())
                        Fail("no book folder");
                    folder = AddTrailingBackslash(bookFolder) + albumName;
                    // Each book is named after the album title plus its own title. If that gives
                    // no usable name, the album's name plus the book's 1-based number is used.
                    target = folder + u'/'
                        + AlbumFileNameComponent(facts.title + old.title, albumName + QString::number(i + 1))
                        + QStringLiteral(".pfq");
                    // The target is checked to stay inside the book folder before the album's
                    // folder is created.
                    if (!IsPathInsideFolder(bookFolder, target))
                        Fail("a converted book would leave the book folder");
                    if (!QDir().mkpath(folder))
                        Fail("cannot create the album folder");
                } else {
                    // The lone book's work copy sits in the album's folder, so the final
                    // PutFileInPlace moves it within that folder.
                    folder = FolderOfPath(AbsoluteNativePath(path));
                    target = path;
                }

                work = MakeWorkCopy(folder);
                ui.ShowInfoText(A("正在转换") + AnsiCut(old.title, 80) + "...");
                infoShown = true;
                ui.ProcessEvents();
                FillBook(work, album, facts, old, several);

                if (several) {
                    const QString placed = PlaceWithoutOverwrite(work, target);
                    if (placed.isEmpty())
                        Fail("cannot move a converted book into place");
                    // Clearing work once the book is placed keeps the catch handler from deleting
                    // a finished book.
                    work.clear();
                    if (firstTarget.isEmpty())
                        firstTarget = placed;
                } else {
                    // The book takes the album's place and keeps who may read it.
                    struct stat albumFile
                    {
                    };
                    // The album's permission bits are copied to the work copy. If stat fails, the
                    // copy keeps 0644.
                    if (::stat(NativePath(path).constData(), &albumFile) == 0)
                        ::chmod(NativePath(work).constData(), albumFile.st_mode & 07777);
                    // The lone book waits under its work name until the album is closed below.
                    loneWork = work;
                    work.clear();
                }
            }
            album.close();
            result = true;
        } catch (const BookDbError& error) {
            qWarning() << "album conversion failed:" << error.what();
            // Only the book being filled and the waiting lone book are removed; books already
            // placed stay.
            if (!work.isEmpty())
                RemoveNativeFile(work);
            if (!loneWork.isEmpty())
                RemoveNativeFile(loneWork);
            loneWork.clear();
            result = false;
        }
    }
    if (infoShown)
        ui.HideInfoText();

    if (result) {
        if (several) {
            // The album is deleted only on the user's confirmation, and a failed delete is only
            // logged. path then names the first book placed.
            if (ui.Confirm(A("原来的专辑不能在新版本下使用。您可以删除原来的专辑。是否删除？"))
                && !RemoveNativeFile(path))
                qWarning() << "the converted album could not be deleted:" << path;
            path = firstTarget;
        } else {
            // One rename replaces the album: there is always either it or the complete book.
            result = PutFileInPlace(loneWork, path) == PlaceResult::Placed;
            // If the rename fails, the waiting book is removed and the album stays where it was.
            if (!result)
                RemoveNativeFile(loneWork);
        }
    }

    ui.ShowMessage(result ? A("转换完成") : A("转换出错"));
    return result;
}
