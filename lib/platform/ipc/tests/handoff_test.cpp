/*
 * Tests the hand-off layer from end to end. It covers the private folder that holds endpoints and
 * lock files, single-instance starts that pass a text to a running instance, direct copy-data and
 * close messages, and the server's checks on frames and peers. Most tests start the test peer as a
 * child through PeerProcess and read its printed lines ("listening", "copy <code> <hex>", "close")
 * or its exit code. The server tests instead run a HandOffServer in this process. They must spin
 * the event loop with RunEventsUntil, because that server only reads and answers while events are
 * processed.
 */
#include "ansistring.h"
#include "handoff.h"
#include "peerprocess.h"
#include "programtable.h"
#include "singleinstance.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>

#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Builds the peer's "instance" command line: program number, copy-data code, then the text in hex.
// Hex turns an empty text into "-", so the last argument is never empty.
QStringList InstanceArgs(int k, int code, const QByteArray& text)
{
    return { U("instance"), QString::number(k), QString::number(code), Hex(text) };
}

// A server in this process that records what it was told.
struct RecordingServer
{
    // Listens in this thread, so its signals are only delivered while the test runs events.
    HandOffServer server;
    // One entry per copyDataReceived, in arrival order: the code and the raw text bytes.
    QList<QPair<int, QByteArray>> copies;
    // Reason strings from frameRefused, which the tests compare word for word.
    QStringList refusals;
    // Counts closeRequested. Nothing quits here, so a test can check that exactly one close
    // arrived.
    int closes = 0;

    RecordingServer()
    {
        // Each connection uses the server as its context object, so it goes away together with the
        // server member.
        QObject::connect(
            &server, &HandOffServer::copyDataReceived, &server, [this](int code, const AnsiString& text) {
                copies.append({ code, text });
            });
        QObject::connect(&server, &HandOffServer::frameRefused, &server,
            [this](const QString& reason) { refusals.append(reason); });
        QObject::connect(&server, &HandOffServer::closeRequested, &server, [this] { ++closes; });
    }
};

// Writes raw bytes to an endpoint served by this thread, then gives the server time to answer.
QByteArray SendRaw(const QString& endpoint, const QByteArray& bytes, const std::function<bool()>& settled)
{
    QLocalSocket socket;
    socket.connectToServer(endpoint);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(RunEventsUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }, 5000));
    socket.write(bytes);
    socket.flush();
    // Stops as soon as either the server has acted or a reply byte has come back, whichever
    // happens first.
    RunEventsUntil([&] { return settled() || socket.bytesAvailable() > 0; }, 5000);
    // Short second wait: if the reply came first, this gives the recorded effect time to land
    // before the caller checks both.
    RunEventsUntil(settled, 300);
    // Whatever reply arrived; an accepted frame is answered with a single zero byte.
    return socket.readAll();
}

// lstat does not follow a symbolic link, so this reports the link itself. The 0777 mask drops the
// file type and the special bits, so a private folder compares as 0700.
mode_t ModeOf(const QString& path)
{
    // Zero-initialised, so a failed lstat yields mode 0.
    struct stat st
    {
    };
    lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

// Restores one environment variable when the test ends.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name)
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv() { qputenv(m_name, m_old); }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    QByteArray m_old;
};
} // namespace

TEST(HandOff, Folder_isAPrivateFolderUnderTheRuntimeDir)
{
    const QString folder = HandOffFolder();
    ASSERT_FALSE(folder.isEmpty());
    // Reads the runtime dir the test runner was started with and expects the folder to be created
    // or tightened to 0700.
    EXPECT_EQ(folder, qEnvironmentVariable("XDG_RUNTIME_DIR") + U("/tavio"));
    EXPECT_EQ(ModeOf(folder), mode_t(0700));
    EXPECT_EQ(HandOffEndpoint(kProgramShell), folder + U("/Pembry"));
    // An endpoint is only given for a program number HandOffEndpoint knows, and a name that climbs
    // with ".." gives none.
    EXPECT_TRUE(HandOffEndpoint(8).isEmpty());
    EXPECT_TRUE(HandOffEndpoint(U("../x")).isEmpty());
}

