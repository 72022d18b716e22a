/*
 * Checks the byte-level codecs: a key XORed over buffers with a period of 17 bytes, picture
 * scrambling that covers only a leading prefix, and a size-prefixed zlib stream whose decoder must
 * find exactly the declared number of bytes. The helpers build repeatable inputs, little-endian
 * prefixes and bare zlib streams. Expected bytes are assembled by hand and compared with what
 * CompressStream, TStreamCompressor and DecompressStream produce.
 */
#include "encodings.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {
// Byte i is (i * 37 + 11) mod 256, so i = 1 gives 48. Because 37 is odd, the first 256 bytes hold
// every value exactly once.
QByteArray Pattern(qsizetype n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = char((i * 37 + 11) & 0xFF);
    return bytes;
}

// Least significant byte first, the layout of the stream's size prefix: 1000 gives E8 03 00 00.
QByteArray LittleEndian32(quint32 n)
{
    QByteArray prefix(4, '\0');
    for (int i = 0; i < 4; ++i)
        prefix[i] = char((n >> (8 * i)) & 0xFF);
    return prefix;
}

// A level-9 zlib stream with no size prefix, so a test can prepend any declared size, true or
// false. compress2 lowers size to the bytes it wrote, and the truncate drops the rest of the
// compressBound reserve.
QByteArray RawZlib(const QByteArray& data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
        uLong(data.size()), 9);
    out.truncate(qsizetype(size));
    return out;
}
} // namespace

TEST(ContentScrambleKey, IsSixteenPrintableCharactersAndAZero)
{
    const ScrambleKey& key = ContentScrambleKey();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(key[size_t(i)] > 0x20 && key[size_t(i)] < 0x7F) << i;
    // The seventeenth key byte is zero, so XOR leaves the last byte of every 17-byte period
    // unchanged.
    EXPECT_EQ(key[16], 0);
}

TEST(ScrambleBuffer, TwiceRestoresAndRepeatsTheKeyEvery17Bytes)
{
    const QByteArray original = Pattern(511);
    QByteArray bytes = original;
    const ScrambleKey& key = ContentScrambleKey();
    ScrambleBuffer(key, bytes.data(), bytes.size());
    EXPECT_NE(bytes, original);
    // Byte 17 meets key byte 0 again, which shows the key repeats every 17 bytes and not every 16.
    EXPECT_EQ(static_cast<unsigned char>(bytes[17]), static_cast<unsigned char>(original[17]) ^ key[0]);
    UnscrambleBuffer(key, bytes.data(), bytes.size());
    EXPECT_EQ(bytes, original);

    // Zero and negative lengths must leave the buffer alone.
    ScrambleBuffer(key, bytes.data(), 0);
    ScrambleBuffer(key, bytes.data(), -5);
    EXPECT_EQ(bytes, original);
}

TEST(ScramblePicture, CoversAtMostTheFirst511Bytes)
{
    const struct
    {
        qsizetype size;
        qsizetype scrambled;
    } cases[] = { { 0, 0 }, { 300, 300 }, { 511, 511 }, { 600, 511 } };
    // Each case pairs a picture size with the number of leading bytes that get scrambled: 600
    // shows the cap of 511, and 0 is the empty picture.
    for (const auto& c : cases) {
        const QByteArray original = Pattern(c.size);
        QByteArray picture = original;
        ScramblePicture(picture);
        ASSERT_EQ(picture.size(), c.size);
        QByteArray expected = original;
        // The expected bytes come from ScrambleBuffer over the same prefix, so the picture routine
        // must start at key byte 0 too.
        ScrambleBuffer(ContentScrambleKey(), expected.data(), c.scrambled);
        EXPECT_EQ(picture, expected) << c.size;
        // Bytes past the cap stay as they were; for sizes up to 511, mid returns empty and the
        // check holds trivially.
        EXPECT_EQ(picture.mid(c.scrambled), original.mid(c.scrambled)) << c.size;
        UnscramblePicture(picture);
        EXPECT_EQ(picture, original) << c.size;
    }
}

