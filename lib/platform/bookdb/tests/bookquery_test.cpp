/*
 * Tests BookQuery, a cursor over a BookDatabase with the bof/eof, edit, post and cancel steps of a
 * data set, run against the sample book that SetUp opens for each test. A plain select from one
 * table opens as a dynaset. Its set of rows is fixed at open, but each field read goes back to the
 * table, so writes made through another query or db.execute show at once and a removed row reads
 * as deleted. Joins, grouped or counted selects and the aliased or computed shapes tested here
 * open as read-only snapshots. Row limits, field limits and parameters are set before open and
 * hold for every reopen, and closing the database closes each query on it.
 */
#include "bookquery.h"

#include "bookfixtures.h"
#include "bookstatement.h"
#include "booktestutil.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class BookQueryTest : public ::testing::Test
{
protected:
    // SetUp builds the sample book and opens it with the book key. The path stays in the fixture
    // so a test can close the database and reopen the same file. An ASSERT in SetUp stops the test
    // before its body, so no test runs on an unopened database.
    void SetUp() override
    {
        path = MakeSampleBook(MakeTestFolder(QStringLiteral("query")), QStringLiteral("book.pfq"));
        ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    }

    QString path;
    BookDatabase db;
};

} // namespace

TEST_F(BookQueryTest, Dynaset_showsAWriteThroughAnotherQueryAtOnce)
{
    BookQuery queryBook(db, "select * from books order by id");
    queryBook.open();
    ASSERT_EQ(queryBook.asText("title"), A("四季诗选"));

    BookQuery bookValue(db, "select * from books order by id");
    bookValue.open();
    // A second query over the same rows edits and posts. queryBook is not reopened, so the new
    // page number shows only because its current row is read anew on each field read.
    bookValue.edit();
    bookValue.setInt("LastReadPage", 2);
    bookValue.post();
    EXPECT_EQ(queryBook.asInt("LastReadPage"), 2) << "the current row is read fresh";

    // The update has no where clause, so every books row gets the new title. The named parameter
    // :t is bound from the map entry "t".
    db.execute("update books set title = :t", { { "t", BookValue::fromText(A("新书名")) } });
    EXPECT_EQ(queryBook.asText("title"), A("新书名"));
}

TEST_F(BookQueryTest, Dynaset_rowSetIsFixedAtOpen)
{
    // Book 1 has five pages, numbered -1, 0, 1, 2 and 3, as the navigation test reads them.
    BookQuery pages(db, "select * from pages where pages.book_id =1 order by pagenumber");
    pages.open();
    ASSERT_EQ(pages.recordCount(), 5);
    // The insert adds a sixth page for book 1, but the open dynaset keeps the row set it took at
    // open until reopen.
    db.execute("insert into pages (book_id, pagenumber) values (1, 99)");
    EXPECT_EQ(pages.recordCount(), 5);
    pages.reopen();
    EXPECT_EQ(pages.recordCount(), 6);
    // Page 99 sorts last by pagenumber, so after the reopen it is the last row.
    pages.last();
    EXPECT_EQ(pages.asInt("pagenumber"), 99);
}

TEST_F(BookQueryTest, RowLimit_cutsTheRowSetOfDynasetsAndSnapshots)
{
    BookQuery pages(db, "select * from pages where pages.book_id =1 order by pagenumber");
    pages.setRowLimit(3);
    pages.open();
    ASSERT_EQ(pages.recordCount(), 3);
    // In pagenumber order the first three pages are -1, 0 and 1, so the last row kept has page
    // number 1.
    pages.last();
    EXPECT_EQ(pages.asInt("pagenumber"), 1) << "the first three in the query's order";
    pages.reopen();
    EXPECT_EQ(pages.recordCount(), 3) << "the limit stays for later opens";
    // A limit of -1 lifts the limit, and the next reopen reads all five pages again.
    pages.setRowLimit(-1);
    pages.reopen();
    EXPECT_EQ(pages.recordCount(), 5);

    // Grouping makes this a snapshot, and the limit of two cuts its groups in the same way.
    BookQuery counted(db, "select pagenumber, count(*) as n from pages group by pagenumber");
    counted.setRowLimit(2);
    counted.open();
    EXPECT_FALSE(counted.isDynaset());
    EXPECT_EQ(counted.recordCount(), 2);
}

