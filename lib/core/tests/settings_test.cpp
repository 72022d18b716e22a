/*
 * Tests the settings layer that reads and writes the shared Tavio.ini under the test home's
 * .config/Tavio into the global TavioSet record. Many tests walk SettingsTable, whose rows give
 * each key its group, field reference, kind, accepted range, capacity, path kind and whether it is
 * written, so every key takes part without being listed. The Settings fixture removes the file,
 * points the application folder at a fresh test folder, sets program index 0 and clears TavioSet
 * around each test, so tests share only that record and the file. Saves are expected to merge.
 * Only keys this process changed since it read the file overwrite what others wrote meanwhile,
 * unknown keys and sections stay, and a save that changes nothing leaves the file untouched.
 */
#include "filenames.h"
#include "gbkscan.h"
#include "hostilesettings.h"
#include "inifile.h"
#include "settings.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Every test starts from no settings file, a fresh application folder and the reader's identity.
class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removed first, so LoadSettings sees no file unless the test writes one.
        QFile::remove(SettingsFile());
        m_appFolder = MakeTestFolder(QStringLiteral("settings-app"));
        // Defaults derived from the application folder, such as BkMark, paper and Wallpaper, then
        // point inside the test folder.
        SetAppFolder(m_appFolder);
        SetCurrentProgramIndex(0);
        // TavioSet is one global record, so resetting it keeps one test's values out of the next.
        TavioSet = TTavioSet {};
    }
    void TearDown() override
    {
        // An empty folder removes the override, and GetAppFolder falls back to the executable's
        // folder again.
        SetAppFolder(QString());
        QFile::remove(SettingsFile());
        TavioSet = TTavioSet {};
    }

    // The file the code under test is expected to use. GetSettingsFileName gives the same path in
    // its own test.
    static QString SettingsFile() { return TestHomeFolder() + QStringLiteral("/.config/Tavio/Tavio.ini"); }
    static void WriteSettingsFile(const QByteArray& bytes) { WriteTestFile(SettingsFile(), bytes); }
    // A fresh parse of the file on disk, independent of anything the settings code holds in
    // memory.
    static IniFile ReadSettingsFile() { return IniFile(SettingsFile()); }

    QString m_appFolder;
};

// Exact, case-sensitive search of the table by key.
const SettingDescriptor& Row(const char* key)
{
    for (const SettingDescriptor& row : SettingsTable()) {
        if (qstrcmp(row.key, key) == 0)
            return row;
    }
    // On a miss the test is marked failed, but a reference to the first row is still returned so
    // the caller can go on.
    ADD_FAILURE() << "no row " << key;
    return SettingsTable().front();
}

// A number near from that the row accepts and that differs from from.
qint32 AcceptedNear(const SettingDescriptor& row, qint32 from)
{
    // Searches outward from the start value, trying from+step before from-step and taking the
    // first value the row allows (any value if it has no accepts check). For a Byte row at 255,
    // 256 is skipped and 254 is returned. After 1999 steps it gives up and fails the test.
    for (qint32 step = 1; step < 2000; ++step) {
        for (const qint32 candidate : { from + step, from - step }) {
            if (row.kind == SettingKind::Byte && (candidate < 0 || candidate > 255))
                continue;
            if (!row.accepts || row.accepts(candidate))
                return candidate;
        }
    }
    ADD_FAILURE() << row.key << " accepts no other value";
    return from;
}

// A value of the row's kind that differs from its default and that the row accepts, derived from
// the row so that every key of the table takes part. Paths are absolute, and files exist.
void SetNonDefault(const SettingDescriptor& row, TTavioSet& set, int salt)
{
    // field(set) gives a variant of pointers into set, so each branch below changes that field in
    // place. Times get minute salt % 60, which keeps them valid for any salt: salt 75 gives
    // 06:15:07.
    const SettingFieldRef ref = row.field(set);
    // The salt makes each row's text or path distinct, so salt 3 gives the base 值3 under the test
    // home.
    const QString place = TestHomeFolder() + QStringLiteral("/值") + QString::number(salt);
    // Booleans are flipped, and numbers move to the nearest other value the row accepts.
    if (auto* b = std::get_if<bool*>(&ref))
        **b = !**b;
    else if (auto* u8 = std::get_if<quint8*>(&ref))
        **u8 = quint8(AcceptedNear(row, **u8));
    else if (auto* i = std::get_if<qint32*>(&ref))
        **i = AcceptedNear(row, **i);
    else if (auto* t = std::get_if<AnsiString*>(&ref)) {
        switch (row.path) {
        // Plain texts get GBK bytes plus the salt, so the round trip also covers non-ASCII
        // storage.
        case SettingPath::None:
            **t = Gbk("值") + QByteArray::number(salt);
            break;
        // Folder rows get a trailing slash.
        case SettingPath::Folder:
            **t = ToAnsi(place + QLatin1Char('/'));
            break;
        // File rows need an existing file, since a file path that leads nowhere is not saved, as
        // the saved-file test checks.
        case SettingPath::File:
            WriteTestFile(place + QStringLiteral(".jpg"), "x");
            **t = ToAnsi(place + QStringLiteral(".jpg"));
            break;
        // A recent book only needs an absolute path, so no file is made for it.
        case SettingPath::RecentBook:
            **t = ToAnsi(place + QStringLiteral(".pfq"));
            break;
        }
    } else if (auto* time = std::get_if<QTime*>(&ref))
        **time = QTime(6, salt % 60, 7);
}

// The field's value as a number (Booleans 0 or 1); 0 for texts and times.
qint32 NumberOf(const SettingDescriptor& row, TTavioSet& set)
{
    // Texts and times fall through to 0, so every row yields some number for the accepts check in
    // the hostile-values test.
    const SettingFieldRef ref = row.field(set);
    if (auto* b = std::get_if<bool*>(&ref))
        return **b ? 1 : 0;
    if (auto* u8 = std::get_if<quint8*>(&ref))
        return **u8;
    if (auto* i = std::get_if<qint32*>(&ref))
        return **i;
    return 0;
}

bool SameField(const SettingDescriptor& row, TTavioSet& a, TTavioSet& b)
{
    const SettingFieldRef y = row.field(b);
    // visit takes the pointer type held for record a, and std::get takes the same alternative from
    // b. Both references come from one row, so they always hold the same type.
    return std::visit([&](auto* p) { return *p == *std::get<decltype(p)>(y); }, row.field(a));
}

} // namespace

