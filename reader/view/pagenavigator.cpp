/*
 * Page arithmetic and the page-change sequence. A position counts pages from 1 across front and
 * body pages, and a page number counts body pages, so position = page number + front page count.
 * With 4 front pages the cover is position 1 and page number -3, and page 1 is position 5.
 * ShowPage wraps ShowPageOf, which locates the row, works out the spread's position, makes the
 * host's calls in a fixed order for each turn direction, then updates the number display, comments
 * and speech. The navigation commands only work out a target page number and pass it to ShowPage.
 */
#include "pagenavigator.h"

#include "bookvalue.h"
#include "pagekinds.h"
#include "rounding.h"

#include <QDebug>

#include <algorithm>

TPageNumberDisplay PageNumberDisplay(int pageNumber, int bodyPageCount)
{
    TPageNumberDisplay display;
    // Front pages, numbered 0 or below, get an empty box. A number past the body count shows the
    // count: page 300 of 250 shows 250 with slider 100, and page 50 of 200 gives slider 25.
    const int shown = std::min(pageNumber, bodyPageCount);
    if (pageNumber > 0)
        display.boxText = QString::number(shown);
    display.countText = QString::fromUtf8("/%1页").arg(bodyPageCount);
    // A book of covers only has no body page to divide by.
    if (pageNumber > 0 && bodyPageCount > 0)
        display.sliderValue = RoundHalfEven(double(shown) / bodyPageCount * 100.0);
    return display;
}

TTurnEffect ChooseTurnEffect(int pageturnEffect, bool pageTurnGradually)
{
    // Any nonzero effect setting picks the curl, whatever the gradual setting says.
    if (pageturnEffect != 0)
        return TTurnEffect::Curl;
    return pageTurnGradually ? TTurnEffect::CrossFade : TTurnEffect::None;
}

static bool IsBodyAt(const TPageCursor& cursor, int index)
{
    if (index < 0 || index >= cursor.count())
        return false;
    const int type = cursor.pageTypeAt(index);
    // Every row that is neither front nor back matter counts as body.
    return !IsFrontPageType(type) && !IsBackPageType(type);
}

int BodyPagesOfSpread(const TPageCursor& cursor, int position)
{
    // Position 1 is the cover spread. Otherwise the spread's left page is row position - 2 and its
    // right page row position - 1: at position 6 that is rows 4 and 5.
    if (position <= 1)
        return 0;
    const bool left = IsBodyAt(cursor, position - 2);
    const bool right = IsBodyAt(cursor, position - 1);
    // The left page counts 1 and the right 2, so 3 means both.
    return (left ? 1 : 0) + (right ? 2 : 0);
}

TPageNavigator::TPageNavigator(TPageCursor* cursor, TPageViewHost* host)
    : m_cursor(cursor)
    , m_host(host)
{
}

void TPageNavigator::setBook(TPageCursor* cursor, int frontPageCount, int bodyPageCount)
{
    m_cursor = cursor;
    m_frontPages = std::max(0, frontPageCount);
    m_bodyPages = std::max(0, bodyPageCount);
    m_listPartial = false;
    m_position = 1;
    // Back to the cover at position 1, with the cover's page number as the return page.
    m_returnPage = 1 - m_frontPages;
    m_lastTurn = tdNone;
}

bool TPageNavigator::setCounts(int frontPageCount, int bodyPageCount)
{
    const int front = std::max(0, frontPageCount);
    // Only a change in front pages shifts positions, because position = page number + front pages.
    const bool moved = front != m_frontPages;
    m_frontPages = front;
    m_bodyPages = std::max(0, bodyPageCount);
    // The counts of the whole list end the partial state.
    m_listPartial = false;
    return moved;
}

bool TPageNavigator::AwaitWholeList()
{
    // True only when the host's wait returned true and the partial flag was cleared in the
    // meantime, which setCounts does.
    return m_listPartial && m_host->AwaitPageList() && !m_listPartial;
}

int TPageNavigator::CurrentRowPageNumber() const
{
    // With no rows the number comes from the position.
    if (!m_cursor || m_cursor->isEmpty())
        return m_position - m_frontPages;
    return m_cursor->currentRow().pagenumber;
}

