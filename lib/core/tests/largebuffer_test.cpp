#include "largebuffer.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

// The hints are about pages, never contents: bytes written before a hint, on both sides of a
// buffer that starts and ends inside pages, are all still there after it.
TEST(LargeBuffer, HintsKeepWhatTheBufferAndItsNeighboursHold)
{
    for (const size_t size : { size_t(100), size_t(1) << 20, (size_t(5) << 20) + 123 }) {
        std::vector<unsigned char> block(size + 8192);
        std::iota(block.begin(), block.end(), 0);
        const std::vector<unsigned char> before = block;
        PrepareLargeBuffer(block.data() + 4097, size);
        EXPECT_EQ(block, before) << size;
    }
    QByteArray text(3 << 20, 'x');
    std::vector<QByteArray> pieces(4000, QByteArray(1500, 'p'));
    for (QByteArray& piece : pieces)
        piece.detach();
    ReleaseFreeHeap();
    EXPECT_EQ(text, QByteArray(3 << 20, 'x'));
    EXPECT_EQ(pieces.back(), QByteArray(1500, 'p'));
}
