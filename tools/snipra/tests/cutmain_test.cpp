/*
 * Drives the main window, TForm1, the way a user would, and checks what it shows, asks and writes.
 * Each test gets its own source and target folders, named after the test, and a freshly shown
 * window from the fixture. Folder browsers, message boxes and opened URLs go through a
 * ScopedDialogAnswers: each preset folder is the answer to one browse, and the messages, browser
 * start folders and opened URLs it records are compared afterwards. Pump lets posted and
 * deferred-delete events run, so list, preview and progress updates have happened before a test
 * looks.
 */
#include "clicks.h"
#include "cutfixtures.h"
#include "cutmain.h"
#include "frminfo.h"
#include "messagebox.h"
#include "picturecut.h"
#include "settings.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QToolButton>

namespace {

// Runs three rounds. Each round handles pending events, then deletes objects queued with
// deleteLater. Work posted while an event was being handled, such as a closed info window going
// away, has then also run before the test reads the window.
void Pump()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The list box's entry texts in display order, so the listing order can be compared with an
// expected sorted list.
QStringList ListedNames(const TForm1& form)
{
    QStringList names;
    for (int i = 0; i < form.ListBox1->count(); ++i)
        names << form.ListBox1->item(i)->text();
    return names;
}

// Fixture with a source and a target folder unique to the running test, plus a new window for each
// test.
class CutWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's own name keeps its folders apart from every other test's, so no test sees
        // another's pictures or halves.
        const QString name
            = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        source = MakeTestFolder(QStringLiteral("win-src-") + name);
        target = MakeTestFolder(QStringLiteral("win-dst-") + name);
        // The window is shown and pumped before the test acts, so widget sizes such as the preview
        // box's are real ones.
        form = std::make_unique<TForm1>();
        form->show();
        Pump();
    }
    // Clears what a test may have left behind in global state: the info window a run can leave
    // open, and the application folder that the make-book and skin tests set.
    void TearDown() override
    {
        form.reset();
        CloseInfoWindow();
        SetAppFolder(QString());
        Pump();
    }

    // Writes a grey-ramp picture into the source folder. Its bytes are always PNG whatever the
    // name's extension, so the extension only decides whether the list picks the file up.
    void AddPicture(const char* name, int width = 20, int height = 10)
    {
        SaveFixturePicture(
            MakeRampPicture(width, height, false), source + u'/' + QString::fromUtf8(name), "PNG");
    }

    // Picks the source folder through the browse button, as a user would.
    void ChooseSource(ScopedDialogAnswers& answers, const QString& folder)
    {
        // The preset is what the next folder browser returns; an empty string behaves as a
        // cancelled browse.
        answers.PresetFolder(folder);
        form->btn_Path->click();
    }

    QString Target(const char* name) const { return target + u'/' + QString::fromUtf8(name); }

    QString source;
    QString target;
    std::unique_ptr<TForm1> form;
};

// The options as they start: the quality box matches kMinCutQuality, kMaxCutQuality and
// kDefaultCutQuality, the direction box's indexes match TCutDirection, the format box is fixed and
// disabled, and both actions wait for a list.
TEST_F(CutWindowTest, startsWithTheFixedOptionsAndBothActionsDisabled)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Snipra"));
    EXPECT_EQ(form->SkinCaption(), QStringLiteral("Snipra"));
    EXPECT_EQ(form->cmb_Format->currentText(), QStringLiteral("jpg"));
    EXPECT_EQ(form->cmb_Format->count(), 4);
    EXPECT_FALSE(form->cmb_Format->isEnabled());
    EXPECT_EQ(form->spn_Quality->minimum(), 50);
    EXPECT_EQ(form->spn_Quality->maximum(), 100);
    EXPECT_EQ(form->spn_Quality->value(), 75);
    EXPECT_EQ(form->CutQuality(), 75);
    EXPECT_EQ(form->cmb_D->itemText(0), QStringLiteral("纵向"));
    EXPECT_EQ(form->cmb_D->itemText(1), QStringLiteral("横向"));
    EXPECT_EQ(form->cmb_D->currentIndex(), 0);
    EXPECT_FALSE(form->findChild<QAction*>(QStringLiteral("ADoCut"))->isEnabled());
    EXPECT_FALSE(form->findChild<QAction*>(QStringLiteral("ADoMakeBook"))->isEnabled());
    EXPECT_EQ(
        form->findChild<QAction*>(QStringLiteral("ADoMakeBook"))->toolTip(), QStringLiteral("Bindra做书"));
    EXPECT_TRUE(form->edt_Picpath->isReadOnly());
    EXPECT_TRUE(form->Edt_Savepath->isReadOnly());
}

