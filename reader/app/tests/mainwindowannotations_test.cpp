// Annotations in the reader window: a book's annotations show on the page, and one drawn with the
// mouse is in the book when it opens again.
#include "annotationeditor.h"
#include "annotationpage.h"
#include "annotationtoolbar.h"
#include "clicks.h"
#include "commentstore.h"
#include "filepermissions.h"
#include "frmcm.h"
#include "messagebox.h"
#include "pageview.h"
#include "readerannotations.h"
#include "settings.h"

#include "windowtestsupport.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fixture: every test gets a fresh book of six text pages, notes.pfq, in its own "books" folder.
class MainWindowAnnotationsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetQuietReaderSettings();
        SetUpAppFolder();
        book = BookWithTextPages(MakeTestFolder(QStringLiteral("books")), "notes.pfq", 6);
    }
    // The page id of the first body spread's current row, as the window keys its annotations.
    qint64 FirstSpreadPageId()
    {
        // A whole window is opened only to learn the id; it is destroyed on return, before the
        // caller opens the database or its own window.
        ScopedDialogAnswers answers;
        TFrm_main window(book, false);
        EXPECT_TRUE(window.FormCreate());
        ActivateWindow(window);
        // One turn from the cover reaches the first body spread, at position 3.
        PressKey(window, Qt::Key_Right);
        return window.Session().GetPageId();
    }
    // An opaque highlight of that colour stored on the first body spread's page.
    void StoreHighlight(QRect at, QRgb colour)
    {
        const qint64 pageId = FirstSpreadPageId();
        BookDatabase db;
        ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
        WriteCommentRecord(db, HighlightRecord(pageId, at, colour));
    }
    QString book;
};

// What a double click sends: a click, the double click, its release.
void DoubleClick(QWidget* widget, QPoint at)
{
    // Click, double click and release are sent in the order a real double click delivers them, so
    // the view sees the same events as from a mouse.
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

} // namespace

