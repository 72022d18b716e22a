/*
 * Checks ShellKeyStore on its own: implied parent keys and case-blind lookup, removal of a subtree
 * only, a save-and-load round trip through the escaped line format, and refusal of a file without
 * the store's header.
 */
#include "ansistring.h"
#include "shellkeystore.h"

#include "testsupport.h"

#include <gtest/gtest.h>

TEST(ShellKeyStore, SetValue_createsTheKeysAbove)
{
    ShellKeyStore store(MakeTestFolder(U("store-parents")) + U("/keys.txt"));
    // One deep key is enough for every key above it to exist.
    store.SetValue(U("Tavio file\\shell\\查看\\command"), U("x"));
    EXPECT_TRUE(store.Contains(U("Tavio file")));
    EXPECT_TRUE(store.Contains(U("tavio FILE\\Shell")));
    EXPECT_TRUE(store.Contains(U("Tavio file\\shell\\查看")));
    // Prefixes that are not whole parts, such as "Tavio" or "shel", do not count.
    EXPECT_FALSE(store.Contains(U("Tavio")));
    EXPECT_FALSE(store.Contains(U("Tavio file\\shel")));
    EXPECT_EQ(store.Value(U("TAVIO FILE\\SHELL\\查看\\COMMAND")), U("x"));
}

TEST(ShellKeyStore, RemoveTree_takesEverythingBelowAndNothingBeside)
{
    ShellKeyStore store(MakeTestFolder(U("store-remove")) + U("/keys.txt"));
    // " " sorts before "\": a sorted walk that stops at the first non-child would miss a\b\c.
    store.SetValue(U("a\\b"), U("1"));
    store.SetValue(U("a\\b c"), U("2"));
    store.SetValue(U("a\\b\\c"), U("3"));
    // Removal is case-blind too.
    ASSERT_TRUE(store.RemoveTree(U("A\\B")));
    EXPECT_FALSE(store.Contains(U("a\\b")));
    EXPECT_FALSE(store.Contains(U("a\\b\\c")));
    EXPECT_TRUE(store.Contains(U("a\\b c")));
    // The key is gone, so a second removal reports false.
    EXPECT_FALSE(store.RemoveTree(U("a\\b")));
}

TEST(ShellKeyStore, SaveAndLoad_keepKeysAndValuesWithSpecialCharacters)
{
    // The "sub" folder does not exist yet; Save creates it.
    const QString file = MakeTestFolder(U("store-roundtrip")) + U("/sub/keys.txt");
    {
        ShellKeyStore store(file);
        store.SetValue(
            U("txtfile\\shell\\用Glenta(Glenta)打开\\command"), U("\"/opt/a\\b c/Glenta\" \"%1\""));
        // A newline and a tab in a value, and a backslash in the value above, must survive the
        // escaping.
        store.SetValue(U(".lhh"), U("line1\nline2\ttab"));
        store.SetValue(U("Mixed\\Case"), U("v"));
        ASSERT_TRUE(store.Save());
    }
    ShellKeyStore again(file);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(
        again.Value(U("txtfile\\shell\\用Glenta(Glenta)打开\\command")), U("\"/opt/a\\b c/Glenta\" \"%1\""));
    EXPECT_EQ(again.Value(U(".lhh")), U("line1\nline2\ttab"));
    // Keys come back in folded order (".lhh" < "mixed" < "txtfile"), spelled as they were set.
    EXPECT_EQ(again.TopLevelKeys(), (QStringList { U(".lhh"), U("Mixed"), U("txtfile") }));
}

TEST(ShellKeyStore, Load_refusesAFileThatIsNotOurs)
{
    const QString file = MakeTestFolder(U("store-foreign")) + U("/keys.txt");
    WriteTestFile(file, "something else\n");
    ShellKeyStore store(file);
    // A first line other than the header is refused, while a missing file loads as an empty store.
    EXPECT_FALSE(store.Load());
    ShellKeyStore missing(file + U(".none"));
    EXPECT_TRUE(missing.Load());
}
