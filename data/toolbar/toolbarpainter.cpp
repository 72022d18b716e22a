// Writes the bottom-bar pictures into the folder named on the command line.
#include "bottombar.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // The application object is made before anything else, since Qt's painting classes need one;
    // it is built even when the arguments are wrong.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: toolbarpainter FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // mkpath also succeeds for a folder that already exists, so writing again into the same folder
    // works.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "toolbarpainter: cannot create %s\n", argv[1]);
        return 1;
    }
    const QDir dir(folder);
    for (const TBottombarTheme& theme : BottombarThemes()) {
        if (!PaintBottombar(theme).save(dir.filePath(theme.fileName), "PNG")) {
            std::fprintf(stderr, "toolbarpainter: cannot write into %s\n", argv[1]);
            return 1;
        }
    }
    return 0;
}
