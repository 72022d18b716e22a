/*
 * Tests for the widget helpers: finding and playing wave files, setting a check box without
 * signals, measuring text width and reading a rich edit's selection. Wave files are written into
 * fresh test folders and then looked up by name. Text width is measured with a fixed-advance
 * measurer installed for the scope of a test, so the expected widths are plain character counts.
 * The real measurer is checked once, with full-width characters.
 */
#include "dialogtest.h"
#include "textmeasurer.h"
#include "widgethelpers.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QPainter>
#include <QSoundEffect>
#include <QTextCursor>
#include <QTextEdit>
#include <QtEndian>

namespace {

TEST(FindWaveResource, namesMatchCaseBlindWithOrWithoutTheExtension)
{
    const QString folder = MakeTestFolder(QStringLiteral("waves"));
    WriteTestFile(folder + QStringLiteral("/Wav_page1.wav"), WaveFile(0.005));
    WriteTestFile(folder + QStringLiteral("/WAV_PAGE2.WAV"), WaveFile(0.005));
    WriteTestFile(folder + QStringLiteral("/click"), WaveFile(0.005));
    WriteTestFile(folder + QStringLiteral("/notes.txt"), "x");
    // Each pair is a name asked for and the file expected, where an empty string means nothing is
    // found. Case is ignored and the extension is optional. A file without an extension is found
    // by its exact name, "notes" does not find notes.txt, and the empty name, the ".." path and
    // the backslash path all find nothing.
    const std::pair<const char*, const char*> cases[] = {
        { "wav_page1", "Wav_page1.wav" },
        { "Wav_page2", "WAV_PAGE2.WAV" },
        { "wav_page2.wav", "WAV_PAGE2.WAV" },
        { "CLICK", "click" },
        { "Wav_page3", "" },
        { "notes", "" },
        { "", "" },
        { "../waves/click", "" },
        { "sub\\click", "" },
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        const QString found = FindWaveResource(QString::fromLatin1(name), folder);
        // The expected result is the full path of folder, a slash and the file name, or an empty
        // string when nothing should match.
        EXPECT_EQ(found, *file ? folder + QLatin1Char('/') + QString::fromLatin1(file) : QString());
    }
    // Nothing is embedded under the resource folder in the tests.
    EXPECT_TRUE(FindWaveResource(QStringLiteral("Wav_page1")).isEmpty());
}

TEST(PlayWaveResource, missingSoundsAreSilentAndPresentOnesPlayWithoutWaiting)
{
    const QString folder = MakeTestFolder(QStringLiteral("waves-play"));
    WriteTestFile(folder + QStringLiteral("/Wav_page1.wav"), WaveFile(0.1));
    // A name with no matching file returns nullptr rather than an effect.
    EXPECT_EQ(PlayWaveResource(QStringLiteral("Wav_page9")), nullptr);
    EXPECT_EQ(PlayWaveFrom(folder, QStringLiteral("nothing")), nullptr);
    // Twice: the second call reuses the loaded sound. The test's sound server plays it.
    ASSERT_FALSE(QMediaDevices::audioOutputs().isEmpty());
    QSoundEffect* first = PlayWaveFrom(folder, QStringLiteral("wav_page1"));
    QSoundEffect* second = PlayWaveFrom(folder, QStringLiteral("WAV_PAGE1"));
    ASSERT_NE(first, nullptr);
    // A second request under a different case returns the same loaded effect. The effect is
    // parented to the application.
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->parent(), QCoreApplication::instance());
    EXPECT_TRUE(first->source().isLocalFile());
    EXPECT_TRUE(RunEventsUntil([&] { return first->status() == QSoundEffect::Ready; }));
    // The effect may already be playing. Otherwise the lambda records the first time
    // playingChanged reports playing, and the connection ends when listening is destroyed.
    bool played = first->isPlaying();
    QObject listening; // the effect outlives this test: the application owns it
    QObject::connect(
        first, &QSoundEffect::playingChanged, &listening, [&] { played = played || first->isPlaying(); });
    EXPECT_TRUE(RunEventsUntil([&] { return played; })) << "the sound plays on the output";
    Pump();
}

TEST(SetCheckedSilently, changesTheStateWithoutFiringAndLeavesTheHandlersConnected)
{
    QCheckBox box;
    int fired = 0;
    // The three handlers share one counter. The silent sets must leave it at 0 and must not leave
    // signals blocked, and a real click fires all three handlers for a count of 3.
    QObject::connect(&box, &QCheckBox::toggled, &box, [&fired] { ++fired; });
    QObject::connect(&box, &QCheckBox::stateChanged, &box, [&fired] { ++fired; });
    QObject::connect(&box, &QCheckBox::clicked, &box, [&fired] { ++fired; });
    SetCheckedSilently(&box, true);
    EXPECT_TRUE(box.isChecked());
    SetCheckedSilently(&box, false);
    EXPECT_FALSE(box.isChecked());
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(box.signalsBlocked());
    box.click();
    EXPECT_EQ(fired, 3);
    // A null box must be accepted without a crash.
    SetCheckedSilently(nullptr, true);
}

