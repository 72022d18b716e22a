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

#include <functional>

namespace {

constexpr int kStartMs = 120000; // a sanitizer build starts slowly

QStringList LogLines(const QString& log)
{
    return QString::fromUtf8(ReadTestFile(log)).split(u'\n', Qt::SkipEmptyParts);
}

// A second start of the reader on book, once the first asks its first question (a modal window of
// type Modal): while the question is up it waits for the start to end (at most kStartMs), then
// answers the question with answer.
template <class Modal> class SecondStartWhileAsked
{
public:
    SecondStartWhileAsked(QProcess& process, const QString& book, std::function<void(Modal*)> answer)
    {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this, &process, book, answer] {
            auto* question = qobject_cast<Modal*>(QApplication::activeModalWidget());
            if (!question)
                return;
            if (!asked) {
                asked = true;
                m_up.start();
                process.start(QStringLiteral(TAVIO_READER_EXE), { book });
                return;
            }
            ended = process.state() == QProcess::NotRunning;
            if (!ended && m_up.elapsed() < kStartMs)
                return;
            m_poll.stop();
            answer(question);
        });
        m_poll.start();
    }
    void stop() { m_poll.stop(); }

    bool asked = false; // the question came up
    bool ended = false; // the second start had ended when it was answered

private:
    QTimer m_poll;
    QElapsedTimer m_up;
};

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
    QString bookWhileAsking;
    SecondStartWhileAsked<TFrm_CheckSpeech> whileAsked(secondStart, second, [&](TFrm_CheckSpeech* check) {
        bookWhileAsking = window->BookPath();
        EXPECT_TRUE(ClickControl(check->btn_close));
    });
    ASSERT_TRUE(window->FormCreate());
    whileAsked.stop();
    ASSERT_TRUE(whileAsked.asked) << "the speech check came up at start";
    ASSERT_TRUE(whileAsked.ended) << "the second start ended while the first reader still asked";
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
    const ScopedEnvironment reportOpened { { "TAVIO_READER_OPEN_LOG", openLog.toUtf8() } };

    SingleInstanceLock lock(kProgramReader);
    ASSERT_TRUE(lock.tryLock());
    ClearPendingQuit();
    auto window = std::make_unique<TFrm_main>(broken, false);
    QProcess secondStart;
    QProcessEnvironment env = ChildProgramEnvironment();
    env.remove(QStringLiteral("TAVIO_READER_OPEN_LOG"));
    secondStart.setProcessEnvironment(env);
    secondStart.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    SecondStartWhileAsked<QMessageBox> whileSaid(
        secondStart, second, [](QMessageBox* box) { EXPECT_TRUE(ClickControl(box->buttons().value(0))); });
    EXPECT_FALSE(window->FormCreate());
    whileSaid.stop();
    const bool said = whileSaid.asked;
    const bool handedOver = whileSaid.ended && secondStart.exitCode() == 0;
    window.reset();
    lock.unlock();
    ASSERT_TRUE(said) << "the reader said it cannot read its book";
    ASSERT_TRUE(handedOver) << "the second start handed its book over while it said so";

    EXPECT_TRUE(RunEventsUntil([&] { return LogLines(openLog) == QStringList { second }; }, kStartMs))
        << LogLines(openLog).join(u' ').toStdString();
    // That reader is closed as another program closes it.
    EXPECT_EQ(SendCloseMessage(kProgramReader, kHandOffTimeoutMs, kStartMs), HandOffResult::Sent);
    EXPECT_TRUE(RunEventsUntil([] { return FindProgramWindow(kProgramReader).isEmpty(); }, kStartMs));
}
