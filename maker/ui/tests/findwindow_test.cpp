/*
 * Tests TFrm_find on a four-page list. The tests inject SelectedIndex and ShowHit, so the window
 * reports hits through a lambda instead of a real page view. Together the tests cover stepping
 * forward and back from the selection, the not-found message, the order of the search history, and
 * an empty search text or list. They also check that the window stays on top without being modal.
 */
#include "findwindow.h"

#include "messagebox.h"
#include "testsupport.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Page 0 is the cover. Pages 1-3 are text pages, and each one's textIndex points at the entry
// appended just before it, so page k reads PageTexts[k-1].
TPageList Pages()
{
    TPageList list;
    list.AddPageRecord(QStringLiteral("/p/cover.jpg"), kPageCover);
    for (const char* text : { "abc abc", "none", "xABC" }) {
        Tlistreco r;
        r.textIndex = int(list.PageTexts.size());
        list.PageTexts.append(Gbk(text));
        list.AppendRecord(r);
    }
    return list;
}

} // namespace

// The search starts with page 1 selected. Down skips page 1 itself and page 2 ("none") and hits
// "xABC" on page 3 at offset 1, so the match ignores case. ShowHit moves the selection, so Up then
// searches back from page 3 and finds page 1.
TEST(FindWindow, NextAndPriorWalkThePagesFromTheSelection)
{
    const TPageList list = Pages();
    TFrm_find find(list);
    int selected = 1;
    QList<std::pair<int, qsizetype>> shown;
    find.SelectedIndex = [&] { return selected; };
    find.ShowHit = [&](int page, qsizetype pos, qsizetype length) {
        shown.append({ page, pos });
        selected = page;
        EXPECT_EQ(length, 3);
    };
    find.cmb_find->setCurrentText(QStringLiteral("abc"));
    find.btn_next->click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], std::make_pair(3, qsizetype(1)));
    find.btn_prior->click();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].first, 1);
    find.show();
    find.grab().save(TestOutputFolder() + QStringLiteral("/find-window.png"));
}

// "zzz" is entered, then "none", then "zzz" again. The history keeps two items, with "none" on
// top, so a text that is already listed is neither repeated nor moved.
TEST(FindWindow, NoMatchSaysSoAndNewTextsGoToTheTopOfTheHistory)
{
    const TPageList list = Pages();
    TFrm_find find(list);
    find.SelectedIndex = [] { return 0; };
    ScopedDialogAnswers answers;
    find.cmb_find->setCurrentText(QStringLiteral("zzz"));
    EXPECT_EQ(find.FindClick(FindDirection::Down).page, -1);
    EXPECT_EQ(answers.MessageTexts(), QStringList { QStringLiteral("没找到。") });
    find.cmb_find->setCurrentText(QStringLiteral("none"));
    find.FindClick(FindDirection::Down);
    find.cmb_find->setCurrentText(QStringLiteral("zzz"));
    find.FindClick(FindDirection::Up);
    ASSERT_EQ(find.cmb_find->count(), 2);
    EXPECT_EQ(find.cmb_find->itemText(0), QStringLiteral("none"));
    EXPECT_EQ(find.cmb_find->itemText(1), QStringLiteral("zzz"));
}

// An empty search text adds no history item. A real text on an empty list is still recorded but
// returns page -1 without any message.
TEST(FindWindow, AnEmptySearchOrAnEmptyListDoesNothing)
{
    const TPageList empty;
    TFrm_find find(empty);
    ScopedDialogAnswers answers;
    find.FindClick(FindDirection::Down);
    EXPECT_EQ(find.cmb_find->count(), 0);
    find.cmb_find->setCurrentText(QStringLiteral("abc"));
    EXPECT_EQ(find.FindClick(FindDirection::Down).page, -1);
    EXPECT_TRUE(answers.Messages().isEmpty());
    EXPECT_EQ(find.cmb_find->count(), 1);
}

TEST(FindWindow, StaysOnTopWithoutBlocking)
{
    const TPageList list;
    TFrm_find find(list);
    EXPECT_TRUE(find.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(find.isModal());
}
