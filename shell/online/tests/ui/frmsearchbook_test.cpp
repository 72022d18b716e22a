/*
 * Tests the book search dialog against a local HTTP fixture server that answers in GBK.
 * SearchService serves result pages at /s.php and a chapter index on every other path. Its delay
 * can be raised so that a test catches a search or preview while the request is still pending. The
 * SearchDialog fixture points the settings at that server. Each test starts work through StartWith
 * or the dialog's actions, runs the event loop until the worker reports it has finished, and then
 * checks the lists, the status panels, the action captions and the history.
 */
#include "clicks.h"
#include "frmsearchbook.h"
#include "httpfixture.h"
#include "messagebox.h"
#include "onlinejobs.h"
#include "qvcontrols.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using Request = HttpFixtureServer::Request;
using Response = HttpFixtureServer::Route;

// Result pages for "三国" list two books on page 1, nothing after; index pages list three chapters
// (one with a picture that is no chapter).
class SearchService
{
public:
    SearchService()
    {
        server.setDefaultContentType("text/html; charset=gbk"); // what the book service sends
        // One handler answers every request, and the request path chooses the page. A test can
        // change delayMs between requests, because the handler reads it again for each page.
        server.setHandler([this](const Request& r) {
            Response page;
            page.delayMs = delayMs;
            // Book links are absolute and point back at this server, so the later chapter preview
            // for a book reaches the index branch below.
            const QByteArray base = server.baseAddress().toLatin1();
            if (r.path == u"/s.php") {
                page.body = Gbk("<html>");
                // Only the keyword 三国 on page cp=1 yields books. Every other page is an empty html
                // page, so a 三国 search ends after one page with two books, and a 红楼 search finds
                // none.
                if (HttpFixtureServer::formField(r, "k") == Gbk("三国")
                    && HttpFixtureServer::formField(r, "cp") == "1")
                    for (const char* id : { "1", "2" })
                        page.body += Gbk("<img width=\"63\" height=\"88\" alt=\"三国") + id + "\"><a href=\""
                            + base + "/book/index_" + id + ".html\">x</a>";
                page.body += "</html>";
            } else {
                // The tests expect three chapter rows, with row 2 titled 第四章. So the picture-only
                // link to chapter_2 must be dropped, not listed with an empty title.
                page.body = Gbk("更多章节<a href=\"chapter_1.html\" target=\"_blank\">第一章</a>"
                                "<a href=\"chapter_2.html\" target=\"_blank\"><img src=\"n.gif\"></a>"
                                "<a href=\"chapter_3.html\" target=\"_blank\">第三章</a>"
                                "<a href=\"chapter_4.html\" target=\"_blank\">第四章</a>");
            }
            return page;
        });
    }
    HttpFixtureServer server;
    int delayMs = 0;
};

class SearchDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets its own server, so the address is only known at set-up time. Tests that
        // need a missing or different service overwrite it afterwards.
        settings.BaseAddress = service.server.baseAddress();
        settings.TimeoutMs = 5000;
    }
    bool SearchEnded(TFrm_searchBook& dialog)
    {
        // SearchThread() is null before a search starts and after a stop, so it is checked before
        // Finished() is called.
        return RunEventsUntil([&] { return dialog.SearchThread() && dialog.SearchThread()->Finished(); });
    }
    SearchService service;
    TOnlineBookSettings settings;
};

} // namespace

TEST_F(SearchDialog, EmptyText_startsNothing_withText_searchesAtOnce)
{
    // A history without a text only fills the combo. StartWith searches only when the text is not
    // empty, so no worker exists and 下载 stays disabled.
    TFrm_searchBook idle(settings);
    idle.StartWith({ QStringLiteral("旧书") }, QString());
    EXPECT_EQ(idle.SearchThread(), nullptr);
    EXPECT_EQ(idle.SkinCaption(), QStringLiteral("搜书"));
    EXPECT_FALSE(FindNamed<QPushButton>(&idle, "btn_ok")->isEnabled());

    TFrm_searchBook dialog(settings);
    dialog.StartWith({}, QStringLiteral("三国"));
    // While the search runs, the combo is locked and the search action's caption reads 停止. Both
    // return to normal once the worker has finished.
    EXPECT_FALSE(FindNamed<TQvComboBox>(&dialog, "cmb_Search")->isEnabled());
    EXPECT_EQ(dialog.findChild<QAction*>(QStringLiteral("ASearchbook"))->text(), QStringLiteral("停止"));
    ASSERT_TRUE(SearchEnded(dialog));
    EXPECT_TRUE(FindNamed<TQvComboBox>(&dialog, "cmb_Search")->isEnabled());
    EXPECT_EQ(dialog.findChild<QAction*>(QStringLiteral("ASearchbook"))->text(), QStringLiteral("搜书"));
    ASSERT_EQ(FindNamed<QTreeWidget>(&dialog, "LV_S")->topLevelItemCount(), 2);
    EXPECT_EQ(FindNamed<QTreeWidget>(&dialog, "LV_S")->topLevelItem(0)->text(0), QStringLiteral("三国1"));
    EXPECT_EQ(dialog.StatusText(0), QStringLiteral("搜书完毕，找到2本书"));
    // The searched text joins the history even though the dialog started with an empty one.
    EXPECT_EQ(dialog.History(), QStringList({ QStringLiteral("三国") }));
}

