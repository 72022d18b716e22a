/*
 * Checks the vertical text layer on page images: the punctuation mapping and the upright test
 * first, then LayoutVerticalText's geometry, then drawing. The drawing tests count dark pixels row
 * by row and write two pictures to the test output folder so they can be viewed. Where exact
 * coordinates are compared, the layout tests fix columnStep, columnWidth and uprightAdvance, so
 * the expected numbers do not depend on the installed font's metrics.
 */
#include "ansistring.h"
#include "verticaltext.h"

#include "fonts.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

namespace {

// Builds a white page of w by h pixels at 3780 dots per metre, which is about 96 per inch, so
// QFontMetricsF on it measures as on a page.
QImage PageImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    return image;
}

struct FormCase
{
    char32_t from;
    char32_t to;
};

TEST(VerticalForm, punctuationTakesItsVerticalForm)
{
    // The CJK and full-width marks map into U+FE10..FE44, and the curly double quotes share the
    // corner brackets' forms. The last five cases have no vertical form and come back unchanged.
    const FormCase cases[] = {
        { U'。', 0xFE12 },
        { U'、', 0xFE11 },
        { U'，', 0xFE10 },
        { U'：', 0xFE13 },
        { U'；', 0xFE14 },
        { U'！', 0xFE15 },
        { U'？', 0xFE16 },
        { U'（', 0xFE35 },
        { U'）', 0xFE36 },
        { U'《', 0xFE3D },
        { U'》', 0xFE3E },
        { U'「', 0xFE41 },
        { U'」', 0xFE42 },
        { U'『', 0xFE43 },
        { U'』', 0xFE44 },
        { U'【', 0xFE3B },
        { U'】', 0xFE3C },
        { U'…', 0xFE19 },
        { U'—', 0xFE31 },
        { U'“', 0xFE41 },
        { U'”', 0xFE42 },
        // Unchanged.
        { U'天', U'天' },
        { U'A', U'A' },
        { U'.', U'.' },
        { U'1', U'1' },
        { U' ', U' ' },
    };
    for (const FormCase& c : cases)
        EXPECT_EQ(uint(VerticalForm(c.from)), uint(c.to)) << uint(c.from);
}

TEST(IsUprightInVerticalText, cjkUprightLatinTurned)
{
    // Ideographs, kana, Hangul, CJK punctuation, full-width Latin and U+20000 from the
    // supplementary plane stand upright. ASCII and é fall in no upright range, so they are turned.
    for (char32_t c :
        { U'天', U'第', U'あ', U'ア', U'한', U'。', U'，', U'（', U'Ａ', U'１', char32_t(0x20000) })
        EXPECT_TRUE(IsUprightInVerticalText(c)) << uint(c);
    for (char32_t c : { U'A', U'z', U'1', U'.', U'(', U' ', U'é' })
        EXPECT_FALSE(IsUprightInVerticalText(c)) << uint(c);
}

TEST(LayoutVerticalText, oneColumnDownFromTheRightEdge)
{
    const QFont font = MakePageFont(U("宋体"), 20, false);
    const QString text = U("第一章 天地玄黄。");
    // The box's right edge is at 10 + 200 = 210, and it is tall enough for all nine characters to
    // fit in one column.
    const TVerticalTextLayout layout = LayoutVerticalText(text, font, QRectF(10, 20, 200, 1000));
    ASSERT_EQ(layout.glyphs.size(), size_t(text.size()));
    EXPECT_EQ(layout.columns, 1);
    EXPECT_EQ(layout.consumed, text.size());
    // A 1x1 page image has the page resolution, so its metrics match the advances the layout took
    // from its default device.
    const QImage device = PageImage(1, 1);
    const QFontMetricsF metrics(font, &device);
    // Each cell must start where the previous one ended, beginning at the box top, 20.
    qreal y = 20;
    for (const TVerticalGlyph& glyph : layout.glyphs) {
        EXPECT_DOUBLE_EQ(glyph.cell.right(), 210);
        EXPECT_DOUBLE_EQ(glyph.cell.top(), y);
        y = glyph.cell.bottom();
    }
    EXPECT_EQ(layout.glyphs[0].text, U("第"));
    EXPECT_TRUE(layout.glyphs[0].upright);
    EXPECT_FALSE(layout.glyphs[3].upright); // the blank is half-width and turned
    // 。 is replaced by its vertical form U+FE12, which stands upright.
    EXPECT_EQ(layout.glyphs[8].text, QString(QChar(0xFE12)));
    EXPECT_TRUE(layout.glyphs[8].upright);
    // Without uprightAdvance, a cell is as tall as the character's horizontal advance.
    EXPECT_DOUBLE_EQ(layout.glyphs[0].cell.height(), metrics.horizontalAdvance(U("第")));
}

