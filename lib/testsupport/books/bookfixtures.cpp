/*
 * Builds book files for tests through the book layer: an application folder holding the book
 * template, books in the current schema or with older columns stripped, pages appended from
 * PageSpec lists, album files, and a copy of a book caught mid-transaction. MakeBook and MakeAlbum
 * edit the table definitions from BookSchema or AlbumSchema before creating any table, then write
 * rows with BookQuery. AddPages expects the single books row that MakeBook writes, because it
 * links every page to book_id 1. StatementTrace hooks one connection and keeps every SQL text it
 * runs until it is destroyed.
 */
#include "bookfixtures.h"

#include "bookdatabase.h"
#include "bookformat.h"
#include "bookquery.h"
#include "bookschema.h"
#include "settings.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Removes every column whose name matches any of names, ignoring case (qstricmp), with the
// erase-remove idiom; names the table lacks are ignored.
void RemoveColumns(BookTableDef& table, std::initializer_list<const char*> names)
{
    auto& columns = table.columns;
    columns.erase(std::remove_if(columns.begin(), columns.end(),
                      [&](const BookColumnDef& column) {
                          for (const char* name : names) {
                              if (qstricmp(column.name, name) == 0)
                                  return true;
                          }
                          return false;
                      }),
        columns.end());
}

// Changes the declared type of each column matching name, ignoring case; nothing happens when none
// matches.
void SetColumnType(BookTableDef& table, const char* name, const char* jetType)
{
    for (auto& column : table.columns) {
        if (qstricmp(column.name, name) == 0)
            column.jetType = jetType;
    }
}

// Opens exclusively; an ASSERT failure here ends only this helper, so the caller carries on with
// db unopened.
void OpenOrFail(BookDatabase& db, const QString& path, BookKey key)
{
    ASSERT_EQ(db.open(path, key, BookOpenMode::Exclusive), BookOpenResult::Ok) << path.toStdString();
}

} // namespace

// The template is written before SetAppFolder, and a failed write is only an EXPECT failure, so
// the folder is still made the program's.
QString SetUpAppFolder()
{
    const QString folder = MakeTestFolder(QStringLiteral("app"));
    QString error;
    EXPECT_TRUE(MakeBookTemplate(folder + QStringLiteral("/Corvane.dll"), &error)) << error.toStdString();
    SetAppFolder(folder);
    return folder;
}

// Each OldSchema flag set to false strips the matching columns, indexes or declared types from a
// copy of the current schema, so the file looks as an older writer left it.
QString MakeBook(const QString& folder, const QString& name, const OldSchema& schema)
{
    const QString path = folder + u'/' + name;
    // A copy, edited in place below; BookSchema's own definitions are not touched.
    std::vector<BookTableDef> tables = BookSchema();
    for (BookTableDef& table : tables) {
        const QByteArray tableName(table.name);
        if (tableName == "books") {
            if (!schema.bookVersion)
                RemoveColumns(table, { "BookVersion" });
            if (!schema.lineMetrics) {
                RemoveColumns(table, { "FontAntialias", "BookIndexStyle", "PageLineCount", "PageCharcount" });
                // keepPageLineHeight only matters when lineMetrics is false; with lineMetrics true
                // PageLineHeight is never removed.
                if (!schema.keepPageLineHeight)
                    RemoveColumns(table, { "PageLineHeight" });
            }
            if (!schema.vertAlign)
                RemoveColumns(table, { "PageVertAlign", "PageRightTurn" });
            if (!schema.media)
                RemoveColumns(table, { "PlayMediaMode", "PlayMediaAutoStart" });
        } else if (tableName == "pages") {
            if (!schema.lineMetrics)
                RemoveColumns(table, { "PicShowStyle", "PicShowTurn" });
            if (!schema.pageNumberType)
                RemoveColumns(table, { "Pagenumbertype", "IndexFeatureLineNum" });
            if (!schema.pageListIndex)
                table.indexes.erase(std::remove_if(table.indexes.begin(), table.indexes.end(),
                                        [](const BookIndexDef& i) { return QByteArray(i.name) == "list"; }),
                    table.indexes.end());
            // Older books declare these coordinates as integer, where the current schema uses
            // another type.
            if (!schema.singleCoordinates) {
                SetColumnType(table, "BkMarkLeft", "integer");
                SetColumnType(table, "BkMarkTop", "integer");
            }
        } else if (tableName == "Comments" && !schema.singleCoordinates) {
            for (const char* column : { "Left", "Top", "Width", "Height", "AnchorX", "AnchorY", "CoPointX",
                     "CoPointY", "RectWidth", "RectHeight" })
                SetColumnType(table, column, "integer");
        } else if (tableName == "points" && !schema.singleCoordinates) {
            SetColumnType(table, "pt_x", "integer");
            SetColumnType(table, "pt_y", "integer");
        }
    }

    // The tables are created in a transaction that the block closes before the books row is
    // written.
    BookDatabase db;
    EXPECT_EQ(db.create(path, BookKey::Book), BookOpenResult::Ok);
    {
        BookTransaction transaction(db);
        for (const BookTableDef& table : tables) {
            // Medias is left out when media is false or when mediasTable is false, so media true
            // with mediasTable false yields a book whose books row has the media columns but no
            // Medias table.
            if (QByteArray(table.name) == "Medias" && (!schema.media || !schema.mediasTable))
                continue;
            CreateBookTable(db, table);
        }
        transaction.commit();
    }
    // The row below sets only columns that exist in every schema variant; those stripped by a flag
    // are written only under the same flag, as a write to a missing column would fail.
    BookQuery books(db, "select * from books");
    books.open();
    books.append();
    books.setText("title", Gbk("测试书"));
    books.setText("guid", "0A1B2C3D-0000-1111-2222-333344445555");
    books.setInt("BookType", 0);
    books.setInt("category", 2);
    books.setText("Fontname", Gbk("宋体"));
    books.setInt("FontSize", 14);
    books.setInt("Pagew", 460);
    books.setInt("Pageh", 650);
    books.setInt("PageRoll", 40);
    books.setDouble("Page_px", 30);
    books.setDouble("page_py", 30);
    books.setInt("LastReadPage", kNeverReadPage);
    books.setInt("TextLineColor", -1);
    books.setInt("TextLineStyle", 1);
    // With lineMetrics false and keepPageLineHeight true only PageLineHeight survived the removal,
    // so it alone is written.
    if (schema.lineMetrics) {
        books.setBool("FontAntialias", true);
        books.setInt("PageLineHeight", 28);
        books.setInt("PageLineCount", 20);
        books.setInt("PageCharcount", 30);
    } else if (schema.keepPageLineHeight) {
        books.setInt("PageLineHeight", 28);
    }
    if (schema.bookVersion)
        books.setDouble("BookVersion", kBookWriterVersion);
    books.post();
    return path;
}

