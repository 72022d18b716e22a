/*
 * Turns mouse events on a host widget into annotation editing on a TAnnotationPage. Presses, moves
 * and releases either select and drag an existing annotation, or preview a tool drag on a
 * transparent overlay and then hand the finished drag to PlanAnnotation and MakePlannedAnnotation.
 * The current tool lives in the page presets and is set through SetTool from checkable actions
 * built from kTools; RefreshActions recomputes their enabled and checked state after every change.
 * Style changes go through Restyle, which updates both the selected annotation and the preset for
 * the current tool. A lazily created TCommentMemo edits an annotation's text, and optional
 * callbacks, when set, replace the default dialogs, database lookup and busy check.
 */
#include "annotationeditor.h"

#include "annotationtools.h"
#include "commentmemo.h"
#include "commentpaint.h"
#include "frminputtext.h"
#include "guiinit.h"
#include "messagebox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

// The previews of a tool drag and the selection marks, over the page and under the editor. Qt
// paints only in paint events, so the previews accumulate in an image this widget shows.
class TAnnotationOverlay : public QWidget
{
public:
    // The overlay lets mouse events through to the host, so the editor's event filter on the host
    // still sees every click. It starts at the host's size and is resized in eventFilter on each
    // host Resize.
    TAnnotationOverlay(QWidget* host, TAnnotationEditor& editor)
        : QWidget(host)
        , m_editor(editor)
    {
        setObjectName(QStringLiteral("AnnotationOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(host->rect());
    }
    // Accumulated preview strokes of the drag in progress, in host coordinates; Preview paints
    // into it and it stays null until the first Clear.
    QImage preview;
    // Reallocates only when the widget size changed, for example after a host resize, then wipes
    // every earlier stroke to transparent.
    void Clear()
    {
        if (preview.size() != size())
            preview = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        preview.fill(Qt::transparent);
        update();
    }

protected:
    // The preview image goes down first, so the selection handles drawn by PaintOver lie on top of
    // any rubber band.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!preview.isNull())
            p.drawImage(0, 0, preview);
        m_editor.PaintOver(p);
    }

private:
    // The editor must outlive the overlay; the editor's destructor deletes the overlay first.
    TAnnotationEditor& m_editor;
};

namespace {

// One row per tool: name is the action's object name looked up later by Action(name), kind is
// compared with CurrentTool, and cursor is handed to ScreenCursor.
struct ToolRow
{
    const char* name;
    const char* caption;
    const char* hint;
    int kind;
    int cursor;
};

// Row order is the order the tool actions are created; the first row stands for no tool, has
// cursor 0 and is the one given the N shortcut.
const ToolRow kTools[] = {
    { "ACmNone", "取消批注状态", "取消批注状态", ckNone, 0 },
    { "ACmLine", "直线", "直线批注", ckLine, crPen },
    { "ACmTextureLine", "花纹线", "花纹线批注", ckTextureLine, crBrush },
    { "ACmHighlight", "笔刷", "笔刷批注", ckHighlight, crBrush2 },
    { "ACmPencil", "铅笔", "铅笔批注", ckPencil, crPencil },
    { "ACmLabel", "标记", "标记批注", ckLabel, crLabel },
    { "ACmSingleText", "单行文字", "单行文字批注", ckSingleText, crCross },
    { "ACmMemo", "文本批注", "文本批注", ckMemo, crCross },
};

// Linear search over kTools; a kind not in the table gets 0, the same cursor as the no-tool row.
int ToolCursor(int kind)
{
    for (const ToolRow& row : kTools) {
        if (row.kind == kind)
            return row.cursor;
    }
    return 0;
}

// Runs the text dialog modally over the host's window. Cancel gives nullopt; otherwise lost
// reports whether ToAnsi dropped characters it could not convert.
std::optional<TCalloutText> AskCalloutText(QWidget* parent)
{
    Tfrm_inputText dialog(parent ? parent->window() : nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString text = dialog.mem_cmText->toPlainText();
    bool lost = false;
    AnsiString ansi = ToAnsi(text, &lost);
    return TCalloutText { std::move(ansi), dialog.chk_autolineWidth->isChecked(), lost };
}

} // namespace

// The overlay is cleared before it is shown so its image already has the host's size. Mouse
// tracking makes MouseMove fire without a pressed button, which the hover cursors need.
// BuildActions must run before RefreshActions, which looks the actions up by name.
TAnnotationEditor::TAnnotationEditor(QWidget* host, TAnnotationPage& page, QWidget* actionOwner)
    : QObject(host)
    , m_host(host)
    , m_page(page)
    , m_actions(actionOwner)
    , m_overlay(new TAnnotationOverlay(host, *this))
{
    setObjectName(QStringLiteral("AnnotationEditor"));
    m_overlay->Clear();
    m_overlay->show();
    host->setMouseTracking(true);
    host->installEventFilter(this);
    m_page.Controls().OnRepaintRequested = [this] { Repaint(); };
    BuildActions();
    RefreshActions();
}

TAnnotationEditor::~TAnnotationEditor()
{
    // The overlay and the editor live on the host, which may outlive this.
    delete m_overlay;
    // The memo is created on the host in ShowCommentMemo and is removed here with the editor.
    delete m_memo;
    // The page's repaint callback captures this editor, so it is cleared before the editor goes
    // away.
    m_page.Controls().OnRepaintRequested = nullptr;
}

// Every tool action is checkable and only the no-tool action starts checked; each one routes to
// SetTool with its row's kind.
void TAnnotationEditor::BuildActions()
{
    for (const ToolRow& row : kTools) {
        const int kind = row.kind;
        QAction* a = m_actions.Add(TActionSpec { row.name, QString::fromUtf8(row.caption),
            QString::fromUtf8(row.hint), kind == ckNone ? QKeySequence(Qt::Key_N) : QKeySequence(),
            [this, kind] { SetTool(kind); }, nullptr, true });
        a->setChecked(kind == ckNone);
    }
    // Lock and ShowBorder are created checkable; the others are plain commands.
    m_actions.Add({
        { "ACmDelete", QStringLiteral("删除批注"), QStringLiteral("删除批注"), QKeySequence(Qt::Key_Delete),
            [this] { DeleteSelected(); } },
        { "ACmDeleteAll", QStringLiteral("删除本页全部批注"), QStringLiteral("删除本页全部批注"), {},
            [this] { DeleteAllOnPage(); } },
        { "ACmSave", QStringLiteral("保存批注"), QStringLiteral("保存批注"), {}, [this] { SaveSelected(); } },
        { "ACmLock", QStringLiteral("锁定"), QStringLiteral("锁定批注"), {}, [this] { ToggleLock(); },
            nullptr, true },
        { "ACmMemoShowBorder", QStringLiteral("显示边框"), QStringLiteral("显示边框"), {},
            [this] { ToggleBorder(); }, nullptr, true },
        { "AComments", QStringLiteral("批注管理"), QStringLiteral("批注管理"), QKeySequence(Qt::Key_C),
            [this] { emit listRequested(); } },
    });

    auto* owner = m_host;
    // Both menus are parented to the host: the comment menu pops up over the selected annotation,
    // the state menu while a tool is on.
    m_popComment = new QMenu(owner);
    m_popComment->setObjectName(QStringLiteral("pop_Comment"));
    QAction* write = m_popComment->addAction(QStringLiteral("写批注"));
    write->setObjectName(QStringLiteral("ACmWrite"));
    // CommentDblClick ignores an unselected control, so this item does nothing without a
    // selection.
    connect(write, &QAction::triggered, this, [this] {
        if (TCommentControl* c = m_page.Selected())
            CommentDblClick(c);
    });
    m_popComment->addAction(Action("ACmMemoShowBorder"));
    m_popComment->addAction(Action("ACmDelete"));
    m_popComment->addAction(Action("ACmDeleteAll"));
    m_popComment->addSeparator();
    m_popComment->addAction(Action("AComments"));

    m_popState = new QMenu(owner);
    m_popState->setObjectName(QStringLiteral("Pop_cmState"));
    m_popState->addAction(Action("ACmNone"));
}

// Editing needs both an editable page and a page bitmap; the no-tool action stays enabled
// regardless, so a tool can always be turned off. On a read-only page with a locked selection,
// Lock is disabled but still shows as checked.
void TAnnotationEditor::RefreshActions()
{
    const bool edit = m_page.CanEdit() && m_page.Bitmap();
    TCommentControl* sel = m_page.Selected();
    for (const ToolRow& row : kTools) {
        QAction* a = Action(row.name);
        a->setEnabled(row.kind == ckNone || edit);
        a->setChecked(CurrentTool() == row.kind);
    }
    QAction* lock = Action("ACmLock");
    lock->setEnabled(sel && edit);
    lock->setChecked(sel && sel->Locked());
    Action("ACmSave")->setEnabled(sel && edit && sel->Modified());
    QAction* border = Action("ACmMemoShowBorder");
    const int kind = sel ? sel->Kind() : ckNone;
    // With no selection kind becomes ckNone, so the border action is hidden.
    border->setVisible(kind == ckHighlight || kind == ckSingleText || kind == ckMemo);
    border->setEnabled(sel && edit);
    border->setChecked(sel && sel->Style().Border());
    Action("ACmDelete")->setEnabled(sel && edit);
    Action("ACmDeleteAll")->setEnabled(edit && !m_page.Controls().IsEmpty());
}

// Both the overlay and the host are refreshed, because the selection handles are drawn on the
// overlay and the annotations on the host.
void TAnnotationEditor::Repaint()
{
    m_overlay->update();
    m_host->update();
    emit pageChanged();
}

// The showMessage callback, when set, takes the place of the default message box.
void TAnnotationEditor::Message(const QString& text)
{
    if (showMessage)
        showMessage(text);
    else
        ShowMessage(text);
}

// The memo is widened by this much when shown and MemoResized takes it back off, so the
// annotation's own width excludes the scroll bar.
int TAnnotationEditor::ScrollBarWidth() const
{
    return m_host->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_host);
}

// On a read-only page any drawing tool falls back to no tool, and toolChanged reports that final
// kind. Choosing a drawing tool drops the selection, and any drag in progress is abandoned and its
// preview wiped.
void TAnnotationEditor::SetTool(int kind)
{
    if (kind != ckNone && !m_page.CanEdit())
        kind = ckNone;
    m_page.Presets().CurrentTool = kind;
    if (kind != ckNone) {
        m_page.Controls().DeselectAll();
        m_selectionShown = false;
    }
    m_drawing = false;
    m_overlay->Clear();
    if (kind != ckNone)
        m_host->setCursor(ScreenCursor(ToolCursor(kind)));
    else
        m_host->unsetCursor();
    RefreshActions();
    emit toolChanged(kind);
    emit styleShown();
    Repaint();
}

// A selection wins over the tool preset, so the style panel shows the selected annotation when
// there is one.
int TAnnotationEditor::ShownKind() const
{
    if (const TCommentControl* sel = m_page.Selected())
        return sel->Kind();
    return CurrentTool();
}

const TCommentShowStyle& TAnnotationEditor::ShownStyle() const
{
    if (const TCommentControl* sel = m_page.Selected())
        return sel->Style();
    // Presets is reached only through the non-const page, hence the const_cast.
    return const_cast<TAnnotationPage&>(m_page).Presets().CommentStyle(CurrentTool());
}

// The change is applied twice: to the selected annotation when the page is editable, and always to
// the preset of the current tool, so the next annotation drawn matches what was just picked.
// recalcBounds is needed when the change alters the annotation's extent.
void TAnnotationEditor::Restyle(const std::function<void(TCommentShowStyle&)>& change, bool recalcBounds)
{
    TCommentControl* sel = m_page.Selected();
    if (sel && m_page.CanEdit()) {
        // Whatever lies in front of it is taken off and put back, so no stale pixels stay.
        m_page.BringToFront(sel);
        // Erasing with the old style before changing it clears the old pixels within the old
        // bounds.
        sel->Erase();
        change(sel->Style());
        if (recalcBounds)
            sel->RecalcBounds();
        sel->Paint();
    }
    change(m_page.Presets().CommentStyle(CurrentTool()));
    RefreshActions();
    Repaint();
}

void TAnnotationEditor::SetAlpha(int percent)
{
    Restyle([percent](TCommentShowStyle& s) { s.SetAlpha(percent); });
}

// The style's current alpha percent is merged into the new colour, so changing colour keeps
// transparency.
void TAnnotationEditor::SetFillColor(QRgb rgb)
{
    Restyle([rgb](TCommentShowStyle& s) { s.SetColor(WithAlpha(rgb, AlphaByteOfPercent(s.Alpha()))); });
}

// The pen keeps its own alpha percent while the font gets the same colour fully opaque.
void TAnnotationEditor::SetPenColor(QRgb rgb)
{
    Restyle([rgb](TCommentShowStyle& s) {
        TCommentPenStyle pen = s.Pen();
        pen.color = WithAlpha(rgb, AlphaByteOfPercent(s.PenAlpha()));
        s.SetPen(pen);
        TCommentFont font = s.Font();
        font.color = WithAlpha(rgb, 255);
        s.SetFont(font);
    });
}

// The size is clamped to 1..5 and stored unzoomed in the presets, while the pen gets it scaled by
// zoom: size 3 at zoom 1.5 gives width 4.5. Bounds are recalculated because a thicker pen covers
// more.
void TAnnotationEditor::SetLineSize(int size)
{
    size = std::clamp(size, 1, 5);
    m_page.Presets().LineSize = size;
    const double width = size * m_page.Zoom();
    Restyle(
        [width](TCommentShowStyle& s) {
            TCommentPenStyle pen = s.Pen();
            pen.width = width;
            s.SetPen(pen);
        },
        true);
}

// Dash styles are clamped to 0..4 before use.
void TAnnotationEditor::SetLineStyle(int dashStyle)
{
    dashStyle = std::clamp(dashStyle, 0, 4);
    Restyle([dashStyle](TCommentShowStyle& s) {
        TCommentPenStyle pen = s.Pen();
        pen.dashStyle = dashStyle;
        s.SetPen(pen);
    });
}

// The pattern is clamped to 0..17 and stored, then the textured-line tool is switched on, which
// also clears the selection.
void TAnnotationEditor::SetTexture(int pattern)
{
    m_page.Presets().TextureIndex = std::clamp(pattern, 0, 17);
    SetTool(ckTextureLine);
}

// On a read-only page or with no selection only the action state is refreshed.
void TAnnotationEditor::ToggleLock()
{
    TCommentControl* sel = m_page.Selected();
    if (sel && m_page.CanEdit())
        sel->SetLocked(!sel->Locked());
    RefreshActions();
}

// Same erase, change, paint pattern as Restyle, but only the selected annotation changes; the
// preset is left alone.
void TAnnotationEditor::ToggleBorder()
{
    TCommentControl* sel = m_page.Selected();
    if (sel && m_page.CanEdit()) {
        m_page.BringToFront(sel);
        sel->Erase();
        sel->Style().SetBorder(!sel->Style().Border());
        sel->Paint();
    }
    RefreshActions();
    Repaint();
}

// Id 0 never matches. On a match the annotation is selected and its handles shown; with no match
// the selection is left as it was and false is returned.
bool TAnnotationEditor::SelectStored(qint64 id)
{
    for (TCommentControl* c : m_page.Controls().Snapshot()) {
        if (id != 0 && c->Id() == id) {
            m_page.Select(c);
            m_selectionShown = true;
            RefreshActions();
            emit styleShown();
            Repaint();
            return true;
        }
    }
    return false;
}

// Needs a selection, a database from the callback and an editable page. A memo editing this
// annotation is closed first so it no longer refers to it. After deletion the page may hold
// another selection, so handle display is recomputed.
void TAnnotationEditor::DeleteSelected()
{
    TCommentControl* sel = m_page.Selected();
    BookDatabase* db = database ? database() : nullptr;
    if (!sel || !db || !m_page.CanEdit())
        return;
    if (m_memo && m_memo->Control == sel)
        HideCommentMemo();
    if (!m_page.Delete(*db, sel))
        Message(FromAnsi(TAnnotationPage::SaveErrorText()));
    m_drawing = false;
    m_selectionShown = m_page.Selected() != nullptr;
    RefreshActions();
    emit styleShown();
    Repaint();
}

// Asks through the confirm callback when set, otherwise a yes/no message box; any other answer
// leaves the page untouched.
void TAnnotationEditor::DeleteAllOnPage()
{
    BookDatabase* db = database ? database() : nullptr;
    if (!db || !m_page.CanEdit() || m_page.Controls().IsEmpty())
        return;
    const QString question = QStringLiteral("是否要删除本页的全部批注？");
    const bool yes
        = confirm ? confirm(question) : AppMessageBox(question, kMbYesNo | kMbIconQuestion) == kIdYes;
    if (!yes)
        return;
    HideCommentMemo();
    if (!m_page.DeleteAll(*db))
        Message(FromAnsi(TAnnotationPage::SaveErrorText()));
    m_drawing = false;
    m_selectionShown = false;
    RefreshActions();
    emit styleShown();
    Repaint();
}

// Needs only a selection and a database; a failed save is reported but the annotation stays in the
// page.
void TAnnotationEditor::SaveSelected()
{
    TCommentControl* sel = m_page.Selected();
    BookDatabase* db = database ? database() : nullptr;
    if (!sel || !db)
        return;
    if (!m_page.SaveComment(*db, *sel))
        Message(FromAnsi(TAnnotationPage::SaveErrorText()));
    RefreshActions();
}

// Called from the overlay's paint event; the handles appear only while m_selectionShown is set.
void TAnnotationEditor::PaintOver(QPainter& painter) const
{
    if (!m_selectionShown)
        return;
    if (const TCommentControl* sel = m_page.Selected())
        sel->DrawSelectionHandles(painter);
}

// Drops all drag and drawing state of the previous page and turns a drawing tool off when the new
// page cannot be edited.
void TAnnotationEditor::PageChanged()
{
    HideCommentMemo();
    m_drawing = false;
    m_dragArmed = false;
    m_moved = false;
    m_selectionShown = m_page.Selected() != nullptr;
    m_overlay->Clear();
    if (!m_page.CanEdit() && CurrentTool() != ckNone)
        SetTool(ckNone);
    RefreshActions();
    emit styleShown();
    Repaint();
}

void TAnnotationEditor::ResetTool()
{
    if (CurrentTool() != ckNone)
        SetTool(ckNone);
    m_drawing = false;
}

// A memo that is visible but not bound to an annotation does not count as shown.
bool TAnnotationEditor::MemoShown() const
{
    return m_memo && m_memo->isVisible() && m_memo->Control;
}

// The memo and its connections are made once, on the first call. m_placing is set while font, text
// and geometry are loaded, so MemoTextChanged and MemoResized ignore those changes. The box is at
// least 30 by 10, and only a memo annotation may be resized through it.
void TAnnotationEditor::ShowCommentMemo(TCommentControl* control, int left, int top, int width, int height)
{
    if (!control)
        return;
    if (!m_memo) {
        m_memo = new TCommentMemo(m_host);
        connect(m_memo, &QPlainTextEdit::textChanged, this, &TAnnotationEditor::MemoTextChanged);
        connect(m_memo, &TCommentMemo::OnReSize, this, &TAnnotationEditor::MemoResized);
        // No key of the reader may act while the user types: every enabled action of the window
        // is disabled while the editor has the focus.
        connect(m_memo, &TCommentMemo::focusEntered, this, [this] {
            // Actions are kept as QPointer, so one deleted while the memo has focus is skipped
            // when re-enabling.
            m_suspended.clear();
            for (QAction* a : m_host->window()->findChildren<QAction*>()) {
                if (a->isEnabled() && !a->shortcuts().isEmpty()) {
                    a->setEnabled(false);
                    m_suspended.push_back(a);
                }
            }
        });
        // Losing focus re-enables exactly the actions this memo disabled, then closes the memo,
        // which commits the text.
        connect(m_memo, &TCommentMemo::focusLeft, this, [this] {
            for (const QPointer<QAction>& a : m_suspended) {
                if (a)
                    a->setEnabled(true);
            }
            m_suspended.clear();
            HideCommentMemo();
        });
        // Leaving the memo with the mouse hands focus back to the host, which in turn ends
        // editing.
        connect(m_memo, &TQvMemo::OnMouseLeave, this, [this] {
            // A menu of the editor opening over it is not leaving it.
            if (m_memo->hasFocus() && !QApplication::activePopupWidget())
                m_host->setFocus(Qt::OtherFocusReason);
        });
    }
    if (m_memo->Control)
        HideCommentMemo(); // the text written for another annotation is committed first
    m_placing = true;
    const TCommentFont& f = control->Style().Font();
    QFont font(FromAnsi(f.name));
    font.setPointSize(std::max(1, f.size));
    m_memo->setFont(font);
    m_memo->setPlainText(FromAnsi(control->Comment().Context()));
    // Cleared so MemoTextChanged acts only on what the user types afterwards.
    m_memo->document()->setModified(false);
    // An empty memo has everything selected, so typing starts fresh.
    if (m_memo->toPlainText().isEmpty())
        m_memo->selectAll();
    m_memo->setGeometry(left, top, std::max(width, 30), std::max(height, 10));
    m_memo->Resizable = control->Kind() == ckMemo;
    m_memo->Control = control;
    m_placing = false;
    m_memo->show();
    m_memo->raise();
    m_memo->setFocus(Qt::OtherFocusReason);
}

void TAnnotationEditor::HideCommentMemo()
{
    // Calling this with no memo created yet is a no-op.
    if (!m_memo)
        return;
    // The text is committed here: a character it could not keep is named now, not found later.
    const bool lost = m_memo->Control && m_memoLostCharacters;
    // Both flags are cleared before the memo is hidden, so any later call finds nothing to commit
    // or report.
    m_memoLostCharacters = false;
    m_memo->Control = nullptr;
    // Focus goes back to the host only if the memo had it, so hiding never steals focus from
    // elsewhere.
    if (m_memo->isVisible()) {
        const bool hadFocus = m_memo->hasFocus();
        m_memo->hide();
        if (hadFocus)
            m_host->setFocus(Qt::OtherFocusReason);
    }
    if (lost)
        Message(TAnnotationPage::LostCharactersText());
}

// Ignored while placing, when the text was not modified by the user, or when the bound annotation
// is no longer in the page. Each change repaints the annotation with the converted text; the lost
// flag is overwritten each time, so only the latest text decides the report.
void TAnnotationEditor::MemoTextChanged()
{
    TCommentControl* c = m_memo ? m_memo->Control : nullptr;
    if (m_placing || !c || !m_memo->document()->isModified() || m_page.Controls().IndexOf(c) < 0)
        return;
    c->Erase();
    const QString text = m_memo->toPlainText();
    bool lost = false;
    c->Comment().SetContext(ToAnsi(text, &lost));
    m_memoLostCharacters = lost;
    c->Paint();
    RefreshActions();
    Repaint();
}

// Only a memo annotation on an editable page follows the box. The scroll bar is subtracted from
// the width: a 220 wide box with a 16 pixel scroll bar gives width 204, and never less than 1.
void TAnnotationEditor::MemoResized()
{
    TCommentControl* c = m_memo ? m_memo->Control : nullptr;
    if (m_placing || !c || c->Kind() != ckMemo || m_page.Controls().IndexOf(c) < 0 || !m_page.CanEdit())
        return;
    c->Erase();
    c->SetLeft(m_memo->x());
    c->SetTop(m_memo->y());
    c->SetWidth(std::max(1, m_memo->width() - ScrollBarWidth()));
    c->SetHeight(m_memo->height());
    c->Paint();
    Repaint();
}

// A memo annotation is edited in place at its own size. Others get a box of at least 200 by 80
// pushed inside the host: with scroll bar 16, a 100 wide annotation at left 700 in an 800 wide
// host gives w 216 and left min(700, 584) = 584.
void TAnnotationEditor::CommentDblClick(TCommentControl* c)
{
    if (!c || !c->Selected())
        return;
    const int sb = ScrollBarWidth();
    if (c->Kind() == ckMemo) {
        ShowCommentMemo(c, c->Left(), c->Top(), c->Width() + sb, c->Height());
        return;
    }
    const int w = std::max(c->Width(), 200) + sb;
    const int h = std::max(c->Height(), 80);
    const int left = std::max(0, std::min(c->Left(), m_host->width() - w));
    const int top = std::max(0, std::min(c->Top(), m_host->height() - h));
    ShowCommentMemo(c, left, top, w, h);
}

// A busy host or a missing bitmap lets the event through. Every press clears the selection and
// re-selects whatever is hit; a drag is armed only for the left button on an unlocked annotation
// of an editable page. An armed drag wins over starting a tool drawing.
bool TAnnotationEditor::MousePress(QMouseEvent* event)
{
    if ((hostBusy && hostBusy()) || !m_page.Bitmap())
        return false;
    const QPoint p = event->position().toPoint();
    // A press outside the annotation being edited commits and closes the memo.
    if (MemoShown() && !m_memo->Control->Bounds().contains(p))
        HideCommentMemo();
    m_page.Controls().DeselectAll();
    m_selectionShown = false;
    m_dragArmed = false;
    m_moved = false;
    m_calloutBoxGrabbed = false;
    m_menuShown = false;
    TCommentControl* hit = m_page.HitTest(p);
    if (hit) {
        m_dragLast = p;
        m_page.Select(hit);
        m_selectionShown = true;
        if (hit->Kind() == ckSingleText) {
            // A press on the callout box of a single-line text decides whether the drag moves that
            // box or the whole annotation.
            m_calloutBoxGrabbed = hit->CalloutBox().contains(p);
            hit->StoreCalloutOffsets();
        }
        m_dragArmed = event->button() == Qt::LeftButton && !hit->Locked() && m_page.CanEdit();
    }
    const int tool = CurrentTool();
    if (tool == ckNone || m_dragArmed) {
        m_drawing = false;
    } else if (m_page.CanEdit() && event->button() == Qt::LeftButton) {
        m_drawing = true;
        m_start = m_last = p;
        m_pencil = { p };
        m_overlay->Clear();
    }
    RefreshActions();
    emit styleShown();
    Repaint();
    // The press is consumed when a tool is on or an annotation was hit, so the host does not also
    // act on it.
    return tool != ckNone || hit;
}

// Line, highlight and pencil paint only the segment since m_last, so their strokes accumulate;
// textured line, single text and memo wipe the overlay and redraw just the current rubber band
// from m_start.
void TAnnotationEditor::Preview(QPoint p)
{
    const int tool = CurrentTool();
    const TCommentShowStyle& preset = m_page.Presets().CommentStyle(tool);
    const double z = m_page.Zoom();
    // A label needs no preview; any movement away from the press point ends the drawing.
    if (tool == ckLabel) {
        // A label is made by a click: moving cancels it.
        if (p != m_start)
            m_drawing = false;
        return;
    }
    if (tool == ckTextureLine || tool == ckSingleText || tool == ckMemo)
        m_overlay->Clear();
    QPainter painter(&m_overlay->preview);
    switch (tool) {
    case ckLine:
        painter.setPen(CommentPen(preset.Pen()));
        // The line preview is kept horizontal at the press height whatever the mouse's vertical
        // position.
        painter.drawLine(QPointF(m_last.x(), m_start.y()), QPointF(p.x(), m_start.y()));
        m_last.setX(p.x());
        break;
    case ckTextureLine:
    case ckSingleText: {
        // The guide is red, one pixel wide, and uses the pencil preset's dash style rather than
        // this tool's.
        TCommentPenStyle red { qRgba(255, 0, 0, 255), 1.0,
            m_page.Presets().CommentStyle(ckPencil).Pen().dashStyle };
        painter.setPen(CommentPen(red));
        painter.drawLine(QPointF(m_start), QPointF(p.x(), m_start.y()));
        break;
    }
    case ckHighlight: {
        // The highlight band starts 9 zoomed pixels above the press point and is kHighlightHeight
        // zoomed pixels tall.
        const double top = m_start.y() - 9 * z;
        const int l = std::min(p.x(), m_last.x());
        painter.fillRect(QRectF(l, top, std::abs(p.x() - m_last.x()), kHighlightHeight * z),
            QColor::fromRgba(preset.Color()));
        m_last.setX(p.x());
        break;
    }
    case ckPencil:
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(CommentPen(preset.Pen()));
        painter.drawLine(m_last, p);
        m_pencil.push_back(p);
        m_last = p;
        break;
    case ckMemo: {
        TCommentPenStyle red { qRgba(255, 0, 0, 255), 1.0, preset.Pen().dashStyle };
        painter.setPen(CommentPen(red));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(m_start, p).normalized());
        break;
    }
    default:
        break;
    }
    m_overlay->update();
}

