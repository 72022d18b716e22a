#include "bookstatement.h"

#include "bookdatabase.h"
#include "booktestutil.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <limits>

TEST(BookStatement, TypedReads_giveWhatTheValueGivesForEveryKindOfStoredValue)
{
    const QString book = MakeEmptyBook(MakeTestFolder(QStringLiteral("typed")), QStringLiteral("b.pfq"));
    BookDatabase db;
    ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
    // Whatever a book from anyone may hold where a number or a text is expected.
    BookStatement row(db.handle(),
        "select 7, -3, 2.5, 3.5, -2.5, '12', ' 40 ', '7.5', 'abc', 'yes', 'True', '', NULL, x'0102', "
        "9999999999, -9999999999, 1e300, '春眠', 0, 0.0");
    ASSERT_TRUE(row.step());
    for (int c = 0; c < row.columnCount(); ++c) {
        const BookValue value = row.value(c);
        EXPECT_EQ(row.int64At(c), value.asInt64()) << c;
        EXPECT_EQ(row.intAt(c), value.asInt()) << c;
        EXPECT_EQ(row.boolAt(c), value.asBool()) << c;
        EXPECT_EQ(row.textAt(c), value.asText()) << c;
    }
    EXPECT_EQ(row.textAt(17), A("春眠"));
    EXPECT_EQ(row.intAt(14), std::numeric_limits<int>::max());
}
