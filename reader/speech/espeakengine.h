#pragma once

// The speech engine of the reader on Linux: espeak-ng synthesises on a worker thread of its own,
// the samples are played through a Qt audio sink on the thread that owns the engine. Without a
// sound output Speak reports speakFailed and nothing else happens.

#include "speechengine.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <memory>

class QAudioSink;
class QIODevice;

// Whether the machine has a sound output at all.
bool HasSoundOutput();

class TEspeakEngine : public TSpeechEngine
{
    Q_OBJECT
public:
    // dataPath empty: espeak-ng's own data folder.
    explicit TEspeakEngine(const QString& dataPath = QString(), QObject* parent = nullptr);
    ~TEspeakEngine() override;

    QList<TSpeechVoice> Voices(bool* ok) override;
    void SetVoice(int index) override;
    int SetRate(int rate) override;
    int Rate() const override { return m_rate; }
    int SetVolume(int volume) override;
    int Volume() const override { return m_volume; }
    void Speak(const QString& text) override;
    void Purge() override;
    void Pause() override;
    void Resume() override;

    bool speaking() const { return m_serial != 0; }

private:
    struct Worker;

    void OnSamples(quint64 serial, int sampleRate, const QByteArray& pcm);
    void OnSynthesised(quint64 serial, bool ok);
    void Feed();
    void Finish(bool ok);
    void StopSink();
    int LevelAt(qint64 sampleIndex) const;

    QString m_dataPath;
    QList<TSpeechVoice> m_voices;
    int m_voice = -1;
    int m_rate = 0;
    int m_volume = 100;

    std::unique_ptr<Worker> m_worker;
    std::shared_ptr<std::atomic<quint64>> m_live; // the utterance the worker may still synthesise
    quint64 m_counter = 0;
    quint64 m_serial = 0; // the utterance being spoken; 0 when idle

    QAudioSink* m_sink = nullptr; // owned
    QIODevice* m_out = nullptr; // the sink's, while it runs
    QTimer m_feed;
    QByteArray m_pcm; // every sample of the utterance so far, 16-bit mono
    qsizetype m_written = 0; // bytes handed to the sink
    int m_sampleRate = 0;
    bool m_synthDone = false;
    bool m_paused = false;
    int m_lastLevel = -1;
    qint64 m_lastProcessed = -1;
    QElapsedTimer m_stall; // since the sink last made progress after everything was written
};
