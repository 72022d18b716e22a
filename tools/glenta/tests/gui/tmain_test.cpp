// The text tool's window offscreen, on real files in a temporary application folder. Programs it
// starts are small scripts that record their arguments; the hand-off test starts the real tool.

#include "tmain.h"

#include "clicks.h"
#include "icombinetext.h"
#include "messagebox.h"
#include "programtable.h"
#include "settings.h"
#include "singleinstance.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

// Each test gets a fresh folder named after itself, with an "app" folder inside it that is made
// the application folder. The recording program Bindra is written there, and the window is built
// only after both steps.
class TextTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Naming the folder after the test keeps files such as a.txt from one test out of
        // another's way.
        root = MakeTestFolder(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        app = root + QStringLiteral("/app");
        QDir().mkpath(app);
        SetAppFolder(app);
        // makerStarted and makerArguments read the Bindra.args file that this program leaves in
        // the app folder.
        WriteRecordingProgram(app, QStringLiteral("Bindra"));
        window = std::make_unique<TFrm_Textermain>();
    }
    void TearDown() override
    {
        // Dropping the modified flag first means destroying a window left with edits does not meet
        // the save question that a modified window raises on close.
        if (window)
            window->Editor->document()->setModified(false);
        window.reset();
        // Cleared only after the window is gone, so the next SetUp starts with no application
        // folder set.
        SetAppFolder(QString());
    }
    // Test files go under root, not under app. The full path it returns is what LoadFile and
    // OpenPath take and what CurrentPath is compared with.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = root + QLatin1Char('/') + name;
        WriteTestFile(path, bytes);
        return path;
    }
    QString text() const { return window->Editor->toPlainText(); }
    bool makerStarted() const { return QFileInfo::exists(app + QStringLiteral("/Bindra.args")); }
    // Waits through the event loop for Bindra.args before reading it. The text is trimmed so a
    // line end after the arguments does not break the comparison with a path.
    QString makerArguments() const
    {
        RunEventsUntil([this] { return makerStarted(); });
        return QString::fromUtf8(ReadTestFile(app + QStringLiteral("/Bindra.args"))).trimmed();
    }
    // Goes through the editor's own insertion, so the document becomes modified as it does when
    // typing. Later checks of Modified() rely on this.
    void type(const QString& more)
    {
        window->Editor->moveCursor(QTextCursor::End);
        window->Editor->insertPlainText(more);
    }

    // Looks the action up by object name and gives null when no child has that name.
    QAction* action(const char* name) const { return window->findChild<QAction*>(QLatin1String(name)); }

    QString root;
    QString app;
    std::unique_ptr<TFrm_Textermain> window;
};

TEST_F(TextTool, LoadFile_showsTheTextUnmodifiedWithItsNameAndByteCount)
{
    const QString path = write(QStringLiteral("书.txt"), Gbk("第一行\r\nab"));
    ASSERT_TRUE(window->LoadFile(path));
    EXPECT_EQ(text(), QStringLiteral("第一行\nab"));
    EXPECT_FALSE(window->Modified());
    EXPECT_EQ(window->SkinCaption(), QStringLiteral("Glenta [书.txt]"));
    EXPECT_EQ(window->NcSBar()->Caption(), QStringLiteral("1,1 共2行 10字节"));
    window->Editor->selectAll();
    EXPECT_EQ(window->NcSBar()->Caption(), QStringLiteral("2,3 共2行 10字节 选定6个字"));
}

TEST_F(TextTool, LoadFile_everyKindOfLineEnd_becomesOneLineBreak)
{
    // Each case gives the raw file bytes, the text the editor should show and the status caption
    // it should show.
    struct Case
    {
        QByteArray file;
        QString shown;
        QString status;
    } cases[] = {
        // A line break counts as the CR LF it is saved as.
        { Gbk("甲\r\n乙\r丙\n丁"), QStringLiteral("甲\n乙\n丙\n丁"), QStringLiteral("1,1 共4行 14字节") },
        { "\r\r\n\n", QStringLiteral("\n\n\n"), QStringLiteral("1,1 共4行 6字节") },
        { Gbk("末一行\r"), QStringLiteral("末一行\n"), QStringLiteral("1,1 共2行 8字节") },
        { Gbk("无换行"), QStringLiteral("无换行"), QStringLiteral("1,1 共1行 6字节") },
    };
    // In the first case, four GBK characters give 8 bytes and three breaks at 2 bytes each give 6,
    // so 14. "\r\r\n\n" holds three breaks: a lone CR, a CR LF and a lone LF. That makes 4 lines
    // and 6 bytes.
    int k = 0;
    for (const Case& c : cases) {
        // The hex of the input names the failing case in the output.
        SCOPED_TRACE(c.file.toHex().constData());
        // ++k gives every case a file name of its own.
        ASSERT_TRUE(window->LoadFile(write(QStringLiteral("行%1.txt").arg(++k), c.file)));
        EXPECT_EQ(text(), c.shown);
        EXPECT_EQ(window->NcSBar()->Caption(), c.status);
    }
}

