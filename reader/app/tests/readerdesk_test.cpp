// The reader on a desktop of its own (a real X server, xcb): what the screen shows after page
// turns by key, read from the X server's pixels. Offscreen tests grab() the widget, which paints
// it anew, so they cannot see a frame that stayed on the screen.
#include "makerbooks.h"
#include "settings.h"
#include "testdesk.h"
#include "testsupport.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

constexpr int kStartMs = 120000; // a sanitizer build starts slowly
constexpr int kSteadyMs = 60000;

QString ReaderTitle()
{
    return QStringLiteral("Tavio");
}

void StartReader(TTestDesk& desk, QProcess& reader, const QString& book, const QString& messageLog)
{
    QProcessEnvironment env = desk.environment(ChildProgramEnvironment());
    env.insert(QStringLiteral("TAVIO_MESSAGE_LOG"), messageLog);
    reader.setProcessEnvironment(env);
    reader.setProcessChannelMode(QProcess::ForwardedChannels);
    reader.start(QStringLiteral(TAVIO_READER_EXE), { book });
    ASSERT_TRUE(reader.waitForStarted(kStartMs));
    ASSERT_TRUE(RunEventsUntil(
        [&] { return reader.state() != QProcess::Running || !desk.shownWindow(ReaderTitle()).isEmpty(); },
        kStartMs))
        << "the reader's window shows";
    ASSERT_EQ(reader.state(), QProcess::Running);
}

// How two screens differ, for the failure message; both are kept for a look.
std::string Difference(const QImage& shown, const QImage& expected, const QString& name)
{
    if (shown.size() != expected.size())
        return "the screens differ in size";
    int count = 0;
    QRect box;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) != expected.pixel(x, y)) {
                ++count;
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    const QString folder = TestOutputFolder();
    QDir().mkpath(folder);
    shown.save(folder + QStringLiteral("/reader-desk-%1-shown.png").arg(name));
    expected.save(folder + QStringLiteral("/reader-desk-%1-expected.png").arg(name));
    std::ostringstream out;
    out << count << " pixels differ, within " << box.x() << "," << box.y() << " " << box.width() << "x"
        << box.height() << " (pictures in " << folder.toStdString() << ")";
    return out.str();
}

} // namespace

// After each turn by key (one key, keys pressed while a turn runs, a held key that repeats, long
// jumps, a key at the last spread), with the turn sounds playing, the screen holds the very spread
// the reader draws afresh when it jumps there without a turn: End, then Tab (back to the page
// before the jump).
TEST(ReaderDesk, keyTurnsLeaveOnTheScreenTheSpreadTheReaderDrawsThere)
{
    TTestDesk desk(QStringLiteral("reader-turns"));
    ASSERT_TRUE(desk.ready()) << desk.why().toStdString();
    ASSERT_TRUE(SetUpMakerAppFolder(MakeTestFolder(QStringLiteral("desk-maker-app"))));
    QString error;
    const QString book
        = MakeMakerBook(MakeTestFolder(QStringLiteral("desk-books")), QStringLiteral("春江"), 6, &error);
    ASSERT_FALSE(book.isEmpty()) << error.toStdString();
    SetDefaultSettings();
    // The reader has the test's sound output: it would ask at its first start whether speech works.
    TavioSet.PromptCheckSpeech = false;
    SaveSettings(kGroupReader);
    const QString messages = desk.folder() + QStringLiteral("/messages.log");

    QProcess reader;
    StartReader(desk, reader, book, messages);
    // Away from the page corners, which turn by hand when hovered.
    ASSERT_TRUE(desk.movePointer(4, 4));
    QImage previous = desk.steadyScreen(kSteadyMs);
    ASSERT_FALSE(previous.isNull()) << "the screen holds still once the book shows (or import is missing)";

    const auto press = [&desk](const QStringList& keys, int delayMs = 100) {
        return [&desk, keys, delayMs] { return desk.pressKeys(ReaderTitle(), keys, delayMs); };
    };
    const QString right = QStringLiteral("Right");
    const QString left = QStringLiteral("Left");
    struct Step
    {
        const char* name;
        std::function<bool()> keys;
        bool turns = true; // false: the spread stays
    };
    const Step steps[] = {
        { "Right from the cover", press({ right }) },
        { "Right", press({ right }) },
        { "Right again", press({ right }) },
        { "three Rights 30 ms apart, two of them while a turn runs", press({ right, right, right }, 30) },
        { "Right held for a second, repeating",
            [&desk] { return desk.holdKey(ReaderTitle(), QStringLiteral("Right"), 1000); } },
        { "Left", press({ left }) },
        { "two Lefts 30 ms apart", press({ left, left }, 30) },
        { "End", press({ QStringLiteral("End") }) },
        { "Left from the last spread", press({ left }) },
        // A made book ends on its inside back cover: a flap with a strip of the cover picture.
        { "Right onto the last spread", press({ right }) },
        { "Right at the last spread", press({ right }), false },
        { "Home", press({ QStringLiteral("Home") }) },
        { "Right from the cover once more", press({ right }) },
        // Nothing but the turn's own last frame paints the cover there: no annotations, no assist line.
        { "Left back onto the cover", press({ left }) },
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ++index;
        ASSERT_TRUE(step.keys());
        const QImage turned = desk.steadyScreen(kSteadyMs);
        ASSERT_FALSE(turned.isNull()) << "the screen holds still after the turn";
        if (step.turns)
            EXPECT_NE(turned, previous) << "the key changed the spread";
        else
            EXPECT_EQ(turned, previous) << "the spread stayed";
        // The same spread drawn afresh: End records the page on screen as the one to return to.
        ASSERT_TRUE(desk.pressKeys(ReaderTitle(), { QStringLiteral("End") }));
        ASSERT_FALSE(desk.steadyScreen(kSteadyMs).isNull());
        ASSERT_TRUE(desk.pressKeys(ReaderTitle(), { QStringLiteral("Tab") }));
        const QImage drawn = desk.steadyScreen(kSteadyMs);
        ASSERT_FALSE(drawn.isNull());
        EXPECT_TRUE(turned == drawn) << Difference(turned, drawn, QString::number(index));
        previous = drawn;
    }
    EXPECT_EQ(QString::fromUtf8(ReadTestFile(messages)), QString()) << "no message came up";
    reader.terminate();
    EXPECT_TRUE(reader.waitForFinished(kStartMs));
}
