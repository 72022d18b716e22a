/*
 * Tests the update check against a local HttpFixtureServer. Each test publishes a version file and
 * its Ed25519 signature, made with a fresh TestSigningKey, and points the check at the server. It
 * then drives TUpdateCheck through ADownVersionUpdate, the check the user asks for, or TimerTick,
 * the automatic one. UiLog stands in for the window: it records every message, question, URL,
 * progress text and program start, and answers questions from a queue. Assertions read that log,
 * the server's request record and the files left in a per-test app folder.
 */
#include "ansistring.h"
#include "updatecheck.h"

#include "filedownload.h"
#include "httpfixture.h"
#include "programstart.h"
#include "programtable.h"
#include "settings.h"
#include "signingkeys.h"
#include "updatesigning.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {
// These two targets are what the check requests first. Publish sets a route for each; a test that
// sets neither gets the fixture's 404.
const char kVersionPath[] = "/vq/files/Tavio/i_version.txt";
const char kSignaturePath[] = "/vq/files/Tavio/i_version.txt.sig";

// Executables are served under one folder, so ExePath("Tavio") is
// "/vq/files/Tavio/update/Tavio.exe". ExecutableRequests filters on the same prefix.
QString ExePath(const char* name)
{
    return U("/vq/files/Tavio/update/") + U(name) + U(".exe");
}

// What the window around the check was asked to do.
struct UiLog
{
    QStringList messages;
    QStringList questions;
    QList<QUrl> urls;
    QStringList progress;
    int progressCloses = 0;
    QList<QPair<QString, QStringList>> starts;
    QList<bool> answers; // for the questions, first in first out; No when exhausted
    bool active = true;
    int busyRuns = 0;

    UpdateCheckUi Ui()
    {
        UpdateCheckUi ui;
        ui.isMainWindowActive = [this] { return active; };
        ui.showMessage = [this](const QString& text) { messages << text; };
        // An empty queue answers No, so a test that sets no answers declines every offer.
        ui.askYesNo = [this](const QString& text) {
            questions << text;
            return !answers.isEmpty() && answers.takeFirst();
        };
        ui.openUrl = [this](const QUrl& url) { urls << url; };
        ui.showProgress = [this](const QString& text) { progress << text; };
        ui.closeProgress = [this] { ++progressCloses; };
        ui.startProgram = [this](const QString& program, const QStringList& arguments) {
            starts.append({ program, arguments });
            return true;
        };
        // Runs the work inline, in the caller, and counts each use, so tests can tell how many
        // times the check wrapped its work here.
        ui.runBusy = [this](const std::function<void()>& work) {
            ++busyRuns;
            work();
        };
        return ui;
    }
};

class UpdateCheckTest : public ::testing::Test
{
protected:
    // Each test gets a new app folder with installed versions 2.8 for the reader and 1.0 for the
    // shell. A published 2.81 and 1.5 are therefore newer, and 2.8 is not. TearDown clears the
    // host, the key and the loopback permission again.
    void SetUp() override
    {
        ASSERT_TRUE(server.listening());
        app = MakeTestFolder(U("updateapp")) + u'/';
        SetAppFolder(app);
        SetMakerWebHost(server.baseAddress());
        SetUpdateLoopbackHttpAllowed(true);
        SetUpdatePublicKey(key.publicKey);
        TavioSet.autoCheckUpdate = false;
        ASSERT_TRUE(WriteProgramVersion(kProgramReader, "2.8", app));
        ASSERT_TRUE(WriteProgramVersion(kProgramShell, "1.0", app));
        check.setUi(log.Ui());
        // A two-second read time-out keeps stalled cases short; tests that need a different bound
        // set their own.
        check.setReadTimeoutMs(2000);
    }

    void TearDown() override
    {
        SetAppFolder({});
        SetMakerWebHost({});
        SetUpdateLoopbackHttpAllowed(false);
        SetUpdatePublicKey({});
    }

