/*
 * Tests IniFile, a GBK-aware INI reader and writer that keeps the loaded bytes and reworks a
 * section only once it is changed. Section and key names match without regard to case in
 * single-byte letters only, so GBK trail bytes are compared exactly. For duplicates, the first key
 * wins and repeated sections merge into the first one, and a save drops the repeats once a section
 * has been changed. FromText loads straight from bytes, while the file tests use the test-folder
 * helpers to check save, load and size limits on disk. Many checks compare toBytes output byte for
 * byte, which pins down line ends, where new keys go and which lines survive a rewrite.
 */
#include "gbkscan.h"
#include "inifile.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

IniFile FromText(const QByteArray& bytes)
{
    // Loads without touching the file system. The returned object must hold its own data, which
    // the lifetime test also relies on.
    IniFile ini;
    ini.loadFromBytes(bytes);
    return ini;
}

} // namespace

TEST(IniFile, SectionsAndKeysMatchWithoutRegardToCase)
{
    const IniFile ini = FromText("[inTavio]\r\nFullScreen=0\r\n");
    EXPECT_TRUE(ini.sectionExists("INTAVIO"));
    EXPECT_TRUE(ini.valueExists("intavio", "fullscreen"));
    EXPECT_EQ(ini.readString("InTavio", "FULLSCREEN"), QByteArray("0"));
}

TEST(IniFile, ChineseSectionAndKeyNamesMatchByteForByte)
{
    // 中 and 申 differ only in GBK bytes, which must never be case-folded.
    const IniFile ini = FromText(Gbk("[书签]\r\n中=1\r\n"));
    EXPECT_TRUE(ini.valueExists(Gbk("书签"), Gbk("中")));
    EXPECT_FALSE(ini.valueExists(Gbk("书签"), Gbk("申")));
}

TEST(IniFile, CloseBracketAsTrailByteDoesNotEndTheSectionName)
{
    // 乚 is 81 5D: its trail byte is "]".
    const AnsiString name = Gbk("乚乚");
    // Confirms the premise: the name's second byte is "]", so a parser that stopped at the first
    // "]" would cut the name short.
    ASSERT_EQ(name.at(1), ']');
    const IniFile ini = FromText("[" + name + "]\r\nk=v\r\n");
    EXPECT_EQ(ini.sections(), QList<AnsiString> { name });
    EXPECT_EQ(ini.readString(name, "k"), QByteArray("v"));
}

TEST(IniFile, FirstOfDuplicateKeysWinsAndDuplicateSectionsMerge)
{
    // K repeats k in another case, so its value 2 is ignored. [A] reopens [a], so j joins it and
    // only two sections remain. keys lists names in the order they appear.
    const IniFile ini = FromText("[a]\r\nk=1\r\nK=2\r\n[b]\r\nx=1\r\n[A]\r\nj=3\r\n");
    EXPECT_EQ(ini.readInteger("a", "k", 0), 1);
    EXPECT_EQ(ini.readInteger("a", "j", 0), 3);
    EXPECT_EQ(ini.sections().size(), 2);
    EXPECT_EQ(ini.keys("a"), (QList<AnsiString> { "k", "j" }));
}

TEST(IniFile, MergedSectionIsSavedWithEachKeyOnce)
{
    IniFile ini = FromText("[inTavio]\r\nShowClock=1\r\nx=1\r\n[b]\r\ny=1\r\n; note\r\n"
                           "[INTAVIO]\r\nshowclock=0\r\nz=2\r\nX=5\r\n");
    // Only the first ShowClock changes. On save, the later showclock and X repeats and the second
    // header disappear, and the unique z moves into the first section.
    ini.writeBool("inTavio", "ShowClock", false);
    EXPECT_EQ(
        ini.toBytes(), QByteArray("[inTavio]\r\nShowClock=0\r\nx=1\r\nz=2\r\n[b]\r\ny=1\r\n; note\r\n"));
}

