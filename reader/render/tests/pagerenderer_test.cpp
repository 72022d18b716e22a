/*
 * Checks TPageRenderer by drawing pages into spread images and reading pixels back. RenderPage is
 * tested for rules, spine shading, text placement, page numbers, headers and pictures.
 * LoadPageContent is tested for how it walks a row source and collects shown text. The
 * page-metrics helpers are tested for keeping every line of a made book above its page number.
 * PageBench sets up one renderer in this order: style, view, zero roll expansion, white paper,
 * then a sink that keeps every message. The expected coordinates follow PlainStyle: a 421-pixel
 * half per page, line bands from y 34 at a 28-pixel step, and a left margin of 30.
 */
#include "pagerenderer.h"

#include "bookdatabase.h"
#include "bookformat.h"
#include "bookpictures.h"
#include "bookquery.h"
#include "bookqueryrows.h"
#include "bookschema.h"
#include "pagemetrics.h"
#include "renderfixtures.h"
#include "testsupport.h"
#include "textmeasurer.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A spread is two 421-pixel pages side by side, so the spine sits at x 421; single-page benches
// use a 421-wide image of the same height.
constexpr int kSpreadWidth = 842;
constexpr int kSpreadHeight = 561;

// A plain text book on white paper with nothing around the text unless a test asks for it.
TPageStyle PlainStyle()
{
    // The tests compute their pixel positions from these values: the first line band begins at y
    // 34 and each of the 18 bands is 28 high, so the grid ends at 34 + 28 * 18 = 538.
    TPageStyle style;
    style.PageWidth = 400;
    style.PageHeight = 560;
    style.PageRoll = 40;
    style.LeftMargin = 30;
    style.TopMargin = 40;
    style.LineHeight = 28;
    style.LineCount = 18;
    style.GlyphHeight = 20;
    style.FontName = QStringLiteral("宋体");
    style.FontSize = 14;
    style.FontColor = 0;
    style.FontAntialias = true;
    style.HasFontAntialiasColumn = true;
    style.HasBookVersion = true;
    // -1 turns ruled lines off, as colourMinusOneDrawsNoRuledLines checks over the whole left
    // page.
    style.TextLineColor = -1;
    style.PageCount = 40;
    return style;
}

// Owns the renderer and the image it draws into, and records each text sent to the message sink so
// a test can check what was reported.
struct PageBench
{
    TPageRenderer renderer;
    QImage target;
    std::vector<QString> messages;

    // The target is 842 wide for a spread and 421 for a single page, both 561 high, one row more
    // than PlainStyle's 560-pixel page. The sink lambda captures this, so a copied or moved
    // PageBench would leave the renderer writing into the old object's messages.
    explicit PageBench(const TPageStyle& style, bool doublePage = true, int position = 5)
        : target(TPageRenderer::MakePageImage(QSize(doublePage ? kSpreadWidth : 421, kSpreadHeight)))
    {
        renderer.setStyle(style);
        TRenderView view;
        view.doublePage = doublePage;
        view.position = position;
        renderer.setView(view);
        TFrameSettings settings;
        settings.pageRollExpand = 0;
        renderer.setFrameSettings(settings);
        renderer.setPaper(WhitePaper());
        renderer.setMessageSink([this](const QString& text) { messages.push_back(text); });
    }
};