TEST_F(SearchDialog, NothingFound_saysSo_andEmptyTextAsksForOne)
{
    TFrm_searchBook dialog(settings);
    dialog.StartWith({}, QStringLiteral("红楼"));
    ASSERT_TRUE(SearchEnded(dialog));
    EXPECT_EQ(dialog.StatusText(0), QStringLiteral("搜书完毕，未找到"));

    // The message box is answered automatically, and its text is collected for the check below.
    ScopedDialogAnswers answers;
    FindNamed<TQvComboBox>(&dialog, "cmb_Search")->setEditText(QString());
    dialog.ASearchbookExecute();
    EXPECT_EQ(answers.MessageTexts(), QStringList({ QStringLiteral("请输入要搜索的书名") }));
}

TEST_F(SearchDialog, SecondPressStops_thirdStartsAfreshWithAnEmptyList)
{
    TFrm_searchBook dialog(settings);
    dialog.StartWith({}, QStringLiteral("三国"));
    ASSERT_TRUE(SearchEnded(dialog));
    // From here on, each page waits two seconds, so the new search is still running when the
    // second press comes.
    service.delayMs = 2000;
    dialog.ASearchbookExecute(); // a new search: the list empties
    EXPECT_EQ(FindNamed<QTreeWidget>(&dialog, "LV_S")->topLevelItemCount(), 0);
    ASSERT_TRUE(dialog.SearchThread() && dialog.SearchThread()->Running());
    // A press while the search runs goes to StopSearch. That drops the worker, so SearchThread()
    // becomes null, and it restores the combo and the caption at once.
    dialog.ASearchbookExecute(); // stops it
    EXPECT_EQ(dialog.SearchThread(), nullptr);
    EXPECT_TRUE(FindNamed<TQvComboBox>(&dialog, "cmb_Search")->isEnabled());
    EXPECT_EQ(dialog.findChild<QAction*>(QStringLiteral("ASearchbook"))->text(), QStringLiteral("搜书"));
}

TEST_F(SearchDialog, Preview_listsChaptersAndSecondBookReplacesThem)
{
    TFrm_searchBook dialog(settings);
    dialog.StartWith({}, QStringLiteral("三国"));
    ASSERT_TRUE(SearchEnded(dialog));
    // Both rows are previewed in turn. The count stays at 3 for the second book, which shows that
    // its chapters replace the first book's chapters instead of adding to them.
    for (int row : { 0, 1 }) {
        FindNamed<QTreeWidget>(&dialog, "LV_S")
            ->setCurrentItem(FindNamed<QTreeWidget>(&dialog, "LV_S")->topLevelItem(row));
        EXPECT_TRUE(FindNamed<QPushButton>(&dialog, "btn_ok")->isEnabled());
        dialog.ASearchChapterExecute();
        // The book label is set as soon as preview is pressed, before any chapter has arrived.
        EXPECT_EQ(FindNamed<QLabel>(&dialog, "pnl_book")->text(),
            FindNamed<QTreeWidget>(&dialog, "LV_S")->topLevelItem(row)->text(0));
        ASSERT_TRUE(
            RunEventsUntil([&] { return dialog.PreviewThread() && dialog.PreviewThread()->Finished(); }));
        ASSERT_EQ(FindNamed<QTreeWidget>(&dialog, "LV_C")->topLevelItemCount(), 3);
        EXPECT_EQ(
            FindNamed<QTreeWidget>(&dialog, "LV_C")->topLevelItem(2)->text(0), QStringLiteral("第四章"));
        EXPECT_EQ(dialog.StatusText(1), QStringLiteral("搜章节完毕，本书共3个章节"));
    }
    dialog.grab().save(TestOutputFolder() + QStringLiteral("/searchbook.png"));
    // Closing frees each previewed chapter once (checked by the address sanitizer).
}

