// The combiner window offscreen, on real files in a temporary application folder; the programs it
// starts are small scripts that record their arguments.

#include "icombinetext.h"

#include "clicks.h"
#include "filepermissions.h"
#include "messagebox.h"
#include "qvcontrols.h"
#include "settings.h"
#include "testsupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Each test gets its own root, with an "app" folder set as the application folder before the
// window exists, so the window creates its data folders there.
class CombinerWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = MakeTestFolder(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        app = root + QStringLiteral("/app");
        QDir().mkpath(app);
        SetAppFolder(app);
        window = std::make_unique<Tfrm_Combinermain>();
    }
    void TearDown() override
    {
        // The window goes first, while the application folder is still set.
        window.reset();
        SetAppFolder(QString());
    }
    void showWindow()
    {
        if (!window->isVisible()) {
            window->show();
            // Events are processed so the window is laid out before any row or button is clicked.
            QCoreApplication::processEvents();
        }
    }
    // Shows the window and clicks the entry's row, as a person picks one.
    void pick(int row)
    {
        showWindow();
        ASSERT_TRUE(ClickRow(list(), row));
    }
    // Looks controls up by objectName, which is why the window names each one.
    template <typename T> T* control(const char* name) const { return FindNamed<T>(window.get(), name); }
    QAction* action(const char* name) const { return control<QAction>(name); }
    TQvListBox* list() const { return control<TQvListBox>("ListBox1"); }
    QPlainTextEdit* preview() const { return control<QPlainTextEdit>("Editor_c"); }
    QLabel* title() const { return control<QLabel>("pnl_title"); }
    // Shows the window and clicks the action's tool button.
    void press(const char* name)
    {
        showWindow();
        ASSERT_TRUE(ClickActionButton(control<QToolBar>("ToolBar1"), action(name)));
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = root + QLatin1Char('/') + name;
        WriteTestFile(path, bytes);
        return path;
    }

    QString root;
    QString app;
    std::unique_ptr<Tfrm_Combinermain> window;
};

TEST_F(CombinerWindow, Creation_makesTheDataFoldersAndStartsEmpty)
{
    EXPECT_TRUE(QFileInfo(app + QStringLiteral("/temp")).isDir());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Plaito"));
    EXPECT_FALSE(action("ARemove")->isEnabled());
    EXPECT_FALSE(action("ACombineText")->isEnabled());
    // The maker merge is enabled even with an empty list; the command itself returns early when
    // the list is empty.
    EXPECT_TRUE(action("ACombineDomaker")->isEnabled());
    EXPECT_TRUE(control<QWidget>("Pnl_btn")->isHidden());
}

TEST_F(CombinerWindow, MergeAndSave_staysDisabledWithOneFile)
{
    const QString a = write(QStringLiteral("a.txt"), "a");
    window->SetFiles({ a });
    EXPECT_FALSE(action("ACombineText")->isEnabled());
    // The same path twice counts as two entries.
    window->SetFiles({ a, a });
    EXPECT_TRUE(action("ACombineText")->isEnabled());
}

TEST_F(CombinerWindow, Add_withTheLastEntrySelected_appendsSortedAndKeepsTheSelection)
{
    const QString a = write(QStringLiteral("a.txt"), "a");
    const QString b = write(QStringLiteral("b.txt"), "b");
    const QString c = write(QStringLiteral("c.txt"), "c");
    const QString d = write(QStringLiteral("d.txt"), "d");
    window->SetStartFolder(root);
    window->SetFiles({ a, b });
    // Row 1 is the last entry, so the added files are appended, with d and c sorted to c, d.
    pick(1);
    // While this object lives, the file dialog takes its preset answer instead of showing.
    ScopedDialogAnswers answers;
    answers.PresetFileNames({ d, c });
    press("AAdd");
    EXPECT_EQ(window->Files(), QStringList({ a, b, c, d }));
    // The selection survives the refill, and the preview still names b.
    EXPECT_EQ(window->SelectedIndex(), 1);
    EXPECT_EQ(title()->text(), b);
    ASSERT_EQ(answers.FileDialogs().size(), 1);
    EXPECT_EQ(answers.FileDialogs().front().folder, root);
    EXPECT_EQ(answers.FileDialogs().front().caption,
        QStringLiteral("插入文本文件(按住Shift或者Ctrl健可以一次选择多个文件)"));
}

