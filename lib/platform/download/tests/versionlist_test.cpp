/*
 * Tests ParseVersionFile, which reads the per-program sections of a version file and the [Sys]
 * section. It compares each published ver with the installed version recorded under a test
 * application folder, and returns the newer entries, the list text shown to the user, and
 * validity. Each fixture test gets its own folder from MakeTestFolder. Installed writes a record
 * there through WriteProgramVersion before parsing. The tests fix numeric comparison, table order
 * rather than file order, the list text, DirectDown, how invalid versions stop everything, byte
 * cuts at character boundaries, and the sha256 form. ParseDecimalVersion is tested on its own,
 * under a comma-decimal locale.
 */
#include "ansistring.h"
#include "versionlist.h"

#include "inifile.h"
#include "programtable.h"
#include "updatesigning.h"

#include "testsupport.h"

#include <QDir>
#include <QLocale>

#include <gtest/gtest.h>

namespace {
class VersionListTest : public ::testing::Test
{
protected:
    // The trailing slash lets file names be appended to the folder directly.
    void SetUp() override { app = MakeTestFolder(U("versions")) + u'/'; }

    void Installed(const char* name, const char* version)
    {
        // The program name is mapped to its table index. A failed write aborts this helper and
        // marks the test failed.
        ASSERT_TRUE(WriteProgramVersion(IndexOfProgram(QString::fromLatin1(name)), version, app));
    }

    QString app;
};

TEST_F(VersionListTest, Compare_publishedAgainstInstalled)
{
    struct Case
    {
        const char* installed; // nullptr: no record in ver.ini
        const char* published;
        bool newer;
    } cases[] = {
        { "2.8", "2.8", false },
        { "2.8", "2.81", true },
        { "2.81", "2.8", false },
        { "2.9", "2.10", false }, // compared as numbers, not as dotted parts
        { nullptr, "2.799", false }, // the built-in version of the reader
        { nullptr, "2.8", true },
        { "2.8", "", false },
        { "1", " 3 ", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.installed ? c.installed : "(built in)") + " vs " + c.published);
        // The records live under "Ver", so removing that folder keeps one case's record from
        // leaking into the next.
        QDir(app + U("Ver")).removeRecursively();
        if (c.installed)
            Installed("Tavio", c.installed);
        const TVersionList list
            = ParseVersionFile(QByteArray("[Tavio]\r\nver=") + c.published + "\r\ndate=2024-01-02\r\n", app);
        // A list with nothing newer is still valid; only the number of updates differs.
        ASSERT_TRUE(list.Valid);
        EXPECT_EQ(list.Updates.size(), c.newer ? 1 : 0);
    }
}

TEST_F(VersionListTest, ListText_isExactAndInTableOrder)
{
    Installed("Tavio", "2.0");
    Installed("Pembry", "1.0");
    const QByteArray file = Gbk("[Pembry]\r\nver=1.5\r\nScript=书架更快\r\n"
                                "[Tavio]\r\nver=2.81\r\ndate=2024-03-05\r\nverAdd=内部\r\n"
                                "[Renvo]\r\nver=9\r\n[Sys]\r\nDirectDown=1\r\n");
    const TVersionList list = ParseVersionFile(file, app);
    ASSERT_EQ(list.Updates.size(), 2);
    EXPECT_EQ(list.Updates[0].Name, QByteArray("Tavio"));
    EXPECT_EQ(list.Updates[0].VersionNote, Gbk("内部"));
    EXPECT_EQ(list.Updates[1].Name, QByteArray("Pembry"));
    // Pembry has no date key, so it gets this fixed default.
    EXPECT_EQ(list.Updates[1].Date, QByteArray("1900-01-01"));
    // Each entry gives one line with its name and date, its Script line if it has one, and a blank
    // line. verAdd goes only into VersionNote, not into the list text.
    EXPECT_EQ(list.ListText,
        Gbk("可升级的软件:[Tavio]，更新时间:2024-03-05\r\n\r\n"
            "可升级的软件:[Pembry]，更新时间:1900-01-01\r\n书架更快\r\n\r\n"));
}