bool TPageNavigator::ShowPage(
    int n, TTurnDirection turn, bool goOnSpeaking, bool recordReturn, bool saveFlag, bool saveFirst)
{
    // Every page change reads the book (the cursor, the page's annotations): a damaged book
    // ends this change, not the reader.
    try {
        return ShowPageOf(n, turn, goOnSpeaking, recordReturn, saveFlag, saveFirst);
    } catch (const BookDbError& error) {
        // Logged and passed to the host; whatever ShowPageOf changed before the throw stays
        // changed.
        qWarning() << "page not shown:" << error.what();
        m_host->PageCannotOpen();
        return false;
    }
}

bool TPageNavigator::ShowPageOf(
    int n, TTurnDirection turn, bool goOnSpeaking, bool recordReturn, bool saveFlag, bool saveFirst)
{
    m_host->ClearShownText();
    // The direction is recorded even when no page is found.
    m_lastTurn = turn;
    if (saveFirst)
        m_host->SavePageState(saveFlag);
    if (!m_cursor || m_cursor->isEmpty())
        return false;
    if (recordReturn)
        m_returnPage = m_cursor->pageNumberAt(std::max(0, m_cursor->recNo()));
    // A page past the head of a partial list is shown once the rest is in.
    if (!m_cursor->locate(n) && !(AwaitWholeList() && m_cursor->locate(n)))
        return false;
    if (!m_silent)
        m_host->HideAssistLine();

    int p = m_cursor->currentRow().pagenumber;
    // In double-page mode p moves onto the right page of its spread, the one whose parity differs
    // from the front count's. With 4 front pages, page 6 becomes 7 at position 11, and page 7
    // stays.
    if (m_doublePage && (p % 2 == 0) == (m_frontPages % 2 == 0))
        p += 1;
    m_position = p + m_frontPages;
    // A right-hand page: the renderer starts at the left-hand one, before the first row for the
    // cover.
    if (m_doublePage && (n + m_frontPages) % 2 != 0)
        m_cursor->prior();

    switch (turn) {
    // Forward loads the next spread, animates, then draws the frame; back draws the frame before
    // the animation and settles the start links after it.
    case tdForward:
        m_host->HideStartLinks();
        m_host->ClearCornerHover();
        m_host->PlayTurnSound();
        m_host->LoadPageContent(tdForward);
        m_host->AnimatePageTurn(tdForward);
        m_host->DrawBookFrame();
        break;
    case tdBack:
        m_host->ClearCornerHover();
        m_host->PlayTurnSound();
        m_host->LoadPageContent(tdBack);
        m_host->DrawBookFrame();
        m_host->AnimatePageTurn(tdBack);
        // Start links show only on the cover, and not while a corner is dragged.
        if (m_position == 1 && !m_host->DragInProgress())
            m_host->ShowStartLinks();
        else
            m_host->HideStartLinks();
        break;
    case tdNone: {
        // bof here means the cover: the cursor stepped before the first row, so the content loads
        // as a forward turn and the turn is recorded as forward.
        const bool beforeFirst = m_cursor->bof();
        if (beforeFirst) {
            m_lastTurn = tdForward;
            m_host->LoadPageContent(tdForward);
        } else {
            m_host->LoadPageContent(tdNone);
        }
        if (recordReturn) {
            m_host->ClearCornerHover();
            if (m_position == 1 && !m_host->DragInProgress())
                m_host->ShowStartLinks();
            // Otherwise the spread went into the next image and is copied over the shown one
            // without animation.
            if (!beforeFirst)
                m_host->CopyNextToShown();
            if (m_doublePage) {
                m_host->DrawBookFrame();
                m_host->RepaintPage();
            }
        }
        break;
    }
    }

    // Silent renders pass recordReturn false and skip all of this, so the number box, ribbon and
    // comments keep the page on screen.
    if (recordReturn) {
        m_host->RepaintCommentToolbar();
        m_shownPageNumber = n;
        m_host->ShowPageNumber(PageNumberDisplay(n, m_bodyPages));
        m_host->DrawBookmarkRibbon();
        // Comments load for every spread except the cover.
        if (m_position > 1)
            m_host->LoadPageComments();
        m_host->RepaintMagnifier();
    }

    if (!m_silent && m_doublePage && m_host->AssistLineApplies()) {
        const int body = BodyPagesOfSpread(*m_cursor, m_position);
        // Left page body (1 or 3) puts the line at index 0, right page only (2) at index
        // m_lineCount, and no body page leaves it hidden.
        if (body == 1 || body == 3)
            m_host->PlaceAssistLine(0);
        else if (body == 2)
            m_host->PlaceAssistLine(m_lineCount);
    }

    m_goOnSpeaking = goOnSpeaking;
    // Speech is always stopped and started again only when asked, so a turn without goOnSpeaking
    // ends reading aloud.
    m_host->StopSpeech();
    if (goOnSpeaking)
        m_host->StartSpeech();
    return true;
}

