#pragma once

// The reader's speech state: stopped, speaking or paused, the go-on flag that makes the end of a
// page turn to the next one, the voice menu with its choice, rate and volume. Holds no widget:
// TSpeechUi shows what UiState() says and forwards the user's commands here.

#include "ansistring.h"
#include "speechengine.h"

#include <QObject>
#include <QStringList>

#include <functional>

struct TTavioSet;

enum TSpeechState : int { ssStopped = 0, ssSpeaking = 1, ssPaused = 2 };

// Bits of the voice check: what the system offers for speech.
enum TSpeechCheckFlag : int {
    kSpeechUnsupported = 1, // no voice, or the engine failed
    kSpeechVoices = 2, // voices are installed
    kSpeechChinese = 4, // at least one Chinese voice
    kSpeechPreferred = 8, // "VW Lily" or "VW Wang" is installed
};

// What the speech commands and pictures show.
struct TSpeechUiState
{
    bool speechEnabled = true; // ASpeech
    QString speechCaption; // ASpeech's caption and hint: "朗读" or "继续朗读"
    bool pauseEnabled = false; // APauseSpeech
    bool stopEnabled = false; // AStopSpeech
    bool doSpeechChecked = false; // ADoSpeech
    bool doSpeechEnabled = true;
    bool doSpeechVisible = true;
    bool hotButtonEnabled = true; // hotbtn_speech
    bool speakingPictureVisible = false; // img_speech
    bool pausePictureVisible = false; // img_Pause
    int levelWidth = 0; // Shp_level, pixels
    bool slidersEnabled = true;
    bool edgeHints = true; // the hints of the two page-edge strips
    QString voiceLabel; // Lab_Speecher
    int checkedVoice = -1; // the checked item of Pop_Speecher
    bool operator==(const TSpeechUiState& o) const;
};

class TSpeechController : public QObject
{
    Q_OBJECT
public:
    // Neither is owned; the settings record gives and keeps Speecher, SpeechRate, SpeechVolume.
    TSpeechController(TSpeechEngine* engine, TTavioSet* settings, QObject* parent = nullptr);

    // Where the text of the shown page (or spread) comes from when a reading starts.
    void setTextSource(std::function<AnsiString()> source) { m_textSource = std::move(source); }

    // Builds the voice menu from the engine and chooses a voice; returns the check flags.
    int BuildVoiceMenu();
    int checkFlags() const { return m_flags; }
    // Names of the installed voices (cmb_Speech) and the captions of the menu items.
    const QStringList& voiceNames() const { return m_names; }
    const QStringList& voiceCaptions() const { return m_captions; }
    int chosenVoice() const { return m_chosen; }
    // A voice picked from the menu: the reading stops first.
    void ChooseVoice(int index);

    // The commands.
    void ASpeech();
    void APauseSpeech();
    void AStopSpeech();
    // ADoSpeech after its check mark has toggled.
    void DoSpeechToggled(bool checked);
    // Closing or hiding to the tray.
    void StopIfSpeaking();

    // The sliders; the stored setting is what the engine reports back.
    void SetRate(int rate);
    void SetVolume(int volume);
    int rate() const;
    int volume() const;

    // A book has been opened: speech is only for text books.
    void SetTextBook(bool textBook);

    TSpeechState state() const { return m_state; }
    bool goOn() const { return m_goOn; }
    // The reader's settings command is off while speaking.
    bool settingsAllowed() const { return m_state != ssSpeaking; }
    const TSpeechUiState& UiState() const { return m_shownState; }

signals:
    void uiChanged();
    // End of a page read with the go-on flag: turn to the next page, speaking (ShowPage's go-on
    // argument true). At the last page the reader turns nothing and the reading has ended.
    void nextPageRequested();
    // Reading and pausing switch automatic page turning off.
    void autoPageStopRequested();

private:
    void OnStreamEnded();
    void OnAudioLevel(int level);
    void OnSpeakFailed();
    void SelectVoice(int index);
    void SetStopped();
    void Refresh();

    TSpeechEngine* m_engine; // not owned
    TTavioSet* m_settings; // not owned
    std::function<AnsiString()> m_textSource;
    TSpeechState m_state = ssStopped;
    bool m_goOn = false;
    bool m_usable = true; // false once the voice menu found no voice or the engine failed
    bool m_textBook = true;
    bool m_blankText = false; // the page being read is the single space: no picture
    int m_flags = 0;
    QStringList m_names;
    QStringList m_captions;
    int m_chosen = -1;
    TSpeechUiState m_ui; // as the commands leave it
    TSpeechUiState m_shownState; // with what the voices and the book allow
};
