/*
 * Tests that books built from BookSchema() match it: the template holds every table, empty, with
 * its declared columns, exact type constants and indexes. No counter has been used, so each
 * table's first row gets id 1. Template files are not plain SQLite files on disk and open with the
 * book key. The tests also check that MakeBookTemplate leaves only its file behind and that the
 * built template and the committed fixture still open. Finally they check that the bookdump tool
 * prints books as JSON and exits with status 0, 1 or 2.
 */
#include "bookschema.h"

#include "bookdatabase.h"
#include "bookformat.h"
#include "bookquery.h"
#include "booktestutil.h"
#include "samplebook.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

TEST(BookSchema, Template_holdsEveryTableEmptyWithUnusedCounters)
{
    const QString folder = MakeTestFolder(QStringLiteral("template"));
    const QString path = MakeEmptyBook(folder, QString::fromLatin1(kBookTemplateFileName));
    // A plain SQLite file starts with this header. Its absence shows the template is kept in the
    // book's ciphered form.
    EXPECT_FALSE(ReadTestFile(path).startsWith("SQLite format 3"));
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);
    // Each table in the schema must exist, be empty and have exactly as many columns as its
    // definition.
    for (const BookTableDef& table : BookSchema()) {
        SCOPED_TRACE(table.name);
        ASSERT_TRUE(db.hasTable(table.name));
        EXPECT_EQ(db.scalar("select count(*) from " + QByteArray(table.name)).asInt(), 0);
        EXPECT_EQ(db.columnNames(table.name).size(), qsizetype(table.columns.size()));
    }
    // The first row of every table with a counter gets id 1.
    for (const char* table : { "books", "pages", "Comments", "replys", "Medias" }) {
        BookQuery query(db, "select * from " + QByteArray(table));
        query.open();
        query.append();
        query.post();
        EXPECT_EQ(query.asInt("id"), 1) << table;
    }
}

