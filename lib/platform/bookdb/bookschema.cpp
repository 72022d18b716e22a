/*
 * Defines the table layouts of book and old album files as static tables, turns them into Jet
 * "create table" and "create index" statements, and builds an empty book template file.
 * BookSchema() and AlbumSchema() build their vectors once on first call. FindBookTable() and
 * PageListIndex() return pointers and references into BookSchema()'s vector. CreateBookTable()
 * runs one create-table statement and then one statement per index. The Create*Tables helpers wrap
 * that in a BookTransaction, and MakeBookTemplate() fills a fresh database under a temporary name
 * and moves it onto the target path.
 */
#include "bookschema.h"

#include "bookdatabase.h"
#include "jetsql.h"
#include "safereplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

// The vector is a function-local static, so it is built on the first call and keeps one address
// for the rest of the program; the pointers and references handed out by FindBookTable() and
// PageListIndex() depend on that.
const std::vector<BookTableDef>& BookSchema()
{
    // Each entry is a table name, its columns in creation order, and its indexes; "{}" means no
    // index. A third column value is a text length, as in guid text(36). CreateBookTables()
    // creates the tables in this vector's order.
    static const std::vector<BookTableDef> schema = {
        { "books",
            {
                { "id", "counter" },
                { "BookVersion", "double" },
                { "BookType", "integer" },
                { "guid", "text", 36 },
                { "category", "integer" },
                { "Keyword", "text", 50 },
                { "booknumber", "integer" },
                { "title", "text", 80 },
                { "Summary", "memo" },
                { "Maker", "text", 50 },
                { "MakeTime", "datetime" },
                { "LastReadPage", "integer" },
                { "LastReadtime", "datetime" },
                { "Writer", "text", 50 },
                { "Writer2", "text", 50 },
                { "Drawer", "text", 50 },
                { "CoverDrawer", "text", 50 },
                { "Publisher", "text", 80 },
                { "PublishDate", "text", 50 },
                { "SinglePageSupport", "yesno" },
                { "ExpandRollStyle", "integer" },
                { "Pagew", "integer" },
                { "Pageh", "integer" },
                { "PageRoll", "integer" },
                { "Page_px", "double" },
                { "page_py", "double" },
                { "Fontname", "text", 50 },
                { "FontSize", "integer" },
                { "IsFontBold", "yesno" },
                { "FontColor", "integer" },
                { "FontAntialias", "yesno" },
                { "PageLineHeight", "short" },
                { "PageLineCount", "short" },
                { "PageCharcount", "short" },
                { "BookIndexStyle", "byte" },
                { "PageVertAlign", "yesno" },
                { "PageRightTurn", "yesno" },
                { "TextLineColor", "integer" },
                { "TextLineStyle", "integer" },
                { "PageNumberStyle", "integer" },
                { "PageHeaderstyle", "integer" },
                { "PagePictureShowStyle", "integer" },
                { "PagePictureShowTurn", "integer" },
                { "PagePermission", "integer" },
                { "PageCmPermission", "integer" },
                { "PageInterfacePermission", "integer" },
                { "PlayMediaMode", "integer" },
                { "PlayMediaAutoStart", "yesno" },
                { "DefaultPaper", "longbinary" },
                { "DefaultWallpaper", "longbinary" },
                { "WallpaperFile", "text", 255 },
            },
            {} },
        { "pages",
            {
                { "id", "counter" },
                { "book_id", "integer" },
                { "pagenumber", "integer" },
                { "PageType", "integer" },
                { "isindex", "yesno" },
                { "indextitle", "text", 255 },
                { "imagetype", "integer" },
                { "image", "longbinary" },
                { "BkMarkCaption", "text", 255 },
                { "BkMarkStyleFile", "text", 255 },
                { "BkMarkLeft", "single" },
                { "BkMarkTop", "single" },
                { "Pagenumbertype", "byte" },
                { "IndexFeatureLineNum", "byte" },
                { "PicShowStyle", "byte" },
                { "PicShowTurn", "byte" },
            },
            { { "book_id", { "book_id" } }, { "pagenumber", { "pagenumber" } },
                { "list",
                    { "book_id", "pagenumber", "id", "PageType", "isindex", "imagetype", "indextitle",
                        "BkMarkCaption" } } } },
        { "Comments",
            {
                { "id", "counter" },
                { "Page_id", "integer" },
                { "Cmtype", "integer" },
                { "Left", "single" },
                { "Top", "single" },
                { "Width", "single" },
                { "Height", "single" },
                { "Alpha", "integer" },
                { "PenAlpha", "integer" },
                { "Border", "yesno" },
                { "Color", "integer" },
                { "FontName", "text", 50 },
                { "FontSize", "integer" },
                { "FontColor", "integer" },
                { "PenWidth", "double" },
                { "PenColor", "integer" },
                { "PenDashStyle", "integer" },
                { "LineTexture", "integer" },
                { "CoPointX", "single" },
                { "CoPointY", "single" },
                { "Locked", "yesno" },
                { "AnchorX", "single" },
                { "AnchorY", "single" },
                { "RectWidth", "single" },
                { "RectHeight", "single" },
                { "Url", "text", 255 },
                { "Context", "memo" },
                { "Date", "datetime" },
                { "ProcessReplyState", "integer" },
                { "Title", "text", 255 },
                { "WriterName", "text", 50 },
                { "Email", "text", 100 },
                { "QQ", "text", 50 },
                { "TavioAccount", "text", 50 },
                { "SecondName", "text", 50 },
            },
            { { "Page_id", { "Page_id" } } } },
        { "points",
            {
                { "Comment_id", "integer" },
                { "pt_x", "single" },
                { "pt_y", "single" },
            },
            { { "Comment_id", { "Comment_id" } } } },
        { "replys",
            {
                { "id", "counter" },
                { "Comment_id", "integer" },
            },
            { { "Comment_id", { "Comment_id" } } } },
        { "Medias",
            {
                { "id", "counter" },
                { "book_id", "integer" },
                { "caption", "text", 80 },
                { "url", "text", 255 },
                { "media", "longbinary" },
            },
            { { "book_id", { "book_id" } } } },
    };
    return schema;
}

