#pragma once

// Finding a text through the text pages and the line rules of the page editor, on the GBK bytes
// of the page texts, without widgets.

#include "ansistring.h"
#include "pagelist.h"

inline constexpr char kMsgNotFound[] = "没找到。";
inline constexpr char kMsgPageTooLong[] = "本页超出%d行，超出行将被截除。";

// 0-based byte position of the first occurrence of search in text that starts on a character
// (a trail byte never starts a match), ASCII letters compared case-blind; -1 when none or when
// search is empty.
qsizetype FindInPageText(const AnsiString& text, const AnsiString& search);

enum class FindDirection { Down, Up };

struct PageFindHit
{
    int page = -1; // list index; -1 when nothing matched
    qsizetype bytePos = -1; // into the page text
};

// Tests the pages after start (Down, ascending) or before it (Up, descending); only text pages
// can match and only the first occurrence of a page counts.
PageFindHit FindInPages(const TPageList& list, int start, const AnsiString& search, FindDirection direction);

// The editor's character offset of byte pos of a GBK page text: a double-byte character is one
// character there and CR LF one line break.
int EditorOffsetOfByte(const AnsiString& text, qsizetype pos);

// Lines of a page text as the editor counts them (an empty text has one).
int PageLineCount(const AnsiString& text);
// The first maxLines lines (CR LF between them); the text itself when it has no more.
AnsiString CutToLines(const AnsiString& text, int maxLines);
// The red warning for a page with more lines than fit, or empty when it fits (or no grid is known).
QString SurplusLineMessage(int lines, int linesPerPage);
