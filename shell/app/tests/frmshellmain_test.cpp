/*
 * Drives the shell's main window through its real widgets. Each test builds a fresh application
 * folder with a copied built skin, default settings and an empty shelf folder, then creates and
 * shows the window, optionally reporting itself online. Tests click buttons, trigger actions and
 * hand-offs, and then read the controls, the settings file or a fixture HTTP server. Controls are
 * found by objectName, so these names must match the ones the window and dialogs set. Dialog
 * answers are preset through answers, which also records what was shown.
 */
#include "ansistring.h"
#include "frmshellmain.h"

#include "chapterviewer.h"
#include "downloadpage.h"
#include "frmshellset.h"
#include "handoff.h"
#include "hostilesettings.h"
#include "httpfixture.h"
#include "inifile.h"
#include "messagebox.h"
#include "programstart.h"
#include "programtable.h"
#include "qvcontrols.h"
#include "qvhotbutton.h"
#include "readerfixtures.h"
#include "settings.h"
#include "shelfview.h"
#include "testsupport.h"
#include "updatesigning.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList Captions(const QMenu* menu)
{
    // Separators come out as "-", so one list comparison checks both the items and where the menu
    // is divided.
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

QStringList ButtonCaptions(const QWidget* toolbar)
{
    // The expected lists in the tests follow the order in which findChildren yields the buttons.
    QStringList texts;
    for (const TQvHotButton* button : toolbar->findChildren<TQvHotButton*>())
        texts << button->Caption();
    return texts;
}

void Click(QWidget* widget)
{
    // A hidden widget would take no click, so the assertion names the widget rather than letting a
    // later expectation fail without a cause. The ASSERT returns only from this helper, not from
    // the test.
    ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Radio buttons and check boxes take clicks on their box and text only.
void ClickBox(QWidget* widget)
{
    ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
    // x = 8 lands on the indicator at the left edge. The centre of a wide button can fall past its
    // text, where no click registers.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
}

// The copy of a built skin (the default one unless named), so that the skins menu has a real skin
// to offer.
void CopyBuiltSkin(const QString& appFolder, const QString& skin = QStringLiteral("Tavio"))
{
    // Only the skin folder's files are copied, not its sub-folders. A file that fails to copy
    // stops the helper with its name.
    const QString from = QStringLiteral(TAVIO_APP_DIR "/skin/") + skin;
    const QString to = appFolder + QStringLiteral("/skin/") + skin;
    ASSERT_TRUE(QDir().mkpath(to));
    for (const QString& name : QDir(from).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(from + u'/' + name, to + u'/' + name)) << name.toStdString();
}

class ShellMainWindow : public ::testing::Test
{
protected:
    // Set once, before any test's window can start the web engine, as main does when running as
    // root.
    static void SetUpTestSuite() { qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); }

    // The shelf path gets a trailing slash, the form the dialog test later reads back. The update
    // check is off, so no test contacts the network unless it sets a host itself.
    void SetUp() override
    {
        app = SetUpAppFolder();
        CopyBuiltSkin(app);
        SetDefaultSettings();
        shelf = MakeTestFolder(QStringLiteral("shelf"));
        TavioSet.MyBookFolder = ToAnsi(shelf + u'/');
        TavioSet.skinname = "Tavio";
        TavioSet.autoCheckUpdate = false;
    }

    void Create(bool connected = false)
    {
        // IsConnected is replaced before FormCreate, so the start-page choice made while creating
        // the window already sees the test's value.
        window = std::make_unique<TFrm_Shellmain>();
        window->IsConnected = [connected] { return connected; };
        window->FormCreate();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // A control, menu or action of the window by its objectName; with no name, the one of its class.
    template <class T> T* Find(const char* name = nullptr) const { return FindNamed<T>(window.get(), name); }

    TQvHotButton* Button(const char* name, QWidget* under = nullptr)
    {
        // With under given, the search covers only under's descendants.
        return (under ? under : window.get())->findChild<TQvHotButton*>(QString::fromLatin1(name));
    }

    QString app;
    QString shelf;
    ScopedDialogAnswers answers;
    // Declared last, so it is destroyed first, while answers still holds whatever the window's
    // close may ask.
    std::unique_ptr<TFrm_Shellmain> window;
};

} // namespace

TEST_F(ShellMainWindow, ColumnButtons_switchPagesWithTheirToolbars)
{
    Create();
    // The shelf page is the start page when the window is offline.
    EXPECT_EQ(window->CurrentPage(), TFrm_Shellmain::PageFolder);
    EXPECT_EQ(Find<QStackedWidget>("pnl_toolbar")->currentWidget(), Find<QWidget>("pnl_toolbarFolder"));
    // The web view is created only when its page is first shown; this test checks it again after
    // the forum click.
    EXPECT_EQ(window->WebView(), nullptr); // nothing of the web page exists before it is shown
    EXPECT_EQ(ButtonCaptions(Find<QWidget>("pnl_toolbarFolder")),
        (QStringList { U("打开书"), U("工具"), U("▾"), U("Tavio"), U("自己做书") }));
    EXPECT_EQ(ButtonCaptions(Find<QWidget>("pnl_toolbarSearch")),
        (QStringList { U("搜书"), U("下载"), U("停止下载"), U("看书"), U("打开文本"), U("另存..."), U("工具"),
            U("▾"), U("Tavio") }));
    EXPECT_EQ(ButtonCaptions(Find<QWidget>("pnl_toolbarweb")),
        (QStringList { U("后退"), U("刷新"), U("停止"), U("Tavio"), U("前进"), U("工具"), U("▾") }));
    EXPECT_EQ(ButtonCaptions(Find<QWidget>("Pnl_Column")),
        (QStringList { U("Tavio论坛"), U("我的书柜"), U("搜书下载") }));

    // Each column button swaps the page and the tool bar together. The shelf's actions are
    // disabled while another page is up.
    Click(Button("spd_colsearch"));
    EXPECT_EQ(window->CurrentPage(), TFrm_Shellmain::PageSearch);
    EXPECT_EQ(Find<QStackedWidget>("pnl_toolbar")->currentWidget(), Find<QWidget>("pnl_toolbarSearch"));
    EXPECT_TRUE(Find<TDownloadPage>()->isVisible());
    EXPECT_FALSE(FindNamed<QAction>(Find<TShelfView>(), "AOpenBook")
                     ->isEnabled()); // the shelf's keys rest off its page
    EXPECT_TRUE(Find<TQvComboBox>("cmb_SearchBook")->isVisible());

    Click(Button("spd_colfolder"));
    EXPECT_EQ(window->CurrentPage(), TFrm_Shellmain::PageFolder);
    EXPECT_TRUE(Find<TShelfView>()->isVisible());

    // Without a web host the forum button shows the local start page and contacts nothing.
    Click(Button("spd_colbbs"));
    EXPECT_EQ(window->CurrentPage(), TFrm_Shellmain::PageWeb);
    EXPECT_EQ(Find<QStackedWidget>("pnl_toolbar")->currentWidget(), Find<QWidget>("pnl_toolbarweb"));
    ASSERT_NE(window->WebView(), nullptr);
    EXPECT_EQ(window->NcSBar()->Caption(), U("没有设定Tavio网站的地址。"));
}

// A skin without a column picture fills the column with one gradient: a button the mouse crossed
// repaints its part of the column with that gradient's own colours, not with a gradient of its own.
TEST_F(ShellMainWindow, ColumnGradientOfASkinWithoutPicture_staysOneAfterTheMouseCrossesAButton)
{
    CopyBuiltSkin(app, QStringLiteral("Jade"));
    TavioSet.skinname = "Jade";
    Create();
    // The Jade skin is the one with no column picture, so the column paints its gradient.
    auto* column = Find<QWidget>("Pnl_Column");
    TQvHotButton* button = Button("spd_colfolder", column);
    ASSERT_NE(button, nullptr);
    // The column's paints, and the rectangle of the last one.
    struct PaintCount : QObject
    {
        int paints = 0;
        QRect last;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                ++paints;
                last = static_cast<QPaintEvent*>(event)->rect();
            }
            // Returning false lets the column still receive and handle its paint.
            return false;
        }
    } counter;
    column->installEventFilter(&counter);
    // The button's rectangle in the column's coordinates, to compare with the column's paint
    // rectangles.
    const QRect buttonArea(button->mapTo(column, QPoint(0, 0)), button->size());
    const auto shownColumn = [&] {
        const QPoint at = column->mapTo(window.get(), QPoint(0, 0));
        // Reads what the window currently shows on screen, so partial repaints stay in the
        // picture; rendering the widget anew would paint it whole.
        return window->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), column->width(), column->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };

    // The window's first paints are over before the mouse comes (on a busy machine they can come
    // late and cover the button's own).
    column->update();
    // Waits for a paint of the whole column, so the window's first paints cannot arrive after the
    // mouse moves.
    ASSERT_TRUE(RunEventsUntil([&] { return counter.last == column->rect(); }));
    // In and out again, as a mouse passes; each time the button's part of the column is painted
    // alone.
    const QPoint away(column->width() / 2, column->height() - 5);
    QTest::mouseMove(column, away);
    for (const QPoint to : { buttonArea.center(), away }) {
        // Cleared each time, so a stale rectangle from an earlier step cannot satisfy the wait.
        counter.last = QRect();
        QTest::mouseMove(column, to);
        ASSERT_TRUE(RunEventsUntil([&] {
            return !counter.last.isNull() && buttonArea.contains(counter.last);
        })) << "only the button's part was repainted";
    }
    // The column as left by two partial repaints.
    const QImage crossed = shownColumn();

    const int before = counter.paints;
    column->update();
    // Paints counted since before the update, so an earlier whole paint cannot end the wait.
    ASSERT_TRUE(RunEventsUntil([&] { return counter.paints > before && counter.last == column->rect(); }));
    const QImage whole = shownColumn();
    ASSERT_EQ(crossed.size(), column->size());
    // Any pixel that differs shows a seam where a partial repaint drew its own gradient.
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            differing += crossed.pixel(x, y) != whole.pixel(x, y);
    EXPECT_EQ(differing, 0) << "pixels of the column that differ from one painted whole";
    column->removeEventFilter(&counter);
}

