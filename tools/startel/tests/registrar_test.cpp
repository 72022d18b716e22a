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
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A copy of the registrar in an application folder of its own, run with its own user folders.
class StartelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString name
            = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_root = MakeTestFolder(S("startel/") + name);
        m_app = m_root + S("/app folder");
        QDir().mkpath(m_app);
        ASSERT_TRUE(QFile::copy(S(STARTEL_EXE), m_app + S("/Startel")));
        QFile::setPermissions(m_app + S("/Startel"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_data = m_root + S("/data");
        m_config = m_root + S("/config");
    }

    int RunStartel(QString* output = nullptr)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(S("XDG_DATA_HOME"), m_data);
        env.insert(S("XDG_CONFIG_HOME"), m_config);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(m_app + S("/Startel"), {});
        EXPECT_TRUE(process.waitForFinished(60000));
        if (output)
            *output = QString::fromUtf8(process.readAll());
        return process.exitCode();
    }

    // Every file below the folder with its contents.
    static QMap<QString, QByteArray> Snapshot(const QString& folder)
    {
        QMap<QString, QByteArray> files;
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
        = QString::fromUtf8(ReadTestFile(m_data + S("/mime/packages/application-x-tavio-book.xml")));
    EXPECT_TRUE(xml.contains(S("*.lhh")));
    EXPECT_TRUE(xml.contains(S("*.pfq")));
    EXPECT_TRUE(xml.contains(S("application-x-tavio-book\"/>"))); // the book-file icon
    const QString open
        = QString::fromUtf8(ReadTestFile(m_data + S("/applications/") + OpenDesktopId(S(kBookMimeType))));
    EXPECT_TRUE(open.contains(S("Exec=\"") + m_app + S("/Tavio\" %f\n"))) << qPrintable(open);
    EXPECT_TRUE(QString::fromUtf8(ReadTestFile(m_config + S("/mimeapps.list")))
                    .contains(S("application/x-tavio-book=") + OpenDesktopId(S(kBookMimeType))));

    if (QStandardPaths::findExecutable(S("update-mime-database")).isEmpty())
        GTEST_SKIP() << "update-mime-database is not installed";
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(S("XDG_DATA_HOME"), m_data);
    probe.setProcessEnvironment(env);
    probe.start(S(FILETYPES_MIMEPROBE), { S("/x/book.pfq"), S("/x/old.LHH") });
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()),
        S("application/x-tavio-book\napplication/x-tavio-book\n"));
}

TEST_F(StartelTest, RunTwice_leavesTheSameEntries)
{
    ASSERT_EQ(RunStartel(), 0);
    const QByteArray keys = ReadTestFile(m_data + S("/Tavio/shellkeys.txt"));
    const QByteArray list = ReadTestFile(m_config + S("/mimeapps.list"));
    ASSERT_EQ(RunStartel(), 0);
    EXPECT_EQ(ReadTestFile(m_data + S("/Tavio/shellkeys.txt")), keys);
    EXPECT_EQ(ReadTestFile(m_config + S("/mimeapps.list")), list);
}

TEST_F(StartelTest, UserWhoMayNotRegister_changesNothingAndSaysNothing)
{
    // The data folder cannot be made: a file stands where it would go.
    WriteTestFile(m_root + S("/blocked"), "x");
    m_data = m_root + S("/blocked/data");
    QDir().mkpath(m_config);
    WriteTestFile(m_config + S("/mimeapps.list"), "[Default Applications]\ntext/html=firefox.desktop;\n");
    const auto before = Snapshot(m_root);
    QString output;
    EXPECT_EQ(RunStartel(&output), 1);
    EXPECT_EQ(output, QString());
    EXPECT_EQ(Snapshot(m_root), before);
}

TEST(RunFileTypeRegistrar, RegistersTheReaderOfTheGivenFolder)
{
    const QString root = MakeTestFolder(S("registrar-inproc"));
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + S("/data")));
    EXPECT_TRUE(RunFileTypeRegistrar(root + S("/app/")));
    EXPECT_EQ(FileTypeValue(S(".lhh")), S(kBookFileClass));
    EXPECT_EQ(FileTypeValue(S(".pfq")), S(kBookFileClass));
    EXPECT_EQ(FileTypeValue(S("Tavio file\\DefaultIcon")), root + S("/app/Tavio,1"));
    qputenv("XDG_DATA_HOME", oldData);
}
