// Writes the about pictures into the folder named on the command line.
#include "fonts.h"
#include "logopictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: logopainter FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "logopainter: cannot create %s\n", argv[1]);
        return 1;
    }
    // The font aliases are installed once the folder exists and before either picture is painted.
    InstallFontAliases();
    const QDir dir(folder);
    // The && short-circuits: if the about picture cannot be saved, the maker icon is neither
    // painted nor written.
    const bool written = PaintAboutPicture().save(dir.filePath(QString::fromLatin1(kAboutPictureFile)), "PNG")
        && PaintMakerIcon().save(dir.filePath(QString::fromLatin1(kMakerIconFile)), "PNG");
    if (!written) {
        std::fprintf(stderr, "logopainter: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