TEST_F(ShellMainWindow, ForumWithoutAHost_saysSoFromTheFirstClickOn)
{
    Create();
    Click(Button("spd_colbbs"));
    ASSERT_NE(window->WebView(), nullptr);
    // The local start page loads after the click: its address does not replace what was said.
    bool loaded = false;
    QObject::connect(window->WebView(), &QWebEngineView::loadFinished, window.get(), [&] { loaded = true; });
    ASSERT_TRUE(RunEventsUntil([&] { return loaded; }));
    // A short pause lets a status update that follows loadFinished arrive before the caption is
    // checked.
    QTest::qWait(50);
    EXPECT_EQ(window->NcSBar()->Caption(), U("没有设定Tavio网站的地址。"));

    Click(Button("spd_colfolder"));
    // Leaving the page and coming back gives the same message, not the address of the page already
    // loaded.
    Click(Button("spd_colbbs"));
    EXPECT_EQ(window->NcSBar()->Caption(), U("没有设定Tavio网站的地址。"));
}

TEST_F(ShellMainWindow, StartPage_webOnlyWhenWantedAndOnline)
{
    // In the settings file, which the window reads as it starts.
    TavioSet.StartGOBBs = true;
    // Saved, because the window takes the start-page choice from the file and not from memory.
    SaveSettings(kGroupShell);
    Create(false);
    EXPECT_EQ(window->CurrentPage(), TFrm_Shellmain::PageFolder);
    window.reset();
    // Set and saved again before the second window, so its start reads the same choice whatever
    // the first window left in the file.
    TavioSet.StartGOBBs = true;
    SaveSettings(kGroupShell);
    Create(true);
    // Online and wanted: the web page is first and its view already exists.
    EXPECT_EQ(window->CurrentPage(), TFrm_Shellmain::PageWeb);
    EXPECT_NE(window->WebView(), nullptr);
}

