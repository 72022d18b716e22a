/*
 * Tests the style, geometry, data and list parts of comment controls. They cover how an alpha
 * percentage becomes a colour byte, each kind's default look, how the pen width and the page edge
 * shape a control's bounds, and the comment's date stamp. They also cover how TCommentControls
 * keeps selection and stacking order, with the selected control at index 0. Controls are made on a
 * MakeTestPage bitmap, either directly or through the list's Add methods.
 */
#include "commentcontrol.h"

#include "annotationtestkit.h"

#include <gtest/gtest.h>

TEST(CommentStyle, AlphaPercent_roundsHalfToEven)
{
    // 30 % and 70 % are the halves: rounding them away from zero would give 77 and 179.
    const struct
    {
        int percent;
        int alphaByte;
    } cases[] = { { 0, 0 }, { 10, 26 }, { 30, 76 }, { 50, 128 }, { 70, 178 }, { 80, 204 }, { 90, 230 },
        { 100, 255 }, { -5, 0 }, { 250, 255 } };
    // The byte is percent x 255 / 100, rounded half to even and clamped to 0..255. So 10 gives
    // 25.5 and then 26, 50 gives 127.5 and then 128, and -5 and 250 clamp to 0 and 255.
    for (const auto& c : cases)
        EXPECT_EQ(AlphaByteOfPercent(c.percent), c.alphaByte) << c.percent;
}

TEST(CommentStyle, Defaults_perKind)
{
    const struct
    {
        int kind;
        int alpha;
        QRgb color;
        bool border;
        int dash;
    } cases[] = {
        { ckLine, 80, qRgba(255, 255, 0, 204), false, 0 },
        { ckHighlight, 30, qRgba(255, 255, 0, 76), false, 0 },
        { ckPencil, 80, qRgba(255, 255, 0, 204), false, 0 },
        { ckSingleText, 80, qRgba(255, 255, 255, 204), true, 0 },
        { ckMemo, 0, qRgba(255, 255, 255, 0), false, 1 },
        { ckMusic, 80, qRgba(255, 255, 0, 204), false, 0 },
    };
    // In each default the colour's alpha byte is the alpha percent converted: 80 gives 204 and 30
    // gives 76. Only the memo starts clear, with alpha 0 and dash style 1. Every kind shares the
    // same red pen and the same font.
    for (const auto& c : cases) {
        const TCommentShowStyle style(c.kind);
        EXPECT_EQ(style.Alpha(), c.alpha) << c.kind;
        EXPECT_EQ(style.Color(), c.color) << c.kind;
        EXPECT_EQ(style.Border(), c.border) << c.kind;
        EXPECT_EQ(style.Pen().dashStyle, c.dash) << c.kind;
        EXPECT_EQ(style.Pen().color, qRgba(255, 0, 0, 204)) << c.kind;
        EXPECT_EQ(style.Pen().width, 2.0) << c.kind;
        EXPECT_EQ(style.PenAlpha(), 80) << c.kind;
        EXPECT_EQ(style.Font().name, A("Tahoma")) << c.kind;
        EXPECT_EQ(style.Font().size, 8) << c.kind;
        EXPECT_EQ(style.Font().color, qRgba(255, 0, 0, 255)) << c.kind;
    }
}

TEST(CommentStyle, SettersAndAssign_keepTheAlphaRules)
{
    TCommentShowStyle style(ckHighlight);
    style.SetColor(qRgba(10, 20, 30, 99));
    EXPECT_EQ(style.Color(), qRgba(10, 20, 30, 99)); // as given
    // SetAlpha rewrites the alpha byte that SetColor kept: 50 % becomes 128. SetPenAlpha does the
    // same to the pen colour, 30 % becoming 76.
    style.SetAlpha(50);
    EXPECT_EQ(style.Color(), qRgba(10, 20, 30, 128));
    style.SetPenAlpha(30);
    EXPECT_EQ(style.Pen().color, qRgba(255, 0, 0, 76));

    TCommentShowStyle target(ckLine);
    target.SetPenAlpha(100);
    // AssignStyle copies the alpha, the colour and the pen but not PenAlpha. Afterwards the target
    // still reports a pen alpha of 100, while its pen colour carries the source's 76.
    target.AssignStyle(style);
    EXPECT_EQ(target.Alpha(), 50);
    EXPECT_EQ(target.Color(), qRgba(10, 20, 30, 128));
    EXPECT_EQ(target.PenAlpha(), 100); // not copied
    EXPECT_EQ(target.Pen().color, qRgba(255, 0, 0, 76)); // the pen is
}

