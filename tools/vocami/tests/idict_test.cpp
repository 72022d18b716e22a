// The dictionary window with its real browser, asking a dictionary site on the loopback address.

#include "ansistring.h"
#include "idict.h"

#include "clicks.h"
#include "dictionarysite.h"
#include "handoff.h"
#include "programtable.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Each test gets a fresh loopback site and a flag shared with the site's handler that can make it
// drop every connection.
class DicterWindow : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Read once, when the browser engine starts with the first view.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

    // The handler keeps the pointer, not the value, so a test may set *siteDead after SetUp. Tests
    // that need slow scrolling call ServeDictionaryPages again to replace the handler.
    void SetUp() override { ServeDictionaryPages(site, siteDead); }

    QList<QByteArray> Targets() const { return DictionaryTargets(site); }

    // Every dictionary points at this test's site, whose port changes per run.
    DictionaryHosts Hosts() const
    {
        DictionaryHosts hosts;
        for (QString& host : hosts.host)
            host = DictionaryHostSetting(site);
        hosts.siteName3 = U("网络词典");
        return hosts;
    }

    // Shows the window and lets its first look-up (of the start word) run.
    void Show(TFrm_Dicter& window)
    {
        window.show();
        // This does not wait for any page; tests that need one wait on pageScrolled.
        QTest::qWait(50);
    }

    // Waits for the page of the next look-up to load and be scrolled.
    static bool WaitForPage(QSignalSpy& spy, int count = 1)
    {
        // pageScrolled is emitted for each finished look-up, and also with false when the site is
        // dead, so counting emissions counts look-ups. The 30 s leave room for a slow browser
        // start.
        return RunEventsUntil([&] { return spy.size() >= count; }, 30000);
    }

    static QPoint ScrollPosition(TFrm_Dicter& window)
    {
        QVariant answer;
        bool done = false;
        // runJavaScript answers only through its callback, so the event loop runs until the answer
        // arrives. Without a two-element list, or after a timeout, (-1, -1) makes the comparison
        // fail visibly.
        FindNamed<QWebEngineView>(&window, "web1")
            ->page()
            ->runJavaScript(QStringLiteral("[window.scrollX, window.scrollY]"), [&](const QVariant& value) {
                answer = value;
                done = true;
            });
        RunEventsUntil([&] { return done; }, 30000);
        const QVariantList xy = answer.toList();
        return xy.size() == 2 ? QPoint(xy[0].toInt(), xy[1].toInt()) : QPoint(-1, -1);
    }

    // setCurrentIndex does not emit activated, the signal for a user's choice, so it is emitted by
    // hand to make the window react as to a click.
    static void Choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    HttpFixtureServer site;
    // Shared with the site's handler, which reads it on every request.
    std::shared_ptr<bool> siteDead = std::make_shared<bool>(false);
};

TEST_F(DicterWindow, LookUpWord_asksTheChosenDictionaryAndScrollsItsPage)
{
    ASSERT_TRUE(site.listening());
    TFrm_Dicter window(Hosts());
    QSignalSpy scrolled(&window, &TFrm_Dicter::pageScrolled);
    Show(window);

    // The word holds a double-byte character and a space, so the target for dictionary 0, the
    // default, shows the GBK bytes and %20.
    window.LookUpWord(U("中 a"));
    ASSERT_TRUE(WaitForPage(scrolled));
    // The argument is true for a page that loaded; the dead-site test below sees false.
    EXPECT_EQ(scrolled.first().first().toBool(), true);
    EXPECT_EQ(Targets(), QList<QByteArray> { "/s?wd=%D6%D0%20a" });
    EXPECT_EQ(window.StatusText(), U("完成"));
    // The page is scrolled to dictionary 0's table position, not left at the top.
    EXPECT_EQ(ScrollPosition(window), QPoint(0, 85));
    ASSERT_EQ(FindNamed<QComboBox>(&window, "cmb_find")->count(), 1);
    EXPECT_EQ(FindNamed<QComboBox>(&window, "cmb_find")->itemText(0), U("中 a"));
    EXPECT_EQ(FindNamed<QComboBox>(&window, "cmb_find")->currentText(), U("中 a"));
}

