/*
 * Tests the reader tool's command-line parsing, its export of a book to a standalone executable,
 * its move of a book into a shelf folder, and its registration of shell verbs and file types.
 * Books come from MakeBook, which builds one novel and one picture book per process with the maker
 * and hands out copies, so tests compare whole files byte for byte. Each fixture gets a folder
 * named after the running test: export tests point the app folder at a fake runtime file, and
 * register tests point XDG_DATA_HOME at that folder so registrations land there. Move tests record
 * how often the ask callback runs and what bytes end up at each path.
 */
#include "ansistring.h"
#include "readtool.h"

#include "bookdatabase.h"
#include "booksummary.h"
#include "exebook.h"
#include "filetypes.h"
#include "makerbooks.h"
#include "nativepath.h"
#include "settings.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
// A book as the maker makes it, at path: a novel (bookType 0) or a picture book (1), with its
// covers, paper and wallpaper. Made once per process each, then copied.
QString MakeBook(const QString& path, int bookType = 0)
{
    // Slot 0 holds the novel and slot 1 the picture book; any nonzero bookType maps to slot 1, so
    // MakeBook(p, 2) also copies the picture book. Only the first call for each slot runs the
    // maker.
    static QString made[2];
    QString& book = made[bookType != 0 ? 1 : 0];
    if (book.isEmpty()) {
        // The maker needs its own app folder, so the caller's folder is saved here and put back
        // below; a fixture that set the app folder before calling MakeBook keeps it.
        const QString previousApp = GetAppFolder();
        EXPECT_TRUE(SetUpMakerAppFolder(MakeTestFolder(U("maker-app"))));
        const QString folder = MakeTestFolder(U("maker-books-%1").arg(bookType));
        QString error;
        if (bookType == 0) {
            book = MakeMakerBook(folder, U("春江花月夜"), 3, &error);
        } else {
            // Three 240x320 JPEGs with red channels of 60, 120 and 180, so the pages differ.
            const QString pictures = MakeTestFolder(U("画册"));
            for (int i = 1; i <= 3; ++i) {
                QImage picture(240, 320, QImage::Format_RGB32);
                picture.fill(QColor(60 * i, 80, 120));
                EXPECT_TRUE(picture.save(pictures + U("/%1.jpg").arg(i), "JPEG"));
            }
            book = MakeMakerBookFrom(folder, pictures, &error);
        }
        SetAppFolder(previousApp);
        // If making fails, the slot stays empty and the next call tries again instead of copying
        // nothing.
        EXPECT_FALSE(book.isEmpty()) << error.toStdString();
    }
    // QFile::copy does not overwrite an existing file, so the target is removed first.
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(book, path)) << path.toStdString();
    return path;
}
} // namespace

TEST(ParseReaderToolCommandLine, TakesTheModeAfterAnExistingBookElseTheFirstParameter)
{
    const QString folder = MakeTestFolder(U("cmdline"));
    const QString book = folder + U("/书 one.pfq");
    WriteTestFile(book, "x");
    struct Case
    {
        QStringList arguments;
        QString bookPath;
        QChar letter;
        ReaderToolMode mode;
        bool rightsCheck;
        bool endAtOnce;
    };
    // Each row gives arguments and the expected result. An empty list ends at once. The letter is
    // the lowercased first character of the mode word, so "export" gives 'e' and "M" gives 'm'. A
    // book with no mode word gives no mode. Only a lone lowercase "r" sets rightsCheck; "R" and
    // "reg" do not. When the first argument is not an existing book, such as a missing file or a
    // folder, the book path stays empty and the letter comes from that argument, which here is
    // '/'.
    const Case cases[] = {
        { {}, {}, QChar(), ReaderToolMode::None, false, true },
        { { book, U("M") }, book, u'm', ReaderToolMode::Move, false, false },
        { { book, U("v") }, book, u'v', ReaderToolMode::View, false, false },
        { { book, U("export") }, book, u'e', ReaderToolMode::Export, false, false },
        { { book }, book, QChar(), ReaderToolMode::None, false, false },
        { { book, U("r") }, book, u'r', ReaderToolMode::Register, false, false },
        { { U("r") }, {}, u'r', ReaderToolMode::Register, true, false },
        { { U("R") }, {}, u'r', ReaderToolMode::Register, false, false },
        { { U("reg") }, {}, u'r', ReaderToolMode::Register, false, false },
        { { folder + U("/missing.pfq"), U("v") }, {}, u'/', ReaderToolMode::None, false, false },
        { { folder, U("v") }, {}, u'/', ReaderToolMode::None, false, false },
        { { U("x") }, {}, u'x', ReaderToolMode::None, false, false },
    };
    // Each field is checked on its own and labelled with the arguments, so a failure names its
    // row.
    for (const Case& c : cases) {
        const ReaderToolCommand command = ParseReaderToolCommandLine(c.arguments);
        const QString label = c.arguments.join(u' ');
        EXPECT_EQ(command.bookPath, c.bookPath) << qPrintable(label);
        EXPECT_EQ(command.letter, c.letter) << qPrintable(label);
        EXPECT_EQ(command.mode, c.mode) << qPrintable(label);
        EXPECT_EQ(command.rightsCheck, c.rightsCheck) << qPrintable(label);
        EXPECT_EQ(command.endAtOnce, c.endAtOnce) << qPrintable(label);
    }
}

