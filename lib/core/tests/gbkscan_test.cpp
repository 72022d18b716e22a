#include "ansistring.h"
#include "gbkscan.h"
#include "testsupport.h"

#include <gtest/gtest.h>

TEST(GbkScan, TrailBytesWithLetterValuesAreNotLetters)
{
    // 說 is D5 66: the 0x66 must be a trail, not the letter "f".
    const AnsiString text = Gbk("a說f");
    ASSERT_EQ(text,
        QByteArray("a\xD5\x66"
                   "f"));
    const GbkScan scan(text);
    EXPECT_EQ(scan.kind(0), GbkScan::Single);
    EXPECT_EQ(scan.kind(1), GbkScan::Lead);
    EXPECT_EQ(scan.kind(2), GbkScan::Trail);
    EXPECT_EQ(scan.kind(3), GbkScan::Single);
    EXPECT_EQ(scan.charStart(2), 1);
    EXPECT_EQ(scan.charLength(1), 2);
}

TEST(GbkScan, TrailBytesThatLookLikeLeadBytesStayTrails)
{
    // 中 is D6 D0: the D0 is a trail even though D0 alone would open a character.
    const GbkScan scan(Gbk("中中"));
    EXPECT_EQ(scan.kind(1), GbkScan::Trail);
    EXPECT_EQ(scan.kind(2), GbkScan::Lead);
    EXPECT_EQ(scan.kind(3), GbkScan::Trail);
}

TEST(GbkScan, LoneLeadByteAtEndIsOneByteCharacter)
{
    const GbkScan scan(QByteArray("ab\xD6"));
    EXPECT_EQ(scan.kind(2), GbkScan::Lead);
    EXPECT_EQ(scan.charLength(2), 1);
}

TEST(AnsiCut, NeverSplitsACharacter)
{
    const AnsiString text = Gbk("ab中文");
    EXPECT_EQ(AnsiCut(text, 3), QByteArray("ab"));
    EXPECT_EQ(AnsiCut(text, 4), Gbk("ab中"));
    EXPECT_EQ(AnsiCut(text, 100), text);
    EXPECT_EQ(AnsiCut(text, 0), QByteArray());
}

TEST(AnsiSameText, FoldsOnlySingleByteLetters)
{
    EXPECT_TRUE(AnsiSameText("Hello", "hELLO"));
    // 說 (D5 66) and D5 46 are different characters although 0x66/0x46 are f/F.
    EXPECT_FALSE(AnsiSameText(QByteArray("\xD5\x66"), QByteArray("\xD5\x46")));
    EXPECT_FALSE(AnsiSameText("abc", "abcd"));
}

TEST(AnsiLowerCase, LeavesTrailBytesAlone)
{
    EXPECT_EQ(AnsiLowerCase(QByteArray("AB\xD5\x46Z")), QByteArray("ab\xD5\x46z"));
}

TEST(AnsiCharCount, CountsDoubleByteCharactersOnce)
{
    EXPECT_EQ(AnsiCharCount(Gbk("第1章")), 3);
    EXPECT_EQ(AnsiCharCount(QByteArray()), 0);
}

TEST(AnsiConversion, RoundTripsAndReplacesWhatGbkLacks)
{
    EXPECT_EQ(ToAnsi(QStringLiteral("中文")), Gbk("中文"));
    EXPECT_EQ(FromAnsi(Gbk("中文abc")), QStringLiteral("中文abc"));
    // An emoji has no GBK form.
    EXPECT_EQ(ToAnsi(QString::fromUtf8("a\xF0\x9F\x98\x80"
                                       "b")),
        QByteArray("a?b"));
    EXPECT_FALSE(HasAnsiForm(QString::fromUtf8("\xF0\x9F\x98\x80")));
    EXPECT_TRUE(HasAnsiForm(QStringLiteral("說")));
}

TEST(AnsiConversion, InvalidUtf8GivesEmptyText)
{
    bool ok = true;
    EXPECT_EQ(Utf8ToAnsi(QByteArray("\xC3\x28"), &ok), QByteArray());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(IsValidUtf8(QByteArray("\xED\xA0\x80"))); // a surrogate
    EXPECT_FALSE(IsValidUtf8(QByteArray("\xC0\xAF"))); // overlong "/"
    EXPECT_TRUE(IsValidUtf8(QByteArray("plain")));
}

TEST(AnsiConversion, TextFullOfCharactersGbkLacksConvertsEachToOneQuestionMark)
{
    // Korean syllables have no GBK form; a long run of them must neither lose nor multiply marks.
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QChar(0xAC00 + (i % 1000));
    text += QStringLiteral("中");
    const AnsiString ansi = ToAnsi(text);
    EXPECT_EQ(ansi, QByteArray(20000, '?') + Gbk("中"));
}

TEST(AnsiConversion, MalformedGbkBecomesReplacementCharacters)
{
    // A lead byte followed by a byte that cannot trail it, and a lone lead byte at the end.
    EXPECT_EQ(FromAnsi(QByteArray("a\x81\x0A"
                                  "b\xD6")),
        QString::fromUtf8("a\xEF\xBF\xBD\nb\xEF\xBF\xBD"));
}