TEST_F(BookQueryTest, OpenOnRows_standsOnTheRowsHandedInTheirOrderWithoutReadingKeys)
{
    std::vector<qint64> rows;
    {
        // The rowids are read straight through a statement, highest page number first. The
        // statement ends with the block, before the database is closed.
        BookStatement ids(db.handle(), "select rowid from pages order by pagenumber desc");
        while (ids.step())
            rows.push_back(ids.value(0).asInt64());
    }
    ASSERT_EQ(rows.size(), 5u);
    db.close();
    // The trace is attached while the database is closed, so it counts only statements run from
    // the reopen on. It sees what openOnRows runs and not the read above.
    StatementTrace trace(db); // from the next open
    ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    BookQuery pages(db, "select * from pages where pages.book_id =1 order by pagenumber");
    pages.setRowLimit(4);
    // The handed rowids take the place of the query's own walk for keys. Their order wins over the
    // query's order by, so the current row is the page with the highest number.
    pages.openOnRows(rows);
    EXPECT_EQ(trace.count("SELECT rowid FROM"), 0) << "no walk of the table for its keys";
    ASSERT_EQ(pages.recordCount(), 4) << "the limit holds for handed rows too";
    EXPECT_TRUE(pages.bof());
    // The test takes the id column and the rowid as the same value.
    EXPECT_EQ(pages.asInt64("id"), rows[0]);
    pages.last();
    // With the limit of four, the last row is the fourth rowid handed in, not the fifth.
    EXPECT_EQ(pages.asInt64("id"), rows[3]);

    BookQuery counted(db, "select pagenumber, count(*) as n from pages group by pagenumber");
    // A grouped query has no table rows for rowids to name, so handing it rows throws.
    EXPECT_THROW(counted.openOnRows(rows), BookDbError);
}

TEST_F(BookQueryTest, Navigation_followsDataSetRules)
{
    BookQuery pages(db, "select id, pagenumber from pages order by pagenumber");
    pages.open();
    // On open the cursor stands on the first row with bof set, and that row's page number is -1.
    EXPECT_TRUE(pages.bof());
    EXPECT_FALSE(pages.eof());
    EXPECT_EQ(pages.asInt("pagenumber"), -1);
    int seen = 0;
    // The loop counts each row once, because next past the last row sets eof instead of moving on.
    for (; !pages.eof(); pages.next())
        ++seen;
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(pages.asInt("pagenumber"), 3) << "eof stays on the last row";
    pages.prior();
    EXPECT_EQ(pages.asInt("pagenumber"), 2);
    // moveTo takes a zero-based index: 0 is the first of five rows, while 5 is past the end and is
    // refused.
    EXPECT_TRUE(pages.moveTo(0));
    EXPECT_FALSE(pages.moveTo(5));

    BookQuery none(db, "select * from pages where book_id = 42");
    // With no rows, eof is set at once, and field reads give null and zero rather than throwing.
    none.open();
    EXPECT_TRUE(none.eof());
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(none.isNull("pagenumber"));
    EXPECT_EQ(none.asInt("id"), 0);
}

TEST_F(BookQueryTest, Fields_matchCaseBlind_andMissingOnesThrow)
{
    BookQuery books(db, "select * from books");
    books.open();
    // Field names match whatever their case. FontColor is 0 in the sample book.
    EXPECT_EQ(books.asInt("FontCOlor"), 0);
    EXPECT_TRUE(books.asBool("Fontantialias"));
    EXPECT_EQ(books.asInt("PAGEW"), 420);
    // A name with its table in front resolves to the same column.
    EXPECT_EQ(books.asInt("books.pagew"), 420);
    // fieldType gives the same type constants the schema tests check for these columns.
    EXPECT_EQ(books.fieldType("FontAntialias"), dbBoolean);
    EXPECT_EQ(books.fieldType("PageLineHeight"), dbInteger);
    try {
        // Reading an unknown field throws. FAIL() marks the test failed if the call returns
        // instead.
        books.asInt("NoSuchField");
        FAIL();
    } catch (const BookDbError& e) {
        EXPECT_EQ(e.code(), BookDbError::NoSuchField);
    }
}