// 400 * 1024 is 409600 bytes. Inserting one GBK character at the start adds 2 bytes, giving
// 409602, and moves the caret to column 2.
TEST_F(TextTool, Status_ofALongText_catchesUpWithTheByteCountOnceTypingPauses)
{
    const QString path = write(QStringLiteral("long.txt"), QByteArray(400 * 1024, 'a'));
    ASSERT_TRUE(window->LoadFile(path));
    EXPECT_EQ(window->NcSBar()->Caption(), QStringLiteral("1,1 共1行 409600字节"));
    window->Editor->moveCursor(QTextCursor::Start);
    window->Editor->insertPlainText(QStringLiteral("中"));
    // The count is not required at once, only within the wait. On failure the caption last shown
    // is printed.
    EXPECT_TRUE(RunEventsUntil([&] {
        return window->NcSBar()->Caption() == QStringLiteral("1,2 共1行 409602字节");
    })) << qPrintable(window->NcSBar()->Caption());
}

TEST_F(TextTool, LoadFile_failureSaysSoAndKeepsTheEditor)
{
    type(QStringLiteral("keep"));
    // ScopedDialogAnswers records the messages shown while it lives and answers them with whatever
    // is preset.
    ScopedDialogAnswers answers;
    // Loading a missing file returns false and shows exactly one error. The text already typed and
    // the empty current path both stay.
    EXPECT_FALSE(window->LoadFile(root + QStringLiteral("/none.txt")));
    EXPECT_EQ(answers.MessageTexts(), QStringList { QStringLiteral("打开文件出错") });
    EXPECT_EQ(text(), QStringLiteral("keep"));
    EXPECT_TRUE(window->CurrentPath().isEmpty());
}

// The source has no final line end, yet the saved file ends with CR LF. Saving writes CR LF after
// every line.
TEST_F(TextTool, DeleteEmptyLines_thenSave_writesTheTwoLettersWithCrLf)
{
    const QString path = write(QStringLiteral("a.txt"), "a\r\n\r\nb");
    window->OpenPath(path);
    window->ADeleEmptyLineExecute();
    EXPECT_TRUE(window->Modified());
    ASSERT_TRUE(window->ASaveExecute());
    EXPECT_EQ(ReadTestFile(path), QByteArray("a\r\nb\r\n"));
    EXPECT_FALSE(window->Modified());
}

// The phrase is typed in capitals but removes "abc", so the match ignores case. The text gains a
// line end after its last line.
TEST_F(TextTool, DeleteLinesStarting_withCapitals_removesLowerCaseLinesAfterYes)
{
    window->Editor->setPlainText(QStringLiteral("abc\nxab\n中文"));
    ScopedDialogAnswers answers;
    answers.PresetInput(QStringLiteral("AB"));
    answers.PresetButton(kIdYes);
    window->ADeleLineExecute(TextLineTools::PhraseMode::StartsWith);
    EXPECT_EQ(text(), QStringLiteral("xab\n中文\n"));
    EXPECT_EQ(answers.MessageTexts(),
        QStringList { QStringLiteral("所有以 \"AB\" 开头的行都将被删除，要继续吗？") });
    EXPECT_EQ(answers.InputPrompts(), QStringList { QStringLiteral("请出入要删除的特定语句") });

    // The No answer leaves the text alone, even though "xab" contains the phrase.
    answers.PresetInput(QStringLiteral("x"));
    answers.PresetButton(kIdNo);
    window->ADeleLineExecute(TextLineTools::PhraseMode::Contains);
    EXPECT_EQ(text(), QStringLiteral("xab\n中文\n"));
}

