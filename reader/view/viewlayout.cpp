/*
 * Works out how the book and its panels fit the screen: the double-page zoom factor for a
 * percentage or the default fit, the zoom box items and how they map to percentages, the next zoom
 * step in or out, the single-page picture size for each fit mode, the roll-view offset clamp and
 * the bookmark and contents panel rectangles. The zoom-step functions call CalcBookZoom, so they
 * compare actual zoom factors, not percentages. All are free functions with no shared state.
 */
#include "viewlayout.h"

#include "rounding.h"

#include <algorithm>

// The work area loses 10 units of height and 80 of width as margins, and each is kept at least 1.
// If the full area width over the trimmed height is wider than the book's proportion, height
// limits the zoom; otherwise width does. Percent 0 fits the book but never enlarges it. Example:
// book 1000×700 in area 1200×810 gives 1200/800 = 1.5 > 1.43, so height limits; 700 < 800 gives
// 1.0, while 90% gives 800·0.9/700 ≈ 1.03.
double CalcBookZoom(int percent, QSize workArea, QSize book)
{
    if (percent != 0)
        percent = std::clamp(percent, 70, 100);
    const double bookW = std::max(1, book.width());
    const double bookH = std::max(1, book.height());
    const double availH = std::max(1, workArea.height() - 10);
    const double availW = std::max(1, workArea.width() - 80);
    if (workArea.width() / availH > bookW / bookH) {
        if (percent != 0)
            return availH * percent / 100.0 / bookH;
        return bookH < availH ? 1.0 : availH / bookH;
    }
    if (percent != 0)
        return percent / 100.0 * availW / bookW;
    return bookW < availW ? 1.0 : availW / bookW;
}

QSize BookSizeOf(int pageWidth, int pageHeight, int pageRoll)
{
    return QSize(2 * pageWidth + pageRoll, pageHeight);
}

QStringList ZoomItems()
{
    QStringList items { QString::fromUtf8("默认") };
    for (int percent = 100; percent >= 70; percent -= 5)
        items << QString::number(percent) + QLatin1Char('%');
    return items;
}

// Item 1 is 100%, and each later item is 5 less, down to item 7 at 70%. Item 0 and any item out of
// range give 0.
int ZoomItemPercent(int item)
{
    if (item <= 0 || item > 7)
        return 0;
    return 100 - 5 * (item - 1);
}

// This is the inverse of ZoomItemPercent, and it rounds down to the nearest item: 85 gives 15/5+1
// = 4, while 87 gives 13/5+1 = 3, which is the 90% item.
int ZoomItemOf(int percent)
{
    if (percent == 0)
        return 0;
    percent = std::clamp(percent, 70, 100);
    return (100 - percent) / 5 + 1;
}

// The scan starts at 70% and moves upward, so it returns the smallest listed percentage whose zoom
// exceeds the current one. A current value of 0 uses the default fit as the reference.
int ZoomInPercent(int current, QSize workArea, QSize book)
{
    const double zoom = CalcBookZoom(current, workArea, book);
    for (int item = 7; item >= 1; --item) {
        const int percent = ZoomItemPercent(item);
        if (CalcBookZoom(percent, workArea, book) > zoom)
            return percent;
    }
    return -1;
}

// The scan starts at 100% and moves downward, so it returns the largest listed percentage whose
// zoom is below the current one.
int ZoomOutPercent(int current, QSize workArea, QSize book)
{
    const double zoom = CalcBookZoom(current, workArea, book);
    for (int item = 1; item <= 7; ++item) {
        const int percent = ZoomItemPercent(item);
        if (CalcBookZoom(percent, workArea, book) < zoom)
            return percent;
    }
    return -1;
}

// Mode 2 fits the window width, 3 the window height, 4 four fifths of the width and 5 four fifths
// of the height. Any other mode fits the whole page inside the window. The other side keeps the
// page's proportion, rounded half-even. Example: mode 4 on a window 1000 wide with a 600×800 page
// gives w = 800 and f = round(1066.67) = 1067.
QSize SinglePageSize(int fitMode, QSize window, int pageWidth, int pageHeight)
{
    const double pw = std::max(1, pageWidth);
    const double ph = std::max(1, pageHeight);
    const int Ww = std::max(1, window.width());
    const int Wh = std::max(1, window.height());
    int w = 0;
    int f = 0;
    switch (fitMode) {
    case 2:
        w = Ww;
        f = RoundHalfEven(ph * Ww / pw);
        break;
    case 3:
        f = Wh;
        w = RoundHalfEven(pw * f / ph);
        break;
    case 4:
        w = RoundHalfEven(4.0 * Ww / 5);
        f = RoundHalfEven(ph * w / pw);
        break;
    case 5:
        f = RoundHalfEven(4.0 * Wh / 5);
        w = RoundHalfEven(pw * f / ph);
        break;
    default:
        if (double(Ww) / Wh > pw / ph) {
            f = Wh;
            w = RoundHalfEven(pw * Wh / ph);
        } else {
            w = Ww;
            f = RoundHalfEven(ph * Ww / pw);
        }
        break;
    }
    return QSize(std::max(1, w), std::max(1, f));
}

double SinglePageZoom(QSize picture, int pageHeight)
{
    return double(picture.height()) / std::max(1, pageHeight);
}

// A negative room means the picture is larger than the view, so the offset is held in [room, 0]
// and no gap opens at either edge. Otherwise it is held in [0, room] and the picture stays inside
// the view. Example: picture 1200 in view 1000 gives room −200, so 50 becomes 0 and −300 becomes
// −200.
static int ClampAxis(int value, int picture, int view)
{
    const int room = view - picture;
    return room < 0 ? std::clamp(value, room, 0) : std::clamp(value, 0, room);
}

QPoint ClampRollOffset(QPoint offset, QSize picture, QSize view)
{
    return QPoint(ClampAxis(offset.x(), picture.width(), view.width()),
        ClampAxis(offset.y(), picture.height(), view.height()));
}

QRect BookmarkPanelRect(QSize mainWindow, QSize bookPanel)
{
    // The height doubles the rounded third. A book panel 601 high gives round(200.33) = 200, so
    // the panel is 400 high; centring uses integer division.
    const int width = RoundHalfEven(bookPanel.width() / 3.0);
    const int height = 2 * RoundHalfEven(bookPanel.height() / 3.0);
    return QRect((mainWindow.width() - width) / 2, (mainWindow.height() - height) / 2, width, height);
}

QRect IndexPanelRect(const QRect& bookPanel, int leftStripWidth, QSize pageBox)
{
    return QRect(bookPanel.left() + leftStripWidth, bookPanel.top(), pageBox.width() / 2, pageBox.height());
}
