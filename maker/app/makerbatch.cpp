#include "makerbatch.h"

#include "filenames.h"
#include "makercovers.h"
#include "pagemetrics.h"
#include "programstart.h"
#include "programtable.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

const QString kWorkPrefix = QStringLiteral("Bindra-");

QString TempFolder()
{
    return GetAppFolder() + QStringLiteral("temp/");
}

bool RecordOpen(const QString& log, const QString& bookPath)
{
    QFile file(log);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    file.write(bookPath.toUtf8() + '\n');
    return true;
}

bool BookTypeHasDefaultApplication()
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    QProcess query;
    query.start(xdgMime,
        { QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/x-tavio-book") });
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

QString MakerWorkFolder()
{
    return TempFolder() + kWorkPrefix + QString::number(QCoreApplication::applicationPid())
        + QLatin1Char('/');
}

bool CreateMakerWorkFolder()
{
    const QString folder = MakerWorkFolder();
    const QFileInfo info(folder.chopped(1));
    if (info.isSymLink())
        return false;
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

void RemoveMakerWorkFolder()
{
    const QString folder = MakerWorkFolder().chopped(1);
    if (QFileInfo(folder).isSymLink())
        QFile::remove(folder);
    else if (QFileInfo::exists(folder))
        DeleteFolder(folder, true);
}

void RemoveStaleWorkFolders()
{
    const QDir temp(TempFolder());
    const QStringList names
        = temp.entryList({ kWorkPrefix + QLatin1Char('*') }, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool isNumber = false;
        const qint64 pid = name.mid(kWorkPrefix.size()).toLongLong(&isNumber);
        if (!isNumber || pid <= 0 || pid == QCoreApplication::applicationPid())
            continue;
        // ESRCH: no such process. A process of another user (EPERM) still counts as alive.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        const QString path = temp.filePath(name);
        if (!QFileInfo(path).isSymLink())
            DeleteFolder(path, true);
    }
}

PagingGrid MakerPagingGrid()
{
    TPageFormatReco pf;
    GetMakerPageFormat(pf);
    const TLineMetrics lines = CalcLinesPerPage(pf);
    const TCharMetrics chars = CalcCharsPerLine(pf);
    return PagingGrid { lines.lines, chars.count, lines.lineStep };
}

bool OpenBookThroughAssociation(const QString& bookPath)
{
    const QString log = qEnvironmentVariable("TAVIO_MAKER_OPEN_LOG");
    if (!log.isEmpty())
        return RecordOpen(log, bookPath);
    if (BookTypeHasDefaultApplication()) {
        const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (!xdgOpen.isEmpty() && QProcess::startDetached(xdgOpen, { bookPath }))
            return true;
    }
    const QString reader = GetAppFolder() + ProgramName(0);
    if (QFileInfo(reader).isExecutable())
        return QProcess::startDetached(reader, { bookPath });
    return QDesktopServices::openUrl(QUrl::fromLocalFile(bookPath));
}

HandOffAction DecideHandOff(int code, const QString& path, bool pathExists, const HandOffContext& context)
{
    if (context.modalOpen || context.busy)
        return HandOffAction::RaiseOnly;
    if (code == 1)
        return !path.isEmpty() && pathExists ? HandOffAction::OpenMaterial : HandOffAction::RaiseOnly;
    if (code == 2 && !path.isEmpty()) {
        const bool own = path.compare(context.materialText, Qt::CaseInsensitive) == 0
            || path.compare(context.materialFolder, Qt::CaseInsensitive) == 0;
        if (own)
            return context.listEmpty ? HandOffAction::Reload : HandOffAction::AskThenReload;
    }
    return HandOffAction::RaiseOnly;
}

AnsiString BatchBookTitle(const QString& materialPath)
{
    QString name = QFileInfo(materialPath).fileName();
    // A folder's name is the title as it stands: folders have no extension to drop.
    if (!QFileInfo(materialPath).isDir())
        name = name.section(QLatin1Char('.'), 0, 0);
    static const QRegularExpression invalid(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    name.replace(invalid, QStringLiteral("_"));
    name = name.trimmed();
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        name = QStringLiteral("book");
    return ToAnsi(name).left(80);
}

BatchResult MakeBookInBatch(const QString& materialPath, TMakerPrompt& prompt, const BookOpener& opener)
{
    BatchResult result;
    const QString path = QFileInfo(materialPath).absoluteFilePath();
    const MaterialKind kind = MaterialKindOf(path);
    if (kind == MaterialKind::Missing || kind == MaterialKind::Unknown) {
        result.failure = QStringLiteral("no usable material: ") + materialPath;
        return result;
    }

    BookWriteInput input;
    ApplyMakerSettings(input, TavioSet);
    input.title = BatchBookTitle(path);
    input.batch = true;
    input.templatePath = GetAppFolder() + QStringLiteral("Corvane.dll");
    input.previewPath = MakerWorkFolder() + QStringLiteral("Preview.pfq");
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
    prompt.progress(A("《") + ToAnsi(ExtractFileTitle(path)) + A("》，正在装入素材..."));
    if (kind == MaterialKind::Folder) {
        input.bookKind = BookKind::Comic;
        const QStringList pictures = PictureFolderFiles(path);
        if (pictures.isEmpty()) {
            result.failure = QStringLiteral("no pictures in ") + path;
            return result;
        }
        covers.SetCoverPicture(pictures.first());
        CoverPictures inner;
        if (autoInner) {
            TPageList scratch;
            if (covers.MakeInnerCovers(scratch, covers.InnerCoverPicturePath, input.summary)) {
                inner.insideFront = covers.InsideFrontFile();
                inner.insideBack = covers.InsideBackFile();
            }
        }
        BuildPictureList(list, pictures, inner, autoInner && !inner.insideFront.isEmpty());
    } else {
        input.bookKind = BookKind::Novel;
        input.grid = MakerPagingGrid();
        TPageList coverList;
        const FrontCoverTexts texts { input.title, input.writer, input.maker };
        if (!covers.MakeCoverPage(
                coverList, TavioSet.recentCovertemplateName, texts, input.summary, autoInner)
            && coverList.isEmpty()) {
            result.failure = QString::fromUtf8(kMsgCoverError);
            return result;
        }
        CoverPictures pictures;
        pictures.front = covers.FrontCoverFile();
        if (autoInner && coverList.HasInsideFrontCover()) {
            pictures.insideFront = covers.InsideFrontFile();
            pictures.insideBack = covers.InsideBackFile();
        }
        BuildOptions options;
        options.autoIndex = TavioSet.MakerAutomakeindex;
        options.autoInnerCovers = autoInner && !pictures.insideFront.isEmpty();
        options.tocFromSettings = true;
        const NovelImportResult imported
            = ImportNovel(path, MakerWorkFolder(), input.grid, TavioSet.MakerParaRule, pictures, options,
                list, [&prompt](const AnsiString& notice) { prompt.progress(notice); });
        if (imported.convertFailed) {
            prompt.message(A(kMsgConvertFailed));
            result.failure = QString::fromUtf8(kMsgConvertFailed);
            return result;
        }
        if (imported.pages == 0) {
            result.failure = QStringLiteral("the material gives no pages: ") + path;
            return result;
        }
    }

    const BookWriteResult written = WriteBookFile(list, input, false, prompt);
    prompt.closeProgress();
    if (written.status != BookWriteResult::Written) {
        result.failure = written.status == BookWriteResult::Stopped
            ? QStringLiteral("the book was not written; an existing book of that name is kept")
            : QStringLiteral("the book was not written");
        return result;
    }
    result.bookPath = written.targetPath;
    result.ok = true;
    if (opener && !opener(written.targetPath))
        std::fprintf(stderr, "Bindra: could not open %s\n", qPrintable(written.targetPath));
    return result;
}