// A section is read from the loaded bytes until it is changed, and parsed into lines then: both
// must read and save alike. Each file is read and saved untouched, and again after every section
// was changed and changed back.
TEST(IniFile, ASectionReadsAndSavesTheSameBeforeAndAfterItIsChanged)
{
    // i % 35 repeats k0 to k4 for i = 35 to 39, giving 35 distinct keys. For example, k3 is set to
    // 3 and later to 38, and the first wins.
    QByteArray large = "[big]\r\n";
    for (int i = 0; i < 40; ++i)
        large += "k" + QByteArray::number(i % 35) + " = " + QByteArray::number(i) + "\r\n";
    // The cases cover CRLF, LF and CR line ends, a last line without an end, keys before any
    // section, repeated sections, empty sections, a GBK name whose trail byte is "]", and a
    // section large enough to use the index.
    const QByteArray files[] = {
        "[a]\r\nk=1\r\nK=2\r\n; note\r\n\r\n[b]\r\n x = 1 \r\n=junk\r\nnoequals\r\n",
        "top=1\r\n; preamble\r\n[s]\r\nk=v",
        "[lf]\nk=1\nj=2\n[cr]\rk=3\rj=4\r[mixed]\n\rk=5\r\n",
        "[dup]\r\nk=1\r\n[other]\r\nq=1\r\n[DUP]\r\nk=2\r\nm=3\r\n",
        "[empty]\r\n[also]\r\n\r\n[last]\r\n",
        "[" + Gbk("乚乚") + "]\r\n" + Gbk("中") + "=" + Gbk("书签") + "\r\n",
        large,
    };
    for (const QByteArray& file : files) {
        SCOPED_TRACE(file.toStdString());
        const IniFile untouched = FromText(file);
        IniFile changed = FromText(file);
        for (const AnsiString& section : untouched.sections()) {
            // Writing and deleting a probe key forces each section to be parsed into lines while
            // leaving no net change, so the output must match the untouched copy.
            changed.writeString(section, "~probe", "1");
            changed.deleteKey(section, "~probe");
        }
        EXPECT_EQ(untouched.toBytes(), changed.toBytes());
        EXPECT_EQ(untouched.sections(), changed.sections());
        for (const AnsiString& section : untouched.sections()) {
            EXPECT_EQ(untouched.keys(section), changed.keys(section));
            for (const AnsiString& key : untouched.keys(section)) {
                EXPECT_EQ(untouched.readString(section, key), changed.readString(section, key));
                // Looks up the upper-case key on the untouched object, so case-blind matching is
                // checked on unparsed sections too.
                EXPECT_EQ(
                    untouched.readString(section, AnsiUpperCase(key)), changed.readString(section, key));
            }
        }
    }
    const IniFile big = FromText(large);
    EXPECT_EQ(big.keys("big").size(), 35);
    EXPECT_EQ(big.readInteger("BIG", "k3", -1), 3);
}

TEST(IniFile, ManySectionsStayFoundThroughWritesAndErasures)
{
    QByteArray text;
    // One hundred thousand sections, each ending with a blank line.
    for (int i = 0; i < 100000; ++i)
        text += "[s" + QByteArray::number(i) + "]\r\nk=" + QByteArray::number(i) + "\r\n\r\n";
    IniFile ini = FromText(text);
    EXPECT_EQ(ini.sections().size(), 100000);
    EXPECT_EQ(ini.readInteger("S99999", "K", -1), 99999);

    // A new key goes before the section's blank line; the keys after it are still found.
    ini.writeInteger("s5", "a", 1);
    ini.writeInteger("s5", "b", 2);
    // k already exists, so it is updated in place and the order stays k, a, b.
    ini.writeInteger("s5", "k", 50);
    EXPECT_EQ(ini.keys("s5"), (QList<AnsiString> { "k", "a", "b" }));
    EXPECT_EQ(ini.readInteger("s5", "b", -1), 2);
    EXPECT_EQ(ini.readInteger("s5", "k", -1), 50);

    ini.eraseSection("s4");
    ini.deleteKey("s5", "a");
    EXPECT_FALSE(ini.sectionExists("s4"));
    EXPECT_EQ(ini.readInteger("s5", "b", -1), 2);
    EXPECT_EQ(ini.readInteger("s6", "k", -1), 6);
    EXPECT_EQ(ini.readInteger("s99999", "k", -1), 99999);
    // s4 was erased, so writing to it appends a new section at the end instead of reusing its old
    // place.
    ini.writeInteger("s4", "k", 4);
    EXPECT_EQ(ini.sections().last(), QByteArray("s4"));
    // The new section is separated by the single blank line already ending s99999, which is not
    // doubled.
    EXPECT_TRUE(ini.toBytes().endsWith("[s99999]\r\nk=99999\r\n\r\n[s4]\r\nk=4\r\n"));
}

