// The reader's settings dialog: filled from the settings and the book, each change applied at
// once, book columns written at once.
#include "frmset.h"

#include "frmmain.h"
#include "messagebox.h"
#include "readerclock.h"
#include "settings.h"
#include "windowtestsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QSpinBox>
#include <QTabWidget>

namespace {

class SettingsDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetDefaultSettings();
        TavioSet.QueryClose = false;
        TavioSet.FullScreen = true;
        SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("books"));
        book = BookWithTextPages(folder, "set.pfq", 4);
    }
    ScopedDialogAnswers answers;
    QString folder;
    QString book;
};

} // namespace

TEST_F(SettingsDialogTest, fillsFromTheSettingsAndAppliesEachChange)
{
    TavioSet.PageturnEffect = 2;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    TFrm_Set dialog(window);
    EXPECT_EQ(dialog.PageControl1->tabText(0), QStringLiteral("系统"));
    EXPECT_TRUE(dialog.chk_closePageTurnEffect->isChecked());
    EXPECT_EQ(TavioSet.PageturnEffect, 0); // any value but 1 is stored as 0
    EXPECT_TRUE(dialog.chk_gradually->isEnabled());
    dialog.chk_closePageTurnEffect->setChecked(false);
    EXPECT_EQ(TavioSet.PageturnEffect, 1);
    EXPECT_FALSE(dialog.chk_gradually->isEnabled());

    dialog.cmb_rollExpand->setCurrentIndex(4);
    EXPECT_EQ(TavioSet.pageRollExpand, 4);
    dialog.chk_closesound->setChecked(true);
    EXPECT_FALSE(TavioSet.playsound);
    dialog.SpinEdt_auto->setValue(30);
    EXPECT_EQ(TavioSet.autopagetime, 30);
    dialog.chk_sameBookEdge->setChecked(!dialog.chk_sameBookEdge->isChecked());
    EXPECT_EQ(TavioSet.SameBookedge, !dialog.chk_sameBookEdge->isChecked());

    // The reminder: the group shows while a reminder is wanted, the time reaches the clock.
    dialog.chk_prompt->setChecked(true);
    EXPECT_FALSE(TavioSet.IsClockPrompt);
    EXPECT_TRUE(dialog.grp_promptSet->isHidden());
    dialog.chk_prompt->setChecked(false);
    dialog.Spn_hour->setValue(21);
    dialog.spn_min->setValue(45);
    EXPECT_EQ(TavioSet.ClockPrompttime, QTime(21, 45));
    EXPECT_EQ(window.Clock()->alarm().time(), QTime(21, 45));
}

TEST_F(SettingsDialogTest, ruledLinesOfTheBookAreWrittenAtOnce)
{
    {
        TFrm_main window(book, false);
        ASSERT_TRUE(window.FormCreate());
        ASSERT_EQ(window.Session().BookRecord().TextLineColor, -1);
        TFrm_Set dialog(window);
        EXPECT_EQ(dialog.cmb_textline->currentIndex(), 0); // "无"
        EXPECT_TRUE(dialog.findChild<QWidget*>(QStringLiteral("lab_linecolor"))->isHidden());
        dialog.cmb_textline->setCurrentIndex(1); // "直线"
        EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("lab_linecolor"))->isHidden());
        EXPECT_EQ(window.Session().BookRecord().TextLineColor, 0xCCCCCC);
        dialog.cmb_pageNumberSHow->setCurrentIndex(2);
    }
    TFrm_main again(book, false);
    ASSERT_TRUE(again.FormCreate());
    EXPECT_EQ(again.Session().BookRecord().TextLineColor, 0xCCCCCC);
    EXPECT_EQ(again.Session().BookRecord().DashStyle, 0);
    EXPECT_EQ(again.Session().BookRecord().PageNumberStyle, 2);
}
