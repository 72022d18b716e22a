// Every reader command reached as a new user reaches it: with the mouse on the bottom bar, the page
// menu, the caption strip and the desk, on real books, in the window of this process.
#include "bookdatabase.h"
#include "bookmarkpictures.h"
#include "bookmarkribbon.h"
#include "bookquery.h"
#include "bookrenderinputs.h"
#include "clicks.h"
#include "exebook.h"
#include "frmmusic.h"
#include "frmsearch.h"
#include "frmset.h"
#include "indexpanel.h"
#include "messagebox.h"
#include "musicui.h"
#include "pageview.h"
#include "programstart.h"
#include "qvhotbutton.h"
#include "settings.h"
#include "textmodeeditor.h"
#include "windowtestsupport.h"

#include <QAction>
#include <QAudioDevice>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMediaDevices>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Fixture for the reachability tests. It sets full-window mode with the clock shown, saves a
// painted bookmark ribbon as the recent bookmark file, sets a web host for the page menu's web
// items, and routes opened URLs through OpenInBrowser so the dialog answers record them.
class ReachableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearPendingQuit();
        SetQuietReaderSettings();
        TavioSet.FullScreen = true;
        TavioSet.ShowClock = true;
        // The ribbon picture is written as PNG under BkMark in the app folder. The setting keeps
        // its path in ANSI form.
        const QString app = SetUpAppFolder();
        QDir(app).mkpath(QStringLiteral("BkMark"));
        PaintBookmarkRibbon(2).save(app + QStringLiteral("/BkMark/Tavio2.bkm"), "PNG");
        TavioSet.recentBookMarkfile = ToAnsi(app + QStringLiteral("/BkMark/Tavio2.bkm"));
        // Every web item of the page menu builds its address on this host; the first test expects
        // URLs under it.
        SetMakerWebHost(QStringLiteral("www.example.com"));
        // Pages open through the dialog seam, which records them.
        SetUrlOpener([](const QUrl& url) { return OpenInBrowser(url); });
        folder = MakeTestFolder(QStringLiteral("books"));
        book = BookWithTextPages(folder, "reach.pfq", 8);
    }
    // The web host and the message hook are process-wide, so they are reset here or they would
    // stay set for the next test.
    void TearDown() override
    {
        SetMakerWebHost(QString());
        SetUserMessageHook({});
    }

    // The window on book, shown, the focus keeper holding the focus.
    std::unique_ptr<TFrm_main> Open(const QString& path)
    {
        // Returned in a unique_ptr so the window goes at the end of the test body. The
        // ScopedDialogAnswers declared before Open outlives it.
        auto window = std::make_unique<TFrm_main>(path, false);
        EXPECT_TRUE(window->FormCreate());
        ActivateWindow(*window);
        return window;
    }
    template <class T> static T* Find(QObject& window, const char* name)
    {
        // Looks the object up by name like findChild, but also records a failure naming the object
        // when nothing is found. It still returns null, so callers that use the result check it
        // with ASSERT_NE.
        T* found = window.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The bar raised as the pointer raises it, then the hot button clicked where it is drawn.
    static bool ClickHotButton(TFrm_main& window, const char* name)
    {
        // With &&, no click is tried when the bar does not rise, and false comes back.
        return RaiseBottomBar(window) && ClickControl(Find<QWidget>(window, name));
    }
    // The captions the open pop-up menu shows.
    static QStringList ShownItems()
    {
        // Empty when no pop-up menu is open. Hidden items and separators are left out, so the list
        // holds only what a person would see.
        QStringList items;
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            for (QAction* action : menu->actions())
                if (action->isVisible() && !action->isSeparator())
                    items << action->text();
        return items;
    }
    static void CloseMenus()
    {
        // The window system's word that a menu took the keys comes in its own time: taken in
        // first, so that it cannot arrive once the menu is gone and leave the keys with no window.
        QApplication::processEvents();
        // Closing the top pop-up can leave its parent menu as the active pop-up, so the loop
        // repeats until none is left.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QApplication::processEvents();
    }
    // A tune of that many seconds in the book, stored in it.
    void AddTune(int seconds)
    {
        // Opens the book for writing and appends one Medias row with a path-like url, an ANSI
        // caption and a wave of that many seconds. The database closes as db leaves scope, before
        // any window opens the book.
        BookDatabase db;
        ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
        BookQuery medias(db, "select * from Medias");
        medias.open();
        medias.append();
        medias.setText("url", "C:\\m\\tune.wav");
        medias.setText("caption", ToAnsi(QStringLiteral("曲")));
        medias.setBytes("media", WaveFile(seconds, 440));
        medias.post();
    }
    // Runs check on the next modal dialog once it is open, then closes it.
    static void WhenModal(const char* name, std::function<void(QWidget*)> check)
    {
        // The timer belongs to qApp and polls every 10 ms, because the dialog's own loop holds the
        // test while it is open. After 300 empty tries (about 3 s) it reports a failure. A modal
        // dialog with another name counts as none. It must be armed before the action that opens
        // the dialog.
        auto* poll = new QTimer(qApp);
        // Shared, because the lambda is stored by copy and each timeout must add to one count.
        auto tries = std::make_shared<int>(0);
        const QString wanted = QString::fromLatin1(name);
        QObject::connect(poll, &QTimer::timeout, qApp, [poll, tries, check, wanted] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->objectName() != wanted)
                modal = nullptr;
            if (!modal && ++*tries < 300)
                return;
            poll->stop();
            // Stopped and deleted once it has either found the dialog or given up, so a later test
            // never sees an old poll.
            poll->deleteLater();
            if (!modal) {
                ADD_FAILURE() << "no dialog opened";
                return;
            }
            check(modal);
            modal->close();
        });
        poll->start(10);
    }

    QString folder;
    QString book;
};

} // namespace