// Each test gets a folder named after it, holding a 4096-byte runtime file of 'R's, and the app
// folder points there until TearDown clears it.
class ReaderToolExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = MakeTestFolder(
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The bytes are kept so the test can check that the exported executable starts with them.
        m_runtime = QByteArray(4096, 'R');
        WriteTestFile(m_folder + U("/Penwick.dll"), m_runtime);
        SetAppFolder(m_folder);
    }
    void TearDown() override { SetAppFolder(QString()); }

    QString m_folder;
    QByteArray m_runtime;
};

TEST_F(ReaderToolExportTest, TextBookIsCompressedAndPictureBookStored)
{
    const QString textBook = MakeBook(m_folder + U("/text.pfq"), 0);
    const QString pictureBook = MakeBook(m_folder + U("/picture.pfq"), 1);
    EXPECT_TRUE(ExportCompresses(textBook));
    EXPECT_FALSE(ExportCompresses(pictureBook));

    for (const QString& book : { textBook, pictureBook }) {
        // The executable is named after the book's base name, so "text.pfq" exports to "text" in
        // the test folder.
        const QString exe = m_folder + u'/' + QFileInfo(book).completeBaseName();
        QString error;
        ASSERT_TRUE(ExportExeBook(book, exe, ExeBookStartTexts(), &error)) << qPrintable(book);
        EXPECT_TRUE(error.isEmpty());
        ExeBookTrailer trailer;
        ReadExeBookTrailer(trailer, exe);
        EXPECT_TRUE(IsExeBookTrailer(trailer));
        EXPECT_EQ(trailer.BookSize, QFileInfo(book).size());
        // A CompressedSize of -1 marks a stored book, and only the text book is expected to carry
        // any other value.
        EXPECT_EQ(trailer.CompressedSize != -1, book == textBook) << qPrintable(book);
        EXPECT_TRUE(ReadTestFile(exe).startsWith(m_runtime));
        // The book comes back out byte for byte.
        const QString out = MakeTestFolder(U("extract-") + QFileInfo(book).completeBaseName());
        // Extraction goes into a fresh folder and must return a real path, neither empty nor the
        // quit marker.
        const QString extracted = ExtractExeBook(exe, out);
        ASSERT_FALSE(extracted.isEmpty());
        ASSERT_NE(extracted, QLatin1String(kExtractExeBookQuit));
        EXPECT_EQ(ReadTestFile(extracted), ReadTestFile(book));
    }
}

