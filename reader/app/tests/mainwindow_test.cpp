// The main window in this process, offscreen, on books built by the test.
#include "frmmain.h"

#include "bookdatabase.h"
#include "bookformat.h"
#include "httpfixture.h"
#include "messagebox.h"
#include "pageview.h"
#include "programstart.h"
#include "qvhotbutton.h"
#include "readerfixtures.h"
#include "readerrules.h"
#include "settings.h"
#include "testsupport.h"
#include "viewlayout.h"
#include "websitelist.h"
#include "windowtestsupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QImage>

#include "apptestpictures.h"

#include <gtest/gtest.h>

namespace {

// Fixture: default settings with the closing question and the speech check turned off, so that no
// window waits for an answer; every test gets a fresh "books" folder.
class MainWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetDefaultSettings();
        TavioSet.QueryClose = false;
        TavioSet.PromptCheckSpeech = false; // the tests have a sound output: no speech check at start
        SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("books"));
    }
    // Builds a three-page book: a dark red 230 x 325 picture cover as page 0 and two text pages.
    // The cover's colour is what the first tests sample to find the cover half, and its size is
    // what the cover export must give back.
    QString Book(const char* name)
    {
        const QString path = MakeBook(folder, QString::fromLatin1(name));
        AddPages(path,
            { PageSpec(0, 0, false, "", "", 1, EncodePicturePage(Jpeg({ 230, 325 }, QColor(140, 20, 20)))),
                PageSpec(2, 1, false, "", "", 2, EncodeTextPage(Gbk("第一页"), true)),
                PageSpec(2, 2, false, "", "", 2, EncodeTextPage(Gbk("第二页"), true)) });
        return path;
    }
    QString folder;
};

} // namespace

TEST_F(MainWindowTest, opensTheStartBookAndShowsTheCoverSpreadWithTheBottomBar)
{
    const QString book = Book("a.pfq");
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    EXPECT_TRUE(window.BookOpen());
    EXPECT_EQ(window.BookPath(), book);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tavio"));
    ASSERT_FALSE(window.ShownSpread().isNull());
    // The spread fills the page box at the zoom the screen allows (460 x 650 pages, gutter 40).
    EXPECT_EQ(window.ShownSpread().size(), FindNamed<TPageView>(&window, "PB")->size());
    EXPECT_DOUBLE_EQ(window.Zoom(), CalcBookZoom(0, window.WorkArea().size(), QSize(2 * 460 + 40, 650)));
    // The cover stands alone on the right half.
    const QImage& spread = window.ShownSpread();
    // Samples the centre of the right half (three quarters across, halfway down), where only the
    // cover stands; the tolerance of 12 leaves room for colour shifts from encoding and scaling.
    const QRgb cover = spread.pixel(spread.width() * 3 / 4, spread.height() / 2);
    EXPECT_NEAR(qRed(cover), 140, 12);
    EXPECT_NEAR(qGreen(cover), 20, 12);

    window.show();
    QWidget* bar = FindNamed<QWidget>(&window, "img_Bottombar");
    ASSERT_NE(bar, nullptr);
    // Nine buttons at a 66-pixel pitch after an 8-pixel margin need a bar at least 8 + 66 × 9 =
    // 602 wide.
    EXPECT_GE(bar->width(), 8 + 66 * 9);
    const char* const buttons[] = { "hotbtn_bbs", "hotbtn_folder", "hotbtn_Search", "hotbtn_Index",
        "hotbtn_Page", "hotbtn_bkmark", "hotbtn_speech", "hotbtn_media", "hotbtn_set" };
    // Button k stands at x = 8 + 66k, y = 17; for example, the fifth (k = 4) is at (272, 17).
    for (int k = 0; k < kBottomBarButtons; ++k)
        EXPECT_EQ(FindNamed<QWidget>(bar, buttons[k])->pos(), QPoint(8 + 66 * k, 17)) << k;
    // The pointer raises the bar; over the pages again, it sinks by all but its top strip.
    const int sunk = bar->y();
    ASSERT_TRUE(RaiseBottomBar(window));
    EXPECT_EQ(bar->y(), sunk - 58);
    // The pointer leaves the bar for the pages.
    QEvent leave(QEvent::Leave);
    // The Leave is sent straight to the bar, so the bar sees the pointer go before it moves over
    // the page view.
    QApplication::sendEvent(bar, &leave);
    MovePointerOver(FindNamed<TPageView>(&window, "PB"), QPointF(100, 100));
    EXPECT_EQ(bar->y(), sunk);
    ASSERT_TRUE(RaiseBottomBar(window));
    EXPECT_EQ(bar->y(), sunk - 58);

    // EXE-only hiding does not apply to a plain book.
    window.ApplicationEvents1ActionUpdate();
    EXPECT_TRUE(window.findChild<QAction*>(QStringLiteral("AExportExeBook"))->isVisible());
    EXPECT_TRUE(window.findChild<QAction*>(QStringLiteral("AOpenbookfromDialog"))->isVisible());
    EXPECT_TRUE(window.findChild<QAction*>(QStringLiteral("AExportText"))->isVisible());

    // The screenshot is kept in the test output for a person to look at; nothing is checked on it.
    const QImage shot = window.grab().toImage();
    shot.save(TestOutputFolder() + QStringLiteral("/reader-main.png"));
}

