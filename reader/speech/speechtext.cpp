/*
 * Turns a GBK page into the text given to the synthesiser, and clamps the reader's rate and volume
 * scales, mapping rate onto words per minute with a separate slope on each side of zero.
 */
#include "speechtext.h"

#include "rounding.h"
#include "textutils.h"

#include <algorithm>

QString SpeechTextOf(const AnsiString& pageText)
{
    const AnsiString source = pageText.isEmpty() ? AnsiString(" ") : pageText;
    const QString decoded = FromAnsi(JoinParagraphs(source, false));
    QString out;
    out.reserve(decoded.size());
    for (const QChar c : decoded) {
        if (c == QChar::ReplacementCharacter)
            continue;
        if (c.unicode() < 0x20 && c != u'\r' && c != u'\n' && c != u'\t')
            continue;
        if (c.unicode() == 0x7F)
            continue;
        out.append(c);
    }
    // A page of nothing but damaged bytes still gets its end of stream.
    if (out.isEmpty())
        out = QStringLiteral(" ");
    return out;
}

int ClampSpeechRate(int rate)
{
    return std::clamp(rate, kSpeechRateMin, kSpeechRateMax);
}

int WordsPerMinuteOfRate(int rate)
{
    const int r = ClampSpeechRate(rate);
    // Each side has its own slope, so both ends are reached exactly: -10 gives 80 and 10 gives
    // 450, -4 gives 175 - 4 * 9.5 = 137, and 2 gives 175 + 2 * 27.5 = 230.
    if (r <= 0)
        return RoundHalfEven(
            kWordsPerMinuteNormal + r * double(kWordsPerMinuteNormal - kWordsPerMinuteMin) / -kSpeechRateMin);
    return RoundHalfEven(
        kWordsPerMinuteNormal + r * double(kWordsPerMinuteMax - kWordsPerMinuteNormal) / kSpeechRateMax);
}

int ClampSpeechVolume(int volume)
{
    return std::clamp(volume, 0, 100);
}
