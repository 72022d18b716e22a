#pragma once

#include "onlinepages.h"

#include <QObject>

#include <memory>
#include <vector>

class TDownloadContentThread;
class TSearchChapter;
class TSearchChapterThread;
class TSearchObj;

// Downloads one book at a time, chapter by chapter, into appFolder + "txt/<title>.txt".
// Chapters start in batches of up to six; a batch ends when each of its chapters has ended its
// first try (done, failed, or being retried), and the next batch starts from the event loop after
// that, beside the retries; the book ends when every chapter is done or failed. One busy
// flag guards starting and resetting: while a book downloads no other book starts and its
// chapters are not reset. The books belong to the caller and must outlive the download (or
// StopAll first); the workers belong to this object.
class TChapterDownloader : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxBatchSize = 6;

    // Every book takes the settings as source gives them when its download starts.
    TChapterDownloader(
        const OnlineSettingsSource& source, const QString& appFolder, QObject* parent = nullptr);
    TChapterDownloader(
        const TOnlineBookSettings& settings, const QString& appFolder, QObject* parent = nullptr);
    ~TChapterDownloader() override;

    enum class StartCheck {
        Ready, // may start
        AskRedownload, // the book is done: ask the user, then start when Yes
        BusyOther, // another book downloads: warn with BusyWarning()
        BusySame, // this book downloads already: nothing to do
    };
    StartCheck CheckStart(const TSearchObj* book) const;
    // "已经有[ %s ]正在下载，请稍后再下载。" for the book that downloads.
    QString BusyWarning() const;
    // Resets the book's chapters and starts listing and downloading them. False when busy.
    bool StartBookDownload(TSearchObj* book);

    bool Busy() const { return m_busy; }
    TSearchObj* CurrentDownload() const { return m_current; }
    int BatchSize() const { return m_batchSize; }
    int NextChapter() const { return m_nextChapter; }
    // Chapter workers with a request in flight.
    int RunningThreads() const;
    // The user's stop: the book's workers end at once, its chapters not yet done or failed become
    // "中断", its state and text follow from the chapters (no chapters: "失败"), and the manager
    // is free again (bookFinished).
    void StopBookDownload();
    // Ends every worker at once; the download stops where it is and the manager is free again.
    void StopAll();

    // appFolder + "txt/<safe title>.txt"; empty unless the book is done or partly done.
    QString DownloadedTextPath(const TSearchObj* book) const;

Q_SIGNALS:
    // For the download page: rows to add and cells to refresh.
    void chapterAdded(TSearchObj* book, TSearchChapter* chapter);
    void chaptersListed(TSearchObj* book, int count);
    void chapterProgress(TSearchChapter* chapter);
    void chapterStateChanged(TSearchChapter* chapter);
    void chapterRetry(TSearchChapter* chapter, int retry); // "错误，重试" + retry
    void bookStateChanged(TSearchObj* book);
    void bookFinished(TSearchObj* book); // the download of the book ended (any outcome)
    void status(const QString& text);

private:
    void addDownloadChapter(TSearchObj* book, const AnsiString& title, const AnsiString& url);
    void listFailed(TSearchObj* book, const QString& errorText);
    void startDownloadBatches();
    void startBatch(int first, int count);
    void startChapterThread(TSearchChapter* chapter);
    void retryChapterDownload(TSearchChapter* chapter);
    void chapterStateChanged_(TSearchChapter* chapter);
    void nextBatch();
    void updateBookDownloadState(TSearchObj* book);
    void writeText(TSearchObj* book);
    void finishBook();
    void freeThreads();
    void freeEndedThreads();

    OnlineSettingsSource m_source;
    TOnlineBookSettings m_settings; // of the book that downloads, as they were at its start
    QString m_appFolder;
    TSearchObj* m_current = nullptr;
    bool m_busy = false;
    bool m_nextBatchQueued = false;
    bool m_stopping = false;
    // Counts the downloads started and stopped: a queued step of an older one does nothing.
    quint64 m_generation = 0;
    int m_batchSize = 0;
    int m_batchFirst = 0;
    int m_batchCount = 0;
    int m_nextChapter = 0;
    std::unique_ptr<TSearchChapterThread> m_listThread;
    std::vector<std::unique_ptr<TDownloadContentThread>> m_threads;
};
