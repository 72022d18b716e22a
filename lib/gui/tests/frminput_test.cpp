/*
 * Tests the one-line input dialog Tfrm_input and ShowInputDialog, which runs it modally and
 * returns the typed text. WhenModal registers a callback that runs once a modal widget is active.
 * It must be set up before ShowInputDialog, because that call blocks until the dialog ends.
 * ScopedDialogAnswers takes the dialog's place with a queue of preset answers and records each
 * prompt it is given. The skin test changes global settings and puts them back afterwards.
 */
#include "dialogtest.h"
#include "frminput.h"
#include "messagebox.h"
#include "qvcontrols.h"
#include "settings.h"
#include "skinset.h"
#include "skinuitest.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

Tfrm_input* ActiveInput()
{
    // The result is null when no modal widget is active or when the active one is not a
    // Tfrm_input.
    return qobject_cast<Tfrm_input*>(QApplication::activeModalWidget());
}

TEST(Tfrm_input, aNewDialogHasAnEmptyPromptTheCaptionAndAPlainEditableCombo)
{
    Tfrm_input dialog;
    EXPECT_TRUE(dialog.Label1->text().isEmpty());
    EXPECT_EQ(dialog.SkinCaption(), QStringLiteral("输入"));
    EXPECT_TRUE(dialog.cmb_title->isEditable());
    // With no completer, text typed into the combo box is never auto-completed from its list.
    EXPECT_EQ(dialog.cmb_title->completer(), nullptr);
    EXPECT_EQ(dialog.SpeedButton1->text(), QStringLiteral("确定"));
    EXPECT_EQ(dialog.SpeedButton2->text(), QStringLiteral("取消"));
    EXPECT_EQ(dialog.SpeedButton1->size(), QSize(69, 24));
    EXPECT_EQ(dialog.Label1->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.size(), QSize(373, 96));
}

// These are the six ways to end the dialog. Only the first three confirm it.
enum class Finish { EnterInCombo, KeypadEnter, OkButton, EscInCombo, CancelButton, CloseWindow };

struct FinishCase
{
    const char* name;
    Finish finish;
    bool confirmed;
};

TEST(ShowInputDialog, theTypedTextComesBackOnlyWhenConfirmed)
{
    const FinishCase cases[] = {
        { "Enter in the combo box", Finish::EnterInCombo, true },
        { "Enter on the keypad", Finish::KeypadEnter, true },
        { "确定", Finish::OkButton, true },
        { "Esc in the combo box", Finish::EscInCombo, false },
        { "取消", Finish::CancelButton, false },
        { "the window closed", Finish::CloseWindow, false },
    };
    for (const FinishCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The prompt is copied inside the callback because the dialog no longer exists once
        // ShowInputDialog returns.
        QString prompt;
        WhenModal([&](QWidget*) {
            Tfrm_input* dialog = ActiveInput();
            ASSERT_NE(dialog, nullptr);
            prompt = dialog->Label1->text();
            QLineEdit* edit = dialog->cmb_title->lineEdit();
            edit->setText(QStringLiteral("http://music.example.com/歌.mp3"));
            switch (c.finish) {
            case Finish::EnterInCombo:
                SendKey(edit, Qt::Key_Return);
                break;
            case Finish::KeypadEnter:
                // With KeypadModifier, Key_Enter arrives as the keypad's Enter key rather than the
                // main Return key.
                SendKey(edit, Qt::Key_Enter, Qt::KeypadModifier);
                break;
            case Finish::OkButton:
                dialog->SpeedButton1->click();
                break;
            case Finish::EscInCombo:
                SendKey(edit, Qt::Key_Escape);
                break;
            case Finish::CancelButton:
                dialog->SpeedButton2->click();
                break;
            case Finish::CloseWindow:
                dialog->close();
                break;
            }
        });
        const QString answer = ShowInputDialog(QStringLiteral("音乐的链接网址"));
        EXPECT_EQ(prompt, QStringLiteral("音乐的链接网址"));
        // A dialog that was not confirmed gives back a null QString, even though text had been
        // typed.
        EXPECT_EQ(answer, c.confirmed ? QStringLiteral("http://music.example.com/歌.mp3") : QString());
        // Each case must leave no modal widget behind, or the next case's callback would find the
        // wrong dialog.
        Pump();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST(ShowInputDialog, theAnsiFormTakesAndGivesGbk)
{
    WhenModal([](QWidget*) {
        Tfrm_input* dialog = ActiveInput();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Label1->text(), QStringLiteral("搜音乐："));
        SaveShot(dialog, QStringLiteral("input_dialog_empty.png"));
        dialog->cmb_title->lineEdit()->setText(QStringLiteral("月亮代表我的心"));
        SaveShot(dialog, QStringLiteral("input_dialog.png"));
        dialog->SpeedButton1->click();
    });
    // The prompt goes in as GBK bytes and is shown decoded. The typed answer comes back re-encoded
    // as GBK bytes.
    EXPECT_EQ(ShowInputDialog(Gbk("搜音乐：")), Gbk("月亮代表我的心"));
}

TEST(ShowInputDialog, underTheSeamThePresetTextAnswersAndTheQueueEndsInCancel)
{
    ScopedDialogAnswers answers;
    answers.PresetInput(QStringLiteral("http://h/a/song.x.mp3"));
    // A null preset answers the second prompt as a cancel. The third call finds the queue empty
    // and is also cancelled, yet its prompt is still recorded.
    answers.PresetInput(QString());
    EXPECT_EQ(ShowInputDialog(QStringLiteral("音乐的链接网址")), QStringLiteral("http://h/a/song.x.mp3"));
    EXPECT_EQ(ShowInputDialog(QStringLiteral("second")), QString());
    EXPECT_EQ(ShowInputDialog(QStringLiteral("third")), QString());
    EXPECT_EQ(answers.InputPrompts(),
        (QStringList {
            QStringLiteral("音乐的链接网址"), QStringLiteral("second"), QStringLiteral("third") }));
}

TEST(Tfrm_input, underTheProgramsSkinTheClientAreaKeepsItsSize)
{
    // The current skin name is saved here. The inner block destroys the dialog before the name and
    // the skins folder are restored.
    const AnsiString skin = TavioSet.skinname;
    SetSkinsRootFolder(QStringLiteral(TAVIO_APP_DIR "/skin"));
    TavioSet.skinname = "Tavio";
    {
        Tfrm_input dialog;
        dialog.Label1->setText(QStringLiteral("请输入书签名称："));
        dialog.cmb_title->lineEdit()->setText(QStringLiteral("第三章 风雪山神庙"));
        dialog.show();
        ASSERT_TRUE(WaitExposed(&dialog));
        EXPECT_TRUE(dialog.IsSkinned());
        // Under the skin, the client panel keeps the same 373 by 96 size that the unskinned dialog
        // has.
        EXPECT_EQ(dialog.NcSkinpanel()->size(), QSize(373, 96));
        SaveShot(&dialog, QStringLiteral("input_dialog_skinned.png"));
    }
    TavioSet.skinname = skin;
    SetSkinsRootFolder(QString());
}

} // namespace
