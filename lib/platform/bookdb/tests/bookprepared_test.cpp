/*
 * Tests BookPreparedStatement: a statement is prepared once against an open BookDatabase, bound by
 * name or by one-based index, and run many times. Bindings are kept between runs unless execute is
 * given its own parameters or clearBindings is called. Failures throw BookDbError with a code, Sql
 * for a failing statement and State for a closed connection, and the statement stays usable;
 * inside a BookTransaction only the failed run is undone. Preparing translates Jet SQL and refuses
 * column changes and multiple statements, and every statement closes when its database is closed,
 * compacted or destroyed.
 */
#include "bookprepared.h"

#include "bookdatabase.h"
#include "bookquery.h"
#include "booktestutil.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh empty book in a folder of its own, so no test sees another test's rows.
QString FreshBook(const char* folder)
{
    return MakeEmptyBook(MakeTestFolder(QString::fromLatin1(folder)), QStringLiteral("b.pfq"));
}

} // namespace

TEST(BookPreparedStatement, ManyRuns_eachWriteTheirBindings_andKeepTheRest)
{
    BookDatabase db;
    ASSERT_EQ(db.open(FreshBook("prep-runs"), BookKey::Book), BookOpenResult::Ok);
    // All three runs share one transaction; row ids 1 to 3 show that each run inserted exactly one
    // row.
    BookTransaction transaction(db);
    BookPreparedStatement insert(
        db, "insert into Medias (book_id, caption, url) values (:book, :caption, :url)");
    EXPECT_EQ(insert.parameterCount(), 3);
    insert.bind("book", 7);
    insert.bind("caption", BookValue::fromText(Gbk("音乐")));
    for (int n = 1; n <= 3; ++n) {
        // Only url is rebound on each run, through its index 3; the book and caption bindings
        // carry over from before the loop.
        insert.bind(3, BookValue::fromText("u" + AnsiString::number(n)));
        insert.execute();
        EXPECT_EQ(db.changes(), 1);
        EXPECT_EQ(db.lastInsertRowId(), n);
    }
    transaction.commit();

    BookQuery rows(db, "select * from Medias order by id");
    rows.open();
    ASSERT_EQ(rows.recordCount(), 3);
    // Rows come back in id order, so row n must carry url "u" followed by n.
    for (int n = 1; n <= 3; ++n, rows.next()) {
        EXPECT_EQ(rows.asInt("book_id"), 7);
        EXPECT_EQ(rows.asText("caption"), Gbk("音乐"));
        EXPECT_EQ(rows.asText("url"), "u" + AnsiString::number(n));
    }
}

TEST(BookPreparedStatement, FailingRun_throwsLikeExecute_andTheStatementStaysUsable)
{
    BookDatabase db;
    ASSERT_EQ(db.open(FreshBook("prep-fail"), BookKey::Book), BookOpenResult::Ok);
    BookPreparedStatement insert(db, "insert into Comments (id, Cmtype) values (:id, :type)");
    insert.execute({ { "id", BookValue::fromInt(1) }, { "type", BookValue::fromInt(10) } });
    try {
        // Reusing id 1 breaks the key; the error code is Sql, and the first row keeps its Cmtype
        // of 10.
        insert.execute({ { "id", BookValue::fromInt(1) }, { "type", BookValue::fromInt(11) } });
        FAIL() << "a duplicate id must throw";
    } catch (const BookDbError& e) {
        EXPECT_EQ(e.code(), BookDbError::Sql);
    }
    EXPECT_EQ(db.scalar("select Cmtype from Comments where id = 1").asInt(), 10);
    // The same statement runs again after the failure.
    insert.execute({ { "id", BookValue::fromInt(2) }, { "type", BookValue::fromInt(12) } });
    EXPECT_EQ(db.scalar("select count(*) from Comments").asInt(), 2);

    // Inside a transaction the failed run is undone alone; the rest goes on to the commit.
    BookTransaction transaction(db);
    insert.execute({ { "id", BookValue::fromInt(3) }, { "type", BookValue::fromInt(13) } });
    // Bindings start empty here and id 3 is reused, so this run fails; the earlier run with id 3
    // survives the commit and the count goes from 2 to 3.
    EXPECT_THROW(insert.execute({ { "id", BookValue::fromInt(3) } }), BookDbError);
    transaction.commit();
    EXPECT_EQ(db.scalar("select count(*) from Comments").asInt(), 3);
}

