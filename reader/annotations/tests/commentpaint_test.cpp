/*
 * Tests how comment controls draw on the page bitmap and restore it. Paint draws a control into
 * the page it was made on and keeps the pixels it covers, and Erase writes them back. When
 * controls overlap, they must be erased from front to back. Probes compare chosen pixels with the
 * SourceOver blend that Over computes, within a channel distance of 2. Other tests cover dash
 * patterns, texture tiles, callout text, selection handles drawn with a separate painter, and
 * PaintCommentOnto. The last two load the picture set from a folder, check the painted fallbacks,
 * and use a file only when its size fits.
 */
#include "commentassets.h"
#include "commentcontrol.h"
#include "commentpaint.h"
#include "commentpictures.h"

#include "annotationtestkit.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

const TCommentPictures& Pictures()
{
    // The static local loads the pictures once and shares them, and AddOfKind's texture and label
    // come from them.
    static const TCommentPictures pictures = LoadCommentPictures(QString());
    return pictures;
}

// One annotation of every kind on a 320 x 240 page, the way the tools make them at zoom 1.
TCommentControl* AddOfKind(TCommentControls& list, QImage* page, int kind)
{
    // The sizes match what the tools make at zoom 1. Any kind without a case gives null.
    switch (kind) {
    case ckLine:
        // The line's inner rectangle is 120 x 2 at 40, 60, and the probes test rows 60 and 62
        // against it.
        return list.AddLine(page, 40, 60, 120, 2);
    case ckTextureLine: {
        // The control gets both the tile picture and the texture index 9.
        TCommentControl* c = list.AddTextureLine(page, 40, 60, 120, 12, Pictures().Texture(9));
        c->SetLineTexture(9);
        return c;
    }
    case ckHighlight:
        // The band covers rows 51 to 68, so the probes at rows 50 and 69 fall just outside it and
        // row 60 falls inside.
        return list.AddHighlight(page, 40, 51, 120, 18);
    case ckPencil:
        // The zigzag goes down and up between rows 80 and 40. Its first stroke, from 40, 80 to 70,
        // 40, passes through 55, 60.
        return list.AddPencil(
            page, 40, 40, 100, 40, { QPoint(40, 80), QPoint(70, 40), QPoint(100, 80), QPoint(140, 40) });
    case ckLabel:
        return list.AddLabel(page, 60, 60, 16, 16, Pictures().label);
    case ckSingleText: {
        TCommentControl* c
            = list.AddCallout(page, 40, 42, 160, 39, 10, QPoint(40, 81), QPoint(70, 51), 120, 18);
        c->Comment().SetContext(A("单行批注"));
        return c;
    }
    case ckMemo: {
        // The memo is drawn with its fill at 50 % and its border on, so the probes see a
        // half-transparent fill.
        TCommentControl* c = list.AddMemo(page, 40, 40, 150, 60);
        TCommentShowStyle& s = c->Style();
        s.SetAlpha(50);
        s.SetBorder(true);
        c->Comment().SetContext(A("文本批注，可以很长很长，自动换行。"));
        return c;
    }
    default:
        return nullptr;
    }
}