TEST_F(MainWindowTest, withoutAWebHostTheHalfBesideTheCoverIsPaperLikeTheBooksPages)
{
    const QString book = Book("paper.pfq");
    // An empty host must give paper on the half beside the cover; a set host must leave that half
    // black.
    struct Case
    {
        const char* host;
        bool paper;
    } const cases[] = { { "", true }, { "www.example.com", false } };
    for (const Case& c : cases) {
        SetMakerWebHost(QString::fromLatin1(c.host));
        ScopedDialogAnswers answers;
        TFrm_main window(book, false);
        ASSERT_TRUE(window.FormCreate());
        window.show();
        // ShownSpread hands back a reference that the next turn redraws, so the cover spread is
        // copied before the key press.
        const QImage cover = window.ShownSpread().copy();
        PressKey(window, Qt::Key_Right);
        const QImage pages = window.ShownSpread();
        ASSERT_EQ(cover.size(), pages.size());
        // The outer edge of the left half: paper on every page, clear of text and the gutter.
        for (const QPoint at :
            { QPoint(6, 6), QPoint(6, cover.height() / 2), QPoint(6, cover.height() - 7) }) {
            // Paper means the same pixel as the text spread at the same point, 6 pixels in from
            // the outer edge.
            if (c.paper)
                EXPECT_EQ(cover.pixel(at), pages.pixel(at)) << at.y();
            else
                EXPECT_EQ(cover.pixel(at), qRgb(0, 0, 0)) << at.y();
        }
        EXPECT_TRUE(answers.Messages().isEmpty()) << c.host;
    }
    // Clears the host, so later tests run without one.
    SetMakerWebHost(QString());
}

TEST_F(MainWindowTest, escClosesWhileTheWebHostTricklesTheListAndTheWindowGoesWithoutRunningTheEventLoop)
{
    HttpFixtureServer host;
    ASSERT_TRUE(host.listening());
    const QString list = QString::fromLatin1(kWebsiteListPath);
    // The list is served in a trickle, so its fetch is still coming in when Esc is pressed.
    host.setRoute(list, HttpFixtureServer::Trickle(100000, 10));
    SetMakerWebHost(host.baseAddress());
    const QString book = Book("esc.pfq");
    {
        ScopedDialogAnswers answers;
        auto window = std::make_unique<TFrm_main>(book, false);
        ASSERT_TRUE(window->FormCreate());
        window->show();
        // Waits up to 30 seconds for the window to ask the host for the list.
        ASSERT_TRUE(RunEventsUntil([&] { return host.count(list) > 0; }, 30000));
        RunEventsUntil([] { return false; }, 1500); // a piece of the list is on its way in
        PressKey(*window, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible()) << "Esc closes the reader";
        EXPECT_FALSE(window->BookOpen());
        // As the program does once its loop has ended: the window goes, the fetch in flight. A
        // timer that fired meanwhile would run on a window half torn down.
        bool loopRan = false;
        // A zero-delay timer runs only when events are processed. loopRan staying false after
        // reset shows that destroying the window did not spin the event loop.
        QTimer::singleShot(0, qApp, [&loopRan] { loopRan = true; });
        window.reset();
        EXPECT_FALSE(loopRan);
        EXPECT_TRUE(answers.Messages().isEmpty());
        // Drains the loop so the queued lambda runs while loopRan, which it holds by reference, is
        // still in scope.
        RunEventsUntil([&] { return loopRan; }, 5000);
    }
    // Keeps a quit asked for by the closed reader from carrying into later tests.
    ClearPendingQuit();
    SetMakerWebHost(QString());
}

TEST_F(MainWindowTest, quitDuringCreationReallyEndsTheProgram)
{
    const QString broken = folder + QStringLiteral("/broken.pfq");
    // 4096 bytes of one repeated value are not a book database, so opening it fails.
    WriteTestFile(broken, QByteArray(4096, '\x5a'));
    ScopedDialogAnswers answers;
    TFrm_main window(broken, false);
    EXPECT_FALSE(window.FormCreate());
    EXPECT_TRUE(window.QuitRequested());
    EXPECT_EQ(window.ExitCode(), 1);
    EXPECT_FALSE(answers.Messages().isEmpty()); // the open error was shown first
    // The exit queued by QuitReader is not lost when the event loop starts after it.
    EXPECT_EQ(QApplication::exec(), 1);
}