TEST_F(ShellMainWindow, Menus_aboutToolsAndTrayInOrder)
{
    Create();
    EXPECT_EQ(Captions(Find<QMenu>("Pop_about")),
        (QStringList { U("Tavio主页"), U("Tavio论坛"), U("Tavio教程"), U("发送邮件..."), U("-"),
            U("软件升级"), U("关于"), U("-"), U("退出") }));
    EXPECT_EQ(Captions(Find<QMenu>("Pop_tools")), (QStringList { U("皮肤"), U("设置") }));
    EXPECT_EQ(Captions(Find<QMenu>("Pop_tray")),
        (QStringList {
            U("显示主窗口"), U("打开书"), U("-"), U("Tavio主页"), U("Tavio论坛"), U("-"), U("退出") }));
    // The dropdown arrows of the shelf tool bar carry the menus checked above.
    EXPECT_EQ(Button("spd_about", Find<QWidget>("pnl_toolbarFolder"))->DropdownPopupMenu(),
        Find<QMenu>("Pop_about"));
    EXPECT_EQ(Button("spd_toolsmenu", Find<QWidget>("pnl_toolbarFolder"))->DropdownPopupMenu(),
        Find<QMenu>("Pop_tools"));
    // The tools button itself exports the selected book.
    int exports = 0;
    QObject::connect(
        FindNamed<QAction>(Find<TShelfView>(), "AExportExeBook"), &QAction::triggered, [&] { ++exports; });
    // Enabled by hand, so the click counts whatever the shelf's selection is.
    FindNamed<QAction>(Find<TShelfView>(), "AExportExeBook")->setEnabled(true);
    Click(Button("spd_tools", Find<QWidget>("pnl_toolbarFolder")));
    EXPECT_EQ(exports, 1);
}