TEST_F(ReachableTest, thePageMenuOffersHelpDownloadsMailAndTheSettingsToTheMouse)
{
    ScopedDialogAnswers answers;
    const auto window = Open(book);
    ASSERT_TRUE(ClickHotButton(*window, "hotbtn_set"));
    const QStringList items = ShownItems();
    CloseMenus();
    // All four entries must be in the menu before any is clicked, since a click closes the menu.
    for (const char* caption : { "帮助", "下载更多书", "发送邮件...", "设置" })
        EXPECT_TRUE(items.contains(QString::fromUtf8(caption))) << caption;

    struct Case
    {
        const char* caption;
        const char* url;
    } const cases[] = {
        { "帮助", "https://www.example.com/vq/bbs/index.asp?boardid=3" },
        { "下载更多书", "https://www.example.com/vq/download/Download.asp" },
        { "发送邮件...", "mailto:webmaster@www.example.com" },
    };
    // The menu is raised again for each item, because choosing an item closes it.
    for (const Case& c : cases) {
        ASSERT_TRUE(ClickHotButton(*window, "hotbtn_set"));
        ASSERT_TRUE(ClickMenuItem(QString::fromUtf8(c.caption)));
        ASSERT_FALSE(answers.OpenedUrls().isEmpty()) << c.caption;
        EXPECT_EQ(answers.OpenedUrls().last(), QUrl(QString::fromLatin1(c.url))) << c.caption;
    }

    // Armed before the click: the settings dialog runs modally, and the poll must already be
    // running while it holds the event loop.
    bool settingsShown = false;
    WhenModal("Frm_Set", [&settingsShown](QWidget* dialog) {
        settingsShown = dialog->objectName() == QStringLiteral("Frm_Set");
    });
    ASSERT_TRUE(ClickHotButton(*window, "hotbtn_set"));
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("设置")));
    EXPECT_TRUE(settingsShown);
}

TEST_F(ReachableTest, withoutAWebHostTheWebItemsOfThePageMenuSaySoAndOpenNothing)
{
    SetMakerWebHost(QString());
    QStringList said;
    // Collects every text the reader would show the user. It is cleared per caption, so each check
    // sees exactly that click's one message.
    SetUserMessageHook([&said](const QString& text) { said.append(text); });
    ScopedDialogAnswers answers;
    const auto window = Open(book);
    for (const char* caption : { "帮助", "下载更多书", "发送邮件..." }) {
        said.clear();
        ASSERT_TRUE(ClickHotButton(*window, "hotbtn_set"));
        ASSERT_TRUE(ClickMenuItem(QString::fromUtf8(caption)));
        EXPECT_EQ(said, QStringList { QStringLiteral("没有设置网站地址，无法打开网页。") }) << caption;
    }
    // Checked once after all three items: none of them may have opened anything.
    EXPECT_TRUE(answers.OpenedUrls().isEmpty());
}

