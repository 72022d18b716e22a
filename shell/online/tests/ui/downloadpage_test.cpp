/*
 * Drives TDownloadPage against an HttpFixtureServer that answers book index pages with two chapter
 * links after the more marker, and every other path with one contTxt1 chapter page. Delays on
 * those answers keep downloads busy long enough to test warnings, quit prompts and stopping.
 * Dialogs are answered in advance through ScopedDialogAnswers, and the tests read the page's
 * trees, labels, actions and written text files. Idle and RunEventsUntil turn the page's
 * asynchronous downloads into waits with a deadline.
 */
#include "downloadpage.h"

#include "clicks.h"
#include "httpfixture.h"
#include "messagebox.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

namespace {

using Request = HttpFixtureServer::Request;
using Response = HttpFixtureServer::Route;

class DownloadPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pages are GBK-encoded bytes, so the content type must name that charset for the page
        // to read them as GBK.
        server.setDefaultContentType("text/html; charset=gbk"); // what the book service sends
        server.setHandler([this](const Request& r) {
            Response page;
            page.delayMs = delayMs;
            // Index pages list two chapters after the marker, so each book has exactly two
            // chapters; any other path is treated as a chapter page.
            if (r.path.startsWith(u"/book/index_")) {
                page.body = Gbk("更多章节<a href=\"chapter_1.html\" target=\"_blank\">第一章</a>"
                                "<a href=\"chapter_2.html\" target=\"_blank\">第二章</a>");
            } else {
                page.body = Gbk("<div id=\"contTxt1\">正文</div>");
                // With chapterDelayMs at -1 chapter pages take delayMs like index pages; otherwise
                // they take their own delay while the index answers at delayMs.
                if (chapterDelayMs >= 0)
                    page.delayMs = chapterDelayMs;
            }
            return page;
        });
        settings.BaseAddress = server.baseAddress();
        settings.TimeoutMs = 5000;
        // The trailing slash makes downloaded texts land at app + "txt/<title>.txt".
        app = MakeTestFolder(QStringLiteral("downloadpage")) + u'/';
        page = std::make_unique<TDownloadPage>(settings, app);
    }

    // Builds a search result on the fixture server, as if picked from a search, with a fixed
    // keyword and the given title and index id.
    std::unique_ptr<TSearchObj> Chosen(const char* title, const char* id)
    {
        auto book = std::make_unique<TSearchObj>(Gbk("关键词"));
        book->Title = Gbk(title);
        book->Url = server.baseAddress().toLatin1() + "/book/index_" + id + ".html";
        return book;
    }

    // True once the downloader is no longer busy, and false if the wait runs out first.
    bool Idle()
    {
        return RunEventsUntil([&] { return !page->Downloader()->Busy(); });
    }

    HttpFixtureServer server;
    TOnlineBookSettings settings;
    QString app;
    std::unique_ptr<TDownloadPage> page;
    int delayMs = 0;
    int chapterDelayMs = -1; // -1: delayMs
};

} // namespace

// The open-text action stays disabled until the download finishes. After it, both chapters are
// done at 100%, the chapter header counts them, and all four text actions become enabled.
TEST_F(DownloadPage, AdoptedBook_downloadsAndShowsStatesAndEnablesTheTextActions)
{
    EXPECT_FALSE(page->findChild<QAction*>(QStringLiteral("AOpendownloadTxt"))->isEnabled());
    page->AdoptBook(Chosen("三国", "1"), QStringLiteral("三国"));
    ASSERT_EQ(FindNamed<QTreeWidget>(page.get(), "LV_S")->topLevelItemCount(), 1);
    EXPECT_EQ(
        FindNamed<QTreeWidget>(page.get(), "LV_S")->topLevelItem(0)->text(1), QStringLiteral("下载..."));
    EXPECT_FALSE(page->findChild<QAction*>(QStringLiteral("AOpendownloadTxt"))->isEnabled());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(FindNamed<QTreeWidget>(page.get(), "LV_S")->topLevelItem(0)->text(1), QStringLiteral("完成"));
    ASSERT_EQ(FindNamed<QTreeWidget>(page.get(), "LV_D")->topLevelItemCount(), 2);
    EXPECT_EQ(FindNamed<QTreeWidget>(page.get(), "LV_D")->topLevelItem(1)->text(1), QStringLiteral("完成"));
    EXPECT_EQ(FindNamed<QTreeWidget>(page.get(), "LV_D")->topLevelItem(1)->text(4), QStringLiteral("100%"));
    EXPECT_EQ(FindNamed<QTreeWidget>(page.get(), "LV_D")->headerItem()->text(0),
        QStringLiteral("章节标题 [共2章]"));
    for (QAction* a : { page->findChild<QAction*>(QStringLiteral("AOpendownloadbook")),
             page->findChild<QAction*>(QStringLiteral("AMakeDownloadBook")),
             page->findChild<QAction*>(QStringLiteral("AOpendownloadTxt")),
             page->findChild<QAction*>(QStringLiteral("ASaveDownloadtxt")) })
        EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(page->DownloadedTextPath(), app + QStringLiteral("txt/三国.txt"));
    EXPECT_TRUE(QFile::exists(page->DownloadedTextPath()));

    QString opened;
    // The desktop opener is replaced so the test captures the path instead of launching a viewer.
    page->OpenFileWithDesktop = [&](const QString& path) {
        opened = path;
        return true;
    };
    page->findChild<QAction*>(QStringLiteral("AOpendownloadTxt"))->trigger();
    EXPECT_EQ(opened, page->DownloadedTextPath());

    ScopedDialogAnswers answers;
    const QString copy = MakeTestFolder(QStringLiteral("savecopy")) + QStringLiteral("/copy");
    // The preset name has no extension, and the saved copy is expected at that name plus ".txt",
    // byte for byte equal to the downloaded file.
    answers.PresetFileName(copy);
    page->findChild<QAction*>(QStringLiteral("ASaveDownloadtxt"))->trigger();
    EXPECT_EQ(ReadTestFile(copy + QStringLiteral(".txt")), ReadTestFile(page->DownloadedTextPath()));
}

