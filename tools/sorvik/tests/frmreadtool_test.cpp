/*
 * Drives the reader tool's window end to end through StartReaderTool. Each test builds a private
 * folder tree and starts one mode with a command line it makes up. It then clicks controls found
 * by objectName and checks the visible tab, the messages and file dialogs that ScopedDialogAnswers
 * records, and the files left on disk. The fixture repoints the application folder, the bookshelf
 * setting and XDG_DATA_HOME, and TearDown restores all three. Tests that need real modal dialogs
 * poll for them with WhenShown, and a last test runs the built program as a separate process.
 */
#include "ansistring.h"
#include "frmreadtool.h"

#include "hostilebooks.h"

#include "bookdatabase.h"
#include "bookfixtures.h"
#include "booksummary.h"
#include "clicks.h"
#include "filepermissions.h"
#include "filetypes.h"
#include "messagebox.h"
#include "nativepath.h"
#include "samplebook.h"
#include "settings.h"

#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {
// A book in a folder of its own, an application folder with the EXE-book runtime, a bookshelf,
// and user data folders of the test's own.
class ReadToolWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is named after the current test, so each test gets a tree of its own.
        m_root = MakeTestFolder(
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        m_app = m_root + U("/app");
        QDir().mkpath(m_app);
        WriteTestFile(m_app + U("/Penwick.dll"), QByteArray(2048, 'R'));
        SetAppFolder(m_app);
        m_shelf = m_root + U("/shelf");
        QDir().mkpath(m_shelf);
        // Saved because the bookshelf setting is global and shared by every test; TearDown puts it
        // back.
        m_oldShelf = TavioSet.MyBookFolder;
        TavioSet.MyBookFolder = ToAnsi(m_shelf);
        m_oldData = qgetenv("XDG_DATA_HOME");
        // The file-type store follows this variable, as the blocking tests show, so registrations
        // land in the test's tree.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_root + U("/data")));
        QDir().mkpath(m_root + U("/books"));
        // A name with a space and CJK characters exercises path handling in every mode.
        m_book = m_root + U("/books/春 天.pfq");
        ASSERT_TRUE(WriteSampleBook(m_book));
    }
    void TearDown() override
    {
        // An empty folder resets the application folder for the next test.
        SetAppFolder(QString());
        TavioSet.MyBookFolder = m_oldShelf;
        qputenv("XDG_DATA_HOME", m_oldData);
    }

    // The one visible tab, or nullptr when none or more than one is visible.
    static QWidget* VisibleTab(const TFrm_ReadTool& window)
    {
        // A tab counts only when it is the only visible tab and also the current one. A test
        // therefore fails both on extra visible tabs and on a hidden current tab.
        QWidget* shown = nullptr;
        for (int i = 0; i < FindNamed<QTabWidget>(&window, "PageControl")->count(); ++i) {
            if (!FindNamed<QTabWidget>(&window, "PageControl")->isTabVisible(i))
                continue;
            if (shown)
                return nullptr;
            shown = FindNamed<QTabWidget>(&window, "PageControl")->widget(i);
        }
        return shown == FindNamed<QTabWidget>(&window, "PageControl")->currentWidget() ? shown : nullptr;
    }

    QString m_root;
    QString m_app;
    QString m_shelf;
    QString m_book;
    AnsiString m_oldShelf;
    QByteArray m_oldData;
};

} // namespace

TEST_F(ReadToolWindowTest, BookAndCapitalM_showsTheMoveTab)
{
    ScopedDialogAnswers answers;
    std::unique_ptr<TFrm_ReadTool> window;
    // A capital letter selects the mode too, because the parser lower-cases it.
    ASSERT_TRUE(StartReaderTool({ m_book, U("M") }, window));
    EXPECT_EQ(VisibleTab(*window), FindNamed<QWidget>(window.get(), "Tab_Move"));
    EXPECT_EQ(FindNamed<QTabWidget>(window.get(), "PageControl")
                  ->tabText(FindNamed<QTabWidget>(window.get(), "PageControl")
                                ->indexOf(FindNamed<QWidget>(window.get(), "Tab_Move"))),
        U("移到书柜"));
    ASSERT_EQ(FindNamed<QListWidget>(window.get(), "ListBox1")->count(), 1);
    EXPECT_EQ(FindNamed<QListWidget>(window.get(), "ListBox1")->item(0)->text(), m_book);
    // With a single book from the command line, the button for adding other books stays disabled.
    EXPECT_FALSE(FindNamed<QPushButton>(window.get(), "btn_addOtherBooks")->isEnabled());
    EXPECT_EQ(window->windowTitle(), U("Sorvik"));
    EXPECT_TRUE(answers.Messages().isEmpty());
}