TEST(LayoutVerticalText, fullColumnsAndLineBreaksMoveLeft)
{
    const QFont font = MakePageFont(U("宋体"), 12, false);
    TVerticalTextOptions options;
    options.columnStep = 30;
    options.columnWidth = 20;
    options.uprightAdvance = 16;
    // Three characters per column (48 of 50 pixels), then a break.
    const TVerticalTextLayout layout
        = LayoutVerticalText(U("一二三四五\r\n六\n七"), font, QRectF(0, 0, 200, 50), options);
    // 一二三 fill column 0 at tops 0, 16 and 32. 四 at 48 would end at 64 > 50, so 四五 start column 1.
    // CR LF opens column 2 for 六 and LF opens column 3 for 七. Breaks make no glyph, so ten UTF-16
    // units give seven glyphs.
    ASSERT_EQ(layout.glyphs.size(), 7u);
    const int expectedColumns[] = { 0, 0, 0, 1, 1, 2, 3 };
    const qreal expectedTops[] = { 0, 16, 32, 0, 16, 0, 0 };
    for (size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(layout.glyphs[k].column, expectedColumns[k]) << k;
        EXPECT_DOUBLE_EQ(layout.glyphs[k].cell.top(), expectedTops[k]) << k;
        // Column k's left edge is 200 - 20 - 30k: 180, 150, 120 and 90.
        EXPECT_DOUBLE_EQ(layout.glyphs[k].cell.left(), 200 - 20 - 30 * expectedColumns[k]) << k;
        EXPECT_DOUBLE_EQ(layout.glyphs[k].cell.height(), 16) << k;
    }
    EXPECT_EQ(layout.columns, 4);
}

TEST(LayoutVerticalText, stopsAtTheLeftEdgeAndReportsWhatFit)
{
    const QFont font = MakePageFont(U("宋体"), 12, false);
    TVerticalTextOptions options;
    options.columnStep = 30;
    options.columnWidth = 20;
    options.uprightAdvance = 16;
    const QString text = U("一二三四五六七八九十");
    // Room for two columns (right edges at 70 and 40), three characters each.
    const TVerticalTextLayout layout = LayoutVerticalText(text, font, QRectF(0, 0, 70, 50), options);
    // Column 2 would have its left edge at 70 - 20 - 60 = -10, left of the box, so layout stops
    // after six characters.
    EXPECT_EQ(layout.glyphs.size(), 6u);
    EXPECT_EQ(layout.columns, 2);
    EXPECT_EQ(layout.consumed, 6);

    // Without wrap, the fourth character (48 + 16 > 50) ends the layout in the first column.
    options.wrap = false;
    const TVerticalTextLayout single = LayoutVerticalText(text, font, QRectF(0, 0, 70, 50), options);
    EXPECT_EQ(single.glyphs.size(), 3u);
    EXPECT_EQ(single.columns, 1);
    EXPECT_EQ(single.consumed, 3);

    // A box with no width returns an empty layout before any character is read.
    EXPECT_TRUE(LayoutVerticalText(text, font, QRectF(0, 0, 0, 50), options).glyphs.empty());
}

TEST(LayoutVerticalText, surrogatePairsStayWhole)
{
    const QFont font = MakePageFont(U("宋体"), 12, false);
    // Two characters outside the BMP, each a surrogate pair of two UTF-16 units.
    const QString text = QString::fromUcs4(U"\U00020000\U00020001", 2);
    const TVerticalTextLayout layout = LayoutVerticalText(text, font, QRectF(0, 0, 100, 500));
    ASSERT_EQ(layout.glyphs.size(), 2u);
    EXPECT_EQ(layout.glyphs[0].text.size(), 2);
    EXPECT_TRUE(layout.glyphs[0].upright);
    // consumed counts UTF-16 units, not characters.
    EXPECT_EQ(layout.consumed, 4);
}

