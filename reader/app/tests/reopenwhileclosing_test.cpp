// A book opened again while the reader that had it is still closing: the compaction question is up
// and waits for the user. The new start waits for that reader to end, then opens the book.
#include "clicks.h"
#include "frmmain.h"
#include "handoff.h"
#include "programtable.h"
#include "readerdialogs.h"
#include "singleinstance.h"
#include "windowtestsupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>

namespace {

constexpr int kStartMs = 120000; // a sanitizer build starts slowly

QStringList LogLines(const QString& log)
{
    return QString::fromUtf8(ReadTestFile(log)).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(ReopenWhileClosing, TheBookOpensOnceTheClosingReaderHasHadItsAnswer)
{
    SetQuietReaderSettings();
    TavioSet.AutoCompact = true;
    TavioSet.PromptCompact = true;
    SaveSettings(kGroupAll);
    SetUpAppFolder();
    // A book above the size that is compacted without a question.
    const QString folder = MakeTestFolder(QStringLiteral("books"));
    const QString book = BookWithTextPages(folder, "big.pfq", 2);
    QByteArray noise(31 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype k = 0; k < noise.size(); ++k)
        noise[k] = char((k * 2654435761u) >> 24);
    AddPages(book, { PageSpec(2, 3, false, "", "", 1, noise) });

    // This process is the running reader: its lock goes when it has closed, as a process's does.
    SingleInstanceLock lock(kProgramReader);
    ASSERT_TRUE(lock.tryLock());
    ClearPendingQuit();
    auto window = std::make_unique<TFrm_main>(book, false);
    ASSERT_TRUE(window->FormCreate());
    ActivateWindow(*window);

    const QString openLog = folder + QStringLiteral("/opened.log");
    const QString messageLog = folder + QStringLiteral("/messages.log");
    QProcess reopening;
    QProcessEnvironment env = ChildProgramEnvironment();
    env.insert(QStringLiteral("TAVIO_READER_OPEN_LOG"), openLog);
    env.insert(QStringLiteral("TAVIO_MESSAGE_LOG"), messageLog);
    reopening.setProcessEnvironment(env);
    reopening.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    // Esc closes; the question comes up, and meanwhile the user opens the book again. The
    // question stays up longer than any start waits for a running reader to answer.
    bool asked = false;
    bool waitedMeanwhile = false;
    QElapsedTimer up;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* question = qobject_cast<TFrm_prompt*>(QApplication::activeModalWidget());
        if (!question)
            return;
        if (!asked) {
            asked = true;
            up.start();
            reopening.start(QStringLiteral(TAVIO_READER_EXE), { book });
            return;
        }
        if (up.elapsed() < 8000)
            return;
        poll.stop();
        waitedMeanwhile = reopening.state() == QProcess::Running && LogLines(openLog).isEmpty();
        EXPECT_TRUE(ClickControl(question->btn_no)); // 否: the book is left as it is
    });
    poll.start();
    PressKey(*window, Qt::Key_Escape);
    poll.stop();
    ASSERT_TRUE(asked) << "the compaction question came up";
    ASSERT_TRUE(window->isHidden()) << "the reader closed";
    window.reset();
    lock.unlock();
    EXPECT_TRUE(waitedMeanwhile) << "the new start waited while the old reader asked";

    ASSERT_TRUE(RunEventsUntil([&] { return LogLines(openLog) == QStringList { book }; }, kStartMs))
        << LogLines(openLog).join(u' ').toStdString() << " / "
        << LogLines(messageLog).join(u' ').toStdString() << " / running " << int(reopening.state());
    EXPECT_EQ(reopening.state(), QProcess::Running);
    EXPECT_TRUE(LogLines(messageLog).isEmpty()) << LogLines(messageLog).join(u' ').toStdString();
    ASSERT_TRUE(RunEventsUntil([] { return !FindProgramWindow(kProgramReader).isEmpty(); }, kStartMs))
        << "the new reader answers under the reader's name";
    // Its own close would ask the same question, which nobody answers here.
    reopening.kill();
    reopening.waitForFinished(kStartMs);
}