TEST_F(MainWindowAnnotationsTest, ABooksAnnotationShowsOnThePage_andOneDrawnWithTheMouseIsThereAfterReopening)
{
    // In page coordinates the rectangle spans x 520–720 and y 200–218, so its centre is (620,
    // 209), which the test scales by the zoom.
    StoreHighlight(QRect(520, 200, 200, 18), qRgb(0, 0, 255));

    ScopedDialogAnswers answers;
    {
        TFrm_main window(book, false);
        ASSERT_TRUE(window.FormCreate());
        ActivateWindow(window);
        PressKey(window, Qt::Key_Right);
        TPageView* view = FindNamed<TPageView>(&window, "PB");
        ASSERT_EQ(view->navigator().position(), 3);
        const double z = view->zoom();
        // The centre in view pixels; at zoom 0.5, for example, it is (310, 104).
        const QPoint centre(int(620 * z), int(209 * z));
        // Hovering the cover's corner uncovers the spread with its annotation.
        PressKey(window, Qt::Key_Home);
        // Hovering 4 pixels inside the bottom right corner of the cover spread starts the corner
        // turn, whose picture of the next spread is NextSpread.
        QTest::mouseMove(view, QPoint(view->width() - 4, view->height() - 4));
        ASSERT_TRUE(view->cornerBusy());
        EXPECT_EQ(QColor(view->NextSpread().pixel(centre)), QColor(0, 0, 255)) << "in the page-turn picture";
        // Moves the pointer away from the corner before the key turn, so the corner lets go of the
        // page.
        QTest::mouseMove(view, QPoint(view->width() / 2, view->height() / 2));
        PressKey(window, Qt::Key_Right);
        ASSERT_EQ(view->navigator().position(), 3);
        EXPECT_EQ(QColor(view->ShownSpread().pixel(centre)), QColor(0, 0, 255)) << "the stored highlight";
        EXPECT_EQ(window.Annotations()->Page().Controls().Count(), 1);

        // The tool bar comes at the top right; the highlighter drawn across the left page.
        // Over the top strip, wherever the window's own strips lie over the page.
        QTest::mouseMove(&window, view->mapTo(&window, QPoint(view->width() - 20, 5)));
        TAnnotationToolBar* toolbar = window.Annotations()->ToolBar();
        ASSERT_TRUE(toolbar->isVisible());
        ASSERT_TRUE(ClickActionButton(toolbar, window.Annotations()->Editor()->Action("ACmHighlight")));
        // A 160-pixel drag in view coordinates, checked after reopening as Left 100, Width 160.
        const QPoint from(100, 300), to(260, 300);
        QTest::mouseMove(view, from);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, QPoint(180, 300));
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        ASSERT_EQ(window.Annotations()->Page().Controls().Count(), 2);
        // Row 300 under the stroke is compared with row 340 below it, which no highlight touches.
        EXPECT_NE(QColor(view->ShownSpread().pixel(180, 300)), QColor(view->ShownSpread().pixel(180, 340)))
            << "the new highlight is on the page";
        window.grab().toImage().save(TestOutputFolder() + QStringLiteral("/reader-annotations.png"));

        // Away and back: saved when left, loaded when shown.
        PressKey(window, Qt::Key_Right);
        EXPECT_EQ(window.Annotations()->Page().Controls().Count(), 0);
        PressKey(window, Qt::Key_Left);
        EXPECT_EQ(window.Annotations()->Page().Controls().Count(), 2);
        window.close();
    }

    BookDatabase db;
    ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
    // Two rows: the stored highlight and the one drawn with the mouse.
    EXPECT_EQ(db.scalar("select count(*) from Comments").asInt(), 2);
    TFrm_main again(book, false);
    ASSERT_TRUE(again.FormCreate());
    ActivateWindow(again);
    // The book reopens on the last spread read, so Home first to reach position 3 the same way as
    // before.
    PressKey(again, Qt::Key_Home); // it opens where it was left
    PressKey(again, Qt::Key_Right);
    ASSERT_EQ(FindNamed<TPageView>(&again, "PB")->navigator().position(), 3);
    const TCommentControls& list = again.Annotations()->Page().Controls();
    ASSERT_EQ(list.Count(), 2);
    bool found = false;
    for (const TCommentControl* c : list.Snapshot())
        found = found || (c->Kind() == ckHighlight && c->Left() == 100 && c->Width() == 160);
    EXPECT_TRUE(found) << "the drawn highlight, where it was drawn";

    // Another zoom: the page drawn anew with its annotations at the new scale.
    const double before = FindNamed<TPageView>(&again, "PB")->zoom();
    PressKey(again, Qt::Key_BracketLeft); // "[": AZoomOut
    const double after = FindNamed<TPageView>(&again, "PB")->zoom();
    ASSERT_NE(after, before);
    found = false;
    for (const TCommentControl* c : again.Annotations()->Page().Controls().Snapshot())
        found = found || (c->Kind() == ckHighlight && c->Left() == int(std::nearbyint(100 / before * after)));
    EXPECT_TRUE(found) << "the drawn highlight at zoom " << after;
}