TEST_F(Settings, NoFileLoadsNothingAndLibInitFallsBackToDefaults)
{
    // With no file, LoadSettings reports false.
    EXPECT_FALSE(LoadSettings(kGroupAll));
    // LibInit must then set the table defaults and the derived colours from nothing.
    LibInit(0);
    EXPECT_EQ(TavioSet.autopagetime, 10);
    EXPECT_EQ(TavioSet.skinname, QByteArray("Tavio"));
    EXPECT_EQ(DarkBackgroundColor, RGBColor(48, 48, 48));
    EXPECT_EQ(GreyColor, RGBColor(128, 128, 128));
    EXPECT_FALSE(QFileInfo::exists(SettingsFile())); // defaults touch no file
}

TEST_F(Settings, FileWithoutReaderSectionGivesAutopagetime60)
{
    WriteSettingsFile("[inipub]\r\nRunfirst=0\r\n");
    TavioSet.autopagetime = 1;
    EXPECT_TRUE(LoadSettings(kGroupAll));
    // A file that exists but lacks the key gives 60. This differs from the table default of 10
    // that SetDefaultSettings uses.
    EXPECT_EQ(TavioSet.autopagetime, 60);
    EXPECT_FALSE(TavioSet.Runfirst);
}

TEST_F(Settings, DefaultsFollowTheTable)
{
    SetDefaultSettings();
    EXPECT_TRUE(TavioSet.Runfirst);
    EXPECT_EQ(TavioSet.Previewpos, 2);
    EXPECT_EQ(TavioSet.ClockPrompt, Gbk("时间到了！别看太久，注意休息。"));
    EXPECT_EQ(TavioSet.ClockPrompttime, QTime(23, 0, 0));
    EXPECT_EQ(TavioSet.TurnPageSpeed, 8);
    EXPECT_EQ(TavioSet.speechRate, -1);
    EXPECT_EQ(TavioSet.AssistLinecolor, 255);
    EXPECT_EQ(TavioSet.EditorColor, -16777211);
    EXPECT_EQ(TavioSet.EditorFontColor, -16777208);
    EXPECT_EQ(TavioSet.MakerTextLineColor, RGBColor(200, 200, 200));
    EXPECT_EQ(TavioSet.EditorName, Gbk("宋体"));
    EXPECT_EQ(TavioSet.Mi_Suffix, Gbk("篇 编 部 卷 章 集 回 节 折"));
    EXPECT_EQ(TavioSet.Mi_prefix, Gbk("第"));
    EXPECT_EQ(FromAnsi(TavioSet.recentBookMarkfile), m_appFolder + QStringLiteral("/BkMark/Tavio2.bkm"));
    EXPECT_EQ(FromAnsi(TavioSet.MakerPaper), m_appFolder + QStringLiteral("/paper/TavioPaper.jpg"));
    EXPECT_EQ(
        FromAnsi(TavioSet.MakerWallpaper), m_appFolder + QStringLiteral("/Wallpaper/TavioWallpaper.jpg"));
    EXPECT_EQ(FromAnsi(TavioSet.MyBookFolder), TestHomeFolder() + QStringLiteral("/Documents/Tavio Books/"));
    EXPECT_EQ(TavioSet.MakerSaveBookPath, TavioSet.MyBookFolder);
    EXPECT_FALSE(TavioSet.MakerBookMaker.isEmpty());
    for (const AnsiString& recent : TavioSet.Recentfile)
        EXPECT_TRUE(recent.isEmpty());
    EXPECT_EQ(TavioSet.autopagetime, 10);
}

TEST_F(Settings, MediaVolumeDefaultDependsOnTheProgram)
{
    struct Case
    {
        int programIndex;
        qint32 volume;
    };
    // Index 0 gets 20, and every other index, -1 included, gets 50.
    for (const Case c : { Case { 0, 20 }, Case { 1, 50 }, Case { 2, 50 }, Case { -1, 50 } }) {
        SetCurrentProgramIndex(c.programIndex);
        // The file holds only SpeechVolume, which must not be taken for MediaVolume. The value
        // comes from the default, whether loaded or set.
        WriteSettingsFile("[inTavio]\r\nSpeechVolume=40\r\n");
        ASSERT_TRUE(LoadSettings(kGroupReader));
        EXPECT_EQ(TavioSet.MediaVolume, c.volume) << c.programIndex;
        SetDefaultSettings();
        EXPECT_EQ(TavioSet.MediaVolume, c.volume) << c.programIndex;
    }
}

TEST_F(Settings, StoredValuesAreReadByTheirKind)
{
    struct Case
    {
        const char* line;
        const char* key;
        qint32 expected; // Booleans as 0/1
    };
    // Booleans: any value but 0 reads as true, even a word, and keys match case-blind. A number
    // that does not parse whole, is empty or overflows int takes the default, so TurnPageSpeed
    // gives 8 and autopagetime gives 60. TurnPageSpeed=260 reads as 4, which is 260 - 256 in a
    // byte. The AssistLinecolor pair -16777186 and -16777185 sits right at the edge of its
    // accepted range.
    const Case cases[] = {
        { "FullScreen=2", "FullScreen", 1 },
        { "FullScreen=0", "FullScreen", 0 },
        { "FullScreen=maybe", "FullScreen", 1 },
        { "FULLSCREEN=0", "FullScreen", 0 },
        { "TurnPageSpeed=260", "TurnPageSpeed", 4 },
        { "TurnPageSpeed=x", "TurnPageSpeed", 8 },
        { "autopagetime=12x", "autopagetime", 60 },
        { "autopagetime=99999999999", "autopagetime", 60 },
        { "autopagetime=", "autopagetime", 60 },
        { "AssistLinecolor=-16777208", "AssistLinecolor", -16777208 },
        { "PagePercent=85", "PagePercent", 85 },
        { "speechRate=-3", "speechRate", -3 },
        // Out of what the programs can use: the default.
        { "TurnPageSpeed=11", "TurnPageSpeed", 8 },
        { "PagePercent=69", "PagePercent", 0 },
        { "SinglePageFitMode=3", "SinglePageFitMode", 4 },
        { "speechRate=-11", "speechRate", -1 },
        { "autopagetime=5", "autopagetime", 60 },
        { "autopagetime=2147483647", "autopagetime", 60 },
        { "AssistLinecolor=16777216", "AssistLinecolor", 255 },
        { "AssistLinecolor=-16777185", "AssistLinecolor", 255 },
        { "AssistLinecolor=-16777186", "AssistLinecolor", -16777186 },
    };
    for (const Case& c : cases) {
        // The section header is upper case and must still match inTavio.
        WriteSettingsFile(QByteArray("[INTAVIO]\r\n") + c.line + "\r\n");
        ASSERT_TRUE(LoadSettings(kGroupReader));
        EXPECT_EQ(NumberOf(Row(c.key), TavioSet), c.expected) << c.line;
    }
}

