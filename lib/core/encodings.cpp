/*
 * Implements the two page-content encodings declared in encodings.h. Scrambling is an XOR with the
 * key that ContentScrambleKey builds once from the build-time text; since XOR undoes itself,
 * scrambling and unscrambling run the same loop, and pictures pass only their first
 * kPictureScrambleBytes through it. CompressStream and TStreamCompressor both produce a four-byte
 * little-endian size followed by a level-9 zlib stream; the compressor reuses one deflate state
 * and falls back to CompressStream when that state is unusable. DecompressStream reads the size
 * back, refuses it above maxSize before allocating, and accepts only a stream that ends after
 * exactly that many bytes.
 */
#include "encodings.h"

#include <zlib.h>

#include <cstring>
#include <limits>

namespace {
// Fed by CMake (TAVIO_SCRAMBLE_KEY): 16 printable ASCII characters shared by every program.
constexpr char kKeyText[] = TAVIO_SCRAMBLE_KEY;
// sizeof counts the literal's terminating zero, so the setting must be exactly 16 characters, and
// that zero becomes the key's 17th entry.
static_assert(sizeof(kKeyText) == kScrambleKeySize, "the scrambler key is 16 characters and a zero byte");

void XorWithKey(const ScrambleKey& key, char* buffer, qsizetype count)
{
    // The key repeats every 17 bytes: byte 20 is XORed with key[3]; a count of 0 or less skips the
    // loop.
    for (qsizetype i = 0; i < count; ++i)
        buffer[i] = char(static_cast<unsigned char>(buffer[i]) ^ key[size_t(i % kScrambleKeySize)]);
}

quint32 ReadLittleEndian32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}
} // namespace

const ScrambleKey& ContentScrambleKey()
{
    // The static is built once, on first call; memcpy copies all 17 bytes, the zero included.
    static const ScrambleKey key = [] {
        ScrambleKey k {};
        std::memcpy(k.data(), kKeyText, kScrambleKeySize);
        return k;
    }();
    return key;
}

void ScrambleBuffer(const ScrambleKey& key, char* buffer, qsizetype count)
{
    // Applying the XOR twice with the same key restores the buffer, which is why both directions
    // are the same call.
    XorWithKey(key, buffer, count);
}

void UnscrambleBuffer(const ScrambleKey& key, char* buffer, qsizetype count)
{
    XorWithKey(key, buffer, count);
}

void ScramblePicture(QByteArray& picture)
{
    // A 100-byte picture is scrambled whole, a 2000-byte one only in bytes 0 to 510; an empty one
    // is left unchanged.
    ScrambleBuffer(ContentScrambleKey(), picture.data(), qMin(picture.size(), kPictureScrambleBytes));
}

void UnscramblePicture(QByteArray& picture)
{
    UnscrambleBuffer(ContentScrambleKey(), picture.data(), qMin(picture.size(), kPictureScrambleBytes));
}

namespace {

// Room for the deflated bytes behind the stream's header, the source size in little-endian order.
QByteArray StreamWithSizeHeader(qsizetype sourceSize, uLong bound)
{
    // compressBound is zlib's worst case for the deflated size, so compress2 always has room; the
    // buffer is left uninitialised because it is truncated to what was written.
    QByteArray out(qsizetype(4 + bound), Qt::Uninitialized);
    // Callers check that the size fits 32 bits first; 300 bytes gives the prefix 2C 01 00 00.
    const quint32 n = quint32(sourceSize);
    out[0] = char(n & 0xFF);
    out[1] = char((n >> 8) & 0xFF);
    out[2] = char((n >> 16) & 0xFF);
    out[3] = char((n >> 24) & 0xFF);
    return out;
}

} // namespace