TEST_F(CutWindowTest, choosingASourceFolderListsItsPicturesCheckedAndEnablesTheActions)
{
    // A.jpg sorts before b.png by case-blind order. readme.txt is never listed, because its
    // extension is none of the three picture extensions.
    AddPicture("b.png");
    AddPicture("A.jpg");
    AddPicture("c.gif");
    WriteTestFile(source + QStringLiteral("/readme.txt"), QByteArrayLiteral("x"));
    ScopedDialogAnswers answers;
    ChooseSource(answers, source);

    EXPECT_EQ(form->edt_Picpath->text(), source);
    EXPECT_EQ(form->SourceFolder(), source);
    EXPECT_EQ(ListedNames(*form),
        (QStringList { QStringLiteral("A.jpg"), QStringLiteral("b.png"), QStringLiteral("c.gif") }));
    for (int i = 0; i < form->ListBox1->count(); ++i)
        EXPECT_EQ(form->ListBox1->item(i)->checkState(), Qt::Checked);
    EXPECT_TRUE(form->findChild<QAction*>(QStringLiteral("ADoCut"))->isEnabled());
    EXPECT_TRUE(form->findChild<QAction*>(QStringLiteral("ADoMakeBook"))->isEnabled());
    EXPECT_TRUE(form->btn_DoCut->isEnabled());

    // A second folder replaces the list; an empty one leaves both actions disabled.
    ChooseSource(answers, MakeTestFolder(QStringLiteral("win-nothing")));
    EXPECT_EQ(form->ListBox1->count(), 0);
    EXPECT_FALSE(form->findChild<QAction*>(QStringLiteral("ADoCut"))->isEnabled());
    EXPECT_FALSE(form->findChild<QAction*>(QStringLiteral("ADoMakeBook"))->isEnabled());
    // No message is shown: an existing empty folder is not an error, unlike a missing one.
    EXPECT_TRUE(answers.Messages().isEmpty());
}

TEST_F(CutWindowTest, aCancelledBrowseKeepsTheList)
{
    AddPicture("a.png");
    ScopedDialogAnswers answers;
    ChooseSource(answers, source);
    // The second browse returns nothing, so the list and the source folder from the first choice
    // must survive it.
    answers.PresetFolder(QString());
    form->btn_Path->click();
    EXPECT_EQ(form->ListBox1->count(), 1);
    EXPECT_EQ(form->SourceFolder(), source);
}

TEST_F(CutWindowTest, theFolderBrowsersOpenAtThePicturesFolderThenAtTheLastChoice)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Created so that the expected start folder exists on the machine running the test.
    ASSERT_TRUE(QDir().mkpath(pictures));
    ScopedDialogAnswers answers;
    answers.PresetFolder(QString());
    answers.PresetFolder(QString());
    ASSERT_TRUE(ClickControl(form->btn_Path));
    ASSERT_TRUE(ClickControl(form->btn_savepath));
    ChooseSource(answers, source);
    // The target starts beside the source until one is chosen.
    answers.PresetFolder(target);
    ASSERT_TRUE(ClickControl(form->btn_savepath));
    answers.PresetFolder(QString());
    answers.PresetFolder(QString());
    ASSERT_TRUE(ClickControl(form->btn_Path));
    ASSERT_TRUE(ClickControl(form->btn_savepath));
    // In order: before anything is chosen, both browsers start at the pictures folder, the third
    // being the source browse itself. After a source is chosen, the target browser starts at it.
    // After both are chosen, each browser starts at its own last choice.
    EXPECT_EQ(answers.FolderStarts(), (QStringList { pictures, pictures, pictures, source, source, target }));
}

TEST_F(CutWindowTest, aMissingSourceFolderIsNamedInTheMessage)
{
    ScopedDialogAnswers answers;
    const QString missing = source + QStringLiteral("/不在");
    // Called directly with a path that does not exist; the message carries the full path between
    // its fixed text, and the list stays empty.
    form->LoadPictureList(missing);
    EXPECT_EQ(answers.MessageTexts(),
        QStringList { QStringLiteral("文件夹") + missing + QStringLiteral("不存在。") });
    EXPECT_EQ(form->ListBox1->count(), 0);
}

