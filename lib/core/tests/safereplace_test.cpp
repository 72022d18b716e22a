/*
 * Tests the crash-safe replacement of a file. ReplaceFileWith, ReplaceFileContents, PutFileInPlace
 * and the streaming FileReplacement put new contents in place through the steps Written,
 * FileSynced, Renamed and FolderSynced, and PlaceOptions::afterStep reports each of them. The kill
 * test forks a child that dies by SIGKILL after a chosen step, then checks that the target holds
 * either the whole old or the whole new contents. The other tests cover file modes under the
 * umask, symbolic links, the mayReplace option, write and permission failures with their errno,
 * and that no work file is left beside the target. Many targets use GBK-encoded names turned into
 * paths through PathFromNative.
 */
#include "safereplace.h"

#include "filepermissions.h"
#include "nativepath.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The old and new contents differ in length (300000 bytes against 500004) and in their bytes, so a
// torn or mixed file matches neither.
const QByteArray kOld = QByteArray(300000, 'o');
const QByteArray kNew = QByteArray("new ") + QByteArray(500000, 'n');

// Sorted entry names from NativeFolderEntries, so GBK names compare as the folder returns them and
// any leftover work file shows up as an extra name.
QStringList FolderNames(const QString& folder)
{
    QStringList names;
    for (const NativeEntry& entry : NativeFolderEntries(folder))
        names << entry.name;
    names.sort();
    return names;
}

QByteArray ReadNative(const QString& path)
{
    QByteArray bytes;
    // The limit of 1 << 24 bytes (16 MiB) lies far above kNew's 500004 bytes, so the whole file is
    // read back.
    ReadNativeFile(path, bytes, 1 << 24);
    return bytes;
}

// The replace in a child process that is killed right after step `killAfter` (or halfway
// through writing, when halfway is set). True when the child died by that kill.
bool ReplaceKilled(const QString& target, ReplaceStep killAfter, bool halfway)
{
    // Forking means the kill ends only the child, and the parent then inspects whatever the child
    // left on disk.
    const pid_t child = ::fork();
    if (child == 0) {
        PlaceOptions options;
        // afterStep runs when each step completes. SIGKILL cannot be caught, so the child stops at
        // once with no destructors or cleanup run.
        options.afterStep = [killAfter](ReplaceStep step) {
            if (step == killAfter)
                ::raise(SIGKILL);
        };
        ReplaceFileWith(
            target,
            [halfway](int fd) {
                // The writer gets the work file's descriptor and writes kNew in two halves. With
                // halfway set, the kill falls between them and leaves a half-written work file.
                const qsizetype half = kNew.size() / 2;
                if (::write(fd, kNew.constData(), size_t(half)) != half)
                    return false;
                if (halfway)
                    ::raise(SIGKILL);
                return ::write(fd, kNew.constData() + half, size_t(kNew.size() - half)) == kNew.size() - half;
            },
            0644, options);
        ::_exit(0); // not killed: the test sees a normal end and fails
    }
    int status = 0;
    // Only a child that ended by SIGKILL counts. A failed fork (child < 0) or a normal exit gives
    // false and fails the caller's ASSERT.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status)
        && WTERMSIG(status) == SIGKILL;
}

} // namespace

