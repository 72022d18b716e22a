/*
 * Tests helpers for names and paths. These cover text rules for titles, extensions and invalid
 * characters, in both QString and GBK QByteArray forms; cleaning a single path component under a
 * byte limit; whether one path lies inside another; renaming that never replaces; and
 * DeleteFolder. DeleteFolder works only under a configurable list of roots. DeleteFolderTest saves
 * that list, points it at a fresh folder that sits beside an outside folder holding a file to
 * keep, and restores the list afterwards, so each deletion test can also confirm that nothing
 * outside was touched. UndeletableFile makes one entry impossible to remove for the length of a
 * scope.
 */
#include "filenames.h"
#include "filepermissions.h"
#include "nativepath.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

TEST(ExtractFileTitle, TakesTheFileNameUpToItsFirstDot)
{
    // Only the last component's first dot counts, so a dotted folder and .tar.gz both leave the
    // bare name; a leading dot gives an empty title.
    EXPECT_EQ(ExtractFileTitle(QStringLiteral("/books/a.b/书名.tar.gz")), QStringLiteral("书名"));
    EXPECT_EQ(ExtractFileTitle(QStringLiteral("name")), QStringLiteral("name"));
    EXPECT_EQ(ExtractFileTitle(QStringLiteral("/x/.hidden")), QString());
    EXPECT_EQ(ExtractFileTitle(QStringLiteral("/x/")), QString());
}

TEST(RemovePathExt, DropsOnlyTheFileNamesExtension)
{
    EXPECT_EQ(RemovePathExt(QStringLiteral("/a/b.txt")), QStringLiteral("/a/b"));
    EXPECT_EQ(RemovePathExt(QStringLiteral("/a/b.tar.gz")), QStringLiteral("/a/b.tar"));
    // A dot in a folder name is not taken as an extension.
    EXPECT_EQ(RemovePathExt(QStringLiteral("/a.d/b")), QStringLiteral("/a.d/b"));
    EXPECT_EQ(RemovePathExt(QStringLiteral("b")), QStringLiteral("b"));
}

