#pragma once

// The pages query of an open book as the renderer's page cursor.

#include "pagerenderer.h"

class BookQuery;

class TBookQueryRows : public TPageRowSource
{
public:
    explicit TBookQueryRows(BookQuery& query)
        : m_query(query)
    {
    }
    bool isEmpty() const override;
    bool bof() const override;
    bool eof() const override;
    // Reads the current row; a book without the Pagenumbertype column counts every page. Throws
    // BookDbError when the row cannot be read.
    TPageRow currentRow() const override;
    void next() override;

private:
    BookQuery& m_query; // not owned; the book session's pages query
};
