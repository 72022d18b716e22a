/*
 * Supplies what the renderer tests build on: an in-memory row source with its own bof and eof
 * flags, and helpers that encode text and picture pages into rows. It also makes synthetic
 * pictures and paper, finds the ink bounding box of an area, and generates styles and whole books
 * for text and picture layouts. TextRow stores pages as imagetype 2 and PictureRow as imagetype 1
 * with JPEG bytes. These are the same codes the tests set by hand.
 */
#include "renderfixtures.h"

#include "bookformat.h"
#include "fonts.h"
#include "pagemetrics.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

// Moving past the last row sets eof and keeps the index on that row; every step forward clears
// bof.
void TVectorRows::next()
{
    m_bof = false;
    if (m_index + 1 < int(m_rows.size()))
        ++m_index;
    else
        m_eof = true;
}

// At index 0 it sets bof without moving; every step back clears eof.
void TVectorRows::prior()
{
    m_eof = false;
    if (m_index > 0)
        --m_index;
    else
        m_bof = true;
}

// Jumps with no range check and clears both flags, so the index must lie inside the rows.
void TVectorRows::moveTo(int index)
{
    m_index = index;
    m_bof = m_eof = false;
}

// Writes the picture into an in-memory buffer in the named format; quality 92 only matters for
// lossy formats such as JPEG.
QByteArray EncodePicture(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(92);
    writer.write(picture);
    return bytes;
}

TPageRow TextRow(const AnsiString& text, int pageType, int pageNumber, int pageNumberType)
{
    TPageRow row;
    // The second argument true selects the form read by books with a version; false gives the
    // older form.
    row.image = EncodeTextPage(text, true);
    row.imagetype = 2;
    row.pagetype = pageType;
    row.pagenumber = pageNumber;
    row.pagenumbertype = pageNumberType;
    return row;
}

TPageRow PictureRow(const QImage& picture, int pageType, int pageNumber)
{
    TPageRow row;
    // JPEG is lossy, so colours read back are only near the originals; tests that need exact
    // values put a PNG in image instead.
    row.image = EncodePicturePage(EncodePicture(picture, "jpeg"));
    row.imagetype = 1;
    row.pagetype = pageType;
    row.pagenumber = pageNumber;
    return row;
}