TEST(IniFile, LargeSectionFindsItsKeysThroughWritesDeletionsAndRepeats)
{
    // Past a few dozen lines a section finds its keys through its index: the same answers.
    QByteArray text = "[big]\r\n";
    for (int i = 0; i < 100; ++i)
        text += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    // KEY7 repeats Key7 in another case and is ignored. The key7 in [after] belongs to another
    // section and must not answer for [big].
    text += "KEY7=repeated\r\n; a note\r\n\r\n[after]\r\nkey7=other\r\n";
    IniFile ini = FromText(text);
    EXPECT_EQ(ini.readString("BIG", "key7"), QByteArray("7"));
    EXPECT_EQ(ini.keys("big").size(), 100);
    ini.writeInteger("big", "new", 1);
    // KEY99 matches the existing Key99, so the line keeps its original spelling "Key99" in the
    // output.
    ini.writeInteger("big", "KEY99", 990);
    ini.deleteKey("big", "key0");
    EXPECT_EQ(ini.readInteger("big", "new", -1), 1);
    EXPECT_EQ(ini.readInteger("big", "key99", -1), 990);
    EXPECT_EQ(ini.readInteger("big", "key50", -1), 50);
    EXPECT_FALSE(ini.valueExists("big", "key0"));
    EXPECT_EQ(ini.readString("after", "key7"), QByteArray("other"));
    const QByteArray bytes = ini.toBytes();
    // The new key goes after the note but before the blank line. The repeated KEY7 line and the
    // deleted Key0 line are gone from the save.
    EXPECT_TRUE(bytes.contains("Key99=990\r\n; a note\r\nnew=1\r\n\r\n[after]"))
        << bytes.right(80).toStdString();
    EXPECT_FALSE(bytes.contains("repeated"));
    EXPECT_FALSE(bytes.contains("Key0="));

    // Down below the index's size again, by deletions: still found.
    for (int i = 1; i < 90; ++i)
        ini.deleteKey("big", "key" + QByteArray::number(i));
    // After deleting key1 to key89, only Key90 to Key99 and new are left (11 keys), and lookups
    // still succeed.
    EXPECT_EQ(ini.readInteger("big", "Key95", -1), 95);
    EXPECT_EQ(ini.readInteger("big", "new", -1), 1);
}

TEST(IniFile, WhatIsReadOutlivesTheObjectAndItsBytes)
{
    // The parts stay in the loaded bytes while the object holds them; what a caller gets is its
    // own (the sanitizers see any read of freed bytes).
    AnsiString value;
    QList<AnsiString> keys, sections;
    IniFile copy;
    {
        QByteArray bytes = "[Sec]\r\nkey=value\r\nother=2\r\n";
        IniFile ini = FromText(bytes);
        // Overwriting the caller's buffer shows that the object no longer depends on it.
        bytes.fill('x');
        value = ini.readString("sec", "KEY");
        keys = ini.keys("sec");
        sections = ini.sections();
        // The copy must stay usable after ini is destroyed at the end of the scope.
        copy = ini;
    }
    EXPECT_EQ(value, QByteArray("value"));
    EXPECT_EQ(keys, (QList<AnsiString> { "key", "other" }));
    EXPECT_EQ(sections, QList<AnsiString> { "Sec" });
    EXPECT_EQ(copy.readInteger("sec", "other", 0), 2);
    // Reloading replaces the copy's bytes, yet the value taken earlier must stay intact.
    copy.loadFromBytes("[new]\r\nk=1\r\n");
    EXPECT_EQ(value, QByteArray("value"));
    EXPECT_EQ(copy.readInteger("new", "k", 0), 1);
}

