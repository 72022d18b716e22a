// The reader as a real program: started as child processes of the test, offscreen, with the
// test's home and runtime folders.
#include "bookformat.h"
#include "booksummary.h"
#include "ebookreadinfo.h"
#include "exebook.h"
#include "handoff.h"
#include "hostilebooks.h"
#include "httpfixture.h"
#include "inifile.h"
#include "nativepath.h"
#include "programtable.h"
#include "readerfixtures.h"
#include "settings.h"
#include "startup.h"
#include "testsupport.h"
#include "websitelist.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// One timeout serves start-up, every WaitFor and every wait for a child to finish.
constexpr int kStartMs = 60000; // a sanitizer build starts slowly

// Adds each log variable only when its path is non-empty, so an empty path leaves the variable
// unset instead of set to an empty string. The tests read the open log as one line per book the
// reader opened and the message log as one line per message it showed.
QProcessEnvironment ReaderEnvironment(const QString& openLog, const QString& messageLog = {})
{
    QProcessEnvironment env = ChildProgramEnvironment();
    if (!messageLog.isEmpty())
        env.insert(QStringLiteral("TAVIO_MESSAGE_LOG"), messageLog);
    if (!openLog.isEmpty())
        env.insert(QStringLiteral("TAVIO_READER_OPEN_LOG"), openLog);
    return env;
}

void StartReader(QProcess& process, const QString& exe, const QStringList& arguments,
    const QString& openLog = {}, const QString& messageLog = {})
{
    process.setProcessEnvironment(ReaderEnvironment(openLog, messageLog));
    // Error output goes straight to the test's own stderr; standard output stays buffered in the
    // QProcess.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(exe, arguments);
    ASSERT_TRUE(process.waitForStarted(kStartMs));
}

// Polls every 50 ms without running this process's event loop, and checks once more after the
// deadline so a condition that turned true during the last sleep still counts. The trickle test
// uses RunEventsUntil instead, because its HTTP fixture answers inside this process.
bool WaitFor(const std::function<bool()>& condition, int ms = kStartMs)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

QStringList LogLines(const QString& log)
{
    // SkipEmptyParts drops the empty piece after a trailing newline, so a log with one line gives
    // one entry and an empty file gives an empty list.
    return QString::fromUtf8(ReadTestFile(log)).split(u'\n', Qt::SkipEmptyParts);
}

class ReaderProcessTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Default settings saved to the reader group give every child reader the same starting
        // settings.
        SetDefaultSettings();
        // The readers started here have the test's sound output; a reader with one asks at its
        // first start whether speech works, which no one would answer here.
        TavioSet.PromptCheckSpeech = false;
        SaveSettings(kGroupReader);
        SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("books"));
    }
    void TearDown() override
    {
        // Any reader still running after a failed assertion is killed here, so it cannot hold the
        // reader's program window into the next test.
        for (QProcess* p : { &first, &second }) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
    }
    // Each book gets a cover page and one text page with GBK text.
    QString Book(const char* name)
    {
        const QString path = MakeBook(folder, QString::fromLatin1(name));
        AddPages(path,
            { PageSpec(0, -1, false, "", "", 2, EncodeTextPage(Gbk("封面"), true)),
                PageSpec(2, 1, false, "", "", 2, EncodeTextPage(Gbk("第一页"), true)) });
        return path;
    }

    QString folder;
    QProcess first;
    QProcess second;
};

} // namespace