TEST_F(ShellMainWindow, SkinsMenu_listsSkinsThenPlain_andPlainAsksBeforeRestart)
{
    // An empty folder counts as a skin. The menu sorts it before the copied one and keeps the
    // plain item last.
    QDir(app).mkpath(QStringLiteral("skin/Another"));
    Create();
    EXPECT_EQ(
        Captions(Find<QMenu>("Pop_skin")), (QStringList { U("Another"), U("Tavio"), U("Windows默认") }));
    ASSERT_TRUE(window->IsSkinned());
    // Item 1 is the copied skin set in SetUp.
    EXPECT_TRUE(Find<QMenu>("Pop_skin")->actions().at(1)->isChecked());

    QSignalSpy finished(window.get(), &QDialog::finished);
    // The answer No keeps the skin, the checked item and the running program.
    answers.PresetButton(kIdNo);
    Find<QMenu>("Pop_skin")->actions().at(2)->trigger();
    EXPECT_EQ(answers.MessageTexts(),
        QStringList { U("皮肤已经更换。但需要关闭程序，重启后才能生效。要现在关闭吗？") });
    EXPECT_TRUE(window->IsSkinned());
    EXPECT_TRUE(Find<QMenu>("Pop_skin")->actions().at(1)->isChecked());
    EXPECT_FALSE(window->QuitFlag());
    EXPECT_EQ(finished.size(), 0);

    // The answer Yes ends the program, and the common group in the file then holds no skin name.
    answers.PresetButton(kIdYes);
    Find<QMenu>("Pop_skin")->actions().at(2)->trigger();
    EXPECT_EQ(finished.size(), 1);
    ASSERT_TRUE(LoadSettings(kGroupCommon));
    EXPECT_TRUE(TavioSet.skinname.isEmpty());
}

TEST_F(ShellMainWindow, Close_withoutQuitFlagKeepsRunning_quitSavesRecentAndState)
{
    Create();
    QSignalSpy finished(window.get(), &QDialog::finished);
    // Without the quit flag, closing only hides the window.
    window->close();
    EXPECT_EQ(finished.size(), 0);
    // Offscreen there is no notification area: the window stays reachable, minimised.
    EXPECT_FALSE(window->HasTray());
    EXPECT_TRUE(window->isMinimized() || window->isHidden());
    Find<QAction>("ASysShow")->trigger();
    EXPECT_TRUE(window->isVisible());

    const QString book = MakeBook(shelf, QStringLiteral("读过.pfq"));
    // Code 1 reports a book opened by a reader, which becomes the first recent file.
    window->WMCopyData(1, ToAnsi(book));
    EXPECT_EQ(FromAnsi(TavioSet.Recentfile[0]), book);
    // Code 2 sets the quit flag and closes, which ends the loop.
    window->WMCopyData(2, AnsiString());
    EXPECT_EQ(finished.size(), 1);
    // Defaults first, so the values checked next can only have come from the file.
    SetDefaultSettings();
    ASSERT_TRUE(LoadSettings(kGroupAll));
    EXPECT_EQ(FromAnsi(TavioSet.Recentfile[0]), book);
    EXPECT_GT(TavioSet.shellFormWidth, 0);
    EXPECT_GT(TavioSet.width_ColumnTitle, 0);
}

