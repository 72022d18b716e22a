/*
 * Searches the GBK page texts of a page list and applies the editor's line rules to them, working
 * on bytes. FindInPages hands each text page to FindInPageText, and EditorOffsetOfByte turns a
 * hit's byte position into an editor position for selecting it.
 */
#include "pagefind.h"

#include "gbkscan.h"

#include <algorithm>

qsizetype FindInPageText(const AnsiString& text, const AnsiString& search)
{
    if (search.isEmpty() || text.size() < search.size())
        return -1;
    const AnsiString hay = AnsiUpperCase(text);
    const AnsiString needle = AnsiUpperCase(search);
    const GbkScan pageKinds(text);
    const GbkScan searchKinds(search);
    const qsizetype last = search.size() - 1;
    // p also indexes text, so the uppercased copies must keep every byte in place. A candidate
    // counts only when its first and last bytes are of the same kinds as the search's first and
    // last, so a match starting on a trail byte is skipped.
    for (qsizetype p = hay.indexOf(needle); p >= 0; p = hay.indexOf(needle, p + 1)) {
        if (pageKinds.kind(p) == searchKinds.kind(0) && pageKinds.kind(p + last) == searchKinds.kind(last))
            return p;
    }
    return -1;
}

PageFindHit FindInPages(const TPageList& list, int start, const AnsiString& search, FindDirection direction)
{
    PageFindHit hit;
    if (search.isEmpty() || list.isEmpty())
        return hit;
    const int step = direction == FindDirection::Down ? 1 : -1;
    // Begins one past start, so start itself is never tested, and stops at either end without
    // wrapping: start 3 going Up tests 2, 1, 0.
    for (int i = start + step; i >= 0 && i < list.count(); i += step) {
        const Tlistreco* record = list.GetPageRecord(i);
        if (record->isPicture() || record->textIndex < 0 || record->textIndex >= list.PageTexts.size())
            continue;
        const qsizetype pos = FindInPageText(list.PageTexts[record->textIndex], search);
        if (pos >= 0) {
            hit.page = i;
            hit.bytePos = pos;
            return hit;
        }
    }
    return hit;
}

int EditorOffsetOfByte(const AnsiString& text, qsizetype pos)
{
    const GbkScan kinds(text);
    const qsizetype end = std::min(pos, text.size());
    int offset = 0;
    // A pos inside a CR LF or a double-byte character counts that whole character: for "A\r\nB",
    // pos 2 gives 2.
    for (qsizetype i = 0; i < end;) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            i += 2;
        } else {
            i += kinds.charLength(i);
        }
        ++offset;
    }
    return offset;
}

int PageLineCount(const AnsiString& text)
{
    // CR and LF never occur as trail bytes, so the bytes can be counted directly.
    int lines = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            ++lines;
        else if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
            ++lines;
    }
    return lines;
}

AnsiString CutToLines(const AnsiString& text, int maxLines)
{
    if (maxLines < 1)
        return AnsiString();
    int lines = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (text[i] == '\n' || text[i] == '\r') {
            // The break that would open line maxLines + 1 is cut off with the rest: "a\r\nb\r\nc"
            // with 2 gives "a\r\nb".
            if (lines == maxLines)
                return text.left(i);
            ++lines;
            if (crlf)
                ++i;
        }
    }
    return text;
}

QString SurplusLineMessage(int lines, int linesPerPage)
{
    if (linesPerPage <= 0 || lines <= linesPerPage)
        return QString();
    // 27 lines on a 25-line grid give 2.
    return FromAnsi(A(kMsgPageTooLong)).replace(QStringLiteral("%d"), QString::number(lines - linesPerPage));
}
