/*
 * Paints book pages into page images. LoadPageContent walks a TPageRowSource cursor and calls
 * RenderPage once per page of a spread or single view, passing a TPagePass that says which side is
 * drawn and whether the page is the blank beside the cover or lies past the end. RenderPage
 * decodes the row before it opens a painter. It then layers paper, text or picture, spine shade,
 * middle line, page number and header in that order. Style, view and frame settings are read on
 * every draw, and the scaled paper halves stay cached until the paper or the page size changes.
 */
#include "pagerenderer.h"

#include "bookpictures.h"
#include "colors.h"
#include "fonts.h"
#include "gbkscan.h"
#include "pagecontent.h"
#include "textmeasurer.h"
#include "verticaltext.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <stdexcept>

QString PageOpenErrorText()
{
    return QStringLiteral("本页打不开。");
}

TRenderTarget ChooseRenderTarget(bool doublePage, bool beforeFirstRow, TTurnDirection turn)
{
    // In double-page mode only a forward turn from the cover position redraws the spread already
    // shown; (true, true, tdBack) and (true, false, tdForward) both give rtNextSpread.
    if (!doublePage)
        return rtSinglePage;
    return beforeFirstRow && turn == tdForward ? rtShownSpread : rtNextSpread;
}

TPageRenderer::TPageRenderer()
    : m_paper(PaintDefaultPaper())
{
}

void TPageRenderer::setPaper(const QImage& paper)
{
    // A null image never counts as the same paper, so setting null always falls through to the
    // built-in paper and clears the caches.
    if (!paper.isNull() && paper == m_paper)
        return; // the same paper again keeps its scaled halves
    // Paper narrower than two pixels cannot give PaperHalf two non-empty halves, so it is treated
    // like a null image.
    m_paper = paper.width() >= 2 ? paper : PaintDefaultPaper();
    // Both halves were scaled from the old paper and are rebuilt on their next use.
    m_paperHalves[0] = m_paperHalves[1] = PaperCache();
}

QImage TPageRenderer::MakePageImage(QSize size)
{
    // expandedTo keeps a zero or negative size from giving a null image: QSize(0, 300) becomes 1
    // by 300.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(3780); // 96 dpi: point sizes mean the same on every screen
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    return image;
}

qsizetype TPageRenderer::VisibleLineLimit(QSize target) const
{
    // Every line is drawn, but lines that start beyond the image cannot show: stop there.
    const TPageGrid grid = ComputePageGrid(m_style, m_view.zoom);
    // At least one line is allowed even when the style's LineCount is 0; a non-positive step
    // returns this count, avoiding a division by zero.
    const qsizetype count = std::max(1, m_style.LineCount);
    if (grid.step <= 0)
        return count;
    if (m_style.Vertical)
        return count + std::max(0, grid.left) / grid.step + target.width() / grid.step + 2;
    // A negative top moves lines up, so its size is added to the height, and the result never
    // falls below LineCount: height 600, top -60 and step 30 give 660 / 30 + 2 = 24.
    return std::max<qsizetype>(count, (target.height() - std::min(grid.top, 0)) / grid.step + 2);
}

void TPageRenderer::AppendShownText(const AnsiString& text)
{
    // The first page gets no leading separator, and text that already ends in a line break is not
    // given a second one.
    if (!m_shownText.isEmpty() && !m_shownText.endsWith('\n') && !m_shownText.endsWith('\r'))
        m_shownText += "\r\n";
    m_shownText += text;
}

bool TPageRenderer::LoadPageContent(TTurnDirection turn, TPageRowSource& rows, QImage& target)
{
    Q_UNUSED(turn); // the caller picks the target with ChooseRenderTarget
    // A book without rows draws nothing, counts as success and leaves target as the caller made
    // it.
    if (rows.isEmpty())
        return true;
    const bool doublePage = m_view.doublePage;
    const int passes = doublePage ? 2 : 1;
    try {
        for (int pass = 0; pass < passes; ++pass) {
            const TPageRow row = rows.currentRow();
            // On the cover, double-page mode draws a blank first side beside the cover row on the
            // second side, while single-page mode draws only the cover row; the loop stops without
            // moving the cursor.
            if (rows.bof()) {
                if (doublePage)
                    RenderPage(target, row, { 0, true, true, false });
                RenderPage(target, row, { 1, false, true, false });
                break;
            }
            // Past the last row the second side is drawn blank. A single page takes its side from
            // the position's parity: position 5 draws as side 1 and position 6 as side 0.
            if (rows.eof())
                RenderPage(target, row, { 1, true, false, true });
            else if (doublePage)
                RenderPage(target, row, { pass, false, false, false });
            else
                RenderPage(target, row, { m_view.position % 2 != 0 ? 1 : 0, false, false, false });
            // The cursor moves only after the first side, so it ends on the spread's second row;
            // at eof it stays put.
            if (doublePage && pass == 0 && !rows.eof())
                rows.next();
        }
    } catch (...) {
        if (m_message)
            m_message(PageOpenErrorText());
        return false;
    }
    return true;
}