// Every character advances 10 pixels (11 in bold), whatever the font.
class FixedMeasurer : public TextMeasurer
{
public:
    // For example, "ab  " at 9 points drops to "ab" and measures 2 * 10 + em / 3, where em is 9 *
    // kMeasureDpi / 72. An empty line measures 0 wide.
    QSizeF MeasureString(const QString& text, const QString&, qreal pointSize, bool bold) const override
    {
        // As the real one: trailing blanks dropped, a third of the em added to a non-empty line.
        QString line = text;
        while (!line.isEmpty() && line.back() == QLatin1Char(' '))
            line.chop(1);
        const qreal em = pointSize * kMeasureDpi / 72.0;
        const qreal advance = bold ? 11 : 10;
        return QSizeF(line.isEmpty() ? 0 : line.size() * advance + em / 3, em);
    }
    using TextMeasurer::MeasureString;
};

TEST(GetTextWidth, countsEveryAdvanceBlanksIncludedWithoutTheMeasurersPadding)
{
    FixedMeasurer fixed;
    ScopedDefaultTextMeasurer scope(fixed);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(9);
    // Blanks count even at the ends, though the measurer drops trailing ones: "ab  " gives 40 and
    // "  " gives 20. The em/3 padding is left out, and only the first line counts, so "ab\r\ncdef"
    // gives 20 and "\nabc" gives 0.
    const std::pair<const char*, int> cases[] = {
        { "", 0 },
        { "a", 10 },
        { "ab", 20 },
        { "ab  ", 40 },
        { "  ", 20 },
        { "中文", 20 },
        { "ab\r\ncdef", 20 },
        { "\nabc", 0 },
    };
    for (const auto& [text, width] : cases)
        EXPECT_EQ(GetTextWidth(font, QString::fromUtf8(text)), width) << text;
    font.setBold(true);
    // In bold each character advances 11, so 2 * 11 = 22.
    EXPECT_EQ(GetTextWidth(font, QStringLiteral("ab")), 22);
    // A font sized in pixels measures the same.
    QFont pixels(QStringLiteral("Tahoma"));
    pixels.setPixelSize(12);
    // A font sized in pixels gives 3 * 10 = 30.
    EXPECT_EQ(GetTextWidth(pixels, QStringLiteral("abc")), 30);
    QImage canvas(10, 10, QImage::Format_RGB32);
    QPainter painter(&canvas);
    painter.setFont(font);
    // The painter overload uses the painter's font, which is still bold here, so 3 * 11 = 33.
    EXPECT_EQ(GetTextWidth(painter, QStringLiteral("abc")), 33);
}

TEST(GetTextWidth, fullWidthCharactersOfTheRealMeasurerTakeOneEmEach)
{
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(12); // 16 pixels at 96 dpi
    // Each full-width character takes one em, 2 * 16 = 32, and a trailing blank makes it wider.
    EXPECT_EQ(GetTextWidth(font, QStringLiteral("中文")), 32);
    EXPECT_EQ(GetTextWidth(font, QStringLiteral("中文 ")) > 32, true);
}

TEST(GetRichEditSelection, givesTheSelectionAsPlainTextWithCrLfOrAsRichText)
{
    QTextEdit edit;
    edit.setHtml(QStringLiteral("<p>第一段</p><p><b>第二段</b> 结束</p>"));
    // With no selection the result is empty.
    EXPECT_TRUE(GetRichEditSelection(&edit, kRichEditFormatPlain).isEmpty());
    QTextCursor cursor = edit.textCursor();
    cursor.select(QTextCursor::Document);
    edit.setTextCursor(cursor);
    // The paragraph break comes out as CRLF, although the edit's own plain text uses a single
    // newline.
    EXPECT_EQ(GetRichEditSelection(&edit, kRichEditFormatPlain), QStringLiteral("第一段\r\n第二段 结束"));
    // The rich form is HTML that carries the bold text as a font-weight style.
    const QString rich = GetRichEditSelection(&edit, kRichEditFormatRich);
    EXPECT_TRUE(rich.contains(QStringLiteral("<html")));
    EXPECT_TRUE(rich.contains(QStringLiteral("font-weight")));
    EXPECT_TRUE(rich.contains(QStringLiteral("第二段")));
    // The edit keeps its selection and text.
    EXPECT_TRUE(edit.textCursor().hasSelection());
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("第一段\n第二段 结束"));

    cursor.setPosition(1);
    // Positions 0 to 2 hold the first paragraph and 3 is the break. Selecting from 1 to 6 leaves
    // out the first character and takes the first two characters of the second paragraph.
    cursor.setPosition(6, QTextCursor::KeepAnchor); // across the paragraph break
    edit.setTextCursor(cursor);
    EXPECT_EQ(GetRichEditSelection(&edit, kRichEditFormatPlain), QStringLiteral("一段\r\n第二"));
    // A null edit gives an empty string.
    EXPECT_TRUE(GetRichEditSelection(nullptr, kRichEditFormatPlain).isEmpty());
}

} // namespace
