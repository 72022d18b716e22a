#pragma once

// Decoding the content of one page row: the text of a text page and the picture of a picture
// page. Blobs come from book files, so every size they declare is capped before it is used.

#include "ansistring.h"

#include <QByteArray>
#include <QImage>

#include <vector>

// The largest picture a page, a paper or a wallpaper may decode to, in megabytes of pixels.
inline constexpr int kPagePictureAllocationLimitMB = 256;

// The text of a text page: with the BookVersion column a 4-byte length and a zlib stream, else
// the whole blob scrambled. A stream that does not inflate (or declares more than zlib could
// make of the blob, or more than the largest page text) gives an empty text.
AnsiString PageTextOf(const QByteArray& blob, bool hasBookVersion);

// The lines of a page text, split at CR LF, CR or LF; a final line break adds no empty line.
// GBK trail bytes never take the values of CR or LF, so the bytes can be split before converting.
// At most maxLines lines are returned (a hostile page may hold millions of empty lines).
std::vector<AnsiString> SplitPageLines(const AnsiString& text, qsizetype maxLines = -1);

// The picture of a picture page (the first 511 bytes scrambled), decoded with an allocation
// limit. False (picture null) for bytes that are no picture or decode past the limit.
// A picture more than twice as large as atLeast each way is decoded smaller, keeping its
// proportions and both sides at least atLeast's larger side (cheap for JPEG, which scales while
// decoding): a camera photo need not be decoded whole to fill a page.
bool PagePictureOf(const QByteArray& blob, QImage& picture, QSize atLeast = QSize());

// Decodes picture bytes that are not scrambled (papers, wallpapers) with the same limit.
bool DecodePictureBytes(const QByteArray& bytes, QImage& picture, QSize atLeast = QSize());
