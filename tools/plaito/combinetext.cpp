/*
 * Reads and merges text files for the combiner, converting web pages to text, and keeps the
 * combine list's order, insertion point and button states. MergeTextFiles walks the list, reading
 * each existing file through ReadCombineEntry and joining the rejoined texts with CRLF; it stops
 * at the first unreadable file or at the size limit, clearing the text. The remaining helpers
 * write a book's text into a temp folder and turn pipe-style filters and bare names into what Qt
 * file dialogs expect.
 */
#include "combinetext.h"

#include "filenames.h"
#include "textlines.h"
#include "textutils.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

bool IsWebFileName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("htm") || suffix == QLatin1String("html")
        || suffix == QLatin1String("shtml");
}

TextFileResult ReadCombineEntry(const QString& path)
{
    TextFileResult result = ReadTextFile(path);
    if (result.ok() && IsWebFileName(path))
        result.text = HtmlToText(result.text);
    return result;
}

QString MergeProgressText(const QString& path)
{
    const QString what = IsWebFileName(path) ? QStringLiteral("转换网页文件") : QStringLiteral("读取文件");
    return what + ExtractFileTitle(path) + QStringLiteral(",正在合并...");
}

MergeResult MergeTextFiles(const QStringList& files, const MergeProgress& progress)
{
    MergeResult result;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& path = files.at(i);
        if (!QFileInfo(path).isFile())
            continue;
        // Progress and the separator depend on the list position, not on how many files were
        // merged, so the first entry never reports progress.
        if (i > 0 && progress)
            progress(MergeProgressText(path));
        const TextFileResult read = ReadCombineEntry(path);
        if (!read.ok()) {
            result.ok = false;
            result.failedFile = path;
            result.error = read.error;
            result.text.clear();
            return result;
        }
        const AnsiString text = RejoinTextLines(read.text);
        // Two bytes are always reserved for the CRLF separator, even for the first file, so the
        // limit is checked conservatively.
        if (result.text.size() + 2 + text.size() > kMaxMergedTextSize) {
            result.ok = false;
            result.failedFile = path;
            result.error = TextFileError::TooLarge;
            result.text.clear();
            return result;
        }
        if (i > 0)
            result.text += "\r\n";
        result.text += text;
    }
    return result;
}

namespace CombineList {

int AddFiles(QStringList& list, int selected, QStringList chosen)
{
    // Names that differ only in case keep their chosen order because the sort is stable.
    std::stable_sort(chosen.begin(), chosen.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList existing;
    for (const QString& path : chosen) {
        if (QFileInfo(path).isFile())
            existing.append(path);
    }
    // With three entries, selection 0 inserts at 1; selection 2 (the last) or no selection appends
    // at 3.
    const bool afterSelected = selected >= 0 && selected < list.size() - 1;
    qsizetype at = afterSelected ? selected + 1 : list.size();
    for (const QString& path : existing)
        list.insert(at++, path);
    return int(existing.size());
}

void Move(QStringList& list, int from, int to)
{
    if (from < 0 || from >= list.size() || to < 0 || to >= list.size() || from == to)
        return;
    list.move(from, to);
}

Enabled ActionsEnabled(int count, int selected)
{
    Enabled e;
    const bool hasSelection = selected >= 0 && selected < count;
    e.remove = hasSelection;
    e.moveUp = hasSelection && selected > 0;
    e.moveDown = hasSelection && selected < count - 1;
    e.combineText = count >= 2;
    return e;
}

} // namespace CombineList

BookTextResult WriteBookTextFile(
    const QString& tempFolder, const QString& bookName, const AnsiString& text, QString* path)
{
    if (!IsValidFileName(bookName))
        return BookTextResult::InvalidName;
    const QString folder = QDir::cleanPath(tempFolder);
    const QString target = folder + QLatin1Char('/') + bookName + QStringLiteral(".txt");
    // Rejects names that would resolve outside the temp folder; the path is reported only after
    // both checks, so it is also set when the write fails.
    if (!IsPathInsideFolder(folder, target))
        return BookTextResult::InvalidName;
    if (path)
        *path = target;
    return SaveTextLines(target, text) ? BookTextResult::Written : BookTextResult::WriteFailed;
}

QString QtFileFilter(const QString& pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList entries;
    // Pairs are description then patterns: "Text|*.txt;*.htm" gives "Text (*.txt *.htm)". A
    // trailing unpaired part is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries.append(parts.at(i) + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return entries.join(QStringLiteral(";;"));
}

QString WithDefaultExtension(const QString& path, const QString& defaultExtension)
{
    if (path.isEmpty())
        return path;
    const QString name = QFileInfo(path).fileName();
    // Only the file name is checked, so a dot in a folder name does not count; "notes" gains the
    // extension, "a.b" stays unchanged.
    if (name.contains(QLatin1Char('.')))
        return path;
    return path + defaultExtension;
}
