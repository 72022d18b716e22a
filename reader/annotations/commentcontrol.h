#pragma once

// The annotations of one shown page, held in memory: the data of an annotation (TComment), its
// look (TCommentShowStyle), the annotation itself (TCommentControl) and the page's list
// (TCommentControls), plus the style presets of the tools.
//
// Coordinates are page-bitmap pixels at the current zoom; the book keeps them divided by the zoom
// (commentstore.h). Annotations are drawn destructively into the page bitmap: each keeps the
// pixels it covered and puts them back when erased (commentpaint.cpp), so whatever changes an
// annotation erases it first and paints it again afterwards, and several annotations are erased
// front to back and painted back to front.

#include "ansistring.h"

#include <QDateTime>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

enum TCommentKind : int {
    ckNone = 0, // no tool; never stored
    ckLine = 1, // horizontal underline
    ckTextureLine = 2, // horizontal line tiled from a pattern picture
    ckHighlight = 3, // translucent band
    ckPencil = 4, // free-hand polyline
    ckLabel = 5, // small marker picture
    ckSingleText = 6, // one-line callout: leader, stub and rounded box
    ckMemo = 7, // text box
    ckPicture = 8, // named, with a preset, but nothing makes or draws it
    ckMusic = 9, // likewise
};
constexpr int kCommentKindCount = 10;
// Kinds a book row may hold and the page can draw.
inline bool IsDrawableCommentKind(int kind)
{
    return kind >= ckLine && kind <= ckMemo;
}

// "无", "直线", "花纹线", "荧光笔", "铅笔", "标记", "单行文字", "文本", "图片", "音乐"; "" outside 0..9.
AnsiString CommentKindName(int kind);
// Reply states 0..4: "无", "接受", "拒绝", "取消", "完成"; "" outside.
AnsiString ReplyStateName(int state);

// Tool geometry in pixels at zoom 1.
constexpr int kHighlightHeight = 18;
constexpr int kCalloutStubLength = 10;
constexpr int kCalloutLeaderWidth = 30;
constexpr int kCalloutBoxHeight = 18;
constexpr int kCalloutClearance = 39;

// The fill alpha byte of an opacity in percent: 255 x percent / 100, halves to even (30 % is 76).
// Percentages outside 0..100 are clamped.
int AlphaByteOfPercent(int percent);
QRgb WithAlpha(QRgb argb, int alphaByte);

// What an annotation's lines are drawn with. Dash styles: 0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot. Width in pixels at the current zoom.
struct TCommentPenStyle
{
    QRgb color = qRgba(255, 0, 0, 204);
    double width = 2.0;
    int dashStyle = 0;
};

// Font of an annotation's text: the size is in points (the page bitmap is 96 dpi), the colour a
// full ARGB value.
struct TCommentFont
{
    AnsiString name = A("Tahoma");
    int size = 8;
    QRgb color = qRgba(255, 0, 0, 255);
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

class TCommentControl;

// Replies to an annotation: kept with it, filled and stored by nothing.
struct TReplys
{
    std::vector<AnsiString> items;
};

// The data of one annotation. Every setter marks it (and its control) modified; setting the text
// or title of an annotation without a date stamps the current date and time first.
class TComment
{
public:
    explicit TComment(TCommentControl* owner = nullptr)
        : m_owner(owner)
    {
    }

    const AnsiString& Context() const { return m_context; }
    void SetContext(const AnsiString& text);
    // Invalid means unset.
    const QDateTime& Date() const { return m_date; }
    void SetDate(const QDateTime& when);
    const AnsiString& Email() const { return m_email; }
    void SetEmail(const AnsiString& v);
    const AnsiString& Account() const { return m_account; }
    void SetAccount(const AnsiString& v);
    const AnsiString& QQ() const { return m_qq; }
    void SetQQ(const AnsiString& v);
    const AnsiString& SecondName() const { return m_secondName; }
    void SetSecondName(const AnsiString& v);
    int ProcessReplyState() const { return m_replyState; }
    void SetProcessReplyState(int state); // clamped to 0..4
    const AnsiString& Title() const { return m_title; }
    void SetTitle(const AnsiString& v);
    const AnsiString& WriterName() const { return m_writerName; }
    void SetWriterName(const AnsiString& v);
    TReplys& Replys() { return m_replys; }
    // The book holds a text too long to read (commentstore.h): it stays as stored until a new
    // text is set.
    bool ContextWithheld() const { return m_contextWithheld; }
    void SetContextWithheld(bool on) { m_contextWithheld = on; }

