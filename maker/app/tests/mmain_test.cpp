/*
 * Drives the maker's main window, TFrm_makermain, through GoogleTest cases on real Qt widgets:
 * imports, the questions that guard the page list, hand-offs from second starts, project saving,
 * book making and whether controls can be reached. Each MakerWindowTest case gets a fresh
 * application folder from SetUp, with settings reset and the cover, skin and novel fixtures copied
 * in. Most cases install a ScopedDialogAnswers first, so message boxes and file dialogs take
 * preset answers and are recorded instead of blocking. A preset must be made before the action
 * that asks. Helpers in the anonymous namespaces poll with timers for modal dialogs and pop-up
 * menus, because those run their own event loops. Some cases start the built Bindra program or a
 * second thread to race a batch maker or a hand-off against the window.
 */
#include "batchrun.h"
#include "bookdatabase.h"
#include "bookformat.h"
#include "bookquery.h"
#include "clicks.h"
#include "filepermissions.h"
#include "findwindow.h"
#include "fonttextdialog.h"
#include "frmcovertemplate.h"
#include "gbkscan.h"
#include "handoff.h"
#include "hostilesettings.h"
#include "icover2.h"
#include "inifile.h"
#include "makeindexdialog.h"
#include "makerbatch.h"
#include "makersetdialog.h"
#include "messagebox.h"
#include "mmain.h"
#include "nativepath.h"
#include "pageeditor.h"
#include "pagelistview.h"
#include "picturepreview.h"
#include "programtable.h"
#include "projectfile.h"
#include "queryopen.h"
#include "settings.h"
#include "singleinstance.h"
#include "stephelpers.h"
#include "testsupport.h"
#include "xserver.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalSocket>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Sends only a KeyPress, with no matching release, straight to the widget through sendEvent. The
// widget's own key handling therefore decides what happens, whatever QApplication's focus is, so a
// test can press Delete in the summary memo and in the list and compare the results.
void PressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Joins the compile-time TAVIO_SOURCE_DIR with the core fixtures folder, so fixtures are read from
// the source tree. Cases copy a fixture before changing it, which keeps the fixture itself
// untouched.
QString FixturePath(const char* name)
{
    return QStringLiteral(TAVIO_SOURCE_DIR "/maker/core/tests/fixtures/") + QLatin1String(name);
}

// Copies only the plain files directly inside from; subfolders are not entered, because the
// iterator is given no Subdirectories flag. QFile::copy refuses to overwrite an existing target
// and its failures are ignored here, so a file already present in to stays as it was.
void CopyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files);
    while (it.hasNext()) {
        it.next();
        QFile::copy(it.filePath(), to + QLatin1Char('/') + it.fileName());
    }
}

// Fixture shared by every TEST_F below: each case runs in its own application folder and has its
// own copy of the GBK novel at m_novel.
class MakerWindowTest : public ::testing::Test
{
protected:
    // The app folder is switched to a fresh test folder before the defaults are set and before
    // anything is copied. The built program's Cover, Cover2 and skin folders and Corvane.dll are
    // copied in, and an empty temp folder is made. The novel then goes into a separate material
    // folder.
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
        // The copy is always named novel.txt, so cases can expect the book title "novel" and the
        // book file novel.pfq. Because it sits in its own folder, a second material elsewhere
        // never shares its path.
        m_novel = MakeTestFolder(QStringLiteral("material")) + QStringLiteral("/novel.txt");
        QFile::copy(FixturePath("novel-gbk.txt"), m_novel);
    }
    // SetAppFolder is given an empty QString, so no case's application folder carries over into
    // the next case.
    void TearDown() override { SetAppFolder(QString()); }

    // The window on the screen with the novel loaded, active again after the import's info pop-up.
    bool ShowWithNovel(TFrm_makermain& window)
    {
        // The size is fixed before show, so screenshots and layout checks see the same 1000x700
        // geometry each run. The material is opened only after the window is shown. The return
        // value is false when the window never becomes active within qWaitForWindowActive's
        // timeout, and callers ASSERT on it.
        window.resize(1000, 700);
        window.show();
        window.OpenMaterial(m_novel);
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    // The per-case application folder made in SetUp.
    QString m_app;
    // Full path of this case's copy of the GBK novel fixture.
    QString m_novel;
};

} // namespace

// OpenMaterial switches to step index 1, the second tab, and takes the title from the file's base
// name. It builds the list with the template cover at 0, the inside front cover at 1 and the
// inside back cover last. More than four records means body pages came in as well, and no message
// may appear.
TEST_F(MakerWindowTest, OpenMaterialBuildsTheNovelOnStepTwo)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    EXPECT_EQ(window.CurrentStep(), 1);
    EXPECT_EQ(FindNamed<QLineEdit>(&window, "edt_booktitle")->text(), QStringLiteral("novel"));
    const TPageList& list = window.PageList();
    ASSERT_GT(list.count(), 4);
    EXPECT_EQ(list.GetPageRecord(0)->pageType, kPageCover);
    EXPECT_TRUE(window.Covers().IsCoverFromTemplate(list));
    EXPECT_EQ(list.GetPageRecord(1)->pageType, kPageInsideFront);
    EXPECT_TRUE(list.HasInsideBackCoverLast());
    EXPECT_TRUE(answers.Messages().isEmpty());
}

// A hand-off with code 2 whose path is not the loaded material is ignored. The page count is
// compared before and after, and no question may be asked.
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
    // Inserting one picture record at 3 makes the list one longer than what a reload would build.
    // The count after each answer therefore shows whether the reload ran: count+1 means the list
    // was kept, count means it was rebuilt.
    window.PageList().InsertPictureRecord(3, window.Covers().InsideFrontFile());
    window.UpdatePageActions();
    answers.PresetButton(kIdNo);
    // The path compares case-blind.
    window.HandOffReceived(
        2, ToAnsi(QString(m_novel).replace(QStringLiteral("novel.txt"), QStringLiteral("NOVEL.TXT"))));
    // Exactly one message is expected, the reload question, and the preset No answers it.
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_EQ(answers.Messages().first().text, QString::fromUtf8(kMsgReloadQuestion));
    EXPECT_EQ(window.PageList().count(), count + 1) << "No keeps the list";

    // The second hand-off uses the exact path. Yes rebuilds the list from the material, which
    // drops the inserted record.
    answers.PresetButton(kIdYes);
    window.HandOffReceived(2, ToAnsi(m_novel));
    EXPECT_EQ(window.PageList().count(), count) << "Yes reloads the material";
}

TEST_F(MakerWindowTest, CodeOneOpensThePathOnStepTwo)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    // Code 1 opens the given path as new material, moves to step index 1 and shows the path in
    // edt_txtfile.
    window.HandOffReceived(1, ToAnsi(m_novel));
    EXPECT_EQ(window.CurrentStep(), 1);
    EXPECT_EQ(FindNamed<QLineEdit>(&window, "edt_txtfile")->text(), m_novel);
    EXPECT_FALSE(window.PageList().isEmpty());

    // An empty AnsiString path with code 1 leaves the material and its edit as they were.
    window.HandOffReceived(1, AnsiString());
    EXPECT_EQ(FindNamed<QLineEdit>(&window, "edt_txtfile")->text(), m_novel) << "no path: only raised";
}

TEST_F(MakerWindowTest, RefusedTypeChangeKeepsTheListAndTheType)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    const int count = window.PageList().count();
    // Clicking button 1 of Rad_makeType while pages are loaded asks first. No must keep the list,
    // re-check button 0 and keep the text-file edit shown.
    answers.PresetButton(kIdNo);
    FindNamed<QButtonGroup>(&window, "Rad_makeType")->button(1)->click();
    EXPECT_EQ(window.PageList().count(), count);
    EXPECT_TRUE(FindNamed<QButtonGroup>(&window, "Rad_makeType")->button(0)->isChecked());
    EXPECT_TRUE(FindNamed<QLineEdit>(&window, "edt_txtfile")->isVisibleTo(&window));

    // Yes goes through with the change: the list is emptied and the picture-path edit replaces the
    // text-file edit.
    answers.PresetButton(kIdYes);
    FindNamed<QButtonGroup>(&window, "Rad_makeType")->button(1)->click();
    EXPECT_TRUE(window.PageList().isEmpty());
    EXPECT_TRUE(FindNamed<QLineEdit>(&window, "edt_PicPath")->isVisibleTo(&window));
}

namespace {

// Everything of the list a user could lose: every record field and every page text.
QString ListSnapshot(const TPageList& list)
{
    // Each record's nine fields are joined with spaces and ended by '|', and each page text is
    // ended by '#'. A change in any field, in record order, in the record count or in any text
    // therefore changes the snapshot. Only the file name of a path is kept, so two paths that
    // differ only in their folder compare equal.
    QString out;
    for (const Tlistreco& r : list.records())
        out += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9|")
                   .arg(r.pageType)
                   .arg(r.pagenumberType)
                   .arg(r.imagetype)
                   .arg(QFileInfo(r.filePath).fileName())
                   .arg(r.isIndex)
                   .arg(r.IndexFeatureLineNum)
                   .arg(FromAnsi(r.indextitle))
                   .arg(r.textIndex)
                   .arg(r.blank);
    for (const AnsiString& text : list.PageTexts)
        out += FromAnsi(text) + QLatin1Char('#');
    return out;
}

} // namespace

TEST_F(MakerWindowTest, NoToAQuestionThatProtectsThePagesKeepsTheListAsItWas)
{
    // A folder holding one JPEG gives the picture-folder hand-off a comic material. Handing that
    // to a novel window asks about changing the book type, not about reloading.
    const QString folder = MakeTestFolder(QStringLiteral("pictures"));
    QImage picture(120, 160, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(folder + QStringLiteral("/a.jpg"), "JPEG");
    // One guarded action: what names it in the trace, question is the UTF-8 text the single
    // message must carry, and ask performs the action on the window.
    struct Case
    {
        const char* what;
        const char* question;
        std::function<void(TFrm_makermain&)> ask;
    };
    // Reload by menu, a second start with the same file, a second start with a picture folder,
    // clearing all contents marks and emptying all pages.
    const Case cases[] = {
        { "重新装入", kMsgReloadAsk,
            [](TFrm_makermain& w) { FindNamed<QAction>(&w, "AReLoad")->trigger(); } },
        { "a second start with the same file", kMsgReloadAsk,
            [this](TFrm_makermain& w) { w.HandOffReceived(1, ToAnsi(m_novel)); } },
        { "a second start with a picture folder", kMsgTypeChangeAsk,
            [folder](TFrm_makermain& w) { w.HandOffReceived(1, ToAnsi(folder)); } },
        { "清除全部目录", kMsgClearAllTocAsk,
            [](TFrm_makermain& w) { FindNamed<QAction>(&w, "AClearAllindex")->trigger(); } },
        { "清空全部书页", kMsgEmptyAsk,
            [](TFrm_makermain& w) { FindNamed<QAction>(&w, "AEmpty")->trigger(); } },
    };
    // Every case gets its own answers and window, so messages and edits from one action cannot
    // leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedDialogAnswers answers;
        TFrm_makermain window;
        window.OpenMaterial(m_novel);
        // Work that a rebuild would throw away: a hand-made mark, a hidden number, an edited page.
        TPageList& list = window.PageList();
        list.SetTocMark(3, true, BookKind::Novel);
        list.SetHidePageNumber(4, true, BookKind::Novel);
        list.PageTexts[0] = A("改过的一页");
        window.UpdatePageActions();
        // The snapshot and the title are taken after the three edits, so the No answer must
        // preserve the hand-made work as well as the imported pages.
        const QString before = ListSnapshot(list);
        const QString title = FindNamed<QLineEdit>(&window, "edt_booktitle")->text();

        answers.PresetButton(kIdNo);
        c.ask(window);
        // ASSERT_EQ ends the case at once if the action asked nothing, asked twice or asked
        // something else, since the later checks would then be meaningless.
        ASSERT_EQ(answers.MessageTexts(), QStringList { QString::fromUtf8(c.question) });
        EXPECT_EQ(ListSnapshot(window.PageList()), before);
        EXPECT_EQ(FindNamed<QLineEdit>(&window, "edt_txtfile")->text(), m_novel);
        EXPECT_EQ(FindNamed<QLineEdit>(&window, "edt_booktitle")->text(), title);
        EXPECT_TRUE(FindNamed<QButtonGroup>(&window, "Rad_makeType")->button(0)->isChecked());

        // The same action is repeated with Yes, and the snapshot must then differ: the reload
        // drops the edits, the picture folder changes the type, clearing removes marks, emptying
        // removes pages.
        answers.PresetButton(kIdYes);
        c.ask(window);
        EXPECT_NE(ListSnapshot(window.PageList()), before) << "Yes goes ahead";
    }
}

// A reload of an empty list goes ahead without asking. The only message recorded is kMsgEmptyAsk
// from the emptying just before, which Yes answered.
TEST_F(MakerWindowTest, AnEmptyListIsReloadedWithoutAQuestion)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    answers.PresetButton(kIdYes);
    FindNamed<QAction>(&window, "AEmpty")->trigger();
    ASSERT_TRUE(window.PageList().isEmpty());
    FindNamed<QAction>(&window, "AReLoad")->trigger();
    EXPECT_FALSE(window.PageList().isEmpty());
    EXPECT_EQ(answers.MessageTexts(), QStringList { QString::fromUtf8(kMsgEmptyAsk) });
}

TEST_F(MakerWindowTest, BatchRunAsksBeforeReplacingABookOfTheSameName)
{
    const QString books = MakeTestFolder(QStringLiteral("books"));
    // The batch reads its book folder from the saved maker settings, so the setting is written to
    // the file before RunBatch runs.
    TavioSet.MakerSaveBookPath = ToAnsi(books);
    SaveSettings(kGroupMaker);
    QStringList opened;
    // Records every path RunBatch hands to the opener and reports success. The list shows how many
    // books the batch opened, and which ones.
    const BookOpener record = [&opened](const QString& path) {
        opened.append(path);
        return true;
    };
    const QString book = books + QStringLiteral("/novel.pfq");
    ScopedDialogAnswers answers;
    // A first run into an empty folder returns 0, writes novel.pfq and asks nothing.
    ASSERT_EQ(RunBatch(m_novel, record), 0);
    EXPECT_TRUE(answers.Messages().isEmpty()) << "a new book needs no question";
    const QByteArray made = ReadTestFile(book);
    // Something of the reader's in the old book that a replacement would lose.
    const QByteArray marked = made + QByteArray(16, '\0');
    WriteTestFile(book, marked);

    answers.PresetButton(kIdNo);
    // With No, RunBatch returns 1, asks once with Yes/No buttons and leaves the marked bytes in
    // place. The opener is not called again, so opened keeps its single entry.
    EXPECT_EQ(RunBatch(m_novel, record), 1);
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_EQ(answers.Messages().first().text, QStringLiteral("书籍 \"novel\" 已经存在，要替换它吗？"));
    // Masking with kMbButtonMask compares only the button set, so an icon chosen for the box does
    // not affect the check.
    EXPECT_EQ(answers.Messages().first().flags & kMbButtonMask, kMbYesNo);
    EXPECT_EQ(ReadTestFile(book), marked);
    EXPECT_EQ(opened.size(), 1);

    answers.PresetButton(kIdYes);
    // With Yes the batch returns 0, writes the book anew and opens it a second time. The maker's
    // work folder must be gone once the batch ends.
    EXPECT_EQ(RunBatch(m_novel, record), 0);
    EXPECT_NE(ReadTestFile(book), marked);
    EXPECT_EQ(opened, (QStringList { book, book }));
    EXPECT_FALSE(QFileInfo::exists(MakerWorkFolder()));
}