TEST(CompressStream, RoundTripsTextWithZeroBytes)
{
    // The embedded zero bytes show the stream is binary and not ended at the first zero.
    const QByteArray text = Gbk("第一章 天地玄黄") + QByteArray(3, '\0') + Pattern(5000);
    QByteArray packed;
    ASSERT_TRUE(CompressStream(text, packed));
    // The first four bytes carry the uncompressed size.
    EXPECT_EQ(packed.left(4), LittleEndian32(quint32(text.size())));
    EXPECT_EQ(packed.at(4), char(0x78)); // a zlib header, not raw deflate
    QByteArray unpacked;
    bool ok = false;
    EXPECT_EQ(DecompressStream(packed, unpacked, kMaxDecompressedSize, &ok), text.size());
    EXPECT_TRUE(ok);
    EXPECT_EQ(unpacked, text);
}

TEST(CompressStream, EmptyTextIsZeroPrefixAndAValidStream)
{
    QByteArray packed;
    ASSERT_TRUE(CompressStream(QByteArray(), packed));
    EXPECT_EQ(packed.left(4), LittleEndian32(0));
    // Even empty text produces a zlib stream after the prefix, so it decodes through the normal
    // path.
    EXPECT_GT(packed.size(), 4);
    // Starting from junk shows the output is replaced, not appended to.
    QByteArray unpacked("junk");
    bool ok = false;
    EXPECT_EQ(DecompressStream(packed, unpacked, kMaxDecompressedSize, &ok), 0);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(unpacked.isEmpty());
}

// One compressor for a run of sources gives what CompressStream gives for each: nothing of a
// source stays behind in the state for the next (an empty one after a long one, a repeat of the
// one before, which a kept dictionary would shrink).
TEST(TStreamCompressor, GivesCompressStreamsBytesSourceAfterSource)
{
    // 70000 bytes from a linear congruential generator, keeping the top byte of each state: input
    // that is hard to compress.
    QByteArray noise(70000, Qt::Uninitialized);
    quint32 seed = 23;
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    const QByteArray page = Gbk("第一章 天地玄黄，宇宙洪荒。\r\n日月盈昃，辰宿列张。") + QByteArray(2, '\0');
    const QByteArray sources[] = { page, page, QByteArray(), Pattern(300000), QByteArray("x"), noise, page,
        QByteArray(), QByteArray() };
    TStreamCompressor compressor;
    for (const QByteArray& source : sources) {
        QByteArray expected, actual;
        ASSERT_TRUE(CompressStream(source, expected));
        ASSERT_TRUE(compressor.compress(source, actual));
        EXPECT_EQ(actual, expected) << source.size() << " bytes";
    }
}

TEST(DecompressStream, RejectsWhatDoesNotHoldExactlyTheDeclaredBytes)
{
    const QByteArray data = Pattern(1000);
    const QByteArray stream = RawZlib(data);
    const struct
    {
        const char* name;
        QByteArray source;
    } cases[] = {
        { "shorter than the prefix", QByteArray("\x05\x00", 2) },
        { "declares more than it holds", LittleEndian32(1001) + stream },
        { "declares less than it holds", LittleEndian32(999) + stream },
        { "truncated stream", LittleEndian32(1000) + stream.left(stream.size() / 2) },
        { "not zlib", LittleEndian32(1000) + Pattern(200) },
        { "huge declared size", LittleEndian32(0xFFFFFFFFu) + stream },
        { "over the caller's cap", LittleEndian32(1000) + stream },
    };
    // Every source is wrong in exactly one way, and each must fail alike: return 0, clear ok, and
    // leave dest empty although it starts as junk.
    for (const auto& c : cases) {
        QByteArray dest("junk");
        bool ok = true;
        // Only the cap case lowers the limit, to 999, one below the true 1000 bytes; the other
        // cases use the default, so their failure comes from the bytes alone.
        const qsizetype cap = QByteArray(c.name) == "over the caller's cap" ? 999 : kMaxDecompressedSize;
        EXPECT_EQ(DecompressStream(c.source, dest, cap, &ok), 0) << c.name;
        EXPECT_FALSE(ok) << c.name;
        EXPECT_TRUE(dest.isEmpty()) << c.name;
    }
    QByteArray dest;
    // The untouched prefix and stream, with the trailing arguments left at their defaults, decode
    // to all 1000 bytes.
    EXPECT_EQ(DecompressStream(LittleEndian32(1000) + stream, dest), 1000);
    EXPECT_EQ(dest, data);
}
