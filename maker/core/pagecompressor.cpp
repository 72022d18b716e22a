#include "pagecompressor.h"

#include "bookformat.h"
#include "encodings.h"

#include <QThread>

#include <algorithm>

namespace {

int WorkerCount(int requested)
{
    return requested > 0 ? requested : std::max(1, QThread::idealThreadCount());
}

} // namespace

TPageCompressor::TPageCompressor(const QList<AnsiString>& texts, int workers, int inFlight)
    : m_texts(texts)
    , m_slotCount(inFlight > 0 ? std::max(1, inFlight / kRun) : 4 * WorkerCount(workers))
    , m_slots(size_t(m_slotCount))
    , m_ready(size_t(m_slotCount), 0)
{
    // Pages compressed ahead leave nothing here: no thread then starts.
    const int count = std::min(WorkerCount(workers), runCount());
    m_workers.reserve(size_t(count));
    for (int k = 0; k < count; ++k)
        m_workers.emplace_back([this] { work(); });
}

TPageCompressor::~TPageCompressor()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_slotFree.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void TPageCompressor::work()
{
    TStreamCompressor compressor;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Run k reuses the slot of run k - m_slotCount, which must have been taken.
        m_slotFree.wait(lock, [this] {
            return m_stop || m_nextToClaim >= runCount() || m_nextToClaim < m_runsTaken + m_slotCount;
        });
        if (m_stop || m_nextToClaim >= runCount())
            return;
        const int run = m_nextToClaim++;
        lock.unlock();
        const int first = run * kRun;
        const int end = std::min(rows(), first + kRun);
        std::vector<QByteArray> contents;
        contents.reserve(size_t(end - first));
        for (int row = first; row < end; ++row)
            contents.push_back(EncodeTextPage(m_texts[row], compressor));
        lock.lock();
        const size_t slot = size_t(run % m_slotCount);
        m_slots[slot] = std::move(contents);
        m_ready[slot] = 1;
        if (run == m_runsTaken)
            m_runReady.notify_one();
    }
}

QByteArray TPageCompressor::takeNext()
{
    if (m_rowsTaken >= rows())
        return {};
    if (m_currentNext >= m_current.size()) {
        std::unique_lock lock(m_mutex);
        const size_t slot = size_t(m_runsTaken % m_slotCount);
        m_runReady.wait(lock, [&] { return m_ready[slot] != 0; });
        m_current = std::move(m_slots[slot]);
        m_slots[slot].clear();
        m_ready[slot] = 0;
        ++m_runsTaken;
        m_currentNext = 0;
        lock.unlock();
        m_slotFree.notify_one();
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
        if ((k + 1) % kGivenAtATime != 0 && k + 1 < rows)
            continue;
        {
            const std::lock_guard lock(m_mutex);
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
    if (m_done.load(std::memory_order_acquire) <= index) {
        std::unique_lock lock(m_mutex);
        m_moreDone.wait(lock, [&] { return m_done.load(std::memory_order_acquire) > index; });
    }
    return m_contents[size_t(index)];
}
