#include "materialimport.h"

#include "filenames.h"
#include "gbkscan.h"
#include "largebuffer.h"
#include "nativepath.h"
#include "paging.h"
#include "safereplace.h"
#include "textfile.h"
#include "textutils.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

void BreakLinesByBytes(const AnsiString& text, QList<AnsiString>& pages, int linesPerPage, int charsPerLine)
{
    if (linesPerPage < 1 || charsPerLine < 2)
        return;
    const GbkScan scan(text);
    const char* bytes = text.constData();
    const qsizetype n = text.size();
    qsizetype pos = 0;
    AnsiString page;
    int lineCount = 0;
    while (pos < n - 1) {
        if (lineCount == linesPerPage) {
            pages.append(page);
            page.clear();
            lineCount = 0;
        }
        const qsizetype start = pos;
        qsizetype end = pos;
        for (int i = 1; i <= charsPerLine; ++i) {
            if (pos >= n)
                break;
            if (bytes[pos] == '\r') {
                pos += 2;
                break;
            }
            if (i < charsPerLine) {
                end = ++pos;
                continue;
            }
            // The last place of the line: a lead byte moves to the next line with its trail.
            if (scan.isLead(pos))
                break;
            end = ++pos;
            // A line break right after a full line makes no empty line.
            if (pos < n && bytes[pos] == '\r')
                pos += 2;
        }
        if (page.isEmpty()) {
            page = text.mid(start, end - start);
        } else {
            page += "\r\n";
            page.append(bytes + start, end - start);
        }
        ++lineCount;
    }
    if (!page.isEmpty())
        pages.append(page);
}

namespace {

// A byte that is no text of a page: a C0 control other than a tab or a line end, or DEL. None is
// ever a trail byte of GBK, so taking one out leaves every character whole.
bool IsControlByte(unsigned char byte)
{
    return (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F;
}

bool HasControlBytes(const AnsiString& text)
{
    for (const char c : text) {
        if (IsControlByte(static_cast<unsigned char>(c)))
            return true;
    }
    return false;
}

constexpr char kEsc = 0x1B;

// Where the escape sequence at pos (an ESC) ends: a control sequence (ESC "[", parameters,
// intermediates, a final byte), a control string (ESC "]", "P", "X", "^" or "_" up to BEL or
// ESC "\"; a line end ends one left open, so a broken one never swallows the text), or ESC with
// intermediates and a final byte. A byte that cannot belong to the sequence ends it unread.
qsizetype EscapeSequenceEnd(const char* p, qsizetype n, qsizetype pos)
{
    qsizetype k = pos + 1;
    if (k >= n)
        return k;
    const auto at = [p](qsizetype i) { return static_cast<unsigned char>(p[i]); };
    const unsigned char kind = at(k);
    if (kind == '[') {
        ++k;
        while (k < n && at(k) >= 0x30 && at(k) <= 0x3F)
            ++k;
        while (k < n && at(k) >= 0x20 && at(k) <= 0x2F)
            ++k;
        if (k < n && at(k) >= 0x40 && at(k) <= 0x7E)
            ++k;
        return k;
    }
    if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
        for (++k; k < n; ++k) {
            if (p[k] == '\a')
                return k + 1;
            if (p[k] == kEsc && k + 1 < n && p[k + 1] == '\\')
                return k + 2;
            if (p[k] == '\r' || p[k] == '\n')
                return k;
        }
        return k;
    }
    while (k < n && at(k) >= 0x20 && at(k) <= 0x2F)
        ++k;
    if (k < n && at(k) >= 0x30 && at(k) <= 0x7E)
        ++k;
    return k;
}

// The text without terminal escape sequences (colour codes of a text saved from a terminal) and
// without the other control bytes.
AnsiString RemoveControls(const AnsiString& text)
{
    if (!HasControlBytes(text))
        return text;
    const char* p = text.constData();
    const qsizetype n = text.size();
    AnsiString out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const char c = p[i];
        if (c == kEsc) {
            i = EscapeSequenceEnd(p, n, i);
            continue;
        }
        if (!IsControlByte(static_cast<unsigned char>(c)))
            out.append(c);
        ++i;
    }
    return out;
}

} // namespace

