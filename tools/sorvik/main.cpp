// Sorvik, the reader tool: one job per start, chosen by the mode letter after the book path
// (e export an EXE book, m move it to the bookshelf, r file types and menu entries, v properties).
// No single-instance test and no saved settings; closing the window ends the program.
#include "frmreadtool.h"
#include "guiapplication.h"
#include "guiinit.h"
#include "nativepath.h"
#include "programtable.h"
#include "settings.h"

#include <QApplication>

int main(int argc, char** argv)
{
    TavioApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvik"));
    LibInit(kProgramReaderTool);
    GuiLibInit();
    // By their bytes: the shelf hands on books named in GBK as they are.
    const QStringList arguments = NativeArguments(argc, argv);
    std::unique_ptr<TFrm_ReadTool> window;
    if (!StartReaderTool(arguments, window))
        return 0;
    app.WatchTerminateSignals(window.get(), [w = window.get()] { w->close(); });
    window->show();
    QObject::connect(window.get(), &QDialog::finished, &app, &QApplication::quit);
    return app.exec();
}
