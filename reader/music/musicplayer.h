#pragma once

// What the reader plays background music with: a small seam over QMediaPlayer so the panel's
// logic runs in tests without sound.

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class IMusicPlayer
{
public:
    virtual ~IMusicPlayer() = default;
    virtual void SetSource(const QUrl& source) = 0;
    virtual QUrl Source() const = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    virtual double Position() const = 0; // seconds
    virtual double Duration() const = 0; // seconds; 0 while unknown
    virtual void SetPosition(double seconds) = 0;
    virtual void SetVolume(int percent) = 0; // 0..100, as the slider shows it
    virtual QString Title() const = 0; // of the loaded item; empty when it has none

    // Called on the player's thread, never from inside one of the calls above.
    std::function<void()> OnEnded; // the item played to its end
    std::function<void(const QString&)> OnFailed; // the item cannot be played (the reason)
    std::function<void()> OnMediaChanged; // the item is loaded: title and duration known
    std::function<void(const QString&)> OnStatus; // a status text for the panel
};

// QMediaPlayer with a QAudioOutput. Without an audio device it plays nothing and reports nothing.
std::unique_ptr<IMusicPlayer> CreateQtMusicPlayer();

// Whether the system has an audio output.
bool HasSoundDevice();
