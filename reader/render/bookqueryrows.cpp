/*
 * Adapts the book's pages query to the renderer's row cursor, passing position calls straight
 * through and turning the current row's columns into a TPageRow.
 */
#include "bookqueryrows.h"

#include "bookquery.h"

bool TBookQueryRows::isEmpty() const
{
    return !m_query.isOpen() || m_query.isEmpty();
}

bool TBookQueryRows::bof() const
{
    return m_query.bof();
}

bool TBookQueryRows::eof() const
{
    return m_query.eof();
}

TPageRow TBookQueryRows::currentRow() const
{
    TPageRow row;
    row.image = m_query.asBytes("image");
    row.imagetype = m_query.asInt("imagetype");
    row.pagetype = m_query.asInt("Pagetype");
    row.pagenumber = m_query.asInt("pagenumber");
    // A book without Pagenumbertype gets 0, the value under which pages are numbered.
    row.pagenumbertype = m_query.hasField("Pagenumbertype") ? m_query.asInt("Pagenumbertype") : 0;
    return row;
}

void TBookQueryRows::next()
{
    m_query.next();
}
