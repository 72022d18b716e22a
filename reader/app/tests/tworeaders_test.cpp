// Two readers side by side on one book the maker made, each with its own connection to the file:
// an annotation one of them deletes stays deleted whatever the other does with its copy, on every
// road by which the other saves its page.
#include "annotationeditor.h"
#include "annotationpage.h"
#include "annotationtoolbar.h"
#include "bookquery.h"
#include "clicks.h"
#include "commentstore.h"
#include "frmcm.h"
#include "makerbooks.h"
#include "messagebox.h"
#include "pageview.h"
#include "readerannotations.h"
#include "rounding.h"
#include "settings.h"

#include "windowtestsupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Where the two stored highlights lie, in book units.
const QRect kGone(60, 200, 120, 18);
const QRect kKept(60, 300, 120, 18);

struct StoredRow
{
    qint64 id;
    double left;
};

std::vector<StoredRow> CommentRows(const QString& path)
{
    std::vector<StoredRow> rows;
    BookDatabase db;
    if (db.open(path, BookKey::Book, BookOpenMode::ReadOnly) != BookOpenResult::Ok)
        return rows;
    BookQuery q(db, "select id, [Left] from Comments order by id");
    q.open();
    for (; !q.eof(); q.next())
        rows.push_back({ q.asInt64("id"), q.asDouble("Left") });
    return rows;
}

// A reader window on path, shown at the first spread past the cover.
std::unique_ptr<TFrm_main> OpenAtFirstSpread(const QString& path)
{
    auto window = std::make_unique<TFrm_main>(path, false);
    EXPECT_TRUE(window->FormCreate());
    ActivateWindow(*window);
    PressKey(*window, Qt::Key_Home);
    PressKey(*window, Qt::Key_Right);
    EXPECT_GE(FindNamed<TPageView>(window.get(), "PB")->navigator().position(), 2);
    return window;
}

TPageView* View(TFrm_main& window)
{
    return FindNamed<TPageView>(&window, "PB");
}

QPoint InView(TFrm_main& window, QPoint bookPoint)
{
    const double z = View(window)->zoom();
    return QPoint(int(bookPoint.x() * z), int(bookPoint.y() * z));
}

void Click(TFrm_main& window, QPoint at)
{
    QTest::mouseMove(View(window), at);
    QTest::mouseClick(View(window), Qt::LeftButton, {}, at);
}

void Drag(TFrm_main& window, QPoint from, QPoint by)
{
    TPageView* view = View(window);
    QTest::mouseMove(view, from);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, from + by / 2);
    QTest::mouseMove(view, from + by);
    QTest::mouseRelease(view, Qt::LeftButton, {}, from + by);
}

// A highlight drawn with the highlighter across the page, as a reader draws one.
void DrawHighlight(TFrm_main& window, QPoint from, QPoint to)
{
    TPageView* view = View(window);
    QTest::mouseMove(&window, view->mapTo(&window, QPoint(view->width() - 20, 5)));
    TAnnotationToolBar* toolbar = window.Annotations()->ToolBar();
    ASSERT_TRUE(toolbar->isVisible());
    ASSERT_TRUE(ClickActionButton(toolbar, window.Annotations()->Editor()->Action("ACmHighlight")));
    QTest::mouseMove(view, from);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, (from + to) / 2);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    PressKey(window, Qt::Key_N); // the tool put away
}

} // namespace

