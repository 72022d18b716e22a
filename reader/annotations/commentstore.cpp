/*
 * Moves annotations between the page's controls and the book's Comments and points tables. On
 * saving, CommentToRecord divides every length by the zoom, and TCommentWriter writes the record
 * with statements it prepares once for each shape. On loading, ReadPageCommentRecords reads a
 * page's rows within size limits. AddCommentFromRecord then drops any row that CheckCommentRecord
 * refuses, creates the control, applies ReadCommentRecord and then PlaceCommentFromRecord, and
 * clears the modified flag. Fill and pen colours are stored as a red-green-blue value with a
 * separate opacity percent; font colours are stored as a signed 32-bit ARGB.
 */
#include "commentstore.h"

#include "bookdatabase.h"
#include "bookprepared.h"
#include "bookquery.h"
#include "commentassets.h"
#include "rounding.h"

#include <algorithm>
#include <cmath>

namespace {

// Most rows read for one page: a page holds a handful; a hostile book could hold millions.
constexpr qint64 kMaxPageComments = 1000;
// Short text columns are at most 255 characters in the schema; a book may hold more.
constexpr qint64 kMaxShortTextBytes = 4096;

// The text columns that ReadPageCommentRecords limits to kMaxShortTextBytes.
const char* const kShortTextFields[]
    = { "FontName", "Url", "Title", "WriterName", "Email", "QQ", "TavioAccount", "SecondName" };

// The value of a field the query may lack (books made by older programs).
BookValue Field(const BookQuery& q, const char* name)
{
    // A missing column gives an empty BookValue, so the conversions below return whatever that
    // converts to instead of failing.
    return q.hasField(name) ? q.value(name) : BookValue();
}

double Real(const BookQuery& q, const char* name)
{
    return Field(q, name).asDouble();
}

qint64 Int(const BookQuery& q, const char* name)
{
    return Field(q, name).asInt64();
}

// A stored length scaled to the view; checked by CheckCommentRecord before any use.
int Scaled(double bookValue, double zoom)
{
    // Halves go to the even neighbour, so a stored 3 at zoom 1.5 (4.5) gives 4 and 5.5 gives 6.
    return RoundHalfEven(bookValue * zoom);
}

QPoint ScaledPoint(double x, double y, double zoom)
{
    return QPoint(Scaled(x, zoom), Scaled(y, zoom));
}

bool InExtent(double bookValue, double zoom)
{
    // Tests the scaled value: NaN, infinity, or anything past kMaxCommentExtent in either
    // direction fails, so a checked value rounds to an int within range.
    const double v = bookValue * zoom;
    return std::isfinite(v) && std::fabs(v) <= kMaxCommentExtent;
}

int ClampedInt(qint64 v, int low, int high)
{
    // Clamps in 64 bits before narrowing, so 5000000000 for a font size gives 200 rather than a
    // wrapped int.
    return int(std::clamp<qint64>(v, low, high));
}

BookValue Text(const AnsiString& text)
{
    return BookValue::fromText(text);
}

} // namespace

qint64 ColorRefOf(QRgb argb)
{
    // Red, green and blue from the low byte upwards, with alpha dropped: qRgba(0x12, 0x34, 0x56,
    // 204) gives 0x563412.
    return qint64(qRed(argb)) | (qint64(qGreen(argb)) << 8) | (qint64(qBlue(argb)) << 16);
}

QRgb RgbOfColorRef(qint64 colorRef, int alphaByte)
{
    // Reads only the low three bytes and takes the alpha separately, clamped to 0..255: 0x563412
    // with 204 gives back qRgba(0x12, 0x34, 0x56, 204).
    const auto v = quint32(colorRef);
    return qRgba(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), std::clamp(alphaByte, 0, 255));
}

qint64 SignedArgb(QRgb argb)
{
    // Reinterprets the ARGB as a signed 32-bit value, so opaque colours are negative: 0xFF0000FF
    // becomes -16776961.
    return qint64(qint32(quint32(argb)));
}

QRgb ArgbOfSigned(qint64 value)
{
    // The inverse keeps the low 32 bits as they are, so -16776961 gives 0xFF0000FF again.
    return QRgb(quint32(value & 0xFFFFFFFF));
}

