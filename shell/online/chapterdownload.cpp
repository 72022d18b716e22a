/*
 * Drives the download of one book at a time: a list worker gathers chapter titles and URLs, then
 * content workers fetch the chapters in batches of at most kMaxBatchSize, and the book's state and
 * text file follow its chapters' states. Control passes from the list worker's AddChapter signals
 * and its OnChaptersListed callback, through queued calls on the event loop, to
 * startDownloadBatches. Each chapter state change can then queue nextBatch, until the last batch
 * ends in finishBook. m_generation is raised on each start and stop so that queued calls left from
 * an earlier download do nothing.
 */
#include "chapterdownload.h"

#include "onlinejobs.h"
#include "safereplace.h"
#include "searchmodel.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

TChapterDownloader::TChapterDownloader(
    const OnlineSettingsSource& source, const QString& appFolder, QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_appFolder(appFolder)
{
}

TChapterDownloader::TChapterDownloader(
    const TOnlineBookSettings& settings, const QString& appFolder, QObject* parent)
    : TChapterDownloader(FixedOnlineSettings(settings), appFolder, parent)
{
}

TChapterDownloader::~TChapterDownloader()
{
    StopAll();
}

// Tells the caller what to do first: wait (busy with this book or another), ask before downloading
// a finished book again, or go ahead.
TChapterDownloader::StartCheck TChapterDownloader::CheckStart(const TSearchObj* book) const
{
    if (m_busy)
        return m_current == book ? StartCheck::BusySame : StartCheck::BusyOther;
    return book->DownloadState == bsDone ? StartCheck::AskRedownload : StartCheck::Ready;
}

QString TChapterDownloader::BusyWarning() const
{
    return QStringLiteral("已经有[ %1 ]正在下载，请稍后再下载。")
        .arg(m_current ? FromAnsi(m_current->Title) : QString());
}

// Refuses while busy or on a null book. Otherwise it frees workers left from the last download,
// takes fresh settings from the source, resets the batch counters and the book's chapters, and
// starts the list worker.
bool TChapterDownloader::StartBookDownload(TSearchObj* book)
{
    if (m_busy || !book)
        return false;
    freeThreads();
    m_settings = m_source();
    m_busy = true;
    // Raising the generation voids any batch start or next batch still queued from an earlier
    // download.
    ++m_generation;
    m_nextBatchQueued = false;
    m_current = book;
    m_batchSize = m_batchFirst = m_batchCount = m_nextChapter = 0;
    book->OnChaptersListed = nullptr;
    book->ResetChapters();
    book->DownloadState = bsDownloading;
    Q_EMIT bookStateChanged(book);
    book->OnChaptersListed = [this, generation = m_generation](void*) {
        // Fired inside the list worker's reply handler: batches start from the event loop, and
        // only for the download that listed them.
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == m_generation)
                    startDownloadBatches();
            },
            Qt::QueuedConnection);
    };
    m_listThread = std::make_unique<TSearchChapterThread>(book, m_settings);
    connect(
        m_listThread.get(), &TSearchChapterThread::AddChapter, this, &TChapterDownloader::addDownloadChapter);
    connect(m_listThread.get(), &TSearchChapterThread::failed, this, &TChapterDownloader::listFailed);
    connect(m_listThread.get(), &TSearchChapterThread::status, this, &TChapterDownloader::status);
    m_listThread->Start();
    return true;
}

void TChapterDownloader::addDownloadChapter(TSearchObj* book, const AnsiString& title, const AnsiString& url)
{
    // Titles from the list worker of a book that is no longer current are dropped.
    if (book != m_current)
        return;
    // The chapter's owner is the book's chapter list; chapterStateChanged_ climbs Owner() twice to
    // get from a chapter back to its book.
    auto* chapter = new TSearchChapter(book->Chapters());
    chapter->Title = title;
    chapter->Url = url;
    Q_EMIT chapterAdded(book, chapter);
}

void TChapterDownloader::listFailed(TSearchObj* book, const QString& errorText)
{
    // Ignores failures from a stale list worker, or ones arriving after the download has ended.
    if (book != m_current || !m_busy)
        return;
    Q_EMIT status(errorText);
    book->DownloadState = bsFailed;
    Q_EMIT bookStateChanged(book);
    finishBook();
}

// Runs queued from the list callback. If the limit were 10, a list of 25 chapters gives batches
// 0-9, 10-19 and 20-24.
void TChapterDownloader::startDownloadBatches()
{
    if (!m_busy || !m_current)
        return;
    freeThreads();
    const int count = int(m_current->Chapters()->Count());
    Q_EMIT chaptersListed(m_current, count);
    m_batchSize = std::min(kMaxBatchSize, count);
    m_nextChapter = 0;
    startBatch(0, m_batchSize);
}