TEST_F(DicterWindow, StartWithoutWord_showsAnEmptyBrowser)
{
    TFrm_Dicter window(Hosts());
    Show(window);
    // Waits 300 ms so that a stray look-up would have time to reach the site before the test
    // checks that none did.
    QTest::qWait(300);
    EXPECT_TRUE(Targets().isEmpty());
    EXPECT_EQ(FindNamed<QComboBox>(&window, "cmb_find")->count(), 0);
    EXPECT_TRUE(FindNamed<QWebEngineView>(&window, "web1")->url().isEmpty());
    // Nothing chosen yet: the box offers every dictionary and starts at the first.
    EXPECT_EQ(FindNamed<QComboBox>(&window, "cmb_dict")->currentIndex(), 0);
    EXPECT_EQ(FindNamed<QComboBox>(&window, "cmb_dict")->count(), kDictionaryCount);
}

TEST_F(DicterWindow, StartWord_isLookedUpWhenTheWindowFirstShows)
{
    TFrm_Dicter window(Hosts());
    // Set before showing, so the look-up runs on the first show. The test waits for the site to
    // see a request, not for a page.
    window.SetStartWord(U("中"));
    Show(window);
    ASSERT_TRUE(RunEventsUntil([this] { return !Targets().isEmpty(); }, 30000));
    EXPECT_EQ(Targets().first(), QByteArray("/s?wd=%D6%D0"));
    EXPECT_EQ(window.windowTitle(), ProgramName(kProgramDictionary));
}

TEST_F(DicterWindow, TypingAloneAsksNothingAndEnterAsks)
{
    TFrm_Dicter window(Hosts());
    QSignalSpy scrolled(&window, &TFrm_Dicter::pageScrolled);
    Show(window);
    // Keys reach the box only once the window is active.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Keys go where a person's keys go: to the control that has the focus after a click in the box.
    ASSERT_TRUE(ClickControl(FindNamed<QComboBox>(&window, "cmb_find")));
    QWidget* typedInto = QApplication::focusWidget();
    ASSERT_NE(typedInto, nullptr);
    // Typing only edits the text. The site sees nothing, but the session's current word follows
    // the text.
    QTest::keyClicks(typedInto, QStringLiteral("ab"));
    QTest::qWait(300);
    EXPECT_TRUE(Targets().isEmpty());
    EXPECT_EQ(window.Session().CurrentWord(), U("ab"));

    QTest::keyClick(typedInto, Qt::Key_Return);
    ASSERT_TRUE(WaitForPage(scrolled));
    EXPECT_EQ(Targets(), QList<QByteArray> { "/s?wd=ab" });
    EXPECT_TRUE(window.isVisible()); // Enter is not the dialog's default button
}

TEST_F(DicterWindow, ChoosingADictionaryAsksTheWordThere)
{
    TFrm_Dicter window(Hosts());
    QSignalSpy scrolled(&window, &TFrm_Dicter::pageScrolled);
    Show(window);
    window.LookUpWord(U("中"));
    ASSERT_TRUE(WaitForPage(scrolled, 1));

    // Choosing dictionary 4 asks again for the current word 中, which as one double-byte character
    // takes the zi form.
    Choose(FindNamed<QComboBox>(&window, "cmb_dict"), 4);
    ASSERT_TRUE(WaitForPage(scrolled, 2));
    EXPECT_EQ(Targets().last(), QByteArray("/search.php?type=1&search_type=zi&query=%E4%B8%AD"));
    EXPECT_EQ(ScrollPosition(window), QPoint(0, 330));

    // Dictionary 3 puts the UTF-8 bytes in the path, and its page goes to its own scroll position.
    Choose(FindNamed<QComboBox>(&window, "cmb_dict"), 3);
    ASSERT_TRUE(WaitForPage(scrolled, 3));
    EXPECT_EQ(Targets().last(), QByteArray("/%E4%B8%AD"));
    EXPECT_EQ(ScrollPosition(window), QPoint(210, 130));
    // The same word each time: one history entry.
    EXPECT_EQ(FindNamed<QComboBox>(&window, "cmb_find")->count(), 1);
}

