/*
 * Drives TPageNavigator over an in-memory cursor, with a host that logs each side effect by name.
 * The tests check positions, cursor rows, the page-number display and the order of the host calls.
 * In double-page mode the cover stands alone at position 1, and later spreads sit at odd positions
 * 3, 5 and so on. Fixture::Render copies the renderer's habit of stepping the cursor onto a
 * spread's second row, so tests that turn more than once call it between turns.
 */
#include "pagenavigator.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Records every side effect of a page change by name, in order.
class RecordingHost : public TPageViewHost
{
public:
    // Host calls in the order they arrive; tests compare slices of this list or count entries in
    // it.
    QStringList calls;
    // This is what AssistLineApplies answers, so a test can turn assist-line placement on.
    bool assistApplies = false;
    TPageNumberDisplay lastDisplay;

    void ClearShownText() override { calls << QStringLiteral("clearText"); }
    void SavePageState(bool) override { calls << QStringLiteral("save"); }
    void HideAssistLine() override { calls << QStringLiteral("hideAssist"); }
    void HideStartLinks() override { calls << QStringLiteral("hideLinks"); }
    void ShowStartLinks() override { calls << QStringLiteral("showLinks"); }
    void ClearCornerHover() override { calls << QStringLiteral("clearHover"); }
    void PlayTurnSound() override { calls << QStringLiteral("sound"); }
    // The turn value is appended, so a forward turn logs load1 and animate1, and tdBack logs load2
    // and animate2.
    void LoadPageContent(TTurnDirection turn) override { calls << QStringLiteral("load%1").arg(int(turn)); }
    void AnimatePageTurn(TTurnDirection turn) override
    {
        calls << QStringLiteral("animate%1").arg(int(turn));
    }
    void DrawBookFrame() override { calls << QStringLiteral("frame"); }
    void CopyNextToShown() override { calls << QStringLiteral("copy"); }
    void ShowPageNumber(const TPageNumberDisplay& display) override
    {
        lastDisplay = display;
        calls << QStringLiteral("number");
    }
    void LoadPageComments() override { calls << QStringLiteral("comments"); }
    bool AssistLineApplies() const override { return assistApplies; }
    void PlaceAssistLine(int index) override { calls << QStringLiteral("assist%1").arg(index); }
    void StopAutoPage() override { calls << QStringLiteral("stopAuto"); }
    void StartSpeech() override { calls << QStringLiteral("speak"); }

    // Counts exact matches only, so "assist0" and "assist20" are counted apart.
    int count(const QString& name) const { return int(calls.count(name)); }
};

// A book of front pages (types 0, 1, 3 in turn), body pages (type 2) and a back cover (type 5)
// when asked, numbered so that the first body page is 1.
std::vector<TPageRow> BookRows(int front, int body, int back = 0)
{
    std::vector<TPageRow> rows;
    const int fronts[] = { 0, 1, 3 };
    // The first number is chosen so that body page 1 follows the front pages: with 2 front pages
    // they are numbered -1 and 0.
    int number = 1 - front;
    for (int i = 0; i < front; ++i) {
        TPageRow row;
        row.pagetype = fronts[i % 3];
        row.pagenumber = number++;
        rows.push_back(row);
    }
    for (int i = 0; i < body + back; ++i) {
        TPageRow row;
        // Rows after the body get type 5, the back cover.
        row.pagetype = i < body ? 2 : 5;
        row.imagetype = 2;
        row.pagenumber = number++;
        rows.push_back(row);
    }
    return rows;
}

struct Fixture
{
    Fixture(int front, int body, int back = 0)
        : cursor(BookRows(front, body, back))
        , navigator(&cursor, &host)
    {
        // Only the body count is passed; back-cover rows are in the cursor but not in that count.
        navigator.setBook(&cursor, front, body);
        // With 20 lines a page, the first line of a right-hand page is index 20.
        navigator.setLineCount(20);
    }
    // What the renderer does: in double-page mode it leaves the cursor on the second row.
    void Render()
    {
        // On the cover the cursor sits before the first row (bof), so there is no second row to
        // step onto.
        if (navigator.doublePage() && !cursor.bof())
            cursor.next();
    }
    bool Show(int n, TTurnDirection turn = tdNone)
    {
        const bool ok = navigator.ShowPage(n, turn);
        if (ok)
            Render();
        return ok;
    }
    TMemoryPageCursor cursor;
    RecordingHost host;
    TPageNavigator navigator;
};