TEST_F(CombinerWindow, AClickOrAnArrowKey_previewsTheEntryAndEnablesItsCommands)
{
    const QString a = write(QStringLiteral("a.txt"), "first");
    const QString b = write(QStringLiteral("b.txt"), "second");
    window->SetFiles({ a, b });
    for (const char* name : { "ARemove", "AMoveUp", "AMoveDown" })
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    // Row 1 of 2: up is possible, down is not.
    pick(1);
    EXPECT_EQ(title()->text(), b);
    EXPECT_EQ(preview()->toPlainText(), QStringLiteral("second"));
    EXPECT_TRUE(action("ARemove")->isEnabled());
    EXPECT_TRUE(action("AMoveUp")->isEnabled());
    EXPECT_FALSE(action("AMoveDown")->isEnabled());
    // The arrow key moves the selection to row 0, and the selection handler previews it.
    QTest::keyClick(list(), Qt::Key_Up);
    EXPECT_EQ(preview()->toPlainText(), QStringLiteral("first"));
    EXPECT_FALSE(action("AMoveUp")->isEnabled());
    EXPECT_TRUE(action("AMoveDown")->isEnabled());
    // Ctrl and a click on the picked entry: nothing is picked, nothing previewed.
    ASSERT_TRUE(ClickRow(list(), 0, 0, Qt::ControlModifier));
    EXPECT_EQ(window->SelectedIndex(), -1);
    EXPECT_FALSE(action("ARemove")->isEnabled());
    EXPECT_TRUE(preview()->toPlainText().isEmpty());
}

TEST_F(CombinerWindow, MoveCommands_keepTheEntrySelected)
{
    const QString a = write(QStringLiteral("a.txt"), "a");
    const QString b = write(QStringLiteral("b.txt"), "b");
    const QString c = write(QStringLiteral("c.txt"), "c");
    window->SetFiles({ a, b, c });
    // Trace: [a,b,c] with row 2 selected. First gives [c,a,b] at row 0, down gives [a,c,b], last
    // gives [a,b,c] at row 2, up gives [a,c,b], and remove drops c with no selection left.
    pick(2);
    EXPECT_FALSE(action("AMovelast")->isEnabled());
    press("AMoveFirst");
    EXPECT_EQ(window->Files(), QStringList({ c, a, b }));
    EXPECT_EQ(window->SelectedIndex(), 0);
    EXPECT_FALSE(action("AMoveUp")->isEnabled());
    press("AMoveDown");
    EXPECT_EQ(window->Files(), QStringList({ a, c, b }));
    press("AMovelast");
    EXPECT_EQ(window->Files(), QStringList({ a, b, c }));
    EXPECT_EQ(window->SelectedIndex(), 2);
    press("AMoveUp");
    EXPECT_EQ(window->Files(), QStringList({ a, c, b }));
    press("ARemove");
    EXPECT_EQ(window->Files(), QStringList({ a, b }));
    EXPECT_EQ(window->SelectedIndex(), -1);
    EXPECT_TRUE(preview()->toPlainText().isEmpty());
    press("AEmpty");
    EXPECT_TRUE(window->Files().isEmpty());
}

