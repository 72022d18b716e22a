// The reader's settings dialog: filled from the settings and the book, each change applied at
// once, book columns written at once.
#include "frmset.h"

#include "bookdocument.h"
#include "clicks.h"
#include "frmmain.h"
#include "messagebox.h"
#include "readerclock.h"
#include "settings.h"
#include "windowtestsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// Each test starts from default settings, with the quit question and speech check off and full
// screen on, plus a four-page text book in a fresh folder.
class SettingsDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetDefaultSettings();
        TavioSet.QueryClose = false;
        TavioSet.PromptCheckSpeech = false; // the tests have a sound output: no speech check at start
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
    // Set before the window exists, so the dialog is filled from this value.
    TavioSet.PageturnEffect = 2;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    // The caller owns the dialog through the returned unique_ptr.
    const std::unique_ptr<TFrm_Set> made = window.MakeSettingsDialog();
    TFrm_Set& dialog = *made;
    EXPECT_EQ(dialog.PageControl1->tabText(0), QStringLiteral("系统"));
    // A stored value other than 1 shows the effect as closed, and chk_gradually is enabled only
    // while that box is checked.
    EXPECT_TRUE(dialog.chk_closePageTurnEffect->isChecked());
    EXPECT_EQ(TavioSet.PageturnEffect, 0); // any value but 1 is stored as 0
    EXPECT_TRUE(dialog.chk_gradually->isEnabled());
    // Unchecking writes 1 straight into TavioSet, with no OK press, and disables chk_gradually.
    dialog.chk_closePageTurnEffect->setChecked(false);
    EXPECT_EQ(TavioSet.PageturnEffect, 1);
    EXPECT_FALSE(dialog.chk_gradually->isEnabled());

    dialog.cmb_rollExpand->setCurrentIndex(4);
    EXPECT_EQ(TavioSet.pageRollExpand, 4);
    dialog.chk_closesound->setChecked(true);
    EXPECT_FALSE(TavioSet.playsound);
    dialog.SpinEdt_auto->setValue(30);
    EXPECT_EQ(TavioSet.autopagetime, 30);
    // Flips the box from whatever it was, so the check holds for either starting state;
    // SameBookedge always ends up the opposite of the box.
    dialog.chk_sameBookEdge->setChecked(!dialog.chk_sameBookEdge->isChecked());
    EXPECT_EQ(TavioSet.SameBookedge, !dialog.chk_sameBookEdge->isChecked());

    // The reminder: the group shows while a reminder is wanted, the time reaches the clock.
    dialog.chk_prompt->setChecked(true);
    // chk_prompt reads the other way from IsClockPrompt: checking it turns the reminder off and
    // hides grp_promptSet.
    EXPECT_FALSE(TavioSet.IsClockPrompt);
    EXPECT_TRUE(dialog.grp_promptSet->isHidden());
    dialog.chk_prompt->setChecked(false);
    // With the reminder on again, each spin's value reaches ClockPrompttime and the alarm of the
    // window's RxClock1 clock.
    dialog.Spn_hour->setValue(21);
    dialog.spn_min->setValue(45);
    EXPECT_EQ(TavioSet.ClockPrompttime, QTime(21, 45));
    EXPECT_EQ(FindNamed<TReaderClock>(&window, "RxClock1")->alarm().time(), QTime(21, 45));
}

TEST_F(SettingsDialogTest, ruledLinesOfTheBookAreWrittenAtOnce)
{
    {
        TFrm_main window(book, false);
        ASSERT_TRUE(window.FormCreate());
        // The book record starts at -1, which the dialog shows as index 0.
        ASSERT_EQ(window.Session().BookRecord().TextLineColor, -1);
        const std::unique_ptr<TFrm_Set> made = window.MakeSettingsDialog();
        TFrm_Set& dialog = *made;
        EXPECT_EQ(dialog.cmb_textline->currentIndex(), 0); // "无"
        EXPECT_TRUE(dialog.findChild<QWidget*>(QStringLiteral("lab_linecolor"))->isHidden());
        // Index 1 shows the colour label and writes a colour into the book record at once.
        dialog.cmb_textline->setCurrentIndex(1); // "直线"
        EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("lab_linecolor"))->isHidden());
        EXPECT_EQ(window.Session().BookRecord().TextLineColor, 0xCCCCCC);
        dialog.cmb_pageNumberSHow->setCurrentIndex(2);
    }
    // The first window is destroyed before this one opens the same file, so these values,
    // including the page number style set at the end of the block, can only come from what was
    // written to the book.
    TFrm_main again(book, false);
    ASSERT_TRUE(again.FormCreate());
    EXPECT_EQ(again.Session().BookRecord().TextLineColor, 0xCCCCCC);
    EXPECT_EQ(again.Session().BookRecord().DashStyle, 0);
    EXPECT_EQ(again.Session().BookRecord().PageNumberStyle, 2);
}

// With no main window, the dialog reports each change by signal: lookChanged, bookDisplayChanged,
// viewSettingsChanged with a value, and commandRequested with an action name.
TEST_F(SettingsDialogTest, overADocumentAloneItSaysWhatChangedAndWritesTheBook)
{
    TBookDocument document;
    ASSERT_TRUE(document.Open(book));
    TFrm_Set dialog(document, false, true, nullptr);
    QSignalSpy look(&dialog, &TFrm_Set::lookChanged);
    QSignalSpy display(&dialog, &TFrm_Set::bookDisplayChanged);
    QSignalSpy view(&dialog, &TFrm_Set::viewSettingsChanged);
    QSignalSpy command(&dialog, &TFrm_Set::commandRequested);
    // A check box answers on its box and caption, at its left end.
    const auto ClickBox = [](QCheckBox* box) { return ClickControlAt(box, QPoint(8, box->height() / 2)); };
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    dialog.PageControl1->setCurrentWidget(dialog.tab_read);
    const bool thick = TavioSet.BookEdgeThickNess;
    ASSERT_TRUE(ClickBox(dialog.chk_thickness));
    EXPECT_EQ(TavioSet.BookEdgeThickNess, !thick);
    EXPECT_EQ(look.count(), 1);
    ASSERT_TRUE(ClickBox(dialog.chk_closesound));
    ASSERT_EQ(view.count(), 1);
    EXPECT_FALSE(view.at(0).at(0).toBool());

    dialog.PageControl1->setCurrentWidget(dialog.tab_page);
    dialog.Chk_Antialias->setFocus();
    ASSERT_TRUE(ClickBox(dialog.chk_bold));
    ASSERT_EQ(display.count(), 1);
    // The bold change lands in the document's own book record, not only in the dialog.
    EXPECT_EQ(document.Session().BookRecord().FontBold, dialog.chk_bold->isChecked());

    dialog.PageControl1->setCurrentWidget(dialog.tab_cover);
    // The paper button is reported as a single commandRequested signal naming ASelectPaper.
    ASSERT_TRUE(ClickControl(dialog.btn_selectPaper));
    ASSERT_EQ(command.count(), 1);
    EXPECT_EQ(command.at(0).at(0).toByteArray(), QByteArray("ASelectPaper"));
}
