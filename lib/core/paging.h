#pragma once

#include "ansistring.h"

#include <QList>

// Cuts a GBK text into lines of charsPerLine bytes and groups them linesPerPage to a page, after
// the rules of Chinese typesetting: a closing mark never starts a line, an opening mark never
// ends one, Latin words and digit runs shorter than charsPerLine - 2 move whole to the next line,
// and no line splits a double-byte character (bytes are classified by GbkScan, so the 0x66 trail
// of 說 is never taken for the letter "f").
//
// Counting quirks that callers see: the first line holds charsPerLine bytes and later lines
// charsPerLine - 1; a single-byte character, or the trail of a character whose lead fitted, that
// arrives when a line is full hangs at its end (one byte more); closing marks moved up from the
// next line make a line longer still. An ASCII closer that starts the second line stays there;
// from the third line on it moves up, and full-width closers move up from the second line on.
// A paragraph end right after a line of exactly charsPerLine bytes (second line on) adds no empty
// line, and the line after it holds one byte less.
//
// Line ends may be CR LF, CR or LF; each counts as one paragraph end. Every page is its lines
// joined by CR LF; empty lines at the top of a page leave nothing in its text but count toward its
// lines, and a page of empty lines only is not emitted unless it is the last. The pages are
// appended to pages; any text, the empty one included, gives at least one page. linesPerPage
// below 1 counts as 1 and charsPerLine below 3 as 3. Linear in the text size; a long text is broken
// on every core in pieces of about pieceBytes, cut after paragraph ends (0: chosen from the text's
// size and the cores), with the same pages as in one piece.
void BreakLinesWithPunctuation(const AnsiString& text, QList<AnsiString>& pages, int linesPerPage,
    int charsPerLine, qsizetype pieceBytes = 0);

// Membership of a one- or two-byte GBK text in the four punctuation tables, compared exactly.
// Closers may not start a line: . , ; : ? ! > ] } ) and 。，、；：？！’”∶〕〉》」』．〗】）］｝…
bool IsAsciiCloser(const AnsiString& c);
bool IsCjkCloser(const AnsiString& c);
// Openers may not end a line: ' " < [ { ( and —‘“〔〈《「『〖【（［｛
bool IsAsciiOpener(const AnsiString& c);
bool IsCjkOpener(const AnsiString& c);
