/*
 * Encodes text pages on worker threads in two layers. TPageCompressor gives runs of kRun pages to
 * a TOrderedWork pool, then hands the encoded pages back one row at a time in page order.
 * TCompressedTexts drives such a compressor from a collector thread of its own. It stores each
 * content in a fixed slot and publishes how many leading rows are finished. A reader first checks
 * that its text still shares its bytes with the text that was compressed, then waits on that count
 * until its row is in.
 */
#include "pagecompressor.h"

#include "bookformat.h"
#include "encodings.h"

#include <QThread>

#include <algorithm>

namespace {

int WorkerCount(int requested)
{
    // A worker count of zero or less becomes the core count, and never less than one.
    return requested > 0 ? requested : std::max(1, QThread::idealThreadCount());
}

} // namespace

// The run count is the row count divided by kRun, rounded up: 33 texts give 3 runs, holding rows
// 0-15, 16-31 and 32. inFlight counts pages, so it becomes runs (inFlight 40 gives max(1, 40 / 16)
// = 2 runs ahead). Without it, four runs per worker may wait ahead.
TPageCompressor::TPageCompressor(const QList<AnsiString>& texts, int workers, int inFlight)
    : m_texts(texts)
    , m_runs((int(texts.size()) + kRun - 1) / kRun,
          [this](int run) {
              // One stream per worker, reset for every page.
              thread_local TStreamCompressor compressor;
              // The last run stops at rows(), so it may hold fewer than kRun pages.
              const int end = std::min(rows(), (run + 1) * kRun);
              std::vector<QByteArray> contents;
              contents.reserve(kRun);
              for (int row = run * kRun; row < end; ++row)
                  contents.push_back(EncodeTextPage(m_texts[row], compressor));
              return contents;
          },
          workers, inFlight > 0 ? std::max(1, inFlight / kRun) : 4 * WorkerCount(workers))
{
}

QByteArray TPageCompressor::takeNext()
{
    if (m_rowsTaken >= rows())
        return {};
    // A spent run is replaced by the next one, waiting for its workers if need be. The m_rowsTaken
    // check above keeps this from asking the pool for a run past the last.
    if (m_currentNext >= m_current.size()) {
        m_current = m_runs.takeNext();
        m_currentNext = 0;
    }
    ++m_rowsTaken;
    return std::move(m_current[m_currentNext++]);
}

std::shared_ptr<const TCompressedTexts> TCompressedTexts::Start(const QList<AnsiString>& texts, int workers)
{
    return std::shared_ptr<const TCompressedTexts>(new TCompressedTexts(texts, workers));
}

TCompressedTexts::TCompressedTexts(const QList<AnsiString>& texts, int workers)
    : m_texts(texts)
    , m_contents(static_cast<size_t>(texts.size()))
{
    // The writer takes the pages as they come, on a core of its own.
    if (workers <= 0)
        workers = std::max(1, QThread::idealThreadCount() - 1);
    // The collector starts only once m_texts and the sized m_contents exist, because it reads the
    // first and fills the second.
    m_collector = std::thread([this, workers] { collect(workers); });
}

TCompressedTexts::~TCompressedTexts()
{
    m_collector.join();
}

void TCompressedTexts::collect(int workers)
{
    TPageCompressor compressor(m_texts, workers);
    // Given out a few runs at a time: a wake-up per page would cost the writer more than the page.
    constexpr int kGivenAtATime = 64;
    const int rows = compressor.rows();
    for (int k = 0; k < rows; ++k) {
        m_contents[size_t(k)] = compressor.takeNext();
        // The count is published at every 64th row and at the last row, so a reader of a short
        // book or of its tail is never left waiting for a batch that does not fill.
        if ((k + 1) % kGivenAtATime != 0 && k + 1 < rows)
            continue;
        {
            const std::lock_guard lock(m_mutex);
            // The store happens under the mutex so that a reader checking the count inside wait
            // cannot miss the notify that follows.
            m_done.store(k + 1, std::memory_order_release);
        }
        m_moreDone.notify_all();
    }
}

bool TCompressedTexts::holds(int index, const AnsiString& text) const
{
    return index >= 0 && index < m_texts.size() && m_texts[index].isSharedWith(text);
}

QByteArray TCompressedTexts::contentFor(int index, const AnsiString& text) const
{
    if (!holds(index, text))
        return {};
    // A lock-free first look: the acquire pairs with the release above, so a row already counted
    // also has its content visible.
    if (m_done.load(std::memory_order_acquire) <= index) {
        std::unique_lock lock(m_mutex);
        m_moreDone.wait(lock, [&] { return m_done.load(std::memory_order_acquire) > index; });
    }
    return m_contents[size_t(index)];
}
