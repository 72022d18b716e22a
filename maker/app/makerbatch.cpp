/*
 * Gives this maker process a work folder of its own under the application's "temp/", marks it
 * alive with a lock, clears what killed makers left, checks the page-format settings, and runs the
 * window-less path from material to an opened book. CreateMakerWorkFolder holds an exclusive flock
 * on ".alive" and keeps its descriptor in g_aliveFd until RemoveMakerWorkFolder. MakerIsAlive
 * probes that lock, and RemoveWhatDeadMakersLeft uses the probe to decide which work folders and
 * ".Corvane_" work copies it may delete. MakeBookInBatch needs the work folder to exist: a picture
 * folder becomes a comic and other material a novel, its covers are drawn through TMakerCovers,
 * and the book is written through WriteBookFile and handed to the opener.
 */
#include "makerbatch.h"

#include "filenames.h"
#include "gbkscan.h"
#include "makercovers.h"
#include "nativepath.h"
#include "pagemetrics.h"
#include "programstart.h"
#include "programtable.h"
#include "settings.h"
#include "textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// RemoveWhatDeadMakersLeft reads the pid from the text after this prefix, so a folder's name must
// be the prefix followed by the pid and nothing else.
const QString kWorkPrefix = QStringLiteral("Bindra-");

QString TempFolder()
{
    return GetAppFolder() + QStringLiteral("temp/");
}

// The descriptor stays open because closing it drops the flock. -1 means this process holds no
// lock yet, which BelongsToADeadMaker uses to judge files that carry our own pid.
int g_aliveFd = -1; // the locked ".alive" of this process's work folder
constexpr char kAliveName[] = ".alive";
constexpr char kWorkCopyListName[] = "workcopies";

// Alive while someone holds the lock of its ".alive"; a folder without one (being made, or left
// by an older maker) is alive while its process exists.
bool MakerIsAlive(const QString& workFolder, qint64 pid)
{
    const QByteArray alive = QFile::encodeName(workFolder + u'/' + QLatin1String(kAliveName));
    struct stat st
    {
    };
    // lstat, not stat: a symbolic link named ".alive" is not followed, and any entry that is not a
    // regular file leaves the folder alone.
    if (::lstat(alive.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return true; // not ours to judge
        const int fd = ::open(alive.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return true;
        // A non-blocking shared lock fails with EWOULDBLOCK only while a live maker holds the
        // exclusive lock. If our probe gets the lock, close releases it, and the folder counts as
        // dead. Any other error also counts as dead.
        const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return locked;
    }
    // ESRCH: no such process. A process of another user (EPERM) still counts as alive.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// Files of our own pid before we made our folder are a dead namesake's.
bool BelongsToADeadMaker(const QString& workFolder, qint64 pid)
{
    // Before CreateMakerWorkFolder has taken the lock, a folder or copy carrying our pid was left
    // by an earlier process with the same number. Once we hold the lock, it is ours.
    if (pid == QCoreApplication::applicationPid())
        return g_aliveFd < 0;
    return !MakerIsAlive(workFolder, pid);
}

// A work copy of the maker with this pid: ".Corvane_<pid>_XXXXXX.dll", or its journal.
bool IsWorkCopyName(const QString& name, qint64 pid)
{
    // Group 1 is the pid. A pid below zero matches any pid. Example:
    // ".Corvane_4211_a1B2c3.dll-journal" matches for pid 4211 and for -1, but not for 42.
    static const QRegularExpression pattern(
        QStringLiteral("^\\.Corvane_(\\d+)_[A-Za-z0-9]{6}\\.dll(-journal)?$"));
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() && (pid < 0 || match.captured(1).toLongLong() == pid);
}

void RemoveRegularFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() && info.isFile() && !info.isSymLink())
        QFile::remove(path);
}

void RemoveListedWorkCopies(const QString& workFolder, qint64 pid)
{
    QFile list(workFolder + u'/' + QLatin1String(kWorkCopyListName));
    // A list that is a symbolic link is not read.
    if (QFileInfo(list.fileName()).isSymLink() || !list.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QString path = QFile::decodeName(line);
        // A line is acted on only when its file name is a work copy of this dead maker's own pid,
        // so a list entry naming any other file is never removed. Empty lines, such as the one
        // after a final newline, are skipped.
        if (line.isEmpty() || !IsWorkCopyName(QFileInfo(path).fileName(), pid))
            continue;
        // The copy and its journal go together. RemoveRegularFile skips links and anything that is
        // not a file.
        RemoveRegularFile(path);
        RemoveRegularFile(path + QStringLiteral("-journal"));
    }
}

void RemoveDeadWorkCopiesIn(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QDir dir(folder);
    // Hidden is needed because the names start with ".". The wildcard is wide, and IsWorkCopyName
    // narrows it.
    const QStringList names
        = dir.entryList({ QStringLiteral(".Corvane_*") }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!IsWorkCopyName(name, -1))
            continue;
        // The text between the first and second "_": ".Corvane_4211_a1B2c3.dll" gives 4211.
        const qint64 pid = name.section(u'_', 1, 1).toLongLong();
        // A copy is judged by its maker's work folder, so a copy whose maker still holds its
        // ".alive" lock stays.
        if (BelongsToADeadMaker(TempFolder() + kWorkPrefix + QString::number(pid), pid))
            RemoveRegularFile(dir.filePath(name));
    }
}

} // namespace

