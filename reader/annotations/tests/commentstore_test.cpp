/*
 * Tests how page annotations are stored in a throwaway book database and read back.
 * TAnnotationPage::Load builds controls from one page's Comments and points rows at a given zoom.
 * Each test adds or changes controls through Controls(), then writes with Save, SaveComment,
 * Delete or DeleteAll, and usually reopens the book before reading again so the check reflects the
 * file rather than live objects. Geometry and GeometryOf hold what a round trip must keep, and
 * AddEveryKind builds one annotation of each tool kind. StatementTrace records the statements a
 * connection runs, which lets tests assert that nothing was written, that one commit happened or
 * that the column check ran once per open.
 */
#include "annotationpage.h"
#include "bookquery.h"
#include "commentpaint.h"
#include "commentstore.h"

#include "annotationtestkit.h"

#include <gtest/gtest.h>

namespace {

// Built once, on the first call, and shared by every page in this file; each TAnnotationPage takes
// it in its constructor, and the texture line and label tools take their pictures from it.
const TCommentPictures& Pictures()
{
    static const TCommentPictures pictures = LoadCommentPictures(QString());
    return pictures;
}

// The geometry of an annotation, all of what storage must bring back.
struct Geometry
{
    // The position and size fields are taken for every kind, while anchor through stub are filled
    // only for ckSingleText and stay zero for every other kind.
    int kind, left, top, width, height;
    QPoint anchor, coPoint;
    int rectWidth, rectHeight, stub;
    std::vector<QPoint> points;
    double penWidth;
    // Exact comparison, pen width included as a double, so a zoom round trip must restore the same
    // value: a width of 3 at zoom 1.5 is stored as 2 and read back as 3.
    bool operator==(const Geometry& o) const
    {
        return kind == o.kind && left == o.left && top == o.top && width == o.width && height == o.height
            && anchor == o.anchor && coPoint == o.coPoint && rectWidth == o.rectWidth
            && rectHeight == o.rectHeight && stub == o.stub && points == o.points && penWidth == o.penWidth;
    }
};

// Lets gtest print both sides when EXPECT_EQ on two Geometry values fails; for the points it
// prints only their number, so a difference in point order shows just as "points 4" on both sides.
std::ostream& operator<<(std::ostream& out, const Geometry& g)
{
    out << "kind " << g.kind << " (" << g.left << "," << g.top << " " << g.width << "x" << g.height
        << ") anchor " << g.anchor.x() << "," << g.anchor.y() << " joint " << g.coPoint.x() << ","
        << g.coPoint.y() << " box " << g.rectWidth << "x" << g.rectHeight << " stub " << g.stub << " points "
        << g.points.size() << " pen " << g.penWidth;
    return out;
}

Geometry GeometryOf(const TCommentControl& c)
{
    // The callout-only fields start as zero here, so two records of another kind compare equal
    // whatever those accessors would return for them.
    Geometry g { c.Kind(), c.Left(), c.Top(), c.Width(), c.Height(), {}, {}, 0, 0, 0, c.Points(),
        c.Style().Pen().width };
    if (c.Kind() == ckSingleText) {
        g.anchor = c.Anchor();
        g.coPoint = c.CoPoint();
        g.rectWidth = c.RectWidth();
        g.rectHeight = c.RectHeight();
        g.stub = c.CalloutStub();
    }
    return g;
}

// One annotation of every kind made as the tools make them at zoom z.
void AddEveryKind(TAnnotationPage& page, QImage* bitmap, double z)
{
    // Each scaled value is rounded on its own, as a tool at zoom z would produce it: at 1.5, r(97)
    // is 146 (145.5 rounds to even) and r(30) is 45.
    auto r = [z](double v) { return int(std::nearbyint(v * z)); };
    TCommentControls& list = page.Controls();
    TCommentControl* line = list.AddLine(bitmap, r(40), r(30), r(120), 1);
    TCommentPenStyle pen = line->Style().Pen();
    pen.width = 2 * z;
    line->Style().SetPen(pen);
    // The texture line gets both the picture of texture 4 and the index 4.
    TCommentControl* texture = list.AddTextureLine(bitmap, r(40), r(60), r(130), 12, Pictures().Texture(4));
    texture->SetLineTexture(4);
    list.AddHighlight(bitmap, r(40), r(82), r(100), r(18));
    std::vector<QPoint> points
        = { QPoint(r(30), r(150)), QPoint(r(52), r(120)), QPoint(r(81), r(160)), QPoint(r(97), r(131)) };
    // Width and height are differences of rounded values, so they match the rounded points: at 1.5
    // the width is 146 - 45 = 101, whereas rounding 67 * 1.5 = 100.5 would give 100 and the bounds
    // would disagree with the points.
    list.AddPencil(bitmap, r(30), r(120), r(97) - r(30), r(160) - r(120), points);
    list.AddLabel(bitmap, r(150), r(130), r(16), r(16), Pictures().label);
    // The callout's anchor and joint points and its text box size are scaled the same way, so all
    // its extra Geometry fields are tested at both zooms.
    TCommentControl* callout = list.AddCallout(bitmap, r(120), r(162), r(150), r(39), r(10),
        QPoint(r(120), r(201)), QPoint(r(150), r(171)), r(110), r(18));
    callout->Comment().SetContext(A("单行"));
    TCommentControl* memo = list.AddMemo(bitmap, r(180), r(20), r(100), r(70));
    memo->Comment().SetContext(A("文本"));
    // Every control gets the same pen width, then has its bounds recalculated and is painted onto
    // the bitmap, so the pixels can be compared with a fresh load later.
    for (TCommentControl* c : list.Snapshot()) {
        TCommentPenStyle p = c->Style().Pen();
        p.width = 2 * z;
        c->Style().SetPen(p);
        c->RecalcBounds();
        c->Paint();
    }
}

} // namespace