TEST(BookPreparedStatement, Binding_refusesUnknownParameters_butExecuteWithParamsIgnoresThem)
{
    BookDatabase db;
    ASSERT_EQ(db.open(FreshBook("prep-bind"), BookKey::Book), BookOpenResult::Ok);
    BookPreparedStatement insert(db, "insert into Medias (caption, url) values (:caption, :url)");
    // Misspelt names, and indexes outside 1 to the statement's two parameters, throw both when
    // binding and when looking a parameter up.
    EXPECT_THROW(insert.bind("captoin", BookValue::fromText("x")), BookDbError);
    EXPECT_THROW(insert.bind(0, BookValue::fromText("x")), BookDbError);
    EXPECT_THROW(insert.bind(3, BookValue::fromText("x")), BookDbError);
    EXPECT_THROW(insert.parameterIndex("captoin"), BookDbError);
    // Looked up by name once, bound by index as often as wanted: the same parameter.
    const int url = insert.parameterIndex("url");
    EXPECT_EQ(url, 2);
    insert.bind(url, BookValue::fromText("by index"));
    insert.bind("caption", BookValue::fromText("i"));
    insert.execute();
    EXPECT_EQ(db.scalar("select url from Medias where caption = 'i'").asBytes(), "by index");

    insert.bind("url", BookValue::fromText("kept?"));
    // As execute(sql, params): bindings start empty, unknown names are passed over.
    insert.execute({ { "caption", BookValue::fromText("a") }, { "unused", BookValue::fromInt(1) } });
    // The url bound before this run is not carried over, so the url stays NULL.
    EXPECT_TRUE(db.scalar("select url from Medias where caption = 'a'").isNull());

    insert.bind("caption", BookValue::fromText("b"));
    insert.bind("url", BookValue::fromText("u"));
    // Both earlier bindings are dropped, so this run inserts a row with NULL in both columns.
    insert.clearBindings();
    insert.execute();
    EXPECT_EQ(db.scalar("select count(*) from Medias where caption is null and url is null").asInt(), 1);
}

TEST(BookPreparedStatement, JetSql_isTranslated_andAColumnChangeIsRefused)
{
    BookDatabase db;
    ASSERT_EQ(db.open(FreshBook("prep-jet"), BookKey::Book), BookOpenResult::Ok);
    // Yes is translated from Jet SQL and stores 1 in isindex.
    BookPreparedStatement insert(db, "insert into pages (book_id, isindex) values (:book, Yes)");
    insert.bind("book", 1);
    insert.execute();
    EXPECT_EQ(db.scalar("select isindex from pages").asInt(), 1);

    // An alter column statement, and a second statement after a semicolon, are both refused when
    // preparing; the pages table still existing shows that the drop never ran.
    EXPECT_THROW(BookPreparedStatement(db, "alter table pages alter column BkMarkLeft double"), BookDbError);
    EXPECT_THROW(BookPreparedStatement(db, "insert into Medias (caption) values ('a'); drop table pages"),
        BookDbError);
    EXPECT_TRUE(db.hasTable("pages"));
}

TEST(BookPreparedStatement, Scalar_readsTheFirstValueOfEachRun)
{
    BookDatabase db;
    ASSERT_EQ(db.open(FreshBook("prep-scalar"), BookKey::Book), BookOpenResult::Ok);
    db.execute("insert into Medias (caption) values ('a')");
    db.execute("insert into Medias (caption) values ('a')");
    // db.prepare hands back an owned statement; scalar reruns it with the current binding each
    // time.
    const auto count = db.prepare("select count(*) from Medias where caption = :c");
    count->bind("c", BookValue::fromText("a"));
    EXPECT_EQ(count->scalar().asInt(), 2);
    count->bind("c", BookValue::fromText("none"));
    EXPECT_EQ(count->scalar().asInt(), 0);
    const auto caption = db.prepare("select caption from Medias where id = :id");
    caption->bind("id", 99);
    // A query that finds no row gives a NULL scalar.
    EXPECT_TRUE(caption->scalar().isNull());
}

TEST(BookPreparedStatement, ClosesWithItsDatabase_onCloseCompactAndDestruction)
{
    const QString book = FreshBook("prep-life");
    const QByteArray sql = "insert into Medias (caption) values ('x')";
    {
        BookDatabase db;
        ASSERT_EQ(db.open(book, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);
        BookPreparedStatement insert(db, sql);
        // Compacting closes the statements prepared on the connection, and running one afterwards
        // throws a State error.
        db.compact();
        EXPECT_FALSE(insert.isOpen());
        try {
            insert.execute();
            FAIL() << "a statement of the compacted connection must not run";
        } catch (const BookDbError& e) {
            EXPECT_EQ(e.code(), BookDbError::State);
        }
        // A statement prepared after compact works, and close then ends it in the same way.
        BookPreparedStatement again(db, sql);
        again.execute();
        db.close();
        EXPECT_FALSE(again.isOpen());
        EXPECT_THROW(again.execute(), BookDbError);
    }
    std::unique_ptr<BookPreparedStatement> survivor;
    {
        BookDatabase db;
        ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
        // Only the run of the second statement was saved, so exactly one row exists.
        EXPECT_EQ(db.scalar("select count(*) from Medias").asInt(), 1);
        // This statement outlives its database, whose destruction leaves it closed.
        survivor = db.prepare(sql);
    }
    EXPECT_FALSE(survivor->isOpen());
    EXPECT_THROW(survivor->execute(), BookDbError);
    // Preparing against a database that was never opened throws.
    EXPECT_THROW(BookPreparedStatement(*std::make_unique<BookDatabase>(), sql), BookDbError);
}
