/*
 * Geometry for a skinned window frame with no widgets involved: where caption and border tiles go,
 * the window shape cut from the fuchsia runs of the inactive caption-end pictures, and what a
 * mouse position means over the caption buttons, the drag zone, the tooltips and the sizing edges.
 * Button tests measure from the right end (wide - x) against the skin's button offsets, so they
 * follow the window's width. It also converts between client and window sizes and records the
 * state on close. Nothing is kept between calls; each function reads only its arguments and the
 * TskinSet.
 */
#include "ncskingeometry.h"

#include <algorithm>

namespace {

// d is the distance from the right edge, and both ranges are strict. Example: wide 400, buttonLeft
// 30, CapButtonWidth 20 gives d from 11 to 29, so x from 371 to 389.
bool InButton(const TskinSet& set, int x, int y, int wide, int buttonLeft)
{
    const int d = wide - x;
    return set.CapButtonTop < y && y < set.CapButtonTop + set.CapButtonHeight
        && buttonLeft - set.CapButtonWidth < d && d < buttonLeft;
}

} // namespace

std::vector<int> CaptionTilePositions(int wide)
{
    std::vector<int> xs;
    // Example with 80-pixel frames: wide 400 gives last = 240 / 80 + 1 = 4, so tiles sit at 80,
    // 160, 240 and 320. wide 100 gives -60 / 80 = 0, so one tile. wide 0 gives -1, so none.
    const int last = (wide - 2 * kCaptionFrameWidth) / kCaptionFrameWidth + 1;
    for (int k = 1; k <= last; ++k)
        xs.push_back(kCaptionFrameWidth * k);
    return xs;
}

std::vector<int> BorderTilePositions(int length, int size)
{
    std::vector<int> offsets;
    if (size <= 0)
        return offsets;
    // Example: length 100 and size 30 give 70 / 30 + 1 = 3, so offsets 30, 60 and 90.
    const int last = (length - size) / size + 1;
    for (int k = 1; k <= last; ++k)
        offsets.push_back(size * k);
    return offsets;
}

QRegion SkinWindowRegion(const QImage& inactiveLeftFrame, const QImage& inactiveRightFrame, QSize windowSize)
{
    QRegion region(0, 0, windowSize.width(), windowSize.height());
    if (inactiveLeftFrame.isNull())
        return region;
    const QImage left = inactiveLeftFrame.convertToFormat(QImage::Format_RGB32);
    const QImage right = inactiveRightFrame.convertToFormat(QImage::Format_RGB32);
    QRegion leftCuts;
    QRegion rightCuts;
    for (int y = 0; y < left.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        // Only the left picture's first pixel decides whether a row is cut, so the right end of
        // that row is cut only together with the left.
        if (!IsFuchsia(row[0]))
            continue;
        int run = 0;
        while (run < left.width() && IsFuchsia(row[run]))
            ++run;
        leftCuts += QRect(0, y, run, 1);
        if (right.isNull() || y >= right.height())
            continue;
        const auto* rrow = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        // j ends on the last non-fuchsia pixel. The right picture sits at windowSize.width() -
        // right.width(), so the cut starts one pixel past j. max clamps it for a window narrower
        // than the picture.
        int j = right.width() - 1;
        while (j >= 0 && IsFuchsia(rrow[j]))
            --j;
        const int x0 = std::max(0, windowSize.width() - right.width() + j + 1);
        if (x0 < windowSize.width())
            rightCuts += QRect(x0, y, windowSize.width() - x0, 1);
    }
    // Subtracting equals the XOR of cuts that lie inside the rectangle, and stays inside it when a
    // narrow window makes the two ends overlap.
    return region.subtracted(leftCuts).subtracted(rightCuts);
}

