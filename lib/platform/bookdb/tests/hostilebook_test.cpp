// Damaged and crafted books against the book layer: refused at open, or an error, never a hang.
#include "bookdatabase.h"

#include "bookquery.h"
#include "bookstatement.h"
#include "booksummary.h"
#include "hostilebooks.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// What the reader does with a book: walk its page list, show each page, read its annotations.
void ReadPagesAndComments(BookDatabase& db)
{
    BookQuery pages(db, "select * from pages order by pagenumber");
    pages.open();
    for (pages.first(); !pages.eof(); pages.next())
        (void)pages.asBytes("image");
    BookQuery comments(db, "select * from Comments");
    comments.open();
}

} // namespace

TEST(HostileBook, Open_refusesCodeInTheSchemaAndReadsFailWithABookError)
{
    const QString folder = MakeTestFolder(QStringLiteral("hostile"));
    enum Outcome { Refused, ReadFails };
    const struct
    {
        HostileBook kind;
        Outcome outcome;
    } cases[] = {
        { HostileBook::DamagedPage, ReadFails },
        { HostileBook::DamagedFirstPage, ReadFails },
        { HostileBook::MissingPagesTable, ReadFails },
        { HostileBook::MissingCommentsTable, ReadFails },
        { HostileBook::MissingPageNumberColumn, ReadFails },
        { HostileBook::PagesView, Refused },
        { HostileBook::Trigger, Refused },
        { HostileBook::EndlessRecursiveView, Refused },
        { HostileBook::VirtualTable, Refused },
        { HostileBook::OneByteFile, Refused },
    };
    ASSERT_EQ(std::size(cases), HostileBookCases().size());
    for (const auto& c : cases) {
        const QString path = MakeHostileBook(folder, c.kind);
        BookDatabase db;
        const BookOpenResult opened = db.open(path, BookKey::Book);
        if (c.outcome == Refused) {
            EXPECT_EQ(opened, BookOpenResult::NotADatabase) << path.toStdString();
            continue;
        }
        ASSERT_EQ(opened, BookOpenResult::Ok) << path.toStdString();
        EXPECT_THROW(ReadPagesAndComments(db), BookDbError) << path.toStdString();
    }
}

TEST(HostileBook, DamagedFirstPage_listsItsPagesButItsFirstRowIsMalformed)
{
    const QString path
        = MakeHostileBook(MakeTestFolder(QStringLiteral("first-page")), HostileBook::DamagedFirstPage);
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    // The page list reads from its index, which the damage left alone.
    BookStatement list(db.handle(), "select id, pagenumber from pages order by pagenumber, id");
    int rows = 0;
    while (list.step())
        ++rows;
    EXPECT_EQ(rows, 5);
    BookQuery pages(db, "select * from pages order by pagenumber");
    pages.open();
    try {
        (void)pages.asBytes("image");
        ADD_FAILURE() << "the first row must not read";
    } catch (const BookDbError& error) {
        EXPECT_STREQ(error.what(), "database disk image is malformed");
    }
    pages.next();
    EXPECT_NO_THROW((void)pages.asBytes("image")) << "the other rows read";
}

TEST(HostileBook, EndlessQuery_isInterruptedByTheWorkBudgetAndTheConnectionGoesOn)
{
    const QString folder = MakeTestFolder(QStringLiteral("budget"));
    const QString path = MakeHostileBook(folder, HostileBook::MissingCommentsTable);
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    const QByteArray endless
        = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n ORDER BY i";
    try {
        db.cachedStatement(endless).step();
        ADD_FAILURE() << "an endless sort must be interrupted";
    } catch (const BookDbError& error) {
        EXPECT_STREQ(error.what(), "interrupted");
    }
    // The budget is per step: a long walk of cheap steps is not cut short.
    BookStatement rows(db.handle(),
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "LIMIT 200000) SELECT i FROM n");
    int count = 0;
    while (rows.step())
        ++count;
    EXPECT_EQ(count, 200000);
    EXPECT_EQ(db.scalar("select count(*) from pages").asInt(), 5);
}

TEST(HostileBook, Connection_turnsOffWhatABookNeverNeeds)
{
    const QString folder = MakeTestFolder(QStringLiteral("guards"));
    const QString path = MakeHostileBook(folder, HostileBook::MissingCommentsTable);
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    const auto pragma = [&](const char* name) {
        BookStatement s(db.handle(), QByteArray("PRAGMA ") + name);
        return s.step() ? s.value(0).asInt() : -1;
    };
    EXPECT_EQ(pragma("temp_store"), 2) << "temporary tables and sorts stay in memory";
    EXPECT_EQ(pragma("trusted_schema"), 0);
    EXPECT_THROW(BookStatement(db.handle(), "SELECT load_extension('/nonexistent/x.so')").run(), BookDbError);
    // Defensive mode: the schema cannot be rewritten behind SQLite's back.
    BookStatement(db.handle(), "PRAGMA writable_schema = ON").run();
    EXPECT_THROW(
        BookStatement(db.handle(), "UPDATE sqlite_master SET sql = 'CREATE TABLE x (y)' WHERE name = 'books'")
            .run(),
        BookDbError);
    EXPECT_EQ(sqlite3_hard_heap_limit64(-1), kBookHeapLimitBytes);
}

TEST(HostileBook, SummaryReaders_giveNothingForABookTheyCannotRead)
{
    // The bookshelf, the properties and the reader tool read books through these: a hostile book
    // is no book to them, never an error that escapes.
    const QString folder = MakeTestFolder(QStringLiteral("summaries"));
    for (const HostileBookCase& c : HostileBookCases()) {
        const QString path = MakeHostileBook(folder, c.kind);
        TDBReco reco;
        reco.Path = path;
        bool read = true;
        EXPECT_NO_THROW(read = ReadBookInfo(reco)) << c.name;
        EXPECT_NO_THROW(ReadBookCover(path, nullptr)) << c.name;
        EXPECT_NO_THROW(GetBookPropertiesText(path)) << c.name;
        // The damaged first page leaves the books row whole: its summary reads, its cover not.
        const bool readable = c.kind == HostileBook::DamagedPage || c.kind == HostileBook::DamagedFirstPage
            || c.kind == HostileBook::MissingCommentsTable;
        EXPECT_EQ(read, readable) << c.name;
    }
}