TEST_F(Settings, MalformedTimeFallsBackToTheDefault)
{
    // Hour 25 and minute 61 make an invalid time, so the default 23:00:00 applies.
    WriteSettingsFile("[inTavio]\r\nClockPrompttime=25:61:00\r\n");
    ASSERT_TRUE(LoadSettings(kGroupReader));
    EXPECT_EQ(TavioSet.ClockPrompttime, QTime(23, 0, 0));
    WriteSettingsFile("[inTavio]\r\nClockPrompttime=06:45:00\r\n");
    ASSERT_TRUE(LoadSettings(kGroupReader));
    EXPECT_EQ(TavioSet.ClockPrompttime, QTime(6, 45, 0));
}

TEST_F(Settings, LongTextsAreCutToTheirCapacityAtACharacterBoundary)
{
    // 120 ASCII characters load as their first 100.
    WriteSettingsFile("[inipub]\r\nskinname=" + QByteArray(120, 's') + "\r\n");
    ASSERT_TRUE(LoadSettings(kGroupCommon));
    // The capacity of skinname is 100 bytes.
    EXPECT_EQ(TavioSet.skinname, QByteArray(100, 's'));

    // "a" + 60 x 中 is 121 bytes; byte 100 is a lead byte, so the cut keeps 99.
    AnsiString chinese = "a";
    for (int i = 0; i < 60; ++i)
        chinese += Gbk("中");
    TavioSet.skinname = chinese;
    // Saving writes all 121 bytes. Only loading cuts.
    SaveSettings(kGroupCommon);
    EXPECT_TRUE(
        ReadTestFile(SettingsFile()).contains(QByteArray(QByteArray("skinname=") + chinese + "\r\n")));
    TavioSet.skinname.clear();
    ASSERT_TRUE(LoadSettings(kGroupCommon));
    // 99 bytes are 1 ASCII byte plus 49 two-byte characters, which makes 50 characters, as
    // AnsiCharCount confirms.
    EXPECT_EQ(TavioSet.skinname.size(), 99);
    EXPECT_EQ(TavioSet.skinname, chinese.left(99));
    EXPECT_EQ(AnsiCharCount(TavioSet.skinname), 50);
}

TEST_F(Settings, EveryKeyRoundTripsThroughTheFile)
{
    SetDefaultSettings();
    int salt = 0;
    // ++salt numbers the rows from 1, so every row gets its own value.
    for (const SettingDescriptor& row : SettingsTable())
        SetNonDefault(row, TavioSet, ++salt);
    // A copy of what was saved, to compare with what loads back.
    TTavioSet saved = TavioSet;
    SaveSettings(kGroupAll);

    SetDefaultSettings();
    ASSERT_TRUE(LoadSettings(kGroupAll));
    // The defaults are captured into their own record while TavioSet keeps what was loaded, and
    // TavioSet is restored right after.
    TTavioSet defaults;
    {
        const TTavioSet keep = TavioSet;
        SetDefaultSettings();
        defaults = TavioSet;
        TavioSet = keep;
    }
    for (const SettingDescriptor& row : SettingsTable()) {
        // Rows marked as not written must load as their defaults, since saving left them out.
        if (row.written)
            EXPECT_TRUE(SameField(row, TavioSet, saved)) << row.key;
        else
            EXPECT_TRUE(SameField(row, TavioSet, defaults)) << row.key << " is never written";
    }
}

TEST_F(Settings, SavedFileIsGbkWithCrLfAndOneOrZeroBooleans)
{
    SetDefaultSettings();
    SaveSettings(kGroupAll);
    const QByteArray bytes = ReadTestFile(SettingsFile());
    // inipub comes first with its keys in table order, Booleans as 1 or 0, and empty recent
    // entries still written.
    EXPECT_TRUE(bytes.startsWith("[inipub]\r\nRunfirst=1\r\nautoCheckUpdate=1\r\nRecentfile1=\r\n"));
    EXPECT_TRUE(bytes.contains(QByteArray(QByteArray("\r\nEditorName=") + Gbk("宋体") + "\r\n")));
    EXPECT_TRUE(bytes.contains("\r\nShowClock=0\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nClockPrompttime=23:00:00\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nEditorColor=-16777211\r\n"));
    EXPECT_FALSE(bytes.contains("playsound"));
    EXPECT_FALSE(bytes.contains("\n\n"));
    const IniFile ini = ReadSettingsFile();
    // Exactly these five sections, in this order, and no others.
    EXPECT_EQ(
        ini.sections(), (QList<AnsiString> { "inipub", "inTavio", "inMorzel", "inishell", "inBindra" }));
    // The default files of a fresh application folder do not exist: nobody made or chose them.
    for (const SettingDescriptor& row : SettingsTable())
        EXPECT_EQ(ini.valueExists(SettingsSectionName(row.group), row.key),
            row.written && row.path != SettingPath::File)
            << row.key;
    // Once the three default files exist, their File rows are written as well.
    for (const char* file : { "BkMark/Tavio2.bkm", "paper/TavioPaper.jpg", "Wallpaper/TavioWallpaper.jpg" })
        WriteTestFile(m_appFolder + u'/' + QString::fromLatin1(file), "x");
    SaveSettings(kGroupAll);
    const IniFile withFiles = ReadSettingsFile();
    for (const SettingDescriptor& row : SettingsTable())
        EXPECT_EQ(withFiles.valueExists(SettingsSectionName(row.group), row.key), row.written) << row.key;
}