TCaptionHit CaptionButtonHit(const TskinSet& set, int x, int y, int wide, bool minVisible, bool maxVisible)
{
    // Order decides overlaps: the minimise zone wins over maximise, and a hidden button returns
    // None instead of falling through to the next test.
    if (InButton(set, x, y, wide, set.MinButtonLeft))
        return minVisible ? TCaptionHit::Minimize : TCaptionHit::None;
    if (InButton(set, x, y, wide, set.MaxButtonLeft))
        return maxVisible ? TCaptionHit::Maximize : TCaptionHit::None;
    if (InButton(set, x, y, wide, set.CloseButtonLeft))
        return TCaptionHit::Close;
    return TCaptionHit::None;
}

bool InCaptionDragZone(const TskinSet& set, int x, int wide, bool minVisible, bool maxVisible)
{
    // end is the left edge of the leftmost visible button, which is close when neither of the
    // other two is shown.
    int end = wide - set.CloseButtonLeft;
    if (minVisible)
        end = wide - set.MinButtonLeft;
    else if (maxVisible)
        end = wide - set.MaxButtonLeft;
    return x > 20 && x < end;
}

QString CaptionHintAt(
    const TskinSet& set, int x, int wide, bool dialogStyle, bool minVisible, bool maxVisible, bool maximised)
{
    const int minX = wide - set.MinButtonLeft;
    const int maxX = wide - set.MaxButtonLeft;
    const int closeX = wide - set.CloseButtonLeft;
    // The ranges are half-open. Close claims everything right of closeX, even in dialog style.
    if (!dialogStyle && minVisible && x >= minX && x < maxX)
        return QStringLiteral("最小化");
    if (!dialogStyle && maxVisible && x >= maxX && x < closeX)
        return maximised ? QStringLiteral("还原") : QStringLiteral("最大化");
    if (x >= closeX)
        return QStringLiteral("关闭");
    return {};
}

Qt::Edges SkinFrameZoneAt(QPoint pos, QSize client)
{
    const int x = pos.x();
    const int y = pos.y();
    const int cw = client.width();
    const int ch = client.height();
    Qt::Edges zone;
    // Example: client 200 x 100. (3, 3) becomes top, then left, then top-left under the corner
    // rule. (10, 50) matches nothing and stays empty.
    if (y <= 5)
        zone = Qt::TopEdge;
    else if (y >= ch - 5)
        zone = Qt::BottomEdge;
    if (x <= 5)
        zone = Qt::LeftEdge;
    if (x >= cw - 5)
        zone = Qt::RightEdge;
    if ((x <= 15 && y < 6) || (x <= 5 && y <= 15))
        zone = Qt::TopEdge | Qt::LeftEdge;
    if ((x >= cw - 15 && y < 6) || (x >= cw - 5 && y <= 15))
        zone = Qt::TopEdge | Qt::RightEdge;
    if (x <= 15 && y >= ch - 15)
        zone = Qt::BottomEdge | Qt::LeftEdge;
    if (x >= cw - 15 && y >= ch - 15)
        zone = Qt::BottomEdge | Qt::RightEdge;
    return zone;
}

QSize SkinnedWindowSize(QSize client, const TskinSet& set)
{
    // Width adds a border on both sides, and height adds the caption and one bottom border;
    // SkinnedClientSize undoes exactly this.
    return QSize(client.width() + 2 * set.BorderSize, client.height() + set.CapHeight + set.BorderSize);
}

QSize SkinnedClientSize(QSize window, const TskinSet& set)
{
    return QSize(window.width() - 2 * set.BorderSize, window.height() - set.CapHeight - set.BorderSize);
}

void RecordCloseState(TWindowState current, int lastNormalWidth, int lastNormalHeight, TFormCloseState& saved)
{
    // A minimised window leaves saved.width and saved.height untouched, so the last normal size
    // recorded earlier survives.
    if (current == wsMinimized) {
        saved.state = wsNormal;
        return;
    }
    saved.state = current;
    saved.width = lastNormalWidth;
    saved.height = lastNormalHeight;
}
