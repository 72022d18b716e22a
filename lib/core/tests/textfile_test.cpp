/*
 * Tests the loader that reads a file and returns its text as ANSI bytes, and the function that
 * rewrites every line end as CR LF. The loader chooses an encoding from a byte order mark, or,
 * without a mark, from how much of the file reads as UTF-8; the expected texts are built with Gbk
 * or ToAnsi. Errors come back through a TextFileError, either through an out pointer from
 * LoadTextFile or in the result of ReadTextFile. Every fixture goes into one shared folder.
 */
#include "filepermissions.h"
#include "testsupport.h"
#include "textfile.h"

#include <QFile>

#include <gtest/gtest.h>

#include <random>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the bytes under the given name and returns the path. Calls that reuse a name overwrite
// the earlier content, so a loop can reuse one file.
QString WriteFixture(const QString& name, const QByteArray& bytes)
{
    // Made once, on the first call; every later fixture lands in the same folder.
    static const QString folder = MakeTestFolder(QStringLiteral("textfile"));
    const QString path = folder + QLatin1Char('/') + name;
    WriteTestFile(path, bytes);
    return path;
}

// Encodes the text as UTF-16 with no mark. QString iterates code units, so a character outside the
// BMP comes out as a surrogate pair, e.g. 😀 gives D83D DE00, which is 3D D8 00 DE in
// little-endian.
QByteArray Utf16(const char* utf8, bool bigEndian)
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // For 中 (U+4E2D), high is 4E and low is 2D, so big-endian appends 4E 2D and little-endian
        // appends 2D 4E.
        const char high = char(u >> 8);
        const char low = char(u & 0xFF);
        out.append(bigEndian ? high : low);
        out.append(bigEndian ? low : high);
    }
    return out;
}

} // namespace

