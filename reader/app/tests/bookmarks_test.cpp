// Bookmarks: style files inside "BkMark/", the proposed caption, the ribbon over the page and the
// list, stored in the book.
#include "bookmarkribbon.h"

#include "bookmarkpictures.h"
#include "clicks.h"
#include "frmmain.h"
#include "messagebox.h"
#include "pageview.h"
#include "settings.h"
#include "windowtestsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>

namespace {

QString AppWithStyles(bool first, bool second)
{
    const QString app = SetUpAppFolder();
    QDir(app).mkpath(QStringLiteral("BkMark"));
    if (first)
        PaintBookmarkRibbon(1).save(app + QStringLiteral("/BkMark/Tavio1.bkm"), "PNG");
    if (second)
        PaintBookmarkRibbon(2).save(app + QStringLiteral("/BkMark/Tavio2.bkm"), "PNG");
    return app;
}

} // namespace

TEST(BookmarkStyles, FilesResolveByNameInsideTheFolderWithFallbacks)
{
    const QString app = AppWithStyles(true, true);
    // An empty Red.gif is created only so that a style can be found by its name.
    QFile(app + QStringLiteral("/BkMark/Red.gif")).open(QIODevice::WriteOnly);
    const QString t1 = app + QStringLiteral("/BkMark/Tavio1.bkm");
    const QString t2 = app + QStringLiteral("/BkMark/Tavio2.bkm");
    // Only the file name of the outside path is used, matched against the folder regardless of
    // case: "red.GIF" resolves to Red.gif.
    EXPECT_EQ(BookmarkStyleInFolder(QStringLiteral("C:\\Program Files\\Tavio\\BkMark\\red.GIF"), app),
        app + QStringLiteral("/BkMark/Red.gif"));
    // A name with no match in the folder, or "..", resolves to an empty string.
    EXPECT_EQ(BookmarkStyleInFolder(QStringLiteral("/etc/passwd"), app), QString());
    EXPECT_EQ(BookmarkStyleInFolder(QStringLiteral(".."), app), QString());
    // For a missing style, ChooseBookmarkStyle falls back to Tavio2 first. With Tavio2 removed it
    // takes Tavio1, and once both are gone RibbonStyleFile returns empty.
    EXPECT_EQ(ChooseBookmarkStyle(QStringLiteral("missing.bkm"), app), t2);
    EXPECT_EQ(RibbonStyleFile(QStringLiteral("missing.bkm"), app), t1); // the other order
    QFile::remove(t2);
    EXPECT_EQ(ChooseBookmarkStyle(QString(), app), t1);
    QFile::remove(t1);
    EXPECT_EQ(RibbonStyleFile(QString(), app), QString()); // no ribbon
}

TEST(BookmarkStyles, DefaultCaptionAndTheRibbonsDragLimits)
{
    Tpagereco page;
    page.pagetype = 2;
    page.pagenumber = 12;
    // A body page is named by the book title and its page number. An index page uses its index
    // title instead of its number.
    EXPECT_EQ(DefaultBookmarkCaption(Gbk("书名"), page), Gbk("书名第12页"));
    page.isindex = true;
    page.indextitle = Gbk("第三章");
    EXPECT_EQ(DefaultBookmarkCaption(Gbk("书名"), page), Gbk("书名第三章"));
    // Reset to a default record so that the index flag and title of the last case do not carry
    // into the front-page cases.
    page = Tpagereco();
    page.pagetype = 0;
    page.pagenumber = -2;
    // Page type 0 with number -2 gives the cover caption, and number 0 gives a different
    // front-page caption.
    EXPECT_EQ(DefaultBookmarkCaption(Gbk("书"), page), Gbk("书封面"));
    page.pagenumber = 0;
    EXPECT_EQ(DefaultBookmarkCaption(Gbk("书"), page), Gbk("书提要"));

    // The ribbon may leave the panel, but 10 pixels stay inside on each side. A 30 by 100 ribbon
    // in a 900 by 650 panel keeps its top left between (-20, -90) and (890, 640).
    const QSize ribbon(30, 100), panel(900, 650);
    EXPECT_EQ(ClampRibbonPos(QPoint(-500, -500), ribbon, panel), QPoint(-20, -90));
    EXPECT_EQ(ClampRibbonPos(QPoint(5000, 5000), ribbon, panel), QPoint(890, 640));
    EXPECT_EQ(ClampRibbonPos(QPoint(400, 20), ribbon, panel), QPoint(400, 20));
}

