/*
 * Runs the per-user file type and shell verb routines against throwaway data and configuration
 * folders, then checks every place they write. Those places are the key store values read back
 * through FileTypeValue, the desktop entries (checked with desktop-file-validate when it is
 * installed), the MIME package, the icon and mimeapps.list. Each fixture test points the XDG
 * variables at fresh folders in SetUp and restores them in TearDown. The last test calls
 * MimeTypeForClass directly, without the fixture.
 */
#include "ansistring.h"
#include "filetypes.h"

#include "desktopentry.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {
// Fresh user data and configuration folders per test, so nothing leaks between tests or onto
// the developer's desktop.
class FileTypesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString name
            = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The test name keeps the folders of different tests apart.
        m_root = MakeTestFolder(U("filetypes/") + name);
        m_oldData = qgetenv("XDG_DATA_HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        // Only the configuration folder is created here. The data folder is left for the code
        // under test, which lets the star-class test check that no applications folder appears.
        PointAt(m_root + U("/data"), m_root + U("/config"));
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", m_oldData);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    static void PointAt(const QString& data, const QString& config)
    {
        QDir().mkpath(config);
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    }
    static QString Book() { return QLatin1String(kBookFileClass); }
    // desktop-file-validate's verdict; empty when the file is valid.
    static QString ValidationErrors(const QString& file)
    {
        const QString tool = QStandardPaths::findExecutable(U("desktop-file-validate"));
        // Without the tool the check reports no errors, so validity is then not tested at all.
        if (tool.isEmpty())
            return {};
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(tool, { file });
        if (!process.waitForFinished(30000))
            return U("timed out");
        const QString out = QString::fromUtf8(process.readAll());
        // A zero exit code still counts as a failure when the merged output contains "error:".
        return process.exitCode() == 0 && !out.contains(U("error:")) ? QString() : out;
    }
    static QString DesktopFile(const QString& id) { return DesktopApplicationsFolder() + u'/' + id; }
    static QString ExecLineOf(const QString& file)
    {
        // Returns the raw text after "Exec=", still carrying the desktop string-value escaping.
        const QStringList lines = QString::fromUtf8(ReadTestFile(file)).split(u'\n');
        for (const QString& line : lines) {
            if (line.startsWith(U("Exec=")))
                return line.mid(5);
        }
        return {};
    }

    QString m_root;
    QByteArray m_oldData;
    QByteArray m_oldConfig;
};

} // namespace

TEST_F(FileTypesTest, RegisterFileType_writesTheFiveEntries)
{
    const QString reader = m_root + U("/app/Tavio");
    ASSERT_TRUE(RegisterFileType(U(".pfq"), Book(), U("Tavio书籍文件"), 1, reader));
    EXPECT_EQ(FileTypeValue(U(".pfq")), Book());
    EXPECT_EQ(FileTypeValue(Book()), U("Tavio书籍文件"));
    EXPECT_EQ(FileTypeValue(Book() + U("\\DefaultIcon")), reader + U(",1"));
    // The lookup spells "Shell\Open" in mixed case; key comparison is case-blind.
    EXPECT_EQ(FileTypeValue(Book() + U("\\Shell\\Open")), U("&Open"));
    EXPECT_EQ(FileTypeValue(Book() + U("\\Shell\\Open\\Command")), u'"' + reader + U("\" \"%1\""));
}