::testing::AssertionResult RowIs(const QImage& image, int y, int x1, int x2, QRgb colour)
{
    // Compares only the RGB bits, so the alpha byte never fails a check; x1 and x2 are both
    // inclusive, and the first mismatch is reported in hex.
    for (int x = x1; x <= x2; ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF))
            return ::testing::AssertionFailure()
                << "pixel (" << x << ", " << y << ") is " << std::hex << image.pixel(x, y);
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(RenderPage, ruledLinesAreDrawnInTheTextLineColour)
{
    TPageStyle style = PlainStyle();
    // The colour keeps red in the low byte, so 0x3366CC is drawn as qRgb(204, 102, 51).
    style.TextLineColor = 0x3366CC; // RGB(204, 102, 51)
    PageBench s(style);
    s.renderer.RenderPage(s.target, TextRow(AnsiString()), { 0, false, false, false });
    const QRgb rule = qRgb(204, 102, 51);
    // The first rule sits at 34 + 28 - 4 = 58, four pixels above the bottom of the first band, and
    // the last at 34 + 28 * 18 - 4 = 534; the white rows 57 and 59 show the rule is one pixel
    // thick.
    EXPECT_TRUE(RowIs(s.target, 58, 30, 380, rule));
    EXPECT_TRUE(RowIs(s.target, 34 + 28 * 18 - 4, 30, 380, rule));
    EXPECT_TRUE(RowIs(s.target, 57, 30, 380, qRgb(255, 255, 255)));
    EXPECT_TRUE(RowIs(s.target, 59, 30, 380, qRgb(255, 255, 255)));
    // Slot 1 draws the right half; its rule spans 441 to 811, which is 20 to 390 past the spine,
    // while the left page's spans 30 to 380.
    s.renderer.RenderPage(s.target, TextRow(AnsiString()), { 1, false, false, false });
    EXPECT_TRUE(RowIs(s.target, 58, 441, 811, rule)); // a flat-capped line ends before its end point
    // An empty text page sends nothing to the message sink.
    EXPECT_TRUE(s.messages.empty());
}

TEST(RenderPage, colourMinusOneDrawsNoRuledLines)
{
    PageBench s(PlainStyle());
    s.renderer.RenderPage(s.target, TextRow(AnsiString()), { 0, false, false, false });
    // Columns stop at 415 to stay clear of the spine shading, which covers two pixels on each side
    // of x 421.
    for (int y = 0; y < kSpreadHeight; ++y)
        ASSERT_TRUE(RowIs(s.target, y, 0, 415, qRgb(255, 255, 255))) << y;
}

TEST(RenderPage, dashedRulesLeaveGaps)
{
    TPageStyle style = PlainStyle();
    // Black rules make ink easy to tell apart: a red channel under 128 counts as a dark pixel.
    style.TextLineColor = 0;
    style.DashStyle = 2; // dots
    PageBench s(style);
    s.renderer.RenderPage(s.target, TextRow(AnsiString()), { 0, false, false, false });
    int ink = 0;
    for (int x = 30; x < 230; ++x)
        ink += qRed(s.target.pixel(x, 58)) < 128;
    // Dots ink roughly half of the 200 pixels from x 30 to 229, so the count must fall between 81
    // and 119 rather than reach 200.
    EXPECT_GT(ink, 80);
    EXPECT_LT(ink, 120);
}

TEST(RenderPage, textPageMiddleLineSitsAtTheHalf)
{
    PageBench s(PlainStyle());
    s.renderer.RenderPage(s.target, TextRow(AnsiString()), { 0, false, false, false });
    s.renderer.RenderPage(s.target, TextRow(AnsiString()), { 1, false, false, false });
    // The 71 below is the blend 255 - (255 - 20) * 200 / 255 ≈ 70.7.
    const int mid = kSpreadWidth / 2;
    EXPECT_NEAR(qRed(s.target.pixel(mid, 200)), 71, 2); // RGB(20, 20, 20) at alpha 200 on white
    // The soft lines beside it: the left page's pair is blended once after each page, the right
    // page's paper covers the first right pair.
    EXPECT_NEAR(qRed(s.target.pixel(mid - 1, 200)), 147, 2);
    EXPECT_NEAR(qRed(s.target.pixel(mid - 2, 200)), 147, 2);
    EXPECT_NEAR(qRed(s.target.pixel(mid + 1, 200)), 191, 2);
    EXPECT_NEAR(qRed(s.target.pixel(mid + 2, 200)), 191, 2);
    // Three pixels out on either side the paper is untouched, so the shading is five pixels wide
    // in all.
    EXPECT_EQ(qRed(s.target.pixel(mid - 3, 200)), 255);
    EXPECT_EQ(qRed(s.target.pixel(mid + 3, 200)), 255);
}

