#pragma once

// The reader settings the page view follows (group "inTavio"), applied in one place so that the
// main window calls it at start and after the settings dialog.

#include "turnanimator.h"

class TPageView;

// TurnPageSpeed, TurnpageAvgSpeed, PageturnEffect, PageTurnGradually and LampMode of TavioSet.
TTurnSettings TurnSettingsFromTavioSet(double zoom);
// The turn settings, playsound and the assist line (ShowAssistLine, AssistLinecolor, AssistLineBold).
void ApplyTavioSettings(TPageView& view);
