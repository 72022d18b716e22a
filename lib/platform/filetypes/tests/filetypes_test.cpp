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
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Fresh user data and configuration folders per test, so nothing leaks between tests or onto
// the developer's desktop.
class FileTypesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString name
            = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_root = MakeTestFolder(S("filetypes/") + name);
        m_oldData = qgetenv("XDG_DATA_HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        PointAt(m_root + S("/data"), m_root + S("/config"));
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
        const QString tool = QStandardPaths::findExecutable(S("desktop-file-validate"));
        if (tool.isEmpty())
            return {};
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(tool, { file });
        if (!process.waitForFinished(30000))
            return S("timed out");
        const QString out = QString::fromUtf8(process.readAll());
        return process.exitCode() == 0 && !out.contains(S("error:")) ? QString() : out;
    }
    static QString DesktopFile(const QString& id) { return DesktopApplicationsFolder() + u'/' + id; }
    static QString ExecLineOf(const QString& file)
    {
        const QStringList lines = QString::fromUtf8(ReadTestFile(file)).split(u'\n');
        for (const QString& line : lines) {
            if (line.startsWith(S("Exec=")))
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
    const QString reader = m_root + S("/app/Tavio");
    ASSERT_TRUE(RegisterFileType(S(".pfq"), Book(), S("Tavio书籍文件"), 1, reader));
    EXPECT_EQ(FileTypeValue(S(".pfq")), Book());
    EXPECT_EQ(FileTypeValue(Book()), S("Tavio书籍文件"));
    EXPECT_EQ(FileTypeValue(Book() + S("\\DefaultIcon")), reader + S(",1"));
    EXPECT_EQ(FileTypeValue(Book() + S("\\Shell\\Open")), S("&Open"));
    EXPECT_EQ(FileTypeValue(Book() + S("\\Shell\\Open\\Command")), u'"' + reader + S("\" \"%1\""));
}

TEST_F(FileTypesTest, RegisterBookFileTypes_makesBothExtensionsOpenInTheReader)
{
    const QString reader = m_root + S("/app folder/Tavio");
    EXPECT_FALSE(IsBookFileTypeRegistered());
    ASSERT_TRUE(RegisterBookFileTypes(reader));
    EXPECT_TRUE(IsBookFileTypeRegistered());

    const QString package = MimePackagesFolder() + S("/application-x-tavio-book.xml");
    const QString xml = QString::fromUtf8(ReadTestFile(package));
    EXPECT_TRUE(xml.contains(S("<glob pattern=\"*.lhh\"/>"))) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(S("<glob pattern=\"*.pfq\"/>")));
    EXPECT_TRUE(xml.contains(S("<comment>Tavio书籍文件</comment>")));
    EXPECT_TRUE(QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + S("/icons/hicolor/scalable/mimetypes/application-x-tavio-book.svg")));

    const QString open = DesktopFile(OpenDesktopId(QLatin1String(kBookMimeType)));
    EXPECT_EQ(ValidationErrors(open), QString());
    EXPECT_EQ(ExecLineOf(open), S("\"") + reader + S("\" %f"));
    EXPECT_EQ(
        MimeAppsEntries(MimeAppsListFileName(), S("Default Applications"), QLatin1String(kBookMimeType)),
        QStringList { OpenDesktopId(QLatin1String(kBookMimeType)) });

    // A program started afterwards, as the desktop would start it, sees the type by either
    // extension in any case.
    if (QStandardPaths::findExecutable(S("update-mime-database")).isEmpty())
        GTEST_SKIP() << "update-mime-database is not installed";
    QProcess probe;
    probe.start(S(FILETYPES_MIMEPROBE), { S("/x/a.PFQ"), S("/x/b.lhh"), S("/x/c.txt") });
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()),
        S("application/x-tavio-book\napplication/x-tavio-book\ntext/plain\n"));
}