TCommentRecord CommentToRecord(const TCommentControl& c, double zoom)
{
    // A zoom that is not a finite positive number is taken as 1, so nothing is divided by zero.
    const double z = zoom > 0 && std::isfinite(zoom) ? zoom : 1.0;
    // pageId is not taken from the control. Write finds and inserts rows by it, so it must be set
    // on the record before Write.
    TCommentRecord r;
    r.id = c.Id();
    r.kind = c.Kind();
    // View pixels become zoom-1 units held as doubles: a Left of 15 at zoom 1.5 is stored as 10.
    r.left = c.Left() / z;
    r.top = c.Top() / z;
    r.width = c.Width() / z;
    r.height = c.Height() / z;
    const TCommentShowStyle& s = c.Style();
    r.alpha = s.Alpha();
    r.penAlpha = s.PenAlpha();
    r.border = s.Border();
    // The fill and pen colours lose their alpha here; Alpha and PenAlpha, stored beside them,
    // restore it on reading.
    r.color = ColorRefOf(s.Color());
    r.fontName = s.Font().name;
    r.fontSize = s.Font().size;
    r.fontColor = SignedArgb(s.Font().color);
    r.penWidth = s.Pen().width / z;
    r.penColor = ColorRefOf(s.Pen().color);
    r.penDashStyle = s.Pen().dashStyle;
    r.lineTexture = c.LineTexture();
    r.coPointX = c.CoPoint().x() / z;
    r.coPointY = c.CoPoint().y() / z;
    r.locked = c.Locked();
    r.anchorX = c.Anchor().x() / z;
    r.anchorY = c.Anchor().y() / z;
    r.rectWidth = c.RectWidth() / z;
    r.rectHeight = c.RectHeight() / z;
    r.url = c.Url();
    const TComment& data = c.Comment();
    r.context = data.Context();
    r.contextWithheld = data.ContextWithheld();
    r.date = data.Date();
    r.processReplyState = data.ProcessReplyState();
    r.title = data.Title();
    r.writerName = data.WriterName();
    r.email = data.Email();
    r.qq = data.QQ();
    r.account = data.Account();
    r.secondName = data.SecondName();
    // Only a pencil records points. Other kinds leave the list empty, so Write removes any points
    // rows they have.
    if (c.Kind() == ckPencil) {
        for (const QPoint p : c.Points())
            r.points.push_back(QPointF(p.x() / z, p.y() / z));
    }
    return r;
}

TCommentRowCheck CheckCommentRecord(const TCommentRecord& r, double zoom)
{
    // The first failing test decides the result, in this order: kind, zoom, the extent of every
    // length, a positive rectangle, then the pencil's points.
    if (!IsDrawableCommentKind(r.kind))
        return TCommentRowCheck::BadKind;
    if (!(zoom > 0) || !std::isfinite(zoom))
        return TCommentRowCheck::OutOfRange;
    for (double v : { r.left, r.top, r.width, r.height, r.coPointX, r.coPointY, r.anchorX, r.anchorY,
             r.rectWidth, r.rectHeight }) {
        if (!InExtent(v, zoom))
            return TCommentRowCheck::OutOfRange;
    }
    // Judged after scaling: a stored width of 0.3 at zoom 1 rounds to 0 and fails, as does a Left
    // or Top that rounds to 0 or below.
    if (Scaled(r.left, zoom) <= 0 || Scaled(r.top, zoom) <= 0 || Scaled(r.width, zoom) <= 0
        || Scaled(r.height, zoom) <= 0)
        return TCommentRowCheck::NotPositive;
    if (r.kind == ckPencil) {
        // A pencil needs 1..kMaxPencilPoints points. ReadPageCommentRecords gives an over-long
        // stroke one point past the limit so that it fails here.
        if (r.points.empty() || r.points.size() > size_t(kMaxPencilPoints))
            return TCommentRowCheck::BadPoints;
        for (const QPointF p : r.points) {
            if (!InExtent(p.x(), zoom) || !InExtent(p.y(), zoom))
                return TCommentRowCheck::BadPoints;
        }
    }
    return TCommentRowCheck::Ok;
}

