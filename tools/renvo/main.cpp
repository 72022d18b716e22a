// Renvo: installs the program files the shell downloaded. No window; messages only.
#include "guiinit.h"
#include "programtable.h"
#include "settings.h"
#include "updater.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments.isEmpty() || arguments[0].isEmpty())
        return 0;
    LibInit(-1);
    GuiLibInit();
    ReplaceProgramFiles(arguments, GetAppFolder());
    return 0;
}
