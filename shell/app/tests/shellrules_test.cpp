/*
 * Tests the decision functions behind the shell without a window or process: how a hand-off code
 * is handled, how a close request is answered, which skin folders are listed, the start page,
 * which files open in the reader, the web progress text and the editor colour schemes. Most are
 * driven by a table of cases or by direct calls with fixed inputs.
 */
#include "ansistring.h"
#include "shellrules.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

// Code 1 adds the text to the recent list unless the text is empty or already the first entry. The
// comparison is case sensitive, so an upper-case name is a different file. 0x101 acts as 1 because
// only the low byte counts. Codes 0 and 7 only show the window. While a modal dialog is open, even
// code 2 is ignored.
TEST(ShellRules, HandOff_codesAndModalDialog)
{
    const QString book = U("/书/a.pfq");
    struct Case
    {
        int code;
        QString text;
        bool modal;
        QString recentFirst;
        HandOffEffect effect;
    } cases[] = {
        { 1, book, false, QString(), HandOffEffect::AddRecent },
        { 1, book, false, book, HandOffEffect::Ignore }, // already first
        { 1, book, false, U("/书/A.PFQ"), HandOffEffect::AddRecent }, // another file on Linux
        { 1, QString(), false, book, HandOffEffect::Ignore },
        { 0x101, book, false, QString(), HandOffEffect::AddRecent }, // the low byte decides
        { 2, QString(), false, QString(), HandOffEffect::Quit },
        { 0, book, false, QString(), HandOffEffect::Show },
        { 7, QString(), false, QString(), HandOffEffect::Show },
        { 1, book, true, QString(), HandOffEffect::Ignore },
        { 2, QString(), true, QString(), HandOffEffect::Ignore },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideHandOff(c.code, c.text, c.modal, c.recentFirst), c.effect)
            << c.code << " " << c.text.toStdString() << " modal " << c.modal;
}

// The callback stands for the download question. Without the quit flag the window hides, and a
// busy shelf refuses; neither case asks. Otherwise the answer decides: true quits, false refuses
// and clears the flag.
TEST(ShellRules, Close_quitFlagBusyShelfAndDownloadAnswer)
{
    struct Case
    {
        bool quit;
        bool busy;
        std::optional<bool> answer; // nullopt: the question must not be asked
        CloseDecision decision;
    } cases[] = {
        { false, false, std::nullopt, CloseDecision::Hide },
        { false, true, std::nullopt, CloseDecision::Hide },
        { true, true, std::nullopt, CloseDecision::Refuse },
        { true, false, false, CloseDecision::RefuseAndClearQuit },
        { true, false, true, CloseDecision::Quit },
    };
    for (const Case& c : cases) {
        int asked = 0;
        const CloseDecision decision = DecideClose(c.quit, c.busy, [&] {
            ++asked;
            // The fallback answer is reached only in cases where asking is forbidden, and then the
            // count check fails the case.
            return c.answer.value_or(true);
        });
        EXPECT_EQ(decision, c.decision) << c.quit << c.busy;
        EXPECT_EQ(asked, c.answer.has_value() ? 1 : 0) << c.quit << c.busy;
    }
}

TEST(ShellRules, SkinFolders_sortedFoldersAndLinksOnly)
{
    const QString root = MakeTestFolder(QStringLiteral("skins"));
    for (const char* name : { "Zeta", "Alpha", "蓝天" })
        ASSERT_TRUE(QDir(root).mkdir(U(name)));
    WriteTestFile(root + QStringLiteral("/readme.txt"), "x");
    const QString elsewhere = MakeTestFolder(QStringLiteral("skin-elsewhere"));
    ASSERT_TRUE(QFile::link(elsewhere, root + QStringLiteral("/Linked")));
    // The list is sorted with the Chinese name after the Latin ones. The plain file is left out,
    // and a symlink to a folder counts as a folder.
    EXPECT_EQ(SkinFolderNames(root), (QStringList { U("Alpha"), U("Linked"), U("Zeta"), U("蓝天") }));
    EXPECT_TRUE(SkinFolderNames(root + QStringLiteral("/missing")).isEmpty());
    EXPECT_TRUE(SkinFolderNames(QString()).isEmpty());
}

TEST(ShellRules, StartPageOpenRoutingAndProgress)
{
    // Page 0 results only when both flags are true; either false gives page 1.
    EXPECT_EQ(StartPage(true, true), 0);
    EXPECT_EQ(StartPage(true, false), 1);
    EXPECT_EQ(StartPage(false, true), 1);

    // The extension is matched case-insensitively and needs a dot, so a bare name "pfq" does not
    // open in the reader.
    EXPECT_TRUE(OpensInReader(QStringLiteral("/b/A.PFQ")));
    EXPECT_TRUE(OpensInReader(QStringLiteral("/b/a.lhh")));
    EXPECT_FALSE(OpensInReader(QStringLiteral("/b/a.txt")));
    EXPECT_FALSE(OpensInReader(QStringLiteral("/b/pfq")));

    // 0 and 101 give no text, while 37 and 100 show their percentage.
    EXPECT_EQ(WebProgressText(0), QString());
    EXPECT_EQ(WebProgressText(37), U("读取网页 37% ..."));
    EXPECT_EQ(WebProgressText(100), U("读取网页 100% ..."));
    EXPECT_EQ(WebProgressText(101), QString());
}

TEST(ShellRules, EditorSchemes)
{
    const QColor skin(100, 200, 50), own(1, 2, 3), ownText(4, 5, 6), window(Qt::white), text(Qt::black);
    const EditorColors skinned = EditorSchemeColors(0, skin, own, ownText, window, text);
    // Halfway between the skin colour and white, which is also the window colour here, rounded
    // down per channel: (100+255)/2 = 177, (200+255)/2 = 227, (50+255)/2 = 152.
    EXPECT_EQ(skinned.background, QColor(177, 227, 152));
    EXPECT_EQ(skinned.text, QColor(Qt::black));
    const EditorColors system = EditorSchemeColors(1, skin, own, ownText, window, text);
    EXPECT_EQ(system.background, window);
    EXPECT_EQ(system.text, text);
    const EditorColors custom = EditorSchemeColors(2, skin, own, ownText, window, text);
    EXPECT_EQ(custom.background, own);
    EXPECT_EQ(custom.text, ownText);
    // An unknown scheme number falls back to the window's background, as scheme 1 does.
    EXPECT_EQ(EditorSchemeColors(9, skin, own, ownText, window, text).background, window);
}