void ReadCommentRecord(TCommentControl& c, const TCommentRecord& r, double zoom)
{
    // Sets only the style and the data; position, points and callout geometry are left to
    // PlaceCommentFromRecord.
    c.SetId(r.id);
    TCommentShowStyle& s = c.Style();
    // The percentages are set before the colours because the colours' alpha bytes are derived from
    // them: 80 % gives 204.
    s.SetAlpha(ClampedInt(r.alpha, 0, 100));
    s.SetPenAlpha(ClampedInt(r.penAlpha, 0, 100));
    s.SetBorder(r.border);
    s.SetColor(RgbOfColorRef(r.color, AlphaByteOfPercent(s.Alpha())));
    TCommentFont font = s.Font();
    font.name = r.fontName;
    font.size = ClampedInt(r.fontSize, 1, 200);
    font.color = ArgbOfSigned(r.fontColor);
    s.SetFont(font);
    TCommentPenStyle pen = s.Pen();
    // The stored width is at zoom 1. NaN or infinity becomes 0, the rest is clamped to
    // 0..kMaxPenWidth, and then it is scaled: 2 at zoom 1.5 gives a 3-pixel pen.
    const double width = std::isfinite(r.penWidth) ? std::clamp(r.penWidth, 0.0, kMaxPenWidth) : 0.0;
    pen.width = width * zoom;
    pen.color = RgbOfColorRef(r.penColor, AlphaByteOfPercent(s.PenAlpha()));
    pen.dashStyle = ClampedInt(r.penDashStyle, 0, 4);
    s.SetPen(pen);
    c.SetLineTexture(ClampedInt(r.lineTexture, 0, 17));
    c.SetLocked(r.locked);
    c.SetUrl(r.url);
    TComment& data = c.Comment();
    data.SetContext(r.context);
    data.SetContextWithheld(r.contextWithheld);
    data.SetProcessReplyState(ClampedInt(r.processReplyState, 0, 4));
    data.SetTitle(r.title);
    // After the texts, whose setters stamp a missing date: a row without a date stays without.
    data.SetDate(r.date);
    data.SetWriterName(r.writerName);
    data.SetEmail(r.email);
    data.SetQQ(r.qq);
    data.SetAccount(r.account);
    data.SetSecondName(r.secondName);
}

void PlaceCommentFromRecord(TCommentControl& c, const TCommentRecord& r, double zoom)
{
    // The stored rectangle scaled to the view: a Left of 10 at zoom 1.5 gives 15.
    const int l = Scaled(r.left, zoom);
    const int t = Scaled(r.top, zoom);
    const int w = Scaled(r.width, zoom);
    const int h = Scaled(r.height, zoom);
    if (c.Kind() == ckPencil) {
        std::vector<QPoint> points;
        points.reserve(r.points.size());
        for (const QPointF p : r.points)
            points.push_back(ScaledPoint(p.x(), p.y(), zoom));
        c.SetPoints(std::move(points));
    }
    if (c.Kind() == ckSingleText) {
        c.SetAnchor(ScaledPoint(r.anchorX, r.anchorY, zoom));
        c.SetCoPoint(ScaledPoint(r.coPointX, r.coPointY, zoom));
        c.SetRectWidth(Scaled(r.rectWidth, zoom));
        c.SetRectHeight(Scaled(r.rectHeight, zoom));
        // The stub is not stored; it is rebuilt from the tool's length at the current zoom, 15 at
        // zoom 1.5.
        c.SetCalloutStub(RoundHalfEven(kCalloutStubLength * zoom));
        // The inner top-left minus the anchor and minus CoPoint, the same offsets
        // StoreCalloutOffsets keeps.
        c.SetAnchorOffset(QPoint(l - c.Anchor().x(), t - c.Anchor().y()));
        c.SetCoPointOffset(QPoint(l - c.CoPoint().x(), t - c.CoPoint().y()));
    } else {
        // Kept for every kind, so that a save writes back what was read.
        c.SetAnchor(ScaledPoint(r.anchorX, r.anchorY, zoom));
        c.SetCoPoint(ScaledPoint(r.coPointX, r.coPointY, zoom));
        c.SetRectWidth(Scaled(r.rectWidth, zoom));
        c.SetRectHeight(Scaled(r.rectHeight, zoom));
    }
    // The stored rectangle wins over the kind's own creation size, and comes back as it was
    // stored: going through SetBoundsRect would grow it by a pixel on every side at each load for
    // pens whose half width rounds up (3 px, which is 2 px at zoom 1.5).
    c.SetInnerRect(QRect(l, t, w, h));
}

