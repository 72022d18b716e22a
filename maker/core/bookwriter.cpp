#include "bookwriter.h"

#include "bookdatabase.h"
#include "bookformat.h"
#include "bookprepared.h"
#include "bookquery.h"
#include "booksummary.h"
#include "filenames.h"
#include "gbkscan.h"
#include "mediarecords.h"
#include "nativepath.h"
#include "orderedwork.h"
#include "pagecompressor.h"
#include "programtable.h"
#include "safereplace.h"
#include "settings.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryFile>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

void ApplyMakerSettings(BookWriteInput& input, const TTavioSet& settings)
{
    input.fontName = settings.MakerFontname;
    input.fontSize = settings.Makerfontsize;
    input.fontColor = settings.Makerfontcolor;
    input.fontBold = settings.Makerfontbold;
    input.fontAntialias = settings.MakerfontAntialias;
    input.px = settings.MakerPx;
    input.py = settings.MakerPy;
    input.pr = settings.MakerPr;
    input.pw = settings.MakerPW;
    input.ph = settings.MakerPH;
    input.vertAlign = settings.MakerVertAlign;
    input.rightTurn = settings.MakerRightTurn;
    input.playMediaAutoStart = settings.MakerPlayMediaAutoStart;
    input.playMediaMode = settings.MakerPlayMediaMode;
    input.previewMedia = settings.MakerPreviewMedia;
    input.bookKind = settings.MakerBookType == 1 ? BookKind::Comic : BookKind::Novel;
    // What the wizard's controls start from.
    input.maker = settings.MakerBookMaker;
    input.textLineStyle = settings.MakerTextLineShow;
    input.textLineColor = settings.MakerTextLineColor;
    input.picShowStyle = settings.MakerPicShowStyle;
    input.picTurn = settings.MakerPicTurn;
    input.pageNumberStyle = settings.MakerPageNumberShow;
    input.pageHeaderStyle = settings.MakerPageHeaderShow;
    input.paperFile = FromAnsi(settings.MakerPaper);
    input.noWallpaper = settings.MakerNoUseWallpaper;
    input.wallpaperFile = FromAnsi(settings.MakerWallpaper);
    input.saveFolder = FromAnsi(settings.MakerSaveBookPath);
}

AnsiString WriteFailureCause(int osError)
{
    switch (osError) {
    case ENOSPC:
    case EDQUOT:
        return A("磁盘空间不足");
    case EACCES:
    case EPERM:
        return A("没有写入这个文件夹的权限");
    case EROFS:
        return A("文件夹所在的磁盘是只读的");
    case ENAMETOOLONG:
        return A("路径太长");
    case ENOENT:
        return A("文件夹不存在");
    case ENOTDIR:
    case EEXIST:
        return A("那里已经有同名的文件");
    case 0:
        return A("原因不明");
    default:
        return ToAnsi(QString::fromLocal8Bit(std::strerror(osError)));
    }
}

AnsiString WriteFailedText(const QString& folder, int osError)
{
    AnsiString text = A(kMsgWriteFailed);
    text.replace("%1", ToAnsi(DisplayPath(folder)));
    text.replace("%2", WriteFailureCause(osError));
    return text;
}

