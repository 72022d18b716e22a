/*
 * Reads the remaining page-list rows of a book on a background thread, starting after the (page
 * number, id) key where the head stopped. Run opens its own read-only connection and steps a
 * keyset-paged statement one chunk at a time. It hands each full chunk to the Deliver callback,
 * and the final chunk, possibly empty, is marked last. m_stop, set by stop() or the destructor,
 * makes Run return without delivering anything more.
 */
#include "pagelistreader.h"

#include "bookstatement.h"

#include <QDebug>

TPageListReader::TPageListReader(
    TPageListRest rest, Deliver deliver, std::function<void()> gate, int chunkRows)
    : m_chunkRows(std::max(1, chunkRows))
    , m_rest(std::move(rest))
    , m_deliver(std::move(deliver))
    , m_gate(std::move(gate))
{
    // The thread is started in the body, after every member it reads has been initialised, because
    // Run uses them at once.
    m_thread = std::thread([this] { Run(); });
}

TPageListReader::~TPageListReader()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void TPageListReader::Run()
{
    if (m_gate)
        m_gate();
    auto chunk = std::make_shared<TPageListChunk>();
    try {
        BookDatabase db;
        const BookOpenResult opened = db.open(m_rest.path, m_rest.key, BookOpenMode::ReadOnly);
        if (opened != BookOpenResult::Ok)
            throw BookDbError(BookDbError::Io, BookOpenResultText(opened));
        // Each page of the pass is read once: a large cache would only fill with them.
        db.execute("PRAGMA cache_size = -" + QByteArray::number(kPageListPassCacheKiB));
        qint32 afterNumber = m_rest.afterPageNumber;
        qint32 afterId = m_rest.afterId;
        int room = m_rest.maxRows;
        BookStatement list(db.handle(), PageListSql(m_rest.columns, true, m_chunkRows));
        while (room > 0 && !m_stop) {
            list.bind(1, BookValue::fromInt(m_rest.bookId));
            list.bind(2, BookValue::fromInt(afterNumber));
            list.bind(3, BookValue::fromInt(afterId));
            int rows = 0;
            while (!m_stop && rows < room && list.step()) {
                chunk->rowIds.push_back(list.int64At(0));
                chunk->records.push_back(ReadPageListRow(list, m_rest.columns));
                ++rows;
            }
            // Resetting lets the same prepared statement be bound again for the next chunk instead
            // of being prepared anew.
            list.reset();
            if (m_stop)
                return;
            room -= rows;
            // A chunk shorter than m_chunkRows means the rows ran out. That chunk is not delivered
            // here but falls through to be sent below as the last one; for example, with 32768-row
            // chunks and 40000 rows, the second chunk of 7232 rows ends the loop.
            if (rows < m_chunkRows || room <= 0 || chunk->records.empty())
                break;
            afterNumber = chunk->records.back().pagenumber;
            afterId = chunk->records.back().id;
            m_deliver(std::move(chunk));
            chunk = std::make_shared<TPageListChunk>();
        }
    } catch (const BookDbError& error) {
        // The pages read so far stay the list: a book damaged past its first pages still reads.
        qWarning() << "rest of the page list not read:" << error.what();
    }
    if (m_stop)
        return;
    chunk->last = true;
    m_deliver(std::move(chunk));
}