namespace {

// Window fixture: quiet settings, full screen, both styles present with Tavio2 as the recent
// style, and an eight-page text book.
class BookmarkWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetQuietReaderSettings();
        TavioSet.FullScreen = true;
        AppWithStyles(true, true);
        TavioSet.recentBookMarkfile = ToAnsi(GetAppFolder() + QStringLiteral("/BkMark/Tavio2.bkm"));
        folder = MakeTestFolder(QStringLiteral("books"));
        book = BookWithTextPages(folder, "marks.pfq", 8);
    }
    // The captions of the session's bookmark list, converted from ANSI, in list order.
    static QStringList Captions(TFrm_main& window)
    {
        QStringList captions;
        for (const TPageListItem& item : window.Session().lst_bkmark())
            captions << FromAnsi(item.caption);
        return captions;
    }
    static TPageView* View(TFrm_main& window) { return FindNamed<TPageView>(&window, "PB"); }
    // After showing the page, it runs the window's action update so the window's actions and
    // controls follow the new page before the test checks them.
    static void Show(TFrm_main& window, int page)
    {
        View(window)->ShowPage(page);
        window.ApplicationEvents1ActionUpdate();
    }
    // "新增书签" by its key, the caption typed into the question.
    static void AddBookmark(TFrm_main& window, ScopedDialogAnswers& answers, const QString& caption)
    {
        // The answer is set before the key press because the question is asked while the key is
        // being handled.
        answers.PresetInput(caption);
        PressKey(window, Qt::Key_Backslash);
    }
    // The ribbon pulled by the mouse so that its top left lands at to.
    static void DragRibbon(TBookmarkRibbon* ribbon, QPoint to)
    {
        // The ribbon is grabbed at its centre, which must be a drawn point. Moving by to minus its
        // position, in ribbon coordinates, brings its top left to to.
        const QPoint grip(ribbon->width() / 2, ribbon->height() / 2);
        ASSERT_TRUE(DrawnAt(ribbon, grip));
        QTest::mousePress(ribbon, Qt::LeftButton, Qt::NoModifier, grip);
        QTest::mouseMove(ribbon, grip + to - ribbon->pos());
        QTest::mouseRelease(ribbon, Qt::LeftButton, Qt::NoModifier, grip + to - ribbon->pos());
    }
    // The list opened with its key, row clicked as the rules see it, then an item of its menu.
    static void ListMenuItem(TFrm_main& window, int row, const char* caption)
    {
        auto* panel = FindNamed<TBookmarkPanel>(&window, "pnl_bkmark");
        ASSERT_NE(panel, nullptr);
        // K is pressed only when the panel is hidden, so a second call does not press it on a
        // panel already open.
        if (!panel->isVisible())
            PressKey(window, Qt::Key_K);
        ASSERT_TRUE(panel->isVisible());
        ASSERT_TRUE(ClickRow(panel->lst_bkmark, row));
        // The row is clicked and the action update run before the right click, so the menu acts on
        // that row.
        window.ApplicationEvents1ActionUpdate();
        ASSERT_TRUE(RightClickRow(panel->lst_bkmark, row));
        ASSERT_TRUE(ClickMenuItem(QString::fromUtf8(caption)));
    }
    QString folder;
    QString book;
};

} // namespace