TEST(HandOff, Folder_opensToOthersIsClosedAndForeignRuntimeDirIsSkipped)
{
    // Both the runtime dir and TMPDIR point at fresh test folders, so every chmod and the fallback
    // folder stay inside them.
    const QString runtime = MakeTestFolder(U("runtime-open"));
    ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // The fallback lives in the temporary folder: keep it inside the test's home too.
    ScopedEnv temp("TMPDIR", QFile::encodeName(MakeTestFolder(U("tmp"))));

    // A runtime folder that others may write to is not trusted: our own private temp folder instead.
    chmod(QFile::encodeName(runtime).constData(), 0777);
    // QDir::tempPath follows TMPDIR, so the fallback <temp>/tavio-<uid> lands in the test's tmp
    // folder and is created with mode 0700.
    const QString fallback = HandOffFolder();
    EXPECT_EQ(fallback, QDir::tempPath() + U("/tavio-") + QString::number(getuid()));
    EXPECT_EQ(ModeOf(fallback), mode_t(0700));

    // Our own sub-folder left readable by others is closed to 0700.
    chmod(QFile::encodeName(runtime).constData(), 0700);
    // A 0755 sub-folder we own is accepted and tightened to 0700, not refused.
    QDir().mkpath(runtime + U("/tavio"));
    chmod(QFile::encodeName(runtime + U("/tavio")).constData(), 0755);
    EXPECT_EQ(HandOffFolder(), runtime + U("/tavio"));
    EXPECT_EQ(ModeOf(runtime + U("/tavio")), mode_t(0700));

    // A symbolic link in its place could point anywhere: never used.
    QDir(runtime + U("/tavio")).removeRecursively();
    const QString elsewhere = MakeTestFolder(U("elsewhere"));
    // The link points at a folder we own, yet the path is still rejected and the fallback found
    // above is returned.
    ASSERT_TRUE(QFile::link(elsewhere, runtime + U("/tavio")));
    EXPECT_EQ(HandOffFolder(), fallback);
}

