/*
 * Checks the combiner's widget-free rules. MergeTextFiles is checked for its exact bytes: CR LF
 * endings, one empty line between texts, missing and unreadable entries, byte-order marks, web
 * conversion and progress texts. The CombineList placement, move and enabling rules are also
 * covered, along with the names that WriteBookTextFile accepts and the filter and extension
 * helpers. Each fixture test writes into its own folder named after the test.
 */
#include "combinetext.h"

#include "filepermissions.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The folder is named after the running test, so files from one test never appear in another.
class CombineFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTestFolder(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    // Returns the full path, ready to go into a merge list.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder + QLatin1Char('/') + name;
        WriteTestFile(path, bytes);
        return path;
    }
    QString folder;
};

// The first text gets the CR LF it lacks, then one CR LF separates it from the next; the lone LF
// of "乙\n" also becomes CR LF.
TEST_F(CombineFiles, Merge_firstWithoutFinalLineBreak_separatesTextsByOneEmptyLine)
{
    const QString a = write(QStringLiteral("a.txt"), Gbk("第一行\r\n第二行"));
    const QString b = write(QStringLiteral("b.txt"), Gbk("乙\n"));
    const MergeResult merged = MergeTextFiles({ a, b });
    ASSERT_TRUE(merged.ok);
    EXPECT_EQ(merged.text, Gbk("第一行\r\n第二行\r\n\r\n乙\r\n"));
}

// The separator before "two" stays even though nothing came before it, so the text starts with CR
// LF.
TEST_F(CombineFiles, Merge_firstEntryDeletedOnDisk_beginsWithAnEmptyLine)
{
    const QString a = write(QStringLiteral("a.txt"), "one");
    const QString b = write(QStringLiteral("b.txt"), "two");
    ASSERT_TRUE(QFile::remove(a));
    const MergeResult merged = MergeTextFiles({ a, b });
    ASSERT_TRUE(merged.ok);
    EXPECT_EQ(merged.text, AnsiString("\r\ntwo\r\n"));
}

// Only one separator remains between "one" and "three": the missing entry adds no empty line of
// its own.
TEST_F(CombineFiles, Merge_missingMiddleEntry_isSkippedSilently)
{
    const QString a = write(QStringLiteral("a.txt"), "one");
    const QString c = write(QStringLiteral("c.txt"), "three");
    const MergeResult merged = MergeTextFiles({ a, folder + QStringLiteral("/gone.txt"), c });
    ASSERT_TRUE(merged.ok);
    EXPECT_EQ(merged.text, AnsiString("one\r\n\r\nthree\r\n"));
}

// One file gets no separator. An empty list is a success with empty text.
TEST_F(CombineFiles, Merge_singleFileAndEmptyList)
{
    const QString a = write(QStringLiteral("a.txt"), "one\ntwo");
    EXPECT_EQ(MergeTextFiles({ a }).text, AnsiString("one\r\ntwo\r\n"));
    const MergeResult none = MergeTextFiles({});
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.text.isEmpty());
}

// Only the extension decides, in any case. The same HTML in a .txt file is kept as written, while
// the web forms turn &nbsp; into a space.
TEST_F(CombineFiles, Merge_webFilesConvertedByExtensionOnly)
{
    const QByteArray html = "<p>a&nbsp;b</p>";
    struct Case
    {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        { "x.htm", "a b\r\n" },
        { "x.HTML", "a b\r\n" },
        { "x.shtml", "a b\r\n" },
        { "x.html", "a b\r\n" },
        { "x.txt", "<p>a&nbsp;b</p>\r\n" },
    };
    for (const Case& c : cases) {
        const QString path = write(QLatin1String(c.name), html);
        EXPECT_EQ(MergeTextFiles({ path }).text, AnsiString(c.text)) << c.name;
        // The next case writes its own file, so each merge reads exactly one entry.
        QFile::remove(path);
    }
}

