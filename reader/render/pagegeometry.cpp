/*
 * Computes, without painting, every position and size the page renderer and the book frame use.
 * ComputePageGrid turns the style's margins and line spacing into zoomed pixels. The page half,
 * line origins, ruled lines, number and header anchors and picture placement build on that grid
 * and the target width. The frame part derives book thickness, the page-edge levels at a reading
 * position and their strip widths, and ComputeFrameLayout combines them into the panel's widths.
 * Book values are clamped where they enter.
 */
#include "pagegeometry.h"

#include "pagemetrics.h"
#include "rounding.h"
#include "textutils.h"

#include <algorithm>

namespace {

// 2^20 = 1048576 pixels, the bound for every grid value.
const double kLargestGridValue = 1 << 20;

} // namespace

TPageGrid ComputePageGrid(const TPageStyle& style, double zoom)
{
    // Values stay far inside int, so sums and products of them (a spread, a panel, the rules of
    // a page) cannot overflow whatever a book declares.
    auto bounded = [](double value) { return std::clamp(value, -kLargestGridValue, kLargestGridValue); };
    TPageGrid grid;
    const double top = style.TopMargin * zoom;
    // With the FontAntialias column the text starts 6 pixels higher.
    grid.top = RoundHalfEven(bounded(style.HasFontAntialiasColumn ? top - 6 : top));
    grid.left = RoundHalfEven(bounded(style.LeftMargin * zoom));
    // The step is held to at most 104.8576 (105 after rounding), so step times the 10000-line cap
    // stays near 1.05 million.
    grid.step = RoundHalfEven(std::clamp(style.LineHeight * zoom, 0.0, kLargestGridValue / 1e4));
    grid.glyph = RoundHalfEven(bounded(style.GlyphHeight * zoom));
    // Example: PageWidth 400 at zoom 1.5 gives 600, stored as 601.
    grid.pageWidth = TruncSaturated(std::clamp(style.PageWidth * zoom, 0.0, kLargestGridValue)) + 1;
    grid.pageHeight = TruncSaturated(std::clamp(style.PageHeight * zoom, 0.0, kLargestGridValue)) + 1;
    return grid;
}

TPageHalf ComputePageHalf(int targetWidth, bool doublePage)
{
    if (!doublePage)
        return { targetWidth, 0 };
    // An odd target width loses its last pixel: 1201 gives r = 600 and s = 600.
    return { targetWidth / 2, targetWidth / 2 };
}

bool PageOnRightHalf(int side, bool rightTurn)
{
    // In a right-to-left book the first page of the spread is the right-hand one.
    return rightTurn ? side == 0 : side == 1;
}

QPointF TextLineOrigin(const TPageStyle& style, const TPageGrid& grid, const TPageHalf& half, double zoom,
    bool doublePage, bool right, int line)
{
    const bool rightPage = doublePage && right;
    // A right-hand page starts after the left half plus half the gutter.
    const double gutterShare = (style.PageRoll / 2) * zoom + half.r;
    if (style.Vertical) {
        const double column = double(grid.step) * (style.LineCount - 1 - line);
        return rightPage ? QPointF(column + gutterShare, grid.top) : QPointF(grid.left + column, grid.top);
    }
    const double y = grid.top + double(grid.step) * line;
    return rightPage ? QPointF(gutterShare, y) : QPointF(grid.left, y);
}