TEST_F(MainWindowTest, handOffWhileAModalDialogIsOpenOnlyRaisesTheWindow)
{
    const QString book1 = Book("one.pfq");
    const QString book2 = Book("two.pfq");
    ScopedDialogAnswers answers;
    TFrm_main window(book1, false);
    ASSERT_TRUE(window.FormCreate());
    window.show();
    {
        QDialog dialog(&window);
        dialog.setModal(true);
        dialog.show();
        QApplication::processEvents();
        ASSERT_NE(QApplication::activeModalWidget(), nullptr);
        // A hand-off of another book while a modal dialog is active must not replace the book; the
        // path stays book1.
        window.WMCopyData(0, ToAnsi(book2));
        EXPECT_EQ(window.BookPath(), book1);
    }
    QApplication::processEvents();
    // The dialog is gone at the end of its scope and its events are processed, so hand-offs are
    // taken again; a path that is not a book is still ignored.
    window.WMCopyData(0, ToAnsi(folder + QStringLiteral("/notes.doc")));
    EXPECT_EQ(window.BookPath(), book1); // not a book: ignored
    window.WMCopyData(0, ToAnsi(book2));
    EXPECT_EQ(window.BookPath(), book2);
    EXPECT_TRUE(window.BookOpen());
}

TEST_F(MainWindowTest, exportsThroughTheWindow)
{
    const QString book = Book("e.pfq");
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());

    // The test book has no wallpaper, so the export only shows its message.
    window.findChild<QAction*>(QStringLiteral("AExportWallpaper"))->trigger();
    EXPECT_TRUE(answers.MessageTexts().contains(QStringLiteral("本书没有桌布。")));

    const QString text = folder + QStringLiteral("/book");
    // The name is given without an extension; the text export adds ".txt" to it.
    answers.PresetFileName(text);
    window.findChild<QAction*>(QStringLiteral("AExportText"))->trigger();
    const QByteArray written = ReadTestFile(text + QStringLiteral(".txt"));
    // Natural paragraphs (the dialog's default) join the pages' lines; the file is GBK, CR LF.
    EXPECT_TRUE(written.contains(Gbk("第一页")));
    EXPECT_TRUE(written.endsWith("\r\n"));

    const QString cover = folder + QStringLiteral("/cover.jpg");
    answers.PresetFileName(cover);
    window.findChild<QAction*>(QStringLiteral("AExportCover"))->trigger();
    // The cover comes out at its stored size, the 230 x 325 from Book.
    EXPECT_EQ(QImage(cover).size(), QSize(230, 325));

    const QString paper = folder + QStringLiteral("/paper.jpg");
    answers.PresetFileName(paper);
    window.findChild<QAction*>(QStringLiteral("AExportPaper"))->trigger();
    EXPECT_FALSE(QImage(paper).isNull());
}

TEST_F(MainWindowTest, closingSavesTheLastReadPlaceAndTheSettings)
{
    const QString book = Book("c.pfq");
    ScopedDialogAnswers answers;
    {
        TFrm_main window(book, false);
        ASSERT_TRUE(window.FormCreate());
        window.show();
        // With QueryClose off, close asks nothing and returns true.
        EXPECT_TRUE(window.close());
        EXPECT_FALSE(window.BookOpen());
    }
    BookDatabase db;
    ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
    // kNeverReadPage marks a book never read; closing has written a real page and a time.
    EXPECT_NE(db.scalar("select LastReadPage from books").asInt64(), kNeverReadPage);
    EXPECT_FALSE(db.scalar("select LastReadtime from books").isNull());
    EXPECT_TRUE(QFile::exists(GetSettingsFileName()));
}

TEST_F(MainWindowTest, selectingACoverForAPictureBookStoresItAndClosesTheWindow)
{
    const QString book = Book("p.pfq");
    {
        BookDatabase db;
        ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
        // BookType 1 gives the picture book that the cover selection needs.
        db.execute("update books set BookType = 1");
    }
    const QString picture = folder + QStringLiteral("/new-cover.jpg");
    WriteTestFile(picture, Jpeg({ 600, 800 }, QColor(140, 20, 20)));
    ScopedDialogAnswers answers;
    {
        TFrm_main window(book, false);
        ASSERT_TRUE(window.FormCreate());
        window.show();
        answers.PresetFileName(picture);
        // Yes answers the question that follows the cover choice, after which the window closes.
        answers.PresetButton(kIdYes);
        window.findChild<QAction*>(QStringLiteral("ASelectCover"))->trigger();
        EXPECT_TRUE(answers.MessageTexts().contains(
            QStringLiteral("封面已经更换，需要先关闭这本书，然后您再打开。")));
        EXPECT_FALSE(window.isVisible()); // closed
        EXPECT_FALSE(window.BookOpen());
    }
    BookDatabase db;
    ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
    // The new picture's 600 x 800 replaces the book's page size.
    EXPECT_EQ(db.scalar("select Pagew from books").asInt64(), 600);
    EXPECT_EQ(db.scalar("select Pageh from books").asInt64(), 800);
}
