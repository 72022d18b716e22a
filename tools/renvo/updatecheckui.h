#pragma once

class QAction;
class QObject;
class QWidget;
class TUpdateCheck;

// The update check as the shell's main window shows it: messages and the Yes/No question in
// message boxes over the window, download progress in the info pop-up, the software page in the
// browser, the whole check under the main-thread busy flag. The automatic check counts the window
// as active when it is the active window.
void AttachUpdateCheckUi(TUpdateCheck& check, QWidget* mainWindow);

// The manual check of the about menu: caption and hint "软件升级". Owned by parent.
QAction* CreateVersionUpdateAction(TUpdateCheck& check, QObject* parent);