TEST_F(ShellMainWindow, Quit_whileTheWindowIsHidden_endsTheProgram)
{
    Create();
    QSignalSpy finished(window.get(), &QDialog::finished);
    // Quitting must end the program even when the window receives no close of its own while
    // hidden.
    window->hide(); // where the tray has hidden it
    // The tray's 退出 is the same action as the window's.
    Find<QAction>("AQuit")->trigger();
    EXPECT_EQ(finished.size(), 1) << "the program's loop ends on finished";
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ShellMainWindow, Quit_duringTheUpdateCheck_endsItAtOnceAndAsksNothing)
{
    // A host that drips the version file, two bytes a second: the check would hold for ten
    // seconds and then say that it failed.
    HttpFixtureServer server;
    // Serves 20 bytes at two a second, so the check would still be waiting when the quit comes.
    server.setRoute(QStringLiteral("/vq/files/Tavio/i_version.txt"), HttpFixtureServer::Trickle(20, 2));
    struct UpdateHost
    {
        // Sets the host and key for this test only. The destructor restores them even when an
        // assertion ends the test early.
        explicit UpdateHost(const QString& host)
        {
            SetMakerWebHost(host);
            SetUpdateLoopbackHttpAllowed(true);
            SetUpdatePublicKey(QByteArray(32, '\x5a')); // nothing gets as far as a signature
        }
        ~UpdateHost()
        {
            SetMakerWebHost({});
            SetUpdateLoopbackHttpAllowed(false);
            SetUpdatePublicKey({});
        }
    } host(server.baseAddress());
    Create();
    QSignalSpy finished(window.get(), &QDialog::finished);
    window->hide(); // in the tray
    // The tray's 退出 comes over the bus, which the check's event loop keeps serving.
    QTimer::singleShot(300, window.get(), [this] { Find<QAction>("AQuit")->trigger(); });
    // Blocks in the check until it ends, so the expectations below run after the quit.
    Find<QAction>("ADownVersionUpdate")->trigger();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(answers.MessageTexts().isEmpty()) << answers.MessageTexts().join(u'|').toStdString();
    // One request and no version file: the quit stopped the check before it could write or report
    // anything.
    EXPECT_EQ(server.requests(), QStringList { QStringLiteral("/vq/files/Tavio/i_version.txt") });
    EXPECT_FALSE(QFile::exists(app + QStringLiteral("/i_version.txt")));
}

TEST_F(ShellMainWindow, OneTitle_theProgramsName)
{
    Create();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pembry"));
    EXPECT_EQ(window->SkinCaption(), QStringLiteral("Pembry"));
}

TEST_F(ShellMainWindow, Quit_whileChaptersDownload_asksAndNoKeepsTheShellRunning)
{
    HttpFixtureServer server;
    server.setDefaultContentType("text/html; charset=gbk"); // what the book service sends
    // Every answer waits 3 s, so the chapter download is still running when the quit is asked.
    server.setHandler([](const HttpFixtureServer::Request& r) {
        HttpFixtureServer::Route page;
        page.delayMs = 3000;
        page.body = r.path.startsWith(u"/book/index_")
            ? Gbk("更多章节<a href=\"chapter_1.html\" target=\"_blank\">第一章</a>")
            : Gbk("<div id=\"contTxt1\">正文</div>");
        return page;
    });
    // Points the book service at the fixture server before the window reads its settings.
    WriteTestFile(GetSettingsFileName(),
        "[OnlineBooks]\r\nBookServiceBase=" + server.baseAddress().toLatin1() + "\r\n");
    Create();
    auto book = std::make_unique<TSearchObj>(Gbk("甲"));
    book->Title = Gbk("甲");
    book->Url = server.baseAddress().toLatin1() + "/book/index_1.html";
    Find<TDownloadPage>()->AdoptBook(std::move(book), U("甲"));
    // Waits up to 8 s for a download thread to start.
    ASSERT_TRUE(
        RunEventsUntil([&] { return Find<TDownloadPage>()->Downloader()->RunningThreads() > 0; }, 8000));

    QSignalSpy finished(window.get(), &QDialog::finished);
    answers.PresetButton(kIdNo);
    // With No, the close becomes RefuseAndClearQuit: one question, no finish, and the quit flag
    // cleared.
    window->QuitShell();
    EXPECT_EQ(answers.Messages().size(), 1);
    EXPECT_EQ(finished.size(), 0);
    EXPECT_FALSE(window->QuitFlag());
    EXPECT_TRUE(window->isVisible());

    answers.PresetButton(kIdYes);
    // With Yes, the downloads stop and the window finishes.
    window->QuitShell();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(Find<TDownloadPage>()->Downloader()->Busy());
}

