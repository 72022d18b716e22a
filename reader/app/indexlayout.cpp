/*
 * Computes how an index template lays out table-of-contents items: the row height, the bracketed
 * page-number text, the title and number rectangles for each of the four styles, and the header
 * picture's strip height and placement. Every function works on plain values and returns text or
 * rectangles, so a painter can call them per item.
 */
#include "indexlayout.h"

#include "rounding.h"
#include "textutils.h"

#include <QLine>

#include <algorithm>

int IndexItemHeight(const TindexTemplate& tpl)
{
    if (tpl.itemheight > 0)
        return tpl.itemheight;
    switch (tpl.Style) {
    case 0:
        return 20;
    case 2:
        return 30;
    default:
        return 40;
    }
}

AnsiString IndexNumberText(int pageNumber, const TindexTemplate& tpl)
{
    static const char* const open[] = { "", "[", "(", "{", "<", "\xA1\xBE" }; // 【 in GBK
    static const char* const close[] = { "", "]", ")", "}", ">", "\xA1\xBF" }; // 】
    // A Brackets value outside 0..5 is clamped to the first or last pair rather than indexing past
    // the arrays; 0 gives no brackets.
    const int b = std::clamp(int(tpl.Brackets), 0, 5);
    AnsiString number = " ";
    number += tpl.LargeNumber ? NumberToChineseDigits(pageNumber) : AnsiString::number(pageNumber);
    AnsiString text = AnsiString(open[b]) + number + AnsiString(close[b]);
    if (tpl.Style == 3)
        text = " " + tpl.Connectors + " " + text;
    return text;
}

TIndexItemGeometry IndexItemGeometry(const TIndexItemInput& in)
{
    int x0 = 10, x1 = 10, w0 = 500, w1 = 500;
    switch (in.style) {
    case 0:
        x1 = in.listWidth - in.scrollBarWidth - in.numberColumnWidth;
        w0 = x1 - 10;
        w1 = 100;
        break;
    case 2:
        x0 = 90;
        break;
    case 3:
        x0 = 0;
        // With pageBoxWidth 700, 700 / 3.5 = 200, so the title spans 0..200 and the number column
        // 200..400.
        x1 = w0 = RoundHalfEven(in.pageBoxWidth / 3.5);
        w1 = 200;
        break;
    default:
        break;
    }
    const QRect& item = in.item;
    const int top = item.top() + (item.height() - in.fontHeight) / 2;
    const int bottom = item.bottom();
    // The right edge is exclusive (right - 1), and a right at or below left yields a zero-width
    // rectangle instead of an inverted one.
    const auto span = [&](int left, int right) {
        return QRect(
            QPoint(item.left() + left, top), QPoint(item.left() + std::max(left, right) - 1, bottom));
    };
    TIndexItemGeometry g;
    switch (in.style) {
    case 1:
        g.title = span(in.innerPage ? x0 + 72 : x0 + 2, x0 + w0);
        g.number = span(x1 + 2, x1 + 52);
        g.numberRight = true;
        if (in.innerPage) {
            g.rule = QLine(item.left() + 67, item.bottom() - 14, item.left() + 67, item.top() + 12);
            g.ruleDark = true;
        }
        break;
    case 2:
        g.title = span(x0 + 82, x0 + w0);
        g.number = span(x1 + 122, x1 + 200);
        g.rule = QLine(item.left() + 120, item.top() - 2, item.left() + 120, item.bottom() + 2);
        break;
    default: // 0 and 3
        g.title = span(x0, x0 + w0);
        g.number = span(x1, x1 + w1);
        g.titleRight = in.style == 3;
        break;
    }
    return g;
}

int IndexHeaderHeight(int scale, QSize picture, int stripWidth)
{
    if (picture.isEmpty())
        return 0;
    // The picture is stretched to the strip's width, so the height keeps its aspect ratio: a
    // 400x100 picture in a 200-wide strip gives 50.
    if (scale > 2)
        return RoundHalfEven(double(picture.height()) * stripWidth / picture.width());
    return picture.height();
}

QRect IndexHeaderRect(int scale, QSize picture, QSize strip)
{
    switch (scale) {
    case 1:
        return QRect(QPoint((strip.width() - picture.width()) / 2, 0), picture);
    case 2:
        return QRect(QPoint(strip.width() - picture.width(), 0), picture);
    case 3:
        return QRect(QPoint(0, 0), strip);
    default:
        return QRect(QPoint(0, 0), picture);
    }
}