TEST_F(CombinerWindow, Preview_convertsWebFiles_andTellsWhenAFileCannotBeRead)
{
    // The upper-case extension still counts as a web file, so the tags go and "&lt;" becomes "<".
    const QString page = write(QStringLiteral("p.HTML"), Gbk("<b>书</b>&lt;"));
    window->SetFiles({ page, root + QStringLiteral("/gone.txt") });
    ScopedDialogAnswers answers;
    pick(0);
    EXPECT_EQ(preview()->toPlainText(), QStringLiteral("书<"));
    EXPECT_EQ(title()->text(), page);
    // The second entry does not exist, so picking it gives exactly one warning.
    pick(1);
    EXPECT_EQ(answers.MessageTexts(), QStringList { QStringLiteral("打开出错。") });
}

TEST_F(CombinerWindow, MergeForTheMaker_writesTheBookTextIntoTempAndStartsTheMaker)
{
    // The maker's program is a script that records the arguments it was started with.
    WriteRecordingProgram(app, QStringLiteral("Bindra"));
    const QString a = write(QStringLiteral("第一卷.part.txt"), Gbk("甲"));
    const QString b = write(QStringLiteral("b.htm"), "<p>x</p>");
    window->SetFiles({ a, b });
    ScopedDialogAnswers answers;
    answers.PresetInput(QStringLiteral("合集"));
    press("ACombineDomaker");
    const QString written = app + QStringLiteral("/temp/合集.txt");
    // The title of "第一卷.part.txt" is the preset, but the typed "合集" replaces it; the htm entry
    // comes in as converted text.
    EXPECT_EQ(ReadTestFile(written), Gbk("甲\r\n\r\nx\r\n"));
    EXPECT_EQ(WaitForArguments(app + QStringLiteral("/Bindra")), written);
    EXPECT_EQ(answers.InputPrompts(), QStringList { QStringLiteral("请输入书名") });
    EXPECT_TRUE(answers.Messages().isEmpty());
}

TEST_F(CombinerWindow, MergeForTheMaker_badNameWarnsAndWritesNothing)
{
    const QString a = write(QStringLiteral("a.txt"), "a");
    window->SetFiles({ a });
    // The empty name is a given answer, not a cancel, so it also reaches the name check.
    for (const char* name : { "../escape", "a/b", "" }) {
        ScopedDialogAnswers answers;
        answers.PresetInput(QString::fromUtf8(name));
        press("ACombineDomaker");
        ASSERT_EQ(answers.Messages().size(), 1) << name;
        EXPECT_EQ(answers.Messages().front().text, QStringLiteral("你输入的名称有误(不能包含非法的字符)。"));
        // Only the icon bits of the flags are compared.
        EXPECT_EQ(answers.Messages().front().flags & kMbIconMask, kMbIconWarning);
    }
    EXPECT_TRUE(QDir(app + QStringLiteral("/temp")).entryList(QDir::Files).isEmpty());
    // "../escape" must not have produced a file beside the app folder either.
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/escape.txt")));
}

TEST_F(CombinerWindow, MergeForTheMaker_cancelledOrEmptyList_doesNothing)
{
    ScopedDialogAnswers answers;
    // An empty list returns before any prompt.
    press("ACombineDomaker");
    EXPECT_TRUE(answers.InputPrompts().isEmpty());
    window->SetFiles({ write(QStringLiteral("a.txt"), "a") });
    // With no preset input the prompt counts as cancelled: one prompt, no message, nothing
    // written.
    press("ACombineDomaker");
    EXPECT_EQ(answers.InputPrompts().size(), 1);
    EXPECT_TRUE(answers.Messages().isEmpty());
    EXPECT_TRUE(QDir(app + QStringLiteral("/temp")).entryList(QDir::Files).isEmpty());
}

TEST_F(CombinerWindow, MergeAndSave_writesTheFileAndOpensItInTheTextTool)
{
    WriteRecordingProgram(app, QStringLiteral("Glenta"));
    const QString a = write(QStringLiteral("a.txt"), "one");
    const QString b = write(QStringLiteral("b.txt"), "two");
    window->SetFiles({ a, b });
    ScopedDialogAnswers answers;
    // A name with no extension gets ".txt" before the file is saved.
    answers.PresetFileName(root + QStringLiteral("/merged"));
    press("ACombineText");
    const QString saved = root + QStringLiteral("/merged.txt");
    EXPECT_EQ(ReadTestFile(saved), QByteArray("one\r\n\r\ntwo\r\n"));
    EXPECT_EQ(WaitForArguments(app + QStringLiteral("/Glenta")), saved);
}