TEST(RenderPage, glyphsOfAHorizontalPageStayInsideTheGrid)
{
    PageBench s(PlainStyle(), false, 4);
    s.renderer.RenderPage(
        s.target, TextRow(A("国国国国国\r\n中文中文\r\n\r\n书")), { 0, false, false, false });
    // InkBox bounds every dark pixel in the area, so these checks hold for all glyphs at once.
    const QRect ink = InkBox(s.target, s.target.rect());
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 30);
    EXPECT_GE(ink.top(), 34);
    EXPECT_LT(ink.bottom(), 34 + 28 * 4);
    // The widest line has five glyphs of a 14-point font, about 19 pixels each, and they must fit
    // in six such cells from the margin. The lowest ink must end before 34 + 28 * 4 = 146.
    EXPECT_LT(ink.right(), 30 + 6 * 19);
    // Each line's ink stays in its own band of the grid; the empty third line has none.
    for (int line = 0; line < 4; ++line) {
        const QRect band = InkBox(s.target, QRect(0, 34 + 28 * line, 421, 28));
        EXPECT_EQ(band.isEmpty(), line == 2) << line;
    }
}

TEST(RenderPage, verticalTextRunsDownTheRightmostColumnFirst)
{
    TPageStyle style = PlainStyle();
    // Vertical text turns the 12 lines into 28-pixel columns from x 30, the rightmost, index 11,
    // starting at 30 + 28 * 11 = 338.
    style.Vertical = true;
    style.LineCount = 12;
    PageBench s(style, false, 4);
    s.renderer.RenderPage(s.target, TextRow(A("国国国国\r\n中")), { 0, false, false, false });
    const QRect first = InkBox(s.target, QRect(30 + 28 * 11, 0, 28, kSpreadHeight));
    const QRect second = InkBox(s.target, QRect(30 + 28 * 10, 0, 28, kSpreadHeight));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_GT(first.height(), 3 * second.height()); // four characters against one
    EXPECT_GE(first.top(), 34);
    // No ink left of x 310, where column 10 starts, shows the two lines used only the two
    // rightmost columns.
    EXPECT_TRUE(InkBox(s.target, QRect(0, 0, 30 + 28 * 10, kSpreadHeight)).isEmpty());
}

TEST(RenderPage, pageNumberOnlyOnCountedBodyPages)
{
    TPageStyle style = PlainStyle();
    // Style 1 draws the number in the bottom 41 rows of the left page, starting between x 30 and
    // 39.
    style.PageNumberStyle = 1;
    const QRect numberArea(0, 520, 421, 41);
    {
        PageBench s(style);
        // The extra TextRow arguments are page type 2 and page number 7.
        s.renderer.RenderPage(s.target, TextRow(AnsiString(), 2, 7), { 0, false, false, false });
        const QRect ink = InkBox(s.target, numberArea);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.left(), 30);
        EXPECT_LT(ink.left(), 40);
    }
    // A page-number type of 1, or a page type of 1, gets no number.
    for (const TPageRow& row : { TextRow(AnsiString(), 2, 7, 1), TextRow(AnsiString(), 1, 7) }) {
        PageBench s(style);
        s.renderer.RenderPage(s.target, row, { 0, false, false, false });
        EXPECT_TRUE(InkBox(s.target, numberArea).isEmpty());
    }
    // The same body page shown at view position 1 gets no number either.
    PageBench cover(style, true, 1);
    cover.renderer.RenderPage(cover.target, TextRow(AnsiString(), 2, 7), { 0, false, false, false });
    EXPECT_TRUE(InkBox(cover.target, numberArea).isEmpty());
}

TEST(RenderPage, headerStandsOverTheFirstPageOnly)
{
    TPageStyle style = PlainStyle();
    // Header style 1 with a title inks the top 30 rows of the left page from x 25 on, and leaves
    // the right page's band from x 424 empty.
    style.PageHeaderStyle = 1;
    style.Title = A("书名");
    PageBench s(style);
    s.renderer.RenderPage(s.target, TextRow(AnsiString()), { 0, false, false, false });
    s.renderer.RenderPage(s.target, TextRow(AnsiString()), { 1, false, false, false });
    const QRect left = InkBox(s.target, QRect(0, 0, 420, 30));
    ASSERT_FALSE(left.isEmpty());
    EXPECT_GE(left.left(), 25);
    EXPECT_TRUE(InkBox(s.target, QRect(424, 0, 418, 30)).isEmpty());
}