TCommentControl* AddCommentFromRecord(TCommentControls& controls, QImage* bitmap, const TCommentRecord& r,
    double zoom, const TCommentPictures& pictures)
{
    // A refused row creates no control and returns null.
    if (CheckCommentRecord(r, zoom) != TCommentRowCheck::Ok)
        return nullptr;
    const int l = Scaled(r.left, zoom);
    const int t = Scaled(r.top, zoom);
    const int w = Scaled(r.width, zoom);
    const int h = Scaled(r.height, zoom);
    TCommentControl* c = nullptr;
    switch (r.kind) {
    case ckLine:
        c = controls.AddLine(bitmap, l, t, w, h);
        break;
    case ckTextureLine:
        c = controls.AddTextureLine(bitmap, l, t, w, h, pictures.Texture(ClampedInt(r.lineTexture, 0, 17)));
        break;
    case ckHighlight:
        // Created at the tool's height, 18 x zoom rounded half to even (22 at zoom 1.25);
        // PlaceCommentFromRecord then sets the stored height.
        c = controls.AddHighlight(bitmap, l, t, w, RoundHalfEven(kHighlightHeight * zoom));
        break;
    case ckPencil: {
        // The rectangle is the span of the scaled points, not the stored rectangle: points (10,
        // 20) and (40, 25) give left 10, top 20, width 30 and height 5, which AddPencil widens by
        // one. The points themselves are set by PlaceCommentFromRecord.
        const QPoint first = ScaledPoint(r.points.front().x(), r.points.front().y(), zoom);
        QRect span(first, first);
        for (const QPointF p : r.points) {
            const QPoint q = ScaledPoint(p.x(), p.y(), zoom);
            span.setLeft(std::min(span.left(), q.x()));
            span.setTop(std::min(span.top(), q.y()));
            span.setRight(std::max(span.right(), q.x()));
            span.setBottom(std::max(span.bottom(), q.y()));
        }
        c = controls.AddPencil(
            bitmap, span.left(), span.top(), span.right() - span.left(), span.bottom() - span.top(), {});
        break;
    }
    case ckLabel:
        c = controls.AddLabel(bitmap, l, t, w, h, pictures.label);
        break;
    case ckSingleText:
        // Anchor, CoPoint and the box size start at zero and are set from the record by
        // PlaceCommentFromRecord.
        c = controls.AddCallout(bitmap, l, t, w, h, RoundHalfEven(kCalloutStubLength * zoom), {}, {}, 0, 0);
        break;
    case ckMemo:
        c = controls.AddMemo(bitmap, l, t, w, h);
        break;
    default:
        return nullptr;
    }
    // Read comes before Place and the flag is cleared last, because their setters mark the control
    // modified and a freshly loaded annotation has nothing to save.
    ReadCommentRecord(*c, r, zoom);
    PlaceCommentFromRecord(*c, r, zoom);
    c->SetModified(false);
    return c;
}

