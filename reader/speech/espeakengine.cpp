/*
 * Speaks text through espeak-ng without blocking the owning thread. Speak stamps each utterance
 * with a new serial, stores it in an atomic shared with the worker and posts a job; the worker
 * synthesises it and queues 16-bit sample batches back to OnSamples, then its result to
 * OnSynthesised. OnSamples opens a mono Int16 sink at the rate of the first batch and keeps every
 * sample in one buffer; a 20 ms timer runs Feed, which writes what the sink accepts, emits the
 * level near the playing position and decides when playback is over. Each callback compares its
 * serial with the current one, so Purge, Finish or a newer Speak make output of older utterances
 * be dropped.
 */
#include "espeakengine.h"

#include "espeaksynth.h"
#include "speechtext.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// Samples go to the main thread in pieces of about a quarter of a second.
constexpr int kBatchSamples = 5512;
// A sink that plays nothing for this long after the last sample was written is taken as done,
// so a broken output cannot keep the reader "speaking" for ever.
constexpr int kStallMs = 1500;
// Period of the feed timer; each tick tops up the sink, updates the level and checks for the end.
constexpr int kFeedIntervalMs = 20;

// A synthesis request; its serial ties it to the Speak call that made it, so a job that is no
// longer wanted can be recognised.
struct TJob
{
    quint64 serial = 0;
    TEspeakText text;
};

} // namespace

// One thread that synthesises the latest text; a newer Speak replaces a job not yet started.
struct TEspeakEngine::Worker
{
    // m_thread is declared last, so Run starts only after every other member has been initialised.
    Worker(TEspeakEngine* engine, QString dataPath, std::shared_ptr<std::atomic<quint64>> live)
        : m_engine(engine)
        , m_dataPath(std::move(dataPath))
        , m_live(std::move(live))
        , m_thread([this] { Run(); })
    {
    }

    // Setting m_quit and dropping the pending job under the lock, then storing 0 as the live
    // serial, ends both a waiting Run and a running synthesis, whose callback then returns false,
    // so join does not wait for a long text.
    ~Worker()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_quit = true;
            m_job.reset();
        }
        m_live->store(0);
        m_wake.notify_all();
        m_thread.join();
    }

    // Overwrites a job the worker has not taken yet, so of several quick Speak calls only the
    // latest text is synthesised.
    void Post(TJob job)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_job = std::move(job);
        }
        m_wake.notify_all();
    }

    void Run()
    {
        for (;;) {
            TJob job;
            {
                std::unique_lock<std::mutex> hold(m_lock);
                // The predicate covers spurious wakeups; quitting is checked before any pending
                // job is taken.
                m_wake.wait(hold, [this] { return m_quit || m_job.has_value(); });
                if (m_quit)
                    return;
                job = std::move(*m_job);
                m_job.reset();
            }
            // A job whose serial is no longer live was purged or replaced after it was posted, so
            // it is skipped without synthesising.
            if (m_live->load() != job.serial)
                continue;
            Synthesise(job);
        }
    }

    // Samples collect in batch until it holds at least 5512 samples (11024 bytes) and then go over
    // as one queued call; whatever is left is sent after a successful synthesis that is still
    // live, and OnSynthesised is queued after every batch so the engine sees all samples before
    // the end.
    void Synthesise(const TJob& job)
    {
        QByteArray batch;
        int rate = 0;
        const quint64 serial = job.serial;
        TEspeakEngine* engine = m_engine;
        auto send = [&] {
            if (batch.isEmpty())
                return;
            // The batch is copied out before it is cleared, so the queued lambda keeps bytes of
            // its own.
            const QByteArray pcm = batch;
            batch.clear();
            // The engine joins this thread before it goes, and a call queued for a destroyed
            // engine is dropped with it.
            QMetaObject::invokeMethod(
                engine, [engine, serial, rate, pcm] { engine->OnSamples(serial, rate, pcm); },
                Qt::QueuedConnection);
        };
        const int sampleRate
            = EspeakSynthesise(m_dataPath, job.text, [&](const qint16* samples, int count, int r) {
                  // Returning false aborts the synthesis as soon as the utterance is purged or
                  // replaced.
                  if (m_live->load() != serial)
                      return false;
                  rate = r;
                  batch.append(
                      reinterpret_cast<const char*>(samples), qsizetype(count) * qsizetype(sizeof(qint16)));
                  if (batch.size() >= kBatchSamples * qsizetype(sizeof(qint16)))
                      send();
                  return true;
              });
        // EspeakSynthesise returns 0 when the data or the voice cannot be loaded.
        const bool ok = sampleRate > 0;
        if (ok && m_live->load() == serial)
            send();
        // Sent even for a stale serial; OnSynthesised ignores those.
        QMetaObject::invokeMethod(
            engine, [engine, serial, ok] { engine->OnSynthesised(serial, ok); }, Qt::QueuedConnection);
    }

    TEspeakEngine* m_engine;
    QString m_dataPath;
    std::shared_ptr<std::atomic<quint64>> m_live;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::optional<TJob> m_job;
    bool m_quit = false;
    std::thread m_thread; // last: starts once everything above is set
};

