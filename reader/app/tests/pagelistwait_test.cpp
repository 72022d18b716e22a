// A long book in the window: its first spread comes from the head of the page list, and what
// needs the whole list (the slider, the contents, search, the last page) waits for the rest,
// with the window's events running meanwhile, and works as on a list read whole.
#include "bookformat.h"
#include "clicks.h"
#include "frmsearch.h"
#include "indexpanel.h"
#include "pageview.h"
#include "readerlayout.h"
#include "readerpanels.h"
#include "windowtestsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSlider>

#include <memory>

namespace {

constexpr int kTextPages = 400;

// A cover and text pages "第k页"; contents entries on pages 3 and 350.
QString LongBook(const QString& folder)
{
    const QString path = MakeBook(folder, QStringLiteral("长篇.pfq"));
    std::vector<PageSpec> pages { PageSpec(0, 0, false, "", "", 1, EncodePicturePage(Jpeg({ 230, 325 }))) };
    for (int k = 1; k <= kTextPages; ++k) {
        const bool entry = k == 3 || k == 350;
        pages.push_back(PageSpec(2, k, entry, k == 3 ? "开头" : "结尾", "", 2,
            EncodeTextPage(Gbk("第") + QByteArray::number(k) + Gbk("页"), true)));
    }
    AddPages(path, pages);
    return path;
}

// The pages the search dialog finds the word on.
int Find(TFrm_search& search, const QString& word)
{
    search.cmb_search->setEditText(word);
    ClickControl(search.Btn_find);
    RunEventsUntil([&] { return !search.searching(); });
    return int(search.results().size());
}

enum class Use { Slider, Contents, Search, EndKey };

class PageListWaitTest : public testing::TestWithParam<std::tuple<Use, bool>>
{
protected:
    void SetUp() override
    {
        SetUpAppFolder();
        SetQuietReaderSettings();
        book = LongBook(MakeTestFolder(QStringLiteral("books")));
        ClearPendingQuit();
    }
    void TearDown() override
    {
        // A gate still closed would hold the window's reading thread as it goes.
        release.release(4);
        window.reset();
        ClearPendingQuit();
    }

    // The window on the book. held: the rest of the list waits at the gate until something waits
    // for it, and is let through from the window's event loop, which so proves it runs.
    void Start(bool held)
    {
        window = std::make_unique<TFrm_main>(book, false);
        TBookDocument& document = window->Document();
        if (held) {
            document.setPageListReadGate([this] { release.tryAcquire(1, 60000); });
            QObject::connect(&document, &TBookDocument::pageListAwaited, window.get(), [this] {
                ++waits;
                QTimer::singleShot(0, window.get(), [this] {
                    releasedByEvent = true;
                    release.release();
                });
            });
        } else {
            QObject::connect(&document, &TBookDocument::pageListAwaited, window.get(), [this] { ++waits; });
        }
        ASSERT_TRUE(window->FormCreate());
        ActivateWindow(*window);
        TPageView* view = FindNamed<TPageView>(window.get(), "PB");
        if (held) {
            EXPECT_FALSE(document.PageListComplete());
            EXPECT_LT(view->navigator().pageCount(), 100) << "the first spread came from the head";
        } else {
            // The rest comes by itself once the first spread is painted.
            QSignalSpy completed(&document, &TBookDocument::pageListCompleted);
            ASSERT_TRUE(document.PageListComplete() || completed.wait(60000));
        }
    }

    QString book;
    std::unique_ptr<TFrm_main> window;
    QSemaphore release;
    int waits = 0;
    bool releasedByEvent = false;
};

TEST_P(PageListWaitTest, WholeListUse_worksAsOnTheWholeList)
{
    const auto [use, held] = GetParam();
    Start(held);
    TFrm_main& w = *window;
    TPageView* view = FindNamed<TPageView>(&w, "PB");
    switch (use) {
    case Use::Slider: {
        ASSERT_TRUE(RaiseBottomBar(w));
        w.Layout().ShowBookToolbar();
        auto* toolbar = FindNamed<TBookToolbar>(&w, "pnl_ToolbarBook");
        ASSERT_TRUE(toolbar->isVisible());
        toolbar->slider_page->setFocus();
        QTest::keyClick(toolbar->slider_page, Qt::Key_End);
        EXPECT_EQ(view->navigator().CurrentRowPageNumber(), kTextPages);
        EXPECT_EQ(toolbar->lab_pagecount->text(), QStringLiteral("/%1页").arg(kTextPages));
        break;
    }
    case Use::Contents: {
        PressKey(w, Qt::Key_P);
        auto* panel = FindNamed<TIndexPanel>(&w, "pnl_index");
        ASSERT_TRUE(panel->isVisible());
        ASSERT_EQ(panel->lst_index->count(), 2);
        ASSERT_NE(panel->pageAt(1), nullptr);
        EXPECT_EQ(panel->pageAt(1)->pagenumber, 350);
        break;
    }
    case Use::Search:
        WithModal<TFrm_search>(w, Qt::Key_F,
            [&](TFrm_search& search) { EXPECT_EQ(Find(search, QStringLiteral("第380页")), 1); });
        EXPECT_TRUE(view->ShowPage(380));
        EXPECT_EQ(view->navigator().CurrentRowPageNumber(), 380);
        break;
    case Use::EndKey:
        PressKey(w, Qt::Key_End);
        EXPECT_EQ(view->navigator().CurrentRowPageNumber(), kTextPages);
        break;
    }
    EXPECT_TRUE(w.Document().PageListComplete());
    EXPECT_EQ(view->navigator().pageCount(), kTextPages + 1);
    EXPECT_EQ(view->navigator().bodyPageCount(), kTextPages);
    EXPECT_EQ(waits, held ? 1 : 0) << "only a list still coming is waited for";
    EXPECT_EQ(releasedByEvent, held) << "the window's events ran while it waited";
}

INSTANTIATE_TEST_SUITE_P(Uses, PageListWaitTest,
    testing::Combine(testing::Values(Use::Slider, Use::Contents, Use::Search, Use::EndKey), testing::Bool()));

TEST_F(PageListWaitTest, PagesOfTheHead_turnWithoutWaiting)
{
    Start(true);
    TPageView* view = FindNamed<TPageView>(window.get(), "PB");
    for (int k = 0; k < 5; ++k)
        PressKey(*window, Qt::Key_Right);
    EXPECT_EQ(view->navigator().position(), 11);
    EXPECT_EQ(waits, 0);
    EXPECT_FALSE(window->Document().PageListComplete());
}

} // namespace
