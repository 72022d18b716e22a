#include "pageviewsettings.h"

#include "pageview.h"
#include "settings.h"

TTurnSettings TurnSettingsFromTavioSet(double zoom)
{
    TTurnSettings settings;
    settings.turnPageSpeed = TavioSet.TurnPageSpeed;
    settings.turnpageAvgSpeed = TavioSet.TurnpageAvgSpeed;
    settings.pageturnEffect = TavioSet.PageturnEffect;
    settings.pageTurnGradually = TavioSet.PageTurnGradually;
    settings.lampMode = TavioSet.LampMode;
    settings.zoom = zoom;
    return settings;
}

void ApplyTavioSettings(TPageView& view)
{
    view.setTurnSettings(TurnSettingsFromTavioSet(view.zoom()));
    view.setPlaySound(TavioSet.playsound);
    const TColor colour = TavioSet.AssistLinecolor; // 0x00BBGGRR
    view.setAssistLine(TavioSet.ShowAssistLine,
        QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)),
        TavioSet.AssistLineBold);
}
