/*
 * Tests packing a book file behind a runtime executable and getting it back. A fixed 1492-byte
 * trailer at the end describes the book, and the payload sits between the runtime and the trailer,
 * either stored as is or as a size-prefixed zlib stream. Extraction must refuse anything whose
 * sizes disagree. The fixture writes a fake runtime into a fresh source folder and also makes a
 * separate target folder; Export chains WriteBook and WriteExeBook so that each case starts from a
 * real export. The layout tests compare SerializeExeBookTrailer with hand-built bytes, the rule
 * tests cover naming and the compression threshold, and the fixture tests round-trip, damage and
 * overwrite whole files.
 */
#include "ansistring.h"
#include "exebook.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// Signed values go through quint32, so -5 becomes FB FF FF FF, the little-endian form the
// trailer's integer fields use.
QByteArray LittleEndian(qint32 value)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((quint32(value) >> (8 * i)) & 0xFF);
    return out;
}

// Zero-pads text to a fixed field width; every caller here passes text shorter than the field.
QByteArray Padded(const QByteArray& text, int size)
{
    return text + QByteArray(size - text.size(), '\0');
}

// A book-like file: compressible text, or noise standing in for pictures.
QByteArray MakeBook(qsizetype size, bool compressible)
{
    QByteArray book(size, '\0');
    QRandomGenerator random(42);
    for (qsizetype i = 0; i < size; ++i)
        book[i] = compressible ? "SQLite format 3 page text "[i % 26] : char(random.generate() & 0xFF);
    return book;
}

// The tag and ShowStart are set, so the start message, maker, email and web address are all
// written; the other fields keep their defaults.
ExeBookTrailer ShowingTrailer()
{
    ExeBookTrailer trailer;
    trailer.Tag = kExeBookTag;
    trailer.ShowStart = 1;
    trailer.StartMessage = Gbk("欢迎阅读");
    trailer.Maker = Gbk("作者");
    trailer.Email = "maker@example.com";
    trailer.WebAddress = "https://example.com/book";
    return trailer;
}

// Masks with 0777 so that file-type bits do not disturb comparisons with 0755. If stat fails, st
// stays zeroed and the result is 0.
mode_t ModeOf(const QString& path)
{
    struct stat st
    {
    };
    stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

class ExeBookTest : public ::testing::Test
{
protected:
    // Each test gets its own source folder, which holds a fake runtime (an ELF magic plus 3000
    // noise bytes), and a separate folder to extract into.
    void SetUp() override
    {
        m_folder = MakeTestFolder(U("exebook"));
        m_runtime = m_folder + U("/Penwick.dll");
        WriteTestFile(m_runtime,
            QByteArray("\x7f"
                       "ELF runtime bytes ")
                + MakeBook(3000, false));
        m_target = MakeTestFolder(U("exebook-out"));
    }

    // Reusing the default name means each call overwrites the book written before.
    QString WriteBook(const QByteArray& bytes, const char* name = "book.pfq")
    {
        const QString path = m_folder + u'/' + U(name);
        WriteTestFile(path, bytes);
        return path;
    }

    // Writes an EXE book and returns its path (empty on failure).
    QString Export(const QByteArray& book, bool compress, const char* exeName = "story.exe",
        ExeBookTrailer trailer = ShowingTrailer())
    {
        const QString exe = m_folder + u'/' + U(exeName);
        QString message;
        // The failure message is dropped here; the tests that check messages call WriteExeBook
        // directly.
        if (!WriteExeBook(trailer, WriteBook(book), exe, compress, m_runtime, &message))
            return {};
        return exe;
    }

    QString m_folder;
    QString m_runtime;
    QString m_target;
};
} // namespace

