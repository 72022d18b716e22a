// The book record of the open book and the single-column reads and writes of its books row.

#include "booksession.h"
#include "gbkscan.h"
#include "musicplaylist.h"
#include "pagekinds.h"
#include "rounding.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace {

// Argument order is value, low, high, so each call reads as the value first; qBound itself takes
// the bound order low, value, high.
int Clamped(int value, int low, int high)
{
    return qBound(low, value, high);
}

// Columns the schema upgrade adds: a book whose upgrade step was rolled back still opens, with
// what the step would have written.
BookValue UpgradedColumn(const BookQuery& q, const QByteArray& name, const BookValue& missing)
{
    // hasField asks the open query for the column, so a book whose upgrade step was rolled back
    // reads the given default instead of throwing.
    return q.hasField(name) ? q.value(name) : missing;
}

// An enumerated value outside its range reads as its first value.
int InRangeOrZero(int value, int high)
{
    // For example, a stored PageNumberStyle of 3 with high 2 reads 0, and so does any negative
    // value.
    return value >= 0 && value <= high ? value : 0;
}

} // namespace

// Reads the current books row of query_book into a local record and assigns m_record only at the
// end. A BookDbError from any read therefore leaves the previous record and m_dashStyle as they
// were. query_book must be open on a row, which ConnectBookDatabase and UpgradeBookSchema leave
// so.
void TBookSession::ReadBookRecord()
{
    const BookQuery& q = *query_book;
    if (!q.isOpen() || q.recordCount() == 0)
        throw BookDbError(BookDbError::State, "the book has no books row");

    TBookRecord r;
    r.Id = q.asInt("id");
    // Any stored value other than 1, including null or garbage, becomes type 0.
    r.BookType = q.asInt("BookType") == 1 ? 1 : 0;
    r.CategoryIndex = BookCategoryIndexFromStored(q.asInt("category"));
    r.Keyword = AnsiCut(q.asText("Keyword"), 50);
    r.Title = AnsiCut(q.asText("title"), 80);
    r.Summary = AnsiCut(q.asText("Summary"), kMaxBookSummaryBytes);
    r.Maker = AnsiCut(q.asText("Maker"), 50);
    r.MakeTime = q.asDateTime("MakeTime");
    r.LastReadTime = q.asDateTime("LastReadtime");
    r.LastReadPage = q.asInt("LastReadPage");
    r.Writer = AnsiCut(q.asText("Writer"), 50);
    r.Writer2 = AnsiCut(q.asText("Writer2"), 50);
    r.Publisher = AnsiCut(q.asText("Publisher"), 80);
    r.PublishDate = AnsiCut(q.asText("PublishDate"), 10);
    r.Drawer = AnsiCut(q.asText("Drawer"), 50);
    r.CoverDrawer = AnsiCut(q.asText("CoverDrawer"), 50);
    r.SinglePageSupport = q.asBool("SinglePageSupport");
    r.PageWidth = Clamped(q.asInt("Pagew"), 0, kMaxBookPageSide);
    r.PageHeight = Clamped(q.asInt("Pageh"), 0, kMaxBookPageSide);
    r.PageRoll = Clamped(q.asInt("PageRoll"), 0, kMaxBookPageSide);
    r.ExpandRollStyle = q.asInt("ExpandRollStyle");
    // Margins are stored as floating point; they are truncated to whole pixels and then kept
    // within the page side.
    r.LeftMargin = Clamped(TruncSaturated(q.asDouble("Page_px")), 0, kMaxBookPageSide);
    r.TopMargin = Clamped(TruncSaturated(q.asDouble("page_py")), 0, kMaxBookPageSide);
    // The record keeps the name ExistingFontName returns rather than the stored one, so every
    // metric computed below and later uses that font.
    r.FontName = m_metrics.ExistingFontName(AnsiCut(q.asText("Fontname"), 255));
    r.FontSize = Clamped(q.asInt("FontSize"), 0, 255);
    r.FontBold = q.asBool("IsFontBold");
    r.FontColor = q.asInt("FontColor");
    r.FontAntialias = UpgradedColumn(q, "FontAntialias", BookValue::fromBool(true)).asBool();
    // Both line columns must exist; otherwise the grid is computed from the font, as
    // upgradeLineMetrics would have stored it.
    if (q.hasField("PagelineHeight") && q.hasField("PagelineCount")) {
        r.LineHeight = Clamped(q.asInt("PagelineHeight"), 0, 32767);
        r.LineCount = Clamped(q.asInt("PagelineCount"), 0, 32767);
    } else {
        const TBookLineGrid grid = m_metrics.FontLineMetrics(r.FontName, r.FontSize, r.FontBold);
        r.LineHeight = grid.lineStep;
        r.LineCount = grid.lines;
    }
    // A stored count of 0, whether absent or written as zero, means the count computed from the
    // format at the end is used instead.
    const int storedCharCount
        = Clamped(UpgradedColumn(q, "PageCharCount", BookValue::fromInt(0)).asInt(), 0, 32767);
    r.IndexStyle = Clamped(UpgradedColumn(q, "BookindexStyle", BookValue::fromInt(0)).asInt(), 0, 255);
    r.VertAlign = UpgradedColumn(q, "PageVertAlign", BookValue::fromBool(false)).asBool();
    r.RightTurn = UpgradedColumn(q, "PageRightTurn", BookValue::fromBool(false)).asBool();
    r.TextLineColor = q.asInt("TextLineColor");
    const int lineStyle = q.asInt("TextLineStyle");
    r.PageNumberStyle = InRangeOrZero(q.asInt("PageNumberStyle"), 2);
    r.PageHeaderStyle = InRangeOrZero(q.asInt("PageHeaderstyle"), 1);
    r.PagePictureShowTurn = InRangeOrZero(q.asInt("PagePictureShowTurn"), 1);
    r.PagePictureShowStyle = InRangeOrZero(q.asInt("PagePictureShowStyle"), 2);
    r.PagePermission = q.asInt("PagePermission");
    r.PageCmPermission = q.asInt("PageCmPermission");
    r.PageInterfacePermission = q.asInt("PageInterfacePermission");
    // Whether the media columns exist decides this. Without them PlayMediaMode and
    // PlayMediaAutoStart keep the record's defaults.
    r.HasMedia = HasMediaColumns();
    if (r.HasMedia) {
        r.PlayMediaMode = q.asInt("PlayMediaMode");
        r.PlayMediaAutoStart = q.asBool("PlayMediaAutoStart");
    }

    // The format is built like the one upgradeLineMetrics builds: half the gutter is added to the
    // width, and the byte fields wrap. For example, PageWidth 400 with PageRoll 30 gives a width
    // of 415 and a RightMargin of 30, while a roll of 300 gives a RightMargin of 44.
    TBookPageFormat format;
    format.FontName = r.FontName;
    format.FontSize = quint8(r.FontSize);
    format.Bold = r.FontBold;
    format.PageWidth = r.PageRoll / 2 + r.PageWidth;
    format.PageHeight = r.PageHeight;
    format.LeftMargin = quint8(r.LeftMargin);
    format.TopMargin = quint8(r.TopMargin);
    format.RightMargin = quint8(r.PageRoll);
    format.LineSpacing = 0;
    format.Vertical = r.VertAlign;
    r.GlyphHeight = m_metrics.LinesPerPage(format).glyph;
    const TBookCharGrid chars = m_metrics.CharsPerLine(format);
    r.CharUnitWidth = chars.unitWidth;
    // For example, a stored PageCharCount of 36 wins over a computed 40, and a stored 0 takes the
    // 40.
    r.CharCount = storedCharCount == 0 ? chars.count : storedCharCount;

    // 0 ("无") and unknown styles keep the dash style in use.
    if (lineStyle >= 1 && lineStyle <= 3)
        m_dashStyle = lineStyle - 1;
    r.DashStyle = m_dashStyle;

    m_record = r;
}

