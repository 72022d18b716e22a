/*
 * Holds the reader tool's work that needs no widgets. The command line becomes a ReaderToolCommand
 * whose letter picks the mode. An export turns the typed start texts into a trailer and passes it,
 * with a compression choice, to WriteExeBook. A move first tries to put the file in place and
 * otherwise copies and then deletes. The registration boxes go through the kBoxes table to shell
 * verbs that are added to or deleted from each box's file classes. Export and move both use
 * SameFile, which compares device and inode, so that the book is never written over itself, even
 * for names Qt cannot open.
 */
#include "readtool.h"

#include "booksummary.h"
#include "filetypes.h"
#include "nativepath.h"
#include "programstart.h"
#include "programtable.h"
#include "safereplace.h"
#include "settings.h"

#include <sys/stat.h>

#ifndef TAVIO_MAKER_EMAIL
// Without this build setting the proposed e-mail address is empty, and MakerContactEmail passes
// that on.
#define TAVIO_MAKER_EMAIL ""
#endif

namespace {

// By the bytes of the names: a book named in GBK is a file Qt's classes cannot reach.
bool SameFile(const QString& a, const QString& b)
{
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    // A name that cannot be stat'ed, such as a target that does not exist yet, counts as a
    // different file, so the caller goes on to write it.
    if (::stat(NativePath(a).constData(), &sa) != 0 || ::stat(NativePath(b).constData(), &sb) != 0)
        return false;
    // Matching device and inode means hard links and differently spelled paths to one file also
    // count as the same.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The rows follow the ShellVerbBoxIndex order (open, edit, move, export, view), so
// kBoxes[kBoxMoveToFolder] is the move row. The last field is the mode letter the tool is started
// with, and it is empty for the reader and the text tool.
const ShellVerbBox kBoxes[kShellVerbBoxCount] = {
    { "chk_OpenwithTavio", u"用Tavio(Tavio)阅读", u"用Tavio(Tavio)阅读", kProgramReader, "" },
    { "chk_editWithGlenta", u"用Glenta编辑文本文件", u"用Glenta(Glenta)打开", kProgramTextTool, "" },
    { "chk_movetoFolder", u"将Tavio书移动到书柜", u"移动到Tavio书柜", kProgramReaderTool, "m" },
    { "chk_exporttoExe", u"将Tavio书导出为Exe书", u"导出Tavio E书", kProgramReaderTool, "e" },
    { "chk_viewProperty", u"查看Tavio书属性", u"查看Tavio书属性", kProgramReaderTool, "v" },
};

// There is no range check here; both callers check the index before they call.
QString Verb(int index)
{
    return QString::fromUtf16(kBoxes[index].verb);
}

} // namespace

ReaderToolMode ReaderToolModeOf(QChar letter)
{
    // Only lower-case letters match. The parser lower-cases first, so "M" also picks Move.
    switch (letter.unicode()) {
    case u'e':
        return ReaderToolMode::Export;
    case u'm':
        return ReaderToolMode::Move;
    case u'r':
        return ReaderToolMode::Register;
    case u'v':
        return ReaderToolMode::View;
    default:
        return ReaderToolMode::None;
    }
}

ReaderToolCommand ParseReaderToolCommandLine(const QStringList& arguments)
{
    ReaderToolCommand command;
    if (arguments.isEmpty()) {
        command.endAtOnce = true;
        return command;
    }
    // This compares the raw first argument. It holds for a bare "r" but not for "R", nor for a
    // book path followed by "r".
    command.rightsCheck = arguments.first() == QLatin1String("r");
    QString modeParameter;
    // A first argument that names an existing file is the book, and the mode comes second;
    // otherwise the first argument is the mode. For example, { "/missing.pfq", "v" } makes the
    // path the mode parameter, so the letter is '/' and the mode is None.
    if (!arguments.first().isEmpty() && NativeIsFile(arguments.first())) {
        command.bookPath = arguments.first();
        modeParameter = arguments.value(1);
    } else {
        modeParameter = arguments.first();
    }
    // Only the first character counts, so "move" and "m" are equal. An empty mode parameter leaves
    // the letter null and the mode None.
    if (!modeParameter.isEmpty())
        command.letter = modeParameter.at(0).toLower();
    command.mode = ReaderToolModeOf(command.letter);
    return command;
}

QString MakerContactEmail()
{
    return QString::fromUtf8(TAVIO_MAKER_EMAIL);
}

QString MakerContactWebAddress()
{
    return HomePageUrl().toString();
}

ExeBookTrailer MakeExportTrailer(const ExeBookStartTexts& texts)
{
    ExeBookTrailer trailer;
    trailer.Tag = AnsiString(kExeBookTag);
    trailer.ShowStart = texts.showStart ? 1 : 0;
    // Without the start window the four texts stay empty rather than carrying what the user typed.
    if (texts.showStart) {
        trailer.StartMessage = ToAnsi(texts.message);
        trailer.Maker = ToAnsi(texts.maker);
        trailer.Email = ToAnsi(texts.email);
        trailer.WebAddress = ToAnsi(texts.webAddress);
    }
    return trailer;
}

bool ExportCompresses(const QString& bookFile)
{
    TDBReco reco;
    reco.Path = bookFile;
    // A summary that cannot be read leaves the type 0: the size alone decides then.
    ReadBookInfo(reco);
    return ShouldCompressExeBook(reco.BookType, NativeFileSize(bookFile));
}

bool ExportExeBook(const QString& bookFile, const QString& exeFile, const ExeBookStartTexts& texts,
    QString* errorMessage, const QString& runtimeFile)
{
    // Cleared first, so the caller sees text only from a failure in this call.
    if (errorMessage)
        errorMessage->clear();
    // The EXE book is renamed over its target when complete: over the book itself, the book
    // would be gone.
    if (SameFile(bookFile, exeFile)) {
        if (errorMessage)
            *errorMessage = QStringLiteral("不能用导出的Exe书覆盖原书。");
        return false;
    }
    ExeBookTrailer trailer = MakeExportTrailer(texts);
    const bool compress = ExportCompresses(bookFile);
    // An empty runtimeFile selects the WriteExeBook overload that takes no runtime path.
    if (runtimeFile.isEmpty())
        return WriteExeBook(trailer, bookFile, exeFile, compress, errorMessage);
    return WriteExeBook(trailer, bookFile, exeFile, compress, runtimeFile, errorMessage);
}

QString MoveOutcomeMessage(MoveOutcome outcome)
{
    switch (outcome) {
    case MoveOutcome::Moved:
        return QStringLiteral("该书已经移动到书柜。");
    case MoveOutcome::Declined:
        // Declined means the user kept the other book, so there is nothing to show.
        return {};
    case MoveOutcome::TargetInUse:
        return QStringLiteral("不能复制该书,该书已经被打开。");
    case MoveOutcome::CopyFailed:
        return QStringLiteral("不能复制该书。可能书柜中已有同名的书，并且该书已经被打开。");
    case MoveOutcome::CopiedNotDeleted:
        return QStringLiteral("该书已经复制到书柜，但原书不能删除。");
    case MoveOutcome::AlreadyThere:
        return QStringLiteral("这本书已经在书柜中。");
    }
    // Reached only for a value outside the enum.
    return {};
}

bool MoveOutcomeIsError(MoveOutcome outcome)
{
    // Moved, Declined and AlreadyThere are not errors.
    return outcome == MoveOutcome::TargetInUse || outcome == MoveOutcome::CopyFailed
        || outcome == MoveOutcome::CopiedNotDeleted;
}

QString MoveTarget(const QString& bookFile, const QString& folder)
{
    return AddTrailingBackslash(folder) + FileNameOfPath(bookFile);
}

MoveOutcome MoveBookToFolder(
    const QString& bookFile, const QString& folder, const std::function<bool()>& askOverwrite)
{
    const QString target = MoveTarget(bookFile, folder);
    PlaceOptions move;
    // By default a file that already has the target name is not replaced.
    move.mayReplace = false;
    if (NativeExists(target)) {
        // Copying a book onto itself and then deleting "the original" would lose the only copy.
        if (SameFile(bookFile, target))
            return MoveOutcome::AlreadyThere;
        // The question comes before the in-use check, so the user is asked even when the target
        // turns out to be open. An empty askOverwrite counts as No.
        const bool overwrite = askOverwrite ? askOverwrite() : false;
        // An open target is refused even after a Yes answer.
        if (IsBookInUse(target))
            return MoveOutcome::TargetInUse;
        if (!overwrite)
            return MoveOutcome::Declined;
        move.mayReplace = true;
    }
    // One file system: a rename replaces the target atomically and leaves nothing to delete. A
    // book that took the name while the user was asked is not replaced unasked.
    switch (PutFileInPlace(bookFile, target, move)) {
    case PlaceResult::Placed:
        return MoveOutcome::Moved;
    case PlaceResult::NameTaken:
        // The name was taken after the user was asked, so the other file is left alone.
        return MoveOutcome::Declined;
    case PlaceResult::Failed:
        // The rename was not possible (for example across file systems), so the copy path below
        // takes over.
        break;
    }
    // A file that appeared at the target meanwhile is replaced only if the user agreed.
    if (NativeExists(target) && !move.mayReplace)
        return MoveOutcome::Declined;
    if (!CopyNativeFileOver(bookFile, target))
        return MoveOutcome::CopyFailed;
    // The original goes only after a complete copy. If it cannot be removed, the book now exists
    // twice, and the outcome says so.
    return RemoveNativeFile(bookFile) ? MoveOutcome::Moved : MoveOutcome::CopiedNotDeleted;
}

const ShellVerbBox& ShellVerbBoxAt(int index)
{
    // Out-of-range indexes are clamped: -1 gives row 0 and 9 gives row 4, so no read goes past the
    // table.
    return kBoxes[qBound(0, index, kShellVerbBoxCount - 1)];
}

QStringList ShellVerbBoxClasses(int index)
{
    if (index == kBoxEditWithGlenta)
        return { QStringLiteral("txtfile"), QStringLiteral(".txt") };
    return { QLatin1String(kBookFileClass) };
}

bool ShellVerbBoxInitialState(int index)
{
    // The reader's box starts unchecked even when its verb exists.
    if (index == kBoxOpenWithTavio || index < 0 || index >= kShellVerbBoxCount)
        return false;
    // Only the first class is looked up, which for the text tool is "txtfile" and not ".txt".
    return ShellVerbExists(ShellVerbBoxClasses(index).first(), Verb(index));
}

bool ApplyShellVerbBox(int index, bool checked, const QString& appFolder)
{
    if (index < 0 || index >= kShellVerbBoxCount)
        return false;
    const ShellVerbBox& box = kBoxes[index];
    const QString verb = Verb(index);
    if (checked) {
        const QString exe = ProgramExecutablePath(box.program, appFolder);
        bool ok = true;
        for (const QString& className : ShellVerbBoxClasses(index))
            ok = AddShellVerb(className, verb, verb, QString::fromLatin1(box.args), exe) && ok;
        return ok;
    }
    QStringList classes = ShellVerbBoxClasses(index);
    if (index == kBoxOpenWithTavio)
        classes << QStringLiteral(".lhh");
    // Removal results are ignored, so unchecking always reports true.
    for (const QString& className : classes)
        DeleteShellVerb(className, verb);
    if (index == kBoxOpenWithTavio)
        DeleteShellVerb(QStringLiteral("*"), QStringLiteral("Tavio"));
    if (index == kBoxEditWithGlenta)
        DeleteShellVerb(QStringLiteral("*"), QStringLiteral("Glenta"));
    return true;
}

bool RegisterBookTypesFor(const QString& appFolder)
{
    // The book types are bound to the reader's executable inside appFolder.
    return RegisterBookFileTypes(ProgramExecutablePath(kProgramReader, appFolder));
}