// Both marks are honoured and dropped; UTF-8 and UTF-16 text come out as GBK bytes.
TEST_F(CombineFiles, Merge_unicodeFilesWithMarks_comeOutAsGbk)
{
    const QString utf8
        = write(QStringLiteral("u8.txt"), QByteArray("\xEF\xBB\xBF") + QStringLiteral("中文").toUtf8());
    QByteArray utf16("\xFF\xFE", 2);
    const QString text = QStringLiteral("书");
    // The FF FE mark is followed by the string's raw UTF-16 code units.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QString u16 = write(QStringLiteral("u16.txt"), utf16);
    const MergeResult merged = MergeTextFiles({ utf8, u16 });
    ASSERT_TRUE(merged.ok);
    EXPECT_EQ(merged.text, Gbk("中文\r\n\r\n书\r\n"));
}

TEST_F(CombineFiles, Merge_unreadableEntry_failsWithItsName)
{
    const QString a = write(QStringLiteral("a.txt"), "one");
    const QString bad = write(QStringLiteral("bad.txt"), "two");
    // With no permissions the file exists but cannot be read, which ends the merge rather than
    // skipping the entry.
    QFile::setPermissions(bad, QFileDevice::Permissions());
    const FilePermissionsBind bind;
    ASSERT_TRUE(bind.ok());
    const MergeResult merged = MergeTextFiles({ a, bad });
    EXPECT_FALSE(merged.ok);
    EXPECT_EQ(merged.failedFile, bad);
    // The text read from "a.txt" before the failure is not returned.
    EXPECT_TRUE(merged.text.isEmpty());
}

TEST_F(CombineFiles, Merge_aMarkFollowedByNoUtf8_isReadAsGbk)
{
    const QString a = write(QStringLiteral("a.txt"), "one");
    // Two bytes of the UTF-8 mark without the third are not a mark, so the bytes pass through
    // unchanged as GBK text.
    const QString gbk = write(QStringLiteral("gbk.txt"), QByteArray("\xEF\xBB") + Gbk("中"));
    const MergeResult merged = MergeTextFiles({ a, gbk });
    ASSERT_TRUE(merged.ok);
    EXPECT_EQ(merged.text, QByteArray("one\r\n\r\n\xEF\xBB") + Gbk("中\r\n"));
}

// The first entry gets no message. "b.part.htm" is titled "b" and uses the web-file wording.
TEST_F(CombineFiles, Merge_progressFromTheSecondEntryOn)
{
    const QString a = write(QStringLiteral("a.txt"), "one");
    const QString b = write(QStringLiteral("b.part.htm"), "two");
    const QString c = write(QStringLiteral("c.txt"), "three");
    QStringList told;
    MergeTextFiles({ a, b, c }, [&](const QString& text) { told.append(text); });
    EXPECT_EQ(told,
        QStringList(
            { QStringLiteral("转换网页文件b,正在合并..."), QStringLiteral("读取文件c,正在合并...") }));
}

// Selection 0 is not the last entry, so the chosen files go right after "x", sorted case-blind as
// a, B, c.
TEST_F(CombineFiles, AddFiles_insertsSortedAfterTheSelection)
{
    const QString a = write(QStringLiteral("a.txt"), "a");
    const QString b = write(QStringLiteral("B.txt"), "b");
    const QString c = write(QStringLiteral("c.txt"), "c");
    const QString x = write(QStringLiteral("x.txt"), "x");
    const QString y = write(QStringLiteral("y.txt"), "y");
    QStringList list { x, y };
    EXPECT_EQ(CombineList::AddFiles(list, 0, { c, a, b }), 3);
    EXPECT_EQ(list, QStringList({ x, a, b, c, y }));
}

// Selecting the last entry (1) and selecting nothing (-1) both append.
TEST_F(CombineFiles, AddFiles_lastOrNothingSelected_appends)
{
    const QString a = write(QStringLiteral("a.txt"), "a");
    const QString x = write(QStringLiteral("x.txt"), "x");
    const QString y = write(QStringLiteral("y.txt"), "y");
    for (int selected : { 1, -1 }) {
        QStringList list { x, y };
        CombineList::AddFiles(list, selected, { a });
        EXPECT_EQ(list, QStringList({ x, y, a })) << selected;
    }
}

