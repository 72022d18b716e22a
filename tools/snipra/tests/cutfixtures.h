#pragma once

// Picture files for the cutter's tests, written for real into a test folder.

#include "testsupport.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdint>

// A grey ramp along x (or y when across) with one pure green column (row) in the middle of an odd
// size: the line that belongs to neither half.
inline QImage MakeRampPicture(int width, int height, bool across)
{
    QImage picture(width, height, QImage::Format_RGB32);
    const int length = across ? height : width;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int at = across ? y : x;
            const int grey = length > 1 ? at * 255 / (length - 1) : 0;
            const bool middle = length % 2 == 1 && at == length / 2;
            picture.setPixel(x, y, middle ? qRgb(0, 255, 0) : qRgb(grey, grey, grey));
        }
    }
    return picture;
}

inline QString SaveFixturePicture(const QImage& picture, const QString& path, const char* format)
{
    picture.save(path, format, 100);
    return path;
}

// A GIF of one colour: Qt reads GIF but writes none. Every pixel is index 0; the LZW stream
// sends a clear code before every second pixel so the code width stays at 3 bits.
inline QByteArray MakeGif(int width, int height, QRgb colour)
{
    QByteArray gif("GIF89a");
    const auto word = [&gif](int value) {
        gif.append(char(value & 0xFF));
        gif.append(char((value >> 8) & 0xFF));
    };
    word(width);
    word(height);
    gif.append(char(0x80)); // global colour table of 2 entries
    gif.append(char(0));
    gif.append(char(0));
    gif.append(char(qRed(colour)));
    gif.append(char(qGreen(colour)));
    gif.append(char(qBlue(colour)));
    gif.append(char(0));
    gif.append(char(0));
    gif.append(char(0));
    gif.append(',');
    word(0);
    word(0);
    word(width);
    word(height);
    gif.append(char(0));
    gif.append(char(2)); // minimum code size

    QByteArray data;
    std::uint32_t bits = 0;
    int bitCount = 0;
    const auto code = [&](std::uint32_t value) {
        bits |= value << bitCount;
        bitCount += 3;
        while (bitCount >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    const qint64 pixels = qint64(width) * height;
    for (qint64 i = 0; i < pixels; ++i) {
        if (i % 2 == 0)
            code(4);
        code(0);
    }
    code(5);
    if (bitCount > 0)
        data.append(char(bits & 0xFF));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif.append(char(block.size()));
        gif.append(block);
    }
    gif.append(char(0));
    gif.append(';');
    return gif;
}

inline std::uint32_t Crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= std::uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG of a few bytes whose header declares width x height: a picture bomb when both are large.
inline QByteArray MakePngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    const auto be32 = [](QByteArray& out, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((value >> shift) & 0xFF));
    };
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray chunk("IHDR");
    be32(chunk, width);
    be32(chunk, height);
    chunk.append(char(8)); // bit depth
    chunk.append(char(6)); // RGBA
    chunk.append(char(0));
    chunk.append(char(0));
    chunk.append(char(0));
    be32(png, 13);
    png.append(chunk);
    be32(png, Crc32(chunk));
    QByteArray end("IEND");
    be32(png, 0);
    png.append(end);
    be32(png, Crc32(end));
    return png;
}

inline bool IsGreenish(QRgb pixel)
{
    return qGreen(pixel) - qRed(pixel) > 60 && qGreen(pixel) - qBlue(pixel) > 60;
}