    bool Modified() const { return m_modified; }
    void SetModified(bool on); // true also marks the owning control

    // The clock that stamps dates; tests replace it. Not thread-safe (GUI thread only).
    static void SetClock(std::function<QDateTime()> clock);

private:
    void StampDate();
    void Touch() { SetModified(true); }

    TCommentControl* m_owner;
    AnsiString m_context;
    QDateTime m_date;
    AnsiString m_email;
    AnsiString m_account;
    AnsiString m_qq;
    AnsiString m_secondName;
    int m_replyState = 0;
    AnsiString m_title;
    AnsiString m_writerName;
    TReplys m_replys;
    bool m_contextWithheld = false;
    bool m_modified = false;
};

// The look of an annotation, or a tool's preset (no owner). The fill colour's alpha byte always
// follows Alpha; the pen colour's alpha follows PenAlpha.
class TCommentShowStyle
{
public:
    // The defaults of kind (see the .cpp): yellow at 80 %, red pen 2 px at 80 %, Tahoma 8 pt red;
    // the highlighter at 30 %, the callout white with a border, the text box clear and dashed.
    explicit TCommentShowStyle(int kind, TCommentControl* owner = nullptr);

    int Alpha() const { return m_alpha; }
    void SetAlpha(int percent); // clamped 0..100; replaces the fill colour's alpha byte
    QRgb Color() const { return m_color; }
    void SetColor(QRgb argb); // as given
    bool Border() const { return m_border; }
    void SetBorder(bool on);
    const TCommentFont& Font() const { return m_font; }
    void SetFont(const TCommentFont& font);
    const TCommentPenStyle& Pen() const { return m_pen; }
    void SetPen(const TCommentPenStyle& pen);
    int PenAlpha() const { return m_penAlpha; }
    void SetPenAlpha(int percent); // clamped 0..100; replaces the pen colour's alpha byte
    // Copies everything but PenAlpha (the pen colour keeps the source's alpha byte).
    void AssignStyle(const TCommentShowStyle& source);

    bool Modified() const { return m_modified; }
    void SetModified(bool on); // true also marks the owning control

private:
    TCommentControl* m_owner;
    int m_alpha = 80;
    QRgb m_color = qRgba(255, 255, 0, 204);
    bool m_border = false;
    TCommentFont m_font;
    TCommentPenStyle m_pen;
    int m_penAlpha = 80;
    bool m_modified = false;
};

class TCommentControls;

// One annotation on the page bitmap. The bitmap and the list are not owned; the control owns its
// data, style, saved background and its copies of the marker picture and the pattern tile.
class TCommentControl
{
public:
    // Sets the kind's default style and the bounds around the inner rectangle (a line is one pixel
    // high whatever height says). pageBitmap may be null for a control that is never drawn (the
    // list dialog's details); its bounds are then not clipped at the right and bottom.
    TCommentControl(int kind, QImage* pageBitmap, int left, int top, int width, int height);
    TCommentControl(const TCommentControl&) = delete;
    TCommentControl& operator=(const TCommentControl&) = delete;

    int Kind() const { return m_kind; }
    // Anti-aliased drawing (pencil and callout); decides the base of the margin.
    bool Smooth() const { return m_kind == ckPencil || m_kind == ckSingleText; }

    // The inner rectangle.
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    QRect InnerRect() const { return QRect(m_left, m_top, m_width, m_height); }