// AskIndentCount is a replaceable hook. A count of 4 indents every non-empty line and leaves the
// empty one empty. An empty optional stands for a cancelled question and changes nothing.
TEST_F(TextTool, IndentAndEmptyLineTools_workOnTheWholeText)
{
    window->Editor->setPlainText(QStringLiteral("a\n\nb"));
    window->AskIndentCount = [] { return std::optional<int>(4); };
    window->AInsertSpaceExecute();
    EXPECT_EQ(text(), QStringLiteral("    a\n\n    b\n"));
    window->AskIndentCount = [] { return std::optional<int>(); };
    window->AInsertSpaceExecute();
    EXPECT_EQ(text(), QStringLiteral("    a\n\n    b\n"));
    window->Editor->setPlainText(QStringLiteral("a\nb"));
    window->AInsertSpaceLineExecute();
    EXPECT_EQ(text(), QStringLiteral("a\n\nb\n\n"));
    // A single undo brings back "a\nb", so inserting the empty lines is one undo step.
    window->Editor->undo();
    EXPECT_EQ(text(), QStringLiteral("a\nb"));
}

// The second search starts after the current match, giving position 1. Searching backward returns
// to 0. Searching for the same text twice keeps one history entry.
TEST_F(TextTool, FindNext_twiceInDoubleByteText_selectsConsecutiveMatches)
{
    window->Editor->setPlainText(QStringLiteral("书书书书"));
    window->cmb_find->setEditText(QStringLiteral("书"));
    ASSERT_TRUE(window->FindNext(true));
    EXPECT_EQ(window->Editor->textCursor().selectionStart(), 0);
    ASSERT_TRUE(window->FindNext(true));
    EXPECT_EQ(window->Editor->textCursor().selectionStart(), 1);
    EXPECT_EQ(window->Editor->textCursor().selectedText(), QStringLiteral("书"));
    ASSERT_TRUE(window->FindNext(false));
    EXPECT_EQ(window->Editor->textCursor().selectionStart(), 0);
    EXPECT_EQ(window->cmb_find->count(), 1);

    ScopedDialogAnswers answers;
    window->cmb_find->setEditText(QStringLiteral("无"));
    // A miss raises an information message. The new search text is put first in the history.
    EXPECT_FALSE(window->FindNext(true));
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_EQ(answers.Messages().front().text, QStringLiteral("已经查找完毕"));
    EXPECT_EQ(answers.Messages().front().flags & kMbIconMask, kMbIconInformation);
    EXPECT_EQ(window->cmb_find->itemText(0), QStringLiteral("无"));
}

// With the case box clear, the first match is "Ab". With it checked, replace-all changes only the
// lower-case "ab".
TEST_F(TextTool, ReplaceAndReplaceAll_followTheCaseBox)
{
    window->Editor->setPlainText(QStringLiteral("Ab ab"));
    window->cmb_find->setEditText(QStringLiteral("ab"));
    window->cmb_rpl->setEditText(QStringLiteral("书"));
    ASSERT_TRUE(window->FindNext(true));
    window->AReplaceExecute();
    EXPECT_EQ(text(), QStringLiteral("书 ab"));
    window->chk_findcase->setChecked(true);
    window->Editor->setPlainText(QStringLiteral("Ab ab"));
    window->AReplaceAllExecute();
    EXPECT_EQ(text(), QStringLiteral("Ab 书"));
    EXPECT_TRUE(window->Modified());
}

TEST_F(TextTool, HtmlToTextAndParagraphs)
{
    // The tags are dropped and &nbsp; becomes a plain space.
    window->Editor->setPlainText(QStringLiteral("<p>a&nbsp;b</p>"));
    window->AHtmltoTextExecute();
    EXPECT_EQ(text(), QStringLiteral("a b"));
    // The line without closing punctuation is joined to the next one. The empty line and the
    // indented line are kept.
    window->Editor->setPlainText(QStringLiteral("第一段前半\n后半。\n\n  第二段"));
    window->AParaSetupExecute();
    EXPECT_EQ(text(), QStringLiteral("第一段前半后半。\n\n  第二段"));
    EXPECT_TRUE(window->NcSBar()->Caption().isEmpty());
}

// What pop-up or modal window is open, for a failure to name.
std::string OpenWindows()
{
    // Names the class of the active pop-up and the active modal widget, or gives "none".
    std::string open;
    if (QWidget* popup = QApplication::activePopupWidget())
        open += std::string("pop-up ") + popup->metaObject()->className() + ' ';
    if (QWidget* modal = QApplication::activeModalWidget())
        open += std::string("modal ") + modal->metaObject()->className();
    return open.empty() ? "none" : open;
}