TEST(CommentControl, Margins_growTheInnerRectangleForSomePenWidths)
{
    // OuterRect rounds half the pen width, SetBoundsRect truncates it.
    QImage page = MakeTestPage();
    const struct
    {
        double pen;
        int growth;
    } cases[] = { { 1, 0 }, { 2, 0 }, { 3, 1 }, { 4, 0 }, { 5, 0 }, { 7, 1 } };
    for (const auto& c : cases) {
        TCommentControl control(ckHighlight, &page, 100, 100, 50, 20);
        TCommentPenStyle pen = control.Style().Pen();
        pen.width = c.pen;
        control.Style().SetPen(pen);
        control.SetBoundsRect(control.OuterRect(100, 100, 150, 120));
        EXPECT_EQ(control.Left(), 100 - c.growth) << c.pen;
        EXPECT_EQ(control.Width(), 50 + 2 * c.growth) << c.pen;
        EXPECT_EQ(control.Height(), 20 + 2 * c.growth) << c.pen;
    }
}

TEST(CommentControl, Create_clipsBoundsAtThePageEdge_andKeepsTheInnerValues)
{
    QImage page = MakeTestPage(200, 100);
    TCommentControls list;
    TCommentControl* memo = list.AddMemo(&page, 190, 90, 40, 30);
    // The memo at 190, 90 has a 2-px margin, so its bounds start at 188, 88 and are cut to 12 x 12
    // at the edge of the 200 x 100 page. Left and Top keep the inner values.
    EXPECT_EQ(memo->Bounds(), QRect(188, 88, 12, 12));
    memo->SetLeft(1);
    memo->SetTop(0);
    EXPECT_EQ(memo->Left(), 1);
    EXPECT_EQ(memo->Top(), 0);
    // At 1, 0 the margin would put the bounds above and left of the page, so they are clipped to 0
    // while the inner position stays.
    EXPECT_EQ(memo->Bounds().left(), 0);
    EXPECT_EQ(memo->Bounds().top(), 0);

    // The smooth kinds keep 4 px around the inner rectangle (pen 2 adds 1).
    TCommentControl* pencil = list.AddPencil(&page, 50, 40, 10, 10, { QPoint(50, 40), QPoint(60, 50) });
    EXPECT_EQ(pencil->Margin(), 5);
    // The width is the 10-px inner width plus one, 11, and the bounds add a 5-px margin on each
    // side: 21.
    EXPECT_EQ(pencil->Bounds(), QRect(45, 35, 21, 20)); // width + 1
    EXPECT_EQ(pencil->Width(), 11);
}

TEST(CommentControl, Line_isOnePixelHigh)
{
    QImage page = MakeTestPage();
    TCommentControls list;
    TCommentControl* line = list.AddLine(&page, 20, 50, 100, 40);
    EXPECT_EQ(line->Height(), 1);
    // The line is 1 px high whatever height it is given. A 2-px margin on each side makes bounds
    // 100 + 4 wide and 1 + 4 high.
    EXPECT_EQ(line->Bounds(), QRect(18, 48, 104, 5));
}

TEST(Comment, Date_isStampedOnTheFirstText_andAStoredDateReplacesIt)
{
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7));
    // SetClock fixes the time used for stamps. It is reset to an empty function at the end so that
    // later tests don't get the fixed time.
    TComment::SetClock([now] { return now; });
    TCommentControl control(ckMemo, nullptr, 1, 1, 40, 40);
    control.SetModified(false);
    EXPECT_FALSE(control.Comment().Date().isValid());
    // The first text stamps the date from the clock and sets the modified flag that the control
    // reports.
    control.Comment().SetContext(A("批注"));
    EXPECT_EQ(control.Comment().Date(), now);
    EXPECT_TRUE(control.Modified()); // through the data's flag
    const QDateTime stored(QDate(2020, 1, 2), QTime(3, 4, 5));
    control.Comment().SetDate(stored);
    control.Comment().SetTitle(A("题"));
    // A date set with SetDate stays when a later title is set.
    EXPECT_EQ(control.Comment().Date(), stored);
    TComment::SetClock({});
}

