/*
 * Tests the extraction of a book's embedded audio into its media folder: each test fills the book
 * made in SetUp with media rows, runs ExtractMediaFiles on jobs of (row index, url) pairs and
 * checks both the returned (index, path) pairs and the files left on disk. The cases cover two
 * rows with one file name, a file already present, urls that try to climb out of the folder, the
 * size cap, a planted symlink, cancelling, a book with nothing to extract, the once-only writer,
 * the private folder check and the threaded TReleaseMedia, whose done signal must reach the test's
 * event loop.
 */
#include "mediaextract.h"

#include "mediarecords.h"
#include "musictestbook.h"
#include "readerfixtures.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing file never equals
    // non-empty expected contents.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT_TRUE only returns from this void helper; the failure is recorded and the calling test
    // goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every file under root, relative to it, sorted.
QStringList FilesUnder(const QString& root)
{
    QStringList files;
    // Hidden and System are added so that dot files and broken symlinks left in the folder are
    // listed too; the default filter would skip them.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // Sorting gives a fixed order to compare against an expected list, whatever order the iterator
    // walks in.
    files.sort();
    return files;
}

class MediaExtractTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTestFolder(QStringLiteral("extract"));
        path = MakeBook(folder, QStringLiteral("book.pfq"));
        // The trailing slash lets tests build expected paths by appending a bare file name, as in
        // media + "1.mp3".
        media = folder + u"/media~/book/";
    }

    // The cancel flag stays false, so every job runs; maxBytes keeps the production cap unless a
    // test lowers it.
    TMediaResults Extract(const std::vector<TMediaJob>& jobs, qint64 maxBytes = kMaxExtractedMediaBytes)
    {
        std::atomic_bool cancel { false };
        return ExtractMediaFiles(path, BookKey::Book, media, jobs, cancel, maxBytes);
    }

    QString folder;
    QString path;
    QString media;
};

} // namespace

TEST_F(MediaExtractTest, EmbeddedRows_areWrittenUnderTheirFileNames)
{
    AddMediaRows(path,
        { { "C:\\music\\春江.mp3", "a", QByteArray("AAA") }, { "http://x/y.mp3", "link", {} },
            { "D:b.ogg", "b", QByteArray("BBB") } });

    // Row 1 (a link with no data) gets no job, and the results keep the rows' own indexes 0 and 2;
    // the file name is the part after the last backslash or drive colon, so "D:b.ogg" becomes
    // "b.ogg".
    const TMediaResults results = Extract({ { 0, Gbk("C:\\music\\春江.mp3") }, { 2, "D:b.ogg" } });

    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0], qMakePair(0, QString(media + u"春江.mp3")));
    EXPECT_EQ(results[1], qMakePair(2, QString(media + u"b.ogg")));
    EXPECT_EQ(ReadFile(media + u"春江.mp3"), QByteArray("AAA"));
    // Exactly these two files exist, so no temporary or extra file is left in the folder.
    EXPECT_EQ(FilesUnder(media), (QStringList { QStringLiteral("b.ogg"), QStringLiteral("春江.mp3") }));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(media).constData(), &info), 0);
    // The folder is created with owner-only permissions, 0700.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(MediaExtractTest, TwoItemsWithTheSameFileName_shareTheFirstOneWritten)
{
    AddMediaRows(path,
        { { "C:\\a\\1.mp3", "a", QByteArray("FIRST") }, { "E:\\b\\1.mp3", "b", QByteArray("SECOND") } });

    // Both urls end in 1.mp3: the second job returns the first file's path and the file keeps the
    // first row's bytes.
    const TMediaResults results = Extract({ { 0, "C:\\a\\1.mp3" }, { 1, "E:\\b\\1.mp3" } });

    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].second, results[1].second);
    EXPECT_EQ(ReadFile(media + u"1.mp3"), QByteArray("FIRST"));
}

TEST_F(MediaExtractTest, FileAlreadyThere_isReusedWithoutComparing)
{
    AddMediaRows(path, { { "1.mp3", "a", QByteArray("FROM-BOOK") } });
    ASSERT_TRUE(QDir().mkpath(media));
    // An existing regular file is kept as it is even though its bytes differ from the row's.
    WriteFile(media + u"1.mp3", "EARLIER");

    const TMediaResults results = Extract({ { 0, "1.mp3" } });

    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(ReadFile(media + u"1.mp3"), QByteArray("EARLIER"));
}

TEST_F(MediaExtractTest, HostileUrls_neverLeaveTheFolder)
{
    // The urls mix parent references with slashes and backslashes, a bare "..", a name ending in a
    // separator and a drive prefix with no name; the test does not require a result for each, only
    // that none escapes.
    const char* urls[] = { "a/../../../.config/autostart/x.desktop", "..\\..\\evil.sh", "..", "dir/", "C:" };
    std::vector<MediaRow> rows;
    std::vector<TMediaJob> jobs;
    for (const char* url : urls) {
        jobs.push_back({ int(rows.size()), url });
        rows.push_back({ url, "x", QByteArray("PAYLOAD") });
    }
    AddMediaRows(path, rows);

    const TMediaResults results = Extract(jobs);

    for (const auto& result : results)
        EXPECT_TRUE(result.second.startsWith(media)) << result.second.toStdString();
    // The whole test folder is scanned, so a file written beside or above the media folder would
    // also fail the check.
    const QStringList all = FilesUnder(folder);
    for (const QString& file : all)
        EXPECT_TRUE(file == u"book.pfq" || file.startsWith(u"media~/book/")) << file.toStdString();
}

