#pragma once

#include "skinset.h"

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QString>

#include <vector>

// Where the skinned frame puts its pieces and what a mouse position over it means. No widgets:
// the window class calls these, and the tests call them directly.

// x of each middle caption tile for a caption bar width wide: 80*k for k = 1 .. (wide - 160) / 80 + 1
// (integer division towards zero). The left frame sits at 0, the right frame at wide - 80.
std::vector<int> CaptionTilePositions(int wide);

// Offsets of the border tiles along an edge of length, tile size size: size*k for
// k = 1 .. (length - size) / size + 1. Empty for a size that is not positive.
std::vector<int> BorderTilePositions(int length, int size);

// The window's shape: the rectangle minus the fuchsia runs of the inactive caption ends. Rows
// whose first pixel of the left frame is not fuchsia are not cut on either side.
QRegion SkinWindowRegion(const QImage& inactiveLeftFrame, const QImage& inactiveRightFrame, QSize windowSize);

// Which caption button a release at (x, y) on a caption bar of width wide hits. Minimise and
// maximise act only while their flags are on; the minimise zone works even when its glyph is not
// drawn (the glyph needs the maximise button, the zone does not).
enum class TCaptionHit { None, Minimize, Maximize, Close };
TCaptionHit CaptionButtonHit(const TskinSet& set, int x, int y, int wide, bool minVisible, bool maxVisible);

// Whether a press at x starts a move: right of 20 and left of the leftmost visible button.
bool InCaptionDragZone(const TskinSet& set, int x, int wide, bool minVisible, bool maxVisible);

// Tooltip for the caption bar at x ("最小化", "还原", "最大化", "关闭", or empty: hints off).
QString CaptionHintAt(
    const TskinSet& set, int x, int wide, bool dialogStyle, bool minVisible, bool maxVisible, bool maximised);

// The sizing edge under (x, y) of a window with client size (cw, ch), 5 pixels along the
// edges and 15 along the corners; later rules override earlier ones, so a point in the top
// 5 pixels near the left edge is a left edge unless the corner rule claims it. No edges: not a
// sizing zone.
Qt::Edges SkinFrameZoneAt(QPoint pos, QSize client);

// Window size for a wanted client size, and client size of a window, while skinned.
QSize SkinnedWindowSize(QSize client, const TskinSet& set);
QSize SkinnedClientSize(QSize window, const TskinSet& set);

// Window states as stored in the settings (0 normal, 1 minimised, 2 maximised).
enum TWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };
// The state a stored number names; normal for a number that names none.
inline TWindowState ToWindowState(int stored)
{
    return stored == wsMinimized || stored == wsMaximized ? TWindowState(stored) : wsNormal;
}

// What closing records: a minimised window records normal and keeps the size recorded before.
struct TFormCloseState
{
    TWindowState state = wsNormal;
    int width = 0;
    int height = 0;
};
void RecordCloseState(
    TWindowState current, int lastNormalWidth, int lastNormalHeight, TFormCloseState& saved);
