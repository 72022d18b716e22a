/*
 * Checks the program table and the helpers built on it. Each of the eight rows must keep its name,
 * window class, display name and version at its index constant. IndexOfProgram must match whole
 * names, ignoring case for ASCII letters only. SplitCommandLine must follow Windows quoting,
 * NewGuidString must give distinct upper-case GUIDs without braces, and IsBookFile must look at
 * both the file's existence and its extension. The version tests build on one application folder
 * per test from MakeTestFolder, so each later check depends on the Ver/ver.ini that the earlier
 * ReadProgramVersion and WriteProgramVersion calls found or left behind.
 */
#include "ansistring.h"
#include "programtable.h"

#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

TEST(ProgramTable, Rows_keepTheirIndexesNamesClassesAndVersions)
{
    // One expected row: index picks the table entry, and the four texts are compared with the
    // table's C strings by content, not by pointer.
    struct Row
    {
        int index;
        const char* name;
        const char* windowClass;
        const char* display;
        const char* version;
    };
    // The shell row shares the reader's display name and version, so those two columns are not
    // unique per program.
    const Row rows[] = {
        { kProgramReader, "Tavio", "TFrm_main", "Tavio", "2.799" },
        { kProgramShell, "Pembry", "TFrm_shellmain", "Tavio", "2.799" },
        { kProgramMaker, "Bindra", "TFrm_makermain", "Bindra", "1.72" },
        { kProgramTextTool, "Glenta", "TFrm_Textermain", "Glenta", "1.63" },
        { kProgramCombiner, "Plaito", "Tfrm_Combinermain", "Plaito", "1.63" },
        { kProgramReaderTool, "Sorvik", "TFrm_ReadTool", "Sorvik", "1.02" },
        { kProgramDictionary, "Vocami", "TFrm_Dicter", "Vocami", "1.00" },
        { kProgramJigsaw, "Morzel", "TFrm_Pintu", "Morzel", "1.00" },
    };
    // Stops the test before indexing if the table grew or shrank, since the rows listed here would
    // then no longer cover it.
    ASSERT_EQ(kProgramCount, 8);
    for (const Row& row : rows) {
        // The index constants are used directly as array positions, hence the cast to size_t.
        const ProgramRow& actual = ProgramTable[size_t(row.index)];
        EXPECT_STREQ(actual.Name, row.name);
        EXPECT_STREQ(actual.WindowClass, row.windowClass);
        EXPECT_STREQ(actual.DisplayName, row.display);
        EXPECT_STREQ(actual.Version, row.version);
    }
}

TEST(ProgramTable, IndexOfProgram_findsNamesCaseBlindAndRefusesOthers)
{
    struct Case
    {
        const char* name;
        int expected;
    };
    // Only exact whole names match. A trailing space, a prefix, an .exe suffix and the empty
    // string all give -1, as do names not in the table.
    const Case cases[] = {
        { "Tavio", 0 },
        { "pembry", 1 },
        { "PEMBRY", 1 },
        { "bInDrA", 2 },
        { "Morzel", 7 },
        { "Snipra", -1 },
        { "Renvo", -1 },
        { "", -1 },
        { "Tavio ", -1 },
        { "Tav", -1 },
        { "Tavio.exe", -1 },
    };
    // Each name goes through both the QString and the AnsiString overload, and both must give the
    // same index.
    for (const Case& c : cases) {
        EXPECT_EQ(IndexOfProgram(U(c.name)), c.expected) << c.name;
        EXPECT_EQ(IndexOfProgram(AnsiString(c.name)), c.expected) << c.name;
    }
    // No Unicode case folding: the Kelvin sign folds to "k" elsewhere, never here.
    EXPECT_EQ(IndexOfProgram(U("Vocam\xc4\xb1")), -1); // dotless i
    // The capital dotted form also fails, so only ASCII letters are compared case-blind and
    // neither Turkish i variant reaches a table name.
    EXPECT_EQ(IndexOfProgram(U("Sorv\xc4\xb0k")), -1); // dotted capital I
}

