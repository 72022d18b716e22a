#pragma once

// The espeak-ng synthesiser, synchronous: the voices it has and one text turned into 16-bit mono
// samples. espeak-ng keeps its state in globals, so every call of the process goes through these
// functions under one lock; they may run on any thread.

#include "speechengine.h"

#include <QList>
#include <QString>

#include <functional>

// dataPath empty: the data folder espeak-ng was built with.
// ok is false when the data cannot be loaded (the list is then empty).
QList<TSpeechVoice> EspeakVoices(const QString& dataPath, bool* ok);

struct TEspeakText
{
    QString text; // plain text: never read as markup or phonemes
    QString voiceId; // TSpeechVoice::id; empty for espeak-ng's default voice
    int wordsPerMinute = 175;
};

// Synthesises the text, handing each piece of samples to sink (samples, count, sample rate) as it
// comes; sink returns false to abort. Returns the sample rate, or 0 when the data or the voice cannot be
// loaded.
int EspeakSynthesise(const QString& dataPath, const TEspeakText& text,
    const std::function<bool(const qint16*, int, int)>& sink);