TEST(RenderPage, picturePageIsPlacedAndTheSpineGetsABlackLine)
{
    TPageStyle style = PlainStyle();
    style.PagePictureShowStyle = 1;
    PageBench s(style);
    QImage tall(100, 400, QImage::Format_RGB32);
    tall.fill(QColor(0, 200, 0));
    // Only the left column is red, so red at x 100, outside the fitted picture, can only come from
    // that edge column.
    for (int y = 0; y < 400; ++y)
        tall.setPixel(0, y, qRgb(200, 0, 0)); // the edge colour of a left page
    TPageRow row = PictureRow(tall);
    // PictureRow stores JPEG, which would blur the exact colours checked below, so the row gets a
    // PNG of the same picture instead.
    row.image = EncodePicturePage(EncodePicture(tall, "png"));
    s.renderer.RenderPage(s.target, row, { 0, false, false, false });
    // 100 x 400 fitted to 561 high is 140 wide, against the spine.
    EXPECT_EQ(s.target.pixel(421 - 70, 300), qRgb(0, 200, 0));
    EXPECT_EQ(s.target.pixel(100, 300), qRgb(200, 0, 0));
    // On a picture page the spine column at x 421 is pure black.
    EXPECT_EQ(s.target.pixel(421, 300), qRgb(0, 0, 0));
}

TEST(RenderPage, pictureThatCannotBeDecodedThrows)
{
    PageBench s(PlainStyle());
    TPageRow row;
    // Imagetype 1 marks the bytes as a picture on a body page, so decoding fails and RenderPage
    // throws.
    row.imagetype = 1;
    row.pagetype = 2;
    row.image = "not a picture";
    EXPECT_THROW(s.renderer.RenderPage(s.target, row, { 0, false, false, false }), std::runtime_error);
}

TEST(RenderPage, startPageFillsTheBlankBesideTheCover)
{
    PageBench s(PlainStyle(), true, 1);
    QRect painted;
    // The painter gets the whole left half at position 1 and paints it yellow, which must survive
    // at (100, 100).
    s.renderer.setStartPagePainter([&painted](QPainter& painter, const QRect& area) {
        painted = area;
        painter.fillRect(area, Qt::yellow);
    });
    s.renderer.RenderPage(s.target, TextRow(AnsiString()), { 0, true, true, false });
    EXPECT_EQ(painted, QRect(0, 0, 421, kSpreadHeight));
    EXPECT_EQ(s.target.pixel(100, 100), qRgb(255, 255, 0));
    // x 421 lies just outside the painted area, which covers x 0 to 420, and shows the spine line
    // as RGB(30, 30, 30).
    EXPECT_EQ(s.target.pixel(421, 100), qRgb(30, 30, 30));
}

TEST(LoadPageContent, coverSpreadIsABlankPageAndTheCoverAlone)
{
    PageBench s(PlainStyle(), true, 1);
    QImage cover(200, 300, QImage::Format_RGB32);
    cover.fill(QColor(10, 20, 200));
    // The cover is a picture row with page type 0 and number 0, followed by the first body page.
    TVectorRows rows({ PictureRow(cover, 0, 0), TextRow(A("第一页"), 2, 1) });
    // prior() at index 0 keeps the index and sets bof, which is where the cover spread is read
    // from.
    rows.prior();
    ASSERT_TRUE(s.renderer.LoadPageContent(tdForward, rows, s.target));
    // After the cover spread the source is still at bof on index 0.
    EXPECT_TRUE(rows.bof());
    EXPECT_EQ(rows.index(), 0);
    EXPECT_NEAR(qBlue(s.target.pixel(600, 300)), 200, 3); // the cover, stretched over the right half
    EXPECT_NEAR(qRed(s.target.pixel(600, 300)), 10, 3);
    EXPECT_EQ(s.target.pixel(200, 300), qRgb(255, 255, 255));
    EXPECT_EQ(s.target.pixel(421, 300), qRgb(0, 0, 0));
    // A picture adds no shown text.
    EXPECT_TRUE(s.renderer.ShownText().isEmpty());
}

