/*
 * Holds the annotation controls of one displayed page. It loads them from the book database or
 * from records, saves changed ones back, and deletes them. It also keeps their painting and
 * stacking on the page bitmap consistent across zoom changes, moves and bring-to-front. m_controls
 * is the stack, with lower indices nearer the front, and m_zoom converts between stored book units
 * and screen geometry. Reset, through Load or LoadRecords, sets the page id, position, zoom and
 * bitmap that the later calls use. Annotations are loaded and saved only for positions 2 and up.
 */
#include "annotationpage.h"

#include "bookdatabase.h"
#include "commentpaint.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <set>

TAnnotationPage::TAnnotationPage(TCommentPictures pictures)
    : m_pictures(std::move(pictures))
{
}

AnsiString TAnnotationPage::LoadErrorText()
{
    return AnsiString("LoadCommentsError.");
}

AnsiString TAnnotationPage::SaveErrorText()
{
    return AnsiString("SaveCommentsError.");
}

QString TAnnotationPage::LostCharactersText()
{
    return QStringLiteral("批注里有不能保存的字符，已换成“?”。");
}

// Drops the current controls, passing false to ClearAll where DeleteAll passes true. A zoom that
// is not positive, is NaN or is infinite becomes 1.0, so later geometry never multiplies by a bad
// factor.
void TAnnotationPage::Reset(qint64 pageId, int position, double zoom, QImage* bitmap, bool bookMode)
{
    m_controls.ClearAll(false);
    m_bitmap = bitmap;
    m_pageId = pageId;
    m_position = position;
    m_bookMode = bookMode;
    m_zoom = zoom > 0 && std::isfinite(zoom) ? zoom : 1.0;
}

void TAnnotationPage::addRecord(const TCommentRecord& record, TCommentLoadResult& result)
{
    // A record the control cannot be built from gives null and counts as skipped rather than
    // failing the load.
    TCommentControl* c = AddCommentFromRecord(m_controls, m_bitmap, record, m_zoom, m_pictures);
    if (!c) {
        ++result.skipped;
        return;
    }
    // A texture-line annotation sets the preset texture, so the last one loaded decides it.
    if (c->Kind() == ckTextureLine)
        m_presets.TextureIndex = c->LineTexture();
    c->Paint();
    // Rows read later come to the front.
    m_controls.MoveToFront(c);
    // Freshly loaded controls are marked unmodified, so a later Save does not write them back.
    c->SetModified(false);
    ++result.shown;
}

TCommentLoadResult TAnnotationPage::Load(
    BookDatabase& db, qint64 pageId, int position, double zoom, QImage* bitmap, bool bookMode)
{
    Reset(pageId, position, zoom, bitmap, bookMode);
    TCommentLoadResult result;
    // When not in book mode, at a position below 2, or without a bitmap, the result comes back
    // with no controls on the page.
    if (!bookMode || position < 2 || !bitmap)
        return result;
    try {
        ReadPageCommentRecords(db, pageId, [&](const TCommentRecord& record) { addRecord(record, result); });
    } catch (const BookDbError& error) {
        // On a database error the failure is logged and ok is cleared; controls built from rows
        // read before the error stay on the page.
        qWarning("annotations of page %lld: %s", static_cast<long long>(pageId), error.what());
        result.ok = false;
    }
    return result;
}

TCommentLoadResult TAnnotationPage::LoadRecords(const std::vector<TCommentRecord>& records, qint64 pageId,
    int position, double zoom, QImage* bitmap, bool bookMode)
{
    // Does the same as Load, but from records already in memory, so no database error can occur.
    Reset(pageId, position, zoom, bitmap, bookMode);
    TCommentLoadResult result;
    if (!bookMode || position < 2 || !bitmap)
        return result;
    for (const TCommentRecord& record : records)
        addRecord(record, result);
    return result;
}

namespace {

// A change the book does not hold yet.
bool Unsaved(const TCommentControl* control)
{
    return control->Modified() && control->Kind() != ckNone;
}

} // namespace