TEST(CommentStore, EveryKind_roundTripsThroughTheBook_atZoom1And1_5)
{
    // Zoom 1.5 makes every stored value a division by the zoom that must come back as the same
    // integer on load; zoom 1 checks the plain case.
    for (double zoom : { 1.0, 1.5 }) {
        TestBook book(QStringLiteral("roundtrip"));
        QImage bitmap = MakeTestPage(int(460 * zoom), int(320 * zoom));
        TAnnotationPage page(Pictures());
        // Loading an empty page first ties the page to the book and the zoom, which the Add calls
        // and Save below rely on.
        ASSERT_TRUE(page.Load(book.db, book.pageId, 3, zoom, &bitmap).ok);
        AddEveryKind(page, &bitmap, zoom);
        std::vector<Geometry> before;
        for (TCommentControl* c : page.Controls().Snapshot())
            before.push_back(GeometryOf(*c));
        ASSERT_TRUE(page.Save(book.db));
        // Seven rows, one per control made by AddEveryKind; only the pencil has point rows, one
        // per point.
        EXPECT_EQ(book.Count("select count(*) from Comments"), 7);
        EXPECT_EQ(book.Count("select count(*) from points"), 4);
        // Kept before reopening so the freshly loaded page can be checked pixel for pixel against
        // what the tools drew.
        const QImage drawn = bitmap.copy();

        // A new connection, a freshly rendered page, the same zoom.
        book.Open();
        QImage fresh = MakeTestPage(bitmap.width(), bitmap.height());
        TAnnotationPage again(Pictures());
        // The fresh page starts undrawn, so every pixel that matches came from painting the loaded
        // annotations.
        const TCommentLoadResult loaded = again.Load(book.db, book.pageId, 3, zoom, &fresh);
        ASSERT_TRUE(loaded.ok);
        EXPECT_EQ(loaded.shown, 7);
        // Nothing written by the tools may fall foul of the checks that skip hostile rows on load.
        EXPECT_EQ(loaded.skipped, 0);
        std::vector<Geometry> after;
        for (TCommentControl* c : again.Controls().Snapshot()) {
            after.push_back(GeometryOf(*c));
            // A loaded control must start unmodified; otherwise the next Save would rewrite rows
            // that did not change.
            EXPECT_FALSE(c->Modified());
        }
        // Rows read later come to the front: the list is in the opposite order.
        std::reverse(after.begin(), after.end());
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i], before[i]) << "zoom " << zoom;
        // Same pixels means the reloaded styles, textures and text draw exactly as the originals
        // did.
        EXPECT_TRUE(SamePixels(fresh, drawn)) << "zoom " << zoom;
    }
}

// At zoom 2 a highlight 100 wide at left 100 with pen width 4 is stored as width 50 and pen 2,
// then loaded at zoom 1 as left 50, width 50 and pen 2.
TEST(CommentStore, StoredValues_areDividedByTheZoom_andReadBackAtAnyZoom)
{
    TestBook book(QStringLiteral("zoom"));
    QImage bitmap = MakeTestPage(600, 400);
    TAnnotationPage page(Pictures());
    page.Load(book.db, book.pageId, 3, 2.0, &bitmap);
    TCommentControl* band = page.Controls().AddHighlight(&bitmap, 100, 60, 100, 36);
    TCommentPenStyle pen = band->Style().Pen();
    pen.width = 4;
    band->Style().SetPen(pen);
    ASSERT_TRUE(page.Save(book.db));
    // The stored width is 100 / 2 = 50 and the pen width is 4 / 2 = 2, so rows do not depend on
    // the zoom they were drawn at.
    EXPECT_EQ(book.db.scalar("select Width from Comments").asDouble(), 50.0);
    EXPECT_EQ(book.db.scalar("select PenWidth from Comments").asDouble(), 2.0);

    QImage small = MakeTestPage(300, 200);
    TAnnotationPage atOne(Pictures());
    atOne.Load(book.db, book.pageId, 3, 1.0, &small);
    ASSERT_EQ(atOne.Controls().Count(), 1);
    // At zoom 1 the stored values come back unchanged: left 100 / 2 = 50.
    EXPECT_EQ(atOne.Controls().At(0)->Width(), 50);
    EXPECT_EQ(atOne.Controls().At(0)->Left(), 50);
    EXPECT_EQ(atOne.Controls().At(0)->Style().Pen().width, 2.0);
}