TEST_F(SearchDialog, NoServiceSet_saysSoAndContactsNothing)
{
    // With no base address, the worker reports NoServiceText, and the server must not see a single
    // request.
    settings.BaseAddress.clear();
    TFrm_searchBook dialog(settings);
    dialog.StartWith({}, QStringLiteral("三国"));
    EXPECT_EQ(dialog.StatusText(0), NoServiceText());
    EXPECT_TRUE(service.server.requests().isEmpty());
}

TEST_F(SearchDialog, ShowDialog_okWithSelection_returnsACopyAndTheHistory)
{
    QStringList history { QStringLiteral("旧书") };
    QString text = QStringLiteral("三国");
    // exec() blocks inside ShowSearchBookDialog, so the modal dialog is driven by a timer chain.
    // The function lives in a shared_ptr so that the lambda can schedule itself again.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll] {
        auto* dialog = qobject_cast<TFrm_searchBook*>(QApplication::activeModalWidget());
        if (dialog && FindNamed<QTreeWidget>(dialog, "LV_S")->topLevelItemCount() == 2
            && dialog->SearchThread()->Finished()) {
            FindNamed<QTreeWidget>(dialog, "LV_S")
                ->setCurrentItem(FindNamed<QTreeWidget>(dialog, "LV_S")->topLevelItem(1));
            FindNamed<QPushButton>(dialog, "btn_ok")->click();
            return;
        }
        QTimer::singleShot(10, qApp, *poll);
    };
    QTimer::singleShot(10, qApp, *poll);
    std::unique_ptr<TSearchObj> book = ShowSearchBookDialog(FixedOnlineSettings(settings), history, text);
    *poll = nullptr;
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->Title, Gbk("三国2"));
    EXPECT_EQ(book->Keyword, Gbk("三国"));
    EXPECT_EQ(book->Url, service.server.baseAddress().toLatin1() + "/book/index_2.html");
    // ShowSearchBookDialog puts 三国 in front of the history before the search. InsertHistory then
    // finds it already there, so it is not added twice.
    EXPECT_EQ(history, QStringList({ QStringLiteral("三国"), QStringLiteral("旧书") }));
    EXPECT_EQ(text, QStringLiteral("三国"));
}

TEST_F(SearchDialog, AFailureSaysWhatWentWrongAndWhatWasFoundBeforeIt)
{
    HttpFixtureServer broken;
    broken.setDefaultContentType("text/html; charset=gbk");
    const QByteArray base = broken.baseAddress().toLatin1();
    broken.setHandler([base](const Request& r) {
        Response page;
        // Only the first 三国 page holds a book. Every other request gets bytes that are no HTML
        // page. So 红楼 fails with nothing found, and 三国 fails on page 2 with one book already
        // listed.
        if (HttpFixtureServer::formField(r, "cp") == "1"
            && HttpFixtureServer::formField(r, "k") == Gbk("三国"))
            page.body = Gbk("<html><img width=\"63\" height=\"88\" alt=\"三国1\"><a href=\"") + base
                + "/book/index_1.html\">x</a></html>";
        else
            page.body = QByteArray("\x1f\x8b\x08\0garbage", 11);
        return page;
    });
    settings.BaseAddress = broken.baseAddress();
    TFrm_searchBook dialog(settings);
    dialog.StartWith({}, QStringLiteral("红楼"));
    ASSERT_TRUE(SearchEnded(dialog));
    EXPECT_EQ(dialog.StatusText(0), QStringLiteral("搜书出错：网上书库的回应不是网页"));
    dialog.StartWith({}, QStringLiteral("三国"));
    ASSERT_TRUE(SearchEnded(dialog));
    // A failure after a hit keeps the found row and adds its count to the error text.
    EXPECT_EQ(dialog.StatusText(0), QStringLiteral("搜书出错：网上书库的回应不是网页（已找到1本书）"));
    EXPECT_EQ(FindNamed<QTreeWidget>(&dialog, "LV_S")->topLevelItemCount(), 1);
}