TCommentWriter TAnnotationPage::writerFor(BookDatabase& db)
{
    // The column info is cached per database open serial. It is read again when the database was
    // reopened, or when the cached serial is 0.
    if (m_columnsOpen != db.openSerial() || m_columnsOpen == 0) {
        m_columns = CommentColumns(db);
        m_columnsOpen = db.openSerial();
    }
    return TCommentWriter(db, m_columns);
}

bool TAnnotationPage::saveWith(TCommentWriter& writer, TCommentControl& control)
{
    // Geometry is converted to book units at the current zoom, and the page id is stamped here, so
    // the control need not carry it.
    TCommentRecord record = CommentToRecord(control, m_zoom);
    record.pageId = m_pageId;
    try {
        // An annotation whose row is gone keeps its id, so that no later change of it is stored as
        // a new one; it stays on the page until the page is left, and is not read again.
        if (const qint64 id = writer.Write(record))
            control.SetId(id);
        control.SetModified(false);
        return true;
    } catch (const BookDbError& error) {
        // On failure the control keeps its modified flag, so it remains unsaved and a later save
        // tries it again.
        qWarning("saving an annotation: %s", error.what());
        return false;
    }
}

bool TAnnotationPage::SaveComment(BookDatabase& db, TCommentControl& control)
{
    // Nothing unsaved, or a position below 2, counts as success. When Keeps() is false the save is
    // refused.
    if (!Unsaved(&control) || m_position < 2)
        return true;
    if (!Keeps())
        return false;
    try {
        // writerFor can throw while reading columns, which is why the writer is made inside the
        // try.
        TCommentWriter writer = writerFor(db);
        return saveWith(writer, control);
    } catch (const BookDbError& error) {
        qWarning("saving an annotation: %s", error.what());
        return false;
    }
}

bool TAnnotationPage::Save(BookDatabase& db)
{
    const std::vector<TCommentControl*> all = m_controls.Snapshot();
    // Returns at once when nothing is unsaved, so no transaction is opened for a clean page.
    if (std::none_of(all.begin(), all.end(), Unsaved) || m_position < 2)
        return true;
    if (!Keeps())
        return false;
    // A commit per annotation made leaving a full page many times slower than a plain turn.
    std::vector<std::pair<TCommentControl*, qint64>> written;
    bool ok = true;
    try {
        TCommentWriter writer = writerFor(db);
        BookTransaction transaction(db);
        for (TCommentControl* c : all) {
            if (!Unsaved(c))
                continue;
            // The id from before the write is kept, so a rolled-back insert can put the control
            // back to its earlier id.
            const qint64 id = c->Id();
            // saveWith comes first, so each control is tried even after an earlier one failed; ok
            // ends false if any failed.
            ok = saveWith(writer, *c) && ok;
            // Only controls that saved are recorded; failed ones are still modified and need no
            // undo.
            if (!c->Modified())
                written.emplace_back(c, id);
        }
        transaction.commit();
        return ok;
    } catch (const BookDbError& error) {
        qWarning("saving the page's annotations: %s", error.what());
        // Nothing of the page was kept: what was written stays to be written.
        for (const auto& [c, id] : written) {
            // The rollback discarded these writes, so each control gets its old id and is marked
            // modified again to be saved later.
            c->SetId(id);
            c->SetModified(true);
        }
        return false;
    }
}

void TAnnotationPage::Free(bool erase)
{
    m_controls.ClearAll(erase);
}

void TAnnotationPage::Rezoom(QImage* bitmap, double zoom)
{
    // Uses the same rule for a bad zoom as Reset.
    const double newZoom = zoom > 0 && std::isfinite(zoom) ? zoom : 1.0;
    for (TCommentControl* c : m_controls.Snapshot()) {
        // The modified flag is restored at the end, so a rezoom alone never makes a control count
        // as unsaved.
        const bool modified = c->Modified();
        // Geometry and pen width only, through book units as a save and a load would take them;
        // the data (texts, dates) is left alone.
        const TCommentRecord record = CommentToRecord(*c, m_zoom);
        c->SetPageBitmap(bitmap);
        TCommentPenStyle pen = c->Style().Pen();
        // The pen width is rebuilt from book units, not scaled from the screen width, so repeated
        // zooms do not pile up rounding.
        pen.width = record.penWidth * newZoom;
        c->Style().SetPen(pen);
        PlaceCommentFromRecord(*c, record, newZoom);
        c->SetModified(modified);
    }
    m_zoom = newZoom;
    Repaint(bitmap);
}

