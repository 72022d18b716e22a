/*
 * Drives TSpeechController against TFakeSpeechEngine and checks the voice menu, the reading
 * states, page turning at the end of a stream and the rate and volume sliders. SpeechFixture wires
 * the controller to the fake and to a settings object, feeds it one page of GBK text and counts
 * the nextPageRequested and autoPageStopRequested signals. The engine's side of a stream is played
 * by calling End, Level or Fail on the fake. Tests build the voice menu before reading, and clear
 * the engine's call log where they compare the exact calls that follow.
 */
#include "ansistring.h"
#include "speechcontroller.h"

#include "fakespeechengine.h"
#include "settings.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

// Members are constructed in declaration order, so engine and settings exist before the controller
// that is given their addresses.
struct SpeechFixture
{
    TFakeSpeechEngine engine;
    TTavioSet settings;
    TSpeechController speech { &engine, &settings };
    // The text source set below returns this member when reading starts, so a test may change it
    // before calling ASpeech.
    AnsiString pageText = Gbk("床前明月光");
    int nextPages = 0;
    int autoPageStops = 0;

    // By default an English voice and a voice whose language is cmn; the first test expects the
    // second to be chosen.
    explicit SpeechFixture(QList<TSpeechVoice> voices = { TFakeSpeechEngine::Voice("English", "en"),
                               TFakeSpeechEngine::Voice("Chinese (Mandarin)", "cmn") })
    {
        engine.voices = std::move(voices);
        // The controller is already built when these are set, so the engine values checked after
        // BuildVoiceMenu reach it through that call or later.
        settings.speechRate = -1;
        settings.SpeechVolume = 50;
        speech.setTextSource([this] { return pageText; });
        // Using the controller as context ties each connection to its lifetime.
        QObject::connect(&speech, &TSpeechController::nextPageRequested, &speech, [this] { ++nextPages; });
        QObject::connect(
            &speech, &TSpeechController::autoPageStopRequested, &speech, [this] { ++autoPageStops; });
    }
};

} // namespace

TEST(SpeechVoiceMenu, ChineseVoice_isMarkedAndChosen)
{
    SpeechFixture f;
    // Both flags come back because one voice's language is cmn; that voice gets a marker in its
    // caption and is chosen over the first.
    EXPECT_EQ(f.speech.BuildVoiceMenu(), kSpeechVoices | kSpeechChinese);
    EXPECT_EQ(f.speech.voiceNames(), (QStringList { U("English"), U("Chinese (Mandarin)") }));
    EXPECT_EQ(f.speech.voiceCaptions(), (QStringList { U("English"), U("Chinese (Mandarin) [中文]") }));
    EXPECT_EQ(f.speech.chosenVoice(), 1);
    EXPECT_EQ(f.engine.voice, 1);
    EXPECT_EQ(f.speech.UiState().voiceLabel, U("Chinese (Mandarin)"));
    EXPECT_EQ(f.speech.UiState().checkedVoice, 1);
    EXPECT_EQ(f.settings.speecher, ToAnsi(U("Chinese (Mandarin)")));
    // Volume and rate come from the settings, and the level bar starts empty.
    EXPECT_EQ(f.engine.volumeValue, 50);
    EXPECT_EQ(f.engine.rateValue, -1);
    EXPECT_EQ(f.speech.UiState().levelWidth, 0);
}