TEST_F(ReaderToolExportTest, StartTextsGoIntoTheTrailerOnlyWithTheFlag)
{
    const QString book = MakeBook(m_folder + U("/b.pfq"));
    ExeBookStartTexts texts;
    texts.message = U("欢迎使用Tavio E书");
    texts.maker = U("Tavio");
    texts.email = U("a@example.com");
    texts.webAddress = U("https://example.com/");
    // Default-constructed texts give ShowStart 1 in the trailer, so the first export carries every
    // text.
    ASSERT_TRUE(ExportExeBook(book, m_folder + U("/with"), texts, nullptr));
    ExeBookTrailer trailer;
    ReadExeBookTrailer(trailer, m_folder + U("/with"));
    EXPECT_EQ(trailer.ShowStart, 1);
    EXPECT_EQ(trailer.StartMessage, Gbk("欢迎使用Tavio E书"));
    EXPECT_EQ(trailer.Maker, AnsiString("Tavio"));
    EXPECT_EQ(trailer.Email, AnsiString("a@example.com"));
    EXPECT_EQ(trailer.WebAddress, AnsiString("https://example.com/"));

    // With the flag off, the trailer drops the message and maker even though texts still holds
    // them.
    texts.showStart = false;
    ASSERT_TRUE(ExportExeBook(book, m_folder + U("/without"), texts, nullptr));
    ReadExeBookTrailer(trailer, m_folder + U("/without"));
    EXPECT_EQ(trailer.ShowStart, 0);
    EXPECT_TRUE(trailer.StartMessage.isEmpty());
    EXPECT_TRUE(trailer.Maker.isEmpty());
}

TEST_F(ReaderToolExportTest, MissingRuntimeFailsWithTheCopyMessageAndLeavesTheTargetAlone)
{
    const QString book = MakeBook(m_folder + U("/b.pfq"));
    // The runtime is removed after MakeBook. The export must then fail before it writes, and the
    // old target is checked to still hold its own bytes.
    QFile::remove(m_folder + U("/Penwick.dll"));
    WriteTestFile(m_folder + U("/old"), "old exe book");
    QString error;
    EXPECT_FALSE(ExportExeBook(book, m_folder + U("/old"), ExeBookStartTexts(), &error));
    EXPECT_TRUE(error.startsWith(U("错误，不能复制"))) << qPrintable(error);
    EXPECT_EQ(ReadTestFile(m_folder + U("/old")), QByteArray("old exe book"));
}

TEST_F(ReaderToolExportTest, ExportOverTheBookItself_isRefusedAndTheBookKept)
{
    const QString book = MakeBook(m_folder + U("/b.pfq"));
    const QByteArray bytes = ReadTestFile(book);
    QString error;
    // The "/./" spelling differs from the book's path as a string, yet the export is still refused
    // and the book keeps its bytes.
    EXPECT_FALSE(ExportExeBook(book, m_folder + U("/./b.pfq"), ExeBookStartTexts(), &error));
    EXPECT_EQ(error, U("不能用导出的Exe书覆盖原书。"));
    EXPECT_EQ(ReadTestFile(book), bytes);
}

// The shelf name holds a space and Chinese characters, and the book starts outside it; the book's
// bytes are kept to tell later which book ended up where.
class ReaderToolMoveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString root = MakeTestFolder(
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        m_shelf = root + U("/书柜 shelf");
        m_elsewhere = root + U("/elsewhere");
        QDir().mkpath(m_shelf);
        QDir().mkpath(m_elsewhere);
        m_book = MakeBook(m_elsewhere + U("/春.pfq"));
        m_bookBytes = ReadTestFile(m_book);
    }
    // A different book under the same name in the shelf.
    QByteArray PlaceSameNamedBook()
    {
        // A picture book under the novel's name, so the shelf copy's bytes differ from m_book's
        // and show which one survived.
        const QString target = m_shelf + U("/春.pfq");
        MakeBook(target, 1);
        return ReadTestFile(target);
    }

    QString m_shelf;
    QString m_elsewhere;
    QString m_book;
    QByteArray m_bookBytes;
    // Counts calls of the ask callback; the lambdas bump it with the comma operator and then
    // return their answer.
    int m_asked = 0;
};

TEST_F(ReaderToolMoveTest, FreeTarget_movesWithoutAsking)
{
    // With no same-named book in the shelf the callback must not run, so m_asked stays 0.
    const MoveOutcome outcome = MoveBookToFolder(m_book, m_shelf, [this] { return ++m_asked, true; });
    EXPECT_EQ(outcome, MoveOutcome::Moved);
    EXPECT_EQ(m_asked, 0);
    EXPECT_FALSE(QFileInfo::exists(m_book));
    EXPECT_EQ(ReadTestFile(m_shelf + U("/春.pfq")), m_bookBytes);
    EXPECT_EQ(MoveOutcomeMessage(outcome), U("该书已经移动到书柜。"));
}

