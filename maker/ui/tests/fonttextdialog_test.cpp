/*
 * Drives TFrm_Fonttext against the global TavioSet settings. Each test starts from default
 * settings, fills the dialog from them and changes controls. It then checks Values(), Changed(),
 * the coupled controls, or what EvaluateFontText stores. Some tests also check what reaches disk,
 * by reloading the settings group. ScopedDialogAnswers captures any message box and supplies its
 * answer, so no test blocks on a question.
 */
#include "fonttextdialog.h"

#include "fonts.h"
#include "messagebox.h"
#include "settings.h"
#include "testsupport.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

class FontTextDialogTest : public ::testing::Test
{
protected:
    // The tests write into the global TavioSet, so each one resets it to defaults and installs the
    // font aliases before any dialog is built.
    void SetUp() override
    {
        SetDefaultSettings();
        InstallFontAliases();
    }
};

// Triggers every action in PresetGroup whose data equals the tag. A tag that no action carries
// triggers nothing.
void TriggerPreset(TFrm_Fonttext& dialog, int tag)
{
    for (QAction* item : dialog.PresetGroup->actions())
        if (item->data().toInt() == tag)
            item->trigger();
}

} // namespace

// The defaults give font size 13, page width 460, page height 650 and gutter 60. Changed() stays
// false because filling only sets the baseline it compares against.
TEST_F(FontTextDialogTest, FillingFromTheSettingsLeavesTheDialogUnchanged)
{
    TFrm_Fonttext dialog;
    dialog.FillFromValues(FontLayoutFromSettings(TavioSet));
    EXPECT_FALSE(dialog.Changed());
    EXPECT_EQ(dialog.cmb_font->currentText(), QStringLiteral("宋体"));
    EXPECT_EQ(dialog.spn_fontsize->value(), 13);
    EXPECT_EQ(dialog.Slider_pw->value(), 460);
    EXPECT_EQ(dialog.Spn_PH2->value(), 650);
    EXPECT_EQ(dialog.spn_roll->value(), 60);
    dialog.show();
    dialog.grab().save(TestOutputFolder() + QStringLiteral("/fonttext-dialog.png"));
}

TEST_F(FontTextDialogTest, StandardLargePresetSetsItsValuesAndTheFlag)
{
    TFrm_Fonttext dialog;
    dialog.FillFromValues(FontLayoutFromSettings(TavioSet));
    // Line spacing is moved to 30 first, so the 10 read later shows that the preset resets it.
    dialog.spn_lineju->setValue(30);
    // Tag 6 gives the same values as row 6 of the preset table: 35, 56, 71, 541 and 765.
    TriggerPreset(dialog, 6);
    const FontLayoutValues v = dialog.Values();
    EXPECT_EQ(v.px, 35);
    EXPECT_EQ(v.py, 56);
    EXPECT_EQ(v.gutter, 71);
    // The slider snaps to nothing: 541 is no multiple of the spin step and still stands.
    EXPECT_EQ(v.pageWidth, 541);
    EXPECT_EQ(dialog.Spn_PW2->value(), 541);
    EXPECT_EQ(v.pageHeight, 765);
    EXPECT_EQ(v.lineSpacing, 10);
    EXPECT_TRUE(dialog.Changed());
}

TEST_F(FontTextDialogTest, VerticalTextOnAndOffLeavesRightToLeftOffAndEnabled)
{
    TFrm_Fonttext dialog;
    dialog.FillFromValues(FontLayoutFromSettings(TavioSet));
    // Turning vertical text on forces right-to-left on and locks it. Turning vertical text off
    // clears right-to-left and unlocks it.
    dialog.chk_vert->setChecked(true);
    EXPECT_TRUE(dialog.chk_right2left->isChecked());
    EXPECT_FALSE(dialog.chk_right2left->isEnabled());
    dialog.chk_vert->setChecked(false);
    EXPECT_FALSE(dialog.chk_right2left->isChecked());
    EXPECT_TRUE(dialog.chk_right2left->isEnabled());
}

TEST_F(FontTextDialogTest, AFontThatIsNotInstalledShowsAndStoresTheFirstFont)
{
    TavioSet.MakerFontname = "No Such Font 9z";
    TFrm_Fonttext dialog;
    dialog.FillFromValues(FontLayoutFromSettings(TavioSet));
    ASSERT_GT(dialog.cmb_font->count(), 0);
    EXPECT_EQ(dialog.cmb_font->currentIndex(), 0);
    ScopedDialogAnswers answers;
    // With no pages, EvaluateFontText stores everything, so the font name saved is the first item
    // the combo fell back to.
    EvaluateFontText(dialog, false, {});
    EXPECT_EQ(FromAnsi(TavioSet.MakerFontname), dialog.cmb_font->itemText(0));
}

TEST_F(FontTextDialogTest, ColourAndSmoothingDoNotCountAsAChange)
{
    TFrm_Fonttext dialog;
    dialog.FillFromValues(FontLayoutFromSettings(TavioSet));
    // Colour and smoothing are kept apart from the layout, so they never count as a change; bold
    // does count.
    dialog.SetFontColor(0x0000FF);
    dialog.Chk_Antialias->setChecked(false);
    EXPECT_FALSE(dialog.Changed());
    dialog.chk_fontbold->setChecked(false);
    EXPECT_TRUE(dialog.Changed());
}

