/*
 * Supplies the jigsaw's fixed prompts, its list of congratulations and its time strings.
 * JigsawSolvedText picks one congratulation by index and appends JigsawTimeText, while
 * JigsawClockText gives the zero-padded running clock.
 */
#include "jigsawtexts.h"

#include <algorithm>

int ClampJigsawGridSide(int value)
{
    // A settings value of 40 becomes 12 and 0 becomes 2; std::clamp needs the lower bound not
    // above the upper, which the two constants keep.
    return std::clamp(value, kMinJigsawGridSide, kMaxJigsawGridSide);
}

QString JigsawAskNewGameText()
{
    return QStringLiteral("要开始新的拼图吗？");
}

QString JigsawAskRestartText()
{
    return QStringLiteral("要重新再来？");
}

QString JigsawNoPageText()
{
    return QStringLiteral("你的书还没有打开。请随便翻到一页后再拼图。");
}

const QStringList& JigsawCongratulations()
{
    // A function-local static is built once, on the first call, so the returned reference stays
    // valid; the list is never empty, which JigsawSolvedText's modulo relies on.
    static const QStringList messages { QStringLiteral("恭喜，拼图完成！"),
        QStringLiteral("嗯，搞定！我太有才了"), QStringLiteral("不错不错，终于完成了!"),
        QStringLiteral("恭喜你，拼图高手！"), QStringLiteral("完成。爱拼才会赢！") };
    return messages;
}

QString JigsawTimeText(qint64 seconds)
{
    // Example: 3725 seconds gives hours 1, minutes 2, rest 5, so "1小时2分5秒"; 75 seconds gives
    // "1分15秒".
    seconds = std::max<qint64>(0, seconds);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const qint64 rest = seconds % 60;
    if (hours > 0)
        return QStringLiteral("%1小时%2分%3秒").arg(hours).arg(minutes).arg(rest);
    if (minutes > 0)
        return QStringLiteral("%1分%2秒").arg(minutes).arg(rest);
    return QStringLiteral("%1秒").arg(rest);
}

QString JigsawSolvedText(int messageIndex, qint64 seconds)
{
    const QStringList& messages = JigsawCongratulations();
    const int count = int(messages.size());
    // The second modulo turns a negative remainder positive: -1 with five messages gives (-1 + 5)
    // % 5 = 4.
    const int index = ((messageIndex % count) + count) % count;
    return messages[index] + QStringLiteral("\r\n\r\n用时:") + JigsawTimeText(seconds);
}

QString JigsawClockText(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    // Values are padded to two digits with '0' but never cut, so 100 hours shows as "100"; 3725
    // seconds gives "01:02:05".
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return two(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':')
        + two(seconds % 60);
}

QString JigsawCellCountText(int rows, int columns)
{
    return QStringLiteral("共%1格").arg(rows * columns);
}