void ReadPageCommentRecords(
    BookDatabase& db, qint64 pageId, const std::function<void(const TCommentRecord&)>& onRecord)
{
    const BookParams page = { { "pid", BookValue::fromInt(pageId) } };
    // Counted first so the loop stops at the smaller of this count and kMaxPageComments: rows
    // added while reading are not taken, and a huge page stops at 1000.
    const qint64 rows = db.scalar("select count(*) from Comments where Page_id = :pid", page).asInt64();
    BookQuery q(db, "select * from Comments where Page_id = :pid order by id");
    q.setParam("pid", pageId);
    // The field limits bound how much of each text column is read; for Context, isOverLimit below
    // marks the text as withheld.
    q.setFieldLimit("Context", kMaxCommentTextBytes);
    for (const char* field : kShortTextFields)
        q.setFieldLimit(field, kMaxShortTextBytes);
    q.open();
    for (qint64 n = 0; !q.eof() && n < std::min(rows, kMaxPageComments); ++n, q.next()) {
        TCommentRecord r;
        r.id = Int(q, "id");
        r.pageId = pageId;
        // Clamped to -1..1000 only so it fits an int; CheckCommentRecord later rejects anything
        // outside 1..7.
        r.kind = ClampedInt(Int(q, "Cmtype"), -1, 1000);
        r.left = Real(q, "Left");
        r.top = Real(q, "Top");
        r.width = Real(q, "Width");
        r.height = Real(q, "Height");
        r.alpha = ClampedInt(Int(q, "Alpha"), 0, 100);
        r.penAlpha = ClampedInt(Int(q, "PenAlpha"), 0, 100);
        r.border = Field(q, "Border").asBool();
        r.color = Int(q, "Color");
        r.fontName = Field(q, "FontName").asText();
        r.fontSize = ClampedInt(Int(q, "FontSize"), 1, 200);
        r.fontColor = Int(q, "FontColor");
        r.penWidth = Real(q, "PenWidth");
        r.penColor = Int(q, "PenColor");
        r.penDashStyle = ClampedInt(Int(q, "PenDashStyle"), 0, 4);
        r.lineTexture = ClampedInt(Int(q, "LineTexture"), 0, 17);
        r.coPointX = Real(q, "CoPointX");
        r.coPointY = Real(q, "CoPointY");
        r.locked = Field(q, "Locked").asBool();
        r.anchorX = Real(q, "AnchorX");
        r.anchorY = Real(q, "AnchorY");
        r.rectWidth = Real(q, "RectWidth");
        r.rectHeight = Real(q, "RectHeight");
        r.url = Field(q, "Url").asText();
        // A Context past its limit is marked withheld, so RecordValues leaves it out and the book
        // keeps the stored text.
        r.contextWithheld = q.hasField("Context") && q.isOverLimit("Context");
        r.context = Field(q, "Context").asText();
        const BookValue date = Field(q, "Date");
        r.date = date.isNull() ? QDateTime() : date.asDateTime();
        // The first day of year 1 is how other programs write "no date".
        if (r.date.isValid() && r.date.date() == QDate(1, 1, 1))
            r.date = QDateTime();
        r.processReplyState = ClampedInt(Int(q, "ProcessReplyState"), 0, 4);
        r.title = Field(q, "Title").asText();
        r.writerName = Field(q, "WriterName").asText();
        r.email = Field(q, "Email").asText();
        r.qq = Field(q, "QQ").asText();
        r.account = Field(q, "TavioAccount").asText();
        r.secondName = Field(q, "SecondName").asText();
        // Points are read only for pencils: one count query, then the rows in rowid order.
        if (r.kind == ckPencil) {
            const BookParams owner = { { "cid", BookValue::fromInt(r.id) } };
            const qint64 count
                = db.scalar("select count(*) from points where Comment_id = :cid", owner).asInt64();
            // Too many points make the row unusable (CheckCommentRecord): none are read.
            if (count <= kMaxPencilPoints) {
                BookQuery points(db, "select pt_x, pt_y from points where Comment_id = :cid order by rowid");
                points.setParam("cid", r.id);
                points.open();
                // Bounded by the count just taken, so rows added between the two queries are not
                // read.
                for (; !points.eof() && r.points.size() < size_t(count); points.next())
                    r.points.push_back(QPointF(points.asDouble("pt_x"), points.asDouble("pt_y")));
            } else {
                // All of these points are at the origin; only their number, one past the limit,
                // matters to CheckCommentRecord.
                r.points.assign(size_t(kMaxPencilPoints) + 1, QPointF());
            }
        }
        // Every row reaches the callback, including rows that CheckCommentRecord would refuse;
        // this function checks nothing.
        onRecord(r);
    }
}