TEST(LoadTextFile, ByteOrderMarksAndPlainBytes)
{
    struct Case
    {
        const char* why;
        QByteArray bytes;
        QByteArray text;
    };
    // Each case gives the bytes on disk and the text expected back. A partial mark stays as bytes,
    // and a UTF-8 sequence cut at the end of a file read as UTF-8 becomes "?".
    const Case cases[] = {
        { "two bytes of a mark are a GBK character", QByteArray("\xEF\xBB"), QByteArray("\xEF\xBB") },
        { "UTF-8 mark, three bytes", QByteArray("\xEF\xBB\xBF"), QByteArray() },
        { "UTF-8 mark and text", QByteArray("\xEF\xBB\xBF") + QByteArray("中文"), Gbk("中文") },
        { "GBK text that begins with 锘", Gbk("锘的小说"), Gbk("锘的小说") },
        // Its first three bytes are a UTF-8 mark, and what follows is no UTF-8: the mark goes, the
        // rest is GBK.
        { "GBK text that begins with 锘 and a character led by BF", Gbk("锘看书"), "\xB4" + Gbk("书") },
        { "a mark, then bytes that are not UTF-8",
            QByteArray("\xEF\xBB\xBF"
                       "abc\xD6\xD0\xCE\xC4"),
            QByteArray("abc\xD6\xD0\xCE\xC4") },
        { "a mark before a GBK novel",
            QByteArray("\xEF\xBB\xBF") + Gbk("第一回 宴桃园豪杰三结义\r\n滚滚长江东逝水。"),
            Gbk("第一回 宴桃园豪杰三结义\r\n滚滚长江东逝水。") },
        { "a mark, then UTF-8 with a character cut at the end", QByteArray("\xEF\xBB\xBF第一章 开端\xE5\xBC"),
            Gbk("第一章 开端") + "?" },
        { "one byte", QByteArray("x"), QByteArray("x") },
        { "one lead byte", QByteArray("\xD6"), QByteArray("\xD6") },
        { "empty file", QByteArray(), QByteArray() },
        { "UTF-16 LE", QByteArray("\xFF\xFE") + Utf16("中文", false), Gbk("中文") },
        { "UTF-16 BE", QByteArray("\xFE\xFF") + Utf16("中文", true), Gbk("中文") },
        { "UTF-16 LE keeps line ends", QByteArray("\xFF\xFE") + Utf16("a\r\nb", false),
            QByteArray("a\r\nb") },
        { "GBK as it stands", Gbk("第一章\r\n中文"), Gbk("第一章\r\n中文") },
        { "ASCII", QByteArray("plain\nlines"), QByteArray("plain\nlines") },
        { "UTF-8 without a mark", QByteArray("第一章 中文"), Gbk("第一章 中文") },
        { "UTF-8 with a stray surrogate and a character cut at the end",
            QByteArray("第一章 开端\n天下\xED\xA0\x80大势。\xE5\xBC"), Gbk("第一章 开端\n天下?大势。?") },
        { "UTF-8 with one broken sequence for every four characters", QByteArray("中文字句\x80"),
            Gbk("中文字句?") },
        { "one broken sequence for every three characters is no UTF-8", QByteArray("中文字\x80"),
            QByteArray("中文字\x80") },
        // 天下大势，分久必合，合久必分。 has as many pairs that look like UTF-8 as pairs that do not.
        { "GBK prose stays GBK", Gbk("天下大势，分久必合，合久必分。").repeated(200),
            Gbk("天下大势，分久必合，合久必分。").repeated(200) },
        { "UTF-8 no-break spaces become blanks", QByteArray("第1章\xC2\xA0正确的起点"),
            Gbk("第1章 正确的起点") },
        { "UTF-8 after 64 KB of ASCII", QByteArray(70000, 'a') + "中文",
            QByteArray(70000, 'a') + Gbk("中文") },
        { "UTF-8 across the 64 KB mark", QByteArray(65535, 'a') + "中文",
            QByteArray(65535, 'a') + Gbk("中文") },
        { "GBK after 64 KB of ASCII", QByteArray(70000, 'a') + Gbk("中文"),
            QByteArray(70000, 'a') + Gbk("中文") },
        { "GBK of two megabytes", Gbk("中文").repeated(512 * 1024), Gbk("中文").repeated(512 * 1024) },
        { "UTF-8 of two megabytes", QByteArray("中文").repeated(350 * 1024),
            Gbk("中文").repeated(350 * 1024) },
        { "UTF-8 character GBK lacks",
            QByteArray("a\xF0\x9F\x98\x80"
                       "b"),
            QByteArray("a?b") },
        { "UTF-16 character GBK lacks", QByteArray("\xFF\xFE") + Utf16("a€😀", false), QByteArray("a\x80?") },
        { "UTF-16 odd last byte",
            QByteArray("\xFF\xFE"
                       "a\x00"
                       "b",
                5),
            QByteArray("a?") },
    };
    // Every case writes the same case.txt, replacing the previous bytes. The error starts as
    // CannotOpen, so the check proves the loader writes None on success rather than leaving the
    // value alone.
    for (const Case& c : cases) {
        const QString path = WriteFixture(QStringLiteral("case.txt"), c.bytes);
        TextFileError error = TextFileError::CannotOpen;
        EXPECT_EQ(LoadTextFile(path, &error), c.text) << c.why;
        EXPECT_EQ(error, TextFileError::None) << c.why;
    }
}

// After a UTF-8 mark, bytes that fail as UTF-8 come back as they are, minus the mark; FF can never
// occur in UTF-8.
TEST(LoadTextFile, WhatIsNoUtf8AfterAUtf8MarkIsReadAsItStands)
{
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF"
                                        "ab\xFF"
                                        "cd");
    const QString path = WriteFixture(QStringLiteral("bad.txt"), bytes);
    const TextFileResult result = ReadTextFile(path);
    EXPECT_EQ(result.text,
        QByteArray("ab\xFF"
                   "cd"));
    EXPECT_EQ(result.error, TextFileError::None);
}

