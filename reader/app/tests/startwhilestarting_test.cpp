// A second start while the first reader is still starting, its start-up speech check up: the second
// hands its book over and ends at once, saying nothing; the first opens that book once the check is
// answered.
#include "clicks.h"
#include "frmcheckspeech.h"
#include "frmmain.h"
#include "handoff.h"
#include "programtable.h"
#include "singleinstance.h"
#include "windowtestsupport.h"

#include <QElapsedTimer>
#include <QMessageBox>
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

// The first reader cannot read its own book and ends after saying so; a book handed to it while it
// said so opens in a reader of its own.
TEST(StartWhileStarting, ABookHandedToAReaderWhoseStartFailsOpensInANewReader)
{
    SetQuietReaderSettings();
    SaveSettings(kGroupAll);
    const QString app = SetUpAppFolder();
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVIO_READER_EXE), app + QStringLiteral("/Tavio")));
    const QString folder = MakeTestFolder(QStringLiteral("books"));
    const QString broken = folder + QStringLiteral("/broken.pfq");
    WriteTestFile(broken, QByteArray(8192, 'x'));
    const QString second = BookWithTextPages(folder, "second.pfq", 2);
    const QString openLog = folder + QStringLiteral("/opened.log");
    // The reader this process starts reports what it opens.
    const QByteArray savedLog = qgetenv("TAVIO_READER_OPEN_LOG");
    qputenv("TAVIO_READER_OPEN_LOG", openLog.toUtf8());

    SingleInstanceLock lock(kProgramReader);
    ASSERT_TRUE(lock.tryLock());
    ClearPendingQuit();
    auto window = std::make_unique<TFrm_main>(broken, false);
    QProcess secondStart;
    QProcessEnvironment env = ChildProgramEnvironment();
    env.remove(QStringLiteral("TAVIO_READER_OPEN_LOG"));
    secondStart.setProcessEnvironment(env);
    secondStart.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    bool said = false;
    bool handedOver = false;
    QElapsedTimer up;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (!said) {
            said = true;
            up.start();
            secondStart.start(QStringLiteral(TAVIO_READER_EXE), { second });
            return;
        }
        const bool ended = secondStart.state() == QProcess::NotRunning;
        if (!ended && up.elapsed() < kStartMs)
            return;
        poll.stop();
        handedOver = ended && secondStart.exitCode() == 0;
        EXPECT_TRUE(ClickControl(box->buttons().value(0)));
    });
    poll.start();
    EXPECT_FALSE(window->FormCreate());
    poll.stop();
    window.reset();
    lock.unlock();
    if (savedLog.isNull())
        qunsetenv("TAVIO_READER_OPEN_LOG");
    else
        qputenv("TAVIO_READER_OPEN_LOG", savedLog);
    ASSERT_TRUE(said) << "the reader said it cannot read its book";
    ASSERT_TRUE(handedOver) << "the second start handed its book over while it said so";

    EXPECT_TRUE(RunEventsUntil([&] { return LogLines(openLog) == QStringList { second }; }, kStartMs))
        << LogLines(openLog).join(u' ').toStdString();
    // That reader is closed as another program closes it.
    EXPECT_EQ(SendCloseMessage(kProgramReader, kHandOffTimeoutMs, kStartMs), HandOffResult::Sent);
    EXPECT_TRUE(RunEventsUntil([] { return FindProgramWindow(kProgramReader).isEmpty(); }, kStartMs));
}
