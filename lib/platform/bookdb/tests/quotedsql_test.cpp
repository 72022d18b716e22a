// Every SQL text the programs send to a book file, translated and run against real files: the
// reader's schema upgrade steps on a book of the oldest current layout, the reader's queries and updates on
// the upgraded book, and the converter's queries on an album file.
#include "bookdatabase.h"
#include "bookquery.h"
#include "bookschema.h"
#include "booktestutil.h"
#include "bookupgrade.h"
#include "testsupport.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Columns the schema upgrade adds; a book made before them lacks them.
const QSet<QByteArray> kUpgradeColumns = {
    "FontAntialias",
    "BookIndexStyle",
    "PageLineHeight",
    "PageLineCount",
    "PageCharcount",
    "PageVertAlign",
    "PageRightTurn",
    "PlayMediaMode",
    "PlayMediaAutoStart",
    "PicShowStyle",
    "PicShowTurn",
    "Pagenumbertype",
    "IndexFeatureLineNum",
};

// A book with the tables as the oldest readable books have them: without the upgrade columns,
// without Medias, and with whole-number coordinates.
QString MakeOldBook(const QString& folder)
{
    // The file is created with the book key, so the upgrade test can open it as a book.
    const QString path = folder + u"/old.pfq";
    BookDatabase db;
    EXPECT_EQ(db.create(path, BookKey::Book), BookOpenResult::Ok);
    // Every schema table except Medias is rebuilt with the upgrade columns left out and each
    // "single" column made "integer", which gives the whole-number coordinates of the oldest
    // books.
    for (const BookTableDef& table : BookSchema()) {
        if (QByteArray(table.name) == "Medias")
            continue;
        // The column list starts empty and is refilled below; the indexes are taken from the
        // schema unchanged.
        BookTableDef old { table.name, {}, table.indexes };
        for (BookColumnDef column : table.columns) {
            if (kUpgradeColumns.contains(column.name))
                continue;
            if (QByteArray(column.jetType) == "single")
                column.jetType = "integer";
            old.columns.push_back(column);
        }
        CreateBookTable(db, old);
    }
    // A single books row, so it gets id 1, which every page row below points to.
    db.execute("insert into books (BookVersion, title, Fontname, FontSize, Page_px, page_py, PageRoll, "
               "Pagew, Pageh, "
               "PagePictureShowStyle, PagePictureShowTurn) values (2.5, 'old', 'SimSun', 14, 30, 40, 20, "
               "420, 560, 0, 0)");
    // n from -1 to 3 gives five pages, the count the upgrade test expects to survive; each stores
    // BkMarkLeft as the integer 7.
    for (int n = -1; n <= 3; ++n)
        db.execute("insert into pages (book_id, pagenumber, PageType, BkMarkLeft, BkMarkTop) values (1, :n, "
                   "2, 7, 8)",
            { { "n", BookValue::fromInt(n) } });
    // One annotation, on page id 3, with one point and one reply attached to it as comment 1.
    db.execute("insert into Comments (Page_id, Cmtype, Left, Top, AnchorX) values (3, 1, 10, 20, 5)");
    db.execute("insert into points (Comment_id, pt_x, pt_y) values (1, 1, 2)");
    db.execute("insert into replys (Comment_id) values (1)");
    return path;
}

// One upgrade step: its statements in one transaction, each failing on error.
void RunStep(BookDatabase& db, const std::vector<QByteArray>& statements)
{
    // The statements of a step share one transaction. EXPECT_NO_THROW records a failing statement
    // and carries on, so commit is still reached.
    BookTransaction transaction(db);
    for (const QByteArray& sql : statements) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_NO_THROW(db.execute(sql));
    }
    transaction.commit();
}

} // namespace

