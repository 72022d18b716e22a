#include "annotationpage.h"
#include "commentpaint.h"
#include "commentstore.h"

#include "annotationtestkit.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

const TCommentPictures& Pictures()
{
    static const TCommentPictures pictures = LoadCommentPictures(QString());
    return pictures;
}

// A page set of a shown body spread whose book is not read.
struct Spread
{
    QImage bitmap = MakeTestPage(400, 300);
    QImage clean = bitmap.copy();
    TAnnotationPage page { Pictures() };
    Spread() { page.Reset(7, 3, 1.0, &bitmap); }

    TCommentControl* Add(TCommentControl* c)
    {
        c->Paint();
        return c;
    }
};

// A page with one annotation of every kind, made at zoom z as the tools make them, painted.
void PaintEveryKind(TAnnotationPage& page, QImage* bitmap, double z)
{
    auto r = [z](double v) { return int(std::nearbyint(v * z)); };
    TCommentControls& list = page.Controls();
    std::vector<TCommentControl*> made;
    made.push_back(list.AddLine(bitmap, r(40), r(40), r(150), 1));
    TCommentControl* texture = list.AddTextureLine(bitmap, r(40), r(70), r(190), 10, Pictures().Texture(8));
    texture->SetLineTexture(8);
    made.push_back(texture);
    made.push_back(list.AddHighlight(bitmap, r(40), r(100), r(150), r(18)));
    made.push_back(list.AddPencil(bitmap, r(40), r(140), r(120), r(40),
        { QPoint(r(40), r(170)), QPoint(r(70), r(140)), QPoint(r(100), r(180)), QPoint(r(130), r(145)),
            QPoint(r(160), r(175)) }));
    made.push_back(list.AddLabel(bitmap, r(200), r(150), r(16), r(16), Pictures().label));
    TCommentControl* callout = list.AddCallout(bitmap, r(40), r(200), r(200), r(39), r(10),
        QPoint(r(40), r(239)), QPoint(r(70), r(209)), r(160), r(18));
    callout->Comment().SetContext(A("单行文字批注\r\n第二行不画"));
    made.push_back(callout);
    TCommentControl* memo = list.AddMemo(bitmap, r(250), r(30), r(140), r(110));
    memo->Style().SetBorder(true);
    memo->Style().SetAlpha(40);
    memo->Comment().SetContext(A("文本批注：一段可以换行的文字，写在框里。"));
    made.push_back(memo);
    for (TCommentControl* c : made) {
        TCommentPenStyle pen = c->Style().Pen();
        pen.width = 2 * z;
        c->Style().SetPen(pen);
        c->RecalcBounds();
        c->Paint();
    }
}

} // namespace

TEST(AnnotationPage, HitTest_findsTheFrontMost_andSelectingBringsItForward)
{
    Spread s;
    TCommentControls& list = s.page.Controls();
    TCommentControl* back = s.Add(list.AddHighlight(&s.bitmap, 50, 50, 120, 40));
    TCommentControl* front = s.Add(list.AddMemo(&s.bitmap, 100, 60, 120, 60));
    front->Style().SetAlpha(70);
    list.MoveToFront(front); // painted last, so it is in front
    EXPECT_EQ(s.page.HitTest(QPoint(110, 70)), front);
    EXPECT_EQ(s.page.HitTest(QPoint(60, 55)), back);
    EXPECT_EQ(s.page.HitTest(QPoint(300, 250)), nullptr);

    // Selecting the one behind repaints the pair so that it shows in front.
    s.page.Select(back);
    EXPECT_EQ(list.At(0), back);
    EXPECT_TRUE(back->Selected());
    EXPECT_FALSE(front->Selected());
    EXPECT_EQ(s.page.HitTest(QPoint(110, 70)), back);
    QImage expected = s.clean.copy();
    PaintCommentsOnto(list, expected);
    EXPECT_TRUE(SamePixels(s.bitmap, expected));
    // And freeing the page puts it back, whatever the order of painting was.
    s.page.Free(true);
    EXPECT_TRUE(SamePixels(s.bitmap, s.clean));
}

