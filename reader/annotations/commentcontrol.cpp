/*
 * Holds the annotation model. TComment carries an annotation's text and author fields,
 * TCommentShowStyle its colours, pen and font, TCommentControl its geometry and kind-specific
 * data, TCommentControls the ordered list that owns the controls, and TCommentPresets one default
 * style for each kind. The setters here mark their object modified, and a comment or style also
 * marks its owning control, so the control's flag shows whether anything needs writing; clearing
 * the control's flag clears both children. A control keeps its inner rectangle and also outer
 * bounds, which add a margin from the pen width and are clipped to the page bitmap. MoveToFront
 * puts a control at index 0.
 */
#include "commentcontrol.h"

#include "commentpictures.h"
#include "rounding.h"

#include <algorithm>

namespace {

// One clock for the whole process, read by StampDate and replaceable through TComment::SetClock.
std::function<QDateTime()>& Clock()
{
    static std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    return clock;
}

} // namespace

AnsiString CommentKindName(int kind)
{
    static const char* const names[kCommentKindCount]
        = { "无", "直线", "花纹线", "荧光笔", "铅笔", "标记", "单行文字", "文本", "图片", "音乐" };
    // A kind outside the table gives an empty name instead of reading past the array.
    if (kind < 0 || kind >= kCommentKindCount)
        return {};
    return A(names[kind]);
}

AnsiString ReplyStateName(int state)
{
    static const char* const names[5] = { "无", "接受", "拒绝", "取消", "完成" };
    if (state < 0 || state > 4)
        return {};
    return A(names[state]);
}

int AlphaByteOfPercent(int percent)
{
    // The percent is clamped to 0..100 and scaled to a byte: 30 % gives 76.5, which half-to-even
    // rounding makes 76; 80 % gives 204.
    return RoundHalfEven(std::clamp(percent, 0, 100) * 255 / 100.0);
}

QRgb WithAlpha(QRgb argb, int alphaByte)
{
    // Keeps the colour channels and replaces only the alpha, clamped to 0..255.
    return qRgba(qRed(argb), qGreen(argb), qBlue(argb), std::clamp(alphaByte, 0, 255));
}

// ---- TComment ----

void TComment::SetClock(std::function<QDateTime()> clock)
{
    // A null clock restores the current-time default, so Clock() can always be called.
    Clock() = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}

void TComment::StampDate()
{
    // The date is set only while it is invalid, so the first text or title change fixes it and
    // later edits leave it; SetDate can still overwrite it.
    if (!m_date.isValid())
        m_date = Clock()();
}

void TComment::SetContext(const AnsiString& text)
{
    StampDate();
    m_context = text;
    m_contextWithheld = false;
    Touch();
}

void TComment::SetTitle(const AnsiString& v)
{
    StampDate();
    m_title = v;
    Touch();
}

void TComment::SetDate(const QDateTime& when)
{
    m_date = when;
    Touch();
}

void TComment::SetEmail(const AnsiString& v)
{
    m_email = v;
    Touch();
}

void TComment::SetAccount(const AnsiString& v)
{
    m_account = v;
    Touch();
}

void TComment::SetQQ(const AnsiString& v)
{
    m_qq = v;
    Touch();
}

void TComment::SetSecondName(const AnsiString& v)
{
    m_secondName = v;
    Touch();
}

void TComment::SetProcessReplyState(int state)
{
    // The state is clamped to the five states that ReplyStateName names.
    m_replyState = std::clamp(state, 0, 4);
    Touch();
}

void TComment::SetWriterName(const AnsiString& v)
{
    m_writerName = v;
    Touch();
}

// Only setting the flag reaches the owner; clearing a comment's flag leaves its control modified.
void TComment::SetModified(bool on)
{
    m_modified = on;
    if (on && m_owner)
        m_owner->SetModified(true);
}

// ---- TCommentShowStyle ----

TCommentShowStyle::TCommentShowStyle(int kind, TCommentControl* owner)
    : m_owner(owner)
{
    switch (kind) {
    case ckHighlight:
        // A highlight starts as yellow at 30 %, with m_alpha and the colour's alpha byte in step.
        m_alpha = 30;
        m_color = qRgba(255, 255, 0, AlphaByteOfPercent(30));
        break;
    case ckSingleText:
        m_color = qRgba(255, 255, 255, AlphaByteOfPercent(80));
        m_border = true;
        break;
    case ckMemo:
        m_alpha = 0;
        m_color = qRgba(255, 255, 255, 0);
        m_pen.dashStyle = 1;
        break;
    default:
        break;
    }
}