TEST_F(VersionListTest, DirectDown_lowByteOnly)
{
    struct Case
    {
        const char* value;
        bool direct;
    } cases[] = { { "0", false }, { "1", true }, { "256", false }, { "257", true }, { "x", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(
            ParseVersionFile(QByteArray("[Sys]\r\nDirectDown=") + c.value + "\r\n", app).directDownload(),
            c.direct);
    }
}

TEST_F(VersionListTest, NotADecimalNumber_stopsTheComparison)
{
    Installed("Pembry", "1.0");
    // The "2,81" under Tavio stops the whole comparison. Error holds that text, and Pembry's 2
    // over its installed 1.0 is not offered either.
    const TVersionList list = ParseVersionFile("[Tavio]\r\nver=2,81\r\n[Pembry]\r\nver=2\r\n", app);
    EXPECT_FALSE(list.Valid);
    EXPECT_EQ(list.Error, U("2,81"));
    EXPECT_TRUE(list.Updates.isEmpty());

    // An installed record that is not a number makes the list invalid as well.
    Installed("Pembry", "one");
    EXPECT_FALSE(ParseVersionFile("[Pembry]\r\nver=2\r\n", app).Valid);
}

TEST_F(VersionListTest, LongTexts_cutAtCharacterBoundaries)
{
    Installed("Tavio", "1");
    QByteArray script;
    // 200 copies give 400 bytes, which is over the cut tested below.
    for (int i = 0; i < 200; ++i)
        script += Gbk("书");
    const TVersionList list
        = ParseVersionFile("[Tavio]\r\nver=2\r\ndate=2024-01-01-extra\r\nScript=" + script + "\r\n", app);
    ASSERT_EQ(list.Updates.size(), 1);
    // The date keeps only its first ten characters.
    EXPECT_EQ(list.Updates[0].Date, QByteArray("2024-01-01"));
    // The cut stops before a two-byte character that would straddle byte 255.
    EXPECT_EQ(list.Updates[0].Description.size(), 254); // 255 would split a character
    EXPECT_EQ(list.Updates[0].Description, script.left(254));
}

TEST_F(VersionListTest, Sha256_wellFormedKeptLowerCase)
{
    Installed("Tavio", "1");
    Installed("Pembry", "1");
    const QByteArray hash = Sha256Hex("program");
    const TVersionList list = ParseVersionFile(
        "[Tavio]\r\nver=2\r\nsha256=" + hash.toUpper() + "\r\n[Pembry]\r\nver=2\r\nsha256=abc\r\n", app);
    ASSERT_EQ(list.Updates.size(), 2);
    // An upper-case hash is stored in lower case, so it can be compared with Sha256Hex output.
    EXPECT_EQ(list.Updates[0].Sha256, hash);
    // "abc" is not 64 hex digits, so it is dropped, and that one empty hash makes
    // everyUpdateHashed false.
    EXPECT_TRUE(list.Updates[1].Sha256.isEmpty());
    EXPECT_FALSE(list.everyUpdateHashed());
}

TEST(DecimalVersion, Parse_table)
{
    // The German locale writes decimals with a comma. "1,5" must still fail and "2.81" must still
    // pass.
    QLocale::setDefault(QLocale(QLocale::German)); // a comma-decimal locale must not matter
    struct Case
    {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        { "2.81", true, 2.81 },
        { " 1.5 ", true, 1.5 },
        { "3", true, 3 },
        { "3.", true, 3 },
        { ".5", true, 0.5 },
        { "-1", true, -1 },
        { "1,5", false, 0 },
        { "1.2.3", false, 0 },
        { "1e5", false, 0 },
        { "inf", false, 0 },
        { ".", false, 0 },
        { "", false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 0;
        EXPECT_EQ(ParseDecimalVersion(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
    // The default locale is process-wide, so it is put back for other tests.
    QLocale::setDefault(QLocale::c());
}
} // namespace