AnsiString PrepareTextForPaging(const AnsiString& raw)
{
    AnsiString text = NormalizeLineEnds(RemoveControls(raw));
    if (!text.isEmpty() && !text.endsWith("\r\n"))
        text += "\r\n";
    return text;
}

bool IsMostlyNotText(const AnsiString& text)
{
    // Control bytes are never trail bytes of GBK, so every one counted is a character: those
    // below 0x20 but tab, the line ends, vertical tab and form feed (9 to 13) and ESC, and DEL. Compares
    // without a branch, which the compiler runs on many bytes at a time: the test reads every
    // byte of a novel before it is paged.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.constData());
    const qsizetype n = text.size();
    qsizetype control = 0;
    for (qsizetype k = 0; k < n; ++k) {
        const unsigned char byte = bytes[k];
        // ESC opens the colour codes of a text saved from a terminal, which paging removes.
        control += int(byte < 9) | int(static_cast<unsigned char>(byte - 14) < 18 && byte != 0x1B)
            | int(byte == 0x7F);
    }
    return control > 0 && control * 20 >= n;
}

namespace {

// The pages of a prepared text, as PaginateText counts them.
int PaginatePrepared(const PreparedText& prepared, QList<AnsiString>& pages, const PagingGrid& grid,
    bool paraRule, bool* notText)
{
    pages.clear();
    if (notText)
        *notText = prepared.notText;
    if (!prepared.loaded || grid.linesPerPage < 1 || grid.charsPerLine < 1)
        return 0;
    try {
        if (paraRule)
            BreakLinesWithPunctuation(prepared.text, pages, grid.linesPerPage, grid.charsPerLine);
        else
            BreakLinesByBytes(prepared.text, pages, grid.linesPerPage, grid.charsPerLine);
    } catch (const std::bad_alloc&) {
        pages.clear();
        return 0;
    }
    return int(pages.size());
}

} // namespace

PreparedText PrepareTextFile(const QString& textPath)
{
    PreparedText prepared;
    prepared.path = textPath;
    if (!NativeIsFile(textPath))
        return prepared;
    try {
        TextFileError error = TextFileError::None;
        const AnsiString raw = LoadTextFile(textPath, &error);
        // An empty text (also one whose mark is followed by no UTF-8) has no page, not one blank.
        if (error != TextFileError::None || raw.isEmpty())
            return prepared;
        if (IsMostlyNotText(raw)) {
            prepared.notText = true;
            return prepared;
        }
        prepared.text = PrepareTextForPaging(raw);
        prepared.loaded = true;
    } catch (const std::bad_alloc&) {
        prepared.text.clear();
        prepared.loaded = false;
    }
    return prepared;
}

std::shared_future<PreparedText> PrepareTextFileAhead(const QString& textPath)
{
    // The heap is not mapped ahead for the text and its pages: mapping tens of megabytes held the
    // lock on the process's mappings while the fonts were loading, and they waited.
    return std::async(std::launch::async, [textPath] { return PrepareTextFile(textPath); }).share();
}

int PaginateText(
    const QString& textPath, QList<AnsiString>& pages, const PagingGrid& grid, bool paraRule, bool* notText)
{
    pages.clear();
    if (notText)
        *notText = false;
    if (!NativeIsFile(textPath) || grid.linesPerPage < 1 || grid.charsPerLine < 1)
        return 0;
    return PaginatePrepared(PrepareTextFile(textPath), pages, grid, paraRule, notText);
}

AnsiString MaterialTitle(const AnsiString& currentTitle, const QString& currentTextPath, const QString& path)
{
    if (currentTitle.isEmpty() || path.compare(currentTextPath, Qt::CaseInsensitive) != 0)
        return ToAnsi(DisplayPath(ExtractFileTitle(path)));
    return currentTitle;
}