TEST_F(FileTypesTest, RegisterFileType_twice_leavesOneSetWithTheSecondValues)
{
    ASSERT_TRUE(RegisterFileType(S(".pfq"), Book(), S("first"), 0, S("/opt/one/Tavio")));
    ASSERT_TRUE(RegisterFileType(S(".pfq"), Book(), S("second"), 1, S("/opt/two/Tavio")));
    EXPECT_EQ(FileTypeValue(Book()), S("second"));
    EXPECT_EQ(FileTypeValue(Book() + S("\\DefaultIcon")), S("/opt/two/Tavio,1"));
    EXPECT_EQ(FileTypeValue(Book() + S("\\shell\\open\\command")), S("\"/opt/two/Tavio\" \"%1\""));
    const QString xml
        = QString::fromUtf8(ReadTestFile(MimePackagesFolder() + S("/application-x-tavio-book.xml")));
    EXPECT_EQ(xml.count(S("<glob ")), 1);
    EXPECT_EQ(xml.count(S("<mime-type ")), 1);
    EXPECT_EQ(QDir(MimePackagesFolder()).entryList(QDir::Files).size(), 1);
    const QString open = DesktopFile(OpenDesktopId(QLatin1String(kBookMimeType)));
    EXPECT_EQ(ExecLineOf(open), S("/opt/two/Tavio %f"));
    const QString list = QString::fromUtf8(ReadTestFile(MimeAppsListFileName()));
    EXPECT_EQ(list.count(QLatin1String(kBookMimeType)), 1);
}

TEST_F(FileTypesTest, RegisterFileType_refusesUnusableArguments)
{
    EXPECT_FALSE(RegisterFileType(S("pfq"), Book(), S("d"), 1, S("/opt/Tavio")));
    EXPECT_FALSE(RegisterFileType(S(".p q"), Book(), S("d"), 1, S("/opt/Tavio")));
    EXPECT_FALSE(RegisterFileType(S(".pfq"), S("a\\b"), S("d"), 1, S("/opt/Tavio")));
    EXPECT_FALSE(RegisterFileType(S(".pfq"), Book(), S("d"), 1, S("Tavio")));
    EXPECT_FALSE(RegisterFileType(S(".pfq"), Book(), S("d"), 1, S("/opt/new\nline/Tavio")));
    EXPECT_FALSE(QFileInfo::exists(ShellKeyStoreFileName()));
}

TEST_F(FileTypesTest, ShellVerb_existsAfterAddAndNotAfterDelete)
{
    const QString verb = S("查看Tavio书属性");
    EXPECT_FALSE(ShellVerbExists(Book(), verb));
    ASSERT_TRUE(AddShellVerb(Book(), verb, verb, S("v"), S("/opt/Tavio/Sorvik")));
    EXPECT_TRUE(ShellVerbExists(Book(), verb));
    EXPECT_TRUE(ShellVerbExists(S("TAVIO FILE"), verb));
    const QString entry = DesktopFile(VerbDesktopId(QLatin1String(kBookMimeType), verb));
    EXPECT_EQ(ValidationErrors(entry), QString());
    EXPECT_EQ(ExecLineOf(entry), S("/opt/Tavio/Sorvik %f v"));
    EXPECT_TRUE(QString::fromUtf8(ReadTestFile(entry)).contains(S("Name=查看Tavio书属性\n")));
    EXPECT_TRUE(MimeAppsEntries(MimeAppsListFileName(), S("Added Associations"), QLatin1String(kBookMimeType))
                    .contains(VerbDesktopId(QLatin1String(kBookMimeType), verb)));

    ASSERT_TRUE(DeleteShellVerb(Book(), verb));
    EXPECT_FALSE(ShellVerbExists(Book(), verb));
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_TRUE(MimeAppsEntries(MimeAppsListFileName(), S("Added Associations"), QLatin1String(kBookMimeType))
                    .isEmpty());
}

TEST_F(FileTypesTest, AddShellVerb_storesCaptionWithAcceleratorAndArguments)
{
    ASSERT_TRUE(AddShellVerb(Book(), S("export"), S("导出"), S("e"), S("/opt/Tavio/Sorvik"), QChar(u'E')));
    EXPECT_EQ(FileTypeValue(Book() + S("\\shell\\export")), S("导出(&e)"));
    EXPECT_EQ(FileTypeValue(Book() + S("\\shell\\export\\command")), S("\"/opt/Tavio/Sorvik\" \"%1\" e"));
    ASSERT_TRUE(AddShellVerb(Book(), S("plain"), S("打开"), QString(), S("/opt/Tavio/Tavio")));
    EXPECT_EQ(FileTypeValue(Book() + S("\\shell\\plain\\command")), S("\"/opt/Tavio/Tavio\" \"%1\""));
    EXPECT_EQ(ExecLineOf(DesktopFile(VerbDesktopId(QLatin1String(kBookMimeType), S("plain")))),
        S("/opt/Tavio/Tavio %f"));
}