    // Serves the version file and a signature of exactly these bytes.
    void Publish(const QByteArray& versionFile)
    {
        // The signature covers the exact bytes served and is sent base64-encoded.
        server.setBody(U(kVersionPath), versionFile);
        server.setBody(U(kSignaturePath), key.sign(versionFile).toBase64());
    }

    // Serves program at its executable path and returns a version-file section with the SHA-256 of
    // those bytes, so the download check passes unless a test later replaces the body.
    QByteArray SectionFor(const char* name, const char* version, const QByteArray& program)
    {
        server.setBody(ExePath(name), program);
        return QByteArray("[") + name + "]\r\nver=" + version
            + "\r\ndate=2024-05-06\r\nsha256=" + Sha256Hex(program) + "\r\n";
    }

    // The reader and the shell both newer, downloadable.
    QByteArray TwoUpdates()
    {
        // DirectDown=1 in [Sys] allows downloading in place. NotDirect shows that DirectDown=0, or
        // a section without a hash, sends the user to the web page instead.
        return "[Sys]\r\nDirectDown=1\r\n" + SectionFor("Tavio", "2.81", "reader program")
            + SectionFor("Pembry", "1.5", "shell program");
    }

    // Creates the updater that the check starts after the downloads. UpdaterMissing leaves it out.
    void PlaceUpdater() { WriteTestFile(app + U("Renvo"), "#!/bin/sh\n"); }

    QStringList ExecutableRequests() const
    {
        QStringList paths;
        for (const QString& path : server.requests()) {
            if (path.startsWith(U("/vq/files/Tavio/update/")))
                paths << path;
        }
        return paths;
    }

    HttpFixtureServer server;
    TestSigningKey key;
    UiLog log;
    TUpdateCheck check;
    QString app;
};

TEST_F(UpdateCheckTest, ManualCheck_nothingNewer_saysSoAndRemovesTheFile)
{
    Publish("[Tavio]\r\nver=2.8\r\n");
    // ver=2.8 equals the installed reader version, so nothing is offered, and the downloaded
    // copies of the version file and its signature are gone afterwards.
    check.ADownVersionUpdate();
    EXPECT_EQ(log.messages, QStringList { U("目前版本已经是最新的，暂时不需要升级。") });
    EXPECT_FALSE(QFile::exists(app + U("i_version.txt")));
    EXPECT_FALSE(QFile::exists(app + U("i_version.txt.sig")));
    EXPECT_EQ(log.busyRuns, 1);
}

TEST_F(UpdateCheckTest, AutomaticCheck_nothingNewer_staysSilentThenManualReports)
{
    Publish("[Tavio]\r\nver=2.8\r\n");
    TavioSet.autoCheckUpdate = true;
    // An automatic tick with nothing newer says nothing, yet it still fetched two files and set
    // ReportFlag.
    check.TimerTick();
    EXPECT_TRUE(log.messages.isEmpty());
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(check.ReportFlag());

    check.ADownVersionUpdate();
    EXPECT_EQ(log.messages, QStringList { U("目前版本已经是最新的，暂时不需要升级。") });
}

TEST_F(UpdateCheckTest, AutomaticCheck_inactiveWindowOrSettingOff_contactsNothing)
{
    // ver=9 would be newer, yet neither tick contacts the server: the first has an inactive
    // window, the second has the setting off.
    Publish("[Tavio]\r\nver=9\r\n");
    TavioSet.autoCheckUpdate = true;
    log.active = false;
    check.TimerTick();
    TavioSet.autoCheckUpdate = false;
    log.active = true;
    check.TimerTick();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(log.messages.isEmpty());
    EXPECT_FALSE(check.ReportFlag());
}