TEST_F(FontTextDialogTest, WidthSpinAndSliderFollowEachOtherAndResizeThePreview)
{
    TFrm_Fonttext dialog;
    dialog.FillFromValues(FontLayoutFromSettings(TavioSet));
    // At the default width of 460, each preview page is 460 × 4/23 = 80 wide, which gives 160 in
    // total.
    EXPECT_EQ(dialog.pnl_preview->width(), 160);
    dialog.Spn_PW2->setValue(690);
    EXPECT_EQ(dialog.Slider_pw->value(), 690);
    // The width 690 gives 690 × 4/23 = 120 per page, so the preview becomes 240 wide.
    EXPECT_EQ(dialog.pnl_preview->width(), 240);
    dialog.slider_ph->setValue(900);
    EXPECT_EQ(dialog.Spn_PH2->value(), 900);
}

TEST_F(FontTextDialogTest, OkWithPagesAndNoChangeAsksNothingAndTakesTheColour)
{
    TFrm_Fonttext dialog;
    dialog.FillFromValues(FontLayoutFromSettings(TavioSet));
    dialog.SetFontColor(0x00FF00);
    ScopedDialogAnswers answers;
    bool repaged = false;
    // With pages and no layout change, no question is asked, the repage callback never runs, and
    // only the colour is taken.
    EXPECT_EQ(EvaluateFontText(dialog, true, [&] { repaged = true; }), FontTextAction::StoreColorOnly);
    EXPECT_TRUE(answers.Messages().isEmpty());
    EXPECT_FALSE(repaged);
    EXPECT_EQ(TavioSet.Makerfontcolor, 0x00FF00);
}

TEST_F(FontTextDialogTest, AnsweringNoKeepsTheLayoutButTakesColourAndSmoothing)
{
    TFrm_Fonttext dialog;
    dialog.FillFromValues(FontLayoutFromSettings(TavioSet));
    dialog.spn_fontsize->setValue(20);
    dialog.Slider_pw->setValue(600);
    dialog.Chk_Antialias->setChecked(false);
    ScopedDialogAnswers answers;
    // The preset answer No is returned to the repaging question. The layout settings then keep
    // their defaults, while the smoothing change is still stored.
    answers.PresetButton(kIdNo);
    bool repaged = false;
    EXPECT_EQ(EvaluateFontText(dialog, true, [&] { repaged = true; }), FontTextAction::StoreColorOnly);
    ASSERT_EQ(answers.MessageTexts(), QStringList { QString::fromUtf8(kMsgRepageQuestion) });
    EXPECT_FALSE(repaged);
    EXPECT_EQ(TavioSet.Makerfontsize, 13);
    EXPECT_EQ(TavioSet.MakerPW, 460);
    EXPECT_FALSE(TavioSet.MakerfontAntialias);
}

TEST_F(FontTextDialogTest, AnsweringYesStoresSavesAndPagesAgainOnTheNewLayout)
{
    TFrm_Fonttext dialog;
    dialog.FillFromValues(FontLayoutFromSettings(TavioSet));
    dialog.spn_fontsize->setValue(20);
    ScopedDialogAnswers answers;
    answers.PresetButton(kIdYes);
    int sizeWhenRepaged = 0;
    // The callback reads the font size at the moment of repaging; seeing 20 there shows the
    // settings are stored before the repage runs.
    EXPECT_EQ(EvaluateFontText(dialog, true, [&] { sizeWhenRepaged = TavioSet.Makerfontsize; }),
        FontTextAction::StoreAndRepage);
    EXPECT_EQ(sizeWhenRepaged, 20);
    // Zeroing the field and then reloading the group proves that the value 20 came from the saved
    // settings and not from memory.
    TavioSet.Makerfontsize = 0;
    LoadSettings(kGroupMaker);
    EXPECT_EQ(TavioSet.Makerfontsize, 20);
}

TEST_F(FontTextDialogTest, OkWithAnEmptyListStoresEverythingWithoutAsking)
{
    TFrm_Fonttext dialog;
    dialog.FillFromValues(FontLayoutFromSettings(TavioSet));
    dialog.spn_px->setValue(40);
    dialog.SetFontColor(0x112233);
    ScopedDialogAnswers answers;
    // With no pages, the layout and the colour are both stored and saved, and no question is
    // asked.
    EXPECT_EQ(EvaluateFontText(dialog, false, {}), FontTextAction::StoreAll);
    EXPECT_TRUE(answers.Messages().isEmpty());
    LoadSettings(kGroupMaker);
    EXPECT_EQ(TavioSet.MakerPx, 40);
    EXPECT_EQ(TavioSet.Makerfontcolor, 0x112233);
}

// The font choices must include the system name used by the defaults, and no name may begin with
// '@'.
TEST_F(FontTextDialogTest, FontChoicesOfferTheSystemNamesAndNoAtNames)
{
    const QStringList fonts = MakerFontChoices();
    EXPECT_TRUE(fonts.contains(QStringLiteral("宋体")));
    for (const QString& name : fonts)
        EXPECT_FALSE(name.startsWith(QLatin1Char('@'))) << name.toStdString();
}