TEST_F(ReachableTest, textModeIsOfferedOnTextPagesOnlyAndReturnOnlyAfterAJump)
{
    ScopedDialogAnswers answers;
    const auto window = Open(book);
    auto* view = Find<TPageView>(*window, "PB");
    // Opens the page menu's turn submenu, reads its items, and closes every menu, so each call
    // starts with none open.
    const auto turnItems = [&] {
        EXPECT_TRUE(ClickHotButton(*window, "hotbtn_set"));
        EXPECT_TRUE(ClickMenuItem(QStringLiteral("翻页")));
        const QStringList items = ShownItems();
        CloseMenus();
        return items;
    };
    // The cover spread is a picture.
    QStringList items = turnItems();
    EXPECT_FALSE(items.contains(QStringLiteral("文本模式")));
    // On the cover no jump has happened yet, so return is disabled.
    EXPECT_FALSE(window->findChild<QAction*>(QStringLiteral("AReturnPage"))->isEnabled());

    PressKey(*window, Qt::Key_End);
    items = turnItems();
    EXPECT_TRUE(items.contains(QStringLiteral("文本模式")));
    ASSERT_TRUE(window->findChild<QAction*>(QStringLiteral("AReturnPage"))->isEnabled());
    // The End key is the jump; return must bring the view back to the spread it left, the cover at
    // 1.
    const int end = view->navigator().position();
    ASSERT_TRUE(ClickHotButton(*window, "hotbtn_set"));
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("翻页")));
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("返回刚才的页面")));
    EXPECT_EQ(view->navigator().position(), 1);
    // Confirms the jump really moved away from 1, so landing on 1 proves a return and not a stay.
    EXPECT_NE(end, 1);
}

TEST_F(ReachableTest, clicksBesideThePagesPutTheContentsAndBookmarkListsAway)
{
    ScopedDialogAnswers answers;
    // Forty pages, so page 20 is in the middle of the book, where both edge strips are drawn.
    const auto window = Open(BookWithTextPages(folder, "thick.pfq", 40));
    auto* marks = Find<TBookmarkPanel>(*window, "pnl_bkmark");
    auto* contents = Find<TIndexPanel>(*window, "pnl_index");
    ASSERT_NE(contents, nullptr);
    struct Case
    {
        const char* place;
        QPoint at; // in the control; null: its centre
    } const cases[] = {
        { "PB_caption", QPoint(-40, 10) }, // from its right end: the contents cover its left
        { "pb_bk", QPoint(5, 5) },
        { "pb_leftEdge", QPoint() },
        { "pb_RightEdge", QPoint() },
        { "RxClock1", QPoint() },
    };
    for (const Case& c : cases) {
        // Each of the five places is clicked once with the bookmark list open and once with the
        // contents open. The panel must close either way.
        for (QWidget* panel : { static_cast<QWidget*>(marks), static_cast<QWidget*>(contents) }) {
            // In the middle of the book, where both edge strips are drawn.
            Find<TPageView>(*window, "PB")->ShowPage(20);
            // The spread is set again for every pass, so each click starts from the same page with
            // the actions brought up to date.
            window->ApplicationEvents1ActionUpdate();
            ASSERT_TRUE(ClickHotButton(*window, panel == marks ? "hotbtn_bkmark" : "hotbtn_Index"))
                << c.place;
            ASSERT_TRUE(panel->isVisible()) << c.place;
            auto* target = Find<QWidget>(*window, c.place);
            ASSERT_NE(target, nullptr);
            // A null point means the centre. A negative x counts from the right end: for a strip
            // 800 wide, -40 gives x = 760.
            const QPoint at = c.at.x() < 0 ? QPoint(target->width() + c.at.x(), c.at.y()) : c.at;
            ASSERT_TRUE(c.at.isNull() ? ClickControl(target) : ClickControlAt(target, at)) << c.place;
            EXPECT_FALSE(panel->isVisible()) << c.place;
        }
    }
}

