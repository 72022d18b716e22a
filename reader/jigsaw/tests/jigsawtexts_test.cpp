/*
 * Checks the jigsaw text helpers. The elapsed time is named from its largest unit down, and the
 * clock form is zero-padded. The solved message is one of five congratulations, two line breaks
 * and the time. The tests also cover the cell count and the stored grid side forced into 2..12.
 */
#include "jigsawtexts.h"

#include <gtest/gtest.h>

TEST(JigsawTexts, TimeText_choosesTheFormByTheLargestUnit)
{
    const struct
    {
        qint64 seconds;
        const char* text;
    } cases[] = {
        { 0, "0秒" },
        { 59, "59秒" },
        { 60, "1分0秒" },
        { 75, "1分15秒" },
        { 3599, "59分59秒" },
        { 3600, "1小时0分0秒" },
        { 3725, "1小时2分5秒" },
        { 90061, "25小时1分1秒" },
        { -5, "0秒" },
    };
    // The -5 case expects negative input to read as zero seconds. The 90061 case shows that hours
    // are never folded into days.
    for (const auto& c : cases)
        EXPECT_EQ(JigsawTimeText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(JigsawTexts, ClockText_isHoursMinutesSeconds)
{
    EXPECT_EQ(JigsawClockText(0), QStringLiteral("00:00:00"));
    EXPECT_EQ(JigsawClockText(3725), QStringLiteral("01:02:05"));
    // Hours are neither wrapped at 24 nor held to two digits: 100 * 3600 + 59 gives 100:00:59.
    EXPECT_EQ(JigsawClockText(100 * 3600 + 59), QStringLiteral("100:00:59"));
}

TEST(JigsawTexts, SolvedText_isTheMessageTwoLineBreaksAndTheTime)
{
    EXPECT_EQ(JigsawSolvedText(0, 75), QStringLiteral("恭喜，拼图完成！\r\n\r\n用时:1分15秒"));
    // Index 6 lies past the five entries counted below, yet it still yields a message of its own.
    EXPECT_EQ(JigsawSolvedText(4, 5), QStringLiteral("完成。爱拼才会赢！\r\n\r\n用时:5秒"));
    EXPECT_EQ(JigsawSolvedText(6, 5), QStringLiteral("嗯，搞定！我太有才了\r\n\r\n用时:5秒"));
    EXPECT_EQ(JigsawCongratulations().size(), 5);
}

TEST(JigsawTexts, CellCount_twelveByTwelveIs144)
{
    EXPECT_EQ(JigsawCellCountText(12, 12), QStringLiteral("共144格"));
    EXPECT_EQ(JigsawCellCountText(4, 3), QStringLiteral("共12格"));
}

TEST(JigsawTexts, GridSideFromTheSettings_isForcedIntoTwoToTwelve)
{
    const int cases[][2]
        = { { -4, 2 }, { 0, 2 }, { 2, 2 }, { 7, 7 }, { 12, 12 }, { 13, 12 }, { 100000, 12 } };
    for (const auto& c : cases)
        EXPECT_EQ(ClampJigsawGridSide(c[0]), c[1]) << c[0];
}