TEST_F(CutWindowTest, cuttingWithoutATargetFolderAsksForOneAndWritesNothing)
{
    AddPicture("a.png");
    ScopedDialogAnswers answers;
    ChooseSource(answers, source);
    // Tried twice, first with no target at all and then with a target path that does not exist.
    // Each try gives the same prompt, and the target folder ends with no file.
    form->findChild<QAction*>(QStringLiteral("ADoCut"))->trigger();
    form->SetTargetFolder(target + QStringLiteral("/gone"));
    form->findChild<QAction*>(QStringLiteral("ADoCut"))->trigger();
    EXPECT_EQ(answers.MessageTexts(),
        (QStringList {
            QStringLiteral("请指定保存图片的文件夹。"), QStringLiteral("请指定保存图片的文件夹。") }));
    EXPECT_TRUE(QDir(target).entryList(QDir::Files).isEmpty());
}

TEST_F(CutWindowTest, cutsTheCheckedPicturesAndSaysWhenItIsDone)
{
    // one.png is 41 wide, so its halves are 41 div 2 = 20 wide and column 20 belongs to neither.
    // Entry 1 in the sorted list is three.png.
    AddPicture("one.png", 41, 10);
    AddPicture("two.png", 30, 12);
    AddPicture("three.png", 30, 12);
    ScopedDialogAnswers answers;
    ChooseSource(answers, source);
    answers.PresetFolder(target);
    form->btn_savepath->click();
    EXPECT_EQ(form->Edt_Savepath->text(), target);
    // List order: one, three, two; leave "three" out.
    form->ListBox1->item(1)->setCheckState(Qt::Unchecked);
    form->spn_Quality->setValue(90);
    // CutQuality follows the spin box as soon as its value changes.
    EXPECT_EQ(form->CutQuality(), 90);

    form->btn_DoCut->click();

    EXPECT_EQ(answers.MessageTexts(), QStringList { QStringLiteral("切割完毕") });
    EXPECT_EQ(QDir(target).entryList(QDir::Files),
        (QStringList { QStringLiteral("one_a.jpg"), QStringLiteral("one_b.jpg"), QStringLiteral("two_a.jpg"),
            QStringLiteral("two_b.jpg") }));
    EXPECT_EQ(QImage(Target("one_b.jpg")).size(), QSize(20, 10));
    // After a run the info window is gone, the window is no longer cutting, and every control it
    // locked is enabled again.
    EXPECT_EQ(InfoWindow(), nullptr);
    EXPECT_FALSE(form->Cutting());
    EXPECT_TRUE(form->findChild<QAction*>(QStringLiteral("ADoCut"))->isEnabled());
    EXPECT_TRUE(form->btn_Path->isEnabled());
    EXPECT_TRUE(form->btn_savepath->isEnabled());
}

TEST_F(CutWindowTest, showsProgressAndLocksTheWindowWhileCutting)
{
    AddPicture("a.png");
    AddPicture("b.png");
    ScopedDialogAnswers answers;
    ChooseSource(answers, source);
    form->SetTargetFolder(target);
    form->ListBox1->item(0)->setCheckState(Qt::Unchecked);

    // Runs from the first events the run pumps.
    QString progress;
    bool actionsLocked = false;
    bool closeRefused = false;
    // A zero-delay timer fires inside the events the run itself pumps, so it sees the window in
    // the middle of the run. a.png is unchecked, so the only progress text is for position 2,
    // which shows that positions count unchecked entries too.
    QTimer::singleShot(0, form.get(), [&] {
        if (TFrm_info* info = InfoWindow())
            progress = info->Label1->text();
        actionsLocked = !form->findChild<QAction*>(QStringLiteral("ADoCut"))->isEnabled()
            && !form->findChild<QAction*>(QStringLiteral("ADoMakeBook"))->isEnabled()
            && !form->btn_Path->isEnabled() && !form->btn_savepath->isEnabled();
        // close() returns false while cutting is under way; the window is still visible after the
        // run ends.
        closeRefused = !form->close();
    });
    form->CutPictures();

    EXPECT_EQ(progress, QStringLiteral("正在切割第2张，b.png..."));
    EXPECT_TRUE(actionsLocked);
    EXPECT_TRUE(closeRefused);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(answers.MessageTexts(), QStringList { QStringLiteral("切割完毕") });
    EXPECT_TRUE(form->findChild<QAction*>(QStringLiteral("ADoCut"))->isEnabled());
}

TEST_F(CutWindowTest, cutsAcrossWhenTheDirectionSaysSo)
{
    AddPicture("page.png", 12, 31);
    ScopedDialogAnswers answers;
    ChooseSource(answers, source);
    form->SetTargetFolder(target);
    // Index cdHorizontal of the direction box cuts across. 31 rows give two 15-row halves, and row
    // 15 belongs to neither.
    form->cmb_D->setCurrentIndex(cdHorizontal);
    form->CutPictures();
    EXPECT_EQ(QImage(Target("page_a.jpg")).size(), QSize(12, 15));
    EXPECT_EQ(QImage(Target("page_b.jpg")).size(), QSize(12, 15));
}

TEST_F(CutWindowTest, noneCheckedCutsNothing)
{
    AddPicture("a.png");
    AddPicture("b.png");
    ScopedDialogAnswers answers;
    ChooseSource(answers, source);
    form->SetTargetFolder(target);
    // With every entry unchecked, a run writes nothing; the select-all menu then checks each entry
    // again.
    form->mnu_SelectNone->trigger();
    for (int i = 0; i < form->ListBox1->count(); ++i)
        EXPECT_EQ(form->ListBox1->item(i)->checkState(), Qt::Unchecked);
    form->CutPictures();
    EXPECT_TRUE(QDir(target).entryList(QDir::Files).isEmpty());
    form->mnu_SelectAll->trigger();
    for (int i = 0; i < form->ListBox1->count(); ++i)
        EXPECT_EQ(form->ListBox1->item(i)->checkState(), Qt::Checked);
}

TEST_F(CutWindowTest, anUnreadablePictureStopsTheRunAndIsNamed)
{
    AddPicture("1.png");
    // 2.jpg holds text. The run cuts 1.png, stops at 2.jpg and names it in the message, never
    // reaches 3.png, then unlocks the window and closes the info window.
    WriteTestFile(source + QStringLiteral("/2.jpg"), QByteArrayLiteral("broken"));
    AddPicture("3.png");
    ScopedDialogAnswers answers;
    ChooseSource(answers, source);
    form->SetTargetFolder(target);
    form->CutPictures();
    EXPECT_EQ(answers.MessageTexts(), QStringList { QStringLiteral("不能打开图片：2.jpg") });
    EXPECT_EQ(QDir(target).entryList(QDir::Files),
        (QStringList { QStringLiteral("1_a.jpg"), QStringLiteral("1_b.jpg") }));
    EXPECT_TRUE(form->findChild<QAction*>(QStringLiteral("ADoCut"))->isEnabled());
    EXPECT_EQ(InfoWindow(), nullptr);
}

TEST_F(CutWindowTest, aHalfThatCannotBeSavedEndsTheRunWithTheSaveError)
{
    AddPicture("a.png");
    // A folder already named a_a.jpg makes the first half unwritable. The run shows the save
    // message and leaves the controls enabled.
    QDir(target).mkdir(QStringLiteral("a_a.jpg"));
    ScopedDialogAnswers answers;
    ChooseSource(answers, source);
    form->SetTargetFolder(target);
    form->CutPictures();
    EXPECT_EQ(answers.MessageTexts(), QStringList { QStringLiteral("保存图片出错") });
    EXPECT_TRUE(form->findChild<QAction*>(QStringLiteral("ADoCut"))->isEnabled());
    EXPECT_TRUE(form->btn_Path->isEnabled());
}

TEST_F(CutWindowTest, clickingAnEntryPreviewsItScaledIntoTheBox)
{
    AddPicture("wide.png", 400, 100);
    ScopedDialogAnswers answers;
    ChooseSource(answers, source);
    // Selecting a row previews it. The shown image must have exactly the size PreviewRect gives
    // for a 400x100 picture in that box.
    form->ListBox1->setCurrentRow(0);
    Pump();
    const QImage& shown = form->PB->Shown();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(QRect(QPoint(0, 0), shown.size()), PreviewRect(form->PB->size(), QSize(400, 100)));
    // The ramp runs dark to light from the left.
    EXPECT_LT(
        qGray(shown.pixel(1, shown.height() / 2)), qGray(shown.pixel(shown.width() - 2, shown.height() / 2)));
}