TEST_F(MainWindowAnnotationsTest, AKeyTurnsCurl_showsTheIncomingPagesAnnotationInsideTheFold)
{
    // Near the bottom right of the right-hand page, where the fold uncovers it first.
    StoreHighlight(QRect(780, 560, 120, 18), qRgb(0, 255, 0));
    // PageturnEffect 1 gives the curled turn, with its sound off.
    TavioSet.PageturnEffect = 1;
    TavioSet.playsound = false;
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    ActivateWindow(window);
    TPageView* view = FindNamed<TPageView>(&window, "PB");
    ASSERT_EQ(view->navigator().position(), 1);
    std::vector<QImage> frames;
    // The animator's random choices are fixed at 0, so every run draws the same turn. The long
    // minimum frame time is waited out through the hook, which copies each frame instead of
    // sleeping.
    view->animator().setRandom([](int) { return 0; });
    view->animator().setMinimumFrameTime(100000);
    view->animator().setFrameWait([&](int) { frames.push_back(view->ShownSpread().copy()); });
    PressKey(window, Qt::Key_Right);
    ASSERT_EQ(view->navigator().position(), 3);
    ASSERT_GE(frames.size(), 4u);
    const double z = view->zoom();
    // (840, 569) is the centre of the rectangle spanning x 780–900 and y 560–578, scaled by the
    // zoom.
    const QPoint probe(int(840 * z), int(569 * z));
    // Green under the fold's shadow.
    const auto green = [&](const QImage& image) {
        const QColor c = image.pixel(probe);
        // The thresholds still pass green that the fold's shadow has darkened.
        return c.green() > 160 && c.red() < 60 && c.blue() < 60;
    };
    EXPECT_FALSE(green(frames.front())) << "not yet uncovered";
    // The frame three quarters through the turn; with 8 frames that is index 6.
    EXPECT_TRUE(green(frames[frames.size() * 3 / 4])) << "later in the turn";
    EXPECT_TRUE(green(view->ShownSpread())) << "after it";
    ASSERT_EQ(window.Annotations()->Page().Controls().Count(), 1);
    // Erasing gives back the page as drawn: no annotation was under the background it keeps.
    window.Annotations()->Page().Controls().Snapshot().front()->Erase();
    EXPECT_FALSE(green(view->ShownSpread())) << "the saved background holds the page alone";
}

TEST_F(MainWindowAnnotationsTest, ACurledTurn_readsTheIncomingPagesAnnotationsOnce)
{
    StoreHighlight(QRect(780, 560, 120, 18), qRgb(0, 255, 0));
    TavioSet.PageturnEffect = 1;
    TavioSet.playsound = false;
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    int reads = 0;
    // Counts each SQL statement that reads the incoming page's annotations; the bool from contains
    // adds 0 or 1.
    window.Session().db.setTraceHook(
        [&reads](const QByteArray& sql) { reads += sql.contains("count(*) from Comments where Page_id"); });
    ASSERT_TRUE(window.FormCreate());
    ActivateWindow(window);
    TPageView* view = FindNamed<TPageView>(&window, "PB");
    ASSERT_EQ(view->navigator().position(), 1);
    // Every frame waits, through this, instead of sleeping.
    std::function<void()> onFrame = [] {};
    view->animator().setMinimumFrameTime(100000);
    view->animator().setFrameWait([&](int) { onFrame(); });
    // Reads made while opening the book are not counted.
    reads = 0;
    // The turn's pictures of the incoming spread read its annotations; the spread's own set, once
    // the turn ends there, takes what they read.
    PressKey(window, Qt::Key_Right);
    ASSERT_EQ(view->navigator().position(), 3);
    EXPECT_EQ(window.Annotations()->Page().Controls().Count(), 1);
    // One read: the spread's own set took what the turn's pictures had read instead of reading
    // again.
    EXPECT_EQ(reads, 1);

    // A change by another reader meanwhile is not hidden by what was read before it: back to the
    // cover, a second highlight written while the turn's pictures are drawn, then the turn again.
    PressKey(window, Qt::Key_Home);
    ASSERT_EQ(view->navigator().position(), 1);
    bool written = false;
    // On the first frame of the turn another connection writes a second highlight, after the turn
    // has begun; later frames do nothing.
    onFrame = [&] {
        if (written)
            return;
        written = true;
        BookDatabase other;
        ASSERT_EQ(other.open(book, BookKey::Book), BookOpenResult::Ok);
        // The first stored comment's page is the body spread's page, the only page with a
        // highlight so far.
        const qint64 spreadPage = other.scalar("select Page_id from Comments order by id limit 1").asInt64();
        WriteCommentRecord(other, HighlightRecord(spreadPage, QRect(520, 200, 200, 18), qRgb(0, 0, 255)));
    };
    reads = 0;
    PressKey(window, Qt::Key_Right);
    ASSERT_EQ(view->navigator().position(), 3);
    EXPECT_TRUE(written);
    EXPECT_EQ(window.Annotations()->Page().Controls().Count(), 2);
    // Two reads and two controls: the spread read its annotations again after the write instead of
    // keeping the turn's earlier read, and so it shows both.
    EXPECT_EQ(reads, 2);
}

