// Renvo: installs the program files the shell downloaded. No window; messages only.
#include "guiapplication.h"
#include "guiinit.h"
#include "handoff.h"
#include "messagebox.h"
#include "programtable.h"
#include "settings.h"
#include "updater.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Started without names it does nothing, not even open a display.
    if (argc < 2 || argv[1][0] == '\0')
        return 0;
    TavioApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    LibInit(-1);
    GuiLibInit();
    // Without the folder it can neither close the running programs nor see whether they run:
    // replacing them now could restart one beside itself.
    if (HandOffFolder().isEmpty()) {
        ShowMessage(NoHandOffText(false));
        return 1;
    }
    ReplaceProgramFiles(arguments, GetAppFolder());
    return 0;
}
