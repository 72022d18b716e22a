#pragma once

#include "ansistring.h"
#include "orderedwork.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Encodes the text pages of a making (EncodeTextPage, compressed) on worker threads, one per core,
// while the caller takes the contents in page order and writes them. Workers take runs of pages
// (a lock and a wake-up per page cost more than a small page's compression) and run at most
// `inFlight` pages ahead of the page taken last, so memory stays bounded however long the book.
class TPageCompressor
{
public:
    // One text per row to write. workers <= 0: one per core; inFlight <= 0: a few runs per worker.
    explicit TPageCompressor(const QList<AnsiString>& texts, int workers = 0, int inFlight = 0);
    TPageCompressor(const TPageCompressor&) = delete;
    TPageCompressor& operator=(const TPageCompressor&) = delete;

    // The content of the next row: rows come out 0, 1, 2 ... Waits until that row is encoded;
    // empty once every row was taken. The workers stop as the compressor goes, also when the
    // caller gave up before the last row.
    QByteArray takeNext();
    int rows() const { return int(m_texts.size()); }

private:
    static constexpr int kRun = 16; // pages a worker takes at a time

    const QList<AnsiString> m_texts; // before m_runs, whose workers read it
    TOrderedWork<std::vector<QByteArray>> m_runs;

    std::vector<QByteArray> m_current;
    size_t m_currentNext = 0;
    int m_rowsTaken = 0;
};

// The text pages of a paging, compressed on every core as soon as they are paged, while the
// caller goes on with the book's other parts, and then writes them as they come. A page keeps
// its content only while its text is the one it was made from: a text changed since is
// compressed again when the book is written.
class TCompressedTexts
{
public:
    // Starts compressing texts; workers <= 0: one per core but the writer's.
    static std::shared_ptr<const TCompressedTexts> Start(const QList<AnsiString>& texts, int workers = 0);
    // Waits for the compressing thread.
    ~TCompressedTexts();
    TCompressedTexts(const TCompressedTexts&) = delete;
    TCompressedTexts& operator=(const TCompressedTexts&) = delete;

    // The content of text index when text is the one it was made from, once it was compressed;
    // empty otherwise.
    QByteArray contentFor(int index, const AnsiString& text) const;
    // True when contentFor(index, text) gives a content.
    bool holds(int index, const AnsiString& text) const;

private:
    TCompressedTexts(const QList<AnsiString>& texts, int workers);
    void collect(int workers);

    const QList<AnsiString> m_texts; // kept, so that no changed text can share their bytes
    std::vector<QByteArray> m_contents; // m_contents[k] is written once, before m_done passes k
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_moreDone;
    std::atomic<int> m_done { 0 };
    std::thread m_collector;
};