void TAnnotationPage::Repaint(QImage* bitmap)
{
    m_bitmap = bitmap;
    const std::vector<TCommentControl*> all = m_controls.Snapshot();
    // Paints from back to front, so controls nearer the front draw over those behind them.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        (*it)->SetPageBitmap(bitmap);
        (*it)->Paint();
    }
}

void TAnnotationPage::PaintOnto(QImage& frame) const
{
    PaintCommentsOnto(m_controls, frame);
}

TCommentControl* TAnnotationPage::HitTest(QPoint point) const
{
    // Walks the stack from the front, so the topmost control under the point wins.
    for (TCommentControl* c : m_controls.Snapshot()) {
        if (c->Bounds().contains(point))
            return c;
    }
    return nullptr;
}

// Collects every control in front of the given one that overlaps it, directly or through a chain.
// For example, if C is at index 3, B at 1 overlaps C, and A at 0 overlaps only B, both A and B are
// returned. The result is sorted front first.
std::vector<TCommentControl*> TAnnotationPage::CollectOverlapping(TCommentControl* control) const
{
    std::set<TCommentControl*> found;
    std::vector<TCommentControl*> pending = { control };
    while (!pending.empty()) {
        TCommentControl* current = pending.back();
        pending.pop_back();
        const int index = m_controls.IndexOf(current);
        for (int i = 0; i < index; ++i) {
            TCommentControl* front = m_controls.At(i);
            if (front != control && !found.count(front) && front->Bounds().intersects(current->Bounds())) {
                found.insert(front);
                pending.push_back(front);
            }
        }
    }
    std::vector<TCommentControl*> ordered(found.begin(), found.end());
    std::sort(ordered.begin(), ordered.end(), [this](TCommentControl* a, TCommentControl* b) {
        return m_controls.IndexOf(a) < m_controls.IndexOf(b);
    });
    return ordered;
}

void TAnnotationPage::BringToFront(TCommentControl* control)
{
    if (m_controls.IndexOf(control) < 0)
        return;
    // Everything in front that overlaps is erased along with the control. The overlapping controls
    // are then repainted back to front, and the control is painted last, on top.
    const std::vector<TCommentControl*> over = CollectOverlapping(control);
    for (TCommentControl* c : over)
        c->Erase();
    control->Erase();
    for (auto it = over.rbegin(); it != over.rend(); ++it)
        (*it)->Paint();
    control->Paint();
    // The stack order changes only after painting, so the erase and repaint above used the old
    // order.
    m_controls.MoveToFront(control);
}

void TAnnotationPage::Select(TCommentControl* control)
{
    if (m_controls.IndexOf(control) < 0)
        return;
    BringToFront(control);
    control->SetSelected(true);
    if (control->Kind() == ckSingleText)
        control->StoreCalloutOffsets();
}

void TAnnotationPage::MoveBy(TCommentControl* c, QPoint delta, QSize viewSize, int toolbarHeight)
{
    // Works only when editing is allowed, the control is on this page, it is unlocked, and the
    // delta is not zero.
    if (!CanEdit() || m_controls.IndexOf(c) < 0 || c->Locked() || delta.isNull())
        return;
    c->Erase();
    const int oldLeft = c->Left();
    const int oldTop = c->Top();
    const int m = c->Margin();
    // Clamps the box inside the view less its margin, and below the toolbar. With an 800-pixel
    // view, width 100 and margin 4, left stays within 4..696; if the view is too small, the upper
    // bound wins.
    const int left = std::min(std::max(oldLeft + delta.x(), m), viewSize.width() - c->Width() - m);
    const int top
        = std::min(std::max(oldTop + delta.y(), toolbarHeight + m), viewSize.height() - c->Height() - m);
    c->SetLeft(left);
    c->SetTop(top);
    if (c->Kind() == ckPencil) {
        std::vector<QPoint> points = c->Points();
        // Pencil points move by the shift actually applied after clamping, not by the raw delta,
        // so the stroke stays on its box.
        const QPoint shift(left - oldLeft, top - oldTop);
        for (QPoint& p : points)
            p += shift;
        c->SetPoints(std::move(points));
    } else if (c->Kind() == ckSingleText) {
        // The callout's joint and anchor follow the box through the offsets stored by Select, so
        // Select must run before a move.
        c->SetCoPoint(QPoint(left, top) - c->CoPointOffset());
        c->SetAnchor(QPoint(left, top) - c->AnchorOffset());
    }
    c->Paint();
}