void TCommentShowStyle::SetAlpha(int percent)
{
    m_alpha = std::clamp(percent, 0, 100);
    // Only the fill colour's alpha byte changes; the pen's alpha is set separately by SetPenAlpha.
    m_color = WithAlpha(m_color, AlphaByteOfPercent(m_alpha));
    SetModified(true);
}

void TCommentShowStyle::SetColor(QRgb argb)
{
    m_color = argb;
    SetModified(true);
}

void TCommentShowStyle::SetBorder(bool on)
{
    m_border = on;
    SetModified(true);
}

void TCommentShowStyle::SetFont(const TCommentFont& font)
{
    m_font = font;
    SetModified(true);
}

void TCommentShowStyle::SetPen(const TCommentPenStyle& pen)
{
    m_pen = pen;
    SetModified(true);
}

void TCommentShowStyle::SetPenAlpha(int percent)
{
    m_penAlpha = std::clamp(percent, 0, 100);
    m_pen.color = WithAlpha(m_pen.color, AlphaByteOfPercent(m_penAlpha));
    SetModified(true);
}

void TCommentShowStyle::AssignStyle(const TCommentShowStyle& source)
{
    m_alpha = source.m_alpha;
    // The source's colour is given the alpha of the source's percent. m_penAlpha is not copied,
    // but the pen, whose colour includes its alpha, is.
    m_color = WithAlpha(source.m_color, AlphaByteOfPercent(m_alpha));
    m_border = source.m_border;
    m_pen = source.m_pen;
    m_font = source.m_font;
    SetModified(true);
}

void TCommentShowStyle::SetModified(bool on)
{
    m_modified = on;
    if (on && m_owner)
        m_owner->SetModified(true);
}

// ---- TCommentControl ----

TCommentControl::TCommentControl(int kind, QImage* pageBitmap, int left, int top, int width, int height)
    : m_kind(kind)
    , m_pageBitmap(pageBitmap)
    , m_comment(this)
    , m_style(kind, this)
{
    // A line's bounds are built from a height of 1 px, whatever height is passed.
    const int bottom = kind == ckLine ? top + 1 : top + height;
    m_bounds = OuterRect(left, top, left + width, bottom);
    // The outer rectangle is split back into inner values, so clipping changes them: left 1 with a
    // margin of 3 on both sides gives outer left 0 and inner left 3.
    SetBoundsRect(m_bounds);
    m_modified = true;
}

QRect TCommentControl::OuterRect(int left, int top, int right, int bottom)
{
    // The margin is 4 for a smooth control and 1 otherwise, plus half the pen width. The outer
    // rectangle stops at 0 on the left and top, and at the bitmap's size on the right and bottom
    // when there is a bitmap.
    m_margin = (Smooth() ? 4 : 1) + RoundHalfEven(m_style.Pen().width / 2);
    const int l = std::max(0, left - m_margin);
    const int t = std::max(0, top - m_margin);
    int r = right + m_margin;
    int b = bottom + m_margin;
    if (m_pageBitmap) {
        r = std::min(m_pageBitmap->width(), r);
        b = std::min(m_pageBitmap->height(), b);
    }
    return QRect(l, t, r - l, b - t);
}

void TCommentControl::SetBoundsRect(const QRect& outer)
{
    m_margin = (Smooth() ? 4 : 1) + TruncSaturated(m_style.Pen().width / 2);
    m_bounds = outer;
    m_left = outer.left() + m_margin;
    m_top = outer.top() + m_margin;
    m_width = outer.width() - 2 * m_margin;
    m_height = outer.height() - 2 * m_margin;
    SetModified(true);
}

void TCommentControl::RecalcBounds()
{
    // Only the outer bounds are rebuilt; the inner values stay as set even where the bounds are
    // clipped.
    m_bounds = OuterRect(m_left, m_top, m_left + m_width, m_top + m_height);
}

void TCommentControl::SetInnerRect(const QRect& inner)
{
    m_left = inner.left();
    m_top = inner.top();
    m_width = inner.width();
    m_height = inner.height();
    RecalcBounds();
    SetModified(true);
}

void TCommentControl::SetLeft(int v)
{
    m_left = v;
    RecalcBounds();
    SetModified(true);
}

void TCommentControl::SetTop(int v)
{
    m_top = v;
    RecalcBounds();
    SetModified(true);
}

void TCommentControl::SetWidth(int v)
{
    m_width = v;
    RecalcBounds();
    SetModified(true);
}

