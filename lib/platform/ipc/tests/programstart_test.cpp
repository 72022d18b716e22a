/*
 * Tests program starting. RunProgram finds a program's executable in the application folder and
 * passes arguments without a shell, the reader-tool starters add a mode letter, OpenWithMaker
 * picks files by extension, and the web-page openers build addresses from a configurable host. The
 * fixture copies the test peer under a program's name; started under that name, the peer writes
 * its arguments one per line into "<name>.args" and exits. User messages and opened URLs are
 * caught by hooks set in SetUp and reset in TearDown, so no real dialog or browser is involved.
 */
#include "ansistring.h"
#include "programstart.h"

#include "nativepath.h"
#include "programtable.h"
#include "settings.h"

#include "testsupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace {
// An application folder whose path holds blanks, with recording stand-ins under program names.
class ProgramStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The path contains blanks, so any start that split the command line at spaces would break
        // the path.
        m_appFolder = MakeTestFolder(U("app folder/with blanks"));
        SetAppFolder(m_appFolder);
        SetUserMessageHook([this](const QString& text) { m_messages << text; });
        SetUrlOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        // Resets every global that the tests change, so later tests start from the defaults.
        SetAppFolder(QString());
        SetUserMessageHook({});
        SetUrlOpener({});
        SetMakerWebHost(QString());
    }

    void InstallStub(int k)
    {
        const QString target = ProgramExecutablePath(k, m_appFolder);
        // Under a program's file name the peer records its arguments instead of acting as a peer.
        ASSERT_TRUE(QFile::copy(U(IPC_TEST_PEER), target));
    }

    // The arguments the stand-in of program k was started with; empty list when it did not run.
    QStringList RecordedArguments(int k, int timeoutMs = 10000)
    {
        const QString file = ProgramExecutablePath(k, m_appFolder) + U(".args");
        const QDeadlineTimer deadline(timeoutMs);
        // RunProgram may return before the child has written its file, so this polls every 20 ms
        // until the file exists or time runs out.
        while (!QFileInfo::exists(file) && !deadline.hasExpired())
            QThread::msleep(20);
        // Each argument ends with a newline, so splitting leaves one empty last entry, which is
        // dropped; an empty read likewise becomes an empty list.
        QStringList lines = QString::fromUtf8(ReadTestFile(file)).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        // Removed so that the next start of the same program is not mistaken for this one.
        QFile::remove(file);
        return lines;
    }

    QString m_appFolder;
    QStringList m_messages;
    QList<QUrl> m_opened;
};
} // namespace

TEST_F(ProgramStartTest, RunProgram_missingExecutableTellsTheUserAndStartsNothing)
{
    // No stub is installed, so the executable is missing: the user is told and kRunProgramMissing
    // is returned.
    EXPECT_EQ(RunProgram(kProgramTextTool, QStringList { U("/a.txt") }), kRunProgramMissing);
    EXPECT_EQ(m_messages, QStringList { U("程序\"Glenta\" 未找到！") });
    EXPECT_EQ(RunProgram(9), kRunProgramMissing);
}

