// The reader's window on a book under each settings file of hostile values (every key of every
// kind at the 32-bit edges, beyond them, or no number at all): it opens, turns and closes, and
// the sanitizers see no value used unchecked.
#include "frmmain.h"

#include "hostilesettings.h"
#include "messagebox.h"
#include "pageview.h"
#include "settings.h"
#include "testsupport.h"

#include "windowtestsupport.h"

#include <gtest/gtest.h>

TEST(HostileSettingsWindow, everyFileOfHostileValuesGivesAReaderThatOpensTurnsAndCloses)
{
    SetUpAppFolder();
    const QString book = BookWithTextPages(MakeTestFolder(QStringLiteral("hostile-settings")), "book.pfq", 6);
    for (int variant = 0; variant < HostileSettingsVariantCount(); ++variant) {
        SCOPED_TRACE(variant);
        WriteTestFile(GetSettingsFileName(), HostileValuesSettingsFile(variant));
        ASSERT_TRUE(LoadSettings(kGroupAll));
        // With the test's sound output a reader asks at its start whether speech works, in a
        // window of its own that no one answers here.
        TavioSet.PromptCheckSpeech = false;
        ScopedDialogAnswers answers;
        answers.PresetButton(kIdYes); // the question on closing, when the file asks for it
        {
            TFrm_main window(book, false);
            ASSERT_TRUE(window.FormCreate());
            ActivateWindow(window);
            TPageView* view = FindNamed<TPageView>(&window, "PB");
            ASSERT_TRUE(view->bookOpen());
            PressKey(window, Qt::Key_Right);
            PressKey(window, Qt::Key_End);
            PressKey(window, Qt::Key_Home);
            window.close();
        }
        ClearPendingQuit();
    }
}