void TPageRenderer::RenderPage(QImage& target, const TPageRow& row, const TPagePass& pass)
{
    // Only image type 2 is text; every other type is decoded as a picture.
    const bool text = row.imagetype == 2;
    const bool right = PageOnRightHalf(pass.side, m_style.RightTurn);
    std::vector<AnsiString> lines;
    QImage picture;
    // Decoding comes before the painter opens, so a throw leaves this page's area of target
    // unpainted.
    if (!pass.blank) {
        if (text) {
            const AnsiString pageText = PageTextOf(row.image, m_style.HasBookVersion);
            AppendShownText(pageText);
            lines = SplitPageLines(pageText, VisibleLineLimit(target.size()));
        } else if (!pass.afterLastRow && !PagePictureOf(row.image, picture, target.size())) {
            throw std::runtime_error("page picture cannot be decoded");
        }
    }

    QPainter painter(&target);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A normal picture page gets no paper, because the picture placement paints its own area.
    if (text || pass.blank || pass.beforeFirstRow || pass.afterLastRow)
        DrawPaper(painter, target, right, pass);
    if (!pass.blank && !pass.afterLastRow) {
        if (text)
            DrawTextPage(painter, target, right, lines, pass);
        else
            DrawPicturePage(painter, target, right, row.pagetype, picture, pass);
    } else if (pass.blank && pass.afterLastRow && m_view.doublePage) {
        // After the last row a blank page in double-page mode gets the spine shade over its paper.
        Shade(painter, target, right, pass);
    }
    // It is drawn after the content, so the gutter line lies over the text, the picture and the
    // shade.
    if (m_view.doublePage)
        DrawMiddleLine(painter, target, row.imagetype, pass);
    // Both run on every pass; each one decides for itself whether to draw.
    DrawPageNumber(painter, target.width(), right, row, pass);
    DrawHeader(painter, target.width(), right, row, pass);
}

