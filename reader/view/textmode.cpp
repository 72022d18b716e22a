/*
 * Works out which book rows the shown spread holds, the text that text mode shows for them, where
 * that text view sits and which half a page copy takes. SpreadRows turns a view position into row
 * indices, and TextModeText reads those rows through the cursor. TextModeCaretLine uses the text
 * flags that TextModeText returns. The rectangle helpers are plain integer arithmetic on the page
 * box.
 */
#include "textmode.h"

#include "pagecontent.h"
#include "pagecursor.h"

TSpreadRows SpreadRows(int position, int pageCount, bool doublePage)
{
    TSpreadRows rows;
    // Any index outside 0..pageCount-1 becomes -1; position 1 in double mode gives first -1,
    // second 0.
    auto valid = [&](int index) { return index >= 0 && index < pageCount ? index : -1; };
    if (!doublePage) {
        rows.first = valid(position - 1);
        return rows;
    }
    rows.first = valid(position - 2);
    rows.second = valid(position - 1);
    return rows;
}

TTextModeText TextModeText(
    const TPageCursor& cursor, const TSpreadRows& rows, bool hasBookVersion, int viewLines, int lineCount)
{
    TTextModeText result;
    auto textOf = [&](int index, bool& isText) {
        // Only rows whose image type is 2 give text; a missing row (-1) gives an empty string and
        // false.
        isText = index >= 0 && cursor.imageTypeAt(index) == 2;
        return isText ? PageTextOf(cursor.rowAt(index).image, hasBookVersion) : AnsiString();
    };
    const AnsiString first = textOf(rows.first, result.firstIsText);
    const AnsiString second = textOf(rows.second, result.secondIsText);
    if (!result.firstIsText && !result.secondIsText)
        return result;
    result.shown = true;
    // A spread with one row (the cover, a lone last page) shows that row alone.
    if (rows.first >= 0 && rows.second >= 0)
        result.text = first + "\r\n" + second;
    else
        result.text = rows.first >= 0 ? first : second;
    // Adds viewLines - lineCount + 1 line breaks, e.g. 30 and 20 give 11, so that the scroll range
    // reaches the second page.
    if (lineCount > 0 && viewLines >= lineCount) {
        for (int i = 0; i < viewLines - lineCount + 1; ++i)
            result.text += "\r\n";
    }
    return result;
}

int TextModeCaretLine(
    bool vertical, bool pressedLeft, bool firstIsText, bool secondIsText, int viewLines, int lineCount)
{
    // Only a horizontal press on the right with text on the first page, or a vertical press on the
    // left with text on the second, moves the caret.
    if ((!vertical && !pressedLeft && firstIsText) || (vertical && pressedLeft && secondIsText))
        return viewLines + lineCount;
    return -1;
}

QRect TextModeViewRect(int pbWidth, int pbHeight, int leftStrip)
{
    // With pbWidth 1000 the view is 800 wide, starting at leftStrip + 100.
    const int w = pbWidth * 4 / 5;
    const int h = pbHeight * 4 / 5;
    return QRect(leftStrip + (pbWidth - w) / 2, (pbHeight - h) / 2, w, h);
}

QRect TextModeFrameRect(const QRect& view)
{
    return view.adjusted(-1, -1, 6, 6);
}

QRect CopyHalfRect(int releaseX, int pbWidth, int pbHeight)
{
    // With an odd width the right half takes the extra pixel: 921 gives 460 and 461.
    const int half = pbWidth / 2;
    if (releaseX < half)
        return QRect(0, 0, half, pbHeight);
    return QRect(half, 0, pbWidth - half, pbHeight);
}
