#include "testsupport.h"
#include "textfile.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString WriteFixture(const QString& name, const QByteArray& bytes)
{
    const QString path = MakeTestFolder(QStringLiteral("textfile")) + QLatin1Char('/') + name;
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
        { "UTF-8 mark alone, two bytes", QByteArray("\xEF\xBB"), QByteArray() },
        { "UTF-8 mark, three bytes", QByteArray("\xEF\xBB\xBF"), QByteArray() },
        { "UTF-8 mark and text", QByteArray("\xEF\xBB\xBF") + QByteArray("中文"), Gbk("中文") },
        { "UTF-8 mark: the third byte is skipped whatever it is", QByteArray("\xEF\xBBXab"),
            QByteArray("ab") },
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

TEST(LoadTextFile, InvalidUtf8AfterAUtf8MarkGivesTheEmptyText)
{
    const QString path = WriteFixture(QStringLiteral("bad.txt"),
        QByteArray("\xEF\xBB\xBF"
                   "ab\xFF"
                   "cd"));
    const TextFileResult result = ReadTextFile(path);
    EXPECT_TRUE(result.text.isEmpty());
    EXPECT_EQ(result.error, TextFileError::BadEncoding);
    EXPECT_EQ(LoadTextFile(path), QByteArray());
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
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    const QString path = WriteFixture(QStringLiteral("secret.txt"), "abc");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeLineEnds(QByteArray(c.text)), QByteArray(c.normalised)) << c.text;
}

TEST(NormalizeLineEnds, LeavesDoubleByteCharactersWhole)
{
    EXPECT_EQ(NormalizeLineEnds(Gbk("中\n文")), Gbk("中\r\n文"));
}