TEST(LoadTextFile, GbkThatIsNotUtf8StaysGbk)
{
    // 中文 in GBK (D6 D0 CE C4) is no valid UTF-8.
    const QString path = WriteFixture(QStringLiteral("gbk.txt"), Gbk("小说中文"));
    EXPECT_EQ(LoadTextFile(path), Gbk("小说中文"));
}

// A missing file, a folder, a named pipe and an empty path must each give empty text and
// CannotOpen.
TEST(LoadTextFile, MissingFilesFoldersAndPipesCannotBeOpened)
{
    const QString folder = MakeTestFolder(QStringLiteral("textfile-open"));
    const QString fifo = folder + QStringLiteral("/pipe");
    // mkfifo returns 0 on success; the pipe is a file that is not a regular file.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path :
        QStringList { folder + QStringLiteral("/missing.txt"), folder, fifo, QString() }) {
        // Starts at None so a pass shows the loader set CannotOpen itself.
        TextFileError error = TextFileError::None;
        EXPECT_EQ(LoadTextFile(path, &error), QByteArray());
        EXPECT_EQ(error, TextFileError::CannotOpen) << path.toStdString();
    }
}

TEST(LoadTextFile, UnreadableFileCannotBeOpened)
{
    const QString path = WriteFixture(QStringLiteral("secret.txt"), "abc");
    // Leaves the owner only write permission, so opening for reading fails.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    const FilePermissionsBind bind;
    ASSERT_TRUE(bind.ok());
    EXPECT_EQ(ReadTextFile(path).error, TextFileError::CannotOpen);
}

TEST(LoadTextFile, FilesAboveTheCapAreRefusedWithoutReading)
{
    // A sparse file: the size is there, the disk blocks are not.
    const QString path = WriteFixture(QStringLiteral("huge.txt"), "x");
    // Grows the file to one byte past kMaxTextFileSize. The new range is a hole, so the test uses
    // almost no disk, and the loader must refuse on size alone with TooLarge and empty text.
    ASSERT_EQ(truncate(QFile::encodeName(path).constData(), kMaxTextFileSize + 1), 0);
    const TextFileResult result = ReadTextFile(path);
    EXPECT_EQ(result.error, TextFileError::TooLarge);
    EXPECT_TRUE(result.text.isEmpty());
}

// Every BMP code point except the 2048 surrogates, 63488 characters, must convert the same whether
// read as UTF-16 LE or as UTF-8 after a mark, and must match ToAnsi of the same string.
TEST(LoadTextFile, EveryBmpCharacterConvertsAsToAnsiConvertsIt)
{
    QString all;
    // The counter is char32_t so it can reach 0x10000 and end the loop; a char16_t counter would
    // wrap to 0.
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (!QChar::isSurrogate(u))
            all.append(QChar(char16_t(u)));
    }
    const AnsiString expected = ToAnsi(all);

    QByteArray utf16("\xFF\xFE");
    // std::as_const keeps the range-for on a const QString, so no detach occurs.
    for (const QChar c : std::as_const(all)) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    EXPECT_EQ(LoadTextFile(WriteFixture(QStringLiteral("bmp16.txt"), utf16)), expected);
    EXPECT_EQ(
        LoadTextFile(WriteFixture(QStringLiteral("bmp8.txt"), "\xEF\xBB\xBF" + all.toUtf8())), expected);
}

