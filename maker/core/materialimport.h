#pragma once

#include "ansistring.h"
#include "pagecompressor.h"
#include "pagelist.h"
#include "toc.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <memory>

// Material import: text files, web pages and Word documents become one GBK text, the text is cut
// into page texts on the page grid, and the page list of a novel or a comic is built.

// The plain line breaker: lines of at most charsPerLine bytes (a double-byte character that
// would be cut moves whole to the next line), linesPerPage lines to a page. text ends with CR LF
// (PrepareTextForPaging). An empty page in the middle is kept, an empty last page is not. With
// linesPerPage below 1 or charsPerLine below 2 no page is made: one byte per line could never
// hold a double-byte character, and the breaker would stand still on it.
void BreakLinesByBytes(const AnsiString& text, QList<AnsiString>& pages, int linesPerPage, int charsPerLine);

// A loaded text as the breakers expect it: terminal escape sequences (colour codes) and every
// control byte but tab and the line ends dropped (NUL among them: a BOM-less UTF-16 file would
// otherwise end at its first character), every line end CR LF, and CR LF after the last line.
AnsiString PrepareTextForPaging(const AnsiString& raw);

// The page grid of the current layout, computed by the page metrics from the maker's settings.
struct PagingGrid
{
    int linesPerPage = 0; // L
    int charsPerLine = 0; // N, bytes
    int lineHeight = 0; // line step in pixels, stored with the book
};

// Texts above this size deserve a progress notice while they page.
inline constexpr qint64 kPagingNoticeBytes = 1000000;

// True for a text that is mostly no text: a picture or another binary file read as text. One byte
// in twenty or more is a NUL or a control character other than a tab, a line or page break or
// the ESC of a terminal colour code; a text with a few stray ones is text.
bool IsMostlyNotText(const AnsiString& text);

// Loads textPath (any byte-order mark), and pages it with the punctuation breaker (paraRule) or
// the plain one. pages is replaced. Returns the page count; 0 for a missing file, a grid below
// one line or one character, a file that is mostly no text (*notText set), or any failure.
int PaginateText(const QString& textPath, QList<AnsiString>& pages, const PagingGrid& grid, bool paraRule,
    bool* notText = nullptr);

// A text file loaded and made ready for paging (PrepareTextForPaging), before the grid is known.
struct PreparedText
{
    QString path;
    bool loaded = false; // false for a missing, empty or unreadable file, or one of no text
    bool notText = false;
    AnsiString text;
};
PreparedText PrepareTextFile(const QString& textPath);
// Starts PrepareTextFile on a thread of its own: the batch maker reads its text while the fonts
// that the grid is measured with are loaded.
std::shared_future<PreparedText> PrepareTextFileAhead(const QString& textPath);

// The book title after material at path is opened: the material's name up to its first "." when
// the title is empty or the material is not the one already loaded (paths compared case-blind).
AnsiString MaterialTitle(const AnsiString& currentTitle, const QString& currentTextPath, const QString& path);

enum class MaterialKind { Missing, Text, Word, WebPage, Folder, Unknown };
// By the lower-cased extension: ".txt", ".doc", ".htm"/".html"; a folder is comic material.
MaterialKind MaterialKindOf(const QString& path);

inline constexpr char kMsgConvertFailed[] = "转换出错";
inline constexpr char kMsgWordNotice[] = "Word文档，需要转换成文本，然后制作成书。";
inline constexpr char kMsgHtmlNotice[] = "网页文件，需要转换成文本，然后制作成书。";
inline constexpr char kMsgWordConverting[] = "正在转换Word文档，稍候...";
inline constexpr char kMsgHtmlConverting[] = "转换网页文件，稍候...";
inline constexpr char kMsgFolderMissing[] = "文件夹%s不存在。";
// %s is the material's path.
inline constexpr char kMsgNotText[] = "%s的内容不是文字（像是图片或者其他二进制文件），不能做成书。";

// Where a converted copy of source goes: folder + the source's name up to its first "." + ".txt".
QString ConvertedTextPath(const QString& folder, const QString& sourcePath);

// A Word document as GBK text in ConvertedTextPath(folder, docPath), by what the file holds:
// Word 97-2003 and RTF through AbiWord, which keeps their text whole, and through LibreOffice
// when installed for what AbiWord is missing for or cannot read; a ".docx" named ".doc" through
// LibreOffice only; a web page through the HTML road;
// anything else is read as the text file it is. Converters run as child processes (argument list,
// absolute path, time limit, output cap). Characters GBK lacks become "?". Empty on any failure
// (the window says kMsgConvertFailed).
QString ConvertWordToText(const QString& docPath, const QString& folder);
// A web page stripped to its text, GBK with CR LF lines, in ConvertedTextPath(folder, htmlPath).
QString ConvertHtmlToText(const QString& htmlPath, const QString& folder);