MaterialKind MaterialKindOf(const QString& path)
{
    const NativeKind kind = NativeFileKind(path);
    if (kind == NativeKind::Folder)
        return MaterialKind::Folder;
    if (kind != NativeKind::File)
        return MaterialKind::Missing;
    const QString name = FileNameOfPath(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (ext == QLatin1String("txt"))
        return MaterialKind::Text;
    if (ext == QLatin1String("doc"))
        return MaterialKind::Word;
    if (ext == QLatin1String("htm") || ext == QLatin1String("html"))
        return MaterialKind::WebPage;
    return MaterialKind::Unknown;
}

QString ConvertedTextPath(const QString& folder, const QString& sourcePath)
{
    // Named as the user reads the source's name: a name of GBK bytes gets its characters.
    QString title
        = SafeFileNameComponent(DisplayPath(ExtractFileTitle(sourcePath)), QStringLiteral("material"));
    return QDir(folder).filePath(title + QStringLiteral(".txt"));
}

namespace {

// Writes a GBK text with CR LF lines and a final line break, as a string list saves it.
bool SaveConvertedText(const QString& path, const AnsiString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    AnsiString lines = NormalizeLineEnds(text);
    if (!lines.isEmpty() && !lines.endsWith("\r\n"))
        lines += "\r\n";
    return ReplaceFileContents(path, lines) == PlaceResult::Placed;
}

QByteArray FileHead(const QString& path)
{
    QFile file;
    return OpenNative(file, path) ? file.read(4096) : QByteArray();
}

// What a file named ".doc" holds: novels travel as web pages, RTF and plain text under that name.
enum class DocContent { Word, Rtf, Zip, Html, Text };

DocContent DocContentOf(const QByteArray& head)
{
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return DocContent::Word; // an OLE compound file, as Word 97-2003 (and 6/95) writes
    if (head.startsWith("{\\rtf"))
        return DocContent::Rtf;
    if (head.startsWith("PK\x03\x04"))
        return DocContent::Zip; // a ".docx"
    const QByteArray lower = head.toLower();
    if (lower.contains("<html") || lower.contains("<!doctype html"))
        return DocContent::Html;
    return DocContent::Text;
}

constexpr int kConverterTimeoutMs = 60000;
constexpr qint64 kConverterOutputCap = qint64(256) * 1024 * 1024;

// A text file's text (any byte-order mark), passed through convert, as the converted copy of
// source.
template <typename Convert>
QString ConvertTextFile(const QString& sourcePath, const QString& folder, Convert convert)
{
    TextFileError error = TextFileError::None;
    const AnsiString text = LoadTextFile(sourcePath, &error);
    if (error != TextFileError::None)
        return {};
    const QString target = ConvertedTextPath(folder, sourcePath);
    if (!SaveConvertedText(target, convert(text)))
        return {};
    return target;
}

} // namespace

QString ConvertHtmlToText(const QString& htmlPath, const QString& folder)
{
    return ConvertTextFile(htmlPath, folder, [](const AnsiString& html) { return HtmlToText(html); });
}

namespace {

// Runs a converter with an argument list (never a shell) and gives its standard output; false
// when it cannot start, overruns the time limit or the output cap, or exits with an error.
bool RunConverter(const QString& program, const QStringList& arguments, int timeoutMs, QByteArray& output)
{
    output.clear();
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning) {
        if (clock.elapsed() > timeoutMs || output.size() > kConverterOutputCap) {
            process.kill();
            process.waitForFinished(5000);
            return false;
        }
        process.waitForReadyRead(200);
        output += process.readAllStandardOutput();
        process.readAllStandardError();
    }
    output += process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
        && output.size() <= kConverterOutputCap;
}

// The UTF-8 text a converter wrote into path, without a byte-order mark; empty past the cap.
QByteArray ReadConverted(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kConverterOutputCap)
        return {};
    QByteArray text = file.readAll();
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    return text;
}

