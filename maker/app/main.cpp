// Bindra: with "noshowapp" as the second argument it makes one book from the material named by
// the first, opens it and ends (exit code 0 on success); otherwise one instance runs, and a second
// start hands its argument to the first. An existing book of the same name is replaced only
// when the user agrees (exit code 1 otherwise).

#include "batchrun.h"
#include "guiapplication.h"
#include "guiinit.h"
#include "handoff.h"
#include "largebuffer.h"
#include "makerbatch.h"
#include "materialimport.h"
#include "messagebox.h"
#include "mmain.h"
#include "nativepath.h"
#include "programtable.h"
#include "settings.h"
#include "singleinstance.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // A novel's pages are compressed on every core, each thread's heap growing as they come: in
    // small steps those threads took turns at the lock on the process's mappings.
    GrowHeapsInLargeSteps();
    TavioApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Bindra"));
    QApplication::setApplicationDisplayName(QStringLiteral("Bindra"));
    LibInit(2);
    // By their bytes: material named in GBK is a path Qt's own reading would lose.
    const QStringList args = NativeArguments(argc, argv);
    const QString material = args.value(0);
    const bool batch = args.size() > 1 && args[1] == QStringLiteral("noshowapp");
    // A text is read while the fonts its pages are measured with load.
    std::shared_future<PreparedText> readAhead;
    if (batch && !material.isEmpty() && MaterialKindOf(AbsoluteNativePath(material)) == MaterialKind::Text)
        readAhead = PrepareTextFileAhead(AbsoluteNativePath(material));
    GuiLibInit();

    if (batch)
        return RunBatch(material, OpenMadeBook, std::move(readAhead));

    // The running window's working folder is not ours; a name of GBK bytes goes as those bytes.
    const QString absolute = material.isEmpty() ? material : AbsoluteNativePath(material);
    SingleInstanceLock lock(2);
    switch (StartSingleInstance(2, lock, 1, absolute)) {
    case InstanceStart::HandedOff:
    case InstanceStart::Failed:
        return 0;
    case InstanceStart::TextTooLong:
        ShowMessage(PathNotHandedOverText(kProgramMaker, absolute));
        return 1;
    case InstanceStart::NoHandOff:
        ShowMessage(NoHandOffText(true));
        break;
    case InstanceStart::First:
        break;
    }
    RemoveWhatDeadMakersLeft();
    TFrm_makermain window;
    window.ListenForHandOffs();
    app.WatchTerminateSignals(&window, [&window] { window.close(); });
    window.show();
    if (TavioSet.MakerFormState == 2)
        window.Maximize();
    if (!material.isEmpty())
        window.OpenMaterial(material);
    QObject::connect(&window, &QDialog::finished, &app, &QApplication::quit);
    return app.exec();
}
