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

    // One pass over the columns the list keeps, in query_page's order (pagenumber, then rowid),
    // read straight from the statement: the pages index "list" holds them all, so the rows with
    // the page contents, which are nearly the whole file, are not read. (A dynaset would fetch
    // each row from the table.)
    QByteArray columns = "rowid, id, pagenumber, PageType, isindex, BkMarkCaption";
    const bool hasImageType = db.columnExists("pages", "imagetype");
    const bool hasIndexTitle = db.columnExists("pages", "indextitle");
    if (hasImageType)
        columns += ", imagetype";
    if (hasIndexTitle)
        columns += ", indextitle";
    std::vector<Tpagereco*> entries;
    std::vector<qint64> rowIds;
    {
        const PageListPassCache onePass(db);
        BookStatement list(db.handle(),
            "select " + columns + " from pages where book_id = ?1 order by pagenumber, id limit "
                + QByteArray::number(kMaxBookPages));
        list.bind(1, BookValue::fromInt(bookId));
        while (list.step()) {
            rowIds.push_back(list.int64At(0));
            Tpagereco record;
            record.id = list.intAt(1);
            record.pagenumber = list.intAt(2);
            record.pagetype = quint8(list.intAt(3));
            record.isindex = list.boolAt(4);
            record.bkmarkcaption = AnsiCut(list.textAt(5), kMaxPageCaptionBytes);
            int next = 6;
            if (hasImageType)
                record.imagetype = quint8(list.intAt(next++));
            if (hasIndexTitle)
                record.indextitle = AnsiCut(list.textAt(next), kMaxPageCaptionBytes);
            Tpagereco* page = m_pages->add(std::move(record));
            if (IsFrontPageType(page->pagetype))
                ++m_frontPages;
            else if (IsBackPageType(page->pagetype))
                ++m_backPages;
            else
                ++m_bodyPages;
            if (page->isindex || !page->bkmarkcaption.isEmpty())
                entries.push_back(page);
        }
    }
    // Captions pad the page number to the digits of the page total, known only now.
    for (Tpagereco* page : entries) {
        if (page->isindex)
            m_indexList.push_back({ IndexCaptionOf(*page), page });
        if (!page->bkmarkcaption.isEmpty())
            m_bookmarkList.push_back({ page->bkmarkcaption, page });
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

    m_currentPosition = 1;
    OpenBookValueQuery();
    m_ui->PageListLoaded();
}

bool TBookSession::OpenPageList(qint32 bookId)
{
    try {
        LoadPageList(bookId);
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
