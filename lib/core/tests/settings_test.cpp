#include "filenames.h"
#include "gbkscan.h"
#include "inifile.h"
#include "settings.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Every test starts from no settings file, a fresh application folder and the reader's identity.
class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(SettingsFile());
        m_appFolder = MakeTestFolder(QStringLiteral("settings-app"));
        SetAppFolder(m_appFolder);
        SetCurrentProgramIndex(0);
        TavioSet = TTavioSet {};
    }
    void TearDown() override
    {
        SetAppFolder(QString());
        QFile::remove(SettingsFile());
        TavioSet = TTavioSet {};
    }

    static QString SettingsFile() { return TestHomeFolder() + QStringLiteral("/.config/Tavio/Tavio.ini"); }
    static void WriteSettingsFile(const QByteArray& bytes) { WriteTestFile(SettingsFile(), bytes); }
    static IniFile ReadSettingsFile() { return IniFile(SettingsFile()); }

    QString m_appFolder;
};

const SettingDescriptor& Row(const char* key)
{
    for (const SettingDescriptor& row : SettingsTable()) {
        if (qstrcmp(row.key, key) == 0)
            return row;
    }
    ADD_FAILURE() << "no row " << key;
    return SettingsTable().front();
}

// A value of the row's kind that differs from its default, derived from the row so that every
// key of the table takes part.
void SetNonDefault(const SettingDescriptor& row, TTavioSet& set, int salt)
{
    const SettingFieldRef ref = row.field(set);
    if (auto* b = std::get_if<bool*>(&ref))
        **b = !**b;
    else if (auto* u8 = std::get_if<quint8*>(&ref))
        **u8 = quint8(**u8 + 1 + salt % 7);
    else if (auto* i = std::get_if<qint32*>(&ref))
        **i = **i + 1000 + salt;
    else if (auto* t = std::get_if<AnsiString*>(&ref))
        **t = Gbk("值") + QByteArray::number(salt);
    else if (auto* time = std::get_if<QTime*>(&ref))
        **time = QTime(6, salt % 60, 7);
}

bool SameField(const SettingDescriptor& row, TTavioSet& a, TTavioSet& b)
{
    const SettingFieldRef y = row.field(b);
    return std::visit([&](auto* p) { return *p == *std::get<decltype(p)>(y); }, row.field(a));
}

} // namespace

TEST_F(Settings, NoFileLoadsNothingAndLibInitFallsBackToDefaults)
{
    EXPECT_FALSE(LoadSettings(kGroupAll));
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
    for (const Case c : { Case { 0, 20 }, Case { 1, 50 }, Case { 2, 50 }, Case { -1, 50 } }) {
        SetCurrentProgramIndex(c.programIndex);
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
    };
    for (const Case& c : cases) {
        WriteSettingsFile(QByteArray("[INTAVIO]\r\n") + c.line + "\r\n");
        ASSERT_TRUE(LoadSettings(kGroupReader));
        const SettingFieldRef ref = Row(c.key).field(TavioSet);
        qint32 got = 0;
        if (auto* b = std::get_if<bool*>(&ref))
            got = **b ? 1 : 0;
        else if (auto* u8 = std::get_if<quint8*>(&ref))
            got = **u8;
        else if (auto* i = std::get_if<qint32*>(&ref))
            got = **i;
        EXPECT_EQ(got, c.expected) << c.line;
    }
}

TEST_F(Settings, MalformedTimeFallsBackToTheDefault)
{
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
    EXPECT_EQ(TavioSet.skinname, QByteArray(100, 's'));

    // "a" + 60 x 中 is 121 bytes; byte 100 is a lead byte, so the cut keeps 99.
    AnsiString chinese = "a";
    for (int i = 0; i < 60; ++i)
        chinese += Gbk("中");
    TavioSet.skinname = chinese;
    SaveSettings(kGroupCommon);
    EXPECT_TRUE(
        ReadTestFile(SettingsFile()).contains(QByteArray(QByteArray("skinname=") + chinese + "\r\n")));
    TavioSet.skinname.clear();
    ASSERT_TRUE(LoadSettings(kGroupCommon));
    EXPECT_EQ(TavioSet.skinname.size(), 99);
    EXPECT_EQ(TavioSet.skinname, chinese.left(99));
    EXPECT_EQ(AnsiCharCount(TavioSet.skinname), 50);
}