TEST(BookSchema, TypedColumns_haveTheirExactJetTypes)
{
    const QString path = MakeEmptyBook(MakeTestFolder(QStringLiteral("types")), QStringLiteral("t.pfq"));
    BookDatabase db;
    // Opening ReadOnly keeps these checks from changing the file.
    ASSERT_EQ(db.open(path, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
    const struct
    {
        const char* table;
        const char* column;
        DaoType type;
    } cases[] = {
        { "books", "id", dbLong },
        { "books", "FontAntialias", dbBoolean },
        { "books", "PageLineHeight", dbInteger },
        { "books", "PageLineCount", dbInteger },
        { "books", "PageCharcount", dbInteger },
        { "books", "BookIndexStyle", dbByte },
        { "books", "PageVertAlign", dbBoolean },
        { "books", "PageRightTurn", dbBoolean },
        { "books", "PlayMediaMode", dbLong },
        { "books", "PlayMediaAutoStart", dbBoolean },
        { "books", "BookVersion", dbDouble },
        { "books", "Summary", dbMemo },
        { "books", "MakeTime", dbDate },
        { "books", "title", dbText },
        { "books", "DefaultPaper", dbLongBinary },
        { "pages", "BkMarkLeft", dbSingle },
        { "pages", "BkMarkTop", dbSingle },
        { "pages", "Pagenumbertype", dbByte },
        { "pages", "IndexFeatureLineNum", dbByte },
        { "pages", "PicShowStyle", dbByte },
        { "pages", "PicShowTurn", dbByte },
        { "pages", "image", dbLongBinary },
        { "Comments", "Left", dbSingle },
        { "Comments", "RectHeight", dbSingle },
        { "points", "pt_x", dbSingle },
        { "Medias", "caption", dbText },
        { "Medias", "media", dbLongBinary },
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.columnType(c.table, c.column), c.type) << c.table << "." << c.column;
    // The index is looked up by name in sqlite_master directly.
    EXPECT_EQ(db.scalar("select count(*) from sqlite_master where type = 'index' and name = 'Medias_book_id'")
                  .asInt(),
        1);
    // The reader's page list is read from this index alone.
    EXPECT_TRUE(db.hasIndex("pages", "LIST"));
    EXPECT_FALSE(db.hasIndex("books", "list"));
}

TEST(BookSchema, MakeBookTemplate_replacesAnOldTemplateOnlyWhenComplete)
{
    const QString folder = MakeTestFolder(QStringLiteral("replace"));
    const QString path = folder + u"/Corvane.dll";
    // A file that is no book stands where the template goes, and the build must replace it.
    WriteTestFile(path, "old template");
    ASSERT_TRUE(MakeBookTemplate(path));
    BookDatabase db;
    EXPECT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    db.close();
    // A missing folder makes the build fail with false.
    EXPECT_FALSE(MakeBookTemplate(folder + u"/no/such/folder/Corvane.dll"));
    // Hidden files count too, so no side file from the build or from the failed call is left in
    // the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("Corvane.dll") });
}

TEST(BookSchema, BuiltTemplate_inTheApplicationFolderOpens)
{
    // The build puts a template in the application folder, and this test opens that copy
    // read-only.
    const QString path = QStringLiteral(TAVIO_APP_DIR "/Corvane.dll");
    ASSERT_TRUE(QFileInfo::exists(path)) << "the build makes it";
    EXPECT_FALSE(ReadTestFile(path).startsWith("SQLite format 3"));
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
    EXPECT_TRUE(db.hasTable("Medias"));
    // sqlite_sequence keeps one row per counter. Having none above zero means no id was handed
    // out.
    EXPECT_EQ(db.scalar("select count(*) from sqlite_sequence where seq > 0").asInt(), 0);
}

// The committed fixture was written by an earlier build; it must keep opening with the pinned
// key and cipher settings, or every book made before a change would be lost.
TEST(BookSchema, CommittedFixture_keepsOpeningWithItsContent)
{
    BookDatabase db;
    ASSERT_EQ(db.open(FixtureBookPath(), BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
    EXPECT_EQ(db.scalar("select title from books").asText(), A("四季诗选"));
    // The fixture's page text is stored compressed, so the page reads below must undo that.
    ASSERT_TRUE(BookHasCompressedText(db));
    BookQuery pages(db, "select * from pages where pages.book_id =1 order by pagenumber");
    pages.open();
    ASSERT_EQ(pages.recordCount(), 5);
    for (int body = 1; body <= 3; ++body) {
        // Body pages 1 to 3 follow pages -1 and 0, so body page 1 is at index 2.
        ASSERT_TRUE(pages.moveTo(body + 1));
        EXPECT_EQ(FromAnsi(GetPageText(pages, true)), SampleBookPageText(body));
    }
    // The one media row holds a 100-byte blob.
    EXPECT_EQ(db.scalar("select length(media) from Medias").asInt(), 100);
}

TEST(BookDump, PrintsABookAsJson)
{
    int status = -1;
    // RunTool runs the built tool with the given arguments and returns its output, with the exit
    // status written to status.
    const QByteArray out = RunTool(QStringLiteral(BOOKDUMP_PATH), { FixtureBookPath() }, &status);
    ASSERT_EQ(status, 0);
    const QJsonObject json = QJsonDocument::fromJson(out).object();
    EXPECT_EQ(json[QStringLiteral("book")][QStringLiteral("title")].toString(), QStringLiteral("四季诗选"));
    const QJsonArray pages = json[QStringLiteral("pages")].toArray();
    ASSERT_EQ(pages.size(), 5);
    // The first page, the cover, has picture bytes. pages[2] is the first body page.
    EXPECT_GT(pages[0][QStringLiteral("picture_bytes")].toInt(), 0);
    EXPECT_EQ(pages[2][QStringLiteral("text")].toString(), SampleBookPageText(1));
    EXPECT_EQ(json[QStringLiteral("bookmarks")].toArray().size(), 1);
    EXPECT_EQ(json[QStringLiteral("annotations")].toInt(), 1);
    const QJsonArray media = json[QStringLiteral("media")].toArray();
    ASSERT_EQ(media.size(), 1);
    EXPECT_EQ(media[0][QStringLiteral("embedded_bytes")].toInt(), 100);
}

TEST(BookDump, ListsTheEmptyTablesOfTheTemplate)
{
    int status = -1;
    const QByteArray out
        = RunTool(QStringLiteral(BOOKDUMP_PATH), { QStringLiteral(TAVIO_APP_DIR "/Corvane.dll") }, &status);
    ASSERT_EQ(status, 0);
    const QJsonObject tables = QJsonDocument::fromJson(out).object()[QStringLiteral("tables")].toObject();
    for (const BookTableDef& table : BookSchema()) {
        const QJsonObject entry = tables[QString::fromLatin1(table.name)].toObject();
        // toInt(-1) makes a missing entry fail instead of passing as 0.
        EXPECT_EQ(entry[QStringLiteral("rows")].toInt(-1), 0) << table.name;
        EXPECT_EQ(entry[QStringLiteral("counter")].toInt(-1), 0) << table.name;
    }
}

TEST(BookDump, RefusesWhatIsNoBook)
{
    const QString folder = MakeTestFolder(QStringLiteral("dump"));
    WriteTestFile(folder + u"/x.pfq", "text");
    int status = -1;
    RunTool(QStringLiteral(BOOKDUMP_PATH), { folder + u"/x.pfq" }, &status);
    // A file that is no book ends with status 1. No argument at all ends with status 2.
    EXPECT_EQ(status, 1);
    RunTool(QStringLiteral(BOOKDUMP_PATH), {}, &status);
    EXPECT_EQ(status, 2);
}