namespace {

constexpr qint64 kProgressIntervalMs = 100;

bool IsKnownWriteCause(int osError)
{
    return osError == ENOSPC || osError == EDQUOT || osError == EACCES || osError == EPERM || osError == EROFS
        || osError == ENAMETOOLONG;
}

// Makes the folder and the folders above it; on failure errno tells why.
bool CreateFolderPath(const QString& folder)
{
    const QByteArray native = NativePath(QDir::cleanPath(folder));
    for (qsizetype slash = native.indexOf('/', 1);; slash = native.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? native : native.left(slash);
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            break;
    }
    struct stat made
    {
    };
    if (::stat(native.constData(), &made) != 0)
        return false;
    if (!S_ISDIR(made.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// Why writing into folder fails when the call that failed did not say: a full disk, or a
// folder this user may not write.
int ProbeWriteFailure(const QString& folder, int reported)
{
    if (IsKnownWriteCause(reported))
        return reported;
    const QByteArray native = NativePath(folder);
    struct statvfs disk
    {
    };
    if (::statvfs(native.constData(), &disk) == 0) {
        if (disk.f_flag & ST_RDONLY)
            return EROFS;
        if (disk.f_bavail == 0)
            return ENOSPC;
    }
    if (::access(native.constData(), W_OK | X_OK) != 0 && IsKnownWriteCause(errno))
        return errno;
    return reported;
}

AnsiString Format1(const char* pattern, const AnsiString& s)
{
    AnsiString text = A(pattern);
    text.replace("%s", s);
    return text;
}

AnsiString FormatNumber(const char* pattern, int n)
{
    AnsiString text = A(pattern);
    text.replace("%d", QByteArray::number(n));
    return text;
}

// The file name of path up to its first ".", as the questions name a book.
AnsiString NameBeforeFirstDot(const QString& path)
{
    return ToAnsi(ExtractFileTitle(path));
}

// Undoes what a making did to the list and the disk, whichever way it ends.
class MakingCleanup
{
public:
    explicit MakingCleanup(TPageList& list)
        : m_list(list)
    {
    }
    ~MakingCleanup()
    {
        // A write that failed (a full disk) leaves the journal SQLite would have played back.
        if (!m_workCopy.isEmpty()) {
            QFile::remove(m_workCopy);
            QFile::remove(m_workCopy + QStringLiteral("-journal"));
        }
        if (m_blankIndex >= 0)
            m_list.RemoveAt(m_blankIndex);
    }
    MakingCleanup(const MakingCleanup&) = delete;
    MakingCleanup& operator=(const MakingCleanup&) = delete;

    void blankInsertedAt(int index) { m_blankIndex = index; }
    void workCopy(const QString& path) { m_workCopy = path; }
    void workCopyRenamed() { m_workCopy.clear(); }

private:
    TPageList& m_list;
    int m_blankIndex = -1;
    QString m_workCopy;
};

// An exclusive open tells a book someone has open (InUse) from a file that is no book of ours:
// the latter can be replaced once the user said so, the former must wait.
bool TargetIsOpenElsewhere(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    BookDatabase db;
    return db.open(path, BookKey::Book, BookOpenMode::Exclusive) == BookOpenResult::InUse;
}

// The question about a book of the target's name; true when it may be replaced. In the window
// a No sends the user to the title to choose another one.
bool AgreesToReplace(
    const QString& target, const BookWriteInput& input, TMakerPrompt& prompt, BookWriteResult& result)
{
    const AnsiString question = Format1(kMsgBookExists, NameBeforeFirstDot(target));
    if (input.batch)
        return prompt.askYesNo(question) == TMakerPrompt::Yes;
    const TMakerPrompt::Answer answer = prompt.askYesNoCancel(question);
    if (answer == TMakerPrompt::No) {
        prompt.message(A(kMsgChooseOtherTitle));
        result.focus = BookWriteResult::BookTitle;
    }
    return answer == TMakerPrompt::Yes;
}

// False when the user gives up waiting for a reader to close the book.
bool WaitWhileOpenElsewhere(const QString& target, TMakerPrompt& prompt)
{
    while (TargetIsOpenElsewhere(target)) {
        if (prompt.warnOkCancel(A(kMsgBookInUse)) != TMakerPrompt::Ok)
            return false;
    }
    return true;
}

// Copies the template to a new file of this process in the target folder: no other maker shares
// it, and the final rename stays on one file system. The name carries the process id, so that a
// later maker can tell whose it is (WorkCopyPattern).
// On failure osError tells why the book folder took no copy (0 for the template itself).
QString MakeWorkCopy(
    const QString& templatePath, const QString& targetFolder, const QString& workCopyList, int& osError)
{
    osError = 0;
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        return {};
    QTemporaryFile copy(
        QDir(targetFolder)
            .filePath(QStringLiteral(".Corvane_%1_XXXXXX.dll").arg(QCoreApplication::applicationPid())));
    copy.setAutoRemove(false);
    errno = 0;
    if (!copy.open()) {
        osError = ProbeWriteFailure(targetFolder, errno);
        return {};
    }
    const QString path = copy.fileName();
    if (!workCopyList.isEmpty()) {
        QFile list(workCopyList);
        if (!list.open(QIODevice::WriteOnly | QIODevice::Append)
            || list.write(QFile::encodeName(path) + '\n') <= 0 || !list.flush()) {
            osError = ProbeWriteFailure(FolderOfPath(workCopyList), errno);
            copy.remove();
            return {};
        }
    }
    bool ok = true;
    bool readFailed = false;
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        readFailed = chunk.isEmpty();
        errno = 0;
        ok = !chunk.isEmpty() && copy.write(chunk) == chunk.size();
    }
    ok = ok && copy.flush();
    if (!ok && !readFailed)
        osError = ProbeWriteFailure(targetFolder, errno);
    copy.close();
    // Temporary files are private; a finished book is an ordinary document.
    ok = ok
        && QFile::setPermissions(path,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                | QFileDevice::ReadOther);
    if (!ok) {
        if (osError == 0 && !readFailed)
            osError = ProbeWriteFailure(targetFolder, errno);
        QFile::remove(path);
        return {};
    }
    return path;
}

bool ReadWholeFile(const QString& path, QByteArray& bytes)
{
    bytes.clear();
    QFile file;
    if (!OpenNative(file, path))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// The bytes of a picture file, only when they decode as a picture: a book carries no other file
// under a picture's name. Empty and false otherwise.
bool ReadPicture(const QString& path, QByteArray& bytes)
{
    if (!ReadWholeFile(path, bytes) || !IsPictureData(bytes)) {
        bytes.clear();
        return false;
    }
    return true;
}

// A picture page as it goes into the book.
struct PictureRow
{
    bool read = false; // false: the file could not be read, or was empty
    bool leftOut = false; // read, but no picture, or a link out of its folder: the page stays empty
    QByteArray content;
    QSize size; // of a comic's first picture, which sizes its pages
};

PictureRow ReadPictureRow(const QString& path, bool wantSize)
{
    PictureRow row;
    QByteArray picture;
    row.read = ReadWholeFile(path, picture) && !picture.isEmpty();
    if (!row.read)
        return row;
    // Decoded before it is packed: a file that is no picture, or a link to a file elsewhere,
    // stays out of a book the user may share.
    if (LeadsOutsideItsFolder(path) || !IsPictureData(picture)) {
        row.leftOut = true;
        return row;
    }
    row.content = EncodePicturePage(picture);
    if (wantSize) {
        QBuffer read(&picture);
        QImageReader reader(&read);
        row.size = reader.size();
    }
    return row;
}

BookValue Text(const AnsiString& text, int bytes)
{
    return BookValue::fromText(AnsiCut(text, bytes));
}

// A picture of the books row, read and decoded on a thread of its own while the work copy opens.
struct BookPicture
{
    bool failed = false; // there, but no picture
    QByteArray bytes;
};

std::future<BookPicture> ReadBookPicture(const QString& path)
{
    return std::async(std::launch::async, [path] {
        BookPicture picture;
        picture.failed = !path.isEmpty() && QFileInfo::exists(path) && !ReadPicture(path, picture.bytes);
        return picture;
    });
}

void InsertBookRow(BookDatabase& db, const BookWriteInput& in, std::future<BookPicture>& paperRead,
    std::future<BookPicture>& wallpaperRead, TMakerPrompt& prompt)
{
    const bool comic = in.bookKind == BookKind::Comic;
    const BookPicture paper = paperRead.get();
    if (paper.failed)
        prompt.message(A(kMsgPictureError));
    const BookPicture wallpaper = wallpaperRead.get();
    if (wallpaper.failed)
        prompt.message(A(kMsgPictureError));
    // A comic is never paged: 0 tells the reader to work the grid out itself.
    const PagingGrid grid = comic ? PagingGrid {} : in.grid;
    const BookParams params = {
        { "BookVersion", BookValue::fromDouble(kBookWriterVersion) },
        { "BookType", BookValue::fromInt(comic ? 1 : 0) },
        { "guid", BookValue::fromText(NewGuidString()) },
        { "category", BookValue::fromInt(in.categoryIndex + 1) },
        { "Keyword", Text(in.keyword, 50) },
        { "booknumber", BookValue::fromInt(0) },
        { "title", Text(in.title, 80) },
        { "Summary", BookValue::fromText(in.summary) },
        { "Maker", Text(in.maker, 50) },
        { "MakeTime", BookValue::fromDateTime(QDateTime::currentDateTime()) },
        { "LastReadPage", BookValue::fromInt(kNeverReadPage) },
        { "Writer", Text(in.writer, 50) },
        { "Writer2", Text(in.writer2, 50) },
        { "Drawer", Text(in.drawer, 50) },
        { "CoverDrawer", Text(in.coverDrawer, 50) },
        { "Publisher", Text(in.publisher, 80) },
        { "PublishDate", Text(in.publishDate, 50) },
        { "ExpandRollStyle", BookValue::fromInt(0) },
        { "TextLineColor", BookValue::fromInt(in.textLineStyle != 0 ? in.textLineColor : -1) },
        { "TextLineStyle", BookValue::fromInt(in.textLineStyle) },
        { "Fontname", Text(in.fontName, 50) },
        { "FontSize", BookValue::fromInt(in.fontSize) },
        { "FontColor", BookValue::fromInt(in.fontColor) },
        { "IsFontBold", BookValue::fromBool(in.fontBold) },
        { "FontAntialias", BookValue::fromBool(in.fontAntialias) },
        { "Page_px", BookValue::fromDouble(in.px) },
        { "page_py", BookValue::fromDouble(in.py) },
        { "PageLineCount", BookValue::fromInt(std::clamp(grid.linesPerPage, 0, 32767)) },
        { "PageLineHeight", BookValue::fromInt(std::clamp(grid.lineHeight, 0, 32767)) },
        { "PageCharcount", BookValue::fromInt(std::clamp(grid.charsPerLine, 0, 32767)) },
        { "PageVertAlign", BookValue::fromBool(in.vertAlign) },
        { "PageRightTurn", BookValue::fromBool(in.rightTurn) },
        { "PagePictureShowStyle", BookValue::fromInt(in.picShowStyle) },
        { "PagePictureShowTurn", BookValue::fromInt(in.picTurn ? 1 : 0) },
        { "PageNumberStyle", BookValue::fromInt(in.pageNumberStyle) },
        { "PageHeaderstyle", BookValue::fromInt(in.pageHeaderStyle) },
        { "PagePermission", BookValue::fromInt(0) },
        { "PageCmPermission", BookValue::fromInt(0) },
        { "PageInterfacePermission", BookValue::fromInt(0) },
        { "DefaultPaper", BookValue::fromBytes(paper.bytes) },
        { "DefaultWallpaper", BookValue::fromBytes(wallpaper.bytes) },
        { "Pageh", BookValue::fromInt(in.ph) },
        { "Pagew", BookValue::fromInt(in.pw - in.pr / 2) },
        { "PageRoll", BookValue::fromInt(in.pr) },
        { "PlayMediaAutoStart", BookValue::fromBool(in.playMediaAutoStart) },
        { "PlayMediaMode", BookValue::fromInt(in.playMediaMode) },
    };
    QByteArray columns, values;
    for (const auto& [name, value] : params) {
        if (!columns.isEmpty()) {
            columns += ", ";
            values += ", ";
        }
        columns += name;
        values += ':' + name;
    }
    db.execute("insert into books (" + columns + ") values (" + values + ")", params);
}

// Medias rows carry no book_id: a book file holds one book row.
void InsertMediaRows(BookDatabase& db, const BookWriteInput& in, TMakerPrompt& prompt)
{
    BookQuery medias(db, "select * from Medias");
    medias.open();
    for (const TMediaReco& item : in.medias) {
        medias.append();
        prompt.progress(A("保存音乐文件 ") + NameBeforeFirstDot(FromAnsi(item.FileName)) + "...");
        if (!SaveMediaReco(medias, item))
            prompt.message(MediaStoreErrorText());
        medias.post();
    }
}

// A test's hold on a making: with TAVIO_MAKER_HOLD set to a page number, "committed" or
// "synced", the maker stops at that point of writing its work copy (after that page's row, after
// the commit, after the work copy reached the disk), writes the file TAVIO_MAKER_HOLD_FILE names
// and waits there until it is killed, or when TAVIO_MAKER_HOLD_RELEASE names a file, until that
// file is there. A test kills it while the work copy is written, or lets two makers get past the
// question about an existing book before either puts its book in place, on any build, however
// fast. Read at every point, never kept: a test in the same process sets and clears it.
bool TestHoldSet()
{
    return qEnvironmentVariableIsSet("TAVIO_MAKER_HOLD");
}

void HoldHereForTest(const QByteArray& point)
{
    if (qgetenv("TAVIO_MAKER_HOLD") != point)
        return;
    const QString marker = qEnvironmentVariable("TAVIO_MAKER_HOLD_FILE");
    if (!marker.isEmpty()) {
        QFile file(marker);
        if (file.open(QIODevice::WriteOnly))
            file.write(point);
    }
    const QString release = qEnvironmentVariable("TAVIO_MAKER_HOLD_RELEASE");
    if (release.isEmpty()) {
        for (;;)
            pause();
    }
    while (!QFileInfo::exists(release))
        usleep(10000);
}

// Gives the finished work copy the book's name. Without the user's word to replace it takes only
// a free name: another maker may have finished a book of that name while this one was written,
// and that book is asked about as one that was there before. False when the book was not put in
// place (status Stopped on a refusal, Failed otherwise); the caller removes the work copy.
bool PutBookInPlace(const QString& workCopy, const QString& target, bool mayReplace,
    const BookWriteInput& input, TMakerPrompt& prompt, BookWriteResult& result)
{
    PlaceOptions options;
    options.mayReplace = mayReplace;
    options.afterStep = [](ReplaceStep step) {
        if (step == ReplaceStep::FileSynced)
            HoldHereForTest("synced");
    };
    PlaceResult placed = PutFileInPlace(workCopy, target, options);
    if (placed == PlaceResult::NameTaken) {
        prompt.closeProgress();
        if (!AgreesToReplace(target, input, prompt, result) || !WaitWhileOpenElsewhere(target, prompt)) {
            result.status = BookWriteResult::Stopped;
            return false;
        }
        // The rename replaces the old book in one step: it is never gone before the new one is there.
        placed = PutFileInPlace(workCopy, target);
    }
    if (placed == PlaceResult::Placed)
        return true;
    prompt.closeProgress();
    prompt.error(A(kMsgRenameFailed));
    return false;
}

constexpr int kRowsAtATime = 16;

// The columns of a page row but its book, in the order of the insert.
using PageRowValues = std::array<BookValue, 10>;

// An insert of `rows` page rows of one book, its parameters looked up once: by name every bind
// of every page looked the name up anew.
class PageInsert
{
public:
    PageInsert(BookDatabase& db, int rows, qint64 bookId)
        : m_statement(db, Sql(rows))
    {
        static const char* const kNames[] = { "type", "isindex", "title", "number", "numbertype", "line",
            "imagetype", "style", "turn", "image" };
        for (int k = 0; k < rows; ++k) {
            const QByteArray row = QByteArray::number(k);
            m_statement.bind("book" + row, BookValue::fromInt(bookId));
            std::array<int, 10> at {};
            for (size_t c = 0; c < at.size(); ++c)
                at[c] = m_statement.parameterIndex(kNames[c] + row);
            m_at.push_back(at);
        }
    }

    void bind(int row, const PageRowValues& values)
    {
        for (size_t c = 0; c < values.size(); ++c)
            m_statement.bind(m_at[size_t(row)][c], values[c]);
    }
    void execute() { m_statement.execute(); }

private:
    static QByteArray Sql(int rows)
    {
        QByteArray sql = "insert into pages (book_id, PageType, isindex, indextitle, pagenumber, "
                         "Pagenumbertype, IndexFeatureLineNum, imagetype, PicShowStyle, PicShowTurn, image) "
                         "values ";
        for (int k = 0; k < rows; ++k) {
            const QByteArray n = QByteArray::number(k);
            sql += (k > 0 ? ", (:book" : "(:book") + n + ", :type" + n + ", :isindex" + n + ", :title" + n
                + ", :number" + n + ", :numbertype" + n + ", :line" + n + ", :imagetype" + n + ", :style" + n
                + ", :turn" + n + ", :image" + n + ")";
        }
        return sql;
    }

    BookPreparedStatement m_statement;
    std::vector<std::array<int, 10>> m_at;
};

} // namespace

BookWriteResult WriteBookFile(
    TPageList& list, const BookWriteInput& input, bool preview, TMakerPrompt& prompt)
{
    BookWriteResult result;
    if (list.isEmpty()) {
        prompt.message(A(kMsgNoMaterial));
        result.focus = BookWriteResult::PageTab;
        return result;
    }
    if (!IsValidFileName(input.title)) {
        prompt.message(A(kMsgBadTitle));
        result.focus = BookWriteResult::BookTitle;
        return result;
    }
    // A relative folder would lie wherever the maker happened to be started.
    if (!input.saveFolder.isEmpty() && !QDir::isAbsolutePath(input.saveFolder)) {
        prompt.message(Format1(kMsgRelativeSaveFolder, ToAnsi(input.saveFolder)));
        return result;
    }
    if (input.saveFolder.isEmpty()) {
        prompt.error(A(kMsgCannotCreateFolder));
        return result;
    }
    if (!NativeIsFolder(input.saveFolder) && !CreateFolderPath(input.saveFolder)) {
        const int cause = errno;
        prompt.error(A(kMsgCannotCreateFolder) + "\r\n\r\n" + ToAnsi(DisplayPath(input.saveFolder)) + A("：")
            + WriteFailureCause(cause));
        return result;
    }

    QString target;
    // The preview is this maker's own file; a book only when the user agreed to replace it.
    bool mayReplace = preview;
    if (preview) {
        target = input.previewPath;
        QDir().mkpath(QFileInfo(target).absolutePath());
    } else {
        const qsizetype dot = input.title.indexOf('.');
        result.projectName = (dot < 0 ? input.title : input.title.left(dot)) + ".pfr";
        target = QDir(input.saveFolder).absoluteFilePath(FromAnsi(input.title) + QStringLiteral(".pfq"));
        if (QFileInfo::exists(target)) {
            if (!AgreesToReplace(target, input, prompt, result))
                return result;
            mayReplace = true;
        }
    }
    result.targetPath = target;
    if (!WaitWhileOpenElsewhere(target, prompt))
        return result;

    result.status = BookWriteResult::Failed;
    MakingCleanup cleanup(list);
    const QString targetFolder = QFileInfo(target).absolutePath();
    int copyError = 0;
    const QString workCopy = MakeWorkCopy(input.templatePath, targetFolder, input.workCopyList, copyError);
    if (workCopy.isEmpty()) {
        prompt.error(copyError != 0 ? WriteFailedText(targetFolder, copyError) : A(kMsgTemplateFailed));
        return result;
    }
    cleanup.workCopy(workCopy);

    // Keeps an inside back cover on a left-hand page.
    if (list.count() > 1 && list.HasInsideBackCoverLast() && list.count() % 2 == 0) {
        const int at = list.count() - 1;
        Tlistreco blank;
        blank.pagenumberType = 1;
        blank.blank = true;
        list.InsertRecord(at, blank);
        cleanup.blankInsertedAt(at);
    }
    const int j = list.LeadingFrontCount();
    int toWrite = list.count();
    if (preview && list.count() >= j + 15)
        toWrite = j + 15;
    // zlib at level 9 is most of a novel's making: the pages compress on every core while this
    // thread opens the work copy and then writes them in order. Only the pages not compressed
    // ahead go to this compressor: a row each for the others woke its threads once a run.
    enum class Content : char { Picture, Ahead, Compressed };
    std::vector<Content> contents(static_cast<size_t>(toWrite), Content::Picture);
    QList<AnsiString> texts;
    for (int r = 0; r < toWrite; ++r) {
        const Tlistreco& page = *list.GetPageRecord(r);
        if (page.imagetype != kImageText)
            continue;
        const AnsiString& text = list.PageTextAt(page.textIndex);
        if (input.compressedTexts && input.compressedTexts->holds(page.textIndex, text)) {
            contents[size_t(r)] = Content::Ahead;
        } else {
            contents[size_t(r)] = Content::Compressed;
            texts.push_back(text);
        }
    }
    TPageCompressor compressor(texts, input.compressWorkers);
    // Pictures are read and decoded on every core while the work copy opens and the rows before
    // them are written: a comic's decoding was most of its making.
    std::future<BookPicture> paperRead = ReadBookPicture(input.paperFile);
    std::future<BookPicture> wallpaperRead
        = ReadBookPicture(input.noWallpaper ? QString() : input.wallpaperFile);
    std::vector<QString> picturePaths;
    for (int r = 0; r < toWrite; ++r) {
        const Tlistreco& page = *list.GetPageRecord(r);
        if (page.imagetype != kImageText)
            picturePaths.push_back(page.filePath);
    }
    const bool firstIsComicCover
        = toWrite > 0 && list.GetPageRecord(0)->imagetype != kImageText && input.bookKind == BookKind::Comic;
    TOrderedWork<PictureRow> pictures(int(picturePaths.size()), [&picturePaths, firstIsComicCover](int k) {
        return ReadPictureRow(picturePaths[size_t(k)], k == 0 && firstIsComicCover);
    });

    try {
        BookDatabase db;
        const BookOpenResult opened = db.open(workCopy, BookKey::Book, BookOpenMode::WorkCopy);
        if (opened != BookOpenResult::Ok) {
            prompt.error(A("打开书籍模板出错：") + QByteArray(BookOpenResultText(opened)));
            return result;
        }
        // A novel's pages stay in memory until the commit writes each one once; with the default
        // cache they were written out, encrypted, several times over (at most 64 MB).
        db.execute("PRAGMA cache_size = -65536");
        // Opened as a work copy: no journal and no syncs while it fills, as no one else opens it,
        // and a making that stops half way, however it stops, leaves it under its work name, which
        // is removed, never renamed. It goes to the disk once, whole, before it takes the book's
        // name. The journal and its syncs were a third of writing a novel, and encrypting the
        // pages one after the other as much again: the book layer encrypts them on every core.
        // One transaction: a journal and an fsync per page would take minutes for a novel.
        BookTransaction transaction(db);
        InsertBookRow(db, input, paperRead, wallpaperRead, prompt);
        const qint64 bookId = db.lastInsertRowId();
        if (input.hasMusic && (!preview || input.previewMedia))
            InsertMediaRows(db, input, prompt);

        // Parsed once: preparing the insert anew for every page was a quarter of writing a novel.
        // Rows go in kRowsAtATime to a statement, which costs SQLite some half of one a row; a test
        // that holds the making at a page has them go one by one.
        const bool holdAtPages = TestHoldSet(); // read once: the environment is locked to read it
        const int rowsAtATime = holdAtPages ? 1 : kRowsAtATime;
        PageInsert insertRows(db, rowsAtATime, bookId);
        PageInsert insertRow(db, 1, bookId);
        std::vector<PageRowValues> pending;
        pending.reserve(size_t(rowsAtATime));
        auto insertPending = [&] {
            if (pending.size() == size_t(rowsAtATime)) {
                for (size_t k = 0; k < pending.size(); ++k)
                    insertRows.bind(int(k), pending[k]);
                insertRows.execute();
            } else {
                for (const PageRowValues& row : pending) {
                    insertRow.bind(0, row);
                    insertRow.execute();
                }
            }
            result.rowsWritten += int(pending.size());
            pending.clear();
        };
        QElapsedTimer progressClock;
        progressClock.start();
        for (int r = 1; r <= toWrite; ++r) {
            const Tlistreco& page = *list.GetPageRecord(r - 1);
            QByteArray content;
            if (contents[size_t(r) - 1] == Content::Compressed)
                content = compressor.takeNext();
            else if (contents[size_t(r) - 1] == Content::Ahead)
                content = input.compressedTexts->contentFor(page.textIndex, list.PageTextAt(page.textIndex));
            bool ok = true;
            if (page.imagetype == kImageText) {
                ok = !content.isEmpty();
            } else {
                const PictureRow picture = pictures.takeNext();
                ok = picture.read;
                content = picture.content;
                if (picture.leftOut)
                    result.leftOut.append(page.filePath);
                const QSize size = picture.size;
                if (r == 1 && size.isValid() && size.width() <= kMaxCoverSide
                    && size.height() <= kMaxCoverSide)
                    db.execute("update books set Pagew = :w, Pageh = :h, PageRoll = 0 where id = :id",
                        { { "w", BookValue::fromInt(size.width()) },
                            { "h", BookValue::fromInt(size.height()) },
                            { "id", BookValue::fromInt(bookId) } });
            }
            if (!ok) {
                prompt.message(FormatNumber(kMsgPageError, r));
                content.clear();
            }
            pending.push_back({ BookValue::fromInt(page.pageType), BookValue::fromBool(page.isIndex),
                Text(page.indextitle, 255), BookValue::fromInt(r - j),
                BookValue::fromInt(page.pagenumberType), BookValue::fromInt(page.IndexFeatureLineNum),
                BookValue::fromInt(page.imagetype), BookValue::fromInt(page.PicShowStyle),
                BookValue::fromInt(page.picShowTurn), BookValue::fromBytes(content) });
            if (pending.size() == size_t(rowsAtATime) || r == toWrite)
                insertPending();
            if (holdAtPages)
                HoldHereForTest(QByteArray::number(r));
            if (page.pageType == kPageBody)
                ++result.bodyPages;
            // The pop-up repaints and runs pending events: a few times a second is enough for
            // the eye, every page of a novel was most of the interactive making.
            if (!preview && (r == 1 || progressClock.hasExpired(kProgressIntervalMs))) {
                prompt.progress(A("生成Tavio书，稍候...\r\n\r\n第") + QByteArray::number(r) + A("页"));
                progressClock.restart();
            }
        }
        transaction.commit();
        db.close();
        HoldHereForTest("committed");
    } catch (const BookDbError& error) {
        prompt.closeProgress();
        const int cause = ProbeWriteFailure(targetFolder, error.osError());
        prompt.error(cause != 0 ? WriteFailedText(targetFolder, cause)
                                : A("制作书籍出错：") + QByteArray(error.what()));
        return result;
    }

    if (!PutBookInPlace(workCopy, target, mayReplace, input, prompt, result))
        return result;
    cleanup.workCopyRenamed();
    prompt.closeProgress();

    result.status = BookWriteResult::Written;
    result.leftOut = input.leftOutFiles + result.leftOut;
    if (input.batch || preview) {
        result.openBook = true;
    } else {
        result.report = FormatNumber(kMsgBookMade, result.bodyPages)
                            .replace("%s", ToAnsi(QFileInfo(target).fileName()));
        if (!result.leftOut.isEmpty())
            result.report += "\r\n\r\n" + LeftOutFilesText(result.leftOut);
    }
    return result;
}
