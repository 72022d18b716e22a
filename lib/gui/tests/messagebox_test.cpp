/*
 * Tests the message box layer and its test seam. Flag words must map to buttons, a default button
 * and the result of closing the box. ScopedDialogAnswers records message boxes, file dialogs and
 * opened addresses, and answers them from queued presets; seams nest, and the innermost one
 * answers. Further tests check which addresses OpenInBrowser and OpenMailAddress accept and that
 * library messages and the home page go through the seam under ScopedGuiLibInit. The last two
 * drive a real QMessageBox through WhenModal when no seam is active.
 */
#include "dialogtest.h"
#include "guiinit.h"
#include "messagebox.h"
#include "programstart.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace {

struct ButtonCase
{
    // Buttons are listed in the order the box shows them.
    int flags;
    QList<int> buttons;
    int defaultButton;
    int closeResult;
};

TEST(MessageBoxButtons, flagsGiveTheButtonsTheirDefaultAndTheCloseResult)
{
    // A default beyond the buttons falls back to the first one. Closing gives Cancel when there is
    // a Cancel button, Abort for abort/retry/ignore, No for yes/no and OK when OK is the only
    // button.
    const ButtonCase cases[] = {
        { kMbOk, { kIdOk }, kIdOk, kIdOk },
        { kMbOk | kMbDefButton2, { kIdOk }, kIdOk, kIdOk }, // a default beyond the buttons
        { kMbOkCancel, { kIdOk, kIdCancel }, kIdOk, kIdCancel },
        { kMbOkCancel | kMbDefButton2 | kMbIconQuestion, { kIdOk, kIdCancel }, kIdCancel, kIdCancel },
        { kMbAbortRetryIgnore, { kIdAbort, kIdRetry, kIdIgnore }, kIdAbort, kIdAbort },
        { kMbAbortRetryIgnore | kMbDefButton3, { kIdAbort, kIdRetry, kIdIgnore }, kIdIgnore, kIdAbort },
        { kMbYesNoCancel | kMbDefButton3, { kIdYes, kIdNo, kIdCancel }, kIdCancel, kIdCancel },
        { kMbYesNo, { kIdYes, kIdNo }, kIdYes, kIdNo },
        { kMbYesNo | kMbDefButton2 | kMbIconWarning, { kIdYes, kIdNo }, kIdNo, kIdNo },
        { kMbRetryCancel, { kIdRetry, kIdCancel }, kIdRetry, kIdCancel },
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(MessageBoxButtons(c.flags), c.buttons);
        EXPECT_EQ(MessageBoxDefaultButton(c.flags), c.defaultButton);
        EXPECT_EQ(MessageBoxCloseResult(c.flags), c.closeResult);
    }
}

TEST(DialogSeam, messageBoxesAreRecordedAndAnsweredInOrder)
{
    ScopedDialogAnswers answers;
    // Presets are used in order, one per box.
    answers.PresetButton(kIdNo);
    EXPECT_EQ(AppMessageBox(QStringLiteral("真的要退出吗？"), kMbYesNo | kMbIconQuestion), kIdNo);
    // The queue is empty: answered as a user who closes the box.
    EXPECT_EQ(AppMessageBox(QStringLiteral("second"), kMbYesNoCancel), kIdCancel);
    // ShowMessage is recorded as an OK box with the information icon.
    ShowMessage(QStringLiteral("已经查找完毕"));

    ASSERT_EQ(answers.Messages().size(), 3);
    EXPECT_EQ(answers.Messages()[0].flags, kMbYesNo | kMbIconQuestion);
    EXPECT_EQ(answers.Messages()[0].answer, kIdNo);
    EXPECT_EQ(answers.Messages()[2].flags, kMbOk | kMbIconInformation);
    // A caption is filled in even though none was passed.
    EXPECT_FALSE(answers.Messages()[0].caption.isEmpty());
    EXPECT_EQ(answers.MessageTexts(),
        (QStringList {
            QStringLiteral("真的要退出吗？"), QStringLiteral("second"), QStringLiteral("已经查找完毕") }));
}

TEST(DialogSeam, theInnermostSeamAnswersAndTheOuterOneComesBack)
{
    ScopedDialogAnswers outer;
    outer.PresetButton(kIdRetry);
    {
        // While inner exists, it answers the boxes and the outer seam records nothing.
        ScopedDialogAnswers inner;
        inner.PresetButton(kIdIgnore);
        EXPECT_EQ(AppMessageBox(QStringLiteral("inner"), kMbAbortRetryIgnore), kIdIgnore);
        EXPECT_EQ(inner.Messages().size(), 1);
    }
    // Destroying the inner seam makes the outer one current again.
    EXPECT_EQ(ScopedDialogAnswers::Current(), &outer);
    EXPECT_EQ(AppMessageBox(QStringLiteral("outer"), kMbAbortRetryIgnore), kIdRetry);
    EXPECT_EQ(outer.MessageTexts(), QStringList { QStringLiteral("outer") });
}