TEST(LoadPageContent, spreadDrawsTwoRowsAndCollectsTheirText)
{
    PageBench s(PlainStyle(), true, 3);
    TVectorRows rows(
        { TextRow(A("封面")), TextRow(A("左页"), 2, 1), TextRow(A("右页"), 2, 2), TextRow(A("后页"), 2, 3) });
    // At position 3, rows 1 and 2 make the spread; the source starts on the left row and ends on
    // the right one.
    rows.moveTo(1);
    ASSERT_TRUE(s.renderer.LoadPageContent(tdForward, rows, s.target));
    EXPECT_EQ(rows.index(), 2);
    // The text of both pages is joined with CR LF, left page first.
    EXPECT_EQ(s.renderer.ShownText(), A("左页\r\n右页"));
    EXPECT_FALSE(InkBox(s.target, QRect(0, 0, 410, kSpreadHeight)).isEmpty());
    EXPECT_FALSE(InkBox(s.target, QRect(430, 0, 412, kSpreadHeight)).isEmpty());
    s.renderer.ClearShownText();
    EXPECT_TRUE(s.renderer.ShownText().isEmpty());
}

TEST(LoadPageContent, lastPageAloneGetsABlankRightPage)
{
    PageBench s(PlainStyle(), true, 5);
    TVectorRows rows(
        { TextRow(A("封面")), TextRow(A("一")), TextRow(A("二")), TextRow(A("三")), TextRow(A("末页")) });
    rows.moveTo(4);
    ASSERT_TRUE(s.renderer.LoadPageContent(tdForward, rows, s.target));
    // The last row has no row after it, so the source reaches eof and the right half stays blank.
    EXPECT_TRUE(rows.eof());
    EXPECT_EQ(s.renderer.ShownText(), A("末页"));
    EXPECT_FALSE(InkBox(s.target, QRect(0, 0, 410, kSpreadHeight)).isEmpty());
    EXPECT_TRUE(InkBox(s.target, QRect(430, 0, 412, kSpreadHeight)).isEmpty());
}

TEST(LoadPageContent, singlePageModeDrawsOneRowOnTheSideOfItsPosition)
{
    PageBench s(PlainStyle(), false, 4);
    TVectorRows rows({ TextRow(A("封面")), TextRow(A("一")) });
    rows.moveTo(1);
    // With tdNone on a single page, only the current row is drawn and the source stays on it.
    ASSERT_TRUE(s.renderer.LoadPageContent(tdNone, rows, s.target));
    EXPECT_EQ(rows.index(), 1);
    EXPECT_EQ(s.renderer.ShownText(), A("一"));
}

TEST(LoadPageContent, unreadablePageSaysSoAndKeepsWhatWasDrawn)
{
    PageBench s(PlainStyle(), true, 3);
    TPageRow broken;
    broken.imagetype = 1;
    broken.pagetype = 2;
    // 600 bytes of 'x' marked as a picture cannot be decoded. LoadPageContent returns false and
    // sends exactly one message instead of throwing. The left page drawn from row 1 stays on the
    // target.
    broken.image = QByteArray(600, 'x');
    TVectorRows rows({ TextRow(A("封面")), TextRow(A("左页左页"), 2, 1), broken });
    rows.moveTo(1);
    EXPECT_FALSE(s.renderer.LoadPageContent(tdForward, rows, s.target));
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0], QStringLiteral("本页打不开。"));
    EXPECT_FALSE(InkBox(s.target, QRect(0, 0, 410, kSpreadHeight)).isEmpty());
}

TEST(LoadPageContent, bookWithoutPagesDrawsNothing)
{
    PageBench s(PlainStyle());
    // QImage copies share data until written, so before keeps the untouched pixels for the
    // comparison.
    const QImage before = s.target;
    TVectorRows rows({});
    // An empty source counts as success and leaves the target as it was.
    EXPECT_TRUE(s.renderer.LoadPageContent(tdForward, rows, s.target));
    EXPECT_EQ(s.target, before);
}

