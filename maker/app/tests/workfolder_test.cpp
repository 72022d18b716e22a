/*
 * Tests the maker's per-process work folder: creating it under the app's temp folder, removing
 * only its own files, refusing a symbolic link in its place, and sweeping what dead makers left
 * behind. Each test points the app folder at a fresh test folder, so MakerWorkFolder resolves
 * inside it. A maker counts as live while it holds a flock on the ".alive" file in its folder. A
 * folder without ".alive" counts as live while its pid's process runs. Cleanup also deletes the
 * dead maker's ".Corvane_<pid>_" work copies, and their "-journal" files, in the book folder and
 * wherever its "workcopies" file points.
 */
#include "ansistring.h"
#include "makerbatch.h"
#include "settings.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

class WorkFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // m_temp keeps its trailing slash, so file names are appended to it directly.
        m_app = MakeTestFolder(QStringLiteral("workapp"));
        SetAppFolder(m_app);
        m_temp = m_app + QStringLiteral("/temp/");
    }
    // Clearing the app folder keeps later tests from resolving paths into this test's folder.
    void TearDown() override { SetAppFolder(QString()); }

    QString m_app;
    QString m_temp;
};

// Gives a pid for a maker that is already dead; if Qt reports no pid for the finished process,
// 999999 is used, so the result is always positive.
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
    // A file beside the work folder checks that removal stays inside the maker's own folder and
    // leaves temp itself in place.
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
    // chopped(1) drops the trailing slash so the link sits at the folder's own path before
    // CreateMakerWorkFolder runs.
    ASSERT_TRUE(QFile::link(target, MakerWorkFolder().chopped(1)));
    EXPECT_FALSE(CreateMakerWorkFolder());
    RemoveMakerWorkFolder();
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/precious.txt")));
    // After removal no link remains at the folder path, yet the target's file survives.
    EXPECT_FALSE(QFileInfo(MakerWorkFolder().chopped(1)).isSymLink());
}

