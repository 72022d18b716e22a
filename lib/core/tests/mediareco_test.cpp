/*
 * Checks that the media temporary folder lies in the config folder under the test home.
 */
#include "mediareco.h"
#include "settings.h"
#include "testsupport.h"

#include <gtest/gtest.h>

TEST(MediaReco, TempFolderLiesInTheUserDataFolder)
{
    EXPECT_EQ(GetMediaTempFolder(), TestHomeFolder() + QStringLiteral("/.config/Tavio/media~/"));
}
