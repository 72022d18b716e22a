// Plaito: joins text and web files, in the order the user arranges, into one text for the maker
// or for the text tool. The first argument names the folder the add dialog starts in.

#include "guiapplication.h"
#include "guiinit.h"
#include "icombinetext.h"
#include "programtable.h"
#include "settings.h"

#include <QApplication>

int main(int argc, char** argv)
{
    TavioApplication app(argc, argv);
    QApplication::setApplicationName(ProgramName(kProgramCombiner));
    QApplication::setApplicationDisplayName(FromAnsi(AnsiString(ProgramTable[kProgramCombiner].DisplayName)));
    LibInit(kProgramCombiner);
    GuiLibInit();
    const QStringList args = QApplication::arguments();

    Tfrm_Combinermain window;
    if (args.size() > 1)
        window.SetStartFolder(args.at(1));
    app.WatchTerminateSignals(&window, [&window] { window.close(); });
    window.show();
    QObject::connect(&window, &QDialog::finished, &app, &QApplication::quit);
    return app.exec();
}