// A path that does not exist and the folder itself are skipped, but "a" is added again, so the
// count is 1.
TEST_F(CombineFiles, AddFiles_takesOnlyFilesThatExist_andAllowsDuplicates)
{
    const QString a = write(QStringLiteral("a.txt"), "a");
    QStringList list { a };
    EXPECT_EQ(CombineList::AddFiles(list, -1, { a, folder + QStringLiteral("/none.txt"), folder }), 1);
    EXPECT_EQ(list, QStringList({ a, a }));
}

TEST(CombineListRules, MoveAndEnabling)
{
    QStringList list { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };
    // Moving from 2 to 0 shifts "a" and "b" down by one.
    CombineList::Move(list, 2, 0);
    EXPECT_EQ(list, QStringList({ QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b") }));
    CombineList::Move(list, 0, 5);
    EXPECT_EQ(list.front(), QStringLiteral("c"));

    struct Case
    {
        int count, selected;
        bool remove, up, down, combineText;
    };
    // Remove needs a selection. Up needs selected > 0, down needs selected < count - 1, and
    // combineText needs count >= 2 whatever is selected.
    const Case cases[] = {
        { 0, -1, false, false, false, false },
        { 1, -1, false, false, false, false },
        { 1, 0, true, false, false, false },
        { 2, 0, true, false, true, true },
        { 2, 1, true, true, false, true },
        { 3, 1, true, true, true, true },
    };
    for (const Case& c : cases) {
        const CombineList::Enabled e = CombineList::ActionsEnabled(c.count, c.selected);
        EXPECT_EQ(e.remove, c.remove) << c.count << ' ' << c.selected;
        EXPECT_EQ(e.moveUp, c.up) << c.count << ' ' << c.selected;
        EXPECT_EQ(e.moveDown, c.down) << c.count << ' ' << c.selected;
        EXPECT_EQ(e.combineText, c.combineText) << c.count << ' ' << c.selected;
    }
}

// The bytes are written unchanged into "<name>.txt" inside the folder.
TEST_F(CombineFiles, WriteBookTextFile_validName_writesIntoTheFolder)
{
    QString path;
    ASSERT_EQ(
        WriteBookTextFile(folder, QStringLiteral("我的书"), Gbk("甲\r\n"), &path), BookTextResult::Written);
    EXPECT_EQ(path, folder + QStringLiteral("/我的书.txt"));
    EXPECT_EQ(ReadTestFile(path), Gbk("甲\r\n"));
}

TEST_F(CombineFiles, WriteBookTextFile_namesThatLeaveTheFolder_areRefused)
{
    // Empty names, dot names, path separators and reserved characters are refused. Afterwards
    // nothing exists in the folder or next to it.
    for (const char* name : { "", ".", "..", "../up", "a/b", "a\\b", "a:b", "a*b", "a?b", "a|b" }) {
        EXPECT_EQ(WriteBookTextFile(folder, QString::fromUtf8(name), "x"), BookTextResult::InvalidName)
            << name;
    }
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/../up.txt")));
}

TEST(CombineHelpers, FiltersAndDefaultExtension)
{
    EXPECT_EQ(QtFileFilter(QStringLiteral("*.txt|*.txt|*.htm|*.htm")),
        QStringLiteral("*.txt (*.txt);;*.htm (*.htm)"));
    EXPECT_EQ(QtFileFilter(QStringLiteral("T|*.txt;*.htm")), QStringLiteral("T (*.txt *.htm)"));
    EXPECT_EQ(
        WithDefaultExtension(QStringLiteral("/a/b"), QStringLiteral(".txt")), QStringLiteral("/a/b.txt"));
    // The dot in the folder "a.d" is not the file's extension, so the last case still gains
    // ".txt".
    EXPECT_EQ(WithDefaultExtension(QStringLiteral("/a.d/b.htm"), QStringLiteral(".txt")),
        QStringLiteral("/a.d/b.htm"));
    EXPECT_EQ(
        WithDefaultExtension(QStringLiteral("/a.d/b"), QStringLiteral(".txt")), QStringLiteral("/a.d/b.txt"));
}

} // namespace
