/*
 * Checks the reader's rule functions against fixed tables: which actions are enabled and visible
 * for a set of facts, whether a book of a given size is compacted, asked about or left alone, and
 * how an answer to the compaction question changes the settings. It also checks where bottom-bar
 * buttons and panels are placed and which picture files the bar's style menu lists. Each test
 * calls a function directly and compares its result with literal values, so the numbers here pin
 * down the functions' behaviour. Table tests run one case per row and tag failures with
 * SCOPED_TRACE so the failing row can be found.
 */
#include "readerrules.h"

#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

// Sets the six flags in the order of the fields and leaves every other fact at its default, so
// each table row below fits on one line.
TActionFacts Facts(bool F, bool I, bool S, bool D, bool E, bool P)
{
    TActionFacts facts;
    facts.F = F;
    facts.I = I;
    facts.S = S;
    facts.D = D;
    facts.E = E;
    facts.P = P;
    return facts;
}

// One row of the action table: an action name, the facts to apply, and the enabled and visible
// states expected for that action.
struct RuleCase
{
    const char* action;
    TActionFacts facts;
    bool enabled;
    bool visible;
};

} // namespace

TEST(ActionRules, tableOverFocusTurningFullScreenDoublePageExeBookAndSpread)
{
    const RuleCase cases[] = {
        { "APageModeTurn", Facts(true, true, true, true, false, false), true, true },
        { "APageModeTurn", Facts(false, true, true, true, false, false), false, true },
        { "APageModeTurn", Facts(true, true, false, true, false, false), false, true },
        { "APageModeTurn", Facts(true, false, true, true, false, false), false, true },
        { "AFitPage", Facts(true, true, true, false, false, false), true, true },
        { "AFitPage", Facts(true, true, true, true, false, false), false, false },
        { "AFitWindowWidth2", Facts(true, true, false, false, false, false), false, false },
        { "Cmb_Zoom", Facts(false, true, false, true, false, false), true, true },
        { "Cmb_Zoom", Facts(false, true, false, false, false, false), false, true },
        { "AZoomin", Facts(false, true, false, false, true, false), true, true },
        { "AGotoLastRead", Facts(true, false, false, true, false, true), false, true },
        { "ANextPage", Facts(true, true, false, true, false, false), true, true },
        { "ANextPage", Facts(false, true, false, true, false, false), false, true },
        { "ASysClose", Facts(false, true, false, true, false, false), false, true },
        { "ATextMode", Facts(true, false, false, true, false, false), false, false },
        { "ACopytoBrd", Facts(true, true, false, true, false, true), true, true },
        { "ACopytoBrd", Facts(true, true, false, true, false, false), false, true },
        { "ANewBkmark", Facts(true, true, false, true, false, true), true, true },
        { "ANewBkmark", Facts(true, true, false, true, true, true), false, false },
        { "ANewIndex2", Facts(true, true, false, false, false, true), false, false },
        { "ANewIndex", Facts(true, true, false, true, false, false), false, false },
        { "AExportExeBook", Facts(true, true, false, true, true, false), false, false },
        { "ABookproperty", Facts(true, true, false, true, false, false), true, true },
        { "APembry", Facts(true, false, false, true, false, false), false, false },
        { "AOpenbookfromDialog", Facts(true, true, false, true, true, false), true, false },
        { "spd_indexStyle", Facts(true, true, false, true, false, false), true, true },
    };
    for (const RuleCase& c : cases) {
        // Several rows share an action name, so a failure is tagged with the action it came from.
        SCOPED_TRACE(c.action);
        const auto rules = ApplicationEvents1ActionUpdate(c.facts);
        // value() on a missing key would return a default entry and could match by chance.
        // Asserting the key first makes a missing action fail and stops the loop there.
        ASSERT_TRUE(rules.contains(c.action));
        EXPECT_EQ(rules.value(c.action).enabled, c.enabled);
        EXPECT_EQ(rules.value(c.action).visible, c.visible);
    }
}