struct PositionCase
{
    int front;
    int pages;
    int n;
    bool doublePage;
    int position;
    int row; // the cursor's row after the locate and step back; -1 before the first
    // Text expected in the page-number box; front pages show an empty box.
    const char* box;
    // Slider value as a percentage of the body pages, rounded half to even.
    int slider;
};

} // namespace

TEST(PageNavigator, ShowPage_positionTable)
{
    const PositionCase cases[] = {
        // cover alone on the right
        { 2, 10, -1, true, 1, -1, "", 0 },
        // the title page and the first body page form one spread
        { 2, 10, 0, true, 3, 1, "", 0 },
        { 2, 10, 1, true, 3, 1, "1", 12 }, // 12.5 rounds to the even 12
        { 2, 10, 2, true, 5, 3, "2", 25 },
        { 2, 10, 3, true, 5, 3, "3", 38 },
        // one front page: the cover, then (2, 3)
        { 1, 10, 0, true, 1, -1, "", 0 },
        { 1, 10, 1, true, 3, 1, "1", 11 },
        { 1, 10, 2, true, 3, 1, "2", 22 },
        // an even last position stands alone on the left
        { 1, 10, 9, true, 11, 9, "9", 100 },
        // three front pages
        { 3, 9, -2, true, 1, -1, "", 0 },
        { 3, 9, -1, true, 3, 1, "", 0 },
        { 3, 9, 0, true, 3, 1, "", 0 },
        // single-page mode: every page is its own position
        { 2, 10, 0, false, 2, 1, "", 0 },
        { 2, 10, 1, false, 3, 2, "1", 12 },
        { 2, 10, 4, false, 6, 5, "4", 50 },
    };
    // With 2 front pages and 8 body pages, page 1 is row 2 and pairs with the title page at
    // position 3. The cursor rests on row position - 2, which is row 1. The slider shows 1 / 8 =
    // 12.5%, rounded to 12, and page 3 shows 37.5%, rounded to 38. In single-page mode the row is
    // position - 1.
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "front " << c.front << " n " << c.n << " double " << c.doublePage);
        // pages includes the front pages, so the body count is pages - front.
        Fixture f(c.front, c.pages - c.front);
        f.navigator.setDoublePage(c.doublePage);
        ASSERT_TRUE(f.navigator.ShowPage(c.n));
        EXPECT_EQ(f.navigator.position(), c.position);
        if (c.row < 0)
            EXPECT_TRUE(f.cursor.bof());
        else
            EXPECT_EQ(f.cursor.recNo(), c.row);
        EXPECT_EQ(f.host.lastDisplay.boxText, QString::fromUtf8(c.box));
        EXPECT_EQ(f.host.lastDisplay.sliderValue, c.slider);
    }
}

TEST(PageNavigator, ShowPageNumber_coversOnlyBook_hasNoSliderStepAndNoDivision)
{
    // With a second argument of 0, the slider stays 0 and the box and count text both show 0.
    const TPageNumberDisplay display = PageNumberDisplay(3, 0);
    EXPECT_EQ(display.boxText, QStringLiteral("0"));
    EXPECT_EQ(display.sliderValue, 0);
    EXPECT_EQ(display.countText, QString::fromUtf8("/0页"));
    EXPECT_EQ(PageNumberDisplay(50, 12).boxText, QStringLiteral("12"));
}

TEST(PageNavigator, ShowPage_unknownNumber_emptiesTextAndRecordsReturnOnly)
{
    Fixture f(2, 10);
    f.Show(3);
    f.host.calls.clear();
    // Page 99 is not in the book, so ShowPage only clears the text and saves. Position 5 (the
    // spread of page 3) stays, and page 3 is recorded as the return page.
    EXPECT_FALSE(f.navigator.ShowPage(99));
    EXPECT_EQ(f.host.calls, (QStringList { QStringLiteral("clearText"), QStringLiteral("save") }));
    EXPECT_EQ(f.navigator.position(), 5);
    EXPECT_EQ(f.navigator.returnPage(), 3);
    EXPECT_EQ(f.navigator.CurrentPageNumberDisplay().boxText, QStringLiteral("3"));
}

TEST(PageNavigator, TdBack_drawsTheFrameBeforeTheAnimation)
{
    Fixture f(1, 9);
    f.Show(4);
    f.host.calls.clear();
    f.navigator.ShowPage(2, tdBack);
    // A backward turn loads the content before drawing the frame, and draws the frame before
    // animating.
    const int frame = int(f.host.calls.indexOf(QStringLiteral("frame")));
    const int animate = int(f.host.calls.indexOf(QStringLiteral("animate2")));
    ASSERT_GE(frame, 0);
    EXPECT_LT(frame, animate);
    EXPECT_LT(int(f.host.calls.indexOf(QStringLiteral("load2"))), frame);
}