TEST(IniFile, SectionNamesMatchCaseBlindOnlyInSingleByteLetters)
{
    // 0x41 "A" as the trail byte of a GBK character is no letter: "\x81\x41" and "\x81\x61" differ.
    const IniFile ini = FromText("[\x81\x41]\r\nk=1\r\n[\x81\x61]\r\nk=2\r\n");
    // The two headers differ only in a trail byte, so they stay two sections instead of merging.
    EXPECT_EQ(ini.sections().size(), 2);
    EXPECT_EQ(ini.readInteger("\x81\x41", "k", 0), 1);
    EXPECT_EQ(ini.readInteger("\x81\x61", "k", 0), 2);
}

TEST(IniFile, ReadsLfAndCrLineEndsAndTrimsBlanks)
{
    // "\n", "\r" and "\r\n" each end a line, and blanks, including tabs, are trimmed around keys
    // and values.
    const IniFile ini = FromText("[a]\nk1 = one \rk2=\ttwo\r\n");
    EXPECT_EQ(ini.readString("a", "k1"), QByteArray("one"));
    EXPECT_EQ(ini.readString("a", "k2"), QByteArray("two"));
}

TEST(IniFile, ValueKeepsEverythingAfterTheFirstEqualsSign)
{
    const IniFile ini = FromText("[a]\r\nurl=http://x/?a=b\r\n");
    // Only the first "=" splits the key from the value.
    EXPECT_EQ(ini.readString("a", "url"), QByteArray("http://x/?a=b"));
}

TEST(IniFile, UnknownLinesAndCommentsSurviveARewrite)
{
    const QByteArray text = "; top comment\r\n[a]\r\n; note\r\nk=1\r\njunk line\r\n\r\n[b]\r\nx=2\r\n";
    IniFile ini = FromText(text);
    // An unchanged file saves byte for byte, with comments, the junk line and the blank line kept.
    // Writing k then changes only its value in place.
    EXPECT_EQ(ini.toBytes(), text);
    ini.writeInteger("a", "k", 5);
    EXPECT_EQ(ini.toBytes(),
        QByteArray("; top comment\r\n[a]\r\n; note\r\nk=5\r\njunk line\r\n\r\n[b]\r\nx=2\r\n"));
}

TEST(IniFile, NewKeysGoBeforeTheBlankLinesEndingTheSection)
{
    IniFile ini = FromText("[a]\r\nk=1\r\n\r\n[b]\r\n");
    ini.writeString("a", "n", "2");
    // n goes after the last key but before the blank line that comes before [b].
    EXPECT_EQ(ini.toBytes(), QByteArray("[a]\r\nk=1\r\nn=2\r\n\r\n[b]\r\n"));
}

TEST(IniFile, NewSectionIsSeparatedByABlankLine)
{
    IniFile ini = FromText("[a]\r\nk=1\r\n");
    ini.writeBool("b", "on", true);
    ini.writeBool("b", "off", false);
    // A missing section is appended after one blank line, and its keys follow in the order they
    // were written.
    EXPECT_EQ(ini.toBytes(), QByteArray("[a]\r\nk=1\r\n\r\n[b]\r\non=1\r\noff=0\r\n"));
}

TEST(IniFile, WrittenValuesCannotForgeLines)
{
    IniFile ini;
    // CR and LF become spaces, so "x\r\n[inipub]" reads back as "x  [inipub]" and no new section
    // or key line can appear.
    ini.writeString("a", "k", "x\r\n[inipub]\r\nskinname=evil");
    // The newline in the key becomes a space. On reload the key's own "=" splits the line first,
    // so the key reads back as "bad key".
    ini.writeString("a", "bad\nkey=1", "v");
    const IniFile back = FromText(ini.toBytes());
    EXPECT_EQ(back.sections(), QList<AnsiString> { "a" });
    EXPECT_EQ(back.keys("a"), (QList<AnsiString> { "k", "bad key" }));
    EXPECT_EQ(back.readString("a", "k"), QByteArray("x  [inipub]  skinname=evil"));
}