TEST(ExeBookTrailerLayout, Serialize_placesEveryFieldAtItsOffset)
{
    ExeBookTrailer trailer = ShowingTrailer();
    trailer.FileName = Gbk("书.pfq");
    trailer.CompressedSize = 0x01020304;
    trailer.BookSize = 0x0A0B0C0D;

    // The golden bytes spell out the layout: a 256-byte tag, a 256-byte file name, CompressedSize
    // at 512, the ShowStart byte at 516, a 512-byte start message, a 100-byte maker and a 100-byte
    // email, a 257-byte web address at 1229, two zero bytes at 1486, and BookSize at 1488, for
    // 1492 bytes in all.
    QByteArray golden;
    golden += Padded("TavioExeBookEnjoyit20090826", 256);
    golden += Padded(Gbk("书.pfq"), 256);
    // Integers are little-endian: 0x01020304 is stored as 04 03 02 01.
    golden += QByteArray::fromHex("04030201");
    golden += '\x01';
    golden += Padded(Gbk("欢迎阅读"), 512);
    golden += Padded(Gbk("作者"), 100);
    golden += Padded("maker@example.com", 100);
    golden += Padded("https://example.com/book", 257);
    golden += QByteArray(2, '\0');
    golden += QByteArray::fromHex("0D0C0B0A");
    ASSERT_EQ(golden.size(), 1492);

    const QByteArray bytes = SerializeExeBookTrailer(trailer);
    EXPECT_EQ(bytes.toHex(), golden.toHex());

    const ExeBookTrailer back = ParseExeBookTrailer(bytes);
    EXPECT_TRUE(IsExeBookTrailer(back));
    EXPECT_EQ(back.FileName, Gbk("书.pfq"));
    EXPECT_EQ(back.CompressedSize, 0x01020304);
    EXPECT_EQ(back.ShowStart, 1);
    EXPECT_EQ(back.StartMessage, Gbk("欢迎阅读"));
    EXPECT_EQ(back.Maker, Gbk("作者"));
    EXPECT_EQ(back.Email, QByteArray("maker@example.com"));
    EXPECT_EQ(back.WebAddress, QByteArray("https://example.com/book"));
    EXPECT_EQ(back.BookSize, 0x0A0B0C0D);
}

TEST(ExeBookTrailerLayout, FullFieldsRoundTripWithoutTerminatorAndLongerTextsAreCutOnCharacters)
{
    ExeBookTrailer trailer = ShowingTrailer();
    trailer.StartMessage = QByteArray(512, 'm');
    trailer.Maker = QByteArray(100, 'k');
    trailer.Email = "a" + Gbk("中").repeated(50); // 101 bytes: the cut may not split 中
    trailer.WebAddress = QByteArray(300, 'w');
    const QByteArray bytes = SerializeExeBookTrailer(trailer);
    // Overlong texts never push the trailer past its fixed size.
    ASSERT_EQ(bytes.size(), kExeBookTrailerSize);

    const ExeBookTrailer back = ParseExeBookTrailer(bytes);
    EXPECT_EQ(back.StartMessage, QByteArray(512, 'm'));
    EXPECT_EQ(back.Maker, QByteArray(100, 'k')) << "a full field ends at the next field, not inside it";
    // The 101 bytes do not fit the 100-byte field, and a cut at 100 would split the last two-byte
    // character, so only 99 bytes remain: the a plus 49 characters.
    EXPECT_EQ(back.Email, "a" + Gbk("中").repeated(49));
    // The 300 w's are cut to 256, which leaves the last byte of the 257-byte field for the
    // terminator checked next.
    EXPECT_EQ(back.WebAddress, QByteArray(256, 'w'));
    EXPECT_EQ(bytes[1229 + 256], '\0') << "the web address always keeps its terminator";
    EXPECT_EQ(bytes.mid(1486, 2), QByteArray(2, '\0'));
}

TEST(ExeBookTrailerLayout, WithoutShowStartTheStartTextsAreEmpty)
{
    ExeBookTrailer trailer = ShowingTrailer();
    trailer.ShowStart = 0;
    const QByteArray bytes = SerializeExeBookTrailer(trailer);
    // With ShowStart 0, everything from offset 516 up to the padding is zero, even though the
    // trailer struct holds texts.
    EXPECT_EQ(bytes.mid(516, 1486 - 516), QByteArray(1486 - 516, '\0'));
    const ExeBookTrailer back = ParseExeBookTrailer(bytes);
    EXPECT_TRUE(back.StartMessage.isEmpty());
    EXPECT_TRUE(back.WebAddress.isEmpty());
}