QString MakerWorkFolder()
{
    // For pid 4211 this is "<app folder>temp/Bindra-4211/". The trailing "/" lets callers append
    // file names directly.
    return TempFolder() + kWorkPrefix + QString::number(QCoreApplication::applicationPid())
        + QLatin1Char('/');
}

QString MakerWorkCopyList()
{
    return MakerWorkFolder() + QLatin1String(kWorkCopyListName);
}

bool CreateMakerWorkFolder()
{
    const QString folder = MakerWorkFolder();
    // The trailing "/" is chopped so the check looks at the folder's own entry. A link there makes
    // this fail instead of writing through the link.
    const QFileInfo info(folder.chopped(1));
    if (info.isSymLink())
        return false;
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return false;
    // A second call in the same process only makes sure the folder exists. The lock is already
    // held.
    if (g_aliveFd >= 0)
        return true;
    // Locked before it has its name, so no other maker ever sees it unlocked while we live.
    const QByteArray pending = QFile::encodeName(folder + QStringLiteral(".alive-new"));
    // O_NOFOLLOW refuses a link planted at the pending name. O_TRUNC clears what a dead namesake
    // left there.
    const int fd = ::open(pending.constData(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray alive = QFile::encodeName(folder + QLatin1String(kAliveName));
    // rename replaces in one step any ".alive" a dead namesake left. If the lock or the rename
    // fails, the pending file is removed and no lock is kept.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(pending.constData(), alive.constData()) != 0) {
        ::close(fd);
        ::unlink(pending.constData());
        return false;
    }
    // The descriptor is not closed here, and keeping it open keeps the lock.
    g_aliveFd = fd;
    return true;
}

void RemoveMakerWorkFolder()
{
    const QString folder = MakerWorkFolder().chopped(1);
    // A link in place of the folder is removed itself, never the folder it points to.
    if (QFileInfo(folder).isSymLink())
        QFile::remove(folder);
    else if (QFileInfo::exists(folder))
        DeleteFolder(folder, true);
    // The lock is dropped only after the contents are gone, so another maker's sweep never finds
    // this folder unlocked while it is half deleted.
    if (g_aliveFd >= 0) {
        ::close(g_aliveFd);
        g_aliveFd = -1;
    }
}

void RemoveWhatDeadMakersLeft()
{
    const QDir temp(TempFolder());
    const QStringList names = temp.entryList(
        { kWorkPrefix + QLatin1Char('*') }, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : names) {
        bool isNumber = false;
        // "Bindra-4211" gives 4211. "Bindra-x", "Bindra-" and "Bindra-0" are skipped.
        const qint64 pid = name.mid(kWorkPrefix.size()).toLongLong(&isNumber);
        if (!isNumber || pid <= 0)
            continue;
        const QString path = temp.filePath(name);
        if (QFileInfo(path).isSymLink())
            continue;
        // A live maker's folder is left alone. So is this process's own folder once it holds its
        // lock.
        if (!BelongsToADeadMaker(path, pid))
            continue;
        // The list of work copies lives inside the folder, so the copies it names are removed
        // before the folder is deleted.
        RemoveListedWorkCopies(path, pid);
        DeleteFolder(path, true);
    }
    // Work copies are written beside books, so both the configured book folder and the default one
    // are swept.
    for (const QString& folder : { FromAnsi(TavioSet.MyBookFolder), GetDefaultBookFolder() })
        RemoveDeadWorkCopiesIn(folder);
}

AnsiString MakerPageFormatProblem(const TTavioSet& settings)
{
    // Builds the message from the setting's name and the value the settings hold.
    const auto wrong = [](const char* setting, int value) -> AnsiString {
        return A("制作设置中的“") + A(setting) + A("”不合适（") + QByteArray::number(value)
            + A("），请在制作设置中改正后再制作。");
    };
    if (settings.Makerfontsize <= 0)
        return wrong("字号", settings.Makerfontsize);
    if (settings.MakerPW <= 0)
        return wrong("书本宽度", settings.MakerPW);
    if (settings.MakerPH <= 0)
        return wrong("书本高度", settings.MakerPH);
    // Widened to qint64 so that doubling a large margin cannot overflow. Example: width 460 with
    // margin 230 gives 460 >= 460, so it is refused.
    if (2 * qint64(settings.MakerPx) >= settings.MakerPW)
        return wrong("水平边距", settings.MakerPx);
    if (2 * qint64(settings.MakerPy) >= settings.MakerPH)
        return wrong("垂直边距", settings.MakerPy);
    // Example: margin 20 and gutter 900 on width 460 give 20 + 450 = 470 >= 460, so it is refused.
    if (qint64(settings.MakerPx) + settings.MakerPr / 2 >= settings.MakerPW)
        return wrong("文本中缝", settings.MakerPr);
    TPageFormatReco pf;
    GetMakerPageFormat(pf, settings);
    // Each value can pass the checks above while the font is still too large for the page. Zero
    // lines or zero characters is blamed on the font size.
    if (CalcLinesPerPage(pf).lines <= 0 || CalcCharsPerLine(pf).count <= 0)
        return wrong("字号", settings.Makerfontsize);
    return {};
}

// Uses the same measurements as MakerPageFormatProblem, so a format that passed that check gives a
// grid of at least one line and one character.
PagingGrid MakerPagingGrid()
{
    TPageFormatReco pf;
    GetMakerPageFormat(pf);
    const TLineMetrics lines = CalcLinesPerPage(pf);
    const TCharMetrics chars = CalcCharsPerLine(pf);
    return PagingGrid { lines.lines, chars.count, lines.lineStep };
}

bool OpenMadeBook(const QString& bookPath)
{
    // Tests get the path appended to the named file and no reader is started.
    if (!qEnvironmentVariableIsEmpty("TAVIO_MAKER_OPEN_LOG"))
        return ReportPathToTestLog("TAVIO_MAKER_OPEN_LOG", bookPath);
    // Never the desktop's opener: where no book type is known to it, it takes the book for bytes.
    return RunProgram(kProgramReader, QStringList { bookPath }) >= kRunProgramStarted;
}

HandOffAction DecideHandOff(int code, const QString& path, bool pathExists, const HandOffContext& context)
{
    // While a modal window is up or paging or writing runs, the list and its material are never
    // swapped.
    if (context.modalOpen || context.busy)
        return HandOffAction::RaiseOnly;
    // Code 1 opens the path only when it is non-empty and exists.
    if (code == 1)
        return !path.isEmpty() && pathExists ? HandOffAction::OpenMaterial : HandOffAction::RaiseOnly;
    if (code == 2 && !path.isEmpty()) {
        // The path is compared without case against both the text field and the picture-folder
        // field.
        const bool own = path.compare(context.materialText, Qt::CaseInsensitive) == 0
            || path.compare(context.materialFolder, Qt::CaseInsensitive) == 0;
        if (own)
            return context.listEmpty ? HandOffAction::Reload : HandOffAction::AskThenReload;
    }
    // Any other code, or code 2 for material that is not the window's own, only raises the window.
    return HandOffAction::RaiseOnly;
}

AnsiString BatchBookTitle(const QString& materialPath)
{
    // As the user reads the name: one of GBK bytes gives its characters.
    QString name = DisplayPath(QFileInfo(materialPath).fileName());
    // A folder's name is the title as it stands: folders have no extension to drop.
    if (!NativeIsFolder(materialPath))
        name = name.section(QLatin1Char('.'), 0, 0);
    // U+FFFD: a byte of the name that is neither UTF-8 nor GBK.
    static const QRegularExpression invalid(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f\\x{FFFD}]"));
    // This also replaces U+FFFD and the control characters, beyond the characters listed in the
    // header.
    name.replace(invalid, QStringLiteral("_"));
    name = name.trimmed();
    // Example: ".hidden.txt" keeps nothing before its first "." and becomes "book", as does "..".
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        name = QStringLiteral("book");
    // 80 bytes, cut where a character starts.
    return AnsiCut(ToAnsi(name), 80);
}

AnsiString MaterialMessage(const char* pattern, const QString& path)
{
    // Every "%s" in the pattern is replaced, not just the first.
    return A(pattern).replace("%s", ToAnsi(DisplayPath(path)));
}

AnsiString MaterialKindRefusal(MaterialKind kind, const QString& path)
{
    if (kind == MaterialKind::Missing)
        return MaterialMessage(kMsgMaterialMissing, path);
    if (kind == MaterialKind::Unknown)
        return MaterialMessage(kMsgMaterialUnknown, path);
    return {};
}

namespace {

// A run without a window has no report to name what it left out: standard error does.
void ReportLeftOutFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // Printed as UTF-8 whatever the locale.
    std::fprintf(stderr, "Bindra: %s\n", FromAnsi(LeftOutFilesText(paths)).toUtf8().constData());
}

} // namespace