TEST_F(BookmarkWindowTest, aNewBookmarkHangsItsRibbonAndIsKeptInTheBook)
{
    {
        ScopedDialogAnswers answers;
        TFrm_main window(book, false);
        ASSERT_TRUE(window.FormCreate());
        ActivateWindow(window);
        TPageView* view = View(window);
        auto* ribbon = FindNamed<TBookmarkRibbon>(&window, "PB_Bkmark");
        ASSERT_NE(ribbon, nullptr);
        Show(window, 3); // the spread of pages 3 and 4: the bookmark goes on page 4
        AddBookmark(window, answers, QStringLiteral("读到这里"));
        EXPECT_EQ(answers.InputPrompts().last(), QStringLiteral("新增书签，请输入书签标题"));
        EXPECT_EQ(Captions(window), QStringList { QStringLiteral("读到这里") });
        ASSERT_TRUE(ribbon->isVisible());
        // At the top, 2 pixels right of the middle of the page box.
        EXPECT_NEAR(ribbon->x(), view->x() + view->width() / 2 + 2, 1);
        EXPECT_EQ(ribbon->y(), 0);
        // The width is Tavio2's painted width times the zoom, as Tavio2 is the recent style set in
        // SetUp.
        EXPECT_NEAR(ribbon->width(), PaintBookmarkRibbon(2).width() * view->zoom(), 1);

        // A second add on the same spread asks nothing and is refused with a message.
        PressKey(window, Qt::Key_Backslash);
        EXPECT_EQ(answers.MessageTexts().last(), QStringLiteral("本页已有一个书签"));

        // Dragged, left and come back to: the ribbon is where it was put.
        DragRibbon(ribbon, QPoint(300, 40));
        EXPECT_EQ(ribbon->pos(), QPoint(300, 40));
        Show(window, 5);
        // The spread of pages 5 and 6 has no bookmark, so the ribbon is hidden.
        EXPECT_FALSE(ribbon->isVisible());
        // An empty caption is refused with a message, and no bookmark is added.
        AddBookmark(window, answers, QStringLiteral(""));
        EXPECT_EQ(answers.MessageTexts().last(), QStringLiteral("请输入一个书签标题"));
        AddBookmark(window, answers, QStringLiteral("第五页"));
        Show(window, 3);
        ASSERT_TRUE(ribbon->isVisible());
        // Back on page 3 the ribbon is where it was dragged, so each bookmark keeps its own ribbon
        // place.
        EXPECT_EQ(ribbon->pos(), QPoint(300, 40));

        // Deleting another page's bookmark from the list leaves this ribbon alone.
        ListMenuItem(window, 1, "删除书签");
        EXPECT_EQ(Captions(window), QStringList { QStringLiteral("读到这里") });
        EXPECT_TRUE(ribbon->isVisible());
        // The place is saved before the window goes out of scope. The second window then reads the
        // bookmark list from the book.
        window.SaveLastRead();
    }
    ScopedDialogAnswers answers;
    TFrm_main again(book, false);
    ASSERT_TRUE(again.FormCreate());
    ActivateWindow(again);
    EXPECT_EQ(Captions(again), QStringList { QStringLiteral("读到这里") });
    // Yes is set in advance for the confirmation that delete-all shows.
    answers.PresetButton(kIdYes);
    ListMenuItem(again, 0, "全部删除");
    EXPECT_TRUE(Captions(again).isEmpty());
    EXPECT_EQ(answers.MessageTexts().last(), QStringLiteral("删除全部书签，确信吗？"));
}

