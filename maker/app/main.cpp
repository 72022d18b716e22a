// Bindra: with "noshowapp" as the second argument it makes one book from the material named by
// the first, opens it and ends (exit code 0 on success); otherwise one instance runs, and a second
// start hands its argument to the first.

#include "frminfo.h"
#include "guiinit.h"
#include "makerbatch.h"
#include "mmain.h"
#include "settings.h"
#include "singleinstance.h"

#include <QApplication>

#include <cstdio>

namespace {

// The batch prompt with the info pop-up where there is a screen to show it on.
class TBatchWindowPrompt : public TBatchPrompt
{
public:
    explicit TBatchWindowPrompt(bool showInfo)
        : m_showInfo(showInfo)
    {
    }
    void progress(const AnsiString& text) override
    {
        if (!m_showInfo)
            return;
        ShowInfoWindow(text);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void closeProgress() override
    {
        if (m_showInfo)
            CloseInfoWindow();
    }

private:
    bool m_showInfo;
};

int RunBatch(const QString& material)
{
    if (!CreateMakerWorkFolder()) {
        std::fprintf(stderr, "Bindra: cannot make the work folder %s\n", qPrintable(MakerWorkFolder()));
        return 1;
    }
    CreateDataFolders();
    TBatchWindowPrompt prompt(QGuiApplication::platformName() != QStringLiteral("offscreen"));
    const BatchResult result = MakeBookInBatch(material, prompt, OpenBookThroughAssociation);
    prompt.closeProgress();
    RemoveMakerWorkFolder();
    SaveSettings(kGroupMaker);
    if (!result.ok) {
        std::fprintf(stderr, "Bindra: %s\n", qPrintable(result.failure));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Bindra"));
    QApplication::setApplicationDisplayName(QStringLiteral("Bindra"));
    LibInit(2);
    GuiLibInit();
    const QStringList args = QApplication::arguments();
    const QString material = args.size() > 1 ? args[1] : QString();

    if (args.size() > 2 && args[2] == QStringLiteral("noshowapp"))
        return RunBatch(material);

    SingleInstanceLock lock(2);
    switch (StartSingleInstance(2, lock, 1, ToAnsi(material))) {
    case InstanceStart::HandedOff:
    case InstanceStart::Failed:
        return 0;
    case InstanceStart::First:
        break;
    }
    RemoveStaleWorkFolders();
    TFrm_makermain window;
    window.ListenForHandOffs();
    window.show();
    if (TavioSet.MakerFormState == 2)
        window.Maximize();
    if (!material.isEmpty())
        window.OpenMaterial(material);
    QObject::connect(&window, &QDialog::finished, &app, &QApplication::quit);
    return app.exec();
}