TEST(ExeBookTrailerLayout, TagMustMatchExactly)
{
    // Empty, a changed case, one character short and one extra: the tag must match exactly, not as
    // a prefix and not ignoring case.
    const char* others[]
        = { "", "taviOExeBookEnjoyit20090826", "TavioExeBookEnjoyit2009082", "TavioExeBookEnjoyit20090826x" };
    for (const char* tag : others) {
        ExeBookTrailer trailer;
        trailer.Tag = tag;
        EXPECT_FALSE(IsExeBookTrailer(ParseExeBookTrailer(SerializeExeBookTrailer(trailer)))) << tag;
    }
    // A buffer shorter than a trailer parses to something that is still no trailer.
    EXPECT_FALSE(IsExeBookTrailer(ParseExeBookTrailer(QByteArray(100, 'x'))));
}

TEST(ExeBookRules, CompressesOnlyTextBooksBelowFiveMebibytes)
{
    // 5242880 is 5 * 1024 * 1024. With a first argument of 0, books compress only below it; a
    // first argument of 1 never compresses.
    EXPECT_TRUE(ShouldCompressExeBook(0, 5242879));
    EXPECT_FALSE(ShouldCompressExeBook(0, 5242880));
    EXPECT_FALSE(ShouldCompressExeBook(1, 1000));
    EXPECT_FALSE(ShouldCompressExeBook(1, 6000000));
}