const std::vector<BookTableDef>& AlbumSchema()
{
    // These tables share the names "books" and "pages" with BookSchema() but have other columns;
    // FindBookTable() searches only BookSchema(), so it never returns one of these.
    static const std::vector<BookTableDef> schema = {
        { "albums",
            {
                { "id", "counter" },
                { "title", "text", 80 },
                { "Pagewidth", "integer" },
                { "Pageheight", "integer" },
            },
            {} },
        { "books",
            {
                { "id", "counter" },
                { "album_id", "integer" },
                { "title", "text", 80 },
                { "summary", "memo" },
                { "writer", "text", 50 },
                { "writer2", "text", 50 },
                { "drawer", "text", 50 },
                { "Coverdrawer", "text", 50 },
                { "Publisher", "text", 80 },
                { "Publishdate", "text", 50 },
            },
            { { "album_id", { "album_id" } } } },
        { "pages",
            {
                { "id", "counter" },
                { "book_id", "integer" },
                { "PageNumber", "integer" },
                { "imageType", "integer" },
                { "image", "longbinary" },
                { "indextitle", "text", 255 },
                { "isindex", "yesno" },
                { "Pagetype", "integer" },
            },
            { { "book_id", { "book_id" } } } },
    };
    return schema;
}

void CreateAlbumTables(BookDatabase& db)
{
    // commit() is reached only when every table and index was created; a BookDbError thrown by any
    // of them leaves the function before it.
    BookTransaction transaction(db);
    for (const BookTableDef& table : AlbumSchema())
        CreateBookTable(db, table);
    transaction.commit();
}

const BookTableDef* FindBookTable(const char* name)
{
    // Returns the first match; the six table names here differ even case-blind, so at most one can
    // match.
    for (const BookTableDef& table : BookSchema()) {
        // Case-blind, so "MEDIAS" and "medias" both find the "Medias" entry.
        if (QByteArray(table.name).compare(name, Qt::CaseInsensitive) == 0)
            return &table;
    }
    return nullptr;
}