TEST_F(ReadToolWindowTest, ProgramEndsAtOnce_withoutAUsableMode)
{
    // Each case ends with no window and no message. The cases are: no arguments, a book without a
    // mode, an unknown letter, a missing book (whose path becomes the mode parameter), and modes
    // that need a book but get none.
    const QStringList cases[] = {
        {},
        { m_book },
        { m_book, U("x") },
        { m_root + U("/missing.pfq"), U("v") },
        { U("v") }, // properties without a book
        { U("e") },
        { U("m") },
    };
    for (const QStringList& arguments : cases) {
        ScopedDialogAnswers answers;
        std::unique_ptr<TFrm_ReadTool> window;
        EXPECT_FALSE(StartReaderTool(arguments, window)) << qPrintable(arguments.join(u' '));
        EXPECT_EQ(window, nullptr);
        EXPECT_TRUE(answers.Messages().isEmpty());
    }
}

TEST_F(ReadToolWindowTest, MoveOfABookInUse_warnsAndEnds)
{
    BookDatabase reader;
    // Holding the book open makes it in use, so the move mode refuses before any window appears.
    ASSERT_EQ(reader.open(m_book, BookKey::Book), BookOpenResult::Ok);
    ScopedDialogAnswers answers;
    std::unique_ptr<TFrm_ReadTool> window;
    EXPECT_FALSE(StartReaderTool({ m_book, U("m") }, window));
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_EQ(answers.Messages()[0].text, U("不能移动! 这本书正被使用,请关闭正在使用该书的程序。"));
    EXPECT_EQ(answers.Messages()[0].flags & kMbIconMask, kMbIconWarning);
}

TEST_F(ReadToolWindowTest, MoveOk_movesTheBookTellsAndCloses)
{
    ScopedDialogAnswers answers;
    std::unique_ptr<TFrm_ReadTool> window;
    ASSERT_TRUE(StartReaderTool({ m_book, U("m") }, window));
    window->show();
    // ClickControl goes through real input, unlike click(), so the default-button and focus
    // behaviour take part.
    ASSERT_TRUE(ClickControl(FindNamed<QPushButton>(window.get(), "Btn_MovetoFolder_OK")));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(QFileInfo::exists(m_book));
    EXPECT_TRUE(QFileInfo::exists(m_shelf + U("/春 天.pfq")));
    EXPECT_EQ(answers.MessageTexts(), QStringList { U("该书已经移动到书柜。") });
    // News, not a question: the information icon and only OK.
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_EQ(answers.Messages().front().flags, kMbOk | kMbIconInformation);
}

TEST_F(ReadToolWindowTest, MoveOfABookNamedInGbk_showsItsNameAndMovesItOnReturn)
{
    // 春天.pfq in GBK, as an archive made on Chinese Windows unpacks.
    const QString name = PathFromNative("\xB4\xBA\xCC\xEC.pfq");
    const QString book = m_root + U("/books/") + name;
    // Renamed through the native byte path, so the file on disk carries exactly these bytes as its
    // name.
    ASSERT_EQ(::rename(QFile::encodeName(m_book).constData(), NativePath(book).constData()), 0);
    ScopedDialogAnswers answers;
    std::unique_ptr<TFrm_ReadTool> window;
    ASSERT_TRUE(StartReaderTool({ book, U("m") }, window));
    window->show();
    ASSERT_EQ(FindNamed<QListWidget>(window.get(), "ListBox1")->count(), 1);
    // The list shows the name decoded for reading, not the byte path that is used to move the
    // file.
    EXPECT_EQ(
        FindNamed<QListWidget>(window.get(), "ListBox1")->item(0)->text(), m_root + U("/books/春天.pfq"));
    // Return, where the focus is when the window comes up: the tab's 确定 is its default.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QWidget* focused = QApplication::focusWidget();
    // Falls back to the window when nothing has focus, so the key still reaches it.
    QTest::keyClick(focused ? focused : window.get(), Qt::Key_Return);
    // The move and its message run from the event loop, so the test waits up to 5 seconds for the
    // window to close.
    ASSERT_TRUE(RunEventsUntil([&] { return !window->isVisible(); }, 5000));
    EXPECT_EQ(answers.MessageTexts(), QStringList { U("该书已经移动到书柜。") });
    EXPECT_FALSE(NativeExists(book));
    EXPECT_TRUE(NativeIsFile(m_shelf + u'/' + name));
}