bool CompressStream(const QByteArray& source, QByteArray& dest)
{
    dest.clear();
    if (quint64(source.size()) > std::numeric_limits<quint32>::max())
        return false;
    const uLong bound = compressBound(uLong(source.size()));
    QByteArray out = StreamWithSizeHeader(source.size(), bound);
    // In: the room behind the prefix; out: the deflated length compress2 actually wrote.
    uLongf written = bound;
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data() + 4), &written,
        reinterpret_cast<const Bytef*>(source.constData()), uLong(source.size()), 9);
    if (rc != Z_OK)
        return false;
    // A 1000-byte source deflating to 120 bytes gives a 124-byte stream.
    out.truncate(qsizetype(4 + written));
    dest = std::move(out);
    return true;
}

// The zero-initialised z_stream leaves zalloc, zfree and opaque null, which makes zlib use its
// default allocator.
TStreamCompressor::TStreamCompressor()
    : m_stream(new z_stream {})
{
    // compress2's own set-up: level 9, a 32 KB window, memory level 8, the default strategy.
    m_ready = deflateInit(m_stream, 9) == Z_OK;
}

TStreamCompressor::~TStreamCompressor()
{
    if (m_ready)
        deflateEnd(m_stream);
    delete m_stream;
}

bool TStreamCompressor::compress(const QByteArray& source, QByteArray& dest)
{
    dest.clear();
    if (quint64(source.size()) > std::numeric_limits<quint32>::max())
        return false;
    const uLong bound = compressBound(uLong(source.size()));
    // avail_out is a uInt, so a bound it cannot hold, or a state that failed to set up or reset,
    // goes through the one-shot path.
    if (!m_ready || bound > std::numeric_limits<uInt>::max())
        return CompressStream(source, dest);
    QByteArray out = StreamWithSizeHeader(source.size(), bound);
    m_stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.constData()));
    m_stream->avail_in = uInt(source.size());
    m_stream->next_out = reinterpret_cast<Bytef*>(out.data() + 4);
    m_stream->avail_out = uInt(bound);
    // One Z_FINISH call: with compressBound bytes of room the whole stream fits, so any result
    // other than Z_STREAM_END is a failure.
    const int rc = deflate(m_stream, Z_FINISH);
    // total_out is read before the reset, which zeroes it; counted from the last reset, it is this
    // source's stream length.
    const uLong written = m_stream->total_out;
    // A reset state is a fresh one with the same parameters: the next source deflates alike.
    m_ready = deflateReset(m_stream) == Z_OK;
    if (rc != Z_STREAM_END)
        return false;
    out.truncate(qsizetype(4 + written));
    dest = std::move(out);
    return true;
}

qint64 DecompressStream(const QByteArray& source, QByteArray& dest, qsizetype maxSize, bool* ok)
{
    dest.clear();
    if (ok)
        *ok = false;
    if (source.size() < 4)
        return 0;
    const quint32 declared = ReadLittleEndian32(source.constData());
    if (qint64(declared) > qint64(maxSize))
        return 0;

    // A declared size of 0 gives an empty buffer: the first inflate cannot write, the spare byte
    // then takes an empty stream's end, and the result is 0 with ok set.
    QByteArray out(qsizetype(declared), Qt::Uninitialized);
    z_stream zs {};
    if (inflateInit(&zs) != Z_OK)
        return 0;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.constData() + 4));
    zs.avail_in = uInt(source.size() - 4);
    // One spare byte of output shows a stream that holds more than it declared.
    char spare = 0;
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(declared);
    int rc = inflate(&zs, Z_FINISH);
    // The buffer filled without the stream ending: one more byte of room tells a stream that is
    // ending from one that holds more than declared.
    if ((rc == Z_BUF_ERROR || rc == Z_OK) && zs.avail_out == 0) {
        zs.next_out = reinterpret_cast<Bytef*>(&spare);
        zs.avail_out = 1;
        rc = inflate(&zs, Z_FINISH);
        if (zs.avail_out == 0)
            rc = Z_DATA_ERROR;
    }
    // The count check rejects a stream that ends early: declared 100 but holding 60 gives
    // Z_STREAM_END with total_out 60.
    const bool complete = rc == Z_STREAM_END && zs.total_out == declared;
    inflateEnd(&zs);
    if (!complete)
        return 0;
    dest = std::move(out);
    if (ok)
        *ok = true;
    return qint64(declared);
}
