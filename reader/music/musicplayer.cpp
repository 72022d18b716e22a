/*
 * Implements IMusicPlayer over a QMediaPlayer that feeds a QAudioOutput. The constructor turns the
 * player's status, duration and error signals into the interface's callbacks. Every status change
 * yields a status text, and a loaded item or a new duration reports a media change. The end of an
 * item reports OnEnded, and an error reports both a status text and OnFailed. Times cross the
 * interface in seconds and are converted to and from the player's milliseconds.
 */
#include "musicplayer.h"

#include <QAudio>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMediaPlayer>

namespace {

QString StatusText(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::NoMedia:
        // No media gives an empty text, which clears the panel's status.
        return {};
    case QMediaPlayer::LoadingMedia:
        return QStringLiteral("正在连接...");
    case QMediaPlayer::LoadedMedia:
        return QStringLiteral("准备就绪");
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
        return QStringLiteral("正在缓冲...");
    case QMediaPlayer::BufferedMedia:
        return QStringLiteral("正在播放");
    case QMediaPlayer::EndOfMedia:
        return QStringLiteral("播放完毕");
    case QMediaPlayer::InvalidMedia:
        return QStringLiteral("无法播放");
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

class QtMusicPlayer : public IMusicPlayer
{
public:
    QtMusicPlayer()
    {
        m_player.setAudioOutput(&m_output);
        // The player is the context object, so these connections end with it. m_player is a
        // member, so the captured this outlives every call.
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player,
            [this](QMediaPlayer::MediaStatus status) {
                if (OnStatus)
                    OnStatus(StatusText(status));
                if (status == QMediaPlayer::LoadedMedia && OnMediaChanged)
                    OnMediaChanged();
                if (status == QMediaPlayer::EndOfMedia && OnEnded)
                    OnEnded();
            });
        QObject::connect(&m_player, &QMediaPlayer::durationChanged, &m_player, [this](qint64) {
            if (OnMediaChanged)
                OnMediaChanged();
        });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &m_player,
            [this](QMediaPlayer::Error error, const QString& text) {
                if (error == QMediaPlayer::NoError)
                    return;
                // An empty error text falls back to the same text as an invalid item.
                const QString reason = text.isEmpty() ? StatusText(QMediaPlayer::InvalidMedia) : text;
                if (OnStatus)
                    OnStatus(reason);
                if (OnFailed)
                    OnFailed(reason);
            });
    }

    void SetSource(const QUrl& source) override { m_player.setSource(source); }
    QUrl Source() const override { return m_player.source(); }
    void Play() override { m_player.play(); }
    void Pause() override { m_player.pause(); }
    void Stop() override { m_player.stop(); }
    bool IsPlaying() const override
    {
        // A failed item stays in the playing state without making a sound.
        return m_player.playbackState() == QMediaPlayer::PlayingState
            && m_player.error() == QMediaPlayer::NoError;
    }
    double Position() const override { return double(m_player.position()) / 1000.0; }
    double Duration() const override { return double(m_player.duration()) / 1000.0; }
    // The conversion truncates: 1.2345 seconds seeks to 1234 ms.
    void SetPosition(double seconds) override { m_player.setPosition(qint64(seconds * 1000.0)); }
    void SetVolume(int percent) override
    {
        // The slider is heard as loudness; the output takes a linear factor.
        const float linear = QAudio::convertVolume(float(qBound(0, percent, 100)) / 100.0f,
            QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale);
        m_output.setVolume(linear);
    }
    QString Title() const override { return m_player.metaData().stringValue(QMediaMetaData::Title); }

private:
    // Declared before m_player, so the output is built before the player that uses it and
    // destroyed after it.
    QAudioOutput m_output;
    QMediaPlayer m_player;
};

} // namespace

std::unique_ptr<IMusicPlayer> CreateQtMusicPlayer()
{
    return std::make_unique<QtMusicPlayer>();
}

bool HasSoundDevice()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}