TEST(IniFile, IntegersParseOrFallBackToTheDefault)
{
    struct Case
    {
        const char* text;
        qint32 expected;
    };
    // Decimal must fit in qint32, but "$" or "0x" hex takes any 32-bit pattern, so "$FFFFFFFF"
    // gives -1. Overflow, trailing text, fractions, empty text and a bare sign or prefix all
    // return the default.
    const Case cases[] = {
        { "12", 12 },
        { "+7", 7 },
        { "-5", -5 },
        { "$1F", 31 },
        { "0x1f", 31 },
        { "$FFFFFFFF", -1 },
        { "2147483647", 2147483647 },
        { "-2147483648", qint32(-2147483647 - 1) },
        { "2147483648", -99 },
        { "99999999999", -99 },
        { "12a", -99 },
        { "1.5", -99 },
        { "", -99 },
        { "-", -99 },
        { "$", -99 },
        { "$1FFFFFFFF", -99 },
    };
    for (const Case& c : cases) {
        const IniFile ini = FromText(QByteArray("[a]\r\nk=") + c.text + "\r\n");
        EXPECT_EQ(ini.readInteger("a", "k", -99), c.expected) << c.text;
    }
}

TEST(IniFile, BooleansAreAnyNonZeroIntegerAndBytesTheLow8Bits)
{
    // readBool goes through the integer parse: any non-zero value is true, and "yes" is no
    // integer, so the default comes back. readByte keeps the low 8 bits: 260 = 256 + 4 gives 4,
    // and -1 gives 255.
    const IniFile ini = FromText("[a]\r\nb2=2\r\nb0=0\r\nbx=yes\r\nn260=260\r\nn-1=-1\r\nnx=x\r\n");
    EXPECT_TRUE(ini.readBool("a", "b2", false));
    EXPECT_FALSE(ini.readBool("a", "b0", true));
    EXPECT_TRUE(ini.readBool("a", "bx", true));
    EXPECT_FALSE(ini.readBool("a", "bx", false));
    EXPECT_FALSE(ini.readBool("a", "missing", false));
    EXPECT_EQ(ini.readByte("a", "n260", 8), 4);
    EXPECT_EQ(ini.readByte("a", "n-1", 8), 255);
    EXPECT_EQ(ini.readByte("a", "nx", 8), 8);
}

TEST(IniFile, TimesOfDayParseOrFallBack)
{
    struct Case
    {
        const char* text;
        QTime expected;
    };
    const QTime fallback(23, 0, 0);
    // Hours must be 0 to 23 and minutes 0 to 59, and seconds are optional. Four fields, words,
    // empty text and negative numbers all fall back.
    const Case cases[] = {
        { "07:30:05", QTime(7, 30, 5) },
        { "7:30", QTime(7, 30, 0) },
        { "00:00:00", QTime(0, 0, 0) },
        { "25:00:00", fallback },
        { "12:60:00", fallback },
        { "noon", fallback },
        { "1:2:3:4", fallback },
        { "", fallback },
        { "-1:00:00", fallback },
    };
    for (const Case& c : cases) {
        const IniFile ini = FromText(QByteArray("[a]\r\nt=") + c.text + "\r\n");
        EXPECT_EQ(ini.readTime("a", "t", fallback), c.expected) << c.text;
    }
    IniFile out;
    out.writeTime("a", "t", QTime(7, 5, 9));
    // writeTime pads each field to two digits.
    EXPECT_EQ(out.readString("a", "t"), QByteArray("07:05:09"));
}

TEST(IniFile, SaveWritesGbkWithCrLfAndLoadReadsItBack)
{
    const QString folder = MakeTestFolder(QStringLiteral("ini-save"));
    const QString path = folder + QStringLiteral("/x.ini");
    IniFile ini;
    ini.writeString("inipub", "skinname", Gbk("经典"));
    ini.writeInteger("inipub", "Previewpos", 1);
    ASSERT_TRUE(ini.save(path));
    EXPECT_EQ(ReadTestFile(path), QByteArray("[inipub]\r\nskinname=") + Gbk("经典") + "\r\nPreviewpos=1\r\n");
    // Besides GBK bytes and CRLF line ends, the save must leave no file other than x.ini in the
    // folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList { QStringLiteral("x.ini") });

    // The constructor taking a path loads the file, and loaded reports whether that worked.
    IniFile back(path);
    EXPECT_TRUE(back.loaded());
    EXPECT_EQ(back.readString("INIPUB", "SkinName"), Gbk("经典"));
}

