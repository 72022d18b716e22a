/*
 * Checks the event rules of chapter and book objects from the search model: which events fire when
 * a chapter's state is set, including a handler that changes the state again, and what resetting a
 * book's chapters leaves behind. It also checks that the chapters-listed setter reports the book
 * itself, that state names come from tables and are empty out of range, and that exactly one
 * engine is built in.
 */
#include "searchmodel.h"

#include <gtest/gtest.h>

// The error handler sets the state back to downloading from inside SetState(csError). Only the
// change to downloading is recorded, not the change to error, and OnError runs once with
// ErrorText.
TEST(TSearchChapter, HandlerThatSetsTheStateAgain_firesStateChangeOnlyForTheLastChange)
{
    TSearchObj book(AnsiString("k"));
    auto* chapter = new TSearchChapter(book.Chapters());
    chapter->SetState(csDownloading);
    QList<quint8> changes;
    int errors = 0;
    chapter->OnStateChange
        = [&](void* sender) { changes.append(static_cast<TSearchChapter*>(sender)->State()); };
    chapter->OnError = [&](void* sender, const AnsiString& text) {
        ++errors;
        EXPECT_EQ(text, AnsiString("boom"));
        static_cast<TSearchChapter*>(sender)->SetState(csDownloading);
    };
    chapter->ErrorText = "boom";
    chapter->SetState(csError);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(changes, QList<quint8>({ csDownloading }));
    EXPECT_EQ(chapter->State(), csDownloading);
}

// Setting a fresh chapter to csReady fires OnReady but no OnStateChange, so the chapter already
// counts as ready when created.
TEST(TSearchChapter, SameState_firesItsEventButNoChange)
{
    // A chapter list can exist without an owning book, given nullptr.
    TSearchChapters chapters(nullptr);
    auto* chapter = new TSearchChapter(&chapters);
    int ready = 0, changes = 0;
    chapter->OnReady = [&](void*) { ++ready; };
    chapter->OnStateChange = [&](void*) { ++changes; };
    chapter->SetState(csReady);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(changes, 0);
}

// After the reset the list is empty but still owned by the same book, and the book's state returns
// from done to ready.
TEST(TSearchObj, ResetChapters_freesChaptersAndReadiesTheBook)
{
    TSearchObj book(AnsiString("k"));
    new TSearchChapter(book.Chapters());
    new TSearchChapter(book.Chapters());
    book.DownloadState = bsDone;
    book.ResetChapters();
    EXPECT_EQ(book.Chapters()->Count(), 0);
    EXPECT_EQ(book.Chapters()->Owner(), &book);
    EXPECT_EQ(book.DownloadState, bsReady);
}

TEST(TSearchObj, SettingChaptersListed_firesTheEvent)
{
    TSearchObj book(AnsiString("k"));
    void* seen = nullptr;
    book.OnChaptersListed = [&](void* sender) { seen = sender; };
    book.SetChaptersListed(1);
    EXPECT_EQ(seen, &book);
    EXPECT_EQ(book.ChaptersListed(), 1);
}

TEST(StateNames, TablesAndRange)
{
    EXPECT_EQ(ChapterStateName(csFailed), A("失败"));
    EXPECT_EQ(BookStateName(bsPartial), A("部分完成"));
    // Indexes outside the tables, such as 6 for chapters and -1 for books, give empty names
    // instead of failing.
    EXPECT_TRUE(ChapterStateName(6).isEmpty());
    EXPECT_TRUE(BookStateName(-1).isEmpty());
    TSearchEngines engines;
    AddBuiltInEngines(engines);
    ASSERT_EQ(engines.Count(), 1);
    EXPECT_EQ(engines.Item(0)->Name, A("新浪读书"));
}
