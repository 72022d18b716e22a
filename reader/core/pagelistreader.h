#pragma once

// The rest of a long book's page list, read on a thread of its own over a connection of its own
// (read-only, shared), while the window already shows the first spread from the list's head.

#include "booksession.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Rows of the rest in list order, with their rowids.
struct TPageListChunk
{
    std::vector<Tpagereco> records;
    std::vector<qint64> rowIds;
    bool last = false; // nothing follows: the rest is read, or could not be read further
};

class TPageListReader
{
public:
    // Called on the reading thread with each chunk, the last one marked; it must hand the chunk
    // to the owner's thread. gate, when given, runs on the reading thread before it reads.
    using Deliver = std::function<void(std::shared_ptr<TPageListChunk>)>;
    TPageListReader(
        TPageListRest rest, Deliver deliver, std::function<void()> gate = {}, int chunkRows = kChunkRows);
    // Stops the reading and waits for the thread: nothing is delivered afterwards.
    ~TPageListReader();
    // Asks the reading to end without waiting for it; nothing more is delivered once it sees it.
    void stop() { m_stop = true; }
    TPageListReader(const TPageListReader&) = delete;
    TPageListReader& operator=(const TPageListReader&) = delete;

    // Rows one statement reads: between two, the book is not held, so the window's own writes
    // (annotations, bookmarks) wait for one chunk at most.
    static constexpr int kChunkRows = 32768;

private:
    int m_chunkRows;
    void Run();

    TPageListRest m_rest;
    Deliver m_deliver;
    std::function<void()> m_gate;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};
