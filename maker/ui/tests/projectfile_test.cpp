/*
 * Tests the byte layout written by BuildProjectFile and the SaveProject call that stores it. The
 * layout is a marker, a little-endian int32 summary length, the summary bytes, a marker, an int32
 * record count, 24-byte page records and a marker. INI-style sections with CRLF breaks follow. The
 * helpers read int32 values at offsets and build a small three-page list.
 */
#include "projectfile.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Reads the little-endian 32-bit integer at a byte offset; the caller must make sure four bytes
// exist there.
qint32 Int32At(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

// The separator between parts of the file, four line-feed bytes.
const QByteArray kMarker("\n\n\n\n", 4);

TPageList ThreePages()
{
    TPageList list;
    list.AddPageRecord(QStringLiteral("/p/cover.jpg"), kPageCover);
    Tlistreco text;
    text.textIndex = 0;
    text.isIndex = true;
    text.IndexFeatureLineNum = 3;
    text.indextitle = A("第一章");
    list.PageTexts.append(A("第一章"));
    list.AppendRecord(text);
    Tlistreco blank;
    blank.blank = true;
    blank.pagenumberType = 1;
    list.AppendRecord(blank);
    return list;
}

} // namespace

// With a two-byte summary, the markers sit at 0–3, 10–13 and 90–93. The length is at 4–7, the
// summary at 8–9 and the count at 14–17. The three 24-byte records fill 18–89, and the sections
// start at 94.
TEST(ProjectFile, LaysOutSummaryRecordsAndSections)
{
    const TPageList list = ThreePages();
    ProjectData data;
    data.summary = "ab";
    data.list = &list;
    data.title = A("书名");
    data.txtFile = "/m/novel.txt";
    const QByteArray file = BuildProjectFile(data);
    ASSERT_GE(file.size(), 20 + 72);
    EXPECT_EQ(file.left(4), kMarker);
    EXPECT_EQ(Int32At(file, 4), 2);
    EXPECT_EQ(file.mid(8, 2), QByteArray("ab"));
    EXPECT_EQ(file.mid(10, 4), kMarker);
    EXPECT_EQ(Int32At(file, 14), 3);
    EXPECT_EQ(file.mid(18 + 72, 4), kMarker);

    // Byte 0 holds the page kind, byte 2 the image kind, and bytes 16–19 the text index, which is
    // -1 for a picture page. Bytes 8 and 9 hold the table-of-contents flag and feature line
    // number. Bytes 1 and 20 of the blank record hold its blank flag and page number type, both 1
    // here.
    const QByteArray cover = file.mid(18, 24);
    EXPECT_EQ(cover[0], char(kPageCover));
    EXPECT_EQ(cover[2], char(kImageJpeg));
    EXPECT_EQ(Int32At(cover, 16), -1);
    const QByteArray text = file.mid(18 + 24, 24);
    EXPECT_EQ(text[2], char(kImageText));
    EXPECT_EQ(text[8], 1);
    EXPECT_EQ(text[9], 3);
    EXPECT_EQ(Int32At(text, 16), 0);
    EXPECT_EQ(text[21], 1); // PicShowStyle
    const QByteArray blank = file.mid(18 + 48, 24);
    EXPECT_EQ(blank[1], 1);
    EXPECT_EQ(blank[20], 1);
    // Reserved bytes are zero.
    for (const QByteArray& record : { cover, text, blank })
        for (int at : { 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 23 })
            EXPECT_EQ(record[at], 0) << at;

    // Sections begin after the third marker: 18 plus 72 bytes of records plus 4 marker bytes.
    const QByteArray ini = file.mid(22 + 72);
    EXPECT_TRUE(ini.startsWith(QByteArray(QByteArray("[book]\r\ntitle=") + A("书名") + "\r\nwriter=\r\n")));
    EXPECT_TRUE(ini.contains("[path]\r\nimagepath=\r\nsavepath=\r\n"));
    EXPECT_TRUE(ini.endsWith("[file]\r\nTxtFile=/m/novel.txt\r\n"));
}

// An empty summary leaves the length 0 with the marker right after it. With no records, the count
// 0 is followed at once by the closing marker at 16.
TEST(ProjectFile, EmptySummaryPutsTheSecondMarkerAfterTheLength)
{
    ProjectData data;
    const QByteArray file = BuildProjectFile(data);
    EXPECT_EQ(Int32At(file, 4), 0);
    EXPECT_EQ(file.mid(8, 4), kMarker);
    EXPECT_EQ(Int32At(file, 12), 0);
    EXPECT_EQ(file.mid(16, 4), kMarker);
}

// The summary is length-prefixed, so its section-like text shifts nothing. The real sections start
// after it plus marker, count and marker, which is 12 bytes.
TEST(ProjectFile, SectionTextInTheSummaryLeavesTheLayoutAlone)
{
    ProjectData data;
    data.summary = "[book]\r\ntitle=x\r\n";
    data.title = "real";
    const QByteArray file = BuildProjectFile(data);
    EXPECT_EQ(Int32At(file, 4), data.summary.size());
    EXPECT_EQ(file.mid(8, data.summary.size()), data.summary);
    EXPECT_TRUE(file.mid(8 + data.summary.size() + 12).startsWith("[book]\r\ntitle=real\r\n"));
}

// Each CR and LF in a value becomes a space. So the injected text stays on the imagepath line, and
// the real savepath key still follows it.
TEST(ProjectFile, LineBreaksInAValueCannotAddKeys)
{
    ProjectData data;
    data.imagePath = "/m/a\nsavepath=/etc\r\n[x]";
    const QByteArray file = BuildProjectFile(data);
    EXPECT_TRUE(file.contains("imagepath=/m/a savepath=/etc  [x]\r\nsavepath=\r\n"));
}

// A 5000-byte old file must end up exactly the new bytes, with no leftover tail. Only book.lhp may
// remain in the folder afterwards.
TEST(ProjectFile, SaveReplacesAnOldFileWhole)
{
    const QString folder = MakeTestFolder(QStringLiteral("project"));
    const QString path = folder + QStringLiteral("/book.lhp");
    WriteTestFile(path, QByteArray(5000, 'x'));
    ProjectData data;
    data.summary = "s";
    ASSERT_TRUE(SaveProject(path, data));
    EXPECT_EQ(ReadTestFile(path), BuildProjectFile(data));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList { QStringLiteral("book.lhp") });
}

// A missing parent folder and an empty path both make SaveProject return false.
TEST(ProjectFile, SaveIntoAMissingFolderFails)
{
    const QString folder = MakeTestFolder(QStringLiteral("project-missing"));
    EXPECT_FALSE(SaveProject(folder + QStringLiteral("/no/such/book.lhp"), ProjectData()));
    EXPECT_FALSE(SaveProject(QString(), ProjectData()));
}

// The caption keeps the file name only up to its first dot, so "my.book.lhp" becomes "my".
TEST(ProjectFile, CaptionAndMessageNameTheFile)
{
    EXPECT_EQ(ProjectCaption(QStringLiteral("/x/my.book.lhp")), QStringLiteral("Bindra - my"));
    EXPECT_EQ(ProjectSavedMessage(QStringLiteral("/x/a.lhp")), QStringLiteral("项目文件/x/a.lhp已保存。"));
}
