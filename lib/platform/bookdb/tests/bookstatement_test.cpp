/*
 * Tests that BookStatement's typed column reads convert exactly as BookValue does, over integers,
 * reals, numeric and plain text, null, a blob and values beyond the int range. The tests also
 * check that BookValue::asDateTime reads the date-time forms a book may hold and rejects
 * impossible ones.
 */
#include "bookstatement.h"

#include "bookdatabase.h"
#include "booktestutil.h"
#include "testsupport.h"

#include <QDateTime>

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
        // Each typed reader must agree with the same conversion done on the column's value.
        EXPECT_EQ(row.int64At(c), value.asInt64()) << c;
        EXPECT_EQ(row.intAt(c), value.asInt()) << c;
        EXPECT_EQ(row.boolAt(c), value.asBool()) << c;
        EXPECT_EQ(row.textAt(c), value.asText()) << c;
    }
    EXPECT_EQ(row.textAt(17), A("春眠"));
    // Column 14 holds 9999999999, which is over the int range, and intAt gives it as the largest
    // int.
    EXPECT_EQ(row.intAt(14), std::numeric_limits<int>::max());
}

TEST(BookValue, AsDateTime_readsTheWrittenFormAndTheOthersAlike)
{
    // The written form, a padded form, ISO with T and a date alone all read. An impossible day or
    // hour, a non-digit or full-width digits read as invalid.
    const struct
    {
        const char* text;
        QDateTime expected;
    } cases[] = {
        { "2024-05-06 12:34:56", QDateTime(QDate(2024, 5, 6), QTime(12, 34, 56)) },
        { " 2009-08-26 10:30:00 ", QDateTime(QDate(2009, 8, 26), QTime(10, 30)) },
        { "0001-01-01 00:00:00", QDateTime(QDate(1, 1, 1), QTime(0, 0)) },
        { "2024-05-06T12:34:56", QDateTime(QDate(2024, 5, 6), QTime(12, 34, 56)) },
        { "2024-05-06", QDate(2024, 5, 6).startOfDay() },
        { "2024-02-30 10:00:00", QDateTime() },
        { "2024-05-06 25:00:00", QDateTime() },
        { "2024-05-06 1a:00:00", QDateTime() },
        { "２０２４-05-06 12:34:56", QDateTime() },
        { "", QDateTime() },
    };
    for (const auto& c : cases) {
        const QDateTime read = BookValue::fromUtf8(c.text).asDateTime();
        EXPECT_EQ(read.isValid(), c.expected.isValid()) << c.text;
        if (c.expected.isValid()) {
            EXPECT_EQ(read, c.expected) << c.text;
        }
    }
    const QDateTime now = QDateTime::currentDateTime();
    // fromDateTime keeps whole seconds, so now reads back with its milliseconds taken off.
    const QDateTime second = now.addMSecs(-now.time().msec());
    EXPECT_EQ(BookValue::fromDateTime(now).asDateTime(), second) << "what a program writes reads back";
}
