#pragma once

// Writing the embedded audio of a book's play list out to files, on a worker thread with a
// connection of its own.

#include "ansistring.h"
#include "bookkeys.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

// One embedded item: its row in "select * from Medias" (0-based) and the url stored with it.
struct TMediaJob
{
    int row = 0;
    AnsiString url;
};

// Item row -> the file its audio is in now.
using TMediaResults = QList<QPair<int, QString>>;

// Audio larger than this is left in the book (the item keeps its url).
inline constexpr qint64 kMaxExtractedMediaBytes = 512LL * 1024 * 1024;

// Makes folder (and its parent) with mode 0700 when missing; false when it is not a real folder
// (a symlink in its place is not followed).
bool EnsurePrivateFolder(const QString& folder);

// Writes bytes to target once: a file already there is kept as it is (true). The bytes go to a
// new file beside it first and are linked in without replacing anything, so a crash never leaves
// a partial file under the target name and a planted symlink is never written through.
bool WriteMediaFileOnce(const QString& target, const QByteArray& bytes);

// The extraction itself, on the calling thread: opens the book at bookPath with key (shared),
// and for each job writes its row's audio into folder under the url's file name. Stops early when
// cancel becomes true. Jobs whose audio cannot be read, is too large, or gives no usable name
// are left out of the result.
TMediaResults ExtractMediaFiles(const QString& bookPath, BookKey key, const QString& folder,
    const std::vector<TMediaJob>& jobs, const std::atomic_bool& cancel,
    qint64 maxBytes = kMaxExtractedMediaBytes);

// TReleaseMedia: runs ExtractMediaFiles on its own thread and hands the results to the receiver's
// thread through done(results). Destroying it cancels the walk and waits for the thread.
class TReleaseMedia : public QObject
{
    Q_OBJECT
public:
    TReleaseMedia(const QString& bookPath, BookKey key, const QString& folder, std::vector<TMediaJob> jobs,
        QObject* parent = nullptr);
    ~TReleaseMedia() override;

    void start();
    bool isRunning() const;
    void cancelAndWait();
    void wait();

signals:
    void done(const TMediaResults& results);

private:
    QString m_path;
    BookKey m_key;
    QString m_folder;
    std::vector<TMediaJob> m_jobs;
    std::shared_ptr<std::atomic_bool> m_cancel;
    QThread* m_thread = nullptr;
};