void TCommentControl::SetHeight(int v)
{
    m_height = v;
    RecalcBounds();
    SetModified(true);
}

void TCommentControl::SetAnchor(QPoint p)
{
    m_anchor = p;
    SetModified(true);
}

void TCommentControl::SetCoPoint(QPoint p)
{
    m_coPoint = p;
    SetModified(true);
}

void TCommentControl::SetRectWidth(int v)
{
    m_rectWidth = v;
    SetModified(true);
}

void TCommentControl::SetRectHeight(int v)
{
    m_rectHeight = v;
    SetModified(true);
}

QRect TCommentControl::CalloutBox() const
{
    // The box starts stub pixels right of the joint and is centred on its y. An odd height loses a
    // pixel: a rectHeight of 25 gives a box 24 high starting 12 above the joint.
    const int x0 = m_coPoint.x() + m_calloutStub;
    const int half = m_rectHeight / 2;
    return QRect(x0, m_coPoint.y() - half, m_rectWidth, 2 * half);
}

void TCommentControl::StoreCalloutOffsets()
{
    // Each offset is top-left minus point, so a point is recovered as top-left minus its offset.
    m_anchorOffset = QPoint(m_left - m_anchor.x(), m_top - m_anchor.y());
    m_coPointOffset = QPoint(m_left - m_coPoint.x(), m_top - m_coPoint.y());
}

void TCommentControl::SetLineTexture(int pattern)
{
    // Only the clamped index is stored; the tile itself is set by SetTexture.
    m_lineTexture = std::clamp(pattern, 0, kLineTextureCount - 1);
    SetModified(true);
}

void TCommentControl::SetTexture(const QImage& tile)
{
    m_texture = tile;
    SetModified(true);
}

void TCommentControl::SetPoints(std::vector<QPoint> points)
{
    m_points = std::move(points);
    SetModified(true);
}

void TCommentControl::SetId(qint64 id)
{
    m_id = id;
    SetModified(true);
}

void TCommentControl::SetLocked(bool on)
{
    m_locked = on;
    SetModified(true);
}

void TCommentControl::SetUrl(const AnsiString& url)
{
    m_url = url;
    SetModified(true);
}

void TCommentControl::SetModified(bool on)
{
    // Clearing also clears the comment and the style, so that after a save all three flags are
    // false. Setting does not touch them.
    m_modified = on;
    if (!on) {
        m_comment.SetModified(false);
        m_style.SetModified(false);
    }
}

void TCommentControl::SetSelected(bool on)
{
    m_selected = on;
    // Selecting moves this control to index 0 and clears every other control's flag directly, so
    // OnSelected fires only for this control, whether on or off.
    if (on && m_ownerList) {
        m_ownerList->MoveToFront(this);
        for (TCommentControl* other : m_ownerList->Snapshot()) {
            if (other != this)
                other->m_selected = false;
        }
    }
    if (OnSelected)
        OnSelected(*this, m_selected);
}

int TCommentControl::IndexInList() const
{
    return m_ownerList ? m_ownerList->IndexOf(this) : -1;
}

// ---- TCommentControls ----

int TCommentControls::IndexOf(const TCommentControl* control) const
{
    // A linear search by pointer; -1 when the control is not in the list.
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == control)
            return int(i);
    }
    return -1;
}

// A copy of the raw pointers, so a caller can iterate while selection reorders the list; the list
// still owns the controls.
std::vector<TCommentControl*> TCommentControls::Snapshot() const
{
    std::vector<TCommentControl*> all;
    all.reserve(m_items.size());
    for (const auto& item : m_items)
        all.push_back(item.get());
    return all;
}

TCommentControl* TCommentControls::Selected() const
{
    // The first selected control in list order, or null.
    for (const auto& item : m_items) {
        if (item->Selected())
            return item.get();
    }
    return nullptr;
}

void TCommentControls::Remove(TCommentControl* control)
{
    const int index = IndexOf(control);
    if (index < 0)
        return;
    // Erased from the bitmap before its unique_ptr is destroyed. A control not in the list is
    // ignored.
    control->Erase();
    m_items.erase(m_items.begin() + index);
}

void TCommentControls::ClearAll(bool erase)
{
    if (erase) {
        for (const auto& item : m_items)
            item->Erase();
    }
    // Every control is destroyed, so pointers from Snapshot or Selected dangle after this.
    m_items.clear();
}