TEST_F(MainWindowAnnotationsTest, ADoubleClickBesideTheAnnotations_turnsByHalf_withAToolItOnlyEndsTheTool)
{
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    ActivateWindow(window);
    TPageView* view = FindNamed<TPageView>(&window, "PB");
    PressKey(window, Qt::Key_Right);
    PressKey(window, Qt::Key_Right);
    ASSERT_EQ(view->navigator().position(), 5);
    // right is the middle of the right half and left the middle of the left half.
    const QPoint right(view->width() * 3 / 4, view->height() / 2);
    const QPoint left(view->width() / 4, view->height() / 2);
    DoubleClick(view, right);
    // A double click on the right half turns forward one spread, 5 → 7; on the left half it turns
    // back, 7 → 5.
    EXPECT_EQ(view->navigator().position(), 7);
    DoubleClick(view, left);
    EXPECT_EQ(view->navigator().position(), 5);

    // With the highlighter on, a double click puts it down and stays on the page.
    TAnnotationEditor* editor = window.Annotations()->Editor();
    QTest::mouseMove(&window, view->mapTo(&window, QPoint(view->width() - 20, 5)));
    TAnnotationToolBar* toolbar = window.Annotations()->ToolBar();
    ASSERT_TRUE(toolbar->isVisible());
    // Without its style boxes the bar is narrower, and still at the right of the page.
    const int barRight = toolbar->geometry().right();
    const int wide = toolbar->width();
    // The first click on TB_Ctrl hides the style boxes and the second brings them back, giving the
    // original width.
    ASSERT_TRUE(ClickActionButton(toolbar, toolbar->TB_Ctrl));
    EXPECT_LT(toolbar->width(), wide);
    EXPECT_EQ(toolbar->geometry().right(), barRight);
    ASSERT_TRUE(ClickActionButton(toolbar, toolbar->TB_Ctrl));
    EXPECT_EQ(toolbar->width(), wide);
    EXPECT_EQ(toolbar->geometry().right(), barRight);
    ASSERT_TRUE(ClickActionButton(window.Annotations()->ToolBar(), editor->Action("ACmHighlight")));
    ASSERT_EQ(editor->CurrentTool(), ckHighlight);
    // With a tool chosen, the double click only ends the tool: the position stays at 5.
    DoubleClick(view, right);
    EXPECT_EQ(editor->CurrentTool(), ckNone);
    EXPECT_EQ(view->navigator().position(), 5);
    EXPECT_EQ(window.Annotations()->Page().Controls().Count(), 0) << "a click draws no highlight";
}

TEST_F(MainWindowAnnotationsTest, TheToolBarStaysAwayWhileTheBookIsReadAloud)
{
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    ActivateWindow(window);
    TPageView* view = FindNamed<TPageView>(&window, "PB");
    PressKey(window, Qt::Key_Right);
    ASSERT_EQ(view->navigator().position(), 3);
    TAnnotationToolBar* toolbar = window.Annotations()->ToolBar();
    const QPoint strip = view->mapTo(&window, QPoint(view->width() - 20, 5));
    const QPoint below = view->mapTo(&window, QPoint(view->width() / 2, view->height() / 2));
    bool reading = true;
    // The reading-aloud test is replaced by the local flag, so the test can switch it.
    window.Annotations()->readingAloud = [&reading] { return reading; };
    QTest::mouseMove(&window, strip);
    EXPECT_FALSE(toolbar->isVisible());
    reading = false;
    // Leaving the strip and coming back gives a fresh approach, now that reading has stopped.
    QTest::mouseMove(&window, below);
    QTest::mouseMove(&window, strip);
    EXPECT_TRUE(toolbar->isVisible());
}