TEST_F(ReaderToolMoveTest, SameNamedBook_answeredNo_changesNothing)
{
    const QByteArray old = PlaceSameNamedBook();
    EXPECT_EQ(MoveBookToFolder(m_book, m_shelf, [this] { return ++m_asked, false; }), MoveOutcome::Declined);
    EXPECT_EQ(m_asked, 1);
    EXPECT_EQ(ReadTestFile(m_shelf + U("/春.pfq")), old);
    EXPECT_EQ(ReadTestFile(m_book), m_bookBytes);
}

TEST_F(ReaderToolMoveTest, SameNamedBook_answeredYes_isReplaced)
{
    PlaceSameNamedBook();
    EXPECT_EQ(MoveBookToFolder(m_book, m_shelf, [this] { return ++m_asked, true; }), MoveOutcome::Moved);
    EXPECT_EQ(m_asked, 1);
    EXPECT_EQ(ReadTestFile(m_shelf + U("/春.pfq")), m_bookBytes);
    EXPECT_FALSE(QFileInfo::exists(m_book));
}

TEST_F(ReaderToolMoveTest, SameNamedBookOpenElsewhere_isRefusedWhateverTheAnswer)
{
    const QByteArray old = PlaceSameNamedBook();
    BookDatabase reader;
    // Holding the shelf book open with a BookDatabase makes the move fail with TargetInUse. The
    // user is still asked once, for either answer.
    ASSERT_EQ(reader.open(m_shelf + U("/春.pfq"), BookKey::Book), BookOpenResult::Ok);
    for (const bool answer : { true, false }) {
        m_asked = 0;
        const MoveOutcome outcome = MoveBookToFolder(m_book, m_shelf, [&] { return ++m_asked, answer; });
        EXPECT_EQ(outcome, MoveOutcome::TargetInUse);
        EXPECT_EQ(m_asked, 1);
        EXPECT_EQ(MoveOutcomeMessage(outcome), U("不能复制该书,该书已经被打开。"));
        EXPECT_TRUE(MoveOutcomeIsError(outcome));
    }
    // Closed before the bytes are compared, and neither book may have changed.
    reader.close();
    EXPECT_EQ(ReadTestFile(m_shelf + U("/春.pfq")), old);
    EXPECT_EQ(ReadTestFile(m_book), m_bookBytes);
}

TEST_F(ReaderToolMoveTest, BookAlreadyInTheShelf_isKept)
{
    const QString inShelf = MakeBook(m_shelf + U("/秋.pfq"));
    const QByteArray bytes = ReadTestFile(inShelf);
    // Reached through another spelling of the same folder.
    const QString spelled = m_shelf + U("/../") + QFileInfo(m_shelf).fileName();
    const MoveOutcome outcome = MoveBookToFolder(inShelf, spelled, [this] { return ++m_asked, true; });
    EXPECT_EQ(outcome, MoveOutcome::AlreadyThere);
    EXPECT_EQ(ReadTestFile(inShelf), bytes);
}

TEST_F(ReaderToolMoveTest, MissingShelfFolder_reportsTheCopyFailureAndKeepsTheBook)
{
    // An empty callback is passed because there is no same-named book to ask about; the missing
    // folder gives CopyFailed and the book stays.
    const MoveOutcome outcome = MoveBookToFolder(m_book, m_shelf + U("/gone"), {});
    EXPECT_EQ(outcome, MoveOutcome::CopyFailed);
    EXPECT_EQ(ReadTestFile(m_book), m_bookBytes);
}

class ReaderToolRegisterTest : public ::testing::Test
{
protected:
    // XDG_DATA_HOME is redirected to the test folder so registrations write there, and it is
    // restored in TearDown.
    void SetUp() override
    {
        m_root = MakeTestFolder(
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_root + U("/data")));
        // m_app ends with '/', so an expected command is a quote, m_app, then the program name and
        // the quoted "%1" with no separator added.
        m_app = m_root + U("/app folder/");
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_oldData); }
    // Turns the box's UTF-16 verb into a QString for key names and comparisons.
    static QString Verb(int box) { return QString::fromUtf16(ShellVerbBoxAt(box).verb); }

    QString m_root;
    QString m_app;
    QByteArray m_oldData;
};