TEST_F(ReachableTest, thePageNumberButtonPutsTheMusicPanelAwayAndALayoutChangeToo)
{
    ScopedDialogAnswers answers;
    const auto window = Open(book);
    auto* media = Find<TMediaPanel>(*window, "pnl_media");
    ASSERT_NE(media, nullptr);
    ASSERT_TRUE(ClickHotButton(*window, "hotbtn_media"));
    ASSERT_TRUE(media->isVisible());
    // The page number button must close the music panel as it opens its own bar.
    ASSERT_TRUE(ClickHotButton(*window, "hotbtn_Page"));
    EXPECT_FALSE(media->isVisible());

    // F11 lays the window out again: the panel would stand over the old bar.
    ASSERT_TRUE(ClickHotButton(*window, "hotbtn_media"));
    ASSERT_TRUE(media->isVisible());
    // The layout change closes the panel as well, the second way this test checks.
    PressKey(*window, Qt::Key_F11);
    EXPECT_FALSE(media->isVisible());
}

TEST_F(ReachableTest, theCaptionStripStaysInFullWindowModeAndItsDoubleClickLeavesIt)
{
    ScopedDialogAnswers answers;
    const auto window = Open(book);
    auto* caption = Find<QWidget>(*window, "PB_caption");
    ASSERT_TRUE(DrawnAt(caption, QPoint(40, 10)));
    // The first double-click leaves full-window mode. The second, at the same point once it is
    // drawn again, returns to it.
    QTest::mouseDClick(caption, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    QApplication::processEvents();
    EXPECT_FALSE(TavioSet.FullScreen);
    ASSERT_TRUE(DrawnAt(caption, QPoint(40, 10)));
    QTest::mouseDClick(caption, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    EXPECT_TRUE(TavioSet.FullScreen);
}

TEST_F(ReachableTest, anotherBookStartsWithoutTheOldSearchResultsAndOnItsSpread)
{
    const QString other = BookWithTextPages(folder, "other.pfq", 4);
    ScopedDialogAnswers answers;
    const auto window = Open(book);
    // The search runs in the first book, and the spread is switched to single-page. Both should
    // reset when another book arrives.
    TFrm_search* search = window->SearchDialog();
    search->show();
    search->cmb_search->setEditText(QStringLiteral("页"));
    ASSERT_TRUE(ClickControl(search->Btn_find));
    ASSERT_FALSE(search->results().isEmpty());
    search->hide();
    ActivateWindow(*window);
    PressKey(*window, Qt::Key_Return); // single-page mode
    ASSERT_FALSE(window->DoublePage());

    // The other book's path is handed over as ANSI bytes. The same window and the same search
    // dialog are then checked on the new book.
    window->WMCopyData(0, ToAnsi(other));
    EXPECT_EQ(window->BookPath(), other);
    EXPECT_TRUE(window->DoublePage());
    EXPECT_TRUE(window->SearchDialog()->results().isEmpty());
    EXPECT_EQ(window->SearchDialog()->ListBox1->count(), 0);
}

TEST_F(ReachableTest, theSettingsDialogChoosesThePaperAndShowsEveryGroupWhole)
{
    QImage paper(64, 64, QImage::Format_RGB32);
    paper.fill(QColor(250, 240, 200));
    const QString paperFile = QDir(folder).filePath(QStringLiteral("paper.jpg"));
    // Saved as a JPEG file, whose bytes must later appear unchanged in the book.
    ASSERT_TRUE(paper.save(paperFile, "JPEG"));
    ScopedDialogAnswers answers;
    const auto window = Open(book);
    bool checked = false;
    // Walks every visible tab by clicking it in the tab bar. Each visible group box must be at
    // least as tall as its minimum size hint, so none is cut off.
    WhenModal("Frm_Set", [&](QWidget* dialog) {
        auto* tabs = dialog->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        for (int k = 0; k < tabs->count(); ++k) {
            if (!tabs->isTabVisible(k))
                continue;
            ASSERT_TRUE(ClickControlAt(tabs->tabBar(), tabs->tabBar()->tabRect(k).center()));
            ASSERT_EQ(tabs->currentIndex(), k);
            for (QGroupBox* group : tabs->widget(k)->findChildren<QGroupBox*>()) {
                if (group->isVisibleTo(tabs->widget(k))) {
                    EXPECT_GE(group->height(), group->minimumSizeHint().height())
                        << tabs->tabText(k).toStdString() << " / " << group->title().toStdString();
                }
            }
            if (tabs->tabText(k) == QStringLiteral("封面、纸张和桌布")) {
                // Both answers are preset before the click, because the file picker and the
                // confirmation box inside it take them at once.
                answers.PresetFileName(paperFile);
                answers.PresetButton(kIdYes);
                for (QPushButton* button : tabs->widget(k)->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("选择纸张"))
                        checked = ClickControl(button);
            }
        }
    });
    // The S key opens the settings dialog; the check above runs inside it and closes it.
    PressKey(*window, Qt::Key_S);
    ASSERT_TRUE(checked);
    ASSERT_FALSE(answers.FileDialogs().isEmpty());
    EXPECT_EQ(answers.FileDialogs().last().caption, QStringLiteral("选择纸张"));
    EXPECT_TRUE(answers.MessageTexts().contains(QStringLiteral("将改变原来的纸张，确认吗？")));
    QFile file(paperFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The stored DefaultPaper must equal the file's bytes, so the chosen picture goes into the
    // book unchanged, not re-encoded.
    EXPECT_EQ(BookPictureBlob(window->Session(), "DefaultPaper"), file.readAll());
}

TEST_F(ReachableTest, theContentsStyleMenuMarksTheBooksStyleAndKeepsTheChoice)
{
    const QDir index(QDir(GetAppFolder()).filePath(QStringLiteral("index")));
    ASSERT_TRUE(index.mkpath(QStringLiteral(".")));
    // Two header pictures in the index folder. With them the style menu is expected to hold three
    // items.
    for (const char* name : { "Blue.png", "Green.png" }) {
        QImage header(200, 40, QImage::Format_RGB32);
        header.fill(QColor(30, 60, 200));
        ASSERT_TRUE(header.save(index.filePath(QLatin1String(name)), "PNG"));
    }
    {
        // The style is set straight in the database and closed at the end of this block, before
        // the window reads the book.
        BookDatabase db;
        ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
        db.execute("update books set BookindexStyle = 2");
    }
    ScopedDialogAnswers answers;
    const auto window = Open(book);
    auto* contents = Find<TIndexPanel>(*window, "pnl_index");
    ASSERT_NE(contents, nullptr);
    // Index of the checked item in the style menu, or -1 when none is checked.
    const auto markedStyle = [&] {
        const QList<QAction*> items = contents->Pop_indexStyle->actions();
        for (int k = 0; k < items.size(); ++k)
            if (items[k]->isChecked())
                return k;
        return -1;
    };
    const auto checkedStyle = [&] {
        EXPECT_TRUE(ClickHotButton(*window, "hotbtn_Index"));
        EXPECT_TRUE(contents->isVisible());
        EXPECT_TRUE(ClickControl(Find<QWidget>(*contents, "spd_indexStyle")));
        return markedStyle();
    };
    ASSERT_EQ(contents->Pop_indexStyle->actions().size(), 3);
    // The book's stored style 2 must be marked when the menu first opens.
    EXPECT_EQ(checkedStyle(), 2);
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("Blue")));
    EXPECT_EQ(markedStyle(), 1);
    // Choosing Blue, item 1, changes the session's book record at once.
    EXPECT_EQ(window->Session().BookRecord().IndexStyle, 1);
    auto* caption = Find<QWidget>(*window, "PB_caption");
    ASSERT_TRUE(ClickControlAt(caption, QPoint(caption->width() - 40, 10))); // put away
    ASSERT_FALSE(contents->isVisible());
    // After the panel is put away and opened again, the choice must still be marked.
    EXPECT_EQ(checkedStyle(), 1);
    CloseMenus();
    BookDatabase db;
    ASSERT_EQ(db.open(book, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
    // The choice is also written to the book file, read here in read-only mode.
    EXPECT_EQ(db.scalar("select BookindexStyle from books").asInt64(), 1);
}

TEST_F(ReachableTest, theContentsStyleButtonIsOfferedForAPlainBookButNotInAnExeBook)
{
    // The EXE book carries the same book behind a stand-in runtime, as the maker writes it.
    const QString runtime = folder + QStringLiteral("/runtime");
    WriteTestFile(runtime, QByteArray("runtime"));
    const QString exe = folder + QStringLiteral("/MyBook");
    ExeBookTrailer trailer;
    trailer.Tag = kExeBookTag;
    trailer.ShowStart = 0;
    // Writes the book into an EXE book at exe, with a trailer tagged kExeBookTag.
    ASSERT_TRUE(WriteExeBook(trailer, book, exe, true, runtime, nullptr));
    struct Case
    {
        const char* name;
        QString path;
        bool exeBook;
        bool styleShown;
    };
    const Case cases[] = {
        { "plain book", book, false, true },
        { "EXE book", exe, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDialogAnswers answers;
        // The same contents panel is opened on both files. Only the plain book may show the style
        // button.
        TFrm_main window(c.path, c.exeBook);
        ASSERT_TRUE(window.FormCreate());
        ActivateWindow(window);
        ASSERT_TRUE(window.BookOpen());
        ASSERT_EQ(window.ExeBookMode(), c.exeBook);
        auto* contents = Find<TIndexPanel>(window, "pnl_index");
        ASSERT_NE(contents, nullptr);
        ASSERT_TRUE(ClickHotButton(window, "hotbtn_Index"));
        window.ApplicationEvents1ActionUpdate();
        ASSERT_TRUE(contents->isVisible());
        auto* style = Find<QWidget>(*contents, "spd_indexStyle");
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->isVisible(), c.styleShown);
    }
}

TEST_F(ReachableTest, nextAndPriorTuneFollowThePlayList)
{
    // The tests' own sound server gives the reader its output.
    ASSERT_FALSE(QMediaDevices::audioOutputs().isEmpty());
    {
        BookDatabase db;
        ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
        BookQuery medias(db, "select * from Medias");
        medias.open();
        for (const char* name : { "a", "b" }) {
            medias.append();
            medias.setText("url", QByteArray("C:\\m\\") + name + ".mp3");
            medias.setText("caption", QByteArray(name));
            // Each tune's media is 4096 bytes; the test checks only that the play list holds both.
            medias.setBytes("media", QByteArray(4096, 'x'));
            medias.post();
        }
    }
    ScopedDialogAnswers answers;
    const auto window = Open(book);
    // Waits for the tunes to be extracted, then runs the tick, so the next and prior actions
    // reflect a play list of two.
    FindNamed<TMusicUi>(window.get())->WaitForExtraction();
    QApplication::processEvents();
    window->ApplicationEvents1ActionUpdate();
    ASSERT_EQ(FindNamed<TMusicUi>(window.get())->PlayList().size(), 2u);
    EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("ANextMedia"))->isEnabled());
    EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("APriorMedia"))->isEnabled());
}

