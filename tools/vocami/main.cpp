// Vocami: looks the word of its first argument up in a web dictionary. One copy runs; a second
// start hands its word to the first and ends.

#include "dictionaries.h"
#include "guiapplication.h"
#include "guiinit.h"
#include "handoff.h"
#include "idict.h"
#include "messagebox.h"
#include "programtable.h"
#include "settings.h"
#include "singleinstance.h"

#include <QApplication>

#include <unistd.h>

int main(int argc, char** argv)
{
    // The browser's sandbox refuses to start as root; it must be told before the engine starts.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TavioApplication app(argc, argv);
    QApplication::setApplicationName(ProgramName(kProgramDictionary));
    QApplication::setApplicationDisplayName(ProgramName(kProgramDictionary));
    LibInit(kProgramDictionary);
    GuiLibInit();
    const QStringList args = QApplication::arguments();
    const QString word = args.size() > 1 ? args[1] : QString();

    SingleInstanceLock lock(kProgramDictionary);
    const AnsiString ansiWord = ToAnsi(word);
    switch (StartSingleInstance(kProgramDictionary, lock, 0, ansiWord)) {
    case InstanceStart::HandedOff:
        return 0;
    case InstanceStart::Failed:
        return 0;
    case InstanceStart::TextTooLong:
        // A running copy takes at most kHandOffTextMax bytes; a cut word would be another word.
        ShowMessage(
            QStringLiteral("要查的词太长（最多 %1 字节），没有交给正在运行的词典。").arg(kHandOffTextMax));
        return 0;
    case InstanceStart::NoHandOff:
        ShowMessage(NoHandOffText(true));
        break;
    case InstanceStart::First:
        break;
    }

    TFrm_Dicter window(LoadDictionaryHostsFromSettings());
    window.ListenForHandOffs();
    window.SetStartWord(word);
    app.WatchTerminateSignals(&window, [&window] { window.close(); });
    window.show();
    QObject::connect(&window, &QDialog::finished, &app, &QApplication::quit);
    return app.exec();
}