// Every column of one callout row is checked against the values set through the style, the control
// and its comment data.
TEST(CommentStore, EveryColumn_isWrittenWithTheFilesEncodings)
{
    TestBook book(QStringLiteral("columns"));
    QImage bitmap = MakeTestPage(460, 320);
    TAnnotationPage page(Pictures());
    page.Load(book.db, book.pageId, 3, 1.0, &bitmap);
    TCommentControl* c
        = page.Controls().AddCallout(&bitmap, 40, 42, 160, 39, 10, QPoint(40, 81), QPoint(70, 51), 120, 18);
    TCommentShowStyle& s = c->Style();
    s.SetAlpha(70);
    // The fill's alpha byte comes from the same 70 percent that SetAlpha records; the percentage
    // is what gets stored, and the byte is rebuilt from it on load.
    s.SetColor(WithAlpha(qRgb(0x12, 0x34, 0x56), AlphaByteOfPercent(70)));
    s.SetPenAlpha(50);
    TCommentPenStyle pen = s.Pen();
    pen.color = WithAlpha(qRgb(0xAB, 0xCD, 0xEF), AlphaByteOfPercent(50));
    pen.dashStyle = 3;
    s.SetPen(pen);
    TCommentFont font = s.Font();
    font.name = A("宋体");
    font.size = 12;
    font.color = qRgba(0x10, 0x20, 0x30, 255);
    s.SetFont(font);
    s.SetBorder(true);
    c->SetLocked(true);
    c->SetUrl(A("http://example.org/"));
    TComment& data = c->Comment();
    const QDateTime when(QDate(2025, 6, 7), QTime(8, 9, 10));
    data.SetContext(A("批注文字"));
    data.SetDate(when);
    data.SetProcessReplyState(2);
    data.SetTitle(A("标题"));
    data.SetWriterName(A("作者"));
    data.SetEmail(A("a@example.org"));
    data.SetQQ(A("12345"));
    data.SetAccount(A("账号"));
    data.SetSecondName(A("别名"));
    ASSERT_TRUE(page.Save(book.db));

    BookQuery q(book.db, "select * from Comments");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.asInt64("id"), c->Id());
    EXPECT_EQ(q.asInt64("Page_id"), book.pageId);
    // The callout is stored with kind 6.
    EXPECT_EQ(q.asInt("Cmtype"), 6);
    EXPECT_EQ(q.asInt("Alpha"), 70);
    EXPECT_EQ(q.asInt("PenAlpha"), 50);
    EXPECT_TRUE(q.asBool("Border"));
    // Fill and pen colours are stored without alpha and with red in the lowest byte: rgb 0x12,
    // 0x34, 0x56 becomes 0x563412.
    EXPECT_EQ(q.asInt64("Color"), 0x563412);
    EXPECT_EQ(q.asInt64("PenColor"), 0xEFCDAB);
    // The font colour keeps its alpha byte, so 0xFF102030 is stored as a signed 32-bit value and
    // is negative, unlike the fill and pen columns.
    EXPECT_EQ(q.asInt64("FontColor"), qint64(qint32(0xFF102030u)));
    EXPECT_LT(q.asInt64("FontColor"), 0);
    EXPECT_EQ(q.asText("FontName"), A("宋体"));
    EXPECT_EQ(q.asInt("FontSize"), 12);
    EXPECT_EQ(q.asInt("PenDashStyle"), 3);
    EXPECT_EQ(q.asDouble("PenWidth"), 2.0);
    EXPECT_EQ(q.asDouble("AnchorX"), 40.0);
    EXPECT_EQ(q.asDouble("AnchorY"), 81.0);
    EXPECT_EQ(q.asDouble("CoPointX"), 70.0);
    EXPECT_EQ(q.asDouble("CoPointY"), 51.0);
    EXPECT_EQ(q.asDouble("RectWidth"), 120.0);
    EXPECT_EQ(q.asDouble("RectHeight"), 18.0);
    EXPECT_TRUE(q.asBool("Locked"));
    EXPECT_EQ(q.asText("Url"), A("http://example.org/"));
    EXPECT_EQ(q.asText("Context"), A("批注文字"));
    // The date is compared to the second, so storage must keep seconds.
    EXPECT_EQ(q.asDateTime("Date"), when);
    EXPECT_EQ(q.asInt("ProcessReplyState"), 2);
    EXPECT_EQ(q.asText("Title"), A("标题"));
    EXPECT_EQ(q.asText("WriterName"), A("作者"));
    EXPECT_EQ(q.asText("Email"), A("a@example.org"));
    EXPECT_EQ(q.asText("QQ"), A("12345"));
    EXPECT_EQ(q.asText("TavioAccount"), A("账号"));
    EXPECT_EQ(q.asText("SecondName"), A("别名"));

    // Read back: the same style and data, the fill and pen alpha from the percentages.
    QImage fresh = MakeTestPage(460, 320);
    TAnnotationPage again(Pictures());
    again.Load(book.db, book.pageId, 3, 1.0, &fresh);
    ASSERT_EQ(again.Controls().Count(), 1);
    const TCommentControl& r = *again.Controls().At(0);
    // Alphas are rebuilt from the stored percentages: 70 percent comes back as 178 and 50 percent
    // as 128.
    EXPECT_EQ(r.Style().Color(), qRgba(0x12, 0x34, 0x56, 178));
    EXPECT_EQ(r.Style().Pen().color, qRgba(0xAB, 0xCD, 0xEF, 128));
    EXPECT_EQ(r.Style().Font().color, qRgba(0x10, 0x20, 0x30, 255));
    EXPECT_EQ(r.Style().Font().name, A("宋体"));
    EXPECT_EQ(r.Comment().Date(), when);
    EXPECT_EQ(r.Comment().WriterName(), A("作者"));
    EXPECT_TRUE(r.Locked());
}

// Checks that a load followed by a save of an unchanged page issues no write, and that the cover
// and non-book pages neither load nor store anything.
TEST(CommentStore, UnchangedAnnotations_andTheCover_writeNothing)
{
    TestBook book(QStringLiteral("unchanged"));
    QImage bitmap = MakeTestPage(460, 320);
    {
        TAnnotationPage page(Pictures());
        page.Load(book.db, book.pageId, 3, 1.0, &bitmap);
        // Painted so the saved row comes from a drawn highlight, as a user's would.
        page.Controls().AddHighlight(&bitmap, 40, 40, 100, 18)->Paint();
        ASSERT_TRUE(page.Save(book.db));
    }
    // Installed before reopening, so the trace follows the new connection that the load and save
    // below use.
    StatementTrace trace(book.db);
    book.Open();
    TAnnotationPage page(Pictures());
    page.Load(book.db, book.pageId, 3, 1.0, &bitmap);
    ASSERT_EQ(page.Controls().Count(), 1);
    ASSERT_TRUE(page.Save(book.db));
    // On failure, the joined statements show what was written.
    EXPECT_TRUE(trace.writes().isEmpty()) << trace.writes().join("; ").toStdString();

    // The cover spread has no annotations, and nothing made there is stored.
    TAnnotationPage cover(Pictures());
    // The cover is the page with number -2 in the pages table.
    const qint64 coverId = book.db.scalar("select id from pages where pagenumber = -2").asInt64();
    EXPECT_EQ(cover.Load(book.db, coverId, 1, 1.0, &bitmap).shown, 0);
    cover.Controls().AddLine(&bitmap, 10, 10, 50, 1);
    // Save still reports success when it deliberately stores nothing, and the trace confirms no
    // write.
    EXPECT_TRUE(cover.Save(book.db));
    EXPECT_TRUE(trace.writes().isEmpty());
    // Outside the book mode nothing loads.
    TAnnotationPage single(Pictures());
    // The last argument turns book mode off; with it false, even the page that has a stored
    // highlight shows nothing.
    EXPECT_EQ(single.Load(book.db, book.pageId, 3, 1.0, &bitmap, false).shown, 0);
}