TEST(PageNavigator, TdForward_animatesBeforeTheFrame)
{
    Fixture f(1, 9);
    f.Show(1);
    f.host.calls.clear();
    f.navigator.ShowPage(3, tdForward);
    // A forward turn runs the other way round: load, animate, then frame.
    const QStringList expected { QStringLiteral("hideLinks"), QStringLiteral("clearHover"),
        QStringLiteral("sound"), QStringLiteral("load1"), QStringLiteral("animate1"),
        QStringLiteral("frame") };
    const int start = int(f.host.calls.indexOf(QStringLiteral("hideLinks")));
    ASSERT_GE(start, 0);
    EXPECT_EQ(f.host.calls.mid(start, expected.size()), expected);
}

TEST(PageNavigator, Cover_loadsForwardNoCommentsAndNoCopy)
{
    Fixture f(1, 9);
    f.Show(3);
    f.host.calls.clear();
    // Going home to the cover loads forward once, shows the start links, and skips both comments
    // and the copy to the shown page.
    f.navigator.AHomepage();
    EXPECT_EQ(f.navigator.position(), 1);
    EXPECT_EQ(f.navigator.lastTurn(), tdForward);
    EXPECT_EQ(f.host.count(QStringLiteral("load1")), 1);
    EXPECT_EQ(f.host.count(QStringLiteral("comments")), 0);
    EXPECT_EQ(f.host.count(QStringLiteral("copy")), 0);
    EXPECT_EQ(f.host.count(QStringLiteral("showLinks")), 1);
}

TEST(PageNavigator, APriorpage_onTheCover_doesNothing)
{
    Fixture f(1, 9);
    f.Show(0);
    f.host.calls.clear();
    // Nothing is logged at all, not even a save.
    f.navigator.APriorpage();
    EXPECT_TRUE(f.host.calls.isEmpty());
    EXPECT_EQ(f.navigator.position(), 1);
}

TEST(PageNavigator, ANextPage_onTheLastSpread_onlyStopsAutoTurning)
{
    Fixture f(1, 8); // 9 pages: the last spread is (8, 9)
    f.Show(8);
    ASSERT_EQ(f.navigator.position(), 9);
    f.host.calls.clear();
    // Position 9 holds the spread (8, 9); going past it only saves and stops auto-turning.
    f.navigator.ANextPage();
    EXPECT_EQ(f.host.calls, (QStringList { QStringLiteral("save"), QStringLiteral("stopAuto") }));
    EXPECT_EQ(f.navigator.position(), 9);
}

TEST(PageNavigator, ANextPage_walksTheSpreadsToALoneLastPage)
{
    Fixture f(1, 9); // 10 pages: the last one stands alone on the left
    f.Show(0);
    std::vector<int> positions;
    for (int i = 0; i < 7; ++i) {
        f.navigator.ANextPage();
        f.Render();
        positions.push_back(f.navigator.position());
    }
    // With 10 pages, page 9 stands alone on the left at position 11, and the later steps stay
    // there.
    EXPECT_EQ(positions, (std::vector<int> { 3, 5, 7, 9, 11, 11, 11 }));
}

TEST(PageNavigator, SinglePageMode_movesByOneAndNeverAnimates)
{
    Fixture f(1, 9);
    f.navigator.setDoublePage(false);
    // In single-page mode with one front page, the cover is position 1, so page 2 is position 3.
    f.Show(2);
    ASSERT_EQ(f.navigator.position(), 3);
    f.host.calls.clear();
    f.navigator.ANextPage();
    EXPECT_EQ(f.navigator.position(), 4);
    f.navigator.APriorpage();
    f.navigator.APriorpage();
    EXPECT_EQ(f.navigator.position(), 2);
    EXPECT_EQ(f.host.count(QStringLiteral("animate1")) + f.host.count(QStringLiteral("animate2")), 0);
}