TEST_F(DownloadPage, KnownAddressInOtherCase_selectsTheBookAndAsksBeforeRedownloading)
{
    page->AdoptBook(Chosen("三国", "1"), QStringLiteral("三国"));
    ASSERT_TRUE(Idle());
    // The request count is saved so the test can prove that declining the redownload fetches
    // nothing.
    const qsizetype requests = server.requests().size();
    ScopedDialogAnswers answers;
    answers.PresetButton(kIdNo);
    auto again = Chosen("三国", "1");
    // Only the letter case of the address changes, yet it must still match the stored book, so the
    // address compare ignores case.
    again->Url = again->Url.toUpper();
    page->AdoptBook(std::move(again), QStringLiteral("三国"));
    EXPECT_EQ(page->BookCount(), 1);
    EXPECT_EQ(answers.MessageTexts(), QStringList({ QStringLiteral("[ 三国 ]已经完成， 要重新下载吗？") }));
    EXPECT_EQ(server.requests().size(), requests);
    // Showing the finished book lists its chapters for reading.
    EXPECT_TRUE(FindNamed<QTreeWidget>(page.get(), "LV_C")->isVisibleTo(page.get()));
    ASSERT_EQ(FindNamed<QTreeWidget>(page.get(), "LV_C")->topLevelItemCount(), 2);
}

// A real window is shown because clicks and key presses need visible widgets. Two finished books
// give a list with a row to move down to.
TEST_F(DownloadPage, ClicksAndArrowKeys_showTheBooksAndTheirChapters)
{
    page->resize(900, 560);
    page->show();
    page->AdoptBook(Chosen("三国", "1"), QStringLiteral("三国"));
    ASSERT_TRUE(Idle());
    page->AdoptBook(Chosen("水浒", "2"), QStringLiteral("水浒"));
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(FindNamed<QTreeWidget>(page.get(), "LV_D")->isVisible());

    ASSERT_TRUE(ClickRow(FindNamed<QTreeWidget>(page.get(), "LV_S"), 0));
    EXPECT_EQ(FindNamed<QLabel>(page.get(), "pnl_Chapter")->text(), QStringLiteral("三国"));
    EXPECT_EQ(page->DownloadedTextPath(), app + QStringLiteral("txt/三国.txt"));
    ASSERT_TRUE(FindNamed<QTreeWidget>(page.get(), "LV_C")->isVisible());
    ASSERT_EQ(FindNamed<QTreeWidget>(page.get(), "LV_C")->topLevelItemCount(), 2);
    ASSERT_TRUE(ClickRow(FindNamed<QTreeWidget>(page.get(), "LV_C"), 0));
    EXPECT_EQ(FindNamed<QLabel>(page.get(), "pnl_Chapter")->text(), QStringLiteral("第一章"));
    // The leading line break comes from the extracted chapter text, which starts with one before
    // the paragraph.
    EXPECT_EQ(page->SynEdit1->toPlainText(), QStringLiteral("\n正文"));
    QTest::keyClick(FindNamed<QTreeWidget>(page.get(), "LV_C"), Qt::Key_Down);
    EXPECT_EQ(FindNamed<QLabel>(page.get(), "pnl_Chapter")->text(), QStringLiteral("第二章"));
    ASSERT_TRUE(ClickControl(FindNamed<QPushButton>(page.get(), "SpeedButton2"))); // 上一章
    EXPECT_EQ(FindNamed<QLabel>(page.get(), "pnl_Chapter")->text(), QStringLiteral("第一章"));
    ASSERT_TRUE(ClickControl(FindNamed<QPushButton>(page.get(), "SpeedButton1"))); // 下一章
    EXPECT_EQ(FindNamed<QLabel>(page.get(), "pnl_Chapter")->text(), QStringLiteral("第二章"));
    // A click on the chosen chapter shows it afresh.
    page->SynEdit1->clear();
    ASSERT_TRUE(ClickRow(FindNamed<QTreeWidget>(page.get(), "LV_C"), 1));
    EXPECT_EQ(page->SynEdit1->toPlainText(), QStringLiteral("\n正文"));

    QTest::keyClick(FindNamed<QTreeWidget>(page.get(), "LV_S"), Qt::Key_Down);
    EXPECT_EQ(FindNamed<QLabel>(page.get(), "pnl_Chapter")->text(), QStringLiteral("水浒"));
    EXPECT_EQ(page->DownloadedTextPath(), app + QStringLiteral("txt/水浒.txt"));
    // A screenshot of the page is saved to the test output folder for inspection.
    page->grab().save(TestOutputFolder() + QStringLiteral("/downloadpage.png"));
    page->hide();
}