TEST(CommentStore, MovedPencil_keepsItsPointsInOrder_andTheirCount)
{
    TestBook book(QStringLiteral("pencil"));
    QImage bitmap = MakeTestPage(460, 320);
    TAnnotationPage page(Pictures());
    page.Load(book.db, book.pageId, 3, 1.0, &bitmap);
    const std::vector<QPoint> points = { QPoint(90, 90), QPoint(60, 70), QPoint(120, 50), QPoint(70, 100) };
    TCommentControl* pencil = page.Controls().AddPencil(&bitmap, 60, 50, 60, 50, points);
    pencil->Paint();
    ASSERT_TRUE(page.Save(book.db));
    page.Select(pencil);
    // The pencil is selected before MoveBy; the move shifts its stored points as well as its
    // position.
    page.MoveBy(pencil, QPoint(10, 5), bitmap.size(), 0);
    ASSERT_TRUE(page.Save(book.db));
    // Still four point rows after the second save, so saving a moved pencil replaces its points
    // rather than adding new ones.
    EXPECT_EQ(book.Count("select count(*) from points"), 4);

    book.Open();
    QImage fresh = MakeTestPage(460, 320);
    TAnnotationPage again(Pictures());
    again.Load(book.db, book.pageId, 3, 1.0, &fresh);
    ASSERT_EQ(again.Controls().Count(), 1);
    std::vector<QPoint> moved = points;
    for (QPoint& p : moved)
        p += QPoint(10, 5);
    // The points come back in their original order, each shifted by (10, 5).
    EXPECT_EQ(again.Controls().At(0)->Points(), moved);
}

TEST(CommentStore, FailedSave_keepsTheChange_andReportsIt)
{
    TestBook book(QStringLiteral("failed"));
    // A read-only connection makes every write fail.
    book.Open(BookOpenMode::ReadOnly);
    QImage bitmap = MakeTestPage(460, 320);
    TAnnotationPage page(Pictures());
    page.Load(book.db, book.pageId, 3, 1.0, &bitmap);
    TCommentControl* memo = page.Controls().AddMemo(&bitmap, 40, 40, 100, 60);
    EXPECT_FALSE(page.Save(book.db));
    // After the failed save the memo is still modified and has no id (0), so a later save will try
    // the insert again.
    EXPECT_TRUE(memo->Modified());
    EXPECT_EQ(memo->Id(), 0);
    // SaveErrorText is a static message key, not a description of the error.
    EXPECT_EQ(TAnnotationPage::SaveErrorText(), QByteArray("SaveCommentsError."));

    // Writable again: the next save (leaving the page) writes it.
    book.Open();
    // Load clears the page's current controls, so the unsaved memo is lost here; that is why the
    // table is still empty.
    page.Load(book.db, book.pageId, 3, 1.0, &bitmap); // a new load drops it: save first
    EXPECT_EQ(book.Count("select count(*) from Comments"), 0);
    TCommentControl* again = page.Controls().AddMemo(&bitmap, 40, 40, 100, 60);
    EXPECT_TRUE(page.Save(book.db));
    // A successful save clears Modified.
    EXPECT_FALSE(again->Modified());
    EXPECT_EQ(book.Count("select count(*) from Comments"), 1);
}

TEST(CommentStore, APagesChanges_areCommittedOnce_andOneRefusedRowKeepsOnlyItsOwnChange)
{
    TestBook book(QStringLiteral("onecommit"));
    // Made before Open so the trace sees the statements of the connection used below.
    StatementTrace trace(book.db);
    book.Open();
    // The book refuses one row; the rest of the page is still written.
    book.db.execute("create trigger refuse before insert on Comments when new.[Left] = 77 "
                    "begin select raise(abort, 'refused'); end");
    QImage bitmap = MakeTestPage(460, 320);
    TAnnotationPage page(Pictures());
    page.Load(book.db, book.pageId, 3, 1.0, &bitmap);
    std::vector<TCommentControl*> bands;
    for (int left : { 10, 40, 77, 120 })
        bands.push_back(page.Controls().AddHighlight(&bitmap, left, 40, 20, 18));
    // Save returns false when any row fails, yet the other rows are written.
    EXPECT_FALSE(page.Save(book.db));
    // All rows of one save go in one transaction, so there is exactly one commit even though one
    // insert was aborted.
    EXPECT_EQ(trace.count("commit"), 1);
    EXPECT_EQ(book.Count("select count(*) from Comments"), 3);
    for (TCommentControl* band : bands)
        EXPECT_EQ(band->Modified(), band->Left() == 77) << band->Left();

    // The refused one goes with the next leaving of the page, once the book takes it.
    book.db.execute("drop trigger refuse");
    // With the trigger gone, the next save writes only the row still modified, giving four.
    EXPECT_TRUE(page.Save(book.db));
    EXPECT_EQ(book.Count("select count(*) from Comments"), 4);
}

// Checks that the Comments column list is read once per open connection, however often pages are
// saved.
TEST(CommentStore, LeavingAPageAgain_readsTheBooksColumnsOncePerOpen)
{
    TestBook book(QStringLiteral("onecheck"));
    StatementTrace trace(book.db);
    book.Open();
    QImage bitmap = MakeTestPage(460, 320);
    TAnnotationPage page(Pictures());
    page.Load(book.db, book.pageId, 3, 1.0, &bitmap);
    std::vector<TCommentControl*> bands;
    for (int left : { 10, 40, 120 })
        bands.push_back(page.Controls().AddHighlight(&bitmap, left, 40, 20, 18));
    ASSERT_TRUE(page.Save(book.db));
    for (TCommentControl* band : bands)
        band->SetModified(true);
    ASSERT_TRUE(page.Save(book.db));
    // A single table_info read for two saves shows the column list is cached for the connection.
    EXPECT_EQ(trace.count("table_info"), 1);
    // Three updates, one per band; controls with an id are updated rather than inserted again.
    EXPECT_EQ(trace.count("update Comments"), 3);
    EXPECT_EQ(book.Count("select count(*) from Comments"), 3);

    // Another open of the book may have other columns: they are read again.
    book.Open();
    // One modified control is enough to make Save check the columns again after the reopen.
    bands.front()->SetModified(true);
    ASSERT_TRUE(page.Save(book.db));
    EXPECT_EQ(trace.count("table_info"), 2);
}