TEST(AnnotationPage, CollectOverlapping_followsChainsInFront_once)
{
    Spread s;
    TCommentControls& list = s.page.Controls();
    // Index order after the moves: d (front), c, b, a (back). a overlaps b, b overlaps c and d,
    // d also overlaps c; e in front overlaps nothing.
    TCommentControl* a = s.Add(list.AddHighlight(&s.bitmap, 10, 10, 60, 18));
    TCommentControl* b = s.Add(list.AddHighlight(&s.bitmap, 60, 10, 60, 18));
    TCommentControl* c = s.Add(list.AddHighlight(&s.bitmap, 110, 10, 60, 18));
    TCommentControl* d = s.Add(list.AddHighlight(&s.bitmap, 100, 20, 30, 18));
    TCommentControl* e = s.Add(list.AddHighlight(&s.bitmap, 300, 200, 30, 18));
    for (TCommentControl* x : { a, b, c, d, e })
        list.MoveToFront(x);
    EXPECT_EQ(s.page.CollectOverlapping(a), (std::vector<TCommentControl*> { d, c, b }));
    EXPECT_TRUE(s.page.CollectOverlapping(e).empty());
    s.page.BringToFront(a);
    QImage expected = s.clean.copy();
    PaintCommentsOnto(list, expected);
    EXPECT_TRUE(SamePixels(s.bitmap, expected));
    s.page.Free(true);
    EXPECT_TRUE(SamePixels(s.bitmap, s.clean));
}

TEST(AnnotationPage, MoveBy_stopsAtTheClamps_andLockedOnesStay)
{
    const int toolbar = 24;
    const struct
    {
        QPoint delta;
        QPoint expected; // inner left, top after the move
    } cases[] = {
        { QPoint(10, 5), QPoint(110, 105) },
        { QPoint(-500, 0), QPoint(2, 100) }, // Margin 2 from the left
        { QPoint(500, 0), QPoint(400 - 80 - 2, 100) },
        { QPoint(0, -500), QPoint(100, toolbar + 2) }, // below the tool strip
        { QPoint(0, 500), QPoint(100, 300 - 30 - 2) },
    };
    for (const auto& c : cases) {
        Spread s;
        TCommentControl* memo = s.Add(s.page.Controls().AddMemo(&s.bitmap, 100, 100, 80, 30));
        s.page.Select(memo);
        s.page.MoveBy(memo, c.delta, s.bitmap.size(), toolbar);
        EXPECT_EQ(QPoint(memo->Left(), memo->Top()), c.expected) << c.delta.x() << "," << c.delta.y();
        s.page.Free(true);
        EXPECT_TRUE(SamePixels(s.bitmap, s.clean));
    }
    Spread s;
    TCommentControl* locked = s.Add(s.page.Controls().AddMemo(&s.bitmap, 100, 100, 80, 30));
    locked->SetLocked(true);
    s.page.Select(locked); // can be selected
    s.page.MoveBy(locked, QPoint(20, 20), s.bitmap.size(), 0);
    EXPECT_EQ(locked->Left(), 100);
    EXPECT_TRUE(locked->Selected());
}

TEST(AnnotationPage, MovingACallout_carriesAnchorAndJoint)
{
    Spread s;
    TCommentControl* c = s.Add(s.page.Controls().AddCallout(
        &s.bitmap, 40, 42, 160, 39, 10, QPoint(40, 81), QPoint(70, 51), 120, 18));
    s.page.Select(c);
    s.page.MoveBy(c, QPoint(20, 30), s.bitmap.size(), 0);
    EXPECT_EQ(c->Anchor(), QPoint(60, 111));
    EXPECT_EQ(c->CoPoint(), QPoint(90, 81));
}