TEST_F(MediaExtractTest, AudioAboveTheCap_staysInTheBook)
{
    AddMediaRows(
        path, { { "big.mp3", "a", QByteArray(4096, 'x') }, { "small.mp3", "b", QByteArray(10, 'y') } });

    // With a cap of 1024 bytes the 4096-byte row is skipped and only the 10-byte row is written,
    // keeping its index 1.
    const TMediaResults results = Extract({ { 0, "big.mp3" }, { 1, "small.mp3" } }, 1024);

    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].first, 1);
    EXPECT_FALSE(QFile::exists(media + u"big.mp3"));
}

TEST_F(MediaExtractTest, PlantedSymlink_isReplacedNotFollowed)
{
    AddMediaRows(path, { { "1.mp3", "a", QByteArray("AUDIO") } });
    ASSERT_TRUE(QDir().mkpath(media));
    const QString victim = folder + u"/victim.txt";
    WriteFile(victim, "PRECIOUS");
    // Unlike the existing regular file above, a symlink at the target name must be replaced by a
    // real file, and the file it points to must stay untouched.
    ASSERT_EQ(
        ::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(media + u"1.mp3").constData()), 0);

    const TMediaResults results = Extract({ { 0, "1.mp3" } });

    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(ReadFile(victim), QByteArray("PRECIOUS"));
    EXPECT_FALSE(QFileInfo(media + u"1.mp3").isSymLink());
    EXPECT_EQ(ReadFile(media + u"1.mp3"), QByteArray("AUDIO"));
}

TEST_F(MediaExtractTest, CancelledBeforeStart_writesNothing)
{
    AddMediaRows(path, { { "1.mp3", "a", QByteArray("AUDIO") } });
    // The flag is already set before the call: the result is empty and no file is written.
    std::atomic_bool cancel { true };
    EXPECT_TRUE(ExtractMediaFiles(path, BookKey::Book, media, { { 0, "1.mp3" } }, cancel).isEmpty());
    EXPECT_FALSE(QFile::exists(media + u"1.mp3"));
}

TEST_F(MediaExtractTest, BookThatCannotBeOpened_givesNoResults)
{
    // The first call runs on a book that has no media rows, the second on a path with no file;
    // both give empty results.
    EXPECT_TRUE(Extract({ { 0, "1.mp3" } }).isEmpty());
    path = folder + u"/missing.pfq";
    EXPECT_TRUE(Extract({ { 0, "1.mp3" } }).isEmpty());
}

TEST_F(MediaExtractTest, WriteOnce_leavesNoPartFileBehind)
{
    ASSERT_TRUE(EnsurePrivateFolder(media));
    EXPECT_TRUE(WriteMediaFileOnce(media + u"a.mp3", "ONE"));
    // A second write to the same name still reports success but keeps the first contents, and the
    // listing shows no temporary file remains.
    EXPECT_TRUE(WriteMediaFileOnce(media + u"a.mp3", "TWO"));
    EXPECT_EQ(ReadFile(media + u"a.mp3"), QByteArray("ONE"));
    EXPECT_EQ(FilesUnder(media), QStringList { QStringLiteral("a.mp3") });
}

TEST_F(MediaExtractTest, EnsurePrivateFolder_refusesASymlinkInItsPlace)
{
    const QString elsewhere = folder + u"/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(folder + u"/media~"));
    // media~/book is a symlink to a real directory, so EnsurePrivateFolder must refuse it rather
    // than treat it as the folder.
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(),
                  QFile::encodeName(folder + u"/media~/book").constData()),
        0);
    EXPECT_FALSE(EnsurePrivateFolder(media));
}

TEST_F(MediaExtractTest, ReleaseThread_handsItsResultsToTheOwnersThread)
{
    AddMediaRows(path, { { "1.mp3", "a", QByteArray("AUDIO") } });
    TReleaseMedia release(path, BookKey::Book, media, { { 0, "1.mp3" } });
    TMediaResults results;
    bool delivered = false;
    QEventLoop loop;
    // With the loop as context the lambda runs in the test's thread, so the results are only seen
    // once loop.exec() processes the delivered signal.
    QObject::connect(&release, &TReleaseMedia::done, &loop, [&](const TMediaResults& r) {
        results = r;
        delivered = true;
        loop.quit();
    });
    // The ten-second single shot bounds the wait; if done never arrives, delivered stays false and
    // the assert fails instead of hanging.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // The thread starts only after both connections exist, so a quick run cannot emit done before
    // anything listens.
    release.start();
    loop.exec();
    ASSERT_TRUE(delivered);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].second, media + u"1.mp3");
}