TEST_F(MainWindowAnnotationsTest, TheListsEditor_writesTheSelectedAnnotationsText_whenItCloses)
{
    const qint64 pageId = FirstSpreadPageId();
    qint64 id = 0;
    {
        BookDatabase db;
        ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
        TCommentRecord r;
        r.pageId = pageId;
        r.kind = ckMemo;
        r.left = 520;
        r.top = 200;
        r.width = 200;
        r.height = 60;
        r.context = Gbk("一条批注");
        id = WriteCommentRecord(db, r);
    }
    // A face GBK has no code for is kept as "?", and the reader says so.
    const struct
    {
        QString typed;
        QString kept;
        QStringList messages;
    } cases[] = {
        { QStringLiteral("，改过"), QStringLiteral("一条批注，改过"), {} },
        { QString::fromUtf8("，改过\xF0\x9F\x98\x80"), QStringLiteral("一条批注，改过?"),
            { TAnnotationPage::LostCharactersText() } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept.toStdString());
        {
            BookDatabase db;
            ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
            // Each case starts from the same text, whatever the previous case wrote.
            db.execute("update Comments set Context = :t", { { "t", BookValue::fromText(Gbk("一条批注")) } });
        }
        ClearPendingQuit(); // the list is a modal dialog
        ScopedDialogAnswers answers;
        {
            TFrm_main window(book, false);
            ASSERT_TRUE(window.FormCreate());
            ActivateWindow(window);
            PressKey(window, Qt::Key_Home);
            PressKey(window, Qt::Key_Right);
            TPageView* view = FindNamed<TPageView>(&window, "PB");
            const double z = view->zoom();
            // (620, 230) lies inside the memo, which spans x 520–720 and y 200–260.
            const QPoint on(int(620 * z), int(230 * z));
            QTest::mouseMove(view, on);
            QTest::mouseClick(view, Qt::LeftButton, {}, on);
            ASSERT_NE(window.Annotations()->Page().Selected(), nullptr);
            ASSERT_EQ(window.Annotations()->Page().Selected()->Id(), id);

            // The list is modal: act in it once it is up.
            bool listed = false;
            QTimer poll;
            poll.setInterval(20);
            // PressKey does not return while the modal list is up, so a timer acts inside it once
            // it is the active modal widget.
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* list = qobject_cast<TFrm_cm*>(QApplication::activeModalWidget());
                if (!list)
                    return;
                poll.stop();
                // True only if the list's current item carries the selected annotation's id in
                // kIdRole.
                listed = list->TV_A->currentItem()
                    && list->TV_A->currentItem()->data(0, TFrm_cm::kIdRole).toLongLong() == id;
                // Ctrl+End puts the cursor at the end, so the typed text is added after the
                // existing note.
                QTest::keyClick(list->editor, Qt::Key_End, Qt::ControlModifier);
                // The commit string delivers the whole text in one event, as an input method does,
                // including characters that key clicks cannot type.
                QInputMethodEvent typed;
                typed.setCommitString(c.typed);
                QApplication::sendEvent(list->editor, &typed);
                // Button2 closes the list; the test expects the selected note's text to be written
                // then.
                ClickControl(list->Button2);
            });
            poll.start();
            PressKey(window, Qt::Key_C); // AComments
            EXPECT_TRUE(listed) << "the list came up on the selected annotation";
            EXPECT_EQ(FromAnsi(window.Annotations()->Page().Selected()->Comment().Context()), c.kept);
            EXPECT_EQ(answers.MessageTexts(), c.messages);
            window.close();
        }
        BookDatabase db;
        ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
        // The database holds the same text as the page: the written text reached the book.
        EXPECT_EQ(
            db.scalar("select Context from Comments where id = :id", { { "id", BookValue::fromInt(id) } })
                .asString(),
            c.kept);
    }
}