TEST_F(UpdateCheckTest, Arm_firesOnceAfterFiveSecondsOnlyWhenSettingOn)
{
    // With the setting off, Arm leaves the timer idle.
    check.Arm();
    EXPECT_FALSE(check.Timer_update->isActive());
    TavioSet.autoCheckUpdate = true;
    check.Arm();
    EXPECT_TRUE(check.Timer_update->isActive());
    EXPECT_EQ(check.Timer_update->interval(), 5000);
    EXPECT_TRUE(check.Timer_update->isSingleShot());
    check.ADownVersionUpdate(); // any check stops the timer
    EXPECT_FALSE(check.Timer_update->isActive());
}

TEST_F(UpdateCheckTest, CheckFails_manualReportsAutomaticStaysSilent)
{
    // No route: 404 for the version file.
    check.ADownVersionUpdate();
    EXPECT_EQ(log.messages, QStringList { U("检查更新失败。 ") });

    log.messages.clear();
    TavioSet.autoCheckUpdate = true;
    check.ADownVersionUpdate(); // asked for by the user: said even with automatic checks on
    EXPECT_EQ(log.messages, QStringList { U("检查更新失败。 ") });

    log.messages.clear();
    check.TimerTick();
    EXPECT_TRUE(log.messages.isEmpty());
}

TEST_F(UpdateCheckTest, MissingSignature_offersNothing)
{
    // The version file is served but no signature route exists. The signature request therefore
    // gets a 404, and the check fails before asking anything.
    server.setBody(U(kVersionPath), TwoUpdates());
    log.answers = { true };
    check.ADownVersionUpdate();
    EXPECT_EQ(log.messages, QStringList { U("检查更新失败。 ") });
    EXPECT_TRUE(log.questions.isEmpty());
    EXPECT_FALSE(QFile::exists(app + U("i_version.txt")));
}

TEST_F(UpdateCheckTest, ForgedSignature_offersNothingAndDownloadsNothing)
{
    const QByteArray file = TwoUpdates();
    const TestSigningKey stranger;
    server.setBody(U(kVersionPath), file);
    // Signed by an unrelated key and sent as raw bytes rather than base64. Verification must fail
    // and no executable may be fetched.
    server.setBody(U(kSignaturePath), stranger.sign(file));
    log.answers = { true };
    check.ADownVersionUpdate();
    EXPECT_EQ(log.messages, QStringList { U("检查更新失败：升级信息的签名无效。") });
    EXPECT_TRUE(log.questions.isEmpty());
    EXPECT_TRUE(ExecutableRequests().isEmpty());
    EXPECT_FALSE(QFile::exists(app + U("i_version.txt")));
    EXPECT_FALSE(QFile::exists(app + U("i_version.txt.sig")));
    EXPECT_FALSE(QFile::exists(PendingVersionFile(app)));
    EXPECT_FALSE(QFile::exists(PendingSignatureFile(app)));
}

TEST_F(UpdateCheckTest, TwoUpdates_accepted_downloadInTurnAndStartUpdaterOnce)
{
    PlaceUpdater();
    const QByteArray file = TwoUpdates();
    Publish(file);
    log.answers = { true };
    // One question covers both updates. After Yes, the executables come down in section order and
    // the updater is started once with both.
    check.ADownVersionUpdate();

    ASSERT_EQ(log.questions.size(), 1);
    EXPECT_EQ(log.questions[0],
        U("已经有更新如下,需要现在下载吗？\r\n\r\n可升级的软件:[Tavio]，更新时间:2024-05-06\r\n\r\n"
          "可升级的软件:[Pembry]，更新时间:2024-05-06\r\n\r\n"));
    EXPECT_EQ(ExecutableRequests(), (QStringList { ExePath("Tavio"), ExePath("Pembry") }));
    EXPECT_EQ(ReadTestFile(app + U("Tavio.ex_")), QByteArray("reader program"));
    EXPECT_EQ(ReadTestFile(app + U("Pembry.ex_")), QByteArray("shell program"));
    ASSERT_EQ(log.starts.size(), 1);
    EXPECT_EQ(log.starts[0].first, app + U("Renvo"));
    // Names and versions are comma-joined in the order the sections were downloaded.
    EXPECT_EQ(log.starts[0].second, (QStringList { U("Tavio,Pembry"), U("2.81,1.5") }));
    EXPECT_EQ(log.messages, QStringList { U("下载完成。如果升级的软件正在使用，将暂时关闭后重新打开。 ") });
    ASSERT_FALSE(log.progress.isEmpty());
    EXPECT_TRUE(log.progress.first().startsWith(U("正在下载新版本 Tavio，稍候... \r\n\r\n共")));
    // Pembry's body, "shell program", is 13 bytes, so its progress text reports 13 of 13.
    EXPECT_TRUE(log.progress.contains(U("正在下载新版本 Pembry，稍候... \r\n\r\n共13字节,已经下载13字节")));
    EXPECT_GE(log.progressCloses, 1);
    // The signed file goes to the updater; the downloaded copy is gone.
    EXPECT_EQ(ReadTestFile(PendingVersionFile(app)), file);
    EXPECT_TRUE(VerifyUpdateSignature(file, ReadTestFile(PendingSignatureFile(app)), key.publicKey));
    EXPECT_FALSE(QFile::exists(app + U("i_version.txt")));
}

