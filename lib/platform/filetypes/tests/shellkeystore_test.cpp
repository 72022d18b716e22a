#include "shellkeystore.h"

#include "testsupport.h"

#include <gtest/gtest.h>

namespace {
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

TEST(ShellKeyStore, SetValue_createsTheKeysAbove)
{
    ShellKeyStore store(MakeTestFolder(S("store-parents")) + S("/keys.txt"));
    store.SetValue(S("Tavio file\\shell\\查看\\command"), S("x"));
    EXPECT_TRUE(store.Contains(S("Tavio file")));
    EXPECT_TRUE(store.Contains(S("tavio FILE\\Shell")));
    EXPECT_TRUE(store.Contains(S("Tavio file\\shell\\查看")));
    EXPECT_FALSE(store.Contains(S("Tavio")));
    EXPECT_FALSE(store.Contains(S("Tavio file\\shel")));
    EXPECT_EQ(store.Value(S("TAVIO FILE\\SHELL\\查看\\COMMAND")), S("x"));
}

TEST(ShellKeyStore, RemoveTree_takesEverythingBelowAndNothingBeside)
{
    ShellKeyStore store(MakeTestFolder(S("store-remove")) + S("/keys.txt"));
    // " " sorts before "\": a sorted walk that stops at the first non-child would miss a\b\c.
    store.SetValue(S("a\\b"), S("1"));
    store.SetValue(S("a\\b c"), S("2"));
    store.SetValue(S("a\\b\\c"), S("3"));
    ASSERT_TRUE(store.RemoveTree(S("A\\B")));
    EXPECT_FALSE(store.Contains(S("a\\b")));
    EXPECT_FALSE(store.Contains(S("a\\b\\c")));
    EXPECT_TRUE(store.Contains(S("a\\b c")));
    EXPECT_FALSE(store.RemoveTree(S("a\\b")));
}

TEST(ShellKeyStore, SaveAndLoad_keepKeysAndValuesWithSpecialCharacters)
{
    const QString file = MakeTestFolder(S("store-roundtrip")) + S("/sub/keys.txt");
    {
        ShellKeyStore store(file);
        store.SetValue(
            S("txtfile\\shell\\用Glenta(Glenta)打开\\command"), S("\"/opt/a\\b c/Glenta\" \"%1\""));
        store.SetValue(S(".lhh"), S("line1\nline2\ttab"));
        store.SetValue(S("Mixed\\Case"), S("v"));
        ASSERT_TRUE(store.Save());
    }
    ShellKeyStore again(file);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(
        again.Value(S("txtfile\\shell\\用Glenta(Glenta)打开\\command")), S("\"/opt/a\\b c/Glenta\" \"%1\""));
    EXPECT_EQ(again.Value(S(".lhh")), S("line1\nline2\ttab"));
    EXPECT_EQ(again.TopLevelKeys(), (QStringList { S(".lhh"), S("Mixed"), S("txtfile") }));
}

TEST(ShellKeyStore, Load_refusesAFileThatIsNotOurs)
{
    const QString file = MakeTestFolder(S("store-foreign")) + S("/keys.txt");
    WriteTestFile(file, "something else\n");
    ShellKeyStore store(file);
    EXPECT_FALSE(store.Load());
    ShellKeyStore missing(file + S(".none"));
    EXPECT_TRUE(missing.Load());
}