// Closes every pop-up and modal dialog, as Esc would.
void CloseOpenWindows()
{
    // Loops because closing one pop-up can leave another active. The second loop ends at the first
    // modal widget that is not a QDialog.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        dialog->reject();
}

// Runs action on the pop-up or modal window of class T once it is up, from within the loop it
// runs; false when none came within 10 seconds, and whatever stands open instead is then closed.
template <class T> bool WhenModal(const std::function<void(T*)>& action, const std::function<void()>& open)
{
    // The poll is started before open() because open() usually blocks in a menu or in exec(), and
    // the timer then fires inside that nested loop.
    bool done = false;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        // Pop-ups are looked at first, then modal widgets; only a visible one counts.
        T* shown = qobject_cast<T*>(QApplication::activePopupWidget());
        if (!shown)
            shown = qobject_cast<T*>(QApplication::activeModalWidget());
        if (shown && shown->isVisible()) {
            poll.stop();
            action(shown);
            done = true;
        } else if (waited.elapsed() > 10000) {
            poll.stop();
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " came; open: " << OpenWindows();
            CloseOpenWindows();
        }
    });
    poll.start(10);
    open();
    // Covers an open() that returns without blocking: events keep running, for up to 15 seconds,
    // until the poll has stopped.
    RunEventsUntil([&] { return !poll.isActive(); }, 15000);
    return done;
}

// The item of that caption in the menu that open() opens.
bool ChooseFromMenu(const QString& caption, const std::function<void()>& open)
{
    // True only when a menu came and ClickMenuItem found the caption in it.
    bool chosen = false;
    const bool came = WhenModal<QMenu>([&](QMenu*) { chosen = ClickMenuItem(caption); }, open);
    return came && chosen;
}