TEST_F(UpdateCheckTest, SecondAcceptedUpdate_startsAgainFromTheFirstEntry)
{
    PlaceUpdater();
    Publish(TwoUpdates());
    // Two Yes answers for two full checks. DownloadIndex is 1 after the two entries, and the
    // second check starts again at the first entry rather than going on from there.
    log.answers = { true, true };
    check.ADownVersionUpdate();
    EXPECT_EQ(check.DownloadIndex(), 1);
    server.clearRequests();
    check.ADownVersionUpdate();
    EXPECT_EQ(ExecutableRequests(), (QStringList { ExePath("Tavio"), ExePath("Pembry") }));
    EXPECT_EQ(log.starts.size(), 2);
}

TEST_F(UpdateCheckTest, Declined_downloadsNothing)
{
    PlaceUpdater();
    Publish(TwoUpdates());
    log.answers = { false };
    check.ADownVersionUpdate();
    EXPECT_EQ(log.questions.size(), 1);
    EXPECT_TRUE(ExecutableRequests().isEmpty());
    EXPECT_TRUE(log.starts.isEmpty());
    EXPECT_FALSE(QFile::exists(app + U("i_version.txt")));
}

TEST_F(UpdateCheckTest, SecondDownloadFails_stopsSayingWhyAndKeepsTheFirst)
{
    PlaceUpdater();
    Publish(TwoUpdates());
    // With the route removed, Pembry's download gets a 404 after Tavio's has already succeeded.
    server.removeRoute(ExePath("Pembry"));
    log.answers = { true };
    check.ADownVersionUpdate();
    EXPECT_EQ(log.messages, QStringList { U("下载更新失败。 服务器回答错误 404") });
    EXPECT_TRUE(QFile::exists(app + U("Tavio.ex_")));
    EXPECT_FALSE(QFile::exists(app + U("Pembry.ex_")));
    EXPECT_TRUE(log.starts.isEmpty());
    EXPECT_GE(log.progressCloses, 1);
    // No updater comes for the version file kept for it.
    EXPECT_FALSE(QFile::exists(PendingVersionFile(app)));
    EXPECT_FALSE(QFile::exists(PendingSignatureFile(app)));
}

TEST_F(UpdateCheckTest, DownloadWithWrongHash_isRemovedAndStopsTheChain)
{
    PlaceUpdater();
    Publish(TwoUpdates());
    // The body no longer matches the hash in the section, so the first download fails its check
    // and Pembry is never requested.
    server.setBody(ExePath("Tavio"), "tampered program");
    log.answers = { true };
    check.ADownVersionUpdate();
    // Said as the updater says it.
    EXPECT_EQ(log.messages, QStringList { U("下载的文件校验失败，没有安装：") + app + U("Tavio.ex_") });
    EXPECT_FALSE(QFile::exists(app + U("Tavio.ex_")));
    EXPECT_EQ(ExecutableRequests(), QStringList { ExePath("Tavio") });
    EXPECT_TRUE(log.starts.isEmpty());
    EXPECT_FALSE(QFile::exists(PendingVersionFile(app)));
    EXPECT_FALSE(QFile::exists(PendingSignatureFile(app)));
}

