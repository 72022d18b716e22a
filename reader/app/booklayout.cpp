/*
 * Pure geometry for placing the book window, its panel and the navigation toolbar, and for turning
 * slider values and page-edge clicks into page numbers. No function keeps state between calls.
 */
#include "booklayout.h"

#include "rounding.h"

#include <algorithm>

TBookWindowLayout LayoutBookWindow(bool fullWindow, const QRect& workArea, QSize panel)
{
    TBookWindowLayout layout;
    if (fullWindow) {
        layout.window = workArea;
        // The panel is in window coordinates, so only the work area's size matters here, not its
        // origin.
        layout.panel = QRect(
            QPoint((workArea.width() - panel.width()) / 2, (workArea.height() - panel.height()) / 2), panel);
        return layout;
    }
    // Example: a 1920x1040 work area at 0,0 and a 1000x800 panel put the window at 460,120. A
    // 2000-wide panel would start at -40 and is moved back to 0 below.
    layout.window = QRect(QPoint(workArea.left() + (workArea.width() - panel.width()) / 2,
                              workArea.top() + (workArea.height() - panel.height()) / 2),
        panel);
    // A book larger than the screen keeps its top-left corner on it.
    layout.window.moveTopLeft(QPoint(
        std::max(layout.window.left(), workArea.left()), std::max(layout.window.top(), workArea.top())));
    layout.panel = QRect(QPoint(0, 0), panel);
    return layout;
}

QRect PanelAfterWidthChange(bool fullWindow, int windowWidth, const QRect& panel, int newWidth)
{
    QRect moved = panel;
    moved.setWidth(newWidth);
    moved.moveLeft(fullWindow ? (windowWidth - newWidth) / 2 : 0);
    return moved;
}

QPoint BookToolbarPos(int leftStripWidth, int pageBoxWidth, QSize toolbar, int barTop)
{
    return { leftStripWidth + (pageBoxWidth - toolbar.width()) / 2, barTop + 16 - toolbar.height() };
}

int SliderPageNumber(int value, int bodyPageCount, int frontPageCount)
{
    // Example: value 50 with 200 body pages gives 100, and 50 with 5 pages gives 2.5, rounded
    // half-even to 2. A result of 0 becomes the cover, 1 - frontPageCount.
    const int n = RoundHalfEven(std::clamp(value, 0, 100) * (std::max(0, bodyPageCount) / 100.0));
    return n == 0 ? 1 - frontPageCount : n;
}

int EdgeTargetPage(const TEdgeInput& in)
{
    // A strip with no width names the current position, which avoids dividing by zero.
    if (in.stripWidth <= 0)
        return in.position;
    const int x = std::clamp(in.rightTurn ? in.stripWidth - in.x : in.x, 0, in.stripWidth);
    const qint64 c = in.pageCount;
    const qint64 p = in.position;
    if (in.forward) {
        // Example: position 10, 110 pages, width 100 and x 50 give 60. The result is capped at
        // pageCount - frontPageCount and never falls below the position.
        const qint64 target = p + qint64(x) * (c - p) / in.stripWidth;
        return int(std::max<qint64>(p, std::min<qint64>(target, c - in.frontPageCount)));
    }
    // Backward, x scales 0..position, and the result stays within 1..position.
    const qint64 target = qint64(x) * p / in.stripWidth;
    return int(std::clamp<qint64>(target, 1, std::max<qint64>(1, p)));
}