void TCommentControls::DeselectAll()
{
    // Each control goes through SetSelected(false), so each OnSelected fires; one repaint is
    // requested, and only when the list has controls.
    for (TCommentControl* control : Snapshot())
        control->SetSelected(false);
    if (!m_items.empty() && OnRepaintRequested)
        OnRepaintRequested();
}

void TCommentControls::MoveToFront(TCommentControl* control)
{
    const int index = IndexOf(control);
    // Index 0 is already the front, and -1 is not in the list; both leave the order as it is.
    if (index <= 0)
        return;
    // The controls in front of it shift back by one and keep their order: moving C in [A, B, C]
    // gives [C, A, B].
    std::rotate(m_items.begin(), m_items.begin() + index, m_items.begin() + index + 1);
}

TCommentControl* TCommentControls::Append(std::unique_ptr<TCommentControl> control)
{
    // The list takes ownership and becomes the list that SetSelected and IndexInList use.
    control->SetOwnerList(this);
    m_items.push_back(std::move(control));
    return m_items.back().get();
}

TCommentControl* TCommentControls::AddLine(QImage* bitmap, int left, int top, int width, int height)
{
    return Append(std::make_unique<TCommentControl>(ckLine, bitmap, left, top, width, height));
}

TCommentControl* TCommentControls::AddTextureLine(
    QImage* bitmap, int left, int top, int width, int height, const QImage& texture)
{
    TCommentControl* c
        = Append(std::make_unique<TCommentControl>(ckTextureLine, bitmap, left, top, width, height));
    c->SetTexture(texture);
    return c;
}

TCommentControl* TCommentControls::AddHighlight(QImage* bitmap, int left, int top, int width, int height)
{
    return Append(std::make_unique<TCommentControl>(ckHighlight, bitmap, left, top, width, height));
}

TCommentControl* TCommentControls::AddPencil(
    QImage* bitmap, int left, int top, int width, int height, std::vector<QPoint> points)
{
    TCommentControl* c
        = Append(std::make_unique<TCommentControl>(ckPencil, bitmap, left, top, width + 1, height));
    c->SetPoints(std::move(points));
    return c;
}

TCommentControl* TCommentControls::AddLabel(
    QImage* bitmap, int left, int top, int width, int height, const QImage& picture)
{
    TCommentControl* c = Append(std::make_unique<TCommentControl>(ckLabel, bitmap, left, top, width, height));
    c->SetPicture(picture);
    return c;
}

TCommentControl* TCommentControls::AddCallout(QImage* bitmap, int left, int top, int width, int height,
    int stub, QPoint anchor, QPoint coPoint, int rectWidth, int rectHeight)
{
    TCommentControl* c
        = Append(std::make_unique<TCommentControl>(ckSingleText, bitmap, left, top, width, height));
    c->SetCalloutStub(stub);
    c->SetAnchor(anchor);
    c->SetCoPoint(coPoint);
    c->SetRectWidth(rectWidth);
    c->SetRectHeight(rectHeight);
    return c;
}

TCommentControl* TCommentControls::AddMemo(QImage* bitmap, int left, int top, int width, int height)
{
    return Append(std::make_unique<TCommentControl>(ckMemo, bitmap, left, top, width, height));
}

// ---- TCommentPresets ----

TCommentPresets::TCommentPresets(double zoom)
{
    // One style for each kind, in kind order, so CommentStyle can index by kind.
    m_styles.reserve(kCommentKindCount);
    for (int kind = 0; kind < kCommentKindCount; ++kind)
        m_styles.emplace_back(kind);
    for (TCommentShowStyle& style : m_styles) {
        TCommentPenStyle pen = style.Pen();
        // The starting pen width is twice the zoom. The flags are cleared afterwards, so fresh
        // presets start unmodified.
        pen.width = 2 * zoom;
        style.SetPen(pen);
        style.SetModified(false);
    }
}

TCommentShowStyle& TCommentPresets::CommentStyle(int kind)
{
    // A kind out of range is clamped to the first or last style.
    return m_styles[size_t(std::clamp(kind, 0, kCommentKindCount - 1))];
}

const TCommentShowStyle& TCommentPresets::CommentStyle(int kind) const
{
    return m_styles[size_t(std::clamp(kind, 0, kCommentKindCount - 1))];
}

void TCommentPresets::ScaleCommentStylePens(double zoom)
{
    for (TCommentShowStyle& style : m_styles) {
        TCommentPenStyle pen = style.Pen();
        // Scales by LineSize rather than the constructor's 2, and leaves every style marked
        // modified.
        pen.width = LineSize * zoom;
        style.SetPen(pen);
    }
}