// Traced from the cases: a saved voice that is present wins even over VW Lily; otherwise VW Lily,
// then VW Wang, then the first Chinese voice, then the first voice. A zh language counts as
// Chinese while yue and cmn-latn-pinyin do not, and a saved name with no match, such as Gone, is
// overwritten. Flag 8 appears only in cases holding a VW voice.
TEST(SpeechVoiceMenu, ChoiceOrder)
{
    const auto V = TFakeSpeechEngine::Voice;
    struct Case
    {
        const char* what;
        QList<TSpeechVoice> voices;
        // The voice name saved in the settings before the menu is built.
        const char* speecher;
        int chosen;
        int flags;
    } const cases[] = {
        { "Lily over Wang", { V("English", "en"), V("VW Wang", "cmn"), V("VW Lily", "cmn") }, "", 2,
            2 | 4 | 8 },
        { "a saved voice over Lily", { V("English", "en"), V("VW Lily", "cmn"), V("VW Wang", "cmn") },
            "English", 0, 2 | 4 | 8 },
        { "Wang without Lily", { V("cmn-a", "cmn"), V("VW Wang", "zh") }, "", 1, 2 | 4 | 8 },
        { "a missing saved voice is replaced", { V("English", "en"), V("cmn-a", "cmn") }, "Gone", 1, 2 | 4 },
        { "no Chinese voice: the first", { V("English", "en"), V("German", "de") }, "", 0, 2 },
        { "the saved voice at the first place", { V("English", "en"), V("cmn-a", "cmn") }, "English", 0,
            2 | 4 },
        { "Cantonese and pinyin are not Chinese", { V("yue", "yue"), V("pinyin", "cmn-latn-pinyin") }, "", 0,
            2 },
    };
    for (const Case& c : cases) {
        // A new fixture per case, so no voice list, call log or setting carries over.
        SpeechFixture f(c.voices);
        f.settings.speecher = AnsiString(c.speecher);
        EXPECT_EQ(f.speech.BuildVoiceMenu(), c.flags) << c.what;
        EXPECT_EQ(f.speech.chosenVoice(), c.chosen) << c.what;
        EXPECT_EQ(f.engine.voice, c.chosen) << c.what;
        EXPECT_EQ(f.settings.speecher, ToAnsi(c.voices[c.chosen].name)) << c.what;
    }
}

TEST(SpeechVoiceMenu, NoVoiceOrFailingEngine_disablesSpeech)
{
    // Both routes end with no voices: an empty list from a working engine, and a list hidden by
    // Voices reporting failure.
    for (const bool fails : { false, true }) {
        SpeechFixture f(fails ? QList<TSpeechVoice> { TFakeSpeechEngine::Voice("English", "en") }
                              : QList<TSpeechVoice> {});
        f.engine.fails = fails;
        EXPECT_EQ(f.speech.BuildVoiceMenu(), kSpeechUnsupported);
        const TSpeechUiState& ui = f.speech.UiState();
        EXPECT_FALSE(ui.speechEnabled);
        EXPECT_FALSE(ui.doSpeechEnabled);
        EXPECT_FALSE(ui.slidersEnabled);
        EXPECT_TRUE(f.speech.voiceNames().isEmpty());
        EXPECT_TRUE(ui.voiceLabel.isEmpty());
        // With no voice reading is refused: the state stays stopped and nothing reaches the
        // engine.
        f.speech.ASpeech();
        EXPECT_EQ(f.speech.state(), ssStopped);
        EXPECT_TRUE(f.engine.spoken.isEmpty());
    }
}

TEST(SpeechVoiceMenu, ChoosingAVoiceWhileReading_stopsFirst)
{
    SpeechFixture f;
    f.speech.BuildVoiceMenu();
    f.speech.ASpeech();
    f.engine.calls.clear();
    // Choosing a voice mid-page purges the engine before setting the voice and leaves the
    // controller stopped.
    f.speech.ChooseVoice(0);
    EXPECT_EQ(f.engine.calls, (QStringList { U("purge"), U("voice 0") }));
    EXPECT_EQ(f.speech.state(), ssStopped);
    EXPECT_EQ(f.settings.speecher, AnsiString("English"));
    EXPECT_EQ(f.speech.UiState().voiceLabel, U("English"));
}