BatchResult MakeBookInBatch(const QString& materialPath, TMakerPrompt& prompt, const BookOpener& opener,
    std::shared_future<PreparedText> readAhead)
{
    BatchResult result;
    const QString path = AbsoluteNativePath(materialPath);
    const MaterialKind kind = MaterialKindOf(path);
    // Empty for every kind except Missing and Unknown, so anything that gets past here is
    // material.
    const AnsiString refusal = MaterialKindRefusal(kind, path);
    if (!refusal.isEmpty()) {
        prompt.message(refusal);
        return result;
    }

    BookWriteInput input;
    ApplyMakerSettings(input, TavioSet);
    input.title = BatchBookTitle(path);
    input.batch = true;
    input.templatePath = GetAppFolder() + QStringLiteral("Corvane.dll");
    input.previewPath = MakerWorkFolder() + QStringLiteral("Preview.pfq");
    input.workCopyList = MakerWorkCopyList();
    // The folder ApplyMakerSettings gave comes first, then MyBookFolder, then the default book
    // folder.
    if (input.saveFolder.isEmpty())
        input.saveFolder = FromAnsi(TavioSet.MyBookFolder);
    if (input.saveFolder.isEmpty())
        input.saveFolder = GetDefaultBookFolder();
    if (TavioSet.MakerDefaultpaper) {
        input.paperFile = GetAppFolder() + QStringLiteral("paper/TavioPaper.jpg");
        input.wallpaperFile = GetAppFolder() + QStringLiteral("Wallpaper/TavioWallpaper.jpg");
    }

    TPageList list;
    TMakerCovers covers(MakerWorkFolder());
    const bool autoInner = TavioSet.MakerAutoMakeCover2;
    prompt.progress(A("《") + ToAnsi(DisplayPath(ExtractFileTitle(path))) + A("》，正在装入素材..."));
    if (kind == MaterialKind::Folder) {
        input.bookKind = BookKind::Comic;
        const PictureFolderScan scan = ScanPictureFolder(path);
        const QStringList& pictures = scan.pictures;
        // Kept in the input so the report after writing can skip the files already printed here.
        input.leftOutFiles = scan.leftOut;
        ReportLeftOutFiles(scan.leftOut);
        if (pictures.isEmpty()) {
            prompt.closeProgress();
            prompt.message(MaterialMessage(kMsgNoPictures, path));
            return result;
        }
        // The first picture of the folder is the cover.
        covers.SetCoverPicture(pictures.first());
        CoverPictures inner;
        if (autoInner) {
            // MakeInnerCovers places pages into a list, but BuildPictureList takes the files
            // instead, so the placement goes to a list that is thrown away.
            TPageList scratch;
            if (covers.MakeInnerCovers(scratch, covers.InnerCoverPicturePath, input.summary)) {
                inner.insideFront = covers.InsideFrontFile();
                inner.insideBack = covers.InsideBackFile();
            }
        }
        // Inner covers are used only when they were actually drawn.
        BuildPictureList(list, pictures, inner, autoInner && !inner.insideFront.isEmpty());
    } else {
        input.bookKind = BookKind::Novel;
        // Checked before paging starts, because a page that holds no text cannot be paged.
        const AnsiString problem = MakerPageFormatProblem(TavioSet);
        if (!problem.isEmpty()) {
            prompt.closeProgress();
            prompt.message(problem);
            return result;
        }
        input.grid = MakerPagingGrid();
        // The text pages on a worker while the covers are drawn here.
        TPagingJob paging(path, input.grid, TavioSet.MakerParaRule, std::move(readAhead));
        TPageList coverList;
        const FrontCoverTexts texts { input.title, input.writer, input.maker };
        // A failure counts only when coverList stays empty. If the front cover was placed and only
        // the inner covers failed, the book goes on without them.
        if (!covers.MakeCoverPage(
                coverList, TavioSet.recentCovertemplateName, texts, input.summary, autoInner)
            && coverList.isEmpty()) {
            prompt.closeProgress();
            prompt.message(A(kMsgCoverError));
            return result;
        }
        CoverPictures pictures;
        pictures.front = covers.FrontCoverFile();
        // The inner covers are passed only when MakeCoverPage placed them.
        if (autoInner && coverList.HasInsideFrontCover()) {
            pictures.insideFront = covers.InsideFrontFile();
            pictures.insideBack = covers.InsideBackFile();
        }
        BuildOptions options;
        options.autoIndex = TavioSet.MakerAutomakeindex;
        options.autoInnerCovers = autoInner && !pictures.insideFront.isEmpty();
        options.tocFromSettings = true;
        const NovelImportResult imported = ImportNovel(
            path, MakerWorkFolder(), input.grid, TavioSet.MakerParaRule, pictures, options, list,
            [&prompt](const AnsiString& notice) { prompt.progress(notice); }, &paging);
        // The pages the worker compressed go into the book as they are.
        input.compressedTexts = paging.compressedPages();
        // A text of nothing but line ends pages into blank pages: no book to make of it.
        const bool blank = std::all_of(list.PageTexts.cbegin(), list.PageTexts.cend(),
            [](const AnsiString& page) { return page.trimmed().isEmpty(); });
        // The messages are checked in order: conversion failure, not text, then a file over
        // kMaxTextFileSize, and only then "no pages".
        if (imported.convertFailed || imported.pages == 0 || blank) {
            prompt.closeProgress();
            if (imported.convertFailed)
                prompt.message(A(kMsgConvertFailed));
            else if (imported.notText)
                prompt.message(MaterialMessage(kMsgNotText, path));
            else if (NativeFileSize(imported.textPath) > kMaxTextFileSize)
                prompt.message(MaterialMessage(kMsgTextTooLarge, imported.textPath));
            else
                prompt.message(MaterialMessage(kMsgNoPages, path));
            return result;
        }
    }

    // The writer tells every refusal and failure itself.
    const BookWriteResult written = WriteBookFile(list, input, false, prompt);
    prompt.closeProgress();
    // Those the import left out were told already.
    ReportLeftOutFiles(written.leftOut.mid(input.leftOutFiles.size()));
    if (written.status != BookWriteResult::Written)
        return result;
    result.bookPath = written.targetPath;
    result.ok = true;
    // A reader that cannot be started has said so itself.
    if (opener)
        opener(written.targetPath);
    return result;
}
