#include "filepermissions.h"
#include "testsupport.h"
#include "textfile.h"

#include <QFile>

#include <gtest/gtest.h>

#include <random>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString WriteFixture(const QString& name, const QByteArray& bytes)
{
    static const QString folder = MakeTestFolder(QStringLiteral("textfile"));
    const QString path = folder + QLatin1Char('/') + name;
    WriteTestFile(path, bytes);
    return path;
}

QByteArray Utf16(const char* utf8, bool bigEndian)
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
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
    const Case cases[] = {
        { "two bytes of a mark are a GBK character", QByteArray("\xEF\xBB"), QByteArray("\xEF\xBB") },
        { "UTF-8 mark, three bytes", QByteArray("\xEF\xBB\xBF"), QByteArray() },
        { "UTF-8 mark and text", QByteArray("\xEF\xBB\xBF") + QByteArray("中文"), Gbk("中文") },
        { "GBK text that begins with 锘", Gbk("锘的小说"), Gbk("锘的小说") },
        { "GBK text that begins with 锘 and a character led by BF", Gbk("锘看书"), Gbk("锘看书") },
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
    for (const Case& c : cases) {
        const QString path = WriteFixture(QStringLiteral("case.txt"), c.bytes);
        TextFileError error = TextFileError::CannotOpen;
        EXPECT_EQ(LoadTextFile(path, &error), c.text) << c.why;
        EXPECT_EQ(error, TextFileError::None) << c.why;
    }
}

TEST(LoadTextFile, InvalidUtf8AfterAUtf8MarkIsReadAsGbk)
{
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF"
                                        "ab\xFF"
                                        "cd");
    const QString path = WriteFixture(QStringLiteral("bad.txt"), bytes);
    const TextFileResult result = ReadTextFile(path);
    EXPECT_EQ(result.text, bytes);
    EXPECT_EQ(result.error, TextFileError::None);
}

TEST(LoadTextFile, GbkThatIsNotUtf8StaysGbk)
{
    // 中文 in GBK (D6 D0 CE C4) is no valid UTF-8.
    const QString path = WriteFixture(QStringLiteral("gbk.txt"), Gbk("小说中文"));
    EXPECT_EQ(LoadTextFile(path), Gbk("小说中文"));
}

TEST(LoadTextFile, MissingFilesFoldersAndPipesCannotBeOpened)
{
    const QString folder = MakeTestFolder(QStringLiteral("textfile-open"));
    const QString fifo = folder + QStringLiteral("/pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path :
        QStringList { folder + QStringLiteral("/missing.txt"), folder, fifo, QString() }) {
        TextFileError error = TextFileError::None;
        EXPECT_EQ(LoadTextFile(path, &error), QByteArray());
        EXPECT_EQ(error, TextFileError::CannotOpen) << path.toStdString();
    }
}

TEST(LoadTextFile, UnreadableFileCannotBeOpened)
{
    const QString path = WriteFixture(QStringLiteral("secret.txt"), "abc");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    const FilePermissionsBind bind;
    ASSERT_TRUE(bind.ok());
    EXPECT_EQ(ReadTextFile(path).error, TextFileError::CannotOpen);
}

TEST(LoadTextFile, FilesAboveTheCapAreRefusedWithoutReading)
{
    // A sparse file: the size is there, the disk blocks are not.
    const QString path = WriteFixture(QStringLiteral("huge.txt"), "x");
    ASSERT_EQ(truncate(QFile::encodeName(path).constData(), kMaxTextFileSize + 1), 0);
    const TextFileResult result = ReadTextFile(path);
    EXPECT_EQ(result.error, TextFileError::TooLarge);
    EXPECT_TRUE(result.text.isEmpty());
}

TEST(LoadTextFile, EveryBmpCharacterConvertsAsToAnsiConvertsIt)
{
    QString all;
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (!QChar::isSurrogate(u))
            all.append(QChar(char16_t(u)));
    }
    // ToAnsi in small blocks: it restarts its converter at each character GBK lacks.
    AnsiString expected;
    for (qsizetype i = 0; i < all.size(); i += 256)
        expected += ToAnsi(QStringView(all).mid(i, 256));

    QByteArray utf16("\xFF\xFE");
    for (const QChar c : std::as_const(all)) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    EXPECT_EQ(LoadTextFile(WriteFixture(QStringLiteral("bmp16.txt"), utf16)), expected);
    EXPECT_EQ(
        LoadTextFile(WriteFixture(QStringLiteral("bmp8.txt"), "\xEF\xBB\xBF" + all.toUtf8())), expected);
}

TEST(LoadTextFile, Utf8DecodingAgreesWithUtf8ToAnsiOnRandomBytes)
{
    // Byte soup from UTF-8-like pieces, with faults now and then: overlongs, surrogates, cut
    // sequences, stray continuation bytes, code points past U+10FFFF.
    const QByteArray pieces[] = {
        "a",
        "\r\n",
        "\xC3\xA9",
        "\xE4\xB8\xAD",
        "\xF0\x9F\x98\x80",
        "\xE2\x82\xAC",
        "\xC0\xAF",
        "\xED\xA0\x80",
        "\xE4\xB8",
        "\x80",
        "\xF4\x90\x80\x80",
        "\xFF",
        "\xEF\xBF\xBD",
        "\xC2\x80",
    };
    std::mt19937 random(11);
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes;
        const int count = 1 + int(random() % 12);
        for (int k = 0; k < count; ++k) {
            // Mostly well-formed pieces, so that many texts are valid as a whole.
            const int pick = int(random() % 20);
            bytes += pieces[pick < 14 ? pick : int(random() % 7)];
        }
        bool ok = false;
        const AnsiString expected = Utf8ToAnsi(bytes, &ok);
        const TextFileResult result
            = ReadTextFile(WriteFixture(QStringLiteral("soup.txt"), "\xEF\xBB\xBF" + bytes));
        EXPECT_EQ(result.text, ok ? expected : QByteArray(QByteArray("\xEF\xBB\xBF") + bytes))
            << bytes.toHex().toStdString();
        EXPECT_EQ(result.error, TextFileError::None) << bytes.toHex().toStdString();
    }
}

TEST(NormalizeLineEnds, EveryLineEndBecomesCrLf)
{
    struct Case
    {
        const char* text;
        const char* normalised;
    };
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
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeLineEnds(QByteArray(c.text)), QByteArray(c.normalised)) << c.text;
}

TEST(NormalizeLineEnds, LeavesDoubleByteCharactersWhole)
{
    EXPECT_EQ(NormalizeLineEnds(Gbk("中\n文")), Gbk("中\r\n文"));
}