TEST_F(Settings, LoadingTheMakerGroupLeavesTheOtherGroupsUntouched)
{
    WriteSettingsFile("[inipub]\r\nskinname=FromFile\r\n[inTavio]\r\nautopagetime=33\r\n"
                      "[inishell]\r\nshellFormWidth=1111\r\n[inMorzel]\r\nrownum=9\r\n"
                      "[inBindra]\r\nMakerPW=555\r\nMi_prefix=Vol\r\n");
    TavioSet.skinname = "sentinel";
    TavioSet.autopagetime = -7;
    TavioSet.shellFormWidth = -7;
    TavioSet.rownum = -7;
    TavioSet.MakerFormWidth = -7; // absent from the file: takes its default
    // Only inBindra is read. Fields of other groups keep their sentinels, and maker keys the file
    // lacks take their defaults, such as MakerFormWidth 760.
    ASSERT_TRUE(LoadSettings(kGroupMaker));
    EXPECT_EQ(TavioSet.MakerPW, 555);
    EXPECT_EQ(TavioSet.Mi_prefix, QByteArray("Vol"));
    EXPECT_EQ(TavioSet.MakerFormWidth, 760);
    EXPECT_EQ(TavioSet.skinname, QByteArray("sentinel"));
    EXPECT_EQ(TavioSet.autopagetime, -7);
    EXPECT_EQ(TavioSet.shellFormWidth, -7);
    EXPECT_EQ(TavioSet.rownum, -7);

    // kGroupAll reads every section of the same file.
    ASSERT_TRUE(LoadSettings(kGroupAll));
    EXPECT_EQ(TavioSet.skinname, QByteArray("FromFile"));
    EXPECT_EQ(TavioSet.autopagetime, 33);
    EXPECT_EQ(TavioSet.shellFormWidth, 1111);
    EXPECT_EQ(TavioSet.rownum, 9);

    // rownum from inMorzel reads again as 9, so kGroupMorzel covers that section.
    ASSERT_TRUE(LoadSettings(kGroupReader | kGroupMorzel | kGroupCommon));
    EXPECT_EQ(TavioSet.rownum, 9);
}

TEST_F(Settings, SavingOneProgramsGroupsKeepsWhatAnotherProgramSavedMeanwhile)
{
    SetDefaultSettings();
    SaveSettings(kGroupAll);
    ASSERT_TRUE(LoadSettings(kGroupAll)); // the reader starts

    // The shell saves its group (and something we do not know) while the reader runs.
    {
        // A second IniFile writes the shell's key, an unknown key and an unknown section, as
        // another program would.
        IniFile other(SettingsFile());
        other.writeInteger("inishell", "shellFormWidth", 1234);
        other.writeString("inishell", "FutureKey", "kept");
        other.writeString("inSomething", "x", "1");
        ASSERT_TRUE(other.save());
    }

    TavioSet.autopagetime = 42;
    TavioSet.shellFormWidth = 777; // stale in the reader's copy; not the reader's to save
    // Saving only the reader's groups must leave inishell, the unknown key and the unknown section
    // as the file holds them.
    SaveSettings(kGroupReader | kGroupMorzel | kGroupCommon);

    const IniFile ini = ReadSettingsFile();
    EXPECT_EQ(ini.readInteger("inTavio", "autopagetime", 0), 42);
    EXPECT_EQ(ini.readInteger("inishell", "shellFormWidth", 0), 1234);
    EXPECT_EQ(ini.readString("inishell", "FutureKey"), QByteArray("kept"));
    EXPECT_EQ(ini.readString("inSomething", "x"), QByteArray("1"));
}

TEST_F(Settings, SavingKeepsKeysWrittenInAnotherCase)
{
    // Section and key are upper case in the file. Saving must reuse that spelling instead of
    // adding a lower-case duplicate.
    WriteSettingsFile("[INIPUB]\r\nSKINNAME=old\r\n");
    SetDefaultSettings();
    TavioSet.skinname = "new";
    SaveSettings(kGroupCommon);
    const QByteArray bytes = ReadTestFile(SettingsFile());
    // The new value sits where the old one was, under the original spelling.
    EXPECT_TRUE(bytes.startsWith("[INIPUB]\r\nSKINNAME=new\r\n"));
    EXPECT_EQ(bytes.count("skinname="), 0);
    EXPECT_EQ(bytes.count("SKINNAME="), 1);
}

TEST_F(Settings, RecentFileAlreadyThirdMovesToTheTop)
{
    // Fills all kRecentFileCount slots with b1 to b8.
    for (int i = 0; i < kRecentFileCount; ++i)
        TavioSet.Recentfile[size_t(i)] = "/books/b" + QByteArray::number(i + 1) + ".pfq";
    // An entry already in the list moves to the front, those above it shift down one, and the list
    // is saved at once.
    AddRecentFile(AnsiString("/books/b3.pfq"));
    const std::array<AnsiString, 8> expected = { "/books/b3.pfq", "/books/b1.pfq", "/books/b2.pfq",
        "/books/b4.pfq", "/books/b5.pfq", "/books/b6.pfq", "/books/b7.pfq", "/books/b8.pfq" };
    EXPECT_EQ(TavioSet.Recentfile, expected);
    EXPECT_EQ(ReadSettingsFile().readString("inipub", "Recentfile1"), QByteArray("/books/b3.pfq"));
}

TEST_F(Settings, NinthNewRecentFileDropsTheEighth)
{
    for (int i = 0; i < kRecentFileCount; ++i)
        TavioSet.Recentfile[size_t(i)] = "/books/b" + QByteArray::number(i + 1) + ".pfq";
    // A new path goes to the front and the eighth entry, b8, drops off.
    AddRecentFile(QStringLiteral("/books/new.pfq"));
    EXPECT_EQ(TavioSet.Recentfile[0], QByteArray("/books/new.pfq"));
    EXPECT_EQ(TavioSet.Recentfile[7], QByteArray("/books/b7.pfq"));
    for (const AnsiString& entry : TavioSet.Recentfile)
        EXPECT_NE(entry, QByteArray("/books/b8.pfq"));
}

TEST_F(Settings, RecentFilesKeepTheirCaseAndDifferOnlyExactly)
{
    AddRecentFile(QStringLiteral("/Books/Story.pfq"));
    AddRecentFile(QStringLiteral("/books/story.pfq"));
    AddRecentFile(QString::fromUtf8("/Books/红楼梦.pfq"));
    // Matching is exact. The lower-case path is a separate entry, while re-adding /Books/Story.pfq
    // moves it back to the front.
    AddRecentFile(QStringLiteral("/Books/Story.pfq"));
    EXPECT_EQ(TavioSet.Recentfile[0], QByteArray("/Books/Story.pfq"));
    EXPECT_EQ(TavioSet.Recentfile[1], Gbk("/Books/红楼梦.pfq"));
    EXPECT_EQ(TavioSet.Recentfile[2], QByteArray("/books/story.pfq"));
    EXPECT_TRUE(TavioSet.Recentfile[3].isEmpty());

    // A cleared record reloads from the file AddRecentFile wrote, showing that case and GBK bytes
    // survive storage.
    TavioSet = TTavioSet {};
    ASSERT_TRUE(LoadSettings(kGroupCommon));
    EXPECT_EQ(TavioSet.Recentfile[0], QByteArray("/Books/Story.pfq"));
    EXPECT_EQ(TavioSet.Recentfile[1], Gbk("/Books/红楼梦.pfq"));
}