TEST_F(DownloadPage, SecondBookWhileDownloading_warnsAndChangesNothing)
{
    // A 300 ms delay keeps the first book downloading while the second is adopted.
    delayMs = 300;
    page->AdoptBook(Chosen("甲", "1"), QStringLiteral("甲"));
    ScopedDialogAnswers answers;
    page->AdoptBook(Chosen("乙", "2"), QStringLiteral("乙"));
    EXPECT_EQ(
        answers.MessageTexts(), QStringList({ QStringLiteral("已经有[ 甲 ]正在下载，请稍后再下载。") }));
    // The second book is added to the list but stays ready; it is not started.
    EXPECT_EQ(FindNamed<QTreeWidget>(page.get(), "LV_S")->topLevelItem(1)->text(1), QStringLiteral("就绪"));
    // Waiting for the first download to finish keeps teardown from running during the download.
    ASSERT_TRUE(Idle());
}

TEST_F(DownloadPage, QuittingWhileChaptersDownload_asksAndStopsOnYes)
{
    // The 2000 ms delay keeps chapters in flight while the quit prompt is answered.
    delayMs = 2000;
    page->AdoptBook(Chosen("甲", "1"), QStringLiteral("甲"));
    ASSERT_TRUE(RunEventsUntil([&] { return page->Downloader()->RunningThreads() > 0; }, 8000));
    ScopedDialogAnswers answers;
    // The answers are used in order: No to the first prompt keeps the download going, and Yes to
    // the second stops it.
    answers.PresetButton(kIdNo);
    answers.PresetButton(kIdYes);
    EXPECT_FALSE(page->ConfirmStopDownloads());
    EXPECT_TRUE(page->Downloader()->Busy());
    EXPECT_TRUE(page->ConfirmStopDownloads());
    EXPECT_FALSE(page->Downloader()->Busy());
    EXPECT_EQ(answers.MessageTexts().size(), 2);
}

TEST_F(DownloadPage, StopFromTheListMenu_endsTheDownloadAndFreesThePage)
{
    // A 4000 ms chapter delay keeps both chapter requests open; RunningThreads reaching 2 means
    // both are in flight.
    chapterDelayMs = 4000; // held within the inactivity time-out until the stop
    page->resize(900, 560);
    page->show();
    page->AdoptBook(Chosen("甲", "1"), QStringLiteral("甲"));
    auto* list = FindNamed<QTreeWidget>(page.get(), "LV_S");
    auto* stop = page->findChild<QAction*>(QStringLiteral("AStopDownload"));
    ASSERT_TRUE(RunEventsUntil([&] { return page->Downloader()->RunningThreads() == 2; }, 8000));
    EXPECT_TRUE(stop->isEnabled());
    // The list's menu runs its own loop: the item is clicked from inside it.
    bool chosen = false;
    // The context menu runs its own event loop, so a 10 ms timer waits for the popup to appear and
    // clicks the stop item from inside that loop.
    auto* poll = new QTimer(page.get());
    QObject::connect(poll, &QTimer::timeout, page.get(), [&] {
        if (!QApplication::activePopupWidget())
            return;
        poll->stop();
        chosen = ClickMenuItem(QStringLiteral("停止下载"));
    });
    poll->start(10);
    ASSERT_TRUE(RightClickRow(list, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen; }, 3000));
    delete poll;
    EXPECT_FALSE(page->Downloader()->Busy());
    EXPECT_FALSE(stop->isEnabled());
    // Stopping marks both chapters interrupted, and the book then shows failed, matching the
    // interrupted-to-failed rule of BookStateFromChapters.
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("失败"));
    auto* chapters = FindNamed<QTreeWidget>(page.get(), "LV_D");
    ASSERT_EQ(chapters->topLevelItemCount(), 2);
    EXPECT_EQ(chapters->topLevelItem(0)->text(1), QStringLiteral("中断"));
    EXPECT_EQ(chapters->topLevelItem(1)->text(1), QStringLiteral("中断"));

    // Another book downloads at once, without a warning.
    chapterDelayMs = -1;
    ScopedDialogAnswers answers;
    page->AdoptBook(Chosen("乙", "2"), QStringLiteral("乙"));
    EXPECT_TRUE(answers.MessageTexts().isEmpty());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("完成"));
    // The stop applies to the book that downloads only.
    ASSERT_TRUE(ClickRow(list, 1));
    // Selecting the finished second book leaves the stop action disabled, since it only applies to
    // a book still downloading.
    EXPECT_FALSE(stop->isEnabled());
    page->hide();
}