TEST_F(BookQueryTest, NullAndBlobRules)
{
    BookQuery books(db, "select * from books");
    books.open();
    // Writer2 is null in the sample book and reads as empty text. A null date reads as an invalid
    // QDateTime.
    EXPECT_TRUE(books.isNull("Writer2"));
    EXPECT_EQ(books.asText("Writer2"), AnsiString());
    EXPECT_EQ(books.asInt("BookIndexStyle"), 0) << "an empty byte reads as 0";
    EXPECT_FALSE(books.asBool("SinglePageSupport"));
    EXPECT_FALSE(books.asDateTime("LastReadtime").isValid());
    EXPECT_EQ(books.asDateTime("MakeTime"), QDateTime(QDate(2009, 8, 26), QTime(10, 30)));

    books.edit();
    books.setBytes("DefaultPaper", QByteArray());
    // The length is given explicitly so the leading zero byte is kept. The round trip shows that
    // embedded zero bytes survive a post.
    books.setBytes("DefaultWallpaper", QByteArray("\0\1\2", 3));
    books.post();
    EXPECT_TRUE(books.isNull("DefaultPaper")) << "an empty blob is stored as NULL";
    EXPECT_EQ(books.asBytes("DefaultWallpaper"), QByteArray("\0\1\2", 3));

    // Only one media row holds a blob, which the IS NOT NULL filter shows.
    BookQuery medias(db, "select * from Medias where media is not null");
    medias.open();
    EXPECT_EQ(medias.recordCount(), 1);
}

TEST_F(BookQueryTest, Append_postMakesTheNewRowCurrentWithItsId)
{
    BookQuery medias(db, "select * from Medias");
    medias.open();
    // Append starts from a row whose fields stay null until set. The sample book holds one media
    // row, so the new one gets id 2.
    medias.append();
    EXPECT_TRUE(medias.isNull("caption"));
    medias.setText("Caption", A("第二首"));
    medias.post();
    // After post the inserted row is current, so its counter value can be read at once.
    EXPECT_EQ(medias.asInt("id"), 2);
    EXPECT_EQ(medias.lastInsertId(), 2);
    EXPECT_EQ(medias.asText("caption"), A("第二首"));
    EXPECT_EQ(medias.recordCount(), 2);
    EXPECT_EQ(medias.state(), BookQuery::Browse);

    // With nothing set, the post still inserts a row of column defaults and takes the next id, 3.
    medias.append();
    medias.post(); // nothing set: a row of defaults
    EXPECT_EQ(medias.asInt("id"), 3);
}

TEST_F(BookQueryTest, Edit_cancelKeepsTheRow)
{
    BookQuery books(db, "select * from books");
    books.open();
    books.edit();
    // Reads made during an edit come from the edit buffer, not from the table.
    books.setText("title", "changed");
    EXPECT_EQ(books.asText("title"), AnsiString("changed")) << "the edit buffer is what a field shows";
    // cancel drops the buffer, and the field shows the stored title again.
    books.cancel();
    EXPECT_EQ(books.asText("title"), A("四季诗选"));
    EXPECT_THROW(books.setText("title", "x"), BookDbError) << "not in edit mode";
}

TEST_F(BookQueryTest, Values_areCheckedAgainstTheirJetType)
{
    BookQuery pages(db, "select * from pages where id = 1");
    pages.open();
    pages.edit();
    // Pagenumbertype is a dbByte column, so only 0 to 255 pass. Each end is tested from just
    // outside it.
    EXPECT_THROW(pages.setInt("Pagenumbertype", 256), BookDbError);
    EXPECT_THROW(pages.setInt("Pagenumbertype", -1), BookDbError);
    pages.setInt("Pagenumbertype", 255);
    // BkMarkLeft is dbSingle, so 0.1 is kept as the nearest float. It reads back as double(0.1f),
    // not as the double 0.1.
    pages.setDouble("BkMarkLeft", 0.1);
    pages.post();
    EXPECT_EQ(pages.asDouble("BkMarkLeft"), double(0.1f)) << "single values are stored as Jet stores them";
    EXPECT_EQ(pages.asInt("Pagenumbertype"), 255);

    BookQuery books(db, "select * from books");
    books.open();
    books.edit();
    // 40000 is refused for the dbInteger column.
    EXPECT_THROW(books.setInt("PageLineHeight", 40000), BookDbError);
    books.setText("PageCharcount", "12"); // typed text in a number column becomes a number
    books.post();
    // typeof shows the stored kind, so the text "12" was converted before it was written.
    EXPECT_EQ(db.scalar("select typeof(PageCharcount) from books").asUtf8(), QByteArray("integer"));
}