TEST(QuotedSql, SchemaUpgrade_bringsTheOldestBookToTheTemplateSchema)
{
    const QString folder = MakeTestFolder(QStringLiteral("upgrade"));
    const QString path = MakeOldBook(folder);
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    // This confirms that the old book really stores BkMarkLeft as a whole number, so the type
    // comparison later proves that the upgrade changed it.
    ASSERT_EQ(db.columnType("pages", "BkMarkLeft"), dbLong);

    // These values feed the statements that fill the new columns; PageCharcount 26 and
    // PlayMediaAutoStart true are checked after the upgrade.
    BookUpgradeValues values;
    values.lineHeight = 24;
    values.lineCount = 20;
    values.charCount = 26;
    values.autoplayMedia = true;
    for (const BookUpgradeStep step : kBookUpgradeSteps) {
        SCOPED_TRACE(int(step));
        // When this step runs, the book must still lack FontAntialias, which shows that the old
        // layout really is older than the upgrade.
        if (step == BookUpgradeStep::LineMetrics) {
            ASSERT_FALSE(db.columnExists("books", "FontAntialias"));
        }
        // The Medias table is made before the Media step's statements run, because the old book
        // has none.
        if (step == BookUpgradeStep::Media)
            CreateMediasTable(db);
        RunStep(db, BookUpgradeStatements(step, values));
    }

    // Same columns with the same DAO types as a new book, and the old rows kept.
    const QString fresh = MakeEmptyBook(folder, QStringLiteral("template.pfq"));
    BookDatabase reference;
    ASSERT_EQ(reference.open(fresh, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
    // The check covers every schema column: the upgraded book must report the same column type as
    // a freshly made template.
    for (const BookTableDef& table : BookSchema()) {
        for (const BookColumnDef& column : table.columns) {
            EXPECT_EQ(db.columnType(table.name, column.name), reference.columnType(table.name, column.name))
                << table.name << "." << column.name;
        }
    }
    BookQuery books(db, "select * from books order by id");
    books.open();
    // Neither FontAntialias nor PageVertAlign is set in the values, so these results come from the
    // step statements themselves.
    EXPECT_TRUE(books.asBool("FontAntialias"));
    EXPECT_FALSE(books.asBool("PageVertAlign"));
    EXPECT_TRUE(books.asBool("PlayMediaAutoStart"));
    EXPECT_EQ(books.asInt("PageCharcount"), 26);
    EXPECT_EQ(db.scalar("select count(*) from pages").asInt(), 5);
    // The kept integer 7 now reads back as the real 7.0.
    EXPECT_EQ(db.scalar("select BkMarkLeft from pages where id = 1").asDouble(), 7.0);
    // typeof checks the stored value and not only the declared type, so the old rows themselves
    // were converted.
    EXPECT_EQ(db.scalar("select typeof(Left) from Comments").asUtf8(), QByteArray("real"));
    // An insert after the upgrade gets id 2, so the id counter continues after the kept row rather
    // than restarting or clashing.
    db.execute("insert into Comments (Cmtype) values (2)");
    EXPECT_EQ(db.scalar("select max(id) from Comments").asInt(), 2);
}

TEST(QuotedSql, ReaderQueries_runOnABook)
{
    // The row counts below follow the sample book's contents: one book, five pages, one annotation
    // on page 3, two points for annotation 1 with no replies, and one media row.
    const QString path
        = MakeSampleBook(MakeTestFolder(QStringLiteral("queries")), QStringLiteral("book.pfq"));
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    const struct
    {
        QByteArray sql;
        qint64 id; // the :id parameter, when the statement has one
        int rows;
    } queries[] = {
        { "select * from books", 0, 1 },
        { "select * from books order by id", 0, 1 },
        { "select pagenumber from pages where book_id=" + QByteArray::number(1) + " order by pagenumber", 0,
            5 },
        { "select image from pages where id=1", 0, 1 },
        { "select * from pages where id=1", 0, 1 },
        { "select * from pages", 0, 5 },
        { "select * from pages where pages.book_id =:id order by pagenumber", 1, 5 },
        { "select * from pages where pages.book_id =" + QByteArray::number(1) + "  order by pagenumber", 0,
            5 },
        { "select * from pages where pages.book_id =" + QByteArray::number(1) + " order by id", 0, 5 },
        { "select * from pages where pages.book_id =1 order by pagenumber", 0, 5 },
        { "select * from pages where pages.book_id =1", 0, 5 },
        { "select * from Comments where Comments.Page_id =:id", 3, 1 },
        { "select * from replys where replys.Comment_id =:id", 1, 0 },
        { "select * from points where points.Comment_id =:id", 1, 2 },
        { "select * from Medias", 0, 1 },
    };
    for (const auto& q : queries) {
        SCOPED_TRACE(q.sql.toStdString());
        BookQuery query(db, q.sql);
        // An id of 0 means the statement has no :id parameter, so nothing is bound.
        if (q.id)
            query.setParam("id", q.id);
        ASSERT_NO_THROW(query.open());
        // Every query, whether parameterised or built by concatenation, must open as a dynaset
        // with the listed number of rows.
        EXPECT_TRUE(query.isDynaset());
        EXPECT_EQ(query.recordCount(), q.rows);
    }
}

TEST(QuotedSql, ReaderUpdates_changeTheNamedPage)
{
    const QString path
        = MakeSampleBook(MakeTestFolder(QStringLiteral("updates")), QStringLiteral("book.pfq"));
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    const QByteArray id = QByteArray::number(4); // body page 2: bookmark, no index entry
    const struct
    {
        QByteArray sql;
        const char* column;
        BookValue after;
    } updates[] = {
        { "update pages set BkMarkCaption = '' where id =" + id, "BkMarkCaption", BookValue::fromUtf8("") },
        { "update pages set BkMarkStyleFile = ''  where id =" + id, "BkMarkStyleFile",
            BookValue::fromUtf8("") },
        { "update pages set isindex = True where id =" + id, "isindex", BookValue::fromInt(1) },
        { "update pages set indextitle='' where id =" + id, "indextitle", BookValue::fromUtf8("") },
        { "update pages set isindex=false where id =" + id, "isindex", BookValue::fromInt(0) },
    };
    // The query is opened once, before the updates; after each update the same query must show the
    // new value of the column just changed.
    BookQuery page(db, "select * from pages where id=" + id);
    page.open();
    for (const auto& u : updates) {
        SCOPED_TRACE(u.sql.toStdString());
        ASSERT_NO_THROW(db.execute(u.sql));
        // Exactly one row, page 4, must be touched. The True/false literals must come back as 1
        // and 0.
        EXPECT_EQ(db.changes(), 1);
        EXPECT_EQ(page.value(u.column), u.after);
    }
    // Once page 4's caption is cleared, no page has a caption left, so the sample book's only
    // caption was on that page.
    EXPECT_EQ(db.scalar("select count(*) from pages where BkMarkCaption <> ''").asInt(), 0);

    // The annotation on page 3 is deleted, but its two points stay, so the delete does not
    // cascade.
    ASSERT_NO_THROW(db.execute("Delete from Comments where Comments.page_id = " + QByteArray::number(3)));
    EXPECT_EQ(db.changes(), 1);
    EXPECT_EQ(db.scalar("select count(*) from points").asInt(), 2) << "points of deleted annotations stay";
}

TEST(QuotedSql, ConverterQueries_runOnAnAlbum)
{
    // The album is written inside its own block so that the database closes before it is reopened
    // below.
    const QString path = MakeTestFolder(QStringLiteral("album")) + u"/album.lhh";
    {
        BookDatabase db;
        ASSERT_EQ(db.create(path, BookKey::Album), BookOpenResult::Ok);
        CreateAlbumTables(db);
        db.execute("insert into albums (title, Pagewidth, Pageheight) values ('first', 400, 600)");
        db.execute("insert into albums (title) values ('second')");
        // This gives album 1 two books and album 2 one, which the books query below counts.
        for (int album : { 1, 1, 2 })
            db.execute("insert into books (album_id, title) values (:a, 'b')",
                { { "a", BookValue::fromInt(album) } });
        // Book 1 gets four pages numbered -2, -1, 1 and 2; ordered by id, the first one read is
        // -2.
        for (int n : { -2, -1, 1, 2 })
            db.execute("insert into pages (book_id, PageNumber, imageType) values (1, :n, 0)",
                { { "n", BookValue::fromInt(n) } });
    }
    BookDatabase db;
    // used starts as Book, so the assert proves that OpenBookOrAlbum set it to Album when it
    // opened the file.
    BookKey used = BookKey::Book;
    ASSERT_EQ(OpenBookOrAlbum(db, path, BookOpenMode::Shared, &used), BookOpenResult::Ok);
    ASSERT_EQ(used, BookKey::Album);
    BookQuery albums(db, "select * from albums order by id");
    albums.open();
    EXPECT_EQ(albums.recordCount(), 2);
    EXPECT_EQ(albums.asInt("Pagewidth"), 400);
    // albums sits on its first row (id 1), so this selects album 1's two books, and the next query
    // selects the pages of the first of them.
    BookQuery books(db,
        "select * from books where books.album_id =" + QByteArray::number(albums.asInt64("id"))
            + " order by id");
    books.open();
    EXPECT_EQ(books.recordCount(), 2);
    BookQuery pages(db,
        "select * from pages where pages.book_id =" + QByteArray::number(books.asInt64("id"))
            + " order by id");
    pages.open();
    EXPECT_EQ(pages.recordCount(), 4);
    EXPECT_EQ(pages.asInt("PageNumber"), -2);
    EXPECT_TRUE(db.columnExists("pages", "isindex"));
}
