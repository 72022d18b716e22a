#include "makerbatch.h"
#include "settings.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

class WorkFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app = MakeTestFolder(QStringLiteral("workapp"));
        SetAppFolder(m_app);
        m_temp = m_app + QStringLiteral("/temp/");
    }
    void TearDown() override { SetAppFolder(QString()); }

    QString m_app;
    QString m_temp;
};

qint64 PidOfAFinishedProcess()
{
    QProcess process;
    process.start(QStringLiteral("/bin/true"), {});
    process.waitForFinished();
    return process.processId() > 0 ? process.processId() : 999999;
}

} // namespace

TEST_F(WorkFolderTest, OwnFolderIsNamedAfterThisProcessAndRemovedWithItsFiles)
{
    ASSERT_TRUE(CreateMakerWorkFolder());
    EXPECT_EQ(MakerWorkFolder(),
        m_temp + QStringLiteral("Bindra-") + QString::number(QCoreApplication::applicationPid())
            + QLatin1Char('/'));
    WriteTestFile(MakerWorkFolder() + QStringLiteral("Taviocover.jpg"), "x");
    WriteTestFile(m_temp + QStringLiteral("someone-else.txt"), "y");
    RemoveMakerWorkFolder();
    EXPECT_FALSE(QFileInfo::exists(MakerWorkFolder()));
    EXPECT_TRUE(QFileInfo::exists(m_temp + QStringLiteral("someone-else.txt")));
    EXPECT_TRUE(QFileInfo(m_temp).isDir());
}

TEST_F(WorkFolderTest, WorkFolderAsASymbolicLinkIsRefusedAndItsTargetKept)
{
    const QString target = MakeTestFolder(QStringLiteral("elsewhere"));
    WriteTestFile(target + QStringLiteral("/precious.txt"), "keep");
    QDir().mkpath(m_temp);
    ASSERT_TRUE(QFile::link(target, MakerWorkFolder().chopped(1)));
    EXPECT_FALSE(CreateMakerWorkFolder());
    RemoveMakerWorkFolder();
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/precious.txt")));
    EXPECT_FALSE(QFileInfo(MakerWorkFolder().chopped(1)).isSymLink());
}

TEST_F(WorkFolderTest, StaleFoldersOfEndedMakersGoAndLiveOnesStay)
{
    const QString dead = m_temp + QStringLiteral("Bindra-") + QString::number(PidOfAFinishedProcess());
    const QString live = m_temp + QStringLiteral("Bindra-1"); // pid 1 runs as long as the system does
    const QString other = m_temp + QStringLiteral("Bindra-notapid");
    for (const QString& folder : { dead, live, other })
        WriteTestFile(folder + QStringLiteral("/2_Taviocover.jpg"), "x");
    RemoveStaleWorkFolders();
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_TRUE(QFileInfo::exists(live + QStringLiteral("/2_Taviocover.jpg")));
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/2_Taviocover.jpg")));
}