// Writes the display settings held in m_record to the current books row in one edit and post. If
// any write fails, the edit is cancelled so the query is back in Browse, and the error is rethrown
// to the caller.
int TBookSession::SaveBookDisplayFields()
{
    BookQuery& q = *query_book;
    try {
        q.edit();
        q.setText("Fontname", m_record.FontName);
        q.setBool("IsFontBold", m_record.FontBold);
        q.setInt("FontColor", m_record.FontColor);
        q.setBool("FontAntialias", m_record.FontAntialias);
        q.setInt("TextLineColor", m_record.TextLineColor);
        q.setInt("TextLineStyle", m_record.DashStyle + 1);
        q.setInt("PageNumberStyle", m_record.PageNumberStyle);
        q.setInt("PageHeaderstyle", m_record.PageHeaderStyle);
        q.setInt("PagePictureShowTurn", m_record.PagePictureShowTurn);
        q.setInt("PagePictureShowStyle", m_record.PagePictureShowStyle);
        q.post();
    } catch (const BookDbError&) {
        if (q.state() != BookQuery::Browse)
            q.cancel();
        throw;
    }
    // Updated only after the post succeeded, so a failed save leaves the dash style that was last
    // read or saved.
    m_dashStyle = m_record.DashStyle;
    return GetPageNumber();
}

