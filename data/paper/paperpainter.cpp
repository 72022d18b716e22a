// Writes the default paper and wallpaper into the application folder given as the argument.

#include "paperpictures.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>

namespace {

// Creates the parent folder of the path first, so a file name that includes subfolders can be
// written; saves as JPEG at quality 90.
bool WriteJpeg(const QImage& picture, const QString& path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    return writer.write(picture);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: paperpainter <application folder>\n");
        return 2;
    }
    const QDir appFolder(QString::fromLocal8Bit(argv[1]));
    // The || stops at the first failed write, so the wallpaper, painted at 1280 x 1024, is skipped
    // when the paper fails.
    if (!WriteJpeg(PaintDefaultPaper(), appFolder.filePath(DefaultPaperFile()))
        || !WriteJpeg(PaintDefaultWallpaper(QSize(1280, 1024)), appFolder.filePath(DefaultWallpaperFile()))) {
        std::fprintf(stderr, "paperpainter: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