// Holds the lock a live maker holds on its ".alive" (flock locks conflict between two opens of a
// file, in one process too).
class AliveLock
{
public:
    // Writes an empty file, opens it read-only and takes a non-blocking exclusive lock; EXPECT
    // reports a failed lock without aborting the test. Closing the descriptor in the destructor
    // releases the lock.
    explicit AliveLock(const QString& path)
    {
        WriteTestFile(path, {});
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~AliveLock() { ::close(m_fd); }

private:
    int m_fd = -1;
};

TEST_F(WorkFolderTest, WhatDeadMakersLeftGoesAndLiveMakersKeepTheirFiles)
{
    const QString books = MakeTestFolder(QStringLiteral("workbooks"));
    // Cleanup looks for ".Corvane_" copies in this folder; it is cleared at the end so other tests
    // do not see it.
    TavioSet.MyBookFolder = ToAnsi(books);
    const QString deadPid = QString::number(PidOfAFinishedProcess());
    const auto workFolder
        = [&](const QString& pid) -> QString { return m_temp + QStringLiteral("Bindra-") + pid; };
    const auto workCopy = [&](const QString& pid, const char* tail) -> QString {
        return books + QStringLiteral("/.Corvane_") + pid + u'_' + QLatin1String(tail);
    };

    // A maker killed while it wrote a book elsewhere: its folder lists the work copy.
    const QString elsewhere = MakeTestFolder(QStringLiteral("elsewhere-books"));
    const QString killedCopy
        = elsewhere + QStringLiteral("/.Corvane_") + deadPid + QStringLiteral("_a1B2c3.dll");
    WriteTestFile(killedCopy, "half a book");
    WriteTestFile(killedCopy + QStringLiteral("-journal"), "journal");
    WriteTestFile(workFolder(deadPid) + QStringLiteral("/.alive"), {});
    // The list holds one encoded path per line, which is how a copy outside the book folder gets
    // found.
    WriteTestFile(workFolder(deadPid) + QStringLiteral("/workcopies"), QFile::encodeName(killedCopy) + '\n');
    WriteTestFile(workCopy(deadPid, "Zz9Yy8.dll"), "in the book folder");
    WriteTestFile(workCopy(deadPid, "Zz9Yy8.dll-journal"), "journal");

    // A live maker whose pid is long gone from the process table's view: its lock decides.
    const QString livePid = QString::number(PidOfAFinishedProcess() + 1000000);
    QDir().mkpath(workFolder(livePid));
    AliveLock lock(workFolder(livePid) + QStringLiteral("/.alive"));
    WriteTestFile(workFolder(livePid) + QStringLiteral("/Taviocover.jpg"), "x");
    WriteTestFile(workCopy(livePid, "Qq1Ww2.dll"), "being written");

    // A folder being made (no ".alive" yet) of a running process, and one of an ended process.
    WriteTestFile(workFolder(QStringLiteral("1")) + QStringLiteral("/2_Taviocover.jpg"), "x");
    // Pid 1 always runs on Unix, so its folder and copy stay even without ".alive".
    WriteTestFile(workCopy(QStringLiteral("1"), "Ee3Rr4.dll"), "pid 1 lives");
    const QString endedPid = QString::number(PidOfAFinishedProcess());
    WriteTestFile(workFolder(endedPid) + QStringLiteral("/2_Taviocover.jpg"), "x");

    // What is not a dead maker's: other names, old-style copies without a pid, links.
    WriteTestFile(m_temp + QStringLiteral("Bindra-notapid/x"), "x");
    WriteTestFile(books + QStringLiteral("/.Corvane_Ab3dEf.dll"), "no owner named");
    WriteTestFile(books + QStringLiteral("/novel.pfq"), "a book");
    const QString precious = MakeTestFolder(QStringLiteral("precious")) + QStringLiteral("/keep.dll");
    WriteTestFile(precious, "keep");
    // A link named like a dead maker's copy must stay a link, and its target must not be touched.
    ASSERT_TRUE(QFile::link(precious, workCopy(deadPid, "Lnk000.dll")));
    const QString linkedFolder = MakeTestFolder(QStringLiteral("linked-folder"));
    WriteTestFile(linkedFolder + QStringLiteral("/keep.txt"), "keep");
    // A linked folder named like a work folder must not be followed into its target.
    ASSERT_TRUE(QFile::link(linkedFolder, workFolder(QStringLiteral("3999999"))));

    RemoveWhatDeadMakersLeft();

    // Each path a dead or ended maker owned must be gone.
    for (const QString& gone :
        QStringList { workFolder(deadPid), killedCopy, killedCopy + QStringLiteral("-journal"),
            workCopy(deadPid, "Zz9Yy8.dll"), workCopy(deadPid, "Zz9Yy8.dll-journal"), workFolder(endedPid) })
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    // Live, lockless-but-running, unrelated and linked-to paths must all survive.
    for (const QString& kept : QStringList { workFolder(livePid) + QStringLiteral("/Taviocover.jpg"),
             workCopy(livePid, "Qq1Ww2.dll"),
             workFolder(QStringLiteral("1")) + QStringLiteral("/2_Taviocover.jpg"),
             workCopy(QStringLiteral("1"), "Ee3Rr4.dll"), m_temp + QStringLiteral("Bindra-notapid/x"),
             books + QStringLiteral("/.Corvane_Ab3dEf.dll"), books + QStringLiteral("/novel.pfq"), precious,
             linkedFolder + QStringLiteral("/keep.txt") })
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    EXPECT_TRUE(QFileInfo(workCopy(deadPid, "Lnk000.dll")).isSymLink()) << "a link is not a work copy";
    TavioSet.MyBookFolder.clear();
}

TEST_F(WorkFolderTest, OwnFolderIsLockedWhileItLivesAndANamesakesFolderGoesFirst)
{
    // A dead maker that had this process's pid left its folder: it goes before ours is made.
    WriteTestFile(MakerWorkFolder() + QStringLiteral("old.txt"), "x");
    RemoveWhatDeadMakersLeft();
    EXPECT_FALSE(QFileInfo::exists(MakerWorkFolder() + QStringLiteral("old.txt")));

    ASSERT_TRUE(CreateMakerWorkFolder());
    const QByteArray alive = QFile::encodeName(MakerWorkFolder() + QStringLiteral(".alive"));
    const int fd = ::open(alive.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A shared lock conflicts with the maker's exclusive one, so failing here proves the lock is
    // held.
    EXPECT_NE(::flock(fd, LOCK_SH | LOCK_NB), 0) << "the maker holds its lock";
    WriteTestFile(MakerWorkFolder() + QStringLiteral("mine.txt"), "x");
    // A second sweep must spare our own folder because its lock is held.
    RemoveWhatDeadMakersLeft();
    EXPECT_TRUE(QFileInfo::exists(MakerWorkFolder() + QStringLiteral("mine.txt")));
    RemoveMakerWorkFolder();
    // Removing the folder releases the lock, so the shared lock now succeeds.
    EXPECT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0) << "and lets go of it with its folder";
    ::close(fd);
}
