#pragma once

#include "onlinepages.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QHttpMultiPart;
class QTimer;
class TSearchChapter;
class TSearchEngines;
class TSearchObj;

// The three workers that talk to the book service. They run on the main thread with one
// asynchronous reply at a time (no threads): "running" is a reply in flight, Terminate() aborts
// it at once and nothing is reported afterwards. Each owns its network client.

// One capped request: an inactivity time-out and a total one, redirects limited, only within the
// service and never back to an address already visited, answers above MaxResponseBytes cut off as
// an error, an answer that is no 2xx an error. Calls done(ok, body, contentType, errorText) once;
// the error text says in the user's words what failed (no answer in time, not complete in time,
// too large an answer, a redirect out of the service or in a circle, the network's own error).
class TOnlineRequest : public QObject
{
    Q_OBJECT
public:
    TOnlineRequest(const TOnlineBookSettings& settings, QObject* parent = nullptr);
    ~TOnlineRequest() override;

    void Get(const QUrl& url);
    // The fields as form-data parts in the given order; values are sent as their bytes.
    void PostForm(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& fields);
    void Abort();
    bool Busy() const { return m_reply != nullptr; }

Q_SIGNALS:
    void status(const QString& text);
    void progress(qint64 received, qint64 total); // total -1: not announced
    void done(bool ok, const QByteArray& body, const QByteArray& contentType, const QString& errorText);

private:
    void prepare(QNetworkRequest& request) const;
    void watch(QNetworkReply* reply);
    void finish();

    TOnlineBookSettings m_settings;
    QNetworkAccessManager* m_client;
    QNetworkReply* m_reply = nullptr;
    QTimer* m_deadline; // the total time-out of the reply in flight
    QList<QUrl> m_visited; // the addresses of the reply in flight, redirects included
    QByteArray m_body;
    bool m_tooLarge = false;
    bool m_redirectRefused = false;
    bool m_redirectLoop = false;
    bool m_overTime = false;
};

// Searches every engine for the query: result pages "cp" 1, 2, ... until a page has no link,
// MaxResultPages were read, an error (an answer that is no web page among them), or Terminate().
// A link found before is not reported again.
class TSearchBookthread : public QObject
{
    Q_OBJECT
public:
    // engines must outlive the search (only their count and order are used).
    TSearchBookthread(const AnsiString& query, const TSearchEngines* engines,
        const TOnlineBookSettings& settings, QObject* parent = nullptr);
    ~TSearchBookthread() override;

    void Start();
    void Terminate();
    bool Running() const { return m_running; }
    bool Finished() const { return m_finished; }
    bool Failed() const { return !m_error.isEmpty(); }
    QString ErrorText() const { return m_error; }
    // The page numbers requested so far, for the status line and the tests.

Q_SIGNALS:
    void AddFoundBook(const AnsiString& title, const AnsiString& url);
    void status(const QString& text);
    void terminated(); // the search ended (done, failed or told to end)

private:
    void requestPage();
    void pageDone(bool ok, const QByteArray& body, const QByteArray& contentType, const QString& errorText);
    void nextEngine();
    void end();

    AnsiString m_query;
    const TSearchEngines* m_engines;
    TOnlineBookSettings m_settings;
    QUrl m_base;
    std::unique_ptr<TOnlineRequest> m_request;
    QList<AnsiString> m_seenLinks;
    int m_engine = 0;
    int m_page = 1;
    int m_pagesRequested = 0;
    bool m_running = false;
    bool m_finished = false;
    QString m_error;
};

// Reads a book's index page and reports its chapters, then sets the book's ChaptersListed (which
// fires OnChaptersListed). On an error, an empty list or a foreign address the book is not marked
// listed and failed() is emitted. The book must outlive the worker or the worker be terminated first.
class TSearchChapterThread : public QObject
{
    Q_OBJECT
public:
    TSearchChapterThread(TSearchObj* book, const TOnlineBookSettings& settings, QObject* parent = nullptr);
    ~TSearchChapterThread() override;

    void Start();
    void Terminate();
    bool Running() const { return m_running; }
    bool Finished() const { return m_finished; }
    TSearchObj* Book() const { return m_book; }

Q_SIGNALS:
    void AddChapter(TSearchObj* book, const AnsiString& title, const AnsiString& url);
    void status(const QString& text);
    void failed(TSearchObj* book, const QString& errorText);
    void terminated();

private:
    void pageDone(bool ok, const QByteArray& body, const QByteArray& contentType, const QString& errorText);
    void end();

    TSearchObj* m_book;
    TOnlineBookSettings m_settings;
    std::unique_ptr<TOnlineRequest> m_request;
    bool m_running = false;
    bool m_finished = false;
};

// Downloads one chapter page: progress into the chapter's Position and Size, then Content and
// State 2, or ErrorText and State 4. The chapter must outlive the worker or the worker be
// terminated first.
class TDownloadContentThread : public QObject
{
    Q_OBJECT
public:
    TDownloadContentThread(
        TSearchChapter* chapter, const TOnlineBookSettings& settings, QObject* parent = nullptr);
    ~TDownloadContentThread() override;

    void Start();
    void Terminate();
    bool Running() const { return m_running; }
    bool Finished() const { return m_finished; }
    TSearchChapter* Chapter() const { return m_chapter; }

Q_SIGNALS:
    void terminated(TDownloadContentThread* thread);

private:
    void pageDone(bool ok, const QByteArray& body, const QByteArray& contentType, const QString& errorText);
    void fail(const QString& errorText);

    TSearchChapter* m_chapter;
    TOnlineBookSettings m_settings;
    std::unique_ptr<TOnlineRequest> m_request;
    bool m_running = false;
    bool m_finished = false;
};

// The message shown and reported when no book service is set.
QString NoServiceText();
