#pragma once

// "语音检测": what the system offers for reading aloud, from the voice-check flags, with the list
// of installed voices. Shown at start (with "下次不再提醒我") and from the settings dialog.

#include "skintemplates.h"

#include <QStringList>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
struct TTavioSet;

// The help page of the speech panel and this dialog: "hlp/hlp_speech.htm" of the application
// folder, its names matched case-blind; the nominal path when it is missing.
QString SpeechHelpPath();
// Opens it with the desktop's default program; a missing page is left to that program's message.
// A test's dialog seam records the address instead.
void OpenSpeechHelp();

class TFrm_CheckSpeech : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    // settings is not owned; PromptCheckSpeech follows the "下次不再提醒我" box.
    TFrm_CheckSpeech(int flags, const QStringList& voiceNames, bool showDontRemind, TTavioSet* settings,
        QWidget* parent = nullptr);

    // The four result lines, top to bottom: whether each shows "支持".
    bool LineSupported(int line) const;
    QString LineText(int line) const;

    QLabel* lines[4] = {};
    QListWidget* lst_voices = nullptr;
    QCheckBox* chk_noPrompt = nullptr;
    QPushButton* btn_help = nullptr;
    QPushButton* btn_close = nullptr;

private:
    TTavioSet* m_settings;
    bool m_supported[4] = {};
};