    // The outer rectangle: inner grown by Margin, clipped to the page bitmap. Hit tests and
    // erasing use it.
    QRect Bounds() const { return m_bounds; }
    int Margin() const { return m_margin; }
    // Margin = base (1, or 4 when smooth) + half the pen width rounded half to even; returns the
    // inner edges (right and bottom exclusive) grown by it and clipped to the bitmap.
    QRect OuterRect(int left, int top, int right, int bottom);
    // Margin = base + half the pen width truncated; Bounds = outer and the inner rectangle inside
    // it. For a pen 3 px wide the two margins differ, so the inner rectangle grows by one pixel.
    void SetBoundsRect(const QRect& outer);
    void RecalcBounds(); // Bounds from the inner rectangle, the inner values kept
    // The inner rectangle exactly as given, then RecalcBounds: how a stored annotation comes back
    // without the pixel OuterRect and SetBoundsRect add for some pen widths.
    void SetInnerRect(const QRect& inner);

    // Callout parts (kind 6).
    QPoint Anchor() const { return m_anchor; }
    void SetAnchor(QPoint p);
    QPoint AnchorOffset() const { return m_anchorOffset; } // (Left, Top) - Anchor
    void SetAnchorOffset(QPoint p) { m_anchorOffset = p; }
    QPoint CoPoint() const { return m_coPoint; }
    void SetCoPoint(QPoint p);
    QPoint CoPointOffset() const { return m_coPointOffset; } // (Left, Top) - CoPoint
    void SetCoPointOffset(QPoint p) { m_coPointOffset = p; }
    int CalloutStub() const { return m_calloutStub; }
    void SetCalloutStub(int v) { m_calloutStub = v; }
    int RectWidth() const { return m_rectWidth; }
    void SetRectWidth(int v);
    int RectHeight() const { return m_rectHeight; }
    void SetRectHeight(int v);
    // The callout's text box: from CoPoint + stub, RectWidth wide, centred on CoPoint.
    QRect CalloutBox() const;
    void StoreCalloutOffsets(); // AnchorOffset and CoPointOffset from the current position

    int LineTexture() const { return m_lineTexture; }
    void SetLineTexture(int pattern); // clamped 0..17
    const QImage& Texture() const { return m_texture; }
    void SetTexture(const QImage& tile);
    const QImage& Picture() const { return m_picture; }
    void SetPicture(const QImage& picture) { m_picture = picture; }

    const std::vector<QPoint>& Points() const { return m_points; }
    void SetPoints(std::vector<QPoint> points);

    qint64 Id() const { return m_id; } // the Comments row; 0 until stored
    void SetId(qint64 id);
    bool Locked() const { return m_locked; }
    void SetLocked(bool on);
    const AnsiString& Url() const { return m_url; }
    void SetUrl(const AnsiString& url);

    bool Modified() const { return m_modified; }
    // Setting it false also clears the data's and the style's flags (nothing is left to save).
    void SetModified(bool on);

    bool Selected() const { return m_selected; }
    // True moves the control to the front of its list and clears Selected on every other control
    // without firing their events; then OnSelected fires for this control only.
    void SetSelected(bool on);
    std::function<void(TCommentControl&, bool)> OnSelected;

    TComment& Comment() { return m_comment; }
    const TComment& Comment() const { return m_comment; }
    TCommentShowStyle& Style() { return m_style; }
    const TCommentShowStyle& Style() const { return m_style; }

    QImage* PageBitmap() const { return m_pageBitmap; }
    void SetPageBitmap(QImage* bitmap) { m_pageBitmap = bitmap; }
    TCommentControls* OwnerList() const { return m_ownerList; }
    void SetOwnerList(TCommentControls* list) { m_ownerList = list; }
    int IndexInList() const; // -1 without a list