TEST_F(ReadToolWindowTest, MoveOntoAnOpenSameNamedBook_asksThenRefuses)
{
    const QString target = m_shelf + U("/春 天.pfq");
    ASSERT_TRUE(WriteSampleBook(target));
    BookDatabase reader;
    ASSERT_EQ(reader.open(target, BookKey::Book), BookOpenResult::Ok);
    ScopedDialogAnswers answers;
    // The answer to the overwrite question is Yes, so the refusal that follows must come from the
    // open target.
    answers.PresetButton(kIdYes);
    std::unique_ptr<TFrm_ReadTool> window;
    ASSERT_TRUE(StartReaderTool({ m_book, U("m") }, window));
    FindNamed<QPushButton>(window.get(), "Btn_MovetoFolder_OK")->click();
    ASSERT_EQ(answers.Messages().size(), 2);
    EXPECT_EQ(answers.Messages()[0].text, U("书柜中已经有同名的书，要覆盖吗？"));
    EXPECT_EQ(answers.Messages()[0].flags, kMbYesNo | kMbIconWarning);
    EXPECT_EQ(answers.Messages()[1].text, U("不能复制该书,该书已经被打开。"));
    EXPECT_EQ(answers.Messages()[1].flags & kMbIconMask, kMbIconError);
    // After the refusal the book is still at its old place.
    EXPECT_TRUE(QFileInfo::exists(m_book));
}

TEST_F(ReadToolWindowTest, ExportTab_isPresetAndWritesTheExeBook)
{
    ScopedDialogAnswers answers;
    const QString exe = m_root + U("/out/春 天");
    QDir().mkpath(m_root + U("/out"));
    // The file dialog will answer with this name, which has no extension.
    answers.PresetFileName(exe);
    std::unique_ptr<TFrm_ReadTool> window;
    ASSERT_TRUE(StartReaderTool({ m_book, U("e") }, window));
    EXPECT_EQ(VisibleTab(*window), FindNamed<QWidget>(window.get(), "Tab_Export"));
    EXPECT_EQ(FindNamed<QPlainTextEdit>(window.get(), "Memo1")->toPlainText(), U("欢迎使用Tavio E书"));
    EXPECT_EQ(FindNamed<QLineEdit>(window.get(), "Edt_maker")->text(), U("Tavio"));
    EXPECT_EQ(FindNamed<QLineEdit>(window.get(), "Edt_maker")->maxLength(), 100);
    EXPECT_EQ(FindNamed<QLineEdit>(window.get(), "Edt_email")->maxLength(), 100);
    EXPECT_EQ(FindNamed<QLineEdit>(window.get(), "Edt_Url")->maxLength(), 256);
    EXPECT_TRUE(FindNamed<QCheckBox>(window.get(), "Chk_showinfo")->isChecked());
    EXPECT_TRUE(FindNamed<QCheckBox>(window.get(), "chk_autoCompress")->isChecked());
    // The box shows the compression choice, but the user cannot change it.
    EXPECT_FALSE(FindNamed<QCheckBox>(window.get(), "chk_autoCompress")->isEnabled());
    EXPECT_TRUE(FindNamed<QLabel>(window.get(), "Label1")->text().startsWith(U("导出的Tavio E书为exe格式")));

    window->show();
    FindNamed<QCheckBox>(window.get(), "Chk_showinfo")->setChecked(false);
    EXPECT_FALSE(FindNamed<QWidget>(window.get(), "pnl_logo")->isVisible());
    FindNamed<QCheckBox>(window.get(), "Chk_showinfo")->setChecked(true);
    EXPECT_TRUE(FindNamed<QWidget>(window.get(), "pnl_logo")->isVisible());
    FindNamed<QPlainTextEdit>(window.get(), "Memo1")->setPlainText(QString(600, u'书'));
    // The 600 characters are cut to the memo's limit of 512.
    EXPECT_EQ(FindNamed<QPlainTextEdit>(window.get(), "Memo1")->toPlainText().size(), 512);
    FindNamed<QLineEdit>(window.get(), "Edt_maker")->setText(U("春秋社"));

    FindNamed<QPushButton>(window.get(), "Btn_ExeBook_OK")->click();
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(answers.FileDialogs().size(), 1);
    EXPECT_EQ(answers.FileDialogs()[0].caption, U("请指定Exe书的保存路径"));
    // The dialog proposes the book's own path without its extension.
    EXPECT_EQ(answers.FileDialogs()[0].folder, m_root + U("/books/春 天"));
    EXPECT_EQ(answers.MessageTexts(), QStringList { U("导出Exe书完成!") });
    ExeBookTrailer trailer;
    ReadExeBookTrailer(trailer, exe);
    EXPECT_TRUE(IsExeBookTrailer(trailer));
    EXPECT_EQ(trailer.Maker, Gbk("春秋社"));
    EXPECT_EQ(trailer.StartMessage.size(), 512); // the field is full: 256 characters of two bytes
    // The written EXE book must be runnable.
    EXPECT_TRUE(QFileInfo(exe).isExecutable());
}