void TChapterDownloader::startBatch(int first, int count)
{
    m_batchFirst = first;
    m_batchCount = count;
    // m_nextChapter moves past the batch before any worker starts, so the end-of-book check in
    // chapterStateChanged_ already sees this batch as started.
    m_nextChapter = first + count;
    for (int i = first; i < first + count; ++i)
        startChapterThread(m_current->Chapters()->Item(i));
}

void TChapterDownloader::startChapterThread(TSearchChapter* chapter)
{
    chapter->OnProgress = [this](void* sender, qint32, qint32) {
        Q_EMIT chapterProgress(static_cast<TSearchChapter*>(sender));
    };
    chapter->OnError = [this](void* sender, const AnsiString&) {
        retryChapterDownload(static_cast<TSearchChapter*>(sender));
    };
    chapter->OnStateChange
        = [this](void* sender) { chapterStateChanged_(static_cast<TSearchChapter*>(sender)); };
    // Only the three hooks set above react for this downloader.
    chapter->OnDone = chapter->OnInterrupted = chapter->OnFailed = chapter->OnReady = nullptr;
    chapter->SetState(csDownloading);
    auto thread = std::make_unique<TDownloadContentThread>(chapter, m_settings);
    // The chapter points at its newest worker. Freeing code clears this pointer only while it
    // still names the freed worker, because a retry may already have given the chapter a newer
    // one.
    chapter->Thread = thread.get();
    TDownloadContentThread* started = thread.get();
    m_threads.push_back(std::move(thread));
    started->Start();
}

void TChapterDownloader::retryChapterDownload(TSearchChapter* chapter)
{
    // Partial text from the failed try is dropped. With MaxRetries 2: the first error raises
    // Retries from 0 to 1, the second from 1 to 2, and the third marks the chapter failed, which
    // makes three tries in all.
    chapter->Content.clear();
    if (chapter->Retries >= chapter->MaxRetries) {
        chapter->SetState(csFailed);
        return;
    }
    ++chapter->Retries;
    Q_EMIT chapterRetry(chapter, chapter->Retries);
    startChapterThread(chapter);
}

namespace {

// An interrupted chapter does not count as ended.
bool ChapterEnded(const TSearchChapter* chapter)
{
    return chapter->State() == csDone || chapter->State() == csFailed;
}

} // namespace

void TChapterDownloader::chapterStateChanged_(TSearchChapter* chapter)
{
    Q_EMIT chapterStateChanged(chapter);
    TSearchObj* book = chapter->Owner() ? chapter->Owner()->Owner() : nullptr;
    // StopBookDownload sets m_stopping so that its mass interruption does not update the book once
    // per chapter.
    if (!book || m_stopping)
        return;
    updateBookDownloadState(book);
    // A batch count of zero means no batch is running. The queued flag keeps several chapters from
    // queuing more than one nextBatch.
    if (book != m_current || !m_busy || m_nextBatchQueued || m_batchCount == 0)
        return;
    // A batch is over once each of its chapters has ended its first try: a retry (bounded by the
    // total time-out like any request) runs beside the next batch instead of holding it.
    const TSearchChapters* chapters = book->Chapters();
    for (int i = m_batchFirst; i < m_batchFirst + m_batchCount; ++i) {
        const TSearchChapter* member = chapters->Item(i);
        if (!ChapterEnded(member) && member->Retries == 0)
            return;
    }
    // The book ends when every chapter is done or failed, retries included.
    if (m_nextChapter >= chapters->Count()) {
        for (qsizetype i = 0; i < chapters->Count(); ++i)
            if (!ChapterEnded(chapters->Item(i)))
                return;
    }
    // After the handler of the worker that ended the batch has returned.
    m_nextBatchQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_generation] {
            if (generation == m_generation)
                nextBatch();
        },
        Qt::QueuedConnection);
}

// Clears the queued flag before anything else. If the batch size were 10 with 25 chapters and
// m_nextChapter at 20, five are left and startBatch(20, 5) runs.
void TChapterDownloader::nextBatch()
{
    m_nextBatchQueued = false;
    if (!m_busy || !m_current)
        return;
    freeEndedThreads();
    const int count = int(m_current->Chapters()->Count());
    const int left = count - m_nextChapter;
    if (left <= 0) {
        finishBook();
        return;
    }
    startBatch(m_nextChapter, std::min(m_batchSize, left));
}