void CreateBookTable(BookDatabase& db, const BookTableDef& table)
{
    // Built up column by column; for replys this gives create table <replys> (<id> counter,
    // <Comment_id> integer), with each name passed through QuoteSqlName().
    QByteArray sql = "create table " + QuoteSqlName(table.name) + " (";
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const BookColumnDef& c = table.columns[i];
        // A comma goes before every column but the first, so the list has no trailing separator.
        if (i)
            sql += ", ";
        sql += QuoteSqlName(c.name) + ' ' + c.jetType;
        // Only a positive size adds a length, so memo, longbinary and number columns get none;
        // e.g. Keyword becomes "text(50)".
        if (c.size > 0)
            sql += '(' + QByteArray::number(c.size) + ')';
    }
    sql += ')';
    db.execute(sql);
    // The indexes come after the create-table statement because they refer to its columns.
    for (const BookIndexDef& index : table.indexes)
        db.execute(CreateIndexStatement(table, index));
}

const BookIndexDef& PageListIndex()
{
    // The lambda runs once, on the first call. It looks up the pages table and its index named
    // "list", and the reference points into BookSchema()'s static vector.
    static const BookIndexDef& index = [] {
        const BookTableDef* pages = FindBookTable("pages");
        return *std::find_if(pages->indexes.begin(), pages->indexes.end(),
            [](const BookIndexDef& i) { return QByteArray(i.name) == "list"; });
    }();
    return index;
}

QByteArray CreateIndexStatement(const BookTableDef& table, const BookIndexDef& index)
{
    // For the pages index book_id this reads create index <book_id> on <pages> (<book_id>); the
    // index name is passed on exactly as the definition holds it.
    QByteArray sql = "create index " + QuoteSqlName(index.name) + " on " + QuoteSqlName(table.name) + " (";
    for (size_t i = 0; i < index.columns.size(); ++i) {
        if (i)
            sql += ", ";
        sql += QuoteSqlName(index.columns[i]);
    }
    // The closing parenthesis is appended after the last column, which closes the list opened
    // above.
    return sql + ')';
}

void CreateBookTables(BookDatabase& db)
{
    // All six tables and their indexes go into one transaction, so a failure part-way reaches no
    // commit.
    BookTransaction transaction(db);
    for (const BookTableDef& table : BookSchema())
        CreateBookTable(db, table);
    transaction.commit();
}

void CreateMediasTable(BookDatabase& db)
{
    BookTransaction transaction(db);
    // Uses the same definition as BookSchema(), so an upgraded book gets the same Medias columns
    // and book_id index as a new one.
    CreateBookTable(db, *FindBookTable("Medias"));
    transaction.commit();
}

bool MakeBookTemplate(const QString& path, QString* error)
{
    // E.g. for /a/Corvane.dll the temporary is /a/.Corvane.dll.new-<random hex>: hidden, beside
    // the target, and unlikely to clash with a leftover from an earlier run.
    const QFileInfo target(path);
    // The database makes the file itself, and only a new one.
    const QString temporary = target.absolutePath() + u"/." + target.fileName() + u".new-"
        + QString::number(QRandomGenerator::global()->generate64(), 16);
    // Every failure path goes through here. It deletes the temporary file, stores the reason only
    // when the caller passed an error pointer, and yields false for a one-line return.
    const auto fail = [&](const QString& reason) {
        QFile::remove(temporary);
        if (error)
            *error = reason;
        return false;
    };
    {
        // The block scope ends the database object's life before the file is moved into place.
        BookDatabase db;
        const BookOpenResult result = db.create(temporary, BookKey::Book);
        // Any result but Ok is turned into its text and ends the function.
        if (result != BookOpenResult::Ok)
            return fail(QString::fromLatin1(BookOpenResultText(result)));
        // Only BookDbError is caught here; it carries the reason reported by the failing
        // statement.
        try {
            CreateBookTables(db);
        } catch (const BookDbError& e) {
            return fail(QString::fromUtf8(e.what()));
        }
        // Closed explicitly so the file is complete before it is moved.
        db.close();
    }
    // Only PlaceResult::Placed counts as success; any other result deletes the temporary and
    // reports failure.
    if (PutFileInPlace(temporary, path) != PlaceResult::Placed)
        return fail(QStringLiteral("cannot move the new template into place"));
    return true;
}
