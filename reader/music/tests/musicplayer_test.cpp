#include "musicplayer.h"

#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

// The Qt player on this machine's real backend, with or without an audio device: a file that is
// no audio must end in a failure report, and nothing may block.
TEST(QtMusicPlayer, FileThatIsNoAudio_reportsAFailureWithoutHanging)
{
    const QString folder = MakeTestFolder(QStringLiteral("player"));
    const QString path = folder + u"/noise.mp3";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\x5A'));
    }
    std::unique_ptr<IMusicPlayer> player = CreateQtMusicPlayer();
    bool failed = false;
    bool ended = false;
    player->OnFailed = [&](const QString&) { failed = true; };
    player->OnEnded = [&] { ended = true; };
    player->SetVolume(20);
    player->SetSource(QUrl::fromLocalFile(path));
    player->Play();
    QDeadlineTimer deadline(15000);
    while (!failed && !ended && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(player->IsPlaying());
    player->Stop();
    player->SetSource(QUrl());
}

// The tests' own sound server gives the player a real output: a tune plays, its position moves
// and it ends once, as background music does for a reader.
TEST(QtMusicPlayer, ATuneOnTheSoundOutput_playsWithItsPositionMovingToItsEnd)
{
    ASSERT_TRUE(HasSoundDevice());
    const QString path = MakeTestFolder(QStringLiteral("tune")) + u"/tune.wav";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(WaveFile(1.5, 440));
    }
    std::unique_ptr<IMusicPlayer> player = CreateQtMusicPlayer();
    int ended = 0;
    QString failure;
    bool loaded = false;
    player->OnEnded = [&] { ++ended; };
    player->OnFailed = [&](const QString& why) { failure = why; };
    player->OnMediaChanged = [&] { loaded = true; };
    player->SetVolume(0);
    player->SetSource(QUrl::fromLocalFile(path));
    player->Play();
    double furthest = 0;
    bool wasPlaying = false;
    QDeadlineTimer deadline(30000);
    while (ended == 0 && failure.isEmpty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        wasPlaying = wasPlaying || player->IsPlaying();
        furthest = std::max(furthest, player->Position());
        QThread::msleep(5);
    }
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(wasPlaying);
    EXPECT_GT(furthest, 0.5) << "the position moved while it played";
    EXPECT_NEAR(player->Duration(), 1.5, 0.2);
    EXPECT_FALSE(player->IsPlaying());
    player->SetSource(QUrl());
}
