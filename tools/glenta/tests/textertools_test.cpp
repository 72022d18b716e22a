/*
 * Checks the widget-free text rules with GoogleTest: the line tools, find and replace, the find
 * history, the status line, the GBK byte count and save check, and the turning of loaded GBK into
 * the editor's LF-only text. Each test compares whole results rather than parts, so a tool that
 * touches anything outside its own rule fails. Several tests loop over a table of cases and stream
 * the input or a label into the failure message. The shared constants sit in the anonymous
 * namespace with most of the tests.
 */
#include "textertools.h"

#include "ansistring.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every line tool here is given CR LF as the line end, so each expected string shows it after
// every kept line, the last included.
const QString kCrLf = QStringLiteral("\r\n");

TEST(TextLineTools, DeleteEmptyLines_keepsBlankOnlyLines_andEndsEveryLine)
{
    // Each case pairs an input with the exact expected output, and the input is streamed on
    // failure so the failing case can be found.
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // In "a\r\rb\n" the two CRs split off an empty line between a and b; it is dropped and both
    // remaining lines end in CR LF. A line holding only a blank is not empty and stays, and input
    // made only of line ends yields an empty string.
    const Case cases[] = {
        { "a\r\n\r\nb", "a\r\nb\r\n" },
        { "a\n\nb", "a\r\nb\r\n" },
        { "a\r\rb\n", "a\r\nb\r\n" },
        { "a\r\n \r\n\r\nb", "a\r\n \r\nb\r\n" },
        { "", "" },
        { "\r\n\r\n", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextLineTools::DeleteEmptyLines(U(c.text), kCrLf), U(c.expected)) << c.text;
}

TEST(TextLineTools, DeleteLinesWithPhrase_capitalsMatchLowerCase_byMode)
{
    // Both line and phrase are folded: with "AB", StartsWith drops "abc" and "ABx" but keeps
    // "xab", Contains drops all three Latin lines, and the Chinese phrase matches only the Chinese
    // line.
    const QString text = U("abc\r\nxab\r\nABx\r\n中文\r\n");
    EXPECT_EQ(
        TextLineTools::DeleteLinesWithPhrase(text, U("AB"), TextLineTools::PhraseMode::StartsWith, kCrLf),
        U("xab\r\n中文\r\n"));
    EXPECT_EQ(TextLineTools::DeleteLinesWithPhrase(text, U("AB"), TextLineTools::PhraseMode::Contains, kCrLf),
        U("中文\r\n"));
    EXPECT_EQ(
        TextLineTools::DeleteLinesWithPhrase(text, U("中"), TextLineTools::PhraseMode::StartsWith, kCrLf),
        U("abc\r\nxab\r\nABx\r\n"));
}

TEST(TextLineTools, DeleteLinesWithPhrase_emptyPhraseRemovesNothing)
{
    const QString text = U("a\r\nb\r\n");
    // Both modes are run, since an empty phrase would otherwise start and be contained in every
    // line.
    for (auto mode : { TextLineTools::PhraseMode::Contains, TextLineTools::PhraseMode::StartsWith })
        EXPECT_EQ(TextLineTools::DeleteLinesWithPhrase(text, QString(), mode, kCrLf), text);
}

TEST(TextLineTools, DeleteLinesWithPhrase_charactersWhoseTrailBytesDifferInCaseStayApart)
{
    // 丄 is 81 41 and 乤 81 61 in GBK: folding bytes would make them one character.
    const QString text = U("丄一\r\n乤二\r\n");
    EXPECT_EQ(TextLineTools::DeleteLinesWithPhrase(text, U("丄"), TextLineTools::PhraseMode::Contains, kCrLf),
        U("乤二\r\n"));
    // Full-width letters are not ASCII and do not fold.
    EXPECT_EQ(TextLineTools::DeleteLinesWithPhrase(
                  U("Ａb\r\nａb\r\n"), U("ａ"), TextLineTools::PhraseMode::StartsWith, kCrLf),
        U("Ａb\r\n"));
}

TEST(TextLineTools, DeleteLinesQuestion_quotesThePhrase)
{
    // The phrase is put in straight double quotes, with different wording for each mode.
    EXPECT_EQ(TextLineTools::DeleteLinesQuestion(U("广告"), TextLineTools::PhraseMode::Contains),
        U("所有包含 \"广告\" 的行都将被删除，要继续吗？"));
    EXPECT_EQ(TextLineTools::DeleteLinesQuestion(U("广告"), TextLineTools::PhraseMode::StartsWith),
        U("所有以 \"广告\" 开头的行都将被删除，要继续吗？"));
}

TEST(TextLineTools, InsertEmptyLines_followsEachNonEmptyLine)
{
    // Worked: lines "a", "", "b" become "a", "", "", "b", "": the existing empty line gets no
    // partner and b gains one at the end. Empty input stays empty.
    EXPECT_EQ(TextLineTools::InsertEmptyLines(U("a\r\n\r\nb"), kCrLf), U("a\r\n\r\n\r\nb\r\n\r\n"));
    EXPECT_EQ(TextLineTools::InsertEmptyLines(QString(), kCrLf), QString());
}

TEST(TextLineTools, IndentLines_leavesEmptyLinesEmpty_andKeepsTheCountInRange)
{
    // Count 4 puts four blanks before "a" and before " b", whose own blank is kept, and none on
    // the empty line; 0 is raised to 1 and 99 cut to 20.
    EXPECT_EQ(TextLineTools::IndentLines(U("a\r\n\r\n b"), 4, kCrLf), U("    a\r\n\r\n     b\r\n"));
    EXPECT_EQ(TextLineTools::IndentLines(U("a"), 0, kCrLf), U(" a\r\n"));
    EXPECT_EQ(TextLineTools::IndentLines(U("a"), 99, kCrLf), QString(20, QLatin1Char(' ')) + U("a\r\n"));
}

// A fortune file: short lines, "%" lines between the entries, a full-width indent, an empty
// line, a colour code, and a "%" inside a line.
const char kFortune[]
    = "Facebook\r\nis a verb.\r\n%\r\n　全角缩进\r\n\r\n\x1b[1m加粗\x1b[0m\r\n%\r\n100% 真\r\n%\r\n";

// Runs every line tool on the same fortune text, so separators, the full-width indent, the colour
// codes and the empty line each show whether a tool leaves alone what is not its concern.
TEST(TextLineTools, EachToolOnAFortuneFile_followsItsOwnRuleAndNothingElse)
{
    using TextLineTools::PhraseMode;
    struct Case
    {
        const char* tool;
        // Wrapping each tool as a function of the text lets tools with different extra arguments
        // share one table.
        std::function<QString(const QString&)> run;
        const char* expected;
    };
    const Case cases[] = {
        { "delete empty lines: only the empty one",
            [](const QString& t) { return TextLineTools::DeleteEmptyLines(t, kCrLf); },
            "Facebook\r\nis a verb.\r\n%\r\n　全角缩进\r\n\x1b[1m加粗\x1b[0m\r\n%\r\n100% 真\r\n%\r\n" },
        { "delete lines starting with %: the separators",
            [](const QString& t) {
                // Only lines that begin with % go; the line with % inside stays.
                return TextLineTools::DeleteLinesWithPhrase(t, U("%"), PhraseMode::StartsWith, kCrLf);
            },
            "Facebook\r\nis a verb.\r\n　全角缩进\r\n\r\n\x1b[1m加粗\x1b[0m\r\n100% 真\r\n" },
        { "delete lines containing %: the separators and the line with one inside",
            [](const QString& t) {
                // Contains also removes the line with % in the middle, leaving the empty line and
                // the coloured one.
                return TextLineTools::DeleteLinesWithPhrase(t, U("%"), PhraseMode::Contains, kCrLf);
            },
            "Facebook\r\nis a verb.\r\n　全角缩进\r\n\r\n\x1b[1m加粗\x1b[0m\r\n" },
        { "delete lines containing facebook, any case",
            [](const QString& t) {
                // An upper-case phrase still removes the mixed-case line, because both sides are
                // folded.
                return TextLineTools::DeleteLinesWithPhrase(t, U("FACEBOOK"), PhraseMode::Contains, kCrLf);
            },
            "is a verb.\r\n%\r\n　全角缩进\r\n\r\n\x1b[1m加粗\x1b[0m\r\n%\r\n100% 真\r\n%\r\n" },
        { "delete lines starting with a full-width blank",
            [](const QString& t) {
                // Only the line that begins with the full-width blank goes; the empty line after
                // it stays.
                return TextLineTools::DeleteLinesWithPhrase(t, U("　"), PhraseMode::StartsWith, kCrLf);
            },
            "Facebook\r\nis a verb.\r\n%\r\n\r\n\x1b[1m加粗\x1b[0m\r\n%\r\n100% 真\r\n%\r\n" },
        { "delete lines starting with a colour code",
            [](const QString& t) {
                // The escape character starts the phrase, and only the coloured line begins with
                // it.
                return TextLineTools::DeleteLinesWithPhrase(t, U("\x1b["), PhraseMode::StartsWith, kCrLf);
            },
            "Facebook\r\nis a verb.\r\n%\r\n　全角缩进\r\n\r\n%\r\n100% 真\r\n%\r\n" },
        { "an empty line after every line that is not empty",
            [](const QString& t) { return TextLineTools::InsertEmptyLines(t, kCrLf); },
            "Facebook\r\n\r\nis a "
            "verb.\r\n\r\n%\r\n\r\n　全角缩进\r\n\r\n\r\n\x1b[1m加粗\x1b[0m\r\n\r\n%\r\n\r\n"
            "100% 真\r\n\r\n%\r\n\r\n" },
        { "two blanks before every line that is not empty, separators and codes too",
            [](const QString& t) { return TextLineTools::IndentLines(t, 2, kCrLf); },
            "  Facebook\r\n  is a verb.\r\n  %\r\n  　全角缩进\r\n\r\n  \x1b[1m加粗\x1b[0m\r\n  %\r\n  100% "
            "真\r\n  %\r\n" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run(U(kFortune)), U(c.expected)) << c.tool;
}

TEST(TextLineTools, InsertLines_atEachPlace)
{
    using TextLineTools::InsertPlace;
    const QStringList lines { U("1"), U("2"), U("3") };
    const QStringList in { U("x"), U("y") };
    EXPECT_EQ(TextLineTools::InsertLines(lines, in, InsertPlace::LastLine, 0),
        QStringList({ U("1"), U("2"), U("3"), U("x"), U("y") }));
    EXPECT_EQ(TextLineTools::InsertLines(lines, in, InsertPlace::AfterCurrentLine, 0),
        QStringList({ U("1"), U("x"), U("y"), U("2"), U("3") }));
    EXPECT_EQ(TextLineTools::InsertLines(lines, in, InsertPlace::FirstLine, 2),
        QStringList({ U("x"), U("y"), U("1"), U("2"), U("3") }));
    EXPECT_EQ(TextLineTools::InsertLines(lines, in, InsertPlace::AfterCurrentLine, 7).mid(3), in);
}

TEST(FindInText, ForwardTwiceInDoubleByteText_findsConsecutiveMatches)
{
    const QString text = U("书书书书");
    // Each search starts after the previous selection: with no selection it finds 0; after
    // selection 0..1 it finds 1; a one-character selection at 1 searches from 2 and finds the pair
    // at 2; a selection at 3 leaves nothing after it.
    qsizetype at = FindInText(text, U("书"), 0, 0, true, true);
    EXPECT_EQ(at, 0);
    at = FindInText(text, U("书"), at, 1, true, true);
    EXPECT_EQ(at, 1);
    at = FindInText(text, U("书书"), 1, 1, true, true);
    EXPECT_EQ(at, 2);
    EXPECT_EQ(FindInText(text, U("书"), 3, 1, true, true), -1);
}

TEST(FindInText, Backward_findsTheMatchBeforeTheSelection)
{
    const QString text = U("ab中ab中");
    // Backward searches look only before the selection start: from 3 they find "ab" at 0, from 5
    // the character at 2, and from 0 there is nothing.
    EXPECT_EQ(FindInText(text, U("ab"), 3, 2, false, true), 0);
    EXPECT_EQ(FindInText(text, U("中"), 5, 1, false, true), 2);
    EXPECT_EQ(FindInText(text, U("ab"), 0, 2, false, true), -1);
}

TEST(FindInText, CaseFlagAndEmptyFind)
{
    const QString text = U("Tavio tavio");
    // Case-sensitive skips the capitalised word at 0 and finds 6; case-blind finds 0. An empty
    // find gives -1, and a start of 99 is clamped to the end of the text, leaving nothing to
    // search.
    EXPECT_EQ(FindInText(text, U("tavio"), 0, 0, true, true), 6);
    EXPECT_EQ(FindInText(text, U("tavio"), 0, 0, true, false), 0);
    EXPECT_EQ(FindInText(text, QString(), 0, 0, true, false), -1);
    EXPECT_EQ(FindInText(text, U("x"), 99, 5, true, false), -1);
}

TEST(FindAndReplace, SelectionMatchesFind_byCaseFlag)
{
    EXPECT_TRUE(SelectionMatchesFind(U("Book"), U("book"), false));
    EXPECT_FALSE(SelectionMatchesFind(U("Book"), U("book"), true));
    // Case-blind comparison still keeps apart the two characters whose GBK trail bytes differ only
    // in case.
    EXPECT_FALSE(SelectionMatchesFind(U("丄"), U("乤"), false));
}

TEST(FindAndReplace, ReplaceAllText_scansOnAfterEachMatch)
{
    // Matches do not overlap: "aa" in "aaa" matches at 0, the scan resumes at 2, and the lone a is
    // kept. Case-blind replaces both A and a, case-sensitive only a; an empty find leaves the text
    // and an empty replacement deletes.
    EXPECT_EQ(ReplaceAllText(U("aaa"), U("aa"), U("b"), true), U("ba"));
    EXPECT_EQ(ReplaceAllText(U("A书a书"), U("a"), U("乙"), false), U("乙书乙书"));
    EXPECT_EQ(ReplaceAllText(U("A书a书"), U("a"), U("乙"), true), U("A书乙书"));
    EXPECT_EQ(ReplaceAllText(U("abc"), QString(), U("x"), true), U("abc"));
    EXPECT_EQ(ReplaceAllText(U("abc"), U("b"), QString(), true), U("ac"));
}

TEST(FindAndReplace, FindHistory_newestFirstWithoutDuplicates)
{
    // An entry already present is not moved up: adding a again leaves b first, and an empty find
    // is ignored.
    QStringList history = AddToFindHistory({}, U("a"));
    history = AddToFindHistory(history, U("b"));
    history = AddToFindHistory(history, U("a"));
    history = AddToFindHistory(history, QString());
    EXPECT_EQ(history, QStringList({ U("b"), U("a") }));
}

TEST(EditorStatus, TextCountsGbkBytesAndSelectedCharacters)
{
    // With no selection the selection part is left off. "中文\nab" counts 2+2 GBK bytes, 2 for ab,
    // and 2 for the line break written as CR LF: 8.
    EXPECT_EQ(EditorStatusText(1, 1, 1, 0, 0), U("1,1 共1行 0字节"));
    EXPECT_EQ(EditorStatusText(2, 3, 5, 12, 2), U("2,3 共5行 12字节 选定2个字"));
    EXPECT_EQ(AnsiByteCount(U("中文\nab")), 8);
    EXPECT_EQ(AnsiByteCount(QString()), 0);
}

TEST(EditorStatus, AnsiByteCount_agreesWithTheConvertedText)
{
    // These samples hold no line feed, so the count taken from the table must equal the size of
    // the real GBK output exactly.
    const QString samples[] = {
        U("中文 abc，。"),
        U("€ß é Ā 가 ア ｱ Ⅻ 丄乤"),
        U("a\xF0\x9F\x98\x80"
          "b"),
        U("\xEF\xBF\xBD\xEE\x80\x80"),
    };
    for (const QString& s : samples)
        EXPECT_EQ(AnsiByteCount(s), ToAnsi(s).size()) << qPrintable(s);
    // Every character of the plane, a line break after each thousand.
    QString all;
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (!QChar::isSurrogate(c))
            all.append(QChar(char16_t(c)));
    }
    // The plane includes the line feed, which the conversion counts once and AnsiByteCount once
    // more for the CR written before it.
    EXPECT_EQ(AnsiByteCount(all), ToAnsi(all).size() + all.count(QLatin1Char('\n')));
}

TEST(EditorStatus, CanSaveAsAnsi_refusesCharactersGbkLacks)
{
    EXPECT_TRUE(CanSaveAsAnsi(U("中文 abc")));
    EXPECT_TRUE(CanSaveAsAnsi(U("a\xEF\xBF\xBD"
                                "b")));
    EXPECT_FALSE(CanSaveAsAnsi(U("a\xF0\x9F\x98\x80")));
    // Saved as a blank, as every conversion to GBK writes it.
    EXPECT_TRUE(CanSaveAsAnsi(U("第1章\xC2\xA0正确的起点")));
}

} // namespace

