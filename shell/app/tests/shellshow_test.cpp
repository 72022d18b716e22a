// The shell over a shelf of generated books, as a person sees it: every page, the settings dialog
// and the tray menu are left as pictures in the test output (pembry-*.png). With
// TAVIO_SHELL_DEMO=web|folder|search|settings|tray the chosen view stays on screen for half a
// minute, for a screenshot under a virtual X server.

#include "ansistring.h"
#include "chapterviewer.h"
#include "downloadpage.h"
#include "frmshellmain.h"
#include "frmshellset.h"
#include "httpfixture.h"
#include "messagebox.h"
#include "qvhotbutton.h"
#include "readerfixtures.h"
#include "settings.h"
#include "shelffixture.h"
#include "shelfview.h"
#include "testsupport.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

void CopyBuiltSkin(const QString& appFolder)
{
    const QString from = QStringLiteral(TAVIO_APP_DIR "/skin/Tavio");
    const QString to = appFolder + QStringLiteral("/skin/Tavio");
    ASSERT_TRUE(QDir().mkpath(to));
    for (const QString& name : QDir(from).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(from + u'/' + name, to + u'/' + name));
}

QModelIndex Child(const ShelfModel* model, const QModelIndex& parent, const QString& title)
{
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex i = model->index(r, 0, parent);
        if (model->data(i).toString() == title)
            return i;
    }
    return {};
}

QStringList Titles(const ShelfModel* model, const QModelIndex& parent)
{
    QStringList titles;
    for (int r = 0; r < model->rowCount(parent); ++r)
        titles << model->index(r, 0, parent).data().toString();
    return titles;
}

void Save(QWidget* widget, const char* name)
{
    widget->grab().save(TestOutputFolder() + u'/' + QString::fromLatin1(name));
}

// Holds the view on screen when asked to.
void Hold(const char* view)
{
    if (qEnvironmentVariable("TAVIO_SHELL_DEMO") == QLatin1String(view))
        QTest::qWait(30000);
}

class ShellShow : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); }

    void SetUp() override
    {
        app = SetUpAppFolder();
        CopyBuiltSkin(app);
        SetDefaultSettings();
        shelf = MakeTestFolder(QStringLiteral("sample-shelf"));
        QString error;
        ASSERT_TRUE(MakeSampleShelf(shelf, &error)) << error.toStdString();
        TavioSet.MyBookFolder = ToAnsi(shelf + u'/');
        TavioSet.skinname = "Tavio";
        TavioSet.autoCheckUpdate = false;
    }

    void Create()
    {
        window = std::make_unique<TFrm_Shellmain>();
        window->IsConnected = [] { return false; };
        window->FormCreate();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // A control, menu or action of the window by its objectName; with no name, the one of its class.
    template <class T> T* Find(const char* name = nullptr) const { return FindNamed<T>(window.get(), name); }

    void ClickColumn(const char* name)
    {
        auto* button = window->findChild<TQvHotButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QTest::qWait(50);
    }

    QString app;
    QString shelf;
    ScopedDialogAnswers answers;
    std::unique_ptr<TFrm_Shellmain> window;
};

} // namespace

TEST_F(ShellShow, SampleShelf_showsBooksAndFoldersOnly_andLinkedTargetsSurviveDeletes)
{
    Create();
    TShelfView* view = Find<TShelfView>();
    ShelfModel* model = view->Model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QModelIndex root = model->ShelfRootIndex();
    view->VT->expand(root);
    // Folders first, then the books by title; the non-book file, the unreadable book and the
    // linked folder are not listed.
    const QStringList titles = Titles(model, root);
    QStringList folders = titles.mid(0, 3);
    folders.sort();
    EXPECT_EQ(folders, (QStringList { U("[历史]"), U("[小说]"), U("[空书柜]") }))
        << titles.join(u',').toStdString();
    EXPECT_EQ(titles.size(), 7) << titles.join(u',').toStdString();
    for (const QString& title : titles) {
        EXPECT_FALSE(title.contains(U("坏书")));
        EXPECT_FALSE(title.contains(U("说明")));
        EXPECT_FALSE(title.contains(U("链接")));
    }
    const QModelIndex novels = Child(model, root, U("[小说]"));
    view->VT->expand(novels);
    EXPECT_EQ(Titles(model, novels).size(), 3);
    EXPECT_EQ(Titles(model, novels).first(), U("[武侠]"));

    // Folder operations with the tester watching: a new folder, a rename, a move into it.
    view->FocusIndex(root);
    answers.PresetInput(U("新书柜"));
    FindNamed<QAction>(view, "ANewfolder")->trigger();
    const QModelIndex made = Child(model, root, U("[新书柜]"));
    ASSERT_TRUE(made.isValid());
    EXPECT_TRUE(model->setData(made, U("古书"), Qt::EditRole));
    const QModelIndex renamed = Child(model, root, U("[古书]"));
    ASSERT_TRUE(renamed.isValid());
    EXPECT_TRUE(QFileInfo(shelf + U("/古书")).isDir());
    const QModelIndex moved = model->MoveBookNode(Child(model, root, U("诗经选")), renamed);
    EXPECT_TRUE(moved.isValid());
    EXPECT_TRUE(QFileInfo::exists(shelf + U("/古书/诗经选.lhh")));

    // A folder that holds nothing but a link to a folder elsewhere shows empty and may go; the
    // link goes with it, the linked folder stays.
    const QString canary = shelf + QStringLiteral("-linked/canary.txt");
    ASSERT_TRUE(QFile::link(shelf + QStringLiteral("-linked"), shelf + U("/空书柜/里面的链接")));
    const QModelIndex empty = Child(model, root, U("[空书柜]"));
    view->FocusIndex(empty);
    answers.PresetButton(kIdYes);
    FindNamed<QAction>(view, "Adelete")->trigger();
    EXPECT_FALSE(QFileInfo::exists(shelf + U("/空书柜")));
    EXPECT_TRUE(QFileInfo::exists(canary));
    // Deleting a book and refreshing the shelf root leave it too.
    view->FocusIndex(Child(model, root, U("论语")));
    answers.PresetButton(kIdYes);
    FindNamed<QAction>(view, "Adelete")->trigger();
    EXPECT_FALSE(QFileInfo::exists(shelf + U("/论语.pfq")));
    view->FocusIndex(root);
    FindNamed<QAction>(view, "ARefresh")->trigger();
    EXPECT_TRUE(QFileInfo::exists(canary));
    EXPECT_TRUE(QFileInfo(shelf + U("/链接")).isSymLink());
}

