/*
 * Checks the desktop-entry helpers: quoting one Exec argument, escaping a string value, and
 * editing groups in a mimeapps.list file while leaving other lines alone.
 */
#include "ansistring.h"
#include "desktopentry.h"

#include "testsupport.h"

#include <gtest/gtest.h>

TEST(DesktopExecArgument, QuotesAndEscapesWhatTheExecRulesReserve)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // Arguments with a blank, a quote, "$", a backtick or a backslash get double quotes, with each
    // of those characters backslash-escaped. "%" is doubled whether quoted or not, so "%f" in a
    // path is not read as a field code. An empty argument becomes "".
    const Case cases[] = {
        { "m", "m" },
        { "/opt/Tavio/Sorvik", "/opt/Tavio/Sorvik" },
        { "/opt/my books/Tavio", "\"/opt/my books/Tavio\"" },
        { "/opt/a\"b/Tavio", "\"/opt/a\\\"b/Tavio\"" },
        { "/opt/$HOME/`x`/Tavio", "\"/opt/\\$HOME/\\`x\\`/Tavio\"" },
        { "/opt/a\\b/Tavio", "\"/opt/a\\\\b/Tavio\"" },
        { "/opt/%f/Tavio", "/opt/%%f/Tavio" },
        { "/opt/100% sure/Tavio", "\"/opt/100%% sure/Tavio\"" },
        { "", "\"\"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopExecArgument(U(c.in)), U(c.out)) << c.in;
}

TEST(DesktopStringValue, EscapesBackslashesAndALeadingBlank)
{
    // The value escaping runs on top of Exec quoting: each backslash is doubled again, so one
    // escaped backslash ends up as four.
    EXPECT_EQ(DesktopStringValue(U("\"/a\\\\b\" %f")), U("\"/a\\\\\\\\b\" %f"));
    // A leading blank becomes "\s" and a tab becomes "\t".
    EXPECT_EQ(DesktopStringValue(U(" x\ty")), U("\\sx\\ty"));
}

TEST(MimeAppsList, EditsOneKeyAndKeepsTheRest)
{
    const QString file = MakeTestFolder(U("mimeapps")) + U("/mimeapps.list");
    WriteTestFile(file,
        "# mine\n[Default Applications]\ntext/html=firefox.desktop;\n\n[Added Associations]\n"
        "text/plain=gedit.desktop;\n");
    ASSERT_TRUE(AddMimeAppsEntry(file, U("Added Associations"), U("text/plain"), U("tavio-verb-1.desktop")));
    // Adding an entry that is already listed succeeds and leaves one copy. Later checks show the
    // new id is appended after the existing "gedit.desktop".
    ASSERT_TRUE(AddMimeAppsEntry(file, U("Added Associations"), U("text/plain"), U("tavio-verb-1.desktop")));
    ASSERT_TRUE(SetMimeAppsDefault(file, U("application/x-tavio-book"), U("tavio-open.desktop")));
    EXPECT_EQ(MimeAppsEntries(file, U("Added Associations"), U("text/plain")),
        (QStringList { U("gedit.desktop"), U("tavio-verb-1.desktop") }));
    EXPECT_EQ(MimeAppsEntries(file, U("Default Applications"), U("application/x-tavio-book")),
        QStringList { U("tavio-open.desktop") });
    EXPECT_EQ(MimeAppsEntries(file, U("Default Applications"), U("text/html")),
        QStringList { U("firefox.desktop") });

    // Removing the last id of a key drops the key line itself, while the comment line at the top
    // survives.
    ASSERT_TRUE(RemoveMimeAppsEntry(file, U("Added Associations"), U("text/plain"), U("gedit.desktop")));
    ASSERT_TRUE(
        RemoveMimeAppsEntry(file, U("Added Associations"), U("text/plain"), U("tavio-verb-1.desktop")));
    EXPECT_TRUE(MimeAppsEntries(file, U("Added Associations"), U("text/plain")).isEmpty());
    const QString text = QString::fromUtf8(ReadTestFile(file));
    EXPECT_TRUE(text.startsWith(U("# mine\n")));
    EXPECT_FALSE(text.contains(U("text/plain")));
}

TEST(MimeAppsList, MissingFileGetsTheGroup)
{
    const QString file = MakeTestFolder(U("mimeapps-new")) + U("/cfg/mimeapps.list");
    // Both the missing file and its missing "cfg" folder are created, and the file holds only the
    // group and the one key.
    ASSERT_TRUE(SetMimeAppsDefault(file, U("application/x-tavio-book"), U("tavio-open.desktop")));
    EXPECT_EQ(QString::fromUtf8(ReadTestFile(file)),
        U("[Default Applications]\napplication/x-tavio-book=tavio-open.desktop;\n"));
}