TEST_F(ShellMainWindow, EveryFileOfHostileSettingsValuesGivesAShellThatShowsAndQuits)
{
    // The window state read as 255, sizes at the 32-bit edges, texts of 64 KiB ...: the shell
    // comes up, remembers its state and quits, and the sanitizers see no value used unchecked.
    for (int variant = 0; variant < HostileSettingsVariantCount(); ++variant) {
        // Tags each failure with the variant that produced it.
        SCOPED_TRACE(variant);
        WriteTestFile(GetSettingsFileName(), HostileValuesSettingsFile(variant));
        ASSERT_TRUE(LoadSettings(kGroupAll));
        TavioSet.autoCheckUpdate = false; // nothing of the network in this test
        Create();
        QSignalSpy finished(window.get(), &QDialog::finished);
        window->QuitShell();
        EXPECT_EQ(finished.size(), 1);
        // The window is destroyed before its file is read.
        window.reset();
        IniFile saved(GetSettingsFileName());
        // A default of -1 makes a missing key fail the range check of 0 to 2.
        const qint32 state = saved.readInteger("inishell", "shellFormState", -1);
        EXPECT_TRUE(state >= 0 && state <= 2) << state;
    }
}

TEST_F(ShellMainWindow, ManySectionsSettings_theShellSavesItsGroupsWithEachKeyOnce)
{
    WriteTestFile(GetSettingsFileName(), ManySectionsSettingsFile());
    ASSERT_TRUE(LoadSettings(kGroupAll));
    TavioSet.autoCheckUpdate = false;
    Create();
    window->QuitShell();
    window.reset();
    const QByteArray saved = ReadTestFile(GetSettingsFileName());
    // Each group and key appears once after saving, and an unrelated section keeps its value.
    EXPECT_EQ(saved.count("[inishell]"), 1);
    EXPECT_EQ(saved.count("shellFormWidth="), 1);
    EXPECT_EQ(saved.count("[inipub]"), 1);
    EXPECT_EQ(saved.count("skinname="), 1);
    EXPECT_EQ(IniFile(GetSettingsFileName()).readString("n099999", "k"), QByteArray("99999"));
}

TEST_F(ShellMainWindow, SettingsDialog_movesTheBookFolderAndThePreview)
{
    const QString other = MakeTestFolder(QStringLiteral("other-shelf"));
    AddPages(MakeBook(other, QStringLiteral("新书.pfq")), FrontBodyBackPages(2));
    Create();

    // From the tools menu: the dialog opens modally and "关闭" closes it.
    bool seen = false;
    // Posted at once, but it runs inside the modal dialog's own event loop, since the trigger
    // below does not return until the dialog closes.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFrm_Shellset*>(QApplication::activeModalWidget());
        seen = dialog != nullptr;
        if (dialog)
            Click(FindNamed<QPushButton>(dialog, "Button3"));
    });
    Find<QAction>("ASet")->trigger();
    EXPECT_TRUE(seen);

    // A second, non-modal instance, driven directly.
    TFrm_Shellset dialog(*Find<TShelfView>(), window.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(FindNamed<QLineEdit>(&dialog, "Edt_myFolder")->text(), shelf + u'/');
    // The folder browser returns this folder without being shown, and its title is recorded.
    answers.PresetFolder(other);
    Click(FindNamed<QPushButton>(&dialog, "Button1"));
    EXPECT_EQ(answers.FolderTitles(), QStringList { U("指定我的书柜位置") });
    EXPECT_EQ(FindNamed<QLineEdit>(&dialog, "Edt_myFolder")->text(), other + u'/');
    const ShelfModel* model = Find<TShelfView>()->Model();
    const QModelIndex root = model->ShelfRootIndex();
    // The shelf now shows the other folder's single book.
    ASSERT_EQ(model->rowCount(root), 1);
    EXPECT_EQ(model->index(0, 0, root).data(ShelfModel::PathRole).toString(), other + U("/新书.pfq"));
    // Reloaded from defaults, which proves the new folder reached the file.
    SetDefaultSettings();
    ASSERT_TRUE(LoadSettings(kGroupCommon));
    EXPECT_EQ(FromAnsi(TavioSet.MyBookFolder), other + u'/');

    ClickBox(FindNamed<QRadioButton>(&dialog, "Rad_prePos1"));
    EXPECT_EQ(TavioSet.Previewpos, 1);
    EXPECT_EQ(FindNamed<QWidget>(Find<TShelfView>(), "Pnl_preview")->maximumWidth(),
        400); // now right of the tree, 400 wide
    // Turns the update check on from the false set in SetUp.
    ClickBox(FindNamed<QCheckBox>(&dialog, "chk_autoCheckUPdate"));
    EXPECT_TRUE(TavioSet.autoCheckUpdate);
}

// A reader runs beside the shell while the user changes the shell's settings; the reader's close
// saves its own groups and leaves the user's choices in the file.
TEST_F(ShellMainWindow, SettingsDialog_choicesOutliveTheCloseOfAReaderRunningBeside)
{
    TavioSet.PromptCheckSpeech = false;
    // Everything is saved first, so the reader and the shell start from the same file.
    SaveSettings(kGroupAll);
    const QString book = MakeBook(shelf, QStringLiteral("读着的书.pfq"));
    AddPages(book, FrontBodyBackPages(2));
    Create();

    const QString openLog = MakeTestFolder(QStringLiteral("reader-log")) + QStringLiteral("/opened.log");
    QProcessEnvironment env = ChildProgramEnvironment();
    // The reader writes each path it opens to this log, which tells the test that the book is
    // open.
    env.insert(QStringLiteral("TAVIO_READER_OPEN_LOG"), openLog);
    QProcess reader;
    reader.setProcessEnvironment(env);
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(QStringLiteral(TAVIO_APP_DIR "/Tavio"), { book });
    ASSERT_TRUE(reader.waitForStarted(60000));
    ASSERT_TRUE(RunEventsUntil([&] { return ReadTestFile(openLog).contains(book.toUtf8()); }, 120000));

    bool seen = false;
    // Runs inside the dialog's modal loop, as in the test before. It changes the preview position
    // and the update check, then closes the dialog.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFrm_Shellset*>(QApplication::activeModalWidget());
        seen = dialog != nullptr;
        if (!dialog)
            return;
        ClickBox(FindNamed<QRadioButton>(dialog, "Rad_prePos0"));
        ClickBox(FindNamed<QCheckBox>(dialog, "chk_autoCheckUPdate"));
        Click(FindNamed<QPushButton>(dialog, "Button3"));
    });
    Find<QAction>("ASet")->trigger();
    ASSERT_TRUE(seen);

    // The reader is asked to close, which makes it save its own groups to the shared file.
    ASSERT_EQ(SendCloseMessage(kProgramReader, kHandOffTimeoutMs, 120000), HandOffResult::Sent);
    ASSERT_TRUE(reader.waitForFinished(120000));
    EXPECT_EQ(reader.exitCode(), 0);
    const IniFile ini(GetSettingsFileName());
    // The shell's choices are still in the file after the reader's save.
    EXPECT_EQ(ini.readInteger("inipub", "Previewpos", -1), 0);
    EXPECT_TRUE(ini.readBool("inipub", "autoCheckUpdate", false));
    EXPECT_EQ(FromAnsi(ini.readString("inipub", "Recentfile1")), book)
        << "the shell recorded the reader's book";
}