TEST_F(ReachableTest, theMediaPlayerIsMadeForABookWithMusicOrTheMusicListOnly)
{
    ASSERT_FALSE(QMediaDevices::audioOutputs().isEmpty());
    ScopedDialogAnswers answers;
    {
        // The media library scans its plugins the first time a player is made: no book without
        // music pays for it.
        const auto window = Open(book);
        auto* music = FindNamed<TMusicUi>(window.get());
        // A book with no music has no player until the music list is asked for.
        EXPECT_EQ(music->Player(), nullptr);
        // The list dialog is replaced with one that does nothing, so clicking the list button does
        // not block the test in a modal dialog.
        music->runListDialog = [](TFrm_Music&) {};
        ASSERT_TRUE(RaiseBottomBar(*window));
        ASSERT_TRUE(ClickControl(FindNamed<QWidget>(window.get(), "hotbtn_media")));
        ASSERT_TRUE(ClickControl(music->pnl_media()->btn_list));
        EXPECT_NE(music->Player(), nullptr);
    }
    AddTune(1);
    const auto window = Open(book);
    auto* music = FindNamed<TMusicUi>(window.get());
    music->WaitForExtraction();
    // With a tune in the book, the player is made once the tunes are extracted.
    EXPECT_NE(music->Player(), nullptr);
}