// The text file to page for material at path: a ".txt" as it is, a converted copy of a ".doc" or
// web page (in folder), empty for anything else or a failed conversion (*convertFailed set).
QString MaterialTextPath(const QString& path, const QString& folder, bool* convertFailed = nullptr);

// The largest picture side the maker takes: a picture page is decoded whole before it is packed.
inline constexpr int kMaxPictureSide = 16384;

// The pictures of a comic folder: ".jpg" and ".gif" files (extension case-blind), in case-blind
// name order so that every file system gives the same book. Folders and other files are skipped.
// Files so named that hold no picture, and links that lead out of the folder, are left out and
// listed (full paths, in the same order).
struct PictureFolderScan
{
    QStringList pictures;
    QStringList leftOut;
};
PictureFolderScan ScanPictureFolder(const QString& folder);
QStringList PictureFolderFiles(const QString& folder);

// True when the file at path is a link whose target lies outside the folder that holds path
// (links within that folder, and files that are no links, stay inside).
bool LeadsOutsideItsFolder(const QString& path);
// True when the bytes decode as a picture of at most kMaxPictureSide on each side.
bool IsPictureData(const QByteArray& bytes);

// The lines that name files left out of a book: kMsgLeftOutFiles, then one path a line.
inline constexpr char kMsgLeftOutFiles[] = "以下文件不是图片，或者是指向文件夹以外的链接，没有做进书里：";
AnsiString LeftOutFilesText(const QStringList& paths);

// The cover pictures the cover code made for the book being built; empty paths are left out.
struct CoverPictures
{
    QString front; // entry 0
    QString insideFront; // 封二, entry 1
    QString insideBack; // 封三, last entry
};

struct BuildOptions
{
    bool autoIndex = true; // 自动编排目录: a silent table-of-contents run
    bool autoInnerCovers = true; // 自动生成内封
    // The program runs the silent table of contents on the saved options (read from the settings
    // file and written back, as every run does); tests and tools pass toc instead.
    bool tocFromSettings = false;
    TocOptions toc;
};

// A novel: the covers, then one text record per page text (the list takes the texts), a silent
// table-of-contents run, and the inside back cover moved last. Returns the run's hits.
int BuildPageList(TPageList& list, const QList<AnsiString>& pages, const CoverPictures& covers,
    const BuildOptions& options);

// A comic: the first picture is the cover, the inner covers follow it, every further picture is
// an inner page, and the inside back cover goes last.
void BuildPictureList(
    TPageList& list, const QStringList& pictures, const CoverPictures& innerCovers, bool autoInnerCovers);

// The whole import of a novel as the reload action runs it: the material's text (converted into
// tempFolder when needed), paged on the grid, and the page list built from it (the list is
// cleared first). Returns the page count; convertFailed tells a failed conversion from material
// that gives no pages.
struct NovelImportResult
{
    QString textPath;
    bool convertFailed = false;
    bool notText = false; // the material is mostly no text (kMsgNotText)
    int pages = 0;
    int tocHits = 0;
};
// The paging of a text material on a worker thread, started before the covers are drawn so that
// the two overlap. Only a ".txt" material starts one: a Word document or a web page converts
// first, with its notices, on the caller's thread. Waits for the worker when it goes.
class TPagingJob
{
public:
    // readAhead, when it prepares materialPath, gives the text instead of a reading of its own.
    TPagingJob(const QString& materialPath, const PagingGrid& grid, bool paraRule,
        std::shared_future<PreparedText> readAhead = {});
    ~TPagingJob();
    TPagingJob(const TPagingJob&) = delete;
    TPagingJob& operator=(const TPagingJob&) = delete;

    // True when this job pages textPath on grid with paraRule and its pages were not taken yet.
    bool serves(const QString& textPath, const PagingGrid& grid, bool paraRule) const;
    // Waits for the paging; PaginateText's count, pages and notText.
    int take(QList<AnsiString>& pages, bool* notText = nullptr);
    // The pages taken, compressed on every core from the moment they were paged (null before
    // take, or when there was nothing to page).
    std::shared_ptr<const TCompressedTexts> compressedPages() const { return m_compressed; }

private:
    struct Paged
    {
        int count = 0;
        bool notText = false;
        QList<AnsiString> pages;
        std::shared_ptr<const TCompressedTexts> compressed;
    };
    QString m_textPath;
    PagingGrid m_grid;
    bool m_paraRule = false;
    std::future<Paged> m_paged;
    std::shared_ptr<const TCompressedTexts> m_compressed;
};

// progress, when given, gets the notices of the long steps: a Word or web-page conversion, and
// the paging of a text above kPagingNoticeBytes. paging, when it serves the material's text, gives
// the pages instead of a paging on this thread.
using ImportProgress = std::function<void(const AnsiString& notice)>;
NovelImportResult ImportNovel(const QString& materialPath, const QString& tempFolder, const PagingGrid& grid,
    bool paraRule, const CoverPictures& covers, const BuildOptions& options, TPageList& list,
    const ImportProgress& progress = {}, TPagingJob* paging = nullptr);
