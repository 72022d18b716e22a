/*
 * Builds the pictures the annotations draw with. Each one is read from the application folder only
 * when the file exists and is exactly the expected size; otherwise it is painted. The key colour
 * of the marker and the pattern tiles becomes transparent. LoadCommentPictures covers the marker,
 * every pattern tile, the tool icons and the three bar icons through ReadPicture, with a painted
 * fallback for each. The two lookup methods clamp their index, so any int returns a picture.
 */
#include "commentassets.h"

#include "commentpictures.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// A picture of the application folder, used only when it has exactly the expected size.
QImage ReadPicture(const QString& appFolder, const QString& file, QSize expected)
{
    // An empty folder reads nothing, so every picture is painted.
    if (appFolder.isEmpty())
        return {};
    const QString path = QDir(appFolder).filePath(file);
    if (!QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    // The limit is 4 MB. A larger image reads as null, and the caller then paints the picture
    // instead.
    reader.setAllocationLimit(4);
    // The size comes from the file's header before any decoding, so a file of the wrong size is
    // never decoded.
    if (reader.size() != expected)
        return {};
    return reader.read();
}

} // namespace

const QImage& TCommentPictures::Texture(int pattern) const
{
    return textures[size_t(std::clamp(pattern, 0, kLineTextureCount - 1))];
}

const QImage& TCommentPictures::ToolIcon(int kind) const
{
    return toolIcons[size_t(std::clamp(kind, 0, kCommentToolIconCount - 1))];
}

QImage KeyedTransparent(const QImage& image, QRgb key)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // After conversion, an opaque source pixel carries alpha FF, so the key is given alpha FF to
    // match. A pixel of the key's colour that is partly transparent in the source is kept.
    const QRgb opaqueKey = key | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if (row[x] == opaqueKey)
                row[x] = 0;
        }
    }
    // Keyed pixels are 0, which is transparent black in both the plain and the premultiplied
    // format.
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TCommentPictures LoadCommentPictures(const QString& appFolder)
{
    TCommentPictures pictures;
    QImage label = ReadPicture(appFolder, CommentLabelFile(), QSize(16, 16));
    if (label.isNull())
        label = PaintCommentLabel();
    pictures.label = KeyedTransparent(label, qRgb(255, 0, 0));
    for (int n = 0; n < kLineTextureCount; ++n) {
        QImage tile = ReadPicture(appFolder, LineTextureFile(n), LineTextureSize(n));
        if (tile.isNull())
            tile = PaintLineTexture(n);
        pictures.textures[size_t(n)] = KeyedTransparent(tile, qRgb(0, 0, 0));
    }
    const QSize iconSize(kCommentIconSize, kCommentIconSize);
    const auto icon = [&](const QString& file, const std::function<QImage()>& paint) {
        const QImage read = ReadPicture(appFolder, file, iconSize);
        // Icons have no key colour; they are only converted to premultiplied ARGB, whether read or
        // painted.
        return (read.isNull() ? paint() : read).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    for (int kind = 0; kind < kCommentToolIconCount; ++kind)
        pictures.toolIcons[size_t(kind)]
            = icon(CommentToolIconFile(kind), [kind] { return PaintCommentToolIcon(kind); });
    // The three bar icons share the same read-or-paint path, each written through its pointer into
    // pictures.
    for (auto [target, which] : { std::pair { &pictures.optionsShown, TCommentBarIcon::OptionsShown },
             std::pair { &pictures.optionsHidden, TCommentBarIcon::OptionsHidden },
             std::pair { &pictures.page, TCommentBarIcon::Page } })
        *target = icon(CommentBarIconFile(which), [which = which] { return PaintCommentBarIcon(which); });
    return pictures;
}
