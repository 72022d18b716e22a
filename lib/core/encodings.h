#pragma once

#include <QByteArray>

#include <array>

// The two encodings of page content in book files: the content scrambler (a repeating-key XOR
// over the head of every picture page, and over whole text pages of old books) and the
// length-prefixed zlib stream of text pages and EXE-book payloads.

inline constexpr int kScrambleKeySize = 17; // 16 printable ASCII characters and a zero byte
using ScrambleKey = std::array<unsigned char, kScrambleKeySize>;

// The key every program of the system scrambles and unscrambles with. Built on first use from
// the build-time setting TAVIO_SCRAMBLE_KEY; identical in every program.
const ScrambleKey& ContentScrambleKey();

// buffer[i] ^= key[i mod 17] for i in [0, count). A count of 0 or less changes nothing.
void ScrambleBuffer(const ScrambleKey& key, char* buffer, qsizetype count);
void UnscrambleBuffer(const ScrambleKey& key, char* buffer, qsizetype count);

// Picture pages: only the first 511 bytes (or all of a shorter file) are scrambled.
inline constexpr qsizetype kPictureScrambleBytes = 511;
void ScramblePicture(QByteArray& picture);
void UnscramblePicture(QByteArray& picture);

// Largest uncompressed size DecompressStream accepts unless told otherwise: far above any page
// text, far below what a hostile prefix could make us allocate.
inline constexpr qsizetype kMaxDecompressedSize = 64 * 1024 * 1024;

// dest := 4-byte little-endian size of source, then source deflated at level 9 as a zlib stream.
// Returns false (dest cleared) when compression fails or the source exceeds 4 GiB - 1.
bool CompressStream(const QByteArray& source, QByteArray& dest);

struct z_stream_s;

// CompressStream for many sources in a row on one thread: one level-9 zlib state, reset between
// sources, gives the same bytes without setting up and freeing that state (some 270 KB, which
// the C library maps and unmaps each time) for every page of a book.
class TStreamCompressor
{
public:
    TStreamCompressor();
    ~TStreamCompressor();
    TStreamCompressor(const TStreamCompressor&) = delete;
    TStreamCompressor& operator=(const TStreamCompressor&) = delete;

    bool compress(const QByteArray& source, QByteArray& dest);

private:
    z_stream_s* m_stream;
    bool m_ready = false;
};

// Reads the 4-byte prefix N, inflates exactly N bytes into dest and returns N; returns 0 with
// dest empty when the source is shorter than the prefix, N exceeds maxSize, the stream is corrupt,
// or it does not hold exactly N bytes. An empty text also gives 0: ok (when given) tells the two apart.
qint64 DecompressStream(
    const QByteArray& source, QByteArray& dest, qsizetype maxSize = kMaxDecompressedSize, bool* ok = nullptr);
