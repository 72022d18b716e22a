/*
 * Converts the `image` blob of a page to and from its text or picture: text is compressed or
 * scrambled as the book demands, pictures are always scrambled, and the two Get functions read the
 * current row of a pages query, choosing the path by its imagetype.
 */
#include "bookformat.h"

#include "bookdatabase.h"
#include "bookquery.h"
#include "encodings.h"
#include "pagekinds.h"

namespace {

AnsiString UpToZero(const QByteArray& bytes)
{
    // Text ends at the first zero byte; a buffer without one is taken whole.
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

} // namespace

bool BookHasCompressedText(BookDatabase& db)
{
    return db.columnExists("books", "BookVersion");
}

QByteArray EncodeTextPage(const AnsiString& text, bool compressed)
{
    if (compressed) {
        QByteArray content;
        CompressStream(text, content);
        return content;
    }
    QByteArray content = text;
    ScrambleBuffer(ContentScrambleKey(), content.data(), content.size());
    return content;
}

QByteArray EncodeTextPage(const AnsiString& text, TStreamCompressor& compressor)
{
    QByteArray content;
    compressor.compress(text, content);
    return content;
}

bool DecodeTextPage(const QByteArray& content, bool compressed, AnsiString& text)
{
    text.clear();
    if (compressed) {
        QByteArray plain;
        bool ok = false;
        // The cap goes to the decompressor, so an oversized length prefix fails here and leaves
        // text empty.
        DecompressStream(content, plain, kMaxPageTextSize, &ok);
        if (!ok)
            return false;
        text = UpToZero(plain);
        return true;
    }
    QByteArray plain = content;
    UnscrambleBuffer(ContentScrambleKey(), plain.data(), plain.size());
    text = UpToZero(plain);
    return true;
}

QByteArray EncodePicturePage(const QByteArray& picture)
{
    QByteArray content = picture;
    ScramblePicture(content);
    return content;
}

QByteArray DecodePicturePage(const QByteArray& content)
{
    QByteArray picture = content;
    UnscramblePicture(picture);
    return picture;
}

AnsiString GetPageText(const BookQuery& pages, bool compressed)
{
    if (pages.asInt("imagetype") != itText)
        return {};
    AnsiString text;
    // The result is ignored: damaged content gives the empty text DecodeTextPage cleared first.
    DecodeTextPage(pages.asBytes("image"), compressed, text);
    return text;
}

QByteArray GetPagePicture(const BookQuery& pages)
{
    if (pages.asInt("imagetype") == itText)
        return {};
    return DecodePicturePage(pages.asBytes("image"));
}