// Two readers on one book, each with its connection: what one deletes, the other's save does not
// bring back, on every road a save takes (the page left, one annotation saved), while a new
// annotation is still stored and a stored one still updated.
TEST(CommentStore, AnAnnotationAnotherReaderDeleted_staysDeleted_whileNewAndStoredOnesAreWritten)
{
    // The two ways a save can reach the book: the whole page through Save, or each control through
    // SaveComment.
    enum class Road { PageLeft, OneAnnotation };
    const struct
    {
        const char* name;
        Road road;
        bool wholePage; // the other reader deletes every annotation of the page
    } cases[] = {
        { "the page left", Road::PageLeft, false },
        { "one annotation saved", Road::OneAnnotation, false },
        { "the page left, the whole page deleted", Road::PageLeft, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBook book(QStringLiteral("tworeaders"));
        QImage bitmapA = MakeTestPage(460, 320);
        TAnnotationPage a(Pictures());
        a.Load(book.db, book.pageId, 3, 1.0, &bitmapA);
        TCommentControl* kept = a.Controls().AddHighlight(&bitmapA, 40, 40, 100, 18);
        TCommentControl* band = a.Controls().AddHighlight(&bitmapA, 40, 100, 100, 18);
        TCommentControl* pencil = a.Controls().AddPencil(
            &bitmapA, 60, 150, 60, 50, { QPoint(60, 150), QPoint(90, 200), QPoint(120, 160) });
        // The first save gives all three controls ids; keptId being positive shows rows were
        // inserted.
        ASSERT_TRUE(a.Save(book.db));
        const qint64 keptId = kept->Id();
        const qint64 bandId = band->Id();
        const qint64 pencilId = pencil->Id();
        ASSERT_GT(keptId, 0);

        // The other reader shows the page from the file and deletes.
        BookDatabase other;
        // A second connection on the same file, standing for another reader.
        ASSERT_EQ(other.open(book.path, BookKey::Book), BookOpenResult::Ok);
        QImage bitmapB = MakeTestPage(460, 320);
        TAnnotationPage b(Pictures());
        // Reader b sees the three rows reader a saved.
        ASSERT_EQ(b.Load(other, book.pageId, 3, 1.0, &bitmapB).shown, 3);
        if (c.wholePage) {
            ASSERT_TRUE(b.DeleteAll(other));
        } else {
            for (TCommentControl* gone : b.Controls().Snapshot()) {
                // Everything except the kept highlight is deleted, one row at a time.
                if (gone->Id() != keptId) {
                    ASSERT_TRUE(b.Delete(other, gone));
                }
            }
        }

        // This reader still shows its copies, moves them, draws a new one and saves.
        for (TCommentControl* moved : { kept, band, pencil }) {
            // Each copy is moved, so each is modified and a save will try to write all three.
            a.Select(moved);
            a.MoveBy(moved, QPoint(10, 5), bitmapA.size(), 0);
        }
        TCommentControl* fresh = a.Controls().AddMemo(&bitmapA, 200, 40, 100, 60);
        if (c.road == Road::PageLeft) {
            ASSERT_TRUE(a.Save(book.db));
        } else {
            // Each control, the new memo included, is saved on its own; every call must succeed
            // even when its row is gone.
            for (TCommentControl* saved : { kept, band, pencil, fresh })
                ASSERT_TRUE(a.SaveComment(book.db, *saved));
        }

        // What was deleted stays deleted, under no id old or new; its points do not come back.
        std::vector<qint64> ids;
        // Reading through the other connection shows what actually reached the file.
        BookQuery rows(other, "select id from Comments order by id");
        rows.open();
        for (; !rows.eof(); rows.next())
            ids.push_back(rows.asInt64("id"));
        const std::vector<qint64> expected
            = c.wholePage ? std::vector<qint64> { fresh->Id() } : std::vector<qint64> { keptId, fresh->Id() };
        EXPECT_EQ(ids, expected);
        // The new memo's id is above every earlier one, so it does not reuse the deleted pencil's
        // id.
        EXPECT_GT(fresh->Id(), pencilId) << "the new one has an id of its own";
        // The deleted pencil's points are not written back by the move.
        EXPECT_EQ(other.scalar("select count(*) from points").asInt64(), 0);
        if (!c.wholePage) {
            const BookParams row = { { "id", BookValue::fromInt(keptId) } };
            // The kept highlight moved from left 40 by 10, so its row now holds 50.
            EXPECT_EQ(other.scalar("select [Left] from Comments where id = :id", row).asDouble(), 50.0)
                << "the stored one is updated";
        }
        // The kept highlight keeps its id, since it was updated and not inserted again.
        EXPECT_EQ(kept->Id(), keptId);

        // The copies of deleted rows keep their ids and have nothing left to save, also after
        // another change.
        EXPECT_EQ(band->Id(), bandId);
        EXPECT_EQ(pencil->Id(), pencilId);
        // The copies of deleted rows end up unmodified, as do the written ones.
        for (TCommentControl* copy : a.Controls().Snapshot())
            EXPECT_FALSE(copy->Modified());
        // A further change to a copy whose row is gone must also not bring the row back.
        a.MoveBy(band, QPoint(3, 3), bitmapA.size(), 0);
        {
            StatementTrace trace(book.db);
            book.Open();
            // Save succeeds with no write at all, as the trace shows.
            EXPECT_TRUE(a.Save(book.db));
            EXPECT_TRUE(trace.writes().isEmpty()) << trace.writes().join("; ").toStdString();
        }
        // The row count is unchanged after that save.
        EXPECT_EQ(other.scalar("select count(*) from Comments").asInt64(), qint64(expected.size()));

        // Shown again, the page has what the book has.
        QImage again = MakeTestPage(460, 320);
        TAnnotationPage reread(Pictures());
        // A fresh load shows exactly the rows the book holds.
        EXPECT_EQ(reread.Load(book.db, book.pageId, 3, 1.0, &again).shown, int(expected.size()));
    }
}

// A book whose ids are not kept unique (no counter) may give a deleted annotation's id to a new
// one on another page: a save of the deleted one's copy leaves that row alone.
TEST(CommentStore, AGoneRowsId_onAnotherPage_isNotTakenOver)
{
    TestBook book(QStringLiteral("otherpage"));
    TCommentRecord there;
    there.pageId = book.otherPageId;
    there.kind = ckHighlight;
    there.left = 10;
    there.top = 20;
    there.width = 50;
    there.height = 18;
    // The returned id is that of the highlight on the other page.
    const qint64 id = WriteCommentRecord(book.db, there);
    TCommentRecord copy = there;
    copy.id = id;
    copy.pageId = book.pageId;
    copy.left = 99;
    // A write that carries this id but another page id returns 0 and changes nothing.
    EXPECT_EQ(WriteCommentRecord(book.db, copy), 0);
    EXPECT_EQ(book.Count("select count(*) from Comments"), 1);
    EXPECT_EQ(book.db.scalar("select Page_id from Comments").asInt64(), book.otherPageId);
    // The other page's row keeps its own left value, 10, not the copy's 99.
    EXPECT_EQ(book.db.scalar("select [Left] from Comments").asDouble(), 10.0);
}

// Checks that Delete removes a row with its points, and that DeleteAll clears the page and
// restores its pixels while leaving other pages' rows alone.
TEST(CommentStore, Deleting_removesTheRowsAndTheirPoints)
{
    TestBook book(QStringLiteral("delete"));
    QImage bitmap = MakeTestPage(460, 320);
    // Pixels of the page before any annotation, for the check after DeleteAll.
    const QImage clean = bitmap.copy();
    TAnnotationPage page(Pictures());
    page.Load(book.db, book.pageId, 3, 1.0, &bitmap);
    AddEveryKind(page, &bitmap, 1.0);
    ASSERT_TRUE(page.Save(book.db));
    // An annotation of another page stays.
    QImage other = MakeTestPage(460, 320);
    TAnnotationPage otherPage(Pictures());
    otherPage.Load(book.db, book.otherPageId, 5, 1.0, &other);
    otherPage.Controls().AddPencil(&other, 10, 10, 20, 20, { QPoint(10, 10), QPoint(30, 30) });
    // A pencil with two points on another page, so the counts show what a delete reaches.
    ASSERT_TRUE(otherPage.Save(book.db));

    TCommentControl* pencil = nullptr;
    for (TCommentControl* c : page.Controls().Snapshot()) {
        if (c->Kind() == ckPencil)
            pencil = c;
    }
    // Deleting the pencil leaves 6 controls and 7 rows in total (6 here plus 1 on the other page).
    ASSERT_TRUE(page.Delete(book.db, pencil));
    EXPECT_EQ(page.Controls().Count(), 6);
    EXPECT_EQ(book.Count("select count(*) from Comments"), 7);
    // Only the other page's two points remain; the four of the deleted pencil are gone.
    EXPECT_EQ(book.Count("select count(*) from points"), 2);

    ASSERT_TRUE(page.DeleteAll(book.db));
    EXPECT_EQ(page.Controls().Count(), 0);
    // Removing every annotation redraws the page as it was before any was added.
    EXPECT_TRUE(SamePixels(bitmap, clean));
    // DeleteAll leaves only the other page's row and its two points.
    EXPECT_EQ(book.Count("select count(*) from Comments"), 1);
    EXPECT_EQ(book.Count("select count(*) from points"), 2);
}

TEST(CommentStore, DeleteRefusedByTheBook_keepsTheAnnotation)
{
    TestBook book(QStringLiteral("deleterefused"));
    QImage bitmap = MakeTestPage(460, 320);
    {
        TAnnotationPage page(Pictures());
        page.Load(book.db, book.pageId, 3, 1.0, &bitmap);
        page.Controls().AddHighlight(&bitmap, 40, 40, 100, 18);
        ASSERT_TRUE(page.Save(book.db));
    }
    // A read-only reopen makes both deletes fail.
    book.Open(BookOpenMode::ReadOnly);
    QImage fresh = MakeTestPage(460, 320);
    TAnnotationPage page(Pictures());
    page.Load(book.db, book.pageId, 3, 1.0, &fresh);
    ASSERT_EQ(page.Controls().Count(), 1);
    // A failed delete keeps the control on the page.
    EXPECT_FALSE(page.Delete(book.db, page.Controls().At(0)));
    EXPECT_EQ(page.Controls().Count(), 1);
    EXPECT_FALSE(page.DeleteAll(book.db));
    EXPECT_EQ(page.Controls().Count(), 1);
}

TEST(CommentStore, HostileRows_loadWithoutCrash_andDrawNothingWrong)
{
    TestBook book(QStringLiteral("hostile"));
    const qint64 pid = book.pageId;
    // Inserts one raw row, bypassing the page's checks; values lists the columns after Page_id in
    // the order written above, and the new row id is returned.
    auto insert = [&](const char* values) {
        book.db.execute(
            QByteArray("insert into Comments (Page_id, Cmtype, [Left], [Top], [Width], [Height], PenWidth, "
                       "PenDashStyle, LineTexture, FontSize, Alpha, PenAlpha, ProcessReplyState, "
                       "RectWidth, RectHeight, AnchorX, AnchorY, CoPointX, CoPointY) values (:pid, ")
                + values + ")",
            { { "pid", BookValue::fromInt(pid) } });
        return book.db.lastInsertRowId();
    };
    // Skipped: kinds 0, 8, 9 and -3; non-positive values; huge and infinite sizes; pencils
    // without points or with far too many.
    insert("0, 10, 10, 50, 10, 2, 0, 0, 8, 80, 80, 0, 0, 0, 0, 0, 0, 0");
    insert("8, 10, 10, 50, 10, 2, 0, 0, 8, 80, 80, 0, 0, 0, 0, 0, 0, 0");
    insert("9, 10, 10, 50, 10, 2, 0, 0, 8, 80, 80, 0, 0, 0, 0, 0, 0, 0");
    insert("-3, 10, 10, 50, 10, 2, 0, 0, 8, 80, 80, 0, 0, 0, 0, 0, 0, 0");
    insert("1, 0, 10, 50, 10, 2, 0, 0, 8, 80, 80, 0, 0, 0, 0, 0, 0, 0");
    insert("3, 10, 10, -50, 10, 2, 0, 0, 8, 80, 80, 0, 0, 0, 0, 0, 0, 0");
    insert("7, 10, 10, 0.2, 10, 2, 0, 0, 8, 80, 80, 0, 0, 0, 0, 0, 0, 0");
    insert("2, 10, 10, 1e12, 10, 2, 0, 0, 8, 80, 80, 0, 0, 0, 0, 0, 0, 0");
    insert("6, 10, 10, 50, 10, 2, 0, 0, 8, 80, 80, 0, 1e999, 18, 0, 0, 0, 0");
    insert("4, 10, 10, 50, 10, 2, 0, 0, 8, 80, 80, 0, 0, 0, 0, 0, 0, 0");
    const qint64 crowded = insert("4, 10, 10, 50, 10, 2, 0, 0, 8, 80, 80, 0, 0, 0, 0, 0, 0, 0");
    // 20001 points for one pencil.
    book.db.execute("with recursive n(i) as (select 1 union all select i + 1 from n where i < 20001) "
                    "insert into points (Comment_id, pt_x, pt_y) select :cid, 20, 20 from n",
        { { "cid", BookValue::fromInt(crowded) } });
    const qint64 farPoints = insert("4, 10, 10, 50, 10, 2, 0, 0, 8, 80, 80, 0, 0, 0, 0, 0, 0, 0");
    // One point with y of 1e300.
    book.db.execute("insert into points (Comment_id, pt_x, pt_y) values (:cid, 20, 1e300)",
        { { "cid", BookValue::fromInt(farPoints) } });
    // Shown, with out-of-range values clamped: a dash style of 99, pattern 500, font size
    // 100000, opacities 900 and -20, pen width 1e6, reply state 77.
    insert("1, 10, 100, 80, 1, 2, 99, 0, 8, 80, 80, 0, 0, 0, 0, 0, 0, 0");
    insert("2, 10, 120, 80, 12, 2, 0, 500, 8, 80, 80, 0, 0, 0, 0, 0, 0, 0");
    // The memo: pen width 1e6, dash style -7, font size 100000, alpha 900, pen alpha -20 and reply
    // state 77.
    insert("7, 10, 140, 200, 60, 1e6, -7, 0, 100000, 900, -20, 77, 0, 0, 0, 0, 0, 0");
    book.db.execute(
        "update Comments set Context = :t where Cmtype = 7", { { "t", BookValue::fromText(A("字")) } });

    QImage bitmap = MakeTestPage(460, 320);
    TAnnotationPage page(Pictures());
    // Loading at 1.5 also scales the already huge values, so the clamping must hold after scaling.
    const TCommentLoadResult result = page.Load(book.db, pid, 3, 1.5, &bitmap);
    EXPECT_TRUE(result.ok);
    // Of the 15 rows inserted, 3 are shown and 12 are skipped, and the load still reports ok.
    EXPECT_EQ(result.shown, 3);
    EXPECT_EQ(result.skipped, 12);
    std::vector<TCommentControl*> shown = page.Controls().Snapshot();
    ASSERT_EQ(shown.size(), 3u);
    // Rows read later come first, so the memo, inserted last, is at the front.
    const TCommentControl& memo = *shown[0];
    // Dash style -7 is clamped to 0, and font size 100000 comes back as 200.
    EXPECT_EQ(memo.Style().Pen().dashStyle, 0);
    EXPECT_EQ(memo.Style().Font().size, 200);
    // Alpha 900 comes back as 100 and pen alpha -20 as 0.
    EXPECT_EQ(memo.Style().Alpha(), 100);
    EXPECT_EQ(memo.Style().PenAlpha(), 0);
    // The pen width is clamped to kMaxPenWidth and then scaled by the zoom of 1.5.
    EXPECT_EQ(memo.Style().Pen().width, kMaxPenWidth * 1.5);
    // Reply state 77 comes back as 4.
    EXPECT_EQ(memo.Comment().ProcessReplyState(), 4);
    // The texture line's pattern of 500 is clamped to 17.
    EXPECT_EQ(shown[1]->LineTexture(), 17);
    EXPECT_EQ(shown[1]->Texture().size(), QSize(96, 12));
    // The line's dash style of 99 comes back as 4.
    EXPECT_EQ(shown[2]->Style().Pen().dashStyle, 4);
    // Nothing was drawn outside the shown annotations' bounds.
    const QImage clean = MakeTestPage(460, 320);
    QImage rest = bitmap.copy();
    {
        // Painting the clean page back over the shown annotations' bounds, then comparing, proves
        // no pixel outside those bounds changed.
        QPainter p(&rest);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (TCommentControl* c : shown)
            p.drawImage(c->Bounds().topLeft(), clean.copy(c->Bounds()));
    }
    EXPECT_TRUE(SamePixels(rest, clean));
    // The skipped rows stay in the file, and saving the page leaves them alone.
    EXPECT_TRUE(page.Save(book.db));
    // All 15 rows are still there after the save, so skipped rows are neither deleted nor
    // rewritten.
    EXPECT_EQ(book.Count("select count(*) from Comments"), 15);
    page.Free(true);
    // Free(true) restores the pixels under the shown annotations, leaving the bitmap equal to the
    // clean page.
    EXPECT_TRUE(SamePixels(bitmap, clean));
}

TEST(CommentStore, APageWithThousandsOfRows_showsTheFirstThousand)
{
    TestBook book(QStringLiteral("crowded"));
    // 3000 line rows on one page, with tops cycling through 200 values.
    book.db.execute("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                    "insert into Comments (Page_id, Cmtype, [Left], [Top], [Width], [Height], PenWidth) "
                    "select :pid, 1, 10, 10 + i % 200, 50, 1, 2 from n",
        { { "pid", BookValue::fromInt(book.pageId) } });
    QImage bitmap = MakeTestPage(460, 320);
    TAnnotationPage page(Pictures());
    const TCommentLoadResult result = page.Load(book.db, book.pageId, 3, 1.0, &bitmap);
    EXPECT_TRUE(result.ok);
    // Only 1000 are shown, and the rows themselves stay in the book.
    EXPECT_EQ(result.shown, 1000);
    EXPECT_EQ(book.Count("select count(*) from Comments"), 3000);
}

TEST(CommentStore, HugeText_isNotRead_andNotOverwrittenBySaving)
{
    TestBook book(QStringLiteral("hugetext"));
    // Just past the text limit, so the Context is not read on load.
    QByteArray huge(int(kMaxCommentTextBytes) + 10, 'x');
    book.db.execute(
        "insert into Comments (Page_id, Cmtype, [Left], [Top], [Width], [Height], PenWidth, Context) "
        "values (:pid, 7, 10, 10, 100, 50, 2, :t)",
        { { "pid", BookValue::fromInt(book.pageId) }, { "t", BookValue::fromText(huge) } });
    QImage bitmap = MakeTestPage(460, 320);
    TAnnotationPage page(Pictures());
    ASSERT_EQ(page.Load(book.db, book.pageId, 3, 1.0, &bitmap).shown, 1);
    TCommentControl* memo = page.Controls().At(0);
    // The memo loads with an empty text rather than the oversized one.
    EXPECT_TRUE(memo->Comment().Context().isEmpty());
    memo->SetLeft(20);
    ASSERT_TRUE(page.Save(book.db));
    // Saving the moved memo updates Left without writing its empty text over the stored one.
    EXPECT_EQ(book.db.scalar("select length(Context) from Comments").asInt64(), huge.size());
    EXPECT_EQ(book.db.scalar("select [Left] from Comments").asDouble(), 20.0);
}

TEST(CommentStore, ABrokenTable_givesTheLoadError_andKeepsWhatWasRead)
{
    TestBook book(QStringLiteral("broken"));
    // With the points table gone, reading the pencil's points fails.
    book.db.execute("drop table points");
    book.db.execute("insert into Comments (Page_id, Cmtype, [Left], [Top], [Width], [Height], PenWidth) "
                    "values (:pid, 3, 10, 10, 100, 18, 2)",
        { { "pid", BookValue::fromInt(book.pageId) } });
    book.db.execute("insert into Comments (Page_id, Cmtype, [Left], [Top], [Width], [Height], PenWidth) "
                    "values (:pid, 4, 10, 40, 100, 18, 2)",
        { { "pid", BookValue::fromInt(book.pageId) } });
    QImage bitmap = MakeTestPage(460, 320);
    TAnnotationPage page(Pictures());
    const TCommentLoadResult result = page.Load(book.db, book.pageId, 3, 1.0, &bitmap);
    // The failed pencil read makes the whole load report failure.
    EXPECT_FALSE(result.ok);
    // The highlight, which needs no points, stays on the page.
    EXPECT_EQ(page.Controls().Count(), 1);
    EXPECT_EQ(TAnnotationPage::LoadErrorText(), QByteArray("LoadCommentsError."));
}

TEST(CommentStore, ListBookComments_byPageAndId_withUnknownPages)
{
    TestBook book(QStringLiteral("list"));
    QImage bitmap = MakeTestPage(460, 320);
    // Page 9999 has no row in pages, yet its annotations are saved and listed.
    for (qint64 pid : { book.otherPageId, book.pageId, qint64(9999) }) {
        TAnnotationPage page(Pictures());
        page.Load(book.db, pid, 3, 1.0, &bitmap);
        page.Controls().AddMemo(&bitmap, 10, 10, 60, 40)->Comment().SetContext(A("甲"));
        page.Controls().AddLine(&bitmap, 10, 80, 60, 1);
        ASSERT_TRUE(page.Save(book.db));
    }
    const std::vector<TCommentListEntry> all
        = ListBookComments(book.db, [&](qint64 pid) -> std::optional<int> {
              if (pid == book.pageId)
                  return 1;
              if (pid == book.otherPageId)
                  return 2;
              return std::nullopt;
          });
    // Two annotations for each of three pages.
    ASSERT_EQ(all.size(), 6u);
    // Entries go by page number, 1 first, and the pages with no number come last.
    EXPECT_EQ(all[0].pageId, book.pageId);
    EXPECT_EQ(all[0].pageNumber, 1);
    EXPECT_EQ(all[0].kind, ckMemo);
    EXPECT_EQ(all[0].context, A("甲"));
    EXPECT_EQ(all[1].kind, ckLine);
    // Within a page, entries go by id.
    EXPECT_LT(all[0].id, all[1].id);
    EXPECT_EQ(all[2].pageNumber, 2);
    EXPECT_EQ(all[5].pageId, 9999);
    // The unknown page keeps its id, but its page number is empty.
    EXPECT_FALSE(all[5].pageNumber.has_value());
}

TEST(CommentStore, ARowWithoutDate_staysWithout_andItsPatternBecomesTheToolsPattern)
{
    TestBook book(QStringLiteral("nodate"));
    // Each pass stores the row with a different date: a zero-like date first, then NULL.
    for (const char* date : std::initializer_list<const char*> { "0001-01-01 00:00:00", nullptr }) {
        book.db.execute("delete from Comments");
        book.db.execute("insert into Comments (Page_id, Cmtype, [Left], [Top], [Width], [Height], PenWidth, "
                        "LineTexture, Title, [Date]) values (:pid, 2, 10, 10, 100, 6, 2, 5, :title, :date)",
            { { "pid", BookValue::fromInt(book.pageId) }, { "title", BookValue::fromText(A("题")) },
                { "date", date ? BookValue::fromUtf8(date) : BookValue() } });
        QImage bitmap = MakeTestPage(460, 320);
        TAnnotationPage page(Pictures());
        ASSERT_EQ(page.Load(book.db, book.pageId, 3, 1.0, &bitmap).shown, 1);
        // Both kinds of date load as an invalid QDateTime, so saving cannot put a made-up date
        // into the row.
        EXPECT_FALSE(page.Controls().At(0)->Comment().Date().isValid()) << (date ? date : "NULL");
        EXPECT_EQ(page.Controls().At(0)->LineTexture(), 5);
        // Loading a texture line sets the page's texture tool preset to that line's pattern.
        EXPECT_EQ(page.Presets().TextureIndex, 5);
    }
}