// Called on every chapter state change, so the text file is rewritten each time the book is done
// or partial and holds at least one finished chapter.
void TChapterDownloader::updateBookDownloadState(TSearchObj* book)
{
    QList<quint8> states;
    for (qsizetype i = 0; i < book->Chapters()->Count(); ++i)
        states.append(book->Chapters()->Item(i)->State());
    const quint8 state = BookStateFromChapters(states);
    const bool changed = state != book->DownloadState;
    book->DownloadState = state;
    if (changed)
        Q_EMIT bookStateChanged(book);
    // A book whose chapters so far all failed gets no file of bare titles.
    if (state == bsDone || state == bsPartial) {
        for (qsizetype i = 0; i < book->Chapters()->Count(); ++i) {
            if (book->Chapters()->Item(i)->State() == csDone) {
                writeText(book);
                break;
            }
        }
    }
}

// Failures are reported only through status; the caller gets no result.
void TChapterDownloader::writeText(TSearchObj* book)
{
    const QString path = DownloadedTextFile(m_appFolder, book->Title);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        Q_EMIT status(QStringLiteral("无法建立文件夹 %1").arg(folder));
        return;
    }
    if (ReplaceFileContents(path, BuildDownloadedText(*book)) != PlaceResult::Placed)
        Q_EMIT status(QStringLiteral("无法写入 %1").arg(path));
}

void TChapterDownloader::finishBook()
{
    TSearchObj* book = m_current;
    m_busy = false;
    m_batchCount = 0;
    // release() empties m_listThread at once, while deletion waits for the event loop.
    if (m_listThread)
        m_listThread.release()->deleteLater(); // may be inside its signal
    if (book)
        book->OnChaptersListed = nullptr;
    Q_EMIT bookFinished(book);
}

// Workers that have stopped running are erased, and any chapter still pointing at one loses that
// pointer.
void TChapterDownloader::freeEndedThreads()
{
    // From the event loop only: no worker is inside its own signal then.
    const auto ended = std::remove_if(
        m_threads.begin(), m_threads.end(), [](const std::unique_ptr<TDownloadContentThread>& thread) {
            if (thread->Running())
                return false;
            if (thread->Chapter() && thread->Chapter()->Thread == thread.get())
                thread->Chapter()->Thread = nullptr;
            return true;
        });
    m_threads.erase(ended, m_threads.end());
}

// Terminates every worker, running or not, and empties the list.
void TChapterDownloader::freeThreads()
{
    for (auto& thread : m_threads) {
        if (thread->Chapter() && thread->Chapter()->Thread == thread.get())
            thread->Chapter()->Thread = nullptr;
        thread->Terminate();
    }
    m_threads.clear();
}

// Counts the workers in m_threads that are still running.
int TChapterDownloader::RunningThreads() const
{
    int running = 0;
    for (const auto& thread : m_threads)
        running += thread->Running() ? 1 : 0;
    return running;
}

void TChapterDownloader::StopBookDownload()
{
    if (!m_busy || !m_current)
        return;
    TSearchObj* book = m_current;
    if (m_listThread) {
        m_listThread->Terminate();
        m_listThread.release()->deleteLater(); // a stop pressed from inside its report
    }
    book->OnChaptersListed = nullptr;
    freeThreads();
    ++m_generation; // what the event loop still holds for this download is void
    m_batchCount = 0;
    // What had not ended is interrupted; the book's state and text follow once, at the end.
    m_stopping = true;
    TSearchChapters* chapters = book->Chapters();
    for (qsizetype i = 0; i < chapters->Count(); ++i) {
        TSearchChapter* chapter = chapters->Item(i);
        // Without OnError, a late error from a terminated worker cannot start a retry.
        chapter->OnError = nullptr;
        if (!ChapterEnded(chapter))
            chapter->SetState(csInterrupted);
    }
    m_stopping = false;
    // A book with no listed chapters is marked failed directly, since there are no chapter states
    // to derive its state from.
    if (chapters->Count() == 0) {
        book->DownloadState = bsFailed;
        Q_EMIT bookStateChanged(book);
    } else {
        updateBookDownloadState(book);
    }
    finishBook();
}

// Used by the destructor. It deletes the list worker at once, emits no signals and leaves every
// book's state untouched.
void TChapterDownloader::StopAll()
{
    ++m_generation;
    m_listThread.reset();
    freeThreads();
    // Once a download has ended its book may be gone: only a running one is touched.
    if (m_busy && m_current)
        m_current->OnChaptersListed = nullptr;
    m_busy = false;
    m_batchCount = 0;
}

QString TChapterDownloader::DownloadedTextPath(const TSearchObj* book) const
{
    // A path is returned only for a book that is done or partial, because only such a book may
    // have a text file written; otherwise the result is an empty string.
    if (!book || (book->DownloadState != bsDone && book->DownloadState != bsPartial))
        return QString();
    return DownloadedTextFile(m_appFolder, book->Title);
}