// Texts made of UTF-8 pieces with broken ones among them, each broken piece between letters so
// that it stays one broken sequence: UTF-8 while at most one piece in five is broken, each
// broken piece a "?"; past that, no text after a mark and the bytes as GBK without one.
TEST(LoadTextFile, Utf8WithAFewBrokenSequencesIsUtf8AndWithMoreIsNot)
{
    // utf8 is what is written, ansi is the expected output once the text is read as UTF-8, and
    // broken marks pieces that are not valid UTF-8.
    struct Piece
    {
        QByteArray utf8;
        QByteArray ansi;
        bool broken;
    };
    const Piece pieces[] = {
        { "\xC3\xA9", Gbk("é"), false },
        { "\xE4\xB8\xAD", Gbk("中"), false },
        { "\xF0\x9F\x98\x80", "?", false },
        { "\xE2\x82\xAC", "\x80", false },
        { "\xEF\xBF\xBD", "?", false },
        { "\xC2\xA0", " ", false },
        { "\xC0\xAF", "?", true },
        { "\xED\xA0\x80", "?", true },
        { "\xE4\xB8", "?", true },
        { "\x80", "?", true },
        { "\xF4\x90\x80\x80", "?", true },
        { "\xFF", "?", true },
    };
    // A fixed seed, so the same 400 texts come up on every run.
    std::mt19937 random(11);
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = "a";
        QByteArray ansi = "a";
        int wellFormed = 0;
        int broken = 0;
        // Between 1 and 16 pieces, each followed by an "a" so that neighbouring broken pieces
        // never merge.
        const int count = 1 + int(random() % 16);
        for (int k = 0; k < count; ++k) {
            // Mostly well-formed pieces, so that many texts are UTF-8 by the rule.
            const int pick = int(random() % 24);
            // A pick of 12 to 23 maps to one of the first six pieces, all well-formed, so about
            // three pieces in four are well-formed.
            const Piece& piece = pieces[pick < 12 ? pick : int(random() % 6)];
            bytes += piece.utf8 + "a";
            ansi += piece.ansi + "a";
            (piece.broken ? broken : wellFormed) += 1;
        }
        // The letters are not counted. One broken piece with four well-formed ones gives 4 <= 4,
        // so the text is UTF-8; one broken with three well-formed gives 4 > 3, so it is not.
        const bool utf8 = broken * 4 <= wellFormed;
        // The hex dump of the bytes labels a failure, so a failing text can be rebuilt.
        const QString why = QString::fromLatin1(bytes.toHex());
        // With or without a mark the expected result is the same; the mark never appears in the
        // output.
        EXPECT_EQ(LoadTextFile(WriteFixture(QStringLiteral("soup.txt"), "\xEF\xBB\xBF" + bytes)),
            utf8 ? ansi : bytes)
            << qPrintable(why);
        EXPECT_EQ(LoadTextFile(WriteFixture(QStringLiteral("soup.txt"), bytes)), utf8 ? ansi : bytes)
            << qPrintable(why);
    }
}

TEST(NormalizeLineEnds, EveryLineEndBecomesCrLf)
{
    struct Case
    {
        const char* text;
        const char* normalised;
    };
    // A lone CR, a lone LF and a CR LF each become one CR LF. LF CR counts as two ends, and CR CR
    // LF as a CR followed by a CR LF, which is also two.
    const Case cases[] = {
        { "a\r\nb", "a\r\nb" },
        { "a\nb", "a\r\nb" },
        { "a\rb", "a\r\nb" },
        { "a\n\rb", "a\r\n\r\nb" },
        { "a\r\r\nb\n", "a\r\n\r\nb\r\n" },
        { "", "" },
        { "\r", "\r\n" },
        { "x", "x" },
        // Texts that are CR LF all but one end, the one anywhere: first, last, doubled.
        { "\n", "\r\n" },
        { "\r\n", "\r\n" },
        { "a\r\n\r\n", "a\r\n\r\n" },
        { "\na\r\n", "\r\na\r\n" },
        { "a\r\nb\r", "a\r\nb\r\n" },
        { "a\r\n\n", "a\r\n\r\n" },
        { "a\r\rb\r\n", "a\r\n\r\nb\r\n" },
        { "a\r\nb\rc\r\n", "a\r\nb\r\nc\r\n" },
    };
    // The raw text labels a failing case.
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeLineEnds(QByteArray(c.text)), QByteArray(c.normalised)) << c.text;
}

TEST(NormalizeLineEnds, LeavesDoubleByteCharactersWhole)
{
    // The bytes of the two-byte characters around the LF must pass through unchanged; only the LF
    // gains a CR.
    EXPECT_EQ(NormalizeLineEnds(Gbk("中\n文")), Gbk("中\r\n文"));
}