TEST_F(Settings, EveryKeyRoundTripsThroughTheFile)
{
    SetDefaultSettings();
    int salt = 0;
    for (const SettingDescriptor& row : SettingsTable())
        SetNonDefault(row, TavioSet, ++salt);
    TTavioSet saved = TavioSet;
    SaveSettings(kGroupAll);

    SetDefaultSettings();
    ASSERT_TRUE(LoadSettings(kGroupAll));
    TTavioSet defaults;
    {
        const TTavioSet keep = TavioSet;
        SetDefaultSettings();
        defaults = TavioSet;
        TavioSet = keep;
    }
    for (const SettingDescriptor& row : SettingsTable()) {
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
    EXPECT_TRUE(bytes.startsWith("[inipub]\r\nRunfirst=1\r\nautoCheckUpdate=1\r\nRecentfile1=\r\n"));
    EXPECT_TRUE(bytes.contains(QByteArray(QByteArray("\r\nEditorName=") + Gbk("宋体") + "\r\n")));
    EXPECT_TRUE(bytes.contains("\r\nShowClock=0\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nClockPrompttime=23:00:00\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nEditorColor=-16777211\r\n"));
    EXPECT_FALSE(bytes.contains("playsound"));
    EXPECT_FALSE(bytes.contains("\n\n"));
    const IniFile ini = ReadSettingsFile();
    EXPECT_EQ(
        ini.sections(), (QList<AnsiString> { "inipub", "inTavio", "inMorzel", "inishell", "inBindra" }));
    for (const SettingDescriptor& row : SettingsTable())
        EXPECT_EQ(ini.valueExists(SettingsSectionName(row.group), row.key), row.written) << row.key;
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
    ASSERT_TRUE(LoadSettings(kGroupMaker));
    EXPECT_EQ(TavioSet.MakerPW, 555);
    EXPECT_EQ(TavioSet.Mi_prefix, QByteArray("Vol"));
    EXPECT_EQ(TavioSet.MakerFormWidth, 760);
    EXPECT_EQ(TavioSet.skinname, QByteArray("sentinel"));
    EXPECT_EQ(TavioSet.autopagetime, -7);
    EXPECT_EQ(TavioSet.shellFormWidth, -7);
    EXPECT_EQ(TavioSet.rownum, -7);

    ASSERT_TRUE(LoadSettings(kGroupAll));
    EXPECT_EQ(TavioSet.skinname, QByteArray("FromFile"));
    EXPECT_EQ(TavioSet.autopagetime, 33);
    EXPECT_EQ(TavioSet.shellFormWidth, 1111);
    EXPECT_EQ(TavioSet.rownum, 9);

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
        IniFile other(SettingsFile());
        other.writeInteger("inishell", "shellFormWidth", 1234);
        other.writeString("inishell", "FutureKey", "kept");
        other.writeString("inSomething", "x", "1");
        ASSERT_TRUE(other.save());
    }

    TavioSet.autopagetime = 42;
    TavioSet.shellFormWidth = 777; // stale in the reader's copy; not the reader's to save
    SaveSettings(kGroupReader | kGroupMorzel | kGroupCommon);

    const IniFile ini = ReadSettingsFile();
    EXPECT_EQ(ini.readInteger("inTavio", "autopagetime", 0), 42);
    EXPECT_EQ(ini.readInteger("inishell", "shellFormWidth", 0), 1234);
    EXPECT_EQ(ini.readString("inishell", "FutureKey"), QByteArray("kept"));
    EXPECT_EQ(ini.readString("inSomething", "x"), QByteArray("1"));
}