TEST_F(ShellMainWindow, ChapterViewer_colourSizeAndSchemeMenus)
{
    Create();
    Click(Button("spd_colsearch"));
    TChapterViewer* viewer = Find<TChapterViewer>();
    // A fixed answer replaces the colour dialog, so none opens.
    viewer->ColorDialog = [](const QColor&, const QString&) { return QColor(200, 0, 0); };
    // Choosing a font colour switches the scheme to 2, the user's own colours.
    Click(FindNamed<QToolButton>(window.get(), "SpeedButton3"));
    EXPECT_EQ(TavioSet.EditorColorStyle, 2);
    EXPECT_TRUE(FindNamed<QMenu>(window.get(), "Pop_theme")->actions().at(2)->isChecked());
    EXPECT_EQ(
        FindNamed<QTextEdit>(window.get(), "SynEdit1")->palette().color(QPalette::Text), QColor(200, 0, 0));
    EXPECT_EQ(TavioSet.EditorFontColor, RGBColor(200, 0, 0));

    // Item 5 of the size menu is 16.
    FindNamed<QMenu>(window.get(), "Pop_fontsize")->actions().at(5)->trigger(); // "16"
    EXPECT_EQ(TavioSet.EditorFontSize, 16);
    EXPECT_EQ(FindNamed<QTextEdit>(window.get(), "SynEdit1")->font().pointSize(), 16);
    EXPECT_TRUE(FindNamed<QMenu>(window.get(), "Pop_fontsize")->actions().at(5)->isChecked());

    // Scheme 0 brings black text back.
    FindNamed<QMenu>(window.get(), "Pop_theme")->actions().at(0)->trigger();
    EXPECT_EQ(TavioSet.EditorColorStyle, 0);
    EXPECT_EQ(
        FindNamed<QTextEdit>(window.get(), "SynEdit1")->palette().color(QPalette::Text), QColor(Qt::black));

    // Lines stand 12 pixels further apart than the font's own spacing, also where a paragraph wraps.
    FindNamed<QMenu>(window.get(), "Pop_fontsize")->actions().at(8)->trigger(); // "24"
    auto* text = FindNamed<QTextEdit>(window.get(), "SynEdit1");
    ASSERT_EQ(text->font().pointSize(), 24);
    window->resize(1000, 700);
    window->show();
    // A paragraph of 400 characters, long enough to wrap at this width.
    text->setPlainText(QStringLiteral("第一行\r\n第二行\r\n") + QString(400, QChar(0x5B57)));
    // The same view without the spacing, laid out on the same width.
    QTextEdit plain;
    plain.setFont(text->font());
    // The scroll bar is forced on so that the reference view's text width matches the spaced
    // view's.
    plain.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    plain.resize(text->size());
    plain.setPlainText(text->toPlainText());
    plain.show();
    // The top of the cursor rectangle at each position gives where each line starts vertically.
    const auto lineTops = [](QTextEdit& edit, QList<int> positions) {
        QList<int> tops;
        for (int position : positions) {
            QTextCursor at(edit.document());
            at.setPosition(position);
            tops.append(edit.cursorRect(at).top());
        }
        return tops;
    };
    QTextCursor wrapped(text->document());
    // Moving down from position 8 lands inside the long paragraph's second visual line.
    wrapped.setPosition(8);
    wrapped.movePosition(QTextCursor::Down);
    ASSERT_GT(wrapped.position(), 8) << "the long paragraph wraps";
    const QList<int> spaced = lineTops(*text, { 0, 4, 8, wrapped.position() });
    const QList<int> unspaced = lineTops(plain, { 0, 4, 8, wrapped.position() });
    // Each gap minus the reference gap must equal exactly kExtraLineSpacing, the wrapped line
    // included.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(
            (spaced[i] - spaced[i - 1]) - (unspaced[i] - unspaced[i - 1]), TChapterViewer::kExtraLineSpacing)
            << i;
    // The picture is kept among the test's output for inspection.
    window->grab().save(TestOutputFolder() + QStringLiteral("/chapterviewer.png"));
    window->hide();

    // A font that is not installed leaves the list without a selection.
    TavioSet.EditorName = "NoSuchFontAnywhere";
    // SetUp reads the settings again, so the unknown font name reaches the font list.
    viewer->SetUp();
    EXPECT_EQ(FindNamed<QComboBox>(window.get(), "cmb_font")->currentIndex(), -1);
}
