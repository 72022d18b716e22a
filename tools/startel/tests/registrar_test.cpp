/*
 * Tests the file-type registrar both as a separate process and in process. For each process test,
 * the fixture copies the built registrar into an application folder of its own and runs it with
 * XDG_DATA_HOME and XDG_CONFIG_HOME pointed into the test folder, so the user's real desktop
 * entries are never touched. The process tests check the exit code, that nothing is printed, the
 * written MIME package, the open entry and the default-application list, that a second run writes
 * the same bytes, and that a blocked data folder leaves every file as it was.
 */
#include "ansistring.h"
#include "registrar.h"

#include "filetypes.h"

#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {
// A copy of the registrar in an application folder of its own, run with its own user folders.
class StartelTest : public ::testing::Test
{
protected:
    // Each test gets a root folder named after the test, so no test sees another's files.
    void SetUp() override
    {
        const QString name
            = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_root = MakeTestFolder(U("startel/") + name);
        // The space in the folder name makes the Exec line below prove that the path is quoted.
        m_app = m_root + U("/app folder");
        QDir().mkpath(m_app);
        // An assertion here stops the test before anything is run from a missing copy.
        ASSERT_TRUE(QFile::copy(U(STARTEL_EXE), m_app + U("/Startel")));
        // The copy is made executable for its owner so that the process below can start it.
        QFile::setPermissions(m_app + U("/Startel"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_data = m_root + U("/data");
        // The data and config folders are not created here; the registrar must make them itself,
        // and the blocked test depends on that.
        m_config = m_root + U("/config");
    }

    int RunStartel(QString* output = nullptr)
    {
        QProcess process;
        // The system environment is kept (PATH included) and only the two XDG folders are
        // redirected, which is where the registrar writes.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(U("XDG_DATA_HOME"), m_data);
        env.insert(U("XDG_CONFIG_HOME"), m_config);
        process.setProcessEnvironment(env);
        // With both channels merged, the empty-output checks cover stderr as well as stdout.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(m_app + U("/Startel"), {});
        // On a timeout the expectation fails, but the exit code is still returned and checked by
        // the caller.
        EXPECT_TRUE(process.waitForFinished(60000));
        if (output)
            *output = QString::fromUtf8(process.readAll());
        return process.exitCode();
    }

    // Every file below the folder with its contents.
    static QMap<QString, QByteArray> Snapshot(const QString& folder)
    {
        QMap<QString, QByteArray> files;
        // Hidden files are included, and the map is keyed by path, so comparing two snapshots
        // shows added, removed and changed files.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            files.insert(file, ReadTestFile(file));
        }
        return files;
    }

    QString m_root;
    QString m_app;
    QString m_data;
    QString m_config;
};

} // namespace

TEST_F(StartelTest, RunByTheUser_associatesBothExtensionsWithTheReaderBesideIt)
{
    QString output;
    EXPECT_EQ(RunStartel(&output), 0);
    EXPECT_EQ(output, QString());

    const QString xml
        = QString::fromUtf8(ReadTestFile(m_data + U("/mime/packages/application-x-tavio-book.xml")));
    EXPECT_TRUE(xml.contains(U("*.lhh")));
    EXPECT_TRUE(xml.contains(U("*.pfq")));
    EXPECT_TRUE(xml.contains(U("application-x-tavio-book\"/>"))); // the book-file icon
    const QString open
        = QString::fromUtf8(ReadTestFile(m_data + U("/applications/") + OpenDesktopId(U(kBookMimeType))));
    // The open entry must start the reader beside the registrar, by its quoted full path, with the
    // file as its argument.
    EXPECT_TRUE(open.contains(U("Exec=\"") + m_app + U("/Tavio\" %f\n"))) << qPrintable(open);
    EXPECT_TRUE(QString::fromUtf8(ReadTestFile(m_config + U("/mimeapps.list")))
                    .contains(U("application/x-tavio-book=") + OpenDesktopId(U(kBookMimeType))));

    // The earlier expectations have already run; only the content-type probe needs the external
    // database tool.
    if (QStandardPaths::findExecutable(U("update-mime-database")).isEmpty())
        GTEST_SKIP() << "update-mime-database is not installed";
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(U("XDG_DATA_HOME"), m_data);
    probe.setProcessEnvironment(env);
    // The upper-case extension checks that matching ignores case; both files must report the book
    // type.
    probe.start(U(FILETYPES_MIMEPROBE), { U("/x/book.pfq"), U("/x/old.LHH") });
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()),
        U("application/x-tavio-book\napplication/x-tavio-book\n"));
}

TEST_F(StartelTest, RunTwice_leavesTheSameEntries)
{
    ASSERT_EQ(RunStartel(), 0);
    // The bytes after the first run are the reference: a second run must not append duplicate
    // entries.
    const QByteArray keys = ReadTestFile(m_data + U("/Tavio/shellkeys.txt"));
    const QByteArray list = ReadTestFile(m_config + U("/mimeapps.list"));
    ASSERT_EQ(RunStartel(), 0);
    EXPECT_EQ(ReadTestFile(m_data + U("/Tavio/shellkeys.txt")), keys);
    EXPECT_EQ(ReadTestFile(m_config + U("/mimeapps.list")), list);
}

TEST_F(StartelTest, UserWhoMayNotRegister_changesNothingAndSaysNothing)
{
    // The data folder cannot be made: a file stands where it would go.
    WriteTestFile(m_root + U("/blocked"), "x");
    // The data folder lies below a plain file, so it can never be created.
    m_data = m_root + U("/blocked/data");
    QDir().mkpath(m_config);
    // An unrelated existing default must survive, so the config folder must not be rewritten
    // either.
    WriteTestFile(m_config + U("/mimeapps.list"), "[Default Applications]\ntext/html=firefox.desktop;\n");
    const auto before = Snapshot(m_root);
    QString output;
    EXPECT_EQ(RunStartel(&output), 1);
    EXPECT_EQ(output, QString());
    EXPECT_EQ(Snapshot(m_root), before);
}

TEST(RunFileTypeRegistrar, RegistersTheReaderOfTheGivenFolder)
{
    // This test changes the process environment directly and restores the previous value at its
    // end.
    const QString root = MakeTestFolder(U("registrar-inproc"));
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + U("/data")));
    // The trailing slash of the folder must not double: the expected icon value has a single slash
    // before the reader's name.
    EXPECT_TRUE(RunFileTypeRegistrar(root + U("/app/")));
    EXPECT_EQ(FileTypeValue(U(".lhh")), U(kBookFileClass));
    EXPECT_EQ(FileTypeValue(U(".pfq")), U(kBookFileClass));
    EXPECT_EQ(FileTypeValue(U("Tavio file\\DefaultIcon")), root + U("/app/Tavio,1"));
    qputenv("XDG_DATA_HOME", oldData);
}