TEST(CommentControls, SetSelected_movesToTheFront_andFiresOnlyForTheTarget)
{
    QImage page = MakeTestPage();
    TCommentControls list;
    TCommentControl* a = list.AddHighlight(&page, 10, 10, 50, 18);
    TCommentControl* b = list.AddHighlight(&page, 10, 40, 50, 18);
    TCommentControl* c = list.AddHighlight(&page, 10, 70, 50, 18);
    std::vector<std::pair<TCommentControl*, bool>> events;
    for (TCommentControl* x : { a, b, c })
        x->OnSelected = [&events](TCommentControl& sender, bool on) { events.push_back({ &sender, on }); };
    a->SetSelected(true);
    events.clear();
    // Selecting c moves it to index 0, with a and b behind it in their old order, and deselects a.
    // Only c's handler fires, and a gets no event.
    c->SetSelected(true);
    EXPECT_EQ(list.At(0), c);
    EXPECT_EQ(list.At(1), a);
    EXPECT_EQ(list.At(2), b);
    EXPECT_FALSE(a->Selected());
    EXPECT_EQ(list.Selected(), c);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, c);
    EXPECT_TRUE(events[0].second);
    EXPECT_EQ(c->IndexInList(), 0);

    int repaints = 0;
    list.OnRepaintRequested = [&repaints] { ++repaints; };
    // DeselectAll asks for exactly one repaint through OnRepaintRequested.
    list.DeselectAll();
    EXPECT_EQ(list.Selected(), nullptr);
    EXPECT_EQ(repaints, 1);
}

TEST(CommentControls, Selecting_fromAHandlerWhileWalkingASnapshot_isSafe)
{
    // A handler that reorders the list while the caller walks it must not break the walk.
    QImage page = MakeTestPage();
    TCommentControls list;
    for (int i = 0; i < 5; ++i)
        list.AddHighlight(&page, 10, 10 + 30 * i, 50, 18);
    int visits = 0;
    // The walk goes over a copy taken by Snapshot while each SetSelected moves a control to the
    // front. Each of the five is visited once and none is lost.
    for (TCommentControl* c : list.Snapshot()) {
        c->SetSelected(true);
        ++visits;
    }
    EXPECT_EQ(visits, 5);
    EXPECT_EQ(list.Count(), 5);
}

TEST(CommentPresets, PenWidthsFollowTheZoom_andTheLineSize)
{
    TCommentPresets presets(1.5);
    // At zoom 1.5 the 2-px default pen becomes 3.
    EXPECT_EQ(presets.CommentStyle(ckLine).Pen().width, 3.0);
    EXPECT_EQ(presets.CommentStyle(ckMemo).Pen().dashStyle, 1);
    EXPECT_EQ(presets.CommentStyle(ckHighlight).Alpha(), 30);
    EXPECT_EQ(presets.LineSize, 2);
    EXPECT_EQ(presets.CurrentTool, ckNone);
    presets.LineSize = 4;
    // ScaleCommentStylePens multiplies LineSize and not the current width: 4 x 2 = 8.
    presets.ScaleCommentStylePens(2.0);
    EXPECT_EQ(presets.CommentStyle(ckPencil).Pen().width, 8.0);
    // A kind with no style of its own gets ckMusic's style object itself.
    EXPECT_EQ(&presets.CommentStyle(42), &presets.CommentStyle(ckMusic));
}

TEST(CommentNames, KindsAndReplyStates)
{
    EXPECT_EQ(CommentKindName(ckHighlight), A("荧光笔"));
    EXPECT_EQ(CommentKindName(ckMusic), A("音乐"));
    // Kinds and reply states out of range give empty names.
    EXPECT_TRUE(CommentKindName(10).isEmpty());
    EXPECT_EQ(ReplyStateName(4), A("完成"));
    EXPECT_TRUE(ReplyStateName(-1).isEmpty());
}
