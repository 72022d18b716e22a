// Pembry: the bookshelf that stays in the notification area. One copy runs per user; a second
// start hands its first argument to it (which shows its window) and ends.

#include "frmlogo.h"
#include "frmshellmain.h"
#include "guiapplication.h"
#include "guiinit.h"
#include "handoff.h"
#include "messagebox.h"
#include "programtable.h"
#include "settings.h"
#include "singleinstance.h"

#include <QApplication>
#include <QFileInfo>

#include <unistd.h>

int main(int argc, char** argv)
{
    // The web page's sandbox refuses to start as root; it must be told before the engine starts.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TavioApplication app(argc, argv);
    QApplication::setApplicationName(ProgramName(kProgramShell));
    QApplication::setApplicationDisplayName(ProgramName(kProgramShell));
    // Hidden to the notification area is not closed.
    QApplication::setQuitOnLastWindowClosed(false);
    LibInit(kProgramShell);
    GuiLibInit();

    const QStringList args = QApplication::arguments();
    const QString argument = args.size() > 1 ? args.at(1).left(260) : QString();
    SingleInstanceLock lock(kProgramShell);
    switch (StartSingleInstance(kProgramShell, lock, 0, ToAnsi(argument))) {
    case InstanceStart::HandedOff:
    case InstanceStart::Failed:
    case InstanceStart::TextTooLong:
        return 0;
    case InstanceStart::NoHandOff:
        ShowMessage(NoHandOffText(true));
        break;
    case InstanceStart::First:
        break;
    }

    Tfrm_logo::ShowSplash();
    TFrm_Shellmain window;
    window.FormCreate();
    window.ListenForHandOffs();
    // The session ends: the shell closes as "退出" does, saving its state.
    app.WatchTerminateSignals(&window, [&window] { window.QuitShell(); });
    QObject::connect(&window, &QDialog::finished, &app, &QApplication::quit);
    window.show();
    return app.exec();
}
