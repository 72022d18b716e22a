#pragma once

#include "ansistring.h"
#include "textfile.h"

#include <QString>
#include <QStringList>

#include <functional>

// The combiner's rules without widgets: the ordered file list, reading an entry, the merge, and
// where the merged text goes.

// ".htm", ".html" and ".shtml", any case: these are converted from HTML to text when read.
bool IsWebFileName(const QString& path);

// One entry as the preview and the merge read it: the text file with its byte-order mark
// honoured, web files through HtmlToText.
TextFileResult ReadCombineEntry(const QString& path);

// The merged text never grows past this: many large files would otherwise fill the memory.
inline constexpr qint64 kMaxMergedTextSize = kMaxTextFileSize;

struct MergeResult
{
    AnsiString text;
    bool ok = true;
    QString failedFile; // the entry that could not be read, or where the size cap was reached
    TextFileError error = TextFileError::None;
};

// Told before each entry from the second on is read: "读取文件<title>,正在合并..." or, for a web
// file, "转换网页文件<title>,正在合并...".
using MergeProgress = std::function<void(const QString& text)>;

// The texts of the files in list order, each as lines ending in CR LF; one CR LF between two
// texts, so one empty line separates them. A file that does not exist is skipped, but from the
// second entry on its separator stays, so a missing first entry leaves a leading CR LF. A file
// that exists but cannot be read ends the merge with ok false.
MergeResult MergeTextFiles(const QStringList& files, const MergeProgress& progress = {});
QString MergeProgressText(const QString& path);

// The ordered list of the combiner. Indexes are 0-based; -1 means no entry selected.
namespace CombineList {

// Adds the chosen files that exist, sorted by path (case-blind): right after the selected entry
// when one is selected and it is not the last, else at the end. Returns how many were added.
int AddFiles(QStringList& list, int selected, QStringList chosen);

// Moves the entry at from to to (both must be valid); the other entries keep their order.
void Move(QStringList& list, int from, int to);

struct Enabled
{
    bool remove = false;
    bool moveUp = false; // also "to the top"
    bool moveDown = false; // also "to the bottom"
    bool combineText = false; // merge and save needs two files; merge for the maker works on one
};
Enabled ActionsEnabled(int count, int selected);

} // namespace CombineList

// The merged text for the maker: written as "<bookName>.txt" into the folder tempFolder. The name
// must be one valid file name (IsValidFileName); the path is also checked to stay in the folder.
enum class BookTextResult { Written, InvalidName, WriteFailed };
BookTextResult WriteBookTextFile(
    const QString& tempFolder, const QString& bookName, const AnsiString& text, QString* path = nullptr);

// The Qt form of a "description|pattern|description|pattern" filter ("*.txt|*.txt" gives
// "*.txt (*.txt)"; pairs become ";;"-separated entries).
QString QtFileFilter(const QString& pipeFilter);

// The path with ".txt" (defaultExtension, with its dot) appended when its file name has no
// extension of its own.
QString WithDefaultExtension(const QString& path, const QString& defaultExtension);