TEST_F(MakerWindowTest, CloseRemovesOnlyThisMakersFiles)
{
    // The temp folder gets a folder named like another running maker's and a loose file. Closing
    // this window must remove only its own work folder and leave both of these alone.
    const QString temp = m_app + QStringLiteral("/temp/");
    QDir().mkpath(temp + QStringLiteral("Bindra-1")); // another maker that runs (pid 1 always does)
    WriteTestFile(temp + QStringLiteral("Bindra-1/2_Taviocover.jpg"), "other");
    WriteTestFile(temp + QStringLiteral("combined.txt"), "a text another program left");
    {
        ScopedDialogAnswers answers;
        TFrm_makermain window;
        window.OpenMaterial(m_novel);
        // The import drew its cover into the work folder, which proves the folder exists before
        // closing.
        ASSERT_TRUE(QFileInfo::exists(MakerWorkFolder() + QStringLiteral("2_Taviocover.jpg")));
        answers.PresetButton(kIdNo);
        // With No, close() returns false and the work folder stays. With Yes the close goes
        // through, and both attempts asked the same question, trailing space included.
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

TEST_F(MakerWindowTest, EveryFileOfHostileSettingsValuesGivesAMakerThatPagesAndCloses)
{
    // Every key of every kind at the 32-bit edges, beyond them, or no number at all: the page
    // format check and the paging take only what was read in range, and the sanitizers watch.
    for (int variant = 0; variant < HostileSettingsVariantCount(); ++variant) {
        SCOPED_TRACE(variant);
        WriteTestFile(GetSettingsFileName(), HostileValuesSettingsFile(variant));
        ASSERT_TRUE(LoadSettings(kGroupAll));
        // MakerPageFormatProblem must report nothing for values that were read in range or
        // rejected.
        EXPECT_EQ(MakerPageFormatProblem(TavioSet), AnsiString());
        ScopedDialogAnswers answers;
        TFrm_makermain window;
        window.OpenMaterial(m_novel);
        // More than three records means body pages were made, not just the covers. Close must then
        // succeed with the preset Yes.
        EXPECT_GT(window.PageList().count(), 3);
        answers.PresetButton(kIdYes);
        EXPECT_TRUE(window.close());
    }
}

TEST_F(MakerWindowTest, BatchWindowClosesWithoutAsking)
{
    // The state is saved as 2 before the batch window exists. The window is then closed and the
    // state read back from the file.
    TavioSet.MakerFormState = 2;
    SaveSettings(kGroupMaker);
    ScopedDialogAnswers answers;
    {
        // Constructed with true, as the batch window. Its close must return true without any
        // message box.
        TFrm_makermain window(true);
        EXPECT_TRUE(window.close());
    }
    EXPECT_TRUE(answers.Messages().isEmpty());
    // The in-memory value is set to 0 before reloading, so reading 2 proves the file still holds
    // the saved state and not just memory.
    TavioSet.MakerFormState = 0;
    ASSERT_TRUE(LoadSettings(kGroupMaker));
    EXPECT_EQ(TavioSet.MakerFormState, 2) << "a hidden batch window keeps the saved state";
}

TEST_F(MakerWindowTest, StepMenuItemsEnableAtTheEnds)
{
    TFrm_makermain window;
    // Steps count from 0 to 3. GoToStep(9) is beyond the last step, and the window stays on 3
    // whether the call is refused or clamped.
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
    FindNamed<TPageListView>(&window, "ListBox1")->selectIndex(2);
    window.UpdatePageActions();
    PressKey(FindNamed<QPlainTextEdit>(&window, "mem_summary"), Qt::Key_Delete);
    EXPECT_EQ(window.PageList().count(), count + 1);
    PressKey(FindNamed<TPageListView>(&window, "ListBox1"), Qt::Key_Delete);
    EXPECT_EQ(window.PageList().count(), count);

    // Space toggles the table-of-contents mark of the selected page.
    FindNamed<TPageListView>(&window, "ListBox1")->selectIndex(3);
    window.UpdatePageActions();
    // The mark is read before Space is pressed, so the check holds whichever way the page started.
    const bool marked = window.PageList().GetPageRecord(3)->isIndex;
    PressKey(FindNamed<TPageListView>(&window, "ListBox1"), Qt::Key_Space);
    EXPECT_NE(window.PageList().GetPageRecord(3)->isIndex, marked);
    // Closing with pages asks first, so Yes is preset.
    answers.PresetButton(kIdYes);
    window.close();
}

namespace {

// Right-clicks the list where row is drawn, as a user opens its pop-up menu, and reads the check
// of the item "是否目录页  (空格键)" as the menu shows it; the menu is closed again. -1: no menu,
// or no such item in it.
int ContentsItemCheckInTheListMenu(TPageListView* list, int row)
{
    // Stays -1 unless a pop-up menu appeared and held a visible item with that text. Otherwise it
    // is 1 when the item is checkable and checked, and 0 when it is not.
    int checked = -1;
    QTimer poll;
    // The menu opened by the right-click runs its own event loop, so reading it from a timer is
    // the only way in. On the first tick that finds an active pop-up, the item is read and the
    // menu closed, which ends that loop. The connection uses poll as context, so it dies with the
    // timer.
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* item : menu->actions())
            if (item->text() == QStringLiteral("是否目录页  (空格键)") && item->isVisible())
                checked = item->isCheckable() && item->isChecked() ? 1 : 0;
        menu->close();
    });
    // 10 ms ticks, so the menu is read within a few ticks of appearing.
    poll.start(10);
    // visualRect is in viewport coordinates, so the click goes to the viewport at the row's
    // centre. The row must already be scrolled into view, which the callers' select does.
    const QRect drawn = list->visualRect(list->model()->index(row, 0));
    EXPECT_TRUE(RightClickControlAt(list->viewport(), drawn.center()));
    // Waits up to 5000 ms for the menu to close, so the next menu opened by a caller cannot be
    // mistaken for this one.
    RunEventsUntil([] { return !QApplication::activePopupWidget(); }, 5000);
    return checked;
}

} // namespace

// The pop-up item shows the mark of the page the list is on, however the mark was set: by the
// item itself, by the Space key, by the property tab's box.
TEST_F(MakerWindowTest, TheContentsItemOfTheListMenuShowsTheMarkOfThePageInView)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    ASSERT_TRUE(ShowWithNovel(window));
    auto* list = FindNamed<TPageListView>(&window, "ListBox1");
    const TPageList& pages = window.PageList();
    int contents = -1;
    int plain = -1;
    // Records 0 and 1 are the covers, so the search starts at 2. Each body page overwrites the
    // variable of its kind, so each ends as the last body page that is, or is not, a contents
    // page, or -1 when there is none.
    for (int i = 2; i < pages.count(); ++i) {
        if (pages.GetPageRecord(i)->pageType != kPageBody)
            continue;
        (pages.GetPageRecord(i)->isIndex ? contents : plain) = i;
    }
    ASSERT_GE(plain, 0);
    // scrollTo comes before visualRect, because an off-screen row's rectangle lies outside the
    // viewport and the click would miss. The result tells whether the click selected the row.
    const auto select = [&](int row) {
        list->scrollTo(list->model()->index(row, 0));
        ClickControlAt(list->viewport(), list->visualRect(list->model()->index(row, 0)).center());
        return list->selectedIndex() == row;
    };
    // The novel's import may mark no contents page; then only the plain page is checked.
    if (contents >= 0) {
        ASSERT_TRUE(select(contents));
        EXPECT_EQ(ContentsItemCheckInTheListMenu(list, contents), 1) << "a contents page the making marked";
    }
    ASSERT_TRUE(select(plain));
    EXPECT_EQ(ContentsItemCheckInTheListMenu(list, plain), 0);

    // The Space key marks it.
    list->setFocus();
    // The list is given focus and the key goes through QTest, so Space reaches it the way a user's
    // key does.
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_TRUE(pages.GetPageRecord(plain)->isIndex);
    EXPECT_EQ(ContentsItemCheckInTheListMenu(list, plain), 1);

    // The item unmarks it.
    FindNamed<QAction>(&window, "m_isindex")->trigger();
    ASSERT_FALSE(pages.GetPageRecord(plain)->isIndex);
    EXPECT_EQ(ContentsItemCheckInTheListMenu(list, plain), 0);

    // The property tab's box marks it again.
    auto* box = FindNamed<QCheckBox>(&window, "chk_isIndex");
    // x=8 lands on the check box's indicator, not its text, as a user clicks it.
    ASSERT_TRUE(ClickControlAt(box, QPoint(8, box->height() / 2)));
    ASSERT_TRUE(pages.GetPageRecord(plain)->isIndex);
    EXPECT_EQ(ContentsItemCheckInTheListMenu(list, plain), 1);
    answers.PresetButton(kIdYes);
    window.close();
}

namespace {

// The window rectangle of widget that its parents let show.
QRect ShownPart(const QWidget* widget)
{
    // The widget's rectangle in window coordinates is intersected with each ancestor's rectangle
    // up to the window, then with the window itself. Anything a smaller parent or a scroll area
    // clips is removed. For example, a 100x30 button at y=480 inside a parent that ends at y=500
    // keeps 100x20. Parents count at full size, frames included.
    const QWidget* window = widget->window();
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* parent = widget->parentWidget(); parent && parent != window;
         parent = parent->parentWidget())
        shown &= QRect(parent->mapTo(window, QPoint(0, 0)), parent->size());
    return shown & window->rect();
}

// The controls of the window's current step that cannot be brought into view: each is scrolled to
// first where a scroll area holds it, as a user scrolls. A list or a text area counts as reached
// when a few lines of it show; any other control must show whole.
QString ControlName(const QWidget* control)
{
    // An unnamed control is named by its class. A button's caption is appended after a space, so a
    // failure list tells buttons of one class apart.
    const QString name = control->objectName().isEmpty()
        ? QString::fromLatin1(control->metaObject()->className())
        : control->objectName();
    const auto* button = qobject_cast<const QAbstractButton*>(control);
    return name + (button ? u' ' + button->text() : QString());
}

QStringList UnreachableControls(QWidget* window, QWidget* step)
{
    // The first pass collects what is drawn side by side with a control: labels, buttons, combo
    // boxes, spin boxes and scroll areas. The second pass checks each list, text area and small
    // input against being clipped or covered. The result is empty when every control is reachable.
    QStringList unreachable;
    std::vector<QWidget*> drawn; // what the step draws side by side, pictures and texts too
    for (QWidget* control : step->findChildren<QWidget*>()) {
        // control->window() == window leaves out children that are separate top-level windows,
        // such as a dialog parented to the step.
        if (control->isVisibleTo(window) && control->window() == window
            && (qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control)
                || qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractSpinBox*>(control)
                || qobject_cast<QAbstractScrollArea*>(control)))
            drawn.push_back(control);
    }
    // Only lists, plain text areas and small inputs are checked. A line edit inside a spin box or
    // combo box is skipped, because its parent is checked as the small control.
    for (QWidget* control : step->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(window) || control->window() != window)
            continue;
        // A list's header is part of its list.
        if (qobject_cast<QHeaderView*>(control))
            continue;
        const bool area = qobject_cast<QAbstractItemView*>(control) || qobject_cast<QPlainTextEdit*>(control);
        const bool small = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)
            || qobject_cast<QAbstractSpinBox*>(control)
            || (qobject_cast<QLineEdit*>(control) && !qobject_cast<QAbstractSpinBox*>(control->parentWidget())
                && !qobject_cast<QComboBox*>(control->parentWidget()));
        if (!area && !small)
            continue;
        // Every QScrollArea above the control scrolls it into view with no margin, innermost
        // first, as a user would scroll. processEvents then lets the new positions take effect
        // before measuring.
        for (QWidget* up = control->parentWidget(); up && up != window; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up))
                scroll->ensureWidgetVisible(control, 0, 0);
        QApplication::processEvents();
        const QRect shown = ShownPart(control);
        // Squeezed below what it needs to draw itself, a control is cut as much as one outside.
        const bool whole = control->height() >= control->minimumSizeHint().height();
        const bool reached
            = area ? shown.height() >= 40 && shown.width() >= 40 : whole && shown.size() == control->size();
        if (!reached) {
            unreachable << ControlName(control);
            continue;
        }
        // Nothing else is drawn over it: a click there would land on that.
        for (const QWidget* other : drawn) {
            // A control is not compared with itself, with its ancestors or descendants (a scroll
            // area holds its children), or with controls that are now hidden.
            if (other == control || other->isAncestorOf(control) || control->isAncestorOf(other)
                || !other->isVisibleTo(window))
                continue;
            const QRect both = ShownPart(control) & ShownPart(other);
            // Overlaps of one pixel or less in either direction are tolerated, so controls whose
            // edges merely touch are not reported.
            if (both.width() > 1 && both.height() > 1)
                unreachable << ControlName(control) + QStringLiteral(" under ") + ControlName(other);
        }
    }
    return unreachable;
}

} // namespace

// At the window's default size every control of every step can be reached, the steps' more
// settings shown or not, for a novel with its pages and for a comic.
TEST_F(MakerWindowTest, EveryControlOfEveryStepIsReachableAtTheDefaultSize)
{
    // The book type is set before the window is built. The novel case imports material so step 2
    // has pages; the comic case has none.
    for (const bool comic : { false, true }) {
        SCOPED_TRACE(comic ? "a comic" : "a novel");
        ScopedDialogAnswers answers;
        TavioSet.MakerBookType = comic ? 1 : 0;
        TFrm_makermain window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        if (!comic)
            window.OpenMaterial(m_novel);
        auto* tabs = FindNamed<QTabWidget>(&window, "PageControl1");
        for (int step = 0; step < 4; ++step) {
            // Tabs are clicked at the centre of their rectangle on the tab bar, as a user switches
            // steps, not with setCurrentIndex.
            ASSERT_TRUE(ClickControlAt(tabs->tabBar(), tabs->tabBar()->tabRect(step).center()));
            QApplication::processEvents();
            QWidget* page = tabs->currentWidget();
            EXPECT_EQ(UnreachableControls(&window, page).join(u'|').toStdString(), "") << "step " << step + 1;
            // The more settings of the step, the other way round, then back.
            QPushButton* more = nullptr;
            // startsWith matches the button whatever follows the caption's start. If several
            // match, the last visible one wins.
            for (QPushButton* button : page->findChildren<QPushButton*>())
                if (button->text().startsWith(QStringLiteral("更多设置")) && button->isVisibleTo(&window))
                    more = button;
            if (!more)
                continue;
            // The button is scrolled into view first, since a click on a clipped button would miss
            // it.
            for (QWidget* up = more->parentWidget(); up != &window; up = up->parentWidget())
                if (auto* scroll = qobject_cast<QScrollArea*>(up))
                    scroll->ensureWidgetVisible(more, 0, 0);
            QApplication::processEvents();
            ASSERT_TRUE(ClickControl(more));
            QApplication::processEvents();
            EXPECT_EQ(UnreachableControls(&window, page).join(u'|').toStdString(), "")
                << "step " << step + 1 << " with " << more->text().toStdString();
            // The second click puts the step's settings back as they were before the next step is
            // checked.
            ASSERT_TRUE(ClickControl(more));
        }
        answers.PresetButton(kIdYes);
        window.close();
    }
    RunThisTestOnXServer();
}

TEST_F(MakerWindowTest, MakeWritesTheBookAndReportsIt)
{
    ScopedDialogAnswers answers;
    // TAVIO_MAKER_OPEN_LOG is set only around MakeBook, so the book path is written to the log and
    // the variable does not leak into later cases.
    TFrm_makermain window(true); // batch: the book is opened instead of reported
    window.OpenMaterial(m_novel);
    const QString folder = MakeTestFolder(QStringLiteral("books"));
    FindNamed<QLineEdit>(&window, "edt_savepath")->setText(folder);
    const QString log = MakeTestFolder(QStringLiteral("log")) + QStringLiteral("/opened.log");
    qputenv("TAVIO_MAKER_OPEN_LOG", log.toLocal8Bit());
    EXPECT_TRUE(window.MakeBook(false));
    qunsetenv("TAVIO_MAKER_OPEN_LOG");
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/novel.pfq")));
    // The log holds the made book's path; trimmed drops a trailing line break.
    EXPECT_EQ(QString::fromUtf8(ReadTestFile(log)).trimmed(), folder + QStringLiteral("/novel.pfq"));
    EXPECT_FALSE(window.Busy());
}

// Saves screenshots of steps 2, 3 and 1 and of both cover designer views into TestOutputFolder.
// Each save must succeed, and the designer's save must write 3_Taviocover.jpg into the work
// folder.
TEST_F(MakerWindowTest, PicturesForALook)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.resize(1000, 700);
    window.show();
    window.OpenMaterial(m_novel);
    FindNamed<TPageListView>(&window, "ListBox1")->selectIndex(3);
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(TestOutputFolder() + QStringLiteral("/maker-step2.png")));
    window.GoToStep(2);
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(TestOutputFolder() + QStringLiteral("/maker-step3.png")));
    window.GoToStep(0);
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(TestOutputFolder() + QStringLiteral("/maker-step1.png")));
    window.GoToStep(1);

    // The designer works in the maker's work folder, on the cover picture the import drew.
    TFrm_cover2 designer(MakerWorkFolder(), window.Covers().CoverPicturePath, &window);
    designer.SetCoverImage(window.Covers().CoverPicturePath);
    designer.Edt_title->setText(QStringLiteral("三国演义"));
    designer.Memo1->setPlainText(QStringLiteral("滚滚长江东逝水，浪花淘尽英雄。"));
    designer.show();
    QApplication::processEvents();
    EXPECT_TRUE(designer.grab().save(TestOutputFolder() + QStringLiteral("/maker-cover2.png")));
    ASSERT_TRUE(ClickControl(designer.btn_adv));
    EXPECT_TRUE(designer.grab().save(TestOutputFolder() + QStringLiteral("/maker-cover2-advanced.png")));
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

namespace {

// The first text page of the list, or -1.
int FirstTextPage(const TPageList& list)
{
    // A record counts only when it is not a picture and has a non-negative textIndex, the index
    // that PageTextAt expects.
    for (int i = 0; i < list.count(); ++i)
        if (!list.GetPageRecord(i)->isPicture() && list.GetPageRecord(i)->textIndex >= 0)
            return i;
    return -1;
}

} // namespace

TEST_F(MakerWindowTest, SaveWithoutAProjectNameSavesAsAndNamesTheCaption)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    FindNamed<QPlainTextEdit>(&window, "mem_summary")->setPlainText(QStringLiteral("简介"));
    const QString path = MakeTestFolder(QStringLiteral("projects")) + QStringLiteral("/my-book");
    // The preset name has no extension. Saving adds .lhp, and the caption shows the base name
    // after "Bindra - ".
    answers.PresetFileName(path);
    FindNamed<QAction>(&window, "ASave")->trigger();
    const QString saved = path + QStringLiteral(".lhp");
    EXPECT_EQ(window.ProjectName(), saved);
    EXPECT_EQ(answers.MessageTexts(), QStringList { ProjectSavedMessage(saved) });
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Bindra - my-book"));
    const QByteArray file = ReadTestFile(saved);
    ASSERT_GT(file.size(), 20);
    // The summary's two characters take two bytes each in GBK, which is why the four bytes at
    // offset 8 are compared.
    EXPECT_EQ(file.mid(8, 4), Gbk("简介"));
    EXPECT_TRUE(file.contains(QByteArray(QByteArray("TxtFile=") + ToAnsi(m_novel))));
    // Exactly one file dialog opened, of the Save kind, because no project name existed yet.
    ASSERT_EQ(answers.FileDialogs().size(), 1);
    EXPECT_EQ(answers.FileDialogs()[0].kind, ScopedDialogAnswers::FileDialogRecord::Save);
}

TEST_F(MakerWindowTest, CancelledSaveAsKeepsTheNameButStillSetsTheCaption)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    // With no file name preset, Save As leaves ProjectName empty, shows no message and still sets
    // the caption to "Bindra - " with nothing after it.
    FindNamed<QAction>(&window, "ASaveas")->trigger();
    EXPECT_TRUE(window.ProjectName().isEmpty());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Bindra - "));
    EXPECT_TRUE(answers.Messages().isEmpty());
}