// While drawing, moves outside the host are not previewed but are still consumed. A drag moves by
// the step since the last move, for example (10,10) to (13,8) gives delta (3,-2), bounded by the
// bitmap size and toolbar height. Otherwise only the cursor is updated, and the move is passed on.
bool TAnnotationEditor::MouseMove(QMouseEvent* event)
{
    if (!m_page.Bitmap())
        return false;
    const QPoint p = event->position().toPoint();
    if (m_drawing) {
        if (m_host->rect().contains(p))
            Preview(p);
        return true;
    }
    TCommentControl* sel = m_page.Selected();
    if (m_dragArmed && sel && p != m_dragLast) {
        const QPoint delta = p - m_dragLast;
        const QSize view = m_page.Bitmap()->size();
        if (sel->Kind() == ckSingleText && m_calloutBoxGrabbed)
            m_page.DragCalloutBox(sel, delta, view, ToolbarHeight());
        else
            m_page.MoveBy(sel, delta, view, ToolbarHeight());
        m_moved = true;
        m_dragLast = p;
        RefreshActions();
        Repaint();
        return true;
    }
    if (CurrentTool() != ckNone) {
        m_host->setCursor(ScreenCursor(ToolCursor(CurrentTool())));
        m_cursorSet = true;
        return true;
    }
    TCommentControl* hit = m_page.HitTest(p);
    // The turn cursor marks a grabbable callout box of a selected single-line text, the move
    // cursor any unlocked annotation under the mouse.
    if (sel && sel->Kind() == ckSingleText && sel->CalloutBox().contains(p) && m_page.CanEdit()) {
        m_host->setCursor(ScreenCursor(crTurn));
        m_cursorSet = true;
    } else if (hit && !hit->Locked() && m_page.CanEdit()) {
        m_host->setCursor(ScreenCursor(crMove));
        m_cursorSet = true;
    } else if (m_cursorSet) {
        m_host->unsetCursor();
        m_cursorSet = false;
    }
    return m_dragArmed;
}

