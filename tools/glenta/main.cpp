// Glenta: the plain-text editor for book texts. One instance runs; a second start hands its first
// argument (a file to open) to the running one and ends.

#include "guiapplication.h"
#include "guiinit.h"
#include "handoff.h"
#include "messagebox.h"
#include "programtable.h"
#include "settings.h"
#include "singleinstance.h"
#include "tmain.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    TavioApplication app(argc, argv);
    QApplication::setApplicationName(ProgramName(kProgramTextTool));
    QApplication::setApplicationDisplayName(FromAnsi(AnsiString(ProgramTable[kProgramTextTool].DisplayName)));
    LibInit(kProgramTextTool);
    GuiLibInit();
    const QStringList args = QApplication::arguments();
    // Made absolute here: a running instance started elsewhere resolves relative paths against
    // its own working folder.
    const QString path
        = args.size() > 1 && !args.at(1).isEmpty() ? QFileInfo(args.at(1)).absoluteFilePath() : QString();

    SingleInstanceLock lock(kProgramTextTool);
    switch (StartSingleInstance(kProgramTextTool, lock, 0, ToAnsi(path))) {
    case InstanceStart::HandedOff:
        return 0;
    case InstanceStart::Failed:
        // The running tool did not take the path (not answering).
        std::fprintf(stderr, "Glenta: the running Glenta did not take %s\n", qPrintable(path));
        return 0;
    case InstanceStart::TextTooLong:
        ShowMessage(PathNotHandedOverText(kProgramTextTool, path));
        return 1;
    case InstanceStart::NoHandOff:
        ShowMessage(NoHandOffText(true));
        break;
    case InstanceStart::First:
        break;
    }
    SetCopyDataPartner(kProgramMaker);
    TFrm_Textermain window;
    window.ListenForHandOffs();
    app.WatchTerminateSignals(&window, [&window] { window.close(); });
    window.show();
    window.OpenPath(path);
    QObject::connect(&window, &QDialog::finished, &app, &QApplication::quit);
    return app.exec();
}
