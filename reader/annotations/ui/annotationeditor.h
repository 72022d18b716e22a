#pragma once

// The annotations under the mouse: the tools (press, drag, release, with their previews on an
// overlay over the page), selecting, dragging, bringing to the front, deleting, restyling and the
// in-place text editor. The page widget (the host) shows the page bitmap at its own (0, 0); the
// editor watches the host's mouse events and takes those that belong to annotations, leaving the
// rest (hand turning, the lens, the page menu) to the host.
//
// The actions ("ACmNone" ... "ACmMemo", "ACmDelete", "ACmDeleteAll", "ACmSave", "ACmLock",
// "ACmMemoShowBorder", "AComments") are made in Actions(), owned by the actionOwner widget given to
// the constructor (the window, so that their keys work while the tool bar is hidden).

#include "actioncollection.h"
#include "annotationpage.h"
#include "ansistring.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRgb>

#include <functional>
#include <optional>
#include <vector>

class BookDatabase;
#include <QAction>
class QAction;
class QMenu;
class QMouseEvent;
class QWidget;
class TAnnotationOverlay;
class TCommentMemo;

// The callout text dialog's answer.
struct TCalloutText
{
    AnsiString text;
    bool autoWidth = true;
    bool lostCharacters = false; // the text typed had characters GBK cannot hold
};

class TAnnotationEditor : public QObject
{
    Q_OBJECT
public:
    TAnnotationEditor(QWidget* host, TAnnotationPage& page, QWidget* actionOwner);
    ~TAnnotationEditor() override;

    TAnnotationPage& Page() { return m_page; }
    const TActionCollection& Actions() const { return m_actions; }
    QAction* Action(const char* name) const { return m_actions.Action(name); }
    QWidget* Host() const { return m_host; }

    // The open book (null: none); deleting and ACmSave write through it.
    std::function<BookDatabase*()> database;
    // The height of the annotation tool strip over the top of the page (dragging stays below it).
    std::function<int()> toolbarHeight;
    // The host is busy with the mouse itself (a lens armed, a corner being turned): the editor
    // leaves the press to it.
    std::function<bool()> hostBusy;
    // Messages ("不能插入批注，因为画出的尺寸太小。", "SaveCommentsError." ...); by default a message box.
    std::function<void(const QString&)> showMessage;
    // Yes/No questions; by default a message box.
    std::function<bool(const QString&)> confirm;
    // The callout text dialog; none when cancelled. By default Tfrm_inputText.
    std::function<std::optional<TCalloutText>()> inputCalloutText;
    // A right click outside any annotation with no tool: the host's own page menu at a global point.
    std::function<void(QPoint globalPos)> popupPageMenu;

    int CurrentTool() const { return m_page.Presets().CurrentTool; }
    // A tool action: the tool (ckNone ends drawing); a real tool also deselects everything.
    void SetTool(int kind);
    bool Drawing() const { return m_drawing; }
    bool SelectionShown() const { return m_selectionShown; }
    // The style of the selection, else of the current tool's preset, with its kind.
    int ShownKind() const;
    const TCommentShowStyle& ShownStyle() const;

    // Style changes: the selected annotation (erased and painted again) and the current tool's preset.
    void SetAlpha(int percent);
    void SetFillColor(QRgb rgb);
    void SetPenColor(QRgb rgb);
    void SetLineSize(int size); // 1..5
    void SetLineStyle(int dashStyle); // 0..4
    void SetTexture(int pattern); // and selects the texture tool

    // The in-place editor: shows it over control, or hides it (the text typed is already the
    // annotation's). CommitEditor = hide it.
    void ShowCommentMemo(TCommentControl* control, int left, int top, int width, int height);
    void HideCommentMemo();
    TCommentMemo* Memo() const { return m_memo; }
    bool MemoShown() const;

    // Selects the annotation stored under id, as a press on it does; false when the page has none.
    bool SelectStored(qint64 id);

    // ACmDelete, ACmDeleteAll, ACmSave, ACmLock, ACmMemoShowBorder.
    void DeleteSelected();
    void DeleteAllOnPage();
    void SaveSelected();
    void ToggleLock();
    void ToggleBorder();

    // The host draws this over the page bitmap in its paint handler (selection handles); the
    // previews are on the overlay.
    void PaintOver(QPainter& painter) const;
    // After the page set was loaded, freed or rezoomed: forget the drag, hide the editor, clear
    // the previews, refresh the actions.
    void PageChanged();
    // Leaving the page: no tool, nothing drawing (ResetAnnotationTool).
    void ResetTool();

    // The host's mouse events; true when the editor took the event.
    bool MousePress(QMouseEvent* event);
    bool MouseMove(QMouseEvent* event);
    bool MouseRelease(QMouseEvent* event);
    bool MouseDoubleClick(QMouseEvent* event);

    QMenu* CommentMenu() const { return m_popComment; } // pop_Comment

signals:
    void toolChanged(int kind);
    void styleShown(); // RefreshCommentToolbar
    void listRequested(); // AComments
    void pageChanged(); // an annotation was made, moved, restyled or deleted: repaint the host

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildActions();
    void RefreshActions();
    void Repaint();
    void Preview(QPoint point);
    void FinishDrawing(QPoint point);
    void CommentDblClick(TCommentControl* control);
    bool PopupMenuAt(QPoint point, QPoint globalPos); // pop_Comment or Pop_cmState; false: neither
    void MemoTextChanged();
    void MemoResized();
    void Restyle(const std::function<void(TCommentShowStyle&)>& change, bool recalcBounds = false);
    int ToolbarHeight() const { return toolbarHeight ? toolbarHeight() : 0; }
    int ScrollBarWidth() const;
    void Message(const QString& text);

    QWidget* m_host;
    TAnnotationPage& m_page;
    TActionCollection m_actions;
    TAnnotationOverlay* m_overlay;
    TCommentMemo* m_memo = nullptr;
    QMenu* m_popComment = nullptr; // owned by the host
    QMenu* m_popState = nullptr;

    bool m_drawing = false;
    bool m_dragArmed = false;
    bool m_moved = false;
    bool m_selectionShown = false;
    bool m_calloutBoxGrabbed = false;
    QPoint m_start;
    QPoint m_last;
    QPoint m_dragLast;
    std::vector<QPoint> m_pencil;
    bool m_placing = false; // the editor is being filled: its changes are not the user's
    bool m_memoLostCharacters = false; // the editor holds characters GBK cannot hold
    bool m_cursorSet = false;
    bool m_menuShown = false; // by the context-menu event of this press
    std::vector<QPointer<QAction>> m_suspended; // disabled while the editor has the focus
};