// PlanAnnotation turns the whole drag into a plan whose kind is ckNone when nothing should be
// made, with an optional message either way. The preview is wiped before any dialog opens. A
// cancelled text dialog still goes on with empty text and auto width, leaving the choice to
// MakePlannedAnnotation. A new memo opens straight into text editing.
void TAnnotationEditor::FinishDrawing(QPoint p)
{
    m_drawing = false;
    TToolDrag drag;
    drag.tool = CurrentTool();
    drag.start = m_start;
    drag.release = p;
    drag.pencilPoints = m_pencil;
    drag.zoom = m_page.Zoom();
    drag.viewSize = m_page.Bitmap()->size();
    drag.toolbarHeight = ToolbarHeight();
    drag.scrollBarWidth = ScrollBarWidth();
    const TAnnotationPlan plan = PlanAnnotation(drag, m_page.Presets(), m_page.Pictures());
    m_overlay->Clear();
    m_pencil.clear();
    Repaint();
    if (!plan.message.isEmpty())
        Message(FromAnsi(plan.message));
    if (plan.kind == ckNone)
        return;
    AnsiString text;
    bool autoWidth = true;
    bool lostCharacters = false;
    if (plan.kind == ckSingleText) {
        const std::optional<TCalloutText> answer
            = inputCalloutText ? inputCalloutText() : AskCalloutText(m_host);
        if (answer) {
            text = answer->text;
            autoWidth = answer->autoWidth;
            lostCharacters = answer->lostCharacters;
        }
    }
    TCommentControl* c = MakePlannedAnnotation(m_page, plan, text, autoWidth);
    if (!c)
        return;
    if (lostCharacters)
        Message(TAnnotationPage::LostCharactersText());
    m_selectionShown = true;
    RefreshActions();
    emit styleShown();
    Repaint();
    if (plan.kind == ckMemo)
        ShowCommentMemo(c, c->Left(), c->Top(), c->Width() + ScrollBarWidth(), c->Height());
}

