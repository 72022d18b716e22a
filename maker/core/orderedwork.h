#pragma once

#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Runs job(0), job(1) ... job(count - 1) on worker threads, at most `ahead` jobs past the one taken
// last, and gives the results out in that order: what the caller has not taken yet stays
// bounded, however many jobs there are.
template <class Result> class TOrderedWork
{
public:
    // workers <= 0: one per core; ahead <= 0: two per worker.
    TOrderedWork(int count, std::function<Result(int)> job, int workers = 0, int ahead = 0)
        : m_count(count)
        , m_job(std::move(job))
    {
        const int threads
            = std::clamp(workers > 0 ? workers : QThread::idealThreadCount(), 1, std::max(1, count));
        m_ahead = ahead > 0 ? ahead : 2 * threads;
        m_slots.resize(size_t(m_ahead));
        for (int k = 0; count > 0 && k < threads; ++k)
            m_threads.emplace_back([this] { work(); });
    }
    // Stops the workers, also when the caller gave up before the last result.
    ~TOrderedWork()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_slotFree.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    TOrderedWork(const TOrderedWork&) = delete;
    TOrderedWork& operator=(const TOrderedWork&) = delete;

    // The result of the next job: 0, 1, 2 ... Waits until it is done.
    Result takeNext()
    {
        std::unique_lock lock(m_mutex);
        auto& slot = m_slots[size_t(m_taken % m_ahead)];
        m_done.wait(lock, [&] { return slot.has_value(); });
        Result result = std::move(*slot);
        slot.reset();
        ++m_taken;
        lock.unlock();
        // One slot came free, for one job: waking every worker for it cost more than a page.
        m_slotFree.notify_one();
        return result;
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // Job k fills the slot of job k - ahead, which must have been taken.
            m_slotFree.wait(
                lock, [this] { return m_stop || m_next >= m_count || m_next < m_taken + m_ahead; });
            if (m_stop || m_next >= m_count)
                return;
            const int k = m_next++;
            lock.unlock();
            Result result = m_job(k);
            lock.lock();
            m_slots[size_t(k % m_ahead)] = std::move(result);
            if (k == m_taken)
                m_done.notify_one(); // the one the caller waits for
        }
    }

    const int m_count;
    const std::function<Result(int)> m_job;
    int m_ahead = 1;
    std::mutex m_mutex;
    std::condition_variable m_slotFree;
    std::condition_variable m_done;
    std::vector<std::optional<Result>> m_slots;
    int m_next = 0;
    int m_taken = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};
