/*
 * Drives reading aloud between the reader's UI and a speech engine. It keeps a state (stopped,
 * speaking, paused) and a wanted UI state m_ui; Refresh turns that into the shown state, disabling
 * controls when no voice is usable or the book is not a text book, and emits uiChanged.
 * BuildVoiceMenu loads the engine's voices, sets the support flags and picks a voice; ASpeech,
 * APauseSpeech and AStopSpeech change the state and call the engine, whose signals come back to
 * OnStreamEnded, OnAudioLevel and OnSpeakFailed. Voice, rate and volume are written to the
 * settings as the engine accepts them.
 */
#include "speechcontroller.h"

#include "ansistring.h"
#include "settings.h"
#include "speechtext.h"

#include <algorithm>

namespace {

// The two voices that read Chinese best where they are installed.
const char* const kPreferredVoices[] = { "VW Lily", "VW Wang" };

} // namespace

// "zh", "zh-yue" and "cmn" count as Chinese, any case; "cmn-latn-pinyin" does not, because of its
// "latn" part.
bool IsChineseVoice(const TSpeechVoice& voice)
{
    const QString lang = voice.language.toLower();
    return lang == QLatin1String("cmn") || lang == QLatin1String("zh")
        || lang.startsWith(QLatin1String("zh-"))
        || (lang.startsWith(QLatin1String("cmn-")) && !lang.contains(QLatin1String("latn")));
}

bool TSpeechUiState::operator==(const TSpeechUiState& o) const
{
    return speechEnabled == o.speechEnabled && speechCaption == o.speechCaption
        && pauseEnabled == o.pauseEnabled && stopEnabled == o.stopEnabled
        && doSpeechChecked == o.doSpeechChecked && doSpeechEnabled == o.doSpeechEnabled
        && doSpeechVisible == o.doSpeechVisible && hotButtonEnabled == o.hotButtonEnabled
        && speakingPictureVisible == o.speakingPictureVisible && pausePictureVisible == o.pausePictureVisible
        && levelWidth == o.levelWidth && slidersEnabled == o.slidersEnabled && edgeHints == o.edgeHints
        && voiceLabel == o.voiceLabel && checkedVoice == o.checkedVoice;
}