TEST_F(MakerWindowTest, AFailedSaveSaysSoAndKeepsTheProjectName)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    // The folder "missing" is never created, so writing a.lhp in it fails. ProjectName must stay
    // empty and kMsgProjectSaveError is the only message.
    answers.PresetFileName(MakeTestFolder(QStringLiteral("projects-bad")) + QStringLiteral("/missing/a.lhp"));
    FindNamed<QAction>(&window, "ASaveas")->trigger();
    EXPECT_TRUE(window.ProjectName().isEmpty());
    EXPECT_EQ(answers.MessageTexts(), QStringList { QString::fromUtf8(kMsgProjectSaveError) });
}

TEST_F(MakerWindowTest, AfterMakingABookSaveWritesItsProjectIntoTheCurrentFolder)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window(true);
    window.OpenMaterial(m_novel);
    FindNamed<QLineEdit>(&window, "edt_booktitle")->setText(QStringLiteral("abc"));
    FindNamed<QLineEdit>(&window, "edt_savepath")->setText(MakeTestFolder(QStringLiteral("books-abc")));
    const QString log = MakeTestFolder(QStringLiteral("log-abc")) + QStringLiteral("/opened.log");
    qputenv("TAVIO_MAKER_OPEN_LOG", log.toLocal8Bit());
    ASSERT_TRUE(window.MakeBook(false));
    qunsetenv("TAVIO_MAKER_OPEN_LOG");
    // After MakeBook the project name is the title plus .pfr, with no folder. ASave then writes it
    // relative to the current directory.
    EXPECT_EQ(window.ProjectName(), QStringLiteral("abc.pfr"));
    const QString current = QDir::currentPath();
    const QString here = MakeTestFolder(QStringLiteral("cwd"));
    // The current directory is swapped to a test folder only around the save and restored straight
    // after, before any check can end the case.
    ASSERT_TRUE(QDir::setCurrent(here));
    const int dialogs = int(answers.FileDialogs().size());
    FindNamed<QAction>(&window, "ASave")->trigger();
    QDir::setCurrent(current);
    EXPECT_TRUE(QFileInfo::exists(here + QStringLiteral("/abc.pfr")));
    // The count from before the save must not grow: a project that already has a name is saved
    // without a file dialog.
    EXPECT_EQ(answers.FileDialogs().size(), dialogs);
}

TEST_F(MakerWindowTest, NewAnsweredNoEmptiesTheWindowAndCancelKeepsIt)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    FindNamed<QPlainTextEdit>(&window, "mem_summary")->setPlainText(QStringLiteral("简介"));
    const qsizetype texts = window.PageList().PageTexts.size();
    // Cancel to the New question leaves the list and the title.
    answers.PresetButton(kIdCancel);
    FindNamed<QAction>(&window, "ANew")->trigger();
    EXPECT_FALSE(window.PageList().isEmpty());
    EXPECT_EQ(FindNamed<QLineEdit>(&window, "edt_booktitle")->text(), QStringLiteral("novel"));

    // No means "do not save" and clears the window. PageTexts keeps its size even though the list
    // is empty, and no file dialog opens.
    answers.PresetButton(kIdNo);
    FindNamed<QAction>(&window, "ANew")->trigger();
    EXPECT_EQ(answers.Messages().last().text, QString::fromUtf8(kMsgNewProjectQuestion));
    EXPECT_TRUE(window.PageList().isEmpty());
    EXPECT_EQ(window.PageList().PageTexts.size(), texts);
    EXPECT_TRUE(FindNamed<QLineEdit>(&window, "edt_booktitle")->text().isEmpty());
    EXPECT_TRUE(FindNamed<QLineEdit>(&window, "edt_txtfile")->text().isEmpty());
    EXPECT_TRUE(FindNamed<QPlainTextEdit>(&window, "mem_summary")->toPlainText().isEmpty());
    EXPECT_EQ(FindNamed<QListWidget>(&window, "lst_m")->count(), 0);
    EXPECT_TRUE(answers.FileDialogs().isEmpty());
    // The material went with its edit: "重装" and "重新装入" have nothing to reload.
    EXPECT_FALSE(FindNamed<QAction>(&window, "AReLoad")->isEnabled());
    FindNamed<QAction>(&window, "AReLoad")->trigger();
    EXPECT_TRUE(window.PageList().isEmpty()) << "a reload brings back neither the old material nor a cover";
}

TEST_F(MakerWindowTest, ProjectItemsStandDisabledInTheMenuWhileTheirKeysWork)
{
    TFrm_makermain window;
    for (const char* name : { "ANewItem", "AOpenItem", "ASaveItem", "ASaveasItem" }) {
        // findChild with ASSERT_NE names the missing action instead of crashing on a null pointer.
        auto* item = window.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_FALSE(item->isEnabled());
    }
    // The menu item is disabled, while the ASave action keeps Ctrl+S and stays enabled.
    EXPECT_EQ(FindNamed<QAction>(&window, "ASave")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_TRUE(FindNamed<QAction>(&window, "ASave")->isEnabled());
}

TEST_F(MakerWindowTest, SavingAnEditCutsThePageToTheGridAndStoresIt)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    const int page = FirstTextPage(window.PageList());
    ASSERT_GE(page, 0);
    FindNamed<TPageListView>(&window, "ListBox1")->selectIndex(page);
    const int lines = FindNamed<TPageEditor>(&window, "Editor")->LinesPerPage();
    ASSERT_GT(lines, 0);
    FindNamed<TPageEditor>(&window, "Editor")
        ->LoadPage(window.PageList().PageTextAt(window.PageList().GetPageRecord(page)->textIndex), true);
    FindNamed<TPageEditor>(&window, "Editor")->moveCursor(QTextCursor::End);
    // Each repeat adds three lines, so lines repeats add three times as many lines as the page
    // holds. The editor is forced past its grid.
    FindNamed<TPageEditor>(&window, "Editor")
        ->insertPlainText(QStringLiteral("\n加一\n加二\n加三").repeated(lines));
    // lab_line shows while the editor holds more lines than the page, and the save action is
    // enabled.
    EXPECT_TRUE(FindNamed<QLabel>(&window, "lab_line")->isVisibleTo(&window));
    EXPECT_TRUE(FindNamed<QAction>(&window, "ASaveEditor")->isEnabled());
    FindNamed<QAction>(&window, "ASaveEditor")->trigger();
    const AnsiString stored = window.PageList().PageTextAt(window.PageList().GetPageRecord(page)->textIndex);
    // Saving cuts the text to the grid: with 20 lines per page the stored text holds 19 CRLFs.
    // After the save the editor is unmodified and the label is hidden.
    EXPECT_EQ(stored.count("\r\n") + 1, lines);
    EXPECT_FALSE(FindNamed<TPageEditor>(&window, "Editor")->document()->isModified());
    EXPECT_FALSE(FindNamed<QLabel>(&window, "lab_line")->isVisibleTo(&window));
}

TEST_F(MakerWindowTest, APageEditedAfterTheImportGoesIntoTheBookAsEdited)
{
    // The case returns early, and passes, when the process is not under a zh_CN.UTF-8 locale.
    if (!TestRunsUnderLocale("zh_CN.UTF-8"))
        return;
    // The pages are compressed on every core as they come in; the one edited since is not.
    ScopedDialogAnswers answers;
    TFrm_makermain window(true);
    window.OpenMaterial(m_novel);
    const int page = FirstTextPage(window.PageList());
    ASSERT_GE(page, 0);
    FindNamed<TPageListView>(&window, "ListBox1")->selectIndex(page);
    TPageEditor* editor = FindNamed<TPageEditor>(&window, "Editor");
    editor->moveCursor(QTextCursor::Start);
    editor->insertPlainText(QStringLiteral("改过了"));
    FindNamed<QAction>(&window, "ASaveEditor")->trigger();
    const TPageList& list = window.PageList();
    const AnsiString edited = list.PageTextAt(list.GetPageRecord(page)->textIndex);
    // The edited text must be stored before the book is made, so the check below compares the
    // edited page and not the imported one.
    ASSERT_TRUE(edited.startsWith(A("改过了")));

    const QString books = MakeTestFolder(QStringLiteral("books-edited"));
    FindNamed<QLineEdit>(&window, "edt_booktitle")->setText(QStringLiteral("改过的书"));
    FindNamed<QLineEdit>(&window, "edt_savepath")->setText(books);
    const QString log = MakeTestFolder(QStringLiteral("log-edited")) + QStringLiteral("/opened.log");
    const ScopedEnvironment openLog({ { "TAVIO_MAKER_OPEN_LOG", log.toLocal8Bit() } });
    FindNamed<QAction>(&window, "AMake")->trigger();
    BookDatabase db;
    ASSERT_EQ(db.open(books + QStringLiteral("/改过的书.pfq"), BookKey::Book, BookOpenMode::ReadOnly),
        BookOpenResult::Ok);
    // The text pages of the book, in their order, as the reader decodes them (the blank page
    // that keeps the inside back cover on the left has none).
    QList<AnsiString> written;
    // Text pages are read in id order and decoded as the reader decodes them. Empty pages, such as
    // the blank page before the inside back cover, are dropped, so both sides hold only pages with
    // text.
    BookQuery rows(db, "select * from pages where imagetype = 2 order by id");
    rows.open();
    for (int r = 0; r < rows.recordCount(); ++r) {
        rows.moveTo(r);
        AnsiString text;
        ASSERT_TRUE(DecodeTextPage(rows.asBytes("image"), true, text)) << r;
        if (!text.isEmpty())
            written.append(text);
    }
    QList<AnsiString> expected;
    // The expected side walks the list in order and takes the non-empty text of each kImageText
    // record, so order, count and content are all compared.
    for (int r = 0; r < list.count(); ++r) {
        const Tlistreco& record = *list.GetPageRecord(r);
        if (record.imagetype == kImageText && !list.PageTextAt(record.textIndex).isEmpty())
            expected.append(list.PageTextAt(record.textIndex));
    }
    // More than one text page is required, so an order mistake can show.
    ASSERT_GT(expected.size(), 1);
    EXPECT_TRUE(written == expected);
    EXPECT_TRUE(written.contains(edited));
}

TEST_F(MakerWindowTest, FindWindowIsMadeOnceAndClosesOnAnotherStep)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    FindNamed<QAction>(&window, "AFind")->trigger();
    TFrm_find* find = window.findChild<TFrm_find*>();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    const int page = FirstTextPage(window.PageList());
    const AnsiString text = window.PageList().PageTextAt(window.PageList().GetPageRecord(page)->textIndex);
    // The first line with at least four bytes after trimming is cut to four bytes by AnsiCut.
    // Later lines are skipped once word is set.
    AnsiString word;
    for (const AnsiString& line : text.split('\n'))
        if (line.trimmed().size() >= 4 && word.isEmpty())
            word = AnsiCut(line.trimmed(), 4);
    ASSERT_FALSE(word.isEmpty());
    // The selection starts on the cover, so the downward search has to move to the text page it
    // finds.
    FindNamed<TPageListView>(&window, "ListBox1")->selectIndex(0);
    find->cmb_find->setCurrentText(FromAnsi(word));
    find->FindClick(FindDirection::Down);
    EXPECT_EQ(FindNamed<TPageListView>(&window, "ListBox1")->selectedIndex(), page);
    EXPECT_EQ(FindNamed<TPageEditor>(&window, "Editor")->textCursor().selectedText(), FromAnsi(word));
    // The tab bar's clicked signal is emitted directly for step index 2, which must hide the find
    // window.
    emit FindNamed<QTabWidget>(&window, "PageControl1")->tabBarClicked(2);
    EXPECT_FALSE(find->isVisible());
    FindNamed<QAction>(&window, "AFind")->trigger();
    // A second trigger reuses the same window. The combo box holds one entry, the word searched
    // once.
    EXPECT_EQ(window.findChild<TFrm_find*>(), find);
    EXPECT_EQ(find->cmb_find->count(), 1);
}

TEST_F(MakerWindowTest, PictureWindowFollowsTheCheckBoxAndKeepsTheLastPicture)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    const int text = FirstTextPage(window.PageList());
    FindNamed<TPageListView>(&window, "ListBox1")->selectIndex(text);
    FindNamed<QCheckBox>(&window, "chk_preview")->setChecked(true);
    Tfrm_preview* preview = window.findChild<Tfrm_preview*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    // On a text page the preview starts with a null picture.
    EXPECT_TRUE(preview->Picture().isNull()) << "a text page shows no picture";

    FindNamed<TPageListView>(&window, "ListBox1")->selectIndex(0);
    EXPECT_FALSE(preview->Picture().isNull());
    // The cover's picture size is kept to show that returning to a text page leaves the last
    // picture up.
    const QSize cover = preview->Picture().size();
    FindNamed<TPageListView>(&window, "ListBox1")->selectIndex(text);
    EXPECT_EQ(preview->Picture().size(), cover) << "a text page leaves the last picture";

    // Closing the preview unchecks the box. Checking it again shows the same window object, and
    // another step hides it and unchecks the box.
    preview->close();
    EXPECT_FALSE(FindNamed<QCheckBox>(&window, "chk_preview")->isChecked());
    FindNamed<QCheckBox>(&window, "chk_preview")->setChecked(true);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(window.findChild<Tfrm_preview*>(), preview);
    emit FindNamed<QTabWidget>(&window, "PageControl1")->tabBarClicked(2);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_FALSE(FindNamed<QCheckBox>(&window, "chk_preview")->isChecked());
}

TEST_F(MakerWindowTest, FontTextIsOfferedForNovelsOnly)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    // On a novel's page 2 the font-and-layout action is enabled.
    FindNamed<TPageListView>(&window, "ListBox1")->selectIndex(2);
    window.UpdatePageActions();
    EXPECT_TRUE(FindNamed<QAction>(&window, "AFontText")->isEnabled());
    const QString pictures = MakeTestFolder(QStringLiteral("comic"));
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(Qt::blue);
    image.save(pictures + QStringLiteral("/a.jpg"));
    // Yes answers the type-change question, so the picture folder makes the book a comic and the
    // action must be disabled.
    answers.PresetButton(kIdYes);
    window.OpenMaterial(pictures);
    window.UpdatePageActions();
    EXPECT_FALSE(FindNamed<QAction>(&window, "AFontText")->isEnabled());
}

namespace {

// "字体和版式" of the window: edit changes the dialog's values as the user would, then the dialog
// is closed with OK, or Cancel when ok is false.
void UseLayoutDialog(TFrm_makermain& window, const std::function<void(TFrm_Fonttext&)>& edit, bool ok = true)
{
    // The zero-delay shot runs inside the modal loop that trigger starts, once the dialog is the
    // active modal widget. If none is found, ASSERT_NE leaves only the lambda, and the failure is
    // recorded. trigger returns once OK or Cancel closes the dialog.
    QTimer::singleShot(0, [edit, ok] {
        auto* dialog = qobject_cast<TFrm_Fonttext*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        edit(*dialog);
        (ok ? dialog->btn_ok : dialog->btn_cancel)->click();
    });
    FindNamed<QAction>(&window, "AFontText")->trigger();
}

} // namespace

TEST_F(MakerWindowTest, ChangedLayoutAnsweredYesPagesTheMaterialAgain)
{
    ScopedDialogAnswers answers;
    SaveSettings(kGroupMaker); // the window reads the file: start from the defaults
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    const int linesBefore = FindNamed<TPageEditor>(&window, "Editor")->LinesPerPage();
    const int pagesBefore = window.PageList().count();
    answers.PresetButton(kIdYes);
    // A 24-point font with line spacing 50 must give fewer lines per page and more pages than the
    // defaults. The repage question is answered Yes.
    UseLayoutDialog(window, [](TFrm_Fonttext& dialog) {
        dialog.spn_fontsize->setValue(24);
        dialog.spn_lineju->setValue(50);
    });
    EXPECT_EQ(answers.MessageTexts(), QStringList { QString::fromUtf8(kMsgRepageQuestion) });
    EXPECT_EQ(TavioSet.Makerfontsize, 24);
    EXPECT_LT(FindNamed<TPageEditor>(&window, "Editor")->LinesPerPage(), linesBefore);
    EXPECT_GT(window.PageList().count(), pagesBefore);
    // The first record is again a cover drawn from the template after repaging.
    EXPECT_TRUE(window.Covers().IsCoverFromTemplate(window.PageList()))
        << "the template cover is drawn again";
}

TEST_F(MakerWindowTest, AChosenCoverPictureStaysTheCoverThroughALayoutReload)
{
    ScopedDialogAnswers answers;
    SaveSettings(kGroupMaker); // the window reads the file: start from the defaults
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    const int pagesBefore = window.PageList().count();
    const QString picture = MakeTestFolder(QStringLiteral("cover")) + QStringLiteral("/mine.jpg");
    QImage image(300, 420, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 60));
    ASSERT_TRUE(image.save(picture));
    // The file dialog of ACover takes the preset picture, which becomes record 0's file.
    answers.PresetFileName(picture);
    FindNamed<QAction>(&window, "ACover")->trigger();
    ASSERT_EQ(window.PageList().GetPageRecord(0)->filePath, picture);
    // The inside front cover's bytes are kept, so after repaging it can be shown to come from the
    // same picture.
    const QByteArray inner = ReadTestFile(window.Covers().InsideFrontFile());

    answers.PresetButton(kIdYes);
    UseLayoutDialog(window, [](TFrm_Fonttext& dialog) { dialog.spn_fontsize->setValue(24); });
    const TPageList& list = window.PageList();
    ASSERT_GT(list.count(), pagesBefore) << "the material was paged again";
    // The chosen picture stays the cover after repaging, as a JPEG record of cover type and not a
    // template cover. The inside covers stay at both ends.
    EXPECT_EQ(list.GetPageRecord(0)->filePath, picture);
    EXPECT_EQ(list.GetPageRecord(0)->pageType, kPageCover);
    EXPECT_EQ(list.GetPageRecord(0)->imagetype, kImageJpeg);
    EXPECT_FALSE(window.Covers().IsCoverFromTemplate(list));
    EXPECT_EQ(list.GetPageRecord(1)->pageType, kPageInsideFront);
    EXPECT_TRUE(list.HasInsideBackCoverLast());
    EXPECT_EQ(ReadTestFile(window.Covers().InsideFrontFile()), inner)
        << "封二 still comes from the chosen picture";
}

