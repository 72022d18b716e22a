#pragma once

// The maker's work without its window: this process's work folder, the page grid from the
// settings, opening a made book, the decision what a hand-off does, and the whole "noshowapp"
// road from material to book.

#include "ansistring.h"
#include "bookwriter.h"
#include "materialimport.h"
#include "pagelist.h"
#include "settings.h"

#include <QString>

#include <functional>

// This process's own folder inside the application folder's "temp/": "temp/Bindra-<pid>/". Every
// file the maker writes while it works (covers, converted texts, colour pages, the preview)
// goes here, so two makers never share a file and each removes only its own.
QString MakerWorkFolder();
// Creates the work folder (and "temp/") with its ".alive" file, which this process holds locked
// (flock) while it lives; false when it cannot be made or is a symbolic link.
bool CreateMakerWorkFolder();
// Removes the work folder and what it holds (never following links); "temp/" itself stays.
void RemoveMakerWorkFolder();
// The work folder's list of the work copies this process made beside its books.
QString MakerWorkCopyList();
// What makers that were killed left behind, removed at every start before the work folder is
// made: work folders whose ".alive" nobody holds, the work copies of their lists, and the work
// copies ".Corvane_<pid>_XXXXXX.dll" (and journals) in the book folders of makers whose process
// holds no lock. A live maker's files are never touched, and no link is followed.
void RemoveWhatDeadMakersLeft();

// The page grid of the maker's page format, measured as the reader measures it.
PagingGrid MakerPagingGrid();
// The maker's page format as the settings give it, checked before a text is paged: empty when a
// page holds text, else the message that names the setting that makes it impossible (a settings
// file may hold any value: a page width of 0, margins wider than the page).
AnsiString MakerPageFormatProblem(const TTavioSet& settings);

// Opens a made book: starts the reader of the program table with it, whatever the desktop's
// file associations say. When the environment variable TAVIO_MAKER_OPEN_LOG names a file, the
// path is appended to that file instead (tests).
using BookOpener = std::function<bool(const QString& bookPath)>;
bool OpenMadeBook(const QString& bookPath);

// What a hand-off to the maker's window leads to (the window is raised in every case).
enum class HandOffAction {
    RaiseOnly,
    OpenMaterial, // code 1 with an existing path
    Reload, // code 2 for the own material, no pages yet
    AskThenReload, // code 2 for the own material with pages: "文本已改变，要重新装入吗？"
};
struct HandOffContext
{
    bool modalOpen = false; // a modal window of the maker is up
    bool busy = false; // paging or writing runs; the list must not change under it
    QString materialText; // edt_txtfile
    QString materialFolder; // edt_PicPath
    bool listEmpty = true;
};
HandOffAction DecideHandOff(int code, const QString& path, bool pathExists, const HandOffContext& context);

inline constexpr char kMsgReloadQuestion[] = "文本已改变，要重新装入吗？";

// The title batch mode gives a book from its material's name: the name up to its first ".",
// with the characters a book name may not hold (\ / : * ? " < > |) replaced by "_".
AnsiString BatchBookTitle(const QString& materialPath);

// Why a batch run makes no book; %s is the material's path.
inline constexpr char kMsgMaterialMissing[] = "文件%s不存在。";
inline constexpr char kMsgMaterialUnknown[]
    = "不能用%s做书：素材只能是文本(*.txt)、网页(*.html;*.htm)、Word文档(*.doc)或者图片文件夹。";
inline constexpr char kMsgNoPictures[] = "文件夹%s中没有图片(*.jpg;*.gif)。";
inline constexpr char kMsgNoPages[] = "%s中没有可以排成书页的文字。";
inline constexpr char kMsgTextTooLarge[] = "文本文件%s太大（超过256MB），不能做成书。";
inline constexpr char kMsgNoWorkFolder[] = "不能创建临时文件夹%s，无法做书。";
// The message with the path put in for its %s.
AnsiString MaterialMessage(const char* pattern, const QString& path);
// Why material of this kind at path makes no book (missing, or of no material kind); empty when
// it is material.
AnsiString MaterialKindRefusal(MaterialKind kind, const QString& path);

struct BatchResult
{
    bool ok = false;
    QString bookPath;
};

// Imports the material (a text, web page or Word file, or a folder of pictures), gives it the
// covers, writes the book into the book folder of the settings and opens it with opener. Every
// refusal is told through prompt, in the words the user reads.
// The work folder must exist; it is not removed here. readAhead, when it prepares the material's
// text, gives that text to the paging.
BatchResult MakeBookInBatch(const QString& materialPath, TMakerPrompt& prompt, const BookOpener& opener,
    std::shared_future<PreparedText> readAhead = {});