TEST(HandOff, RefusedFolder_isExplainedAndNoInstanceIsTried)
{
    // Without a runtime folder the fallback <temp>/tavio-<uid> is the only place left.
    ScopedEnv runtime("XDG_RUNTIME_DIR", QByteArray());
    // A fresh TMPDIR makes the fallback path known in advance.
    const QString temp = MakeTestFolder(U("refused-temp"));
    ScopedEnv tmp("TMPDIR", QFile::encodeName(temp));
    const QString fallback = temp + U("/tavio-") + QString::number(getuid());
    // The start of every problem message. The expected texts are built from it, so each case
    // differs only in its ending.
    const QString named = U("程序间通信的文件夹“") + fallback + U("”");
    // The first call creates the fallback properly and reports no problem. The folder is then
    // removed, so each case can plant its own object at that path.
    EXPECT_TRUE(HandOffFolderProblem().isEmpty());
    QDir(fallback).removeRecursively();

    // Each case puts one unusable object where the fallback folder should be and gives the
    // expected ending of the message.
    const struct
    {
        const char* name;
        std::function<void()> plant;
        const char* problem;
    } cases[] = {
        { "a file", [&] { WriteTestFile(fallback, "x"); }, "不是文件夹，不能使用。" },
        { "a link", [&] { QFile::link(MakeTestFolder(U("elsewhere")), fallback); },
            "是一个符号链接，不能使用。" },
        { "another user's",
            [&] {
                QDir().mkpath(fallback);
                // The expected message names the owner by user name and uid, so this case needs
                // uid 65534 to resolve to nobody on the test machine.
                if (chown(QFile::encodeName(fallback).constData(), 65534, 65534) != 0)
                    ADD_FAILURE() << "chown";
            },
            "属于另一个用户（nobody，uid 65534），不能使用。" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (QByteArray(c.name) == "another user's" && geteuid() != 0)
            continue; // giving a folder away needs root
        c.plant();
        EXPECT_TRUE(HandOffFolder().isEmpty());
        EXPECT_EQ(HandOffFolderProblem(), named + U(c.problem));
        // Both texts begin with the same problem. The argument chooses between the ending that
        // says the program runs alone and the one that says it will quit.
        EXPECT_EQ(NoHandOffText(true),
            named + U(c.problem) + U("\n\n程序这次独自运行：其他程序不能把文件交给它，也不能关闭它。"));
        EXPECT_EQ(NoHandOffText(false), named + U(c.problem) + U("\n\n程序不能安全地运行，将退出。"));
        // With no usable folder the start must give NoHandOff and leave the lock untaken, not
        // Failed after a wait of 200 ms.
        SingleInstanceLock lock(kProgramTextTool);
        EXPECT_EQ(
            StartSingleInstance(kProgramTextTool, lock, 0, AnsiString("x"), 200), InstanceStart::NoHandOff);
        EXPECT_FALSE(lock.isLocked());
        // Clears the planted object whatever its kind: QFile::remove handles a file or link,
        // removeRecursively handles a folder.
        QFile::remove(fallback);
        QDir(fallback).removeRecursively();
    }
}

TEST(HandOff, SecondInstance_handsItsCommandLineToTheFirstAndEnds)
{
    // Raw bytes with a blank in them; they are compared in hex on arrival, so the text must cross
    // unchanged.
    const QByteArray path = Gbk("/home/u/我的书 1.pfq");
    // A first instance never prints its own text, so "ignored" only fills the argument.
    PeerProcess first(InstanceArgs(kProgramTextTool, 0, QByteArray("ignored")));
    ASSERT_EQ(first.nextLine(), QByteArray("listening"));

    PeerProcess second(InstanceArgs(kProgramTextTool, 0, path));
    EXPECT_EQ(second.nextLine(), QByteArray("handed-off"));
    // The peer returns 3 after HandedOff.
    EXPECT_EQ(second.exitCode(), 3);
    EXPECT_EQ(first.nextLine(), "copy 0 " + path.toHex());

    EXPECT_EQ(SendCloseMessage(kProgramTextTool), HandOffResult::Sent);
    EXPECT_EQ(first.nextLine(), QByteArray("close"));
    EXPECT_EQ(first.exitCode(), 0);
    // Once the first instance has quit, its endpoint no longer answers.
    EXPECT_TRUE(FindProgramWindow(kProgramTextTool).isEmpty());
}

TEST(HandOff, KilledFirstInstance_isReplacedByTheNextStart)
{
    PeerProcess crashed(InstanceArgs(kProgramDictionary, 0, QByteArray("a")));
    ASSERT_EQ(crashed.nextLine(), QByteArray("listening"));
    crashed.killHard();
    // The crash leaves its lock file and socket behind.
    EXPECT_TRUE(QFileInfo::exists(HandOffEndpoint(kProgramDictionary) + U(".lock")));
    EXPECT_TRUE(QFileInfo::exists(HandOffEndpoint(kProgramDictionary)));
    EXPECT_TRUE(FindProgramWindow(kProgramDictionary).isEmpty());
    // A socket file with no process behind it counts as NotRunning, not as an error.
    EXPECT_EQ(SendCopyDataTo(kProgramDictionary, 0, AnsiString("word")), HandOffResult::NotRunning);

    // This start must take over the stale lock and socket and listen itself, instead of handing
    // off to the dead instance.
    PeerProcess next(InstanceArgs(kProgramDictionary, 0, QByteArray("b")));
    ASSERT_EQ(next.nextLine(), QByteArray("listening"));
    EXPECT_FALSE(FindProgramWindow(kProgramDictionary).isEmpty());

    // A third start reaches the new instance and hands off.
    PeerProcess third(InstanceArgs(kProgramDictionary, 0, Gbk("词典")));
    EXPECT_EQ(third.exitCode(), 3);
    EXPECT_EQ(next.nextLine(), "copy 0 " + Gbk("词典").toHex());
    EXPECT_EQ(SendCloseMessage(kProgramDictionary), HandOffResult::Sent);
    EXPECT_EQ(next.exitCode(), 0);
}

TEST(HandOff, SendCopyData_sends260BytesAndRefusesLongerOrUnmappableTexts)
{
    PeerProcess receiver(InstanceArgs(kProgramMaker, 0, QByteArray("x")));
    ASSERT_EQ(receiver.nextLine(), QByteArray("listening"));

    // kHandOffTextMax bytes is the longest text accepted; one more byte gives TextTooLong.
    const AnsiString longest(kHandOffTextMax, 'a');
    EXPECT_EQ(SendCopyDataTo(kProgramMaker, 1, longest), HandOffResult::Sent);
    EXPECT_EQ(receiver.nextLine(), "copy 1 " + longest.toHex());

    EXPECT_EQ(
        SendCopyDataTo(kProgramMaker, 1, AnsiString(kHandOffTextMax + 1, 'a')), HandOffResult::TextTooLong);
    // A character with no ANSI form is refused as NoAnsiForm rather than being sent altered.
    EXPECT_EQ(SendCopyDataTo(kProgramMaker, 2, U("/home/u/\xf0\x9f\x98\x80.txt")), HandOffResult::NoAnsiForm);
    // Chinese text counts in GBK bytes: 130 characters are exactly 260 bytes.
    QString chinese;
    for (int i = 0; i < 130; ++i)
        chinese += U("书");
    EXPECT_EQ(SendCopyDataTo(kProgramMaker, 2, chinese), HandOffResult::Sent);
    EXPECT_EQ(receiver.nextLine(), "copy 2 " + ToAnsi(chinese).toHex());
    // One ASCII letter more makes 261 bytes.
    EXPECT_EQ(SendCopyDataTo(kProgramMaker, 2, chinese + u'a'), HandOffResult::TextTooLong);

    // SendCopyData goes to the partner set here. After switching to a program with no instance it
    // gives NotRunning, which shows the partner is really used.
    SetCopyDataPartner(kProgramMaker);
    EXPECT_EQ(SendCopyData(2, AnsiString("/tmp/saved.txt")), HandOffResult::Sent);
    EXPECT_EQ(receiver.nextLine(), "copy 2 " + AnsiString("/tmp/saved.txt").toHex());
    SetCopyDataPartner(kProgramShell);
    EXPECT_EQ(CopyDataPartner(), kProgramShell);
    EXPECT_EQ(SendCopyData(1, AnsiString("/tmp/b.pfq")), HandOffResult::NotRunning);

    EXPECT_EQ(SendCloseMessage(kProgramMaker), HandOffResult::Sent);
    EXPECT_EQ(receiver.exitCode(), 0);
}

TEST(HandOff, Server_receivesFramesFromAnotherProcessAndEmitsAfterTheAcknowledgement)
{
    RecordingServer recorder;
    ASSERT_TRUE(recorder.server.listen(kProgramShell));
    EXPECT_EQ(recorder.server.endpoint(), HandOffEndpoint(kProgramShell));

    // Arguments are program, kind, code and hex text. Kind 0 arrives as copy data and kind 1 as a
    // close request, as the recorded signals below show.
    PeerProcess sender({ U("send"), QString::number(kProgramShell), U("0"), U("1"), Hex(Gbk("/书/a.pfq")) });
    // The sender blocks until this thread acknowledges, so its exit needs our event loop.
    ASSERT_TRUE(RunEventsUntil([&] { return sender.process().state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(sender.exitCode(), int(HandOffResult::Sent));
    // The signal comes only after the acknowledgement, so it may be recorded after the sender has
    // already exited.
    ASSERT_TRUE(RunEventsUntil([&] { return !recorder.copies.isEmpty(); }, 5000));
    EXPECT_EQ(recorder.copies.first().first, 1);
    EXPECT_EQ(recorder.copies.first().second, Gbk("/书/a.pfq"));

    // Close request with code 0 and an empty text, given as "-".
    PeerProcess closer({ U("send"), QString::number(kProgramShell), U("1"), U("0"), U("-") });
    ASSERT_TRUE(RunEventsUntil([&] { return closer.process().state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(closer.exitCode(), int(HandOffResult::Sent));
    EXPECT_TRUE(RunEventsUntil([&] { return recorder.closes == 1; }, 5000));
    EXPECT_TRUE(recorder.refusals.isEmpty());
}

TEST(HandOff, Server_refusesMalformedFramesWithoutActing)
{
    RecordingServer recorder;
    ASSERT_TRUE(recorder.server.listen(kProgramReader));
    const QString endpoint = recorder.server.endpoint();

    // Frame layout as used here: kHandOffFrameSize bytes, kind at byte 0, code at byte 1, then
    // zero-terminated text from byte 2. The zero fill supplies the terminator.
    QByteArray good(kHandOffFrameSize, '\0');
    good[1] = 1;
    good.replace(2, 5, "a.pfq");
    QByteArray unknownKind = good;
    unknownKind[0] = 2;
    QByteArray noTerminator = good;
    // Filling all kHandOffBufferSize text bytes with 'x' leaves no zero byte in the text area.
    noTerminator.replace(2, kHandOffBufferSize, QByteArray(kHandOffBufferSize, 'x'));

    struct Case
    {
        const char* what;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        { "short frame", good.left(200), "short frame" },
        { "long frame", good + QByteArray(37, 'z'), "long frame" },
        { "unknown kind", unknownKind, "unknown kind" },
        { "no terminator", noTerminator, "text without terminator" },
    };
    for (const Case& c : cases) {
        recorder.refusals.clear();
        QLocalSocket socket;
        socket.connectToServer(endpoint);
        ASSERT_TRUE(RunEventsUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }, 5000));
        socket.write(c.bytes);
        socket.flush();
        // A short frame would leave the server waiting for the rest; disconnecting tells it that
        // nothing more is coming.
        if (c.bytes.size() < kHandOffFrameSize)
            socket.disconnectFromServer();
        ASSERT_TRUE(RunEventsUntil([&] { return !recorder.refusals.isEmpty(); }, 5000)) << c.what;
        EXPECT_EQ(recorder.refusals.first(), U(c.reason)) << c.what;
        // A refused frame gets no acknowledgement byte.
        EXPECT_EQ(socket.bytesAvailable(), 0) << c.what << ": no acknowledgement";
    }
    // Runs events briefly, so a late signal would still be recorded before the checks that nothing
    // acted.
    RunEventsUntil([] { return false; }, 100);
    EXPECT_TRUE(recorder.copies.isEmpty());
    EXPECT_EQ(recorder.closes, 0);

    // The well-formed frame is acknowledged with one zero byte.
    recorder.refusals.clear();
    // The refusal list is cleared first, so the check after the send covers only this frame.
    const QByteArray ack = SendRaw(endpoint, good, [&] { return !recorder.copies.isEmpty(); });
    EXPECT_EQ(ack, QByteArray(1, '\0'));
    ASSERT_EQ(recorder.copies.size(), 1);
    EXPECT_EQ(recorder.copies.first().second, QByteArray("a.pfq"));
    EXPECT_TRUE(recorder.refusals.isEmpty());
}

TEST(HandOff, Server_refusesAPeerOfAnotherUser)
{
    RecordingServer recorder;
    // Allows only a uid that is not ours, so our own child is treated like another user's peer.
    recorder.server.setAllowedPeerUid(getuid() + 1);
    ASSERT_TRUE(recorder.server.listen(kProgramCombiner));

    PeerProcess sender({ U("send"), QString::number(kProgramCombiner), U("0"), U("0"), Hex("secret") });
    ASSERT_TRUE(RunEventsUntil([&] { return sender.process().state() == QProcess::NotRunning; }, 10000));
    // Only a result other than Sent is required; which failure the sender sees is left open.
    EXPECT_NE(sender.exitCode(), int(HandOffResult::Sent));
    ASSERT_TRUE(RunEventsUntil([&] { return !recorder.refusals.isEmpty(); }, 5000));
    EXPECT_EQ(recorder.refusals.first(), U("peer of another user"));
    RunEventsUntil([] { return false; }, 100);
    EXPECT_TRUE(recorder.copies.isEmpty());
}

TEST(HandOff, Server_isOutOfReachForAnotherRealUser)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run a peer as another user";
    RecordingServer recorder;
    ASSERT_TRUE(recorder.server.listen(kProgramCombiner));
    // send-as computes the endpoint as ourselves, then switches to uid 65534 before connecting.
    PeerProcess intruder({ U("send-as"), U("65534"), QString::number(kProgramCombiner), Hex("/etc/shadow") });
    ASSERT_TRUE(RunEventsUntil([&] { return intruder.process().state() == QProcess::NotRunning; }, 10000));
    // The 0700 folder keeps the other user from reaching the socket, so the send fails with
    // NotRunning.
    EXPECT_EQ(intruder.exitCode(), int(HandOffResult::NotRunning))
        << "the private folder keeps it from connecting";
    RunEventsUntil([] { return false; }, 100);
    EXPECT_TRUE(recorder.copies.isEmpty());
}

TEST(HandOff, Listen_refusesANameAnotherProcessServesAndReplacesAStaleSocket)
{
    PeerProcess running(InstanceArgs(kProgramJigsaw, 0, QByteArray("a")));
    ASSERT_EQ(running.nextLine(), QByteArray("listening"));
    HandOffServer second;
    // The name is served by a live process, so listen refuses rather than replacing its socket.
    EXPECT_FALSE(second.listen(kProgramJigsaw));
    EXPECT_EQ(SendCloseMessage(kProgramJigsaw), HandOffResult::Sent);
    EXPECT_EQ(running.exitCode(), 0);

    PeerProcess crashed(InstanceArgs(kProgramJigsaw, 0, QByteArray("a")));
    ASSERT_EQ(crashed.nextLine(), QByteArray("listening"));
    crashed.killHard();
    ASSERT_TRUE(QFileInfo::exists(HandOffEndpoint(kProgramJigsaw)));
    // After the hard kill the socket file remains; listen finds that nobody answers and replaces
    // it.
    EXPECT_TRUE(second.listen(kProgramJigsaw));
    EXPECT_TRUE(second.isListening());
    second.close();
    // close removes the socket file this server made.
    EXPECT_FALSE(QFileInfo::exists(HandOffEndpoint(kProgramJigsaw)));
}

TEST(HandOff, ListenWhenFree_takesTheNameOnceItsHolderIsGoneAndKeepsTheSocketItMade)
{
    PeerProcess closing(InstanceArgs(kProgramJigsaw, 0, QByteArray("a")));
    ASSERT_EQ(closing.nextLine(), QByteArray("listening"));
    HandOffServer next;
    int listened = 0;
    QObject::connect(&next, &HandOffServer::listening, &next, [&listened] { ++listened; });
    // Returns at once; success is reported later through the listening signal.
    next.listenWhenFree(kProgramJigsaw, 20);
    RunEventsUntil([] { return false; }, 100);
    // While the name is still served, no attempt may succeed.
    EXPECT_FALSE(next.isListening()) << "the name is still served";

    EXPECT_EQ(SendCloseMessage(kProgramJigsaw), HandOffResult::Sent);
    EXPECT_EQ(closing.exitCode(), 0);
    ASSERT_TRUE(RunEventsUntil([&] { return next.isListening(); }, 5000));
    // Exactly one listening signal, however many attempts were made before the name came free.
    EXPECT_EQ(listened, 1);
    // The one that went removed its own socket only: the new one is found.
    EXPECT_FALSE(FindProgramWindow(kProgramJigsaw).isEmpty());
    next.close();
    EXPECT_TRUE(FindProgramWindow(kProgramJigsaw).isEmpty());
}

TEST(HandOff, FindProgramWindow_isEmptyForAProgramThatDoesNotRun)
{
    EXPECT_TRUE(FindProgramWindow(kProgramReaderTool).isEmpty());
    // A negative number gives the same empty answer as a program that is not running.
    EXPECT_TRUE(FindProgramWindow(-1).isEmpty());
    EXPECT_EQ(SendCloseMessage(kProgramReaderTool), HandOffResult::NotRunning);
    EXPECT_EQ(SendCopyDataTo(42, 0, AnsiString("x")), HandOffResult::NotRunning);
}
