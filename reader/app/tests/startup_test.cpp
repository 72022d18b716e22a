/*
 * Tests the reader's start-up decision, the hand-off decision and the folders extracted exe books
 * go into. RecordingStart answers each question RunReaderStart asks from fields set per case. It
 * appends one text line to calls for each side effect, so a test can check both the returned
 * ReaderStartResult and the exact order of effects. The extract-folder tests check the folder's
 * permission bits and its pid-prefixed name. They also check that cleaning removes only folders of
 * ended runs.
 */
#include "startup.h"

#include "testsupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answers the start's questions from the case and records what it did.
class RecordingStart : public ReaderStartEnvironment
{
public:
    // The answers the fake gives; the defaults describe a plain start with no exe-book trailer, no
    // running reader or shell, and a lock taken first.
    bool trailer = false;
    bool showStart = false;
    bool readerRunning = false;
    QString dialogAnswer;
    bool isBook = false;
    bool shellRunning = false;
    InstanceStart instance = InstanceStart::First;

    // Compared as a whole list, so an extra, missing or reordered effect fails the case, and an
    // empty list means no effect at all.
    QStringList calls;

    // Fills only the tag and the ShowStart flag, and only when trailer is set; otherwise t is left
    // as the caller passed it and false is returned.
    bool ReadTrailer(ExeBookTrailer& t) override
    {
        if (trailer) {
            t.Tag = kExeBookTag;
            t.ShowStart = showStart ? 1 : 0;
        }
        return trailer;
    }
    bool ReaderRunning() override { return readerRunning; }
    void CloseRunningReader() override { calls << QStringLiteral("close reader"); }
    void ShowExeBookInfo(const ExeBookTrailer&) override { calls << QStringLiteral("splash"); }
    QString AskStartPath() override
    {
        calls << QStringLiteral("dialog");
        return dialogAnswer;
    }
    bool IsBook(const QString&) override { return isBook; }
    bool ShellRunning() override { return shellRunning; }
    void AddRecentBook(const QString& path) override { calls << QStringLiteral("recent ") + path; }
    void TellShell(const QString& path) override { calls << QStringLiteral("shell ") + path; }
    InstanceStart StartInstance(const QString& path) override
    {
        calls << QStringLiteral("instance ") + path;
        return instance;
    }
    void OpenWithMaker(const QString& path) override { calls << QStringLiteral("maker ") + path; }
};

// One row of the decision table: the environment's answers, the argument, and the expected start
// kind and effects.
struct StartCase
{
    const char* name;
    bool trailer;
    bool showStart;
    bool readerRunning;
    // Checked through its first character, so "" yields an empty argument list rather than an
    // empty path.
    const char* argument; // "" for none
    const char* dialog; // the dialog's answer
    bool isBook;
    bool shellRunning;
    InstanceStart instance;
    ReaderStart expected;
    QStringList calls;
};

} // namespace

// In the first row the reader is running and the trailer asks for a splash, so it is closed before
// the splash shows. In the second row, neither is true, so no effect happens even though the
// argument is a book.
TEST(ReaderStart, decisionTable)
{
    const QString b = QStringLiteral("/books/a.pfq");
    const StartCase cases[] = {
        { "exe book, reader running, splash", true, true, true, "", "", false, false, InstanceStart::First,
            ReaderStart::ExeBookWindow, { QStringLiteral("close reader"), QStringLiteral("splash") } },
        { "exe book alone, no splash flag", true, false, false, "/x.pfq", "", true, true,
            InstanceStart::Failed, ReaderStart::ExeBookWindow, {} },
        { "book, no shell, lock free", false, false, false, "/books/a.pfq", "", true, false,
            InstanceStart::First, ReaderStart::OwnWindow,
            { QStringLiteral("recent ") + b, QStringLiteral("instance ") + b } },
        { "book, shell running, lock free", false, false, false, "/books/a.pfq", "", true, true,
            InstanceStart::First, ReaderStart::OwnWindow,
            { QStringLiteral("shell ") + b, QStringLiteral("instance ") + b } },
        { "book, lock taken, reader took it", false, false, true, "/books/a.pfq", "", true, false,
            InstanceStart::HandedOff, ReaderStart::HandedOff,
            { QStringLiteral("recent ") + b, QStringLiteral("instance ") + b } },
        { "book, lock taken, no reader answers", false, false, false, "/books/a.pfq", "", true, true,
            InstanceStart::Failed, ReaderStart::Dropped,
            { QStringLiteral("shell ") + b, QStringLiteral("instance ") + b } },
        { "book, lock taken, path too long to hand over", false, false, false, "/books/a.pfq", "", true,
            false, InstanceStart::TextTooLong, ReaderStart::PathTooLong,
            { QStringLiteral("recent ") + b, QStringLiteral("instance ") + b } },
        { "no argument, dialog cancelled", false, false, false, "", "", true, false, InstanceStart::First,
            ReaderStart::NoPath, { QStringLiteral("dialog") } },
        { "no argument, dialog gives a book", false, false, false, "", "/books/a.pfq", true, false,
            InstanceStart::First, ReaderStart::OwnWindow,
            { QStringLiteral("dialog"), QStringLiteral("recent ") + b, QStringLiteral("instance ") + b } },
        { "text file goes to the maker, no lock", false, false, true, "/t/a.txt", "", false, true,
            InstanceStart::First, ReaderStart::HandedToMaker, { QStringLiteral("maker /t/a.txt") } },
    };
    // A fresh environment per row keeps one row's calls out of the next row's comparison.
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingStart env;
        env.trailer = c.trailer;
        env.showStart = c.showStart;
        env.readerRunning = c.readerRunning;
        env.dialogAnswer = QString::fromUtf8(c.dialog);
        env.isBook = c.isBook;
        env.shellRunning = c.shellRunning;
        env.instance = c.instance;
        QStringList arguments;
        // An empty argument list is what sends the start to the dialog, as in the two "no
        // argument" rows.
        if (*c.argument)
            arguments << QString::fromUtf8(c.argument);
        const ReaderStartResult result = RunReaderStart(arguments, env);
        EXPECT_EQ(result.start, c.expected);
        EXPECT_EQ(env.calls, c.calls);
    }
}