namespace {

// Runs action on the modal dialog of class T once it is on the screen, from the event loop that
// dialog runs. A dialog that does not come within 10 seconds fails the test, and whatever modal
// dialog stands instead is closed, so that the test ends.
template <class T> void WhenShown(QTimer& poll, std::function<void(T*)> action)
{
    // Shared so that the lambda copied into the connection keeps the same start time.
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    // The timer is the connection's context, so the handler goes away with the timer.
    QObject::connect(&poll, &QTimer::timeout, &poll, [&poll, action, waited] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<T*>(modal);
        if (dialog && dialog->isVisible()) {
            // Stopped before action runs, because action may start a nested event loop that would
            // fire the handler again.
            poll.stop();
            action(dialog);
        } else if (waited->elapsed() > 10000) {
            poll.stop();
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " came; the modal window is "
                          << (modal ? modal->metaObject()->className() : "none");
            // Rejecting the unexpected dialog ends its loop, so the test does not hang.
            if (auto* other = qobject_cast<QDialog*>(modal))
                other->reject();
        }
    });
    // Polls every 10 ms.
    poll.start(10);
}

} // namespace

TEST_F(ReadToolWindowTest, ExportDone_saysSoOverItsDialogWhenAnotherWindowTookTheFocus)
{
    // The dialog opens beside the book; the user types a name of his own.
    const QString exe = m_root + U("/books/spring");
    std::unique_ptr<TFrm_ReadTool> window;
    ASSERT_TRUE(StartReaderTool({ m_book, U("e") }, window));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Moved away from the screen's centre, so a message centred on the screen would fail the
    // position check below.
    window->move(30, 20); // dragged aside, away from the screen's centre

    QTimer fileDialogPoll;
    QTimer messagePoll;
    QRect box;
    QString said;
    WhenShown<QFileDialog>(fileDialogPoll, [&](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, QStringLiteral("spring"));
        // Meanwhile the user clicks another program's window: this one has the focus no more.
        {
            // This window is destroyed at the end of the block, so when the message comes no
            // window of the tool is active.
            QWidget elsewhere;
            elsewhere.setGeometry(500, 400, 100, 80);
            elsewhere.show();
            elsewhere.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
        }
        QTest::qWait(20);
        // Armed before Return, because the message appears from inside the export that Return sets
        // off.
        WhenShown<QMessageBox>(messagePoll, [&](QMessageBox* message) {
            box = message->frameGeometry();
            said = message->text();
            EXPECT_TRUE(ClickControl(message->buttons().front()));
        });
        QTest::keyClick(name, Qt::Key_Return);
    });
    // Returns only after both nested dialogs have been handled, since both run from inside this
    // click.
    ASSERT_TRUE(ClickControl(FindNamed<QPushButton>(window.get(), "Btn_ExeBook_OK")));
    EXPECT_EQ(said, U("导出Exe书完成!"));
    const QRect dialog = window->frameGeometry();
    // The centres must lie within 4 pixels of each other: the message stands over the tool's
    // window, not at the screen's centre and not over the other window.
    EXPECT_LE((box.center() - dialog.center()).manhattanLength(), 4)
        << "the message at (" << box.x() << "," << box.y() << "), its dialog at (" << dialog.x() << ","
        << dialog.y() << ") " << dialog.width() << "x" << dialog.height();
    EXPECT_TRUE(QFileInfo(exe).isExecutable());
}

