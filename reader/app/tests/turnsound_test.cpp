// The page-turn sound on a sound output: the tests' own sound server with its null output, so the
// sound really plays as it does at a reader's desk.
#include "bookfixtures.h"
#include "messagebox.h"
#include "pageview.h"
#include "settings.h"
#include "windowtestsupport.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>

#include <memory>

namespace {

QList<QSoundEffect*> TurnSounds()
{
    QList<QSoundEffect*> sounds;
    for (QSoundEffect* effect : QCoreApplication::instance()->findChildren<QSoundEffect*>())
        if (effect->source().toString().contains(QLatin1String("Wav_page")))
            sounds << effect;
    return sounds;
}

int TurnSoundsPlaying()
{
    int playing = 0;
    for (const QSoundEffect* effect : TurnSounds())
        playing += effect->isPlaying() ? 1 : 0;
    return playing;
}

// Silences what an earlier turn (of this test or another) still plays, so only a new turn counts.
void StopTurnSounds()
{
    for (QSoundEffect* effect : TurnSounds())
        effect->stop();
    RunEventsUntil([] { return TurnSoundsPlaying() == 0; });
}

TEST(TurnSound, aPageTurnedByKeyPlaysAPageSoundOnlyWhenTheSettingIsOn)
{
    ASSERT_FALSE(QMediaDevices::audioOutputs().isEmpty());
    ClearPendingQuit();
    SetUpAppFolder();
    const QString book = BookWithTextPages(MakeTestFolder(QStringLiteral("books")), "sound.pfq", 12);
    for (const bool sound : { false, true }) {
        SCOPED_TRACE(sound);
        SetQuietReaderSettings();
        TavioSet.playsound = sound;
        ScopedDialogAnswers answers;
        auto window = std::make_unique<TFrm_main>(book, false);
        ASSERT_TRUE(window->FormCreate());
        ActivateWindow(*window);
        int heard = 0;
        for (int turn = 0; turn < 3; ++turn) {
            StopTurnSounds();
            PressKey(*window, Qt::Key_Right);
            RunEventsUntil([&] { return TurnSoundsPlaying() > 0; }, sound ? 10000 : 300);
            heard = std::max(heard, TurnSoundsPlaying());
        }
        if (sound)
            EXPECT_GT(heard, 0) << "a page-turn sound played";
        else
            EXPECT_EQ(heard, 0);
        EXPECT_TRUE(answers.MessageTexts().isEmpty()) << answers.MessageTexts().join(u' ').toStdString();
        window->close();
    }
}

} // namespace
