/*
 * Two cursors over a book's pages. One keeps rows in a vector with its own index and bof/eof
 * flags. The other passes moves on to the book's pages query. It reads the page facts (type, image
 * type, number) from a list handed to the constructor, kept only when its length matches the
 * query's row count, or else by walking every row once on first use and then putting the query
 * back where it was. locate and the *At readers go through those facts, so they never move the
 * query.
 */
#include "pagecursor.h"

#include "bookquery.h"
#include "bookqueryrows.h"

void TMemoryPageCursor::next()
{
    // Past the last row eof is set and the index stays; bof is left as it was.
    if (m_rows.empty() || m_index + 1 >= int(m_rows.size())) {
        m_eof = true;
        return;
    }
    ++m_index;
    m_bof = false;
}

void TMemoryPageCursor::prior()
{
    // Before the first row bof is set and the index stays at 0.
    if (m_rows.empty() || m_index == 0) {
        m_bof = true;
        return;
    }
    --m_index;
    m_eof = false;
}

bool TMemoryPageCursor::moveTo(int index)
{
    // An index out of range leaves the index and both flags untouched.
    if (index < 0 || index >= int(m_rows.size()))
        return false;
    m_index = index;
    m_bof = m_eof = false;
    return true;
}

bool TMemoryPageCursor::locate(int pageNumber)
{
    // A linear search: when numbers repeat, the first row that carries the number wins.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].pagenumber == pageNumber)
            return moveTo(int(i));
    }
    return false;
}

TBookPageCursor::TBookPageCursor(BookQuery& query, std::vector<TPageFacts> facts)
    : m_query(query)
    , m_facts(std::move(facts))
{
    // Each row the walk below visits reads the page's content and reopens the annotation
    // queries: for a novel that was most of the opening. The page list knows the same facts.
    m_factsRead = !m_facts.empty() && int(m_facts.size()) == m_query.recordCount();
    // A list of another length is dropped, and so is an empty one; ReadFacts then walks the query
    // on first use.
    if (!m_factsRead)
        m_facts.clear();
}

TBookPageCursor::~TBookPageCursor() = default;

bool TBookPageCursor::isEmpty() const
{
    return m_query.isEmpty();
}
bool TBookPageCursor::bof() const
{
    return m_query.bof();
}
bool TBookPageCursor::eof() const
{
    return m_query.eof();
}
int TBookPageCursor::count() const
{
    return m_query.recordCount();
}
int TBookPageCursor::recNo() const
{
    return m_query.recNo();
}
void TBookPageCursor::next()
{
    m_query.next();
}
void TBookPageCursor::prior()
{
    m_query.prior();
}
bool TBookPageCursor::moveTo(int index)
{
    return m_query.moveTo(index);
}

TPageRow TBookPageCursor::currentRow() const
{
    // Reads the row, content included, at the query's current record through the row adapter.
    TBookQueryRows rows(m_query);
    return rows.currentRow();
}

void TBookPageCursor::ReadFacts() const
{
    if (m_factsRead)
        return;
    // Set before the walk, so the walk runs at most once.
    m_factsRead = true;
    const int keep = m_query.recNo();
    const bool keepBof = m_query.bof();
    const bool keepEof = m_query.eof();
    m_facts.clear();
    const int rows = m_query.recordCount();
    m_facts.reserve(size_t(rows));
    // The walk stops when moveTo fails, and then fewer facts than rows are held.
    for (int i = 0; i < rows && m_query.moveTo(i); ++i) {
        TPageFacts facts;
        facts.pagetype = m_query.asInt("pagetype");
        facts.imagetype = m_query.asInt("imagetype");
        facts.pagenumber = m_query.asInt("pagenumber");
        m_facts.push_back(facts);
    }
    // moveTo clears both flags, so prior or next raises the one that was set before.
    if (keep >= 0)
        m_query.moveTo(keep);
    if (keepBof)
        m_query.prior();
    if (keepEof)
        m_query.next();
}

int TBookPageCursor::pageTypeAt(int index) const
{
    ReadFacts();
    // at() throws std::out_of_range for an index beyond the facts held.
    return m_facts.at(size_t(index)).pagetype;
}

int TBookPageCursor::imageTypeAt(int index) const
{
    ReadFacts();
    return m_facts.at(size_t(index)).imagetype;
}

int TBookPageCursor::pageNumberAt(int index) const
{
    ReadFacts();
    return m_facts.at(size_t(index)).pagenumber;
}

bool TBookPageCursor::locate(int pageNumber)
{
    ReadFacts();
    // Searches the facts, so locating a page never walks the query's rows; the first match wins.
    for (size_t i = 0; i < m_facts.size(); ++i) {
        if (m_facts[i].pagenumber == pageNumber)
            return m_query.moveTo(int(i));
    }
    return false;
}

void TBookPageCursor::appendFacts(const std::vector<TPageFacts>& facts)
{
    // Facts not read yet come from the query, which already holds the new rows.
    if (m_factsRead)
        m_facts.insert(m_facts.end(), facts.begin(), facts.end());
}

TPageRow TBookPageCursor::rowAt(int index) const
{
    // Same save and restore as ReadFacts, so the caller finds the current row and flags as they
    // were. An index that moveTo refuses gives a default row.
    const int keep = m_query.recNo();
    const bool keepBof = m_query.bof();
    const bool keepEof = m_query.eof();
    TPageRow row;
    if (m_query.moveTo(index))
        row = currentRow();
    if (keep >= 0)
        m_query.moveTo(keep);
    if (keepBof)
        m_query.prior();
    if (keepEof)
        m_query.next();
    return row;
}