// All pages go in one transaction on an exclusive connection, in the order given; titles and
// bookmarks are converted from UTF-8 with Gbk.
void AddPages(const QString& path, const std::vector<PageSpec>& pages)
{
    BookDatabase db;
    OpenOrFail(db, path, BookKey::Book);
    BookTransaction transaction(db);
    BookQuery q(db, "select * from pages");
    q.open();
    for (const PageSpec& page : pages) {
        q.append();
        // 1 is the id of the single books row MakeBook writes.
        q.setInt("book_id", 1);
        q.setInt("pagenumber", page.pageNumber);
        q.setInt("PageType", page.pageType);
        q.setBool("isindex", page.isIndex);
        q.setText("indextitle", Gbk(page.indexTitle));
        q.setText("BkMarkCaption", Gbk(page.bookmark));
        q.setInt("imagetype", page.imageType);
        q.setBytes("image", page.content);
        q.post();
    }
    transaction.commit();
}

// The writes stay inside a transaction that is never committed; the copies are taken while it is
// still open, and the rollback at the end leaves the source as it was.
void CopyBookCutOffInAWrite(const QString& path, const QString& target)
{
    BookDatabase db;
    OpenOrFail(db, path, BookKey::Book);
    BookTransaction transaction(db);
    db.execute("update books set title = 'cut off'");
    // Zeroes every image but keeps its length, so each page changes while the file layout stays
    // the same.
    db.execute("update pages set image = zeroblob(length(image))");
    // More than the connection's cache holds: the changes above go into the file, and the
    // journal is synced, which makes it one a reader has to play back.
    for (int k = 0; k < 3000; ++k)
        db.execute("insert into pages (book_id, pagenumber, image) values (1, 100000, zeroblob(1000))");
    // QFile::copy does not overwrite an existing file, so leftovers from an earlier run are
    // removed first.
    QFile::remove(target);
    QFile::remove(target + QStringLiteral("-journal"));
    // The database and its journal are copied while the transaction is still open.
    EXPECT_TRUE(QFile::copy(path, target));
    EXPECT_TRUE(QFile::copy(path + QStringLiteral("-journal"), target + QStringLiteral("-journal")));
    transaction.rollback();
}

// With bodyCount 3 the numbers run -2, -1, 0, 1, 2, 3, 4, 5: eight pages, the first two with
// isIndex true and a title.
std::vector<PageSpec> FrontBodyBackPages(int bodyCount)
{
    std::vector<PageSpec> pages;
    pages.push_back({ 0, -2, true, "封面" });
    pages.push_back({ 1, -1, true, "扉页" });
    pages.push_back({ 3, 0 });
    for (int i = 1; i <= bodyCount; ++i)
        pages.push_back({ 2, i });
    pages.push_back({ 4, bodyCount + 1 });
    pages.push_back({ 5, bodyCount + 2 });
    return pages;
}

