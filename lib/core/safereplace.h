#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <functional>

#include <sys/types.h>

// Replacing a file so that, whenever the writer stops (it crashes, is killed, or the power goes
// once the syncs are done), the target's name holds either the old file or the new one, whole.
// The new contents are written to a file of their own beside the target, synced, renamed over
// the target in one step, and the folder is synced so that the rename lasts. Paths are native
// (nativepath.h): names that are not UTF-8 work.

// The steps of a replace, in order.
enum class ReplaceStep {
    Written, // the new file is complete beside the target
    FileSynced,
    Renamed,
    FolderSynced,
};

enum class PlaceResult {
    Placed,
    NameTaken, // not to be replaced, and something has the target's name: both are as they were
    Failed, // errno tells why; the new file keeps its own name
};

struct PlaceOptions
{
    // False: a file that has the target's name (or took it meanwhile) is never replaced.
    bool mayReplace = true;
    // Called after each step: the tests end the writer there.
    std::function<void(ReplaceStep)> afterStep;
    // Not 0: the new file gets exactly this mode, whatever the old one had and the umask (a
    // program file that every user of the installation runs).
    mode_t exactMode = 0;
};

// A free name for a new file in the folder of target. Not the target's name with a suffix,
// which could pass the 255 bytes of a name. The file is created empty, with mode narrowed by
// the umask, and opened: *fd is its descriptor (the caller closes it). Empty, and errno set, when none could
// be made.
QString CreateFileBeside(const QString& target, mode_t mode, int* fd);

// written is a complete file in target's folder: it is synced, given target's name and the
// folder synced. On NameTaken and Failed it keeps its own name; the caller removes it or asks.
PlaceResult PutFileInPlace(const QString& written, const QString& target, const PlaceOptions& options = {});

// Writes bytes to a new file beside target and puts it in place. A target that exists keeps its
// mode (one that is read-only is not replaced: Failed, EACCES); a new one gets mode narrowed by
// the umask. A target that is a link stays one: the file
// it leads to is replaced. Whatever it
// returns, no file of its own is left behind. On Failed, errno tells why.
PlaceResult ReplaceFileContents(
    const QString& target, const QByteArray& bytes, mode_t mode = 0644, const PlaceOptions& options = {});

// The same, for the contents that write puts through the descriptor of the new file, which it
// leaves open (false: it failed, errno tells why).
PlaceResult ReplaceFileWith(const QString& target, const std::function<bool(int fd)>& write,
    mode_t mode = 0644, const PlaceOptions& options = {});

// The same as a writer holds it: the new file is open beside the target while it is written,
// through File() or Descriptor(), and Commit() puts it in place. A replacement never committed
// (a failed or abandoned write) leaves no file behind.
class FileReplacement
{
public:
    explicit FileReplacement(const QString& target, mode_t mode = 0644, PlaceOptions options = {});
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int OpenError() const { return m_errno; } // errno of a replacement that did not open
    QFile& File() { return m_file; }
    int Descriptor() const { return m_fd; }
    // Placed, or NameTaken (nothing changed), or Failed with errno telling why.
    PlaceResult Commit();
    // Gives up: the new file goes, the target is as it was.
    void Drop();

private:
    QString m_target;
    PlaceOptions m_options;
    QString m_written;
    QFile m_file;
    int m_fd = -1;
    int m_errno = 0;
};

// Writes all of bytes to fd, through interruptions; false when a write failed (errno tells why).
bool WriteAllBytes(int fd, QByteArrayView bytes);