TEST_F(DicterWindow, ChoosingAHistoryItemLooksItUp)
{
    TFrm_Dicter window(Hosts());
    QSignalSpy scrolled(&window, &TFrm_Dicter::pageScrolled);
    Show(window);
    window.LookUpWord(U("one"));
    ASSERT_TRUE(WaitForPage(scrolled, 1));
    window.LookUpWord(U("two"));
    ASSERT_TRUE(WaitForPage(scrolled, 2));
    ASSERT_EQ(FindNamed<QComboBox>(&window, "cmb_find")->count(), 2);
    EXPECT_EQ(FindNamed<QComboBox>(&window, "cmb_find")->itemText(0), U("two"));

    // Newest first, so index 1 is "one". Asking for it again adds no entry and makes it the box's
    // text.
    Choose(FindNamed<QComboBox>(&window, "cmb_find"), 1);
    ASSERT_TRUE(WaitForPage(scrolled, 3));
    EXPECT_EQ(Targets().last(), QByteArray("/s?wd=one"));
    EXPECT_EQ(FindNamed<QComboBox>(&window, "cmb_find")->currentText(), U("one"));
    EXPECT_EQ(FindNamed<QComboBox>(&window, "cmb_find")->count(), 2);
}

TEST_F(DicterWindow, DictionaryWithoutHostSaysSoAndAsksNothing)
{
    DictionaryHosts hosts = Hosts();
    // Dictionary 0 is the one chosen at start, so LookUpWord has no site to ask.
    hosts.host[0].clear();
    TFrm_Dicter window(hosts);
    Show(window);
    window.LookUpWord(U("中"));
    QTest::qWait(300);
    EXPECT_TRUE(Targets().isEmpty());
    // The status names 百度词典, the display name of dictionary 0, and the label shows the same text.
    EXPECT_TRUE(window.StatusText().contains(U("百度词典")));
    auto* label = window.findChild<QLabel*>(QStringLiteral("Lab_nohost"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), window.StatusText());

    // Another dictionary that has a host shows the browser again.
    QSignalSpy scrolled(&window, &TFrm_Dicter::pageScrolled);
    Choose(FindNamed<QComboBox>(&window, "cmb_dict"), 1);
    ASSERT_TRUE(WaitForPage(scrolled));
    // The word stays current, so switching to dictionary 1 asks for it there at once.
    EXPECT_EQ(Targets(), QList<QByteArray> { "/%E4%B8%AD" });
    EXPECT_FALSE(label->isVisible());
    EXPECT_TRUE(FindNamed<QWebEngineView>(&window, "web1")->isVisible());
}

TEST_F(DicterWindow, DeadSiteKeepsTheQueryingText)
{
    *siteDead = true;
    TFrm_Dicter window(Hosts());
    QSignalSpy scrolled(&window, &TFrm_Dicter::pageScrolled);
    Show(window);
    window.LookUpWord(U("x"));
    ASSERT_TRUE(WaitForPage(scrolled));
    EXPECT_EQ(scrolled.first().first().toBool(), false);
    // A cut connection leaves the querying text in place rather than a finished text.
    EXPECT_EQ(window.StatusText(), U("正在查询，稍候..."));
}