// Every CR LF, lone CR and LF becomes one LF: "\r\r\n\n\r" gives four. Text without CR, and the
// null string, come back unchanged.
TEST(EditorText, EditorLineForm_turnsEveryLineEndIntoOneLineFeed)
{
    const struct
    {
        QString in, out;
    } cases[] = {
        { QStringLiteral("甲\r\n乙\r丙\n丁"), QStringLiteral("甲\n乙\n丙\n丁") },
        { QStringLiteral("\r\r\n\n\r"), QStringLiteral("\n\n\n\n") },
        { QStringLiteral("无换行"), QStringLiteral("无换行") },
        { QString(), QString() },
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorLineForm(c.in), c.out) << qPrintable(c.in);
}

TEST(EditorText, EditorTextOfAnsi_longTextInPieces_isTheTextDoneAtOnce)
{
    // Some 6 MB: lines of GBK with every kind of line end, a lead byte left alone before a line
    // feed now and then, and a line feed where a piece would be cut in two.
    QByteArray ansi;
    const QByteArray ends[] = { "\r\n", "\r", "\n" };
    // Runs until the buffer passes 6 MB, which takes the multi-piece path on any machine with two
    // or more cores; k cycles through the three line ends, and every 997th line gets a lone lead
    // byte.
    for (int k = 0; ansi.size() < 6 * 1024 * 1024; ++k) {
        ansi += Gbk("第") + QByteArray::number(k) + Gbk("行，道可道，非常道。");
        if (k % 997 == 0)
            ansi += '\xB0'; // a lead byte without its trail
        ansi += ends[k % 3];
    }
    // The reference is the whole text converted on one thread; the pieces must match it in length
    // and content, and their summed byte counts must equal the count of the whole.
    const QString whole = EditorLineForm(FromAnsi(ansi));
    qsizetype bytes = -1;
    const QString pieces = EditorTextOfAnsi(ansi, &bytes);
    EXPECT_EQ(pieces.size(), whole.size());
    EXPECT_TRUE(pieces == whole);
    EXPECT_EQ(bytes, AnsiByteCount(whole));

    qsizetype small = -1;
    // A short input takes the one-piece path: 甲 and 乙 are two bytes each, the LF one and its CR
    // one more: 6.
    EXPECT_EQ(EditorTextOfAnsi(Gbk("甲\r\n乙"), &small), QStringLiteral("甲\n乙"));
    EXPECT_EQ(small, 6);
}
