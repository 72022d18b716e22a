// The page list of the open book, its counts and lists, the current page row's accessors and the
// decoding of page content.

#include "bookformat.h"
#include "booksession.h"
#include "bookstatement.h"
#include "gbkscan.h"
#include "pagekinds.h"

#include <QDebug>

Tpagereco* Tpages::add(Tpagereco record)
{
    m_items.push_back(std::move(record));
    return &m_items.back();
}

Tpagereco* Tpages::CurrentPageRecord() const
{
    if (!m_query || !m_query->isOpen() || m_query->recordCount() == 0)
        return nullptr;
    const qint32 id = m_query->asInt("id");
    // The list holds the query's rows in the query's order: the row's place finds its record at
    // once, which a book of a million pages needs on every page change.
    const int row = m_query->recNo();
    if (row >= 0 && size_t(row) < m_items.size() && m_items[size_t(row)].id == id)
        return at(row);
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id == id)
            return at(int(i));
    }
    return nullptr;
}

const BookQuery& TBookSession::pageRow() const
{
    if (!query_page || !query_page->isOpen() || query_page->recordCount() == 0)
        throw BookDbError(BookDbError::State, "no current page");
    return *query_page;
}

namespace {

// Holds the connection's page cache to the list pass's size while it lives.
class PageListPassCache
{
public:
    explicit PageListPassCache(BookDatabase& db)
        : m_db(db)
    {
        setKiB(kPageListPassCacheKiB);
    }
    ~PageListPassCache() { setKiB(kBookCacheKiB); }
    PageListPassCache(const PageListPassCache&) = delete;
    PageListPassCache& operator=(const PageListPassCache&) = delete;

private:
    void setKiB(int kib)
    {
        try {
            m_db.execute("PRAGMA cache_size = -" + QByteArray::number(kib));
        } catch (const BookDbError& error) {
            qWarning() << "page cache not set:" << error.what(); // only a matter of speed
        }
    }
    BookDatabase& m_db;
};

} // namespace

QByteArray PageListSql(const TPageListColumns& columns, bool afterKey, int limit)
{
    QByteArray sql = "select rowid, id, pagenumber, PageType, isindex, BkMarkCaption";
    if (columns.imageType)
        sql += ", imagetype";
    if (columns.indexTitle)
        sql += ", indextitle";
    sql += " from pages where book_id = ?1";
    // A row value: the index "list" is entered at the key and walked on from there.
    if (afterKey)
        sql += " and (pagenumber, id) > (?2, ?3)";
    return sql + " order by pagenumber, id limit " + QByteArray::number(limit);
}

Tpagereco ReadPageListRow(const BookStatement& row, const TPageListColumns& columns)
{
    Tpagereco record;
    record.id = row.intAt(1);
    record.pagenumber = row.intAt(2);
    record.pagetype = quint8(row.intAt(3));
    record.isindex = row.boolAt(4);
    record.bkmarkcaption = AnsiCut(row.textAt(5), kMaxPageCaptionBytes);
    int next = 6;
    if (columns.imageType)
        record.imagetype = quint8(row.intAt(next++));
    if (columns.indexTitle)
        record.indextitle = AnsiCut(row.textAt(next), kMaxPageCaptionBytes);
    return record;
}

namespace {

void FillPageRecordFrom(const BookQuery& q, Tpagereco& record)
{
    record.id = q.asInt("id");
    record.pagenumber = q.asInt("pagenumber");
    record.imagetype = quint8(q.hasField("imagetype") ? q.asInt("imagetype") : 0);
    record.indextitle
        = q.hasField("indextitle") ? AnsiCut(q.asText("indextitle"), kMaxPageCaptionBytes) : AnsiString();
    record.pagetype = quint8(q.asInt("PageType"));
    record.isindex = q.asBool("IsIndex");
    record.bkmarkcaption = AnsiCut(q.asText("BkMarkCaption"), kMaxPageCaptionBytes);
}

} // namespace

void TBookSession::FillPageRecord(Tpagereco& record) const
{
    FillPageRecordFrom(pageRow(), record);
}

void TBookSession::LoadPageList(qint32 bookId)
{
    LoadPageListHead(bookId, std::nullopt);
}