void TAnnotationPage::DragCalloutBox(TCommentControl* c, QPoint delta, QSize viewSize, int toolbarHeight)
{
    // Applies only to an editable, unlocked single-text callout on this page, with a non-zero
    // delta.
    if (!CanEdit() || m_controls.IndexOf(c) < 0 || c->Locked() || c->Kind() != ckSingleText || delta.isNull())
        return;
    c->Erase();
    const int m = c->Margin();
    const QPoint anchor = c->Anchor();
    // o is the joint's new x. The box spans from the anchor to o plus the stub and rect width r,
    // growing right when the anchor is left of o and left otherwise.
    int o = c->CoPoint().x() + delta.x();
    const int r = c->CalloutStub() + c->RectWidth();
    int width = 0;
    // For example, with anchor (100,200), joint (150,250), delta (10,0), r 60, margin 2 and view
    // width 800: o is 160 and stays there, width is 120 and left is 100.
    if (anchor.x() < o) {
        o = std::min(o, viewSize.width() - r - m);
        width = o + r - anchor.x();
    } else {
        o = std::max(o, m);
        width = std::max(r, anchor.x() - o);
    }
    const int left = std::min(anchor.x(), o);
    // The joint stays at least 9 pixels plus margin below the toolbar. The height is the vertical
    // gap plus 9, at least 18, and the top is the higher of the anchor and 9 above the joint.
    int joint = std::max(c->CoPoint().y() + delta.y(), toolbarHeight + 9 + m);
    int height = std::max(std::abs(anchor.y() - joint) + 9, 18);
    const int top = std::min(anchor.y(), joint - 9);
    // A box running past the bottom margin is shortened, and the joint moves to 9 pixels above its
    // new bottom.
    if (top + height + m > viewSize.height()) {
        height = viewSize.height() - top - m;
        joint = top + height - 9;
    }
    c->SetInnerRect(QRect(left, top, width, height));
    c->SetCoPoint(QPoint(o, joint));
    c->Paint();
}

bool TAnnotationPage::Delete(BookDatabase& db, TCommentControl* control)
{
    // A control not on this page counts as already deleted.
    if (m_controls.IndexOf(control) < 0)
        return true;
    if (!Keeps())
        return false;
    // An id of 0 or below has no stored rows, so only the control is removed.
    if (control->Id() > 0) {
        try {
            DeleteCommentRows(db, control->Id());
        } catch (const BookDbError& error) {
            qWarning("deleting an annotation: %s", error.what());
            // On a database failure the control stays on the page, so page and book still agree.
            return false;
        }
    }
    // Whatever lies in front of it is lifted first, so that the erase leaves no stale pixels.
    BringToFront(control);
    m_controls.Remove(control);
    return true;
}

bool TAnnotationPage::DeleteAll(BookDatabase& db)
{
    // When the page may not be changed, this succeeds only if there was nothing to delete.
    if (!Keeps())
        return m_controls.IsEmpty();
    if (m_pageId > 0) {
        try {
            DeletePageCommentRows(db, m_pageId);
        } catch (const BookDbError& error) {
            qWarning("deleting the annotations of a page: %s", error.what());
            return false;
        }
    }
    // Passes true, unlike Reset and a plain Free(false), so the controls are erased from the page
    // as they go.
    m_controls.ClearAll(true);
    return true;
}