TEST(ActionRules, listsBookmarksContentsAndMedia)
{
    // Starts from default facts and sets only list counts and selections. The second half of the
    // test reuses these facts with three changes.
    TActionFacts facts;
    facts.E = false;
    facts.bookmarkCount = 2;
    facts.bookmarkSelected = true;
    facts.indexCount = 3;
    facts.indexSelected = 0;
    facts.playlistCount = 1;
    auto rules = ApplicationEvents1ActionUpdate(facts);
    EXPECT_TRUE(rules.value("ADeleteBkMarkFromList").enabled);
    EXPECT_TRUE(rules.value("AGotoBkmark").enabled);
    EXPECT_TRUE(rules.value("ADeleteAllbkMark").enabled);
    EXPECT_FALSE(rules.value("ADeleteBkmark").visible); // no ribbon on the page
    EXPECT_TRUE(rules.value("AEditIndex").enabled);
    EXPECT_FALSE(rules.value("ADeleteIndex").enabled); // the first item cannot be deleted
    EXPECT_TRUE(rules.value("AGotoIndex").enabled);
    EXPECT_FALSE(rules.value("ANextMedia").enabled);

    // Selects the second index item, adds a second playlist entry and sets E. Every other fact
    // keeps its earlier value.
    facts.indexSelected = 1;
    facts.playlistCount = 2;
    facts.E = true;
    rules = ApplicationEvents1ActionUpdate(facts);
    EXPECT_FALSE(rules.value("ADeleteIndex").visible); // EXE books are never changed
    EXPECT_FALSE(rules.value("ADeleteBkMarkFromList").visible);
    EXPECT_TRUE(rules.value("ADeleteAllbkMark").enabled); // the list has items, as the rule says
    EXPECT_TRUE(rules.value("ANextMedia").enabled);
    EXPECT_TRUE(rules.value("APriorMedia").enabled);
}

TEST(ActionRules, searchSettingsAndReturn)
{
    // Facts build up: each check runs with every change made above it still in place, so
    // reordering these lines changes what is tested.
    TActionFacts facts;
    EXPECT_FALSE(ApplicationEvents1ActionUpdate(facts).value("ASearch").visible);
    facts.textBook = true;
    EXPECT_TRUE(ApplicationEvents1ActionUpdate(facts).value("ASearch").visible);
    facts.readingAloud = true;
    EXPECT_FALSE(ApplicationEvents1ActionUpdate(facts).value("ASysSet").enabled);
    EXPECT_FALSE(ApplicationEvents1ActionUpdate(facts).value("AReturnPage").enabled);
    facts.returnPageExists = true;
    EXPECT_TRUE(ApplicationEvents1ActionUpdate(facts).value("AReturnPage").enabled);
    facts.showAssistLine = true;
    EXPECT_TRUE(ApplicationEvents1ActionUpdate(facts).value("Aup").enabled);
    facts.F = false;
    EXPECT_FALSE(ApplicationEvents1ActionUpdate(facts).value("ADown").enabled);
}

// Rows sit on both sides of 30000000. Below it the book is compacted silently whatever the flags
// are. At or above it, both flags set means ask, autoCompact off means leave it alone, and
// autoCompact without prompt means compact with a notice.
TEST(Compaction, decisionAtTheThreshold)
{
    struct Case
    {
        qint64 size;
        bool autoCompact;
        bool prompt;
        CompactChoice expected;
    } const cases[] = {
        { 0, false, false, CompactChoice::CompactSilently },
        { 29999999, false, true, CompactChoice::CompactSilently },
        { 30000000, true, true, CompactChoice::Ask },
        { 30000000, false, true, CompactChoice::LeaveAlone },
        { 30000000, true, false, CompactChoice::CompactWithNotice },
        { 900000000, false, false, CompactChoice::LeaveAlone },
    };
    for (const Case& c : cases) {
        // Tags a failure with the size from its row.
        SCOPED_TRACE(c.size);
        EXPECT_EQ(DecideCompaction(c.size, c.autoCompact, c.prompt), c.expected);
    }
}

