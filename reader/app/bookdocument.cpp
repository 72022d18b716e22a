/*
 * Holds an open book's session, renderer and state, and wraps each open and close in bookClosing,
 * bookOpened and bookClosed. Open reads only the head of the page list, and ReadRestOfPageList
 * starts a TPageListReader whose chunks are queued back to this thread and appended by
 * TakeRestChunk. A generation number drops chunks from a list that has since gone. AwaitPageList
 * spins the event loop until the list is complete or the book closes. The last-read place is kept
 * in the book, or by GUID in the file EBookReadInfoFile names in EXE-book mode.
 */
#include "bookdocument.h"

#include "bookclose.h"
#include "bookrenderinputs.h"
#include "ebookreadinfo.h"

#include "nativepath.h"
#include "pagelistreader.h"

#include <QCoreApplication>

// m_metrics is declared before m_session, so it is built before the session is given it.
TBookDocument::TBookDocument(QObject* parent)
    : QObject(parent)
    , m_session(m_metrics)
{
}

TBookDocument::~TBookDocument()
{
    // The reader is stopped before the book closes, so no queued chunk is taken for it.
    StopReadingRest();
    m_session.CloseBook();
}

bool TBookDocument::Open(const QString& path, std::optional<QPointF> ribbonPlace)
{
    // The book open before saves its page but not its last-read place.
    if (m_open)
        Release(ribbonPlace, true, false);
    // OpenBook takes the path by reference; m_path keeps what it leaves there.
    QString opened = path;
    m_open = m_session.OpenBook(opened);
    if (m_open) {
        // The head of the list reaches the page the first spread shows: the last one read.
        const qint32 last = LastReadPage();
        m_open = m_session.OpenPageList(m_session.GetBookId(), last == kNeverReadPage ? 1 : last);
    }
    if (!m_open) {
        m_path.clear();
        return false;
    }
    m_path = opened;
    // A change is written beside the book before it goes in (the journal), so the folder counts.
    m_writable = NativeIsWritable(m_path) && NativeIsWritable(FolderOfPath(m_path));
    m_session.PrepareWorkQuery();
    emit bookOpened(m_path);
    return true;
}

void TBookDocument::Release(std::optional<QPointF> ribbonPlace, bool savePage, bool saveLastRead)
{
    const QString path = m_path;
    // Stops the rest reader first and signals while the book is still open; the session closes
    // only after the page and last-read place are saved.
    StopReadingRest();
    emit bookClosing(path);
    if (savePage)
        m_session.SavePageState(true, ribbonPlace);
    if (saveLastRead)
        SaveLastRead();
    m_session.CloseBook();
    m_open = false;
    m_path.clear();
    emit bookClosed(path);
}

void TBookDocument::Discard()
{
    if (m_open)
        Release(std::nullopt, false, false);
}

void TBookDocument::Close(CompactUi* ui, std::optional<QPointF> ribbonPlace)
{
    if (!m_open)
        return;
    const QString path = m_path;
    // path is copied because Release clears m_path; compaction then runs on the closed file, never
    // for an EXE book.
    Release(ribbonPlace, true, true);
    if (ui && !m_exeBook)
        CompactReaderBook(path, *ui);
}

void TBookDocument::SaveLastRead()
{
    if (!m_open)
        return;
    if (m_exeBook) {
        TEBookReadinfo info;
        info.title = m_session.GetBookTitle();
        info.lastRead = QDateTime::currentDateTime();
        info.lastReadPageNumber = m_session.GetPageNumber();
        WriteEBookReadInfo(EBookReadInfoFile(), m_session.GetBookGuid(), info);
        return;
    }
    // A book the reader cannot write keeps no place: asking it to would only fail with a message.
    if (!m_writable)
        return;
    m_session.WriteBookValue("LastReadtime", QDateTime::currentDateTime(), bvkDateTime);
    m_session.WriteBookValue("LastReadPage", m_session.GetPageNumber(), bvkInteger);
}