// Word 97-2003 and RTF through AbiWord, which follows a Word document's piece table and drops
// its field instructions, and keeps an RTF's text exactly as written (braces, runs of blanks, the
// document's code page); UTF-8 out. importExtension names the reader AbiWord takes.
QByteArray TextByAbiWord(const QString& absolutePath, const QString& importExtension)
{
    const QString abiword = QStandardPaths::findExecutable(QStringLiteral("abiword"));
    if (abiword.isEmpty())
        return {};
    QTemporaryDir work;
    if (!work.isValid())
        return {};
    const QString target = work.filePath(QStringLiteral("text.txt"));
    QByteArray ignored;
    if (!RunConverter(abiword,
            { QStringLiteral("--import-extension=") + importExtension, QStringLiteral("--to=txt"),
                QStringLiteral("--to-name=") + target, absolutePath },
            kConverterTimeoutMs, ignored))
        return {};
    return ReadConverted(target);
}

// A ".docx" named ".doc", and Word and RTF documents that AbiWord is missing for or cannot read,
// go to LibreOffice when it is installed, with a private profile so that a running office of
// the user is not disturbed.
QByteArray TextByLibreOffice(const QString& absolutePath)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return {};
    QTemporaryDir work;
    if (!work.isValid())
        return {};
    const QString outDir = work.filePath(QStringLiteral("out"));
    const QString profile = QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString();
    QByteArray ignored;
    if (!RunConverter(soffice,
            { QStringLiteral("--headless"), QStringLiteral("--norestore"),
                QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--convert-to"),
                QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), outDir, absolutePath },
            4 * kConverterTimeoutMs, ignored))
        return {};
    // It names "a.b.doc" "a.b.txt": take the one text it wrote.
    const QFileInfoList written = QDir(outDir).entryInfoList({ QStringLiteral("*.txt") }, QDir::Files);
    if (written.size() != 1)
        return {};
    return ReadConverted(written.first().absoluteFilePath());
}

} // namespace

QString ConvertWordToText(const QString& docPath, const QString& folder)
{
    if (!NativeIsFile(docPath))
        return {};
    // The absolute path keeps a name starting with "-" from being read as an option.
    QString absolute = AbsoluteNativePath(docPath);
    // The converters take their file from a command line Qt writes, which cannot spell a name
    // that is no UTF-8: they read a copy.
    QTemporaryDir copyFolder;
    if (HasNonUtf8Bytes(absolute)) {
        const QString copy = copyFolder.filePath(QStringLiteral("material.doc"));
        if (!copyFolder.isValid() || !CopyNativeFileOver(absolute, copy))
            return {};
        absolute = copy;
    }
    QByteArray output;
    const DocContent content = DocContentOf(FileHead(docPath));
    switch (content) {
    case DocContent::Html:
        return ConvertHtmlToText(docPath, folder);
    case DocContent::Text:
        // A converter would read it as Latin-1 text; a GBK or UTF-8 text is read as such.
        return ConvertTextFile(docPath, folder, [](const AnsiString& text) { return text; });
    case DocContent::Rtf:
    case DocContent::Word:
        // Never a converter that guesses at a Word document's text (one that reads its pieces
        // as one run loses whole paragraphs to Latin noise and shows field instructions).
        output = TextByAbiWord(
            absolute, content == DocContent::Rtf ? QStringLiteral("rtf") : QStringLiteral("doc"));
        if (output.trimmed().isEmpty())
            output = TextByLibreOffice(absolute);
        break;
    case DocContent::Zip:
        output = TextByLibreOffice(absolute);
        break;
    }
    output.removeIf([](char c) { return c == '\f'; });
    const AnsiString text = ToAnsi(QString::fromUtf8(output));
    if (text.trimmed().isEmpty())
        return {};
    const QString target = ConvertedTextPath(folder, docPath);
    if (!SaveConvertedText(target, text))
        return {};
    return target;
}

QString MaterialTextPath(const QString& path, const QString& folder, bool* convertFailed)
{
    if (convertFailed)
        *convertFailed = false;
    QString result;
    switch (MaterialKindOf(path)) {
    case MaterialKind::Text:
        return path;
    case MaterialKind::Word:
        result = ConvertWordToText(path, folder);
        break;
    case MaterialKind::WebPage:
        result = ConvertHtmlToText(path, folder);
        break;
    default:
        return {};
    }
    if (result.isEmpty() && convertFailed)
        *convertFailed = true;
    return result;
}

