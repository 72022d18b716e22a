// Tool: fills a folder with a bookshelf of generated books (sub-folders, a non-book file, an
// unreadable book and a linked folder), to try Pembry on or to take pictures of it.
// Usage: makeshelf <folder>
#include "shelffixture.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // Covers are painted with text: a GUI application, offscreen when there is no display.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: makeshelf <folder>\n");
        return 2;
    }
    QString error;
    if (!MakeSampleShelf(args.at(1), &error)) {
        std::fprintf(stderr, "makeshelf: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