TEST_F(BookQueryTest, Locate_findsTheRowByValue)
{
    BookQuery pages(db, "select * from pages order by pagenumber");
    pages.open();
    // locate makes the first matching row current. Page 2 has id 4 in the sample book.
    EXPECT_TRUE(pages.locate("pagenumber", BookValue::fromInt(2)));
    EXPECT_EQ(pages.asInt("id"), 4);
    // The field name matches whatever its case, and text values match as well.
    EXPECT_TRUE(pages.locate("BKMARKCAPTION", BookValue::fromText(A("夏天"))));
    EXPECT_EQ(pages.asInt("pagenumber"), 2);
    pages.first();
    // Starting from the first row, a search with no match returns false and leaves the cursor
    // where it was.
    EXPECT_FALSE(pages.locate("pagenumber", BookValue::fromInt(42)));
    EXPECT_EQ(pages.recNo(), 0) << "no match keeps the position";
    // Unlike a field read, an unknown field here gives false instead of throwing.
    EXPECT_FALSE(pages.locate("NoSuchField", BookValue::fromInt(1)));
}

TEST_F(BookQueryTest, Remove_makesTheNextRowCurrent)
{
    BookQuery pages(db, "select * from pages order by pagenumber");
    pages.open();
    // Index 2 holds page number 1. After its removal, page 2 moves into that place.
    pages.moveTo(2);
    const int removedId = pages.asInt("id");
    pages.remove();
    EXPECT_EQ(pages.recordCount(), 4);
    EXPECT_EQ(pages.asInt("pagenumber"), 2);
    // The table check shows the row left the database, not only the cursor's row set.
    EXPECT_EQ(
        db.scalar("select count(*) from pages where id = :id", { { "id", BookValue::fromInt(removedId) } })
            .asInt(),
        0);
}

TEST_F(BookQueryTest, DeletedRow_readsAsDeletedNotAsAnotherRow)
{
    BookQuery pages(db, "select * from pages order by id");
    pages.open();
    // The delete runs outside the query, whose row set still holds id 1 as its first row.
    db.execute("delete from pages where id = 1");
    // The cursor sees that the row is gone instead of showing the next one, and its fields read as
    // null.
    EXPECT_TRUE(pages.rowDeleted());
    EXPECT_TRUE(pages.isNull("pagenumber"));
}

TEST_F(BookQueryTest, Snapshot_forShapesADynasetCannotTake)
{
    BookQuery joined(
        db, "select pages.id, Comments.Cmtype from pages, Comments where Comments.Page_id = pages.id");
    joined.open();
    EXPECT_FALSE(joined.isDynaset());
    EXPECT_EQ(joined.recordCount(), 1);
    EXPECT_EQ(joined.asInt("id"), 3);
    // Snapshots are read-only, so edit throws.
    EXPECT_THROW(joined.edit(), BookDbError);

    // An aggregate over the whole table is also a snapshot, and all five pages are counted.
    BookQuery counted(db, "select count(*) as n from pages");
    counted.open();
    EXPECT_EQ(counted.asInt("n"), 5);
}

TEST_F(BookQueryTest, MasterDetail_reopensDetailsWhenTheMasterMoves)
{
    BookQuery queryBook(db, "select * from books order by id");
    BookQuery queryPage(db, "select * from pages where pages.book_id =:id order by pagenumber");
    BookQuery queryCm(db, "select * from Comments where Comments.Page_id =:id");
    BookQuery queryPoint(db, "select * from points where points.Comment_id =:id");
    // Each detail takes its :id parameter from the named field of its master, so the chain runs
    // book, page, comment, point. Opening the book query opens the rest.
    queryPage.setMaster(&queryBook, "id", "id");
    queryCm.setMaster(&queryPage, "id", "id");
    queryPoint.setMaster(&queryCm, "id", "id");
    queryBook.open();

    // Book 1 has five pages. The first page, number -1, has no comment, so the comment and point
    // queries are empty.
    EXPECT_EQ(queryPage.recordCount(), 5);
    EXPECT_TRUE(queryCm.isEmpty()) << "the cover has no annotation";
    EXPECT_TRUE(queryPoint.isEmpty());
    // Moving the master reopens each detail below it. Index 2 is the first body page, which has
    // one comment with two points.
    queryPage.moveTo(2); // body page 1
    ASSERT_EQ(queryCm.recordCount(), 1);
    ASSERT_EQ(queryPoint.recordCount(), 2);
    EXPECT_FLOAT_EQ(float(queryPoint.asDouble("pt_x")), 10.0f);
    queryPoint.next();
    EXPECT_FLOAT_EQ(float(queryPoint.asDouble("pt_y")), 45.25f) << "points read back in written order";
    // The next page has no comment, so the comment query empties on the move.
    queryPage.next();
    EXPECT_TRUE(queryCm.isEmpty());

    // After detachMaster, closing the former master leaves the detail open with its rows.
    queryPage.detachMaster();
    queryBook.close();
    EXPECT_TRUE(queryPage.isOpen()) << "a detached detail keeps its rows";
    // A detail attached to a closed master opens empty at once.
    queryPage.setMaster(&queryBook, "id", "id");
    EXPECT_TRUE(queryPage.isEmpty()) << "a closed master gives empty details";
}

