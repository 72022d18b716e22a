// Writes the built-in bookmark styles into the folder given on the command line.
#include "bookmarkpictures.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bookmarkpainter FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    for (int style : { 1, 2 }) {
        const QString path = folder.filePath(QStringLiteral("Tavio%1.bkm").arg(style));
        if (!PaintBookmarkRibbon(style).save(path, "PNG"))
            return 1;
    }
    return 0;
}
