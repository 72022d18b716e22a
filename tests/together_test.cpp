// The family's programs side by side, as users run them: two readers, a reader and the shell, many
// readers started at once, on one settings file and one book folder. Each case reads the settings
// file afterwards.
#include "bookfixtures.h"
#include "handoff.h"
#include "inifile.h"
#include "makerbooks.h"
#include "nativepath.h"
#include "programchild.h"
#include "programtable.h"
#include "settings.h"
#include "shelffolderops.h"
#include "singleinstance.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

namespace {

// Each case gets a fresh case folder, maker application folder and book folder holding one made
// book, plus a settings file written anew; children owns every started program, so each one still
// running is killed when the case ends.
class Together : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTestFolder(QStringLiteral("together"));
        // The open log sits in the shared test home, so it is emptied for Opened to count this
        // case's lines from zero.
        QFile::remove(openLog);
        QString error;
        ASSERT_TRUE(SetUpMakerAppFolder(MakeTestFolder(QStringLiteral("maker-app")), &error))
            << error.toStdString();
        books = MakeTestFolder(QStringLiteral("书架"));
        // One book made by the maker, copied under the names the cases need: making takes a while.
        made = MakeMakerBook(books, QStringLiteral("样书"), 2, &error);
        ASSERT_FALSE(made.isEmpty()) << error.toStdString();
        // A reader with a sound output would first ask whether speech works; no update check and
        // the bookshelf page in the shell.
        WriteTestFile(GetSettingsFileName(),
            "[inTavio]\r\nPromptCheckSpeech=0\r\n[inipub]\r\nautoCheckUpdate=0\r\n[inishell]\r\nStartGOBBs="
            "0\r\n");
    }

    QString Book(const QString& name, const QString& in = {})
    {
        // Book("第一本") copies the made book to books/第一本.pfq; a name already used fails the
        // expectation, as QFile::copy does not overwrite.
        const QString path = (in.isEmpty() ? books : in) + u'/' + name + QStringLiteral(".pfq");
        EXPECT_TRUE(QFile::copy(made, path)) << path.toStdString();
        return path;
    }

    // A reader on the book, its open log in the case's folder; true once it answers as the reader.
    ProgramChild& Reader(const QString& name, const QString& book)
    {
        // Held by unique_ptr so the reference returned stays valid when the vector grows.
        children.push_back(std::make_unique<ProgramChild>(folder, name));
        ProgramChild& child = *children.back();
        // Every reader of a case appends to this one log, so Opened sees the order across
        // processes.
        child.env.insert(QStringLiteral("TAVIO_READER_OPEN_LOG"), openLog);
        child.Start("Tavio", { book });
        return child;
    }
    bool Opened(const QStringList& expected)
    {
        // Waits for at least as many lines as expected, then compares the whole list: with
        // expected {first, second}, a third line or a different order fails.
        RunEventsUntil([&] { return LogLines(openLog).size() >= expected.size(); }, kProgramStartMs);
        return LogLines(openLog) == expected;
    }
    static bool Answers(int k)
    {
        // True once a window of program kind k is found within kProgramStartMs.
        return RunEventsUntil([k] { return !FindProgramWindow(k).isEmpty(); }, kProgramStartMs);
    }
    // Closes the running reader as another program does, and waits until it is gone.
    static void CloseReader(ProgramChild& reader)
    {
        ASSERT_TRUE(Answers(kProgramReader));
        // Both timeouts bound the send; anything but Sent ends the case.
        ASSERT_EQ(SendCloseMessage(kProgramReader, kHandOffTimeoutMs, kProgramStartMs), HandOffResult::Sent);
        ASSERT_TRUE(reader.Ended()) << "the reader was asked to close";
        EXPECT_EQ(reader.process.exitCode(), 0);
    }
    static QStringList StoredRecentList()
    {
        const IniFile ini(GetSettingsFileName());
        QStringList list;
        // Reads Recentfile1 up to Recentfile<kRecentFileCount> and drops empty entries, so a gap
        // in the numbering does not show as an empty item.
        for (int i = 1; i <= kRecentFileCount; ++i) {
            const QString entry = FromAnsi(ini.readString("inipub", "Recentfile" + QByteArray::number(i)));
            if (!entry.isEmpty())
                list << entry;
        }
        return list;
    }

    QString folder;
    QString books;
    QString made;
    QString openLog = TestHomeFolder() + QStringLiteral("/opened.log");
    std::vector<std::unique_ptr<ProgramChild>> children;
};

} // namespace