TEST_F(BookQueryTest, MasterDestroyedFirst_leavesDetailUsable)
{
    BookQuery detail(db, "select * from pages where book_id = :id");
    {
        // The master lives only in this block. Its destructor unlinks the detail, as master()
        // shows below.
        BookQuery master(db, "select * from books");
        detail.setMaster(&master, "id", "id");
        master.open();
        EXPECT_EQ(detail.recordCount(), 5);
    }
    EXPECT_EQ(detail.master(), nullptr);
    // The reopen still binds book id 1, the last value the master gave, so the five pages come
    // back.
    detail.reopen();
    EXPECT_EQ(detail.recordCount(), 5) << "a detail keeps the last parameter its master gave";
}

TEST_F(BookQueryTest, ClosingTheDatabase_closesItsQueries)
{
    // Details registered before their master must stay closed when the master closes.
    BookQuery detail(db, "select * from pages where book_id = :id");
    BookQuery master(db, "select * from books");
    // The detail is made before its master and then linked to it.
    detail.setMaster(&master, "id", "id");
    master.open();
    ASSERT_EQ(detail.recordCount(), 5);
    // db.close closes every query on it, whatever the order in which they were created.
    db.close();
    EXPECT_FALSE(detail.isOpen());
    EXPECT_FALSE(master.isOpen());
    ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);

    BookQuery books(db, "select * from books");
    books.open();
    db.close();
    EXPECT_FALSE(books.isOpen());
    // A query on a closed database cannot open again and throws.
    EXPECT_THROW(books.open(), BookDbError);
}

TEST_F(BookQueryTest, SelectStar_widensAfterASchemaUpgrade)
{
    BookQuery pages(db, "select * from pages order by id");
    pages.open();
    const int before = pages.fieldCount();
    // The column is added while the query is open. select * widens without a reopen, and the new
    // value reads at once.
    db.execute("alter table pages add column Extra integer");
    db.execute("update pages set Extra = 7");
    EXPECT_EQ(pages.asInt("Extra"), 7);
    EXPECT_EQ(pages.fieldCount(), before + 1);
}

namespace {

// 4 × 1024 × 1024 = 4194304 bytes.
constexpr qint64 kHugeBlob = 4 * 1024 * 1024;

// A pages row whose content is a blob of kHugeBlob zero bytes, made by SQL so that no copy of it
// exists in the test.
qint64 AddHugePage(BookDatabase& db)
{
    db.execute("insert into pages (book_id, pagenumber, imagetype, image, indextitle) "
               "values (1, 99, 1, zeroblob(:size), 'huge')",
        { { "size", BookValue::fromInt(kHugeBlob) } });
    // lastInsertRowId gives the rowid of the new page, which the tests bind as :id.
    return db.lastInsertRowId();
}

} // namespace

TEST_F(BookQueryTest, FieldLimit_withholdsAHugeBlobBeforeSQLiteLoadsIt)
{
    const qint64 id = AddHugePage(db);
    BookQuery pages(db, "select * from pages where id = :id");
    pages.setParam("id", id);
    // The limit is one byte below the blob's size, so only the image is over it. The field name
    // matches whatever its case.
    pages.setFieldLimit("IMAGE", kHugeBlob - 1);
    // Passing 1 resets SQLite's high-water mark to the memory now in use, so the mark read later
    // measures only the open and the reads.
    sqlite3_memory_highwater(1);
    const qint64 before = sqlite3_memory_used();
    pages.open();
    ASSERT_TRUE(pages.isDynaset());
    EXPECT_EQ(pages.asInt("pagenumber"), 99) << "the other fields of the row read as ever";
    EXPECT_TRUE(pages.isOverLimit("image"));
    EXPECT_TRUE(pages.isNull("image"));
    EXPECT_TRUE(pages.asBytes("image").isEmpty());
    EXPECT_FALSE(pages.isOverLimit("indextitle"));
    // The rise must stay below half the blob, about two mebibytes. A loaded blob would push the
    // mark past that.
    EXPECT_LT(sqlite3_memory_highwater(0) - before, kHugeBlob / 2) << "SQLite must not load the blob";

    // An edit of the row leaves the withheld blob as stored.
    pages.edit();
    pages.setInt("pagenumber", 100);
    // The post does not store the null that the withheld image reads as, because the check below
    // finds its full length still stored.
    pages.post();
    EXPECT_EQ(
        db.scalar("select length(image) from pages where id = :id", { { "id", BookValue::fromInt(id) } })
            .asInt64(),
        kHugeBlob);

    // The limit stays for later opens; lifted, the blob reads in full.
    pages.reopen();
    EXPECT_TRUE(pages.isOverLimit("image"));
    // -1 lifts the limit, and the reopen then reads the whole blob.
    pages.setFieldLimit("image", -1);
    pages.reopen();
    EXPECT_FALSE(pages.isOverLimit("image"));
    EXPECT_EQ(pages.asBytes("image").size(), kHugeBlob);
}

TEST_F(BookQueryTest, FieldLimit_countsBytes_andNeverWithholdsNumbersOrSmallValues)
{
    // The title is ten characters of GBK text, and the image is twenty bytes.
    db.execute("insert into pages (book_id, pagenumber, imagetype, indextitle, image) values "
               "(1, 123456789, 1, :title, :image)",
        { { "title", BookValue::fromText(Gbk("一二三四五六七八九十")) },
            { "image", BookValue::fromBytes(QByteArray(20, 'x')) } });
    const qint64 id = db.lastInsertRowId();
    const struct
    {
        const char* sql;
        bool dynaset;
    } shapes[] = {
        { "select * from pages where id = :id", true },
        { "select p.* from pages p where p.id = :id", false },
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.sql);
        BookQuery pages(db, shape.sql);
        pages.setParam("id", id);
        // If numbers counted, a limit of 0 would withhold any page number. They never count.
        pages.setFieldLimit("pagenumber", 0);
        pages.setFieldLimit("indextitle", 20); // ten characters, thirty bytes in UTF-8
        // The image is exactly at its limit of 20 bytes, and only a value larger than the limit is
        // withheld.
        pages.setFieldLimit("image", 20);
        pages.open();
        // The aliased select opens as a snapshot, so both kinds of query are shown to apply limits
        // alike.
        ASSERT_EQ(pages.isDynaset(), shape.dynaset);
        ASSERT_EQ(pages.recordCount(), 1);
        EXPECT_EQ(pages.asInt("pagenumber"), 123456789);
        EXPECT_FALSE(pages.isOverLimit("pagenumber"));
        // Thirty bytes are over the limit of twenty, so the title is withheld even though it has
        // only ten characters.
        EXPECT_TRUE(pages.isOverLimit("indextitle"));
        EXPECT_TRUE(pages.asText("indextitle").isEmpty());
        EXPECT_FALSE(pages.isOverLimit("image"));
        EXPECT_EQ(pages.asBytes("image"), QByteArray(20, 'x'));
        // Asking about an unknown field throws.
        EXPECT_THROW(pages.isOverLimit("nosuchfield"), BookDbError);
    }
}

TEST_F(BookQueryTest, FieldLimit_inASnapshotWithholdsTheValueFromItsStoredSize)
{
    const qint64 id = AddHugePage(db);
    // The computed column makes this a snapshot. id >= :id finds just the new page, which has the
    // highest id.
    BookQuery pages(db, "select id, image, 1 + 1 as two from pages where id >= :id");
    pages.setParam("id", id);
    // 1024 bytes is far below the blob's size, and the snapshot withholds the blob using the size
    // the database stores for it.
    pages.setFieldLimit("image", 1024);
    pages.open();
    ASSERT_FALSE(pages.isDynaset());
    EXPECT_TRUE(pages.isOverLimit("image"));
    EXPECT_TRUE(pages.isNull("image"));
    EXPECT_EQ(pages.asInt("two"), 2);
}