// Counts the rows that have at least one dark pixel (grey below 128) between x0 and x1 - 1, and
// reports the first and last such rows. Both stay -1 when there are none.
int InkRows(const QImage& image, int x0, int x1, int* firstRow, int* lastRow)
{
    int rows = 0;
    *firstRow = -1;
    *lastRow = -1;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        // The scan of a row stops at its first dark pixel.
        for (int x = x0; x < x1 && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 128;
        if (ink) {
            ++rows;
            if (*firstRow < 0)
                *firstRow = y;
            *lastRow = y;
        }
    }
    return rows;
}

TEST(DrawVerticalText, drawsAColumnAndWritesAPicture)
{
    QImage image = PageImage(240, 420);
    const QFont font = MakePageFont(U("宋体"), 20, false);
    {
        // The painter lives in its own block, so painting ends before the image is saved and read.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setPen(Qt::black);
        // The line break after 。 starts a second column, and the longer second line, with its
        // turned Latin tail, runs on into a third.
        const TVerticalTextLayout layout
            = LayoutVerticalText(U("第一章 天地玄黄。\n宇宙洪荒，日月盈昃：「辰宿列张」！Tavio 2.0"), font,
                QRectF(10, 10, 220, 400));
        DrawVerticalText(painter, layout, font);
        EXPECT_EQ(layout.columns, 3);
    }
    EXPECT_TRUE(image.save(QDir(TestOutputFolder()).filePath(QStringLiteral("verticaltext.png"))));

    // The first column (rightmost) carries ink from near the top to well down the page; a
    // column left of the text carries none.
    const QFontMetricsF metrics(font, &image);
    const int right = 230;
    // The rightmost column reaches back from the box's right edge, 230, by one line spacing, its
    // default width.
    const int left = int(right - metrics.lineSpacing());
    int first = 0;
    int last = 0;
    EXPECT_GT(InkRows(image, left, right, &first, &last), 100);
    EXPECT_LT(first, 20);
    EXPECT_GT(last, 200);
    EXPECT_EQ(InkRows(image, 0, 20, &first, &last), 0);
}

TEST(DrawVerticalString, chapterTitlePicture)
{
    // A narrow page for one chapter-title column. The picture is written for viewing; only the
    // glyph count and the last glyph's form are checked.
    QImage image = PageImage(80, 360);
    const QFont font = MakePageFont(U("宋体"), 24, false);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setPen(Qt::black);
        const TVerticalTextLayout layout
            = DrawVerticalString(painter, U("第一章 天地玄黄。"), QPointF(20, 10), font);
        // All nine characters, the blank included, land in one column, since no maxHeight is
        // given.
        EXPECT_EQ(layout.glyphs.size(), 9u);
        EXPECT_EQ(layout.glyphs.back().text, QString(QChar(0xFE12)));
    }
    EXPECT_TRUE(image.save(QDir(TestOutputFolder()).filePath(QStringLiteral("verticaltext-title.png"))));
}

TEST(DrawVerticalString, oneColumnFromItsTopLeft)
{
    QImage image = PageImage(60, 200);
    const QFont font = MakePageFont(U("宋体"), 14, false);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    const TVerticalTextLayout layout
        = DrawVerticalString(painter, U("天地玄黄宇宙洪荒"), QPointF(20, 5), font, 100);
    // Ends painting before the pixels are read.
    painter.end();
    ASSERT_FALSE(layout.glyphs.empty());
    EXPECT_LT(layout.glyphs.size(), 8u); // cut at 100 pixels
    EXPECT_DOUBLE_EQ(layout.glyphs[0].cell.left(), 20);
    EXPECT_DOUBLE_EQ(layout.glyphs[0].cell.top(), 5);
    int first = 0;
    int last = 0;
    EXPECT_GT(InkRows(image, 20, 45, &first, &last), 40);
    // The box ends at 5 + 100 = 105, so this leaves one row of slack.
    EXPECT_LE(last, 106);
}

} // namespace
