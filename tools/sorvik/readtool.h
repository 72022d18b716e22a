#pragma once

#include "ansistring.h"
#include "exebook.h"

#include <QString>
#include <QStringList>

#include <functional>

// What the reader tool does without widgets: reading its command line, exporting an EXE book,
// moving a book into the bookshelf folder, and its Explorer-menu entries.

// ---- Command line: [book path] mode ----

enum class ReaderToolMode { None, Export, Move, Register, View };

struct ReaderToolCommand
{
    QString bookPath; // the first parameter when it names an existing file, else empty
    QChar letter; // the mode parameter's first character, lower-cased; null without one
    ReaderToolMode mode = ReaderToolMode::None;
    bool endAtOnce = false; // started without any parameter
    bool rightsCheck = false; // the first parameter is exactly "r": the user must be allowed to register
};

// arguments without the program name.
ReaderToolCommand ParseReaderToolCommandLine(const QStringList& arguments);
ReaderToolMode ReaderToolModeOf(QChar letter);

// ---- Export ----

// The texts of the start window an EXE book shows, as the user typed them.
struct ExeBookStartTexts
{
    bool showStart = true;
    QString message;
    QString maker;
    QString email;
    QString webAddress;
};

// Field limits of the export form, in characters (the trailer cuts its GBK bytes again).
inline constexpr int kExportMessageMaxLength = 512;
inline constexpr int kExportMakerMaxLength = 100;
inline constexpr int kExportEmailMaxLength = 100;
inline constexpr int kExportUrlMaxLength = 256;

// The maker's contact addresses the form proposes: the e-mail address is a build setting
// (TAVIO_MAKER_EMAIL), the web address the maker's home page; empty when not set.
QString MakerContactEmail();
QString MakerContactWebAddress();

// The trailer of an export: the tag, the flag and, with the flag, the four texts in GBK.
ExeBookTrailer MakeExportTrailer(const ExeBookStartTexts& texts);

// Whether the book is stored compressed: its type from its summary (0 text book) and its size.
bool ExportCompresses(const QString& bookFile);

// Writes the EXE book (runtime: the application folder's EXE-book runtime, or runtimeFile when
// given). False on failure; errorMessage receives a text for the user when the runtime could not
// be copied or exeFile is the book itself (refused), else stays empty.
bool ExportExeBook(const QString& bookFile, const QString& exeFile, const ExeBookStartTexts& texts,
    QString* errorMessage, const QString& runtimeFile = QString());

// ---- Move into the bookshelf folder ----

enum class MoveOutcome {
    Moved, // "该书已经移动到书柜。"
    Declined, // the user kept the same-named book: nothing happens
    TargetInUse, // "不能复制该书,该书已经被打开。"
    CopyFailed, // "不能复制该书。可能书柜中已有同名的书，并且该书已经被打开。"
    CopiedNotDeleted, // "该书已经复制到书柜，但原书不能删除。"
    AlreadyThere, // the book is the same-named book of the folder: nothing to move
};

// The message of an outcome (empty for Declined) and whether it is an error.
QString MoveOutcomeMessage(MoveOutcome outcome);
bool MoveOutcomeIsError(MoveOutcome outcome);

// The place the book goes to: folder + the book's file name.
QString MoveTarget(const QString& bookFile, const QString& folder);

// Moves the book into folder. When a same-named book is there, askOverwrite is asked first; a
// target that is open elsewhere is then refused whatever the answer. The new copy is complete
// before it replaces anything, and the book at its old place goes only after that.
MoveOutcome MoveBookToFolder(
    const QString& bookFile, const QString& folder, const std::function<bool()>& askOverwrite);

// ---- Registration ----

// One box of the registration tab and the verb behind it.
struct ShellVerbBox
{
    const char* name; // the box's object name
    const char16_t* caption;
    const char16_t* verb; // the key name and the menu text
    int program; // ProgramTable row of the executable
    const char* args; // after the book path; "" for none
};

inline constexpr int kShellVerbBoxCount = 5;
enum ShellVerbBoxIndex : int {
    kBoxOpenWithTavio = 0,
    kBoxEditWithGlenta = 1,
    kBoxMoveToFolder = 2,
    kBoxExportToExe = 3,
    kBoxViewProperty = 4,
};
const ShellVerbBox& ShellVerbBoxAt(int index);

// The classes a box's verb is added to: the book class, or "txtfile" and ".txt" for the text tool.
QStringList ShellVerbBoxClasses(int index);
// Whether the box starts checked: its verb exists (the reader's box always starts unchecked).
bool ShellVerbBoxInitialState(int index);
// Checking adds the verb to the box's classes; unchecking removes it from them, and for the
// reader and the text tool also from ".lhh" and the old "*" verbs. The result of the additions
// (removals of absent verbs are not failures).
bool ApplyShellVerbBox(int index, bool checked, const QString& appFolder);

// The file-type button: ".lhh", then ".pfq", for the reader of appFolder.
bool RegisterBookTypesFor(const QString& appFolder);