TEST_F(Settings, SavingKeepsKeysWrittenInAnotherCase)
{
    WriteSettingsFile("[INIPUB]\r\nSKINNAME=old\r\n");
    SetDefaultSettings();
    TavioSet.skinname = "new";
    SaveSettings(kGroupCommon);
    const QByteArray bytes = ReadTestFile(SettingsFile());
    EXPECT_TRUE(bytes.startsWith("[INIPUB]\r\nSKINNAME=new\r\n"));
    EXPECT_EQ(bytes.count("skinname="), 0);
    EXPECT_EQ(bytes.count("SKINNAME="), 1);
}

TEST_F(Settings, RecentFileAlreadyThirdMovesToTheTop)
{
    for (int i = 0; i < kRecentFileCount; ++i)
        TavioSet.Recentfile[size_t(i)] = "/books/b" + QByteArray::number(i + 1) + ".pfq";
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
    AddRecentFile(QStringLiteral("/Books/Story.pfq"));
    EXPECT_EQ(TavioSet.Recentfile[0], QByteArray("/Books/Story.pfq"));
    EXPECT_EQ(TavioSet.Recentfile[1], Gbk("/Books/红楼梦.pfq"));
    EXPECT_EQ(TavioSet.Recentfile[2], QByteArray("/books/story.pfq"));
    EXPECT_TRUE(TavioSet.Recentfile[3].isEmpty());

    TavioSet = TTavioSet {};
    ASSERT_TRUE(LoadSettings(kGroupCommon));
    EXPECT_EQ(TavioSet.Recentfile[0], QByteArray("/Books/Story.pfq"));
    EXPECT_EQ(TavioSet.Recentfile[1], Gbk("/Books/红楼梦.pfq"));
}

TEST_F(Settings, RecentFilesThatCannotBeStoredFaithfullyAreIgnored)
{
    TavioSet.Recentfile[0] = "/books/a.pfq";
    AddRecentFile(AnsiString());
    AddRecentFile("/" + QByteArray(260, 'x')); // would be cut to another path on loading
    AddRecentFile(QString::fromUtf8("/books/\xF0\x9F\x93\x96.pfq")); // no GBK form
    EXPECT_EQ(TavioSet.Recentfile[0], QByteArray("/books/a.pfq"));
    EXPECT_TRUE(TavioSet.Recentfile[1].isEmpty());
    EXPECT_FALSE(QFileInfo::exists(SettingsFile()));
}

TEST_F(Settings, CreateDataFoldersMakesTheBookFolderAndTheDataFolders)
{
    SetDefaultSettings();
    TavioSet.MyBookFolder = "/nonexistent/place/";
    CreateDataFolders();
    const QString bookFolder = TestHomeFolder() + QStringLiteral("/Documents/Tavio Books/");
    EXPECT_TRUE(QFileInfo(bookFolder).isDir());
    EXPECT_EQ(FromAnsi(TavioSet.MyBookFolder), bookFolder);
    EXPECT_EQ(FromAnsi(ReadSettingsFile().readString("inipub", "MyBookFolder")), bookFolder);
    for (const char* name : kDataFolderNames)
        EXPECT_TRUE(QFileInfo(m_appFolder + QLatin1Char('/') + QLatin1String(name)).isDir()) << name;
    EXPECT_TRUE(QFileInfo(m_appFolder + QStringLiteral("/skin")).isDir());
}

TEST_F(Settings, CreateDataFoldersWithoutDocumentsCreatesItFirst)
{
    const QString documents = TestHomeFolder() + QStringLiteral("/Documents");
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
    EXPECT_FALSE(QFileInfo::exists(SettingsFile()));
}