TEST_F(ReadToolWindowTest, ExportCancelled_closesAndWritesNothing)
{
    ScopedDialogAnswers answers;
    std::unique_ptr<TFrm_ReadTool> window;
    ASSERT_TRUE(StartReaderTool({ m_book, U("e") }, window));
    window->show();
    // No file name is preset, so the recorded file dialog returns none and the export does not go
    // ahead.
    FindNamed<QPushButton>(window.get(), "Btn_ExeBook_OK")->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(answers.Messages().isEmpty());
    // The book is still the only file in its folder.
    EXPECT_EQ(QDir(m_root + U("/books")).entryList(QDir::Files), QStringList { U("春 天.pfq") });
}

TEST_F(ReadToolWindowTest, RegistrationTab_showsTheStoredVerbsAndWritesOnClick)
{
    ASSERT_TRUE(
        AddShellVerb(U("Tavio file"), U("查看Tavio书属性"), U("查看Tavio书属性"), U("v"), U("/opt/Sorvik")));
    ASSERT_TRUE(AddShellVerb(U("Tavio file"), U("用Tavio(Tavio)阅读"), U("x"), QString(), U("/opt/Tavio")));
    ScopedDialogAnswers answers;
    std::unique_ptr<TFrm_ReadTool> window;
    ASSERT_TRUE(StartReaderTool({ U("r") }, window));
    EXPECT_EQ(VisibleTab(*window), FindNamed<QWidget>(window.get(), "Tab_Sysreg"));
    EXPECT_FALSE(FindNamed<QCheckBox>(window.get(), ShellVerbBoxAt(kBoxOpenWithTavio).name)->isChecked());
    EXPECT_FALSE(FindNamed<QCheckBox>(window.get(), ShellVerbBoxAt(kBoxEditWithGlenta).name)->isChecked());
    EXPECT_FALSE(FindNamed<QCheckBox>(window.get(), ShellVerbBoxAt(kBoxMoveToFolder).name)->isChecked());
    EXPECT_FALSE(FindNamed<QCheckBox>(window.get(), ShellVerbBoxAt(kBoxExportToExe).name)->isChecked());
    EXPECT_TRUE(FindNamed<QCheckBox>(window.get(), ShellVerbBoxAt(kBoxViewProperty).name)->isChecked());
    // Setting the boxes from the store wrote nothing back.
    EXPECT_EQ(FileTypeValue(U("Tavio file\\shell\\查看Tavio书属性\\command")), U("\"/opt/Sorvik\" \"%1\" v"));

    window->show();
    // Checking the move box writes its verb, with the test's application folder, into the command.
    FindNamed<QCheckBox>(window.get(), ShellVerbBoxAt(kBoxMoveToFolder).name)->click();
    EXPECT_TRUE(ShellVerbExists(U("Tavio file"), U("移动到Tavio书柜")));
    EXPECT_EQ(FileTypeValue(U("Tavio file\\shell\\移动到Tavio书柜\\command")),
        u'"' + m_app + U("/Sorvik\" \"%1\" m"));
    // Unchecking the view box deletes its stored verb.
    FindNamed<QCheckBox>(window.get(), ShellVerbBoxAt(kBoxViewProperty).name)->click();
    EXPECT_FALSE(ShellVerbExists(U("Tavio file"), U("查看Tavio书属性")));
    // The text tool's verb goes to both of its classes.
    FindNamed<QCheckBox>(window.get(), ShellVerbBoxAt(kBoxEditWithGlenta).name)->click();
    EXPECT_TRUE(ShellVerbExists(U("txtfile"), U("用Glenta(Glenta)打开")));
    EXPECT_TRUE(ShellVerbExists(U(".txt"), U("用Glenta(Glenta)打开")));
    EXPECT_TRUE(answers.Messages().isEmpty());

    FindNamed<QPushButton>(window.get(), "btn_setFileAss")->click();
    EXPECT_EQ(answers.MessageTexts(), QStringList { U("建立文件关联成功") });
    EXPECT_EQ(FileTypeValue(U(".pfq")), U("Tavio file"));
    EXPECT_EQ(FileTypeValue(U("Tavio file\\Shell\\Open\\Command")), u'"' + m_app + U("/Tavio\" \"%1\""));
    // The file-type button reports its result but leaves the window open.
    EXPECT_TRUE(window->isVisible());
    FindNamed<QPushButton>(window.get(), "btn_SysregClose")->click();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ReadToolWindowTest, FileTypeButton_reportsAFailure)
{
    ScopedDialogAnswers answers;
    std::unique_ptr<TFrm_ReadTool> window;
    ASSERT_TRUE(StartReaderTool({ m_book, U("r") }, window));
    // The data folder cannot be made once the window is up: a file stands where it would go.
    WriteTestFile(m_root + U("/blocked"), "x");
    // Set after the window is up, so that only the button's write fails, not the start.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root + U("/blocked/data")));
    FindNamed<QPushButton>(window.get(), "btn_setFileAss")->click();
    EXPECT_EQ(answers.MessageTexts(), QStringList { U("建立文件关联失败") });
}

