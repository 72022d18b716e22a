/*
 * Tests TFrm_set, the maker settings dialog, against the global TavioSet. They cover what it shows
 * on opening and that the preview checkbox writes through at once. They also cover choosing an
 * image editor through a preset file-dialog answer and refusing an over-long path. The last test
 * runs ShowMakerSettings modally and closes it from a zero-delay timer, then checks that the
 * change was saved.
 */
#include "makersetdialog.h"

#include "messagebox.h"
#include "settings.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

TEST(MakerSettingsDialog, ShowsTheSettingsOnTheFirstTab)
{
    SetDefaultSettings();
    TavioSet.MakerOtherEditor = "/usr/bin/gimp";
    TavioSet.MakerPreviewMedia = false;
    TFrm_set dialog;
    EXPECT_EQ(dialog.PageControl->currentIndex(), 0);
    EXPECT_EQ(dialog.Edt_imageEditor->text(), QStringLiteral("/usr/bin/gimp"));
    // The editor field is read-only, so only the chooser can set the path.
    EXPECT_TRUE(dialog.Edt_imageEditor->isReadOnly());
    EXPECT_FALSE(dialog.chk_previewMedia->isChecked());
    dialog.grab().save(TestOutputFolder() + QStringLiteral("/maker-settings.png"));
}

TEST(MakerSettingsDialog, PreviewMusicBoxTakesEffectAtOnce)
{
    SetDefaultSettings();
    TavioSet.MakerPreviewMedia = true;
    TFrm_set dialog;
    // Each click writes TavioSet.MakerPreviewMedia at once, without any OK step.
    dialog.chk_previewMedia->click();
    EXPECT_FALSE(TavioSet.MakerPreviewMedia);
    dialog.chk_previewMedia->click();
    EXPECT_TRUE(TavioSet.MakerPreviewMedia);
}

TEST(MakerSettingsDialog, ChosenEditorGoesIntoTheSetting)
{
    SetDefaultSettings();
    TFrm_set dialog;
    ScopedDialogAnswers answers;
    // Two file names are queued: the first answers the button and the empty second one stands for
    // a cancelled dialog in the direct ChooseEditor call.
    answers.PresetFileName(QStringLiteral("/opt/paint/bin/paint"));
    answers.PresetFileName(QString());
    dialog.btn_choose->click();
    EXPECT_EQ(FromAnsi(TavioSet.MakerOtherEditor), QStringLiteral("/opt/paint/bin/paint"));
    EXPECT_EQ(dialog.Edt_imageEditor->text(), QStringLiteral("/opt/paint/bin/paint"));
    // The count is checked before the second call, so it covers only the button's dialog.
    ASSERT_EQ(answers.FileDialogs().size(), 1);
    EXPECT_EQ(answers.FileDialogs()[0].caption, QStringLiteral("指定"));
    // Cancelled: nothing changes.
    EXPECT_FALSE(dialog.ChooseEditor());
    EXPECT_EQ(FromAnsi(TavioSet.MakerOtherEditor), QStringLiteral("/opt/paint/bin/paint"));
}

TEST(MakerSettingsDialog, APathTheSettingCannotHoldIsRefused)
{
    SetDefaultSettings();
    TFrm_set dialog;
    ScopedDialogAnswers answers;
    // A path of 301 characters is refused with kMsgEditorPathTooLong, and the setting stays empty.
    answers.PresetFileName(QStringLiteral("/") + QString(300, QLatin1Char('a')));
    EXPECT_FALSE(dialog.ChooseEditor());
    EXPECT_TRUE(TavioSet.MakerOtherEditor.isEmpty());
    EXPECT_EQ(answers.MessageTexts(), QStringList { QString::fromUtf8(kMsgEditorPathTooLong) });
}

TEST(MakerSettingsDialog, ClosingSavesTheChangeSoThatARereadKeepsIt)
{
    SetDefaultSettings();
    TavioSet.MakerPreviewMedia = true;
    // The stored value is saved as true first, so reading false after the reload proves that
    // closing the dialog saved it.
    SaveSettings(kGroupMaker);
    // The zero-delay timer fires inside the modal loop of ShowMakerSettings, so it can find the
    // dialog as the active modal widget.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TFrm_set*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->chk_previewMedia->click();
        dialog->btn_close->click();
    });
    ShowMakerSettings(nullptr);
    EXPECT_FALSE(TavioSet.MakerPreviewMedia);
    LoadSettings(kGroupMaker);
    EXPECT_FALSE(TavioSet.MakerPreviewMedia);
}