TEST_F(FileTypesTest, RegisterBookFileTypes_makesBothExtensionsOpenInTheReader)
{
    // The blank in the folder name forces the Exec line below to quote the program path.
    const QString reader = m_root + U("/app folder/Tavio");
    EXPECT_FALSE(IsBookFileTypeRegistered());
    ASSERT_TRUE(RegisterBookFileTypes(reader));
    EXPECT_TRUE(IsBookFileTypeRegistered());

    const QString package = MimePackagesFolder() + U("/application-x-tavio-book.xml");
    const QString xml = QString::fromUtf8(ReadTestFile(package));
    EXPECT_TRUE(xml.contains(U("<glob pattern=\"*.lhh\"/>"))) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(U("<glob pattern=\"*.pfq\"/>")));
    EXPECT_TRUE(xml.contains(U("<comment>Tavio书籍文件</comment>")));
    EXPECT_TRUE(QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + U("/icons/hicolor/scalable/mimetypes/application-x-tavio-book.svg")));

    const QString open = DesktopFile(OpenDesktopId(QLatin1String(kBookMimeType)));
    EXPECT_EQ(ValidationErrors(open), QString());
    EXPECT_EQ(ExecLineOf(open), U("\"") + reader + U("\" %f"));
    EXPECT_EQ(
        MimeAppsEntries(MimeAppsListFileName(), U("Default Applications"), QLatin1String(kBookMimeType)),
        QStringList { OpenDesktopId(QLatin1String(kBookMimeType)) });

    // A program started afterwards, as the desktop would start it, sees the type by either
    // extension in any case.
    if (QStandardPaths::findExecutable(U("update-mime-database")).isEmpty())
        GTEST_SKIP() << "update-mime-database is not installed";
    QProcess probe;
    // The helper program named by this build macro prints one MIME type per line. The upper-case
    // "a.PFQ" still matches, and "c.txt" must remain text/plain.
    probe.start(U(FILETYPES_MIMEPROBE), { U("/x/a.PFQ"), U("/x/b.lhh"), U("/x/c.txt") });
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()),
        U("application/x-tavio-book\napplication/x-tavio-book\ntext/plain\n"));
}

TEST_F(FileTypesTest, RegisterFileType_twice_leavesOneSetWithTheSecondValues)
{
    ASSERT_TRUE(RegisterFileType(U(".pfq"), Book(), U("first"), 0, U("/opt/one/Tavio")));
    // The second registration changes the description, the icon index (0 to 1) and the program.
    // The checks that follow read all three back.
    ASSERT_TRUE(RegisterFileType(U(".pfq"), Book(), U("second"), 1, U("/opt/two/Tavio")));
    EXPECT_EQ(FileTypeValue(Book()), U("second"));
    EXPECT_EQ(FileTypeValue(Book() + U("\\DefaultIcon")), U("/opt/two/Tavio,1"));
    // A lower-case spelling finds the "Shell\Open\Command" key written by the routine.
    EXPECT_EQ(FileTypeValue(Book() + U("\\shell\\open\\command")), U("\"/opt/two/Tavio\" \"%1\""));
    const QString xml
        = QString::fromUtf8(ReadTestFile(MimePackagesFolder() + U("/application-x-tavio-book.xml")));
    // The package is replaced, not appended to: one glob, one MIME type, one package file.
    EXPECT_EQ(xml.count(U("<glob ")), 1);
    EXPECT_EQ(xml.count(U("<mime-type ")), 1);
    EXPECT_EQ(QDir(MimePackagesFolder()).entryList(QDir::Files).size(), 1);
    const QString open = DesktopFile(OpenDesktopId(QLatin1String(kBookMimeType)));
    // "/opt/two/Tavio" has nothing to quote, so the Exec line carries it bare.
    EXPECT_EQ(ExecLineOf(open), U("/opt/two/Tavio %f"));
    const QString list = QString::fromUtf8(ReadTestFile(MimeAppsListFileName()));
    EXPECT_EQ(list.count(QLatin1String(kBookMimeType)), 1);
}

TEST_F(FileTypesTest, RegisterFileType_refusesUnusableArguments)
{
    // Rejected in turn: an extension without a dot, a blank in the extension, a backslash in the
    // class, a relative program path, and a newline in the path.
    EXPECT_FALSE(RegisterFileType(U("pfq"), Book(), U("d"), 1, U("/opt/Tavio")));
    EXPECT_FALSE(RegisterFileType(U(".p q"), Book(), U("d"), 1, U("/opt/Tavio")));
    EXPECT_FALSE(RegisterFileType(U(".pfq"), U("a\\b"), U("d"), 1, U("/opt/Tavio")));
    EXPECT_FALSE(RegisterFileType(U(".pfq"), Book(), U("d"), 1, U("Tavio")));
    EXPECT_FALSE(RegisterFileType(U(".pfq"), Book(), U("d"), 1, U("/opt/new\nline/Tavio")));
    // Every refusal happens before anything is written, so the store file never appears.
    EXPECT_FALSE(QFileInfo::exists(ShellKeyStoreFileName()));
}