TEST_F(ProgramStartTest, RunProgram_passesTheArgumentListThroughNoShell)
{
    InstallStub(kProgramShell);
    const QString awkward = m_appFolder + U("/书 \"quoted\" $(touch x) ;|.pfq");
    // A result above 32 counts as a successful start.
    EXPECT_GT(RunProgram(kProgramShell, QStringList { awkward, U("*") }), 32);
    EXPECT_EQ(RecordedArguments(kProgramShell), (QStringList { awkward, U("*") }));
    // No file x exists, which shows that no shell ran the $(touch x) in the path.
    EXPECT_FALSE(QFileInfo::exists(U("x")));

    // The parameter text form splits by the Windows quoting rules.
    EXPECT_GT(RunProgram(kProgramShell, U("\"Tavio,Pembry\" \"2.800,2.801\"")), 32);
    EXPECT_EQ(RecordedArguments(kProgramShell), (QStringList { U("Tavio,Pembry"), U("2.800,2.801") }));
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(ProgramStartTest, RunProgram_handsOnNamesThatAreNoUtf8ByTheirBytes)
{
    InstallStub(kProgramReader);
    InstallStub(kProgramMaker);
    // 旧书 in GBK, and bytes that are neither UTF-8 nor GBK.
    const QByteArray folder = QFile::encodeName(m_appFolder);
    const QByteArray book = folder + "/\xBE\xC9\xCA\xE9.pfq";
    const QByteArray text = folder + "/\xFF\x80.txt";
    const auto recorded = [this](int k) {
        const QString file = ProgramExecutablePath(k, m_appFolder) + U(".args");
        // Compares raw bytes, not decoded text, so names that are not UTF-8 are checked exactly.
        RunEventsUntil([&] { return QFileInfo::exists(file); });
        const QByteArray bytes = ReadTestFile(file);
        QFile::remove(file);
        return bytes;
    };
    // PathFromNative carries the bytes in a QString that the start turns back into the same bytes.
    EXPECT_GT(RunProgram(kProgramReader, QStringList { PathFromNative(book) }), 32);
    EXPECT_EQ(recorded(kProgramReader), book + '\n');
    EXPECT_TRUE(OpenWithMaker(PathFromNative(text), false));
    // With false, OpenWithMaker adds noshowapp after the path.
    EXPECT_EQ(recorded(kProgramMaker), text + "\nnoshowapp\n");
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(ProgramStartTest, ReaderToolStarters_passBookAndModeLetter)
{
    InstallStub(kProgramReaderTool);
    const QString book = m_appFolder + U("/我的 书.pfq");
    struct Case
    {
        std::function<bool()> start;
        QStringList expected;
    };
    // Each starter passes the book and then its letter; the register starter passes only its
    // letter.
    const Case cases[] = {
        { [&] { return RunReaderToolView(book); }, { book, U("v") } },
        { [&] { return RunReaderToolExport(book); }, { book, U("e") } },
        { [] { return RunReaderToolRegister(); }, { U("r") } },
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.start());
        EXPECT_EQ(RecordedArguments(kProgramReaderTool), c.expected);
    }
}

TEST_F(ProgramStartTest, ReaderToolStarters_missingToolStartsAndShowsNothing)
{
    // Unlike RunProgram with a missing executable, these fail without telling the user.
    EXPECT_FALSE(RunReaderToolView(U("/a.pfq")));
    EXPECT_FALSE(RunReaderToolExport(U("/a.pfq")));
    EXPECT_FALSE(RunReaderToolRegister());
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(ProgramStartTest, OpenWithMaker_handsOnlyMaterialFilesToTheMaker)
{
    InstallStub(kProgramMaker);
    const QString upper = m_appFolder + U("/小说 一.TXT");
    WriteTestFile(upper, Gbk("正文"));
    // The extension is matched regardless of case, so .TXT counts.
    EXPECT_TRUE(OpenWithMaker(upper, false));
    EXPECT_EQ(RecordedArguments(kProgramMaker), (QStringList { upper, U("noshowapp") }));
    // With true, no noshowapp follows the path.
    EXPECT_TRUE(OpenWithMaker(m_appFolder + U("/page.Html"), true));
    EXPECT_EQ(RecordedArguments(kProgramMaker), QStringList { m_appFolder + U("/page.Html") });

    for (const char* name : { "/a.htm", "/b.doc" }) {
        EXPECT_TRUE(OpenWithMaker(m_appFolder + U(name), false)) << name;
        EXPECT_EQ(RecordedArguments(kProgramMaker).value(1), U("noshowapp")) << name;
    }
    // Only the last extension counts, so c.txt.pfq is refused, as are a name with no extension and
    // a path ending in a slash.
    for (const char* name : { "/a.pdf", "/b.docx", "/c.txt.pfq", "/noext", "/d.txt/" }) {
        EXPECT_FALSE(OpenWithMaker(m_appFolder + U(name), false)) << name;
        // A short wait, since nothing should start here.
        EXPECT_TRUE(RecordedArguments(kProgramMaker, 300).isEmpty()) << name;
    }
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(ProgramStartTest, WebPages_withoutHostOpenNothingAndTellTheUser)
{
    SetMakerWebHost(QString());
    EXPECT_FALSE(OpenHomePage());
    EXPECT_FALSE(OpenForumPage());
    EXPECT_TRUE(m_opened.isEmpty());
    // One message for each opener that was refused.
    EXPECT_EQ(m_messages.size(), 2);
    EXPECT_FALSE(m_messages.value(0).isEmpty());

    for (const char* unusable :
        { "ftp://files.example.com", "file:///etc/passwd", "javascript:alert(1)", "://" }) {
        SetMakerWebHost(U(unusable));
        EXPECT_TRUE(HomePageUrl().isEmpty()) << unusable;
        EXPECT_FALSE(OpenHomePage()) << unusable;
    }
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(ProgramStartTest, WebPages_buildAddressesOnTheHost)
{
    struct Case
    {
        const char* host;
        const char* home;
        const char* forum;
    };
    // A bare host gets https. A given scheme and port are kept, while path and query are dropped,
    // and surrounding blanks are trimmed. The forum page is a fixed path on the same host.
    const Case cases[] = {
        { "www.example.com", "https://www.example.com/",
            "https://www.example.com/vq/bbs/index.asp?boardid=11" },
        { "http://127.0.0.1:8080/old/path?x=1", "http://127.0.0.1:8080/",
            "http://127.0.0.1:8080/vq/bbs/index.asp?boardid=11" },
        { " https://example.org ", "https://example.org/",
            "https://example.org/vq/bbs/index.asp?boardid=11" },
    };
    for (const Case& c : cases) {
        SetMakerWebHost(U(c.host));
        m_opened.clear();
        EXPECT_TRUE(OpenHomePage()) << c.host;
        EXPECT_TRUE(OpenForumPage()) << c.host;
        ASSERT_EQ(m_opened.size(), 2) << c.host;
        EXPECT_EQ(m_opened[0].toString(), U(c.home));
        EXPECT_EQ(m_opened[1].toString(), U(c.forum));
    }
    EXPECT_TRUE(m_messages.isEmpty());
}
