#pragma once

// Annotations in the book file: one `Comments` row per annotation, one `points` row per point of a
// pencil stroke. The book keeps every position, length and pen width divided by the zoom of the
// view (a zoom-free "book unit"); reading multiplies by the zoom and rounds half to even.
//
// A book is outside input: every value read is range-checked before it is used. A row whose kind
// is not 1..7, whose scaled left, top, width or height is not positive, whose geometry is not a
// finite number inside kMaxCommentExtent, or whose stroke has no points or more than
// kMaxPencilPoints is skipped and stays in the file untouched. Dash style (0..4), pattern
// (0..17), opacities (0..100), font size (1..200), pen width (0..kMaxPenWidth) and reply state
// (0..4) are clamped.
//
// Writes go through the book layer with bound parameters, one transaction (or savepoint) per
// annotation.

#include "commentcontrol.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BookDatabase;
class BookPreparedStatement;
struct TCommentPictures;

// Largest position or length, in pixels at the current zoom, a stored annotation may have.
constexpr double kMaxCommentExtent = 30000;
// Most points a stored pencil stroke may have.
constexpr int kMaxPencilPoints = 20000;
// Widest pen, in book units.
constexpr double kMaxPenWidth = 100;
// Longest annotation text read from a book, in bytes; a longer one reads as empty and is left as
// stored when the annotation is saved without a new text.
constexpr qint64 kMaxCommentTextBytes = 64 * 1024;

// One `Comments` row (and its points) in book units, colours as the file stores them.
struct TCommentRecord
{
    qint64 id = 0;
    qint64 pageId = 0;
    int kind = 0;
    double left = 0, top = 0, width = 0, height = 0;
    int alpha = 80;
    int penAlpha = 80;
    bool border = false;
    qint64 color = 0; // red in the low byte, no alpha (a Windows colour value)
    AnsiString fontName;
    int fontSize = 8;
    qint64 fontColor = 0; // full ARGB as a signed 32-bit number
    double penWidth = 2;
    qint64 penColor = 0; // as color
    int penDashStyle = 0;
    int lineTexture = 0;
    double coPointX = 0, coPointY = 0;
    bool locked = false;
    double anchorX = 0, anchorY = 0;
    double rectWidth = 0, rectHeight = 0;
    AnsiString url;
    AnsiString context;
    bool contextWithheld = false; // over kMaxCommentTextBytes: not read, never overwritten
    QDateTime date; // invalid: unset
    int processReplyState = 0;
    AnsiString title, writerName, email, qq, account, secondName;
    std::vector<QPointF> points;
};

// The colour encodings of the file.
qint64 ColorRefOf(QRgb argb); // 0x00BBGGRR
QRgb RgbOfColorRef(qint64 colorRef, int alphaByte);
qint64 SignedArgb(QRgb argb); // the ARGB bits as a signed 32-bit number
QRgb ArgbOfSigned(qint64 value); // the low 32 bits

// The record an annotation is saved as, at zoom (> 0).
TCommentRecord CommentToRecord(const TCommentControl& control, double zoom);

// Why a record was not turned into an annotation.
enum class TCommentRowCheck { Ok, BadKind, NotPositive, OutOfRange, BadPoints };
TCommentRowCheck CheckCommentRecord(const TCommentRecord& record, double zoom);

// Appends the annotation of record to controls, drawn on bitmap at zoom, with the pictures of
// its kind; not painted, not modified. Null (nothing added) when CheckCommentRecord refuses it.
TCommentControl* AddCommentFromRecord(TCommentControls& controls, QImage* bitmap,
    const TCommentRecord& record, double zoom, const TCommentPictures& pictures);
// Sets the style, text and data of record on control (values clamped as above).
void ReadCommentRecord(TCommentControl& control, const TCommentRecord& record, double zoom);
// Sets the geometry of record on control: inner rectangle, points, callout parts and offsets.
void PlaceCommentFromRecord(TCommentControl& control, const TCommentRecord& record, double zoom);

// The rows of one page (`Page_id`) by id, each with its points in the order written, handed to
// onRecord one by one, so that what was read before a fault is kept. Throws BookDbError.
void ReadPageCommentRecords(
    BookDatabase& db, qint64 pageId, const std::function<void(const TCommentRecord&)>& onRecord);

// The columns of `Comments` an open book has (one made by an older program lacks some): what a
// writer writes. Throws BookDbError.
QList<QByteArray> CommentColumns(BookDatabase& db);

// Writes records into one open book, each statement prepared once for all of them: a page left
// with hundreds of changed annotations writes them through one writer. Lives no longer than the
// connection stays open.
class TCommentWriter
{
public:
    // columns: CommentColumns of the book.
    TCommentWriter(BookDatabase& db, QList<QByteArray> columns);
    ~TCommentWriter();
    TCommentWriter(const TCommentWriter&) = delete;
    TCommentWriter& operator=(const TCommentWriter&) = delete;

    // Writes one record: a new row when id is 0 (the new id is returned), else the row of that id
    // on the record's page, whose id is returned. A record whose row is gone (deleted, perhaps by
    // another reader on the same book) is not written again: 0 comes back. The points are
    // replaced. One transaction (a savepoint inside a save's); throws BookDbError and then writes
    // nothing.
    qint64 Write(const TCommentRecord& record);

private:
    std::unique_ptr<BookPreparedStatement>& statementFor(bool update, bool withContext);

    BookDatabase& m_db;
    QList<QByteArray> m_columns;
    // [update][with the context]
    std::unique_ptr<BookPreparedStatement> m_rowStatements[2][2];
    std::unique_ptr<BookPreparedStatement> m_findRow;
    std::unique_ptr<BookPreparedStatement> m_deletePoints;
    std::unique_ptr<BookPreparedStatement> m_insertPoint;
};

// One record written by a writer of its own (TCommentWriter::Write).
qint64 WriteCommentRecord(BookDatabase& db, const TCommentRecord& record);

// Deletes annotations with their points, in one transaction. Throw BookDbError.
void DeleteCommentRows(BookDatabase& db, qint64 commentId);
void DeletePageCommentRows(BookDatabase& db, qint64 pageId);

// One annotation of the book for the list of all annotations.
struct TCommentListEntry
{
    qint64 id = 0;
    qint64 pageId = 0;
    std::optional<int> pageNumber; // none when no page of the book has pageId
    int kind = 0; // as stored: may lie outside 1..7
    AnsiString context;
};
// Every annotation of the book by page id and id; pageNumberOf maps a page id to its number
// (none for an unknown id). Throws BookDbError.
std::vector<TCommentListEntry> ListBookComments(
    BookDatabase& db, const std::function<std::optional<int>(qint64 pageId)>& pageNumberOf);
