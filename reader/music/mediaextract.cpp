/*
 * Copies a book's embedded audio into files in a private folder. ExtractMediaFiles walks the jobs
 * over one Medias query and creates the folder only once some job has a usable target and row.
 * WriteMediaFileOnce writes each item to a fresh temporary file and publishes it under the target
 * name with link(). TReleaseMedia runs that walk on its own QThread, shares a cancel flag with it
 * through a shared_ptr, and posts the results back as done(). cancelAndWait, which the destructor
 * also runs, sets the flag and joins the thread before deleting it.
 */
#include "mediaextract.h"

#include "bookdatabase.h"
#include "bookquery.h"
#include "mediarecords.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsRealFolder(const QByteArray& path)
{
    // lstat does not follow links, so a symlink to a folder is not counted as a folder.
    struct stat info
    {
    };
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    // write may accept fewer bytes than asked, so the loop resumes at done. A signal interruption
    // retries the call, and any other error fails the whole write.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

bool EnsurePrivateFolder(const QString& folder)
{
    QString path = QDir::cleanPath(folder);
    const QByteArray local = QFile::encodeName(path);
    // An existing real folder is accepted as it is, whatever its mode.
    if (IsRealFolder(local))
        return true;
    const QString parent = QFileInfo(path).path();
    if (!QDir().mkpath(parent))
        return false;
    // EEXIST is tolerated when the folder appeared meanwhile. The check that follows decides
    // whether what is there is a real folder or, for example, a symlink.
    if (::mkdir(local.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return IsRealFolder(local);
}

bool WriteMediaFileOnce(const QString& target, const QByteArray& bytes)
{
    const QByteArray local = QFile::encodeName(target);
    struct stat info
    {
    };
    // lstat, so a symlink at the target is seen as a link rather than as the file it points to.
    if (::lstat(local.constData(), &info) == 0) {
        if (S_ISREG(info.st_mode))
            return true; // reused without comparing its content
        if (S_ISLNK(info.st_mode)) {
            // Not ours to follow: put the real file in its place.
            if (::unlink(local.constData()) != 0)
                return false;
        } else {
            // Folders, devices and any other kind of entry are refused.
            return false;
        }
    }
    // The random hex suffix keeps concurrent writers apart. O_EXCL below fails instead of reusing
    // a name that already exists.
    const QByteArray temp
        = local + ".part-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // fsync runs before the name is published, so the target never appears with data still
    // unwritten.
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // close runs whether or not the write worked, and a failed close also fails the result.
    ok = ::close(fd) == 0 && ok;
    // Unlike rename, link never replaces an existing target and fails with EEXIST instead.
    if (ok && ::link(temp.constData(), local.constData()) != 0)
        ok = errno == EEXIST; // written by someone else meanwhile: that one wins
    ::unlink(temp.constData());
    return ok;
}

TMediaResults ExtractMediaFiles(const QString& bookPath, BookKey key, const QString& folder,
    const std::vector<TMediaJob>& jobs, const std::atomic_bool& cancel, qint64 maxBytes)
{
    TMediaResults results;
    if (jobs.empty() || folder.isEmpty())
        return results;
    try {
        BookDatabase db;
        if (db.open(bookPath, key, BookOpenMode::Shared) != BookOpenResult::Ok)
            return results;
        BookQuery medias(db, "select * from Medias");
        // Larger fields are flagged by isOverLimit below instead of being read in.
        medias.setFieldLimit("media", maxBytes);
        medias.open();
        bool folderReady = false;
        for (const TMediaJob& job : jobs) {
            if (cancel.load())
                break;
            const QString target = MediaExtractPath(folder, job.url);
            // A job without a usable file name, or whose row cannot be reached, is skipped.
            if (target.isEmpty() || !medias.moveTo(job.row))
                continue;
            // The folder is made lazily, once. If that fails, the walk stops, because no later job
            // could be written either.
            if (!folderReady && !(folderReady = EnsurePrivateFolder(folder)))
                break;
            try {
                const QFileInfo present(target);
                // A planted symlink is no extracted file: WriteMediaFileOnce replaces it.
                if (present.isSymLink() || !present.isFile()) {
                    if (medias.isNull("media") || medias.isOverLimit("media"))
                        continue;
                    if (!WriteMediaFileOnce(target, medias.asBytes("media")))
                        continue;
                }
                // A regular file already at the target is reported as extracted without reading
                // the book's bytes.
                results.append({ job.row, target });
            } catch (const BookDbError&) {
                // This item stays on its url; the others go on.
            }
        }
    } catch (const BookDbError&) {
        // The book could not be read: what was written so far stands.
    }
    return results;
}

TReleaseMedia::TReleaseMedia(
    const QString& bookPath, BookKey key, const QString& folder, std::vector<TMediaJob> jobs, QObject* parent)
    : QObject(parent)
    , m_path(bookPath)
    , m_key(key)
    , m_folder(folder)
    , m_jobs(std::move(jobs))
    , m_cancel(std::make_shared<std::atomic_bool>(false))
{
}

TReleaseMedia::~TReleaseMedia()
{
    cancelAndWait();
}

void TReleaseMedia::start()
{
    // start runs only once. A second call does nothing, even after the thread has ended.
    if (m_thread)
        return;
    auto cancel = m_cancel;
    // The thread works on copies of the book path, key, folder and jobs rather than on the
    // members.
    m_thread = QThread::create([this, cancel, path = m_path, key = m_key, folder = m_folder, jobs = m_jobs] {
        const TMediaResults results = ExtractMediaFiles(path, key, folder, jobs, *cancel);
        // A cancelled walk hands nothing over, so done never fires after a cancel.
        if (!cancel->load()) {
            // Queued to this object's thread; dropped when this object is gone first.
            QMetaObject::invokeMethod(
                this, [this, results] { emit done(results); }, Qt::QueuedConnection);
        }
    });
    m_thread->start();
}

bool TReleaseMedia::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void TReleaseMedia::wait()
{
    if (m_thread)
        m_thread->wait();
}

void TReleaseMedia::cancelAndWait()
{
    // The flag is set before the wait, so a running walk stops at its next job. The flag is never
    // reset: a later start stops at its first job and emits nothing.
    m_cancel->store(true);
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
}
