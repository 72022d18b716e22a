// Vocami run as real child processes: the first copy looks up its start word, a second start hands
// its word to the first and ends at once.

#include "ansistring.h"
#include "dictionarysite.h"
#include "handoff.h"
#include "inifile.h"
#include "programtable.h"
#include "settings.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

class VocamiProcess : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(site.listening());
        // Every page holds up the window's scroll call a while: a close then finds it pending.
        ServeDictionaryPages(site, {}, PageScroll::Slow);
        // The children share this test's HOME and XDG folders, so they read this settings file.
        IniFile ini;
        for (int i = 0; i < 6; ++i)
            ini.writeString("Vocami", "Host" + QByteArray::number(i), DictionaryHostSetting(site).toLatin1());
        const QString settings = GetSettingsFileName();
        ASSERT_FALSE(settings.isEmpty());
        ASSERT_TRUE(ini.save(settings));
    }

    void TearDown() override
    {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished(5000);
        }
    }

    void Start(QProcess& process, const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(U("QT_QPA_PLATFORM"), U("offscreen"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(U(TAVIO_VOCAMI), args);
    }

    // Under load the browser's start-up can hold the window's event loop past the hand-off's
    // time-out; a message that went unanswered may still close the window later.
    bool AskToClose(QProcess& process)
    {
        bool sent = false;
        RunEventsUntil(
            [&] {
                sent = sent || process.state() == QProcess::NotRunning
                    || SendCloseMessage(kProgramDictionary) == HandOffResult::Sent;
                return sent;
            },
            60000);
        return sent && RunEventsUntil([&] { return process.state() == QProcess::NotRunning; }, 30000);
    }

    HttpFixtureServer site;
    QProcess first;
};

TEST_F(VocamiProcess, SecondStartHandsItsWordToTheRunningWindow)
{
    Start(first, { U("first") });
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(RunEventsUntil([&] { return !DictionaryTargets(site).isEmpty(); }, 60000));
    EXPECT_EQ(DictionaryTargets(site).first(), QByteArray("/s?wd=first"));

    QProcess second;
    Start(second, { U("中") });
    // The second copy runs no browser of its own: it hands off and ends.
    ASSERT_TRUE(RunEventsUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(RunEventsUntil([&] { return DictionaryTargets(site).size() >= 2; }, 30000));
    EXPECT_EQ(DictionaryTargets(site).at(1), QByteArray("/s?wd=%D6%D0"));

    // The first copy closes when asked, as it would for the updater, also while the handed word's
    // page is still being scrolled; it ends cleanly (the sanitizer build would end it otherwise).
    ASSERT_TRUE(RunEventsUntil([&] { return ScrollsStarted(site) >= 2; }, 30000));
    ASSERT_TRUE(AskToClose(first));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(VocamiProcess, StartWithoutWordAsksNothing)
{
    Start(first, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(RunEventsUntil([] { return !FindProgramWindow(kProgramDictionary).isEmpty(); }, 60000));
    RunEventsUntil([] { return false; }, 500);
    EXPECT_TRUE(DictionaryTargets(site).isEmpty());
    ASSERT_TRUE(AskToClose(first));
}

} // namespace