qint32 TBookDocument::LastReadPage() const
{
    if (!m_exeBook)
        return m_session.GetLastReadPage();
    TEBookReadinfo info;
    ReadEBookReadInfo(EBookReadInfoFile(), m_session.GetBookGuid(), info);
    return info.lastReadPageNumber;
}

QDateTime TBookDocument::LastReadTime() const
{
    if (!m_exeBook)
        return m_session.GetLastReadTime();
    TEBookReadinfo info;
    ReadEBookReadInfo(EBookReadInfoFile(), m_session.GetBookGuid(), info);
    return info.lastRead;
}

void TBookDocument::LoadLook(
    const TFrameSettings& settings, const QString& appFolder, std::function<int(int)> random)
{
    if (!m_open)
        return;
    m_renderer.setStyle(PageStyleOfSession(m_session));
    m_renderer.setFrameSettings(settings);
    m_renderer.setPaper(LoadBookPaper(m_session, appFolder));
    m_edges = DrawBookEdges(m_renderer.paper(), settings, std::move(random));
    m_wallpaperBlob = BookPictureBlob(m_session, "DefaultWallpaper");
    m_wallpaperFile = BookWallpaperFile(m_session, appFolder);
    emit lookChanged();
}

QByteArray TBookDocument::TextExport(int format)
{
    return m_open ? TextExportBytes(GetBookText(m_session), format) : QByteArray();
}

QByteArray TBookDocument::CoverBytes()
{
    return m_open ? CoverPictureBytes(m_session) : QByteArray();
}

QByteArray TBookDocument::WallpaperBytes()
{
    return m_open ? BookWallpaperBytes(m_session) : QByteArray();
}

TReplaceCoverResult TBookDocument::ReplaceBookCover(const QString& picturePath)
{
    // The pages query is read anew afterwards: from the whole list.
    if (!m_open || m_exeBook || !AwaitPageList()) {
        TReplaceCoverResult refused;
        refused.size = -1;
        return refused;
    }
    return ReplaceCover(m_session, picturePath);
}

void TBookDocument::StopReadingRest()
{
    m_restReader.reset();
    // Raising the generation makes chunks already queued by the old reader fail TakeRestChunk's
    // check.
    ++m_listGeneration;
}

void TBookDocument::ReadRestOfPageList()
{
    if (!m_open || m_restReader || !m_session.PageListRest())
        return;
    const quint64 generation = m_listGeneration;
    m_restReader = std::make_unique<TPageListReader>(
        *m_session.PageListRest(),
        [this, generation](std::shared_ptr<TPageListChunk> chunk) {
            // The callback runs on the reading thread; the queued call hands the chunk to this
            // object's thread.
            QMetaObject::invokeMethod(
                this, [this, generation, chunk] { TakeRestChunk(generation, chunk); }, Qt::QueuedConnection);
        },
        m_readGate);
}

void TBookDocument::TakeRestChunk(quint64 generation, const std::shared_ptr<TPageListChunk>& chunk)
{
    // A stale, closed or already complete list takes nothing.
    if (generation != m_listGeneration || !m_open || m_session.PageListComplete())
        return;
    m_session.AppendPageListRows(std::move(chunk->records), chunk->rowIds);
    if (!chunk->last)
        return;
    // The last chunk completes the list and frees the reader.
    m_session.CompletePageList();
    m_restReader.reset();
    emit pageListCompleted();
}

bool TBookDocument::AwaitPageList()
{
    // m_awaiting refuses a second wait started from events handled inside this one.
    if (!m_open || m_awaiting)
        return false;
    if (m_session.PageListComplete())
        return true;
    ReadRestOfPageList();
    m_awaiting = true;
    emit pageListAwaited();
    // The reading thread always ends with a last chunk, and a closed book ends the wait.
    while (m_open && !m_session.PageListComplete())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    m_awaiting = false;
    emit pageListWaitOver();
    // False when the book closed during the wait.
    return m_open && m_session.PageListComplete();
}
