/*
 * Fills the update check's UI hooks with the shell's message boxes, info pop-up, browser and busy
 * scope, and wraps the manual check as an action entry.
 */
#include "updatecheckui.h"

#include "frminfo.h"
#include "messagebox.h"
#include "updatecheck.h"

#include <QPointer>
#include <QProcess>
#include <QWidget>

void AttachUpdateCheckUi(TUpdateCheck& check, QWidget* mainWindow)
{
    QPointer<QWidget> window(mainWindow);
    UpdateCheckUi ui;
    // The QPointer reads as null once the window is destroyed, so the check then sees no active
    // window.
    ui.isMainWindowActive = [window] { return window && window->isActiveWindow(); };
    ui.showMessage = [](const QString& text) { AppMessageBox(text, kMbOk | kMbIconInformation); };
    ui.askYesNo = [](const QString& question) {
        return AppMessageBox(question, kMbYesNo | kMbIconQuestion) == kIdYes;
    };
    ui.openUrl = [](const QUrl& url) {
        if (!url.isEmpty())
            OpenInBrowser(url);
    };
    ui.showProgress = [](const QString& text) { ShowInfoWindow(text); };
    ui.closeProgress = [] { CloseInfoWindow(); };
    ui.pumpEvents = [] { PumpBusyEvents(); };
    ui.runBusy = [](const std::function<void()>& work) {
        // The busy scope lasts exactly as long as work runs, ending on its return or on an
        // exception.
        MainThreadBusyScope busy;
        work();
    };
    check.setUi(std::move(ui));
}

TActionSpec VersionUpdateActionEntry(TUpdateCheck& check)
{
    QPointer<TUpdateCheck> guard(&check);
    return { "ADownVersionUpdate", QString::fromUtf8("软件升级"), QString::fromUtf8("软件升级"), {}, [guard] {
                if (guard)
                    guard->ADownVersionUpdate();
            } };
}
