#include "settings.h"

#include "encodings.h"
#include "filenames.h"
#include "gbkscan.h"
#include "inifile.h"
#include "textutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

TTavioSet TavioSet;
TColor DarkBackgroundColor = RGBColor(48, 48, 48);
TColor GreyColor = RGBColor(128, 128, 128);

namespace {

constexpr int kReaderProgramIndex = 0;
int g_programIndex = -1;
QString g_appFolderOverride;

// Two programs saving at once would each re-read, merge and rename; the lock orders them. A
// lock left by a crashed program is taken over once stale.
constexpr int kSaveLockWaitMs = 2000;

using FieldFn = SettingFieldRef (*)(TTavioSet&);

// F(name) gives a row its key (the member's own spelling) and its field.
#define F(member) #member, [](TTavioSet & s) -> SettingFieldRef { return &s.member; }

SettingDescriptor Bool(std::uint8_t group, const char* key, FieldFn field, qint32 def)
{
    return { group, key, SettingKind::Boolean, 0, field, true, def, nullptr, SettingDefault::Fixed };
}
SettingDescriptor Byte(std::uint8_t group, const char* key, FieldFn field, qint32 def)
{
    return { group, key, SettingKind::Byte, 0, field, true, def, nullptr, SettingDefault::Fixed };
}
SettingDescriptor Int(std::uint8_t group, const char* key, FieldFn field, qint32 def,
    SettingDefault source = SettingDefault::Fixed)
{
    return { group, key, SettingKind::Int, 0, field, true, def, nullptr, source };
}
SettingDescriptor Color(std::uint8_t group, const char* key, FieldFn field, TColor def)
{
    return { group, key, SettingKind::Color, 0, field, true, def, nullptr, SettingDefault::Fixed };
}
SettingDescriptor Text(std::uint8_t group, const char* key, FieldFn field, int capacity, const char* def,
    SettingDefault source = SettingDefault::Fixed)
{
    return { group, key, SettingKind::Text, capacity, field, true, 0, def, source };
}
SettingDescriptor Time(std::uint8_t group, const char* key, FieldFn field, const char* def)
{
    return { group, key, SettingKind::Time, 0, field, true, 0, def, SettingDefault::Fixed };
}
template <size_t N> SettingFieldRef RecentField(TTavioSet& s)
{
    return &s.Recentfile[N];
}
SettingDescriptor ReadOnly(SettingDescriptor row)
{
    row.written = false;
    return row;
}

std::vector<SettingDescriptor> BuildTable()
{
    constexpr std::uint8_t P = kGroupCommon, R = kGroupReader, J = kGroupMorzel, S = kGroupShell,
                           M = kGroupMaker;
    return {
        Bool(P, F(Runfirst), 1),
        Bool(P, F(autoCheckUpdate), 1),
        Text(P, "Recentfile1", RecentField<0>, 255, ""),
        Text(P, "Recentfile2", RecentField<1>, 255, ""),
        Text(P, "Recentfile3", RecentField<2>, 255, ""),
        Text(P, "Recentfile4", RecentField<3>, 255, ""),
        Text(P, "Recentfile5", RecentField<4>, 255, ""),
        Text(P, "Recentfile6", RecentField<5>, 255, ""),
        Text(P, "Recentfile7", RecentField<6>, 255, ""),
        Text(P, "Recentfile8", RecentField<7>, 255, ""),
        Text(P, F(skinname), 100, "Tavio"),
        Text(P, F(MyBookFolder), 255, nullptr, SettingDefault::DefaultBookFolder),
        Int(P, F(Previewpos), 2),

        Bool(R, F(AutoCompact), 1),
        Int(R, F(autopagetime), 60),
        Text(R, F(ClockPrompt), 255, "时间到了！别看太久，注意休息。"),
        Time(R, F(ClockPrompttime), "23:00:00"),
        Bool(R, F(ShowClock), 0),
        Int(R, F(Clockstyle), 1),
        Bool(R, F(IsClockPrompt), 1),
        Bool(R, F(FullScreen), 1),
        ReadOnly(Bool(R, F(playsound), 1)),
        Bool(R, F(AutoplayMedia), 1),
        Int(R, F(PageturnEffect), 1),
        Bool(R, F(PromptCompact), 1),
        Bool(R, F(ShowWallpaper), 1),
        Byte(R, F(pageRollExpand), 1),
        Byte(R, F(LampMode), 0),
        Byte(R, F(TurnPageSpeed), 8),
        Bool(R, F(TransParentBkmark), 0),
        Bool(R, F(AnimateBkmark), 1),
        Bool(R, F(AllSameWallpaper), 0),
        Int(R, F(PagePercent), 0),
        Int(R, F(MediaVolume), 50, SettingDefault::MediaVolume),
        Int(R, F(SpeechVolume), 50),
        Int(R, F(speechRate), -1),
        Text(R, F(speecher), 0, ""),
        Bool(R, F(PromptCheckSpeech), 1),
        Int(R, F(WebsiteAdHeight), 220),
        Int(R, F(WebsiteAdwidth), 300),
        Bool(R, F(GotoLastRead), 1),
        Bool(R, F(QueryClose), 0),
        Bool(R, F(BossKey), 0),
        Byte(R, F(SinglePageFitMode), 4),
        Bool(R, F(SameBookedge), 0),
        Bool(R, F(ShowBooksolid), 1),
        Bool(R, F(ShowAssistLine), 1),
        Color(R, F(AssistLinecolor), clRed),
        Bool(R, F(AssistLineBold), 0),
        Text(R, F(recentBookMarkfile), 255, "BkMark/Tavio2.bkm", SettingDefault::AppFolderFile),
        Text(R, F(skinToolbar_Bottom), 100, "Tavio.png"),
        Bool(R, F(BookEdgeThickNess), 1),
        Bool(R, F(TurnpageAvgSpeed), 0),
        Bool(R, F(PageTurnGradually), 1),

        Bool(J, F(ShowThumbnail), 0),
        Int(J, F(rownum), 4),
        Int(J, F(colnum), 3),

        Byte(S, F(shellFormState), 2),
        Int(S, F(shellFormWidth), 990),
        Int(S, F(shellFormHeight), 630),
        Color(S, F(EditorColor), clWindow),
        Color(S, F(EditorFontColor), clWindowText),
        Text(S, F(EditorName), 0, "宋体"),
        Int(S, F(EditorFontSize), 12),
        Byte(S, F(EditorColorStyle), 0),
        Bool(S, F(StartGOBBs), 0),
        Int(S, F(width_ColumnTitle), 200),

        Text(M, F(recentCovertemplateName), 255, "Tavio"),
        Byte(M, F(MakerFormState), 2),
        Int(M, F(MakerFormWidth), 760),
        Int(M, F(MakerFormHeight), 580),
        Text(M, F(MakerOtherEditor), 255, ""),
        Bool(M, F(MakerPreviewMedia), 1),
        Int(M, F(MakerBookType), 0),
        Bool(M, F(MakerAutomakeindex), 1),
        Bool(M, F(MakerParaRule), 1),
        Bool(M, F(MakerAutoMakeCover2), 1),
        Bool(M, F(MakerAutoParaReset), 0),
        Bool(M, F(MakerAutoClipPic), 1),
        Int(M, F(MakerPicShowStyle), 1),
        Bool(M, F(MakerPicTurn), 0),
        Text(M, F(MakerBookMaker), 50, nullptr, SettingDefault::UserName),
        Bool(M, F(MakerDefaultpaper), 1),
        Text(M, F(MakerPaper), 255, "paper/TavioPaper.jpg", SettingDefault::AppFolderFile),
        Text(M, F(MakerWallpaper), 255, "Wallpaper/TavioWallpaper.jpg", SettingDefault::AppFolderFile),
        Bool(M, F(MakerNoUseWallpaper), 0),
        Int(M, F(MakerPageHeaderShow), 1),
        Int(M, F(MakerPageNumberShow), 1),
        Int(M, F(MakerTextLineShow), 0),
        Color(M, F(MakerTextLineColor), RGBColor(200, 200, 200)),
        Text(M, F(MakerFontname), 255, "宋体"),
        Int(M, F(Makerfontsize), 13),
        Byte(M, F(MakerLineju), 10),
        Byte(M, F(MakerPx), 30),
        Byte(M, F(MakerPy), 48),
        Byte(M, F(MakerPr), 60),
        Int(M, F(MakerPW), 460),
        Int(M, F(MakerPH), 650),
        Color(M, F(Makerfontcolor), clBlack),
        Int(M, F(MakerBookIndexStyle), 0),
        Bool(M, F(Makerfontbold), 1),
        Bool(M, F(MakerfontAntialias), 1),
        Bool(M, F(MakerVertAlign), 0),
        Bool(M, F(MakerRightTurn), 0),
        Bool(M, F(MakerPlayMediaAutoStart), 1),
        Int(M, F(MakerPlayMediaMode), 1),
        Text(M, F(MakerSaveBookPath), 255, nullptr, SettingDefault::DefaultBookFolder),
        Bool(M, F(MakerActualFontPreview), 0),
        Text(M, F(Mi_prefix), 80, "第"),
        Bool(M, F(Mi_LLNumber), 0),
        Bool(M, F(Mi_LNumber), 1),
        Bool(M, F(Mi_SNumber), 1),
        Bool(M, F(Mi_useSuffix), 1),
        Bool(M, F(Mi_useSuffix2), 0),
        Text(M, F(Mi_Suffix), 100, "篇 编 部 卷 章 集 回 节 折"),
        Int(M, F(Mi_Case), 0),
        Bool(M, F(Mi_ClearOldIndex), 0),
    };
}

#undef F

bool Selected(std::uint8_t mask, std::uint8_t group)
{
    return mask == kGroupAll || (mask & group) != 0;
}

AnsiString DefaultText(const SettingDescriptor& row)
{
    AnsiString text;
    switch (row.source) {
    case SettingDefault::DefaultBookFolder:
        text = ToAnsi(GetDefaultBookFolder());
        break;
    case SettingDefault::AppFolderFile:
        text = ToAnsi(GetAppFolder() + QString::fromUtf8(row.text));
        break;
    case SettingDefault::UserName:
        text = GetWindowsUserName();
        break;
    case SettingDefault::MediaVolume:
        return QByteArray::number(g_programIndex == kReaderProgramIndex ? 20 : 50);
    case SettingDefault::Fixed:
        if (!row.text)
            return QByteArray::number(row.number);
        text = A(row.text);
        break;
    }
    return row.capacity > 0 ? AnsiCut(text, row.capacity) : text;
}

qint32 DefaultNumber(const SettingDescriptor& row)
{
    if (row.source == SettingDefault::MediaVolume)
        return g_programIndex == kReaderProgramIndex ? 20 : 50;
    return row.number;
}

void ApplyDefault(const SettingDescriptor& row, TTavioSet& set)
{
    const SettingFieldRef ref = row.field(set);
    if (auto* b = std::get_if<bool*>(&ref))
        **b = DefaultNumber(row) != 0;
    else if (auto* u8 = std::get_if<quint8*>(&ref))
        **u8 = quint8(quint32(DefaultNumber(row)) & 0xFFu);
    else if (auto* i = std::get_if<qint32*>(&ref))
        **i = DefaultNumber(row);
    else if (auto* t = std::get_if<AnsiString*>(&ref))
        **t = DefaultText(row);
    else if (auto* time = std::get_if<QTime*>(&ref))
        IniFile::parseTime(row.text, **time);
}

// Every key absent from the file or malformed keeps the default just applied.
void ReadRow(const IniFile& ini, const AnsiString& section, const SettingDescriptor& row, TTavioSet& set)
{
    ApplyDefault(row, set);
    const AnsiString key(row.key);
    if (!ini.valueExists(section, key))
        return;
    const SettingFieldRef ref = row.field(set);
    if (auto* b = std::get_if<bool*>(&ref))
        **b = ini.readBool(section, key, **b);
    else if (auto* u8 = std::get_if<quint8*>(&ref))
        **u8 = ini.readByte(section, key, **u8);
    else if (auto* i = std::get_if<qint32*>(&ref))
        **i = ini.readInteger(section, key, **i);
    else if (auto* t = std::get_if<AnsiString*>(&ref)) {
        const AnsiString value = ini.readString(section, key);
        **t = row.capacity > 0 ? AnsiCut(value, row.capacity) : value;
    } else if (auto* time = std::get_if<QTime*>(&ref))
        **time = ini.readTime(section, key, **time);
}

void WriteRow(IniFile& ini, const AnsiString& section, const SettingDescriptor& row, TTavioSet& set)
{
    const AnsiString key(row.key);
    const SettingFieldRef ref = row.field(set);
    if (auto* b = std::get_if<bool*>(&ref))
        ini.writeBool(section, key, **b);
    else if (auto* u8 = std::get_if<quint8*>(&ref))
        ini.writeInteger(section, key, **u8);
    else if (auto* i = std::get_if<qint32*>(&ref))
        ini.writeInteger(section, key, **i);
    else if (auto* t = std::get_if<AnsiString*>(&ref))
        ini.writeString(section, key, **t);
    else if (auto* time = std::get_if<QTime*>(&ref))
        ini.writeTime(section, key, **time);
}

// A folder the system may build in: absolute, not the root itself.
QString UsableFolder(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return {};
    const QString clean = QDir::cleanPath(path);
    if (clean == QStringLiteral("/"))
        return {};
    return AddTrailingBackslash(clean);
}

QString HomeFolder()
{
    return UsableFolder(qEnvironmentVariable("HOME"));
}

// An XDG base folder: the variable when it holds an absolute path, else a folder under the home
// folder. Without a usable home nothing is offered, so nothing gets built on the root.
QString XdgFolder(QStandardPaths::StandardLocation location, const char* variable)
{
    if (!QDir::isAbsolutePath(qEnvironmentVariable(variable)) && HomeFolder().isEmpty())
        return {};
    return UsableFolder(QStandardPaths::writableLocation(location));
}

QString DocumentsFolder()
{
    const QString home = HomeFolder();
    if (home.isEmpty())
        return {};
    // Created when missing; a documents folder that is unset, the root, or cannot be made falls
    // back to the home folder.
    const QString documents
        = UsableFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (!documents.isEmpty() && (QFileInfo(documents).isDir() || QDir().mkpath(documents)))
        return documents;
    return home;
}

// DeleteFolder works only inside the folders of the system: the application folder and the
// per-user data folders, as our getters name them.
QStringList SystemDeleteRoots()
{
    QStringList roots { GetAppFolder() };
    const QString userData = GetUserDataFolder();
    if (!userData.isEmpty())
        roots << userData;
    const QString localData = GetShellFolder(QStringLiteral("Local AppData"));
    if (!localData.isEmpty())
        roots << localData + QStringLiteral("Tavio/");
    return roots;
}

} // namespace

