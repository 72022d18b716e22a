/*
 * Copies the reader's page-turn, sound and assist-line options from the global TavioSet into a
 * page view. TurnSettingsFromTavioSet builds the turn part around a zoom the caller supplies, and
 * ApplyTavioSettings passes it the view's current zoom.
 */
#include "pageviewsettings.h"

#include "colors.h"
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
    view.setAssistLine(TavioSet.ShowAssistLine, ToQColor(TavioSet.AssistLinecolor), TavioSet.AssistLineBold);
}