TEST_F(SearchDialog, StoppingLeavesNoConnectingText)
{
    // A three-second delay keeps the first request pending long enough to see 正在连接 and click stop.
    service.delayMs = 3000;
    TFrm_searchBook dialog(settings);
    dialog.resize(860, 460);
    dialog.show();
    dialog.StartWith({}, QStringLiteral("三国"));
    ASSERT_TRUE(RunEventsUntil([&] { return dialog.StatusText(0).startsWith(QStringLiteral("正在连接")); }));
    // The same tool button stops the search, because its action's caption has turned into 停止.
    ASSERT_TRUE(ClickControl(FindNamed<QToolButton>(&dialog, "spd_search"))); // "停止"
    EXPECT_EQ(dialog.SearchThread(), nullptr);
    EXPECT_TRUE(dialog.StatusText(0).isEmpty());

    service.delayMs = 0;
    dialog.StartWith({}, QStringLiteral("三国"));
    ASSERT_TRUE(SearchEnded(dialog));
    auto* found = FindNamed<QTreeWidget>(&dialog, "LV_S");
    ASSERT_TRUE(ClickRow(found, 0));
    // The preview request is delayed so that the chapter button, now showing 停止预览, can stop it
    // while it connects.
    service.delayMs = 3000;
    ASSERT_TRUE(ClickControl(FindNamed<QToolButton>(&dialog, "spd_chapter"))); // "预览章节"
    ASSERT_TRUE(RunEventsUntil([&] { return dialog.StatusText(1).startsWith(QStringLiteral("正在连接")); }));
    ASSERT_TRUE(ClickControl(FindNamed<QToolButton>(&dialog, "spd_chapter"))); // "停止预览"
    EXPECT_EQ(dialog.PreviewThread(), nullptr);
    EXPECT_TRUE(dialog.StatusText(1).isEmpty());
}

TEST_F(SearchDialog, EachSearchTakesTheSettingsAsTheyAreWhenItStarts)
{
    TOnlineBookSettings current; // no service at first
    // The source reads current by reference at each call. The dialog asks it once per search, so
    // the value written below is used by the second search.
    TFrm_searchBook dialog(OnlineSettingsSource([&current] { return current; }));
    dialog.StartWith({}, QStringLiteral("三国"));
    EXPECT_EQ(dialog.StatusText(0), NoServiceText());
    current = settings; // the setting is written while the dialog is open
    dialog.ASearchbookExecute();
    ASSERT_TRUE(SearchEnded(dialog));
    EXPECT_EQ(FindNamed<QTreeWidget>(&dialog, "LV_S")->topLevelItemCount(), 2);
}

namespace {

// True when the label draws its whole text inside itself.
bool ShowsWholeText(const QLabel* label)
{
    // Measures the text word-wrapped at the label's inner width and with almost unlimited height.
    // The text fits when both the needed width and the needed height are within the label's
    // contents rectangle.
    const QRect room = label->contentsRect();
    const QRect needed = label->fontMetrics().boundingRect(
        QRect(0, 0, room.width(), 100000), Qt::TextWordWrap | int(label->alignment()), label->text());
    return needed.width() <= room.width() && needed.height() <= room.height();
}

} // namespace

TEST_F(SearchDialog, LongStatusTexts_areShownWhole)
{
    // Every page waits 2.5 s but the timeout is 1 s, so the search ends with the timeout error
    // that is checked below.
    service.delayMs = 2500;
    settings.TimeoutMs = 1000;
    TFrm_searchBook dialog(settings);
    dialog.show();
    dialog.StartWith({}, QStringLiteral("三国"));
    ASSERT_TRUE(SearchEnded(dialog));
    auto* search = FindNamed<QLabel>(&dialog, "SBar0");
    ASSERT_EQ(search->text(), QStringLiteral("搜书出错：网上书库在1秒内没有回应"));
    // This check makes sure the error really is wider than one line of the panel. Otherwise the
    // wrap check below would pass without testing anything.
    ASSERT_GT(search->fontMetrics().horizontalAdvance(search->text()), search->contentsRect().width())
        << "the text is longer than one line of the panel";
    // The panel only grows after layout events have run, so the check is polled instead of made
    // once.
    EXPECT_TRUE(RunEventsUntil([&] { return ShowsWholeText(search); }, 2000));
    dialog.grab().save(TestOutputFolder() + QStringLiteral("/searchstatus.png"));
    dialog.hide();
}
