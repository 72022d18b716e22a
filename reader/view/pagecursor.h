#pragma once

// The pages query as the page view moves over it: locate a page number, step a row back or on,
// with the data-set rules (a step before the first row sets bof() and stays on that row, a step
// past the last sets eof() and stays on it, locate clears both). The renderer reads the rows
// through the same object.

#include "pagerenderer.h"

#include <memory>
#include <vector>

class BookQuery;

class TPageCursor : public TPageRowSource
{
public:
    virtual int count() const = 0;
    virtual int recNo() const = 0; // 0-based; -1 when empty
    // Makes the row carrying pagenumber current; false (row and flags kept) when none does.
    virtual bool locate(int pageNumber) = 0;
    virtual void prior() = 0;
    virtual bool moveTo(int index) = 0; // 0-based; clears both flags
    // Page facts by 0-based index, read without moving; the page list holds them in the reader.
    virtual int pageTypeAt(int index) const = 0;
    virtual int imageTypeAt(int index) const = 0;
    virtual int pageNumberAt(int index) const = 0;
    // The row at index with its content blob.
    virtual TPageRow rowAt(int index) const = 0;
};

// Rows in memory: tests, and small books read whole.
class TMemoryPageCursor : public TPageCursor
{
public:
    explicit TMemoryPageCursor(std::vector<TPageRow> rows)
        : m_rows(std::move(rows))
    {
    }
    bool isEmpty() const override { return m_rows.empty(); }
    bool bof() const override { return m_bof; }
    bool eof() const override { return m_eof; }
    TPageRow currentRow() const override { return m_rows.at(size_t(m_index)); }
    void next() override;
    int count() const override { return int(m_rows.size()); }
    int recNo() const override { return m_rows.empty() ? -1 : m_index; }
    bool locate(int pageNumber) override;
    void prior() override;
    bool moveTo(int index) override;
    int pageTypeAt(int index) const override { return m_rows.at(size_t(index)).pagetype; }
    int imageTypeAt(int index) const override { return m_rows.at(size_t(index)).imagetype; }
    int pageNumberAt(int index) const override { return m_rows.at(size_t(index)).pagenumber; }
    TPageRow rowAt(int index) const override { return m_rows.at(size_t(index)); }

private:
    std::vector<TPageRow> m_rows;
    int m_index = 0;
    bool m_bof = false;
    bool m_eof = false;
};

// The facts of one page, as the page list holds them.
struct TPageFacts
{
    int pagetype = 0;
    int imagetype = 0;
    int pagenumber = 0;
};

// The open book's pages query. Page facts come from the book's page list when the caller hands
// it over (one entry per row of the query, in its order), else from the query's rows, walked
// once on first use; reading may throw BookDbError, which the page view reports as a page that
// cannot be opened.
class TBookPageCursor : public TPageCursor
{
public:
    explicit TBookPageCursor(BookQuery& query, std::vector<TPageFacts> facts = {});
    ~TBookPageCursor() override;
    bool isEmpty() const override;
    bool bof() const override;
    bool eof() const override;
    TPageRow currentRow() const override;
    void next() override;
    int count() const override;
    int recNo() const override;
    bool locate(int pageNumber) override;
    void prior() override;
    bool moveTo(int index) override;
    int pageTypeAt(int index) const override;
    int imageTypeAt(int index) const override;
    int pageNumberAt(int index) const override;
    TPageRow rowAt(int index) const override;
    // The query took more rows at its end (a page list that came in after its head): their facts.
    void appendFacts(const std::vector<TPageFacts>& facts);
    // Facts held for the query's first rows; 0 while they are still to be read from it.
    int factCount() const { return m_factsRead ? int(m_facts.size()) : 0; }

private:
    void ReadFacts() const;

    BookQuery& m_query; // not owned: the book session's pages query
    mutable std::vector<TPageFacts> m_facts;
    mutable bool m_factsRead = false;
};
