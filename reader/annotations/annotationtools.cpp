/*
 * Turns a finished tool drag into a plan for an annotation, or a refusal message, and then builds
 * the planned annotation on the page. PlanAnnotation only computes: it clamps the release into the
 * view, measures the drag (a pencil stroke by the box its points cover), checks a minimum width
 * per tool and fills the rectangle and the extra geometry of that tool. MakePlannedAnnotation
 * passes the plan to the list's Add… call for its kind, applies the tool's preset style and the
 * text, can fit a callout's box to its text, then paints and selects the result. FitCalloutWidth
 * measures the text in the callout's own font and limits the box at the view's right edge.
 */
#include "annotationtools.h"

#include "commentpaint.h"
#include "commentpictures.h"
#include "rounding.h"

#include <algorithm>
#include <cmath>

AnsiString TooSmallText()
{
    return A("不能插入批注，因为画出的尺寸太小。");
}

AnsiString MemoTooLowText()
{
    return A("不能插入批注，因为因为画出的尺寸太小。");
}

AnsiString NoRoomForCalloutText()
{
    return A("这里不能插入批注，因为高度不够。");
}

TAnnotationPlan PlanAnnotation(
    const TToolDrag& d, const TCommentPresets& presets, const TCommentPictures& pictures)
{
    TAnnotationPlan plan;
    // A zoom that is zero, negative, infinite or NaN falls back to 1.0, because NaN fails the > 0
    // test, so every scaled size below stays finite.
    const double z = d.zoom > 0 && std::isfinite(d.zoom) ? d.zoom : 1.0;
    // Only the release is clamped, to 0..width-1 and 0..height-1; the start is used as pressed. An
    // empty view gives max(0, -1) = 0, so the range never inverts.
    const int x = std::clamp(d.release.x(), 0, std::max(0, d.viewSize.width() - 1));
    const int y = std::clamp(d.release.y(), 0, std::max(0, d.viewSize.height() - 1));
    const int sx = d.start.x();
    const int sy = d.start.y();
    const int left = std::min(x, sx);
    const int top = std::min(y, sy);
    // Not const: for a pencil, w is replaced by the stroke's span width, which then also decides
    // whether the too-small message appears.
    int w = std::abs(x - sx);
    const int h = std::abs(y - sy);

    // A stroke is measured by what it covers: a loop may end where it began.
    QRect span;
    // With no points, span stays an empty QRect of width 0 and the pencil is refused below.
    if (d.tool == ckPencil && !d.pencilPoints.empty()) {
        int minX = d.pencilPoints.front().x(), maxX = minX;
        int minY = d.pencilPoints.front().y(), maxY = minY;
        for (const QPoint p : d.pencilPoints) {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
        // Max minus min, so points from x 10 to x 50 give width 40, not 41; AddPencil adds the
        // missing pixel.
        span = QRect(minX, minY, maxX - minX, maxY - minY);
        w = span.width();
    }

    // The minimum width in view pixels for each tool. A tool not listed returns an empty plan with
    // no message. Only the callout's minimum scales with zoom, and a label passes at any width.
    int minimum = 0;
    switch (d.tool) {
    case ckLine:
    case ckTextureLine:
        minimum = 8;
        break;
    case ckHighlight:
    case ckMemo:
        minimum = 30;
        break;
    case ckPencil:
        minimum = 4;
        break;
    case ckLabel:
        minimum = 0;
        break;
    case ckSingleText:
        minimum = RoundHalfEven((kCalloutLeaderWidth + kCalloutStubLength + 10) * z);
        break;
    default:
        return plan;
    }
    // A pencil passes when either side of its span reaches 4, so a purely vertical stroke is
    // accepted. Every other tool checks only horizontal width, so a purely vertical drag is
    // refused.
    const bool bigEnough
        = d.tool == ckPencil ? (span.width() >= minimum || span.height() >= minimum) : w >= minimum;
    if (!bigEnough) {
        // A press with no horizontal movement (w 0) is refused without a message.
        if (w != 0)
            plan.message = TooSmallText();
        return plan;
    }

    switch (d.tool) {
    case ckLine:
        // Presets store pen widths already multiplied by a zoom, so z is not applied again here.
        plan.inner = QRect(left, sy, w, RoundHalfEven(presets.CommentStyle(ckLine).Pen().width));
        break;
    case ckTextureLine: {
        // An out-of-range preset index becomes the first or last pattern, and
        // MakePlannedAnnotation uses this clamped index for both the tile and SetLineTexture.
        plan.texture = std::clamp(presets.TextureIndex, 0, kLineTextureCount - 1);
        plan.inner = QRect(left, sy, w, RoundHalfEven(LineTextureSize(plan.texture).height() * z));
        break;
    }
    case ckHighlight: {
        const double height = kHighlightHeight * z;
        // Centred on the press. If the scaled height is 21, RoundHalfEven(10.5) gives 10, so the
        // box starts 10 above sy and is 21 tall.
        plan.inner = QRect(left, sy - RoundHalfEven(height / 2), w, RoundHalfEven(height));
        break;
    }
    case ckLabel: {
        const QSize picture = pictures.label.size();
        // The label is placed at the release, not at the start, pulled left or up so that the
        // unscaled picture fits inside the view; the stored size is the picture's size times z.
        const int lx = std::min(x, d.viewSize.width() - picture.width());
        const int ly = std::min(y, d.viewSize.height() - picture.height());
        plan.inner = QRect(lx, ly, RoundHalfEven(picture.width() * z), RoundHalfEven(picture.height() * z));
        break;
    }
    case ckSingleText:
        // The release must lie strictly between kCalloutClearance below the tool strip and
        // kCalloutClearance above the view's bottom; otherwise the no-room message is returned
        // even though the width passed.
        if (!(d.toolbarHeight + kCalloutClearance < y && y < d.viewSize.height() - kCalloutClearance)) {
            plan.message = NoRoomForCalloutText();
            return plan;
        }
        // All offsets are from the drag's left edge and the press's y, scaled by z. At zoom 2 the
        // inner rectangle runs from sy-36 to sy+42, the anchor is at (left, sy+42), the joint at
        // (left+60, sy-18), and the box is the drag width minus 80.
        plan.inner = QRect(left, sy - RoundHalfEven(18 * z), w, RoundHalfEven(39 * z));
        plan.anchor = QPoint(left, sy + RoundHalfEven(21 * z));
        plan.coPoint = QPoint(left + RoundHalfEven(30 * z), sy - RoundHalfEven(9 * z));
        plan.stub = RoundHalfEven(kCalloutStubLength * z);
        plan.rectWidth = w - RoundHalfEven(40 * z);
        plan.rectHeight = RoundHalfEven(kCalloutBoxHeight * z);
        break;
    case ckPencil:
        plan.inner = span;
        plan.points = d.pencilPoints;
        break;
    case ckMemo:
        // A memo also needs more than 10 px of height; a flatter drag gets MemoTooLowText.
        if (h <= 10) {
            if (w != 0)
                plan.message = MemoTooLowText();
            return plan;
        }
        // The editor's scroll bar must not leave a box of no width.
        plan.inner = QRect(left, top, std::max(1, w - d.scrollBarWidth), h);
        break;
    default:
        return plan;
    }
    // kind is set only after every check has passed, so each early return leaves ckNone and
    // MakePlannedAnnotation makes nothing.
    plan.kind = d.tool;
    return plan;
}

TCommentControl* MakePlannedAnnotation(
    TAnnotationPage& page, const TAnnotationPlan& plan, const AnsiString& text, bool autoWidth)
{
    // The page is checked again here: the plan may have been made while the page could still be
    // edited, or before a bitmap was loaded.
    if (plan.kind == ckNone || !page.CanEdit() || !page.Bitmap())
        return nullptr;
    QImage* bitmap = page.Bitmap();
    TCommentControls& list = page.Controls();
    const QRect& r = plan.inner;
    TCommentControl* c = nullptr;
    switch (plan.kind) {
    case ckLine:
        c = list.AddLine(bitmap, r.left(), r.top(), r.width(), r.height());
        break;
    case ckTextureLine:
        c = list.AddTextureLine(
            bitmap, r.left(), r.top(), r.width(), r.height(), page.Pictures().Texture(plan.texture));
        // The control keeps the pattern index alongside the tile itself.
        c->SetLineTexture(plan.texture);
        break;
    case ckHighlight:
        c = list.AddHighlight(bitmap, r.left(), r.top(), r.width(), r.height());
        break;
    case ckPencil:
        // AddPencil widens the box by one, so a span 40 wide is stored as 41.
        c = list.AddPencil(bitmap, r.left(), r.top(), r.width(), r.height(), plan.points);
        break;
    case ckLabel:
        c = list.AddLabel(bitmap, r.left(), r.top(), r.width(), r.height(), page.Pictures().label);
        break;
    case ckSingleText:
        c = list.AddCallout(bitmap, r.left(), r.top(), r.width(), r.height(), plan.stub, plan.anchor,
            plan.coPoint, plan.rectWidth, plan.rectHeight);
        break;
    case ckMemo:
        c = list.AddMemo(bitmap, r.left(), r.top(), r.width(), r.height());
        break;
    default:
        return nullptr;
    }
    // The preset's style is copied. This marks the control modified through its style, as
    // construction already did, so the new annotation will be written.
    c->Style().AssignStyle(page.Presets().CommentStyle(plan.kind));
    // Only callouts and memos carry text. SetContext also stamps the comment's date if it has
    // none.
    if (plan.kind == ckSingleText || plan.kind == ckMemo)
        c->Comment().SetContext(text);
    // Fitting runs before RecalcBounds and Paint so that the bounds and the first paint use the
    // fitted width. For text measured at 57.3 px, both FitCalloutWidth and this line give a box 58
    // wide.
    if (plan.kind == ckSingleText && autoWidth)
        c->SetRectWidth(TruncSaturated(FitCalloutWidth(*c, bitmap->width(), page.Zoom())) + 1);
    // Rebuilds the outer bounds from the inner rectangle, which fitting may have widened, plus the
    // margin, clipped to the bitmap.
    c->RecalcBounds();
    // A new annotation goes on top of everything: it is painted last and selected.
    c->Paint();
    // Selecting moves the control to index 0 of the list and clears every other control's
    // selection.
    c->SetSelected(true);
    // Taken after the last change to Left, Top, anchor and joint, so the offsets describe the
    // final geometry.
    if (plan.kind == ckSingleText)
        c->StoreCalloutOffsets();
    return c;
}

double FitCalloutWidth(TCommentControl& c, int viewWidth, double zoom)
{
    const QString text = FromAnsi(c.Comment().Context());
    // Without text nothing is changed, and the current box width is returned.
    if (text.isEmpty())
        return c.RectWidth();
    // In the font the box draws with: a box measured otherwise cuts the last character.
    const double measured = CalloutTextBoxWidth(text, c.Style().Font());
    const int leader = RoundHalfEven(kCalloutLeaderWidth * zoom);
    // The outer width is the leader, the box and the stub side by side, with the box being the
    // truncated measurement plus one.
    c.SetRectWidth(TruncSaturated(measured) + 1);
    c.SetWidth(leader + c.RectWidth() + c.CalloutStub());
    // Keeps 10 px clear of the right edge. With Left 500, view width 800, leader 20, stub 10 and a
    // fitted Width of 300, 800 exceeds 790, so Width becomes 290 and the box 260, and 260 is
    // returned instead of the measurement.
    if (c.Left() + c.Width() > viewWidth - 10) {
        c.SetWidth(viewWidth - c.Left() - 10);
        c.SetRectWidth(c.Width() - leader - c.CalloutStub());
        return c.RectWidth();
    }
    return measured;
}
