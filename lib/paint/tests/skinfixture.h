#pragma once

// Small skins written by the tests themselves, with colours that tell every slice apart.

#include "skinset.h"
#include "testsupport.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <algorithm>

struct TestSkinOptions
{
    int capHeight = 20;
    int borderSize = 4;
    int buttonSize = 12;
    bool writeCaption = true;
    bool writeButtons = true;
    bool writeBorders = true;
    int captionStripWidth = 480;
    QByteArray extraMetrics; // appended to [SkinMetrics]
};

// Slice colours: caption frames 0-5, glyphs close/restore/maximise/minimise, border slices 0-6.
inline QRgb TestFrameColour(int k)
{
    static const QRgb colours[6] = { qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(100, 0, 0),
        qRgb(0, 100, 0), qRgb(0, 0, 100) };
    return colours[k];
}
inline QRgb TestGlyphColour(int k)
{
    static const QRgb colours[4]
        = { qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 128, 0), qRgb(128, 0, 255) };
    return colours[k];
}
inline QRgb TestBorderColour(int k)
{
    return qRgb(10 + 30 * k, 60, 90);
}

// Metrics of the test skin: buttons 12 x 12 at top 4, their left edges 16, 32 and 48 pixels from the
// right edge (close, maximise, minimise).
inline constexpr int kTestButtonTop = 4;
inline constexpr int kTestCloseLeft = 16;
inline constexpr int kTestMaxLeft = 32;
inline constexpr int kTestMinLeft = 48;

// The outer ends of the caption (rows 0, 1, 2 of frames 0, 2, 3, 5) are fuchsia for 3, 2 and 1
// pixels, the rounded corners the window region is cut from.
inline QString WriteTestSkin(const QString& root, const QString& name, const TestSkinOptions& o = {})
{
    const QString folder = root + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    QByteArray ini = "[Skin]\r\nTitle=" + Gbk("测试皮肤") + "\r\n[SkinMetrics]\r\n";
    ini += "CapHeight=" + QByteArray::number(o.capHeight) + "\r\n";
    ini += "CapButtonTop=4\r\nCapButtonWidth=" + QByteArray::number(o.buttonSize)
        + "\r\nCapButtonHeight=" + QByteArray::number(o.buttonSize) + "\r\n";
    ini += "CloseButtonLeft=16\r\nMaxButtonLeft=32\r\nMinButtonLeft=48\r\n";
    ini += "BorderSize=" + QByteArray::number(o.borderSize) + "\r\n" + o.extraMetrics;
    ini += "[SkinColor]\r\nBackColor=10,20,30\r\nBorderColor=1,2,3\r\nInfoColor=40,50,60\r\n"
           "InfoTextColor=70,80,90\r\nCapTextColor=255,255,255\r\n";
    WriteTestFile(folder + QLatin1Char('/') + name + QStringLiteral(".ini"), ini);

    if (o.writeCaption && o.capHeight > 0) {
        QImage caption(o.captionStripWidth, o.capHeight, QImage::Format_RGB32);
        for (int x = 0; x < o.captionStripWidth; ++x) {
            const int k = std::min(5, x / 80);
            for (int y = 0; y < o.capHeight; ++y)
                caption.setPixel(x, y, TestFrameColour(k));
        }
        for (int k : { 0, 3, 2, 5 }) {
            if ((k + 1) * 80 > o.captionStripWidth)
                continue;
            const bool leftEnd = k == 0 || k == 3;
            for (int y = 0; y < 3 && y < o.capHeight; ++y) {
                for (int i = 0; i < 3 - y; ++i)
                    caption.setPixel(leftEnd ? k * 80 + i : k * 80 + 79 - i, y, qRgb(255, 0, 255));
            }
        }
        caption.save(folder + QStringLiteral("/CaptionBar.BMP"), "BMP");
    }
    if (o.writeButtons && o.buttonSize > 0) {
        QImage buttons(4 * o.buttonSize, o.buttonSize, QImage::Format_RGB32);
        for (int k = 0; k < 4; ++k) {
            for (int x = 0; x < o.buttonSize; ++x)
                for (int y = 0; y < o.buttonSize; ++y)
                    buttons.setPixel(k * o.buttonSize + x, y, TestGlyphColour(k));
            buttons.setPixel(k * o.buttonSize, 0, qRgb(255, 0, 255));
        }
        buttons.save(folder + QStringLiteral("/CapButton.BMP"), "BMP");
    }
    if (o.writeBorders && o.borderSize > 0) {
        QImage borders(7 * o.borderSize, o.borderSize, QImage::Format_RGB32);
        for (int k = 0; k < 7; ++k)
            for (int x = 0; x < o.borderSize; ++x)
                for (int y = 0; y < o.borderSize; ++y)
                    borders.setPixel(k * o.borderSize + x, y, TestBorderColour(k));
        borders.save(folder + QStringLiteral("/borders.BMP"), "BMP");
    }
    return folder + QLatin1Char('/');
}

// A fresh skins root holding the skins "Good" and "Other" (the latter 24 high); the skin loader
// looks there until the next call.
inline QString UseTestSkinsRoot(const QString& testName)
{
    const QString root = MakeTestFolder(testName);
    WriteTestSkin(root, QStringLiteral("Good"));
    TestSkinOptions other;
    other.capHeight = 24;
    other.borderSize = 3;
    WriteTestSkin(root, QStringLiteral("Other"), other);
    SetSkinsRootFolder(root);
    return root;
}