TEST_F(ReadToolWindowTest, RegistrationByAUserWhoMayNot_isRefusedBeforeAnyWindow)
{
    WriteTestFile(m_root + U("/blocked"), "x");
    // The same blocked data folder makes the rights check fail for a bare "r".
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root + U("/blocked/data")));
    ScopedDialogAnswers answers;
    std::unique_ptr<TFrm_ReadTool> window;
    EXPECT_FALSE(StartReaderTool({ U("r") }, window));
    EXPECT_EQ(answers.MessageTexts(), QStringList { U("当前用户没有管理员权限，不能进行设置！") });
    // With a book path first the check is not made: the tab opens.
    EXPECT_TRUE(StartReaderTool({ m_book, U("r") }, window));
}

TEST_F(ReadToolWindowTest, PropertiesTab_showsTheTextAndTheCoverAtWidth120)
{
    ScopedDialogAnswers answers;
    std::unique_ptr<TFrm_ReadTool> window;
    ASSERT_TRUE(StartReaderTool({ m_book, U("v") }, window));
    EXPECT_EQ(VisibleTab(*window), FindNamed<QWidget>(window.get(), "Tab_View"));
    EXPECT_EQ(FindNamed<QPlainTextEdit>(window.get(), "SynEdit1")->toPlainText(),
        FromAnsi(GetBookPropertiesText(m_book)).replace(U("\r\n"), U("\n")));
    EXPECT_TRUE(FindNamed<QPlainTextEdit>(window.get(), "SynEdit1")->isReadOnly());
    ASSERT_FALSE(window->Cover().isNull());
    // The sample cover is 48 x 64.
    EXPECT_EQ(FindNamed<TCoverPaintBox>(window.get(), "PB_Book")->size(), QSize(120, 160));
    window->show();
    const QImage shot = window->grab().toImage();
    // Saved so that a person can look at the rendered tab.
    shot.save(TestOutputFolder() + U("/sorvik-properties.png"));
    const QImage box = FindNamed<TCoverPaintBox>(window.get(), "PB_Book")->grab().toImage();
    // Columns 0 and 1 at half height are the 2-pixel black frame; column 60 lies inside the cover.
    EXPECT_EQ(box.pixelColor(0, 80), QColor(Qt::black));
    EXPECT_EQ(box.pixelColor(1, 80), QColor(Qt::black));
    EXPECT_NE(box.pixelColor(60, 80), QColor(Qt::black));
}