// Only checks that an output exists; whether the default device takes the format is checked in
// OnSamples.
bool HasSoundOutput()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

TEspeakEngine::TEspeakEngine(const QString& dataPath, QObject* parent)
    : TSpeechEngine(parent)
    , m_dataPath(dataPath)
    , m_live(std::make_shared<std::atomic<quint64>>(0))
{
    m_feed.setInterval(kFeedIntervalMs);
    connect(&m_feed, &QTimer::timeout, this, &TEspeakEngine::Feed);
    m_worker = std::make_unique<Worker>(this, m_dataPath, m_live);
}

TEspeakEngine::~TEspeakEngine()
{
    // The worker goes first because its queued calls and its callback refer to this engine.
    m_worker.reset(); // joins the thread before the sink and buffers go
    StopSink();
}

QList<TSpeechVoice> TEspeakEngine::Voices(bool* ok)
{
    bool loaded = false;
    m_voices = EspeakVoices(m_dataPath, &loaded);
    if (ok)
        *ok = loaded;
    // A reloaded list can be shorter, so a chosen index past its end falls back to -1, the default
    // voice (empty voiceId in Speak).
    if (m_voice >= m_voices.size())
        m_voice = -1;
    return m_voices;
}

void TEspeakEngine::SetVoice(int index)
{
    // An index outside the loaded list is ignored and the old choice stays.
    if (index >= 0 && index < m_voices.size())
        m_voice = index;
}

int TEspeakEngine::SetRate(int rate)
{
    // Takes effect from the next text: espeak-ng cannot change speed inside one synthesis.
    m_rate = ClampSpeechRate(rate);
    return m_rate;
}

int TEspeakEngine::SetVolume(int volume)
{
    m_volume = ClampSpeechVolume(volume);
    // Volume changes reach a running sink at once; the synthesiser itself always runs at volume
    // 100.
    if (m_sink)
        m_sink->setVolume(m_volume / 100.0);
    return m_volume;
}

void TEspeakEngine::Speak(const QString& text)
{
    // Purge first, so the old sink and samples are gone before the new serial goes live.
    Purge();
    // The counter starts at 0 and is incremented before use, so the first serial is 1 and 0 stays
    // free to mean idle.
    m_serial = ++m_counter;
    m_live->store(m_serial);
    // With no output the failure is reported from the event loop, not inside Speak, and only if no
    // other Speak or Purge has changed the serial by then.
    if (!HasSoundOutput()) {
        const quint64 serial = m_serial;
        QTimer::singleShot(0, this, [this, serial] {
            if (serial == m_serial)
                Finish(false);
        });
        return;
    }
    TJob job;
    job.serial = m_serial;
    job.text.text = text;
    job.text.voiceId = m_voice >= 0 ? m_voices[m_voice].id : QString();
    // The rate is converted when the job is made, so SetRate affects only later texts.
    job.text.wordsPerMinute = WordsPerMinuteOfRate(m_rate);
    m_worker->Post(std::move(job));
}

void TEspeakEngine::Purge()
{
    // Unlike Finish, Purge emits no signal; the worker sees serial 0 and stops synthesising.
    m_serial = 0;
    m_live->store(0);
    StopSink();
    m_pcm.clear();
    m_written = 0;
    m_synthDone = false;
    m_paused = false;
    // -1 makes the next level be emitted even when it is 0.
    m_lastLevel = -1;
    m_lastProcessed = -1;
}

void TEspeakEngine::Pause()
{
    // Ignored while idle; the flag also makes a sink opened later start suspended.
    if (!m_serial || m_paused)
        return;
    m_paused = true;
    if (m_sink)
        m_sink->suspend();
}

void TEspeakEngine::Resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    if (m_sink)
        m_sink->resume();
    // Restarting the stall clock keeps time spent paused from counting as a stalled sink.
    m_stall.invalidate();
}

