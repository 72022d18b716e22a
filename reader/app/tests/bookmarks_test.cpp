// Bookmarks: style files inside "BkMark/", the proposed caption, the ribbon over the page and the
// list, stored in the book.
#include "bookmarkribbon.h"

#include "bookmarkpictures.h"
#include "frmmain.h"
#include "messagebox.h"
#include "pageview.h"
#include "settings.h"
#include "windowtestsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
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
    QFile(app + QStringLiteral("/BkMark/Red.gif")).open(QIODevice::WriteOnly);
    const QString t1 = app + QStringLiteral("/BkMark/Tavio1.bkm");
    const QString t2 = app + QStringLiteral("/BkMark/Tavio2.bkm");
    EXPECT_EQ(BookmarkStyleInFolder(QStringLiteral("C:\\Program Files\\Tavio\\BkMark\\red.GIF"), app),
        app + QStringLiteral("/BkMark/Red.gif"));
    EXPECT_EQ(BookmarkStyleInFolder(QStringLiteral("/etc/passwd"), app), QString());
    EXPECT_EQ(BookmarkStyleInFolder(QStringLiteral(".."), app), QString());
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
    EXPECT_EQ(DefaultBookmarkCaption(Gbk("书名"), page), Gbk("书名第12页"));
    page.isindex = true;
    page.indextitle = Gbk("第三章");
    EXPECT_EQ(DefaultBookmarkCaption(Gbk("书名"), page), Gbk("书名第三章"));
    page = Tpagereco();
    page.pagetype = 0;
    page.pagenumber = -2;
    EXPECT_EQ(DefaultBookmarkCaption(Gbk("书"), page), Gbk("书封面"));
    page.pagenumber = 0;
    EXPECT_EQ(DefaultBookmarkCaption(Gbk("书"), page), Gbk("书提要"));

    const QSize ribbon(30, 100), panel(900, 650);
    EXPECT_EQ(ClampRibbonPos(QPoint(-500, -500), ribbon, panel), QPoint(-20, -90));
    EXPECT_EQ(ClampRibbonPos(QPoint(5000, 5000), ribbon, panel), QPoint(890, 640));
    EXPECT_EQ(ClampRibbonPos(QPoint(400, 20), ribbon, panel), QPoint(400, 20));
}

namespace {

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
    static QStringList Captions(TFrm_main& window)
    {
        QStringList captions;
        for (const TPageListItem& item : window.Session().lst_bkmark())
            captions << FromAnsi(item.caption);
        return captions;
    }
    static void Show(TFrm_main& window, int page)
    {
        window.PageView()->ShowPage(page);
        window.ApplicationEvents1ActionUpdate();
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
        TPageView* view = window.PageView();
        Show(window, 3); // the spread of pages 3 and 4: the bookmark goes on page 4
        answers.PresetInput(QStringLiteral("读到这里"));
        window.findChild<QAction*>(QStringLiteral("ANewBkmark"))->trigger();
        EXPECT_EQ(answers.InputPrompts().last(), QStringLiteral("新增书签，请输入书签标题"));
        EXPECT_EQ(Captions(window), QStringList { QStringLiteral("读到这里") });
        TBookmarkRibbon* ribbon = window.BookmarkRibbon();
        ASSERT_TRUE(ribbon->isVisible());
        // At the top, 2 pixels right of the middle of the page box.
        EXPECT_NEAR(ribbon->x(), view->x() + view->width() / 2 + 2, 1);
        EXPECT_EQ(ribbon->y(), 0);
        EXPECT_NEAR(ribbon->width(), PaintBookmarkRibbon(2).width() * window.Zoom(), 1);

        window.findChild<QAction*>(QStringLiteral("ANewBkmark"))->trigger();
        EXPECT_EQ(answers.MessageTexts().last(), QStringLiteral("本页已有一个书签"));

        // Dragged, left and come back to: the ribbon is where it was put.
        ribbon->move(300, 40);
        Show(window, 5);
        EXPECT_FALSE(ribbon->isVisible());
        answers.PresetInput(QStringLiteral(""));
        window.findChild<QAction*>(QStringLiteral("ANewBkmark"))->trigger();
        EXPECT_EQ(answers.MessageTexts().last(), QStringLiteral("请输入一个书签标题"));
        answers.PresetInput(QStringLiteral("第五页"));
        window.findChild<QAction*>(QStringLiteral("ANewBkmark"))->trigger();
        Show(window, 3);
        ASSERT_TRUE(ribbon->isVisible());
        EXPECT_EQ(ribbon->pos(), QPoint(300, 40));

        // Deleting another page's bookmark from the list leaves this ribbon alone.
        window.DeleteBookmarkAt(1);
        EXPECT_TRUE(ribbon->isVisible());
        window.SaveLastRead();
    }
    ScopedDialogAnswers answers;
    TFrm_main again(book, false);
    ASSERT_TRUE(again.FormCreate());
    EXPECT_EQ(Captions(again), QStringList { QStringLiteral("读到这里") });
    answers.PresetButton(kIdYes);
    again.ADeleteAllbkMark();
    EXPECT_TRUE(Captions(again).isEmpty());
    EXPECT_EQ(answers.MessageTexts().last(), QStringLiteral("删除全部书签，确信吗？"));
}

TEST_F(BookmarkWindowTest, listPanelGoesToTheBookmarkedPage)
{
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    ActivateWindow(window);
    Show(window, 7);
    answers.PresetInput(QStringLiteral("七"));
    window.findChild<QAction*>(QStringLiteral("ANewBkmark"))->trigger();
    Show(window, 1);
    PressKey(window, Qt::Key_K);
    TBookmarkPanel* panel = window.BookmarkPanel();
    ASSERT_TRUE(panel->isVisible());
    ASSERT_EQ(panel->lst_bkmark->count(), 1);
    const int marked = window.Session().lst_bkmark()[0].page->pagenumber; // the spread's right page
    EXPECT_EQ(marked, 8);
    panel->lst_bkmark->setCurrentRow(0);
    QTest::keyClick(panel->lst_bkmark, Qt::Key_Return);
    EXPECT_EQ(window.PageView()->navigator().CurrentRowPageNumber(), marked);
    QTest::keyClick(panel->lst_bkmark, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
}