TEST_F(Settings, RecentFilesThatCannotBeStoredFaithfullyAreIgnored)
{
    TavioSet.Recentfile[0] = "/books/a.pfq";
    // An empty path is ignored.
    AddRecentFile(AnsiString());
    AddRecentFile("/" + QByteArray(260, 'x')); // would be cut to another path on loading
    AddRecentFile(QString::fromUtf8("/books/\xF0\x9F\x93\x96.pfq")); // no GBK form
    EXPECT_EQ(TavioSet.Recentfile[0], QByteArray("/books/a.pfq"));
    EXPECT_TRUE(TavioSet.Recentfile[1].isEmpty());
    // Nothing was added, so the file was never written.
    EXPECT_FALSE(QFileInfo::exists(SettingsFile()));
}

TEST_F(Settings, CreateDataFoldersMakesTheBookFolderAndTheDataFolders)
{
    SetDefaultSettings();
    // A book folder under a missing root is replaced by the default under Documents, which is
    // created and then saved.
    TavioSet.MyBookFolder = "/nonexistent/place/";
    CreateDataFolders();
    const QString bookFolder = TestHomeFolder() + QStringLiteral("/Documents/Tavio Books/");
    EXPECT_TRUE(QFileInfo(bookFolder).isDir());
    EXPECT_EQ(FromAnsi(TavioSet.MyBookFolder), bookFolder);
    EXPECT_EQ(FromAnsi(ReadSettingsFile().readString("inipub", "MyBookFolder")), bookFolder);
    // Every name in kDataFolderNames is created under the application folder.
    for (const char* name : kDataFolderNames)
        EXPECT_TRUE(QFileInfo(m_appFolder + QLatin1Char('/') + QLatin1String(name)).isDir()) << name;
    EXPECT_TRUE(QFileInfo(m_appFolder + QStringLiteral("/skin")).isDir());
}

TEST_F(Settings, CreateDataFoldersWithoutDocumentsCreatesItFirst)
{
    const QString documents = TestHomeFolder() + QStringLiteral("/Documents");
    // Documents itself is missing and must be made before Tavio Books can be.
    QDir(documents).removeRecursively();
    TavioSet.MyBookFolder.clear();
    CreateDataFolders();
    EXPECT_TRUE(QFileInfo(documents + QStringLiteral("/Tavio Books")).isDir());
    EXPECT_EQ(FromAnsi(TavioSet.MyBookFolder), documents + QStringLiteral("/Tavio Books/"));
}

TEST_F(Settings, CreateDataFoldersKeepsAnExistingBookFolder)
{
    const QString mine = MakeTestFolder(QStringLiteral("my-books"));
    TavioSet.MyBookFolder = ToAnsi(mine + QLatin1Char('/'));
    CreateDataFolders();
    EXPECT_EQ(FromAnsi(TavioSet.MyBookFolder), mine + QLatin1Char('/'));
    // An existing book folder is kept, and nothing is saved.
    EXPECT_FALSE(QFileInfo::exists(SettingsFile()));
}

TEST_F(Settings, DocumentsFolderAtTheRootFallsBackToHome)
{
    const QString userDirs = TestHomeFolder() + QStringLiteral("/.config/user-dirs.dirs");
    // user-dirs.dirs points Documents at the root, which is refused in favour of the home folder.
    WriteTestFile(userDirs, "XDG_DOCUMENTS_DIR=\"/\"\n");
    const QString personal = GetShellFolder(QStringLiteral("Personal"));
    // Removed straight after the call so that later tests read the normal folders.
    QFile::remove(userDirs);
    EXPECT_EQ(personal, TestHomeFolder() + QLatin1Char('/'));
}

TEST_F(Settings, NoUsableHomeMeansNoFoldersAndNothingBuiltOnTheRoot)
{
    // Saved so that they can be put back after the calls that read them.
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    const bool rootDocumentsBefore = QFileInfo::exists(QStringLiteral("/Documents"));
    // A HOME of / counts as no usable home, so every folder built on it must come out empty.
    qputenv("HOME", "/");
    qunsetenv("XDG_CONFIG_HOME");
    const QString personal = GetShellFolder(QStringLiteral("Personal"));
    const QString bookFolder = GetDefaultBookFolder();
    const QString userData = GetUserDataFolder();
    TavioSet.MyBookFolder.clear();
    CreateDataFolders();
    const AnsiString stored = TavioSet.MyBookFolder;
    // Restored before any check, so later tests see the earlier environment.
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", config);
    EXPECT_EQ(personal, QString());
    EXPECT_EQ(bookFolder, QString());
    EXPECT_EQ(userData, QString());
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/Tavio Books")));
    // /Documents is checked only where it did not exist before, so a machine that has one does not
    // fail the test.
    if (!rootDocumentsBefore) {
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/Documents")));
    }
}

TEST_F(Settings, ShellFoldersMapToTheXdgFolders)
{
    const QString home = TestHomeFolder();
    // Each folder is returned with a trailing slash.
    EXPECT_EQ(GetShellFolder(QStringLiteral("AppData")), home + QStringLiteral("/.config/"));
    EXPECT_EQ(GetShellFolder(QStringLiteral("Local AppData")), home + QStringLiteral("/.local/share/"));
    EXPECT_EQ(GetShellFolder(QStringLiteral("Personal")), home + QStringLiteral("/Documents/"));
    // Favorites maps to nothing and gives an empty string.
    EXPECT_EQ(GetShellFolder(QStringLiteral("Favorites")), QString());
    EXPECT_EQ(GetUserDataFolder(), home + QStringLiteral("/.config/Tavio/"));
    EXPECT_EQ(GetDefaultBookFolder(), home + QStringLiteral("/Documents/Tavio Books/"));
}

TEST_F(Settings, SettingsFileNameCreatesTheUserDataFolder)
{
    // The folder is removed first, and asking for the file name must create it again.
    QDir(GetUserDataFolder()).removeRecursively();
    EXPECT_EQ(GetSettingsFileName(), TestHomeFolder() + QStringLiteral("/.config/Tavio/Tavio.ini"));
    EXPECT_TRUE(QFileInfo(GetUserDataFolder()).isDir());
}

TEST_F(Settings, ApplicationFolderIsTheExecutablesUnlessOverridden)
{
    SetAppFolder(QString());
    EXPECT_EQ(GetAppFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    // A folder given without a trailing slash comes back with one.
    SetAppFolder(QStringLiteral("/opt/tavio"));
    EXPECT_EQ(GetAppFolder(), QStringLiteral("/opt/tavio/"));
}

TEST(AddTrailingBackslash, AppendsASlashOnlyWhenMissing)
{
    // An empty string becomes /. The QString and AnsiString overloads behave alike, GBK bytes
    // included.
    EXPECT_EQ(AddTrailingBackslash(QString()), QStringLiteral("/"));
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("/a")), QStringLiteral("/a/"));
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("/a/")), QStringLiteral("/a/"));
    EXPECT_EQ(AddTrailingBackslash(AnsiString()), QByteArray("/"));
    EXPECT_EQ(AddTrailingBackslash(Gbk("/书")), Gbk("/书/"));
}