TEST_F(ShellShow, Pictures_everyPageTheSettingsDialogAndTheTrayMenu)
{
    HttpFixtureServer server;
    server.setDefaultContentType("text/html; charset=gbk"); // what the book service sends
    server.setHandler([](const HttpFixtureServer::Request& r) {
        HttpFixtureServer::Route page;
        if (r.path.startsWith(u"/book/index_"))
            page.body = Gbk("更多章节<a href=\"chapter_1.html\" target=\"_blank\">第一章 山行</a>"
                            "<a href=\"chapter_2.html\" target=\"_blank\">第二章 江雪</a>"
                            "<a href=\"chapter_3.html\" target=\"_blank\">第三章 春晓</a>");
        else
            page.body = Gbk("<div id=\"contTxt1\"><p>远上寒山石径斜，白云生处有人家。</p>"
                            "<p>停车坐爱枫林晚，霜叶红于二月花。</p></div>");
        return page;
    });
    WriteTestFile(GetSettingsFileName(),
        "[OnlineBooks]\r\nBookServiceBase=" + server.baseAddress().toLatin1() + "\r\n");
    Create();

    const ShelfModel* model = Find<TShelfView>()->Model();
    const QModelIndex root = model->ShelfRootIndex();
    Find<TShelfView>()->VT->expand(root);
    Find<TShelfView>()->FocusIndex(Child(model, root, U("道德经")));
    QTest::qWait(100);
    EXPECT_FALSE(FindNamed<TCoverBox>(Find<TShelfView>(), "PB_Book")->Picture().isNull());
    Save(window.get(), "pembry-folder.png");
    Hold("folder");

    ClickColumn("spd_colsearch");
    auto book = std::make_unique<TSearchObj>(Gbk("诗"));
    book->Title = Gbk("唐诗选");
    book->Url = server.baseAddress().toLatin1() + "/book/index_7.html";
    Find<TDownloadPage>()->AdoptBook(std::move(book), U("诗"));
    ASSERT_TRUE(RunEventsUntil([&] { return !Find<TDownloadPage>()->Downloader()->Busy(); }, 15000));
    QTreeWidget* chapters = FindNamed<QTreeWidget>(Find<TDownloadPage>(), "LV_D")->isVisible()
        ? FindNamed<QTreeWidget>(Find<TDownloadPage>(), "LV_D")
        : FindNamed<QTreeWidget>(Find<TDownloadPage>(), "LV_C");
    ASSERT_GT(chapters->topLevelItemCount(), 0);
    QTest::qWait(100);
    const QRect first = chapters->visualItemRect(chapters->topLevelItem(0));
    // The row is as wide as all its columns: click in the title column.
    QTest::mouseClick(chapters->viewport(), Qt::LeftButton, {}, QPoint(20, first.center().y()));
    EXPECT_TRUE(Find<QTextEdit>("SynEdit1")->toPlainText().contains(U("白云生处有人家")))
        << Find<QTextEdit>("SynEdit1")->toPlainText().toStdString();
    Save(window.get(), "pembry-search.png");
    Hold("search");

    ClickColumn("spd_colbbs");
    QTest::qWait(500);
    Save(window.get(), "pembry-web.png");
    Hold("web");

    TFrm_Shellset dialog(*Find<TShelfView>(), window.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Save(&dialog, "pembry-settings.png");
    Hold("settings");
    dialog.close();

    Find<QMenu>("Pop_tray")->popup(window->mapToGlobal(QPoint(200, 200)));
    QTest::qWait(100);
    Save(Find<QMenu>("Pop_tray"), "pembry-tray-menu.png");
    Hold("tray");
    Find<QMenu>("Pop_tray")->close();
}

#if defined(__SANITIZE_ADDRESS__)
// QtWebEngineCore frees some of its own objects through a base without a virtual destructor when a
// page that has loaded goes; that is the system library's, not ours.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif
