#include "icover2.h"
#include "makerbatch.h"
#include "messagebox.h"
#include "mmain.h"
#include "pagelistview.h"
#include "settings.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

void PressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

QString FixturePath(const char* name)
{
    return QStringLiteral(TAVIO_SOURCE_DIR "/maker/core/tests/fixtures/") + QLatin1String(name);
}

void CopyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files);
    while (it.hasNext()) {
        it.next();
        QFile::copy(it.filePath(), to + QLatin1Char('/') + it.fileName());
    }
}

class MakerWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app = MakeTestFolder(QStringLiteral("makerapp"));
        SetAppFolder(m_app);
        SetDefaultSettings(); // what LibInit gives a first start
        const QString built = QStringLiteral(TAVIO_APP_DIR);
        CopyFolder(built + QStringLiteral("/Cover"), m_app + QStringLiteral("/Cover"));
        CopyFolder(built + QStringLiteral("/Cover2"), m_app + QStringLiteral("/Cover2"));
        CopyFolder(built + QStringLiteral("/skin/Tavio"), m_app + QStringLiteral("/skin/Tavio"));
        QFile::copy(built + QStringLiteral("/Corvane.dll"), m_app + QStringLiteral("/Corvane.dll"));
        QDir().mkpath(m_app + QStringLiteral("/temp"));
        m_novel = MakeTestFolder(QStringLiteral("material")) + QStringLiteral("/novel.txt");
        QFile::copy(FixturePath("novel-gbk.txt"), m_novel);
    }
    void TearDown() override { SetAppFolder(QString()); }

    QString m_app;
    QString m_novel;
};

} // namespace

TEST_F(MakerWindowTest, OpenMaterialBuildsTheNovelOnStepTwo)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    EXPECT_EQ(window.CurrentStep(), 1);
    EXPECT_EQ(window.edt_booktitle->text(), QStringLiteral("novel"));
    const TPageList& list = window.PageList();
    ASSERT_GT(list.count(), 4);
    EXPECT_EQ(list.GetPageRecord(0)->pageType, kPageCover);
    EXPECT_TRUE(window.Covers().IsCoverFromTemplate(list));
    EXPECT_EQ(list.GetPageRecord(1)->pageType, kPageInsideFront);
    EXPECT_TRUE(list.HasInsideBackCoverLast());
    EXPECT_TRUE(answers.Messages().isEmpty());
}

TEST_F(MakerWindowTest, CodeTwoForAForeignFileChangesNothing)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    const int count = window.PageList().count();
    window.HandOffReceived(2, ToAnsi(QStringLiteral("/elsewhere/other.txt")));
    EXPECT_EQ(window.PageList().count(), count);
    EXPECT_TRUE(answers.Messages().isEmpty());
}

TEST_F(MakerWindowTest, CodeTwoForTheOwnTextAsksBeforeReloading)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    // Delete a picture page so that a reload would show.
    const int count = window.PageList().count();
    window.PageList().InsertPictureRecord(3, window.Covers().InsideFrontFile());
    window.UpdatePageActions();
    answers.PresetButton(kIdNo);
    // The path compares case-blind.
    window.HandOffReceived(
        2, ToAnsi(QString(m_novel).replace(QStringLiteral("novel.txt"), QStringLiteral("NOVEL.TXT"))));
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_EQ(answers.Messages().first().text, QString::fromUtf8(kMsgReloadQuestion));
    EXPECT_EQ(window.PageList().count(), count + 1) << "No keeps the list";

    answers.PresetButton(kIdYes);
    window.HandOffReceived(2, ToAnsi(m_novel));
    EXPECT_EQ(window.PageList().count(), count) << "Yes reloads the material";
}

TEST_F(MakerWindowTest, CodeOneOpensThePathOnStepTwo)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.HandOffReceived(1, ToAnsi(m_novel));
    EXPECT_EQ(window.CurrentStep(), 1);
    EXPECT_EQ(window.edt_txtfile->text(), m_novel);
    EXPECT_FALSE(window.PageList().isEmpty());

    window.HandOffReceived(1, AnsiString());
    EXPECT_EQ(window.edt_txtfile->text(), m_novel) << "no path: only raised";
}

TEST_F(MakerWindowTest, RefusedTypeChangeKeepsTheListAndTheType)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    const int count = window.PageList().count();
    answers.PresetButton(kIdNo);
    window.Rad_makeType->button(1)->click();
    EXPECT_EQ(window.PageList().count(), count);
    EXPECT_TRUE(window.Rad_makeType->button(0)->isChecked());
    EXPECT_TRUE(window.edt_txtfile->isVisibleTo(&window));

    answers.PresetButton(kIdYes);
    window.Rad_makeType->button(1)->click();
    EXPECT_TRUE(window.PageList().isEmpty());
    EXPECT_TRUE(window.edt_PicPath->isVisibleTo(&window));
}

