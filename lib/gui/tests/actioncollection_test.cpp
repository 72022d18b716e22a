/*
 * Tests for TActionCollection, which builds named QActions from a table of entries and finds them
 * again by name. As the tests use it, an entry lists a name, text, hint, key, handler, a pointer
 * that receives the created action, and a checkable flag. Include merges another collection's
 * actions, and ApplyEnabled and ApplyStates set states by action name. The tests show three rules:
 * only actions with a key join the owner widget's action list; the shortcut context given to a
 * collection decides where its keys answer; names that have no action are skipped.
 */
#include "actioncollection.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <QWidget>

// The table has three shapes of entry: a full one with a hint and a handler, one with a key and a
// handle pointer that receives the created action, and one with only a name and text.
TEST(TActionCollection, makesTheTableActionsFoundByNameWithTheirHintsKeysAndHandlers)
{
    QWidget window;
    int opened = 0;
    int saved = 0;
    QAction* saveHandle = nullptr;
    // The window is the parent of the created actions, which is why findChild on it finds each one
    // by its object name.
    TActionCollection actions(&window);
    actions.Add({
        { "AOpen", QStringLiteral("打开"), QStringLiteral("打开文本文件"), {}, [&opened] { ++opened; } },
        { "ASave", QStringLiteral("保存"), {}, QKeySequence(Qt::CTRL | Qt::Key_S), [&saved] { ++saved; },
            &saveHandle },
        { "AQuiet", QStringLiteral("无事") },
    });

    auto* open = window.findChild<QAction*>(QStringLiteral("AOpen"));
    auto* save = window.findChild<QAction*>(QStringLiteral("ASave"));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(open->text(), QStringLiteral("打开"));
    EXPECT_EQ(open->toolTip(), QStringLiteral("打开文本文件"));
    // The hint fills both the tooltip and the status tip, and an entry with no hint leaves its
    // status tip empty.
    EXPECT_EQ(open->statusTip(), QStringLiteral("打开文本文件"));
    EXPECT_TRUE(save->statusTip().isEmpty());
    EXPECT_EQ(save, saveHandle);
    EXPECT_EQ(actions.Action("ASave"), save);
    EXPECT_EQ(actions.Action("AMissing"), nullptr);
    // Actions() holds every created action, including the one that has neither a handler nor a
    // key.
    EXPECT_EQ(actions.Actions().size(), 3);
    // Only an action with a key belongs to the window's key map.
    EXPECT_TRUE(window.actions().contains(save));
    EXPECT_FALSE(window.actions().contains(open));

    open->trigger();
    EXPECT_EQ(opened, 1);
    actions.Action("AQuiet")->trigger(); // no handler: nothing runs, nothing breaks

    // Shortcuts in the window's context answer only in an active window, so the test waits for
    // activation before it sends Ctrl+S.
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saved, 1);
}

// A name in the table that has no action is skipped without error, and a later call changes only
// the names it lists.
TEST(TActionCollection, applyEnabledSetsTheNamedActionsAndSkipsNamesWithoutOne)
{
    QWidget window;
    TActionCollection actions(&window);
    actions.Add({ { "ARemove", QStringLiteral("移除") }, { "AEmpty", QStringLiteral("清空") } });
    actions.ApplyEnabled({ { "ARemove", false }, { "AEmpty", true }, { "ANotShownHere", false } });
    EXPECT_FALSE(actions.Action("ARemove")->isEnabled());
    EXPECT_TRUE(actions.Action("AEmpty")->isEnabled());
    actions.ApplyEnabled({ { "ARemove", true } });
    EXPECT_TRUE(actions.Action("ARemove")->isEnabled());
}

TEST(TActionCollection, includesAPartsActionsAndAppliesEnabledAndShownStatesToBoth)
{
    QWidget window;
    QWidget view(&window);
    TActionCollection viewActions(&view, Qt::WidgetWithChildrenShortcut);
    viewActions.Add({ { "ANext", QStringLiteral("下一页"), {}, QKeySequence(Qt::Key_Right) } });
    TActionCollection actions(&window);
    actions.Add({ { "AMark", QStringLiteral("书签"), {}, {}, {}, nullptr, true } });
    // Include merges by action, so including the same collection a second time adds no new entry
    // and the count stays at 2.
    actions.Include(viewActions);
    actions.Include(viewActions); // twice: still one entry
    EXPECT_EQ(actions.Actions().size(), 2);
    EXPECT_TRUE(actions.Action("AMark")->isCheckable());
    // The view's key belongs to the view, and only while the focus is inside it.
    EXPECT_TRUE(view.actions().contains(actions.Action("ANext")));
    EXPECT_EQ(actions.Action("ANext")->shortcutContext(), Qt::WidgetWithChildrenShortcut);

    // Each pair is enabled, then visible, as the checks below show. Cmb_Zoom has no action and is
    // skipped.
    actions.ApplyStates(
        { { "ANext", { false, true } }, { "AMark", { true, false } }, { "Cmb_Zoom", { false, false } } });
    EXPECT_FALSE(actions.Action("ANext")->isEnabled());
    EXPECT_TRUE(actions.Action("ANext")->isVisible());
    EXPECT_FALSE(actions.Action("AMark")->isVisible());
    actions.ApplyStates({ { "AMark", { true, true } } });
    EXPECT_TRUE(actions.Action("AMark")->isEnabled());
    EXPECT_TRUE(actions.Action("AMark")->isVisible());
}

// The pane's collection uses WidgetWithChildrenShortcut, so its Delete key must fire only while
// focus is in the pane. The same key sent to a sibling widget does nothing.
TEST(TActionCollection, aPaneCollectionsKeysAnswerOnlyWhileTheFocusIsInThePane)
{
    QWidget window;
    auto* pane = new QWidget(&window);
    auto* other = new QWidget(&window);
    for (QWidget* widget : { pane, other }) {
        widget->setFocusPolicy(Qt::StrongFocus);
        widget->resize(50, 50);
    }
    other->move(60, 0);
    int deleted = 0;
    TActionCollection actions(pane, Qt::WidgetWithChildrenShortcut);
    actions.Add({ { "Adelete", QStringLiteral("删除"), {}, QKeySequence(Qt::Key_Delete),
        [&deleted] { ++deleted; } } });
    EXPECT_EQ(actions.Action("Adelete")->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    EXPECT_TRUE(pane->actions().contains(actions.Action("Adelete")));

    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Delete);
    EXPECT_EQ(deleted, 0);
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_Delete);
    EXPECT_EQ(deleted, 1);
}