const std::vector<SettingDescriptor>& SettingsTable()
{
    static const std::vector<SettingDescriptor> table = BuildTable();
    return table;
}

const char* SettingsSectionName(std::uint8_t groupBit)
{
    switch (groupBit) {
    case kGroupReader:
        return "inTavio";
    case kGroupShell:
        return "inishell";
    case kGroupMaker:
        return "inBindra";
    case kGroupGlenta:
        return "inGlenta";
    case kGroupPlaito:
        return "inPlaito";
    case kGroupMorzel:
        return "inMorzel";
    case kGroupCommon:
        return "inipub";
    default:
        return "";
    }
}

AnsiString SettingDefaultText(const SettingDescriptor& row)
{
    if (row.kind == SettingKind::Time)
        return AnsiString(row.text);
    return DefaultText(row);
}

bool LoadSettings(std::uint8_t mask)
{
    const QString fileName = GetSettingsFileName();
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    IniFile ini;
    if (!ini.load(fileName))
        return false;
    for (const SettingDescriptor& row : SettingsTable()) {
        if (Selected(mask, row.group))
            ReadRow(ini, SettingsSectionName(row.group), row, TavioSet);
    }
    return true;
}

void SaveSettings(std::uint8_t mask)
{
    const QString fileName = GetSettingsFileName();
    if (fileName.isEmpty())
        return;
    QLockFile lock(fileName + QStringLiteral(".lock"));
    lock.tryLock(kSaveLockWaitMs); // without the lock the save still happens, as before locks existed

    // Other programs own the other groups: start from what the file holds now.
    IniFile ini;
    if (!ini.load(fileName) && QFileInfo::exists(fileName))
        return; // unreadable: writing now would wipe every other group
    for (const SettingDescriptor& row : SettingsTable()) {
        if (row.written && Selected(mask, row.group))
            WriteRow(ini, SettingsSectionName(row.group), row, TavioSet);
    }
    ini.save(fileName);
}