// The value query is a separate query object on the books table, kept open between calls. On
// failure it is discarded, so the next call builds it again. ReadBookValue and WriteBookValue need
// it open first.
bool TBookSession::OpenBookValueQuery()
{
    if (m_valueQuery && m_valueQuery->isOpen())
        return true;
    try {
        if (!db.isOpen())
            throw BookDbError(BookDbError::State, "no book open");
        if (!m_valueQuery)
            m_valueQuery = std::make_unique<BookQuery>(db, "select * from books order by id");
        m_valueQuery->open();
        return true;
    } catch (const BookDbError& error) {
        qWarning() << "book value query:" << error.what();
        m_valueQuery.reset();
        m_ui->ShowMessage("Initiatempbook Error");
        return false;
    }
}

// An unknown kind returns true and any failure returns false. A boolean column that reads false
// therefore looks the same as an error to the caller.
QVariant TBookSession::ReadBookValue(const QByteArray& column, int kind)
{
    try {
        if (!m_valueQuery || !m_valueQuery->isOpen())
            throw BookDbError(BookDbError::State, "book value query not open");
        const BookValue value = m_valueQuery->value(column);
        switch (kind) {
        case bvkText:
            return QVariant(value.asText());
        case bvkInteger:
            return QVariant(value.asInt());
        case bvkBoolean:
            return QVariant(value.asBool());
        case bvkDateTime:
            return QVariant(value.asDateTime());
        default:
            return QVariant(true);
        }
    } catch (const BookDbError& error) {
        qWarning() << "ReadBookValue" << column << error.what();
        m_ui->ShowMessage("ReadBookValue Error");
        return QVariant(false);
    }
}

// An unknown kind throws inside the try, so it takes the same path as a database error: the open
// edit is cancelled, a message is shown, and the call returns false.
bool TBookSession::WriteBookValue(const QByteArray& column, const QVariant& value, int kind)
{
    BookQuery* q = m_valueQuery.get();
    try {
        if (!q || !q->isOpen())
            throw BookDbError(BookDbError::State, "book value query not open");
        q->edit();
        switch (kind) {
        case bvkText:
            // GBK bytes as the programs hold texts; a QString from a widget is converted.
            q->setText(column,
                value.typeId() == QMetaType::QString ? ToAnsi(value.toString()) : value.toByteArray());
            break;
        case bvkInteger:
            q->setInt(column, value.toLongLong());
            break;
        case bvkBoolean:
            q->setBool(column, value.toBool());
            break;
        case bvkDateTime:
            q->setDateTime(column, value.toDateTime());
            break;
        default:
            throw BookDbError(BookDbError::State, "unknown value kind");
        }
        q->post();
        return true;
    } catch (const BookDbError& error) {
        if (q && q->isOpen() && q->state() != BookQuery::Browse)
            q->cancel();
        qWarning() << "WriteBookValue" << column << error.what();
        m_ui->ShowMessage("WriteBookValue Error");
        return false;
    }
}

// The size is checked twice: first from the file's metadata, then by reading one byte past the
// limit. A file that grew after the first check is still refused when that extra byte arrives. An
// empty file is refused too.
bool TBookSession::storeBookBlob(const QByteArray& column, const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile() || !query_book || !query_book->isOpen())
        return false;
    if (info.size() > kMaxBookPictureFileBytes)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(kMaxBookPictureFileBytes + 1);
    if (bytes.size() > kMaxBookPictureFileBytes || bytes.isEmpty())
        return false;
    try {
        query_book->edit();
        query_book->setBytes(column, bytes);
        query_book->post();
        return true;
    } catch (const BookDbError& error) {
        if (query_book->state() != BookQuery::Browse)
            query_book->cancel();
        qWarning() << "storing" << column << error.what();
        return false;
    }
}