void TBookSession::LoadPageListHead(qint32 bookId, std::optional<qint32> throughPageNumber)
{
    m_ui->PageListLoading();

    if (!HasPageNumberType())
        UpgradePageNumberType();

    // Walking the pages must not reload each page's annotations.
    query_cm->detachMaster();
    query_reply->detachMaster();
    Query_point->detachMaster();

    query_page->setParam("id", qint64(bookId));
    // The query stands on the list's own rows, so that the page view takes its facts from the
    // list, and a long book is walked once.
    query_page->setRowLimit(kMaxBookPages);
    m_indexList.clear();
    m_bookmarkList.clear();
    m_frontPages = m_backPages = m_bodyPages = 0;
    m_pages = std::make_unique<Tpages>(query_page.get());
    m_pendingRowIds.clear();
    m_rest.reset();

    TPageListColumns columns;
    columns.imageType = db.columnExists("pages", "imagetype");
    columns.indexTitle = db.columnExists("pages", "indextitle");
    std::vector<qint64> rowIds;
    bool complete = true;
    {
        // One pass over the columns the list keeps, read straight from the statement: the pages
        // index "list" holds them all, so the rows with the page contents, which are nearly the
        // whole file, are not read. (A dynaset would fetch each row from the table.)
        const PageListPassCache onePass(db);
        BookStatement list(db.handle(), PageListSql(columns, false, kMaxBookPages));
        list.bind(1, BookValue::fromInt(bookId));
        // The head ends a few rows past the page asked for: its spread and the next are there.
        const std::optional<qint32> stopAfter = throughPageNumber
            ? std::optional<qint32>(qint32(std::min<qint64>(qint64(*throughPageNumber) + 4, INT32_MAX)))
            : std::nullopt;
        while (true) {
            if (stopAfter && m_pages->count() >= kPageListHeadRows && m_pages->count() > 0
                && m_pages->at(m_pages->count() - 1)->pagenumber > *stopAfter) {
                complete = false;
                break;
            }
            if (!list.step())
                break;
            rowIds.push_back(list.int64At(0));
            AddPageListRecord(ReadPageListRow(list, columns));
        }
    }
    if (!complete) {
        const Tpagereco& last = *m_pages->at(m_pages->count() - 1);
        TPageListRest rest;
        rest.path = db.path();
        rest.key = db.key();
        rest.bookId = bookId;
        rest.afterPageNumber = last.pagenumber;
        rest.afterId = last.id;
        rest.columns = columns;
        rest.maxRows = kMaxBookPages - m_pages->count();
        m_rest = rest;
        m_pageCountEstimate = EstimatePageCount(bookId);
    }

    query_page->openOnRows(std::move(rowIds));
    try {
        query_cm->setMaster(query_page.get(), "id", "id");
        query_reply->setMaster(query_cm.get(), "id", "id");
        Query_point->setMaster(query_cm.get(), "id", "id");
    } catch (const BookDbError& error) {
        // The pages show without their annotations: a detail left attached would fail every
        // page change again.
        qWarning() << "annotation queries not opened:" << error.what();
        query_cm->detachMaster();
        query_reply->detachMaster();
        Query_point->detachMaster();
    }
    if (complete)
        BuildPageListEntries();

    m_currentPosition = 1;
    OpenBookValueQuery();
    m_ui->PageListLoaded();
}

void TBookSession::AddPageListRecord(Tpagereco record)
{
    Tpagereco* page = m_pages->add(std::move(record));
    if (IsFrontPageType(page->pagetype))
        ++m_frontPages;
    else if (IsBackPageType(page->pagetype))
        ++m_backPages;
    else
        ++m_bodyPages;
    // Bookmark captions, unlike contents captions, need no page total: the list grows with the rows.
    if (!page->bkmarkcaption.isEmpty())
        m_bookmarkList.push_back({ page->bkmarkcaption, page });
}

int TBookSession::EstimatePageCount(qint32 bookId)
{
    // From the numbers of the first and the last page, which the list's index gives at once: a
    // book numbers its pages one after another, so the look of the first spread (the book's
    // thickness) is that of the whole book. The list, once whole, has the last word.
    const int loaded = m_pages->count();
    try {
        BookStatement last(db.handle(),
            "select pagenumber from pages where book_id = ?1 order by pagenumber desc, id desc limit 1");
        last.bind(1, BookValue::fromInt(bookId));
        if (!last.step() || loaded == 0)
            return loaded;
        const qint64 span = qint64(last.intAt(0)) - qint64(m_pages->at(0)->pagenumber) + 1;
        return int(std::clamp<qint64>(span, loaded, kMaxBookPages));
    } catch (const BookDbError& error) {
        qWarning() << "page count not estimated:" << error.what();
        return loaded;
    }
}