TEST(SpeechStates, ReadPauseResumeStop_followTheActionTable)
{
    SpeechFixture f;
    f.speech.BuildVoiceMenu();
    // Each Row holds the expected state, the enabled flags of read, pause and stop, the toggle's
    // check, the two pictures, the edge hints and the read caption, checked after every step.
    struct Row
    {
        TSpeechState state;
        bool speech, pause, stop, checked, speakingPicture, pausePicture, edgeHints;
        const char* caption;
    };
    auto expectRow = [&](const Row& r, const char* step) {
        const TSpeechUiState& ui = f.speech.UiState();
        EXPECT_EQ(f.speech.state(), r.state) << step;
        EXPECT_EQ(ui.speechEnabled, r.speech) << step;
        EXPECT_EQ(ui.pauseEnabled, r.pause) << step;
        EXPECT_EQ(ui.stopEnabled, r.stop) << step;
        EXPECT_EQ(ui.doSpeechChecked, r.checked) << step;
        EXPECT_EQ(ui.speakingPictureVisible, r.speakingPicture) << step;
        EXPECT_EQ(ui.pausePictureVisible, r.pausePicture) << step;
        EXPECT_EQ(ui.edgeHints, r.edgeHints) << step;
        EXPECT_EQ(ui.speechCaption, U(r.caption)) << step;
    };
    expectRow({ ssStopped, true, false, false, false, false, false, true, "朗读" }, "start");
    f.engine.calls.clear();
    f.speech.ASpeech();
    expectRow({ ssSpeaking, false, true, true, true, true, false, false, "朗读" }, "read");
    EXPECT_TRUE(f.speech.goOn());
    EXPECT_FALSE(f.speech.settingsAllowed());
    f.speech.APauseSpeech();
    expectRow({ ssPaused, true, false, true, false, false, true, false, "继续朗读" }, "pause");
    EXPECT_TRUE(f.speech.settingsAllowed());
    // Read while paused resumes the engine rather than speaking the page again, which is why only
    // one text is spoken.
    f.speech.ASpeech();
    expectRow({ ssSpeaking, false, true, true, true, true, false, false, "朗读" }, "resume");
    f.speech.APauseSpeech();
    f.speech.AStopSpeech();
    expectRow({ ssStopped, true, false, false, false, false, false, true, "朗读" }, "stop");
    EXPECT_FALSE(f.speech.goOn());
    // A paused voice resumes before it is purged; resuming never speaks the page again.
    EXPECT_EQ(f.engine.calls,
        (QStringList { U("speak"), U("pause"), U("resume"), U("pause"), U("resume"), U("purge") }));
    EXPECT_EQ(f.engine.spoken, (QStringList { U("床前明月光") }));
    EXPECT_EQ(f.autoPageStops, 4); // read, pause, resume, pause
}

// The checkable toggle reads when checked and pauses when unchecked; checking it again resumes, so
// the page is spoken once.
TEST(SpeechStates, DoSpeechToggle_readsAndPauses)
{
    SpeechFixture f;
    f.speech.BuildVoiceMenu();
    f.speech.DoSpeechToggled(true);
    EXPECT_EQ(f.speech.state(), ssSpeaking);
    f.speech.DoSpeechToggled(false);
    EXPECT_EQ(f.speech.state(), ssPaused);
    EXPECT_FALSE(f.speech.UiState().doSpeechChecked);
    f.speech.DoSpeechToggled(true);
    EXPECT_EQ(f.speech.state(), ssSpeaking);
    EXPECT_EQ(f.engine.spoken.size(), 1);
}

TEST(SpeechStates, EndOfStream_turnsToTheNextPage)
{
    SpeechFixture f;
    f.speech.BuildVoiceMenu();
    f.speech.ASpeech();
    // A level of 30 gives a level bar width of 60 while speaking.
    f.engine.Level(30);
    EXPECT_EQ(f.speech.UiState().levelWidth, 60);
    // The end of the stream asks for the next page once and returns to stopped with an empty level
    // bar.
    f.engine.End();
    EXPECT_EQ(f.nextPages, 1);
    EXPECT_EQ(f.speech.state(), ssStopped);
    EXPECT_EQ(f.speech.UiState().levelWidth, 0);
    // End of stream is no stop: nothing is purged.
    EXPECT_FALSE(f.engine.calls.contains(U("purge")));
}

TEST(SpeechStates, StoppedBeforeTheEnd_turnsNothing)
{
    SpeechFixture f;
    f.speech.BuildVoiceMenu();
    f.speech.ASpeech();
    f.speech.AStopSpeech();
    f.engine.End(); // a late end from the engine
    // The stop already left the controller stopped, so the late end turns no page.
    EXPECT_EQ(f.nextPages, 0);
    EXPECT_EQ(f.speech.state(), ssStopped);
}

