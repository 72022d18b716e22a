/*
 * Checks the line helpers on a table of every line-end form, on GBK text with two-byte characters,
 * and on saving over an existing file, into a missing folder, to an empty path and over a folder.
 */
#include "textlines.h"

#include "testsupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// One input text, the lines SplitTextLines should give for it, and the CR LF text that both
// JoinTextLines of those lines and RejoinTextLines of the input should give.
struct LineCase
{
    const char* text;
    QList<AnsiString> lines;
    const char* joined;
};

TEST(TextLines, SplitAndJoin_everyLineEndKind_givesCrLfAfterEveryLine)
{
    // Worked case "a\r\rb\n": the first CR ends "a", the second CR ends an empty line, and LF ends
    // "b". The final line end opens no fourth line, so "\r\n" alone is one empty line and "" is
    // none.
    const LineCase cases[] = {
        { "", {}, "" },
        { "a", { "a" }, "a\r\n" },
        { "a\r\n", { "a" }, "a\r\n" },
        { "a\r\rb\n", { "a", "", "b" }, "a\r\n\r\nb\r\n" },
        { "a\n\nb", { "a", "", "b" }, "a\r\n\r\nb\r\n" },
        { "\r\n", { "" }, "\r\n" },
        { "a\r\n\r\n", { "a", "" }, "a\r\n\r\n" },
    };
    for (const LineCase& c : cases) {
        const QList<AnsiString> lines = SplitTextLines(AnsiString(c.text));
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_EQ(JoinTextLines(lines), AnsiString(c.joined)) << c.text;
        EXPECT_EQ(RejoinTextLines(AnsiString(c.text)), AnsiString(c.joined)) << c.text;
        // The QString overload reads the same bytes as Latin-1 and is held only to the same line
        // count.
        const QStringList wide = SplitTextLines(QString::fromLatin1(c.text));
        EXPECT_EQ(wide.size(), c.lines.size()) << c.text;
    }
}

TEST(TextLines, SplitGbk_lineEndsNeverCutCharacters)
{
    // Mixes CR LF and a lone LF after GBK characters; the split works on bytes, so whole lines
    // must come back with no character cut.
    const AnsiString text = Gbk("第一章\r\n誠與\n");
    const QList<AnsiString> lines = SplitTextLines(text);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], Gbk("第一章"));
    EXPECT_EQ(lines[1], Gbk("誠與"));
}

TEST(TextLines, SaveTextLines_writesGbkWithCrLfAndReplacesTheFile)
{
    const QString folder = MakeTestFolder(QStringLiteral("textlines-save"));
    const QString path = folder + QStringLiteral("/out.txt");
    // The target already exists, so success shows the file is replaced. The LF becomes CR LF and a
    // CR LF is added after the last line.
    WriteTestFile(path, "old contents");
    ASSERT_TRUE(SaveTextLines(path, Gbk("甲\n乙")));
    EXPECT_EQ(ReadTestFile(path), Gbk("甲\r\n乙\r\n"));
}

TEST(TextLines, SaveTextLines_intoMissingFolder_failsAndWritesNothing)
{
    const QString folder = MakeTestFolder(QStringLiteral("textlines-missing"));
    EXPECT_FALSE(SaveTextLines(folder + QStringLiteral("/no/such/out.txt"), "x"));
    // An empty path is refused before any bytes are written.
    EXPECT_FALSE(SaveTextLines(QString(), "x"));
}

TEST(TextLines, SaveTextLines_overAFolder_failsAndLeavesItAlone)
{
    const QString folder = MakeTestFolder(QStringLiteral("textlines-folder"));
    EXPECT_FALSE(SaveTextLines(folder, "x"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

} // namespace
