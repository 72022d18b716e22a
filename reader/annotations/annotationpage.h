#pragma once

// The annotations of the shown spread, for the reader window to drive. Nothing here shows a
// widget; the window calls in from its hooks and shows the bitmap and the messages itself.
//
// How the window uses it (one TAnnotationPage lives as long as the window):
// - A spread was rendered into the page bitmap (`pageCommentsRequested`, after ShowPage):
//   Load(db, pageId, position, zoom, &bitmap, bookMode), where pageId is the `pages.id` of the
//   spread's current row (its right-hand page) and position the spread position. Only the book
//   (double-page) mode has annotations, never the cover spread (position 1). On a false result
//   the window shows LoadErrorText(); what was read before the fault stays on the page.
// - The spread is left, the book closes, or the list dialog opens (`SaveAnnotations`):
//   Save(db). False means one or more annotations could not be written: they stay modified on
//   the page, so the next save tries again, and the window shows SaveErrorText().
//   Then, when the page is left (`FreeAnnotationControls`): Free(true) puts the page pixels back,
//   or Free(false) when the bitmap is about to be rendered anew anyway.
// - The zoom changed and the spread was rendered again at the new size: Rezoom(&bitmap, zoom)
//   keeps every annotation (also unsaved ones) and draws it at the new scale, with the geometry a
//   save and a load at the new zoom would give. The same spread rendered again at the same zoom:
//   Repaint(&bitmap).
// - A page-turn frame composed from a clean copy of the spread: PaintOnto(frame) draws the
//   annotations into it without touching what they keep for erasing.
// - The view's paint handler draws the bitmap, then, when the selection is shown,
//   Selected()->DrawSelectionHandles(painter) over it.
// - Mouse: HitTest(point) finds the front-most annotation under a press; Select(control) brings
//   it to the front and selects it; MoveBy and DragCalloutBox move it; Delete and DeleteAll
//   remove annotations from the page and the book.
// - A tool drag ends: PlanAnnotation and MakePlannedAnnotation (annotationtools.h).
// - The list dialog: ListBookComments (commentstore.h).
//
// EXE-book mode (SetExeBookMode): the book shown is a temporary copy deleted when the reader
// closes, and nothing that would change the book is offered there. The annotations the book holds
// are shown and can be selected, but CanEdit() is false: the window offers no tool, and moving,
// deleting and saving are refused here too (Save reports failure for a change it cannot keep
// instead of dropping it silently). A book the reader cannot write (SetReadOnly: a read-only file
// or folder) is treated the same, so that nothing is drawn that cannot be kept.

#include "commentassets.h"
#include "commentcontrol.h"
#include "commentstore.h"

#include <QImage>
#include <QPoint>
#include <QSize>

class BookDatabase;

struct TCommentLoadResult
{
    bool ok = true; // false: a book error stopped the load
    int shown = 0; // annotations put on the page
    int skipped = 0; // rows refused by the range checks, left in the file
};

class TAnnotationPage
{
public:
    explicit TAnnotationPage(TCommentPictures pictures);
    TAnnotationPage(const TAnnotationPage&) = delete;
    TAnnotationPage& operator=(const TAnnotationPage&) = delete;

    // "LoadCommentsError." and "SaveCommentsError.".
    static AnsiString LoadErrorText();
    static AnsiString SaveErrorText();
    // An annotation's text had characters GBK cannot hold: the book keeps "?" in their place.
    static QString LostCharactersText();