TEST(IniFile, SaveIntoAMissingFolderFailsAndLeavesNothing)
{
    const QString folder = MakeTestFolder(QStringLiteral("ini-missing"));
    IniFile ini;
    ini.writeString("a", "k", "v");
    EXPECT_FALSE(ini.save(folder + QStringLiteral("/no/such/x.ini")));
    EXPECT_FALSE(ini.save(QString()));
    // A failed save, whether into a missing folder or to an empty path, creates nothing, not even
    // the missing subfolders.
    EXPECT_TRUE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(IniFile, SaveReplacesTheOldFileWhole)
{
    const QString path = MakeTestFolder(QStringLiteral("ini-replace")) + QStringLiteral("/x.ini");
    WriteTestFile(path, QByteArray(4096, 'z'));
    IniFile ini;
    ini.writeString("a", "k", "v");
    ASSERT_TRUE(ini.save(path));
    // The old file is longer, so leftover tail bytes would show if save wrote over it in place
    // instead of replacing it.
    EXPECT_EQ(ReadTestFile(path), QByteArray("[a]\r\nk=v\r\n"));
}

TEST(IniFile, MissingAndOversizedFilesDoNotLoad)
{
    const QString folder = MakeTestFolder(QStringLiteral("ini-big"));
    IniFile missing;
    EXPECT_FALSE(missing.load(folder + QStringLiteral("/none.ini")));
    EXPECT_FALSE(missing.loaded());

    const QString big = folder + QStringLiteral("/big.ini");
    // Header plus kMaxFileSize bytes of padding goes over the limit, so the load fails and not
    // even section a at the start is read.
    WriteTestFile(big, "[a]\r\nk=1\r\n" + QByteArray(IniFile::kMaxFileSize, ';'));
    IniFile ini;
    EXPECT_FALSE(ini.load(big));
    EXPECT_FALSE(ini.sectionExists("a"));
}

TEST(IniFile, ReadBytes_takesAFileUpToItsLimitWhole)
{
    const QString path = MakeTestFolder(QStringLiteral("ini-limit")) + QStringLiteral("/limit.ini");
    const QByteArray text = "[a]\r\nk=1\r\n";
    WriteTestFile(path, text);
    // Limits one byte over, equal to and one byte under the file size: equal is accepted, and
    // under fails with the output left empty.
    for (const qsizetype limit : { text.size() + 1, text.size(), text.size() - 1 }) {
        QByteArray bytes;
        const bool read = IniFile::readBytes(path, bytes, limit);
        EXPECT_EQ(read, limit >= text.size()) << limit;
        EXPECT_EQ(bytes, read ? text : QByteArray()) << limit;
    }
}

TEST(IniFile, Utf8FileWithByteOrderMarkReadsAsGbk)
{
    // The literal is UTF-8, not Gbk(...). After the byte order mark, values are converted to GBK.
    const IniFile ini = FromText("\xEF\xBB\xBF[a]\r\nname=" + QByteArray("中文") + "\r\n");
    EXPECT_EQ(ini.readString("a", "name"), Gbk("中文"));
}

TEST(IniFile, KeysBeforeAnySectionAreNotReadButKept)
{
    // Lines before the first header belong to no section: they cannot be read, even under an empty
    // name, but they are saved unchanged.
    IniFile ini = FromText("k=1\r\n[a]\r\nk=2\r\n");
    EXPECT_EQ(ini.readInteger("", "k", 0), 0);
    EXPECT_EQ(ini.readInteger("a", "k", 0), 2);
    EXPECT_EQ(ini.toBytes(), QByteArray("k=1\r\n[a]\r\nk=2\r\n"));
}

TEST(IniFile, EraseSectionAndDeleteKey)
{
    IniFile ini = FromText("[a]\r\nk=1\r\nj=2\r\n[b]\r\nx=1\r\n");
    // Both calls match names without regard to case, and erasing b removes its header along with
    // its keys.
    ini.deleteKey("A", "K");
    ini.eraseSection("B");
    EXPECT_EQ(ini.toBytes(), QByteArray("[a]\r\nj=2\r\n"));
}