TEST(TwoReaders, AnAnnotationOneDeletes_staysDeleted_whenTheOtherMovesItsCopyAndSavesItsPage)
{
    ClearPendingQuit();
    ASSERT_TRUE(SetUpMakerAppFolder(MakeTestFolder(QStringLiteral("maker-app"))));
    SetQuietReaderSettings();
    QString error;
    const QString made
        = MakeMakerBook(MakeTestFolder(QStringLiteral("made")), QStringLiteral("两人同读"), 3, &error);
    ASSERT_FALSE(made.isEmpty()) << error.toStdString();

    enum class Road { PageTurn, Close, AnnotationList, OtherBook };
    const struct
    {
        const char* name;
        Road road;
    } roads[] = {
        { "the page turned", Road::PageTurn },
        { "the reader closed", Road::Close },
        { "the annotation list opened", Road::AnnotationList },
        { "another book opened", Road::OtherBook },
    };
    for (const auto& c : roads) {
        SCOPED_TRACE(c.name);
        SetQuietReaderSettings();
        const QString folder = MakeTestFolder(QStringLiteral("books"));
        const QString book = folder + QStringLiteral("/两人同读.pfq");
        const QString other = folder + QStringLiteral("/另一本.pfq");
        ASSERT_TRUE(QFile::copy(made, book));
        ASSERT_TRUE(QFile::copy(made, other));
        ScopedDialogAnswers answers;
        auto a = OpenAtFirstSpread(book);
        const qint64 pageId = a->Session().GetPageId();
        qint64 goneId = 0;
        qint64 keptId = 0;
        {
            BookDatabase db;
            ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
            goneId = WriteCommentRecord(db, HighlightRecord(pageId, kGone, qRgb(0, 0, 255)));
            keptId = WriteCommentRecord(db, HighlightRecord(pageId, kKept, qRgb(0, 0, 255)));
        }
        // Reader A shows the page with both; so does reader B, opened beside it.
        PressKey(*a, Qt::Key_Right);
        PressKey(*a, Qt::Key_Left);
        ASSERT_EQ(a->Annotations()->Page().Controls().Count(), 2);
        auto b = OpenAtFirstSpread(book);
        ASSERT_EQ(b->Annotations()->Page().Controls().Count(), 2);

        // B deletes one with a click and the Delete key.
        Click(*b, InView(*b, kGone.center()));
        ASSERT_NE(b->Annotations()->Page().Selected(), nullptr);
        ASSERT_EQ(b->Annotations()->Page().Selected()->Id(), goneId);
        PressKey(*b, Qt::Key_Delete);
        ASSERT_EQ(b->Annotations()->Page().Controls().Count(), 1);
        ASSERT_EQ(CommentRows(book).size(), 1u);

        // A still shows its copy, drags it and the other one, draws a new one, and saves its page.
        BringWindowToFront(*a);
        ASSERT_EQ(a->Annotations()->Page().Controls().Count(), 2);
        const QPoint by(30, 20);
        Drag(*a, InView(*a, kGone.center()), by);
        Drag(*a, InView(*a, kKept.center()), by);
        const QPoint from = InView(*a, QPoint(60, 420));
        const QPoint to = InView(*a, QPoint(200, 420));
        DrawHighlight(*a, from, to);
        ASSERT_EQ(a->Annotations()->Page().Controls().Count(), 3);
        for (const TCommentControl* shown : a->Annotations()->Page().Controls().Snapshot())
            EXPECT_TRUE(shown->Modified()) << "kind " << shown->Kind() << " id " << shown->Id();
        const double z = View(*a)->zoom();
        switch (c.road) {
        case Road::PageTurn:
            PressKey(*a, Qt::Key_Right);
            break;
        case Road::Close:
            a->close();
            break;
        case Road::AnnotationList:
            WithModal<TFrm_cm>(*a, Qt::Key_C, [](TFrm_cm&) {});
            BringWindowToFront(*a);
            // The page is not left: the copy shows, unsaved, until it is.
            EXPECT_EQ(a->Annotations()->Page().Controls().Count(), 3);
            break;
        case Road::OtherBook: {
            // The page menu of a right click beside the annotations.
            answers.PresetFileName(other);
            const QPoint beside(View(*a)->width() * 3 / 4, View(*a)->height() * 3 / 4);
            ASSERT_TRUE(RightClickControlAt(View(*a), beside));
            ASSERT_TRUE(ClickMenuItem(QStringLiteral("打开书...")));
            ASSERT_TRUE(RunEventsUntil([&] { return a->BookPath() == other; }));
            break;
        }
        }

        // The deleted row stays gone: no row of that id, no new row for it.
        const std::vector<StoredRow> rows = CommentRows(book);
        EXPECT_EQ(rows.size(), 2u) << "rows of ids " << (rows.empty() ? 0 : rows.front().id) << " to "
                                   << (rows.empty() ? 0 : rows.back().id);
        if (rows.size() == 2u) {
            EXPECT_EQ(rows[0].id, keptId);
            EXPECT_GT(rows[1].id, goneId) << "the drawn one is stored under an id of its own";
            EXPECT_NEAR(rows[0].left, (RoundHalfEven(kKept.left() * z) + by.x()) / z, 0.01)
                << "the kept one moved";
            EXPECT_NEAR(rows[1].left, from.x() / z, 1.5 / z) << "the drawn one";
        }
        EXPECT_TRUE(answers.MessageTexts().isEmpty()) << answers.MessageTexts().join(u' ').toStdString();

        // Both readers show what the book holds once they show the page again.
        for (TFrm_main* window : { a.get(), b.get() }) {
            if (!window->isVisible() || window->BookPath() != book)
                continue;
            BringWindowToFront(*window);
            PressKey(*window, Qt::Key_Home);
            PressKey(*window, Qt::Key_Right);
            EXPECT_EQ(window->Annotations()->Page().Controls().Count(), 2)
                << window->windowTitle().toStdString();
        }
        b->close();
        if (a->isVisible())
            a->close();
        EXPECT_EQ(CommentRows(book).size(), 2u);
        a.reset();
        b.reset();
        ClearPendingQuit();
    }
}
