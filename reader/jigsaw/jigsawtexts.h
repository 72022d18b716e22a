#pragma once

#include <QString>
#include <QStringList>

// The jigsaw's own texts and the grid limits of its settings.

inline constexpr int kMinJigsawGridSide = 2;
inline constexpr int kMaxJigsawGridSide = 12;
// A grid side from the settings file, forced into 2..12.
int ClampJigsawGridSide(int value);

QString JigsawAskNewGameText(); // "要开始新的拼图吗？"
QString JigsawAskRestartText(); // "要重新再来？"
QString JigsawNoPageText(); // "你的书还没有打开。请随便翻到一页后再拼图。"

// The five congratulations, one of which is chosen at random when the picture is whole.
const QStringList& JigsawCongratulations();
// "%d小时%d分%d秒" with hours, "%d分%d秒" with minutes, else "%d秒"; negative counts as 0.
QString JigsawTimeText(qint64 seconds);
// Congratulation messageIndex (taken modulo five) + CR LF CR LF + "用时:" + the time text.
QString JigsawSolvedText(int messageIndex, qint64 seconds);
// The running clock, "hh:nn:ss"; hours go past 99 rather than wrap.
QString JigsawClockText(qint64 seconds);
// "共%d格" with rows x columns.
QString JigsawCellCountText(int rows, int columns);