TEST(SpeechStates, FailedSpeaking_stopsQuietlyWithoutTurning)
{
    SpeechFixture f;
    f.speech.BuildVoiceMenu();
    f.speech.ASpeech();
    // A speak failure stops without a page turn, and the read command stays enabled so reading can
    // start again.
    f.engine.Fail();
    EXPECT_EQ(f.speech.state(), ssStopped);
    EXPECT_FALSE(f.speech.goOn());
    EXPECT_EQ(f.nextPages, 0);
    EXPECT_TRUE(f.speech.UiState().speechEnabled);
}

TEST(SpeechStates, EmptyPage_isSpokenAsASpaceWithoutThePicture)
{
    SpeechFixture f;
    // An empty page is sent as one space; the speaking picture stays hidden, yet the end of that
    // stream still turns the page.
    f.pageText.clear();
    f.speech.BuildVoiceMenu();
    f.speech.ASpeech();
    EXPECT_EQ(f.engine.spoken, (QStringList { QStringLiteral(" ") }));
    EXPECT_FALSE(f.speech.UiState().speakingPictureVisible);
    f.engine.End();
    EXPECT_EQ(f.nextPages, 1);
}

TEST(SpeechStates, LevelWhileStopped_isIgnored)
{
    SpeechFixture f;
    f.speech.BuildVoiceMenu();
    // Level reports are ignored unless speaking, so the bar stays at zero.
    f.engine.Level(50);
    EXPECT_EQ(f.speech.UiState().levelWidth, 0);
}

TEST(SpeechStates, StopIfSpeaking_leavesAPauseAlone)
{
    SpeechFixture f;
    f.speech.BuildVoiceMenu();
    f.speech.ASpeech();
    f.speech.APauseSpeech();
    // StopIfSpeaking acts only in ssSpeaking: a pause is kept, reading is stopped.
    f.speech.StopIfSpeaking();
    EXPECT_EQ(f.speech.state(), ssPaused);
    f.speech.ASpeech();
    f.speech.StopIfSpeaking();
    EXPECT_EQ(f.speech.state(), ssStopped);
}

TEST(SpeechStates, PauseWhileStopped_doesNothing)
{
    SpeechFixture f;
    f.speech.BuildVoiceMenu();
    f.engine.calls.clear();
    f.speech.APauseSpeech();
    EXPECT_EQ(f.speech.state(), ssStopped);
    EXPECT_TRUE(f.engine.calls.isEmpty());
}

TEST(SpeechBooks, PictureBook_disablesAndHidesTheCommands)
{
    SpeechFixture f;
    f.speech.BuildVoiceMenu();
    // SetTextBook(false) disables and hides the reading commands and makes ASpeech do nothing;
    // SetTextBook(true) brings them back.
    f.speech.SetTextBook(false);
    TSpeechUiState ui = f.speech.UiState();
    EXPECT_FALSE(ui.speechEnabled);
    EXPECT_FALSE(ui.doSpeechEnabled);
    EXPECT_FALSE(ui.doSpeechVisible);
    EXPECT_FALSE(ui.hotButtonEnabled);
    f.speech.ASpeech();
    EXPECT_EQ(f.speech.state(), ssStopped);
    // A text book opened after it gets speech back.
    f.speech.SetTextBook(true);
    ui = f.speech.UiState();
    EXPECT_TRUE(ui.speechEnabled);
    EXPECT_TRUE(ui.doSpeechVisible);
    EXPECT_TRUE(ui.hotButtonEnabled);
}

TEST(SpeechSliders, StoreWhatTheEngineReportsBack)
{
    SpeechFixture f;
    f.speech.BuildVoiceMenu();
    struct Case
    {
        int rate, storedRate, volume, storedVolume;
    } const cases[] = { { -10, -10, 0, 0 }, { 10, 10, 100, 100 }, { 14, 10, 130, 100 }, { 3, 3, 42, 42 } };
    for (const Case& c : cases) {
        f.speech.SetRate(c.rate);
        f.speech.SetVolume(c.volume);
        EXPECT_EQ(f.settings.speechRate, c.storedRate);
        EXPECT_EQ(f.settings.SpeechVolume, c.storedVolume);
        EXPECT_EQ(f.speech.rate(), c.storedRate);
    }
}