TEST(PageNavigator, TurnSettings_chooseCurlFadeOrNone)
{
    EXPECT_EQ(ChooseTurnEffect(1, false), TTurnEffect::Curl);
    EXPECT_EQ(ChooseTurnEffect(2, true), TTurnEffect::Curl);
    EXPECT_EQ(ChooseTurnEffect(0, true), TTurnEffect::CrossFade);
    EXPECT_EQ(ChooseTurnEffect(0, false), TTurnEffect::None);

    Fixture f(1, 9);
    // Effect 0 without a gradual turn chooses no effect, so the next turn is recorded as tdNone
    // and nothing is animated.
    f.navigator.setTurnSettings(0, false);
    f.Show(1);
    f.host.calls.clear();
    f.navigator.ANextPage();
    EXPECT_EQ(f.navigator.lastTurn(), tdNone);
    EXPECT_EQ(f.host.count(QStringLiteral("animate1")), 0);
}

TEST(PageNavigator, AReturnPage_twice_goesBackAndForth)
{
    Fixture f(2, 20);
    // Page 3 is at position 5 and page 15 at position 17. Each AReturnPage swaps between the two.
    f.Show(3);
    f.navigator.ShowPage(15);
    f.Render();
    EXPECT_EQ(f.navigator.position(), 17);
    f.navigator.AReturnPage();
    f.Render();
    EXPECT_EQ(f.navigator.position(), 5);
    f.navigator.AReturnPage();
    f.Render();
    EXPECT_EQ(f.navigator.position(), 17);
}

TEST(PageNavigator, TenPages_andEnds)
{
    Fixture f(2, 30);
    f.Show(3);
    f.navigator.ANextTenpage();
    f.Render();
    EXPECT_EQ(f.navigator.position(), 15); // page 13 is the right-hand page of (14, 15)
    f.navigator.APriorTenpage();
    f.Render();
    EXPECT_EQ(f.navigator.position(), 5);
    f.navigator.AEndpage();
    f.Render();
    EXPECT_EQ(f.navigator.position(), 33); // 32 pages: the last one alone on the left
    f.navigator.AHomepage();
    EXPECT_EQ(f.navigator.position(), 1);
}

TEST(PageNavigator, RefreshPage_keepsTheReturnPage)
{
    Fixture f(1, 9);
    f.Show(1);
    f.Show(5);
    const int keep = f.navigator.returnPage();
    // Redrawing the same page leaves the return page as it was.
    f.navigator.RefreshPage(5);
    EXPECT_EQ(f.navigator.returnPage(), keep);
}

TEST(PageNavigator, AssistLine_goesToTheFirstBodyLineOfTheSpread)
{
    Fixture f(2, 9); // positions 2 (title page) and 3 (first body page)
    f.host.assistApplies = true;
    f.navigator.ShowPage(1);
    EXPECT_EQ(f.host.count(QStringLiteral("assist20")), 1);
    f.host.calls.clear();
    f.Render();
    f.navigator.ShowPage(3);
    EXPECT_EQ(f.host.count(QStringLiteral("assist0")), 1);
    f.host.calls.clear();
    f.navigator.setSilentRender(true);
    // With silent render on and the trailing flags false, the assist line is neither placed nor
    // hidden.
    f.navigator.ShowPage(5, tdNone, false, false, false, false);
    EXPECT_EQ(f.host.count(QStringLiteral("assist0")), 0);
    EXPECT_EQ(f.host.count(QStringLiteral("hideAssist")), 0);
}

TEST(PageNavigator, GoOnSpeaking_restartsSpeech)
{
    Fixture f(1, 9);
    f.Show(1);
    // Passing true sets goOnSpeaking and calls StartSpeech exactly once.
    f.navigator.TurnToNextPage(true);
    EXPECT_TRUE(f.navigator.goOnSpeaking());
    EXPECT_EQ(f.host.count(QStringLiteral("speak")), 1);
}

TEST(PageNavigator, BodyPagesOfSpread_byPageTypes)
{
    TMemoryPageCursor cursor(BookRows(2, 3, 2)); // 0 1 | 2 2 2 | 5 5
    // The result reads as bits: 1 for a body page on the left and 2 for one on the right. So
    // (title, body) gives 2, two body pages give 3, back pages give 0, and a lone left body page
    // gives 1.
    EXPECT_EQ(BodyPagesOfSpread(cursor, 1), 0);
    EXPECT_EQ(BodyPagesOfSpread(cursor, 3), 2); // title page | body
    EXPECT_EQ(BodyPagesOfSpread(cursor, 5), 3);
    EXPECT_EQ(BodyPagesOfSpread(cursor, 7), 0); // back pages
    TMemoryPageCursor lone(BookRows(1, 3)); // 0 | 2 2 2: (4, -) a lone body page on the left
    EXPECT_EQ(BodyPagesOfSpread(lone, 5), 1);
}