TEST(AnnotationPage, DraggingACalloutByItsBox_keepsTheAnchor_andFlipsTheLeader)
{
    // Anchor (100, 150), joint (130, 120), stub 10, box 60: r = 70.
    const struct
    {
        int dx;
        int dy;
        int left, width; // inner left and width after the drag
        QPoint joint;
    } cases[] = {
        { 20, 0, 100, 120, QPoint(150, 120) }, // further right: Width = o + r - anchor
        { -90, 0, 40, 70, QPoint(40, 120) }, // left of the anchor: Width = max(r, anchor - o)
        { -200, 0, 5, 95, QPoint(5, 120) }, // stops at Margin (4 + pen 2 / 2 for a smooth kind)
        { 400, 0, 100, 400 - 70 - 5 + 70 - 100, QPoint(400 - 70 - 5, 120) }, // stops at the right
    };
    for (const auto& c : cases) {
        Spread s;
        TCommentControl* callout = s.Add(s.page.Controls().AddCallout(
            &s.bitmap, 100, 111, 100, 39, 10, QPoint(100, 150), QPoint(130, 120), 60, 18));
        s.page.Select(callout);
        s.page.DragCalloutBox(callout, QPoint(c.dx, c.dy), s.bitmap.size(), 0);
        EXPECT_EQ(callout->Anchor(), QPoint(100, 150)) << c.dx;
        EXPECT_EQ(callout->CoPoint(), c.joint) << c.dx;
        EXPECT_EQ(callout->Left(), c.left) << c.dx;
        EXPECT_EQ(callout->Width(), c.width) << c.dx;
        EXPECT_EQ(callout->Height(), std::max(std::abs(150 - c.joint.y()) + 9, 18)) << c.dx;
        s.page.Free(true);
        EXPECT_TRUE(SamePixels(s.bitmap, s.clean)) << c.dx;
    }
}

TEST(AnnotationPage, Rezoom_keepsUnsavedAnnotations_withTheGeometryOfASaveAndLoad)
{
    TestBook book(QStringLiteral("rezoom"));
    QImage bitmap = MakeTestPage(460, 320);
    TAnnotationPage page(Pictures());
    page.Load(book.db, book.pageId, 3, 1.0, &bitmap);
    PaintEveryKind(page, &bitmap, 1.0);
    page.Controls().At(2)->SetModified(false); // one unchanged among changed ones
    ASSERT_FALSE(page.Controls().At(0)->Comment().Date().isValid()); // a line without text

    // The spread rendered anew at zoom 1.5.
    QImage big = MakeTestPage(690, 480);
    page.Rezoom(&big, 1.5);
    EXPECT_EQ(page.Zoom(), 1.5);
    EXPECT_EQ(page.Controls().Count(), 7);
    EXPECT_FALSE(page.Controls().At(2)->Modified());
    EXPECT_TRUE(page.Controls().At(0)->Modified());
    EXPECT_FALSE(page.Controls().At(0)->Comment().Date().isValid()); // data left alone
    const QImage rezoomed = big.copy();

    // The same annotations saved and loaded at 1.5 draw the same pixels.
    for (TCommentControl* c : page.Controls().Snapshot())
        c->SetModified(true);
    ASSERT_TRUE(page.Save(book.db));
    QImage fresh = MakeTestPage(690, 480);
    TAnnotationPage loaded(Pictures());
    ASSERT_EQ(loaded.Load(book.db, book.pageId, 3, 1.5, &fresh).shown, 7);
    EXPECT_TRUE(SamePixels(fresh, rezoomed));

    // Freeing restores the new page exactly.
    page.Free(true);
    EXPECT_TRUE(SamePixels(big, MakeTestPage(690, 480)));
}

