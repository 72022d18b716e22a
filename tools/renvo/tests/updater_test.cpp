/*
 * Tests the updater's file replacement, its comma-list parsing and its single-file install, all
 * inside a fresh test app folder. The fixture writes installed programs, their .ex_ downloads and
 * a pending version file signed with a test key. It swaps the message and program-start hooks for
 * recorders, so each test sees what would have been shown or started. Running programs are played
 * by renvo_test_peer processes that hold the program's lock and log what they receive. One
 * end-to-end test runs the update check against an HTTP fixture and feeds the updater arguments it
 * produces into ReplaceProgramFiles.
 */
#include "ansistring.h"
#include "updater.h"

#include "httpfixture.h"
#include "programstart.h"
#include "programtable.h"
#include "settings.h"
#include "signingkeys.h"
#include "updatecheck.h"
#include "updatesigning.h"

#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// Returns the permission bits from stat, masked with 07777 so the file-type bits drop out; an
// rwxr-xr-x regular file gives 0755. Returns -1 when stat fails.
int ModeOf(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Polls every 20 ms until the predicate holds and returns false once timeoutMs has passed. The
// predicate is checked before each sleep, so a condition that already holds returns at once.
template <typename Predicate> bool WaitFor(Predicate done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

class UpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trailing slash lets program names be appended straight onto app.
        app = MakeTestFolder(U("renvoapp")) + u'/';
        SetUpdatePublicKey(key.publicKey);
        // Messages are collected, and startProgram records the executable and reports success
        // without starting anything, unless a test clears it.
        hooks.showMessage = [this](const QString& text) { messages << text; };
        hooks.startProgram = [this](const QString& executable) {
            starts << executable;
            return true;
        };
    }
    void TearDown() override
    {
        // Peers still running, including refusing ones, are killed and waited on for up to 5 s
        // each before being freed.
        for (QProcess* peer : peers) {
            peer->kill();
            peer->waitForFinished(5000);
            delete peer;
        }
        SetUpdatePublicKey({});
    }

    // An installed program, its download, and the signed version file naming the download's hash.
    void Prepare(const char* name, const QByteArray& installed, const QByteArray& downloaded)
    {
        // A null array means that file is left out. The installed file gets owner-only rwx (0700),
        // so a later 0755 shows the updater set the mode itself.
        if (!installed.isNull()) {
            WriteTestFile(app + U(name), installed);
            QFile::setPermissions(app + U(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        if (!downloaded.isNull())
            WriteTestFile(app + U(name) + U(".ex_"), downloaded);
        // Each call appends one section with ver=9 and the download's hash, then signs the whole
        // accumulated text. Several Prepare calls therefore give one version file naming every
        // program.
        published += QByteArray("[") + name + "]\r\nver=9\r\nsha256=" + Sha256Hex(downloaded) + "\r\n";
        Sign();
    }

    // Makes the Ver folder before writing the pending version file and its base64 signature.
    // Passing another key's signer yields a signature the updater must reject.
    void Sign(const TestSigningKey* signer = nullptr)
    {
        QDir().mkpath(app + U("Ver"));
        WriteTestFile(PendingVersionFile(app), published);
        WriteTestFile(PendingSignatureFile(app), (signer ? signer : &key)->sign(published).toBase64());
    }

    void Run(const QStringList& arguments) { ReplaceProgramFiles(arguments, app, hooks); }

    // Starts a peer that plays program k; returns once it listens.
    QProcess* StartPeer(int k, bool refusing = false)
    {
        // Peers are owned by the list and freed in TearDown. The wait for "listening" ensures the
        // lock is held and the server is up before Run looks for the program.
        auto* peer = new QProcess;
        peers << peer;
        QStringList args { QString::number(k), app + U("peer.log") };
        if (refusing)
            args << U("refusing");
        peer->start(U(RENVO_TEST_PEER), args);
        EXPECT_TRUE(peer->waitForStarted(5000));
        EXPECT_TRUE(peer->waitForReadyRead(10000));
        EXPECT_EQ(peer->readAllStandardOutput(), QByteArray("listening\n"));
        return peer;
    }

    TestSigningKey key;
    QString app;
    QByteArray published;
    UpdaterHooks hooks;
    QStringList messages;
    QStringList starts;
    QList<QProcess*> peers;
};

// Items split on commas or spaces, with spaces around items trimmed. Quotes group text, and a
// doubled quote inside quotes is a literal quote. An unclosed quote runs to the end. Empty items
// between commas or after a trailing comma are kept, and blank text gives no items.
TEST(SplitCommaText, Table)
{
    struct Case
    {
        const char* text;
        QStringList items;
    } cases[] = {
        { "a,b", { U("a"), U("b") } },
        { "a b", { U("a"), U("b") } },
        { " a , b ", { U("a"), U("b") } },
        { "\"a b\",c", { U("a b"), U("c") } },
        { "\"say \"\"hi\"\"\"", { U("say \"hi\"") } },
        { "\"open", { U("open") } },
        { "a,,b", { U("a"), U(""), U("b") } },
        { "a,", { U("a"), U("") } },
        { "Tavio,Pembry", { U("Tavio"), U("Pembry") } },
        { "", {} },
        { "   ", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitCommaText(U(c.text)), c.items);
    }
    // An embedded NUL stays inside its item rather than ending the text.
    const QString withNul = QString::fromUtf8("a\0b,c", 5);
    EXPECT_EQ(SplitCommaText(withNul), (QStringList { QString::fromUtf8("a\0b", 3), U("c") }));
}

// With no peer running, nothing is shown or started. The file gets mode 0755, the download and
// pending version file are removed, and 1.95 is recorded.
TEST_F(UpdaterTest, NotRunning_replacedExecutableSilentlyWithoutStartingIt)
{
    Prepare("Glenta", "old text tool", "new text tool");
    Run({ U("Glenta"), U("1.95") });

    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(starts.isEmpty());
    EXPECT_EQ(ReadTestFile(app + U("Glenta")), QByteArray("new text tool"));
    EXPECT_EQ(ModeOf(app + U("Glenta")), 0755);
    EXPECT_FALSE(QFile::exists(app + U("Glenta.ex_")));
    EXPECT_EQ(ReadProgramVersion(kProgramTextTool, app), QByteArray("1.95"));
    EXPECT_FALSE(QFile::exists(PendingVersionFile(app)));
    // Nothing but the program and the version record is left beside it.
    EXPECT_EQ(QDir(app).entryList(QDir::Files | QDir::Hidden), QStringList { U("Glenta") });
}

TEST_F(UpdaterTest, SeveralPrograms_eachGetsItsVersion)
{
    Prepare("Tavio", "old reader", "new reader");
    Prepare("Plaito", "old combiner", "new combiner");
    // Names and versions pair by position, even with a space after the comma or quotes around a
    // version.
    Run({ U("Tavio, Plaito"), U("\"2.81\",1.1") });
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(ReadTestFile(app + U("Tavio")), QByteArray("new reader"));
    EXPECT_EQ(ReadTestFile(app + U("Plaito")), QByteArray("new combiner"));
    EXPECT_EQ(ReadProgramVersion(kProgramReader, app), QByteArray("2.81"));
    EXPECT_EQ(ReadProgramVersion(kProgramCombiner, app), QByteArray("1.1"));
}

TEST_F(UpdaterTest, DownloadNotMatchingSignedHash_leavesProgramAsItWasAndNothingOfTheRefusedUpdate)
{
    Prepare("Vocami", "old dictionary", "new dictionary");
    Prepare("Plaito", "old combiner", "new combiner");
    // The download is overwritten after signing, so its hash no longer matches. Plaito still
    // installs, which shows one refusal does not stop the rest.
    WriteTestFile(app + U("Vocami.ex_"), "tampered dictionary");
    Run({ U("Vocami,Plaito"), U("2.0,1.1") });

    EXPECT_EQ(messages, QStringList { U("下载的文件校验失败，没有安装：") + app + U("Vocami.ex_") });
    EXPECT_EQ(ReadTestFile(app + U("Vocami")), QByteArray("old dictionary"));
    // The refused program keeps the version from its table entry.
    EXPECT_EQ(
        ReadProgramVersion(kProgramDictionary, app), QByteArray(ProgramTable[kProgramDictionary].Version));
    EXPECT_EQ(ReadTestFile(app + U("Plaito")), QByteArray("new combiner"));
    // The refused download and the version file go: nothing is left that could be installed.
    EXPECT_EQ(QDir(app).entryList(QDir::Files | QDir::Hidden), (QStringList { U("Plaito"), U("Vocami") }));
    EXPECT_FALSE(QFile::exists(PendingVersionFile(app)));
    EXPECT_FALSE(QFile::exists(PendingSignatureFile(app)));
}

TEST_F(UpdaterTest, VersionFileNotSignedByOurKey_installsNothing)
{
    Prepare("Sorvik", "old tool", "new tool");
    const TestSigningKey stranger;
    // Re-signs the same text with an unrelated key. The second half shows that a missing signature
    // file is refused the same way, and that the refused download is removed in both cases.
    Sign(&stranger);
    Run({ U("Sorvik"), U("3") });
    EXPECT_EQ(messages, QStringList { U("升级信息的签名无效，没有安装 Sorvik。") });
    EXPECT_EQ(ReadTestFile(app + U("Sorvik")), QByteArray("old tool"));
    EXPECT_FALSE(QFile::exists(app + U("Sorvik.ex_")));
    EXPECT_FALSE(QFile::exists(PendingVersionFile(app)));

    messages.clear();
    Prepare("Sorvik", "old tool", "new tool");
    QFile::remove(PendingSignatureFile(app));
    Run({ U("Sorvik"), U("3") });
    EXPECT_EQ(messages, QStringList { U("升级信息的签名无效，没有安装 Sorvik。") });
    EXPECT_EQ(ReadTestFile(app + U("Sorvik")), QByteArray("old tool"));
    EXPECT_FALSE(QFile::exists(app + U("Sorvik.ex_")));
}

TEST_F(UpdaterTest, NamesOutsideTheTable_areRefused)
{
    QDir().mkpath(app + U("sub"));
    // Creates evil.ex_ at the app folder's root through sub/.., so a name that resolved outside
    // the table could find a download.
    WriteTestFile(app + U("sub/../evil.ex_"), "evil");
    // Covers a parent path, the updater's own name, a subfolder path and a quoted empty name. Each
    // must give exactly one "unknown program" message.
    for (const char* name : { "../evil", "Renvo", "sub/evil", "\"\"" }) {
        SCOPED_TRACE(name);
        messages.clear();
        Run({ U(name), U("1") });
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(U("不能升级未知的程序：")));
    }
    EXPECT_FALSE(QFile::exists(app + U("../evil")));
    EXPECT_FALSE(QFile::exists(app + U("evil")));
}

TEST_F(UpdaterTest, MissingFiles_sayWhichExecutable)
{
    // Bindra lacks its download and Plaito its executable. Both messages name the executable's
    // path, and the installed Bindra is left as it was.
    Prepare("Bindra", "old maker", QByteArray()); // no download
    Prepare("Plaito", QByteArray(), "new combiner"); // no executable, not running
    Run({ U("Bindra,Plaito"), U("1,1") });
    EXPECT_EQ(messages, (QStringList { U("找不到") + app + U("Bindra"), U("找不到") + app + U("Plaito") }));
    EXPECT_EQ(ReadTestFile(app + U("Bindra")), QByteArray("old maker"));
    EXPECT_FALSE(QFile::exists(app + U("Plaito")));
}

TEST_F(UpdaterTest, ShorterVersionList_leavesTheUnversionedProgramAlone)
{
    Prepare("Tavio", "old reader", "new reader");
    Prepare("Glenta", "old text tool", "new text tool");
    // Two names but one version: Tavio gets 2.9, while Glenta gets the error message and keeps its
    // old file and its download.
    Run({ U("Tavio,Glenta"), U("2.9") });
    EXPECT_EQ(messages, QStringList { U("出错。") });
    EXPECT_EQ(ReadTestFile(app + U("Tavio")), QByteArray("new reader"));
    EXPECT_EQ(ReadTestFile(app + U("Glenta")), QByteArray("old text tool"));
    EXPECT_TRUE(QFile::exists(app + U("Glenta.ex_")));
}

TEST_F(UpdaterTest, NoArguments_doesNothing)
{
    Prepare("Tavio", "old reader", "new reader");
    Run({});
    // An empty first name does nothing, just like an empty argument list.
    Run({ QString(), U("2") });
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(ReadTestFile(app + U("Tavio")), QByteArray("old reader"));

    // The real Renvo binary run with no arguments exits 0 without output, since main returns
    // before creating the application.
    QProcess renvo;
    renvo.start(U(RENVO_PATH), {});
    ASSERT_TRUE(renvo.waitForFinished(20000));
    EXPECT_EQ(renvo.exitCode(), 0);
    EXPECT_TRUE(renvo.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(renvo.readAllStandardError().isEmpty());
}

TEST_F(UpdaterTest, RunningShell_isClosedByHandOffReplacedAndStartedAgain)
{
    // The new shell is a script that writes "$0.started" when run. That file is proof it was
    // actually started once startProgram is cleared.
    const QByteArray restarted = "#!/bin/sh\necho started > \"$0.started\"\n";
    Prepare("Pembry", "old shell", restarted);
    QProcess* peer = StartPeer(kProgramShell);
    hooks.startProgram = {}; // really start the new file
    Run({ U("Pembry"), U("1.5") });

    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(peer->waitForFinished(5000));
    // The log shows the shell was closed by copy-data code 2, not by a close request.
    EXPECT_EQ(ReadTestFile(app + U("peer.log")), QByteArray("copy 2\n"));
    EXPECT_EQ(ReadTestFile(app + U("Pembry")), restarted);
    EXPECT_EQ(ModeOf(app + U("Pembry")), 0755);
    // The restarted script runs on its own, so its marker file is polled for.
    EXPECT_TRUE(WaitFor([this] { return QFile::exists(app + U("Pembry.started")); }));
    EXPECT_EQ(ReadProgramVersion(kProgramShell, app), QByteArray("1.5"));
}

TEST_F(UpdaterTest, RunningReader_isAskedToCloseThenRestarted)
{
    Prepare("Tavio", "old reader", "new reader");
    QProcess* peer = StartPeer(kProgramReader);
    Run({ U("Tavio"), U("2.81") });
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(peer->waitForFinished(5000));
    // The reader peer gets a close request, and the hook records a restart of the installed path.
    EXPECT_EQ(ReadTestFile(app + U("peer.log")), QByteArray("close\n"));
    EXPECT_EQ(starts, QStringList { app + U("Tavio") });
    EXPECT_EQ(ReadTestFile(app + U("Tavio")), QByteArray("new reader"));
}

TEST_F(UpdaterTest, ProgramThatDoesNotClose_keepsItsFileAndVersion)
{
    Prepare("Tavio", "old reader", "new reader");
    StartPeer(kProgramReader, true);
    // Shortens the wait for a peer that ignores the close request.
    hooks.closeWaitMs = 600;
    Run({ U("Tavio"), U("2.81") });
    EXPECT_EQ(messages, QStringList { U("程序 Tavio 没有关闭，没有升级。请关闭它后再试。") });
    EXPECT_TRUE(starts.isEmpty());
    EXPECT_EQ(ReadTestFile(app + U("Tavio")), QByteArray("old reader"));
    // Kept for the next try, with what vouches for it.
    EXPECT_TRUE(QFile::exists(app + U("Tavio.ex_")));
    // The download and both pending files stay, so a later run can still verify and install it.
    EXPECT_TRUE(QFile::exists(PendingVersionFile(app)));
    EXPECT_TRUE(QFile::exists(PendingSignatureFile(app)));
    EXPECT_EQ(ReadProgramVersion(kProgramReader, app), QByteArray(ProgramTable[kProgramReader].Version));
}

TEST_F(UpdaterTest, CheckThenUpdater_endToEnd_installsWhatTheShellDownloaded)
{
    // No Prepare is called here, so the pending version file and signature that Run checks must
    // come from what the check downloaded. They are verified with the SetUp key that also signed
    // the served file.
    HttpFixtureServer server;
    ASSERT_TRUE(server.listening());
    SetAppFolder(app);
    SetMakerWebHost(server.baseAddress());
    SetUpdateLoopbackHttpAllowed(true);
    WriteTestFile(app + U("Tavio"), "old reader");
    WriteTestFile(app + U("Glenta"), "old text tool");
    WriteTestFile(app + U("Renvo"), "updater");
    const QByteArray reader = "new reader";
    const QByteArray textTool = "new text tool";
    server.setBody(U("/vq/files/Tavio/update/Tavio.exe"), reader);
    server.setBody(U("/vq/files/Tavio/update/Glenta.exe"), textTool);
    const QByteArray file = "[Sys]\r\nDirectDown=1\r\n[Tavio]\r\nver=2.81\r\nsha256=" + Sha256Hex(reader)
        + "\r\n[Glenta]\r\nver=1.95\r\nsha256=" + Sha256Hex(textTool) + "\r\n";
    server.setBody(U("/vq/files/Tavio/i_version.txt"), file);
    server.setBody(U("/vq/files/Tavio/i_version.txt.sig"), key.sign(file));

    QStringList updaterArguments;
    TUpdateCheck check;
    UpdateCheckUi ui;
    ui.showMessage = [this](const QString& text) { messages << text; };
    ui.askYesNo = [](const QString&) { return true; };
    // Captures the updater arguments instead of launching anything: comma-joined names and
    // versions in the order the version file lists them.
    ui.startProgram = [&](const QString&, const QStringList& arguments) {
        updaterArguments = arguments;
        return true;
    };
    check.setUi(ui);
    check.ADownVersionUpdate();
    ASSERT_EQ(updaterArguments, (QStringList { U("Tavio,Glenta"), U("2.81,1.95") }));

    messages.clear();
    Run(updaterArguments);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(ReadTestFile(app + U("Tavio")), reader);
    EXPECT_EQ(ReadTestFile(app + U("Glenta")), textTool);
    EXPECT_EQ(ModeOf(app + U("Tavio")), 0755);
    EXPECT_EQ(ReadProgramVersion(kProgramReader, app), QByteArray("2.81"));
    EXPECT_EQ(ReadProgramVersion(kProgramTextTool, app), QByteArray("1.95"));
    EXPECT_FALSE(QFile::exists(app + U("Tavio.ex_")));
    EXPECT_FALSE(QFile::exists(app + U("Glenta.ex_")));
    EXPECT_FALSE(QFile::exists(PendingVersionFile(app)));

    SetAppFolder({});
    SetMakerWebHost({});
    SetUpdateLoopbackHttpAllowed(false);
}

TEST(InstallProgramFile, IntoMissingFolder_failsAndLeavesNothing)
{
    const QString folder = MakeTestFolder(U("install"));
    QString error;
    // Installing into a folder that does not exist must fail with an error text and leave no
    // entry, hidden or temporary, in the test folder.
    EXPECT_FALSE(InstallProgramFile("x", folder + U("/none/Tavio"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}
} // namespace
