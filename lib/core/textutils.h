#pragma once

#include "ansistring.h"
#include "filenames.h"
#include "textfile.h"

#include <QList>
#include <QRect>

class GbkScan;
class QThread;

// Text helpers on GBK texts. Every byte rule goes through GbkScan: matches start on character
// starts, case-blind means ASCII letters of single-byte characters only, and no cut splits a
// character. Positions are 1-based byte positions.

// Converting text.

// Tags (from "<" up to and including the next ">") dropped, and with them comments ("<!--" to
// "-->") and whole style and script elements, whose contents a browser never shows (one left open
// runs to the end); "&nbsp;"/"&nbsp" become a blank, "&lt;"/"&lt" "<" and "&gt;"/"&gt" ">"
// (case-blind); other entities and line breaks stay.
AnsiString HtmlToText(const AnsiString& html);

// Removes the line breaks inside paragraphs. Line ends are made CR LF first. A break stays when
// the next line starts with a blank, a backspace (8), an ASCII digit, a full-width blank (A1 A1)
// or a full-width digit (A3 B0..B9), when not strict also before an empty line, and within the
// last three bytes. Other breaks join the lines without a separator, except that a blank is put
// between a line ending in an ASCII letter or digit and a next line starting with an ASCII letter,
// so that the words of a wrapped English sentence are not glued together. Colour codes (ESC [ ...
// final byte) at the end of the line or the start of the next are looked past for that blank.
AnsiString JoinParagraphs(const AnsiString& text, bool strict);

// Every byte but - . 0-9 A-Z _ a-z as "%XX" (upper-case hex); a blank as "+" when spaceAsPlus,
// else "%20". A Chinese character gives the two %XX groups of its GBK bytes.
AnsiString UrlEncode(const AnsiString& text, bool spaceAsPlus);

// The text as UTF-8, each byte written as prefix + two upper-case hex digits.
AnsiString Utf8HexEncode(const AnsiString& text, const AnsiString& prefix);
// The same from Unicode text, so that characters GBK lacks still reach a UTF-8 address.
AnsiString Utf8HexEncodeUnicode(const QString& text, const AnsiString& prefix);

// The decimal digits of n as 零 一 二 … 九, no place words (105 gives 一零五); the sign is dropped.
AnsiString NumberToChineseDigits(qint64 n);

// The first maxBytes bytes without a split character, plus "..." when anything was cut.
AnsiString ShortenText(const AnsiString& text, qsizetype maxBytes);

// Characters in the text, a double-byte character counting as one.
qsizetype CountChars(const AnsiString& text);

// count copies of the byte c (empty for count <= 0).
AnsiString RepeatChar(char c, qsizetype count);

// Matching and cutting.

// True when sub occurs in text at pos (starting on a character start and ending on a character
// boundary); then pos is moved to the last byte of the match. Empty text or sub never match; on
// false pos is unchanged. The overload with a scan of text serves loops (no rescan per call).
bool MatchTextAt(const AnsiString& text, const AnsiString& sub, qsizetype& pos, bool caseSensitive = false);
bool MatchTextAt(const AnsiString& text, const GbkScan& scan, const AnsiString& sub, qsizetype& pos,
    bool caseSensitive = false);

// Every match of find (scanning from the start, continuing after each match) replaced.
// An empty find changes nothing.
AnsiString ReplaceAll(
    const AnsiString& text, const AnsiString& find, const AnsiString& replacement, bool caseSensitive);

// Case-blind: does word stand in text at pos (on character boundaries)? False when the text ends
// first or word is empty.
bool MatchWordAt(const AnsiString& text, const AnsiString& word, qsizetype pos);
bool MatchWordAt(const AnsiString& text, const GbkScan& scan, const AnsiString& word, qsizetype pos);

// True when any of the words matches at pos (MatchWordAt).
bool MatchAnyAt(const AnsiString& text, const QList<AnsiString>& words, qsizetype pos);
bool MatchAnyAt(const AnsiString& text, const GbkScan& scan, const QList<AnsiString>& words, qsizetype pos);

// Extraction from web pages stops adding segments once its result would pass this size:
// overlapping segments of a hostile page could otherwise grow it with the square of the page.
inline constexpr qsizetype kMaxExtractedBytes = 16 * 1024 * 1024;

// For every occurrence of startTag (case-blind) at or after fromPos (values below 1 count as 1),
// the bytes after it up to where endTag (case-blind) next begins, prefixed with the tag when keepTag.
// Each non-empty segment is appended as CR LF + segment, so a non-empty result starts with CR LF.
// A segment whose end tag never comes is dropped.
AnsiString ExtractTextSegments(const AnsiString& text, qsizetype fromPos, const AnsiString& startTag,
    bool keepTag, const AnsiString& endTag);

// The same with lists: a segment ends where any end tag begins; the start tags are tried in order
// and the first one for which an end tag was found at least once (even giving only empty
// segments) gives the result.
AnsiString ExtractTextSegmentsAny(const AnsiString& text, qsizetype fromPos,
    const QList<AnsiString>& startTags, bool keepTag, const QList<AnsiString>& endTags);

// Small helpers.

// Colours are 32-bit values with red in the low byte (255 is pure red).
// "r,g,b" gives RGB(r, g, b), each value taken as its low byte; "" or exactly "default" gives -1;
// anything else (fewer than three items, an item not an integer) gives 0.
int RGBTextToColor(const AnsiString& text);
int RGBTextToColor(const QString& text);

// "r,g,b" of the colour's red, green and blue bytes.
AnsiString ColorToRGBText(int colour);

// Value of hexadecimal text with digits 0-9 and A-F; any other character (lower case included)
// counts as digit 0. Wraps to signed 32 bits: "FF00000F" gives -16777201.
int HexToInt(const AnsiString& text);

double Cosine(double radians);

// A rectangle of the four edges; right and bottom are exclusive (width = right - left).
QRect MakeRect(int left, int top, int right, int bottom);

// The login name of the user running the program (at most 255 bytes); empty when unknown.
AnsiString GetWindowsUserName();

// Windows version codes 0..15 with their names. On Linux no Windows version applies: the code is
// always 0 ("Not recognized"); the names stay for what shows or stores them.
inline constexpr int kWindowsVersionCount = 16;
int GetWindowsVersionCode();
AnsiString WindowsVersionName(int code);

// 3 no thread; 0 not started (no state to read); 1 running; 2 finished.
int GetThreadState(const QThread* thread);
