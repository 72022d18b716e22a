/*
 * Derives the music extraction folder from the user data folder; empty stays empty.
 */
#include "mediareco.h"

#include "settings.h"

QString GetMediaTempFolder()
{
    const QString userData = GetUserDataFolder();
    return userData.isEmpty() ? QString() : userData + QStringLiteral("media~/");
}