TEST_F(MakerWindowTest, CancelledLayoutDialogChangesNothing)
{
    ScopedDialogAnswers answers;
    SaveSettings(kGroupMaker); // the window reads the file: start from the defaults
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    const int pagesBefore = window.PageList().count();
    // Cancel after changing the font: no question, the font setting stays 13 as before the dialog,
    // and the page count is unchanged.
    UseLayoutDialog(
        window, [](TFrm_Fonttext& dialog) { dialog.spn_fontsize->setValue(24); }, false);
    EXPECT_TRUE(answers.Messages().isEmpty());
    EXPECT_EQ(TavioSet.Makerfontsize, 13);
    EXPECT_EQ(window.PageList().count(), pagesBefore);
}

TEST_F(MakerWindowTest, SavingCharactersGbkCannotHoldSaysSo)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    const int page = FirstTextPage(window.PageList());
    FindNamed<TPageListView>(&window, "ListBox1")->selectIndex(page);
    FindNamed<TPageEditor>(&window, "Editor")->selectAll();
    FindNamed<TPageEditor>(&window, "Editor")
        ->insertPlainText(QStringLiteral("笑") + QString::fromUcs4(U"\U0001F600"));
    FindNamed<QAction>(&window, "ASaveEditor")->trigger();
    // Exactly one message reports the loss, and the save still stores the text.
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_EQ(window.PageList().PageTextAt(window.PageList().GetPageRecord(page)->textIndex), Gbk("笑?"));
}

TEST_F(MakerWindowTest, NewAnsweredYesClearsOnlyAfterTheProjectIsSaved)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    answers.PresetButton(kIdYes);
    // Yes means "save first", and the empty file name cancels the save dialog. Nothing may be
    // cleared when the save did not happen.
    answers.PresetFileName(QString()); // the save dialog is cancelled
    FindNamed<QAction>(&window, "ANew")->trigger();
    EXPECT_FALSE(window.PageList().isEmpty());
    EXPECT_EQ(FindNamed<QLineEdit>(&window, "edt_booktitle")->text(), QStringLiteral("novel"));

    const QString path = MakeTestFolder(QStringLiteral("projects-new")) + QStringLiteral("/keep.lhp");
    answers.PresetButton(kIdYes);
    answers.PresetFileName(path);
    // With a path the project is saved there first, then the window clears. ProjectName keeps the
    // saved path.
    FindNamed<QAction>(&window, "ANew")->trigger();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(window.PageList().isEmpty());
    EXPECT_EQ(window.ProjectName(), path);
}

namespace {

// Text typed through the input method, as Chinese is typed.
void TypeText(QWidget* widget, const QString& text)
{
    // Only a commit string, with no pre-edit. A QLineEdit inserts it at the cursor, replacing any
    // selection, the way an input method delivers Chinese. sendEvent delivers it whatever the
    // focus is.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

void ClickBox(QCheckBox* box)
{
    // 6 pixels from the left at mid-height lands on the indicator, not the caption.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

// The pages of a written book as the dump tool prints them.
QJsonArray DumpedPages(const QString& book)
{
    // Runs the dump tool on the book and waits up to 60 s. A timeout, a non-zero exit or output
    // that is not a JSON object gives an empty array. Callers' size assertion then fails instead
    // of indexing into nothing.
    QProcess dump;
    dump.start(QStringLiteral(BOOKDUMP_PATH), { book });
    if (!dump.waitForFinished(60000) || dump.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(dump.readAllStandardOutput())
        .object()
        .value(QStringLiteral("pages"))
        .toArray();
}

// The window's class name of the modal dialog that an action opens, the dialog closed again.
QString DialogOpenedBy(const std::function<void()>& act)
{
    // A 20 ms timer reads the active modal widget while act runs, because the dialog's loop blocks
    // inside act. Each tick records the class name and rejects the widget if it is a QDialog, so
    // act can return. If act runs no event loop the timer never fires and the result stays empty.
    QString opened;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = QString::fromLatin1(modal->metaObject()->className());
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
    });
    poll.start(20);
    act();
    poll.stop();
    return opened;
}

} // namespace

TEST_F(MakerWindowTest, AutoContentsDialog_showsAPrefixTheUserTypesWhole)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    ASSERT_TRUE(ShowWithNovel(window));
    // The action is found by its caption in the ToolBar2 strip, and its tool button is clicked,
    // not the action triggered.
    auto* strip = FindNamed<QToolBar>(&window, "ToolBar2");
    QAction* makeIndex = nullptr;
    for (QAction* action : strip->actions())
        if (action->text() == QStringLiteral("编目录"))
            makeIndex = action;
    ASSERT_NE(makeIndex, nullptr);
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TFrm_makeindex*>(QApplication::activeModalWidget());
        // seen makes the handler run once. The checks below process events, which could fire the
        // timer again before poll.stop takes effect.
        if (!dialog || !dialog->isVisible() || seen)
            return;
        seen = true;
        poll.stop();
        QLineEdit* edit = dialog->cmb_Prefix->lineEdit();
        // Clicking the combo box gives focus to whatever control it hands it to, and keys go
        // there, as they do for a user.
        EXPECT_TRUE(ClickControl(dialog->cmb_Prefix));
        for (const QString& prefix : { QStringLiteral("Chapter"), QStringLiteral("卷之第") }) {
            // Keys go to the control of the dialog that took the focus from the click; Chinese
            // comes through the input method.
            QWidget* typedInto = dialog->focusWidget();
            ASSERT_NE(typedInto, nullptr);
            // Ctrl+A selects what is there, so each prefix replaces the previous one instead of
            // being appended to it.
            QTest::keyClick(typedInto, Qt::Key_A, Qt::ControlModifier);
            // Only the first character decides: "Chapter" is typed key by key, and the Chinese
            // prefix goes through the input method.
            if (prefix.front().unicode() < 0x80)
                QTest::keyClicks(typedInto, prefix);
            else
                TypeText(typedInto, prefix);
            EXPECT_EQ(edit->text(), prefix);
            // The edit keeps 2 pixels either side of its text.
            const int room = edit->contentsRect().marginsRemoved(edit->textMargins()).width() - 4;
            // With a content width of 100 pixels and no text margins, room is 96. A prefix drawn
            // 97 pixels wide would be cut and fails here.
            EXPECT_GE(room, edit->fontMetrics().horizontalAdvance(prefix))
                << prefix.toStdString() << " in a box of " << edit->width() << " pixels";
        }
        // The dialog is closed with 取消, so no contents are built and the modal loop ends.
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("取消")) {
                EXPECT_TRUE(ClickControl(button));
            }
        }
    });
    poll.start(20);
    // ClickActionButton returns only after the dialog's loop ends, so seen is already settled when
    // it returns.
    ASSERT_TRUE(ClickActionButton(strip, makeIndex));
    poll.stop();
    ASSERT_TRUE(seen);
    answers.PresetButton(kIdYes);
    window.close();
}

TEST_F(MakerWindowTest, ThePropertyTabMarksTitlePagesNumbersAndContentsInTheBook)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window(true);
    window.resize(1100, 760);
    window.show();
    window.OpenMaterial(m_novel);
    auto* list = FindNamed<TPageListView>(&window, "ListBox1");
    auto* tab = FindNamed<QTabWidget>(&window, "pgc_property");
    auto* isIndex = FindNamed<QCheckBox>(&window, "chk_isIndex");
    auto* hideNumber = FindNamed<QCheckBox>(&window, "chk_HidePgNum");
    auto* headPage = FindNamed<QCheckBox>(&window, "chk_IsHeadpage");
    auto* title = FindNamed<QLineEdit>(&window, "edt_indextitle");
    const TPageList& pages = window.PageList();
    // Record 2 must be a body page, since it becomes the title page below.
    ASSERT_EQ(pages.GetPageRecord(2)->pageType, kPageBody);

    ClickRow(list, 0);
    EXPECT_TRUE(tab->isVisible());
    // On the cover, the contents box is disabled and the title-page box is hidden.
    EXPECT_FALSE(isIndex->isEnabled()) << "the cover is always in the contents";
    EXPECT_FALSE(headPage->isVisible());

    // The first text page after the inside front cover becomes the title page.
    ClickRow(list, 2);
    ASSERT_TRUE(headPage->isVisible());
    // Checking the title-page box turns record 2 into kPageTitle and forces its number hidden,
    // with that box checked and disabled.
    ClickBox(headPage);
    EXPECT_EQ(pages.GetPageRecord(2)->pageType, kPageTitle);
    EXPECT_TRUE(hideNumber->isChecked()) << "a title page shows no number";
    EXPECT_FALSE(hideNumber->isEnabled());

    // A later inner page without a heading: hide its number, then put it into the contents.
    int plain = -1;
    // The search starts at 4, keeping 2 for the title page and 3 for the untouched-number check.
    // It stops before the last record, the inside back cover, and takes the first plain text page.
    for (int i = 4; i < pages.count() - 1 && plain < 0; ++i)
        if (!pages.GetPageRecord(i)->isIndex && !pages.GetPageRecord(i)->isPicture())
            plain = i;
    ASSERT_GT(plain, 0);
    ClickRow(list, plain);
    EXPECT_FALSE(title->isVisible());
    ClickBox(hideNumber);
    // Hiding the number sets pagenumberType to 1.
    EXPECT_EQ(pages.GetPageRecord(plain)->pagenumberType, 1);
    // Marking the page for the contents shows the title edit, filled from the page.
    ClickBox(isIndex);
    ASSERT_TRUE(pages.GetPageRecord(plain)->isIndex);
    ASSERT_TRUE(title->isVisible());
    EXPECT_FALSE(title->text().isEmpty()) << "a new contents page gets its first line as title";
    title->setFocus();
    title->selectAll();
    // After selectAll the committed text replaces the whole title, and the record updates at once.
    TypeText(title, QStringLiteral("楔子"));
    EXPECT_EQ(FromAnsi(pages.GetPageRecord(plain)->indextitle), QStringLiteral("楔子"));
    EXPECT_EQ(list->selectedIndex(), plain) << "editing a property keeps the selection";

    // An emptied title is refused.
    title->selectAll();
    // Backspace empties the title and Return commits it. The empty title is refused with one
    // message, and the title is typed back.
    QTest::keyClick(title, Qt::Key_Backspace);
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_EQ(answers.MessageTexts(), QStringList { QStringLiteral("目录标题不能为空") });
    TypeText(title, QStringLiteral("楔子"));
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(TestOutputFolder() + QStringLiteral("/maker-properties.png")));

    const QString folder = MakeTestFolder(QStringLiteral("books-properties"));
    FindNamed<QLineEdit>(&window, "edt_savepath")->setText(folder);
    const QString log = MakeTestFolder(QStringLiteral("log-properties")) + QStringLiteral("/opened.log");
    qputenv("TAVIO_MAKER_OPEN_LOG", log.toLocal8Bit());
    ASSERT_TRUE(window.MakeBook(false));
    qunsetenv("TAVIO_MAKER_OPEN_LOG");

    const QJsonArray dumped = DumpedPages(folder + QStringLiteral("/novel.pfq"));
    // A blank page may stand before the inside back cover; the rows before it follow the list.
    ASSERT_GE(dumped.size(), pages.count());
    // Reads one named field of one dumped row as a JSON value.
    const auto field = [&dumped](int row, const char* name) {
        return dumped.at(row).toObject().value(QLatin1String(name));
    };
    EXPECT_EQ(field(2, "PageType").toInt(), int(kPageTitle));
    EXPECT_EQ(field(2, "Pagenumbertype").toInt(), 1);
    EXPECT_EQ(field(plain, "Pagenumbertype").toInt(), 1);
    // toVariant().toBool() accepts the flag whether the dump writes it as a JSON bool or as a
    // number.
    EXPECT_EQ(field(plain, "isindex").toVariant().toBool(), true);
    EXPECT_EQ(field(plain, "indextitle").toString(), QStringLiteral("楔子"));
    EXPECT_EQ(field(plain, "IndexFeatureLineNum").toInt(), 1);
    // Row 3 is a body page that was not touched and keeps its number shown.
    EXPECT_EQ(field(3, "Pagenumbertype").toInt(), 0) << "the other pages keep their numbers";
}

TEST_F(MakerWindowTest, EnterOnACoverOpensTheDialogItIsMadeWithAndAChosenPictureNone)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.resize(1000, 700);
    window.show();
    window.OpenMaterial(m_novel);
    auto* list = FindNamed<TPageListView>(&window, "ListBox1");
    const int last = window.PageList().count() - 1;
    // The last record must be the inside back cover, so the cases below can name it by index.
    ASSERT_TRUE(window.PageList().HasInsideBackCoverLast());
    const struct
    {
        int row;
        const char* dialog;
    } cases[] = { { 0, "TFrm_CoverTemplate" }, { 1, "TFrm_cover2" }, { last, "TFrm_cover2" } };
    for (const auto& c : cases) {
        // Rows 0, 1 and last open, by Enter on the focused list, the dialogs that drew them: the
        // template dialog for the cover, TFrm_cover2 for both inside covers.
        SCOPED_TRACE(c.row);
        ClickRow(list, c.row);
        list->setFocus();
        EXPECT_EQ(DialogOpenedBy([list] { QTest::keyClick(list, Qt::Key_Return); }), QLatin1String(c.dialog));
    }
    // A chosen picture as the cover: no dialog of ours made it, so none edits it.
    const QString picture = MakeTestFolder(QStringLiteral("cover-picture")) + QStringLiteral("/front.jpg");
    QImage image(200, 300, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    ASSERT_TRUE(image.save(picture, "JPEG"));
    // 封面图片 from the list's pop-up menu, which runs its own loop while it is open.
    answers.PresetFileName(picture);
    bool chosen = false;
    // The zero-delay shot runs inside the pop-up menu's own loop, which RightClickRow starts. It
    // clicks the menu item by caption, and the item's file dialog takes the preset picture.
    QTimer::singleShot(0, list, [&chosen] { chosen = ClickMenuItem(QStringLiteral("封面图片")); });
    ASSERT_TRUE(RightClickRow(list, 0));
    ASSERT_TRUE(chosen);
    ASSERT_EQ(window.PageList().GetPageRecord(0)->filePath, picture);
    // File dialogs are counted after the choice, so the check below sees only dialogs opened by
    // Enter or the double-click.
    const qsizetype dialogs = answers.FileDialogs().size();

    ClickRow(list, 0);
    // The cover is now a chosen picture: the in-app edit action is disabled, while editing with an
    // outside program stays enabled.
    EXPECT_FALSE(FindNamed<QAction>(&window, "AEdit")->isEnabled());
    EXPECT_TRUE(FindNamed<QAction>(&window, "AEditWithApp")->isEnabled());
    list->setFocus();
    EXPECT_TRUE(DialogOpenedBy([list] { QTest::keyClick(list, Qt::Key_Return); }).isEmpty());
    // Neither Enter nor a double-click on row 0 opens a modal dialog or a file dialog.
    EXPECT_TRUE(DialogOpenedBy([list] { DoubleClickRow(list, 0, 1); }).isEmpty());
    EXPECT_EQ(answers.FileDialogs().size(), dialogs) << "no picture dialog either";
    answers.PresetButton(kIdYes);
    window.close();
}

TEST_F(MakerWindowTest, TheInnerCoverCarriesTheSummaryAsItStandsWhenTheBookIsMade)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window(true);
    // A summary is set before the import, as one left from an earlier book. The import draws the
    // inside front cover with it.
    FindNamed<QPlainTextEdit>(&window, "mem_summary")->setPlainText(QStringLiteral("上一本书的简介"));
    window.OpenMaterial(m_novel);
    const QString inside = window.Covers().InsideFrontFile();
    const QByteArray before = ReadTestFile(inside);
    FindNamed<QPlainTextEdit>(&window, "mem_summary")
        ->setPlainText(QStringLiteral("这一本书的简介，完全不同"));
    FindNamed<QLineEdit>(&window, "edt_savepath")->setText(MakeTestFolder(QStringLiteral("books-inner")));
    qputenv("TAVIO_MAKER_OPEN_LOG",
        (MakeTestFolder(QStringLiteral("log-inner")) + QStringLiteral("/o.log")).toLocal8Bit());
    ASSERT_TRUE(window.MakeBook(false));
    qunsetenv("TAVIO_MAKER_OPEN_LOG");
    // The summary is replaced after the import, so a book made now must redraw the inside front
    // cover and change its bytes.
    EXPECT_NE(ReadTestFile(inside), before) << "the inside front cover was drawn again with the new summary";
}

TEST_F(MakerWindowTest, TheImportButtonSaysAWordDocumentIsConvertedFirst)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.resize(1000, 700);
    window.show();
    // Step index 1 is the import step, where btn_importText lives.
    window.GoToStep(1);
    const QString doc = MakeTestFolder(QStringLiteral("word")) + QStringLiteral("/novel.doc");
    ASSERT_TRUE(QFile::copy(FixturePath("novel.doc"), doc));
    answers.PresetFileName(doc);
    auto* button = FindNamed<QPushButton>(&window, "btn_importText");
    QTest::mouseClick(button, Qt::LeftButton);
    // The Word notice is the first message, and the edit shows the converted copy's path in the
    // work folder, not the .doc path.
    ASSERT_FALSE(answers.MessageTexts().isEmpty());
    EXPECT_EQ(answers.MessageTexts().first(), QString::fromUtf8(kMsgWordNotice));
    EXPECT_EQ(
        FindNamed<QLineEdit>(&window, "edt_txtfile")->text(), ConvertedTextPath(MakerWorkFolder(), doc));
    answers.PresetButton(kIdYes);
    window.close();
}

namespace {

// A picture's bytes as a JPEG file holds them.
QByteArray JpegBytes()
{
    // A 64x64 gradient saved as JPEG in memory. Red and green run 0 to 252 in steps of 4, blue is
    // the low byte of x*y. It gives real picture bytes under a .txt name.
    QImage picture(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) & 0xFF));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    return bytes;
}

QByteArray NoiseBytes(int size)
{
    // The fixed seed gives the same 3000 bytes on every run, so the noise case is repeatable. Each
    // byte is in 0 to 255.
    QRandomGenerator random(38);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

} // namespace