int TBookSession::PageCountForLook() const
{
    if (!m_pages)
        return 0;
    return PageListComplete() ? m_pages->count() : std::max(m_pages->count(), m_pageCountEstimate);
}

void TBookSession::AppendPageListRows(std::vector<Tpagereco> records, const std::vector<qint64>& rowIds)
{
    if (!m_pages || PageListComplete() || records.size() != rowIds.size())
        return;
    const size_t room = size_t(std::max(0, kMaxBookPages - m_pages->count()));
    const size_t taken = std::min(room, records.size());
    for (size_t i = 0; i < taken; ++i)
        AddPageListRecord(std::move(records[i]));
    m_pendingRowIds.insert(m_pendingRowIds.end(), rowIds.begin(), rowIds.begin() + std::ptrdiff_t(taken));
}

void TBookSession::CompletePageList()
{
    if (!m_pages || PageListComplete())
        return;
    m_rest.reset();
    if (query_page && query_page->isOpen()) {
        try {
            query_page->appendRows(m_pendingRowIds);
        } catch (const BookDbError& error) {
            qWarning() << "page rows not added:" << error.what();
        }
    }
    std::vector<qint64>().swap(m_pendingRowIds);
    BuildPageListEntries();
}

void TBookSession::BuildPageListEntries()
{
    // Captions pad the page number to the digits of the page total, known only now. The head's
    // records may have changed meanwhile (an entry set while the rest was read): the records
    // are what counts.
    m_indexList.clear();
    for (int i = 0; i < m_pages->count(); ++i) {
        Tpagereco* page = m_pages->at(i);
        if (page->isindex)
            m_indexList.push_back({ IndexCaptionOf(*page), page });
    }
}

bool TBookSession::OpenPageList(qint32 bookId, std::optional<qint32> headThroughPageNumber)
{
    try {
        LoadPageListHead(bookId, headThroughPageNumber);
        return true;
    } catch (const BookDbError& error) {
        qWarning() << "page list not loaded:" << error.what();
    }
    CloseBook();
    m_ui->ShowError(A("非Tavio书本格式。"));
    return false;
}

qint32 TBookSession::GetPageId() const
{
    return pageRow().asInt("id");
}

qint32 TBookSession::GetPageNumber() const
{
    if (!query_page || !query_page->isOpen() || query_page->recordCount() == 0)
        return 0;
    return query_page->asInt("pagenumber");
}

qint32 TBookSession::GetPageType() const
{
    return pageRow().asInt("PageType");
}

bool TBookSession::GetPageIsIndex() const
{
    return pageRow().asBool("IsIndex");
}

qint32 TBookSession::GetPageImageType() const
{
    return pageRow().asInt("ImageType");
}

qint32 TBookSession::GetPageImageTypeOrZero() const
{
    const BookQuery& q = pageRow();
    return q.hasField("imagetype") ? q.asInt("imagetype") : 0;
}

AnsiString TBookSession::GetPageIndexTitle() const
{
    const BookQuery& q = pageRow();
    return q.hasField("indextitle") ? AnsiCut(q.asText("indextitle"), kMaxPageCaptionBytes) : AnsiString();
}

AnsiString TBookSession::GetPageBookmarkCaption() const
{
    return AnsiCut(pageRow().asText("BkMarkCaption"), kMaxPageCaptionBytes);
}

AnsiString TBookSession::GetPageBookmarkStyleFile() const
{
    return pageRow().asText("BkMarkStyleFile");
}

QPointF TBookSession::GetPageBookmarkPlace() const
{
    const BookQuery& row = pageRow();
    return QPointF(row.asDouble("BkMarkLeft"), row.asDouble("BkMarkTop"));
}

void TBookSession::ReloadPageRows()
{
    if (PageRowsOpen())
        query_page->reopen();
}

qint32 TBookSession::GetPageNumberType() const
{
    return pageRow().asInt("PageNumberType");
}

void TBookSession::GetPageText(const BookQuery& query, AnsiString& text)
{
    text.clear();
    try {
        text = ::GetPageText(query, HasBookVersion());
    } catch (const BookDbError& error) {
        qWarning() << "page text:" << error.what();
    }
}