// Judging by the comments below, the first argument is the yes or no answer and the second is the
// don't-ask-again tick; the third is true in every case. Only a no with the tick turns autoCompact
// off.
TEST(Compaction, answersToThePrompt)
{
    // "是" with "以后不再提示我": compact now and never ask again.
    TCompactAnswer a = ApplyCompactAnswer(true, true, true);
    EXPECT_TRUE(a.compact);
    EXPECT_FALSE(a.promptCompact);
    EXPECT_TRUE(a.autoCompact);
    // "否" alone: ask again next time.
    a = ApplyCompactAnswer(false, false, true);
    EXPECT_FALSE(a.compact);
    EXPECT_TRUE(a.promptCompact);
    EXPECT_TRUE(a.autoCompact);
    // "否" with "以后不再提示我": the no holds for later books too.
    a = ApplyCompactAnswer(false, true, true);
    EXPECT_FALSE(a.compact);
    EXPECT_FALSE(a.promptCompact);
    EXPECT_FALSE(a.autoCompact);
}

TEST(BottomBar, buttonsAndHiddenPlace)
{
    // Buttons step 66 pixels apart after an 8-pixel margin and sit 17 below the origin, so button
    // 8 lands at 100+8+528=636 across.
    EXPECT_EQ(BottomBarButtonPos(QPoint(100, 500), 0), QPoint(108, 517));
    EXPECT_EQ(BottomBarButtonPos(QPoint(100, 500), 8), QPoint(100 + 8 + 66 * 8, 517));
    // For a height of 700 and a bar of 80, the shown bar's top is 700-80=620, while the hidden
    // place is 678, which leaves 22 pixels of the bar above the bottom.
    EXPECT_EQ(BottomBarTop(700, 80, false), 620);
    EXPECT_EQ(BottomBarTop(700, 80, true), 678);
    // The expected 152 matches (900-620)/2+12.
    EXPECT_EQ(BottomBarLeft(900, 620, 12), 152);
}

TEST(BottomBar, musicAndSpeechPanelsStandOverTheBarInsideTheWindow)
{
    struct Case
    {
        int windowWidth;
        QSize panel;
        int mainLeft, mainTop, barTop, buttonLeft;
        QPoint place;
    } const cases[] = {
        { 800, QSize(300, 120), 10, 20, 500, 200, QPoint(210, 416) },
        { 800, QSize(300, 120), 10, 20, 500, 400, QPoint(410, 416) },
        { 800, QSize(300, 120), 10, 20, 500, 700, QPoint(500, 416) }, // would run off the right edge
        { 200, QSize(300, 120), 0, 0, 100, 0, QPoint(-100, -4) },
    };
    // The expected places fit x=mainLeft+buttonLeft, kept to at most windowWidth minus the panel
    // width, and y=mainTop+barTop-panelHeight+16. For example, 10+200=210 and 20+500-120+16=416.
    // In the third row, 710 is held to 800-300=500, and in the narrow window it falls to -100.
    for (const Case& c : cases)
        EXPECT_EQ(
            BarPanelPlace(c.windowWidth, c.panel, c.mainLeft, c.mainTop, c.barTop, c.buttonLeft), c.place);
}

TEST(BottomBar, styleMenuListsPngFilesByNameAndChecksTheSetting)
{
    const QString folder = MakeTestFolder(QStringLiteral("Toolb"));
    // Five files, one of them not a picture. Blue.PNG must be listed, so the extension check
    // ignores case.
    for (const char* name : { "Zeta.png", "Blue.PNG", "Tavio.png", "notes.txt", "a.b.png" })
        WriteTestFile(folder + u'/' + QString::fromLatin1(name), "x");
    const QList<TToolbarStyleItem> items = ListBottombarPictures(folder, QStringLiteral("Tavio.png"));
    // The four pictures come back in case-sensitive name order, so names starting with capitals
    // come before a.b.png.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].fileName, QStringLiteral("Blue.PNG"));
    EXPECT_EQ(items[0].caption, QStringLiteral("Blue"));
    EXPECT_FALSE(items[0].checked); // "Blue" + ".png" is not "Blue.PNG"
    EXPECT_EQ(items[1].fileName, QStringLiteral("Tavio.png"));
    EXPECT_TRUE(items[1].checked);
    EXPECT_EQ(items[2].fileName, QStringLiteral("Zeta.png"));
    // The caption of a.b.png is cut at its first dot.
    EXPECT_EQ(items[3].caption, QStringLiteral("a"));
}
