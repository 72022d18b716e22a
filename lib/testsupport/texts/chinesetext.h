#pragma once

#include <QByteArray>

// A long GBK text of real Chinese writing for the maker's tests and benchmarks: the manual pages
// of the system that are written in Chinese (when installed), classical poems and prose, and a
// question-and-answer list, with a chapter heading every 300 lines, repeated until it holds at
// least `bytes` bytes. Lines end in CR LF. Real text matters: a few generated sentences repeated
// compress several times faster than writing does, and show zlib's speed on text no book has.
QByteArray ChineseNovel(qsizetype bytes);

// The writing the novel is built of, once, without headings, in GBK with CR LF.
const QByteArray& ChineseWriting();