TEST(LoadPageContent, oldBooksShowTheirScrambledText)
{
    TPageStyle style = PlainStyle();
    // Without a book version, the page bytes are read in the form EncodeTextPage gives when its
    // second argument is false.
    style.HasBookVersion = false;
    PageBench s(style, false, 2);
    TPageRow row = TextRow(AnsiString());
    row.image = EncodeTextPage(A("旧版"), false);
    TVectorRows rows({ TextRow(A("封面")), row });
    rows.moveTo(1);
    ASSERT_TRUE(s.renderer.LoadPageContent(tdNone, rows, s.target));
    EXPECT_EQ(s.renderer.ShownText(), A("旧版"));
}

TEST(RenderTarget, ChooseRenderTarget_coverOfAForwardTurnGoesStraightOnScreen)
{
    // With both flags true, only a forward turn renders straight to the shown spread. A back turn
    // or a false second flag gives the next spread; a false first flag gives the single page.
    EXPECT_EQ(ChooseRenderTarget(true, true, tdForward), rtShownSpread);
    EXPECT_EQ(ChooseRenderTarget(true, true, tdBack), rtNextSpread);
    EXPECT_EQ(ChooseRenderTarget(true, false, tdForward), rtNextSpread);
    EXPECT_EQ(ChooseRenderTarget(false, true, tdForward), rtSinglePage);
}

TEST(BookQueryRows, spreadsOfARealBookFile)
{
    const QString path = MakeTestFolder(QStringLiteral("realbook")) + QStringLiteral("/book.pfq");
    {
        BookDatabase db;
        ASSERT_EQ(db.create(path, BookKey::Book), BookOpenResult::Ok);
        CreateBookTables(db);
        BookQuery pages(db, "select * from pages");
        pages.open();
        const AnsiString texts[] = { A("封面"), A("第一页"), A("第二页") };
        for (int i = 0; i < 3; ++i) {
            pages.append();
            pages.setInt("book_id", 1);
            pages.setInt("pagenumber", i);
            // Row 0 is the cover with page type 0; the other rows are body pages of type 2, all
            // stored as text with imagetype 2.
            pages.setInt("PageType", i == 0 ? 0 : 2);
            pages.setInt("imagetype", 2);
            pages.setBytes("image", EncodeTextPage(texts[i], true));
            pages.post();
        }
    }
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    BookQuery pages(db, "select * from pages order by pagenumber");
    pages.open();
    // next() moves from the cover to the first body page, where the spread at position 3 begins.
    pages.next();
    TBookQueryRows rows(pages);
    PageBench s(PlainStyle(), true, 3);
    ASSERT_TRUE(s.renderer.LoadPageContent(tdForward, rows, s.target));
    EXPECT_EQ(s.renderer.ShownText(), A("第一页\r\n第二页"));
    // Either end state is accepted: the source may stop on the last record or move past it.
    EXPECT_TRUE(rows.eof() || pages.recNo() == 2);
    pages.first();
    // prior() on the first record puts the query at bof; TBookQueryRows reports that while its
    // current row is still the cover.
    pages.prior();
    ASSERT_TRUE(rows.bof());
    EXPECT_EQ(rows.currentRow().pagetype, 0);
}

TEST(RenderPage, linesPastTheGridAreDrawnBelowIt)
{
    TPageStyle style = PlainStyle();
    // With only three grid lines, the fifth line still lands one step further down, in the band at
    // 34 + 28 * 4.
    style.LineCount = 3;
    PageBench s(style, false, 4);
    s.renderer.RenderPage(s.target, TextRow(A("一\r\n二\r\n三\r\n四\r\n五")), { 0, false, false, false });
    EXPECT_FALSE(InkBox(s.target, QRect(0, 34 + 28 * 4, 421, 28)).isEmpty());
}

TEST(RenderPage, hostilePageOfEndlessLinesStaysCheap)
{
    PageBench s(PlainStyle(), false, 4);
    // The text is one line of 1 MiB of W followed by 4 MiB of bare line feeds.
    AnsiString text(4 * 1024 * 1024, '\n');
    text.prepend(AnsiString(1024 * 1024, 'W') + "\r\n");
    s.renderer.RenderPage(s.target, TextRow(text), { 0, false, false, false });
    EXPECT_EQ(s.renderer.ShownText().size(), text.size()); // speech and copy still get it all
    // The first line is still drawn in the top band.
    EXPECT_FALSE(InkBox(s.target, QRect(0, 34, 421, 28)).isEmpty());
}