TEST_F(ReachableTest, aTunePlayedFromTheMusicPanelMovesItsTimeLabel)
{
    ASSERT_FALSE(QMediaDevices::audioOutputs().isEmpty());
    AddTune(3);
    // Volume 0 lets the tune play silently.
    TavioSet.MediaVolume = 0;
    ScopedDialogAnswers answers;
    const auto window = Open(book);
    auto* music = FindNamed<TMusicUi>(window.get());
    music->WaitForExtraction();
    ASSERT_TRUE(RaiseBottomBar(*window));
    ASSERT_TRUE(ClickControl(FindNamed<QWidget>(window.get(), "hotbtn_media")));
    // Play is clicked only when pause is not already enabled, that is, when the tune is not
    // playing yet.
    if (!music->Action("APauseMedia")->isEnabled()) {
        ASSERT_TRUE(ClickControl(music->pnl_media()->btn_play));
    }
    const QLabel* time = music->pnl_media()->lab_MTime;
    // The label must reach 0:02 within 30 s, and show the whole length of the 3-second tune as
    // 0:03.
    EXPECT_TRUE(RunEventsUntil([time] { return time->text().startsWith(QStringLiteral("0:02")); }, 30000))
        << time->text().toStdString();
    EXPECT_TRUE(time->text().endsWith(QStringLiteral(" / 0:03"))) << time->text().toStdString();
}