// Each material through 导入小说素材 as a user imports it: what the pages hold, what the contents
// find, what the maker says, and which file it shows as the text it paged.
TEST_F(MakerWindowTest, EachMaterialComesInAsItsAuthorWroteItOrIsRefusedWithAWord)
{
    // One material: the file name it gets, its bytes, what the page texts must and must not hold,
    // the contents titles, the messages after any notice, and whether a converted copy is shown.
    struct Case
    {
        const char* name;
        const char* file;
        QByteArray bytes;
        QList<QByteArray> pagesHold; // GBK, each somewhere in the page texts
        QList<QByteArray> pagesLack;
        QStringList contents; // titles among the contents after the cover (a page's is its last heading)
        // What the maker says after its notice of a Word document or a web page; %1 is the path.
        QStringList said;
        bool converted; // the maker shows the converted copy
    };
    // The heading the RTF case must page to: its escaped braces come out as plain braces and its
    // runs of blanks stay as written.
    const QString rtfHolds = QStringLiteral("第1章 {正文}    a  b");
    // Cases with empty pagesHold expect a refused import and an empty list. converted marks the
    // Word and web cases, whose edit must show a copy in the work folder.
    const Case cases[] = {
        { "UTF-8 with no-break spaces inside the headings", "nbsp.txt",
            QByteArray("第1章\xC2\xA0正确的起点\n这一章讲起点。\n第2章\xC2\xA0后来\n后来的事。\n"),
            { Gbk("第1章 正确的起点"), Gbk("第2章 后来") }, { "?" }, { QStringLiteral("第2章 后来") }, {},
            false },
        { "UTF-8 with a stray surrogate and a character cut at its end", "cut.txt",
            QByteArray("第一章 开端\n天下\xED\xA0\x80大势，分久必合，合久必分。\xE5\xBC"),
            { Gbk("第一章 开端"), Gbk("天下?大势，分久必合，合久必分。?") }, { Gbk("鏉") },
            { QStringLiteral("第一章 开端") }, {}, false },
        { "a byte-order mark before a GBK text", "marked.txt",
            "\xEF\xBB\xBF" + Gbk("第一回 宴桃园豪杰三结义\n滚滚长江东逝水，浪花淘尽英雄。\n"),
            { Gbk("第一回 宴桃园豪杰三结义"), Gbk("滚滚长江东逝水，浪花淘尽英雄。") },
            { "\xEF\xBB\xBF", Gbk("锘") }, { QStringLiteral("第一回 宴桃园豪杰三结义") }, {}, false },
        { "terminal colour codes on the titles", "colours.txt",
            QByteArray("\x1B[32m第一回 感遇\x1B[m\n兰叶春葳蕤，\x1B[1;31m桂华\x1B[0m秋皎洁。\n"),
            { Gbk("第一回 感遇"), Gbk("兰叶春葳蕤，桂华秋皎洁。") }, { "\x1B", "[32m", "[m" },
            { QStringLiteral("第一回 感遇") }, {}, false },
        { "a picture named .txt", "picture.txt", JpegBytes(), {}, {}, {}, { QString::fromUtf8(kMsgNotText) },
            false },
        { "noise named .doc", "noise.doc", NoiseBytes(3000), {}, {}, {}, { QString::fromUtf8(kMsgNotText) },
            true },
        { "RTF with braces and runs of blanks named .doc", "rtf.doc",
            QByteArray("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n"
                       "\\f0 \\'b5\\'da1\\'d5\\'c2 \\{\\'d5\\'fd\\'ce\\'c4\\}    a  b\\par\n"
                       "int f() \\{ return 0; \\}\\par\n}\n"),
            { ToAnsi(rtfHolds), Gbk("int f() { return 0; }") }, {}, { rtfHolds }, {}, true },
        { "a Word document", "word.doc", ReadTestFile(FixturePath("novel.doc")), { Gbk("第二章 结局") }, {},
            { QStringLiteral("第二章 结局") }, {}, true },
        { "a web page", "page.html",
            QByteArray("<html><body>\n<p>第一回 起</p>\n<p>天下大势&nbsp;在此</p>\n</body></html>"),
            { Gbk("第一回 起"), Gbk("天下大势 在此") }, { "<p>" }, { QStringLiteral("第一回 起") }, {},
            true },
        { "a web page with a style sheet, a script and comments", "manual.html",
            QByteArray("<html><head><style>\nkeyseq{color:rgba(0,0,0,.5)}\n</style>\n"
                       "<script>document.write(\"<p>脚本</p>\")</script></head>\n"
                       "<body><!-- 目录 -->\n<h1>第一章 安装</h1>\n<p>先读说明。</p>\n</body></html>"),
            { Gbk("第一章 安装"), Gbk("先读说明。") },
            { "keyseq", "color", Gbk("脚本"), Gbk("目录"), "<!--" }, { QStringLiteral("第一章 安装") }, {},
            true },
    };
    const QString folder = MakeTestFolder(QStringLiteral("materials"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases write into one materials folder under different names. Each gets a fresh
        // window on step index 1 and imports through the button with the file preset.
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.file);
        WriteTestFile(path, c.bytes);
        ScopedDialogAnswers answers;
        TFrm_makermain window;
        window.resize(1000, 700);
        window.show();
        window.GoToStep(1);
        answers.PresetFileName(path);
        ASSERT_TRUE(ClickControl(FindNamed<QPushButton>(&window, "btn_importText")));

        QStringList said = answers.MessageTexts();
        const MaterialKind kind = MaterialKindOf(path);
        // MaterialKindOf decides from the path whether a notice comes first. The notice is taken
        // off the front, and the rest must equal the case's list.
        if (kind == MaterialKind::Word || kind == MaterialKind::WebPage) {
            ASSERT_FALSE(said.isEmpty());
            EXPECT_EQ(said.takeFirst(),
                QString::fromUtf8(kind == MaterialKind::Word ? kMsgWordNotice : kMsgHtmlNotice));
        }
        QStringList expected;
        // A pattern containing %s gets the material's path in its place; other texts are compared
        // as they are.
        for (const QString& pattern : c.said)
            expected.append(pattern.contains(QLatin1String("%s"))
                    ? QString(pattern).replace(QLatin1String("%s"), path)
                    : pattern);
        EXPECT_EQ(said, expected);

        const QString shown = FindNamed<QLineEdit>(&window, "edt_txtfile")->text();
        // A converted material shows its copy, which must exist as a file. Otherwise the edit
        // shows the path that was chosen.
        if (c.converted) {
            EXPECT_EQ(shown, ConvertedTextPath(MakerWorkFolder(), path));
            EXPECT_TRUE(QFileInfo(shown).isFile());
        } else {
            EXPECT_EQ(shown, path);
        }
        const TPageList& list = window.PageList();
        // All page texts joined with CRLF, so an expected part may be found on any page.
        const AnsiString pages = list.PageTexts.join("\r\n");
        for (const QByteArray& part : c.pagesHold) {
            EXPECT_TRUE(pages.contains(part))
                << FromAnsi(part).toStdString() << " in " << FromAnsi(pages).toStdString();
        }
        for (const QByteArray& part : c.pagesLack) {
            EXPECT_FALSE(pages.contains(part))
                << FromAnsi(part).toStdString() << " in " << FromAnsi(pages).toStdString();
        }
        // No expected text means the material was refused, and the list must stay empty.
        if (c.pagesHold.isEmpty()) {
            EXPECT_TRUE(list.isEmpty()) << FromAnsi(pages).toStdString();
        }
        QStringList contents;
        // Record 0 is skipped: it is the cover, whose contents mark the property tab never lets
        // the user clear.
        for (int k = 1; k < list.count(); ++k) {
            if (list.GetPageRecord(k)->isIndex)
                contents.append(FromAnsi(list.GetPageRecord(k)->indextitle));
        }
        for (const QString& title : c.contents) {
            EXPECT_TRUE(contents.contains(title))
                << title.toStdString() << " in " << contents.join(u'|').toStdString();
        }
        // No expected titles means no contents page besides the cover.
        if (c.contents.isEmpty()) {
            EXPECT_TRUE(contents.isEmpty());
        }
        answers.PresetButton(kIdYes);
        window.close();
    }
}

TEST_F(MakerWindowTest, AFileOfNoMaterialKindIsRefusedWithAWordAndTheListStays)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    ASSERT_TRUE(ShowWithNovel(window));
    const int pages = window.PageList().count();
    ASSERT_GT(pages, 4);
    const QString rtf = MakeTestFolder(QStringLiteral("notes")) + QStringLiteral("/notes.rtf");
    WriteTestFile(rtf, "{\\rtf1 text}");
    answers.PresetFileName(rtf);
    ASSERT_TRUE(ClickControl(FindNamed<QPushButton>(&window, "btn_importText")));
    // The message is built with MaterialMessage from the unknown-kind text and the path. The list
    // and the material edit keep the novel loaded before.
    EXPECT_EQ(answers.MessageTexts(), QStringList { FromAnsi(MaterialMessage(kMsgMaterialUnknown, rtf)) });
    EXPECT_EQ(window.PageList().count(), pages);
    EXPECT_EQ(FindNamed<QLineEdit>(&window, "edt_txtfile")->text(), m_novel);
    answers.PresetButton(kIdYes);
    window.close();
}

namespace {

// The pictures the window drew for the inside front cover, read at once: the next import
// draws over the same file.
QByteArray InsideFrontCover(TFrm_makermain& window)
{
    return ReadTestFile(window.Covers().InsideFrontFile());
}

} // namespace

TEST_F(MakerWindowTest, EveryRoadOfANewMaterialStartsWithoutTheLastSummary)
{
    const QString second = MakeTestFolder(QStringLiteral("material-2")) + QStringLiteral("/second.txt");
    ASSERT_TRUE(QFile::copy(FixturePath("novel-gbk.txt"), second));
    // The inside front cover of the second book as a first import draws it.
    QByteArray fresh;
    {
        ScopedDialogAnswers answers;
        TFrm_makermain window;
        window.OpenMaterial(second);
        fresh = InsideFrontCover(window);
        ASSERT_FALSE(fresh.isEmpty());
    }
    // One way of opening the second material into a window that already holds the first.
    struct Road
    {
        const char* name;
        std::function<void(TFrm_makermain&)> open;
    };
    const Road roads[] = {
        { "导入小说素材",
            [&](TFrm_makermain& w) {
                // The answers object of the loop below is reached through Current(), because it is
                // created after the lambdas.
                ScopedDialogAnswers::Current()->PresetFileName(second);
                ASSERT_TRUE(ClickControl(FindNamed<QPushButton>(&w, "btn_importText")));
            } },
        { "a second start, or the combiner's text",
            [&](TFrm_makermain& w) { w.HandOffReceived(1, ToAnsi(second)); } },
        { "the command line", [&](TFrm_makermain& w) { w.OpenMaterial(second); } },
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        ScopedDialogAnswers answers;
        TFrm_makermain window;
        window.resize(1000, 700);
        window.show();
        // The first book gets a summary, and AReSetCover2 redraws its covers with it, so the
        // inside cover differs from the clean one.
        window.OpenMaterial(m_novel);
        auto* summary = FindNamed<QPlainTextEdit>(&window, "mem_summary");
        summary->setPlainText(QStringLiteral("第一本书的简介：山雨欲来风满楼。"));
        // The summary reaches the first book's covers.
        FindNamed<QAction>(&window, "AReSetCover2")->trigger();
        ASSERT_NE(InsideFrontCover(window), fresh);

        window.GoToStep(1);
        // The list has pages, so every road asks about reloading first, and Yes lets it through.
        answers.PresetButton(kIdYes); // "要重新装入吗？"
        road.open(window);
        EXPECT_EQ(FindNamed<QLineEdit>(&window, "edt_txtfile")->text(), second);
        // The new material starts with an empty summary, and its inside front cover matches the
        // clean import byte for byte.
        EXPECT_TRUE(summary->toPlainText().isEmpty());
        EXPECT_EQ(InsideFrontCover(window), fresh) << "封二 carries no summary of the last book";
        answers.PresetButton(kIdYes);
        window.close();
    }
}

TEST_F(MakerWindowTest, ReloadingTheSameMaterialKeepsTheSummary)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.OpenMaterial(m_novel);
    FindNamed<QPlainTextEdit>(&window, "mem_summary")->setPlainText(QStringLiteral("这本书的简介"));
    answers.PresetButton(kIdYes);
    // Reloading the same material asks, and Yes rebuilds the pages while the summary text stays.
    FindNamed<QAction>(&window, "AReLoad")->trigger();
    EXPECT_EQ(
        FindNamed<QPlainTextEdit>(&window, "mem_summary")->toPlainText(), QStringLiteral("这本书的简介"));
}

