#pragma once

#include "ansistring.h"

#include <QByteArray>

class BookDatabase;
class BookQuery;
class TStreamCompressor;

// Page content of the `image` column of `pages`, and the facts every program reads the same way.

// `imagetype` holds a TImageType (pagekinds.h); readers treat every value but itText as a picture.

// The version the book writer stores in `books.BookVersion`.
inline constexpr double kBookWriterVersion = 2.795;
// `LastReadPage` of a book never read.
inline constexpr int kNeverReadPage = -20000;

// Largest text a page may declare (its 4-byte length prefix); a page is a few kilobytes, so a
// larger prefix is a damaged or hostile book and is refused before anything is allocated.
inline constexpr qsizetype kMaxPageTextSize = 16 * 1024 * 1024;

// True when the book's `books` table has the column BookVersion: then text pages are compressed,
// else scrambled. The column's presence decides, never its value.
bool BookHasCompressedText(BookDatabase& db);

// Text page content: compressed = 4-byte little-endian length + zlib stream (level 9);
// otherwise the text scrambled from its first byte.
QByteArray EncodeTextPage(const AnsiString& text, bool compressed);
// The compressed content, through a compressor the caller keeps for a run of pages.
QByteArray EncodeTextPage(const AnsiString& text, TStreamCompressor& compressor);
// The page text up to its first zero byte. False (text empty) when the blob is damaged or
// declares more than kMaxPageTextSize bytes.
bool DecodeTextPage(const QByteArray& content, bool compressed, AnsiString& text);

// Picture page content: the picture file's bytes with the first 511 (or all, when shorter)
// scrambled. Decoding reverses it.
QByteArray EncodePicturePage(const QByteArray& picture);
QByteArray DecodePicturePage(const QByteArray& content);

// Page content a caller caps is best refused before it is read: pages.setFieldLimit("image",
// cap) before opening the query. Content withheld that way reads as none (empty) below.

// `GetPageText` on the current row of a pages query: empty for picture pages.
AnsiString GetPageText(const BookQuery& pages, bool compressed);
// The picture bytes of the current row, or empty for a text page.
QByteArray GetPagePicture(const BookQuery& pages);
