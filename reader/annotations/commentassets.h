#pragma once

// The marker picture and the 18 pattern tiles as the annotations draw them, and the icons of the
// tool bar and the list: read from the application folder ("Comment/", painted there by the
// build), painted anew when a file is missing, broken or of the wrong size; the key colour of the
// marker and the tiles made transparent once, here.

#include <QImage>
#include <QRgb>
#include <QString>

#include <array>

struct TCommentPictures
{
    QImage label; // 16 x 16, the red key transparent
    std::array<QImage, 18> textures; // pattern n, the black key transparent
    // The tile of pattern n, clamped to 0..17.
    const QImage& Texture(int pattern) const;
    // The tool bar's and the list's icons: the tool of each kind (0 no tool … 7), the option
    // switch shown / hidden, a page.
    std::array<QImage, 8> toolIcons;
    QImage optionsShown, optionsHidden, page;
    const QImage& ToolIcon(int kind) const; // kind clamped to 0..7
};

// appFolder "" paints every picture without reading files.
TCommentPictures LoadCommentPictures(const QString& appFolder);

// A 32-bit copy of image in which every pixel of exactly the opaque key colour is fully
// transparent and every other pixel is kept.
QImage KeyedTransparent(const QImage& image, QRgb key);
