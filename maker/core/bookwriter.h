#pragma once

#include "ansistring.h"
#include "materialimport.h"
#include "mediareco.h"
#include "pagecompressor.h"
#include "pagelist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct TTavioSet;

// Every question and message of the maker's core goes through this seam: message boxes in the
// program, scripted answers in tests and batch runs.
class TMakerPrompt
{
public:
    enum Answer { Ok, Cancel, Yes, No };
    virtual ~TMakerPrompt() = default;
    virtual void message(const AnsiString& text) = 0;
    // A failure: the program shows it with the error icon.
    virtual void error(const AnsiString& text) { message(text); }
    virtual Answer askYesNoCancel(const AnsiString& text) = 0;
    virtual Answer askYesNo(const AnsiString& text) = 0;
    virtual Answer warnOkCancel(const AnsiString& text) = 0;
    // The info pop-up of long steps; the program shows it and lets pending events run.
    virtual void progress(const AnsiString& text) { (void)text; }
    virtual void closeProgress() { }
};

inline constexpr char kMsgNoMaterial[] = "没有制作的素材，请指定书籍素材!";
inline constexpr char kMsgBadTitle[] = "书籍名称不正确，请指定正确的书籍名称!";
inline constexpr char kMsgCannotCreateFolder[] = "不能创建保存书籍的文件夹!";
inline constexpr char kMsgRelativeSaveFolder[] = "保存书籍的文件夹“%s”不是完整的路径，请选择一个文件夹。";
inline constexpr char kMsgBookExists[] = "书籍 \"%s\" 已经存在，要替换它吗？";
inline constexpr char kMsgChooseOtherTitle[] = "请给这本书另取一个书名。";
inline constexpr char kMsgBookInUse[] = "检测到同名的书已经被打开(可能是正在使用Tavio阅读)"
                                        "。\r\n\r\n请关闭使用它的程序，按“确定”继续。按“取消”终止制作。";
inline constexpr char kMsgPictureError[] = "打开图片出错。";
inline constexpr char kMsgPageError[] = "打开文件或者读取数据出错，第 %d 页未能制作。";
inline constexpr char kMsgRenameFailed[] = "文件操作出错，制作没有成功。";
// %1 the folder, %2 why (WriteFailureCause).
inline constexpr char kMsgWriteFailed[] = "制作书籍出错：不能在文件夹“%1”中写入书籍，%2。";
inline constexpr char kMsgTemplateFailed[] = "复制书籍模板出错，制作没有成功。";
inline constexpr char kMsgBookMade[] = "书籍制作完毕。\r\n\r\n书籍文件名称:%s\r\n共%d页";

// What the wizard's tabs and the maker settings hold for one making.
struct BookWriteInput
{
    // The book tab; GBK, cut to their column widths when written.
    AnsiString title; // 80, also the file name
    AnsiString writer, writer2, drawer, coverDrawer, maker, keyword; // 50 each
    AnsiString publisher; // 80
    AnsiString publishDate; // 50
    AnsiString summary;
    int categoryIndex = 0; // index of the category list; stored + 1
    BookKind bookKind = BookKind::Novel;

    // The layout (maker settings) and the grid of the last paging.
    AnsiString fontName = A("宋体");
    int fontSize = 12;
    qint32 fontColor = 0;
    bool fontBold = false;
    bool fontAntialias = true;
    int px = 30, py = 30, pr = 20, pw = 400, ph = 600; // margins, gutter, page size in pixels
    bool vertAlign = false;
    bool rightTurn = false;
    bool playMediaAutoStart = false;
    int playMediaMode = 0;
    bool previewMedia = false;
    PagingGrid grid;

    int textLineStyle = 0; // 0 none, 1 line, 2 dash, 3 dot
    qint32 textLineColor = 0;
    int picShowStyle = 1;
    bool picTurn = false;
    int pageNumberStyle = 0;
    int pageHeaderStyle = 0;
    QString paperFile;
    bool noWallpaper = false;
    QString wallpaperFile;

    QString saveFolder;
    // Files the import left out of the page list (no pictures, links out of their folder): the
    // report names them with those the writer leaves out.
    QStringList leftOutFiles;
    bool hasMusic = false; // the music dialog exists
    QList<TMediaReco> medias;

    QString templatePath; // the empty book "Corvane.dll"
    QString previewPath; // temp/"Preview.pfq"
    // A file of the maker's work folder that receives the path of each work copy before it is
    // made: a maker killed while writing leaves the list to the next one, which removes them.
    QString workCopyList;
    bool batch = false; // "noshowapp": Yes/No instead of Yes/No/Cancel, and the book is opened
    int compressWorkers = 0; // threads that compress the text pages; 0: one per core
    // Text pages compressed while the material was imported, indexed as the list's texts; pages
    // whose texts changed since are compressed as the book is written.
    std::shared_ptr<const TCompressedTexts> compressedTexts;
};

// Why writing into folder failed, in words a user can act on: no space left, no right to write,
// a read-only disk, a path too long; the system's own words otherwise.
AnsiString WriteFailureCause(int osError);
// kMsgWriteFailed for folder and the cause.
AnsiString WriteFailedText(const QString& folder, int osError);

// Fills the layout and the starting values of the wizard's controls from the maker settings.
void ApplyMakerSettings(BookWriteInput& input, const TTavioSet& settings);

struct BookWriteResult
{
    enum Status {
        Written,
        Stopped, // a check or a question ended the making; no book was touched
        Failed, // the book could not be made; the old book, if any, is untouched
    };
    Status status = Stopped;
    enum Focus { NoFocus, PageTab, BookTitle };
    Focus focus = NoFocus; // where the window puts the user after a refusal
    QString targetPath;
    int rowsWritten = 0;
    int bodyPages = 0; // what the report counts
    AnsiString report; // the book-made dialog's text (normal runs)
    // Every file left out of the book: the import's, then the picture pages whose file held no
    // picture or was a link out of its folder (written as empty pages). The report names them.
    QStringList leftOut;
    bool openBook = false; // batch and preview: open the target through the file association
    AnsiString projectName; // title up to its first "." + ".pfr"; empty for the preview
};

// Turns the page list into a book file. The template is copied to a work file of this process in
// the target folder, filled in one transaction and renamed to the target, so an old book is
// replaced only by a complete new one, and only one the user agreed to replace: a book of the
// same name that another maker finished meanwhile is asked about as one that was there before. A blank page
// inserted before an inside back cover (to keep it on a left-hand page) is taken out of the list again on
// every path.
BookWriteResult WriteBookFile(
    TPageList& list, const BookWriteInput& input, bool preview, TMakerPrompt& prompt);