TEST_F(Settings, DocumentsFolderAtTheRootFallsBackToHome)
{
    const QString userDirs = TestHomeFolder() + QStringLiteral("/.config/user-dirs.dirs");
    WriteTestFile(userDirs, "XDG_DOCUMENTS_DIR=\"/\"\n");
    const QString personal = GetShellFolder(QStringLiteral("Personal"));
    QFile::remove(userDirs);
    EXPECT_EQ(personal, TestHomeFolder() + QLatin1Char('/'));
}

TEST_F(Settings, NoUsableHomeMeansNoFoldersAndNothingBuiltOnTheRoot)
{
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    const bool rootDocumentsBefore = QFileInfo::exists(QStringLiteral("/Documents"));
    qputenv("HOME", "/");
    qunsetenv("XDG_CONFIG_HOME");
    const QString personal = GetShellFolder(QStringLiteral("Personal"));
    const QString bookFolder = GetDefaultBookFolder();
    const QString userData = GetUserDataFolder();
    TavioSet.MyBookFolder.clear();
    CreateDataFolders();
    const AnsiString stored = TavioSet.MyBookFolder;
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", config);
    EXPECT_EQ(personal, QString());
    EXPECT_EQ(bookFolder, QString());
    EXPECT_EQ(userData, QString());
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/Tavio Books")));
    if (!rootDocumentsBefore) {
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/Documents")));
    }
}

TEST_F(Settings, ShellFoldersMapToTheXdgFolders)
{
    const QString home = TestHomeFolder();
    EXPECT_EQ(GetShellFolder(QStringLiteral("AppData")), home + QStringLiteral("/.config/"));
    EXPECT_EQ(GetShellFolder(QStringLiteral("Local AppData")), home + QStringLiteral("/.local/share/"));
    EXPECT_EQ(GetShellFolder(QStringLiteral("Personal")), home + QStringLiteral("/Documents/"));
    EXPECT_EQ(GetShellFolder(QStringLiteral("Favorites")), QString());
    EXPECT_EQ(GetUserDataFolder(), home + QStringLiteral("/.config/Tavio/"));
    EXPECT_EQ(GetDefaultBookFolder(), home + QStringLiteral("/Documents/Tavio Books/"));
}

TEST_F(Settings, SettingsFileNameCreatesTheUserDataFolder)
{
    QDir(GetUserDataFolder()).removeRecursively();
    EXPECT_EQ(GetSettingsFileName(), TestHomeFolder() + QStringLiteral("/.config/Tavio/Tavio.ini"));
    EXPECT_TRUE(QFileInfo(GetUserDataFolder()).isDir());
}

TEST_F(Settings, ApplicationFolderIsTheExecutablesUnlessOverridden)
{
    SetAppFolder(QString());
    EXPECT_EQ(GetAppFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    SetAppFolder(QStringLiteral("/opt/tavio"));
    EXPECT_EQ(GetAppFolder(), QStringLiteral("/opt/tavio/"));
}

TEST(AddTrailingBackslash, AppendsASlashOnlyWhenMissing)
{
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
    EXPECT_TRUE(DeleteFolder(temp, true));
    EXPECT_FALSE(QFileInfo::exists(temp));

    // Outside the application and user-data folders nothing is deleted.
    const QString elsewhere = TestHomeFolder() + QStringLiteral("/elsewhere");
    WriteTestFile(elsewhere + QStringLiteral("/keep.txt"), "x");
    EXPECT_FALSE(DeleteFolder(elsewhere, true));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/keep.txt")));
}

TEST_F(Settings, LibInitLimitsDeleteFolderToTheSystemsFolders)
{
    LibInit(2);
    EXPECT_EQ(DeleteFolderRoots(),
        (QStringList { m_appFolder + QLatin1Char('/'), TestHomeFolder() + QStringLiteral("/.config/Tavio/"),
            TestHomeFolder() + QStringLiteral("/.local/share/Tavio/") }));
    EXPECT_EQ(TavioSet.MediaVolume, 50);
}