TEST_F(UpdateCheckTest, UpdaterMissing_saysSoAfterTheDownloads)
{
    // No PlaceUpdater here: the downloads succeed, and then the missing updater is reported as a
    // second message.
    Publish(TwoUpdates());
    log.answers = { true };
    check.ADownVersionUpdate();
    EXPECT_EQ(log.messages,
        (QStringList {
            U("下载完成。如果升级的软件正在使用，将暂时关闭后重新打开。 "), U("renvo.exe丢失,升级失败。") }));
    EXPECT_TRUE(QFile::exists(app + U("Tavio.ex_")));
    EXPECT_TRUE(log.starts.isEmpty());
    EXPECT_FALSE(QFile::exists(PendingVersionFile(app)));
}

TEST_F(UpdateCheckTest, DrippingHost_theCheckEndsAtItsTimeLimit)
{
    // Two bytes a second, well within the read time-out: only the bound on the whole check can
    // end it before the file is complete.
    const HttpFixtureServer::Route drip = HttpFixtureServer::Trickle(6, 2);
    struct Case
    {
        const char* name;
        bool versionFileDrips;
    };
    for (const Case c : { Case { "the version file drips", true }, Case { "its signature drips", false } }) {
        SCOPED_TRACE(c.name);
        log = {};
        check.setUi(log.Ui());
        server.clearRequests();
        Publish(TwoUpdates());
        server.setRoute(U(c.versionFileDrips ? kVersionPath : kSignaturePath), drip);
        // 300 ms ends the check long before the last piece would arrive.
        check.setCheckTimeoutMs(300);
        check.ADownVersionUpdate();
        EXPECT_EQ(log.messages, QStringList { U("检查更新失败。 ") });
        EXPECT_TRUE(log.questions.isEmpty());
        // When the version file drips, the signature is never requested; when the signature drips,
        // both requests were made.
        EXPECT_EQ(server.requests().size(), c.versionFileDrips ? 1 : 2);
        EXPECT_FALSE(check.Running());
        EXPECT_FALSE(QFile::exists(app + U("i_version.txt")));
        EXPECT_FALSE(QFile::exists(app + U("i_version.txt.sig")));
    }
}

TEST_F(UpdateCheckTest, DrippingExecutable_endsAtItsTimeLimitAndLeavesNothingForTheUpdater)
{
    PlaceUpdater();
    Publish(TwoUpdates());
    // The same drip on the first executable, this time bounded by the executable time limit.
    server.setRoute(ExePath("Tavio"), HttpFixtureServer::Trickle(6, 2));
    check.setExecutableTimeoutMs(300);
    log.answers = { true };
    check.ADownVersionUpdate();
    EXPECT_EQ(log.messages, QStringList { U("下载更新失败。 下载没有在1秒内完成") });
    EXPECT_EQ(ExecutableRequests(), QStringList { ExePath("Tavio") });
    EXPECT_FALSE(QFile::exists(app + U("Tavio.ex_")));
    EXPECT_FALSE(QFile::exists(PendingVersionFile(app)));
    EXPECT_FALSE(QFile::exists(PendingSignatureFile(app)));
    EXPECT_TRUE(log.starts.isEmpty());
}

