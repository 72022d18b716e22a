/*
 * Tests the step that turns a drag with an annotation tool into a TAnnotationPlan, and the step
 * that turns a plan into a control on a page. PlanAnnotation takes a drag, the presets and the
 * shared pictures, and returns a kind, a message and the geometry. A plan of kind ckNone has
 * either an empty message, when there is nothing to make, or a text for the user.
 * MakePlannedAnnotation places a plan on a TAnnotationPage that was Reset with a page bitmap, and
 * returns null where no annotation may be made.
 */
#include "annotationtools.h"

#include "annotationtestkit.h"
#include "commentpictures.h"

#include <gtest/gtest.h>

namespace {

const TCommentPictures& Pictures()
{
    // The static local loads the pictures once, on first use, and every test in this file shares
    // them.
    static const TCommentPictures pictures = LoadCommentPictures(QString());
    return pictures;
}

TToolDrag Drag(int tool, QPoint start, QPoint release, double zoom = 1.0)
{
    TToolDrag d;
    d.tool = tool;
    d.start = start;
    d.release = release;
    d.zoom = zoom;
    // The edge tests count from these three sizes: a callout needs room below the 24-px toolbar
    // and above the 300-px bottom, a memo loses the 17-px scroll bar, and a label is clamped into
    // 400 x 300.
    d.viewSize = QSize(400, 300);
    d.toolbarHeight = 24;
    d.scrollBarWidth = 17;
    // The pencil gets three points: start, a point halfway across and one pixel below start's row,
    // and release.
    if (tool == ckPencil)
        d.pencilPoints = { start, QPoint((start.x() + release.x()) / 2, start.y() + 1), release };
    return d;
}

} // namespace

TEST(AnnotationTools, EachTool_atItsMinimumWidth_andJustBelow)
{
    const TCommentPresets presets;
    const struct
    {
        int tool;
        int minimum;
        double zoom;
    } cases[] = { { ckLine, 8, 1 }, { ckTextureLine, 8, 1 }, { ckHighlight, 30, 1 }, { ckMemo, 30, 1 },
        { ckPencil, 4, 1 }, { ckSingleText, 50, 1 }, { ckSingleText, 75, 1.5 } };
    // Each tool gives its kind with no message at exactly its minimum width across, and ckNone
    // with TooSmallText one pixel short. The callout's minimum scales with zoom, 50 at 1 and 75 at
    // 1.5.
    for (const auto& c : cases) {
        const QPoint start(100, 100);
        const TAnnotationPlan made
            = PlanAnnotation(Drag(c.tool, start, start + QPoint(c.minimum, 20), c.zoom), presets, Pictures());
        EXPECT_EQ(made.kind, c.tool) << c.tool;
        EXPECT_TRUE(made.message.isEmpty()) << c.tool;
        // The refused pencil drag is only 3 px high, under its 4-px minimum. The other tools keep
        // 20 px of height.
        const TAnnotationPlan refused = PlanAnnotation(
            Drag(c.tool, start, start + QPoint(c.minimum - 1, c.tool == ckPencil ? 3 : 20), c.zoom), presets,
            Pictures());
        EXPECT_EQ(refused.kind, ckNone) << c.tool;
        EXPECT_EQ(refused.message, TooSmallText()) << c.tool;
        // No move across: nothing, and no message.
        const TAnnotationPlan still
            = PlanAnnotation(Drag(c.tool, start, start + QPoint(0, 2), c.zoom), presets, Pictures());
        EXPECT_EQ(still.kind, ckNone) << c.tool;
        EXPECT_TRUE(still.message.isEmpty()) << c.tool;
    }
}