TEST(ExeBookRules, InnerNameIsTheExeNameUpToItsFirstDotAndSafe)
{
    struct Case
    {
        const char* exe;
        const char* inner;
    };
    // The name is the exe's file name up to its first dot. A name that would be empty falls back
    // to book.pfq, and a colon becomes an underscore.
    const Case cases[] = {
        { "/x/a.1.2.exe", "a.pfq" },
        { "/x/story.exe", "story.pfq" },
        { "/x/名字", "名字.pfq" },
        { "/x/.hidden.exe", "book.pfq" },
        { "/x/a:b.exe", "a_b.pfq" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExeBookInnerName(U(c.exe)), U(c.inner)) << c.exe;

    // These are names as stored in a trailer. Whatever comes in, the result has no slash, is not
    // .., and ends in .pfq (in any case) or .lhh; an empty expectation means only these properties
    // are checked.
    const Case stored[] = {
        { "../../.config/autostart/evil.desktop", "" },
        { "..", "book.pfq" },
        { "", "book.pfq" },
        { "a.PFQ", "a.PFQ" },
        { "b.lhh", "b.lhh" },
        { "c", "c.pfq" },
    };
    for (const Case& c : stored) {
        const QString name = SafeInnerBookName(QByteArray(c.exe));
        EXPECT_FALSE(name.contains(u'/')) << c.exe;
        EXPECT_NE(name, U("..")) << c.exe;
        EXPECT_TRUE(name.endsWith(U(".pfq"), Qt::CaseInsensitive) || name.endsWith(U(".lhh"))) << c.exe;
        if (*c.inner) {
            EXPECT_EQ(name, U(c.inner)) << c.exe;
        }
    }
}

TEST(ExeBookRules, MakeUniqueFileNameInsertsBlanksBeforeTheExtension)
{
    const QString folder = MakeTestFolder(U("unique.dir"));
    const QString path = folder + U("/x.pfq");
    EXPECT_EQ(MakeUniqueFileName(path), path);
    WriteTestFile(path, "1");
    // Each taken name gets one more space before the extension, not a counter.
    EXPECT_EQ(MakeUniqueFileName(path), folder + U("/x .pfq"));
    WriteTestFile(folder + U("/x .pfq"), "2");
    EXPECT_EQ(MakeUniqueFileName(path), folder + U("/x  .pfq"));

    // A dot in a folder name is no extension.
    WriteTestFile(folder + U("/noext"), "3");
    EXPECT_EQ(MakeUniqueFileName(folder + U("/noext")), folder + U("/noext "));
}

TEST_F(ExeBookTest, StoredAndCompressedBooksRoundTrip)
{
    struct Case
    {
        bool compress;
        bool compressible;
    };
    for (const Case c : { Case { false, false }, Case { true, true }, Case { true, false } }) {
        const QByteArray book = MakeBook(200000, c.compressible);
        const QString exe = Export(book, c.compress);
        ASSERT_FALSE(exe.isEmpty());
        const QByteArray whole = ReadTestFile(exe);
        EXPECT_TRUE(whole.startsWith(ReadTestFile(m_runtime))) << "the runtime comes first, byte for byte";
        // Exports must be executable, rwxr-xr-x.
        EXPECT_EQ(ModeOf(exe), mode_t(0755));

        ExeBookTrailer trailer;
        ReadExeBookTrailer(trailer, exe);
        ASSERT_TRUE(IsExeBookTrailer(trailer));
        EXPECT_EQ(trailer.BookSize, book.size());
        EXPECT_EQ(trailer.FileName, QByteArray("story.pfq"));
        EXPECT_EQ(trailer.StartMessage, Gbk("欢迎阅读"));
        if (c.compress) {
            // The compressed layout is the runtime, a 4-byte size prefix, CompressedSize stream
            // bytes, and then the trailer.
            EXPECT_EQ(whole.size(),
                ReadTestFile(m_runtime).size() + 4 + trailer.CompressedSize + kExeBookTrailerSize);
            if (c.compressible) {
                EXPECT_LT(trailer.CompressedSize, book.size() / 10);
            }
        } else {
            // -1 marks a stored book, whose payload is the raw book bytes.
            EXPECT_EQ(trailer.CompressedSize, -1);
            EXPECT_EQ(whole.size(), ReadTestFile(m_runtime).size() + book.size() + kExeBookTrailerSize);
        }

        if (!c.compress) {
            // Left for a look: tail -c 1492 exebook-stored.bin | xxd
            const QString sample = TestOutputFolder() + U("/exebook-stored.bin");
            // QFile::copy does not overwrite, so the old sample must go first.
            QFile::remove(sample);
            QFile::copy(exe, sample);
        }
        const QString extracted = ExtractExeBook(exe, m_target);
        EXPECT_EQ(extracted, m_target + U("/story.pfq"));
        EXPECT_EQ(ReadTestFile(extracted), book);
        // Removing the file keeps the next case from getting a space-padded unique name.
        QFile::remove(extracted);
    }
}

TEST_F(ExeBookTest, ExtractingTwiceGivesUniqueNamesAndLeavesNoTemporaryFiles)
{
    const QByteArray book = MakeBook(5000, true);
    // x.v2.exe gives the inner name x.pfq, cut at the first dot.
    const QString exe = Export(book, true, "x.v2.exe");
    ASSERT_FALSE(exe.isEmpty());
    EXPECT_EQ(ExtractExeBook(exe, m_target), m_target + U("/x.pfq"));
    // A second extraction does not overwrite the first; the unique name adds a space.
    EXPECT_EQ(ExtractExeBook(exe, m_target), m_target + U("/x .pfq"));
    EXPECT_EQ(ReadTestFile(m_target + U("/x .pfq")), book);
    // Hidden files are counted too, so any leftover scratch file would break the count of 2.
    EXPECT_EQ(QDir(m_target).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(ExeBookTest, ExtractIntoMissingFolderCreatesIt)
{
    const QString exe = Export(MakeBook(100, true), false);
    const QString nested = m_target + U("/new/deeper");
    EXPECT_EQ(ExtractExeBook(exe, nested), nested + U("/story.pfq"));
}

TEST_F(ExeBookTest, PlainExecutablesAreNoExeBooks)
{
    // The bare runtime, a 5-byte file and a missing file all give an empty string, unlike the quit
    // that damaged books return.
    EXPECT_EQ(ExtractExeBook(m_runtime, m_target), QString());
    WriteTestFile(m_folder + U("/tiny"), "short");
    EXPECT_EQ(ExtractExeBook(m_folder + U("/tiny"), m_target), QString());
    EXPECT_EQ(ExtractExeBook(m_folder + U("/missing"), m_target), QString());

    ExeBookTrailer trailer = ShowingTrailer();
    trailer.BookSize = 77;
    ReadExeBookTrailer(trailer, m_folder + U("/tiny"));
    // BookSize falls from 77 to 0 while the other fields stay, so only the tag shows whether a
    // trailer was read.
    EXPECT_EQ(trailer.BookSize, 0);
    EXPECT_EQ(trailer.StartMessage, Gbk("欢迎阅读")) << "a short file leaves the rest as it was";
    EXPECT_TRUE(QDir(m_target).isEmpty());
}

TEST_F(ExeBookTest, DamagedOrForgedBooksQuit)
{
    const QByteArray book = MakeBook(20000, true);
    const QString compressedExe = Export(book, true, "c.exe");
    const QString storedExe = Export(book, false, "s.exe");
    const QByteArray compressed = ReadTestFile(compressedExe);
    const QByteArray stored = ReadTestFile(storedExe);
    // tail is where the trailer starts; the stream ends just before it.
    const qsizetype tail = compressed.size() - kExeBookTrailerSize;

    // Overwrites a 4-byte trailer field: offset 512 is CompressedSize and 1488 is BookSize.
    const auto withField = [](QByteArray file, int offset, qint32 value) {
        file.replace(file.size() - kExeBookTrailerSize + offset, 4, LittleEndian(value));
        return file;
    };
    QByteArray corruptStream = compressed;
    // Flips 100 bytes inside the stream, between 200 and 100 bytes before the trailer.
    for (qsizetype i = tail - 200; i < tail - 100; ++i)
        corruptStream[i] = char(corruptStream[i] ^ 0x5A);
    QByteArray truncatedStored = stored;
    // Removes all but 10 book bytes after the runtime, so the trailer claims more than the file
    // holds.
    truncatedStored.remove(ReadTestFile(m_runtime).size(), book.size() - 10);
    QByteArray wrongPrefix = compressed;
    const qint32 streamSize = ParseExeBookTrailer(compressed.right(kExeBookTrailerSize)).CompressedSize;
    // The prefix sits 4 bytes before the stream; here it claims one byte more than the book.
    wrongPrefix.replace(tail - streamSize - 4, 4, LittleEndian(book.size() + 1));
    // BookSize and the prefix both claim half the book and so agree with each other, but the
    // stream inflates to the whole book.
    QByteArray longerStream = withField(compressed, 1488, book.size() / 2);
    longerStream.replace(tail - streamSize - 4, 4, LittleEndian(book.size() / 2));
    // Writing compresses only books below the limit: a compressed one that claims the limit is
    // forged, however well its stream inflates (this one to 6 MB of zeros).
    const QString bomb = Export(QByteArray(6 * 1024 * 1024, '\0'), true, "bomb.exe");

    struct Case
    {
        const char* what;
        QByteArray file;
    };
    const Case cases[] = {
        { "corrupt stream", corruptStream },
        { "payload cut from a stored book", truncatedStored },
        { "stored size beyond the file", withField(stored, 1488, 0x7FFFFFFF) },
        { "zero book size", withField(stored, 1488, 0) },
        { "negative book size", withField(stored, 1488, -5) },
        { "stream size beyond the file", withField(compressed, 512, 0x7FFFFFF0) },
        { "negative stream size", withField(compressed, 512, -2) },
        { "book size beyond what the stream can hold", withField(compressed, 1488, 0x7FFFFFFF) },
        { "book size differs from the prefix", withField(compressed, 1488, book.size() - 1) },
        { "prefix differs from the book size", wrongPrefix },
        { "stream inflates past the book size", longerStream },
        { "compressed book of the compress limit or more", ReadTestFile(bomb) },
    };
    for (const Case& c : cases) {
        const QString path = m_folder + U("/damaged");
        QFile::remove(path);
        WriteTestFile(path, c.file);
        // Damage is reported as quit, which is kept apart from the empty string for files that are
        // no exe book.
        EXPECT_EQ(ExtractExeBook(path, m_target), U("quit")) << c.what;
    }
    // Hidden files are counted too: a failed extraction must leave nothing behind.
    EXPECT_TRUE(QDir(m_target).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no partial files stay";
}

TEST_F(ExeBookTest, CompressedBookJustBelowTheLimitExtractsWhole)
{
    // One byte below the limit; distinct start and end markers would expose a payload that was cut
    // or shifted.
    QByteArray book(kExeBookCompressLimit - 1, 'a');
    book.replace(0, 9, "beginning");
    book.replace(book.size() - 3, 3, "end");
    const QString exe = Export(book, true, "big.exe");
    ASSERT_FALSE(exe.isEmpty());
    EXPECT_EQ(ReadTestFile(ExtractExeBook(exe, m_target)), book);
}

TEST_F(ExeBookTest, TraversalNameInTheTrailerStaysInsideTheTargetFolder)
{
    const QString exe = Export(MakeBook(1000, true), false);
    QByteArray file = ReadTestFile(exe);
    ExeBookTrailer trailer = ParseExeBookTrailer(file.right(kExeBookTrailerSize));
    // A forged name that climbs two levels up; the extracted file must still land directly in the
    // target folder.
    trailer.FileName = "../../escaped.pfq";
    // Only the trailer is rewritten; the runtime and the payload stay as exported.
    file.replace(file.size() - kExeBookTrailerSize, kExeBookTrailerSize, SerializeExeBookTrailer(trailer));
    WriteTestFile(exe, file);

    const QString extracted = ExtractExeBook(exe, m_target);
    ASSERT_NE(extracted, U("quit"));
    EXPECT_EQ(QFileInfo(extracted).absolutePath(), m_target);
    EXPECT_FALSE(QFileInfo::exists(m_target + U("/../../escaped.pfq")));
}

TEST_F(ExeBookTest, WriteFailuresKeepAnExistingTarget)
{
    const QString exe = m_folder + U("/keep.exe");
    WriteTestFile(exe, "old contents");
    ExeBookTrailer trailer = ShowingTrailer();
    QString message;

    // A missing runtime fails the copy, and the message names the exe; the old file is untouched.
    EXPECT_FALSE(WriteExeBook(trailer, WriteBook("book"), exe, false, m_folder + U("/no-runtime"), &message));
    EXPECT_EQ(message, U("错误，不能复制keep.exe"));
    EXPECT_EQ(ReadTestFile(exe), QByteArray("old contents"));

    message.clear();
    // A missing book source fails without any message.
    EXPECT_FALSE(WriteExeBook(trailer, m_folder + U("/missing.pfq"), exe, true, m_runtime, &message));
    EXPECT_TRUE(message.isEmpty()) << "only a failed runtime copy has a message";
    EXPECT_EQ(ReadTestFile(exe), QByteArray("old contents"));

    // An empty book is refused too.
    EXPECT_FALSE(WriteExeBook(trailer, WriteBook(QByteArray()), exe, false, m_runtime, &message));
    EXPECT_EQ(ReadTestFile(exe), QByteArray("old contents"));

    EXPECT_FALSE(WriteExeBook(
        trailer, WriteBook("b"), m_folder + U("/no/such/dir/x.exe"), false, m_runtime, &message));
    EXPECT_EQ(message, U("错误，不能复制x.exe"));
    // Only keep.exe matches *.exe*, so no other file with .exe in its name is left beside it.
    EXPECT_EQ(
        QDir(m_folder).entryList({ U("*.exe*") }, QDir::Files | QDir::Hidden), QStringList { U("keep.exe") });
}

TEST_F(ExeBookTest, WritingReplacesAnOlderExportCompletely)
{
    const QString first = Export(MakeBook(50000, false), false, "same.exe");
    ASSERT_FALSE(first.isEmpty());
    const QByteArray small = MakeBook(300, true);
    const QString second = Export(small, true, "same.exe");
    // The same exe name gives the same path; the smaller, compressed second export must leave
    // nothing of the first's 50000 bytes behind.
    ASSERT_EQ(second, first);
    EXPECT_EQ(ReadTestFile(ExtractExeBook(second, m_target)), small);
    // The mode is still 0755 after the replacement.
    EXPECT_EQ(ModeOf(second), mode_t(0755));
}
