// The programs of the application folder started as a user starts them, on bad ground: a hand-off
// folder another user made first, a settings file of 100,000 sections, folders named relative to
// wherever a program happens to start.
#include "handoff.h"
#include "hostilesettings.h"
#include "inifile.h"
#include "programchild.h"
#include "samplebook.h"
#include "settings.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kStartMs = kProgramStartMs;

// A program with the test's home, offscreen, its messages and windows written to logs.
class Child : public ProgramChild
{
public:
    Child(const QString& folder, const char* name)
        : ProgramChild(folder, QString::fromLatin1(name))
    {
    }
};

class HostileStart : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTestFolder(QStringLiteral("hostile-start"));
        settingsFile = GetSettingsFileName();
        // A reader with a sound output would first ask whether speech works.
        WriteTestFile(settingsFile, "[inTavio]\r\nPromptCheckSpeech=0\r\n");
        book = folder + QStringLiteral("/样书.pfq");
        ASSERT_TRUE(WriteSampleBook(book));
    }
    void TearDown() override { QFile::remove(settingsFile); }

    QString folder;
    QString settingsFile;
    QString book;
};

} // namespace

TEST_F(HostileStart, PlantedHandOffFolder_isNamedWithItsOwnerThenTheProgramRunsAloneOrEnds)
{
    // Without XDG_RUNTIME_DIR every program falls back to <temp>/tavio-<uid>; "nobody" made it
    // first. Giving a folder away needs root.
    if (geteuid() != 0)
        GTEST_SKIP() << "making a folder of another user needs root";
    const QString temp = MakeTestFolder(QStringLiteral("planted-temp"));
    const QString planted = temp + QStringLiteral("/tavio-") + QString::number(getuid());
    ASSERT_TRUE(QDir().mkpath(planted));
    ASSERT_EQ(chown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
    ASSERT_EQ(chmod(QFile::encodeName(planted).constData(), 0700), 0);
    const QString problem
        = QStringLiteral("程序间通信的文件夹“%1”属于另一个用户（nobody，uid 65534），不能使用。")
              .arg(planted);
    const QString alone = QStringLiteral("程序这次独自运行：其他程序不能把文件交给它，也不能关闭它。");
    const QString ends = QStringLiteral("程序不能安全地运行，将退出。");

    const struct
    {
        const char* program;
        QStringList arguments;
        const char* window; // the main window it goes on to show; nullptr: it ends
    } cases[] = {
        { "Tavio", { book }, "TFrm_main" },
        { "Pembry", {}, "TFrm_Shellmain" },
        { "Bindra", {}, "TFrm_makermain" },
        { "Glenta", {}, "TFrm_Textermain" },
        { "Renvo", { QStringLiteral("Tavio") }, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        Child child(folder, c.program);
        child.env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        child.env.insert(QStringLiteral("TMPDIR"), temp);
        child.Start(c.program, c.arguments);
        if (c.window) {
            EXPECT_TRUE(child.Showed(c.window)) << "it goes on to its window";
            EXPECT_EQ(LogLines(child.messageLog), (QStringList { problem, alone }));
            child.End();
        } else {
            ASSERT_TRUE(child.process.waitForFinished(kStartMs));
            EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(child.process.exitCode(), 1);
            EXPECT_EQ(LogLines(child.messageLog), (QStringList { problem, ends }));
            EXPECT_TRUE(LogLines(child.windowLog).isEmpty());
        }
    }
}

TEST_F(HostileStart, ManySectionsSettings_everyProgramComesUp)
{
    WriteTestFile(settingsFile, ManySectionsSettingsFile());
    const struct
    {
        const char* program;
        QStringList arguments;
        const char* window;
    } cases[] = {
        { "Tavio", { book }, "TFrm_main" },
        { "Bindra", {}, "TFrm_makermain" },
        { "Glenta", {}, "TFrm_Textermain" },
        { "Pembry", {}, "TFrm_Shellmain" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        Child child(folder, c.program);
        child.Start(c.program, c.arguments);
        EXPECT_TRUE(child.Showed(c.window));
        child.End();
    }
}

TEST_F(HostileStart, RelativeFolders_theBatchMakerWritesIntoTheDocumentsFolderNotWhereItStarted)
{
    WriteTestFile(settingsFile, RelativePathsSettingsFile());
    const QString started = MakeTestFolder(QStringLiteral("started-here"));
    const QString openLog = folder + QStringLiteral("/made.log");
    Child child(folder, "Bindra");
    child.env.insert(QStringLiteral("TAVIO_MAKER_OPEN_LOG"), openLog);
    child.Start("Bindra",
        { QStringLiteral(TAVIO_SOURCE_DIR "/data/sample/道德经.txt"), QStringLiteral("noshowapp") }, started);
    ASSERT_TRUE(child.process.waitForFinished(kStartMs));
    EXPECT_EQ(child.process.exitCode(), 0) << LogLines(child.messageLog).join(u' ').toStdString();
    const QString made = LogLines(openLog).value(0);
    EXPECT_TRUE(
        made.startsWith(GetShellFolder(QStringLiteral("Personal")) + QStringLiteral("relative-books/")))
        << made.toStdString();
    EXPECT_TRUE(QFileInfo::exists(made));
    EXPECT_FALSE(QFileInfo::exists(started + QStringLiteral("/relative-books")));
}

TEST_F(HostileStart, RelativeBookPath_theReaderRecordsItAbsolute)
{
    const QString started = QFileInfo(book).absolutePath();
    const QString openLog = folder + QStringLiteral("/opened.log");
    Child child(folder, "Tavio");
    child.env.insert(QStringLiteral("TAVIO_READER_OPEN_LOG"), openLog);
    child.Start("Tavio", { QFileInfo(book).fileName() }, started);
    EXPECT_TRUE(child.Showed("TFrm_main"));
    EXPECT_EQ(LogLines(openLog), QStringList { book });
    IniFile saved(settingsFile);
    EXPECT_EQ(FromAnsi(saved.readString("inipub", "Recentfile1")), book);
}
