#pragma once

#include "ansistring.h"

#include <QList>

#include <functional>
#include <memory>

class TSearchChapters;
class TDownloadContentThread;

// A found book, its chapters and the search engines. Lists own their items: a chapter or engine
// freed by anyone else must first be taken out of its list.

using TNotifyEvent = std::function<void(void* sender)>;

// Chapter states, the values of TSearchChapter::State.
enum : quint8 { csReady, csDownloading, csDone, csInterrupted, csError, csFailed };
// Book states, the values of TSearchObj::DownloadState.
enum : quint8 { bsReady, bsDownloading, bsDone, bsPartial, bsFailed };

extern const char* const ChapterStateNames[6]; // UTF-8
extern const char* const BookStateNames[5]; // UTF-8
// The name of a state as GBK text; "" for a value out of range.
AnsiString ChapterStateName(int state);
AnsiString BookStateName(int state);

class TSearchChapter
{
public:
    // Appends the chapter to owner, which frees it.
    explicit TSearchChapter(TSearchChapters* owner);
    TSearchChapter(const TSearchChapter&) = delete;
    TSearchChapter& operator=(const TSearchChapter&) = delete;

    qint32 Position() const { return m_position; }
    qint32 Size() const { return m_size; }
    void SetPosition(qint32 value);
    void SetSize(qint32 value);
    quint8 State() const { return m_state; }
    // Fires the event of the new state, then OnStateChange when the state read after those
    // handlers differs from the one before the call (a handler may set the state again).
    void SetState(quint8 value);

    TSearchChapters* Owner() const { return m_owner; }

    AnsiString Title;
    AnsiString Url;
    AnsiString Content;
    AnsiString ErrorText;
    TDownloadContentThread* Thread = nullptr; // not owned
    qint32 Retries = 0;
    qint32 MaxRetries = 2;

    TNotifyEvent OnDone, OnStarted, OnFailed, OnInterrupted, OnReady, OnStateChange;
    std::function<void(void* sender, const AnsiString& errorText)> OnError;
    std::function<void(void* sender, qint32 position, qint32 size)> OnProgress;

private:
    void fireProgress();

    TSearchChapters* m_owner;
    qint32 m_position = 0;
    qint32 m_size = 0;
    quint8 m_state = csReady;
};

class TSearchObj;

class TSearchChapters
{
public:
    explicit TSearchChapters(TSearchObj* owner)
        : m_owner(owner)
    {
    }
    ~TSearchChapters();
    TSearchChapters(const TSearchChapters&) = delete;
    TSearchChapters& operator=(const TSearchChapters&) = delete;

    TSearchObj* Owner() const { return m_owner; }
    qsizetype Count() const { return m_items.size(); }
    TSearchChapter* Item(qsizetype i) const { return m_items.at(i); }
    qsizetype IndexOf(const TSearchChapter* chapter) const;
    // Takes the chapter out of the list without freeing it; the caller owns it then.
    TSearchChapter* Take(qsizetype i);
    // Frees the chapter when it is in the list.
    void Remove(TSearchChapter* chapter);
    void Clear();

private:
    friend class TSearchChapter;
    TSearchObj* m_owner;
    QList<TSearchChapter*> m_items;
};

class TSearchObj
{
public:
    explicit TSearchObj(const AnsiString& keyword);
    TSearchObj(const TSearchObj&) = delete;
    TSearchObj& operator=(const TSearchObj&) = delete;

    AnsiString Title;
    AnsiString Keyword;
    AnsiString Url;
    quint8 DownloadState = bsReady;
    TNotifyEvent OnChaptersListed;

    TSearchChapters* Chapters() const { return m_chapters.get(); }
    quint8 ChaptersListed() const { return m_chaptersListed; }
    void SetChaptersListed(quint8 value);
    // Frees every chapter, starts an empty list and sets DownloadState to 0.
    void ResetChapters();

private:
    std::unique_ptr<TSearchChapters> m_chapters;
    quint8 m_chaptersListed = 0;
};

class TSearchEngines;

class TSearchEngine
{
public:
    explicit TSearchEngine(TSearchEngines* owner);
    TSearchEngines* Owner() const { return m_owner; }
    AnsiString Name;
    AnsiString Url;

private:
    TSearchEngines* m_owner;
};

class TSearchEngines
{
public:
    TSearchEngines() = default;
    ~TSearchEngines();
    TSearchEngines(const TSearchEngines&) = delete;
    TSearchEngines& operator=(const TSearchEngines&) = delete;
    qsizetype Count() const { return m_items.size(); }
    TSearchEngine* Item(qsizetype i) const { return m_items.at(i); }

private:
    friend class TSearchEngine;
    QList<TSearchEngine*> m_items;
};

// The one built-in engine, "新浪读书", appended to engines.
void AddBuiltInEngines(TSearchEngines& engines);
