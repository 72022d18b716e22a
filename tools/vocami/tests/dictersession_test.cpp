/*
 * Tests DicterSession, which holds the current word, the chosen dictionary and a history, and
 * turns each query into an Outcome. An Outcome is Nothing for an empty word or a history index
 * past the end, Navigate with a URL, or NoHost when the chosen dictionary has no host. Each test
 * sets a word with SetCurrentWord or picks a history entry, may choose a dictionary by index, and
 * then reads the Outcome, History, CurrentWord or NoHostMessage.
 */
#include "ansistring.h"
#include "dictersession.h"

#include <gtest/gtest.h>

namespace {

// Points every dictionary at the same loopback address, so the URLs differ only in the path each
// dictionary builds. siteName3 is the name shown for dictionary 3, so it is filled in too.
DictionaryHosts AllHosts()
{
    DictionaryHosts hosts;
    for (QString& host : hosts.host)
        host = U("127.0.0.1:8000");
    hosts.siteName3 = U("网络词典");
    return hosts;
}

TEST(DicterSession, EmptyWordDoesNothing)
{
    DicterSession session(AllHosts());
    const DicterSession::Outcome outcome = session.Query();
    EXPECT_EQ(outcome.kind, DicterSession::Outcome::Nothing);
    EXPECT_TRUE(session.History().isEmpty());
}

TEST(DicterSession, NewWordsGoToTheTopOfTheHistoryOnce)
{
    DicterSession session(AllHosts());
    // The second "one" is not moved back up. Had it been, the order would end one, two; the
    // expected order is 三, two, one.
    for (const char* word : { "one", "two", "one", "三" }) {
        session.SetCurrentWord(U(word));
        session.Query();
    }
    EXPECT_EQ(session.History(), QStringList({ U("三"), U("two"), U("one") }));
}

TEST(DicterSession, RepeatedWordIsNotAddedAgain)
{
    DicterSession session(AllHosts());
    session.SetCurrentWord(U("a"));
    EXPECT_TRUE(session.Query().addedToHistory);
    // Asking again for the unchanged word leaves the history at one entry and reports false.
    EXPECT_FALSE(session.Query().addedToHistory);
    // History is compared exactly: another case is another word.
    session.SetCurrentWord(U("A"));
    EXPECT_TRUE(session.Query().addedToHistory);
}

TEST(DicterSession, QueryGoesToTheChosenDictionary)
{
    DicterSession session(AllHosts());
    session.SetCurrentWord(U("中"));
    // Dictionary 4 given one double-byte character uses the type=1 and search_type=zi form.
    session.SetDictionary(4);
    const DicterSession::Outcome outcome = session.Query();
    ASSERT_EQ(outcome.kind, DicterSession::Outcome::Navigate);
    EXPECT_EQ(outcome.dictionary, 4);
    EXPECT_EQ(outcome.url.toEncoded(),
        QByteArray("http://127.0.0.1:8000/search.php?type=1&search_type=zi&query=%E4%B8%AD"));
}

TEST(DicterSession, IndexOutsideTheTableKeepsTheChoice)
{
    DicterSession session(AllHosts());
    // Indices 6 and -1 lie outside the table, so neither call replaces the 2 set here.
    session.SetDictionary(2);
    session.SetDictionary(6);
    session.SetDictionary(-1);
    EXPECT_EQ(session.Dictionary(), 2);
}

TEST(DicterSession, DictionaryWithoutHostContactsNothingAndSaysWhich)
{
    DictionaryHosts hosts = AllHosts();
    // Only dictionary 5 loses its host, so NoHost comes from the chosen dictionary and not from
    // the word.
    hosts.host[5].clear();
    DicterSession session(hosts);
    session.SetDictionary(5);
    session.SetCurrentWord(U("中"));
    const DicterSession::Outcome outcome = session.Query();
    EXPECT_EQ(outcome.kind, DicterSession::Outcome::NoHost);
    EXPECT_FALSE(outcome.url.isValid());
    // The message names the dictionary by its display name, the [Vocami] section and the Host5 key
    // to set.
    EXPECT_TRUE(session.NoHostMessage().contains(U("汉典")));
    EXPECT_TRUE(session.NoHostMessage().contains(U("[Vocami]")));
    EXPECT_TRUE(session.NoHostMessage().contains(U("Host5")));
    // The word was still asked for, so it stays in the history.
    EXPECT_EQ(session.History(), QStringList { U("中") });
}

TEST(DicterSession, ChoosingAHistoryItemMakesItTheWord)
{
    DicterSession session(AllHosts());
    for (const char* word : { "first", "second" }) {
        session.SetCurrentWord(U(word));
        session.Query();
    }
    session.SetCurrentWord(U("typed but not asked"));
    // The newest entry is at index 0, so index 1 is "first". The typed but unasked word is
    // replaced, and "first" is already in the history, so nothing is added.
    const DicterSession::Outcome outcome = session.QueryHistoryItem(1);
    EXPECT_EQ(session.CurrentWord(), U("first"));
    // No dictionary was chosen, so dictionary 0 and its wd query are used.
    EXPECT_EQ(outcome.url.toEncoded(), QByteArray("http://127.0.0.1:8000/s?wd=first"));
    EXPECT_FALSE(outcome.addedToHistory);
    // There are only two entries, so index 7 gives Nothing rather than a URL.
    EXPECT_EQ(session.QueryHistoryItem(7).kind, DicterSession::Outcome::Nothing);
}

} // namespace