    // Drawing (commentpaint.cpp). Paint keeps the bitmap's pixels under Bounds, then draws;
    // Erase puts the kept pixels back exactly where they were taken (and forgets them). Neither
    // shows anything on screen: the caller repaints the view when done.
    void SaveBackground();
    void Paint();
    void Erase();
    const QImage& SavedBackground() const { return m_savedBackground; }
    // The selection marks, drawn on the view over the page (never into the page bitmap).
    void DrawSelectionHandles(QPainter& painter) const;

private:
    int m_kind;
    QImage* m_pageBitmap;
    TCommentControls* m_ownerList = nullptr;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    QRect m_bounds;
    int m_margin = 0;
    QPoint m_anchor;
    QPoint m_anchorOffset;
    QPoint m_coPoint;
    QPoint m_coPointOffset;
    int m_calloutStub = 0;
    int m_rectWidth = 0;
    int m_rectHeight = 0;
    int m_lineTexture = 0;
    QImage m_texture;
    QImage m_picture;
    std::vector<QPoint> m_points;
    qint64 m_id = 0;
    bool m_locked = false;
    AnsiString m_url;
    bool m_modified = false;
    bool m_selected = false;
    QImage m_savedBackground;
    QRect m_savedRect;
    TComment m_comment;
    TCommentShowStyle m_style;
};

// The annotations of the shown page. Index 0 is the front (the most recently selected); drawing
// goes from the back (the last index) to the front. The list owns its controls; a control's
// address stays valid while it is in the list, but reordering (SetSelected) invalidates indices
// and iterators, so code that calls into controls while walking the list walks Snapshot().
class TCommentControls
{
public:
    TCommentControls() = default;
    TCommentControls(const TCommentControls&) = delete;
    TCommentControls& operator=(const TCommentControls&) = delete;
    ~TCommentControls() { ClearAll(false); }

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    TCommentControl* At(int index) const { return m_items[size_t(index)].get(); }
    int IndexOf(const TCommentControl* control) const;
    std::vector<TCommentControl*> Snapshot() const;

    TCommentControl* Selected() const; // the first selected, or null
    // Erases the control, frees it and takes it out of the list; nothing for null or a stranger.
    void Remove(TCommentControl* control);
    // Frees every control front to back, erasing each first when erase is set (front to back puts
    // the saved backgrounds back in the right order).
    void ClearAll(bool erase);
    void DeselectAll(); // then asks for a repaint when the list is not empty
    void MoveToFront(TCommentControl* control);
    // Asked for when the view should show the bitmap again (no paint box here).
    std::function<void()> OnRepaintRequested;

    // Append at the back, with the inner rectangle; the extras as named. A pencil gets width + 1.
    TCommentControl* AddLine(QImage* bitmap, int left, int top, int width, int height);
    TCommentControl* AddTextureLine(
        QImage* bitmap, int left, int top, int width, int height, const QImage& texture);
    TCommentControl* AddHighlight(QImage* bitmap, int left, int top, int width, int height);
    TCommentControl* AddPencil(
        QImage* bitmap, int left, int top, int width, int height, std::vector<QPoint> points);
    TCommentControl* AddLabel(
        QImage* bitmap, int left, int top, int width, int height, const QImage& picture);
    TCommentControl* AddCallout(QImage* bitmap, int left, int top, int width, int height, int stub,
        QPoint anchor, QPoint coPoint, int rectWidth, int rectHeight);
    TCommentControl* AddMemo(QImage* bitmap, int left, int top, int width, int height);

private:
    TCommentControl* Append(std::unique_ptr<TCommentControl> control);
    std::vector<std::unique_ptr<TCommentControl>> m_items;
};

// The tools' state kept with the page: one style preset per kind 0..9 (pen 2 x zoom), the current
// tool, the line size 1..5 and the pattern of the texture tool.
class TCommentPresets
{
public:
    explicit TCommentPresets(double zoom = 1.0);
    TCommentShowStyle& CommentStyle(int kind); // kind clamped to 0..9
    const TCommentShowStyle& CommentStyle(int kind) const;
    int CurrentTool = ckNone;
    int LineSize = 2;
    int TextureIndex = 0;
    // After a new layout of the view: every preset's pen width becomes LineSize x zoom.
    void ScaleCommentStylePens(double zoom);

private:
    std::vector<TCommentShowStyle> m_styles;
};