TEST(DialogSeam, fileDialogsTakePresetNamesAndRecordTheRequest)
{
    ScopedDialogAnswers answers;
    answers.PresetFileName(QStringLiteral("/books/a.pfq"));
    // An empty preset stands for a cancelled dialog, which gives an empty name.
    answers.PresetFileName(QString()); // the user cancels the second one
    answers.PresetFileNames({ QStringLiteral("/p/1.jpg"), QStringLiteral("/p/2.jpg") });

    EXPECT_EQ(AskOpenFileName(nullptr, QStringLiteral("请打开Tavio书"), QStringLiteral("/books"),
                  QStringLiteral("Tavio书 (*.pfq *.lhh)")),
        QStringLiteral("/books/a.pfq"));
    EXPECT_EQ(AskSaveFileName(nullptr, QStringLiteral("save")), QString());
    EXPECT_EQ(AskOpenFileNames(nullptr, QStringLiteral("pictures")),
        (QStringList { QStringLiteral("/p/1.jpg"), QStringLiteral("/p/2.jpg") }));
    // With the presets used up, the result is an empty list, yet the call is still recorded: four
    // records for four calls.
    EXPECT_TRUE(AskOpenFileNames(nullptr, QStringLiteral("exhausted")).isEmpty());

    ASSERT_EQ(answers.FileDialogs().size(), 4);
    EXPECT_EQ(answers.FileDialogs()[0].kind, ScopedDialogAnswers::FileDialogRecord::Open);
    EXPECT_EQ(answers.FileDialogs()[0].folder, QStringLiteral("/books"));
    EXPECT_EQ(answers.FileDialogs()[0].filter, QStringLiteral("Tavio书 (*.pfq *.lhh)"));
    EXPECT_EQ(answers.FileDialogs()[1].kind, ScopedDialogAnswers::FileDialogRecord::Save);
    EXPECT_EQ(answers.FileDialogs()[2].kind, ScopedDialogAnswers::FileDialogRecord::OpenMany);
}

struct UrlCase
{
    const char* url;
    bool browser;
    bool mail;
};

TEST(OpenInBrowser, onlyWebAddressesReachTheBrowserAndOnlyMailAddressesTheMailer)
{
    // Only http and https addresses with a host reach the browser, whatever the scheme's case.
    // Only mailto reaches the mailer. Every other scheme, a scheme without "//", and an empty
    // address are refused.
    const UrlCase cases[] = {
        { "http://www.example.com/vq/", true, false },
        { "HTTPS://www.example.com/a?b=1", true, false },
        { "file:///etc/passwd", false, false },
        { "javascript:alert(1)", false, false },
        { "ftp://example.com/x", false, false },
        { "http:relative", false, false },
        { "mailto:someone@example.com", false, true },
        { "", false, false },
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.url);
        // Each case gets its own seam, so OpenedUrls holds only that case's addresses.
        ScopedDialogAnswers answers;
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(OpenInBrowser(url), c.browser);
        EXPECT_EQ(OpenMailAddress(url), c.mail);
        EXPECT_EQ(answers.OpenedUrls().size(), (c.browser ? 1 : 0) + (c.mail ? 1 : 0));
    }
}

TEST(GuiLibInit, messagesAndPagesOfTheNonWidgetLibrariesGoThroughTheSeams)
{
    ScopedGuiLibInit init;
    ScopedDialogAnswers answers;
    ShowUserMessage(QStringLiteral("程序\"Bindra\" 未找到！"));
    EXPECT_EQ(answers.MessageTexts(), QStringList { QStringLiteral("程序\"Bindra\" 未找到！") });

    const QString host = MakerWebHost();
    // The host is saved and restored, so later tests see the original.
    SetMakerWebHost(QStringLiteral("www.example.com"));
    EXPECT_TRUE(OpenHomePage());
    SetMakerWebHost(host);
    ASSERT_EQ(answers.OpenedUrls().size(), 1);
    EXPECT_EQ(answers.OpenedUrls()[0].host(), QStringLiteral("www.example.com"));
}

QMessageBox* ActiveBox()
{
    // While a box is in its exec loop, it is the active modal widget. qobject_cast gives null for
    // any other kind of widget.
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

TEST(AppMessageBox, theRealBoxShowsPlainTextWithTheDefaultButtonAndAnswersTheButtonPressed)
{
    QString shownText;
    Qt::TextFormat format = Qt::AutoText;
    QString defaultText;
    // No seam is active here, so a real QMessageBox appears. The callback inspects it and then
    // clicks the button labelled 是.
    WhenModal([&](QWidget*) {
        QMessageBox* box = ActiveBox();
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        format = box->textFormat();
        // defaultButton may be null, so its text is read only when the box has one.
        defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == QStringLiteral("是"))
                button->click();
        }
    });
    const int answer = AppMessageBox(QStringLiteral("<b>删除</b>这本书？"), kMbYesNo | kMbDefButton2);
    EXPECT_EQ(answer, kIdYes);
    EXPECT_EQ(shownText, QStringLiteral("<b>删除</b>这本书？"));
    // With plain text format, the <b> tags are shown as written and not as markup.
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(defaultText, QStringLiteral("否"));
}

TEST(AppMessageBox, escapeOnTheRealBoxGivesCancel)
{
    WhenModal([](QWidget* modal) {
        // Escape is sent straight to the modal box, which closes it. With OK/Cancel buttons that
        // gives Cancel.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &press);
    });
    EXPECT_EQ(AppMessageBox(QStringLiteral("继续？"), kMbOkCancel), kIdCancel);
}

} // namespace
