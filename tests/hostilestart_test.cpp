// The programs of the application folder started as a user starts them, on bad ground: a hand-off
// folder another user made first, a settings file of 100,000 sections, folders named relative to
// wherever a program happens to start.
#include "bookdatabase.h"
#include "handoff.h"
#include "hostilesettings.h"
#include "inifile.h"
#include "makerbooks.h"
#include "nativepath.h"
#include "pembrydesk.h"
#include "programchild.h"
#include "programtable.h"
#include "samplebook.h"
#include "settings.h"
#include "shelfmodel.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kStartMs = kProgramStartMs;

// A program with the test's home, offscreen, its messages and windows written to logs.
class Child : public ProgramChild
{
public:
    Child(const QString& folder, const char* name)
        : ProgramChild(folder, QString::fromLatin1(name))
    {
    }
};

class HostileStart : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTestFolder(QStringLiteral("hostile-start"));
        settingsFile = GetSettingsFileName();
        // A reader with a sound output would first ask whether speech works.
        WriteTestFile(settingsFile, "[inTavio]\r\nPromptCheckSpeech=0\r\n");
        book = folder + QStringLiteral("/样书.pfq");
        ASSERT_TRUE(WriteSampleBook(book));
    }
    void TearDown() override { QFile::remove(settingsFile); }

    QString folder;
    QString settingsFile;
    QString book;
};

} // namespace

