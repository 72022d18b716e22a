#include "musicplayer.h"

#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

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