// Everything is written in one transaction opened before the tables are created and committed
// after the last page.
QString MakeAlbum(
    const QString& folder, const QString& name, const std::vector<AlbumSpec>& albums, bool withTypes)
{
    const QString path = folder + u'/' + name;
    std::vector<BookTableDef> tables = AlbumSchema();
    // Without types the books table loses its writer and publishing columns and pages loses
    // isindex and Pagetype, so the writes of those are guarded by the same flag below.
    if (!withTypes) {
        for (BookTableDef& table : tables) {
            if (QByteArray(table.name) == "books")
                RemoveColumns(
                    table, { "writer", "writer2", "drawer", "Coverdrawer", "Publisher", "Publishdate" });
            if (QByteArray(table.name) == "pages")
                RemoveColumns(table, { "isindex", "Pagetype" });
        }
    }
    BookDatabase db;
    EXPECT_EQ(db.create(path, BookKey::Album), BookOpenResult::Ok);
    BookTransaction transaction(db);
    for (const BookTableDef& table : tables)
        CreateBookTable(db, table);
    BookQuery albumRows(db, "select * from albums");
    BookQuery bookRows(db, "select * from books");
    BookQuery pageRows(db, "select * from pages");
    albumRows.open();
    bookRows.open();
    pageRows.open();
    for (const AlbumSpec& album : albums) {
        albumRows.append();
        albumRows.setText("title", Gbk(album.title));
        albumRows.setInt("Pagewidth", album.pageWidth);
        albumRows.setInt("Pageheight", album.pageHeight);
        albumRows.post();
        // The id of the row just posted links each book to its album; the same is done for pages
        // at the book level.
        const qint64 albumId = albumRows.asInt64("id");
        for (const AlbumBookSpec& book : album.books) {
            bookRows.append();
            bookRows.setInt("album_id", albumId);
            bookRows.setText("title", Gbk(book.title));
            bookRows.setText("summary", Gbk("旧书简介"));
            if (withTypes)
                bookRows.setText("writer", Gbk("作者甲"));
            bookRows.post();
            const qint64 bookId = bookRows.asInt64("id");
            for (const PageSpec& page : book.pages) {
                pageRows.append();
                pageRows.setInt("book_id", bookId);
                pageRows.setInt("PageNumber", page.pageNumber);
                pageRows.setInt("imageType", page.imageType);
                pageRows.setBytes("image", page.content);
                pageRows.setText("indextitle", Gbk(page.indexTitle));
                if (withTypes) {
                    pageRows.setInt("Pagetype", page.pageType);
                    pageRows.setBool("isindex", page.isIndex);
                }
                pageRows.post();
            }
        }
    }
    transaction.commit();
    return path;
}

// The hook captures this, so the trace must not outlive db and must stay at one address; copying
// is deleted for that reason.
StatementTrace::StatementTrace(BookDatabase& db)
    : m_db(db)
{
    m_db.setTraceHook([this](const QByteArray& sql) { statements.append(sql); });
}

StatementTrace::~StatementTrace()
{
    // An empty hook replaces the one capturing this, so db stops calling into a destroyed trace.
    m_db.setTraceHook({});
}

QList<QByteArray> StatementTrace::writes() const
{
    QList<QByteArray> found;
    for (const QByteArray& sql : statements) {
        // The first word after trimming and lowercasing: "  INSERT into pages ..." gives "insert".
        // A statement that starts with a comment or with WITH is not counted.
        const QByteArray word = sql.trimmed().toLower().split(' ').value(0);
        if (word == "alter" || word == "create" || word == "update" || word == "insert" || word == "delete"
            || word == "drop" || word == "replace")
            found << sql;
    }
    return found;
}

int StatementTrace::count(const char* fragment) const
{
    const QByteArray needle = QByteArray(fragment).toLower();
    // Each statement counts once however often fragment appears in it; both sides are lowercased,
    // so "PAGES" matches "select * from pages".
    return int(std::count_if(statements.begin(), statements.end(),
        [&](const QByteArray& sql) { return sql.toLower().contains(needle); }));
}

// A fixed pattern from the byte index, so each call with the same size gives the same bytes: index
// 2 gives 2 * 37 + 11 = 85.
QByteArray SamplePictureBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 37 + 11) & 0xFF);
    // 0xFF 0xD8 is the marker a JPEG file starts with; a size of 0 or 1 keeps only the pattern.
    if (size >= 2) {
        bytes[0] = char(0xFF);
        bytes[1] = char(0xD8);
    }
    return bytes;
}