TEST_F(HostileStart, PlantedHandOffFolder_isNamedWithItsOwnerThenTheProgramRunsAloneOrEnds)
{
    // Without XDG_RUNTIME_DIR every program falls back to <temp>/tavio-<uid>; "nobody" made it
    // first. Giving a folder away needs root.
    if (geteuid() != 0)
        GTEST_SKIP() << "making a folder of another user needs root";
    const QString temp = MakeTestFolder(QStringLiteral("planted-temp"));
    const QString planted = temp + QStringLiteral("/tavio-") + QString::number(getuid());
    ASSERT_TRUE(QDir().mkpath(planted));
    ASSERT_EQ(chown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
    ASSERT_EQ(chmod(QFile::encodeName(planted).constData(), 0700), 0);
    const QString problem
        = QStringLiteral("程序间通信的文件夹“%1”属于另一个用户（nobody，uid 65534），不能使用。")
              .arg(planted);
    const QString alone = QStringLiteral("程序这次独自运行：其他程序不能把文件交给它，也不能关闭它。");
    const QString ends = QStringLiteral("程序不能安全地运行，将退出。");

    const struct
    {
        const char* program;
        QStringList arguments;
        const char* window; // the main window it goes on to show; nullptr: it ends
    } cases[] = {
        { "Tavio", { book }, "TFrm_main" },
        { "Pembry", {}, "TFrm_Shellmain" },
        { "Bindra", {}, "TFrm_makermain" },
        { "Glenta", {}, "TFrm_Textermain" },
        { "Renvo", { QStringLiteral("Tavio") }, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        Child child(folder, c.program);
        child.env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        child.env.insert(QStringLiteral("TMPDIR"), temp);
        child.Start(c.program, c.arguments);
        if (c.window) {
            EXPECT_TRUE(child.Showed(c.window)) << "it goes on to its window";
            EXPECT_EQ(LogLines(child.messageLog), (QStringList { problem, alone }));
            child.End();
        } else {
            ASSERT_TRUE(child.process.waitForFinished(kStartMs));
            EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(child.process.exitCode(), 1);
            EXPECT_EQ(LogLines(child.messageLog), (QStringList { problem, ends }));
            EXPECT_TRUE(LogLines(child.windowLog).isEmpty());
        }
    }
}

TEST_F(HostileStart, ManySectionsSettings_everyProgramComesUp)
{
    WriteTestFile(settingsFile, ManySectionsSettingsFile());
    const struct
    {
        const char* program;
        QStringList arguments;
        const char* window;
    } cases[] = {
        { "Tavio", { book }, "TFrm_main" },
        { "Bindra", {}, "TFrm_makermain" },
        { "Glenta", {}, "TFrm_Textermain" },
        { "Pembry", {}, "TFrm_Shellmain" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        Child child(folder, c.program);
        child.Start(c.program, c.arguments);
        EXPECT_TRUE(child.Showed(c.window));
        child.End();
    }
}

TEST_F(HostileStart, RelativeFolders_theBatchMakerWritesIntoTheDocumentsFolderNotWhereItStarted)
{
    WriteTestFile(settingsFile, RelativePathsSettingsFile());
    const QString started = MakeTestFolder(QStringLiteral("started-here"));
    const QString openLog = folder + QStringLiteral("/made.log");
    Child child(folder, "Bindra");
    child.env.insert(QStringLiteral("TAVIO_MAKER_OPEN_LOG"), openLog);
    child.Start("Bindra",
        { QStringLiteral(TAVIO_SOURCE_DIR "/data/sample/道德经.txt"), QStringLiteral("noshowapp") }, started);
    ASSERT_TRUE(child.process.waitForFinished(kStartMs));
    EXPECT_EQ(child.process.exitCode(), 0) << LogLines(child.messageLog).join(u' ').toStdString();
    const QString made = LogLines(openLog).value(0);
    EXPECT_TRUE(
        made.startsWith(GetShellFolder(QStringLiteral("Personal")) + QStringLiteral("relative-books/")))
        << made.toStdString();
    EXPECT_TRUE(QFileInfo::exists(made));
    EXPECT_FALSE(QFileInfo::exists(started + QStringLiteral("/relative-books")));
}

TEST_F(HostileStart, RelativeBookPath_theReaderRecordsItAbsolute)
{
    const QString started = QFileInfo(book).absolutePath();
    const QString openLog = folder + QStringLiteral("/opened.log");
    Child child(folder, "Tavio");
    child.env.insert(QStringLiteral("TAVIO_READER_OPEN_LOG"), openLog);
    child.Start("Tavio", { QFileInfo(book).fileName() }, started);
    EXPECT_TRUE(child.Showed("TFrm_main"));
    EXPECT_EQ(LogLines(openLog), QStringList { book });
    IniFile saved(settingsFile);
    EXPECT_EQ(FromAnsi(saved.readString("inipub", "Recentfile1")), book);
}

namespace {

// Where the user's files lie, and under which names.
struct Place
{
    const char* what;
    QByteArray folder; // below the case's folder, as the file system spells it
    QByteArray name; // without extension
    QString title; // the name as the user reads it: the made book's title
};

// A shelf with a child folder, read down to the book at path; the title and the file-name columns
// of its row, or nothing when it is not listed.
QStringList ShelfListing(const QString& shelf, const QString& path)
{
    class QuietUi : public ShelfUi
    {
    public:
        void Warning(const QString& text) override { said << text; }
        void Error(const QString& text) override { said << text; }
        void Information(const QString& text) override { said << text; }
        bool Question(const QString& text) override
        {
            said << text;
            return false;
        }
        QString AskName(const QString&) override { return {}; }
        void ShowStatus(const QString&) override { }
        QStringList said;
    } ui;
    TavioSet.MyBookFolder = ToAnsi(shelf);
    ShelfModel model(ui);
    QModelIndex at = model.ShelfRootIndex();
    model.ReadBranch(at);
    // Down the folders between the shelf and the book, each read as expanding it reads it.
    for (bool found = true; found && at.isValid();) {
        found = false;
        for (int row = 0; row < model.rowCount(at); ++row) {
            const QModelIndex child = model.index(row, 0, at);
            const QString childPath = model.Node(child)->reco.Path;
            if (childPath == path)
                return { model.data(child).toString(),
                    model.data(model.index(row, ShelfModel::ColFileName, at)).toString() };
            if (childPath.endsWith(u'/') && path.startsWith(childPath)) {
                model.ReadBranch(child);
                at = child;
                found = true;
                break;
            }
        }
    }
    EXPECT_TRUE(ui.said.isEmpty()) << ui.said.join(u'\n').toStdString();
    return {};
}

class FileNames : public HostileStart
{
protected:
    void SetUp() override
    {
        HostileStart::SetUp();
        QString error;
        ASSERT_TRUE(SetUpMakerAppFolder(MakeTestFolder(QStringLiteral("maker-app")), &error))
            << error.toStdString();
        made = MakeMakerBook(MakeTestFolder(QStringLiteral("made")), QStringLiteral("古书"), 2, &error);
        ASSERT_FALSE(made.isEmpty()) << error.toStdString();
        SetAppFolder(QString());
    }
    void TearDown() override
    {
        SetAppFolder(QString());
        HostileStart::TearDown();
    }

    // The roads a file takes into the programs, each on a maker's book and a text at the place:
    // the reader's start on the book, and on the text (which it hands to the maker); the maker's
    // import, in batch and into its window; the shelf's listing. Each opens, makes or lists the
    // file, or says that its name or path is the trouble: never nothing, never "does not exist".
    void EveryRoadTakesTheFilesAt(const Place& place)
    {
        SCOPED_TRACE(place.what);
        const QString root = MakeTestFolder(QStringLiteral("names"));
        const QByteArray folder = QFile::encodeName(root) + place.folder;
        for (qsizetype slash = folder.indexOf('/', 1); slash > 0; slash = folder.indexOf('/', slash + 1))
            ::mkdir(folder.left(slash).constData(), 0755);
        ASSERT_EQ(::mkdir(folder.constData(), 0755) == 0 || errno == EEXIST, true);
        const QByteArray book = folder + '/' + place.name + ".pfq";
        const QByteArray text = folder + '/' + place.name + ".txt";
        const auto copy = [](const QString& from, const QByteArray& to) {
            QFile target;
            ASSERT_TRUE(OpenNative(target, PathFromNative(to), QIODevice::WriteOnly));
            ASSERT_GT(target.write(ReadTestFile(from)), 0);
        };
        copy(made, book);
        copy(QStringLiteral(TAVIO_SOURCE_DIR "/data/sample/道德经.txt"), text);
        const QString madeBook = GetShellFolder(QStringLiteral("Personal")) + QStringLiteral("Tavio Books/")
            + place.title + QStringLiteral(".pfq");

        {
            SCOPED_TRACE("the reader's start on the book");
            const QString openLog = root + QStringLiteral("/opened.log");
            Child reader(root, "Tavio");
            reader.env.insert(QStringLiteral("TAVIO_READER_OPEN_LOG"), openLog);
            reader.StartWithBytes("Tavio", { book });
            EXPECT_TRUE(reader.Showed("TFrm_main"));
            RunEventsUntil([&] { return !ReadTestFile(openLog).isEmpty(); }, kStartMs);
            EXPECT_EQ(ReadTestFile(openLog), book + '\n');
            // Closed, it keeps the place it was read to in the book: it writes there too.
            ASSERT_TRUE(
                RunEventsUntil([] { return !FindProgramWindow(kProgramReader).isEmpty(); }, kStartMs));
            EXPECT_EQ(SendCloseMessage(kProgramReader, kHandOffTimeoutMs, kStartMs), HandOffResult::Sent);
            EXPECT_TRUE(reader.Ended());
            EXPECT_EQ(reader.Messages(), QStringList());
            BookDatabase db;
            ASSERT_EQ(
                db.open(PathFromNative(book), BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
            EXPECT_FALSE(db.scalar("select LastReadTime from books").isNull());
        }
        {
            SCOPED_TRACE("the reader's start on the text, which the maker makes into a book");
            const QString madeLog = root + QStringLiteral("/made-by-reader.log");
            Child reader(root, "Tavio");
            reader.env.insert(QStringLiteral("TAVIO_MAKER_OPEN_LOG"), madeLog);
            reader.StartWithBytes("Tavio", { text });
            EXPECT_TRUE(reader.Ended());
            EXPECT_TRUE(RunEventsUntil([&] { return !LogLines(madeLog).isEmpty(); }, kStartMs));
            EXPECT_EQ(LogLines(madeLog), QStringList { madeBook });
            QFile::remove(madeBook);
        }
        {
            SCOPED_TRACE("the maker's import in batch");
            const QString madeLog = root + QStringLiteral("/made.log");
            Child maker(root, "Bindra");
            maker.env.insert(QStringLiteral("TAVIO_MAKER_OPEN_LOG"), madeLog);
            maker.StartWithBytes("Bindra", { text, "noshowapp" });
            ASSERT_TRUE(maker.Ended());
            EXPECT_EQ(maker.process.exitCode(), 0) << maker.Messages().join(u'\n').toStdString();
            EXPECT_EQ(LogLines(madeLog), QStringList { madeBook });
            EXPECT_TRUE(NativeIsFile(madeBook));
            QFile::remove(madeBook);
        }
        {
            SCOPED_TRACE("the maker's import into its window");
            const QString importLog = root + QStringLiteral("/imported.log");
            Child maker(root, "Bindra");
            maker.env.insert(QStringLiteral("TAVIO_MESSAGE_ANSWERS"), QStringLiteral("yes"));
            maker.env.insert(QStringLiteral("TAVIO_MAKER_IMPORT_LOG"), importLog);
            maker.StartWithBytes("Bindra", { text });
            EXPECT_TRUE(maker.Showed("TFrm_makermain"));
            // The text gave the window its pages.
            EXPECT_TRUE(RunEventsUntil([&] { return !ReadTestFile(importLog).isEmpty(); }, kStartMs));
            EXPECT_EQ(ReadTestFile(importLog), text + '\n');
            // The close is handled once the import is done: its question comes after anything
            // the import said.
            ASSERT_TRUE(RunEventsUntil([] { return !FindProgramWindow(kProgramMaker).isEmpty(); }, kStartMs));
            EXPECT_EQ(SendCloseMessage(kProgramMaker, kHandOffTimeoutMs, kStartMs), HandOffResult::Sent);
            EXPECT_TRUE(maker.Ended());
            EXPECT_EQ(maker.Messages(), QStringList { QStringLiteral("要关闭 Bindra 吗？ ") });
        }
        {
            SCOPED_TRACE("the shelf's listing");
            const QString bookPath = PathFromNative(book);
            EXPECT_EQ(ShelfListing(root, bookPath),
                (QStringList { QStringLiteral("古书"), DisplayPath(bookPath) }));
        }
        {
            SCOPED_TRACE("Sorvik's properties of the book");
            Child tool(root, "Sorvik");
            tool.StartWithBytes("Sorvik", { book, "v" });
            // Shown only once the book's summary was read.
            EXPECT_TRUE(tool.Showed("TFrm_ReadTool"));
            EXPECT_EQ(tool.Messages(), QStringList());
        }

        // The rows on a desktop: the keys a person presses.
        PembryDesk desk(QStringLiteral("names-desk"));
        ASSERT_TRUE(desk.ready()) << desk.why().toStdString();
        const QByteArray settings = ReadTestFile(settingsFile);
        const auto settingsFor = [&](const QString& bookFolder) {
            SetDefaultSettings();
            TavioSet.MyBookFolder = ToAnsi(bookFolder);
            TavioSet.StartGOBBs = false;
            TavioSet.autoCheckUpdate = false;
            TavioSet.PromptCheckSpeech = false;
            SaveSettings(kGroupAll);
        };
        {
            SCOPED_TRACE("Pembry's 看书 on the book, reached by keys in its shelf");
            settingsFor(root);
            // The reader it starts notes what it was given.
            WriteRecordingProgram(desk.appFolder(), QStringLiteral("Tavio"));
            ASSERT_TRUE(desk.start()) << desk.output().toStdString();
            // The shelf, the last row while it is closed, then down folder by folder (each holds
            // the next one only) to the book: Right opens a folder, Right again goes into it.
            QStringList keys { QStringLiteral("End"), QStringLiteral("Left") };
            for (int level = 0; level <= int(place.folder.count('/')); ++level)
                keys << QStringLiteral("Right") << QStringLiteral("Right");
            keys << QStringLiteral("Return");
            ASSERT_TRUE(desk.pressKeys(QStringLiteral("Pembry"), keys));
            const QString arguments = desk.appFolder() + QStringLiteral("/Tavio.args");
            EXPECT_TRUE(RunEventsUntil([&] { return QFileInfo::exists(arguments); }, kStartMs));
            EXPECT_EQ(ReadTestFile(arguments), book + '\n');
            EXPECT_EQ(SendCopyDataTo(kProgramShell, 2, AnsiString()), HandOffResult::Sent);
            EXPECT_TRUE(desk.waitForEnd(kStartMs)) << desk.output().toStdString();
        }
        {
            SCOPED_TRACE("Sorvik's move into the bookshelf, by Return");
            // Beside the shelf Pembry read, not in it.
            const QString shelf = MakeTestFolder(QStringLiteral("names-shelf"));
            settingsFor(shelf);
            Child tool(root, "Sorvik");
            tool.env.insert(desk.environment());
            tool.StartWithBytes("Sorvik", { book, "m" });
            EXPECT_TRUE(tool.Showed("TFrm_ReadTool"));
            EXPECT_TRUE(RunEventsUntil(
                [&] { return !desk.shownWindow(QStringLiteral("Sorvik")).isEmpty(); }, kStartMs));
            EXPECT_TRUE(desk.pressKeys(QStringLiteral("Sorvik"), { QStringLiteral("Return") }));
            // Waited for with the events running: the desk's notification area is the test's
            // own, and a program on the desk asks it.
            EXPECT_TRUE(
                RunEventsUntil([&] { return tool.process.state() == QProcess::NotRunning; }, kStartMs));
            EXPECT_EQ(tool.process.exitCode(), 0);
            EXPECT_EQ(tool.Messages(), QStringList { QStringLiteral("该书已经移动到书柜。") });
            EXPECT_TRUE(NativeIsFile(shelf + u'/' + PathFromNative(QByteArray(place.name + ".pfq"))));
            EXPECT_FALSE(NativeExists(PathFromNative(book)));
        }
        WriteTestFile(settingsFile, settings);
    }

    QString made;
};

} // namespace

TEST_F(FileNames, NamesFromChineseWindows_everyRoadOpensMakesOrListsTheFile)
{
    // 旧书 in GBK, in a folder 新书 in GBK, as an archive made on Chinese Windows unpacks; and
    // bytes that are neither UTF-8 nor GBK.
    const Place places[] = {
        { "a name in GBK", "/\xD0\xC2\xCA\xE9", "\xBE\xC9\xCA\xE9", QStringLiteral("旧书") },
        { "a name neither UTF-8 nor GBK", "/plain", "\xFF\xFFx", QStringLiteral("__x") },
    };
    for (const Place& place : places)
        EveryRoadTakesTheFilesAt(place);
}

TEST_F(FileNames, APathOf600Bytes_everyRoadOpensMakesOrListsTheFile)
{
    QByteArray deep;
    for (const char* c : { "书", "卷", "页", "册" })
        deep += '/' + QByteArray(c).repeated(50);
    ASSERT_GE(QFile::encodeName(MakeTestFolder(QStringLiteral("names"))).size() + deep.size() + 12, 600);
    EveryRoadTakesTheFilesAt({ "a path of 600 bytes", deep, "long", QStringLiteral("long") });
}
