/*
 * Searches the open book's page text for a word. The session book's pages are read in page-number
 * order, and each page's text is scanned line by line with GBK-aware matching. The first matching
 * line of each page is recorded with that page's row fields. Helper functions format the result
 * captions and the status line.
 */
#include "booksearch.h"

#include "bookdatabase.h"
#include "bookquery.h"
#include "gbkscan.h"
#include "textutils.h"

QString TSearchResult::Caption() const
{
    return QString::fromUtf8("[%1页] 第%2行 %3...").arg(page.pagenumber).arg(line).arg(FromAnsi(lineText));
}

int FindLineWithWord(const AnsiString& text, const AnsiString& word, AnsiString* lineText)
{
    if (word.isEmpty() || text.isEmpty())
        return 0;
    // Lines are numbered from 1, and 0 means no line matched.
    int number = 0;
    qsizetype start = 0;
    // A text ending in a line end gets one more, empty, line, which cannot hold a non-empty word.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        ++number;
        const AnsiString line = text.mid(start, end - start);
        // Any occurrence that lies on character boundaries counts, not only the first one.
        const GbkScan scan(line);
        for (qsizetype pos = 0; pos + word.size() <= line.size(); ++pos) {
            qsizetype at = pos + 1; // MatchTextAt counts from 1
            if (MatchTextAt(line, scan, word, at, false)) {
                if (lineText)
                    *lineText = line;
                return number;
            }
        }
        if (end >= text.size())
            break;
        // CR LF, a lone CR or a lone LF ends a line.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return 0;
}

QList<TSearchResult> SearchBookText(
    TBookSession& session, const AnsiString& word, const std::function<void()>& betweenPages)
{
    QList<TSearchResult> results;
    if (word.isEmpty() || !session.db.isOpen())
        return results;
    try {
        BookQuery pages(session.db, "select * from pages where pages.book_id = :id order by pagenumber");
        // The book id comes from the session and is bound as a parameter.
        pages.setParam("id", session.GetBookId());
        pages.open();
        for (; !pages.isEmpty() && !pages.eof(); pages.next()) {
            // Called once before each page is read.
            if (betweenPages)
                betweenPages();
            AnsiString text;
            session.GetPageText(pages, text);
            TSearchResult result;
            result.line = FindLineWithWord(text, word, &result.lineText);
            if (result.line > 0) {
                result.page.id = pages.asInt("id");
                result.page.pagenumber = pages.asInt("pagenumber");
                // Clamped to 0..255 before the narrowing cast, so out-of-range values saturate
                // instead of wrapping.
                result.page.pagetype = quint8(qBound(0, pages.asInt("PageType"), 255));
                result.page.imagetype = quint8(qBound(0, pages.asInt("imagetype"), 255));
                result.page.isindex = pages.asBool("isindex");
                result.page.indextitle = pages.asText("indextitle");
                results.append(result);
            }
        }
    } catch (const BookDbError&) {
        // What was found so far stands.
    }
    return results;
}

QString SearchStatusText(int resultCount)
{
    // A count of zero or less shows the not-found text.
    return resultCount > 0 ? QString::fromUtf8("找到 %1 个结果").arg(resultCount)
                           : QString::fromUtf8("没找到");
}