std::vector<QLine> RuledLines(
    const TPageStyle& style, const TPageGrid& grid, int targetWidth, bool doublePage, bool right)
{
    std::vector<QLine> lines;
    // A TextLineColor of -1 means no rules.
    if (style.TextLineColor == -1 || style.LineCount <= 0)
        return lines;
    const int count = std::min(style.LineCount, 10000); // a hostile count cannot flood the page
    const int offset = (grid.step - grid.glyph) / 2;
    lines.reserve(size_t(count));
    if (style.Vertical) {
        // Vertical rules start from the right of the page on a single page or a right-hand page,
        // else at the left margin.
        const bool fromRight = !doublePage || right;
        const int x0 = fromRight ? targetWidth - grid.pageWidth : grid.left;
        for (int i = 0; i < count; ++i) {
            const int x = x0 + grid.step * i - offset;
            lines.emplace_back(x, grid.top, x, grid.pageHeight - grid.top);
        }
        return lines;
    }
    const bool rightPage = doublePage && right;
    const int x1 = rightPage ? targetWidth - grid.pageWidth : grid.left;
    const int x2 = rightPage ? targetWidth - grid.left : grid.pageWidth;
    for (int i = 1; i <= count; ++i) {
        // Horizontal rules sit under each line: top 40, step 30 and glyph 20 give offset 5 and the
        // first rule at y = 65.
        const int y = grid.top + grid.step * i - offset;
        lines.emplace_back(x1, y, x2, y);
    }
    return lines;
}

bool IsContentPageType(int pageType)
{
    return pageType == 1 || pageType == 2 || pageType > 5;
}

bool PageNumberShown(bool blank, int position, int pageType, int pageNumberType, int pageNumberStyle)
{
    // Only non-blank body pages (type 2) past position 1 that are counted (Pagenumbertype 0), with
    // a PageNumberStyle other than 0, show a number.
    return !blank && position > 1 && IsContentPageType(pageType) && pageType == 2 && pageNumberType == 0
        && pageNumberStyle != 0;
}

TTextAnchor PageNumberAnchor(const TPageStyle& style, const TPageGrid& grid, const TPageHalf& half,
    int targetWidth, double zoom, bool right)
{
    // Style 2 places the number a quarter of the page width from the outer edge; other styles use
    // the left margin.
    const int h = style.PageNumberStyle == 2 ? half.r / 2 : grid.left;
    // The number sits kPageNumberBand zoomed units above the page bottom; a right page anchors it
    // by its far edge.
    const double y = grid.pageHeight - kPageNumberBand * zoom;
    if (right)
        return { QPointF(targetWidth - h, y), true };
    return { QPointF(h, y), false };
}

AnsiString PageNumberText(int pageNumber, bool vertical)
{
    return vertical ? NumberToChineseDigits(pageNumber) : AnsiString::number(pageNumber);
}

double PageNumberPointSize(int panelHeight)
{
    // 10 points at a panel height of 650, scaled linearly: 975 gives 15.
    return panelHeight * 10.0 / 650.0;
}

bool HeaderShown(bool blank, int position, int pageType, bool right, int headerStyle)
{
    return !blank && position > 1 && IsContentPageType(pageType) && !right && headerStyle == 1;
}

TTextAnchor HeaderAnchor(const TPageStyle& style, const TPageGrid& grid, int targetWidth, double zoom)
{
    // The header stands 35 units above the top margin and 5 pixels outside the text margin, at the
    // right in a right-to-left book.
    const double y = (style.TopMargin - 35) * zoom;
    if (style.RightTurn)
        return { QPointF(targetWidth - grid.left + 5, y), true };
    return { QPointF(grid.left - 5, y), false };
}

