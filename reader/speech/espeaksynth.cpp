#include "espeaksynth.h"

#include <espeak-ng/speak_lib.h>

#include <QFile>

#include <mutex>

namespace {

std::mutex g_lock; // guards every espeak-ng call and the globals below
bool g_initialised = false;
QString g_initPath;
int g_sampleRate = 0;
const std::function<bool(const qint16*, int, int)>* g_sink = nullptr; // during one espeak_Synth

int SynthCallback(short* wav, int count, espeak_EVENT*)
{
    if (!g_sink || !wav || count <= 0)
        return 0;
    return (*g_sink)(wav, count, g_sampleRate) ? 0 : 1; // 1 aborts the synthesis
}

// Loads the data once per folder. espeak_Terminate is never called: it can wait forever on
// espeak-ng's own thread, and initialising again is allowed without it.
bool EnsureInitialised(const QString& dataPath)
{
    if (g_initialised && g_initPath == dataPath)
        return g_sampleRate > 0;
    const QByteArray path = QFile::encodeName(dataPath);
    g_sampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0,
        dataPath.isEmpty() ? nullptr : path.constData(), espeakINITIALIZE_DONT_EXIT);
    g_initialised = true;
    g_initPath = dataPath;
    if (g_sampleRate > 0) {
        // Missing data leaves the rate set but no voice: an empty list means failure too.
        const espeak_VOICE** voices = espeak_ListVoices(nullptr);
        if (!voices || !voices[0])
            g_sampleRate = 0;
    }
    espeak_SetSynthCallback(SynthCallback);
    return g_sampleRate > 0;
}

} // namespace

QList<TSpeechVoice> EspeakVoices(const QString& dataPath, bool* ok)
{
    std::lock_guard<std::mutex> hold(g_lock);
    QList<TSpeechVoice> out;
    if (!EnsureInitialised(dataPath)) {
        if (ok)
            *ok = false;
        return out;
    }
    const espeak_VOICE** voices = espeak_ListVoices(nullptr);
    for (int i = 0; voices && voices[i]; ++i) {
        const espeak_VOICE* v = voices[i];
        TSpeechVoice voice;
        voice.name = QString::fromUtf8(v->name ? v->name : "");
        // languages: a priority byte, a zero-terminated tag, repeated; the first tag is the main one.
        if (v->languages && v->languages[0])
            voice.language = QString::fromUtf8(v->languages + 1);
        voice.id = QString::fromUtf8(v->identifier ? v->identifier : "");
        if (!voice.name.isEmpty() && !voice.id.isEmpty())
            out.append(voice);
    }
    if (ok)
        *ok = true;
    return out;
}

int EspeakSynthesise(const QString& dataPath, const TEspeakText& text,
    const std::function<bool(const qint16*, int, int)>& sink)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (!EnsureInitialised(dataPath))
        return 0;
    if (!text.voiceId.isEmpty()) {
        if (espeak_SetVoiceByName(text.voiceId.toUtf8().constData()) != EE_OK)
            return 0;
    }
    espeak_SetParameter(espeakRATE, text.wordsPerMinute, 0);
    espeak_SetParameter(espeakVOLUME, 100, 0); // loudness is the player's: it changes at once
    const QByteArray utf8 = text.text.toUtf8();
    unsigned int id = 0;
    g_sink = &sink;
    // Plain UTF-8 characters only: no SSML, no phoneme input, whatever the book says.
    const espeak_ERROR result = espeak_Synth(
        utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, &id, nullptr);
    g_sink = nullptr;
    return result == EE_OK ? g_sampleRate : 0;
}