int TBookSession::GetPagePicture(const BookQuery& query, QByteArray& stream)
{
    stream.clear();
    try {
        if (query.asInt("imagetype") == itText)
            return 0;
        stream = ::GetPagePicture(query);
        if (stream.size() > kMaxPagePictureBytes) {
            stream.clear();
            return 0;
        }
        return int(qMin<qsizetype>(stream.size(), std::numeric_limits<int>::max()));
    } catch (const BookDbError& error) {
        qWarning() << "page picture:" << error.what();
        stream.clear();
        return 0;
    }
}

AnsiString TBookSession::IndexCaptionOf(const Tpagereco& page) const
{
    return page.pagetype == ptInnerPage ? FormatIndexCaption(page.pagenumber, page.indextitle, m_bodyPages)
                                        : page.indextitle;
}

int TBookSession::FindIndexItem(const AnsiString& caption) const
{
    for (size_t i = 0; i < m_indexList.size(); ++i)
        if (m_indexList[i].caption == caption)
            return int(i);
    return -1;
}

int TBookSession::InsertIndexItem(Tpagereco* page)
{
    if (!page)
        return -1;
    size_t row = 0;
    while (row < m_indexList.size() && m_indexList[row].page
        && m_indexList[row].page->pagenumber <= page->pagenumber)
        ++row;
    m_indexList.insert(
        m_indexList.begin() + std::ptrdiff_t(row), TPageListItem { IndexCaptionOf(*page), page });
    return int(row);
}

void TBookSession::UpdateIndexItemCaption(int row)
{
    if (row >= 0 && size_t(row) < m_indexList.size() && m_indexList[size_t(row)].page)
        m_indexList[size_t(row)].caption = IndexCaptionOf(*m_indexList[size_t(row)].page);
}

void TBookSession::RemoveIndexItem(int row)
{
    if (row >= 0 && size_t(row) < m_indexList.size())
        m_indexList.erase(m_indexList.begin() + row);
}

bool TBookSession::StorePageIndex(Tpagereco& page, bool isIndex, const AnsiString& title)
{
    const AnsiString stored = AnsiCut(title, kMaxPageCaptionBytes);
    try {
        db.execute("update pages set isindex = :on, indextitle = :title where id = :id",
            { { "on", BookValue::fromBool(isIndex) }, { "title", BookValue::fromText(stored) },
                { "id", BookValue::fromInt(page.id) } });
    } catch (const BookDbError& error) {
        qWarning() << "table of contents:" << error.what();
        return false;
    }
    page.isindex = isIndex;
    page.indextitle = stored;
    return true;
}

int TBookSession::FindBookmarkItem(const Tpagereco* page) const
{
    for (size_t i = 0; i < m_bookmarkList.size(); ++i)
        if (m_bookmarkList[i].page == page)
            return int(i);
    return -1;
}

bool TBookSession::StoreBookmark(Tpagereco& page, const AnsiString& caption, double left, double top)
{
    const AnsiString stored = AnsiCut(caption, kMaxPageCaptionBytes);
    try {
        db.execute(
            "update pages set BkMarkCaption = :caption, BkMarkLeft = :left, BkMarkTop = :top where id = :id",
            { { "caption", BookValue::fromText(stored) }, { "left", BookValue::fromDouble(left) },
                { "top", BookValue::fromDouble(top) }, { "id", BookValue::fromInt(page.id) } });
    } catch (const BookDbError& error) {
        qWarning() << "bookmark:" << error.what();
        return false;
    }
    page.bkmarkcaption = stored;
    if (FindBookmarkItem(&page) < 0)
        m_bookmarkList.push_back({ stored, &page });
    return true;
}

bool TBookSession::StoreBookmarkStyle(Tpagereco& page, const AnsiString& styleFile)
{
    try {
        db.execute("update pages set BkMarkStyleFile = :file where id = :id",
            { { "file", BookValue::fromText(AnsiCut(styleFile, 255)) },
                { "id", BookValue::fromInt(page.id) } });
    } catch (const BookDbError& error) {
        qWarning() << "bookmark style:" << error.what();
        return false;
    }
    return true;
}

bool TBookSession::DeleteBookmark(Tpagereco& page)
{
    try {
        db.execute("update pages set BkMarkCaption = '', BkMarkStyleFile = '' where id = :id",
            { { "id", BookValue::fromInt(page.id) } });
    } catch (const BookDbError& error) {
        qWarning() << "bookmark delete:" << error.what();
        return false;
    }
    page.bkmarkcaption.clear();
    const int row = FindBookmarkItem(&page);
    if (row >= 0)
        m_bookmarkList.erase(m_bookmarkList.begin() + row);
    return true;
}
