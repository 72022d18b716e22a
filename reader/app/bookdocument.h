#pragma once

// The open book as a document, apart from every widget: it owns the session, the renderer and the
// metrics the pages are measured with, opens the book and builds its page list, keeps the
// last-read place, gives the book its look (page style, paper, frame and edges, wallpaper),
// answers the exports and the cover replacement, and closes and compacts the book. Its signals are
// the one road by which the window's features hear of a book change, whatever opened the book:
// each drops what it kept of the book that goes and takes up the one that comes. Tests drive it
// without a window.

#include "bookexports.h"
#include "bookframe.h"
#include "booksession.h"
#include "measuredbookmetrics.h"
#include "pagerenderer.h"

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CompactUi;
class TPageListReader;
struct TPageListChunk;

class TBookDocument : public QObject
{
    Q_OBJECT
public:
    explicit TBookDocument(QObject* parent = nullptr);
    ~TBookDocument() override;

    // In EXE-book mode the last-read place lives in "eBook.dat", keyed by the book's GUID, since
    // the extracted book is thrown away at the end of the run.
    void setExeBookMode(bool on) { m_exeBook = on; }
    bool ExeBookMode() const { return m_exeBook; }

    // Opens the book and builds its page list; the book open before is closed first, its page
    // saved with ribbonPlace (TBookSession::SavePageState). False (and no book open) when the
    // file is no book.
    bool Open(const QString& path, std::optional<QPointF> ribbonPlace = std::nullopt);
    bool IsOpen() const { return m_open; }
    QString Path() const { return m_path; }
    // The open book's file and its folder can be written: what the reader changes can be kept.
    bool Writable() const { return m_writable; }
    // Saves the page shown (with ribbonPlace, as TBookSession::SavePageState takes it) and the
    // last-read place, closes the book and, with ui, compacts it as the settings say.
    void Close(CompactUi* ui = nullptr, std::optional<QPointF> ribbonPlace = std::nullopt);
    // Closes a book that turned out unreadable after it opened: nothing is written to it.
    void Discard();

    // The last-read place: now and the current page's number.
    void SaveLastRead();
    // kNeverReadPage when the book was never read.
    qint32 LastReadPage() const;
    QDateTime LastReadTime() const;

    // The book's look from its record and the reader's look settings; random draws the edges'
    // dark lines. Emits lookChanged.
    void LoadLook(const TFrameSettings& settings, const QString& appFolder, std::function<int(int)> random);
    const TBookEdges& Edges() const { return m_edges; }
    const QByteArray& WallpaperBlob() const { return m_wallpaperBlob; }
    const QString& WallpaperFile() const { return m_wallpaperFile; }

    // Exports: empty when the book has none of it.
    QByteArray TextExport(int format);
    QByteArray CoverBytes();
    QByteArray WallpaperBytes();
    QImage Paper() const { return m_renderer.paper(); }
    // The cover replaced by a picture file; closeBook in the result asks the window to close.
    TReplaceCoverResult ReplaceBookCover(const QString& picturePath);

    // A long book opens with the head of its page list (what its first spread needs); the rest is
    // read on another thread from ReadRestOfPageList on, and comes in through pageListCompleted.
    bool PageListComplete() const { return m_session.PageListComplete(); }
    void ReadRestOfPageList();
    // What needs the whole list (the slider, the contents, search, a page past the head) waits
    // here: the window keeps painting and its timers run, input waits in the queue. True when
    // the list is whole; false without a book, or when called again from within the wait.
    bool AwaitPageList();
    // Runs on the reading thread before it reads (tests hold the rest back with it).
    void setPageListReadGate(std::function<void()> gate) { m_readGate = std::move(gate); }

    TBookSession& Session() { return m_session; }
    const TBookSession& Session() const { return m_session; }
    TPageRenderer& Renderer() { return m_renderer; }
    const TPageRenderer& Renderer() const { return m_renderer; }

signals:
    // The book is about to go (another one opens, or it closes): it is still open and its page
    // still shown. What reads it stops, an editor commits; the page's state is saved next.
    void bookClosing(const QString& path);
    // The book is gone: what was kept of it is dropped.
    void bookClosed(const QString& path);
    // A book is open with its page list; nothing of it is shown yet.
    void bookOpened(const QString& path);
    void lookChanged();
    // The whole page list is in: the page count, the contents and the bookmarks are the book's.
    void pageListCompleted();
    // Something started to wait for the rest of the page list, and the wait is over: the window
    // counts as busy in between (hand-offs and closing wait).
    void pageListAwaited();
    void pageListWaitOver();

private:
    // The open book saved as the settings of the road say and closed, between bookClosing and
    // bookClosed.
    void Release(std::optional<QPointF> ribbonPlace, bool savePage, bool saveLastRead);
    void StopReadingRest();
    void TakeRestChunk(quint64 generation, const std::shared_ptr<TPageListChunk>& chunk);

    MeasuredBookMetrics m_metrics;
    TBookSession m_session;
    TPageRenderer m_renderer;
    bool m_exeBook = false;
    bool m_open = false;
    bool m_writable = false;
    QString m_path;
    TBookEdges m_edges;
    QByteArray m_wallpaperBlob;
    QString m_wallpaperFile;
    std::unique_ptr<TPageListReader> m_restReader;
    quint64 m_listGeneration = 0; // a chunk of a list that went is dropped
    bool m_awaiting = false;
    std::function<void()> m_readGate;
};