TEST(AnnotationPage, PaintOnto_putsTheAnnotationsIntoAPageTurnFrame)
{
    Spread s;
    PaintEveryKind(s.page, &s.bitmap, 1.0);
    QImage frame = MakeTestPage(400, 300);
    s.page.PaintOnto(frame);
    EXPECT_TRUE(SamePixels(frame, s.bitmap));
}

// The pictures to look at: a page with one annotation of every kind at zoom 1 and 1.5, the second
// after a trip through a real book file.
TEST(AnnotationShow, EveryKind_atZoom1And1_5_toPng)
{
    TestBook book(QStringLiteral("show"));
    QImage one = MakeTestPage(400, 260);
    TAnnotationPage page(Pictures());
    page.Load(book.db, book.pageId, 3, 1.0, &one);
    PaintEveryKind(page, &one, 1.0);
    ASSERT_TRUE(page.Save(book.db));
    QImage big = MakeTestPage(600, 390);
    TAnnotationPage loaded(Pictures());
    ASSERT_EQ(loaded.Load(book.db, book.pageId, 3, 1.5, &big).shown, 7);

    const QDir out(TestOutputFolder());
    ASSERT_TRUE(out.mkpath(QStringLiteral(".")));
    EXPECT_TRUE(one.save(out.filePath(QStringLiteral("annotations-zoom1.png")), "PNG"));
    EXPECT_TRUE(big.save(out.filePath(QStringLiteral("annotations-zoom1_5.png")), "PNG"));
    // With the selection marks of the text box, as the view shows them.
    QImage view = big.copy();
    {
        QPainter p(&view);
        loaded.Controls().At(0)->DrawSelectionHandles(p);
    }
    EXPECT_TRUE(view.save(out.filePath(QStringLiteral("annotations-selected.png")), "PNG"));
}

TEST(AnnotationPage, ExeBookMode_showsTheBooksAnnotations_andRefusesChanges)
{
    TestBook book(QStringLiteral("exebook"));
    QImage bitmap = MakeTestPage(460, 320);
    {
        TAnnotationPage page(Pictures());
        page.Load(book.db, book.pageId, 3, 1.0, &bitmap);
        EXPECT_TRUE(page.CanEdit());
        page.Controls().AddMemo(&bitmap, 40, 40, 100, 60);
        ASSERT_TRUE(page.Save(book.db));
    }
    QImage fresh = MakeTestPage(460, 320);
    TAnnotationPage page(Pictures());
    page.SetExeBookMode(true);
    ASSERT_EQ(page.Load(book.db, book.pageId, 3, 1.0, &fresh).shown, 1);
    EXPECT_FALSE(page.CanEdit());
    TCommentControl* memo = page.Controls().At(0);
    page.Select(memo);
    EXPECT_TRUE(memo->Selected());
    page.MoveBy(memo, QPoint(10, 10), fresh.size(), 0);
    EXPECT_EQ(memo->Left(), 40);
    EXPECT_FALSE(page.Delete(book.db, memo));
    EXPECT_FALSE(page.DeleteAll(book.db));
    EXPECT_EQ(page.Controls().Count(), 1);
    EXPECT_TRUE(page.Save(book.db)); // nothing changed
    memo->Comment().SetContext(A("改"));
    EXPECT_FALSE(page.Save(book.db)); // a change it cannot keep is reported, not dropped
    EXPECT_TRUE(memo->Modified());
    EXPECT_EQ(book.Count("select count(*) from Comments where Context is not null and Context <> ''"), 0);
}

TEST(AnnotationPage, CanEdit_onlyInTheBookModePastTheCover)
{
    QImage bitmap = MakeTestPage();
    TAnnotationPage page(Pictures());
    page.Reset(1, 1, 1.0, &bitmap);
    EXPECT_FALSE(page.CanEdit());
    page.Reset(1, 3, 1.0, &bitmap, false);
    EXPECT_FALSE(page.CanEdit());
    page.Reset(1, 2, 1.0, &bitmap);
    EXPECT_TRUE(page.CanEdit());
}
