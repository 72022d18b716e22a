// The real program: one instance, the hand-off of a second start, and the reports of readers.

#include "handoff.h"
#include "programtable.h"
#include "readerfixtures.h"
#include "settings.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QProcessEnvironment ShellEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

TEST(PembryProcess, SecondStartHandsOff_readerReportGoesFirst_codeTwoQuits)
{
    SetAppFolder(MakeTestFolder(QStringLiteral("fixtures-app")));
    const QString books = MakeTestFolder(QStringLiteral("books"));
    const QString book = MakeBook(books, QStringLiteral("报告.pfq"));
    AddPages(book, FrontBodyBackPages(2));
    const QString other = MakeBook(books, QStringLiteral("第二个.pfq"));

    QProcess first;
    first.setProcessEnvironment(ShellEnvironment());
    first.start(QStringLiteral(TAVIO_PEMBRY), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(WaitUntil([] { return !FindProgramWindow(kProgramShell).isEmpty(); }, 60000))
        << first.readAllStandardError().toStdString();

    // A second start with a book hands it over and ends; the running shell only shows itself.
    QProcess second;
    second.setProcessEnvironment(ShellEnvironment());
    second.start(QStringLiteral(TAVIO_PEMBRY), { other });
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    EXPECT_EQ(SendCopyDataTo(kProgramShell, 1, book), HandOffResult::Sent);
    EXPECT_EQ(SendCopyDataTo(kProgramShell, 2, AnsiString()), HandOffResult::Sent);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(FindProgramWindow(kProgramShell).isEmpty());

    SetDefaultSettings();
    ASSERT_TRUE(LoadSettings(kGroupCommon));
    EXPECT_EQ(FromAnsi(TavioSet.Recentfile[0]), book);
    // The second start's book was not opened, so it was not recorded either.
    for (const AnsiString& entry : TavioSet.Recentfile)
        EXPECT_NE(FromAnsi(entry), other);
}