TEST_F(Together, ABookHandedToARunningReaderStaysInTheRecentListAfterThatReaderCloses)
{
    const QString first = Book(QStringLiteral("第一本"));
    const QString second = Book(QStringLiteral("第二本"));
    ProgramChild& running = Reader(QStringLiteral("running"), first);
    ASSERT_TRUE(Opened({ first }));
    ASSERT_TRUE(Answers(kProgramReader));

    // Its book goes to the running reader, so this one ends by itself with code 0 and the open log
    // gains a line.
    ProgramChild& handing = Reader(QStringLiteral("handing"), second);
    ASSERT_TRUE(handing.Ended());
    EXPECT_EQ(handing.process.exitCode(), 0);
    ASSERT_TRUE(Opened({ first, second }));
    // Newest first: the handed book leads.
    EXPECT_EQ(StoredRecentList(), (QStringList { second, first })) << "the second start recorded its book";

    CloseReader(running);
    // The running reader's close leaves the list as the hand-off made it.
    EXPECT_EQ(StoredRecentList(), (QStringList { second, first }));
}

TEST_F(Together, EveryBookOfReadersStartedAtOnceReachesTheRecentList)
{
    const QString first = Book(QStringLiteral("开着的书"));
    ProgramChild& running = Reader(QStringLiteral("running"), first);
    ASSERT_TRUE(Opened({ first }));
    ASSERT_TRUE(Answers(kProgramReader));

    // Several files selected and opened at once.
    QStringList started;
    // With the running reader this makes one book more than the list holds.
    for (int i = 0; i < kRecentFileCount; ++i) {
        const QString book = Book(QStringLiteral("同时%1").arg(i));
        started << book;
        Reader(QStringLiteral("at-once-%1").arg(i), book);
    }
    // Index 0 is the running reader, which stays; only the readers that handed off are waited for.
    for (size_t i = 1; i < children.size(); ++i) {
        ASSERT_TRUE(children[i]->Ended()) << i;
        EXPECT_EQ(children[i]->process.exitCode(), 0) << i;
    }
    QStringList stored = StoredRecentList();
    EXPECT_EQ(stored.size(), kRecentFileCount);
    // The at-once readers hand off in no fixed order, so the lists are compared sorted.
    std::sort(stored.begin(), stored.end());
    std::sort(started.begin(), started.end());
    EXPECT_EQ(stored, started) << "each book opened is in the list, the first one pushed out";

    const QStringList before = StoredRecentList();
    CloseReader(running);
    EXPECT_EQ(StoredRecentList(), before);
}

TEST_F(Together, TheShellsRecentListSurvivesTheCloseOfAReaderThatReportedToIt)
{
    const QString older = Book(QStringLiteral("旧书"));
    const QString book = Book(QStringLiteral("读着的书"));
    {
        IniFile ini(GetSettingsFileName());
        // An older entry, so the case sees the reader's book put ahead of it rather than replacing
        // it.
        ini.writeString("inipub", "Recentfile1", ToAnsi(older));
        ASSERT_TRUE(ini.save());
    }
    children.push_back(std::make_unique<ProgramChild>(folder, QStringLiteral("Pembry")));
    ProgramChild& shell = *children.back();
    shell.Start("Pembry", {});
    // The shell is waited for before the reader starts, so the reader finds it running.
    ASSERT_TRUE(Answers(kProgramShell));

    ProgramChild& reader = Reader(QStringLiteral("reader"), book);
    ASSERT_TRUE(Opened({ book }));
    // Polls the settings file until the shell has written the book in first place.
    ASSERT_TRUE(RunEventsUntil([&] { return StoredRecentList().value(0) == book; }, kProgramStartMs))
        << "the shell records the book the reader reports";
    EXPECT_EQ(StoredRecentList(), (QStringList { book, older }));

    CloseReader(reader);
    EXPECT_EQ(StoredRecentList(), (QStringList { book, older }));

    // The shell's own close keeps it too.
    ASSERT_EQ(SendCopyDataTo(kProgramShell, 2, AnsiString()), HandOffResult::Sent);
    ASSERT_TRUE(shell.Ended());
    EXPECT_EQ(shell.process.exitCode(), 0);
    EXPECT_EQ(StoredRecentList(), (QStringList { book, older }));
}