TEST(AnnotationTools, Geometry_perTool_atZoom1_5)
{
    // At zoom 1.5 the pens are 3 px wide, and that is the line's height below. Texture 9 is 12
    // high, so the texture line is 12 x 1.5 = 18 high.
    TCommentPresets presets(1.5);
    presets.TextureIndex = 9; // 26 x 12
    const QPoint start(100, 150);
    const QPoint release(260, 170);
    auto plan
        = [&](int tool) { return PlanAnnotation(Drag(tool, start, release, 1.5), presets, Pictures()); };
    EXPECT_EQ(plan(ckLine).inner, QRect(100, 150, 160, 3));
    const TAnnotationPlan texture = plan(ckTextureLine);
    EXPECT_EQ(texture.inner, QRect(100, 150, 160, 18));
    EXPECT_EQ(texture.texture, 9);
    EXPECT_EQ(plan(ckHighlight).inner, QRect(100, 150 - 14, 160, 27)); // 27 / 2 = 13.5 rounds to 14
    // The memo loses the 17-px scroll bar from the drag width: 160 - 17 = 143.
    EXPECT_EQ(plan(ckMemo).inner, QRect(100, 150, 160 - 17, 20));
    const TAnnotationPlan callout = plan(ckSingleText);
    EXPECT_EQ(callout.inner, QRect(100, 150 - 27, 160, 58)); // 39 x 1.5 = 58.5 rounds to 58
    EXPECT_EQ(callout.anchor, QPoint(100, 150 + 32)); // 31.5 rounds to 32
    EXPECT_EQ(callout.coPoint, QPoint(145, 150 - 14)); // 13.5 rounds to 14
    EXPECT_EQ(callout.stub, 15);
    // The callout's text box is the drag width less 60, so 100 px here, and it is 18 x 1.5 = 27
    // high.
    EXPECT_EQ(callout.rectWidth, 160 - 60);
    EXPECT_EQ(callout.rectHeight, 27);
    const TAnnotationPlan pencil = plan(ckPencil);
    EXPECT_EQ(pencil.inner, QRect(100, 150, 160, 20));
    EXPECT_EQ(pencil.points.size(), 3u);
}

TEST(AnnotationTools, TextBox_tooLow_saysSoWithTheDoubledWord)
{
    const TCommentPresets presets;
    // A memo drag 10 px high is refused with MemoTooLowText, and 11 px is accepted.
    const TAnnotationPlan low
        = PlanAnnotation(Drag(ckMemo, QPoint(50, 50), QPoint(150, 60)), presets, Pictures());
    EXPECT_EQ(low.kind, ckNone);
    EXPECT_EQ(low.message, MemoTooLowText());
    const TAnnotationPlan ok
        = PlanAnnotation(Drag(ckMemo, QPoint(50, 50), QPoint(150, 61)), presets, Pictures());
    EXPECT_EQ(ok.kind, ckMemo);
    // A box no wider than the scroll bar keeps one pixel.
    TToolDrag narrow = Drag(ckMemo, QPoint(50, 50), QPoint(80, 90));
    // A 30-px width less a 40-px scroll bar would be negative, so the plan keeps 1 px.
    narrow.scrollBarWidth = 40;
    EXPECT_EQ(PlanAnnotation(narrow, presets, Pictures()).inner.width(), 1);
}

TEST(AnnotationTools, Callout_nearTheTopOrBottom_hasNoRoom)
{
    const TCommentPresets presets;
    const struct
    {
        int y;
        bool made;
    } cases[] = { { 24 + 39, false }, { 24 + 40, true }, { 300 - 40, true }, { 300 - 39, false } };
    // The callout needs 40 px below the toolbar's bottom at 24 and 40 px above the view's bottom
    // at 300. Rows 64 and 260 pass, and rows 63 and 261 are refused.
    for (const auto& c : cases) {
        const TAnnotationPlan plan
            = PlanAnnotation(Drag(ckSingleText, QPoint(50, c.y), QPoint(150, c.y)), presets, Pictures());
        EXPECT_EQ(plan.kind == ckSingleText, c.made) << c.y;
        EXPECT_EQ(plan.message.isEmpty(), c.made) << c.y;
        if (!c.made) {
            EXPECT_EQ(plan.message, NoRoomForCalloutText());
        }
    }
}

TEST(AnnotationTools, Label_sitsAtTheRelease_clampedAtTheEdges)
{
    const TCommentPresets presets;
    const struct
    {
        QPoint release;
        QRect inner;
    } cases[] = { { QPoint(100, 80), QRect(100, 80, 16, 16) }, { QPoint(399, 299), QRect(384, 284, 16, 16) },
        { QPoint(900, -5), QRect(384, 0, 16, 16) } };
    // The label's top-left is at the release, moved in so that the label fits. A release at 399,
    // 299 gives 400 - 16 = 384 and 300 - 16 = 284. A release at 900, -5 is clamped to 384 and 0,
    // so y is clamped at 0 and not at the toolbar.
    for (const auto& c : cases) {
        const TAnnotationPlan plan = PlanAnnotation(Drag(ckLabel, c.release, c.release), presets, Pictures());
        EXPECT_EQ(plan.kind, ckLabel);
        EXPECT_EQ(plan.inner, c.inner) << c.release.x() << "," << c.release.y();
    }
    const TAnnotationPlan big
        = PlanAnnotation(Drag(ckLabel, QPoint(10, 10), QPoint(10, 10), 1.5), presets, Pictures());
    EXPECT_EQ(big.inner.size(), QSize(24, 24));
}