TEST_F(Settings, DeleteFolderWorksInsideTheApplicationFolderSetForTests)
{
    const QString temp = m_appFolder + QStringLiteral("/temp");
    WriteTestFile(temp + QStringLiteral("/work.txt"), "x");
    // Inside the application folder set by the fixture, the folder and its file are removed.
    EXPECT_TRUE(DeleteFolder(temp, true));
    EXPECT_FALSE(QFileInfo::exists(temp));

    // Outside the application and user-data folders nothing is deleted.
    const QString elsewhere = TestHomeFolder() + QStringLiteral("/elsewhere");
    WriteTestFile(elsewhere + QStringLiteral("/keep.txt"), "x");
    // DeleteFolder returns false and leaves the file in place.
    EXPECT_FALSE(DeleteFolder(elsewhere, true));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/keep.txt")));
}

TEST_F(Settings, LibInitLimitsDeleteFolderToTheSystemsFolders)
{
    LibInit(2);
    // The deletable roots are exactly the application folder and the two Tavio data folders under
    // .config and .local/share.
    EXPECT_EQ(DeleteFolderRoots(),
        (QStringList { m_appFolder + QLatin1Char('/'), TestHomeFolder() + QStringLiteral("/.config/Tavio/"),
            TestHomeFolder() + QStringLiteral("/.local/share/Tavio/") }));
    // With 2, MediaVolume takes 50, as program index 2 does in the volume test.
    EXPECT_EQ(TavioSet.MediaVolume, 50);
}

TEST_F(Settings, HostileValuesOfEveryKindLoadAsValuesTheProgramsCanUse)
{
    // Each variant of the hostile file is loaded into a cleared record.
    for (int variant = 0; variant < HostileSettingsVariantCount(); ++variant) {
        SCOPED_TRACE(variant);
        WriteSettingsFile(HostileValuesSettingsFile(variant));
        TavioSet = TTavioSet {};
        ASSERT_TRUE(LoadSettings(kGroupAll));
        for (const SettingDescriptor& row : SettingsTable()) {
            const SettingFieldRef ref = row.field(TavioSet);
            // Numbers must pass the row's accepts check. Texts must fit their capacity, where 0 is
            // left unchecked. Path rows must be empty or absolute, and times must be valid.
            EXPECT_TRUE(!row.accepts || row.accepts(NumberOf(row, TavioSet)))
                << row.key << " = " << NumberOf(row, TavioSet);
            if (auto* t = std::get_if<AnsiString*>(&ref)) {
                EXPECT_TRUE(row.capacity == 0 || (*t)->size() <= row.capacity) << row.key;
                EXPECT_TRUE(
                    row.path == SettingPath::None || (*t)->isEmpty() || QDir::isAbsolutePath(FromAnsi(**t)))
                    << row.key;
            }
            if (auto* time = std::get_if<QTime*>(&ref)) {
                EXPECT_TRUE((*time)->isValid()) << row.key;
            }
        }
        // What was loaded is what the next start loads again.
        TTavioSet loaded = TavioSet;
        SaveSettings(kGroupAll);
        TavioSet = TTavioSet {};
        ASSERT_TRUE(LoadSettings(kGroupAll));
        // Written rows reload unchanged, so one load already leaves values in their final form.
        for (const SettingDescriptor& row : SettingsTable())
            EXPECT_TRUE(!row.written || SameField(row, TavioSet, loaded)) << row.key;
    }
}

TEST_F(Settings, ProgramsSectionsAmongManyAreReadFirstAndSavedWithEachKeyOnce)
{
    // The programs' sections lie among many others, and some keys are repeated.
    WriteSettingsFile(ManySectionsSettingsFile());
    ASSERT_TRUE(LoadSettings(kGroupAll));
    EXPECT_TRUE(TavioSet.ShowClock);
    EXPECT_EQ(TavioSet.autopagetime, 30);
    EXPECT_EQ(TavioSet.MakerPW, 500);
    EXPECT_EQ(TavioSet.shellFormWidth, 800);

    TavioSet.autopagetime = 45;
    // Saving only the reader group still leaves one [inTavio], one ShowClock and one autopagetime
    // line, holding the new 45.
    SaveSettings(kGroupReader);
    const QByteArray bytes = ReadTestFile(SettingsFile());
    EXPECT_EQ(bytes.count("[inTavio]"), 1);
    EXPECT_EQ(bytes.count("\nShowClock="), 1);
    EXPECT_EQ(bytes.count("\nautopagetime=45\r\n"), 1);
    EXPECT_EQ(bytes.count("autopagetime="), 1);
    EXPECT_EQ(bytes.count("[inBindra]"), 1);
    EXPECT_EQ(bytes.count("MakerPW="), 1) << "another program's group loses its repeated key too";
    // An unrelated section far down the file survives the save.
    EXPECT_EQ(ReadSettingsFile().readString("n099999", "k"), QByteArray("99999"));
}

TEST_F(Settings, RelativePathsAreReadAgainstTheDocumentsFolderOrRefused)
{
    const QString documents = TestHomeFolder() + QStringLiteral("/Documents/");
    const QString started = MakeTestFolder(QStringLiteral("started-here"));
    const QString previous = QDir::currentPath();
    // The current folder is changed so that a path resolved against it would land in started-here.
    // The expected results lie under Documents instead.
    ASSERT_TRUE(QDir::setCurrent(started));
    WriteSettingsFile(RelativePathsSettingsFile());
    ASSERT_TRUE(LoadSettings(kGroupAll));
    // Restored right after loading so that later tests run in the earlier folder.
    QDir::setCurrent(previous);

    EXPECT_EQ(FromAnsi(TavioSet.MyBookFolder), documents + QStringLiteral("relative-books/"));
    EXPECT_EQ(FromAnsi(TavioSet.MakerSaveBookPath), documents + QStringLiteral("relative-books/"));
    // A relative file could be anyone's: the default. A relative recent book is dropped.
    EXPECT_EQ(FromAnsi(TavioSet.recentBookMarkfile), m_appFolder + QStringLiteral("/BkMark/Tavio2.bkm"));
    EXPECT_EQ(FromAnsi(TavioSet.MakerPaper), m_appFolder + QStringLiteral("/paper/TavioPaper.jpg"));
    EXPECT_EQ(
        FromAnsi(TavioSet.MakerWallpaper), m_appFolder + QStringLiteral("/Wallpaper/TavioWallpaper.jpg"));
    EXPECT_TRUE(TavioSet.Recentfile[0].isEmpty());

    // A folder whose absolute form would not fit its 255 bytes is refused whole, not cut.
    WriteSettingsFile("[inipub]\r\nMyBookFolder=" + QByteArray(250, 'd') + "\r\n");
    // The Documents path plus 250 bytes and a slash exceeds 255, so the default Tavio Books folder
    // is used.
    ASSERT_TRUE(LoadSettings(kGroupCommon));
    EXPECT_EQ(FromAnsi(TavioSet.MyBookFolder), documents + QStringLiteral("Tavio Books/"));
}