// The release point is clamped into the bitmap: x of -5 becomes 0, and x of 900 on an 800 wide
// bitmap becomes 799. Callout offsets are stored again after a drag so the next one starts from
// the new position.
bool TAnnotationEditor::MouseRelease(QMouseEvent* event)
{
    if (!m_page.Bitmap())
        return false;
    const QPoint p = event->position().toPoint();
    bool took = false;
    if (m_drawing) {
        const QPoint clamped(std::clamp(p.x(), 0, m_page.Bitmap()->width() - 1),
            std::clamp(p.y(), 0, m_page.Bitmap()->height() - 1));
        FinishDrawing(clamped);
        took = true;
    }
    took = took || m_dragArmed;
    m_dragArmed = false;
    m_moved = false;
    TCommentControl* sel = m_page.Selected();
    if (sel && sel->Kind() == ckSingleText)
        sel->StoreCalloutOffsets();
    if (event->button() == Qt::RightButton) {
        // The menu may have come with the press already (the context-menu event).
        const bool shown = m_menuShown;
        m_menuShown = false;
        // When the press's context-menu event already showed a menu, no second one pops up here.
        return shown || PopupMenuAt(p, event->globalPosition().toPoint());
    }
    // A release over the selected annotation is consumed even when nothing was drawn or dragged.
    return took || (sel && sel->Bounds().contains(p));
}