TEST_F(FileTypesTest, DeleteShellVerb_ofAMissingVerbIsFalseAndChangesNothing)
{
    EXPECT_FALSE(DeleteShellVerb(Book(), S("nothing")));
    ASSERT_TRUE(AddShellVerb(Book(), S("one"), S("one"), S("m"), S("/opt/Tavio/Sorvik")));
    const QByteArray store = ReadTestFile(ShellKeyStoreFileName());
    const QByteArray list = ReadTestFile(MimeAppsListFileName());
    EXPECT_FALSE(DeleteShellVerb(Book(), S("two")));
    EXPECT_FALSE(DeleteShellVerb(S("*"), S("Tavio")));
    EXPECT_EQ(ReadTestFile(ShellKeyStoreFileName()), store);
    EXPECT_EQ(ReadTestFile(MimeAppsListFileName()), list);
    EXPECT_TRUE(ShellVerbExists(Book(), S("one")));
}

TEST_F(FileTypesTest, ProgramFolderWithBlanksQuotesAndPercent_givesAValidWorkingExecLine)
{
    const QString program = m_root + S("/my \"books\" $HOME 100%/Sorvik");
    ASSERT_TRUE(AddShellVerb(Book(), S("move"), S("移动到Tavio书柜"), S("m"), program));
    const QString entry = DesktopFile(VerbDesktopId(QLatin1String(kBookMimeType), S("move")));
    EXPECT_EQ(ValidationErrors(entry), QString());
    EXPECT_EQ(ExecLineOf(entry), DesktopStringValue(DesktopExecLine(program, { S("m") })));
    EXPECT_EQ(ExecLineOf(entry), S("\"") + m_root + S("/my \\\\\"books\\\\\" \\\\$HOME 100%%/Sorvik\" %f m"));
    EXPECT_EQ(FileTypeValue(Book() + S("\\shell\\move\\command")), u'"' + program + S("\" \"%1\" m"));
}

TEST_F(FileTypesTest, TextToolVerbOnTxtfileAndTxt_sharesOneEntryUntilBothAreGone)
{
    const QString verb = S("用Glenta(Glenta)打开");
    ASSERT_TRUE(AddShellVerb(S("txtfile"), verb, verb, QString(), S("/opt/Tavio/Glenta")));
    ASSERT_TRUE(AddShellVerb(S(".txt"), verb, verb, QString(), S("/opt/Tavio/Glenta")));
    const QString entry = DesktopFile(VerbDesktopId(S("text/plain"), verb));
    EXPECT_TRUE(QFileInfo::exists(entry));
    EXPECT_EQ(MimeAppsEntries(MimeAppsListFileName(), S("Added Associations"), S("text/plain")).size(), 1);
    ASSERT_TRUE(DeleteShellVerb(S("txtfile"), verb));
    EXPECT_TRUE(QFileInfo::exists(entry));
    EXPECT_TRUE(ShellVerbExists(S(".txt"), verb));
    ASSERT_TRUE(DeleteShellVerb(S(".txt"), verb));
    EXPECT_FALSE(QFileInfo::exists(entry));
}

TEST_F(FileTypesTest, VerbsOfTheStarClass_areKeptAsKeysOnly)
{
    ASSERT_TRUE(AddShellVerb(S("*"), S("Tavio"), S("Tavio"), QString(), S("/opt/Tavio/Tavio")));
    EXPECT_TRUE(ShellVerbExists(S("*"), S("Tavio")));
    EXPECT_FALSE(QDir(DesktopApplicationsFolder()).exists());
    EXPECT_TRUE(DeleteShellVerb(S("*"), S("Tavio")));
    EXPECT_FALSE(ShellVerbExists(S("*"), S("Tavio")));
}

TEST_F(FileTypesTest, UnwritableDataFolder_makesEveryWriteFalse)
{
    const QString blocker = m_root + S("/blocker");
    WriteTestFile(blocker, "a file where the folder should be");
    PointAt(blocker + S("/data"), m_root + S("/config"));
    EXPECT_FALSE(CanRegisterFileTypes());
    EXPECT_FALSE(RegisterBookFileTypes(S("/opt/Tavio/Tavio")));
    EXPECT_FALSE(AddShellVerb(Book(), S("v"), S("v"), S("v"), S("/opt/Tavio/Sorvik")));
    EXPECT_FALSE(ShellVerbExists(Book(), S("v")));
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
    EXPECT_EQ(MimeTypeForClass(QStringLiteral("My Class!")), QStringLiteral("application/x-tavio-my-class"));
}