TEST_F(TextTool, EveryCleanUpToolOnAFortuneFile_throughItsMenu_savesWhatItsRuleGives)
{
    // Short lines, "%" lines between the entries (one before a line that starts with a letter), a full-width
    // indent, an empty line, a colour code and a "%" inside a line, in GBK.
    const char* const fortune
        = "Facebook\r\nis a verb.\r\n%\r\nFacebook\r\n%\r\n　全角缩进\r\n\r\n\x1b[1m加粗\x1b[0m\r\n%\r\n100% "
          "真\r\n%\r\n";
    // The menus are opened by clicking screen positions, so the window must be shown and exposed.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QAction* editMenu = nullptr;
    // The Edit menu is found by its caption, and its centre in the menu bar is what fromEditMenu
    // clicks.
    for (QAction* a : window->MainMenu->actions())
        if (a->text() == QStringLiteral("编辑(&E)"))
            editMenu = a;
    ASSERT_NE(editMenu, nullptr);
    const auto fromEditMenu = [&](const char* caption) {
        return ChooseFromMenu(QString::fromUtf8(caption),
            [&] { ClickControlAt(window->MainMenu, window->MainMenu->actionGeometry(editMenu).center()); });
    };
    const auto fromButton = [&](QToolButton* button, const char* caption) {
        return ChooseFromMenu(QString::fromUtf8(caption), [button] { ClickControl(button); });
    };
    // The indent dialog answered as a user does: 2 typed into its box, then 确定.
    window->AskIndentCount = [this]() -> std::optional<int> {
        TFrm_inputSpace dialog(window.get());
        std::optional<int> count;
        WhenModal<TFrm_inputSpace>(
            [](TFrm_inputSpace* shown) {
                QTest::keyClick(shown->spin_count, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(shown->spin_count, QStringLiteral("2"));
                ClickControl(shown->Btn_ok);
            },
            [&] {
                if (dialog.exec() == QDialog::Accepted)
                    count = dialog.spin_count->value();
            });
        return count;
    };

    // tool names the case in the trace, choose opens the menu and picks the item, and saved is the
    // expected file content after GBK decoding.
    struct Case
    {
        const char* tool;
        std::function<bool()> choose;
        const char* saved;
    };
    // With "%" as the phrase, the contains tool also drops "100% 真", while the starts-with tool
    // keeps it. Both keep the empty line.
    const Case cases[] = {
        { "智能整理", [&] { return fromEditMenu("智能整理"); },
            "Facebook is a verb.%Facebook%\r\n　全角缩进\r\n\x1b[1m加粗\x1b[0m%\r\n100% 真%\r\n" },
        { "删除空行", [&] { return fromEditMenu("删除空行"); },
            "Facebook\r\nis a verb.\r\n%\r\nFacebook\r\n%\r\n　全角缩进\r\n\x1b[1m加粗\x1b[0m\r\n%\r\n100% "
            "真\r\n%\r\n" },
        { "转换网页", [&] { return fromEditMenu("转换网页"); }, fortune },
        { "删除包含特定语句的行", [&] { return fromButton(window->tbtn_delete, "删除包含特定语句的行"); },
            "Facebook\r\nis a verb.\r\nFacebook\r\n　全角缩进\r\n\r\n\x1b[1m加粗\x1b[0m\r\n" },
        { "仅删除特定语句开头的行", [&] { return fromButton(window->tbtn_delete, "仅删除特定语句开头的行"); },
            "Facebook\r\nis a verb.\r\nFacebook\r\n　全角缩进\r\n\r\n\x1b[1m加粗\x1b[0m\r\n100% 真\r\n" },
        { "段落间插入空行", [&] { return fromButton(window->tbtn_insert, "段落间插入空行"); },
            "Facebook\r\n\r\nis a "
            "verb.\r\n\r\n%\r\n\r\nFacebook\r\n\r\n%\r\n\r\n　全角缩进\r\n\r\n\r\n\x1b[1m加粗\x1b[0m\r\n\r\n"
            "%\r\n\r\n100% 真\r\n\r\n%\r\n\r\n" },
        { "段首插入空格", [&] { return fromButton(window->tbtn_insert, "段首插入空格"); },
            "  Facebook\r\n  is a verb.\r\n  %\r\n  Facebook\r\n  %\r\n  　全角缩进\r\n\r\n  "
            "\x1b[1m加粗\x1b[0m\r\n  %\r\n  100% "
            "真\r\n"
            "  %\r\n" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        // Answered before anything can ask, so that no question waits for a person.
        ScopedDialogAnswers answers;
        answers.PresetInput(QStringLiteral("%"));
        answers.PresetButton(kIdYes);
        const QString path = write(QStringLiteral("fortune%1.txt").arg(++n), Gbk(fortune));
        // Clearing the flag keeps opening this case's file from asking, and with Yes preset from
        // saving, the previous case's edits.
        window->Editor->document()->setModified(false);
        window->OpenPath(path);
        ASSERT_EQ(window->CurrentPath(), path);
        ASSERT_TRUE(c.choose());
        // The tool runs from a menu click, so the test waits for the document to become modified.
        ASSERT_TRUE(RunEventsUntil([&] { return window->Modified(); }));
        // A pop-up still open would take the key.
        EXPECT_TRUE(RunEventsUntil([] { return !QApplication::activePopupWidget(); })) << OpenWindows();
        CloseOpenWindows();
        // The desktop gives the window the focus back when a dialog of it closes.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Saves through the Ctrl+S shortcut. Modified() being false afterwards is taken as proof
        // of the save, and any messages are printed if it is not.
        QTest::keyClick(window->Editor, Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(window->Modified())
            << "not saved; said: " << qPrintable(answers.MessageTexts().join(u'|'));
        // The saved GBK bytes are decoded before comparing them with the UTF-8 expectation.
        EXPECT_EQ(FromAnsi(ReadTestFile(path)), QString::fromUtf8(c.saved));
    }
}

// An unmodified file that has a path starts the program at once, with that path as its only
// argument and no question asked.
TEST_F(TextTool, MakeBook_unmodifiedSavedFile_startsTheMakerAtOnce)
{
    const QString path = write(QStringLiteral("a.txt"), "a");
    window->OpenPath(path);
    ScopedDialogAnswers answers;
    window->ADoMakerExecute();
    EXPECT_EQ(makerArguments(), path);
    EXPECT_TRUE(answers.Messages().isEmpty());
}

TEST_F(TextTool, MakeBook_modifiedAnsweredNo_startsNothing)
{
    const QString path = write(QStringLiteral("a.txt"), "a");
    window->OpenPath(path);
    type(QStringLiteral("more"));
    ScopedDialogAnswers answers;
    answers.PresetButton(kIdNo);
    window->ADoMakerExecute();
    EXPECT_EQ(answers.MessageTexts(), QStringList { QStringLiteral("文件已经修改，要保存吗？") });
    // Gives a program that was started time to write its file, so the negative check means
    // something.
    QThread::msleep(300);
    EXPECT_FALSE(makerStarted());
    EXPECT_EQ(ReadTestFile(path), QByteArray("a"));
}

// Yes saves first; the file ends with CR LF; then the program gets the path.
TEST_F(TextTool, MakeBook_modifiedAnsweredYes_savesThenStartsTheMaker)
{
    const QString path = write(QStringLiteral("a.txt"), "a");
    window->OpenPath(path);
    type(QStringLiteral("b"));
    ScopedDialogAnswers answers;
    answers.PresetButton(kIdYes);
    window->ADoMakerExecute();
    EXPECT_EQ(ReadTestFile(path), QByteArray("ab\r\n"));
    EXPECT_EQ(makerArguments(), path);
}

// With no file, a message asks for one and an open dialog captioned 打开 follows.
TEST_F(TextTool, MakeBook_withoutAFile_asksToOpenOne)
{
    ScopedDialogAnswers answers;
    window->ADoMakerExecute();
    EXPECT_EQ(answers.MessageTexts(), QStringList { QStringLiteral("请先打开一个文件。") });
    ASSERT_EQ(answers.FileDialogs().size(), 1);
    EXPECT_EQ(answers.FileDialogs().front().caption, QStringLiteral("打开"));
}

// Answering No to the save question still opens b and leaves a as it was on disk.
TEST_F(TextTool, OpenOtherFile_modifiedAnsweredNo_opensAnyway)
{
    const QString a = write(QStringLiteral("a.txt"), "a");
    const QString b = write(QStringLiteral("b.txt"), "b");
    window->OpenPath(a);
    type(QStringLiteral("x"));
    ScopedDialogAnswers answers;
    answers.PresetButton(kIdNo);
    window->OpenPath(b);
    EXPECT_EQ(window->CurrentPath(), b);
    EXPECT_EQ(text(), QStringLiteral("b"));
    EXPECT_EQ(ReadTestFile(a), QByteArray("a"));
    // The current file again reloads it without a question.
    type(QStringLiteral("y"));
    window->OpenPath(b);
    EXPECT_EQ(text(), QStringLiteral("b"));
    // Still one message: reopening the current path asked nothing.
    EXPECT_EQ(answers.Messages().size(), 1);
}

// The typed character cannot be encoded in GBK. The save returns false, the old bytes stay on disk
// and the document stays modified.
TEST_F(TextTool, Save_textGbkCannotHold_failsAndKeepsTheOldFile)
{
    const QString path = write(QStringLiteral("a.txt"), "old");
    window->OpenPath(path);
    type(QString::fromUtf8("\xF0\x9F\x98\x80"));
    ScopedDialogAnswers answers;
    EXPECT_FALSE(window->ASaveExecute());
    EXPECT_EQ(answers.MessageTexts(), QStringList { QStringLiteral("保存文件出错") });
    EXPECT_EQ(ReadTestFile(path), QByteArray("old"));
    EXPECT_TRUE(window->Modified());
}

// Yes to the save question followed by a failed save refuses the close. No closes without saving.
TEST_F(TextTool, Close_afterAFailedSaveTheUserAskedFor_keepsTheWindow)
{
    const QString path = write(QStringLiteral("a.txt"), "old");
    window->show();
    window->OpenPath(path);
    type(QString::fromUtf8("\xF0\x9F\x98\x80"));
    ScopedDialogAnswers answers;
    answers.PresetButton(kIdYes);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    answers.PresetButton(kIdNo);
    EXPECT_TRUE(window->close());
}

// Declining to overwrite an existing target returns false and leaves both the file and the empty
// current path.
TEST_F(TextTool, SaveAs_existingFileAnsweredNo_keepsThePathAndTheFile)
{
    const QString target = write(QStringLiteral("taken.txt"), "taken");
    window->Editor->setPlainText(QStringLiteral("new"));
    window->Editor->document()->setModified(true);
    ScopedDialogAnswers answers;
    answers.PresetFileName(target);
    answers.PresetButton(kIdNo);
    EXPECT_FALSE(window->ASaveasExecute());
    EXPECT_EQ(ReadTestFile(target), QByteArray("taken"));
    EXPECT_TRUE(window->CurrentPath().isEmpty());

    // A name without an extension gets ".txt". The text is saved with CR LF and the caption shows
    // the new name.
    answers.PresetFileName(root + QStringLiteral("/fresh"));
    EXPECT_TRUE(window->ASaveasExecute());
    EXPECT_EQ(window->CurrentPath(), root + QStringLiteral("/fresh.txt"));
    EXPECT_EQ(ReadTestFile(root + QStringLiteral("/fresh.txt")), QByteArray("new\r\n"));
    EXPECT_EQ(window->SkinCaption(), QStringLiteral("Glenta [fresh.txt]"));
}

// AResetExecute reloads from disk. No keeps the edits; Yes drops them and clears the modified
// flag.
TEST_F(TextTool, Reopen_modifiedAnsweredNo_keepsTheEdits)
{
    const QString path = write(QStringLiteral("a.txt"), "a");
    window->OpenPath(path);
    type(QStringLiteral("x"));
    ScopedDialogAnswers answers;
    answers.PresetButton(kIdNo);
    window->AResetExecute();
    EXPECT_EQ(text(), QStringLiteral("ax"));
    answers.PresetButton(kIdYes);
    window->AResetExecute();
    EXPECT_EQ(text(), QStringLiteral("a"));
    EXPECT_FALSE(window->Modified());
}

// The files are chosen as b, a, but the dialog lists them as a, b. The contents of a.htm, with its
// tags dropped, then those of b.txt, go between "one" and "two", because the caret is on line one.
TEST_F(TextTool, InsertText_mergesTheChosenFilesAfterTheCaretLine)
{
    const QString b = write(QStringLiteral("b.txt"), "B1\r\nB2");
    const QString a = write(QStringLiteral("a.htm"), "<p>A</p>");
    window->Editor->setPlainText(QStringLiteral("one\ntwo"));
    window->Editor->moveCursor(QTextCursor::Start);
    QStringList shown;
    window->RunInsertDialog = [&](Tfrm_Combinermain& dialog) {
        shown = dialog.Files();
        EXPECT_EQ(dialog.SkinCaption(), QStringLiteral("插入文本"));
        return true;
    };
    window->AskInsertPlace = [] { return TextLineTools::InsertPlace::AfterCurrentLine; };
    ScopedDialogAnswers answers;
    answers.PresetFileNames({ b, a });
    window->AInsertTextExecute();
    EXPECT_EQ(shown, QStringList({ a, b }));
    EXPECT_EQ(text(), QStringLiteral("one\nA\n\nB1\nB2\ntwo\n"));
    EXPECT_TRUE(window->Modified());
}

// With an empty editor the place hook is never called, and the text ends with a line end.
TEST_F(TextTool, InsertText_intoAnEmptyEditor_asksNoPlace)
{
    const QString a = write(QStringLiteral("a.txt"), "A");
    window->RunInsertDialog = [](Tfrm_Combinermain&) { return true; };
    bool asked = false;
    window->AskInsertPlace = [&] {
        asked = true;
        return TextLineTools::InsertPlace::LastLine;
    };
    ScopedDialogAnswers answers;
    answers.PresetFileNames({ a });
    window->AInsertTextExecute();
    EXPECT_FALSE(asked);
    EXPECT_EQ(text(), QStringLiteral("A\n"));
}

TEST_F(TextTool, ViewToggles)
{
    // Each toggle is reached through its object name.
    action("AWordwrap")->trigger();
    EXPECT_EQ(window->Editor->lineWrapMode(), QPlainTextEdit::NoWrap);
    action("Atransparent")->trigger();
    // Transparent means an opacity of 200/255, about 0.784. A second trigger restores 1.0.
    EXPECT_NEAR(window->windowOpacity(), 200.0 / 255.0, 0.01);
    action("Atransparent")->trigger();
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);
    action("AStayontop")->trigger();
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
}

// The first instance is this test's window; the second is the real program started on a file.
class TextToolHandOff : public TextTool
{
protected:
    // Runs the real program on one argument. Events keep running while it works, so this window
    // can take the hand-off. After 20 seconds the program is killed. The result is the exit code,
    // or -1 when it did not end normally.
    int startSecond(const QString& file, const QString& workingFolder = QString())
    {
        QProcess second;
        second.setWorkingDirectory(workingFolder);
        second.start(QStringLiteral(TAVIO_GLENTA), { file });
        if (!RunEventsUntil([&] { return second.state() == QProcess::NotRunning; }, 20000))
            second.kill();
        second.waitForFinished(1000);
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }
};

TEST_F(TextToolHandOff, SecondStartWithAFile_opensItInTheRunningTool)
{
    // The test holds the lock itself, so the started program finds an instance running and hands
    // its file over.
    SingleInstanceLock lock(kProgramTextTool);
    ASSERT_TRUE(lock.tryLock());
    ASSERT_TRUE(window->ListenForHandOffs());
    const QString file = write(QStringLiteral("handed.txt"), Gbk("交来的文本"));
    EXPECT_EQ(startSecond(file), 0);
    EXPECT_TRUE(RunEventsUntil([&] { return window->CurrentPath() == file; }));
    EXPECT_EQ(text(), QStringLiteral("交来的文本"));
}

TEST_F(TextToolHandOff, SecondStartWithARelativePath_opensTheFileItNamed)
{
    SingleInstanceLock lock(kProgramTextTool);
    ASSERT_TRUE(lock.tryLock());
    ASSERT_TRUE(window->ListenForHandOffs());
    const QString file = write(QStringLiteral("rel.txt"), "r");
    // The file is named relative to the working folder root, and must come back as the full path
    // under root.
    EXPECT_EQ(startSecond(QStringLiteral("rel.txt"), root), 0);
    EXPECT_TRUE(RunEventsUntil([&] { return window->CurrentPath() == file; }))
        << qPrintable(window->CurrentPath());
}

TEST_F(TextToolHandOff, SecondStartWhileADialogIsOpen_onlyRaisesTheTool)
{
    SingleInstanceLock lock(kProgramTextTool);
    ASSERT_TRUE(lock.tryLock());
    ASSERT_TRUE(window->ListenForHandOffs());
    const QString file = write(QStringLiteral("handed.txt"), "x");
    window->show();
    TFrm_inputSpace dialog(window.get());
    int exitCode = -2;
    // The zero-delay shot runs inside the dialog's exec loop, so the second start happens while
    // the dialog is up.
    QTimer::singleShot(0, &dialog, [&] {
        exitCode = startSecond(file);
        // Let the hand-off reach the window while the dialog is still up.
        RunEventsUntil([] { return false; }, 300);
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(exitCode, 0);
    RunEventsUntil([] { return false; }, 200);
    // The hand-off only raises the tool: no file is opened while the dialog stands.
    EXPECT_TRUE(window->CurrentPath().isEmpty());
}

TEST_F(TextTool, Save_tellsARunningMakerWithCode2AndThePath)
{
    QProcess maker;
    // The IPC_TEST_PEER program, started as an instance of the maker, prints "listening" once
    // ready and prints what it receives.
    maker.start(QStringLiteral(IPC_TEST_PEER),
        { QStringLiteral("instance"), QString::number(kProgramMaker), QStringLiteral("0"),
            QStringLiteral("00") });
    QByteArray said;
    auto hasSaid = [&](const QByteArray& line) {
        said += maker.readAllStandardOutput();
        return said.contains(line);
    };
    ASSERT_TRUE(RunEventsUntil([&] { return hasSaid("listening"); }));
    const QString path = write(QStringLiteral("书.txt"), "a");
    window->OpenPath(path);
    type(QStringLiteral("b"));
    ASSERT_TRUE(window->ASaveExecute());
    // A save is reported as code 2 followed by the hex of the GBK-encoded path.
    EXPECT_TRUE(RunEventsUntil([&] { return hasSaid("copy 2 " + ToAnsi(path).toHex()); }))
        << said.constData();
    maker.kill();
    maker.waitForFinished(3000);
}

// The picture is taken with a chapter file loaded, the find panel open and "书房" selected.
TEST_F(TextTool, Picture_mainWindowWithFindPanel)
{
    const QString path
        = write(QStringLiteral("章节.txt"), Gbk("第一章 开始\r\n\r\n天色已晚，他走进了书房。\r\n"));
    window->OpenPath(path);
    window->AFindExecute();
    window->cmb_find->setEditText(QStringLiteral("书房"));
    window->FindNext(true);
    window->show();
    QCoreApplication::processEvents();
    // The window is rendered with grab and the PNG goes to the test output folder.
    EXPECT_TRUE(window->grab().save(TestOutputFolder() + QStringLiteral("/glenta-main.png")));
}

} // namespace