void SetDefaultSettings()
{
    for (const SettingDescriptor& row : SettingsTable())
        ApplyDefault(row, TavioSet);
    TavioSet.autopagetime = 10;
}

void CreateDataFolders()
{
    const QString bookFolder = FromAnsi(TavioSet.MyBookFolder);
    if (bookFolder.isEmpty() || !QDir::isAbsolutePath(bookFolder) || !QFileInfo(bookFolder).isDir()) {
        const QString folder = GetDefaultBookFolder();
        // Stored only once it exists, and only in a form the GBK setting can hold.
        if (!folder.isEmpty() && QDir().mkpath(folder) && QFileInfo(folder).isDir() && HasAnsiForm(folder)) {
            TavioSet.MyBookFolder = ToAnsi(folder);
            SaveSettings(kGroupCommon);
        }
    }
    const QString appFolder = GetAppFolder();
    if (UsableFolder(appFolder).isEmpty())
        return;
    QDir app(appFolder);
    for (const char* name : kDataFolderNames) {
        const QString folder = QString::fromLatin1(name);
        if (!app.exists(folder))
            app.mkdir(folder);
    }
}

void AddRecentFile(const AnsiString& path)
{
    if (path.isEmpty() || path.size() > 255)
        return; // a path cut to fit would name another file
    std::vector<AnsiString> list;
    list.push_back(path);
    for (const AnsiString& entry : TavioSet.Recentfile) {
        // Paths are case-sensitive here: only the very same text is a duplicate.
        if (!entry.isEmpty() && entry != path)
            list.push_back(entry);
    }
    for (int i = 0; i < kRecentFileCount; ++i)
        TavioSet.Recentfile[size_t(i)] = size_t(i) < list.size() ? list[size_t(i)] : AnsiString();
    SaveSettings(kGroupCommon);
}

