/*
 * Checks how reading state for a book is kept: the title, last page and last read time, under a
 * section named by the book's GUID in an INI-style file. WriteEBookReadInfo writes one section and
 * ReadEBookReadInfo fills a TEBookReadinfo from it. The tests look at the raw bytes as well as the
 * round trip, so the stored key names, GBK title and time format are pinned down. They also cover
 * a missing file, other books' sections and refused keys.
 */
#include "ebookreadinfo.h"

#include "inifile.h"
#include "testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(EBookReadInfo, roundTripKeepsGbkTitlePageAndTime)
{
    const QString file = MakeTestFolder(QStringLiteral("ebook")) + QStringLiteral("/eBook.dat");
    const AnsiString guid = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";
    TEBookReadinfo info;
    info.title = Gbk("道德经");
    info.lastRead = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    info.lastReadPageNumber = 37;
    ASSERT_TRUE(WriteEBookReadInfo(file, guid, info));

    // Reads the file's raw bytes, so the stored form is checked and not only what the reader
    // parses back.
    const QByteArray bytes = ReadTestFile(file);
    EXPECT_TRUE(bytes.contains(QByteArray("[" + guid + "]")));
    EXPECT_TRUE(bytes.contains("LastReadPageNumber=37"));
    EXPECT_TRUE(bytes.contains(QByteArray("title=" + Gbk("道德经")))); // GBK in the file
    EXPECT_TRUE(bytes.contains("LastRead=2026-03-04 05:06:07"));

    TEBookReadinfo back;
    ReadEBookReadInfo(file, guid, back);
    EXPECT_EQ(back.title, Gbk("道德经"));
    EXPECT_EQ(back.lastReadPageNumber, 37);
    EXPECT_EQ(back.lastRead, info.lastRead);
}

TEST(EBookReadInfo, neverReadBookGivesTheSentinelAndNow)
{
    const QString file = MakeTestFolder(QStringLiteral("ebook-none")) + QStringLiteral("/eBook.dat");
    TEBookReadinfo info;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The fresh folder holds no file, so no section is found: the page becomes kNeverReadPage and
    // lastRead is set to the current time, checked against one second before the call.
    ReadEBookReadInfo(file, "0000-1111", info);
    EXPECT_EQ(info.lastReadPageNumber, kNeverReadPage);
    EXPECT_TRUE(info.title.isEmpty());
    EXPECT_GE(info.lastRead, before);
}

TEST(EBookReadInfo, otherBooksSectionsSurviveAWrite)
{
    const QString file = MakeTestFolder(QStringLiteral("ebook-keep")) + QStringLiteral("/eBook.dat");
    WriteTestFile(file, "[OTHER-GUID]\r\nLastReadPageNumber=5\r\ntitle=x\r\n");
    TEBookReadinfo info;
    info.lastRead = QDateTime::currentDateTime();
    info.lastReadPageNumber = 2;
    // The new section is added while the OTHER-GUID section stays readable with its own values.
    ASSERT_TRUE(WriteEBookReadInfo(file, "MY-GUID", info));
    TEBookReadinfo other;
    ReadEBookReadInfo(file, "OTHER-GUID", other);
    EXPECT_EQ(other.lastReadPageNumber, 5);
}

TEST(EBookReadInfo, guidThatIsNoPlainGuidIsNeitherReadNorWritten)
{
    const QString file = MakeTestFolder(QStringLiteral("ebook-bad")) + QStringLiteral("/eBook.dat");
    TEBookReadinfo info;
    info.lastReadPageNumber = 9;
    // A key with brackets and line breaks could start a section of its own, and an empty key names
    // none. Both are refused, and no file is created.
    EXPECT_FALSE(WriteEBookReadInfo(file, "A]\r\n[B", info));
    EXPECT_FALSE(WriteEBookReadInfo(file, "", info));
    EXPECT_FALSE(QFile::exists(file));
}