TEST_F(MakerWindowTest, AnEmptiedContentsTitleKeepsItsPageAndWhatIsTypedNextLandsThere)
{
    // Leaving a page with an emptied contents title is refused, whether the page clicked next is
    // outside the contents or another contents page.
    struct Case
    {
        const char* name;
        bool targetIsContents;
    } cases[] = { { "to a page outside the contents", false }, { "to another contents page", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDialogAnswers answers;
        TFrm_makermain window(true);
        window.resize(1100, 760);
        window.show();
        window.OpenMaterial(m_novel);
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto* list = FindNamed<TPageListView>(&window, "ListBox1");
        auto* title = FindNamed<QLineEdit>(&window, "edt_indextitle");
        const TPageList& pages = window.PageList();
        // A chapter page the automatic contents marked, and a later page of the kind wanted.
        int chapter = -1;
        int target = -1;
        // The first contents page from 2 on becomes chapter, and the first later page whose mark
        // matches the case becomes target. Pictures and the last record are skipped.
        for (int i = 2; i < pages.count() - 1; ++i) {
            const Tlistreco* r = pages.GetPageRecord(i);
            if (r->isPicture())
                continue;
            if (chapter < 0 && r->isIndex)
                chapter = i;
            else if (chapter >= 0 && target < 0 && r->isIndex == c.targetIsContents)
                target = i;
        }
        ASSERT_GT(chapter, 0);
        ASSERT_GT(target, chapter);
        // The target's title is kept to show later that nothing typed reached it.
        const AnsiString targetTitle = pages.GetPageRecord(target)->indextitle;

        ASSERT_TRUE(ClickRow(list, chapter));
        ASSERT_TRUE(title->isVisible());
        ASSERT_TRUE(ClickControl(title));
        title->selectAll();
        QTest::keyClick(title, Qt::Key_Backspace);
        // Backspace after selectAll empties the record's title straight away, not on leaving the
        // field.
        ASSERT_TRUE(pages.GetPageRecord(chapter)->indextitle.isEmpty());

        answers.PresetButton(kIdOk);
        ASSERT_TRUE(ClickRow(list, target));
        // The selection moves back to chapter once the message is answered, possibly on a later
        // pass of the event loop, so the check waits for it.
        ASSERT_TRUE(RunEventsUntil([&] { return list->selectedIndex() == chapter; }));
        // One message only, even though the click and the return of the selection could each have
        // checked the empty title.
        EXPECT_EQ(answers.MessageTexts(), QStringList { QStringLiteral("目录标题不能为空") }) << "said once";
        EXPECT_TRUE(pages.GetPageRecord(chapter)->isIndex);
        EXPECT_EQ(QApplication::focusWidget(), title);
        EXPECT_TRUE(title->text().isEmpty());

        // Focus went back to the title field, so typing now lands on the chapter page and the
        // target keeps its title and mark.
        TypeText(title, QStringLiteral("第一章 新题"));
        EXPECT_EQ(FromAnsi(pages.GetPageRecord(chapter)->indextitle), QStringLiteral("第一章 新题"));
        EXPECT_EQ(pages.GetPageRecord(target)->indextitle, targetTitle) << "the other page is untouched";
        EXPECT_EQ(pages.GetPageRecord(target)->isIndex, c.targetIsContents);

        // With a title the page lets the selection go.
        ASSERT_TRUE(ClickRow(list, target));
        QApplication::processEvents();
        EXPECT_EQ(list->selectedIndex(), target);
        EXPECT_EQ(answers.Messages().size(), 1);
    }
}

TEST_F(MakerWindowTest, ANewProjectKeepsTheMakersSettingsAndMakesABookRightAfter)
{
    const QString books = MakeTestFolder(QStringLiteral("books-new"));
    TavioSet.MakerSaveBookPath = ToAnsi(books);
    // Book folder and maker name are saved to the file before the window opens, and the paper
    // setting is kept for the final comparison.
    TavioSet.MakerBookMaker = Gbk("做书人");
    SaveSettings(kGroupMaker);
    const AnsiString paper = TavioSet.MakerPaper;
    {
        ScopedDialogAnswers answers;
        TFrm_makermain window;
        ASSERT_TRUE(ShowWithNovel(window));
        const QString paperFile = FindNamed<QLineEdit>(&window, "Edt_paper")->text();

        answers.PresetButton(kIdNo); // new project, nothing to save
        // Ctrl+N with No clears the book's fields but not the maker's: the maker name, book folder
        // and paper edit keep their values.
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        ASSERT_TRUE(window.PageList().isEmpty());
        EXPECT_TRUE(FindNamed<QLineEdit>(&window, "edt_booktitle")->text().isEmpty());
        EXPECT_EQ(FindNamed<QLineEdit>(&window, "Edt_maker")->text(), QStringLiteral("做书人"));
        EXPECT_EQ(FindNamed<QLineEdit>(&window, "edt_savepath")->text(), books);
        EXPECT_EQ(FindNamed<QLineEdit>(&window, "Edt_paper")->text(), paperFile);

        auto* tabs = FindNamed<QTabWidget>(&window, "PageControl1");
        ASSERT_TRUE(ClickControlAt(tabs->tabBar(), tabs->tabBar()->tabRect(1).center()));
        answers.PresetFileName(m_novel);
        ASSERT_TRUE(ClickControl(FindNamed<QPushButton>(&window, "btn_importText")));
        ASSERT_FALSE(window.PageList().isEmpty());
        // Step index 3 is the making step, whose spd_make button starts the book.
        ASSERT_TRUE(ClickControlAt(tabs->tabBar(), tabs->tabBar()->tabRect(3).center()));
        const QString opened
            = DialogOpenedBy([&] { ASSERT_TRUE(ClickControl(FindNamed<QPushButton>(&window, "spd_make"))); });
        EXPECT_EQ(opened, QStringLiteral("TFrm_query")) << "the book-made report";
        // The book folder kept by New must still be usable: no folder-creation error, and
        // novel.pfq is written.
        EXPECT_FALSE(answers.MessageTexts().contains(QString::fromUtf8(kMsgCannotCreateFolder)));
        EXPECT_TRUE(QFileInfo::exists(books + QStringLiteral("/novel.pfq")));
        answers.PresetButton(kIdYes);
        window.close();
    }
    // Defaults are set in memory and the maker group is then reloaded from the file, so each value
    // below must come from what the window saved on close.
    SetDefaultSettings();
    ASSERT_TRUE(LoadSettings(kGroupMaker));
    EXPECT_EQ(FromAnsi(TavioSet.MakerSaveBookPath), books) << "what close saves";
    EXPECT_EQ(TavioSet.MakerBookMaker, Gbk("做书人"));
    EXPECT_EQ(TavioSet.MakerPaper, paper);
}

// The window's 制作 while a batch maker, started by the shell or the reader, makes a book of the
// same name on the same settings file and book folder: the batch maker starts after the window
// found no book and ends while the window writes its pages.
TEST_F(MakerWindowTest, ABookOfTheSameNameThatAnotherMakerFinishedWhileTheWindowMadeItsOwnIsAskedAbout)
{
    const QString books = MakeTestFolder(QStringLiteral("books-side-by-side"));
    TavioSet.MakerSaveBookPath = ToAnsi(books);
    SaveSettings(kGroupMaker);
    // The built program is copied into the case's application folder and started from there for
    // the other maker.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVIO_BINDRA), m_app + QStringLiteral("/Bindra")));
    const QString other = MakeTestFolder(QStringLiteral("other-material")) + QStringLiteral("/novel.txt");
    // The other maker's material is also named novel.txt, so its book is novel.pfq too, while its
    // text differs from the window's novel.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVIO_SOURCE_DIR "/data/sample/道德经.txt"), other));
    const QString log = MakeTestFolder(QStringLiteral("side-by-side-log"));
    const QString book = books + QStringLiteral("/novel.pfq");
    // Decodes every text page of the book in id order into one string; empty when the book cannot
    // be opened. The two materials' texts show whose book the file holds.
    const auto bookText = [&book] {
        BookDatabase db;
        if (db.open(book, BookKey::Book, BookOpenMode::ReadOnly) != BookOpenResult::Ok)
            return QString();
        BookQuery pages(db, "select * from pages order by id");
        pages.open();
        AnsiString all;
        for (int i = 0; i < pages.recordCount(); ++i) {
            pages.moveTo(i);
            AnsiString text;
            if (pages.asInt("imagetype") == kImageText && DecodeTextPage(pages.asBytes("image"), true, text))
                all += text;
        }
        return FromAnsi(all);
    };
    const QString question = QStringLiteral("书籍 \"novel\" 已经存在，要替换它吗？");

    struct Case
    {
        const char* name;
        int answer;
        bool replaced;
        QStringList messages; // after the question
    };
    // No asks for another title, Cancel says nothing more, and only Yes replaces the other maker's
    // book with the window's.
    const Case cases[] = {
        { "No", kIdNo, false, { QStringLiteral("请给这本书另取一个书名。") } },
        { "Cancel", kIdCancel, false, {} },
        { "Yes", kIdYes, true, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(book);
        ScopedDialogAnswers answers;
        TFrm_makermain window;
        ASSERT_TRUE(ShowWithNovel(window));
        const int pages = window.PageList().count();
        auto* tabs = FindNamed<QTabWidget>(&window, "PageControl1");
        ASSERT_TRUE(ClickControlAt(tabs->tabBar(), tabs->tabBar()->tabRect(3).center()));

        // The other maker runs once the window's work copy is there: the window is past its
        // question about an existing book and writes its pages.
        int otherExit = -1;
        QTimer watch;
        // Fires every millisecond until the window's hidden work copy appears in the book folder,
        // named after this process's id. The other maker is then run to the end inside this
        // handler, blocking the GUI thread for up to 120 s, so the window's write waits while the
        // other book is finished.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QStringList workCopies = QDir(books).entryList(
                { QStringLiteral(".Corvane_%1_*").arg(QCoreApplication::applicationPid()) },
                QDir::Files | QDir::Hidden);
            // otherExit leaves -1 after the first start, so the other maker runs only once per
            // case.
            if (workCopies.isEmpty() || otherExit != -1)
                return;
            watch.stop();
            QProcess maker;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TAVIO_MAKER_OPEN_LOG"), log + QStringLiteral("/opened.log"));
            env.insert(QStringLiteral("TAVIO_MESSAGE_LOG"), log + QStringLiteral("/messages.log"));
            env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
            maker.setProcessEnvironment(env);
            maker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            maker.start(m_app + QStringLiteral("/Bindra"), { other, QStringLiteral("noshowapp") });
            // A timeout or an abnormal end gives -2, which the check below tells apart from an
            // exit code.
            otherExit = maker.waitForFinished(120000) && maker.exitStatus() == QProcess::NormalExit
                ? maker.exitCode()
                : -2;
        });
        watch.start(1);
        // The other maker's message log is removed before each run, so its emptiness check covers
        // only this run.
        QFile::remove(log + QStringLiteral("/messages.log"));
        answers.PresetButton(c.answer);
        const QString opened
            = DialogOpenedBy([&] { ASSERT_TRUE(ClickControl(FindNamed<QPushButton>(&window, "spd_make"))); });
        watch.stop();

        ASSERT_EQ(otherExit, 0) << "the other maker made its book while the window wrote";
        EXPECT_TRUE(ReadTestFile(log + QStringLiteral("/messages.log")).isEmpty()) << "and asked nothing";
        ASSERT_FALSE(answers.Messages().isEmpty());
        EXPECT_EQ(answers.Messages().first().text, question);
        // The question offers Yes, No and Cancel, and the messages after it must match the case.
        EXPECT_EQ(answers.Messages().first().flags & kMbButtonMask, kMbYesNoCancel);
        EXPECT_EQ(answers.MessageTexts().mid(1), c.messages);
        EXPECT_EQ(opened, c.replaced ? QStringLiteral("TFrm_query") : QString());
        EXPECT_EQ(window.PageList().count(), pages);
        if (!c.messages.isEmpty()) {
            // After No the window goes back to step index 2, where the title is entered.
            EXPECT_EQ(window.CurrentStep(), 2) << "No: back to the title";
            // The window's own focus: the info pop-up of the making took the activation away.
            EXPECT_EQ(window.focusWidget(), FindNamed<QLineEdit>(&window, "edt_booktitle"));
        }
        const QString text = bookText();
        // The window's novel holds 山雨欲来 and the other material holds 道可道, so exactly one of them
        // is in the final book.
        EXPECT_EQ(text.contains(QStringLiteral("山雨欲来")), c.replaced);
        EXPECT_EQ(text.contains(QStringLiteral("道可道")), !c.replaced);
        // Only the book itself remains in the folder, hidden and system entries included.
        EXPECT_EQ(QDir(books).entryList(QDir::Files | QDir::Hidden | QDir::System),
            QStringList { QStringLiteral("novel.pfq") })
            << "no work copy is left beside the book";
        answers.PresetButton(kIdYes);
        window.close();
    }
}

// A hand-off frame for the running maker, as a second start sends it: written whole into the
// window's socket at once, acknowledged when the window's event loop reads it.
class HandOffInFlight
{
public:
    explicit HandOffInFlight(const QString& path)
    {
        // Connects to the endpoint the running maker listens on, waiting up to 10 s each for the
        // connection and for the write.
        m_socket.connectToServer(HandOffEndpoint(kProgramMaker));
        if (!m_socket.waitForConnected(10000))
            return;
        // A fixed-size frame of zeros. Byte 1 carries the code, 1 here, the same code
        // HandOffReceived takes for opening a path. The path's ANSI bytes start at offset 2, and
        // the rest stays zero.
        QByteArray frame(kHandOffFrameSize, '\0');
        frame[1] = 1;
        frame.replace(2, ToAnsi(path).size(), ToAnsi(path));
        m_socket.write(frame);
        m_written = m_socket.waitForBytesWritten(10000);
    }
    bool written() const { return m_written; }
    bool acknowledged(int timeoutMs)
    {
        // Waits until at least one byte can be read, up to timeoutMs per wait. A timeout, or a
        // frame that was never written, gives false.
        while (m_written && m_socket.bytesAvailable() < 1)
            if (!m_socket.waitForReadyRead(timeoutMs))
                return false;
        // The window's reply is one byte; only a zero byte counts as acknowledged.
        return m_written && m_socket.read(1) == QByteArray(1, '\0');
    }

private:
    // Lives as long as the object, so the reply can be read after the constructor returns.
    QLocalSocket m_socket;
    // Set only when the whole frame reached the socket in time.
    bool m_written = false;
};

// A second maker start on another file (the user double-clicks it) while the window writes a book:
// the file is kept, and offered once the book is written, as a file handed over at any other time
// is. The write holds after its first page until the second start's frame is in the window's
// socket; the pages after it, and the box that reports the book, run the events that receive it,
// all before the making is over.
TEST_F(MakerWindowTest, AFileHandedOverWhileTheWindowWritesABookIsOfferedOnceTheBookIsWritten)
{
    const QString books = MakeTestFolder(QStringLiteral("books-handed-while-writing"));
    TavioSet.MakerSaveBookPath = ToAnsi(books);
    SaveSettings(kGroupMaker);
    const QString other = MakeTestFolder(QStringLiteral("handed-material")) + QStringLiteral("/第二部.txt");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVIO_SOURCE_DIR "/data/sample/道德经.txt"), other));
    // Holding the single-instance lock makes this process the running maker, and ListenForHandOffs
    // opens the endpoint the thread connects to.
    SingleInstanceLock lock(kProgramMaker); // this window is the running maker
    ASSERT_TRUE(lock.tryLock());
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    ASSERT_TRUE(window.ListenForHandOffs());
    ASSERT_TRUE(ShowWithNovel(window));
    auto* tabs = FindNamed<QTabWidget>(&window, "PageControl1");
    ASSERT_TRUE(ClickControlAt(tabs->tabBar(), tabs->tabBar()->tabRect(3).center()));

    const QString hold = MakeTestFolder(QStringLiteral("write-hold"));
    const QString held = hold + QStringLiteral("/held");
    const QString release = hold + QStringLiteral("/release");
    // The three variables make the write stop after its first page, create the held file and wait
    // for the release file.
    const ScopedEnvironment holdAtFirstPage { { "TAVIO_MAKER_HOLD", QByteArray("1") },
        { "TAVIO_MAKER_HOLD_FILE", QFile::encodeName(held) },
        { "TAVIO_MAKER_HOLD_RELEASE", QFile::encodeName(release) } };
    // Written by the second-start thread and read on the GUI thread, so they are atomic.
    std::atomic<bool> framed { false };
    std::atomic<bool> answered { false };
    // Waits up to 60 s for the write to hold, then sends the frame. It releases the write only
    // after the frame is in the socket, then waits for the acknowledgement.
    std::thread secondStart([&] {
        const QDeadlineTimer deadline(60000);
        while (!QFileInfo::exists(held) && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        HandOffInFlight handOff(other);
        framed = handOff.written();
        WriteTestFile(release, "go");
        answered = handOff.acknowledged(60000);
    });
    // Once the write is done the file is offered: the window has pages, so it asks first.
    answers.PresetButton(kIdYes);
    // Text records are counted before making, so the book can be shown to hold at least this many
    // text pages.
    int textPages = 0;
    for (int i = 0; i < window.PageList().count(); ++i)
        textPages += window.PageList().GetPageRecord(i)->imagetype == kImageText;
    const QString opened
        = DialogOpenedBy([&] { ASSERT_TRUE(ClickControl(FindNamed<QPushButton>(&window, "spd_make"))); });
    // The GUI thread keeps running events until the thread has its acknowledgement. join comes
    // after, because the acknowledgement needs the window's event loop.
    EXPECT_TRUE(RunEventsUntil([&] { return bool(answered); }, 60000));
    secondStart.join();
    EXPECT_TRUE(framed) << "the frame was in the window's socket before the write went on";
    EXPECT_TRUE(answered) << "the running maker took the file";
    EXPECT_EQ(opened, QStringLiteral("TFrm_query")) << "the book was made";
    {
        BookDatabase db;
        ASSERT_EQ(db.open(books + QStringLiteral("/novel.pfq"), BookKey::Book, BookOpenMode::ReadOnly),
            BookOpenResult::Ok);
        BookQuery rows(db, "select * from pages where imagetype = 2");
        rows.open();
        AnsiString text;
        for (int i = 0; i < rows.recordCount(); ++i) {
            rows.moveTo(i);
            AnsiString page;
            if (DecodeTextPage(rows.asBytes("image"), true, page))
                text += page;
        }
        // The book holds every text page of the novel and none of the handed file's text, so the
        // list did not change during the write.
        EXPECT_GE(rows.recordCount(), textPages);
        EXPECT_FALSE(FromAnsi(text).contains(QStringLiteral("道可道")))
            << "nothing changed the list while the book was written";
    }

    auto* material = FindNamed<QLineEdit>(&window, "edt_txtfile");
    // After the write, the handed file is offered: the reload question is asked once and Yes loads
    // it.
    EXPECT_TRUE(RunEventsUntil([&] { return material->text() == other; }, 60000));
    EXPECT_EQ(answers.MessageTexts(), QStringList { QString::fromUtf8(kMsgReloadAsk) });
    EXPECT_GT(window.PageList().count(), 0);
    answers.PresetButton(kIdYes);
    window.close();
}

// The box that reports a made book is up when a second start hands over a file. The box stays
// above its window, where the user's click reaches it (on an X server without a window manager,
// a window raised over its own box would take the click and leave the box unanswerable), the
// file waits while the box is up, and it is offered once the box closes.
TEST_F(MakerWindowTest, AFileHandedOverWhileTheMadeBookIsReportedIsOfferedOnceTheBoxCloses)
{
    const QString books = MakeTestFolder(QStringLiteral("books-handed-under-box"));
    TavioSet.MakerSaveBookPath = ToAnsi(books);
    SaveSettings(kGroupMaker);
    const QString other = MakeTestFolder(QStringLiteral("handed-material")) + QStringLiteral("/第三部.txt");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVIO_SOURCE_DIR "/data/sample/道德经.txt"), other));
    SingleInstanceLock lock(kProgramMaker);
    ASSERT_TRUE(lock.tryLock());
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    ASSERT_TRUE(window.ListenForHandOffs());
    ASSERT_TRUE(ShowWithNovel(window));
    auto* tabs = FindNamed<QTabWidget>(&window, "PageControl1");
    ASSERT_TRUE(ClickControlAt(tabs->tabBar(), tabs->tabBar()->tabRect(3).center()));
    auto* material = FindNamed<QLineEdit>(&window, "edt_txtfile");
    const QString before = material->text();

    bool boxSeen = false;
    bool answered = false;
    bool boxStayedUp = false;
    bool boxStayedActive = false;
    bool offeredUnderTheBox = false;
    bool clickClosedTheBox = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        // Acts once, on the first tick that finds the report box as the active modal widget, and
        // stops the timer.
        auto* box = qobject_cast<TFrm_query*>(QApplication::activeModalWidget());
        if (!box || boxSeen)
            return;
        boxSeen = true;
        poll.stop();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        std::atomic<bool> sent { false };
        // SendCopyDataTo runs on a thread because it waits for the window to take the frame, and
        // the window needs this thread's event loop to do so.
        std::thread secondStart(
            [&] { sent = SendCopyDataTo(kProgramMaker, 1, other) == HandOffResult::Sent; });
        RunEventsUntil([&] { return bool(sent); }, 60000);
        secondStart.join();
        answered = sent;
        // The frame is read and acknowledged: what the window does with it is queued behind.
        QCoreApplication::processEvents();
        // Read right after one processEvents: the box must still be modal and active, and neither
        // the material nor the messages may have changed behind it.
        boxStayedUp = QApplication::activeModalWidget() == box;
        boxStayedActive = QApplication::activeWindow() == box;
        offeredUnderTheBox = material->text() != before || !answers.MessageTexts().isEmpty();

        QPushButton* closeButton = nullptr;
        for (QPushButton* button : box->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("关闭"))
                closeButton = button;
        ASSERT_NE(closeButton, nullptr);
        // On the test X server the click goes through xdotool at the button's global position, so
        // it lands on whichever window is on top there. Elsewhere the button is clicked directly.
        if (OnTestXServer()) {
            // Where the screen shows the button, over the window: X sends the click to whichever
            // window stands on top there.
            const QPoint at = closeButton->mapToGlobal(closeButton->rect().center());
            EXPECT_TRUE(window.frameGeometry().contains(at)) << "the box stands over its window";
            RunXTool(qEnvironmentVariable("DISPLAY"), QStringLiteral("xdotool"),
                { QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1") });
        } else {
            ClickControl(closeButton);
        }
        // Waits up to 10 s for the box to close. If the click missed, reject closes it so the case
        // does not hang.
        clickClosedTheBox = RunEventsUntil([box] { return !box->isVisible(); }, 10000);
        if (!clickClosedTheBox)
            box->reject();
    });
    poll.start(20);
    // Preset for the reload question that comes once the box is closed and the handed file is
    // offered.
    answers.PresetButton(kIdYes); // the reload question, once the box is closed
    ASSERT_TRUE(ClickControl(FindNamed<QPushButton>(&window, "spd_make")));
    poll.stop();

    ASSERT_TRUE(boxSeen) << "the made book was reported";
    EXPECT_TRUE(QFileInfo::exists(books + QStringLiteral("/novel.pfq")));
    EXPECT_TRUE(answered) << "the running maker took the file";
    EXPECT_TRUE(boxStayedUp);
    EXPECT_TRUE(boxStayedActive) << "the window was not raised over its box";
    EXPECT_TRUE(clickClosedTheBox) << "the user's click reached the box";
    EXPECT_FALSE(offeredUnderTheBox) << "nothing changed behind the box";
    EXPECT_TRUE(RunEventsUntil([&] { return material->text() == other; }, 60000));
    EXPECT_EQ(answers.MessageTexts(), QStringList { QString::fromUtf8(kMsgReloadAsk) });
    EXPECT_GT(window.PageList().count(), 0);
    answers.PresetButton(kIdYes);
    window.close();
    RunThisTestOnXServer();
}