TEST_F(BookmarkWindowTest, theRibbonsPlaceIsKeptWhenTheWindowClosesOnItsPage)
{
    // Closing hides the window, and with it the ribbon: its place is taken before.
    {
        ScopedDialogAnswers answers;
        TFrm_main window(book, false);
        ASSERT_TRUE(window.FormCreate());
        ActivateWindow(window);
        Show(window, 3);
        AddBookmark(window, answers, QStringLiteral("这里"));
        auto* ribbon = FindNamed<TBookmarkRibbon>(&window, "PB_Bkmark");
        ASSERT_TRUE(ribbon && ribbon->isVisible());
        DragRibbon(ribbon, QPoint(260, 30));
        // close() returns true only when the window accepts being closed.
        EXPECT_TRUE(window.close());
    }
    ClearPendingQuit();
    ScopedDialogAnswers answers;
    TFrm_main again(book, false);
    ASSERT_TRUE(again.FormCreate());
    ActivateWindow(again);
    Show(again, 3);
    auto* ribbon = FindNamed<TBookmarkRibbon>(&again, "PB_Bkmark");
    ASSERT_TRUE(ribbon && ribbon->isVisible());
    // The ribbon is back at (260, 30), so its place was stored before closing hid it.
    EXPECT_EQ(ribbon->pos(), QPoint(260, 30));
}

TEST_F(BookmarkWindowTest, listPanelGoesToTheBookmarkedPage)
{
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    ActivateWindow(window);
    Show(window, 7);
    AddBookmark(window, answers, QStringLiteral("七"));
    Show(window, 1);
    PressKey(window, Qt::Key_K);
    auto* panel = FindNamed<TBookmarkPanel>(&window, "pnl_bkmark");
    ASSERT_TRUE(panel && panel->isVisible());
    ASSERT_EQ(panel->lst_bkmark->count(), 1);
    // The bookmark made while page 7 showed is on page 8. Return on the selected row goes there,
    // and Escape hides the panel.
    const int marked = window.Session().lst_bkmark()[0].page->pagenumber; // the spread's right page
    EXPECT_EQ(marked, 8);
    ASSERT_TRUE(ClickRow(panel->lst_bkmark, 0));
    QTest::keyClick(panel->lst_bkmark, Qt::Key_Return);
    EXPECT_EQ(View(window)->navigator().CurrentRowPageNumber(), marked);
    QTest::keyClick(panel->lst_bkmark, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(BookmarkWindowTest, theEdgeStripsMenuListsTheBookmarksAndGoesToOne)
{
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    ActivateWindow(window);
    Show(window, 5);
    AddBookmark(window, answers, QStringLiteral("第六页"));
    Show(window, 1);
    auto* strip = FindNamed<QWidget>(&window, "pb_RightEdge"); // the pages still to read
    ASSERT_NE(strip, nullptr);
    // The right click on the middle of the strip opens a menu of bookmark captions. Choosing one
    // goes to the marked page, 6 from the spread of pages 5 and 6.
    ASSERT_TRUE(RightClickControlAt(strip, QPoint(strip->width() / 2, strip->height() / 2)));
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("第六页")));
    EXPECT_EQ(View(window)->navigator().CurrentRowPageNumber(), 6);
}

TEST_F(BookmarkWindowTest, theRibbonsMenuChangesItsStyleAndTransparency)
{
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    ActivateWindow(window);
    // The zoom is read once; each width is compared with the style's painted width times this
    // zoom.
    const double zoom = View(window)->zoom();
    Show(window, 3);
    AddBookmark(window, answers, QStringLiteral("样式"));
    auto* ribbon = FindNamed<TBookmarkRibbon>(&window, "PB_Bkmark");
    ASSERT_TRUE(ribbon && ribbon->isVisible());
    EXPECT_NEAR(ribbon->width(), PaintBookmarkRibbon(2).width() * zoom, 1);
    const QPoint grip(ribbon->width() / 2, ribbon->height() / 2);

    ASSERT_TRUE(RightClickControlAt(ribbon, grip));
    // Choosing the first style stores its path as the recent style and redraws the ribbon at
    // Tavio1's width.
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("书签样式1")));
    const QString first = QDir(GetAppFolder()).filePath(QStringLiteral("BkMark/Tavio1.bkm"));
    EXPECT_EQ(FromAnsi(TavioSet.recentBookMarkfile).toStdString(), first.toStdString());
    EXPECT_NEAR(ribbon->width(), PaintBookmarkRibbon(1).width() * zoom, 1);
    // The page keeps its style: away and back, the same ribbon.
    Show(window, 5);
    Show(window, 3);
    ASSERT_TRUE(ribbon->isVisible());
    EXPECT_NEAR(ribbon->width(), PaintBookmarkRibbon(1).width() * zoom, 1);

    // The starting state is asserted so the toggle is seen going from off to on.
    ASSERT_FALSE(TavioSet.TransParentBkmark);
    ASSERT_TRUE(RightClickControlAt(ribbon, grip));
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("半透明")));
    EXPECT_TRUE(TavioSet.TransParentBkmark);
    // Both the setting and the ribbon's own transparent flag change.
    EXPECT_TRUE(ribbon->transparent);
    // A double click on the ribbon toggles it back.
    QTest::mouseDClick(ribbon, Qt::LeftButton, Qt::NoModifier, grip);
    EXPECT_FALSE(TavioSet.TransParentBkmark);
}