TEST_F(CombinerWindow, MergeAndSave_writeFailure_keepsTheOldFileAndSaysSo)
{
    const QString a = write(QStringLiteral("a.txt"), "one");
    // An entry that cannot be read makes the merge fail.
    const QString bad = write(QStringLiteral("bad.txt"), "two");
    QFile::setPermissions(bad, QFileDevice::Permissions());
    const QString target = write(QStringLiteral("keep.txt"), "precious");
    window->SetFiles({ a, bad });
    ScopedDialogAnswers answers;
    answers.PresetFileName(target);
    const FilePermissionsBind bind;
    ASSERT_TRUE(bind.ok());
    // The unreadable entry fails the merge, so the save is never attempted and "keep.txt" stays as
    // it was.
    press("ACombineText");
    EXPECT_EQ(answers.MessageTexts(), QStringList { QStringLiteral("保存文件出错") });
    EXPECT_EQ(ReadTestFile(target), QByteArray("precious"));
}

TEST_F(CombinerWindow, InsertDialogForm_showsButtonsAndSortsTheFiles)
{
    const QString a = write(QStringLiteral("a.txt"), "a");
    const QString b = write(QStringLiteral("B.txt"), "b");
    // The files are sorted case-blind, so a comes before B, and the merge works without showing
    // the window.
    window->SetupAsInsertDialog({ b, a }, root);
    EXPECT_EQ(window->SkinCaption(), QStringLiteral("插入文本"));
    EXPECT_FALSE(control<QWidget>("Pnl_btn")->isHidden());
    EXPECT_FALSE(window->StatusBarVisible());
    EXPECT_FALSE(window->MinButtonVisible());
    EXPECT_EQ(window->Files(), QStringList({ a, b }));
    EXPECT_EQ(window->StartFolder(), root);
    EXPECT_EQ(window->MergeList().text, QByteArray("a\r\n\r\nb\r\n"));
}

TEST_F(CombinerWindow, Escape_closesTheWindowAndCancelsTheDialog)
{
    window->SetupAsInsertDialog({ write(QStringLiteral("a.txt"), "a") }, root);
    window->show();
    // A bare Escape sent to the dialog form rejects it, which sets Rejected and hides the window.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &escape);
    EXPECT_EQ(window->result(), int(QDialog::Rejected));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(CombinerWindow, Picture_listAndPreview)
{
    const QString a = write(QStringLiteral("第一章.txt"), Gbk("第一章 开始\r\n天色已晚。"));
    const QString b = write(QStringLiteral("第二章.htm"), Gbk("<p>第二章</p>"));
    window->SetFiles({ a, b });
    window->resize(680, 460);
    // Row 0 is picked so the picture shows a filled preview next to the list.
    pick(0);
    QCoreApplication::processEvents();
    const QString out = TestOutputFolder() + QStringLiteral("/plaito-main.png");
    EXPECT_TRUE(window->grab().save(out));
}

TEST_F(CombinerWindow, Picture_insertDialog)
{
    const QString a = write(QStringLiteral("第三章.txt"), Gbk("第三章\r\n夜深了。"));
    const QString b = write(QStringLiteral("第四章.txt"), Gbk("第四章"));
    // Row 0 of the sorted list is picked, with the OK/Cancel panel visible below the preview.
    window->SetupAsInsertDialog({ b, a }, root);
    window->resize(680, 460);
    pick(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->grab().save(TestOutputFolder() + QStringLiteral("/plaito-insert-dialog.png")));
}

} // namespace