// The browser answers a script it still runs as it is destroyed, which is after the window's own
// part is gone: closing and destroying the window then must reach nothing of it. Under the
// sanitizer build a call into the half-destroyed window ends the test program.
TEST_F(DicterWindow, ClosingWhileThePageStillScrollsReachesNothingOfTheWindow)
{
    // Replaces the SetUp handler with one whose pages stall scrollTo; siteDead is passed again so
    // the handler still reads it.
    ServeDictionaryPages(site, siteDead, PageScroll::Slow);
    auto window = std::make_unique<TFrm_Dicter>(Hosts());
    // Only emissions after destroying is set are counted. The receiver outlives the window, so the
    // connection is still live while the window is destroyed.
    bool destroying = false;
    int scrolledWhileDestroyed = 0;
    QObject outlivesTheWindow;
    QObject::connect(window.get(), &TFrm_Dicter::pageScrolled, &outlivesTheWindow,
        [&] { scrolledWhileDestroyed += destroying ? 1 : 0; });
    Show(*window);

    window->LookUpWord(U("中"));
    // A page's scroll call is now pending at the site, so the close lands while the browser is
    // still waiting on it.
    ASSERT_TRUE(RunEventsUntil([this] { return ScrollsStarted(site) >= 1; }, 30000));
    window->close();
    destroying = true;
    window.reset();
    EXPECT_EQ(scrolledWhileDestroyed, 0);
    // One look-up only: closing must not start another request.
    EXPECT_EQ(Targets(), QList<QByteArray> { "/s?wd=%D6%D0" });
}

// Sends one hand-off from another thread, as a second program would, while this thread serves it.
HandOffResult SendFromAnotherThread(const QByteArray& text)
{
    // done is atomic because the sender thread sets it. result is written before done and read
    // only after join.
    std::atomic<bool> done { false };
    HandOffResult result = HandOffResult::NotRunning;
    std::thread sender([&] {
        result = SendCopyDataTo(kProgramDictionary, 0, AnsiString(text));
        done = true;
    });
    // The join comes after the loop: joining first would stop this thread's events while the
    // sender waits on them.
    RunEventsUntil([&] { return done.load(); }, 30000);
    sender.join();
    return result;
}

TEST_F(DicterWindow, HandedOffWordIsLookedUpInTheDictionaryChosenThere)
{
    TFrm_Dicter window(Hosts());
    QSignalSpy scrolled(&window, &TFrm_Dicter::pageScrolled);
    // The window must be listening before a hand-off can reach it.
    ASSERT_TRUE(window.ListenForHandOffs());
    Show(window);
    // Dictionary 5 is chosen and the window minimized, to show that the hand-off uses this choice
    // and brings the window back.
    Choose(FindNamed<QComboBox>(&window, "cmb_dict"), 5);
    window.showMinimized();

    // The hand-off carries GBK bytes, which the window must read back as 中.
    EXPECT_EQ(SendFromAnotherThread(Gbk("中")), HandOffResult::Sent);
    ASSERT_TRUE(WaitForPage(scrolled));
    EXPECT_EQ(Targets(), QList<QByteArray> { "/zd/zi/ZdicE4ZdicB8ZdicAD.htm" });
    EXPECT_EQ(FindNamed<QComboBox>(&window, "cmb_find")->currentText(), U("中"));
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(DicterWindow, HandOffWhileAModalWindowIsOpenOnlyRaises)
{
    TFrm_Dicter window(Hosts());
    ASSERT_TRUE(window.ListenForHandOffs());
    Show(window);
    // An application-modal dialog on top of the window stands in for any open modal window.
    QDialog modal(&window);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    ASSERT_TRUE(RunEventsUntil([] { return QApplication::activeModalWidget() != nullptr; }, 3000));

    // The hand-off is still delivered, but with the modal open the window asks nothing and adds no
    // history.
    EXPECT_EQ(SendFromAnotherThread(QByteArray("word")), HandOffResult::Sent);
    QTest::qWait(300);
    EXPECT_TRUE(Targets().isEmpty());
    EXPECT_EQ(FindNamed<QComboBox>(&window, "cmb_find")->count(), 0);
}

} // namespace
