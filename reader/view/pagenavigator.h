#pragma once

// Page positions, spreads and every page change of the reader. The navigator owns the view state
// (position, return page, last turn direction) and runs ShowPage, the one road of a page change;
// what a page change does to the screen, speech or annotations goes to a TPageViewHost, so the
// order of those side effects can be checked without a window.

#include "pagecursor.h"
#include "pagerenderer.h"

#include <QString>

// The page-number box, its count label and the page slider after a page change.
struct TPageNumberDisplay
{
    QString boxText; // empty for front pages
    QString countText; // "/%d页"
    int sliderValue = 0; // 0..100
};
TPageNumberDisplay PageNumberDisplay(int pageNumber, int bodyPageCount);

// Everything a page change does outside the page arithmetic, in the order ShowPage calls it.
class TPageViewHost
{
public:
    virtual ~TPageViewHost() = default;
    virtual void ClearShownText() { }
    virtual void SavePageState(bool freeAnnotations) { (void)freeAnnotations; }
    virtual void HideAssistLine() { }
    virtual void HideStartLinks() { }
    virtual void ShowStartLinks() { }
    virtual void ClearCornerHover() { }
    virtual void PlayTurnSound() { }
    // Renders the spread at the cursor (into the next spread, or the shown one for the cover).
    virtual void LoadPageContent(TTurnDirection turn) { (void)turn; }
    virtual void AnimatePageTurn(TTurnDirection turn) { (void)turn; }
    virtual void DrawBookFrame() { }
    virtual void CopyNextToShown() { }
    virtual void RepaintPage() { }
    virtual void RepaintCommentToolbar() { }
    virtual void ShowPageNumber(const TPageNumberDisplay& display) { (void)display; }
    // Called after each recorded change; draws the ribbon when the current row has a caption.
    virtual void DrawBookmarkRibbon() { }
    virtual void LoadPageComments() { }
    virtual void RepaintMagnifier() { }
    virtual bool AssistLineApplies() const { return false; }
    virtual void PlaceAssistLine(int index) { (void)index; }
    virtual void StopSpeech() { }
    virtual void StartSpeech() { }
    virtual void StopAutoPage() { }
    virtual bool DragInProgress() const { return false; }
    // A book error ended the page change ("本页打不开。" for the user); the page on screen stays.
    virtual void PageCannotOpen() { }
    // Waits until the whole page list is in, when only its head is: true once it is (the
    // cursor and the counts then cover it), false when it already was or cannot be waited for.
    virtual bool AwaitPageList() { return false; }
};

// The page turns a turn setting allows: the curl, a cross-fade, or none at all.
enum class TTurnEffect { None, Curl, CrossFade };
TTurnEffect ChooseTurnEffect(int pageturnEffect, bool pageTurnGradually);

// Which pages of the spread at position are body pages: 0 none (and the cover spread), 1 the
// left-hand one only, 2 the right-hand one only, 3 both.
int BodyPagesOfSpread(const TPageCursor& cursor, int position);

class TPageNavigator
{
public:
    TPageNavigator(TPageCursor* cursor, TPageViewHost* host);

    // A new book: its counts from the page list. The position goes back to the cover.
    void setBook(TPageCursor* cursor, int frontPageCount, int bodyPageCount);
    // The cursor holds only the head of the page list: what needs the rest waits for it.
    void setListPartial(bool partial) { m_listPartial = partial; }
    bool listPartial() const { return m_listPartial; }
    // The rest of the list is in: the counts of the whole list; the position follows a change of
    // the front pages. True when it did.
    bool setCounts(int frontPageCount, int bodyPageCount);
    void setDoublePage(bool on) { m_doublePage = on; }
    bool doublePage() const { return m_doublePage; }
    void setTurnSettings(int pageturnEffect, bool pageTurnGradually)
    {
        m_pageturnEffect = pageturnEffect;
        m_pageTurnGradually = pageTurnGradually;
    }
    void setLineCount(int pagelineCount) { m_lineCount = pagelineCount; }
    // A silent render draws the target spread of a hand turn behind the scenes.
    void setSilentRender(bool on) { m_silent = on; }
    bool silentRender() const { return m_silent; }

    // False when no row carries the number: only the shown text, the saved state and the
    // return page have changed. False too when the book cannot be read there (PageCannotOpen).
    bool ShowPage(int pageNumber, TTurnDirection turn = tdNone, bool goOnSpeaking = false,
        bool recordReturn = true, bool saveFlag = true, bool saveFirst = true);

    void TurnToNextPage(bool goOnSpeaking = false);
    void ANextPage() { TurnToNextPage(false); }
    void APriorpage();
    void AHomepage();
    void AEndpage();
    void ANextTenpage();
    void APriorTenpage();
    void AReturnPage();
    void RefreshPage(int pageNumber);

    int position() const { return m_position; }
    int pageNumber() const { return m_position - m_frontPages; } // of the current position
    int returnPage() const { return m_returnPage; }
    // No page to return to until a jump records one: a book just opened has none.
    bool hasReturnPage() const { return m_returnPage != kNoReturnPage; }
    void ForgetReturnPage() { m_returnPage = kNoReturnPage; }
    static constexpr int kNoReturnPage = -10000;
    // The pagenumber of the cursor's row: the right-hand page of a spread, or a lone last page.
    int CurrentRowPageNumber() const;
    TTurnDirection lastTurn() const { return m_lastTurn; }
    bool goOnSpeaking() const { return m_goOnSpeaking; }
    int frontPageCount() const { return m_frontPages; }
    int bodyPageCount() const { return m_bodyPages; }
    int pageCount() const { return m_cursor ? m_cursor->count() : 0; }
    bool atLastSpread() const { return !m_listPartial && m_position >= pageCount(); }
    TPageCursor* cursor() const { return m_cursor; }
    // The page-number box, label and slider for the current page: after a number that names no
    // page the box goes back to this.
    TPageNumberDisplay CurrentPageNumberDisplay() const;

private:
    bool ShowPageOf(int pageNumber, TTurnDirection turn, bool goOnSpeaking, bool recordReturn, bool saveFlag,
        bool saveFirst);
    TTurnDirection AnimatedOr(TTurnDirection turn) const;
    // Waits for the rest of a partial list: true once the cursor holds it.
    bool AwaitWholeList();

    TPageCursor* m_cursor; // not owned
    TPageViewHost* m_host; // not owned
    int m_frontPages = 0;
    int m_bodyPages = 0;
    bool m_listPartial = false;
    int m_position = 1;
    int m_returnPage = 0;
    int m_shownPageNumber = 0; // the number ShowPageNumber last showed
    TTurnDirection m_lastTurn = tdNone;
    bool m_goOnSpeaking = false;
    bool m_doublePage = true;
    bool m_silent = false;
    int m_pageturnEffect = 1;
    bool m_pageTurnGradually = true;
    int m_lineCount = 0;
};