namespace {

// The values of a record by column name; the Context only when it was read.
BookParams RecordValues(const TCommentRecord& r)
{
    BookParams values = {
        { "Page_id", BookValue::fromInt(r.pageId) },
        { "Cmtype", BookValue::fromInt(r.kind) },
        { "Left", BookValue::fromDouble(r.left) },
        { "Top", BookValue::fromDouble(r.top) },
        { "Width", BookValue::fromDouble(r.width) },
        { "Height", BookValue::fromDouble(r.height) },
        { "Alpha", BookValue::fromInt(r.alpha) },
        { "PenAlpha", BookValue::fromInt(r.penAlpha) },
        { "Border", BookValue::fromBool(r.border) },
        { "Color", BookValue::fromInt(r.color) },
        { "FontName", Text(r.fontName) },
        { "FontSize", BookValue::fromInt(r.fontSize) },
        { "FontColor", BookValue::fromInt(r.fontColor) },
        { "PenWidth", BookValue::fromDouble(r.penWidth) },
        { "PenColor", BookValue::fromInt(r.penColor) },
        { "PenDashStyle", BookValue::fromInt(r.penDashStyle) },
        { "LineTexture", BookValue::fromInt(r.lineTexture) },
        { "CoPointX", BookValue::fromDouble(r.coPointX) },
        { "CoPointY", BookValue::fromDouble(r.coPointY) },
        { "Locked", BookValue::fromBool(r.locked) },
        { "AnchorX", BookValue::fromDouble(r.anchorX) },
        { "AnchorY", BookValue::fromDouble(r.anchorY) },
        { "RectWidth", BookValue::fromDouble(r.rectWidth) },
        { "RectHeight", BookValue::fromDouble(r.rectHeight) },
        { "Url", Text(r.url) },
        { "Date", r.date.isValid() ? BookValue::fromDateTime(r.date) : BookValue() },
        { "ProcessReplyState", BookValue::fromInt(r.processReplyState) },
        { "Title", Text(r.title) },
        { "WriterName", Text(r.writerName) },
        { "Email", Text(r.email) },
        { "QQ", Text(r.qq) },
        { "TavioAccount", Text(r.account) },
        { "SecondName", Text(r.secondName) },
    };
    // Without Context, an update leaves the stored text as it is.
    if (!r.contextWithheld)
        values.push_back({ "Context", Text(r.context) });
    return values;
}

// Every column a record writes, in RecordValues' order, Context last.
const std::vector<QByteArray>& RecordColumnNames()
{
    // Built once, on the first call, from a default record; only the names are kept and the values
    // are dropped.
    static const std::vector<QByteArray> names = [] {
        std::vector<QByteArray> all;
        for (const auto& [name, value] : RecordValues(TCommentRecord()))
            all.push_back(name);
        return all;
    }();
    return names;
}

} // namespace

QList<QByteArray> CommentColumns(BookDatabase& db)
{
    // The Comments table's column names as this book has them; TCommentWriter writes only columns
    // found here.
    return db.columnNames("Comments");
}

TCommentWriter::TCommentWriter(BookDatabase& db, QList<QByteArray> columns)
    : m_db(db)
    , m_columns(std::move(columns))
{
}

TCommentWriter::~TCommentWriter() = default;

std::unique_ptr<BookPreparedStatement>& TCommentWriter::statementFor(bool update, bool withContext)
{
    // One cached statement per combination of update or insert with or without Context, so four at
    // most, each prepared on first use and then reused.
    std::unique_ptr<BookPreparedStatement>& statement = m_rowStatements[update][withContext];
    if (statement)
        return statement;
    // Columns the book lacks (older books) are not written; a withheld context stays as stored.
    QByteArrayList names;
    for (const QByteArray& name : RecordColumnNames()) {
        // Compared without regard to case, so a book that spells a column differently still
        // matches.
        const bool has = std::any_of(m_columns.begin(), m_columns.end(),
            [&](const QByteArray& column) { return column.compare(name, Qt::CaseInsensitive) == 0; });
        if (has && (withContext || name != "Context"))
            names.append(name);
    }
    QByteArray sql;
    if (update) {
        QByteArray sets;
        for (const QByteArray& name : names)
            sets += (sets.isEmpty() ? "" : ", ") + QByteArray("[") + name + "] = :" + name;
        sql = "update Comments set " + sets + " where id = :id";
    } else {
        QByteArray marks;
        for (const QByteArray& name : names)
            marks += (marks.isEmpty() ? ":" : ", :") + name;
        // The same names, bracketed in the column list and repeated as named parameters in the
        // values.
        sql = "insert into Comments ([" + names.join("], [") + "]) values (" + marks + ")";
    }
    statement = m_db.prepare(sql);
    return statement;
}

