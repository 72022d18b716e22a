// The pointer over the pages puts the reader's panels away (a press the side panels and the text
// view, a move what opened over the bottom bar and the website panel), and the keys come back to
// the book after every dialog and message box. On an X server of the test's own: the window
// system routes the clicks, the moves and the focus there as it does for a reader.
#include "frmmain.h"

#include "clicks.h"
#include "httpfixture.h"
#include "pageview.h"
#include "programstart.h"
#include "qvhotbutton.h"
#include "readerlayout.h"
#include "settings.h"
#include "speechui.h"
#include "textmodeeditor.h"
#include "websitelist.h"
#include "windowtestsupport.h"
#include "xserver.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <functional>
#include <string>
#include <vector>

namespace {

// Two sites, the first with a billboard: hovering its button on the start page opens the panel.
QByteArray WebsiteList()
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"gb2312\"?><list><s level=\"1\" title=\"")
        + Gbk("书城") + "\" url=\"https://shop.example/\" intro=\"" + Gbk("好书")
        + "\"><b caption=\"one\"><u title=\"first\" url=\"https://shop.example/1\"/></b></s>"
          "<s level=\"2\" title=\"Plain\" url=\"https://plain.example/\"/></list>";
}

TPageView* View(TFrm_main& window)
{
    return FindNamed<TPageView>(&window, "PB");
}

bool Shown(TFrm_main& window, const char* name)
{
    QWidget* panel = FindNamed<QWidget>(&window, name);
    return panel && panel->isVisible();
}

// A point of the right-hand page, well clear of the text view, the side panels and the corners.
QPoint RightPagePoint(TFrm_main& window)
{
    TPageView* view = View(window);
    return { view->width() * 19 / 20, view->height() / 2 };
}

// The pointer moved by the X server to a point of the page box, as a person moves it: true once the
// page box has heard of it there.
bool MovePointerTo(TPageView* view, QPoint at)
{
    struct MoveSeen : QObject
    {
        QPoint at;
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseMove
                && static_cast<QMouseEvent*>(event)->position().toPoint() == at)
                seen = true;
            return false;
        }
    } watch;
    watch.at = at;
    view->installEventFilter(&watch);
    QTest::mouseMove(view, at);
    const bool arrived = RunEventsUntil([&watch] { return watch.seen; }, 5000);
    view->removeEventFilter(&watch);
    return arrived;
}

// The hot button of the bottom bar clicked where it is drawn, the bar raised first as the pointer
// raises it.
bool ClickBarButton(TFrm_main& window, THotButton k)
{
    if (!RaiseBottomBar(window))
        return false;
    return ClickControl(window.Layout().BottomBar()->HotButton(k));
}

void ShowSpreadOfPage(TFrm_main& window, int page)
{
    View(window)->ShowPage(page);
    window.ApplicationEvents1ActionUpdate();
}

struct PanelCase
{
    const char* panel;
    // Opens the panel as a reader does; the window shows the spread of pages 3 and 4.
    std::function<void(TFrm_main&)> open;
    std::function<bool(TFrm_main&)> shown;
    bool hiddenByPress;
    bool hiddenByMove;
};

std::vector<PanelCase> PanelCases()
{
    const auto named = [](const char* name) { return [name](TFrm_main& w) { return Shown(w, name); }; };
    const auto key = [](Qt::Key k) { return [k](TFrm_main& w) { PressKey(w, k); }; };
    const auto button = [](THotButton k) { return [k](TFrm_main& w) { ASSERT_TRUE(ClickBarButton(w, k)); }; };
    // A press comes where the pointer was moved to, and that move is a move over the pages too:
    // what a move puts away, a press does.
    return {
        { "bookmark list", key(Qt::Key_K), named("pnl_bkmark"), true, false },
        { "table of contents", key(Qt::Key_P), named("pnl_index"), true, false },
        { "text view", key(Qt::Key_T), [](TFrm_main& w) { return View(w)->textModeShown(); }, true, false },
        { "book toolbar", button(hbPage), named("pnl_ToolbarBook"), true, true },
        { "media panel", button(hbMusic), named("pnl_media"), true, true },
        { "speech panel", button(hbSpeech), named("pnl_Speech"), true, true },
        { "website panel",
            [](TFrm_main& w) {
                // The site buttons stand on the start page beside the cover, once the list came.
                PressKey(w, Qt::Key_Home);
                TPageView* view = View(w);
                const auto siteButtons = [view] {
                    QList<TQvHotButton*> shown;
                    for (TQvHotButton* b : view->findChildren<TQvHotButton*>(Qt::FindDirectChildrenOnly))
                        if (b->isVisible())
                            shown.append(b);
                    return shown;
                };
                ASSERT_TRUE(RunEventsUntil([&] { return !siteButtons().isEmpty(); }, 10000))
                    << "the site buttons came";
                // The pointer onto the first site's button, as a reader moves it there.
                TQvHotButton* first = siteButtons().first();
                ASSERT_TRUE(DrawnAt(first, first->rect().center()));
                QTest::mouseMove(first, first->rect().center());
                RunEventsUntil([&w] { return Shown(w, "pnl_WebsiteAd"); }, 5000);
            },
            named("pnl_WebsiteAd"), true, true },
    };
}

class PageMouseRulesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetQuietReaderSettings();
        TavioSet.FullScreen = true;
        SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("books"));
        book = BookWithTextPages(folder, "rules.pfq", 8);
    }
    // The window shown and active, on the spread of pages 3 and 4.
    std::unique_ptr<TFrm_main> Open()
    {
        auto window = std::make_unique<TFrm_main>(book, false);
        EXPECT_TRUE(window->FormCreate());
        window->ShowAsSet();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(RunEventsUntil([&window] { return window->isActiveWindow(); }, 5000));
        ShowSpreadOfPage(*window, 3);
        return window;
    }
    QString folder;
    QString book;
};

} // namespace

TEST_F(PageMouseRulesTest, aPressOrAMoveOverThePagesPutsAwayThePanelsItRules)
{
    if (OnTestXServer()) {
        HttpFixtureServer host;
        ASSERT_TRUE(host.listening());
        host.setBody(QString::fromLatin1(kWebsiteListPath), WebsiteList());
        SetMakerWebHost(host.baseAddress());
        for (const PanelCase& c : PanelCases()) {
            for (const bool press : { true, false }) {
                const std::string cell = std::string(c.panel) + (press ? ", press" : ", move");
                const auto window = Open();
                // The pointer waits on the desk beside the book, away from where it will go.
                QCursor::setPos(window->mapToGlobal(QPoint(2, 2)));
                c.open(*window);
                ASSERT_TRUE(c.shown(*window)) << cell << ": the panel opened";
                const QPoint at = RightPagePoint(*window);
                ASSERT_TRUE(DrawnAt(View(*window), at)) << cell << ": the page shows there";
                ASSERT_TRUE(MovePointerTo(View(*window), at)) << cell << ": the pointer came over the page";
                if (press)
                    QTest::mouseClick(View(*window), Qt::LeftButton, Qt::NoModifier, at);
                QApplication::processEvents();
                const bool hidden = press ? c.hiddenByPress : c.hiddenByMove;
                EXPECT_EQ(!c.shown(*window), hidden) << cell;
                window->close();
            }
        }
        SetMakerWebHost(QString());
    }
    RunThisTestOnXServer();
}

TEST_F(PageMouseRulesTest, aPressOnThePageOutsideTheTextViewAndTheBookmarkListPutsBothAway)
{
    if (OnTestXServer()) {
        const auto window = Open();
        PressKey(*window, Qt::Key_K);
        PressKey(*window, Qt::Key_T);
        ASSERT_TRUE(Shown(*window, "pnl_bkmark"));
        ASSERT_TRUE(View(*window)->textModeShown());
        // Presses in the text view are the view's own, the right one for its menu too.
        QWidget* text = View(*window)->TextEditor()->viewport();
        for (const Qt::MouseButton button : { Qt::LeftButton, Qt::RightButton }) {
            QTimer closeMenu;
            QObject::connect(&closeMenu, &QTimer::timeout, text, [] {
                if (QWidget* menu = QApplication::activePopupWidget())
                    menu->close();
            });
            closeMenu.start(20);
            ASSERT_TRUE(DrawnAt(text, QPoint(20, 20)));
            if (button == Qt::RightButton)
                ASSERT_TRUE(RightClickControlAt(text, QPoint(20, 20)));
            else
                QTest::mouseClick(text, button, Qt::NoModifier, QPoint(20, 20));
            closeMenu.stop();
            EXPECT_TRUE(View(*window)->textModeShown());
            EXPECT_TRUE(Shown(*window, "pnl_bkmark"));
        }
        QTest::mouseClick(View(*window), Qt::LeftButton, Qt::NoModifier, RightPagePoint(*window));
        QApplication::processEvents();
        // A move alone would leave both.
        EXPECT_FALSE(Shown(*window, "pnl_bkmark"));
        EXPECT_FALSE(View(*window)->textModeShown());
        // The keys are the book's again: the text view opens once more.
        PressKey(*window, Qt::Key_T);
        EXPECT_TRUE(View(*window)->textModeShown());
        window->close();
    }
    RunThisTestOnXServer();
}