void AddRecentFile(const QString& path)
{
    if (!HasAnsiForm(path))
        return; // its GBK form would name another file
    AddRecentFile(ToAnsi(path));
}

QString GetAppFolder()
{
    if (!g_appFolderOverride.isEmpty())
        return g_appFolderOverride;
    QString folder;
    if (QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    else
        folder = QFileInfo(QStringLiteral("/proc/self/exe"))
                     .canonicalFilePath()
                     .section(QLatin1Char('/'), 0, -2);
    return AddTrailingBackslash(folder);
}

void SetAppFolder(const QString& path)
{
    const QString previous = QDir::cleanPath(GetAppFolder());
    g_appFolderOverride = path.isEmpty() ? QString() : AddTrailingBackslash(QDir(path).absolutePath());
    // The application folder moves among DeleteFolder's roots; the others stay as they are.
    QStringList roots = DeleteFolderRoots();
    roots.removeIf([&](const QString& root) { return QDir::cleanPath(root) == previous; });
    roots.prepend(GetAppFolder());
    SetDeleteFolderRoots(roots);
}

QString AddTrailingBackslash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

AnsiString AddTrailingBackslash(const AnsiString& path)
{
    // "/" is never a trail byte of a GBK character, so the last byte decides.
    return path.endsWith('/') ? path : path + '/';
}

QString GetShellFolder(const QString& name)
{
    if (name.compare(QLatin1String("AppData"), Qt::CaseInsensitive) == 0)
        return XdgFolder(QStandardPaths::GenericConfigLocation, "XDG_CONFIG_HOME");
    if (name.compare(QLatin1String("Personal"), Qt::CaseInsensitive) == 0)
        return DocumentsFolder();
    if (name.compare(QLatin1String("Local AppData"), Qt::CaseInsensitive) == 0)
        return XdgFolder(QStandardPaths::GenericDataLocation, "XDG_DATA_HOME");
    return {};
}

QString GetUserDataFolder()
{
    const QString appData = GetShellFolder(QStringLiteral("AppData"));
    return appData.isEmpty() ? QString() : appData + QStringLiteral("Tavio/");
}

QString GetSettingsFileName()
{
    const QString folder = GetUserDataFolder();
    if (folder.isEmpty())
        return {};
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    return folder + QStringLiteral("Tavio.ini");
}

QString GetDefaultBookFolder()
{
    const QString personal = GetShellFolder(QStringLiteral("Personal"));
    return personal.isEmpty() ? QString() : personal + QStringLiteral("Tavio Books/");
}

int CurrentProgramIndex()
{
    return g_programIndex;
}

void SetCurrentProgramIndex(int programIndex)
{
    g_programIndex = programIndex;
}

void LibInit(int programIndex)
{
    SetCurrentProgramIndex(programIndex);
    ContentScrambleKey();
    DarkBackgroundColor = RGBColor(48, 48, 48);
    GreyColor = RGBColor(128, 128, 128);
    SetDeleteFolderRoots(SystemDeleteRoots());
    if (!LoadSettings(kGroupAll))
        SetDefaultSettings();
}