TEST_F(FileTypesTest, ShellVerb_existsAfterAddAndNotAfterDelete)
{
    const QString verb = U("查看Tavio书属性");
    EXPECT_FALSE(ShellVerbExists(Book(), verb));
    ASSERT_TRUE(AddShellVerb(Book(), verb, verb, U("v"), U("/opt/Tavio/Sorvik")));
    EXPECT_TRUE(ShellVerbExists(Book(), verb));
    // The upper-case class name still finds the verb.
    EXPECT_TRUE(ShellVerbExists(U("TAVIO FILE"), verb));
    const QString entry = DesktopFile(VerbDesktopId(QLatin1String(kBookMimeType), verb));
    EXPECT_EQ(ValidationErrors(entry), QString());
    // The Exec line is the program, then %f, then the arguments.
    EXPECT_EQ(ExecLineOf(entry), U("/opt/Tavio/Sorvik %f v"));
    // The Name value carries the caption as given, with no accelerator.
    EXPECT_TRUE(QString::fromUtf8(ReadTestFile(entry)).contains(U("Name=查看Tavio书属性\n")));
    EXPECT_TRUE(MimeAppsEntries(MimeAppsListFileName(), U("Added Associations"), QLatin1String(kBookMimeType))
                    .contains(VerbDesktopId(QLatin1String(kBookMimeType), verb)));

    ASSERT_TRUE(DeleteShellVerb(Book(), verb));
    EXPECT_FALSE(ShellVerbExists(Book(), verb));
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_TRUE(MimeAppsEntries(MimeAppsListFileName(), U("Added Associations"), QLatin1String(kBookMimeType))
                    .isEmpty());
}

TEST_F(FileTypesTest, AddShellVerb_storesCaptionWithAcceleratorAndArguments)
{
    ASSERT_TRUE(AddShellVerb(Book(), U("export"), U("导出"), U("e"), U("/opt/Tavio/Sorvik"), QChar(u'E')));
    // The accelerator "E" is lower-cased and appended as "(&e)". The arguments follow the quoted
    // "%1".
    EXPECT_EQ(FileTypeValue(Book() + U("\\shell\\export")), U("导出(&e)"));
    EXPECT_EQ(FileTypeValue(Book() + U("\\shell\\export\\command")), U("\"/opt/Tavio/Sorvik\" \"%1\" e"));
    // Without arguments, neither the command nor the Exec line has trailing text.
    ASSERT_TRUE(AddShellVerb(Book(), U("plain"), U("打开"), QString(), U("/opt/Tavio/Tavio")));
    EXPECT_EQ(FileTypeValue(Book() + U("\\shell\\plain\\command")), U("\"/opt/Tavio/Tavio\" \"%1\""));
    EXPECT_EQ(ExecLineOf(DesktopFile(VerbDesktopId(QLatin1String(kBookMimeType), U("plain")))),
        U("/opt/Tavio/Tavio %f"));
}

TEST_F(FileTypesTest, DeleteShellVerb_ofAMissingVerbIsFalseAndChangesNothing)
{
    EXPECT_FALSE(DeleteShellVerb(Book(), U("nothing")));
    ASSERT_TRUE(AddShellVerb(Book(), U("one"), U("one"), U("m"), U("/opt/Tavio/Sorvik")));
    // Byte copies of both files, taken before the failed deletes, show that a failed delete writes
    // nothing.
    const QByteArray store = ReadTestFile(ShellKeyStoreFileName());
    const QByteArray list = ReadTestFile(MimeAppsListFileName());
    EXPECT_FALSE(DeleteShellVerb(Book(), U("two")));
    // The star class has no such verb, so this also fails.
    EXPECT_FALSE(DeleteShellVerb(U("*"), U("Tavio")));
    EXPECT_EQ(ReadTestFile(ShellKeyStoreFileName()), store);
    EXPECT_EQ(ReadTestFile(MimeAppsListFileName()), list);
    EXPECT_TRUE(ShellVerbExists(Book(), U("one")));
}

TEST_F(FileTypesTest, ProgramFolderWithBlanksQuotesAndPercent_givesAValidWorkingExecLine)
{
    // Quotes, "$" and "%" in the program path exercise every escaping rule at once.
    const QString program = m_root + U("/my \"books\" $HOME 100%/Sorvik");
    ASSERT_TRUE(AddShellVerb(Book(), U("move"), U("移动到Tavio书柜"), U("m"), program));
    const QString entry = DesktopFile(VerbDesktopId(QLatin1String(kBookMimeType), U("move")));
    EXPECT_EQ(ValidationErrors(entry), QString());
    EXPECT_EQ(ExecLineOf(entry), DesktopStringValue(DesktopExecLine(program, { U("m") })));
    // Exec quoting turns each quote and "$" into a backslash pair, then string-value escaping
    // doubles that backslash. The file therefore holds "\\" before each, and "%" is doubled.
    EXPECT_EQ(ExecLineOf(entry), U("\"") + m_root + U("/my \\\\\"books\\\\\" \\\\$HOME 100%%/Sorvik\" %f m"));
    // The key store command keeps the raw path, escaped only by the store's own line format.
    EXPECT_EQ(FileTypeValue(Book() + U("\\shell\\move\\command")), u'"' + program + U("\" \"%1\" m"));
}

