#pragma once

#include "actioncollection.h"

class QWidget;
class TUpdateCheck;

// The update check as the shell's main window shows it: messages and the Yes/No question in
// message boxes over the window, download progress in the info pop-up, the software page in the
// browser, the whole check under the main-thread busy flag. The automatic check counts the window
// as active when it is the active window.
void AttachUpdateCheckUi(TUpdateCheck& check, QWidget* mainWindow);

// The manual check of the about menu, "ADownVersionUpdate" with caption and hint "软件升级", as an
// entry of the window's action collection. Does nothing once the check is gone.
TActionSpec VersionUpdateActionEntry(TUpdateCheck& check);
