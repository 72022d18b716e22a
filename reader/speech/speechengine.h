#pragma once

// What the reader asks of a speech engine: the installed voices, one chosen voice, rate and
// volume, and one text spoken at a time without waiting. The reader's speech state lives in
// TSpeechController; an engine only speaks.

#include <QList>
#include <QObject>
#include <QString>

struct TSpeechVoice
{
    QString name; // what the user sees and the setting Speecher stores
    QString language; // the voice's first language tag, such as "cmn" or "en-gb"
    QString id; // the engine's own handle of the voice
};

// A voice reads Chinese characters when its language is Mandarin ("cmn", "zh", "zh-…"); Cantonese
// and the romanised forms ("cmn-latn-pinyin") do not count.
bool IsChineseVoice(const TSpeechVoice& voice);

class TSpeechEngine : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The voices in the engine's order; ok is false when the engine itself failed.
    virtual QList<TSpeechVoice> Voices(bool* ok) = 0;
    // An index into Voices(); the next text is spoken with it.
    virtual void SetVoice(int index) = 0;
    // Rate -10 (slowest) .. 10 (fastest), 0 normal; returns the rate the engine now has.
    virtual int SetRate(int rate) = 0;
    virtual int Rate() const = 0;
    // Volume 0..100; returns the volume the engine now has.
    virtual int SetVolume(int volume) = 0;
    virtual int Volume() const = 0;

    // Starts speaking the text and returns at once. streamEnded, audioLevel and speakFailed are
    // always emitted from the event loop, never from inside a call of this interface.
    virtual void Speak(const QString& text) = 0;
    // Drops what is being spoken and what is queued; no streamEnded follows for it.
    virtual void Purge() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;

signals:
    // The text has been spoken to its end.
    void streamEnded();
    // The loudness of what is playing now, 0..100.
    void audioLevel(int level);
    // The text cannot be spoken (no sound output, or the synthesiser failed); nothing follows.
    void speakFailed();
};