namespace {

// Case-blind for ASCII letters only, then exact, so the order never depends on the locale.
bool PictureNameLess(const QString& a, const QString& b)
{
    auto fold = [](QChar c) {
        return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + 32) : c;
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QChar x = fold(a[i]), y = fold(b[i]);
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

} // namespace

namespace {

// The real path of path (every link resolved), empty when it cannot be resolved.
QByteArray RealNativePath(const QString& path)
{
    char* real = ::realpath(NativePath(path).constData(), nullptr);
    if (!real)
        return {};
    QByteArray resolved(real);
    std::free(real);
    return resolved;
}

bool LeadsOutside(const QString& path, const QString& folder)
{
    const QByteArray real = RealNativePath(path);
    QByteArray inside = RealNativePath(folder);
    if (real.isEmpty() || inside.isEmpty())
        return true;
    if (!inside.endsWith('/'))
        inside += '/';
    return !real.startsWith(inside);
}

// What the file holds, not its name, makes it a picture: the reader finds a picture format in its
// first bytes and a size within the book's limits.
bool LooksLikePicture(const QString& path)
{
    QFile file;
    if (!OpenNative(file, path))
        return false;
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return false;
    const QSize size = reader.size();
    return size.isValid() && size.width() > 0 && size.height() > 0 && size.width() <= kMaxPictureSide
        && size.height() <= kMaxPictureSide;
}

} // namespace

bool LeadsOutsideItsFolder(const QString& path)
{
    return LeadsOutside(path, FolderOfPath(path));
}

bool IsPictureData(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return false;
    return !reader.read().isNull();
}

PictureFolderScan ScanPictureFolder(const QString& folder)
{
    PictureFolderScan scan;
    QStringList names, leftOut;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    // By the bytes of the names: pictures named in GBK are pictures too.
    for (const NativeEntry& entry : NativeFolderEntries(folder)) {
        const qsizetype dot = entry.name.lastIndexOf(u'.');
        const QString ext = dot < 0 ? QString() : entry.name.mid(dot + 1).toLower();
        if (entry.kind != NativeKind::File || (ext != QLatin1String("jpg") && ext != QLatin1String("gif")))
            continue;
        // A link to a file elsewhere (a private key, a system file) would put that file into a
        // book the user shares.
        if ((entry.isSymLink && LeadsOutside(prefix + entry.name, folder))
            || !LooksLikePicture(prefix + entry.name))
            leftOut.append(entry.name);
        else
            names.append(entry.name);
    }
    std::sort(names.begin(), names.end(), PictureNameLess);
    std::sort(leftOut.begin(), leftOut.end(), PictureNameLess);
    for (const QString& name : names)
        scan.pictures.append(prefix + name);
    for (const QString& name : leftOut)
        scan.leftOut.append(prefix + name);
    return scan;
}

QStringList PictureFolderFiles(const QString& folder)
{
    return ScanPictureFolder(folder).pictures;
}

AnsiString LeftOutFilesText(const QStringList& paths)
{
    AnsiString text = A(kMsgLeftOutFiles);
    for (const QString& path : paths)
        text += "\r\n" + ToAnsi(DisplayPath(path));
    return text;
}

namespace {

void AddInnerCovers(TPageList& list, const CoverPictures& covers)
{
    if (!covers.insideFront.isEmpty() && list.count() >= 1 && !list.HasInsideFrontCover())
        list.InsertPageRecord(1, covers.insideFront, kPageInsideFront);
    if (!covers.insideBack.isEmpty())
        list.AddPageRecord(covers.insideBack, kPageInsideBack);
}

} // namespace

int BuildPageList(
    TPageList& list, const QList<AnsiString>& pages, const CoverPictures& covers, const BuildOptions& options)
{
    if (!covers.front.isEmpty())
        list.AddPageRecord(covers.front, kPageCover);
    if (options.autoInnerCovers)
        AddInnerCovers(list, covers);
    const int firstText = int(list.PageTexts.size());
    list.PageTexts.append(pages);
    for (qsizetype n = 0; n < pages.size(); ++n) {
        Tlistreco record;
        record.textIndex = firstText + int(n);
        list.AppendRecord(record);
    }
    int hits = 0;
    if (options.autoIndex)
        hits = options.tocFromSettings ? MakeAutoIndexSilent(list)
                                       : MakeAutoIndex(list, NormalizeTocOptions(options.toc));
    if (options.autoInnerCovers)
        list.MoveInsideBackCoverLast();
    return hits;
}

void BuildPictureList(
    TPageList& list, const QStringList& pictures, const CoverPictures& innerCovers, bool autoInnerCovers)
{
    if (pictures.isEmpty())
        return;
    list.AddPageRecord(pictures.first(), kPageCover);
    if (autoInnerCovers)
        AddInnerCovers(list, innerCovers);
    for (qsizetype k = 1; k < pictures.size(); ++k)
        list.AddPageRecord(pictures[k], kPageBody);
    list.MoveInsideBackCoverLast();
}

TPagingJob::TPagingJob(const QString& materialPath, const PagingGrid& grid, bool paraRule,
    std::shared_future<PreparedText> readAhead)
    : m_textPath(materialPath)
    , m_grid(grid)
    , m_paraRule(paraRule)
{
    if (MaterialKindOf(materialPath) != MaterialKind::Text)
        return;
    m_paged = std::async(
        std::launch::async, [path = m_textPath, grid, paraRule, readAhead = std::move(readAhead)]() mutable {
            Paged paged;
            if (readAhead.valid() && readAhead.get().path == path) {
                paged.count = PaginatePrepared(readAhead.get(), paged.pages, grid, paraRule, &paged.notText);
                readAhead = {}; // the last hold on the text read whole
            } else {
                paged.count = PaginateText(path, paged.pages, grid, paraRule, &paged.notText);
            }
            ReleaseFreeHeap(); // the text read whole
            // zlib at level 9 is most of making a novel: it starts at once, on every other core,
            // while the pages are laid out and the book is opened. On one core it waits for the
            // writer, as it would wait for the core.
            if (!paged.pages.isEmpty() && QThread::idealThreadCount() > 1)
                paged.compressed = TCompressedTexts::Start(paged.pages);
            return paged;
        });
}

TPagingJob::~TPagingJob()
{
    if (m_paged.valid())
        m_paged.wait();
}

bool TPagingJob::serves(const QString& textPath, const PagingGrid& grid, bool paraRule) const
{
    return m_paged.valid() && textPath == m_textPath && grid.linesPerPage == m_grid.linesPerPage
        && grid.charsPerLine == m_grid.charsPerLine && paraRule == m_paraRule;
}

int TPagingJob::take(QList<AnsiString>& pages, bool* notText)
{
    Paged paged = m_paged.get();
    m_compressed = std::move(paged.compressed);
    pages = std::move(paged.pages);
    if (notText)
        *notText = paged.notText;
    return paged.count;
}

NovelImportResult ImportNovel(const QString& materialPath, const QString& tempFolder, const PagingGrid& grid,
    bool paraRule, const CoverPictures& covers, const BuildOptions& options, TPageList& list,
    const ImportProgress& progress, TPagingJob* paging)
{
    NovelImportResult result;
    list.ClearPageList();
    if (progress) {
        const MaterialKind kind = MaterialKindOf(materialPath);
        if (kind == MaterialKind::Word)
            progress(A(kMsgWordConverting));
        else if (kind == MaterialKind::WebPage)
            progress(A(kMsgHtmlConverting));
    }
    result.textPath = MaterialTextPath(materialPath, tempFolder, &result.convertFailed);
    if (result.textPath.isEmpty())
        return result;
    if (progress && NativeFileSize(result.textPath) > kPagingNoticeBytes)
        progress(A("《") + FileTitleOf(materialPath) + A("》，编排页面，稍候..."));
    QList<AnsiString> pages;
    if (paging && paging->serves(result.textPath, grid, paraRule))
        result.pages = paging->take(pages, &result.notText);
    else
        result.pages = PaginateText(result.textPath, pages, grid, paraRule, &result.notText);
    if (result.pages > 0)
        result.tocHits = BuildPageList(list, pages, covers, options);
    return result;
}