TEST_F(ReaderProcessTest, secondReaderHandsItsBookToTheFirstAndEnds)
{
    const QString book1 = Book("one.pfq");
    const QString book2 = Book("two.pfq");
    const QString log = folder + QStringLiteral("/opened.log");
    StartReader(first, QStringLiteral(TAVIO_READER_EXE), { book1 }, log);
    // The first reader's open log must hold exactly book1 before the second starts; waiting for
    // its window as well makes sure the second finds it.
    ASSERT_TRUE(WaitFor([&] { return LogLines(log) == QStringList { book1 }; }))
        << LogLines(log).join(u' ').toStdString();
    ASSERT_TRUE(WaitFor([] { return !FindProgramWindow(kProgramReader).isEmpty(); }));

    StartReader(second, QStringLiteral(TAVIO_READER_EXE), { book2 }, log);
    // The second reader ends on its own with exit code 0 once it has handed book2 over.
    ASSERT_TRUE(second.waitForFinished(kStartMs));
    EXPECT_EQ(second.exitCode(), 0);
    // Both paths appear in the one log, in order: the first reader opened book2.
    ASSERT_TRUE(WaitFor([&] { return LogLines(log).size() == 2; }));
    EXPECT_EQ(LogLines(log), (QStringList { book1, book2 })); // the second never opened a window itself
    EXPECT_EQ(first.state(), QProcess::Running);

    // A close request ends the first as a user's close would.
    EXPECT_EQ(SendCloseMessage(kProgramReader), HandOffResult::Sent);
    ASSERT_TRUE(first.waitForFinished(kStartMs));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(ReaderProcessTest, runningReaderHandedADamagedBookKeepsItsOwnAndSaysSo)
{
    const QString book = Book("good.pfq");
    const QString damaged = MakeHostileBook(folder, HostileBook::DamagedFirstPage);
    const QString log = folder + QStringLiteral("/opened-kept.log");
    const QString messages = folder + QStringLiteral("/kept.messages");
    StartReader(first, QStringLiteral(TAVIO_READER_EXE), { book }, log, messages);
    ASSERT_TRUE(WaitFor([&] { return LogLines(log) == QStringList { book }; }));
    ASSERT_TRUE(WaitFor([] { return !FindProgramWindow(kProgramReader).isEmpty(); }));

    // The hand-off itself succeeds, so the second still exits 0; the first then refuses the
    // damaged book with one message and keeps its log at the good book alone.
    StartReader(second, QStringLiteral(TAVIO_READER_EXE), { damaged }, log);
    ASSERT_TRUE(second.waitForFinished(kStartMs));
    EXPECT_EQ(second.exitCode(), 0) << "handed over";
    ASSERT_TRUE(WaitFor([&] { return !LogLines(messages).isEmpty(); }));
    EXPECT_EQ(LogLines(messages), QStringList { QStringLiteral("非Tavio书本格式。") });
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(LogLines(log), QStringList { book });

    // Still there with its book: a second good book is taken as before.
    const QString other = Book("other.pfq");
    // SendCopyDataTo with a path hands a book over the same way a second reader does, and the
    // first accepts it.
    EXPECT_EQ(SendCopyDataTo(kProgramReader, 0, other), HandOffResult::Sent);
    ASSERT_TRUE(WaitFor([&] { return LogLines(log).size() == 2; }));
    EXPECT_EQ(SendCloseMessage(kProgramReader), HandOffResult::Sent);
    ASSERT_TRUE(first.waitForFinished(kStartMs));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(ReaderProcessTest, aSecondStartHandsAGbkNamedBookToTheRunningReaderUnlessItsTextNamesATwin)
{
    const QString book = Book("good.pfq");
    // 旧书 in GBK, as an archive of Chinese Windows unpacks it.
    const QByteArray gbk = NativePath(folder) + "/\xBE\xC9\xCA\xE9.pfq";
    ASSERT_TRUE(CopyNativeFileOver(Book("other.pfq"), PathFromNative(gbk)));
    const QString log = folder + QStringLiteral("/opened-gbk.log");
    StartReader(first, QStringLiteral(TAVIO_READER_EXE), { book }, log);
    ASSERT_TRUE(WaitFor([&] { return LogLines(log) == QStringList { book }; }));
    ASSERT_TRUE(WaitFor([] { return !FindProgramWindow(kProgramReader).isEmpty(); }));
    const auto startSecond = [&](const QString& messages) {
        second.setProcessEnvironment(ReaderEnvironment(log, messages));
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // StartWithArgumentBytes passes the GBK name as raw bytes, since a QString argument could
        // not carry it unchanged.
        StartWithArgumentBytes(second, QStringLiteral(TAVIO_READER_EXE), { gbk });
        return second.waitForFinished(kStartMs);
    };

    ASSERT_TRUE(startSecond(QString()));
    EXPECT_EQ(second.exitCode(), 0) << "handed over";
    // The log is counted in raw bytes because its last line is the GBK path, which LogLines would
    // not decode.
    ASSERT_TRUE(WaitFor([&] { return ReadTestFile(log).count('\n') == 2; }));
    EXPECT_TRUE(ReadTestFile(log).endsWith(QByteArray(gbk + '\n'))) << "the GBK-named book itself was opened";

    // A book 旧书 in UTF-8 beside it: the text of the hand-off would name that one instead.
    ASSERT_TRUE(QFile::copy(book, folder + QStringLiteral("/旧书.pfq")));
    const QString messages = folder + QStringLiteral("/twin.messages");
    ASSERT_TRUE(startSecond(messages));
    // With a UTF-8 file whose name matches the decoded text beside it, the second reader refuses
    // the hand-off with exit code 1 and the message; the running reader's log stays at two lines.
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(LogLines(messages).join(u'\n').contains(QStringLiteral("文件的名称不能交给正在运行的Tavio")));
    EXPECT_EQ(ReadTestFile(log).count('\n'), 2) << "the running reader keeps its book";
    EXPECT_EQ(first.state(), QProcess::Running);

    EXPECT_EQ(SendCloseMessage(kProgramReader), HandOffResult::Sent);
    ASSERT_TRUE(first.waitForFinished(kStartMs));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(ReaderProcessTest, textFileGoesToTheMakerWithNoShowAppAndNoWindow)
{
    // A private application folder: the reader and a maker that records its arguments.
    const QString app = MakeTestFolder(QStringLiteral("app-maker"));
    // The reader is copied into a private folder so the Bindra it runs is the recording script
    // written beside it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVIO_READER_EXE), app + QStringLiteral("/Tavio")));
    const QString record = app + QStringLiteral("/maker-args.txt");
    // The script writes each argument on its own line to a temporary file and then renames it, so
    // the test never reads a half-written record once the file exists.
    WriteTestFile(app + QStringLiteral("/Bindra"),
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + QFile::encodeName(record)
            + ".tmp\"\nmv \"" + QFile::encodeName(record) + ".tmp\" \"" + QFile::encodeName(record) + "\"\n");
    QFile::setPermissions(
        app + QStringLiteral("/Bindra"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString text = folder + QStringLiteral("/material.txt");
    WriteTestFile(text, "hello");
    const QString log = folder + QStringLiteral("/opened-maker.log");

    StartReader(first, app + QStringLiteral("/Tavio"), { text }, log);
    // Given a text file, the reader exits with 0 by itself after starting the maker.
    ASSERT_TRUE(first.waitForFinished(kStartMs));
    EXPECT_EQ(first.exitCode(), 0);
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(record); }));
    EXPECT_EQ(QString::fromUtf8(ReadTestFile(record)).split(u'\n', Qt::SkipEmptyParts),
        (QStringList { text, QStringLiteral("noshowapp") }));
    // The open log is never created, because the reader opened no book.
    EXPECT_FALSE(QFileInfo::exists(log)); // no book was opened
}

TEST_F(ReaderProcessTest, bossKeyWithoutATrayHostClosesInsteadOfHiding)
{
    const QString book = Book("boss.pfq");
    // The settings file is written by hand: BossKey on, QueryClose off so the close asks nothing,
    // PromptCheckSpeech off.
    WriteTestFile(GetSettingsFileName(), "[inTavio]\r\nBossKey=1\r\nQueryClose=0\r\nPromptCheckSpeech=0\r\n");
    const QString log = folder + QStringLiteral("/opened-boss.log");
    StartReader(first, QStringLiteral(TAVIO_READER_EXE), { book }, log);
    ASSERT_TRUE(WaitFor([&] { return LogLines(log).size() == 1; }));
    ASSERT_TRUE(WaitFor([] { return !FindProgramWindow(kProgramReader).isEmpty(); }));
    // No tray host runs offscreen, so the close request must end the process with code 0 instead
    // of leaving it hidden.
    EXPECT_EQ(SendCloseMessage(kProgramReader), HandOffResult::Sent);
    ASSERT_TRUE(first.waitForFinished(kStartMs));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(ReaderProcessTest, exeBookOpensItsOwnCopyAndKeepsItsPlaceInEBookDat)
{
    const QString book = Book("inner.pfq");
    const QString exe = MakeTestFolder(QStringLiteral("exebook")) + QStringLiteral("/MyBook");
    ExeBookTrailer trailer;
    trailer.Tag = kExeBookTag;
    trailer.ShowStart = 0;
    // The EXE book wraps inner.pfq together with the reader program, with ShowStart set to 0.
    ASSERT_TRUE(WriteExeBook(trailer, book, exe, true, QStringLiteral(TAVIO_READER_EXE), nullptr));
    const QString log = folder + QStringLiteral("/opened-exe.log");

    StartReader(first, exe, {}, log);
    ASSERT_TRUE(WaitFor([&] { return LogLines(log).size() == 1; }));
    // The path logged is the reader's extracted copy, not the source book, and it lies under
    // ExtractFoldersParent.
    const QString extracted = LogLines(log).first();
    EXPECT_NE(extracted, book);
    EXPECT_TRUE(extracted.startsWith(ExtractFoldersParent())) << extracted.toStdString();
    EXPECT_TRUE(QFileInfo::exists(extracted));
    ASSERT_TRUE(WaitFor([] { return !FindProgramWindow(kProgramReader).isEmpty(); }));

    EXPECT_EQ(SendCloseMessage(kProgramReader), HandOffResult::Sent);
    ASSERT_TRUE(first.waitForFinished(kStartMs));
    EXPECT_EQ(first.exitCode(), 0);
    // The reader removes both the extracted copy and its folder before it exits.
    EXPECT_FALSE(QFileInfo::exists(extracted)); // the temporary copy goes with the reader
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(extracted).path()));

    // The read info sits in the section named by this GUID: title, a last-read page other than
    // kNeverReadPage, and a parseable last-read time together show the place was kept.
    IniFile ini;
    ASSERT_TRUE(ini.load(EBookReadInfoFile()));
    const AnsiString guid = "0A1B2C3D-0000-1111-2222-333344445555";
    EXPECT_EQ(ini.readString(guid, "title"), Gbk("测试书"));
    EXPECT_NE(ini.readInteger(guid, "LastReadPageNumber", kNeverReadPage), kNeverReadPage);
    EXPECT_TRUE(ParseIniDateTime(ini.readString(guid, "LastRead")).isValid());

    // Its application folder is the EXE's, where no bookmark style was ever made: the shared
    // settings take no path there.
    const QByteArray settings = ReadTestFile(GetSettingsFileName());
    EXPECT_TRUE(settings.contains("[inTavio]"));
    EXPECT_FALSE(settings.contains(QFile::encodeName(QFileInfo(exe).absolutePath())))
        << settings.toStdString();
}

TEST_F(ReaderProcessTest, exeBookStartedWhileAReaderClosesTakesTheReadersNameOnceTheOldOneIsGone)
{
    // The running reader's book takes a while to compact at close: the EXE book comes up meanwhile.
    const QString big = Book("big.pfq");
    // 24 MiB of bytes that vary with their index, added as one extra page, so the book takes a
    // while to compact when the reader closes.
    QByteArray noise(24 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype k = 0; k < noise.size(); ++k)
        noise[k] = char((k * 2654435761u) >> 24);
    AddPages(big, { PageSpec(2, 2, false, "", "", 1, noise) });
    const QString log = folder + QStringLiteral("/opened-takeover.log");
    StartReader(first, QStringLiteral(TAVIO_READER_EXE), { big }, log);
    ASSERT_TRUE(WaitFor([&] { return LogLines(log).size() == 1; }));
    ASSERT_TRUE(WaitFor([] { return !FindProgramWindow(kProgramReader).isEmpty(); }));

    const auto exeBook = [&](const char* name) {
        const QString exe
            = MakeTestFolder(QString::fromLatin1(name)) + QStringLiteral("/") + QString::fromLatin1(name);
        ExeBookTrailer trailer;
        trailer.Tag = kExeBookTag;
        trailer.ShowStart = 0;
        const QString inner = Book((std::string(name) + ".pfq").c_str());
        EXPECT_TRUE(WriteExeBook(trailer, inner, exe, true, QStringLiteral(TAVIO_READER_EXE), nullptr));
        return exe;
    };
    // Starting an EXE book asks the running reader to close; that reader exits with 0, and the EXE
    // book's open lands in the same log as the second line.
    StartReader(second, exeBook("FirstExeBook"), {}, log);
    ASSERT_TRUE(first.waitForFinished(kStartMs)) << "the running reader was asked to close";
    EXPECT_EQ(first.exitCode(), 0);
    ASSERT_TRUE(WaitFor([&] { return LogLines(log).size() == 2; }));

    // The EXE book's reader answers under the reader's name: a second EXE book closes it, and
    // the last one can be closed in turn.
    ASSERT_TRUE(WaitFor([] { return !FindProgramWindow(kProgramReader).isEmpty(); }))
        << "no program can find the EXE book's reader";
    // third is local, so TearDown does not cover it; the end of the test kills it if it is still
    // running.
    QProcess third;
    StartReader(third, exeBook("SecondExeBook"), {}, log);
    ASSERT_TRUE(second.waitForFinished(kStartMs)) << "the second EXE book closed the first";
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(WaitFor([&] { return LogLines(log).size() == 3; }));
    ASSERT_TRUE(WaitFor([] { return !FindProgramWindow(kProgramReader).isEmpty(); }));
    EXPECT_EQ(SendCloseMessage(kProgramReader), HandOffResult::Sent);
    EXPECT_TRUE(third.waitForFinished(kStartMs));
    EXPECT_EQ(third.exitCode(), 0);
    if (third.state() != QProcess::NotRunning) {
        third.kill();
        third.waitForFinished(10000);
    }
}

TEST_F(ReaderProcessTest, hostileBooksGiveTheirMessageAndTheReaderNeverAborts)
{
    // A book the reader cannot read ends the reader (exit code 1) with the message; one whose
    // damage lies in a page opens, says so when it shows that page, and runs until it is closed.
    enum Road { EndsWithMessage, KeepsRunning };
    const QString notABook = QStringLiteral("非Tavio书本格式。");
    // Each case pairs a hostile book with how the reader must end and the exact messages it must
    // log.
    const struct
    {
        HostileBook kind;
        Road road;
        QStringList messages;
    } cases[] = {
        { HostileBook::DamagedPage, KeepsRunning, {} }, // the damaged page is not the first
        { HostileBook::DamagedFirstPage, EndsWithMessage, { notABook } },
        { HostileBook::MissingPagesTable, EndsWithMessage, { notABook } },
        { HostileBook::MissingCommentsTable, KeepsRunning, {} }, // pages without annotations
        { HostileBook::MissingPageNumberColumn, EndsWithMessage, { notABook } },
        { HostileBook::PagesView, EndsWithMessage, { notABook } },
        { HostileBook::Trigger, EndsWithMessage, { notABook } },
        { HostileBook::EndlessRecursiveView, EndsWithMessage, { notABook } },
        { HostileBook::VirtualTable, EndsWithMessage, { notABook } },
        { HostileBook::OneByteFile, EndsWithMessage, { notABook } },
    };
    for (const auto& c : cases) {
        const QString book = MakeHostileBook(folder, c.kind);
        SCOPED_TRACE(book.toStdString());
        const QString openLog = book + QStringLiteral(".opened");
        const QString messageLog = book + QStringLiteral(".messages");
        QProcess reader;
        StartReader(reader, QStringLiteral(TAVIO_READER_EXE), { book }, openLog, messageLog);
        // Only readers that keep running need a close request; readers on the other road end by
        // themselves.
        if (c.road == KeepsRunning) {
            ASSERT_TRUE(WaitFor([&] { return LogLines(openLog) == QStringList { book }; }));
            ASSERT_TRUE(WaitFor([] { return !FindProgramWindow(kProgramReader).isEmpty(); }));
            EXPECT_EQ(reader.state(), QProcess::Running);
            EXPECT_EQ(SendCloseMessage(kProgramReader), HandOffResult::Sent);
        }
        ASSERT_TRUE(reader.waitForFinished(kStartMs));
        // A normal exit in every case means no crash; the exit code separates the two roads.
        EXPECT_EQ(reader.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(reader.exitCode(), c.road == KeepsRunning ? 0 : 1);
        EXPECT_EQ(LogLines(messageLog), c.messages);
        if (c.road == EndsWithMessage) {
            // A reader that ends with the message never logs a book as opened.
            EXPECT_TRUE(LogLines(openLog).isEmpty());
        }
    }
}

TEST_F(ReaderProcessTest, forgedExeBookIsRefusedWithoutInflatingIt)
{
    const QString exeFolder = MakeTestFolder(QStringLiteral("forged"));
    const QString exe = MakeForgedExeBook(exeFolder, QStringLiteral(TAVIO_READER_EXE));
    const QString messageLog = folder + QStringLiteral("/forged.messages");
    StartReader(first, exe, {}, {}, messageLog);
    ASSERT_TRUE(first.waitForFinished(kStartMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    // The forged book is refused with this single message and the process exits normally.
    EXPECT_EQ(LogLines(messageLog), QStringList { QStringLiteral("Open error,quit.") });
    // Nothing of the claimed 64 MiB was written anywhere under the extraction folders.
    qint64 written = 0;
    // File sizes are summed directly under the extraction parent and one folder level down; deeper
    // levels are not counted.
    for (const QFileInfo& entry :
        QDir(ExtractFoldersParent())
            .entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.isDir()) {
            for (const QFileInfo& file : QDir(entry.filePath()).entryInfoList(QDir::Files | QDir::Hidden))
                written += file.size();
        } else {
            written += entry.size();
        }
    }
    EXPECT_EQ(written, 0);
}

namespace {

// The ways a running reader ends.
enum class EndRoad {
    CloseFrame, // another program asks it to close
    Terminate, // SIGTERM, as the desktop session sends at log-out
    PaintHook, // TAVIO_READER_PAINT_LOG: it quits after its first paint
    HandOffThenCloseFrame, // another book handed over first, then the close frame
};

// What a sanitizer prints when it finds a fault.
bool HasSanitizerReport(const QByteArray& output)
{
    // Matches common sanitizer report texts and segmentation fault reports in the merged output.
    return output.contains("runtime error:") || output.contains("AddressSanitizer")
        || output.contains("LeakSanitizer") || output.contains("SEGV");
}

} // namespace

TEST_F(ReaderProcessTest, readerEndsByEveryRoadWhileItsWebHostTricklesTheWebsiteList)
{
    // The host sends the headers at once and then 10 bytes a second: the list is being fetched
    // whenever the reader ends.
    HttpFixtureServer host;
    ASSERT_TRUE(host.listening());
    const QString list = QString::fromLatin1(kWebsiteListPath);
    // The website list's route on the local host is set to trickle, so the fetch is still running
    // whenever the reader is ended.
    host.setRoute(list, HttpFixtureServer::Trickle(100000, 10));
    const struct
    {
        const char* name;
        EndRoad road;
    } cases[] = {
        { "close-frame", EndRoad::CloseFrame },
        { "sigterm", EndRoad::Terminate },
        { "paint-hook", EndRoad::PaintHook },
        { "hand-off", EndRoad::HandOffThenCloseFrame },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are cleared so count(list) sees only this case's fetch.
        host.clearRequests();
        const QString book = Book((std::string("trickle-") + c.name + ".pfq").c_str());
        const QString log = folder + QStringLiteral("/trickle-%1.log").arg(QLatin1String(c.name));
        const QString paintLog = folder + QStringLiteral("/trickle-%1.paint").arg(QLatin1String(c.name));
        QProcessEnvironment env = ReaderEnvironment(log);
        env.insert(QStringLiteral("TAVIO_WEB_HOST"), host.baseAddress());
        if (c.road == EndRoad::PaintHook)
            env.insert(QStringLiteral("TAVIO_READER_PAINT_LOG"), paintLog);
        first.setProcessEnvironment(env);
        // Merged channels put any sanitizer report, written to stderr, into readAll.
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(QStringLiteral(TAVIO_READER_EXE), { book });
        ASSERT_TRUE(first.waitForStarted(kStartMs));

        // The paint-hook reader quits after its first paint by itself, so the test waits for
        // neither the fetch nor the window.
        if (c.road != EndRoad::PaintHook) {
            ASSERT_TRUE(RunEventsUntil(
                [&] { return host.count(list) > 0 && !FindProgramWindow(kProgramReader).isEmpty(); },
                kStartMs));
            // A piece of the list is on its way in.
            const int piecesBefore = host.delayedPiecesSent();
            ASSERT_TRUE(RunEventsUntil([&] { return host.delayedPiecesSent() > piecesBefore; }, kStartMs));
            ASSERT_EQ(first.state(), QProcess::Running);
        }
        switch (c.road) {
        case EndRoad::CloseFrame:
            EXPECT_EQ(SendCloseMessage(kProgramReader), HandOffResult::Sent);
            break;
        case EndRoad::Terminate:
            first.terminate();
            break;
        case EndRoad::PaintHook:
            break;
        case EndRoad::HandOffThenCloseFrame: {
            const QString other = Book((std::string("trickle-other-") + c.name + ".pfq").c_str());
            second.setProcessEnvironment(env);
            second.setProcessChannelMode(QProcess::MergedChannels);
            second.start(QStringLiteral(TAVIO_READER_EXE), { other });
            ASSERT_TRUE(RunEventsUntil([&] { return LogLines(log).size() == 2; }, kStartMs))
                << second.readAll().toStdString();
            EXPECT_EQ(LogLines(log), (QStringList { book, other }));
            EXPECT_EQ(SendCloseMessage(kProgramReader), HandOffResult::Sent);
            break;
        }
        }
        // RunEventsUntil keeps this process's event loop running so the fixture goes on serving
        // while the reader ends.
        ASSERT_TRUE(RunEventsUntil([&] { return first.state() == QProcess::NotRunning; }, kStartMs));
        const QByteArray output = first.readAll();
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(first.exitCode(), 0) << output.toStdString();
        EXPECT_FALSE(HasSanitizerReport(output)) << output.toStdString();
        if (c.road == EndRoad::PaintHook) {
            EXPECT_EQ(LogLines(paintLog), QStringList { QStringLiteral("painted") });
        }
        // In the hand-off case the second reader must also end with code 0.
        if (c.road == EndRoad::HandOffThenCloseFrame) {
            ASSERT_TRUE(RunEventsUntil([&] { return second.state() == QProcess::NotRunning; }, kStartMs));
            EXPECT_EQ(second.exitCode(), 0);
        }
    }
}

TEST_F(ReaderProcessTest, sigtermRightAfterABookSwitchClosesTheReaderByItsCloseAndLeavesTheBooksWhole)
{
    // The second book is of an older schema: the switch brings its page table up to date, a
    // rebuild whose journal stands beside the book while it runs.
    const auto oldBook = [&](const char* name) {
        OldSchema old;
        old.singleCoordinates = false;
        const QString path = MakeBook(folder, QString::fromLatin1(name), old);
        std::vector<PageSpec> pages { PageSpec(0, -1, false, "", "", 2, EncodeTextPage(Gbk("封面"), true)) };
        const AnsiString text = Gbk("山居秋暝，空山新雨后，天气晚来秋。").repeated(800);
        for (int k = 1; k <= 20; ++k)
            pages.push_back(PageSpec(2, k, false, "", "", 2, EncodeTextPage(text, true)));
        AddPages(path, pages);
        return path;
    };
    const struct
    {
        const char* name;
        bool afterTheSecondShows; // else as soon as the second reader has handed its book over
    } cases[] = { { "as-the-hand-off-arrives", false }, { "once-the-second-book-shows", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString book1 = Book((std::string("switch-from-") + c.name + ".pfq").c_str());
        const QString book2 = oldBook((std::string("switch-to-") + c.name + ".pfq").c_str());
        // The groups the reader saves at its close, gone from the file until it does.
        {
            IniFile ini;
            ASSERT_TRUE(ini.load(GetSettingsFileName()));
            ini.eraseSection("inMorzel");
            ASSERT_TRUE(ini.save());
        }
        const QString log = folder + QStringLiteral("/switch-%1.log").arg(QLatin1String(c.name));
        StartReader(first, QStringLiteral(TAVIO_READER_EXE), { book1 }, log);
        ASSERT_TRUE(WaitFor([&] { return LogLines(log) == QStringList { book1 }; }));
        ASSERT_TRUE(WaitFor([] { return !FindProgramWindow(kProgramReader).isEmpty(); }));

        StartReader(second, QStringLiteral(TAVIO_READER_EXE), { book2 }, log);
        ASSERT_TRUE(second.waitForFinished(kStartMs));
        EXPECT_EQ(second.exitCode(), 0) << "handed over";
        // In the first case the signal comes as soon as the second reader has handed over; in the
        // second, only after book2 has been logged as opened.
        if (c.afterTheSecondShows) {
            ASSERT_TRUE(WaitFor([&] { return LogLines(log).size() == 2; }));
        }
        // SIGTERM must be handled as a close: the process exits normally with code 0, not killed
        // by the signal.
        first.terminate();
        ASSERT_TRUE(first.waitForFinished(kStartMs));
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << "ended by its close, not by the signal";
        EXPECT_EQ(first.exitCode(), 0);

        // Both books are logged in both cases, so the switch finished before the close ran.
        EXPECT_EQ(LogLines(log), (QStringList { book1, book2 })) << "the switch was done first";
        for (const QString& book : { book1, book2 }) {
            SCOPED_TRACE(book.toStdString());
            // No journal left beside either book means no rebuild was left unfinished.
            EXPECT_FALSE(QFileInfo::exists(book + QStringLiteral("-journal")));
            // As the shelf reads it: opened read-only.
            TDBReco reco;
            reco.Path = book;
            EXPECT_TRUE(ReadBookInfo(reco));
            EXPECT_TRUE(reco.LastReadTime.isValid()) << "the place left is saved";
        }
        IniFile settings;
        ASSERT_TRUE(settings.load(GetSettingsFileName()));
        EXPECT_TRUE(settings.sections().contains("inMorzel")) << "the settings were saved";
    }
}