TSpeechController::TSpeechController(TSpeechEngine* engine, TTavioSet* settings, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_settings(settings)
{
    // The shown state starts equal to the wanted one, before any Refresh.
    m_ui.speechCaption = U("朗读");
    m_shownState = m_ui;
    connect(m_engine, &TSpeechEngine::streamEnded, this, &TSpeechController::OnStreamEnded);
    connect(m_engine, &TSpeechEngine::audioLevel, this, &TSpeechController::OnAudioLevel);
    connect(m_engine, &TSpeechEngine::speakFailed, this, &TSpeechController::OnSpeakFailed);
}

int TSpeechController::BuildVoiceMenu()
{
    // A new voice must not cut into a page being read.
    if (m_state != ssStopped)
        AStopSpeech();
    // Clearing first means a failed load leaves no voice chosen or labelled.
    m_ui.voiceLabel.clear();
    m_ui.checkedVoice = -1;
    m_names.clear();
    m_captions.clear();
    m_chosen = -1;

    bool ok = true;
    const QList<TSpeechVoice> voices = m_engine->Voices(&ok);
    // A failed load and an empty list are both reported as unsupported, and m_usable then disables
    // every control in Refresh.
    if (!ok || voices.isEmpty()) {
        m_flags = kSpeechUnsupported;
        m_usable = false;
        Refresh();
        return m_flags;
    }

    int firstChinese = -1;
    int chineseCount = 0;
    for (int i = 0; i < voices.size(); ++i) {
        const bool chinese = IsChineseVoice(voices[i]);
        m_names.append(voices[i].name);
        m_captions.append(chinese ? voices[i].name + U(" [中文]") : voices[i].name);
        if (chinese) {
            if (firstChinese < 0)
                firstChinese = i;
            ++chineseCount;
        }
    }
    m_flags = kSpeechVoices | (chineseCount > 0 ? kSpeechChinese : 0);
    m_usable = true;

    // Choice order: the first preferred name found, in the list's order; otherwise the first
    // Chinese voice; otherwise voice 0; a saved name that is still installed overrides all three.
    int choice = 0;
    bool preferred = false;
    for (const char* name : kPreferredVoices) {
        const int at = m_names.indexOf(QString::fromLatin1(name));
        if (at >= 0) {
            choice = at;
            preferred = true;
            break;
        }
    }
    if (preferred)
        m_flags |= kSpeechPreferred;
    else if (firstChinese >= 0)
        choice = firstChinese;
    if (!m_settings->speecher.isEmpty()) {
        const int saved = m_names.indexOf(FromAnsi(m_settings->speecher));
        if (saved >= 0)
            choice = saved;
    }
    SelectVoice(choice);

    // The engine clamps both values, and the clamped ones are stored back.
    m_settings->SpeechVolume = m_engine->SetVolume(m_settings->SpeechVolume);
    m_settings->speechRate = m_engine->SetRate(m_settings->speechRate);
    m_ui.levelWidth = 0;
    Refresh();
    return m_flags;
}

void TSpeechController::SelectVoice(int index)
{
    // Out-of-range indices leave the current voice as it is; the chosen name is saved in settings
    // through ToAnsi.
    if (index < 0 || index >= m_names.size())
        return;
    m_chosen = index;
    m_ui.checkedVoice = index;
    m_engine->SetVoice(index);
    m_ui.voiceLabel = m_names[index];
    m_settings->speecher = ToAnsi(m_names[index]);
}

void TSpeechController::ChooseVoice(int index)
{
    if (index < 0 || index >= m_names.size())
        return;
    if (m_state != ssStopped)
        AStopSpeech();
    SelectVoice(index);
    Refresh();
}

void TSpeechController::ASpeech()
{
    // Does nothing without a usable voice or a text book, or while already speaking.
    if (!m_usable || !m_textBook || m_state == ssSpeaking)
        return;
    emit autoPageStopRequested();
    // m_goOn makes a normal end of the page request the next page.
    m_goOn = true;
    if (m_state == ssPaused) {
        m_state = ssSpeaking;
        m_engine->Resume();
    } else {
        const AnsiString text = m_textSource ? m_textSource() : AnsiString();
        // A blank page, empty or a single space, is still spoken, but the speaking picture stays
        // hidden.
        m_blankText = text.isEmpty() || text == " ";
        m_state = ssSpeaking;
        m_engine->Speak(SpeechTextOf(text));
    }
    m_ui.speakingPictureVisible = !m_blankText;
    m_ui.speechEnabled = false;
    m_ui.speechCaption = U("朗读");
    m_ui.pauseEnabled = true;
    m_ui.stopEnabled = true;
    m_ui.doSpeechChecked = true;
    m_ui.pausePictureVisible = false;
    m_ui.edgeHints = false;
    Refresh();
}

void TSpeechController::APauseSpeech()
{
    if (m_state != ssSpeaking)
        return;
    emit autoPageStopRequested();
    m_engine->Pause();
    m_state = ssPaused;
    m_ui.speakingPictureVisible = false;
    m_ui.pausePictureVisible = true;
    m_ui.pauseEnabled = false;
    m_ui.speechEnabled = true;
    // The speak button now reads "继续朗读" and resumes the paused page instead of starting it again.
    m_ui.speechCaption = U("继续朗读");
    m_ui.stopEnabled = true;
    // The check mark says whether it is reading, so V always turns the other way.
    m_ui.doSpeechChecked = false;
    Refresh();
}

void TSpeechController::AStopSpeech()
{
    if (m_state == ssPaused)
        m_engine->Resume();
    // Cleared before Purge, so no end signal that still arrives can request the next page.
    m_goOn = false;
    m_engine->Purge();
    SetStopped();
    Refresh();
}

void TSpeechController::SetStopped()
{
    m_state = ssStopped;
    m_ui.speakingPictureVisible = false;
    m_ui.pausePictureVisible = false;
    m_ui.doSpeechChecked = false;
    m_ui.levelWidth = 0;
    m_ui.edgeHints = true;
    m_ui.slidersEnabled = true;
    m_ui.speechEnabled = true;
    m_ui.speechCaption = U("朗读");
    m_ui.pauseEnabled = false;
    m_ui.stopEnabled = false;
}

// checked starts or resumes reading, unchecked pauses.
void TSpeechController::DoSpeechToggled(bool checked)
{
    if (checked)
        ASpeech();
    else
        APauseSpeech();
    // A toggle that changed nothing (no book for speech, nothing to pause) puts the mark back.
    Refresh();
}

void TSpeechController::StopIfSpeaking()
{
    if (m_state == ssSpeaking)
        AStopSpeech();
}

// The rate the engine accepts, after clamping, is stored in settings.
void TSpeechController::SetRate(int rate)
{
    m_settings->speechRate = m_engine->SetRate(rate);
}

void TSpeechController::SetVolume(int volume)
{
    m_settings->SpeechVolume = m_engine->SetVolume(volume);
}

int TSpeechController::rate() const
{
    return m_engine->Rate();
}

int TSpeechController::volume() const
{
    return m_engine->Volume();
}

void TSpeechController::SetTextBook(bool textBook)
{
    m_textBook = textBook;
    Refresh();
}

void TSpeechController::OnStreamEnded()
{
    if (m_state == ssStopped)
        return;
    // Read before SetStopped clears the state, so the next page is asked for only after the UI
    // shows the stop.
    const bool goOn = m_goOn;
    m_goOn = false;
    SetStopped();
    Refresh();
    if (goOn)
        emit nextPageRequested();
}

void TSpeechController::OnAudioLevel(int level)
{
    if (m_state != ssSpeaking)
        return;
    // Levels map to a bar width of 0..200, e.g. 37 gives 74.
    m_ui.levelWidth = std::clamp(level, 0, 100) * 2;
    Refresh();
}

void TSpeechController::OnSpeakFailed()
{
    // A failure never asks for the next page.
    if (m_state == ssStopped)
        return;
    m_goOn = false;
    SetStopped();
    Refresh();
}

void TSpeechController::Refresh()
{
    // m_ui itself is left unchanged, so the wanted state comes back once voices are usable or a
    // text book is open again.
    TSpeechUiState shown = m_ui;
    if (!m_usable) {
        shown.speechEnabled = false;
        shown.pauseEnabled = false;
        shown.stopEnabled = false;
        shown.doSpeechEnabled = false;
        shown.slidersEnabled = false;
    }
    if (!m_textBook) {
        shown.speechEnabled = false;
        shown.doSpeechEnabled = false;
        shown.doSpeechVisible = false;
        shown.hotButtonEnabled = false;
    }
    m_shownState = shown;
    emit uiChanged();
}
