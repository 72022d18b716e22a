#include "desktopentry.h"

#include "testsupport.h"

#include <gtest/gtest.h>

namespace {
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

TEST(DesktopExecArgument, QuotesAndEscapesWhatTheExecRulesReserve)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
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
        EXPECT_EQ(DesktopExecArgument(S(c.in)), S(c.out)) << c.in;
}

TEST(DesktopStringValue, EscapesBackslashesAndALeadingBlank)
{
    EXPECT_EQ(DesktopStringValue(S("\"/a\\\\b\" %f")), S("\"/a\\\\\\\\b\" %f"));
    EXPECT_EQ(DesktopStringValue(S(" x\ty")), S("\\sx\\ty"));
}

TEST(MimeAppsList, EditsOneKeyAndKeepsTheRest)
{
    const QString file = MakeTestFolder(S("mimeapps")) + S("/mimeapps.list");
    WriteTestFile(file,
        "# mine\n[Default Applications]\ntext/html=firefox.desktop;\n\n[Added Associations]\n"
        "text/plain=gedit.desktop;\n");
    ASSERT_TRUE(AddMimeAppsEntry(file, S("Added Associations"), S("text/plain"), S("tavio-verb-1.desktop")));
    ASSERT_TRUE(AddMimeAppsEntry(file, S("Added Associations"), S("text/plain"), S("tavio-verb-1.desktop")));
    ASSERT_TRUE(SetMimeAppsDefault(file, S("application/x-tavio-book"), S("tavio-open.desktop")));
    EXPECT_EQ(MimeAppsEntries(file, S("Added Associations"), S("text/plain")),
        (QStringList { S("gedit.desktop"), S("tavio-verb-1.desktop") }));
    EXPECT_EQ(MimeAppsEntries(file, S("Default Applications"), S("application/x-tavio-book")),
        QStringList { S("tavio-open.desktop") });
    EXPECT_EQ(MimeAppsEntries(file, S("Default Applications"), S("text/html")),
        QStringList { S("firefox.desktop") });

    ASSERT_TRUE(RemoveMimeAppsEntry(file, S("Added Associations"), S("text/plain"), S("gedit.desktop")));
    ASSERT_TRUE(
        RemoveMimeAppsEntry(file, S("Added Associations"), S("text/plain"), S("tavio-verb-1.desktop")));
    EXPECT_TRUE(MimeAppsEntries(file, S("Added Associations"), S("text/plain")).isEmpty());
    const QString text = QString::fromUtf8(ReadTestFile(file));
    EXPECT_TRUE(text.startsWith(S("# mine\n")));
    EXPECT_FALSE(text.contains(S("text/plain")));
}

TEST(MimeAppsList, MissingFileGetsTheGroup)
{
    const QString file = MakeTestFolder(S("mimeapps-new")) + S("/cfg/mimeapps.list");
    ASSERT_TRUE(SetMimeAppsDefault(file, S("application/x-tavio-book"), S("tavio-open.desktop")));
    EXPECT_EQ(QString::fromUtf8(ReadTestFile(file)),
        S("[Default Applications]\napplication/x-tavio-book=tavio-open.desktop;\n"));
}