TEST_F(Together, ASecondStartOnAPathAHandOffCannotCarrySaysSoAndLeavesTheRunningReader)
{
    const QString first = Book(QStringLiteral("短路径"));
    // Some 300 GBK bytes of Chinese folders: a path Linux takes and a hand-off cannot carry.
    QString deep = books;
    for (int i = 0; i < 7; ++i)
        deep += QStringLiteral("/很长的文件夹名字第%1层目录很长很长的名字").arg(i);
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString far = Book(QStringLiteral("深处的书"), deep);
    // Makes sure the path really is over the hand-off limit in its ANSI form, or the case would
    // test nothing.
    ASSERT_GT(ToAnsi(far).size(), kHandOffTextMax);
    // Bytes that are neither UTF-8 nor GBK: no text of the hand-off spells the name.
    const QString gbkNamed = books + u'/' + PathFromNative(QByteArray("\xFF\xFE\xBE\xC9.pfq"));
    // A hard link gives the made book this raw-byte name without copying its content.
    ASSERT_EQ(::link(QFile::encodeName(made).constData(), NativePath(gbkNamed).constData()), 0);

    ProgramChild& running = Reader(QStringLiteral("running"), first);
    ASSERT_TRUE(Opened({ first }));
    ASSERT_TRUE(Answers(kProgramReader));

    const struct
    {
        const char* what;
        QString book;
        const char* said;
    } cases[] = {
        { "a path too long", far, "文件的路径太长" },
        { "a name no GBK text spells", gbkNamed, "文件的名称不能交给正在运行的Tavio" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        children.push_back(std::make_unique<ProgramChild>(folder, QString::fromLatin1(c.what)));
        ProgramChild& refused = *children.back();
        refused.env.insert(QStringLiteral("TAVIO_READER_OPEN_LOG"), openLog);
        // Passed as native bytes so the argument is exactly the file's name.
        refused.StartWithBytes("Tavio", { NativePath(c.book) });
        ASSERT_TRUE(refused.Ended());
        // Exit code 1, a general message that the path was not handed over plus the reason for
        // this case, and no main reader window.
        EXPECT_EQ(refused.process.exitCode(), 1);
        const QString said = refused.Messages().join(u'\n');
        EXPECT_TRUE(said.contains(PathNotHandedOverText(kProgramReader, c.book))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.toStdString();
        EXPECT_TRUE(LogLines(refused.windowLog).filter(QStringLiteral("TFrm_main")).isEmpty());
    }

    // Neither refusal disturbed the first reader: it is still running, with one open line.
    EXPECT_EQ(running.process.state(), QProcess::Running);
    EXPECT_EQ(LogLines(openLog), QStringList { first }) << "the running reader keeps its book";
    CloseReader(running);
}

TEST_F(Together, ABookReopenedWhileItsReaderStillCompactsItOpensOnceThatReaderIsGone)
{
    // A book just below the size compacted without a question: its close takes a while.
    const QString big = Book(QStringLiteral("大书"));
    // 24 MiB of page data, added as one page to make the book large.
    QByteArray noise(24 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype k = 0; k < noise.size(); ++k)
        noise[k] = char((k * 2654435761u) >> 24);
    AddPages(big, { PageSpec(2, 99, false, "", "", 1, noise) });
    {
        IniFile ini(GetSettingsFileName());
        // Compaction on, so the close of this reader compacts the book.
        ini.writeBool("inTavio", "AutoCompact", true);
        ASSERT_TRUE(ini.save());
    }
    ProgramChild& closing = Reader(QStringLiteral("closing"), big);
    ASSERT_TRUE(Opened({ big }));
    ASSERT_TRUE(Answers(kProgramReader));

    // The user closes it and, at once, opens the book again.
    ASSERT_EQ(SendCloseMessage(kProgramReader), HandOffResult::Sent);
    ProgramChild& reopening = Reader(QStringLiteral("reopening"), big);
    // On failure the open log and both readers' messages are printed for diagnosis.
    ASSERT_TRUE(closing.Ended()) << LogLines(openLog).join(u' ').toStdString() << " / "
                                 << closing.Messages().join(u' ').toStdString() << " / "
                                 << reopening.Messages().join(u' ').toStdString();
    EXPECT_EQ(closing.process.exitCode(), 0);
    // Two lines for the same book: the second is the reopening reader's.
    ASSERT_TRUE(Opened({ big, big })) << "the book opens in the new reader";
    EXPECT_EQ(reopening.process.state(), QProcess::Running);
    // The reopening reader showed no message at all.
    EXPECT_TRUE(reopening.Messages().isEmpty()) << reopening.Messages().join(u'\n').toStdString();
    CloseReader(reopening);
}

TEST_F(Together, AShelfFolderHoldingABookOpenInAReaderIsNotRenamed)
{
    const QString inner = books + QStringLiteral("/小说/连载");
    ASSERT_TRUE(QDir().mkpath(inner));
    const QString book = Book(QStringLiteral("在读"), inner);
    ProgramChild& reader = Reader(QStringLiteral("reader"), book);
    ASSERT_TRUE(Opened({ book }));
    ASSERT_TRUE(Answers(kProgramReader));

    // The folder renamed is two levels above the book, and the refusal message is checked word for
    // word.
    const ShelfDiskStep renamed
        = RenameShelfFolder(books + QStringLiteral("/小说"), QStringLiteral("旧小说"));
    EXPECT_FALSE(renamed.ok());
    EXPECT_EQ(renamed.message, QStringLiteral("书柜里有书籍正在使用，不能更改书柜。"));
    EXPECT_TRUE(QFileInfo::exists(book));

    // The reader keeps its place in the book it still has.
    CloseReader(reader);
    // Once the reader is closed, the same rename succeeds.
    EXPECT_TRUE(RenameShelfFolder(books + QStringLiteral("/小说"), QStringLiteral("旧小说")).ok());
}
