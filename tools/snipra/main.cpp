// Snipra, the picture cutter: halves every checked picture of a folder into JPEG files. No
// single-instance test and no saved settings: each start is a fresh window.

#include "cutmain.h"
#include "guiapplication.h"
#include "guiinit.h"
#include "settings.h"

#include <QApplication>

int main(int argc, char** argv)
{
    TavioApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Snipra"));
    QApplication::setApplicationDisplayName(QStringLiteral("Snipra"));
    LibInit(-1);
    GuiLibInit();
    TForm1 window;
    app.WatchTerminateSignals(&window, [&window] { window.close(); });
    window.show();
    QObject::connect(&window, &QDialog::finished, &app, &QApplication::quit);
    return app.exec();
}