TEST_F(Settings, ASaveFolderOfAnyLengthIsKeptWhole)
{
    // Deep in the user's tree, and in GBK: neither sends the books elsewhere.
    const QString deep = TestHomeFolder() + QStringLiteral("/书库/") + QString(600, u'长') + u'/';
    WriteSettingsFile("[inBindra]\r\nMakerSaveBookPath=" + ToAnsi(deep) + "\r\n");
    ASSERT_TRUE(LoadSettings(kGroupMaker));
    EXPECT_EQ(FromAnsi(TavioSet.MakerSaveBookPath), deep);
    EXPECT_GT(TavioSet.MakerSaveBookPath.size(), 1200);
    // Saved back unchanged, so the long path is kept in the file too.
    SaveSettings(kGroupMaker);
    EXPECT_EQ(FromAnsi(ReadSettingsFile().readString("inBindra", "MakerSaveBookPath")), deep)
        << "saved as it was, not reset to the default";
}

TEST_F(Settings, OnlyPathsMadeOrChosenAreSaved)
{
    // An EXE book's reader takes the EXE's folder for the application folder: its default
    // bookmark style there was never made, so it must not reach the shared file.
    SetAppFolder(MakeTestFolder(QStringLiteral("exe-book-folder")));
    // The defaults here point at files that were never made in this application folder.
    SetDefaultSettings();
    SaveSettings(kGroupReader | kGroupMorzel | kGroupCommon);
    EXPECT_FALSE(ReadSettingsFile().valueExists("inTavio", "recentBookMarkfile"));

    // A style the user chose stays when a program only assumed another.
    const QString chosen = MakeTestFolder(QStringLiteral("styles")) + QStringLiteral("/mine.bkm");
    WriteTestFile(chosen, "x");
    // The first save stores a chosen file that exists.
    TavioSet.recentBookMarkfile = ToAnsi(chosen);
    SaveSettings(kGroupReader);
    // The second save, with a path to a missing default file, must not overwrite the stored
    // choice.
    TavioSet.recentBookMarkfile = "/nowhere/BkMark/Tavio2.bkm";
    SaveSettings(kGroupReader);
    EXPECT_EQ(FromAnsi(ReadSettingsFile().readString("inTavio", "recentBookMarkfile")), chosen);

    // Folders and recent books only in absolute form; an empty folder is no path and is saved.
    TavioSet.MakerSaveBookPath = "relative-books/";
    TavioSet.Recentfile[0] = "relative.pfq";
    TavioSet.MyBookFolder.clear();
    SaveSettings(kGroupMaker | kGroupCommon);
    const IniFile ini = ReadSettingsFile();
    // A relative save folder is not written.
    EXPECT_FALSE(ini.valueExists("inBindra", "MakerSaveBookPath"));
    EXPECT_TRUE(ini.readString("inipub", "Recentfile1").isEmpty()) << "as the reader saved it before";
    // An empty MyBookFolder is still written, since it is no path.
    EXPECT_TRUE(ini.valueExists("inipub", "MyBookFolder"));
}

TEST_F(Settings, RelativeRecentBooksAreIgnored)
{
    TavioSet.Recentfile[0] = "/books/a.pfq";
    // A bare name and a ./ path are both relative and ignored, so the list and the file stay as
    // they were.
    AddRecentFile(QStringLiteral("b.pfq"));
    AddRecentFile(AnsiString("./c.pfq"));
    EXPECT_EQ(TavioSet.Recentfile[0], QByteArray("/books/a.pfq"));
    EXPECT_TRUE(TavioSet.Recentfile[1].isEmpty());
    EXPECT_FALSE(QFileInfo::exists(SettingsFile()));
}

TEST_F(Settings, TheFileIsReadAgainWheneverItsBytesChange)
{
    // Two files of the same size written in place within one tick of the clock: a cache keyed
    // by time and size would hand back the first.
    WriteSettingsFile("[inTavio]\r\nFullScreen=0\r\n");
    ASSERT_TRUE(LoadSettings(kGroupReader));
    EXPECT_FALSE(TavioSet.FullScreen);
    // The second file has the same size as the first, so only a comparison of bytes tells them
    // apart.
    WriteSettingsFile("[inTavio]\r\nFullScreen=1\r\n");
    ASSERT_TRUE(LoadSettings(kGroupReader));
    EXPECT_TRUE(TavioSet.FullScreen);

    // What this process saved is what it reads next; another program's save is read anew.
    TavioSet.autopagetime = 77;
    SaveSettings(kGroupReader);
    TavioSet.autopagetime = 0;
    ASSERT_TRUE(LoadSettings(kGroupReader));
    EXPECT_EQ(TavioSet.autopagetime, 77);
    // Another IniFile writes 88 after this process saved, and the next load must see it.
    IniFile other(SettingsFile());
    other.writeInteger("inTavio", "autopagetime", 88);
    ASSERT_TRUE(other.save());
    ASSERT_TRUE(LoadSettings(kGroupReader));
    EXPECT_EQ(TavioSet.autopagetime, 88);
}

TEST_F(Settings, ASaveThatChangesNothingLeavesTheFileAlone)
{
    SetDefaultSettings();
    SaveSettings(kGroupAll);
    const QByteArray bytes = ReadTestFile(SettingsFile());
    // The inode changes only when a new file is renamed over the old one.
    const auto inode = [&] {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(SettingsFile()).constData(), &st) == 0 ? st.st_ino : 0;
    };
    const auto first = inode();
    // A second save with identical contents.
    SaveSettings(kGroupAll);
    EXPECT_EQ(inode(), first) << "no new file was renamed into place";
    EXPECT_EQ(ReadTestFile(SettingsFile()), bytes);
    TavioSet.autopagetime = 33;
    // A real change does replace the file.
    SaveSettings(kGroupReader);
    EXPECT_NE(inode(), first);
    EXPECT_EQ(IniFile(SettingsFile()).readInteger("inTavio", "autopagetime", 0), 33);
}