TEST_F(BookmarkWindowTest, aStyleFromElsewhereIsCopiedIntoTheStyleFolderUnlessItsNameIsTaken)
{
    const QString outside = MakeTestFolder(QStringLiteral("styles"));
    PaintBookmarkRibbon(1).save(outside + QStringLiteral("/Red.png"), "PNG");
    PaintBookmarkRibbon(2).save(outside + QStringLiteral("/Tavio1.bkm"), "PNG"); // a name in use
    // Two cases: a new name is copied into the style folder and used, while a name already in the
    // folder is refused.
    const struct
    {
        const char* file;
        const char* stored; // inside "BkMark/"; empty: refused
        int width; // of the ribbon's style, at zoom 1
    } cases[] = {
        { "Red.png", "Red.png", PaintBookmarkRibbon(1).width() },
        { "Tavio1.bkm", "", 0 },
    };
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    ActivateWindow(window);
    Show(window, 3);
    AddBookmark(window, answers, QStringLiteral("别处"));
    auto* ribbon = FindNamed<TBookmarkRibbon>(&window, "PB_Bkmark");
    ASSERT_TRUE(ribbon && ribbon->isVisible());
    const QString styles = QDir(GetAppFolder()).filePath(QStringLiteral("BkMark/"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString before = FromAnsi(TavioSet.recentBookMarkfile);
        // The message count is taken before the menu, so the refused case can check for exactly
        // one new message.
        const int shownMessages = int(answers.MessageTexts().size());
        answers.PresetFileName(outside + QLatin1Char('/') + QLatin1String(c.file));
        ASSERT_TRUE(RightClickControlAt(ribbon, QPoint(ribbon->width() / 2, ribbon->height() / 2)));
        ASSERT_TRUE(ClickMenuItem(QStringLiteral("更多书签样式...")));
        EXPECT_EQ(answers.FileDialogs().last().caption, QStringLiteral("选择书签样式"));
        // An empty stored name marks the refused case.
        if (*c.stored) {
            EXPECT_EQ(FromAnsi(TavioSet.recentBookMarkfile).toStdString(),
                QString(styles + QLatin1String(c.stored)).toStdString());
            EXPECT_TRUE(QFileInfo(styles + QLatin1String(c.stored)).isFile());
            // The copied style is in use: the ribbon takes its width at the current zoom.
            EXPECT_NEAR(ribbon->width(), c.width * View(window)->zoom(), 1);
        } else {
            ASSERT_EQ(int(answers.MessageTexts().size()), shownMessages + 1);
            EXPECT_EQ(answers.MessageTexts().last(), QStringLiteral("保存书签出错"));
            EXPECT_EQ(FromAnsi(TavioSet.recentBookMarkfile), before);
            // The style of that name in the folder is left as it was.
            EXPECT_EQ(QImage(styles + QLatin1String(c.file)).size(), PaintBookmarkRibbon(1).size());
        }
    }
}