// The comment menu takes precedence when the point is on the selected annotation; with no tool on
// and no selection under the point nothing pops up and false is returned.
bool TAnnotationEditor::PopupMenuAt(QPoint p, QPoint globalPos)
{
    TCommentControl* sel = m_page.Selected();
    if (sel && sel->Bounds().contains(p)) {
        m_popComment->popup(globalPos);
        return true;
    }
    if (CurrentTool() != ckNone) {
        m_popState->popup(globalPos);
        return true;
    }
    return false;
}

bool TAnnotationEditor::MouseDoubleClick(QMouseEvent* event)
{
    if (!m_page.Bitmap())
        return false;
    // A double click ends a tool; it turns the page only when no tool was on, so that
    // stopping to draw never leaves the page.
    const bool toolWasOn = CurrentTool() != ckNone;
    if (toolWasOn)
        SetTool(ckNone);
    // With nothing under the pointer the event passes on unless a tool was just turned off.
    TCommentControl* hit = m_page.HitTest(event->position().toPoint());
    if (!hit)
        return toolWasOn;
    CommentDblClick(hit);
    return true;
}

// Only the host's events are handled; returning true keeps the host from acting on them.
bool TAnnotationEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_host)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return MousePress(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
        return MouseMove(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return MouseRelease(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick:
        return MouseDoubleClick(static_cast<QMouseEvent*>(event));
    case QEvent::ContextMenu: {
        auto* ce = static_cast<QContextMenuEvent*>(event);
        // Only mouse-caused context menus are handled, and the flag tells the following
        // right-button release that a menu is already open.
        if (ce->reason() == QContextMenuEvent::Mouse && m_page.Bitmap()
            && PopupMenuAt(ce->pos(), ce->globalPos())) {
            m_menuShown = true;
            return true;
        }
        break;
    }
    case QEvent::Resize:
        // The overlay is kept covering the host and its image is reallocated to the new size.
        m_overlay->setGeometry(m_host->rect());
        m_overlay->Clear();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
