/*
 * Tests the espeak-ng synthesiser and engine against the voice data installed on the machine,
 * skipping whenever no Mandarin voice is found. The synthesiser tests count the samples passed to
 * a sink; the engine tests drive a real controller or the engine itself through an event loop and
 * watch streamEnded and speakFailed.
 */
#include "espeakengine.h"
#include "espeaksynth.h"
#include "settings.h"
#include "speechcontroller.h"
#include "speechtext.h"

#include "testsupport.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The Mandarin voice of the installed data, or an empty id when espeak-ng has none.
QString MandarinVoiceId()
{
    bool ok = false;
    const QList<TSpeechVoice> voices = EspeakVoices(QString(), &ok);
    for (const TSpeechVoice& v : voices)
        if (IsChineseVoice(v))
            return v.id;
    return QString();
}

} // namespace

TEST(EspeakSynth, ChineseText_givesHalfASecondOfSound)
{
    const QString voice = MandarinVoiceId();
    if (voice.isEmpty())
        GTEST_SKIP() << "espeak-ng has no Mandarin data on this machine";
    TEspeakText text;
    text.text = SpeechTextOf(Gbk("你好，世界。"));
    text.voiceId = voice;
    qint64 samples = 0;
    qint64 loud = 0;
    // With the returned rate taken as samples per second, more than rate / 2 samples means over
    // half a second of sound, and more than rate / 20 samples louder than 500 means the sound is
    // not just silence.
    const int rate = EspeakSynthesise(QString(), text, [&](const qint16* s, int n, int) {
        samples += n;
        for (int i = 0; i < n; ++i)
            if (std::abs(int(s[i])) > 500)
                ++loud;
        return true;
    });
    ASSERT_GT(rate, 0);
    EXPECT_GT(samples, rate / 2);
    EXPECT_GT(loud, rate / 20);
}

TEST(EspeakSynth, SinkThatStops_abortsTheSynthesis)
{
    const QString voice = MandarinVoiceId();
    if (voice.isEmpty())
        GTEST_SKIP() << "espeak-ng has no Mandarin data on this machine";
    TEspeakText text;
    // The poem is repeated 20 times so that the synthesis yields far more than two pieces unless
    // the sink stops it.
    text.text = QString::fromUtf8("床前明月光，疑是地上霜。举头望明月，低头思故乡。").repeated(20);
    text.voiceId = voice;
    int pieces = 0;
    // The sink returns true on its first call and false on its second, so exactly two calls prove
    // the synthesis stopped there.
    EspeakSynthesise(QString(), text, [&](const qint16*, int, int) { return ++pieces < 2; });
    EXPECT_EQ(pieces, 2);
}

TEST(EspeakSynth, FasterRate_givesFewerSamples)
{
    const QString voice = MandarinVoiceId();
    if (voice.isEmpty())
        GTEST_SKIP() << "espeak-ng has no Mandarin data on this machine";
    auto length = [&](int rate) {
        TEspeakText text;
        text.text = QString::fromUtf8("床前明月光，疑是地上霜。");
        text.voiceId = voice;
        text.wordsPerMinute = WordsPerMinuteOfRate(rate);
        qint64 samples = 0;
        EspeakSynthesise(QString(), text, [&](const qint16*, int n, int) {
            samples += n;
            return true;
        });
        return samples;
    };
    // Rate -10 maps to 80 words per minute and 10 to 450, so the slow text must be longer.
    EXPECT_GT(length(-10), length(10));
}

TEST(EspeakEngine, EmptyDataFolder_reportsNoSpeechSupport)
{
    TEspeakEngine engine(MakeTestFolder(QStringLiteral("no-espeak-data")));
    TTavioSet settings;
    TSpeechController speech(&engine, &settings);
    // With no voice data the flags are exactly kSpeechUnsupported, with no other bit set.
    EXPECT_EQ(speech.BuildVoiceMenu(), kSpeechUnsupported);
}

// The tests run with a private sound server and its null output: the page is really spoken, to
// its end.
TEST(EspeakEngine, Speaking_reachesTheEndOfThePageOnTheSoundOutput)
{
    if (MandarinVoiceId().isEmpty())
        GTEST_SKIP() << "espeak-ng has no Mandarin data on this machine";
    TEspeakEngine engine;
    TTavioSet settings;
    settings.SpeechVolume = 0; // a machine with speakers stays quiet
    TSpeechController speech(&engine, &settings);
    ASSERT_NE(speech.BuildVoiceMenu() & kSpeechChinese, 0);
    speech.setTextSource([] { return Gbk("好。"); });

    QEventLoop loop;
    bool ended = false;
    bool failed = false;
    QObject::connect(&engine, &TSpeechEngine::streamEnded, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QObject::connect(&engine, &TSpeechEngine::speakFailed, &loop, [&] {
        failed = true;
        loop.quit();
    });
    // The loop ends after 20 seconds even if neither signal arrives.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    speech.ASpeech();
    loop.exec();
    ASSERT_TRUE(HasSoundOutput());
    EXPECT_TRUE(ended);
    EXPECT_FALSE(failed);
    // A page read to its end without the go-on flag leaves the controller stopped.
    EXPECT_EQ(speech.state(), ssStopped);
}

TEST(EspeakEngine, PurgeBeforeTheEnd_bringsNoEvent)
{
    if (MandarinVoiceId().isEmpty())
        GTEST_SKIP() << "espeak-ng has no Mandarin data on this machine";
    TEspeakEngine engine;
    bool voicesOk = false;
    // The voices are listed before speaking, as BuildVoiceMenu does before the controller speaks.
    engine.Voices(&voicesOk);
    int events = 0;
    QObject::connect(&engine, &TSpeechEngine::streamEnded, &engine, [&] { ++events; });
    QObject::connect(&engine, &TSpeechEngine::speakFailed, &engine, [&] { ++events; });
    engine.Speak(QString::fromUtf8("床前明月光，疑是地上霜。"));
    engine.Purge();
    QEventLoop loop;
    // The engine emits only from the event loop, so the loop runs for 1.5 seconds to let any event
    // from the purged text arrive.
    QTimer::singleShot(1500, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(engine.speaking());
}