TPicturePlacement PlacePicture(QSize picture, const TPageStyle& style, int pageType, int position, bool right,
    bool doublePage, const TPageHalf& half, int pageHeight)
{
    TPicturePlacement placement;
    const int x0 = right ? half.s : 0;
    placement.pageRect = QRect(x0, 0, half.r, pageHeight);
    // Without a picture or a page area, the page rectangle itself is the destination.
    if (picture.isEmpty() || half.r <= 0 || pageHeight <= 0) {
        placement.dest = placement.pageRect;
        return placement;
    }
    int showStyle = style.PagePictureShowStyle;
    int showTurn = style.PagePictureShowTurn;
    // Position 1 is always stretched and never turned.
    if (position == 1)
        showStyle = showTurn = 0;
    const bool landscape = picture.width() > picture.height();
    // Only landscape pictures on content pages are turned; the size is transposed so all later
    // arithmetic uses the turned shape.
    if (landscape && showTurn == 1 && IsContentPageType(pageType)) {
        placement.turned = true;
        picture.transpose();
    }
    const bool alwaysStretched = pageType == 0 || pageType == 3 || pageType == 4 || pageType == 5;
    if (alwaysStretched || showStyle < 1 || showStyle > 2) {
        placement.dest = placement.pageRect;
        return placement;
    }
    const double w = picture.width();
    const double h = picture.height();
    // wider compares aspect ratios: a picture relatively wider than the page is sized by its
    // width, otherwise by its height.
    const bool wider = w / h > double(half.r) / pageHeight;
    if (showStyle == 1) {
        placement.fill = TPicturePlacement::EdgeColourFill;
        // Style 1 fits the picture and fills the rest with the colour of its outer column: the
        // second-last column on a right page, column 0 on a left one.
        placement.edgeColumn = right ? std::max(0, picture.width() - 2) : 0;
        if (wider) {
            const int height = RoundHalfEven(h / w * half.r);
            placement.dest = QRect(x0, (pageHeight - height) / 2, half.r, height);
        } else {
            const int width = RoundHalfEven(w / h * pageHeight);
            // On the left page of a spread the picture keeps to the spine: half.r 600, pageHeight
            // 800 and a 300x800 picture give width 300 at x = 300.
            const int x = (right || !doublePage) ? half.s : half.s - width;
            placement.dest = QRect(x, 0, width, pageHeight);
        }
        return placement;
    }
    // Style 2 covers the page on black, letting the long side run past the page; a turned
    // right-hand picture is bottom-aligned.
    placement.fill = TPicturePlacement::BlackFill;
    if (wider) {
        placement.dest = QRect(x0, 0, RoundHalfEven(w / h * pageHeight), pageHeight);
    } else {
        const int height = RoundHalfEven(h / w * half.r);
        const int y = (placement.turned && right) ? pageHeight - height : 0;
        placement.dest = QRect(x0, y, half.r, height);
    }
    return placement;
}

int SpineShadeWidth(int pageRollExpand, int panelHeight)
{
    static const int widths[] = { 30, 60, 100, 150, 200 };
    if (pageRollExpand < 1 || pageRollExpand > 5)
        return 0;
    // Example: level 3 at panel height 975 gives 100 * 975 / 650 = 150.
    return RoundHalfEven(widths[pageRollExpand - 1] * double(panelHeight) / 650.0);
}

int BookThickness(int n)
{
    // Thickness grows in bands: 30 pages give 6 + round(2.4) = 8, 100 pages give 10 + 2 = 12, and
    // above 3000 it stays 22.
    if (n <= 10)
        return 6;
    if (n <= 50)
        return RoundHalfEven(4.0 * n / 50) + 6;
    if (n <= 200)
        return RoundHalfEven(4.0 * n / 200) + 10;
    if (n <= 1000)
        return RoundHalfEven(4.0 * n / 1000) + 14;
    if (n <= 3000)
        return RoundHalfEven(4.0 * n / 3000) + 18;
    return 22;
}

int BookThicknessPixels(int pageCount, double zoom)
{
    return RoundHalfEven(BookThickness(pageCount) * zoom);
}