TTurnDirection TPageNavigator::AnimatedOr(TTurnDirection turn) const
{
    // With no effect at all the turn is shown without animation.
    return ChooseTurnEffect(m_pageturnEffect, m_pageTurnGradually) == TTurnEffect::None ? tdNone : turn;
}

void TPageNavigator::TurnToNextPage(bool goOnSpeaking)
{
    m_host->SavePageState(true);
    // At the end of a partial list's head the book goes on once the rest is in.
    if (m_position >= pageCount() && (!AwaitWholeList() || m_position >= pageCount())) {
        m_host->StopAutoPage();
        return;
    }
    m_lastTurn = tdForward;
    // A cursor past its end has nothing further to turn to.
    if (m_cursor->eof())
        return;
    TTurnDirection turn = tdNone;
    int position = m_position;
    if (m_doublePage) {
        // Double page steps a whole spread, capped at the last position: position 11 of 12 goes to
        // 12.
        position = std::min(position + 2, pageCount());
        turn = AnimatedOr(tdForward);
    } else {
        position = std::min(position + 1, pageCount());
    }
    // Turned back into a page number for ShowPage, which moves it onto its spread's right page.
    ShowPage(position - m_frontPages, turn, goOnSpeaking, true, true, true);
}

void TPageNavigator::APriorpage()
{
    // Nothing comes before the cover.
    if (m_position < 2 || !m_cursor)
        return;
    m_host->SavePageState(true);
    m_lastTurn = tdBack;
    if (m_cursor->bof())
        return;
    TTurnDirection turn = tdNone;
    int position = m_position;
    if (m_doublePage) {
        // Position 3 goes to 1, the cover.
        position -= 2;
        turn = AnimatedOr(tdBack);
    } else {
        position -= 1;
    }
    ShowPage(position - m_frontPages, turn, false, true, true, true);
}

void TPageNavigator::AHomepage()
{
    ShowPage(1 - m_frontPages);
}

void TPageNavigator::AEndpage()
{
    // The last page is known only once the whole list is in.
    AwaitWholeList();
    ShowPage(pageCount() - m_frontPages);
}

void TPageNavigator::ANextTenpage()
{
    // Ten numbers on from the cursor's row. A number past the end finds no row, and nothing
    // changes unless waiting for a partial list brings it in.
    ShowPage(CurrentRowPageNumber() + 10);
}

void TPageNavigator::APriorTenpage()
{
    ShowPage(CurrentRowPageNumber() - 10);
}

void TPageNavigator::AReturnPage()
{
    if (hasReturnPage())
        ShowPage(m_returnPage);
}

void TPageNavigator::RefreshPage(int pageNumber)
{
    if (!m_cursor || m_cursor->isEmpty())
        return;
    // ShowPage records the page on screen as the return page; a refresh is not a jump, so the
    // previous return page is put back.
    const int keep = m_returnPage;
    ShowPage(pageNumber);
    m_returnPage = keep;
}

TPageNumberDisplay TPageNavigator::CurrentPageNumberDisplay() const
{
    // Uses the number last shown, not the position, so a failed jump puts the box back as it was.
    return PageNumberDisplay(m_shownPageNumber, m_bodyPages);
}