// How far a pixel is from a colour, the largest channel difference.
int Distance(QRgb a, QRgb b)
{
    // The largest of the three channel differences is used, so one bad channel is enough to fail a
    // check.
    return std::max(
        { std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
}

// background composed with a translucent colour, as SourceOver gives it.
QRgb Over(QRgb background, QRgb argb)
{
    const int a = qAlpha(argb);
    // Each channel is weighted by the alpha byte, and the +127 rounds the division by 255. At
    // alpha 204 a channel is about 80 % colour and 20 % page.
    auto mix = [a](int s, int d) { return (s * a + d * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(argb), qRed(background)), mix(qGreen(argb), qGreen(background)),
        mix(qBlue(argb), qBlue(background)));
}

} // namespace

TEST(CommentPaint, PaintThenErase_restoresThePageByteForByte_forEveryKind)
{
    // Each kind from ckLine to ckMemo must draw something, stay inside its bounds and erase back
    // to the exact bytes.
    for (int kind = ckLine; kind <= ckMemo; ++kind) {
        QImage page = MakeTestPage();
        const QImage clean = page.copy();
        TCommentControls list;
        TCommentControl* c = AddOfKind(list, &page, kind);
        c->Paint();
        EXPECT_GT(DifferingPixels(page, clean), 0) << "kind " << kind << " drew nothing";
        // Nothing outside the bounds is touched.
        QImage outside = page.copy();
        {
            QPainter p(&outside);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            // Copying the clean page back over the bounds alone must give the clean page, so any
            // pixel left different lies outside the bounds.
            p.drawImage(c->Bounds().topLeft(), clean.copy(c->Bounds()));
        }
        EXPECT_TRUE(SamePixels(outside, clean)) << "kind " << kind << " drew outside its bounds";
        c->Erase();
        EXPECT_TRUE(SamePixels(page, clean)) << "kind " << kind;
    }
}

TEST(CommentPaint, OverlappingPair_erasedFrontToBack_restoresThePage)
{
    QImage page = MakeTestPage();
    const QImage clean = page.copy();
    TCommentControls list;
    TCommentControl* back = list.AddHighlight(&page, 40, 50, 120, 18);
    TCommentControl* front = list.AddMemo(&page, 80, 40, 100, 50);
    front->Style().SetAlpha(60);
    back->Paint();
    front->Paint();
    list.ClearAll(true); // index 0 is the back one here: ClearAll erases in index order
    // The front memo saved pixels that already held the highlight. Erasing the highlight first and
    // the memo second writes the highlight back.
    EXPECT_FALSE(SamePixels(page, clean)); // wrong order leaves stale pixels

    QImage page2 = MakeTestPage();
    TCommentControls list2;
    TCommentControl* b2 = list2.AddHighlight(&page2, 40, 50, 120, 18);
    TCommentControl* f2 = list2.AddMemo(&page2, 80, 40, 100, 50);
    b2->Paint();
    f2->Paint();
    // MoveToFront puts the memo at index 0, so ClearAll erases it first, and then the highlight
    // finds the clean page under it.
    list2.MoveToFront(f2);
    list2.ClearAll(true);
    EXPECT_TRUE(SamePixels(page2, clean));
}

TEST(CommentPaint, Probes_showEachKindWhereAndHowItIsDrawn)
{
    QImage page = MakeTestPage();
    const QImage clean = page.copy();
    TCommentControls list;

    // Line: the red pen at 80 % over the page on the pen's rows, nothing below them.
    TCommentControl* line = AddOfKind(list, &page, ckLine);
    line->Paint();
    // The 2-px pen at alpha 204, which is 80 %, covers rows 60 and 61, and row 62 stays as it was.
    EXPECT_LE(Distance(page.pixel(100, 60), Over(clean.pixel(100, 60), qRgba(255, 0, 0, 204))), 2);
    EXPECT_EQ(page.pixel(100, 62), clean.pixel(100, 62));
    EXPECT_EQ(page.pixel(39, 60), clean.pixel(39, 60)); // flat cap: nothing before the start
    line->Erase();

    // Highlight: the yellow band at 30 % inside, the page outside.
    TCommentControl* band = AddOfKind(list, &page, ckHighlight);
    band->Paint();
    // The fill uses the highlight's 30 %, which is byte 76.
    EXPECT_LE(Distance(page.pixel(100, 60), Over(clean.pixel(100, 60), qRgba(255, 255, 0, 76))), 2);
    EXPECT_EQ(page.pixel(100, 50), clean.pixel(100, 50));
    EXPECT_EQ(page.pixel(100, 69), clean.pixel(100, 69));
    band->Erase();

    // Texture line: tiles from the left, page through the black of the tile, the remainder empty.
    TCommentControl* texture = AddOfKind(list, &page, ckTextureLine);
    texture->Paint();
    const QImage& tile = Pictures().Texture(9); // 26 x 12: 4 tiles in 120, 16 px left empty
    int shown = 0;
    int through = 0;
    for (int y = 0; y < tile.height(); ++y) {
        for (int x = 0; x < tile.width(); ++x) {
            const QPoint at(40 + 26 + x, 60 + y);
            // Where the tile is transparent, the page shows through unchanged. Elsewhere the
            // tile's own pixel is copied as it is.
            if (qAlpha(tile.pixel(x, y)) == 0) {
                through += page.pixel(at) == clean.pixel(at);
            } else {
                shown += page.pixel(at) == tile.pixel(x, y);
            }
        }
    }
    EXPECT_GT(shown, 20);
    // The check walks the second tile, from x 66. The last check covers the 16 px from 40 + 104 to
    // 159, where no whole tile fits.
    EXPECT_EQ(through + shown, tile.width() * tile.height());
    EXPECT_EQ(DifferingPixels(page, clean, QRect(40 + 4 * 26, 60, 16, 12)), 0);
    texture->Erase();

    // Label: the pin's yellow head, the page through the red around it.
    TCommentControl* label = AddOfKind(list, &page, ckLabel);
    label->Paint();
    // Near the top middle the pin shows its own colour, and the corners at 0, 0 and 15, 15 leave
    // the page.
    EXPECT_EQ(page.pixel(60 + 10, 60 + 5), qRgb(255, 214, 0));
    EXPECT_EQ(page.pixel(60 + 0, 60 + 0), clean.pixel(60, 60));
    EXPECT_EQ(page.pixel(60 + 15, 60 + 15), clean.pixel(75, 75));
    label->Erase();

    // Pencil: the strokes pass through their points, anti-aliased.
    TCommentControl* pencil = AddOfKind(list, &page, ckPencil);
    pencil->Paint();
    EXPECT_GT(Distance(page.pixel(55, 60), clean.pixel(55, 60)), 60);
    // 100, 50 lies between the two peaks, far from any stroke.
    EXPECT_EQ(page.pixel(100, 50), clean.pixel(100, 50));
    pencil->Erase();

    // Callout: leader, stub, white box with a border; the text inside the box.
    TCommentControl* callout = AddOfKind(list, &page, ckSingleText);
    callout->Paint();
    EXPECT_GT(Distance(page.pixel(55, 66), clean.pixel(55, 66)), 60); // on the leader
    EXPECT_GT(Distance(page.pixel(75, 51), clean.pixel(75, 51)), 60); // on the stub
    // The box is filled white at the callout's 80 % alpha, byte 204.
    EXPECT_LE(Distance(page.pixel(195, 46), Over(clean.pixel(195, 46), qRgba(255, 255, 255, 204))), 2);
    // The text's glyphs change more than 20 pixels at the box's left.
    EXPECT_GT(DifferingPixels(page, clean, QRect(82, 44, 40, 14)), 20);
    callout->Erase();

    // Text box: dashed border, half-transparent white fill, red text in the top left.
    TCommentControl* memo = AddOfKind(list, &page, ckMemo);
    memo->Paint();
    // The fill is white at alpha 50 %, byte 128.
    EXPECT_LE(Distance(page.pixel(120, 90), Over(clean.pixel(120, 90), qRgba(255, 255, 255, 128))), 2);
    int redText = 0;
    for (int y = 40; y < 56; ++y) {
        for (int x = 41; x < 120; ++x)
            redText += qRed(page.pixel(x, y)) > 200 && qGreen(page.pixel(x, y)) < 120;
    }
    EXPECT_GT(redText, 10);
    memo->Erase();
    // Each control was erased before the next was added, so the page must be clean again.
    EXPECT_TRUE(SamePixels(page, clean));
}

TEST(CommentPaint, DashStyles_followTheirPatterns)
{
    // A 4 px pen: dash 12 on / 4 off, dot 4 / 4, dash-dot 12 / 4 / 4 / 4.
    const struct
    {
        int dash;
        // The runs are in multiples of the 4-px pen. Dash is 3 widths on and 1 off, and dot is 1
        // and 1. Style 3 has one dot after each dash and style 4 has two.
        std::vector<int> runs; // lengths of the drawn and gap runs from the start
    } cases[] = { { 1, { 12, 4, 12, 4 } }, { 2, { 4, 4, 4, 4 } }, { 3, { 12, 4, 4, 4, 12 } },
        { 4, { 12, 4, 4, 4, 4, 4, 12 } } };
    for (const auto& c : cases) {
        QImage page(200, 20, QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::white);
        TCommentControls list;
        TCommentControl* line = list.AddLine(&page, 10, 10, 150, 1);
        TCommentPenStyle pen = line->Style().Pen();
        pen.width = 4;
        pen.dashStyle = c.dash;
        pen.color = qRgb(0, 0, 255);
        line->Style().SetPen(pen);
        line->Paint();
        std::vector<int> runs;
        bool drawn = true;
        int length = 0;
        // The loop scans row 10 from x 10. It adds a run only when the state flips, so it stops
        // once as many runs as expected are complete.
        for (int x = 10; x < 160 && runs.size() < c.runs.size(); ++x) {
            const bool on = page.pixel(x, 10) != qRgb(255, 255, 255);
            if (on == drawn) {
                ++length;
            } else {
                runs.push_back(length);
                drawn = on;
                length = 1;
            }
        }
        EXPECT_EQ(runs, c.runs) << "dash style " << c.dash;
    }
}

TEST(CommentPaint, TextureLineNarrowerThanATile_drawsNothing)
{
    QImage page = MakeTestPage();
    const QImage clean = page.copy();
    TCommentControls list;
    // At 25 px the line is narrower than the 26-px tile, so no tile fits and nothing is drawn.
    TCommentControl* c = list.AddTextureLine(&page, 40, 60, 25, 12, Pictures().Texture(9));
    c->Paint();
    EXPECT_TRUE(SamePixels(page, clean));
    EXPECT_FALSE(c->Bounds().isEmpty()); // it is there, and can be hit
}

TEST(CommentPaint, Callout_drawsOnlyTheFirstLineOfItsText)
{
    QImage one = MakeTestPage();
    QImage two = MakeTestPage();
    TCommentControls a;
    TCommentControls b;
    TCommentControl* single = AddOfKind(a, &one, ckSingleText);
    TCommentControl* multi = AddOfKind(b, &two, ckSingleText);
    single->Comment().SetContext(A("第一行"));
    // Text after \r\n, \n or \r is not drawn, so both pages end up the same.
    multi->Comment().SetContext(A("第一行\r\n第二行\n第三行"));
    single->Paint();
    multi->Paint();
    EXPECT_TRUE(SamePixels(one, two));
    EXPECT_EQ(FirstTextLine(QStringLiteral("a\rb")), QStringLiteral("a"));
    EXPECT_EQ(FirstTextLine(QStringLiteral("ab")), QStringLiteral("ab"));
}

TEST(CommentPaint, CalloutWithoutText_drawsLeaderStubAndBoxOnly)
{
    QImage empty = MakeTestPage();
    QImage texted = MakeTestPage();
    TCommentControls a;
    TCommentControls b;
    TCommentControl* c1 = AddOfKind(a, &empty, ckSingleText);
    c1->Comment().SetContext({});
    AddOfKind(b, &texted, ckSingleText)->Paint();
    c1->Paint();
    const QRect box = c1->CalloutBox();
    // Left of the box the leader and stub are drawn the same with or without text, and only the
    // box differs.
    EXPECT_EQ(DifferingPixels(empty, texted, QRect(0, 0, box.left(), 240)), 0);
    EXPECT_GT(DifferingPixels(empty, texted, box), 0);
}

TEST(CommentPaint, SelectionHandles_goOnTheView_andLeaveTheBitmapAlone)
{
    QImage page = MakeTestPage();
    TCommentControls list;
    TCommentControl* memo = AddOfKind(list, &page, ckMemo);
    memo->Paint();
    const QImage painted = page.copy();
    QImage view = page.copy();
    {
        QPainter p(&view);
        // The handles go through a separate painter on a copy, and the page bitmap keeps its
        // pixels.
        memo->DrawSelectionHandles(p);
    }
    EXPECT_TRUE(SamePixels(page, painted));
    EXPECT_EQ(view.pixel(40, 40), qRgb(255, 255, 255)); // inside the top-left handle
    EXPECT_EQ(view.pixel(38, 38), qRgb(0, 0, 0)); // its outline
    // The memo's corner handles sit on its inner corners: 40, 40 and 40 + 150, 40 + 60.
    EXPECT_EQ(view.pixel(190, 100), qRgb(255, 255, 255)); // the bottom-right handle

    TCommentControl* line = AddOfKind(list, &page, ckLine);
    QImage lineView = page.copy();
    {
        QPainter p(&lineView);
        line->DrawSelectionHandles(p);
    }
    EXPECT_EQ(lineView.pixel(100, 60), qRgb(0, 0, 0));
    // On a line the handle at its end point, 40 + 120, is white-filled. The point at 100, 60 is
    // black.
    EXPECT_EQ(lineView.pixel(160, 60), qRgb(255, 255, 255));
}

TEST(CommentPaint, PaintOnto_drawsTheSameAsPaint_withoutKeepingAnything)
{
    for (int kind = ckLine; kind <= ckMemo; ++kind) {
        QImage page = MakeTestPage();
        QImage frame = MakeTestPage();
        TCommentControls list;
        TCommentControl* c = AddOfKind(list, &page, kind);
        c->Paint();
        const QImage kept = c->SavedBackground();
        // PaintCommentOnto draws onto a second copy of the page. It must give the same bytes as
        // Paint and leave the saved background as Paint left it.
        PaintCommentOnto(*c, frame);
        EXPECT_TRUE(SamePixels(page, frame)) << kind;
        EXPECT_TRUE(SamePixels(c->SavedBackground(), kept)) << kind;
    }
}

TEST(CommentPictures, Files_areTheBuildsPictures_andFallBackWhenMissing)
{
    const QString folder = MakeTestFolder(QStringLiteral("pictures"));
    // With no files, every picture is painted to its expected size, and its corner is transparent.
    const TCommentPictures painted = LoadCommentPictures(folder); // nothing there
    ASSERT_EQ(painted.label.size(), QSize(16, 16));
    for (int n = 0; n < kLineTextureCount; ++n)
        EXPECT_EQ(painted.textures[size_t(n)].size(), LineTextureSize(n)) << n;
    EXPECT_EQ(LineTextureSize(17), QSize(96, 12));
    EXPECT_EQ(LineTextureSize(3), QSize(18, 6));
    // Texture numbers past the last one give an empty size.
    EXPECT_TRUE(LineTextureSize(18).isEmpty());
    EXPECT_EQ(qAlpha(painted.label.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(painted.textures[0].pixel(7, 0)), 0);

    // A picture in the folder is used when it has the right size; one of another size is not.
    QDir(folder).mkpath(CommentPictureFolder());
    QImage blue(16, 16, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 200));
    ASSERT_TRUE(blue.save(QDir(folder).filePath(CommentLabelFile()), "PNG"));
    QImage wrong(10, 10, QImage::Format_RGB32);
    wrong.fill(qRgb(0, 200, 0));
    ASSERT_TRUE(wrong.save(QDir(folder).filePath(LineTextureFile(0)), "PNG"));
    const TCommentPictures read = LoadCommentPictures(folder);
    EXPECT_EQ(read.label.pixel(3, 3), qRgb(0, 0, 200));
    // The 16 x 16 label file is used, and the 10 x 10 texture file is not, so texture 0 keeps its
    // painted 8 x 4.
    EXPECT_EQ(read.textures[0].size(), QSize(8, 4));
}

TEST(CommentPictures, Icons_oneForEachToolAndSwitch_allDifferent_andTheFilesUsedWhenTheyFit)
{
    const QString folder = MakeTestFolder(QStringLiteral("icons"));
    const TCommentPictures painted = LoadCommentPictures(folder); // nothing there
    std::vector<QImage> icons(painted.toolIcons.begin(), painted.toolIcons.end());
    // The three bar pictures are checked along with the tool icons. Each must be a square of
    // kCommentIconSize with a transparent corner, more than 20 drawn pixels and no copy among the
    // others.
    icons.insert(icons.end(), { painted.optionsShown, painted.optionsHidden, painted.page });
    for (size_t i = 0; i < icons.size(); ++i) {
        ASSERT_EQ(icons[i].size(), QSize(kCommentIconSize, kCommentIconSize)) << i;
        EXPECT_EQ(qAlpha(icons[i].pixel(0, 0)), 0) << i << ": a transparent ground";
        int drawn = 0;
        for (int y = 0; y < kCommentIconSize; ++y)
            for (int x = 0; x < kCommentIconSize; ++x)
                drawn += qAlpha(icons[i].pixel(x, y)) > 0;
        EXPECT_GT(drawn, 20) << i << ": something drawn";
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(icons[i], icons[j]) << i << " and " << j;
    }
    // Tool 8 has no icon, and ToolIcon gives an unknown tool the last entry, index 7.
    EXPECT_TRUE(PaintCommentToolIcon(8).isNull());
    EXPECT_EQ(painted.ToolIcon(99), painted.toolIcons[7]);

    QDir(folder).mkpath(CommentPictureFolder());
    QImage red(kCommentIconSize, kCommentIconSize, QImage::Format_ARGB32);
    red.fill(qRgb(200, 0, 0));
    ASSERT_TRUE(red.save(QDir(folder).filePath(CommentToolIconFile(3)), "PNG"));
    ASSERT_TRUE(red.save(QDir(folder).filePath(CommentBarIconFile(TCommentBarIcon::Page)), "PNG"));
    ASSERT_TRUE(red.scaled(32, 32).save(QDir(folder).filePath(CommentToolIconFile(4)), "PNG"));
    const TCommentPictures read = LoadCommentPictures(folder);
    EXPECT_EQ(read.toolIcons[3].pixel(5, 5), qRgb(200, 0, 0));
    EXPECT_EQ(read.page.pixel(5, 5), qRgb(200, 0, 0));
    // The 32 x 32 file for tool 4 is not the icon size, so the painted icon stays.
    EXPECT_EQ(read.toolIcons[4], painted.toolIcons[4]) << "a file of another size is not used";
}