TEST_F(ReachableTest, theRibbonLeavesWithItsPageAndMakesRoomForTextMode)
{
    ScopedDialogAnswers answers;
    const auto window = Open(book);
    auto* view = Find<TPageView>(*window, "PB");
    auto* ribbon = Find<TBookmarkRibbon>(*window, "PB_Bkmark");
    ASSERT_NE(ribbon, nullptr);
    view->ShowPage(3);
    window->ApplicationEvents1ActionUpdate();
    // Answers the text prompt the bookmark key opens, so the mark on page 3 is made without a
    // person.
    answers.PresetInput(QStringLiteral("这里"));
    PressKey(*window, Qt::Key_Backslash);
    ASSERT_TRUE(ribbon->isVisible());

    // Text mode over a marked spread: the ribbon would cover the text.
    PressKey(*window, Qt::Key_T);
    ASSERT_TRUE(view->textModeShown());
    EXPECT_FALSE(ribbon->isVisible());
    // The line numbers stand out from their ground.
    TTextModeEditor* editor = view->TextEditor();
    const QImage shot = editor->grab().toImage();
    // The pixel 2 in and 3 up from the bottom-left of the editor is taken as the ground beside the
    // line numbers; its lightness must be over 128.
    const QColor ground = shot.pixelColor(2, shot.height() - 3);
    EXPECT_GT(ground.lightness(), 128);

    // To single-page mode, on to another page there, and back to the spread.
    ActivateWindow(*window);
    // Return switches to single-page mode. Three Rights move on from the marked page, and Escape
    // goes back to the spread.
    PressKey(*window, Qt::Key_Return);
    ASSERT_FALSE(window->DoublePage());
    PressKey(*window, Qt::Key_Right);
    PressKey(*window, Qt::Key_Right);
    PressKey(*window, Qt::Key_Right);
    PressKey(*window, Qt::Key_Escape);
    ASSERT_TRUE(window->DoublePage());
    // The spread must have left the marked page, so the hidden ribbon shows it went with its page.
    ASSERT_NE(view->navigator().CurrentRowPageNumber(), 4);
    EXPECT_FALSE(ribbon->isVisible());
}

TEST_F(ReachableTest, theLensEndsWithTheClick)
{
    ScopedDialogAnswers answers;
    const auto window = Open(book);
    auto* view = Find<TPageView>(*window, "PB");
    PressKey(*window, Qt::Key_Right);
    // Taken before the lens is turned on with W, to be compared with the view after the click.
    const QImage before = view->grab().toImage();
    PressKey(*window, Qt::Key_W);
    const QPoint at(view->width() / 4, view->height() / 2);
    QTest::mouseMove(view, at);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    QTest::mouseMove(view, at + QPoint(40, 40));
    QApplication::processEvents();
    // After the click ends the lens, a further move must not draw it again, so the view matches
    // the picture from before it.
    EXPECT_EQ(view->grab().toImage(), before);
}
