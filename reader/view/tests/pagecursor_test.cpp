/*
 * Tests the two page cursors. One is the in-memory cursor built from TPageRow vectors; the other
 * is TBookPageCursor, which runs over the page list of a real test book opened in a TBookSession.
 * The tests check dataset-style bof and eof flags, locating a row by page number, and reading rows
 * by index without moving the cursor. They also check that a page view over a long book issues
 * only a bounded number of statements, and that it walks a short book spread by spread.
 */
#include "pagecursor.h"

#include "bookrenderinputs.h"
#include "booksession.h"
#include "measuredbookmetrics.h"
#include "pageview.h"
#include "readerfixtures.h"
#include "testsupport.h"

#include <gtest/gtest.h>

TEST(MemoryPageCursor, DataSetRules_priorOnFirstSetsBof_nextOnLastSetsEof_locateClears)
{
    // The rows are numbered -1, 0 and 1, so locate(1) lands on row 2.
    std::vector<TPageRow> rows(3);
    for (int i = 0; i < 3; ++i)
        rows[size_t(i)].pagenumber = i - 1;
    TMemoryPageCursor cursor(rows);
    // prior on the first row keeps recNo at 0 and only raises bof.
    cursor.prior();
    EXPECT_TRUE(cursor.bof());
    EXPECT_EQ(cursor.recNo(), 0);
    ASSERT_TRUE(cursor.locate(1));
    EXPECT_FALSE(cursor.bof());
    EXPECT_EQ(cursor.recNo(), 2);
    cursor.next();
    EXPECT_TRUE(cursor.eof());
    EXPECT_EQ(cursor.recNo(), 2);
    // A failed locate leaves the eof flag set by the earlier next.
    EXPECT_FALSE(cursor.locate(7));
    EXPECT_TRUE(cursor.eof());
    ASSERT_TRUE(cursor.locate(-1));
    EXPECT_FALSE(cursor.eof());
}

class BookPageCursorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetUpAppFolder();
        const QString path
            = MakeBook(MakeTestFolder(QStringLiteral("viewbooks")), QStringLiteral("book.pfq"));
        // The three front pages are numbered -2 to 0, so body page 1 is row 3.
        AddPages(path, FrontBodyBackPages(3)); // 3 front, 3 body, 2 back pages
        session.setUi(&ui);
        QString open = path;
        ASSERT_TRUE(session.OpenBook(open));
        session.LoadPageList(session.GetBookId());
    }
    MeasuredBookMetrics metrics;
    RecordingUi ui;
    // The session is declared after metrics and takes it in its initializer, so metrics must stay
    // declared first, since members are built in declaration order.
    TBookSession session { metrics };
};

TEST_F(BookPageCursorTest, OverThePagesQuery_locatesStepsAndReadsWithoutMoving)
{
    TBookPageCursor cursor(*session.PageRows());
    ASSERT_EQ(cursor.count(), 8);
    EXPECT_EQ(cursor.pageNumberAt(0), -2);
    EXPECT_EQ(cursor.pageTypeAt(0), 0);
    EXPECT_EQ(cursor.pageNumberAt(3), 1);
    ASSERT_TRUE(cursor.locate(-2));
    cursor.prior();
    EXPECT_TRUE(cursor.bof());
    // Reading another row leaves the cursor where it stood, flags included.
    const TPageRow row = cursor.rowAt(4);
    EXPECT_EQ(row.pagenumber, 2);
    EXPECT_TRUE(cursor.bof());
    EXPECT_EQ(cursor.recNo(), 0);
    EXPECT_FALSE(cursor.locate(40));
    ASSERT_TRUE(cursor.locate(3));
    EXPECT_EQ(cursor.currentRow().pagenumber, 3);
}

TEST(BookPageCursor, PageView_ofALongBookTakesThePageFactsFromTheListWithoutAQueryPerPage)
{
    SetUpAppFolder();
    const QString path = MakeBook(MakeTestFolder(QStringLiteral("long")), QStringLiteral("long.pfq"));
    AddPages(path, FrontBodyBackPages(3000));
    MeasuredBookMetrics metrics;
    RecordingUi ui;
    TBookSession session { metrics };
    session.setUi(&ui);
    StatementTrace trace(session.db);
    QString open = path;
    ASSERT_TRUE(session.OpenBook(open));
    session.LoadPageList(session.GetBookId());
    TPageRenderer renderer;
    renderer.setStyle(PageStyleOfSession(session));
    TPageView view;
    view.resize(921, 651);
    // The trace is cleared after the book is opened and its list loaded, so only the statements
    // from setBook and the page moves are counted.
    trace.statements.clear();

    view.setBook(&renderer, session);
    ASSERT_TRUE(view.ShowPage(1));
    view.navigator().AEndpage();

    // Each shown page reads its row and its annotations; a walk of the list would read 3,005.
    EXPECT_LE(trace.count("Comments"), 12) << trace.statements.size();
    EXPECT_LE(trace.count("WHERE rowid"), 12);
    EXPECT_GE(view.navigator().position(), 3004) << "the last spread";
    // The record of the page shown is found from its row.
    ASSERT_TRUE(session.PageRows()->moveTo(2000));
    EXPECT_EQ(session.Pages()->CurrentPageRecord(), session.Pages()->at(2000));
}

TEST_F(BookPageCursorTest, PageView_walksTheBookSpreadBySpread)
{
    TPageRenderer renderer;
    renderer.setStyle(PageStyleOfSession(session));
    TPageView view;
    view.resize(921, 651);
    view.animator().setMinimumFrameTime(0);
    view.setPlaySound(false);
    view.setBook(&renderer, session);
    // Page -2 is the cover, which stands alone at position 1. Each ANextPage then advances one
    // spread, and with 8 pages the walk stops at position 9, so the fifth step repeats it.
    ASSERT_TRUE(view.ShowPage(-2));
    EXPECT_EQ(view.navigator().position(), 1);
    std::vector<int> positions;
    for (int i = 0; i < 5; ++i) {
        view.navigator().ANextPage();
        positions.push_back(view.navigator().position());
    }
    EXPECT_EQ(positions, (std::vector<int> { 3, 5, 7, 9, 9 }));
    view.navigator().AHomepage();
    EXPECT_EQ(view.navigator().position(), 1);
}