TEST_F(ReaderToolRegisterTest, CheckingABox_addsItsVerbWithItsProgramAndMode)
{
    struct Case
    {
        int box;
        const char* className;
        const char* command;
    };
    // The edit box writes its verb under two classes, so it has two rows. The move, export and
    // view rows end in the mode letters m, e and v that the command-line parser takes.
    const Case cases[] = {
        { kBoxOpenWithTavio, "Tavio file", "Tavio\" \"%1\"" },
        { kBoxEditWithGlenta, "txtfile", "Glenta\" \"%1\"" },
        { kBoxEditWithGlenta, ".txt", "Glenta\" \"%1\"" },
        { kBoxMoveToFolder, "Tavio file", "Sorvik\" \"%1\" m" },
        { kBoxExportToExe, "Tavio file", "Sorvik\" \"%1\" e" },
        { kBoxViewProperty, "Tavio file", "Sorvik\" \"%1\" v" },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ApplyShellVerbBox(c.box, true, m_app));
        const QString key = U(c.className) + U("\\shell\\") + Verb(c.box);
        EXPECT_EQ(FileTypeValue(key), Verb(c.box));
        EXPECT_EQ(FileTypeValue(key + U("\\command")), u'"' + m_app + U(c.command)) << qPrintable(key);
    }
    // Once every box is applied, only the first box still reports unchecked.
    EXPECT_FALSE(ShellVerbBoxInitialState(kBoxOpenWithTavio)); // always starts unchecked
    for (int box = kBoxEditWithGlenta; box < kShellVerbBoxCount; ++box)
        EXPECT_TRUE(ShellVerbBoxInitialState(box)) << box;
}

TEST_F(ReaderToolRegisterTest, UncheckingABox_removesItsVerbFromEveryClass)
{
    for (int box = 0; box < kShellVerbBoxCount; ++box)
        ASSERT_TRUE(ApplyShellVerbBox(box, true, m_app));
    // Verbs added by hand under ".lhh" and "*" are not written by the boxes, yet unchecking must
    // remove them too.
    ASSERT_TRUE(AddShellVerb(U(".lhh"), Verb(kBoxOpenWithTavio), U("old"), QString(), U("/opt/Tavio")));
    ASSERT_TRUE(AddShellVerb(U("*"), U("Glenta"), U("old"), QString(), U("/opt/Glenta")));
    for (int box = 0; box < kShellVerbBoxCount; ++box) {
        EXPECT_TRUE(ApplyShellVerbBox(box, false, m_app));
        EXPECT_FALSE(ShellVerbBoxInitialState(box)) << box;
    }
    EXPECT_FALSE(ShellVerbExists(U(".lhh"), Verb(kBoxOpenWithTavio)));
    EXPECT_FALSE(ShellVerbExists(U(".txt"), Verb(kBoxEditWithGlenta)));
    EXPECT_FALSE(ShellVerbExists(U("*"), U("Glenta")));
    // Unchecking a box whose verb is already gone is no failure.
    EXPECT_TRUE(ApplyShellVerbBox(kBoxViewProperty, false, m_app));
}

TEST_F(ReaderToolRegisterTest, FileTypeButton_registersBothExtensionsForTheReader)
{
    // Both extensions map to one class, whose DefaultIcon is m_app plus the program name with icon
    // index 1.
    ASSERT_TRUE(RegisterBookTypesFor(m_app));
    EXPECT_EQ(FileTypeValue(U(".lhh")), U("Tavio file"));
    EXPECT_EQ(FileTypeValue(U(".pfq")), U("Tavio file"));
    EXPECT_EQ(FileTypeValue(U("Tavio file")), U("Tavio书籍文件"));
    EXPECT_EQ(FileTypeValue(U("Tavio file\\DefaultIcon")), m_app + U("Tavio,1"));
}