namespace {

// A page format as the maker's layout dialog sets it, and the book the book writer makes from it.
struct MadeFormat
{
    // Lines are fitted to these values by CalcLinesPerPage, just as they were when the book was
    // made.
    const char* font;
    int size;
    bool bold;
    int width; // MakerPW: the page with its share of the gutter
    int height; // MakerPH
    // px and py are the left and top margins; gutter is the whole gutter, of which the page keeps
    // half.
    int px;
    int py;
    int gutter;
    int spacing;
};

// Lines, step and glyph height come from CalcLinesPerPage; the shown width drops half the gutter,
// e.g. 460 - 60 / 2 = 430 for the default. Numbers are on, so each line has a number to stay
// above.
TPageStyle StyleOfMadeBook(const MadeFormat& f)
{
    TPageFormatReco pf;
    pf.FontName = A(f.font);
    pf.FontSize = quint8(f.size);
    pf.FontBold = f.bold ? 1 : 0;
    pf.PageWidth = f.width;
    pf.PageHeight = f.height;
    pf.LeftMargin = quint8(f.px);
    pf.TopMargin = quint8(f.py);
    pf.RightMargin = quint8(f.gutter);
    pf.LineSpacing = quint8(f.spacing);
    const TLineMetrics lines = CalcLinesPerPage(pf);
    TPageStyle style = PlainStyle();
    style.PageWidth = f.width - f.gutter / 2;
    style.PageHeight = f.height;
    style.PageRoll = f.gutter;
    style.LeftMargin = f.px;
    style.TopMargin = f.py;
    style.LineHeight = lines.lineStep;
    style.LineCount = lines.lines;
    style.GlyphHeight = lines.glyph;
    style.FontName = QString::fromUtf8(f.font);
    style.FontSize = f.size;
    style.FontBold = f.bold;
    style.PageNumberStyle = 1;
    return style;
}

// Height of one drawn line of the book's font, in pixels.
qreal LineBoxHeight(const TPageStyle& style)
{
    // Chinese fonts are measured on 真, one of the two characters the full-page test fills its
    // lines with; other fonts are measured on W.
    const QString family = PageMetricsFontFamily(ToAnsi(style.FontName));
    const bool chinese = DefaultTextMeasurer().IsChineseFont(family);
    return DefaultTextMeasurer()
        .MeasureString(
            chinese ? QString::fromUtf8("真") : QStringLiteral("W"), family, style.FontSize, style.FontBold)
        .height();
}

// Covers the maker's presets plus extremes of font size, margins and spacing, and a Latin font, so
// line fitting is tested well beyond PlainStyle.
const MadeFormat kMadeFormats[] = {
    { "宋体", 13, true, 460, 650, 30, 48, 60, 10 }, // the maker's defaults
    { "宋体", 13, true, 352, 553, 23, 41, 46, 10 }, // 窄型 - 小
    { "宋体", 13, true, 541, 765, 35, 56, 71, 10 }, // 标准 - 大
    { "楷体", 13, false, 601, 765, 39, 56, 79, 10 }, // 宽型 - 大
    { "宋体", 24, true, 460, 430, 20, 20, 10, 5 }, // largest font on the smallest margins
    { "宋体", 24, true, 800, 1130, 20, 20, 10, 50 },
    { "黑体", 9, false, 300, 1130, 100, 100, 100, 50 },
    { "黑体", 16, true, 460, 650, 30, 48, 60, 5 },
    { "Tahoma", 12, false, 460, 650, 30, 48, 60, 10 },
    { "宋体", 14, false, 420, 560, 30, 40, 40, 10 },
};

} // namespace