// Another program of the family saves while this one runs: what it wrote stays unless this
// program changed the same key since it read the file, and this program takes it over.
TEST_F(Settings, ASaveWritesOnlyWhatThisProgramChangedOverWhatOthersWroteMeanwhile)
{
    // PromptCheckSpeech is stored as false here, so nobody changes it afterwards.
    SetDefaultSettings();
    TavioSet.PromptCheckSpeech = false;
    SaveSettings(kGroupAll);
    ASSERT_TRUE(LoadSettings(kGroupAll)); // this program starts

    {
        // The shell's settings dialog, and another reader's own change, meanwhile.
        IniFile other(SettingsFile());
        other.writeInteger("inipub", "Previewpos", 0);
        other.writeBool("inipub", "autoCheckUpdate", false);
        other.writeInteger("inTavio", "autopagetime", 7);
        other.writeInteger("inTavio", "TurnPageSpeed", 2);
        ASSERT_TRUE(other.save());
    }
    TavioSet.TurnPageSpeed = 5; // changed here as well: this program's change is the later one
    TavioSet.ShowClock = true;
    // Only the reader, Morzel and common groups are saved.
    SaveSettings(kGroupReader | kGroupMorzel | kGroupCommon);

    const IniFile ini = ReadSettingsFile();
    // Keys only the other program changed keep its values. PromptCheckSpeech keeps false, and keys
    // changed here, TurnPageSpeed and ShowClock, carry this process's values.
    EXPECT_EQ(ini.readInteger("inipub", "Previewpos", -1), 0);
    EXPECT_FALSE(ini.readBool("inipub", "autoCheckUpdate", true));
    EXPECT_EQ(ini.readInteger("inTavio", "autopagetime", 0), 7);
    EXPECT_FALSE(ini.readBool("inTavio", "PromptCheckSpeech", true));
    EXPECT_EQ(ini.readInteger("inTavio", "TurnPageSpeed", 0), 5);
    EXPECT_TRUE(ini.readBool("inTavio", "ShowClock", false));
    // The record holds what the file holds now, so that the next save keeps it too.
    EXPECT_EQ(TavioSet.Previewpos, 0);
    EXPECT_EQ(TavioSet.autopagetime, 7);

    // Changed back to what it read at start: still a change of this program's, and saved.
    TavioSet.autopagetime = 10;
    // The record was changed since the last read of 7, so the save writes 10.
    SaveSettings(kGroupReader);
    EXPECT_EQ(ReadSettingsFile().readInteger("inTavio", "autopagetime", 0), 10);
}

TEST_F(Settings, KeysTheFileLacksAreWrittenAndAnUnchangedRecordWritesNothingOver)
{
    WriteSettingsFile("[inTavio]\r\nautopagetime=33\r\n");
    ASSERT_TRUE(LoadSettings(kGroupAll));
    WriteSettingsFile("[inTavio]\r\nautopagetime=44\r\n"); // another program, after this one read it
    // autopagetime was not changed since this process read 33, so the file's 44 stays. Keys the
    // file lacks are added.
    SaveSettings(kGroupReader);
    const IniFile ini = ReadSettingsFile();
    EXPECT_EQ(ini.readInteger("inTavio", "autopagetime", 0), 44);
    EXPECT_TRUE(ini.valueExists("inTavio", "TurnPageSpeed")) << "every key of the group is in the file";
    // The record takes over the 44 the file now holds.
    EXPECT_EQ(TavioSet.autopagetime, 44);

    // A program that found no file starts from the defaults, and they count as read.
    QFile::remove(SettingsFile());
    ASSERT_FALSE(LoadSettings(kGroupAll));
    SetDefaultSettings();
    WriteSettingsFile("[inTavio]\r\nautopagetime=55\r\n");
    // After SetDefaultSettings, autopagetime in the record is still its read default of 10. That
    // is no change of this process's, so the file's 55 stays.
    SaveSettings(kGroupReader);
    EXPECT_EQ(ReadSettingsFile().readInteger("inTavio", "autopagetime", 0), 55);
}

TEST_F(Settings, ARecentBookAddedByAnotherProgramStaysWhenThisOneAddsItsOwn)
{
    // The recent list starts as old.pfq alone, saved and then read.
    SetDefaultSettings();
    TavioSet.Recentfile[0] = "/books/old.pfq";
    SaveSettings(kGroupCommon);
    ASSERT_TRUE(LoadSettings(kGroupAll)); // this reader starts on old.pfq

    // A second start handed this reader another book and recorded it itself; the shell put one
    // more first.
    {
        IniFile other(SettingsFile());
        other.writeString("inipub", "Recentfile1", "/books/shell.pfq");
        other.writeString("inipub", "Recentfile2", "/books/handed.pfq");
        other.writeString("inipub", "Recentfile3", "/books/old.pfq");
        ASSERT_TRUE(other.save());
    }
    // AddRecentFile takes the list the file holds now and puts mine.pfq in front, so the entries
    // other programs added are kept.
    AddRecentFile(QStringLiteral("/books/mine.pfq"));
    const std::array<AnsiString, 8> expected
        = { "/books/mine.pfq", "/books/shell.pfq", "/books/handed.pfq", "/books/old.pfq", "", "", "", "" };
    EXPECT_EQ(TavioSet.Recentfile, expected);

    // Its close saves its groups: the list another program changes meanwhile is left as it is.
    {
        IniFile other(SettingsFile());
        other.writeString("inipub", "Recentfile1", "/books/later.pfq");
        ASSERT_TRUE(other.save());
    }
    // The list was not changed here since AddRecentFile saved it, so the file's newer list stays,
    // with later.pfq first and shell.pfq second.
    SaveSettings(kGroupReader | kGroupMorzel | kGroupCommon);
    const IniFile ini = ReadSettingsFile();
    EXPECT_EQ(ini.readString("inipub", "Recentfile1"), QByteArray("/books/later.pfq"));
    EXPECT_EQ(ini.readString("inipub", "Recentfile2"), QByteArray("/books/shell.pfq"));

    // Emptied here (the shell's 清除阅读记录): the whole list goes.
    EditRecentFiles([](std::vector<AnsiString>& list) { list.clear(); });
    for (int i = 1; i <= kRecentFileCount; ++i)
        EXPECT_TRUE(ReadSettingsFile().readString("inipub", "Recentfile" + QByteArray::number(i)).isEmpty())
            << i;
}
