// A second start while the first reader is still starting, its start-up speech check up: the second
// hands its book over and ends at once, saying nothing; the first opens that book once the check is
// answered.
#include "clicks.h"
#include "frmcheckspeech.h"
#include "frmmain.h"
#include "programtable.h"
#include "singleinstance.h"
#include "windowtestsupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kStartMs = 120000; // a sanitizer build starts slowly

QStringList LogLines(const QString& log)
{
    return QString::fromUtf8(ReadTestFile(log)).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(StartWhileStarting, TheSecondStartHandsItsBookOverAtOnceAndItOpensWhenTheCheckIsAnswered)
{
    SetQuietReaderSettings();
    TavioSet.PromptCheckSpeech = true; // as in a new profile
    SaveSettings(kGroupAll);
    SetUpAppFolder();
    const QString folder = MakeTestFolder(QStringLiteral("books"));
    const QString first = BookWithTextPages(folder, "first.pfq", 2);
    const QString second = BookWithTextPages(folder, "second.pfq", 2);

    // This process is the first reader: it holds the lock from its start on, as the program does.
    SingleInstanceLock lock(kProgramReader);
    ASSERT_TRUE(lock.tryLock());
    ClearPendingQuit();
    auto window = std::make_unique<TFrm_main>(first, false);

    const QString openLog = folder + QStringLiteral("/opened.log");
    const QString messageLog = folder + QStringLiteral("/messages.log");
    QProcess secondStart;
    QProcessEnvironment env = ChildProgramEnvironment();
    env.insert(QStringLiteral("TAVIO_READER_OPEN_LOG"), openLog);
    env.insert(QStringLiteral("TAVIO_MESSAGE_LOG"), messageLog);
    secondStart.setProcessEnvironment(env);
    secondStart.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    // While the check is up, the second start runs to its end; then the check is answered.
    bool asked = false;
    bool endedWhileAsking = false;
    QString bookWhileAsking;
    QElapsedTimer up;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* check = qobject_cast<TFrm_CheckSpeech*>(QApplication::activeModalWidget());
        if (!check)
            return;
        if (!asked) {
            asked = true;
            up.start();
            secondStart.start(QStringLiteral(TAVIO_READER_EXE), { second });
            return;
        }
        const bool ended = secondStart.state() == QProcess::NotRunning;
        if (!ended && up.elapsed() < kStartMs)
            return;
        poll.stop();
        endedWhileAsking = ended;
        bookWhileAsking = window->BookPath();
        EXPECT_TRUE(ClickControl(check->btn_close));
    });
    poll.start();
    ASSERT_TRUE(window->FormCreate());
    poll.stop();
    ASSERT_TRUE(asked) << "the speech check came up at start";
    ASSERT_TRUE(endedWhileAsking) << "the second start ended while the first reader still asked";
    EXPECT_EQ(secondStart.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(secondStart.exitCode(), 0);
    EXPECT_TRUE(LogLines(messageLog).isEmpty()) << LogLines(messageLog).join(u' ').toStdString();
    EXPECT_TRUE(LogLines(openLog).isEmpty()) << "the second start opened no window of its own";
    EXPECT_EQ(bookWhileAsking, first) << "the handed book waits for the question";

    ASSERT_TRUE(RunEventsUntil([&] { return window->BookPath() == second; }, kStartMs))
        << window->BookPath().toStdString();
    EXPECT_TRUE(window->isVisible());
    window.reset();
    lock.unlock();
}