TEST(AnnotationTools, MakePlannedAnnotation_takesThePresetsStyle_andComesOutSelectedOnTop)
{
    QImage bitmap = MakeTestPage(400, 300);
    TAnnotationPage page(Pictures());
    page.Reset(7, 3, 1.0, &bitmap);
    TCommentControl* first = MakePlannedAnnotation(
        page, PlanAnnotation(Drag(ckHighlight, QPoint(50, 60), QPoint(200, 60)), page.Presets(), Pictures()));
    ASSERT_NE(first, nullptr);
    // The memo takes the alpha of 50 set after the highlight was made, and the highlight keeps its
    // 30. A preset change reaches only controls made after it.
    page.Presets().CommentStyle(ckMemo).SetAlpha(50);
    TCommentControl* memo = MakePlannedAnnotation(page,
        PlanAnnotation(Drag(ckMemo, QPoint(100, 40), QPoint(250, 120)), page.Presets(), Pictures()),
        A("写点什么"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Style().Alpha(), 50);
    EXPECT_EQ(memo->Style().Pen().dashStyle, 1);
    EXPECT_EQ(memo->Comment().Context(), A("写点什么"));
    // The new control is selected, at index 0 and modified, and the control selected before it is
    // deselected.
    EXPECT_TRUE(memo->Selected());
    EXPECT_FALSE(first->Selected());
    EXPECT_EQ(page.Controls().At(0), memo);
    EXPECT_TRUE(memo->Modified());
    EXPECT_EQ(first->Style().Alpha(), 30);

    // Not on the cover, not in an EXE book.
    TAnnotationPage cover(Pictures());
    // A page reset with 1 and 1 as its first two arguments takes no annotation.
    cover.Reset(1, 1, 1.0, &bitmap);
    EXPECT_EQ(MakePlannedAnnotation(cover,
                  PlanAnnotation(Drag(ckLine, QPoint(50, 60), QPoint(200, 60)), cover.Presets(), Pictures())),
        nullptr);
}

TEST(AnnotationTools, FitCalloutWidth_followsTheText_andStopsShortOfTheRightEdge)
{
    QImage bitmap = MakeTestPage(400, 300);
    TAnnotationPage page(Pictures());
    page.Reset(7, 3, 1.0, &bitmap);
    const TAnnotationPlan plan
        = PlanAnnotation(Drag(ckSingleText, QPoint(40, 150), QPoint(300, 150)), page.Presets(), Pictures());
    // The last argument fits the callout box to its text. A short text gives a box under 40 px,
    // and the control is 30 plus the box plus the stub wide.
    TCommentControl* callout = MakePlannedAnnotation(page, plan, A("短"), true);
    ASSERT_NE(callout, nullptr);
    EXPECT_LT(callout->RectWidth(), 40);
    EXPECT_EQ(callout->Width(), 30 + callout->RectWidth() + callout->CalloutStub());

    TCommentControl* wide = MakePlannedAnnotation(page,
        PlanAnnotation(Drag(ckSingleText, QPoint(300, 200), QPoint(360, 200)), page.Presets(), Pictures()),
        A("一行很长很长很长很长很长的批注文字"), true);
    ASSERT_NE(wide, nullptr);
    // A long text starting at 300 stops with the control's right edge 10 px inside the 400-px
    // view, and the box is 400 - 10 - 300 - 30 - 10 + 1 = 51 wide.
    EXPECT_EQ(wide->Left() + wide->Width(), 400 - 10);
    EXPECT_EQ(wide->RectWidth(), 400 - 10 - 300 - 30 - 10 + 1);

    // Without text the box keeps its width.
    TCommentControl* empty = MakePlannedAnnotation(page, plan, {}, true);
    // With no text nothing is fitted, and the box is the plan's width plus one.
    EXPECT_EQ(empty->RectWidth(), plan.rectWidth + 1);
}