TEST_F(MainWindowAnnotationsTest, WhileAnAnnotationIsSelected_theCornersDoNotTurn)
{
    const qint64 pageId = FirstSpreadPageId();
    {
        BookDatabase db;
        ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
        TCommentRecord r;
        r.pageId = pageId;
        r.kind = ckHighlight;
        r.left = 520;
        r.top = 200;
        r.width = 200;
        r.height = 18;
        WriteCommentRecord(db, r);
    }
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    ActivateWindow(window);
    PressKey(window, Qt::Key_Right);
    TPageView* view = FindNamed<TPageView>(&window, "PB");
    ASSERT_EQ(view->navigator().position(), 3);
    const double z = view->zoom();
    const QPoint on(int(620 * z), int(209 * z));
    const QPoint corner(view->width() - 4, view->height() - 4);
    const QPoint empty(view->width() / 2 + 40, view->height() / 2 + 100);

    QTest::mouseMove(view, on);
    QTest::mouseClick(view, Qt::LeftButton, {}, on);
    ASSERT_NE(window.Annotations()->Page().Selected(), nullptr);
    QTest::mouseMove(view, corner);
    // With an annotation selected, hovering the corner does not start a turn.
    EXPECT_FALSE(view->cornerBusy()) << "the selected annotation holds the page";

    QTest::mouseMove(view, empty);
    QTest::mouseClick(view, Qt::LeftButton, {}, empty);
    ASSERT_EQ(window.Annotations()->Page().Selected(), nullptr);
    QTest::mouseMove(view, corner);
    EXPECT_TRUE(view->cornerBusy()) << "let go, the corner turns";
    QTest::mouseMove(view, empty);
}

// A book the reader cannot write keeps no annotations: the reader says so once when the tools are
// reached for, offers none, and closes without losing anything.
TEST_F(MainWindowAnnotationsTest, aReadOnlyBookOrFolderSaysOnceThatItKeepsNoAnnotationsAndOffersNoTool)
{
    // A root user is not held back by file permissions, so the test only runs without root.
    if (!TestRunsWithoutRoot())
        return;
    StoreHighlight(QRect(520, 200, 200, 18), qRgb(0, 0, 255));
    const QString folder = QFileInfo(book).absolutePath();
    for (const bool lockFolder : { false, true }) {
        SCOPED_TRACE(lockFolder ? "read-only folder" : "read-only file");
        const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadUser;
        // The locked folder keeps its execute bits so the book inside can still be reached; the
        // other case makes only the book file read-only.
        ASSERT_TRUE(lockFolder ? QFile::setPermissions(folder, readable | QFile::ExeOwner | QFile::ExeUser)
                               : QFile::setPermissions(book, readable));
        {
            ScopedDialogAnswers answers;
            TFrm_main window(book, false);
            ASSERT_TRUE(window.FormCreate());
            ActivateWindow(window);
            PressKey(window, Qt::Key_Home);
            PressKey(window, Qt::Key_Right);
            TPageView* view = FindNamed<TPageView>(&window, "PB");
            ASSERT_EQ(view->navigator().position(), 3);
            EXPECT_EQ(window.Annotations()->Page().Controls().Count(), 1) << "its annotations still show";
            // Two approaches to the strip, each from the page's centre and the second one pixel
            // further left, so the single message is shown to come only once.
            for (int reach = 0; reach < 2; ++reach) {
                QTest::mouseMove(view, QPoint(view->width() / 2, view->height() / 2));
                QTest::mouseMove(&window, view->mapTo(&window, QPoint(view->width() - 20 - reach, 5)));
            }
            EXPECT_FALSE(window.Annotations()->ToolBar()->isVisible()) << "no tool is offered";
            EXPECT_EQ(answers.MessageTexts(), QStringList { TReaderAnnotations::ReadOnlyText() });
            // Triggering the highlight action directly still gives no tool.
            window.Annotations()->Editor()->Action("ACmHighlight")->trigger();
            EXPECT_EQ(window.Annotations()->Editor()->CurrentTool(), ckNone);
            PressKey(window, Qt::Key_Right);
            window.close();
            // Turning and closing add no message, so nothing failed to save on the way out.
            EXPECT_EQ(answers.MessageTexts(), QStringList { TReaderAnnotations::ReadOnlyText() })
                << "nothing was lost on the way out";
        }
        ClearPendingQuit();
        // Write access is given back to the folder and the book, so the next case and cleanup can
        // change them.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
    }
}
