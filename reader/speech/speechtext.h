#pragma once

// The pure parts of reading aloud: which text is spoken for a page, and how the reader's rate
// scale maps onto words per minute.

#include "ansistring.h"

#include <QString>

// The text spoken for the shown page text (GBK): one space for an empty page, lines of one
// paragraph joined (not strict) so that they are read without a pause, then as Unicode. Bytes
// that are no GBK character and control characters other than line ends and tabs are dropped,
// so a damaged page cannot cut the text short or be read out as noise.
QString SpeechTextOf(const AnsiString& pageText);

// Rate -10..10 onto the synthesiser's 80..450 words per minute, 0 at 175; piecewise linear so
// that both ends are reached. Values outside -10..10 are clamped first.
inline constexpr int kSpeechRateMin = -10;
inline constexpr int kSpeechRateMax = 10;
inline constexpr int kWordsPerMinuteMin = 80;
inline constexpr int kWordsPerMinuteNormal = 175;
inline constexpr int kWordsPerMinuteMax = 450;
int ClampSpeechRate(int rate);
int WordsPerMinuteOfRate(int rate);
int ClampSpeechVolume(int volume);
