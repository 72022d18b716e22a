/*
 * Tests the layer that lets a QString carry any native path byte sequence. PathFromNative turns
 * bytes into a string, and NativePath gives back exactly those bytes. HasNonUtf8Bytes tells
 * whether any bytes had to be carried outside plain UTF-8, and DisplayPath shows such components
 * read as GBK. The Native* file helpers are run on real files and folders made with POSIX calls
 * under MakeTestFolder, because their GBK names cannot be made through Qt. AnsiFormOfPath and
 * PathFromAnsiForm turn a path into GBK text and back, and the second one looks at the folders on
 * disk to choose between names that read alike.
 */
#include "nativepath.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

// 旧书 in GBK, as an archive made on Chinese Windows names it.
const QByteArray kGbkName = QByteArray("\xBE\xC9\xCA\xE9", 4);

// Creates the file through open and write, so its name reaches the file system byte for byte with
// no Qt name encoding between. Returns true only if the whole buffer was written and close
// succeeded.
bool MakeNativeFile(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A short or failed write makes written false; the file is still closed on the next line, so
    // the descriptor never leaks.
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

} // namespace

// Each case goes from native bytes to a string and back, and must come out unchanged.
TEST(NativePath, EveryByteSequenceComesBackAsItWasGiven)
{
    const struct
    {
        const char* what;
        QByteArray native;
        // True when the whole byte sequence is valid UTF-8; it picks which of the two checks below
        // applies.
        bool utf8;
    } cases[] = {
        { "ASCII", "/books/a.pfq", true },
        { "UTF-8 Chinese", "/\xE4\xB9\xA6/\xE6\x97\xA7.pfq", true },
        { "a character above U+FFFF", "/\xF0\x9F\x93\x96.pfq", true },
        { "GBK name", "/books/" + kGbkName + ".pfq", false },
        { "UTF-8 folder, GBK name", "/\xE4\xB8\x8B\xE8\xBD\xBD/" + kGbkName + ".txt", false },
        { "neither UTF-8 nor GBK", QByteArray("/x/\xFF\xFE\x80\x80.pfq"), false },
        { "a surrogate spelled in UTF-8", QByteArray("/x/\xED\xB2\x80.pfq"), false },
        { "an overlong slash", QByteArray("/x/\xC0\xAF.pfq"), false },
        { "a cut character at the end", QByteArray("/x/\xE4\xB9"), false },
        { "a raw byte beside a character above U+FFFF", QByteArray("/\xF0\x9F\x93\x96\x80"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = PathFromNative(c.native);
        EXPECT_EQ(NativePath(path), c.native);
        EXPECT_EQ(HasNonUtf8Bytes(path), !c.utf8);
        // Valid UTF-8 must read the same as QFile::decodeName, so ordinary paths look as they do
        // everywhere else in Qt. Other bytes must be carried without any of them turning into
        // U+FFFD.
        if (c.utf8)
            EXPECT_EQ(path, QFile::decodeName(c.native)) << "read as Qt reads it";
        else
            EXPECT_FALSE(path.contains(QChar::ReplacementCharacter)) << "no byte lost";
    }
}

TEST(NativePath, APathTypedInUnicodeIsUtf8AndHasNoOtherBytes)
{
    // The pair of U+10080 has the escapes' range as its second half.
    for (const QString& path : { QStringLiteral("/书/旧.pfq"), QString::fromUcs4(U"/\U00010080.pfq") }) {
        EXPECT_FALSE(HasNonUtf8Bytes(path));
        // For a path with no foreign bytes, the native form is plain UTF-8 and the display form is
        // the path itself.
        EXPECT_EQ(NativePath(path), path.toUtf8());
        EXPECT_EQ(DisplayPath(path), path);
    }
}

// The UTF-8 folder stays as it is, and each non-UTF-8 component is decoded as GBK on its own, here
// twice in the same path.
TEST(DisplayPath, ShowsTheComponentsThatAreNoUtf8AsGbk)
{
    EXPECT_EQ(DisplayPath(PathFromNative(
                  QByteArray("/\xE4\xB8\x8B\xE8\xBD\xBD/" + kGbkName + "/" + kGbkName + ".pfq"))),
        QStringLiteral("/下载/旧书/旧书.pfq"));
    // Bytes that are no GBK either still show, as replacement characters, never as escapes.
    const QString neither = DisplayPath(PathFromNative(QByteArray("/x/\xFF\xFF.pfq")));
    // Only the ends are checked, because how many replacement characters the bad bytes give is not
    // fixed by this test.
    EXPECT_TRUE(neither.startsWith(QStringLiteral("/x/")));
    EXPECT_TRUE(neither.endsWith(QStringLiteral(".pfq")));
    // The shown text must hold nothing that NativePath would read back as raw bytes.
    EXPECT_FALSE(HasNonUtf8Bytes(neither));
}

TEST(NativeArguments, KeepTheBytesOfEveryArgument)
{
    QByteArray name = "/books/" + kGbkName + ".pfq";
    char program[] = "Tavio";
    char flag[] = "noshowapp";
    char* argv[] = { program, name.data(), flag, nullptr };
    // argc is 3, so the null pointer is not counted. argv[0], the program, is dropped, which
    // leaves the GBK name and the flag.
    const QStringList arguments = NativeArguments(3, argv);
    ASSERT_EQ(arguments.size(), 2);
    EXPECT_EQ(NativePath(arguments[0]), name);
    EXPECT_EQ(arguments[1], QStringLiteral("noshowapp"));
}

TEST(NativeFiles, AFileNamedInGbkIsFoundReadListedAndWritten)
{
    const QString folder = MakeTestFolder(QStringLiteral("native-files"));
    const QByteArray native = QFile::encodeName(folder) + '/' + kGbkName + ".txt";
    ASSERT_TRUE(MakeNativeFile(native, "text"));
    // The string carries the GBK bytes in escaped form, so Qt encodes it to other bytes and misses
    // the file.
    const QString path = PathFromNative(native);
    ASSERT_FALSE(QFileInfo::exists(path)) << "Qt alone would not find it";

    EXPECT_TRUE(NativeIsFile(path));
    EXPECT_FALSE(NativeIsFolder(path));
    // The size is 4, the length of "text".
    EXPECT_EQ(NativeFileSize(path), 4);
    EXPECT_TRUE(NativeIsWritable(path));
    QByteArray read;
    EXPECT_TRUE(ReadNativeFile(path, read, 100));
    EXPECT_EQ(read, QByteArray("text"));
    // With a limit of 3 a 4-byte file fails to read, so the limit is on the whole file and not a
    // truncation.
    EXPECT_FALSE(ReadNativeFile(path, read, 3)) << "more than allowed";

    QFile append;
    // OpenNative points the QFile at the real GBK name; Append leaves "text" in place and adds "
    // more" after it.
    ASSERT_TRUE(OpenNative(append, path, QIODevice::WriteOnly | QIODevice::Append));
    append.write(" more");
    append.close();
    EXPECT_TRUE(ReadNativeFile(path, read, 100));
    EXPECT_EQ(read, QByteArray("text more"));

    // A folder with the same GBK stem sits beside the file, so the listing must tell file from
    // folder.
    ASSERT_EQ(::mkdir(QByteArray(QFile::encodeName(folder) + '/' + kGbkName).constData(), 0755), 0);
    const std::vector<NativeEntry> entries = NativeFolderEntries(folder);
    // Exactly two entries, which shows that "." and ".." are not listed.
    ASSERT_EQ(entries.size(), 2u);
    const auto named = [&](const QString& name) {
        return std::find_if(
            entries.begin(), entries.end(), [&](const NativeEntry& e) { return e.name == name; });
    };
    const auto file = named(PathFromNative(QByteArray(kGbkName + ".txt")));
    ASSERT_NE(file, entries.end());
    EXPECT_EQ(file->kind, NativeKind::File);
    const auto sub = named(PathFromNative(kGbkName));
    ASSERT_NE(sub, entries.end());
    EXPECT_EQ(sub->kind, NativeKind::Folder);
    // A name taken from the listing, joined to the folder, reaches the entry again.
    EXPECT_TRUE(NativeIsFolder(folder + u'/' + sub->name));
    EXPECT_FALSE(NativeExists(folder + QStringLiteral("/missing")));
}

TEST(AbsoluteNativePath, ARelativeNameInAFolderNamedInGbkKeepsTheFolderBytes)
{
    const QString folder = MakeTestFolder(QStringLiteral("native-cwd"));
    const QByteArray native = QFile::encodeName(folder) + '/' + kGbkName;
    ASSERT_EQ(::mkdir(native.constData(), 0755), 0);
    const QString before = QDir::currentPath();
    // The working directory is moved with raw bytes, because Qt could not name this folder.
    ASSERT_EQ(::chdir(native.constData()), 0);
    // Dot components are folded against the working directory: "./sub/../a.pfq" becomes "a.pfq"
    // inside the GBK folder.
    const QString absolute = AbsoluteNativePath(QStringLiteral("./sub/../a.pfq"));
    // The old directory is restored before any expectation, so later tests do not run inside the
    // test folder.
    ASSERT_TRUE(QDir::setCurrent(before));
    EXPECT_EQ(NativePath(absolute), native + "/a.pfq");
    // For an absolute path only the folding applies: "/a/./b/../c" gives "/a/c".
    EXPECT_EQ(AbsoluteNativePath(QStringLiteral("/a/./b/../c")), QStringLiteral("/a/c"));
}

TEST(CopyNativeFileOver, ReplacesTheTargetWholeOrLeavesItAsItWas)
{
    const QString folder = MakeTestFolder(QStringLiteral("native-copy"));
    const QByteArray source = QFile::encodeName(folder) + "/from/" + kGbkName + ".pfq";
    const QByteArray target = QFile::encodeName(folder) + "/to/" + kGbkName + ".pfq";
    ASSERT_EQ(::mkdir(QByteArray(QFile::encodeName(folder) + "/from").constData(), 0755), 0);
    ASSERT_EQ(::mkdir(QByteArray(QFile::encodeName(folder) + "/to").constData(), 0755), 0);
    const QByteArray book = QByteArray(3 << 20, 'b') + "end"; // more than one chunk
    ASSERT_TRUE(MakeNativeFile(source, book));
    ASSERT_TRUE(MakeNativeFile(target, "old"));
    const QString to = PathFromNative(target);

    const struct
    {
        const char* what;
        QString source;
        bool copied;
    } cases[] = {
        { "a source that is not there", PathFromNative(QByteArray(QFile::encodeName(folder) + "/missing")),
            false },
        { "a source named in GBK", PathFromNative(source), true },
    };
    // The missing source runs first, while the target still holds "old", so a failed copy must
    // leave it untouched. The GBK source then replaces it whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CopyNativeFileOver(c.source, to), c.copied);
        QByteArray read;
        EXPECT_TRUE(ReadNativeFile(to, read, 4 << 20));
        EXPECT_EQ(read, c.copied ? book : QByteArray("old"));
        // Only the target is in the "to" folder after each copy, so no temporary or partial file
        // is left.
        EXPECT_EQ(NativeFolderEntries(FolderOfPath(to)).size(), 1u) << "nothing is left beside it";
    }
    // A target whose folder does not exist makes the copy fail.
    EXPECT_FALSE(CopyNativeFileOver(PathFromNative(source), to + QStringLiteral("/../../gone/x.pfq")));
}

// A path in a hand-off or a project file is GBK text: a UTF-8 name in its GBK form, a GBK name as
// its bytes. Read back, each name is found as the folder holds it, UTF-8 first.
TEST(AnsiFormOfPath, CarriesUtf8AndGbkNamesAndFindsThemAgain)
{
    const QString root = MakeTestFolder(QStringLiteral("ansi-form"));
    const QByteArray rootBytes = QFile::encodeName(root);
    // 旧书.txt named in GBK inside 新书 named in UTF-8; 漫画 both ways, side by side.
    ASSERT_EQ(::mkdir(QByteArray(rootBytes + "/新书").constData(), 0755), 0);
    ASSERT_TRUE(MakeNativeFile(rootBytes + "/新书/" + kGbkName + ".txt", "text"));
    ASSERT_EQ(::mkdir(QByteArray(rootBytes + "/漫画").constData(), 0755), 0);
    // This is the GBK-named twin of the UTF-8 folder made just above.
    ASSERT_EQ(::mkdir(QByteArray(rootBytes + "/\xC2\xFE\xBB\xAD").constData(), 0755), 0);
    const struct
    {
        const char* what;
        QByteArray native;
        bool hasForm;
        QByteArray text; // the GBK text, when it has one
    } cases[] = {
        { "a UTF-8 path", rootBytes + "/新书", true, rootBytes + Gbk("/新书") },
        { "a GBK name in a UTF-8 folder", rootBytes + "/新书/" + kGbkName + ".txt", true,
            rootBytes + Gbk("/新书/") + kGbkName + ".txt" },
        { "the UTF-8 one of two alike", rootBytes + "/漫画", true, rootBytes + Gbk("/漫画") },
        { "a name of bytes that are no GBK", rootBytes + "/\x80\xFF", false, {} },
        { "a character GBK lacks", rootBytes + "/\xF0\x9F\x93\x9A", false, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = PathFromNative(c.native);
        AnsiString text;
        // False when some component has no GBK form, as with bytes that are not GBK or a character
        // GBK lacks.
        ASSERT_EQ(AnsiFormOfPath(path, text), c.hasForm);
        if (!c.hasForm) {
            // With no GBK form, AnsiPathText falls back to ToAnsi of the whole string.
            EXPECT_EQ(AnsiPathText(path), ToAnsi(path));
            continue;
        }
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(AnsiPathText(path), c.text);
        // Reading the GBK text back must reach the entry as the folder holds it, whether that is a
        // UTF-8 or a GBK name.
        EXPECT_EQ(NativePath(PathFromAnsiForm(text)), c.native);
    }
    // Of two folders that read alike, the GBK one is reached by its bytes when no UTF-8 one is there.
    ASSERT_EQ(::rmdir(QByteArray(rootBytes + "/漫画").constData()), 0);
    EXPECT_EQ(NativePath(PathFromAnsiForm(rootBytes + Gbk("/漫画"))), rootBytes + "/\xC2\xFE\xBB\xAD");
    // A name that is not there stays UTF-8: the path names nothing.
    EXPECT_EQ(NativePath(PathFromAnsiForm(rootBytes + Gbk("/没有"))), rootBytes + "/没有");
}