TEST_F(MakerWindowTest, CloseRemovesOnlyThisMakersFiles)
{
    const QString temp = m_app + QStringLiteral("/temp/");
    QDir().mkpath(temp + QStringLiteral("Bindra-1")); // another maker that runs (pid 1 always does)
    WriteTestFile(temp + QStringLiteral("Bindra-1/2_Taviocover.jpg"), "other");
    WriteTestFile(temp + QStringLiteral("combined.txt"), "a text another program left");
    {
        ScopedDialogAnswers answers;
        TFrm_makermain window;
        window.OpenMaterial(m_novel);
        ASSERT_TRUE(QFileInfo::exists(MakerWorkFolder() + QStringLiteral("2_Taviocover.jpg")));
        answers.PresetButton(kIdNo);
        EXPECT_FALSE(window.close());
        EXPECT_TRUE(QFileInfo::exists(MakerWorkFolder()));
        answers.PresetButton(kIdYes);
        EXPECT_TRUE(window.close());
        EXPECT_EQ(answers.MessageTexts(),
            (QStringList { QStringLiteral("要关闭 Bindra 吗？ "), QStringLiteral("要关闭 Bindra 吗？ ") }));
    }
    EXPECT_FALSE(QFileInfo::exists(MakerWorkFolder()));
    EXPECT_TRUE(QFileInfo(temp).isDir());
    EXPECT_TRUE(QFileInfo::exists(temp + QStringLiteral("Bindra-1/2_Taviocover.jpg")));
    EXPECT_TRUE(QFileInfo::exists(temp + QStringLiteral("combined.txt")));
}

TEST_F(MakerWindowTest, BatchWindowClosesWithoutAsking)
{
    TavioSet.MakerFormState = 2;
    SaveSettings(kGroupMaker);
    ScopedDialogAnswers answers;
    {
        TFrm_makermain window(true);
        EXPECT_TRUE(window.close());
    }
    EXPECT_TRUE(answers.Messages().isEmpty());
    TavioSet.MakerFormState = 0;
    ASSERT_TRUE(LoadSettings(kGroupMaker));
    EXPECT_EQ(TavioSet.MakerFormState, 2) << "a hidden batch window keeps the saved state";
}

TEST_F(MakerWindowTest, StepMenuItemsEnableAtTheEnds)
{
    TFrm_makermain window;
    window.GoToStep(0);
    EXPECT_EQ(window.CurrentStep(), 0);
    window.GoToStep(3);
    EXPECT_EQ(window.CurrentStep(), 3);
    window.GoToStep(9);
    EXPECT_EQ(window.CurrentStep(), 3);
}

TEST_F(MakerWindowTest, KeysWorkOnlyWhereTheListHasTheFocus)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    window.show();
    window.activateWindow();
    const int count = window.PageList().count();
    // A blank page at 2 can be deleted; Del in the summary memo must not delete it.
    ASSERT_TRUE(window.PageList().InsertBlankPage(2));
    window.UpdatePageActions();
    window.ListBox1->selectIndex(2);
    window.UpdatePageActions();
    PressKey(window.mem_summary, Qt::Key_Delete);
    EXPECT_EQ(window.PageList().count(), count + 1);
    PressKey(window.ListBox1, Qt::Key_Delete);
    EXPECT_EQ(window.PageList().count(), count);

    // Space toggles the table-of-contents mark of the selected page.
    window.ListBox1->selectIndex(3);
    window.UpdatePageActions();
    const bool marked = window.PageList().GetPageRecord(3)->isIndex;
    PressKey(window.ListBox1, Qt::Key_Space);
    EXPECT_NE(window.PageList().GetPageRecord(3)->isIndex, marked);
    answers.PresetButton(kIdYes);
    window.close();
}

TEST_F(MakerWindowTest, MakeWritesTheBookAndReportsIt)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window(true); // batch: the book is opened instead of reported
    window.OpenMaterial(m_novel);
    const QString folder = MakeTestFolder(QStringLiteral("books"));
    window.edt_savepath->setText(folder);
    const QString log = MakeTestFolder(QStringLiteral("log")) + QStringLiteral("/opened.log");
    qputenv("TAVIO_MAKER_OPEN_LOG", log.toLocal8Bit());
    EXPECT_TRUE(window.MakeBook(false));
    qunsetenv("TAVIO_MAKER_OPEN_LOG");
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/novel.pfq")));
    EXPECT_EQ(QString::fromUtf8(ReadTestFile(log)).trimmed(), folder + QStringLiteral("/novel.pfq"));
    EXPECT_FALSE(window.Busy());
}

TEST_F(MakerWindowTest, PicturesForALook)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.resize(1000, 700);
    window.show();
    window.OpenMaterial(m_novel);
    window.ListBox1->selectIndex(3);
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(TestOutputFolder() + QStringLiteral("/maker-step2.png")));
    window.GoToStep(2);
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(TestOutputFolder() + QStringLiteral("/maker-step3.png")));
    window.GoToStep(0);
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(TestOutputFolder() + QStringLiteral("/maker-step1.png")));
    window.GoToStep(1);

    TFrm_cover2 designer(MakerWorkFolder(), window.Covers().CoverPicturePath, &window);
    designer.SetCoverImage(window.Covers().CoverPicturePath);
    designer.Edt_title->setText(QStringLiteral("三国演义"));
    designer.Memo1->setPlainText(QStringLiteral("滚滚长江东逝水，浪花淘尽英雄。"));
    designer.show();
    QApplication::processEvents();
    EXPECT_TRUE(designer.grab().save(TestOutputFolder() + QStringLiteral("/maker-cover2.png")));
    // TAVIO_MAKER_DEMO=1 keeps both windows on screen for half a minute, for a screenshot.
    if (qEnvironmentVariableIntValue("TAVIO_MAKER_DEMO") == 1) {
        QEventLoop loop;
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_TRUE(designer.SaveBookCover2());
    EXPECT_TRUE(QFileInfo::exists(MakerWorkFolder() + QStringLiteral("3_Taviocover.jpg")));
    designer.close();
    answers.PresetButton(kIdYes);
    window.close();
}