void TEspeakEngine::OnSamples(quint64 serial, int sampleRate, const QByteArray& pcm)
{
    // Batches of a purged or replaced utterance are dropped.
    if (serial != m_serial || sampleRate <= 0)
        return;
    // The sink opens with the first batch, since the sample rate is known only then.
    if (!m_sink) {
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(format)) {
            Finish(false);
            return;
        }
        m_sampleRate = sampleRate;
        m_sink = new QAudioSink(device, format);
        m_sink->setVolume(m_volume / 100.0);
        // Push mode: start() returns the device that Feed writes to.
        m_out = m_sink->start();
        if (!m_out || m_sink->error() != QAudio::NoError) {
            Finish(false);
            return;
        }
        if (m_paused)
            m_sink->suspend();
        m_feed.start();
    }
    m_pcm.append(pcm);
    Feed();
}

void TEspeakEngine::OnSynthesised(quint64 serial, bool ok)
{
    if (serial != m_serial)
        return;
    if (!ok) {
        Finish(false);
        return;
    }
    m_synthDone = true;
    // Nothing to play (a blank page): the end comes at once.
    if (!m_sink)
        Finish(true);
}

void TEspeakEngine::Feed()
{
    if (!m_sink || !m_out || !m_serial)
        return;
    // Fatal and open errors end the utterance as a failure; other errors let playback go on.
    if (m_sink->error() == QAudio::FatalError || m_sink->error() == QAudio::OpenError) {
        Finish(false);
        return;
    }
    if (m_paused)
        return;
    const qsizetype pending = m_pcm.size() - m_written;
    if (pending > 0) {
        const qsizetype room = std::min<qsizetype>(pending, m_sink->bytesFree());
        if (room > 0) {
            // Clearing the lowest bit writes only whole 16-bit samples, e.g. 1001 free bytes write
            // 1000.
            const qint64 n = m_out->write(m_pcm.constData() + m_written, room & ~qsizetype(1));
            if (n > 0)
                m_written += qsizetype(n);
        }
    }

    const qint64 processed = m_sink->processedUSecs();
    // Microseconds to a sample index: 500000 µs at 22050 Hz is sample 11025.
    const qint64 playedSample = processed * m_sampleRate / 1000000;
    const int level = LevelAt(playedSample);
    if (level != m_lastLevel) {
        m_lastLevel = level;
        emit audioLevel(level);
    }

    // The end is checked only once synthesis is done and every byte has been handed to the sink.
    if (!m_synthDone || m_written < m_pcm.size())
        return;
    // The tolerance is a twentieth of a second of samples, 1102 at 22050 Hz, so playback within
    // that of the last sample counts as finished.
    const qint64 totalSamples = m_pcm.size() / qsizetype(sizeof(qint16));
    // processedUSecs stops a few milliseconds short of the end on some outputs.
    if (playedSample + m_sampleRate / 20 >= totalSamples) {
        Finish(true);
        return;
    }
    // The stall clock restarts whenever the played time moves; if it stays still for more than
    // 1500 ms the utterance is treated as ended, not failed.
    if (processed != m_lastProcessed || !m_stall.isValid()) {
        m_lastProcessed = processed;
        m_stall.start();
    } else if (m_stall.elapsed() > kStallMs) {
        Finish(true);
    }
}

// Peak of the next 1024 samples scaled to 0..100: a peak of 16384 gives 50, one of 32768 gives
// 100; outside the buffer the level is 0.
int TEspeakEngine::LevelAt(qint64 sampleIndex) const
{
    const qint64 total = m_pcm.size() / qsizetype(sizeof(qint16));
    if (sampleIndex < 0 || sampleIndex >= total)
        return 0;
    const qint16* samples = reinterpret_cast<const qint16*>(m_pcm.constData());
    const qint64 end = std::min<qint64>(total, sampleIndex + 1024);
    int peak = 0;
    for (qint64 i = sampleIndex; i < end; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    return peak * 100 / 32768;
}

// Clears the same state as Purge, except the level marks, then emits streamEnded on success and
// speakFailed otherwise.
void TEspeakEngine::Finish(bool ok)
{
    m_serial = 0;
    m_live->store(0);
    StopSink();
    m_pcm.clear();
    m_written = 0;
    m_synthDone = false;
    m_paused = false;
    if (ok)
        emit streamEnded();
    else
        emit speakFailed();
}

// The sink is deleted here; m_out belongs to it, so it is cleared as well.
void TEspeakEngine::StopSink()
{
    m_feed.stop();
    if (m_sink) {
        m_sink->stop();
        delete m_sink;
        m_sink = nullptr;
    }
    m_out = nullptr;
}