// Returns empty bytes when there is no open row, no such column, or a read error. Empty is also
// what a stored empty value gives, so callers cannot tell these cases apart.
QByteArray TBookSession::ReadBookBytes(const QByteArray& column) const
{
    const BookQuery* books = query_book.get();
    if (!books || !books->isOpen() || books->isEmpty() || !books->hasField(column))
        return QByteArray();
    try {
        return books->asBytes(column);
    } catch (const BookDbError& error) {
        qWarning() << "reading" << column << error.what();
        return QByteArray();
    }
}

AnsiString TBookSession::ReadBookText(const QByteArray& column) const
{
    const BookQuery* books = query_book.get();
    if (!books || !books->isOpen() || books->isEmpty() || !books->hasField(column))
        return AnsiString();
    try {
        return books->asText(column);
    } catch (const BookDbError& error) {
        qWarning() << "reading" << column << error.what();
        return AnsiString();
    }
}

// Unlike storeBookBlob, this applies no size limit and refuses a column the row lacks, so it
// cannot add a column.
bool TBookSession::WriteBookBytes(const QByteArray& column, const QByteArray& bytes)
{
    BookQuery* books = query_book.get();
    if (!books || !books->isOpen() || books->isEmpty() || !books->hasField(column))
        return false;
    try {
        books->edit();
        books->setBytes(column, bytes);
        books->post();
        return true;
    } catch (const BookDbError& error) {
        if (books->state() != BookQuery::Browse)
            books->cancel();
        qWarning() << "storing" << column << error.what();
        return false;
    }
}

bool TBookSession::HasMediaTable() const
{
    return Query_media && Query_media->isOpen();
}

std::vector<TMediaReco> TBookSession::ReadMusicPlayList()
{
    if (!HasMediaTable())
        return {};
    // Only whether a row holds audio matters here; the extraction reads the audio itself.
    Query_media->setFieldLimit("media", 0);
    Query_media->reopen();
    return BuildMusicPlayList(*Query_media);
}

bool TBookSession::WriteMusicPlayList(const std::vector<TMediaReco>& entries)
{
    if (!HasMediaTable())
        throw BookDbError(BookDbError::State, "no table Medias");
    // Throws rather than returning false, so callers must catch BookDbError when the Medias query
    // is not open.
    return RewriteMediasTable(db, *Query_media, entries);
}

bool TBookSession::SetBookWallpaper(const QString& fileName)
{
    return storeBookBlob("DefaultWallpaper", fileName);
}

bool TBookSession::SetBookPaper(const QString& fileName)
{
    return storeBookBlob("DefaultPaper", fileName);
}

int TBookSession::ScaledGlyphHeight(double zoom) const
{
    // Rounds halves to even: a glyph of 15 at zoom 1.5 gives 22.5, which becomes 22, and at zoom
    // 2.5 gives 37.5, which becomes 38.
    return RoundHalfEven(m_record.GlyphHeight * zoom);
}

qint32 TBookSession::GetBookId() const
{
    // These getters do no checks: query_book must exist and stand on a row, unlike ReadBookText
    // and ReadBookBytes, which check first.
    return query_book->asInt("id");
}

qint32 TBookSession::GetLastReadPage() const
{
    return query_book->asInt("LastReadPage");
}

QDateTime TBookSession::GetLastReadTime() const
{
    return query_book->asDateTime("LastReadtime");
}

AnsiString TBookSession::GetBookTitle() const
{
    return AnsiCut(query_book->asText("title"), 80);
}

AnsiString TBookSession::GetBookGuid() const
{
    return AnsiCut(query_book->asText("guid"), 36);
}

// Pads the page number with zeros to the digit count of pageCount. For example, page 7 of 120
// gives "[007页] " followed by the title. A number with more digits than the count gets no padding.
AnsiString FormatIndexCaption(int pageNumber, const AnsiString& title, int pageCount)
{
    const QByteArray number = QByteArray::number(pageNumber);
    const qsizetype width = QByteArray::number(pageCount).size();
    const QByteArray zeros(qMax<qsizetype>(0, width - number.size()), '0');
    return "[" + zeros + number + A("页") + "] " + title;
}