qint64 TCommentWriter::Write(const TCommentRecord& r)
{
    BookParams values = RecordValues(r);
    // The row and its points are written in one transaction, committed only at the end.
    BookTransaction transaction(m_db);
    qint64 id = r.id;
    if (id > 0) {
        // Located among the page's rows, as they were read. A row that is gone was deleted, by
        // this reader or by another one on the same book: writing it again would bring the
        // annotation back under a new id.
        if (!m_findRow)
            m_findRow = m_db.prepare("select id from Comments where id = :id and Page_id = :pid");
        m_findRow->bind("id", id);
        m_findRow->bind("pid", r.pageId);
        // Returns 0 with nothing executed and the transaction not committed.
        if (m_findRow->scalar().isNull())
            return 0;
        // id is bound only for an update, whose where clause needs it; an insert lets the book
        // assign one.
        values.push_back({ "id", BookValue::fromInt(id) });
        statementFor(true, !r.contextWithheld)->execute(values);
    } else {
        statementFor(false, !r.contextWithheld)->execute(values);
        // The new row's id, used for the points and returned to the caller.
        id = m_db.lastInsertRowId();
    }
    // Points are replaced as a whole: a stroke's point count may have changed since it was read.
    if (!m_deletePoints) {
        m_deletePoints = m_db.prepare("delete from points where Comment_id = :cid");
        m_insertPoint = m_db.prepare("insert into points (Comment_id, pt_x, pt_y) values (:cid, :x, :y)");
    }
    // For a record with no points this only clears the old rows.
    m_deletePoints->execute({ { "cid", BookValue::fromInt(id) } });
    for (const QPointF p : r.points) {
        m_insertPoint->execute({ { "cid", BookValue::fromInt(id) }, { "x", BookValue::fromDouble(p.x()) },
            { "y", BookValue::fromDouble(p.y()) } });
    }
    transaction.commit();
    return id;
}

qint64 WriteCommentRecord(BookDatabase& db, const TCommentRecord& record)
{
    // A one-off writer that reads the columns and prepares statements again on every call; a loop
    // over many records can keep one TCommentWriter instead.
    TCommentWriter writer(db, CommentColumns(db));
    return writer.Write(record);
}

void DeleteCommentRows(BookDatabase& db, qint64 commentId)
{
    const BookParams id = { { "id", BookValue::fromInt(commentId) } };
    BookTransaction transaction(db);
    // Deletes the points first and then the row, inside one transaction committed at the end.
    db.execute("delete from points where Comment_id = :id", id);
    db.execute("delete from Comments where id = :id", id);
    transaction.commit();
}

void DeletePageCommentRows(BookDatabase& db, qint64 pageId)
{
    const BookParams page = { { "pid", BookValue::fromInt(pageId) } };
    BookTransaction transaction(db);
    // Finds the page's points through a subquery on Comments, so it must run before the Comments
    // rows are deleted.
    db.execute("delete from points where Comment_id in (select id from Comments where Page_id = :pid)", page);
    db.execute("delete from Comments where Page_id = :pid", page);
    transaction.commit();
}

std::vector<TCommentListEntry> ListBookComments(
    BookDatabase& db, const std::function<std::optional<int>(qint64 pageId)>& pageNumberOf)
{
    std::vector<TCommentListEntry> entries;
    // Lists every annotation of the book with no row limit, ordered by page and then id; only
    // Context is size-limited.
    BookQuery q(db, "select id, Page_id, Cmtype, Context from Comments order by Page_id, id");
    q.setFieldLimit("Context", kMaxCommentTextBytes);
    q.open();
    for (; !q.eof(); q.next()) {
        TCommentListEntry e;
        e.id = q.asInt64("id");
        e.pageId = q.asInt64("Page_id");
        e.kind = q.asInt("Cmtype");
        e.context = q.asText("Context");
        // Without a pageNumberOf function the entry keeps its default page number.
        if (pageNumberOf)
            e.pageNumber = pageNumberOf(e.pageId);
        entries.push_back(std::move(e));
    }
    return entries;
}