TEST(RenderPage, everyLineOfAMadeBookStaysOnThePageAboveItsNumber)
{
    for (const MadeFormat& f : kMadeFormats) {
        const TPageStyle style = StyleOfMadeBook(f);
        const TPageGrid grid = ComputePageGrid(style, 1.0);
        // Each made page is width wide including its gutter share, so two of them make the spread.
        const int spreadWidth = 2 * f.width;
        const TPageHalf half = ComputePageHalf(spreadWidth, true);
        const qreal box = LineBoxHeight(style);
        ASSERT_GT(style.LineCount, 0) << f.font << " " << f.size;
        for (bool right : { false, true }) {
            // The page number's anchor is the height each line's box must end above, checked on
            // both pages.
            const qreal numberTop = PageNumberAnchor(style, grid, half, spreadWidth, 1.0, right).at.y();
            for (int line = 0; line < style.LineCount; ++line) {
                const QPointF at = TextLineOrigin(style, grid, half, 1.0, true, right, line);
                EXPECT_GE(at.y(), 0) << f.font << " " << f.size << " line " << line;
                EXPECT_LE(at.y() + box, numberTop) << f.font << " " << f.size << " " << f.height << " line "
                                                   << line << " of " << style.LineCount;
            }
        }
    }
}

TEST(RenderPage, fullPageOfAMadeBookInksNothingFromThePageNumberDown)
{
    for (const MadeFormat& f : kMadeFormats) {
        TPageStyle style = StyleOfMadeBook(f);
        style.PageNumberStyle = 0; // every mark left is text
        const TPageGrid grid = ComputePageGrid(style, 1.0);
        AnsiString page;
        // Every grid line gets 60 characters, so each line is full, with 国 and 真 on alternate
        // lines.
        for (int line = 0; line < style.LineCount; ++line) {
            if (line > 0)
                page += "\r\n";
            for (int i = 0; i < 60; ++i)
                page += line % 2 ? A("国") : A("真");
        }
        TPageRenderer renderer;
        renderer.setStyle(style);
        TRenderView view;
        view.position = 5;
        // The panel and the target both take the grid's page height, so the number band is the
        // last kPageNumberBand rows of the image.
        view.panelHeight = grid.pageHeight;
        renderer.setView(view);
        TFrameSettings settings;
        settings.pageRollExpand = 0;
        renderer.setFrameSettings(settings);
        renderer.setPaper(WhitePaper());
        QImage target = TPageRenderer::MakePageImage(QSize(2 * f.width, grid.pageHeight));
        renderer.RenderPage(target, TextRow(page, 2, 3), { 0, false, false, false });
        const int numberTop = grid.pageHeight - kPageNumberBand;
        // The spine's middle line stands at the half; look at the left page's text area only.
        const QRect ink = InkBox(target, QRect(0, 0, f.width - 4, grid.pageHeight));
        ASSERT_FALSE(ink.isEmpty()) << f.font << " " << f.size;
        EXPECT_LT(ink.bottom(), numberTop) << f.font << " " << f.size << " " << f.height;
        EXPECT_GE(ink.top(), 0);
    }
}

TEST(RenderPage, bookMadeOnTheOldTallerGridStillShowsItsLastLine)
{
    // Books made before the grid kept its bottom margin hold 26 lines on the default page.
    TPageStyle style = PlainStyle();
    // 26 lines at a 24-pixel step put the last band at 42 + 24 * 25 = 642, only 9 rows above the
    // image's bottom. Here the band offsets sit 6 pixels above the top margin, as 34 does for 40.
    style.PageHeight = 650;
    style.TopMargin = 48;
    style.LineHeight = 24;
    style.LineCount = 26;
    style.FontSize = 13;
    style.FontBold = true;
    AnsiString page;
    for (int line = 0; line < 26; ++line)
        page += (line ? AnsiString("\r\n") : AnsiString()) + A("真真真");
    TPageRenderer renderer;
    renderer.setStyle(style);
    TRenderView view;
    view.position = 5;
    renderer.setView(view);
    renderer.setPaper(WhitePaper());
    TFrameSettings settings;
    settings.pageRollExpand = 0;
    renderer.setFrameSettings(settings);
    // One row taller than the 650-pixel page, as 561 is for 560.
    QImage target = TPageRenderer::MakePageImage(QSize(kSpreadWidth, 651));
    renderer.RenderPage(target, TextRow(page, 2, 3), { 0, false, false, false });
    // Ink in those last 9 rows shows the 26th line is drawn.
    EXPECT_FALSE(InkBox(target, QRect(0, 42 + 24 * 25, 400, 651 - 42 - 24 * 25)).isEmpty());
}
