// The real program: one instance, the hand-off of a second start, and the reports of readers.

#include "bookfixtures.h"
#include "handoff.h"
#include "httpfixture.h"
#include "inifile.h"
#include "pembrydesk.h"
#include "programtable.h"
#include "readerfixtures.h"
#include "settings.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Uses the test's own environment, with only the Qt platform forced to offscreen so neither
// started shell needs a display.
QProcessEnvironment ShellEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Polls the predicate every 50 ms without running an event loop. It returns true as soon as the
// predicate holds and false once more than timeoutMs has passed. A predicate that is already true
// costs no sleep; 60000 ms allows about 1200 polls.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

// One shell runs, a second start with a book must exit 0 and leave it running, and then the test
// acts as a reader. Code 1 with a book is sent before code 2 quits the shell, so the book must be
// in the saved recent list before the shell ends.
TEST(PembryProcess, SecondStartHandsOff_readerReportGoesFirst_codeTwoQuits)
{
    SetAppFolder(MakeTestFolder(QStringLiteral("fixtures-app")));
    const QString books = MakeTestFolder(QStringLiteral("books"));
    const QString book = MakeBook(books, QStringLiteral("报告.pfq"));
    AddPages(book, FrontBodyBackPages(2));
    const QString other = MakeBook(books, QStringLiteral("第二个.pfq"));

    QProcess first;
    first.setProcessEnvironment(ShellEnvironment());
    first.start(QStringLiteral(TAVIO_PEMBRY), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The shell's stderr is printed only when its hand-off window never appears.
    ASSERT_TRUE(WaitUntil([] { return !FindProgramWindow(kProgramShell).isEmpty(); }, 60000))
        << first.readAllStandardError().toStdString();

    // A second start with a book hands it over and ends; the running shell only shows itself.
    QProcess second;
    second.setProcessEnvironment(ShellEnvironment());
    second.start(QStringLiteral(TAVIO_PEMBRY), { other });
    // The second process is waited on before the first one's state is checked. This shows the
    // second start ended on its own and did not end the first.
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // Sent reports delivery to the window only; the saved recent list checked below is what proves
    // the book was handled.
    EXPECT_EQ(SendCopyDataTo(kProgramShell, 1, book), HandOffResult::Sent);
    EXPECT_EQ(SendCopyDataTo(kProgramShell, 2, AnsiString()), HandOffResult::Sent);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    // Once the first shell ends, no hand-off window may remain for a later start to send to.
    EXPECT_TRUE(FindProgramWindow(kProgramShell).isEmpty());

    // Reset to defaults before loading, so the checked entries can come only from the file the
    // ended shell left.
    SetDefaultSettings();
    ASSERT_TRUE(LoadSettings(kGroupCommon));
    // Being first shows the code 1 report was recorded before code 2 ended the program.
    EXPECT_EQ(FromAnsi(TavioSet.Recentfile[0]), book);
    // The second start's book was not opened, so it was not recorded either.
    for (const AnsiString& entry : TavioSet.Recentfile)
        EXPECT_NE(FromAnsi(entry), other);
}

namespace {

// A single timeout for every wait in the desk tests: window changes, program end and search
// progress.
constexpr int kEndMs = 60000;

// The settings a person's Pembry starts with: the bookshelf page (the web page would start a
// browser engine), no update check, and the recent list given.
void WriteStartSettings(const QStringList& recent)
{
    // Starts from defaults so nothing left in TavioSet by an earlier road or test reaches the
    // saved file.
    SetDefaultSettings();
    TavioSet.StartGOBBs = false;
    TavioSet.autoCheckUpdate = false;
    // Every one of the kRecentFileCount slots is written, and slots past recent.size() are left
    // empty. A longer list from the previous road therefore cannot survive in the later slots.
    for (int i = 0; i < kRecentFileCount; ++i)
        TavioSet.Recentfile[size_t(i)] = i < recent.size() ? ToAnsi(recent[i]) : AnsiString();
    // kGroupAll writes every settings group, while the reads below load only kGroupCommon.
    SaveSettings(kGroupAll);
}

// Reads the list as the file holds it: defaults first, then the common group, then trailing empty
// slots trimmed. Empty slots between entries stay, so a gap would show in comparisons. If the load
// fails, the default list comes back.
QStringList StoredRecentList()
{
    SetDefaultSettings();
    LoadSettings(kGroupCommon);
    QStringList list;
    for (const AnsiString& entry : TavioSet.Recentfile)
        list << FromAnsi(entry);
    while (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list;
}

// Writes one key of the OnlineBooks section straight to the settings file, not through TavioSet.
// An ASSERT failure here returns from this helper only, while the calling test goes on with the
// failure recorded.
void WriteOnlineSetting(const char* key, const QString& value)
{
    IniFile ini(GetSettingsFileName());
    ini.writeString("OnlineBooks", key, ToAnsi(value));
    ASSERT_TRUE(ini.save());
}

} // namespace

// The same desk is started once per road from the file list {a, gone, b}. The test then adds c to
// the file as a reader would and quits by that road. Afterwards the file must still read {c, a,
// gone, b}: the shell must neither write back its own list nor drop the missing file.
TEST(PembryDesk, QuittingByAnyRoadKeepsTheRecentListAsTheFileHoldsIt)
{
    PembryDesk desk(QStringLiteral("quit"));
    ASSERT_TRUE(desk.ready()) << desk.why().toStdString();
    const QString books = MakeTestFolder(QStringLiteral("recent-books"));
    const QString a = MakeBook(books, QStringLiteral("甲.pfq"));
    const QString b = MakeBook(books, QStringLiteral("乙.pfq"));
    const QString c = MakeBook(books, QStringLiteral("丙.pfq"));
    // Gone from the disk: only a read of the list may drop it.
    const QString gone = books + QStringLiteral("/已删除.pfq");

    // Pairs a trace label with a quit action. The action returns false when one of its steps could
    // not be carried out, which fails the ASSERT before any wait for the end.
    struct Road
    {
        const char* name;
        std::function<bool(PembryDesk&)> quit;
    };
    const Road roads[] = {
        { "退出 in the window (Ctrl+Q)",
            [](PembryDesk& d) {
                return d.pressKeys(QStringLiteral("Pembry"), { QStringLiteral("ctrl+q") });
            } },
        { "退出 in the tray's menu, the window hidden",
            [](PembryDesk& d) {
                // The wait between the two clicks makes sure the window is hidden before the menu
                // item is clicked, so this road quits from the tray with no window shown.
                return d.clickTrayIcon()
                    && RunEventsUntil(
                        [&] { return d.shownWindow(QStringLiteral("Pembry")).isEmpty(); }, kEndMs)
                    && d.clickTrayMenuItem(QStringLiteral("退出"));
            } },
        { "a close message, the window hidden",
            [](PembryDesk& d) {
                // Code 2 arrives as a message while only the tray icon is up, testing the hand-off
                // quit without a visible window.
                return d.clickTrayIcon()
                    && RunEventsUntil(
                        [&] { return d.shownWindow(QStringLiteral("Pembry")).isEmpty(); }, kEndMs)
                    && SendCopyDataTo(kProgramShell, 2, AnsiString()) == HandOffResult::Sent;
            } },
        { "the session's end (SIGTERM), the window shown",
            [](PembryDesk& d) {
                // terminate() returns at once, so this action always reports success; waitForEnd()
                // then requires a normal exit with code 0 after SIGTERM.
                d.terminate();
                return true;
            } },
        { "the session's end (SIGTERM), the window hidden",
            [](PembryDesk& d) {
                if (!d.clickTrayIcon()
                    || !RunEventsUntil(
                        [&] { return d.shownWindow(QStringLiteral("Pembry")).isEmpty(); }, kEndMs))
                    return false;
                d.terminate();
                return true;
            } },
    };
    // The tray icon's picture is checked only on the first start; later roads reuse the same
    // program copy.
    bool iconSeen = false;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // The file is rewritten before each road, so every road starts from the same list whatever
        // the previous one left.
        WriteStartSettings({ a, gone, b });
        ASSERT_TRUE(desk.start()) << desk.output().toStdString();
        if (!iconSeen) {
            EXPECT_TRUE(desk.trayIconHasPicture()) << "the tray shows the program's icon";
            iconSeen = true;
        }
        // A reader that found no shell to tell puts its book first in the file itself.
        LoadSettings(kGroupCommon);
        // The common group is loaded first so AddRecentFile works on the file's list {a, gone, b}.
        // The ASSERT below then shows that c went in front and was saved, because StoredRecentList
        // rereads the file.
        AddRecentFile(c);
        const QStringList expected { c, a, gone, b };
        ASSERT_EQ(StoredRecentList(), expected);

        // A failed step here stops the test instead of waiting kEndMs for an end that was never
        // asked for.
        ASSERT_TRUE(road.quit(desk));
        EXPECT_TRUE(desk.waitForEnd(kEndMs)) << "the program ends" << desk.output().toStdString();
        EXPECT_TRUE(FindProgramWindow(kProgramShell).isEmpty());
        // Compared after the program ended: whatever the shell saved on its way out must equal
        // what the file held before.
        EXPECT_EQ(StoredRecentList(), expected);
    }
}

namespace {

// The book service: one book for "abc" on the first result page, a book of two chapters.
struct TinyBookService
{
    // Answers three kinds of path. The search path records the requested page and returns a result
    // pointing to the book's index, on page 1 only unless repeatEveryPage is set. The index lists
    // two relative chapter links. Any other path, a chapter, returns a text block that ends with
    // its own request path.
    TinyBookService()
    {
        // Every body is GBK-encoded text under a GBK content type, so the shell must decode that
        // charset.
        server.setDefaultContentType("text/html; charset=gbk");
        // The base address is captured once, so the result's book link is absolute and points back
        // at this server.
        const QByteArray base = server.baseAddress().toLatin1();
        server.setHandler([this, base](const HttpFixtureServer::Request& r) {
            HttpFixtureServer::Route page;
            if (r.path == u"/s.php") {
                // The requested cp value is recorded in arrival order, letting tests count result
                // pages and check their sequence.
                pages << HttpFixtureServer::formField(r, "cp").toInt();
                page.body = Gbk("<html>");
                // With the default false, only page 1 holds the book, so later pages come back
                // empty.
                if (repeatEveryPage || pages.last() == 1)
                    page.body += Gbk("<img width=\"63\" height=\"88\" alt=\"山居\"><a href=\"") + base
                        + "/book/index_7.html\">x</a>";
                page.body += "</html>";
            } else if (r.path == u"/book/index_7.html") {
                page.body = Gbk("<html>更多章节<a href=\"chapter_1.html\" target=\"_blank\">第一章</a>\n"
                                "<a href=\"chapter_2.html\" target=\"_blank\">第二章</a></html>");
            } else {
                // Appending the path makes each chapter's text unique; chapter_2.html resolves
                // against /book/index_7.html, so its text contains "chapter_2".
                page.body = "<div id=\"contTxt1\">" + Gbk("空山新雨后") + r.path.toLatin1() + "</div>";
            }
            return page;
        });
    }
    HttpFixtureServer server;
    // Appended on the server's handler call; the tests only read it inside RunEventsUntil
    // predicates and after the waits.
    QList<int> pages; // the result pages asked for, in order
    // When true, every result page repeats the same book, for the page-limit test.
    bool repeatEveryPage = false;
};

} // namespace

// The service address is written to the file only after Pembry is running. The download that
// follows must reach that address, so the setting has to be read after startup.
TEST(PembryDesk, ABookServiceSetWhilePembryRunsServesTheDownloadThatFollows)
{
    PembryDesk desk(QStringLiteral("download"));
    ASSERT_TRUE(desk.ready()) << desk.why().toStdString();
    TinyBookService service;
    WriteStartSettings({}); // no book service when Pembry starts
    ASSERT_TRUE(desk.start()) << desk.output().toStdString();

    // Written directly to the file while the shell runs; the shell's own settings in memory are
    // not touched.
    WriteOnlineSetting("BookServiceBase", service.server.baseAddress());
    ASSERT_TRUE(desk.pressKeys(QStringLiteral("Pembry"), { QStringLiteral("ctrl+f") }));
    ASSERT_TRUE(RunEventsUntil([&] { return !desk.shownWindow(QStringLiteral("搜书")).isEmpty(); }, kEndMs));
    ASSERT_TRUE(desk.typeText(QStringLiteral("搜书"), QStringLiteral("abc")));
    ASSERT_TRUE(desk.pressKeys(QStringLiteral("搜书"), { QStringLiteral("Return") }));
    // At least two result pages must be requested before the result list is clicked; page 2 holds
    // no book under the default handler.
    ASSERT_TRUE(RunEventsUntil([&] { return service.pages.size() >= 2; }, kEndMs)) << "the search ran";
    // The found book: a click in the result list, the first row, then "下载".
    ASSERT_TRUE(desk.clickAt(QStringLiteral("搜书"), 0.3, 0.5));
    ASSERT_TRUE(desk.pressKeys(QStringLiteral("搜书"),
        { QStringLiteral("Down"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space") }));

    // The text file goes into the program copy's own app folder, under txt and named after the
    // found book.
    const QString text = desk.appFolder() + QStringLiteral("/txt/山居.txt");
    // Each chapter body ends with its path, so "chapter_2" in the file shows the second, last
    // chapter was fetched and saved.
    ASSERT_TRUE(RunEventsUntil([&] { return ReadTestFile(text).contains(Gbk("chapter_2")); }, kEndMs))
        << "the download reached the service set after the start";
    // Exactly one fetch of the index shows the download did not ask for the chapter list twice.
    EXPECT_EQ(service.server.count(QStringLiteral("/book/index_7.html")), 1);
    EXPECT_TRUE(ReadTestFile(text).contains(Gbk("空山新雨后")));
    // Code 2 ends the shell, and waitForEnd() requires a clean exit with code 0.
    EXPECT_EQ(SendCopyDataTo(kProgramShell, 2, AnsiString()), HandOffResult::Sent);
    EXPECT_TRUE(desk.waitForEnd(kEndMs));
}

// Every result page repeats the same book. A search that stopped at the first repeat would end
// after page 2, but with MaxResultPages 4 it must ask for pages 1 to 4 and no more.
TEST(PembryDesk, ASearchWhosePagesRepeatGoesOnToThePageLimit)
{
    PembryDesk desk(QStringLiteral("search"));
    ASSERT_TRUE(desk.ready()) << desk.why().toStdString();
    TinyBookService service;
    service.repeatEveryPage = true;
    WriteStartSettings({});
    WriteOnlineSetting("BookServiceBase", service.server.baseAddress());
    // Here the limit and the address are both set before the start, unlike the download test.
    WriteOnlineSetting("MaxResultPages", QStringLiteral("4"));
    ASSERT_TRUE(desk.start()) << desk.output().toStdString();

    ASSERT_TRUE(desk.pressKeys(QStringLiteral("Pembry"), { QStringLiteral("ctrl+f") }));
    ASSERT_TRUE(RunEventsUntil([&] { return !desk.shownWindow(QStringLiteral("搜书")).isEmpty(); }, kEndMs));
    ASSERT_TRUE(desk.typeText(QStringLiteral("搜书"), QStringLiteral("abc")));
    ASSERT_TRUE(desk.pressKeys(QStringLiteral("搜书"), { QStringLiteral("Return") }));
    // The failure message prints how many pages were asked for by the time the wait gave up.
    ASSERT_TRUE(RunEventsUntil([&] { return service.pages.size() >= 4; }, kEndMs)) << service.pages.size();
    // Closing the dialog ends any search still running; the limit was reached before.
    ASSERT_TRUE(desk.pressKeys(QStringLiteral("搜书"), { QStringLiteral("Escape") }));
    ASSERT_TRUE(RunEventsUntil([&] { return desk.shownWindow(QStringLiteral("搜书")).isEmpty(); }, kEndMs));
    // The exact list, checked after the dialog closed, rules out a repeated page, a page past 4
    // and a fetch after closing.
    EXPECT_EQ(service.pages, (QList<int> { 1, 2, 3, 4 }));
    EXPECT_EQ(SendCopyDataTo(kProgramShell, 2, AnsiString()), HandOffResult::Sent);
    EXPECT_TRUE(desk.waitForEnd(kEndMs));
}