// Draws a gradient from a lighter to a darker shade of base, a white frame inset 8 pixels and a
// diagonal. It adds a yellow dot at 30% of each side with a radius of 8% of the width, so
// placement and scaling show in the pixels.
QImage TestPicture(QSize size, QColor base)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, base.lighter(150));
    gradient.setColorAt(1, base.darker(180));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(QPen(Qt::white, 6));
    painter.drawRect(picture.rect().adjusted(8, 8, -8, -8));
    painter.drawLine(0, 0, size.width(), size.height());
    painter.setBrush(QColor(250, 220, 60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(
        QPointF(size.width() * 0.3, size.height() * 0.3), size.width() * 0.08, size.width() * 0.08);
    return picture;
}

QImage WhitePaper()
{
    QImage paper(200, 100, QImage::Format_RGB32);
    paper.fill(Qt::white);
    return paper;
}

// A pixel is ink when any channel is below threshold. The result is the union of those pixels,
// empty when there are none, and the area is clipped to the image first so it may reach past the
// edges.
QRect InkBox(const QImage& image, const QRect& area, int threshold)
{
    QRect box;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < threshold || qGreen(p) < threshold || qBlue(p) < threshold)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

TPageStyle GeneratedTextStyle(bool vertical)
{
    TPageFormatReco format;
    format.FontName = A("宋体");
    format.FontSize = 14;
    // The gutter share is 40 / 2 = 20, matching PageWidth 400 with PageRoll 40 below.
    format.PageWidth = 400 + 20; // the gutter share counts towards the page format's width
    format.PageHeight = 560;
    format.LeftMargin = 30;
    format.TopMargin = 40;
    format.RightMargin = 40;
    format.LineSpacing = 10;
    format.Vertical = vertical ? 1 : 0;
    const TLineMetrics lines = CalcLinesPerPage(format);

    TPageStyle style;
    style.PageWidth = 400;
    style.PageHeight = 560;
    style.PageRoll = 40;
    style.LeftMargin = 30;
    style.TopMargin = 40;
    style.LineHeight = lines.lineStep;
    style.LineCount = lines.lines;
    style.GlyphHeight = lines.glyph;
    style.FontName = QStringLiteral("宋体");
    style.FontSize = 14;
    style.FontColor = 0x202020;
    style.FontAntialias = true;
    style.HasFontAntialiasColumn = true;
    style.HasBookVersion = true;
    style.Vertical = vertical;
    style.TextLineColor = 0x9CB4C8; // a pale blue-grey rule
    style.DashStyle = vertical ? 2 : 0;
    style.PageNumberStyle = 1;
    style.PageHeaderStyle = 1;
    style.Title = A("山居夜话");
    return style;
}

std::vector<TPageRow> GeneratedTextBookRows(const TPageStyle& style, int textPages)
{
    // A page holds LineCount lines of as many characters as fit one line of the page.
    const int usable = style.Vertical ? style.PageHeight - 2 * int(style.TopMargin)
                                      : style.PageWidth - int(style.LeftMargin) - style.PageRoll / 2;
    // Horizontally, 400 - 30 - 20 = 350 pixels and a 14 * 96 / 72 + 1 = 19-pixel character give
    // 350 / 19 - 1 = 17 per line. Vertically, 560 - 80 = 480 gives 24. The max calls keep the
    // count at least 1 and the divisor above 0.
    const int perLine = std::max(1, usable / std::max(1, style.FontSize * 96 / 72 + 1) - 1);
    const char* sentences[] = { "山间的夜来得早，", "灯下翻开一本旧书，", "窗外风过竹林，沙沙作响。",
        "他想起少年时走过的路，", "那条河如今还在流淌吗？", "茶已凉了，", "书页上落着一层薄薄的月光。",
        "第二天清晨，雾还没有散。" };
    QString text;
    int next = 0;
    std::vector<TPageRow> rows;
    // Row 0 is a cover picture of page type 0; text pages are numbered from 1.
    rows.push_back(PictureRow(TestPicture(QSize(400, 560), QColor(150, 40, 40)), 0, 0));
    for (int page = 1; page <= textPages; ++page) {
        QString pageText;
        for (int line = 0; line < style.LineCount; ++line) {
            // Leftover text carries over between lines and pages and is refilled from the eight
            // sentences in turn.
            while (text.size() < perLine)
                text += QString::fromUtf8(sentences[next++ % 8]);
            pageText += text.left(perLine) + QStringLiteral("\r\n");
            text = text.mid(perLine);
            // After the sixth line an empty line is written and counted, so pages of more than six
            // lines keep LineCount lines in all.
            if (line == 5)
                pageText += QStringLiteral("\r\n"), ++line; // a paragraph gap
        }
        rows.push_back(TextRow(ToAnsi(pageText), 2, page));
    }
    return rows;
}

TPageStyle GeneratedPictureStyle(int showStyle)
{
    TPageStyle style;
    // Only the page size and the picture and number fields are set; all other fields keep
    // TPageStyle's defaults.
    style.BookType = 1;
    style.PageWidth = 420;
    style.PageHeight = 560;
    style.HasBookVersion = true;
    style.PagePictureShowStyle = showStyle;
    style.PagePictureShowTurn = 1;
    style.PageNumberStyle = 2;
    style.Title = A("画册");
    return style;
}

std::vector<TPageRow> GeneratedPictureBookRows(int pictures)
{
    // Portrait, landscape, square, very tall and very wide shapes are cycled with five colours, so
    // fitting is tested in several directions.
    const QSize sizes[] = { { 300, 420 }, { 640, 360 }, { 200, 600 }, { 500, 500 }, { 800, 300 } };
    const QColor colours[] = { QColor(40, 90, 150), QColor(60, 130, 70), QColor(170, 110, 40),
        QColor(120, 60, 140), QColor(30, 120, 130) };
    std::vector<TPageRow> rows;
    rows.push_back(PictureRow(TestPicture(QSize(420, 560), QColor(30, 60, 110)), 0, 0));
    for (int i = 0; i < pictures; ++i)
        rows.push_back(PictureRow(TestPicture(sizes[i % 5], colours[i % 5]), 2, i + 1));
    return rows;
}