namespace {

TEdgeLevels LevelsBefore(int n, int p)
{
    // Fewer than 8 pages, or positions 1 and 2, show no edges.
    if (n < 8 || p < 3)
        return { 0, 0 };
    if (n <= 30) {
        if (p <= 5)
            return { 0, 2 };
        if (p <= n - 5)
            return { 1, 2 };
        return p <= n - 3 ? TEdgeLevels { 2, 1 } : TEdgeLevels { 2, 0 };
    }
    struct Band
    {
        int k; // the k of Tk; 0 stands for n - 3
        TEdgeLevels levels;
    };
    auto pick = [n, p](int divisor, const std::vector<Band>& bands, TEdgeLevels start, TEdgeLevels last) {
        if (p <= 5)
            return start;
        for (const Band& band : bands) {
            // Band k ends at n * k / divisor, or at n - 3 for k 0, and qint64 keeps the product
            // from overflowing. Example: n 100 and p 40 pass the first limit of 33 and stop at 66,
            // giving {2, 2}.
            const int limit = band.k == 0 ? n - 3 : int(qint64(n) * band.k / divisor);
            if (p <= limit)
                return band.levels;
        }
        // Positions past n - 3 get the last levels, with nothing left on the right.
        return last;
    };
    if (n <= 150)
        return pick(3, { { 1, { 1, 3 } }, { 2, { 2, 2 } }, { 0, { 3, 1 } } }, { 0, 3 }, { 3, 0 });
    if (n <= 800)
        return pick(5,
            { { 1, { 1, 4 } }, { 2, { 2, 3 } }, { 3, { 2, 2 } }, { 4, { 3, 2 } }, { 0, { 4, 1 } } }, { 0, 4 },
            { 4, 0 });
    return pick(7,
        { { 1, { 1, 5 } }, { 2, { 2, 5 } }, { 3, { 3, 4 } }, { 4, { 3, 3 } }, { 5, { 4, 3 } },
            { 6, { 4, 1 } }, { 0, { 5, 1 } } },
        { 0, 5 }, { 5, 0 });
}

} // namespace

TEdgeLevels EdgeLevels(int pageCount, int position, bool rightTurn)
{
    TEdgeLevels levels = LevelsBefore(pageCount, position);
    if (rightTurn)
        std::swap(levels.left, levels.right);
    return levels;
}

int EdgeStripWidth(int level, bool thick)
{
    const int f = thick ? 2 : 1;
    switch (level) {
    case 1:
        return 6;
    case 2:
        return 6 + 4 * f;
    case 3:
        // Level 3 carries 2 extra pixels: 24 when thick, 16 when not.
        return 6 + 8 * f + 2;
    case 4:
        return 6 + 12 * f;
    case 5:
        return 6 + 16 * f;
    default:
        return 0;
    }
}

TFrameLayout ComputeFrameLayout(const TPageStyle& style, double zoom, int position, bool thickEdges)
{
    TFrameLayout layout;
    layout.levels = EdgeLevels(style.PageCount, position, style.RightTurn);
    layout.leftStripWidth = EdgeStripWidth(layout.levels.left, thickEdges);
    layout.rightStripWidth = EdgeStripWidth(layout.levels.right, thickEdges);
    const TPageGrid grid = ComputePageGrid(style, zoom);
    const int gutter = TruncSaturated(std::clamp(style.PageRoll * zoom, 0.0, double(1 << 20))) + 1;
    // Only BookType 0 has a gutter between the two pages; PageRoll 20 at zoom 1.5 gives 31.
    layout.pbWidth = 2 * grid.pageWidth + (style.BookType == 0 ? gutter : 0);
    layout.panelWidth = layout.pbWidth + layout.leftStripWidth + layout.rightStripWidth;
    layout.pbLeft = layout.leftStripWidth;
    // Example: page width 601, gutter 31 and strips 6 and 14 give pbWidth 1233, panelWidth 1253
    // and the right strip at 1239.
    layout.rightStripLeft = layout.panelWidth - layout.rightStripWidth;
    return layout;
}

bool WallpaperStretched(QSize picture, QSize screen)
{
    // qint64 keeps the doubling from overflowing: 960x540 on a 1920x1080 screen is stretched,
    // while 959 wide is tiled.
    return 2 * qint64(picture.width()) >= screen.width() && 2 * qint64(picture.height()) >= screen.height();
}
