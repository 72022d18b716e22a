/*
 * Implements the chapter, book and engine lists. Each chapter and engine joins its owner's list in
 * its constructor, and that list frees it. A chapter's setters report each change through
 * whichever of its callbacks are set. A book holds its chapter list through a unique_ptr that
 * ResetChapters replaces whole.
 */
#include "searchmodel.h"

#include <memory>

const char* const ChapterStateNames[6] = { "就绪", "下载...", "完成", "中断", "错误", "失败" };
const char* const BookStateNames[5] = { "就绪", "下载...", "完成", "部分完成", "失败" };

AnsiString ChapterStateName(int state)
{
    return state >= 0 && state < 6 ? A(ChapterStateNames[state]) : AnsiString();
}

AnsiString BookStateName(int state)
{
    return state >= 0 && state < 5 ? A(BookStateNames[state]) : AnsiString();
}

TSearchChapter::TSearchChapter(TSearchChapters* owner)
    : m_owner(owner)
{
    // A null owner leaves the chapter in no list, so only its creator can free it.
    if (owner)
        owner->m_items.append(this);
}

void TSearchChapter::fireProgress()
{
    // Both setters report the pair as it stands after the change, so setting the size and then the
    // position fires twice.
    if (OnProgress)
        OnProgress(this, m_position, m_size);
}

void TSearchChapter::SetPosition(qint32 value)
{
    m_position = value;
    fireProgress();
}

void TSearchChapter::SetSize(qint32 value)
{
    m_size = value;
    fireProgress();
}

void TSearchChapter::SetState(quint8 value)
{
    // Taken before any handler runs. A handler may call SetState again, and the comparison at the
    // end reads m_state after the handlers. Setting the current state again still fires that
    // state's event, but not OnStateChange.
    const quint8 before = m_state;
    m_state = value;
    switch (value) {
    case csReady:
        if (OnReady)
            OnReady(this);
        break;
    case csDownloading:
        if (OnStarted)
            OnStarted(this);
        break;
    case csDone:
        if (OnDone)
            OnDone(this);
        break;
    case csInterrupted:
        if (OnInterrupted)
            OnInterrupted(this);
        break;
    case csError:
        if (OnError)
            OnError(this, ErrorText);
        break;
    case csFailed:
        if (OnFailed)
            OnFailed(this);
        break;
    default:
        break;
    }
    if (m_state != before && OnStateChange)
        OnStateChange(this);
}

TSearchChapters::~TSearchChapters()
{
    Clear();
}

qsizetype TSearchChapters::IndexOf(const TSearchChapter* chapter) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items.at(i) == chapter)
            return i;
    return -1;
}

TSearchChapter* TSearchChapters::Take(qsizetype i)
{
    return m_items.takeAt(i);
}

void TSearchChapters::Remove(TSearchChapter* chapter)
{
    const qsizetype i = IndexOf(chapter);
    if (i >= 0)
        delete m_items.takeAt(i);
}

void TSearchChapters::Clear()
{
    // Moving the pointers out first leaves m_items empty while each chapter is deleted, so the
    // list holds no freed pointer during the loop. clear() makes certain the moved-from list is
    // empty.
    const QList<TSearchChapter*> items = std::move(m_items);
    m_items.clear();
    for (TSearchChapter* chapter : items)
        delete chapter;
}

TSearchObj::TSearchObj(const AnsiString& keyword)
    : Keyword(keyword)
    , m_chapters(std::make_unique<TSearchChapters>(this))
{
}

void TSearchObj::SetChaptersListed(quint8 value)
{
    m_chaptersListed = value;
    if (OnChaptersListed)
        OnChaptersListed(this);
}

void TSearchObj::ResetChapters()
{
    // Assigning the new list destroys the old one, whose destructor frees every chapter in it;
    // pointers to those chapters kept elsewhere then point to freed objects.
    m_chapters = std::make_unique<TSearchChapters>(this);
    DownloadState = bsReady;
}

TSearchEngine::TSearchEngine(TSearchEngines* owner)
    : m_owner(owner)
{
    if (owner)
        owner->m_items.append(this);
}

TSearchEngines::~TSearchEngines()
{
    // Engines are freed only here; nothing takes one out of the list.
    for (TSearchEngine* engine : m_items)
        delete engine;
}

void AddBuiltInEngines(TSearchEngines& engines)
{
    // The constructor appends the engine to engines, which frees it.
    auto* engine = new TSearchEngine(&engines);
    engine->Name = A("新浪读书");
}