TEST(ProgramTable, ProgramExecutablePath_joinsFolderAndNameWithOneSlash)
{
    // A trailing slash on the folder is not doubled, and the space in the folder is kept as it is,
    // with no quoting added.
    EXPECT_EQ(ProgramExecutablePath(kProgramReaderTool, U("/opt/my app/")), U("/opt/my app/Sorvik"));
    EXPECT_EQ(ProgramExecutablePath(kProgramReaderTool, U("/opt/my app")), U("/opt/my app/Sorvik"));
    // Index 8 equals kProgramCount, one past the last row. Out-of-range indexes on either side
    // give an empty path rather than a read outside the table.
    EXPECT_TRUE(ProgramExecutablePath(8, U("/opt")).isEmpty());
    EXPECT_TRUE(ProgramExecutablePath(-1, U("/opt")).isEmpty());
}

TEST(ProgramTable, NewGuidString_isUpperCaseRegistryFormWithoutBraces)
{
    // Anchored and upper-case hex only, in 8-4-4-4-12 groups, so braces or lower-case digits would
    // fail the match.
    const QRegularExpression form(U("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QSet<AnsiString> seen;
    // Fifty draws go into a set, so any repeated GUID makes the final size smaller than 50.
    for (int i = 0; i < 50; ++i) {
        const AnsiString guid = NewGuidString();
        // 36 is 32 hex digits plus 4 hyphens.
        ASSERT_EQ(guid.size(), 36);
        // The GUID is plain ASCII, so Latin-1 conversion keeps it byte for byte for the regular
        // expression.
        EXPECT_TRUE(form.match(QString::fromLatin1(guid)).hasMatch()) << guid.constData();
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 50);
}

TEST(ProgramTable, IsBookFile_needsAnExistingFileWithABookExtension)
{
    const QString folder = MakeTestFolder(U("isbookfile"));
    // The files cover a lower-case and an upper-case extension, mixed-case .Lhh, the non-book
    // .lhp, a double extension ending in .txt, no extension and a non-ASCII name.
    for (const char* name : { "a.pfq", "b.PFQ", "c.Lhh", "d.lhp", "e.pfq.txt", "noext", "书.pfq" })
        WriteTestFile(folder + u'/' + U(name), QByteArray("x"));
    // A folder that carries a book extension, to show that the check needs a regular file and not
    // just the name.
    QDir().mkpath(folder + U("/folder.pfq"));

    struct Case
    {
        const char* name;
        bool expected;
    };
    // A missing file with a book extension is refused just like a wrong extension, so existence is
    // checked as well as the name.
    const Case cases[] = {
        { "a.pfq", true },
        { "b.PFQ", true },
        { "c.Lhh", true },
        { "书.pfq", true },
        { "missing.pfq", false },
        { "d.lhp", false },
        { "e.pfq.txt", false },
        { "noext", false },
        { "folder.pfq", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBookFile(folder + u'/' + U(c.name)), c.expected) << c.name;
    // An empty path is no book.
    EXPECT_FALSE(IsBookFile(QString()));
}

TEST(ProgramTable, SplitCommandLine_followsWindowsQuotingRules)
{
    struct Case
    {
        const char* line;
        QStringList expected;
    };
    const Case cases[] = {
        { "", {} },
        { "   \t ", {} },
        { "a b  c", { U("a"), U("b"), U("c") } },
        { "\"/opt/my app/Sorvik\" \"/home/u/书 1.pfq\" v",
            { U("/opt/my app/Sorvik"), U("/home/u/书 1.pfq"), U("v") } },
        { "\"/a b/x.txt\" noshowapp", { U("/a b/x.txt"), U("noshowapp") } },
        { "\"\"", { QString() } },
        { "a\"b c\"d", { U("ab cd") } },
        { "\"unterminated arg", { U("unterminated arg") } },
        { "a\\\\b", { U("a\\\\b") } },
        { "a\\\"b", { U("a\"b") } },
        { "\"a\\\\\" b", { U("a\\"), U("b") } },
        { "\"a\\\\\\\"b\"", { U("a\\\"b") } },
        { "\"say \"\"hi\"\"\"", { U("say \"hi\"") } },
        { "\"Tavio,Pembry\" \"2.800,2.800\"", { U("Tavio,Pembry"), U("2.800,2.800") } },
        { "plain \"\" \"two words\"", { U("plain"), QString(), U("two words") } },
        { "\"quote\\\"inside\" \"trailing slash\\\\\" \"tab\there\"",
            { U("quote\"inside"), U("trailing slash\\"), U("tab\there") } },
        { "\\\\server\\share\\ \"a\\\\\\\\\\\"b\"", { U("\\\\server\\share\\"), U("a\\\\\"b") } },
    };
    // Each line is compared whole against its expected list, with the line itself printed on
    // failure.
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(U(c.line)), c.expected) << c.line;
}

TEST(ProgramTable, ReadProgramVersion_fallsBackToTheBuiltInVersion)
{
    const QString app = MakeTestFolder(U("versions-none"));
    // With no Ver/ver.ini yet, the built-in Version column of the table is returned.
    EXPECT_EQ(ReadProgramVersion(kProgramMaker, app), AnsiString("1.72"));
    // A trailing slash on the application folder finds the same version source.
    EXPECT_EQ(ReadProgramVersion(kProgramReader, app + u'/'), AnsiString("2.799"));
    // Index 8 is out of range and gives an empty version, not another row's.
    EXPECT_TRUE(ReadProgramVersion(8, app).isEmpty());

    // Spaces around the key and value are trimmed, so "Tavio = 2.801 " reads as 2.801. Bindra's
    // empty value counts as no entry.
    WriteTestFile(app + U("/Ver/ver.ini"), "[ver]\r\nBindra=\r\nTavio = 2.801 \r\n");
    EXPECT_EQ(ReadProgramVersion(kProgramMaker, app), AnsiString("1.72")) << "an empty value is no version";
    EXPECT_EQ(ReadProgramVersion(kProgramReader, app), AnsiString("2.801"));
}

TEST(ProgramTable, WriteProgramVersion_createsTheFileAndKeepsOtherPrograms)
{
    const QString app = MakeTestFolder(U("versions-write"));
    ASSERT_TRUE(WriteProgramVersion(kProgramShell, AnsiString("2.800"), app));
    // The first write creates the Ver folder and ver.ini with a [ver] section, CRLF line ends and
    // no spaces around the equals sign.
    EXPECT_EQ(ReadTestFile(app + U("/Ver/ver.ini")), QByteArray("[ver]\r\nPembry=2.800\r\n"));
    // Later writes change one key each and keep the others. Bindra, never written, still falls
    // back to the table's 1.72.
    ASSERT_TRUE(WriteProgramVersion(kProgramDictionary, AnsiString("1.01"), app));
    ASSERT_TRUE(WriteProgramVersion(kProgramShell, AnsiString("2.802"), app));
    EXPECT_EQ(ReadProgramVersion(kProgramShell, app), AnsiString("2.802"));
    EXPECT_EQ(ReadProgramVersion(kProgramDictionary, app), AnsiString("1.01"));
    EXPECT_EQ(ReadProgramVersion(kProgramMaker, app), AnsiString("1.72"));
    // An invalid index writes nothing and reports false.
    EXPECT_FALSE(WriteProgramVersion(-1, AnsiString("9"), app));
}

TEST(ProgramTable, ProgramVersionFile_findsFolderAndFileInAnyCase)
{
    const QString app = MakeTestFolder(U("versions-case"));
    WriteTestFile(app + U("/VER/Ver.INI"), "[VER]\r\nglenta=1.70\r\n");
    // The existing file is found whatever the case of its folder and file name, and is returned as
    // spelled on disk.
    EXPECT_EQ(ProgramVersionFile(app), app + U("/VER/Ver.INI"));
    EXPECT_EQ(ReadProgramVersion(kProgramTextTool, app), AnsiString("1.70"));
    ASSERT_TRUE(WriteProgramVersion(kProgramCombiner, AnsiString("1.64"), app));
    // The write goes into the found VER/Ver.INI instead of creating a second, correctly cased Ver
    // folder. The [VER] section and the key glenta match case-blind.
    EXPECT_FALSE(QFileInfo::exists(app + U("/Ver")));
    EXPECT_EQ(ReadProgramVersion(kProgramCombiner, app), AnsiString("1.64"));
    EXPECT_EQ(ReadProgramVersion(kProgramTextTool, app), AnsiString("1.70"));
}