TEST_F(ReadToolWindowTest, PropertiesOfAFileThatIsNoBook_endTheProgram)
{
    const QString text = m_root + U("/books/note.pfq");
    // A file with the book extension whose content is no book.
    WriteTestFile(text, "not a book");
    ScopedDialogAnswers answers;
    std::unique_ptr<TFrm_ReadTool> window;
    EXPECT_FALSE(StartReaderTool({ text, U("v") }, window));
    EXPECT_TRUE(answers.Messages().isEmpty());
}

TEST_F(ReadToolWindowTest, PropertiesOfABookWhoseWriteWasCutOff_showItOrSayWhyNot)
{
    // Root ignores folder permissions, which would make the read-only case meaningless.
    if (!TestRunsWithoutRoot())
        return;
    for (const bool folderWritable : { false, true }) {
        SCOPED_TRACE(folderWritable ? "the user may write the folder" : "a folder the user may not write");
        const QString folder = m_root + (folderWritable ? U("/cut-writable") : U("/cut-readonly"));
        QDir().mkpath(folder);
        const QString book = folder + U("/cut.pfq");
        // Leaves the book as a write interrupted midway would leave it, which includes a journal
        // file beside it.
        CopyBookCutOffInAWrite(m_book, book);
        if (!folderWritable) {
            ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        ScopedDialogAnswers answers;
        std::unique_ptr<TFrm_ReadTool> window;
        const bool started = StartReaderTool({ book, U("v") }, window);
        const QString reason = FromAnsi(UnreadableBookReason(book));
        // Checked before the permissions are restored, because the restore could let something act
        // on the journal.
        const bool journalLeft = QFileInfo::exists(book + U("-journal"));
        // Restored so that the next iteration and the clean-up can write the folder.
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (folderWritable) {
            ASSERT_TRUE(started);
            EXPECT_EQ(FindNamed<QPlainTextEdit>(window.get(), "SynEdit1")->toPlainText(),
                FromAnsi(GetBookPropertiesText(m_book)).replace(U("\r\n"), U("\n")).replace(m_book, book))
                << "the book as it was before the write";
            EXPECT_TRUE(answers.Messages().isEmpty());
        } else {
            EXPECT_FALSE(started);
            EXPECT_FALSE(reason.isEmpty());
            EXPECT_EQ(answers.MessageTexts(), QStringList { reason });
            EXPECT_TRUE(journalLeft) << "left for its owner";
        }
    }
}

TEST_F(ReadToolWindowTest, HostileBooks_showTheirPropertiesOrEndTheProgramQuietly)
{
    // A book the summary cannot read is no book to the tool, as a text file is: the program ends.
    for (const HostileBookCase& c : HostileBookCases()) {
        const QString book = MakeHostileBook(m_root + U("/books"), c.kind);
        // Only these kinds have a readable summary and show their properties.
        const bool readable = c.kind == HostileBook::DamagedPage || c.kind == HostileBook::DamagedFirstPage
            || c.kind == HostileBook::MissingCommentsTable;
        for (const char* mode : { "v", "e" }) {
            ScopedDialogAnswers answers;
            std::unique_ptr<TFrm_ReadTool> window;
            bool started = false;
            EXPECT_NO_THROW(started = StartReaderTool({ book, U(mode) }, window)) << c.name << ' ' << mode;
            // Export opens its tab for every kind; view opens only for the readable kinds.
            EXPECT_EQ(started, readable || QByteArray(mode) == "e") << c.name << ' ' << mode;
            EXPECT_TRUE(answers.Messages().isEmpty()) << c.name << ' ' << mode;
        }
    }
}

TEST(SorvikProgram, WithoutParameters_endsAtOnce)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen, so the program runs without a display.
    env.insert(U("QT_QPA_PLATFORM"), U("offscreen"));
    process.setProcessEnvironment(env);
    process.start(U(SORVIK_EXE), {});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // Ending at once is a normal exit with code 0, not a failure.
    EXPECT_EQ(process.exitCode(), 0);
}