TEST(UrlFileName, SplitsOnBothSlashes)
{
    EXPECT_EQ(UrlFileName(QStringLiteral("http://host/music/song.mp3")), QStringLiteral("song.mp3"));
    // Backslashes count as separators too, so Windows-style paths split.
    EXPECT_EQ(UrlFileName(QStringLiteral("C:\\music\\song.mid")), QStringLiteral("song.mid"));
    EXPECT_EQ(UrlFileName(QStringLiteral("a/b\\c")), QStringLiteral("c"));
    EXPECT_EQ(UrlFileName(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(IsValidFileName, RejectsEmptyDotNamesAndTheNineCharacters)
{
    // Spaces, non-ASCII text and three dots pass; only exactly . and .. are refused among the dot
    // names.
    EXPECT_TRUE(IsValidFileName(QStringLiteral("我的书 1")));
    EXPECT_TRUE(IsValidFileName(QStringLiteral("...")));
    EXPECT_FALSE(IsValidFileName(QString()));
    for (const char* dots : { ".", ".." }) {
        EXPECT_FALSE(IsValidFileName(QString::fromLatin1(dots))) << dots;
        EXPECT_FALSE(IsValidFileName(QByteArray(dots))) << dots;
    }
    // Both overloads must refuse each of the nine characters.
    for (const char* bad : { "a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b" }) {
        EXPECT_FALSE(IsValidFileName(QString::fromLatin1(bad))) << bad;
        EXPECT_FALSE(IsValidFileName(QByteArray(bad))) << bad;
    }
}

TEST(IsValidFileName, GbkTrailBytesWithSlashOrBarValuesArePartOfACharacter)
{
    // 乗 is 81 5C and 亅 is 81 7C in GBK: trail bytes with the values of "\" and "|".
    const QByteArray backslashTrail("\x81\x5C");
    const QByteArray barTrail("\x81\x7C");
    EXPECT_TRUE(IsValidFileName(backslashTrail));
    EXPECT_TRUE(IsValidFileName(barTrail));
    // Only the final, standalone backslash goes; the one inside the two-byte character stays.
    EXPECT_EQ(RemoveInvalidFileNameChars(backslashTrail + "\\"), backslashTrail);
}

TEST(RemoveInvalidFileNameChars, RemovesTheNineAndTrimsTheEnd)
{
    // Trailing spaces, tabs and line breaks are trimmed but leading ones are not; the full-width
    // colon in the next case is not one of the nine.
    EXPECT_EQ(RemoveInvalidFileNameChars(QByteArray("a/b:c*?\"<>|d  \t\r\n")), QByteArray("abcd"));
    EXPECT_EQ(
        RemoveInvalidFileNameChars(QStringLiteral(" 第一章：开始 \n")), QStringLiteral(" 第一章：开始"));
    EXPECT_EQ(RemoveInvalidFileNameChars(QStringLiteral("a/b")), QStringLiteral("ab"));
}

TEST(SafeFileNameComponent, GivesOnePlainComponent)
{
    struct Case
    {
        const char* text;
        const char* safe;
    };
    // Separators and control characters become underscores, surrounding blanks are trimmed, and
    // names that reduce to . or .. become empty; * and ? are kept, although IsValidFileName
    // refuses them.
    const Case cases[] = {
        { "第一章", "第一章" },
        { "../../etc/passwd", ".._.._etc_passwd" },
        { "a\\b:c", "a_b_c" },
        { "tab\there\x01", "tab_here_" },
        { "  spaced  ", "spaced" },
        { "", "" },
        { ".", "" },
        { "..", "" },
        { " .. ", "" },
        { "a*b?c", "a*b?c" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeFileNameComponent(QString::fromUtf8(c.text)), QString::fromUtf8(c.safe)) << c.text;
    // The second argument is the fallback for an empty result, and it is cleaned too: / becomes _,
    // and . gives empty.
    EXPECT_EQ(SafeFileNameComponent(QStringLiteral(".."), QStringLiteral("book")), QStringLiteral("book"));
    EXPECT_EQ(SafeFileNameComponent(QStringLiteral(".."), QStringLiteral("/")), QStringLiteral("_"));
    EXPECT_EQ(SafeFileNameComponent(QStringLiteral(".."), QStringLiteral(".")), QString());
}

TEST(SafeFileNameComponent, LongNamesAreCutWithoutSplittingACharacter)
{
    const QString longChinese = QString(100, QChar(0x4E2D)); // 中: 3 UTF-8 bytes each
    const QString cut = SafeFileNameComponent(longChinese);
    // 66 characters make 198 bytes and 67 would make 201, so the cut keeps the most whole
    // characters that fit.
    EXPECT_EQ(cut, QString(66, QChar(0x4E2D)));
    EXPECT_LE(cut.toUtf8().size(), kMaxFileNameComponentBytes);

    QString emoji;
    for (int i = 0; i < 60; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString emojiCut = SafeFileNameComponent(emoji);
    EXPECT_EQ(emojiCut.size(), 100); // 50 pairs of 4 bytes, no lone surrogate
    // The last code unit is the low half of a pair, so the cut fell between pairs.
    EXPECT_TRUE(emojiCut.back().isLowSurrogate());
}

TEST(IsPathInsideFolder, ComparesCleanedPaths)
{
    const QString root = QStringLiteral("/data/app");
    EXPECT_TRUE(IsPathInsideFolder(root, QStringLiteral("/data/app/temp")));
    // A trailing slash on the folder is ignored.
    EXPECT_TRUE(IsPathInsideFolder(root + QLatin1Char('/'), QStringLiteral("/data/app/temp/x")));
    // The folder itself, with or without a slash, is not inside it; only strict descendants count.
    EXPECT_FALSE(IsPathInsideFolder(root, root));
    EXPECT_FALSE(IsPathInsideFolder(root, QStringLiteral("/data/app/")));
    // A plain string prefix would accept /data/apple; the comparison goes by whole components.
    EXPECT_FALSE(IsPathInsideFolder(root, QStringLiteral("/data/apple")));
    // The .. is resolved before comparing, so this path lands in /data/etc.
    EXPECT_FALSE(IsPathInsideFolder(root, QStringLiteral("/data/app/../etc")));
    EXPECT_TRUE(IsPathInsideFolder(QStringLiteral("/"), QStringLiteral("/x")));
    // An empty folder contains nothing.
    EXPECT_FALSE(IsPathInsideFolder(QString(), QStringLiteral("/x")));
}

TEST(RenameWithoutReplacing, TakesOnlyAFreeNameAndLeavesBothFilesOtherwise)
{
    struct Case
    {
        const char* name;
        std::function<void(const QString& target)> occupy; // puts something at the target's name
        NoReplaceRename expected;
    };
    // Each case puts a different kind of entry at the target name. A dangling link counts as
    // taken, although QFileInfo::exists reports false for it.
    const Case cases[] = {
        { "a free name", [](const QString&) {}, NoReplaceRename::Renamed },
        { "a file of that name", [](const QString& t) { WriteTestFile(t, "the other book"); },
            NoReplaceRename::NameTaken },
        { "a folder of that name", [](const QString& t) { QDir().mkpath(t); }, NoReplaceRename::NameTaken },
        { "a link that leads nowhere", [](const QString& t) { QFile::link(t + QStringLiteral(".gone"), t); },
            NoReplaceRename::NameTaken },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = MakeTestFolder(QStringLiteral("norename"));
        const QString work = folder + QStringLiteral("/.work");
        const QString target = folder + QStringLiteral("/三国.pfq");
        WriteTestFile(work, "this book");
        c.occupy(target);
        // Captured before the rename, so the checks below can show the occupant kept its kind.
        const QFileInfo before(target);
        EXPECT_EQ(RenameWithoutReplacing(work, target), c.expected);
        if (c.expected == NoReplaceRename::Renamed) {
            EXPECT_EQ(ReadTestFile(target), QByteArray("this book"));
            EXPECT_FALSE(QFileInfo::exists(work)) << "the old name is gone";
        } else {
            EXPECT_EQ(ReadTestFile(work), QByteArray("this book"));
            EXPECT_EQ(QFileInfo(target).isSymLink(), before.isSymLink());
            EXPECT_EQ(QFileInfo(target).isDir(), before.isDir());
            if (before.isFile()) {
                EXPECT_EQ(ReadTestFile(target), QByteArray("the other book"));
            }
        }
    }
    const QString folder = MakeTestFolder(QStringLiteral("norename-missing"));
    // A missing source fails outright and creates nothing at the target.
    EXPECT_EQ(RenameWithoutReplacing(folder + QStringLiteral("/none"), folder + QStringLiteral("/book.pfq")),
        NoReplaceRename::Failed);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/book.pfq")));
}

class DeleteFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The saved roots are restored in TearDown, so a test that changes the list does not pass
        // it on to later tests.
        m_savedRoots = DeleteFolderRoots();
        m_root = MakeTestFolder(QStringLiteral("deleteroot"));
        m_outside = MakeTestFolder(QStringLiteral("outside"));
        WriteTestFile(m_outside + QStringLiteral("/keep.txt"), "keep");
        SetDeleteFolderRoots({ m_root });
    }
    void TearDown() override { SetDeleteFolderRoots(m_savedRoots); }

    // Files at three depths plus an empty folder, so a deletion must handle both nesting and empty
    // directories.
    QString MakeTree(const QString& name)
    {
        const QString top = m_root + QLatin1Char('/') + name;
        WriteTestFile(top + QStringLiteral("/a.txt"), "a");
        WriteTestFile(top + QStringLiteral("/sub/b.txt"), "b");
        WriteTestFile(top + QStringLiteral("/sub/deeper/c.txt"), "c");
        QDir().mkpath(top + QStringLiteral("/empty"));
        return top;
    }

    QStringList m_savedRoots;
    QString m_root;
    QString m_outside;
};

TEST_F(DeleteFolderTest, EmptiesTheFolderAndKeepsItWithoutRemoveSelf)
{
    const QString top = MakeTree(QStringLiteral("temp"));
    EXPECT_TRUE(DeleteFolder(top, false));
    EXPECT_TRUE(QFileInfo(top).isDir());
    // Hidden and system entries are included, so nothing at all may remain.
    EXPECT_TRUE(QDir(top).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

TEST_F(DeleteFolderTest, RemovesTheFolderItselfWithRemoveSelf)
{
    const QString top = MakeTree(QStringLiteral("shelf"));
    // A trailing slash on the path is accepted.
    EXPECT_TRUE(DeleteFolder(top + QLatin1Char('/'), true));
    EXPECT_FALSE(QFileInfo::exists(top));
}

TEST_F(DeleteFolderTest, AFolderNamedInGbkGoesWithWhatItHolds)
{
    // 旧书 in GBK, with a book of the same bytes inside: a shelf folder from a Chinese archive.
    const QString top = m_root + u'/' + PathFromNative(QByteArray("\xBE\xC9\xCA\xE9"));
    ASSERT_EQ(::mkdir(NativePath(top).constData(), 0755), 0);
    QFile inside;
    ASSERT_TRUE(OpenNative(
        inside, top + u'/' + PathFromNative(QByteArray("\xBE\xC9\xCA\xE9.pfq")), QIODevice::WriteOnly));
    inside.close();
    EXPECT_TRUE(DeleteFolder(top, true));
    EXPECT_FALSE(NativeExists(top));

    // And renamed by its bytes: to a name GBK users read, never over one that is taken.
    const QString from = m_root + u'/' + PathFromNative(QByteArray("\xD0\xC2"));
    ASSERT_EQ(::mkdir(NativePath(from).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkdir(m_root + QStringLiteral("/taken")));
    // A taken folder name refuses the rename; a free UTF-8 name then takes the folder.
    EXPECT_EQ(RenameWithoutReplacing(from, m_root + QStringLiteral("/taken")), NoReplaceRename::NameTaken);
    EXPECT_EQ(RenameWithoutReplacing(from, m_root + QStringLiteral("/新")), NoReplaceRename::Renamed);
    EXPECT_FALSE(NativeExists(from));
    EXPECT_TRUE(QFileInfo(m_root + QStringLiteral("/新")).isDir());
}

TEST_F(DeleteFolderTest, RefusesDangerousPathsAndTouchesNothing)
{
    const QString top = MakeTree(QStringLiteral("kept"));
    const QString relative = QDir::current().relativeFilePath(top);
    // Empty, the file system root, relative paths, the root itself with or without a slash, an
    // outside folder, a .. escape and a missing folder: each is refused.
    for (const QString& path : QStringList { QString(), QStringLiteral("/"), QStringLiteral("//"),
             QStringLiteral("kept"), relative, m_root, m_root + QStringLiteral("/"), m_outside,
             m_root + QStringLiteral("/../outside"), m_root + QStringLiteral("/missing") }) {
        EXPECT_FALSE(DeleteFolder(path, true)) << path.toStdString();
    }
    // The tree and the outside file both survive all of those refusals.
    EXPECT_TRUE(QFileInfo::exists(top + QStringLiteral("/sub/deeper/c.txt")));
    EXPECT_TRUE(QFileInfo::exists(m_outside + QStringLiteral("/keep.txt")));
}

TEST_F(DeleteFolderTest, RemovesLinksButNeverTheirTargets)
{
    const QString top = MakeTree(QStringLiteral("links"));
    ASSERT_TRUE(QFile::link(m_outside, top + QStringLiteral("/sub/to-folder")));
    ASSERT_TRUE(QFile::link(m_outside + QStringLiteral("/keep.txt"), top + QStringLiteral("/to-file")));
    ASSERT_TRUE(QFile::link(m_root + QStringLiteral("/nowhere"), top + QStringLiteral("/dangling")));
    // Links to a folder, to a file and to nothing are removed as links and are not followed.
    EXPECT_TRUE(DeleteFolder(top, true));
    EXPECT_FALSE(QFileInfo::exists(top));
    EXPECT_EQ(ReadTestFile(m_outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
}

TEST_F(DeleteFolderTest, RefusesALinkAsThePathAndALinkLeadingOutside)
{
    const QString link = m_root + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(m_outside, link));
    QDir().mkpath(m_outside + QStringLiteral("/inner"));
    WriteTestFile(m_outside + QStringLiteral("/inner/x.txt"), "x");
    // Both the link inside the root and a folder reached through it are refused, because their
    // real place is outside the roots.
    EXPECT_FALSE(DeleteFolder(link, false));
    EXPECT_FALSE(DeleteFolder(link + QStringLiteral("/inner"), true));
    EXPECT_TRUE(QFileInfo::exists(m_outside + QStringLiteral("/inner/x.txt")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST_F(DeleteFolderTest, TheFileSystemRootIsNoRoot)
{
    const QString top = MakeTree(QStringLiteral("underslash"));
    // The tree lies under /, yet / as the only root still allows no deletion.
    SetDeleteFolderRoots({ QStringLiteral("/") });
    EXPECT_FALSE(DeleteFolder(top, true));
    EXPECT_TRUE(QFileInfo::exists(top + QStringLiteral("/a.txt")));
}

TEST_F(DeleteFolderTest, ARootReachedThroughALinkStillCounts)
{
    const QString realRoot = MakeTestFolder(QStringLiteral("realroot"));
    const QString linkedRoot = MakeTestFolder(QStringLiteral("linkparent")) + QStringLiteral("/root");
    ASSERT_TRUE(QFile::link(realRoot, linkedRoot));
    SetDeleteFolderRoots({ linkedRoot });
    WriteTestFile(realRoot + QStringLiteral("/temp/x.txt"), "x");
    // The root is given as a link; a folder under it is accepted, and the folder behind the link
    // is the one that goes.
    EXPECT_TRUE(DeleteFolder(linkedRoot + QStringLiteral("/temp"), true));
    EXPECT_FALSE(QFileInfo::exists(realRoot + QStringLiteral("/temp")));
}

namespace {
// Makes one file impossible to delete for as long as it lives: a read-only parent folder, which
// stops root too while the guard holds back root's overrides of file permissions.
class UndeletableFile
{
public:
    explicit UndeletableFile(const QString& path)
        : m_folder(QFileInfo(path).absolutePath())
    {
        // m_ok needs both the bind and the change to read-and-execute for the owner to succeed.
        m_ok = m_bind.ok() && QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~UndeletableFile()
    {
        // Restoring write permission lets the later DeleteFolder call and the test cleanup remove
        // the folder.
        QFile::setPermissions(
            m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    UndeletableFile(const UndeletableFile&) = delete;
    UndeletableFile& operator=(const UndeletableFile&) = delete;
    bool ok() const { return m_ok; }

private:
    // Held for the guard's whole life, so it is already in effect when the constructor changes the
    // mode and is released only after the destructor has restored it.
    FilePermissionsBind m_bind;
    QString m_folder;
    bool m_ok = false;
};
} // namespace

TEST_F(DeleteFolderTest, StopsAtTheFirstEntryThatCannotGo)
{
    const QString top = MakeTree(QStringLiteral("locked"));
    const QString stuck = top + QStringLiteral("/sub/b.txt");
    {
        const UndeletableFile guard(stuck);
        ASSERT_TRUE(guard.ok());
        // The deletion fails part way, and the top folder is still there.
        EXPECT_FALSE(DeleteFolder(top, true));
        EXPECT_TRUE(QFileInfo::exists(stuck));
        EXPECT_TRUE(QFileInfo(top).isDir());
    }
    // Once the folder is writable again, the same call finishes the job.
    EXPECT_TRUE(DeleteFolder(top, true));
    EXPECT_FALSE(QFileInfo::exists(top));
}

TEST_F(DeleteFolderTest, TreesTooDeepToWalkSafelyAreLeftInPlace)
{
    // Fails for root too: the walk refuses to hold more open folders than its limit.
    const QString top = m_root + QStringLiteral("/deep");
    QString path = top;
    // 140 nested levels below top.
    for (int level = 0; level < 140; ++level)
        path += QStringLiteral("/d");
    ASSERT_TRUE(QDir().mkpath(path));
    WriteTestFile(path + QStringLiteral("/bottom.txt"), "x");
    EXPECT_FALSE(DeleteFolder(top, true));
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("/bottom.txt")));
}

TEST(DeleteFolderRoots, DefaultToTheApplicationAndUserDataFolders)
{
    const QStringList saved = DeleteFolderRoots();
    const QStringList roots = saved;
    EXPECT_TRUE(roots.contains(QCoreApplication::applicationDirPath()));
    // The defaults are the application folder and an application subfolder of the XDG config and
    // data homes, read from the environment.
    EXPECT_TRUE(roots.contains(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Tavio")));
    EXPECT_TRUE(roots.contains(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tavio")));

    // With the defaults, a folder inside the user-data folder may go, one elsewhere may not.
    const QString dataTemp = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tavio/scratch");
    WriteTestFile(dataTemp + QStringLiteral("/x.txt"), "x");
    EXPECT_TRUE(DeleteFolder(dataTemp, true));
    const QString elsewhere = MakeTestFolder(QStringLiteral("elsewhere"));
    // A fresh test folder lies outside every default root, so it is kept.
    EXPECT_FALSE(DeleteFolder(elsewhere, true));
    EXPECT_TRUE(QFileInfo(elsewhere).isDir());
}