TEST_F(FileTypesTest, TextToolVerbOnTxtfileAndTxt_sharesOneEntryUntilBothAreGone)
{
    const QString verb = U("用Glenta(Glenta)打开");
    // "txtfile" and ".txt" both map to text/plain, so both verbs resolve to one desktop id and one
    // association.
    ASSERT_TRUE(AddShellVerb(U("txtfile"), verb, verb, QString(), U("/opt/Tavio/Glenta")));
    ASSERT_TRUE(AddShellVerb(U(".txt"), verb, verb, QString(), U("/opt/Tavio/Glenta")));
    const QString entry = DesktopFile(VerbDesktopId(U("text/plain"), verb));
    EXPECT_TRUE(QFileInfo::exists(entry));
    EXPECT_EQ(MimeAppsEntries(MimeAppsListFileName(), U("Added Associations"), U("text/plain")).size(), 1);
    // The entry survives the first delete because ".txt" still has the verb, and goes with the
    // second.
    ASSERT_TRUE(DeleteShellVerb(U("txtfile"), verb));
    EXPECT_TRUE(QFileInfo::exists(entry));
    EXPECT_TRUE(ShellVerbExists(U(".txt"), verb));
    ASSERT_TRUE(DeleteShellVerb(U(".txt"), verb));
    EXPECT_FALSE(QFileInfo::exists(entry));
}

TEST_F(FileTypesTest, VerbsOfTheStarClass_areKeptAsKeysOnly)
{
    // The star class has no MIME type, so only keys are stored and the applications folder is
    // never created.
    ASSERT_TRUE(AddShellVerb(U("*"), U("Tavio"), U("Tavio"), QString(), U("/opt/Tavio/Tavio")));
    EXPECT_TRUE(ShellVerbExists(U("*"), U("Tavio")));
    EXPECT_FALSE(QDir(DesktopApplicationsFolder()).exists());
    EXPECT_TRUE(DeleteShellVerb(U("*"), U("Tavio")));
    EXPECT_FALSE(ShellVerbExists(U("*"), U("Tavio")));
}

TEST_F(FileTypesTest, UnwritableDataFolder_makesEveryWriteFalse)
{
    const QString blocker = m_root + U("/blocker");
    WriteTestFile(blocker, "a file where the folder should be");
    // The data folder would lie under a regular file, so it cannot be made.
    PointAt(blocker + U("/data"), m_root + U("/config"));
    EXPECT_FALSE(CanRegisterFileTypes());
    EXPECT_FALSE(RegisterBookFileTypes(U("/opt/Tavio/Tavio")));
    EXPECT_FALSE(AddShellVerb(Book(), U("v"), U("v"), U("v"), U("/opt/Tavio/Sorvik")));
    // The failed add left no key that the lookup can find.
    EXPECT_FALSE(ShellVerbExists(Book(), U("v")));
}

TEST_F(FileTypesTest, CanRegisterFileTypes_inTheUsersOwnFolders)
{
    EXPECT_TRUE(CanRegisterFileTypes());
}

TEST(MimeTypeForClass, MapsTheClassesTheProgramsUse)
{
    EXPECT_EQ(MimeTypeForClass(QLatin1String(kBookFileClass)), QLatin1String(kBookMimeType));
    EXPECT_EQ(MimeTypeForClass(QStringLiteral("TXTFILE")), QStringLiteral("text/plain"));
    EXPECT_EQ(MimeTypeForClass(QStringLiteral(".txt")), QStringLiteral("text/plain"));
    EXPECT_EQ(MimeTypeForClass(QStringLiteral("*")), QString());
    // The expected id shows the class lower-cased, the blank turned into "-", and "!" dropped.
    EXPECT_EQ(MimeTypeForClass(QStringLiteral("My Class!")), QStringLiteral("application/x-tavio-my-class"));
}