const QImage& TPageRenderer::PaperHalf(bool right, QSize size)
{
    // Scaling the paper is most of a text page's cost: each half is scaled once per page size.
    PaperCache& cache = m_paperHalves[right ? 1 : 0];
    // The cache is keyed by size alone; a new paper reaches it only through setPaper, which clears
    // it.
    if (cache.image.size() != size) {
        // For an odd width the right half takes the extra column, so 301 pixels split into 150 and
        // 151.
        const int paperHalf = m_paper.width() / 2;
        const QRect source = right ? QRect(paperHalf, 0, m_paper.width() - paperHalf, m_paper.height())
                                   : QRect(0, 0, paperHalf, m_paper.height());
        cache.image = m_paper.copy(source).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return cache.image;
}

void TPageRenderer::DrawPaper(QPainter& painter, const QImage& target, bool right, const TPagePass& pass)
{
    const TPageHalf half = ComputePageHalf(target.width(), m_view.doublePage);
    const QSize size(half.r, target.height());
    // An empty half draws nothing, since scaling to an empty size would give a null image.
    if (size.isEmpty())
        return;
    if (m_view.doublePage) {
        const QRect area(right ? half.r : 0, 0, half.r, target.height());
        // The start-page painter replaces the paper on a blank left page, or on either side in
        // right-to-left books, and only when one has been set.
        if (pass.blank && (!right || m_style.RightTurn) && m_startPage) {
            // save and restore keep any pen, font or transform that the callback sets from leaking
            // into later drawing steps.
            painter.save();
            m_startPage(painter, area);
            painter.restore();
        } else {
            painter.drawImage(area.topLeft(), PaperHalf(right, size));
        }
    } else {
        painter.drawImage(QPoint(0, 0), PaperHalf(right, size));
    }
}

namespace {

// Dash patterns in pen widths, as the page drawing has always used them (Qt's own differ).
void ApplyDashStyle(QPen& pen, int dashStyle)
{
    static const QList<qreal> patterns[] = { {}, { 3, 1 }, { 1, 1 }, { 3, 1, 1, 1 }, { 3, 1, 1, 1, 1, 1 } };
    // Out-of-range styles are clamped, so -3 draws solid and 9 draws dash-dot-dot.
    const int style = std::clamp(dashStyle, 0, 4);
    // setDashPattern switches the pen to a custom dash style, so the solid case needs setStyle
    // instead.
    if (style == 0)
        pen.setStyle(Qt::SolidLine);
    else
        pen.setDashPattern(patterns[style]);
}

// A box this large never clips or wraps a single line, so the aligned corner alone places the
// text.
constexpr qreal kBigBox = 100000;

} // namespace

void TPageRenderer::DrawTextPage(QPainter& painter, const QImage& target, bool right,
    const std::vector<AnsiString>& lines, const TPagePass& pass)
{
    const TPageGrid grid = ComputePageGrid(m_style, m_view.zoom);
    const TPageHalf half = ComputePageHalf(target.width(), m_view.doublePage);
    if (m_style.TextLineColor != -1) {
        QPen pen(ToQColor(m_style.TextLineColor), 1);
        // With Qt's default square cap each dash would grow by the pen width at its ends.
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        ApplyDashStyle(pen, m_style.DashStyle);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(pen);
        for (const QLine& line : RuledLines(m_style, grid, target.width(), m_view.doublePage, right))
            painter.drawLine(line);
        painter.restore();
    }
    // The shade goes over the rules but under the text.
    if (m_view.doublePage)
        Shade(painter, target, right, pass);
    if (lines.empty() || m_style.FontSize <= 0)
        return;
    const qreal pointSize = m_style.FontSize * m_view.zoom;
    QFont font = MakePageFont(GetExistingFontName(m_style.FontName), pointSize, m_style.FontBold);
    font.setHintingPreference(m_style.FontAntialias ? QFont::PreferNoHinting : QFont::PreferFullHinting);
    // A string drawn at a point starts a sixth of the em after it: the grid's measure counts it.
    const qreal em = pointSize * kMeasureDpi / 72.0;
    const qreal padding = em / 6.0;
    // The minimum of 1 keeps the division below from being by zero and from a fraction that would
    // inflate the count.
    const qreal quarterEm = std::max<qreal>(1, em / 4);
    painter.save();
    painter.setFont(font);
    painter.setPen(ToQColor(m_style.FontColor));
    for (size_t i = 0; i < lines.size(); ++i) {
        // A skipped empty line still counts in i, so the lines after it keep their grid positions.
        if (lines[i].isEmpty())
            continue;
        const QPointF origin
            = TextLineOrigin(m_style, grid, half, m_view.zoom, m_view.doublePage, right, int(i));
        // Characters are at least a quarter em wide (high): more cannot fit on the image.
        const qsizetype visible
            = qsizetype((m_style.Vertical ? target.height() : target.width()) / quarterEm) + 8;
        // The cut is doubled to allow for two-byte GBK characters: width 421 and a quarter em of 4
        // give 105 + 8 = 113, so the cut is 226; a 16-pixel em would give a padding of 2.67.
        const QString line = FromAnsi(AnsiCut(lines[i], 2 * visible));
        if (m_style.Vertical)
            DrawVerticalString(painter, line, origin + QPointF(0, padding), font,
                std::max<qreal>(1, target.height() - origin.y() - padding));
        else
            painter.drawText(QRectF(origin.x() + padding, origin.y(), kBigBox, kBigBox),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
    }
    painter.restore();
}

void TPageRenderer::DrawPicturePage(QPainter& painter, const QImage& target, bool right, int pageType,
    const QImage& decoded, const TPagePass& pass)
{
    const TPageGrid grid = ComputePageGrid(m_style, m_view.zoom);
    const TPageHalf half = ComputePageHalf(target.width(), m_view.doublePage);
    const TPicturePlacement placement = PlacePicture(
        decoded.size(), m_style, pageType, m_view.position, right, m_view.doublePage, half, grid.pageHeight);
    // The placement was computed from the unturned size and is applied to the turned image.
    const QImage picture = placement.turned ? decoded.transformed(QTransform().rotate(270)) : decoded;
    // The background is filled first, so any part of the page that the picture leaves uncovered
    // shows the edge colour or black.
    if (placement.fill == TPicturePlacement::EdgeColourFill)
        painter.fillRect(placement.pageRect, SampleEdgeColour(picture, placement.edgeColumn));
    else if (placement.fill == TPicturePlacement::BlackFill)
        painter.fillRect(placement.pageRect, Qt::black);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(placement.dest, picture);
    painter.restore();
    if (m_view.doublePage)
        Shade(painter, target, right, pass);
}

void TPageRenderer::Shade(QPainter& painter, const QImage& target, bool right, const TPagePass& pass)
{
    TSpineShadeInput input;
    input.position = m_view.position;
    input.beforeFirstRow = pass.beforeFirstRow;
    input.pageCount = m_style.PageCount;
    input.zoom = m_view.zoom;
    input.pageRoll = m_style.PageRoll;
    input.pageRollExpand = m_settings.pageRollExpand;
    input.lampMode = m_settings.lampMode;
    input.rightTurn = m_style.RightTurn;
    input.panelHeight = m_view.panelHeight;
    // The thickness is stored for BookThickness and changes only when a shade is drawn.
    m_thickness = ShadeSpine(painter, target, right, input);
}

void TPageRenderer::DrawMiddleLine(
    QPainter& painter, const QImage& target, int imageType, const TPagePass& pass)
{
    const int s = target.width() / 2;
    const int height = target.height();
    // A line "of width 2 at x" covers x - 1 and x, as a pen centred on x does.
    auto line = [&](int x, int width, QColor colour) {
        painter.fillRect(QRect(x - width + 1, 0, width, height), colour);
    };
    if (pass.blank && pass.beforeFirstRow) {
        line(s, 1, QColor(30, 30, 30, 255));
    } else if (imageType == 2 || pass.blank) {
        line(s, 1, QColor(20, 20, 20, 200));
        line(s - 1, 2, QColor(50, 50, 50, 80));
        line(s + 2, 2, QColor(50, 50, 50, 80));
    } else {
        // On picture pages the bands are drawn only when the colour sampled from column 1 has a
        // ColorRefValue above that of (220, 220, 220); here the right band covers s and s + 1.
        if (ColorRefValue(SampleEdgeColour(target, 1)) > ColorRefValue(QColor(220, 220, 220))) {
            line(s - 1, 2, QColor(50, 50, 50, 80));
            line(s + 1, 2, QColor(50, 50, 50, 80));
        }
        // Drawn last, so it covers the band pixel at s.
        line(s, 1, QColor(0, 0, 0));
    }
}

void TPageRenderer::DrawPageNumber(
    QPainter& painter, int targetWidth, bool right, const TPageRow& row, const TPagePass& pass)
{
    if (!PageNumberShown(
            pass.blank, m_view.position, row.pagetype, row.pagenumbertype, m_style.PageNumberStyle))
        return;
    const TPageGrid grid = ComputePageGrid(m_style, m_view.zoom);
    const TPageHalf half = ComputePageHalf(targetWidth, m_view.doublePage);
    const TTextAnchor anchor = PageNumberAnchor(m_style, grid, half, targetWidth, m_view.zoom, right);
    const QString number = FromAnsi(PageNumberText(row.pagenumber, m_style.Vertical));
    // The size follows the panel height, not the zoom; a non-positive size draws nothing.
    const qreal size = PageNumberPointSize(m_view.panelHeight);
    if (size <= 0)
        return;
    painter.save();
    painter.setFont(MakePageFont(GetExistingFontName(DefaultChineseFontName()), size, true));
    painter.setPen(Qt::black);
    // With far alignment the box ends at the anchor and the text is right-aligned, so the number
    // ends at anchor.x; otherwise it starts there.
    if (anchor.farAlign)
        painter.drawText(QRectF(anchor.at.x() - kBigBox, anchor.at.y(), kBigBox, kBigBox),
            Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, number);
    else
        painter.drawText(QRectF(anchor.at, QSizeF(kBigBox, kBigBox)),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, number);
    painter.restore();
}

void TPageRenderer::DrawHeader(
    QPainter& painter, int targetWidth, bool right, const TPageRow& row, const TPagePass& pass)
{
    if (!HeaderShown(pass.blank, m_view.position, row.pagetype, right, m_style.PageHeaderStyle))
        return;
    const TPageGrid grid = ComputePageGrid(m_style, m_view.zoom);
    const TTextAnchor anchor = HeaderAnchor(m_style, grid, targetWidth, m_view.zoom);
    // 10 points scaled by zoom; a zoom of zero or less draws nothing.
    const qreal size = 10 * m_view.zoom;
    if (size <= 0)
        return;
    painter.save();
    painter.setFont(MakePageFont(GetExistingFontName(DefaultChineseFontName()), size, true));
    painter.setPen(Qt::black);
    const QString title = FromAnsi(m_style.Title);
    if (anchor.farAlign)
        painter.drawText(QRectF(anchor.at.x() - kBigBox, anchor.at.y(), kBigBox, kBigBox),
            Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, title);
    else
        painter.drawText(QRectF(anchor.at, QSizeF(kBigBox, kBigBox)),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title);
    painter.restore();
}