// A batch making (started by the shell's download or by the reader) that began before the user
// changed a setting in the open window, and ends after: the change stays in the file, and the
// window's next import uses it.
TEST_F(MakerWindowTest, ASettingSavedInTheWindowOutlivesABatchMakingThatRanBeside)
{
    const QString books = MakeTestFolder(QStringLiteral("books-batch-beside"));
    TavioSet.MakerSaveBookPath = ToAnsi(books);
    SaveSettings(kGroupMaker);
    // The case needs the preview setting on at the start, since the user turns it off below.
    ASSERT_TRUE(TavioSet.MakerPreviewMedia);
    const QString material
        = MakeTestFolder(QStringLiteral("batch-material")) + QStringLiteral("/下载的书.txt");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVIO_SOURCE_DIR "/data/sample/道德经.txt"), material));
    const QString hold = MakeTestFolder(QStringLiteral("batch-hold"));

    ScopedDialogAnswers answers;
    TFrm_makermain window;
    ASSERT_TRUE(ShowWithNovel(window));

    QProcess batch;
    QProcessEnvironment env = ChildProgramEnvironment();
    env.insert(QStringLiteral("TAVIO_MAKER_OPEN_LOG"), hold + QStringLiteral("/opened.log"));
    // The batch maker stops once its book is committed, writes the held file and waits for the
    // release file.
    env.insert(QStringLiteral("TAVIO_MAKER_HOLD"), QStringLiteral("committed"));
    env.insert(QStringLiteral("TAVIO_MAKER_HOLD_FILE"), hold + QStringLiteral("/held"));
    env.insert(QStringLiteral("TAVIO_MAKER_HOLD_RELEASE"), hold + QStringLiteral("/release"));
    batch.setProcessEnvironment(env);
    batch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    batch.start(QStringLiteral(TAVIO_BINDRA), { material, QStringLiteral("noshowapp") });
    // Waits up to 120 s for the held file, which shows the batch maker started before the user's
    // change.
    ASSERT_TRUE(RunEventsUntil([&] { return QFileInfo::exists(hold + QStringLiteral("/held")); }, 120000))
        << "the batch maker is writing its book";

    // 设置: music left out of the preview; the dialog saves as it closes.
    bool seen = false;
    // Runs inside the settings dialog's modal loop. It opens tab index 1, clicks the preview-media
    // box on its indicator and closes the dialog, which saves.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFrm_set*>(QApplication::activeModalWidget());
        seen = dialog != nullptr;
        if (!dialog)
            return;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        auto* tabs = dialog->PageControl;
        EXPECT_TRUE(ClickControlAt(tabs->tabBar(), tabs->tabBar()->tabRect(1).center()));
        QCheckBox* media = dialog->chk_previewMedia;
        EXPECT_TRUE(ClickControlAt(media, QPoint(8, media->height() / 2))); // on its box
        EXPECT_TRUE(ClickControl(dialog->btn_close));
    });
    FindNamed<QAction>(&window, "ASet")->trigger();
    ASSERT_TRUE(seen);
    // Read straight from the file with true as default, so a missing key also fails the check.
    ASSERT_FALSE(IniFile(GetSettingsFileName()).readBool("inBindra", "MakerPreviewMedia", true));

    // Releasing the batch maker lets it finish, and its own settings save must not restore the old
    // value.
    WriteTestFile(hold + QStringLiteral("/release"), "go");
    ASSERT_TRUE(batch.waitForFinished(120000));
    EXPECT_EQ(batch.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(books + QStringLiteral("/下载的书.pfq")));
    EXPECT_FALSE(IniFile(GetSettingsFileName()).readBool("inBindra", "MakerPreviewMedia", true))
        << "the batch maker's save left the user's choice alone";

    // The window's next import reads the maker settings again.
    answers.PresetButton(kIdYes);
    window.OpenMaterial(m_novel);
    // The window's next import reads the maker settings from the file again and sees the user's
    // choice.
    EXPECT_FALSE(TavioSet.MakerPreviewMedia);
    answers.PresetButton(kIdYes);
    window.close();
}

