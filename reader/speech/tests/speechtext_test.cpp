/*
 * Checks SpeechTextOf, which turns a page of GBK bytes into the text handed to the synthesiser,
 * and the helpers that map the -10 to 10 rate onto words per minute and clamp rate and volume.
 */
#include "ansistring.h"
#include "speechtext.h"

#include "testsupport.h"

#include <gtest/gtest.h>

TEST(SpeechText, EmptyPage_isOneSpace)
{
    EXPECT_EQ(SpeechTextOf(AnsiString()), QStringLiteral(" "));
}

TEST(SpeechText, LinesOfOneParagraph_areJoined)
{
    // CRLF inside a paragraph is dropped so its lines join; the blank line and full-width indent
    // start a new paragraph, which is only checked to be present.
    const AnsiString page = Gbk("第一行接着\r\n第二行。\r\n\r\n　　新段落");
    const QString spoken = SpeechTextOf(page);
    EXPECT_TRUE(spoken.startsWith(U("第一行接着第二行。"))) << spoken.toStdString();
    EXPECT_TRUE(spoken.contains(U("新段落")));
}

TEST(SpeechText, DamagedBytes_areDroppedAndTheRestKept)
{
    // A lone lead byte, a NUL and a bell between good characters.
    AnsiString page = Gbk("你好");
    page.append('\x81');
    page.append('\0');
    page.append('\x07');
    page.append(Gbk("世界"));
    EXPECT_EQ(SpeechTextOf(page), U("你好世界"));
}

TEST(SpeechText, PageOfOnlyDamagedBytes_stillGivesASpace)
{
    // Two control bytes leave nothing readable, so the result falls back to the single space of an
    // empty page.
    EXPECT_EQ(SpeechTextOf(AnsiString("\x01\x02", 2)), QStringLiteral(" "));
}

TEST(SpeechText, MarkupInTheBook_isKeptAsText)
{
    // The synthesiser gets plain text: what looks like markup is simply read.
    EXPECT_EQ(
        SpeechTextOf(AnsiString("<audio src=\"x\"/> [[a]]")), QStringLiteral("<audio src=\"x\"/> [[a]]"));
}

TEST(SpeechRate, MapsOntoWordsPerMinute)
{
    struct Case
    {
        int rate;
        int wpm;
    } const cases[] = {
        { -10, 80 },
        { -1, 166 },
        { 0, 175 },
        { 1, 202 },
        { 10, 450 },
        { -50, 80 },
        { 50, 450 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WordsPerMinuteOfRate(c.rate), c.wpm) << c.rate;
}

TEST(SpeechRate, ClampsRateAndVolume)
{
    EXPECT_EQ(ClampSpeechRate(-11), -10);
    EXPECT_EQ(ClampSpeechRate(11), 10);
    EXPECT_EQ(ClampSpeechRate(3), 3);
    EXPECT_EQ(ClampSpeechVolume(-1), 0);
    EXPECT_EQ(ClampSpeechVolume(101), 100);
}