TEST(SafeReplace, AWriterKilledAtAnyStepLeavesTheOldFileOrTheNewOneWhole)
{
    // Up to and including FileSynced the rename has not yet happened, so the old contents must
    // remain. From Renamed on, the new file is in place even though the folder sync may never have
    // run.
    const struct
    {
        const char* name;
        ReplaceStep killAfter;
        bool halfway;
        bool expectNew;
    } cases[] = {
        { "halfway through writing", ReplaceStep::Written, true, false },
        { "written, not synced", ReplaceStep::Written, false, false },
        { "synced, not renamed", ReplaceStep::FileSynced, false, false },
        { "renamed, folder not synced", ReplaceStep::Renamed, false, true },
        { "folder synced", ReplaceStep::FolderSynced, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = MakeTestFolder(QStringLiteral("killed-replace"));
        // A GBK name, as an archive of Chinese Windows unpacks it.
        const QString target = folder + u'/' + PathFromNative(Gbk("旧书.pfq"));
        // The old file is written directly through OpenNative, not by the code under test.
        QFile file;
        ASSERT_TRUE(OpenNative(file, target, QIODevice::WriteOnly));
        file.write(kOld);
        file.close();

        // The kill must really have happened. Otherwise the file check below would not test an
        // interrupted replace.
        ASSERT_TRUE(ReplaceKilled(target, c.killAfter, c.halfway));
        EXPECT_EQ(ReadNative(target), c.expectNew ? kNew : kOld);
    }
}

TEST(SafeReplace, ANewFileTakesTheUmaskAndAReplacedOneKeepsItsMode)
{
    // The umask of the user's session narrows the mode of a new file, as for any file a program
    // makes; a file replaced keeps what its owner set.
    struct UmaskKept
    {
        // The umask 027 removes group write and every bit for others, so the new file asked for as
        // 0755 comes out as 0750.
        mode_t old = ::umask(027);
        ~UmaskKept() { ::umask(old); }
    } umaskKept;
    const QString folder = MakeTestFolder(QStringLiteral("replace"));
    const QString target = folder + u'/' + PathFromNative(Gbk("更新.exe"));
    const auto modeOf = [&target] {
        struct stat st = {};
        return ::stat(NativePath(target).constData(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    std::vector<ReplaceStep> steps;
    PlaceOptions options;
    options.afterStep = [&steps](ReplaceStep step) { steps.push_back(step); };
    ASSERT_EQ(ReplaceFileContents(target, kOld, 0755, options), PlaceResult::Placed);
    EXPECT_EQ(modeOf(), 0750u);
    // 0604 cannot come from the requested 0644 under umask 027, which would give 0640. Seeing 0604
    // afterwards therefore shows that the replaced file's mode was kept.
    ASSERT_EQ(::chmod(NativePath(target).constData(), 0604), 0);
    ASSERT_EQ(ReplaceFileContents(target, kNew, 0644), PlaceResult::Placed);
    EXPECT_EQ(ReadNative(target), kNew);
    EXPECT_EQ(modeOf(), 0604u);
    // Only the target remains in the folder, so no work file is left behind.
    EXPECT_EQ(FolderNames(folder), QStringList { FileNameOfPath(target) });
    // Only the first replace passed the recording options, so these four steps are its own, each
    // once and in this order.
    EXPECT_EQ(steps,
        (std::vector<ReplaceStep> { ReplaceStep::Written, ReplaceStep::FileSynced, ReplaceStep::Renamed,
            ReplaceStep::FolderSynced }));
}

TEST(SafeReplace, ALinkStaysALinkAndTheFileItLeadsToIsReplaced)
{
    const QString folder = MakeTestFolder(QStringLiteral("linked"));
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("kept")));
    const QString real = folder + u'/' + QStringLiteral("kept") + u'/' + PathFromNative(Gbk("设置.ini"));
    const QString link = folder + QStringLiteral("/Tavio.ini");
    ASSERT_EQ(ReplaceFileContents(real, kOld), PlaceResult::Placed);
    // The link is made after the real file exists and points at it by absolute native path.
    ASSERT_EQ(::symlink(NativePath(real).constData(), NativePath(link).constData()), 0);
    // Replacing through the link must put the new contents into the file it leads to.
    ASSERT_EQ(ReplaceFileContents(link, kNew), PlaceResult::Placed);
    struct stat st = {};
    ASSERT_EQ(::lstat(NativePath(link).constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadNative(real), kNew);
    // kept/ holds only the real file afterwards, so no work file is left beside it.
    EXPECT_EQ(FolderNames(folder + QStringLiteral("/kept")), QStringList { FileNameOfPath(real) });
}

TEST(SafeReplace, ANameTakenMeanwhileIsKeptUnlessReplacingIsAllowed)
{
    const QString folder = MakeTestFolder(QStringLiteral("no-replace"));
    const QString target = folder + QStringLiteral("/书.pfq");
    // The work file is written beforehand and handed to PutFileInPlace, which moves it under the
    // target's name.
    const QString written = folder + QStringLiteral("/work.dll");
    WriteTestFile(written, kNew);
    PlaceOptions keep;
    keep.mayReplace = false;
    // Another writer finishes a file of that name while this one is written.
    keep.afterStep = [&](ReplaceStep step) {
        // The rival file appears after FileSynced, which is after the work file was written but
        // before the rename. Only a check made at that point or later can see it.
        if (step == ReplaceStep::FileSynced)
            WriteTestFile(target, kOld);
    };
    EXPECT_EQ(PutFileInPlace(written, target, keep), PlaceResult::NameTaken);
    EXPECT_EQ(ReadTestFile(target), kOld);
    // On NameTaken the work file stays where it was, unchanged, for the caller to deal with.
    EXPECT_EQ(ReadTestFile(written), kNew);

    // With default options replacing is allowed. written is moved onto the target and disappears,
    // so the target is the folder's only entry.
    EXPECT_EQ(PutFileInPlace(written, target), PlaceResult::Placed);
    EXPECT_EQ(ReadTestFile(target), kNew);
    EXPECT_EQ(FolderNames(folder), QStringList { QStringLiteral("书.pfq") });

    PlaceOptions never;
    never.mayReplace = false;
    // mayReplace set to false also stops ReplaceFileContents from overwriting an existing target,
    // and no work file is left behind.
    EXPECT_EQ(ReplaceFileContents(target, kOld, 0644, never), PlaceResult::NameTaken);
    EXPECT_EQ(ReadTestFile(target), kNew);
    EXPECT_EQ(FolderNames(folder), QStringList { QStringLiteral("书.pfq") });
}

TEST(SafeReplace, AFailedWriteLeavesTheOldFileAndNothingElse)
{
    const QString folder = MakeTestFolder(QStringLiteral("failed-write"));
    const QString target = folder + QStringLiteral("/设置.ini");
    WriteTestFile(target, kOld);
    // errno is cleared first, so the ENOSPC seen afterwards must be the writer's and must survive
    // the cleanup of the work file.
    errno = 0;
    EXPECT_EQ(ReplaceFileWith(target,
                  [](int) {
                      errno = ENOSPC;
                      return false;
                  }),
        PlaceResult::Failed);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(ReadTestFile(target), kOld);
    EXPECT_EQ(FolderNames(folder), QStringList { QStringLiteral("设置.ini") });
}

TEST(SafeReplace, AFolderWithoutTheRightToWriteSaysSoAndKeepsTheOldFile)
{
    // Running as root ignores permission bits, so the test would prove nothing. It ends without
    // checking.
    if (!TestRunsWithoutRoot())
        return;
    const QString folder = MakeTestFolder(QStringLiteral("read-only"));
    const QString target = folder + QStringLiteral("/书.pfq");
    WriteTestFile(target, kOld);
    // Read and search only: the target stays readable, but no new entry can be made in the folder.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    errno = 0;
    EXPECT_EQ(ReplaceFileContents(target, kNew), PlaceResult::Failed);
    EXPECT_EQ(errno, EACCES);
    // Write permission is given back before the remaining checks so that the folder can be cleaned
    // up later.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadTestFile(target), kOld);
    EXPECT_EQ(FolderNames(folder), QStringList { QStringLiteral("书.pfq") });
}

TEST(SafeReplace, AFileMadeReadOnlyIsNotReplaced)
{
    if (!TestRunsWithoutRoot())
        return;
    const QString folder = MakeTestFolder(QStringLiteral("kept-file"));
    const QString target = folder + u'/' + PathFromNative(Gbk("设置.ini"));
    ASSERT_EQ(ReplaceFileContents(target, kOld), PlaceResult::Placed);
    // Only the file is made read-only, and the folder stays writable, so a rename would still
    // work. Failed with EACCES shows that the replace refuses a target its user cannot write.
    ASSERT_EQ(::chmod(NativePath(target).constData(), 0444), 0);
    errno = 0;
    EXPECT_EQ(ReplaceFileContents(target, kNew), PlaceResult::Failed);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(ReadNative(target), kOld);
    EXPECT_EQ(FolderNames(folder), QStringList { FileNameOfPath(target) });
}

TEST(SafeReplace, AReplacementWrittenAsAStreamIsPlacedOnlyWhenCommitted)
{
    const QString folder = MakeTestFolder(QStringLiteral("stream"));
    const QString target = folder + u'/' + PathFromNative(Gbk("下载.zip"));
    ASSERT_EQ(ReplaceFileContents(target, kOld), PlaceResult::Placed);
    {
        FileReplacement abandoned(target);
        ASSERT_TRUE(abandoned.IsOpen());
        ASSERT_EQ(abandoned.File().write(kNew.left(1000)), 1000);
        // While a FileReplacement is open, its work file sits in the target's folder, hence two
        // names.
        EXPECT_EQ(FolderNames(folder).size(), 2);
    }
    // Leaving the scope without Commit discards the work file and keeps the old contents.
    EXPECT_EQ(ReadNative(target), kOld);
    EXPECT_EQ(FolderNames(folder), QStringList { FileNameOfPath(target) });

    FileReplacement replacement(target);
    ASSERT_TRUE(replacement.IsOpen());
    // Written in pieces of 4096 bytes through the QFile, as a stream would arrive.
    for (qsizetype at = 0; at < kNew.size(); at += 4096)
        ASSERT_GT(replacement.File().write(kNew.mid(at, 4096)), 0);
    EXPECT_EQ(replacement.Commit(), PlaceResult::Placed);
    EXPECT_EQ(ReadNative(target), kNew);
    EXPECT_EQ(FolderNames(folder), QStringList { FileNameOfPath(target) });

    // The open fails because the folder is missing. OpenError keeps the errno of that open, and
    // Commit then reports Failed instead of placing anything.
    FileReplacement nowhere(folder + QStringLiteral("/no/such/folder/file"));
    EXPECT_FALSE(nowhere.IsOpen());
    EXPECT_EQ(nowhere.OpenError(), ENOENT);
    EXPECT_EQ(nowhere.Commit(), PlaceResult::Failed);
}