TEST_F(CutWindowTest, openPictureHandsTheFileToTheDefaultProgram)
{
    AddPicture("a.png");
    ScopedDialogAnswers answers;
    ChooseSource(answers, source);
    // Open picture with no current entry opens nothing. Once a row is current, the menu and a
    // double-click each open the same file URL.
    form->mnu_OpenPicture->trigger(); // no current entry yet
    EXPECT_TRUE(answers.OpenedUrls().isEmpty());
    form->ListBox1->setCurrentRow(0);
    form->mnu_OpenPicture->trigger();
    form->ListBox1DblClick();
    EXPECT_EQ(answers.OpenedUrls(),
        (QList<QUrl> { QUrl::fromLocalFile(source + QStringLiteral("/a.png")),
            QUrl::fromLocalFile(source + QStringLiteral("/a.png")) }));
}

TEST_F(CutWindowTest, makeBookStartsTheMakerOnTheTargetFolder)
{
    // A stand-in maker in a temporary application folder writes down what it was given.
    const QString app = MakeTestFolder(QStringLiteral("win-app"));
    const QString record = app + QStringLiteral("/args.txt");
    // A shell script named Bindra in a temporary application folder writes its arguments one per
    // line. The book action must pass the target folder, with its space and non-ASCII letters
    // intact, as one argument.
    WriteTestFile(app + QStringLiteral("/Bindra"),
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(record) + "'\n");
    QFile::setPermissions(
        app + QStringLiteral("/Bindra"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetAppFolder(app);

    AddPicture("a.png");
    ScopedDialogAnswers answers;
    ChooseSource(answers, source);
    const QString folder = target + QStringLiteral("/漫画 one");
    QDir().mkpath(folder);
    form->SetTargetFolder(folder);
    form->findChild<QAction*>(QStringLiteral("ADoMakeBook"))->trigger();

    // The maker runs as a separate process, so the test polls for up to ten seconds for the
    // record. It then waits a little longer, because the shell redirection creates the file before
    // printf has written to it.
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(record) && clock.elapsed() < 10000)
        QThread::msleep(20);
    QThread::msleep(50);
    EXPECT_EQ(QString::fromUtf8(ReadTestFile(record)), folder + u'\n');
}

TEST_F(CutWindowTest, makeBookStartsNothingWithoutATargetFolder)
{
    const QString app = MakeTestFolder(QStringLiteral("win-app2"));
    const QString record = app + QStringLiteral("/args.txt");
    WriteTestFile(app + QStringLiteral("/Bindra"), "#!/bin/sh\ntouch '" + QFile::encodeName(record) + "'\n");
    QFile::setPermissions(
        app + QStringLiteral("/Bindra"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetAppFolder(app);

    AddPicture("a.png");
    ScopedDialogAnswers answers;
    ChooseSource(answers, source);
    form->SetTargetFolder(target + QStringLiteral("/gone"));
    form->ADoMakeBookExecute();
    // The target does not exist, so nothing may start and no message may appear; 300 ms would give
    // a wrongly started script time to touch the record.
    QThread::msleep(300);
    EXPECT_FALSE(QFileInfo::exists(record));
    EXPECT_TRUE(answers.Messages().isEmpty());
}

TEST_F(CutWindowTest, leavesAPictureOfTheWindowWithAPreview)
{
    // The built application folder has the default skin.
    SetAppFolder(QStringLiteral(TAVIO_APP_DIR));
    // The global skin name is changed only around construction and restored at once, so later
    // tests keep their own skin while this window keeps Tavio.
    const AnsiString skinBefore = TavioSet.skinname;
    TavioSet.skinname = "Tavio";
    form = std::make_unique<TForm1>();
    TavioSet.skinname = skinBefore;
    EXPECT_EQ(form->SkinName(), QStringLiteral("Tavio"));
    form->show();
    AddPicture("扫描 001.png", 400, 280);
    AddPicture("扫描 002.png", 200, 300);
    AddPicture("封面.jpg", 300, 300);
    ScopedDialogAnswers answers;
    ChooseSource(answers, source);
    form->SetTargetFolder(target);
    form->ListBox1->setCurrentRow(1);
    Pump();
    // Saves a grab of the window, with a list and a preview showing, into the test output folder.
    const QString folder = TestOutputFolder();
    QDir().mkpath(folder);
    EXPECT_TRUE(form->grab().save(folder + QStringLiteral("/snipra-window.png")));
    // With TAVIO_SNIPRA_DEMO=1 the window stays on screen for a screenshot under a virtual X server.
    if (qEnvironmentVariableIsSet("TAVIO_SNIPRA_DEMO")) {
        QEventLoop loop;
        QTimer::singleShot(8000, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace
