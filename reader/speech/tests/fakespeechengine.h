#pragma once

// A speech engine that speaks nothing and writes down what it was asked, for the speech state
// tests. The test plays the engine's side: End() is the end of the stream.

#include "speechengine.h"

#include <QStringList>

#include <algorithm>

class TFakeSpeechEngine : public TSpeechEngine
{
public:
    QList<TSpeechVoice> voices;
    bool fails = false; // Voices reports the engine failing
    QStringList calls;
    QStringList spoken;
    int voice = -1;
    int rateValue = 0;
    int volumeValue = 100;

    QList<TSpeechVoice> Voices(bool* ok) override
    {
        calls << QStringLiteral("voices");
        *ok = !fails;
        return fails ? QList<TSpeechVoice>() : voices;
    }
    void SetVoice(int index) override
    {
        voice = index;
        calls << QStringLiteral("voice %1").arg(index);
    }
    int SetRate(int rate) override
    {
        rateValue = std::clamp(rate, -10, 10);
        calls << QStringLiteral("rate %1").arg(rate);
        return rateValue;
    }
    int Rate() const override { return rateValue; }
    int SetVolume(int volume) override
    {
        volumeValue = std::clamp(volume, 0, 100);
        calls << QStringLiteral("volume %1").arg(volume);
        return volumeValue;
    }
    int Volume() const override { return volumeValue; }
    void Speak(const QString& text) override
    {
        spoken << text;
        calls << QStringLiteral("speak");
    }
    void Purge() override { calls << QStringLiteral("purge"); }
    void Pause() override { calls << QStringLiteral("pause"); }
    void Resume() override { calls << QStringLiteral("resume"); }

    void End() { emit streamEnded(); }
    void Level(int level) { emit audioLevel(level); }
    void Fail() { emit speakFailed(); }

    static TSpeechVoice Voice(const char* name, const char* language)
    {
        return TSpeechVoice { QString::fromUtf8(name), QString::fromLatin1(language),
            QString::fromUtf8(name) };
    }
};