TEST(ReaderStart, relativeArgumentIsMadeAbsoluteBeforeAnyoneElseSeesIt)
{
    // The recent list, the shell and a running reader each live in another working folder.
    const QString here = MakeTestFolder(QStringLiteral("started-here"));
    // The working folder is put back right after the run, before any expectation, so a failed
    // check cannot leave later tests inside the test folder.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(here));
    RecordingStart env;
    env.isBook = true;
    const ReaderStartResult result = RunReaderStart({ QStringLiteral("books/a.pfq") }, env);
    QDir::setCurrent(previous);
    // For example, with here as ".../started-here", "books/a.pfq" becomes
    // ".../started-here/books/a.pfq", the path both the recent list and the instance must see.
    const QString absolute = QDir(here).absoluteFilePath(QStringLiteral("books/a.pfq"));
    EXPECT_EQ(result.startPath, absolute);
    EXPECT_EQ(env.calls,
        (QStringList { QStringLiteral("recent ") + absolute, QStringLiteral("instance ") + absolute }));
}

// Only the outcome and the path are checked here; a NoHandOff answer from the instance yields
// Alone with the book path kept.
TEST(ReaderStart, noHandOffFolderStartsAloneAfterTheRecord)
{
    RecordingStart env;
    env.isBook = true;
    env.instance = InstanceStart::NoHandOff;
    const ReaderStartResult result = RunReaderStart({ QStringLiteral("/books/a.pfq") }, env);
    EXPECT_EQ(result.start, ReaderStart::Alone);
    EXPECT_EQ(result.startPath, QStringLiteral("/books/a.pfq"));
}

// Even with a book argument, the trailer wins: no start path is kept, and the returned trailer
// still carries the exe-book tag.
TEST(ReaderStart, exeBookKeepsItsTrailerAndNoStartPath)
{
    RecordingStart env;
    env.trailer = true;
    const ReaderStartResult result = RunReaderStart({ QStringLiteral("/books/a.pfq") }, env);
    EXPECT_EQ(result.start, ReaderStart::ExeBookWindow);
    EXPECT_TRUE(result.startPath.isEmpty());
    EXPECT_TRUE(IsExeBookTrailer(result.trailer));
}

// Read from the table: a true first argument always raises and passes to the maker; otherwise the
// second argument alone chooses between opening the book and ignoring it.
TEST(HandOff, decisionTable)
{
    EXPECT_EQ(DecideHandOff(true, true), HandOffAction::RaiseAndPassToMaker);
    EXPECT_EQ(DecideHandOff(true, false), HandOffAction::RaiseAndPassToMaker);
    EXPECT_EQ(DecideHandOff(false, true), HandOffAction::OpenBook);
    EXPECT_EQ(DecideHandOff(false, false), HandOffAction::Ignore);
}

TEST(ExtractFolder, isPrivateAndNamedByThisProcess)
{
    const QString parent = MakeTestFolder(QStringLiteral("exebooks"));
    const QString folder = MakeExtractFolder(parent);
    ASSERT_FALSE(folder.isEmpty());
    struct stat info
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &info), 0);
    // Only the owner's read, write and search bits may be set.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The folder name begins with this process's pid and a hyphen, which is what ties a folder to
    // a run.
    EXPECT_TRUE(QDir(folder).dirName().startsWith(QString::number(getpid()) + u'-'));
    // A second run of the same process gets its own folder.
    EXPECT_NE(MakeExtractFolder(parent), folder);
}

TEST(ExtractFolder, staleFoldersOfEndedRunsGoLiveOnesStay)
{
    const QString parent = MakeTestFolder(QStringLiteral("exebooks-stale"));
    // A pid above the kernel's limit stands in for a run that ended.
    const QString stale = parent + QStringLiteral("/2147480000-abcdef");
    const QString mine = MakeExtractFolder(parent);
    const QString unrelated = parent + QStringLiteral("/notes");
    ASSERT_TRUE(QDir().mkpath(stale));
    ASSERT_TRUE(QDir().mkpath(unrelated));
    WriteTestFile(stale + QStringLiteral("/book.pfq"), "x");

    // Exactly one folder goes: the stale one. This run's own folder and the folder not named by a
    // pid both stay.
    EXPECT_EQ(CleanStaleExtractFolders(parent), 1);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(mine));
    EXPECT_TRUE(QFileInfo::exists(unrelated));
}

TEST(ExtractFolder, refusesAParentThatIsAFile)
{
    const QString parent = MakeTestFolder(QStringLiteral("exebooks-file"));
    WriteTestFile(parent + QStringLiteral("/file"), "x");
    // A regular file where the parent should be makes creation fail, signalled by an empty path.
    EXPECT_TRUE(MakeExtractFolder(parent + QStringLiteral("/file")).isEmpty());
}