    // Builds the page's annotations from the book and paints them into bitmap (freshly rendered,
    // so nothing is erased first). Catches every book error.
    TCommentLoadResult Load(
        BookDatabase& db, qint64 pageId, int position, double zoom, QImage* bitmap, bool bookMode = true);
    // The same from the page's records already read (ReadPageCommentRecords), without reading.
    TCommentLoadResult LoadRecords(const std::vector<TCommentRecord>& records, qint64 pageId, int position,
        double zoom, QImage* bitmap, bool bookMode = true);
    // The empty set of a shown spread, without reading the book (Load starts with it).
    void Reset(qint64 pageId, int position, double zoom, QImage* bitmap, bool bookMode = true);
    // Writes every modified annotation, in list order, in one transaction for the page, through
    // one writer: the book's columns are read once while it stays open. Nothing is written on the
    // cover spread. False when any write failed (those stay modified; when the page's commit
    // fails, all of them do), and in EXE-book mode when anything is modified.
    bool Save(BookDatabase& db);
    // Writes one annotation when it is modified; false when the write failed (it stays modified).
    // One whose row is gone from the book (deleted by another reader) is not written again.
    bool SaveComment(BookDatabase& db, TCommentControl& control);
    // Frees the annotations; erase puts the pixels back, front to back.
    void Free(bool erase);

    void SetExeBookMode(bool on) { m_exeBook = on; }
    bool ExeBookMode() const { return m_exeBook; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    bool ReadOnly() const { return m_readOnly; }
    // What is changed can be kept in the book: not an EXE book's copy, not a read-only book.
    bool Keeps() const { return !m_exeBook && !m_readOnly; }
    // Annotations may be made, moved, restyled and deleted: the book mode, past the cover spread,
    // in a book that keeps them.
    bool CanEdit() const { return m_bookMode && m_position >= 2 && Keeps(); }

    void Rezoom(QImage* bitmap, double zoom);
    void Repaint(QImage* bitmap);
    void PaintOnto(QImage& frame) const;

    TCommentControls& Controls() { return m_controls; }
    const TCommentControls& Controls() const { return m_controls; }
    TCommentControl* Selected() const { return m_controls.Selected(); }
    const TCommentPictures& Pictures() const { return m_pictures; }
    TCommentPresets& Presets() { return m_presets; }
    int Position() const { return m_position; }
    double Zoom() const { return m_zoom; }
    QImage* Bitmap() const { return m_bitmap; }

    // The front-most annotation whose bounds hold point, or null.
    TCommentControl* HitTest(QPoint point) const;
    // Every annotation in front of control that overlaps it, and those in front of them that
    // overlap them, by index (front first).
    std::vector<TCommentControl*> CollectOverlapping(TCommentControl* control) const;
    // Erases the overlapping ones in front and the control, paints them back and the control
    // last, and moves the control to the front.
    void BringToFront(TCommentControl* control);
    // BringToFront, then SetSelected(true).
    void Select(TCommentControl* control);

    // Drags control by delta on a view of viewSize below a tool strip toolbarHeight high: it stops
    // Margin from the sides and the bottom and below the strip; a stroke's points and a callout's
    // anchor and joint move with it. Erases before and paints after. Nothing for a locked one, or
    // when !CanEdit().
    void MoveBy(TCommentControl* control, QPoint delta, QSize viewSize, int toolbarHeight);
    // Drags a callout by its text box: the anchor stays, the joint and box move, and the leader
    // flips when the box passes the anchor.
    void DragCalloutBox(TCommentControl* control, QPoint delta, QSize viewSize, int toolbarHeight);

    // Removes control from the page and its row and points from the book. When the book refuses,
    // the annotation stays and false comes back.
    bool Delete(BookDatabase& db, TCommentControl* control);
    // Every annotation of the page, likewise all or nothing.
    bool DeleteAll(BookDatabase& db);

private:
    void addRecord(const TCommentRecord& record, TCommentLoadResult& result);
    bool saveWith(TCommentWriter& writer, TCommentControl& control);
    // The writer of a save, with the columns of the open book (read at its first save).
    TCommentWriter writerFor(BookDatabase& db);

    TCommentPictures m_pictures;
    quint64 m_columnsOpen = 0; // the openSerial() m_columns were read from
    QList<QByteArray> m_columns;
    TCommentPresets m_presets;
    TCommentControls m_controls;
    QImage* m_bitmap = nullptr;
    qint64 m_pageId = 0;
    int m_position = 0;
    double m_zoom = 1.0;
    bool m_bookMode = false;
    bool m_exeBook = false;
    bool m_readOnly = false;
};