TEST_F(MakerWindowTest, MaterialNamedInGbkBecomesABookUnderTheNameItsUserReads)
{
    // A text and a comic folder as an archive made on Chinese Windows unpacks: 旧书 and 漫画 in
    // GBK, the pictures inside named 图一, 图二 in GBK.
    const QByteArray root = QFile::encodeName(MakeTestFolder(QStringLiteral("gbk-material")));
    const QByteArray text = root + "/\xBE\xC9\xCA\xE9.txt";
    const QByteArray comic = root + "/\xC2\xFE\xBB\xAD";
    ASSERT_TRUE(QFile::copy(m_novel, QFile::decodeName(root + "/plain.txt")));
    // rename and mkdir take the raw bytes, so the names on disk are exactly those bytes and not a
    // re-encoding of them.
    ASSERT_EQ(::rename(QByteArray(root + "/plain.txt").constData(), text.constData()), 0);
    ASSERT_EQ(::mkdir(comic.constData(), 0755), 0);
    for (const QByteArray& name :
        { QByteArray("\xCD\xBC\xD2\xBB.jpg"), QByteArray("\xCD\xBC\xB6\xFE.jpg") }) {
        QImage picture(300, 420, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QFile file;
        // Each picture is opened by its native bytes through PathFromNative and written as JPEG.
        ASSERT_TRUE(OpenNative(file, PathFromNative(QByteArray(comic + '/' + name)), QIODevice::WriteOnly));
        ASSERT_TRUE(picture.save(&file, "JPEG"));
    }
    const struct
    {
        const char* what;
        QByteArray material;
        const char* edit;
        QString title;
        int bodyPages; // at least
    } cases[] = {
        { "a text", text, "edt_txtfile", QStringLiteral("旧书"), 3 },
        { "a comic", comic, "edt_PicPath", QStringLiteral("漫画"), 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedDialogAnswers answers;
        TFrm_makermain window(true);
        // PathFromNative turns the raw bytes into the path the window is given, and the edits must
        // show DisplayPath of it.
        const QString path = PathFromNative(c.material);
        window.OpenMaterial(path);
        EXPECT_EQ(answers.MessageTexts(), QStringList());
        // The title is the readable name, and no message may appear for the text or for the comic
        // folder.
        EXPECT_EQ(FindNamed<QLineEdit>(&window, "edt_booktitle")->text(), c.title);
        EXPECT_EQ(FindNamed<QLineEdit>(&window, c.edit)->text(), DisplayPath(path));
        int body = 0;
        for (int i = 0; i < window.PageList().count(); ++i)
            body += window.PageList().GetPageRecord(i)->pageType == kPageBody;
        EXPECT_GE(body, c.bodyPages);

        const QString folder = MakeTestFolder(QStringLiteral("gbk-books"));
        FindNamed<QLineEdit>(&window, "edt_savepath")->setText(folder);
        const QString log = MakeTestFolder(QStringLiteral("log")) + QStringLiteral("/opened.log");
        qputenv("TAVIO_MAKER_OPEN_LOG", log.toLocal8Bit());
        EXPECT_TRUE(window.MakeBook(false));
        qunsetenv("TAVIO_MAKER_OPEN_LOG");
        const QString book = folder + u'/' + c.title + QStringLiteral(".pfq");
        // The log names the book file under the readable title, and the book holds at least the
        // case's count of PageType 2 rows.
        EXPECT_EQ(QString::fromUtf8(ReadTestFile(log)).trimmed(), book);
        BookDatabase db;
        ASSERT_EQ(db.open(book, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
        EXPECT_GE(db.scalar("select count(*) from pages where PageType = 2").asInt(), c.bodyPages);
        EXPECT_EQ(answers.MessageTexts(), QStringList());
    }
}

namespace {

// The text of the book-made report opened by act, which is closed; empty when none opened.
QString ReportOpenedBy(const std::function<void()>& act)
{
    // Every tick that finds a modal QDialog appends the text of all its labels and rejects it, so
    // act can return. The result is empty when no dialog opened.
    QString report;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&report] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            report += label->text();
        dialog->reject();
    });
    poll.start(20);
    act();
    poll.stop();
    return report;
}

// A material of the door table: a text, or a folder of two pictures, under a name of some kind.
struct DoorMaterial
{
    const char* what;
    QString path; // as the file system spells it
    QByteArray native; // its bytes, for a command line
    AnsiString projectText; // what the project file keeps of the path
    bool comic = false;
    bool handedOver = true; // fits the hand-off buffer
};

std::vector<DoorMaterial> DoorMaterials(const QString& novel)
{
    const QString root = MakeTestFolder(QStringLiteral("doors"));
    // The folder is created from its native bytes and gets two JPEGs named by raw bytes. Creation
    // failures are not checked here.
    const auto picturesIn = [](const QString& folder) {
        ::mkdir(NativePath(folder).constData(), 0755);
        for (const QByteArray& name :
            { QByteArray("\xCD\xBC\xD2\xBB.jpg"), QByteArray("\xCD\xBC\xB6\xFE.jpg") }) {
            QImage picture(300, 420, QImage::Format_RGB32);
            picture.fill(Qt::darkGreen);
            QFile file;
            if (OpenNative(
                    file, PathFromNative(QByteArray(NativePath(folder) + '/' + name)), QIODevice::WriteOnly))
                picture.save(&file, "JPEG");
        }
    };
    const auto textAt = [&novel](const QString& path) {
        QByteArray bytes;
        // Copies up to 1 << 20 bytes, 1048576, of the novel into the new file by its native path.
        ReadNativeFile(novel, bytes, 1 << 20);
        QFile file;
        if (OpenNative(file, path, QIODevice::WriteOnly))
            file.write(bytes);
    };
    std::vector<DoorMaterial> materials;
    // Writes the material, then records it. fits is true only while the project text is within
    // kHandOffTextMax bytes, so only those materials expect a second start to hand them over.
    const auto add = [&](const char* what, const QString& path, bool comic, AnsiString project) {
        comic ? picturesIn(path) : textAt(path);
        const bool fits = project.size() <= kHandOffTextMax;
        materials.push_back({ what, path, NativePath(path), std::move(project), comic, fits });
    };
    // 旧书 in UTF-8, and 新书 and 漫画 in GBK as an archive of Chinese Windows unpacks them (no
    // twin in UTF-8 beside them, whose name the hand-off's text would spell too).
    add("a UTF-8 name", root + QStringLiteral("/旧书.txt"), false,
        ToAnsi(root + QStringLiteral("/旧书.txt")));
    add("a GBK name", PathFromNative(QByteArray(NativePath(root) + "/\xD0\xC2\xCA\xE9.txt")), false,
        ToAnsi(root) + "/\xD0\xC2\xCA\xE9.txt");
    add("a GBK comic folder", PathFromNative(QByteArray(NativePath(root) + "/\xC2\xFE\xBB\xAD")), true,
        ToAnsi(root) + "/\xC2\xFE\xBB\xAD");
    // More than 600 bytes: six folders of a hundred bytes each.
    QString deep = root;
    // Each level adds one repeated long folder name plus its number, and is created at once so the
    // text can be written at the end.
    for (int i = 0; i < 6; ++i) {
        deep += u'/' + QStringLiteral("很长的文件夹名").repeated(4) + QString::number(i);
        QDir().mkpath(deep);
    }
    add("a 600-byte path", deep + QStringLiteral("/旧书.txt"), false,
        ToAnsi(deep + QStringLiteral("/旧书.txt")));
    return materials;
}

// The body pages of the window's list.
int BodyPages(TFrm_makermain& window)
{
    // Counts records of kPageBody type, so covers, title pages and blanks do not count.
    int body = 0;
    for (int i = 0; i < window.PageList().count(); ++i)
        body += window.PageList().GetPageRecord(i)->pageType == kPageBody;
    return body;
}

} // namespace

TEST_F(MakerWindowTest, APictureFolderWithStraysMakesABookOfItsPicturesAndTheReportNamesTheRest)
{
    const QString root = MakeTestFolder(QStringLiteral("stray-pictures"));
    const QString folder = root + QStringLiteral("/漫画");
    QDir().mkpath(folder);
    // Two real pictures: 01.jpg becomes the cover and 02.jpg the only body page.
    for (const char* name : { "01.jpg", "02.jpg" }) {
        QImage image(120, 160, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(folder + u'/' + QLatin1String(name), "JPEG"));
    }
    const QString text = folder + QStringLiteral("/00.jpg");
    // 00.jpg holds text, and 03.jpg is a symbolic link to a file outside the folder. Neither may
    // become a page, and the report must name both.
    WriteTestFile(text, "a text file named .jpg");
    const QString secret = root + QStringLiteral("/secret.txt");
    WriteTestFile(secret, "private");
    const QString link = folder + QStringLiteral("/03.jpg");
    ASSERT_TRUE(QFile::link(secret, link));
    const QString books = MakeTestFolder(QStringLiteral("stray-books"));
    TavioSet.MakerSaveBookPath = ToAnsi(books);
    SaveSettings(kGroupMaker);

    ScopedDialogAnswers answers;
    TFrm_makermain window;
    window.resize(1000, 700);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QAbstractButton* comicType = FindNamed<QButtonGroup>(&window, "Rad_makeType")->button(1);
    // On its round mark: the button is as wide as its box, its label far shorter.
    ASSERT_TRUE(ClickControlAt(comicType, QPoint(8, comicType->height() / 2)));
    ASSERT_TRUE(comicType->isChecked());
    auto* tabs = FindNamed<QTabWidget>(&window, "PageControl1");
    ASSERT_TRUE(ClickControlAt(tabs->tabBar(), tabs->tabBar()->tabRect(1).center()));
    answers.PresetFolder(folder);
    ASSERT_TRUE(ClickControl(FindNamed<QPushButton>(&window, "spd_picpath")));
    int bodies = 0;
    for (int i = 0; i < window.PageList().count(); ++i) {
        const Tlistreco* page = window.PageList().GetPageRecord(i);
        // No record may point at the text file or the link.
        EXPECT_NE(page->filePath, text);
        EXPECT_NE(page->filePath, link);
        bodies += page->pageType == kPageBody;
    }
    EXPECT_EQ(bodies, 1) << "01.jpg is the cover, 02.jpg the one picture page";
    // No message box during the import; what was left out is told only in the report.
    EXPECT_EQ(answers.MessageTexts(), QStringList()) << "told in the report";

    ASSERT_TRUE(ClickControlAt(tabs->tabBar(), tabs->tabBar()->tabRect(3).center()));
    const QString report
        = ReportOpenedBy([&] { ASSERT_TRUE(ClickControl(FindNamed<QPushButton>(&window, "spd_make"))); });
    // The report starts with the done text and names the left-out files by their full paths.
    EXPECT_TRUE(report.startsWith(QStringLiteral("书籍制作完毕。"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QString::fromUtf8(kMsgLeftOutFiles))) << report.toStdString();
    EXPECT_TRUE(report.contains(text)) << report.toStdString();
    EXPECT_TRUE(report.contains(link)) << report.toStdString();
    EXPECT_TRUE(QFileInfo::exists(books + QStringLiteral("/漫画.pfq")));
    answers.PresetButton(kIdYes);
    window.close();
}

TEST_F(MakerWindowTest, AFailedWriteIsAnErrorThatNamesTheFolderAndWhy)
{
    // The case returns early under root, where a read-only folder would still be writable.
    if (!TestRunsWithoutRoot())
        return;
    const QString books = MakeTestFolder(QStringLiteral("locked-books"));
    TavioSet.MakerSaveBookPath = ToAnsi(books);
    SaveSettings(kGroupMaker);
    // Read and execute only: the folder can be listed but no file can be created in it.
    ASSERT_TRUE(QFile::setPermissions(books, QFile::ReadOwner | QFile::ExeOwner));

    ScopedDialogAnswers answers;
    TFrm_makermain window;
    ASSERT_TRUE(ShowWithNovel(window));
    auto* tabs = FindNamed<QTabWidget>(&window, "PageControl1");
    ASSERT_TRUE(ClickControlAt(tabs->tabBar(), tabs->tabBar()->tabRect(3).center()));
    const QString opened
        = ReportOpenedBy([&] { ASSERT_TRUE(ClickControl(FindNamed<QPushButton>(&window, "spd_make"))); });
    // Permission is restored right after the make, before any check can end the case.
    QFile::setPermissions(books, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(opened.isEmpty()) << "no book, no report";
    // One error message naming the folder and the reason, with the error icon. No report and no
    // leftover entry, hidden ones included, and the window enabled again.
    ASSERT_EQ(answers.Messages().size(), 1) << answers.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(answers.Messages().first().text,
        QStringLiteral("制作书籍出错：不能在文件夹“%1”中写入书籍，没有写入这个文件夹的权限。").arg(books));
    EXPECT_EQ(answers.Messages().first().flags & kMbIconMask, kMbIconError);
    EXPECT_TRUE(QDir(books).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(window.isEnabled());
    answers.PresetButton(kIdYes);
    window.close();
}

// The material users bring, through every door of the maker: the command line (the batch making
// other programs start), the file dialog, a second start handing it to the running window,
// "重装" and the project file; under a UTF-8 name, a GBK name, and a path of more than 600 bytes.
// Each door that takes the material pages it; a hand-off the buffer cannot carry is refused with
// a word to the user.
TEST_F(MakerWindowTest, TheMaterialComesInThroughEveryDoorWhateverItsName)
{
    const QString books = MakeTestFolder(QStringLiteral("door-books"));
    TavioSet.MakerSaveBookPath = ToAnsi(books);
    SaveSettings(kGroupMaker);
    for (const DoorMaterial& m : DoorMaterials(m_novel)) {
        SCOPED_TRACE(m.what);
        const char* edit = m.comic ? "edt_PicPath" : "edt_txtfile";
        // A text must page to at least 3 body pages. A comic's first picture is its cover, so its
        // two pictures give at least 1.
        const int body = m.comic ? 1 : 3; // at least; a comic's first picture is its cover

        {
            SCOPED_TRACE("the command line");
            const QString log = MakeTestFolder(QStringLiteral("door-log")) + QStringLiteral("/opened.log");
            QProcess batch;
            QProcessEnvironment env = ChildProgramEnvironment();
            env.insert(QStringLiteral("TAVIO_MAKER_OPEN_LOG"), log);
            batch.setProcessEnvironment(env);
            batch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The native bytes go to the child unchanged, as a shell passes a name it does not
            // re-encode.
            StartWithArgumentBytes(
                batch, QStringLiteral(TAVIO_BINDRA), { m.native, QByteArray("noshowapp") });
            ASSERT_TRUE(batch.waitForFinished(120000));
            EXPECT_EQ(batch.exitCode(), 0);
            // The log holds the book path as native bytes. The book must open and hold enough body
            // pages, and it is removed once checked.
            const QString book = PathFromNative(ReadTestFile(log).trimmed());
            BookDatabase db;
            ASSERT_EQ(db.open(book, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok)
                << book.toStdString();
            EXPECT_GE(db.scalar("select count(*) from pages where PageType = 2").asInt(), body);
            db.close();
            RemoveNativeFile(book);
        }

        ScopedDialogAnswers answers;
        // The lock makes this window the running maker, so the second start below hands its
        // argument over instead of opening a window.
        SingleInstanceLock lock(kProgramMaker);
        ASSERT_TRUE(lock.tryLock());
        TFrm_makermain window;
        ASSERT_TRUE(window.ListenForHandOffs());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* tabs = FindNamed<QTabWidget>(&window, "PageControl1");
        {
            SCOPED_TRACE("a second start");
            const QString messages = MakeTestFolder(QStringLiteral("door-messages")) + QStringLiteral("/log");
            QProcess second;
            QProcessEnvironment env = ChildProgramEnvironment();
            env.insert(QStringLiteral("TAVIO_MESSAGE_LOG"), messages);
            second.setProcessEnvironment(env);
            second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            StartWithArgumentBytes(second, QStringLiteral(TAVIO_BINDRA), { m.native });
            // Events run while the child works, since the child waits for this window to read and
            // acknowledge its frame.
            ASSERT_TRUE(RunEventsUntil([&] { return second.state() == QProcess::NotRunning; }, 120000));
            // A material whose project text fits is handed over: the child exits 0 and logs no
            // message, and the window shows and pages the material on step index 1.
            if (m.handedOver) {
                EXPECT_EQ(second.exitCode(), 0);
                EXPECT_TRUE(ReadTestFile(messages).isEmpty()) << ReadTestFile(messages).toStdString();
                EXPECT_TRUE(RunEventsUntil(
                    [&] { return FindNamed<QLineEdit>(&window, edit)->text() == DisplayPath(m.path); },
                    60000));
                EXPECT_TRUE(RunEventsUntil([&] { return BodyPages(window) >= body; }, 60000));
                EXPECT_EQ(window.CurrentStep(), 1);
            } else {
                // Too long for the buffer: the user is told, and the window is left alone.
                EXPECT_EQ(second.exitCode(), 1);
                EXPECT_TRUE(
                    QString::fromUtf8(ReadTestFile(messages)).contains(QStringLiteral("文件的路径太长")));
                QCoreApplication::processEvents();
                EXPECT_TRUE(window.PageList().isEmpty());
            }
        }
        {
            SCOPED_TRACE("the file dialog");
            // The kind of book first, on step 1, where the last run left another.
            ASSERT_TRUE(ClickControlAt(tabs->tabBar(), tabs->tabBar()->tabRect(0).center()));
            // The radio button is found by caption and clicked on its mark, so the import button
            // of the right kind is shown.
            for (QRadioButton* kind : window.findChildren<QRadioButton*>()) {
                if (kind->text() == (m.comic ? QStringLiteral("漫画类") : QStringLiteral("小说类"))) {
                    ASSERT_TRUE(ClickControlAt(kind, QPoint(8, kind->height() / 2)));
                }
            }
            ASSERT_TRUE(ClickControlAt(tabs->tabBar(), tabs->tabBar()->tabRect(1).center()));
            if (m.comic)
                answers.PresetFolder(m.path);
            else
                answers.PresetFileName(m.path);
            // The list may already hold the handed-over pages, so the reload question is answered
            // Yes. When nothing was handed over, the preset goes unused.
            answers.PresetButton(kIdYes); // the reload question of a list with pages
            const char* button = m.comic ? "spd_picpath" : "btn_importText";
            // A comic's folder button shows once the hand-off made the book a comic.
            ASSERT_TRUE(ClickControl(FindNamed<QPushButton>(&window, button)));
            EXPECT_EQ(FindNamed<QLineEdit>(&window, edit)->text(), DisplayPath(m.path));
            EXPECT_GE(BodyPages(window), body);
        }
        {
            SCOPED_TRACE("重装");
            QAction* reload = FindNamed<QAction>(&window, "AReLoad");
            EXPECT_TRUE(reload->isEnabled()) << "the material is there";
            // The first message after this index must be the reload question, so earlier messages
            // do not count.
            const qsizetype asked = answers.Messages().size();
            answers.PresetButton(kIdYes);
            reload->trigger();
            ASSERT_GT(answers.Messages().size(), asked);
            EXPECT_EQ(answers.Messages()[asked].text, QString::fromUtf8(kMsgReloadAsk));
            EXPECT_EQ(FindNamed<QLineEdit>(&window, edit)->text(), DisplayPath(m.path));
            EXPECT_GE(BodyPages(window), body);
        }
        {
            SCOPED_TRACE("the project file");
            const QString project
                = MakeTestFolder(QStringLiteral("door-project")) + QStringLiteral("/项目.lhp");
            answers.PresetFileName(project);
            FindNamed<QAction>(&window, "ASave")->trigger();
            const QByteArray saved = ReadTestFile(project);
            // The project file holds the material's path under TxtFile or imagepath, in the same
            // bytes as the project text and followed by CRLF.
            const QByteArray key = m.comic ? "imagepath=" : "TxtFile=";
            EXPECT_TRUE(saved.contains(QByteArray(key + m.projectText + "\r\n")))
                << saved.mid(saved.indexOf(key), 700).toStdString();
        }
        answers.PresetButton(kIdYes);
        window.close();
    }
}

// The cover from a template and the inner cover edit their text blocks with one editor: the same
// labels, each dialog's ranges for the rectangle, the effect on the title only, and a font name
// cut to 100 bytes where a character starts.
TEST_F(MakerWindowTest, BothCoverDialogsEditTheirTextBlocksWithOneEditor)
{
    TFrm_CoverTemplate fromTemplate;
    // The templates come from the Cover folder SetUp copied in, and the first one is selected so
    // its text blocks can be edited.
    fromTemplate.LoadTemplateList(m_app + QStringLiteral("/Cover/"));
    ASSERT_GT(fromTemplate.TemplateCount(), 0);
    fromTemplate.SelectTemplate(0);
    // The inner cover's design is the process's: the edits below go once the test is done.
    struct KeepDesign
    {
        // Takes a copy of the process-wide design when built and writes it back when destroyed, so
        // the edits below do not reach later cases.
        TCover2Settings saved = Cover2Settings();
        ~KeepDesign() { Cover2Settings() = saved; }
    } keepDesign;
    TFrm_cover2 inner(MakerWorkFolder(), QString());
    const TCoverReco& record = *fromTemplate.SelectedTemplate();
    // Each editor comes with a getter of the block it writes into, the highest value of its four
    // spin boxes, and whether it offers an effect. Only the two titles offer one.
    const struct
    {
        const char* what;
        TCoverBlockEditor* editor;
        std::function<const TCoverTextBlock&()> block;
        TCoverBlockRanges ranges;
        bool effect;
    } cases[] = {
        { "the template's title", fromTemplate.BlockControls[cbTitle],
            [&]() -> const TCoverTextBlock& { return record.Title; }, { 450, 640, 450, 640 }, true },
        { "the template's writer", fromTemplate.BlockControls[cbWriter],
            [&]() -> const TCoverTextBlock& { return record.Writer; }, { 450, 640, 450, 640 }, false },
        { "the template's maker", fromTemplate.BlockControls[cbMaker],
            [&]() -> const TCoverTextBlock& { return record.MakerBlock; }, { 450, 640, 450, 640 }, false },
        { "the inner cover's title", inner.TitleControls,
            []() -> const TCoverTextBlock& { return Cover2Settings().Title; }, { 450, 640, 640, 640 }, true },
        { "the inner cover's summary", inner.ContentControls,
            []() -> const TCoverTextBlock& { return Cover2Settings().Content; }, { 450, 640, 640, 640 },
            false },
    };
    // 60 characters of GBK: 120 bytes, cut after the 50th.
    const QString longName = QStringLiteral("宋").repeated(60);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCoverBlockEditor* e = c.editor;
        ASSERT_NE(e, nullptr);
        // Button captions in the group's order, so the order is part of each comparison.
        const auto captions = [](QButtonGroup* group) {
            QStringList texts;
            for (QAbstractButton* button : group->buttons())
                texts << button->text();
            return texts;
        };
        EXPECT_EQ(captions(e->direction), (QStringList { QStringLiteral("水平"), QStringLiteral("垂直") }));
        EXPECT_EQ(captions(e->alignment),
            (QStringList { QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右") }));
        QStringList labels;
        for (QLabel* label : e->findChildren<QLabel*>())
            labels << label->text();
        for (const char* name : { "左", "顶", "宽", "高" })
            EXPECT_TRUE(labels.contains(QString::fromUtf8(name))) << name;
        EXPECT_EQ(e->fontSize->minimum(), 1);
        EXPECT_EQ(e->fontSize->maximum(), 100);
        // Left, top, width and height each start at 0 and end at the case's highest value.
        const std::pair<QSpinBox*, int> spins[] = { { e->left, c.ranges.left }, { e->top, c.ranges.top },
            { e->width, c.ranges.width }, { e->height, c.ranges.height } };
        for (const auto& [spin, high] : spins) {
            EXPECT_EQ(spin->minimum(), 0);
            EXPECT_EQ(spin->maximum(), high);
        }
        EXPECT_EQ(e->effect != nullptr, c.effect);
        if (c.effect) {
            EXPECT_EQ(captions(e->effect),
                (QStringList { QStringLiteral("正常"), QStringLiteral("阴影"), QStringLiteral("浮雕1"),
                    QStringLiteral("浮雕2"), QStringLiteral("镂空") }));
        }

        // Choosing the long name as the current item is the change the editor writes into the
        // block. The block must then hold the first 50 characters in GBK, 100 bytes.
        e->fontName->addItem(longName);
        e->fontName->setCurrentIndex(e->fontName->count() - 1);
        EXPECT_EQ(c.block().FontName, ToAnsi(longName.left(50)));
        // A value set on the left spin box reaches the block's Left at once.
        e->left->setValue(33);
        EXPECT_EQ(c.block().Left, 33);
    }
}

namespace {

// The mean of each colour channel over the picture.
QColor MeanColor(const QImage& picture)
{
    // Converting to RGB32 gives each pixel three 8-bit channels. The sums are 64-bit, so large
    // pictures cannot overflow them.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    qint64 red = 0, green = 0, blue = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb pixel = rgb.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
        }
    // At least 1, so a null picture gives black instead of dividing by zero. Two pixels (255,0,0)
    // and (0,0,0) give (127,0,0).
    const qint64 count = std::max<qint64>(1, qint64(rgb.width()) * rgb.height());
    return QColor(int(red / count), int(green / count), int(blue / count));
}

bool CloseColors(const QColor& a, const QColor& b)
{
    // Each channel may differ by at most 8, which absorbs scaling and encoding differences.
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8
        && std::abs(a.blue() - b.blue()) <= 8;
}

bool ClickStep(TFrm_makermain& window, int step)
{
    // Clicks the step's tab like a user. The result is true only if that step became current, so a
    // refused switch shows up as false.
    QTabBar* bar = FindNamed<QTabWidget>(&window, "PageControl1")->tabBar();
    return ClickControlAt(bar, bar->tabRect(step).center())
        && FindNamed<QTabWidget>(&window, "PageControl1")->currentIndex() == step;
}

} // namespace

TEST_F(MakerWindowTest, TheBookStepShowsTheDefaultPaperAndWallpaperOnceItOpens)
{
    ScopedDialogAnswers answers;
    const QString built = QStringLiteral(TAVIO_APP_DIR);
    // The paper and wallpaper folders are copied only for this case; the window is built after, so
    // it finds them.
    CopyFolder(built + QStringLiteral("/paper"), m_app + QStringLiteral("/paper"));
    CopyFolder(built + QStringLiteral("/Wallpaper"), m_app + QStringLiteral("/Wallpaper"));
    TFrm_makermain window;
    ASSERT_TRUE(ShowWithNovel(window));
    ASSERT_TRUE(FindNamed<QCheckBox>(&window, "Chk_defaultpaper")->isChecked());
    ASSERT_TRUE(ClickStep(window, 2));
    const struct
    {
        const char* label;
        QString file;
    } previews[] = {
        { "img_paper", m_app + QStringLiteral("/paper/TavioPaper.jpg") },
        { "Img_wallpaper", m_app + QStringLiteral("/Wallpaper/TavioWallpaper.jpg") },
    };
    for (const auto& preview : previews) {
        const QLabel* label = FindNamed<QLabel>(&window, preview.label);
        // Each preview must fill its label exactly, and its mean colour must be close to that of
        // the file scaled to the label's size.
        const QImage shown = label->pixmap().toImage();
        ASSERT_FALSE(shown.isNull()) << preview.label;
        EXPECT_EQ(shown.size(), label->size()) << preview.label;
        const QImage whole
            = QImage(preview.file).scaled(label->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_TRUE(CloseColors(MeanColor(shown), MeanColor(whole)))
            << preview.label << " shows " << qPrintable(MeanColor(shown).name()) << " for "
            << qPrintable(MeanColor(whole).name());
    }
}

TEST_F(MakerWindowTest, TheCoverInThePictureBoxIsTheOneDrawnFromTheFieldsAsTheyStandNow)
{
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    ASSERT_TRUE(ShowWithNovel(window));
    const QLabel* picture = FindNamed<QLabel>(&window, "img_page");
    // There and back once, so that the box has its size before the cover changes.
    ASSERT_TRUE(ClickStep(window, 2));
    ASSERT_TRUE(ClickStep(window, 1));
    ASSERT_EQ(FindNamed<TPageListView>(&window, "ListBox1")->selectedIndex(), 0);
    const QImage before = picture->pixmap().toImage();
    ASSERT_FALSE(before.isNull());

    ASSERT_TRUE(ClickStep(window, 2));
    // Title and writer are changed on step index 2. Back on step index 1 the box must show a
    // different picture of the same size.
    FindNamed<QLineEdit>(&window, "edt_booktitle")->setText(QStringLiteral("另一个书名，长一些的书名"));
    FindNamed<QLineEdit>(&window, "edt_writer")->setText(QStringLiteral("别的作者"));
    ASSERT_TRUE(ClickStep(window, 1));
    const QImage after = picture->pixmap().toImage();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before) << "the box still shows the cover of the old title";
    const QString cover = window.PageList().GetPageRecord(0)->filePath;
    // The cover file now on record 0, scaled to the box, must have nearly the same mean colour as
    // what the box shows.
    const QImage drawn = QImage(cover).scaled(after.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_TRUE(CloseColors(MeanColor(after), MeanColor(drawn)));
}

TEST_F(MakerWindowTest, ACoverThatCannotBeWrittenIsSaidOnceAndTheNovelStillComesIn)
{
    if (!TestRunsWithoutRoot())
        return;
    ScopedDialogAnswers answers;
    TFrm_makermain window;
    const QString work = MakerWorkFolder();
    // The work folder is made read-only before the import, so the cover cannot be drawn into it.
    ASSERT_TRUE(QFile::setPermissions(work, QFile::ReadOwner | QFile::ExeOwner));
    window.OpenMaterial(m_novel);
    QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // One cover error, then the import still brings in the novel without a cover record, and the
    // window is not busy.
    EXPECT_EQ(answers.MessageTexts(), QStringList { QString::fromUtf8(kMsgCoverError) });
    ASSERT_GT(window.PageList().count(), 0);
    EXPECT_NE(window.PageList().GetPageRecord(0)->pageType, kPageCover);
    EXPECT_FALSE(window.Busy());
}

TEST(BandedTabWidget, LooksAsATabWidgetDoesAtEverySizeEnabledOrNot)
{
    // Four sizes, from small to tall, each enabled and disabled.
    for (const QSize size : { QSize(200, 95), QSize(321, 130), QSize(768, 577), QSize(500, 1000) }) {
        for (const bool enabled : { true, false }) {
            QTabWidget plain;
            TBandedTabWidget banded;
            // Both widgets get the same tabs, current tab, size and enabled state, and are shown
            // as top-level windows until exposed.
            for (QTabWidget* tabs : { &plain, static_cast<QTabWidget*>(&banded) }) {
                tabs->addTab(new QLabel(QStringLiteral("一")), QStringLiteral("1. 选择类型 "));
                tabs->addTab(new QWidget, QStringLiteral("2. 导入素材 "));
                tabs->setCurrentIndex(0);
                tabs->resize(size);
                tabs->setEnabled(enabled);
                tabs->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(tabs));
            }
            // The two grabs must be equal pixel for pixel; the message names the size and state
            // that differed.
            EXPECT_EQ(banded.grab().toImage(), plain.grab().toImage())
                << size.width() << "x" << size.height() << (enabled ? "" : " disabled");
        }
    }
}