TEST_F(UpdateCheckTest, Stop_endsTheCheckOrTheChainAtOnceAndAsksAndShowsNothing)
{
    PlaceUpdater();
    // Each would take minutes at two bytes a second, and data keeps coming.
    const HttpFixtureServer::Route drip = HttpFixtureServer::Trickle(400, 2);
    struct Case
    {
        const char* name;
        bool duringTheCheck; // else during the first executable's download
    };
    for (const Case c : { Case { "during the check", true }, Case { "during a download", false } }) {
        SCOPED_TRACE(c.name);
        log = {};
        TUpdateCheck going; // a stopped check stays stopped: one for each program that goes
        going.setReadTimeoutMs(2000);
        UpdateCheckUi ui = log.Ui();
        // The quit arrives from the event loop the download runs, once the host has the request of
        // the file under way.
        const int requestsBeforeTheStop = c.duringTheCheck ? 1 : 3;
        const auto stopSoon = [&going, this, requestsBeforeTheStop] {
            // The poll timer is a child of going, so it goes away with it at the end of each case.
            auto* poll = new QTimer(&going);
            QObject::connect(poll, &QTimer::timeout, &going, [&going, this, poll, requestsBeforeTheStop] {
                if (server.requests().size() < requestsBeforeTheStop)
                    return;
                poll->stop();
                going.Stop();
            });
            poll->start(10);
        };
        // The stop is armed from runBusy for the check, or from the Yes answer for a download, so
        // polling begins only once the work it interrupts is about to start.
        if (c.duringTheCheck) {
            ui.runBusy = [stopSoon](const std::function<void()>& work) {
                stopSoon();
                work();
            };
        } else {
            ui.askYesNo = [stopSoon](const QString&) {
                stopSoon();
                return true;
            };
        }
        going.setUi(ui);
        server.clearRequests();
        Publish(TwoUpdates());
        server.setRoute(c.duringTheCheck ? U(kVersionPath) : ExePath("Tavio"), drip);
        going.ADownVersionUpdate();
        EXPECT_TRUE(log.messages.isEmpty());
        EXPECT_TRUE(log.starts.isEmpty());
        EXPECT_EQ(server.requests().size(), requestsBeforeTheStop);
        EXPECT_FALSE(going.Running());
        // Neither the check's files nor the partial executable may survive the stop.
        for (const QString& left : QStringList { app + U("i_version.txt"), app + U("i_version.txt.sig"),
                 app + U("Tavio.ex_"), PendingVersionFile(app), PendingSignatureFile(app) })
            EXPECT_FALSE(QFile::exists(left)) << left.toStdString();
        // Nothing runs after the program was told to go.
        server.clearRequests();
        going.ADownVersionUpdate();
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

TEST_F(UpdateCheckTest, NotDirect_sendsTheUserToTheSoftwarePage)
{
    struct Case
    {
        const char* name;
        QByteArray file;
    } cases[] = {
        { "DirectDown 0", "[Sys]\r\nDirectDown=0\r\n[Tavio]\r\nver=2.81\r\nScript=faster\r\n" },
        { "no hash to check", "[Sys]\r\nDirectDown=1\r\n[Tavio]\r\nver=2.81\r\nScript=faster\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log = {};
        check.setUi(log.Ui());
        server.clearRequests();
        Publish(c.file);
        check.ADownVersionUpdate();
        EXPECT_TRUE(log.questions.isEmpty());
        // The section has no date line, and its Script value appears under the entry.
        EXPECT_EQ(log.messages,
            QStringList {
                U("已经有更新如下\r\n\r\n可升级的软件:[Tavio]，更新时间:1900-01-01\r\nfaster\r\n\r\n\r\n"
                  "请到网站下载。") });
        // The software page is resolved against the configured host, here the fixture's address.
        EXPECT_EQ(log.urls, QList<QUrl> { server.url(U("/vq/software/software.asp")) });
        EXPECT_TRUE(ExecutableRequests().isEmpty());
        EXPECT_FALSE(QFile::exists(app + U("i_version.txt")));
    }
}

TEST_F(UpdateCheckTest, BadVersionNumber_stopsWithMessageAndKeepsTheFile)
{
    // 2.8a is not a valid version number. Unlike the other failures, this one leaves the version
    // file in place.
    Publish("[Tavio]\r\nver=2.8a\r\n");
    check.ADownVersionUpdate();
    EXPECT_EQ(log.messages, QStringList { U("\"2.8a\" 不是有效的版本号。") });
    EXPECT_TRUE(QFile::exists(app + U("i_version.txt")));
}

TEST_F(UpdateCheckTest, NoHostOrNoKey_contactsNothingAndSaysWhy)
{
    // Three refusals in turn: no host, a plain-http host that is not loopback, and then no key.
    // None of them contacts the server.
    SetMakerWebHost({});
    check.ADownVersionUpdate();
    SetMakerWebHost(U("http://www.example.com"));
    check.ADownVersionUpdate();
    SetMakerWebHost(server.baseAddress());
    SetUpdatePublicKey({});
    check.ADownVersionUpdate();
    EXPECT_EQ(log.messages,
        (QStringList { U("没有设置网站地址，无法检查更新。"),
            U("升级只能通过 https 网站地址进行，无法检查更新。"),
            U("没有设置升级签名公钥，无法检查更新。") }));
    EXPECT_TRUE(server.requests().isEmpty());

    log.messages.clear();
    TavioSet.autoCheckUpdate = true;
    // An automatic tick with the key still missing says nothing.
    check.TimerTick();
    EXPECT_TRUE(log.messages.isEmpty());
}
} // namespace

TEST_F(UpdateCheckTest, FailedExecutable_theMessageSaysWhatFailed)
{
    // A loopback port nothing listens on: a server that was there and went.
    const QByteArray closedPort = [] {
        // The server lives only inside the lambda, so only its address outlives it and nothing
        // listens there afterwards.
        HttpFixtureServer gone;
        return gone.baseAddress().toLatin1();
    }();
    const struct
    {
        const char* name;
        std::function<HttpFixtureServer::Route()> answer;
        QString message;
    } cases[] = {
        { "cut short",
            [] {
                HttpFixtureServer::Route r;
                r.body = QByteArray(100, 'x');
                r.sendContentLength = false;
                // The head claims 5000 bytes, but only 100 are sent before the close.
                r.extraHeaders = "Content-Length: 5000\r\n";
                return r;
            },
            U("下载更新失败。 下载中途被切断：收到 100 字节，应有 5000 字节") },
        { "refused",
            [closedPort] {
                HttpFixtureServer::Route r;
                // A redirect to the closed port makes the connection itself fail.
                r.status = 302;
                r.extraHeaders = "Location: " + closedPort + "/Tavio.exe\r\n";
                return r;
            },
            U("下载更新失败。 服务器 127.0.0.1 拒绝连接") },
        { "closed without an answer",
            [] {
                HttpFixtureServer::Route r;
                r.drop = true;
                return r;
            },
            U("下载更新失败。 服务器 127.0.0.1 没有回答就断开了连接") },
        { "no answer",
            [] {
                HttpFixtureServer::Route r;
                r.body = QByteArray(100, 'x'); // announced, never sent
                // The head goes out with no body and the connection stays open, so the read
                // time-out ends it.
                r.stallAfter = 0;
                return r;
            },
            U("下载更新失败。 服务器 127.0.0.1 在1秒内没有回应") },
    };
    // A shorter read time-out than SetUp's, so the stalled case ends sooner.
    check.setReadTimeoutMs(800);
    PlaceUpdater();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.messages.clear();
        Publish(TwoUpdates());
        // Publish puts the good program back on Tavio's route, and this case's answer then
        // replaces it.
        server.setRoute(ExePath("Tavio"), c.answer());
        log.answers = { true };
        check.ADownVersionUpdate();
        EXPECT_EQ(log.messages, QStringList { c.message });
        EXPECT_FALSE(QFile::exists(app + U("Tavio.ex_")));
        EXPECT_TRUE(log.starts.isEmpty());
    }
}