TEST_F(ReaderToolMoveTest, ShelfOnAnotherFileSystem_copiesWholeThenDeletes)
{
    // The XXXXXX becomes a unique name, and QTemporaryDir removes the folder when the test ends.
    QTemporaryDir other(U("/dev/shm/sorvik-move-XXXXXX"));
    struct stat here
    {
    };
    struct stat there
    {
    };
    // The test is skipped unless /dev/shm exists and lies on a different device (st_dev) from the
    // book, which is what forces a copy followed by a delete.
    if (!other.isValid() || ::stat(QFile::encodeName(m_book).constData(), &here) != 0
        || ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system to move across";
    // A same-named picture book is placed there and the answer is yes, so the replacement happens
    // across file systems.
    MakeBook(other.path() + U("/春.pfq"), 1);
    const MoveOutcome outcome = MoveBookToFolder(m_book, other.path(), [] { return true; });
    EXPECT_EQ(outcome, MoveOutcome::Moved);
    EXPECT_EQ(ReadTestFile(other.path() + U("/春.pfq")), m_bookBytes);
    EXPECT_FALSE(QFileInfo::exists(m_book));
    // Hidden files are listed too, so no temporary copy may remain beside the moved book.
    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files | QDir::Hidden), QStringList { U("春.pfq") });
}

TEST_F(ReaderToolMoveTest, BookNamedInGbk_isMovedByTheBytesOfItsName)
{
    // 春天.pfq in GBK, as an archive made on Chinese Windows unpacks.
    const QString name = PathFromNative("\xB4\xBA\xCC\xEC.pfq");
    // Files are written through OpenNative so they get the byte name itself.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file;
        ASSERT_TRUE(OpenNative(file, path, QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    const QByteArray otherBook = ReadTestFile(MakeBook(m_elsewhere + U("/other.pfq"), 1));
    QTemporaryDir other(U("/dev/shm/sorvik-move-XXXXXX"));
    struct stat here
    {
    };
    struct stat there
    {
    };
    // Checked once, since the cross-file-system rows skip themselves when it is false.
    const bool twoFileSystems = other.isValid() && ::stat(QFile::encodeName(m_shelf).constData(), &here) == 0
        && ::stat(QFile::encodeName(other.path()).constData(), &there) == 0 && here.st_dev != there.st_dev;

    const struct
    {
        const char* what;
        bool sameNamedThere;
        bool answer;
        bool acrossFileSystems;
        MoveOutcome outcome;
    } cases[] = {
        { "to a free name", false, true, false, MoveOutcome::Moved },
        { "over a same-named book, answered yes", true, true, false, MoveOutcome::Moved },
        { "beside a same-named book, answered no", true, false, false, MoveOutcome::Declined },
        { "onto another file system", false, true, true, MoveOutcome::Moved },
        { "onto another file system over a same-named book", true, true, true, MoveOutcome::Moved },
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.acrossFileSystems && !twoFileSystems)
            continue; // no second file system to move across
        // Each row gets its own numbered subfolder. index only grows for rows that run, so with no
        // second file system the folders are 1, 2 and 3.
        const QString shelf = (c.acrossFileSystems ? other.path() : m_shelf) + U("/%1").arg(++index);
        ASSERT_TRUE(QDir().mkpath(shelf));
        const QString book = m_elsewhere + u'/' + name;
        // The source is rewritten for every row because a row that moves it deletes it.
        write(book, m_bookBytes);
        const QString target = shelf + u'/' + name;
        if (c.sameNamedThere)
            write(target, otherBook);
        m_asked = 0;

        const MoveOutcome outcome = MoveBookToFolder(book, shelf, [&] { return ++m_asked, c.answer; });

        EXPECT_EQ(outcome, c.outcome) << MoveOutcomeMessage(outcome).toStdString();
        // The user is asked only when a same-named book is in the way.
        EXPECT_EQ(m_asked, c.sameNamedThere ? 1 : 0);
        const bool moved = outcome == MoveOutcome::Moved;
        QByteArray inShelf;
        // Read by native name with a 64 MiB cap (1 << 26).
        EXPECT_TRUE(ReadNativeFile(target, inShelf, 1 << 26));
        EXPECT_EQ(inShelf, moved ? m_bookBytes : otherBook);
        // The source must be gone after a move and still present after a refusal.
        EXPECT_EQ(NativeIsFile(book), !moved);
        // Nothing of the copy is left beside the book.
        EXPECT_EQ(NativeFolderEntries(shelf).size(), 1u);
        ::unlink(NativePath(book).constData());
    }
}
