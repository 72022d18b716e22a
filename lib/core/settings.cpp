#include "settings.h"

#include "encodings.h"
#include "filenames.h"
#include "gbkscan.h"
#include "inifile.h"
#include "textutils.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <optional>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TTavioSet TavioSet;
TColor DarkBackgroundColor = RGBColor(48, 48, 48);
TColor GreyColor = RGBColor(128, 128, 128);

namespace {

constexpr int kReaderProgramIndex = 0;
int g_programIndex = -1;
QString g_appFolderOverride;

// Two programs saving at once would each re-read, merge and rename; the lock orders them.
constexpr int kSaveLockWaitMs = 5000;

// What this process last read from the settings file or wrote to it, row by row: a row whose
// field still holds this value was not changed here, and a save leaves the file's value alone.
TTavioSet g_synced;

using FieldFn = SettingFieldRef (*)(TTavioSet&);

// F(name) gives a row its key (the member's own spelling) and its field.
#define F(member) #member, [](TTavioSet & s) -> SettingFieldRef { return &s.member; }

using Accepts = bool (*)(qint32);

template <qint32 Low, qint32 High> bool Within(qint32 value)
{
    return value >= Low && value <= High;
}

// Window and panel extents: beyond this no screen shows them, and sums of a few of them still fit
// an int.
constexpr qint32 kMaxExtent = 32767;

// "默认" or one of the zoom box's percentages.
bool ZoomPercent(qint32 value)
{
    return value == 0 || Within<70, 100>(value);
}

// The single-page fit modes the reader's fit actions set.
bool FitMode(qint32 value)
{
    return value == 1 || value == 2 || value == 4;
}

SettingDescriptor Bool(std::uint8_t group, const char* key, FieldFn field, qint32 def)
{
    return { group, key, SettingKind::Boolean, 0, field, true, def, nullptr, SettingDefault::Fixed, nullptr,
        SettingPath::None };
}
SettingDescriptor Byte(std::uint8_t group, const char* key, FieldFn field, qint32 def, Accepts accepts)
{
    return { group, key, SettingKind::Byte, 0, field, true, def, nullptr, SettingDefault::Fixed, accepts,
        SettingPath::None };
}
SettingDescriptor Int(std::uint8_t group, const char* key, FieldFn field, qint32 def, Accepts accepts,
    SettingDefault source = SettingDefault::Fixed)
{
    return { group, key, SettingKind::Int, 0, field, true, def, nullptr, source, accepts, SettingPath::None };
}
SettingDescriptor Color(std::uint8_t group, const char* key, FieldFn field, TColor def)
{
    return { group, key, SettingKind::Color, 0, field, true, def, nullptr, SettingDefault::Fixed,
        IsSettingColor, SettingPath::None };
}
SettingDescriptor Text(std::uint8_t group, const char* key, FieldFn field, int capacity, const char* def,
    SettingDefault source = SettingDefault::Fixed, SettingPath path = SettingPath::None)
{
    return { group, key, SettingKind::Text, capacity, field, true, 0, def, source, nullptr, path };
}
SettingDescriptor Time(std::uint8_t group, const char* key, FieldFn field, const char* def)
{
    return { group, key, SettingKind::Time, 0, field, true, 0, def, SettingDefault::Fixed, nullptr,
        SettingPath::None };
}
template <size_t N> SettingFieldRef RecentField(TTavioSet& s)
{
    return &s.Recentfile[N];
}
SettingDescriptor Recent(const char* key, FieldFn field)
{
    return Text(kGroupCommon, key, field, 255, "", SettingDefault::Fixed, SettingPath::RecentBook);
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
        Recent("Recentfile1", RecentField<0>),
        Recent("Recentfile2", RecentField<1>),
        Recent("Recentfile3", RecentField<2>),
        Recent("Recentfile4", RecentField<3>),
        Recent("Recentfile5", RecentField<4>),
        Recent("Recentfile6", RecentField<5>),
        Recent("Recentfile7", RecentField<6>),
        Recent("Recentfile8", RecentField<7>),
        Text(P, F(skinname), 100, "Tavio"),
        Text(P, F(MyBookFolder), 255, nullptr, SettingDefault::DefaultBookFolder, SettingPath::Folder),
        Int(P, F(Previewpos), 2, Within<0, 2>),

        Bool(R, F(AutoCompact), 1),
        Int(R, F(autopagetime), 60, Within<6, 1000>),
        Text(R, F(ClockPrompt), 255, "时间到了！别看太久，注意休息。"),
        Time(R, F(ClockPrompttime), "23:00:00"),
        Bool(R, F(ShowClock), 0),
        Int(R, F(Clockstyle), 1, Within<0, 1>),
        Bool(R, F(IsClockPrompt), 1),
        Bool(R, F(FullScreen), 1),
        ReadOnly(Bool(R, F(playsound), 1)),
        Bool(R, F(AutoplayMedia), 1),
        Int(R, F(PageturnEffect), 1, Within<0, 1>),
        Bool(R, F(PromptCompact), 1),
        Bool(R, F(ShowWallpaper), 1),
        Byte(R, F(pageRollExpand), 1, Within<0, 5>),
        Byte(R, F(LampMode), 0, Within<0, 1>),
        Byte(R, F(TurnPageSpeed), 8, Within<1, 10>),
        Bool(R, F(TransParentBkmark), 0),
        Bool(R, F(AnimateBkmark), 1),
        Bool(R, F(AllSameWallpaper), 0),
        Int(R, F(PagePercent), 0, ZoomPercent),
        Int(R, F(MediaVolume), 50, Within<0, 100>, SettingDefault::MediaVolume),
        Int(R, F(SpeechVolume), 50, Within<0, 100>),
        Int(R, F(speechRate), -1, Within<-10, 10>),
        Text(R, F(speecher), 0, ""),
        Bool(R, F(PromptCheckSpeech), 1),
        Int(R, F(WebsiteAdHeight), 220, Within<0, kMaxExtent>),
        Int(R, F(WebsiteAdwidth), 300, Within<0, kMaxExtent>),
        Bool(R, F(GotoLastRead), 1),
        Bool(R, F(QueryClose), 0),
        Bool(R, F(BossKey), 0),
        Byte(R, F(SinglePageFitMode), 4, FitMode),
        Bool(R, F(SameBookedge), 0),
        Bool(R, F(ShowBooksolid), 1),
        Bool(R, F(ShowAssistLine), 1),
        Color(R, F(AssistLinecolor), clRed),
        Bool(R, F(AssistLineBold), 0),
        Text(R, F(recentBookMarkfile), 255, "BkMark/Tavio2.bkm", SettingDefault::AppFolderFile,
            SettingPath::File),
        Text(R, F(skinToolbar_Bottom), 100, "Tavio.png"),
        Bool(R, F(BookEdgeThickNess), 1),
        Bool(R, F(TurnpageAvgSpeed), 0),
        Bool(R, F(PageTurnGradually), 1),

        Bool(J, F(ShowThumbnail), 0),
        Int(J, F(rownum), 4, Within<2, 12>),
        Int(J, F(colnum), 3, Within<2, 12>),

        Byte(S, F(shellFormState), 2, Within<0, 2>),
        Int(S, F(shellFormWidth), 990, Within<0, kMaxExtent>),
        Int(S, F(shellFormHeight), 630, Within<0, kMaxExtent>),
        Color(S, F(EditorColor), clWindow),
        Color(S, F(EditorFontColor), clWindowText),
        Text(S, F(EditorName), 0, "宋体"),
        Int(S, F(EditorFontSize), 12, Within<6, 72>),
        Byte(S, F(EditorColorStyle), 0, Within<0, 2>),
        Bool(S, F(StartGOBBs), 0),
        Int(S, F(width_ColumnTitle), 200, Within<0, kMaxExtent>),

        Text(M, F(recentCovertemplateName), 255, "Tavio"),
        Byte(M, F(MakerFormState), 2, Within<0, 2>),
        Int(M, F(MakerFormWidth), 760, Within<0, kMaxExtent>),
        Int(M, F(MakerFormHeight), 580, Within<0, kMaxExtent>),
        Text(M, F(MakerOtherEditor), 255, ""),
        Bool(M, F(MakerPreviewMedia), 1),
        Int(M, F(MakerBookType), 0, Within<0, 1>),
        Bool(M, F(MakerAutomakeindex), 1),
        Bool(M, F(MakerParaRule), 1),
        Bool(M, F(MakerAutoMakeCover2), 1),
        Bool(M, F(MakerAutoParaReset), 0),
        Bool(M, F(MakerAutoClipPic), 1),
        Int(M, F(MakerPicShowStyle), 1, Within<0, 2>),
        Bool(M, F(MakerPicTurn), 0),
        Text(M, F(MakerBookMaker), 50, nullptr, SettingDefault::UserName),
        Bool(M, F(MakerDefaultpaper), 1),
        Text(M, F(MakerPaper), 255, "paper/TavioPaper.jpg", SettingDefault::AppFolderFile, SettingPath::File),
        Text(M, F(MakerWallpaper), 255, "Wallpaper/TavioWallpaper.jpg", SettingDefault::AppFolderFile,
            SettingPath::File),
        Bool(M, F(MakerNoUseWallpaper), 0),
        Int(M, F(MakerPageHeaderShow), 1, Within<0, 1>),
        Int(M, F(MakerPageNumberShow), 1, Within<0, 2>),
        Int(M, F(MakerTextLineShow), 0, Within<0, 3>),
        Color(M, F(MakerTextLineColor), RGBColor(200, 200, 200)),
        Text(M, F(MakerFontname), 255, "宋体"),
        Int(M, F(Makerfontsize), 13, Within<9, 24>),
        Byte(M, F(MakerLineju), 10, Within<5, 50>),
        Byte(M, F(MakerPx), 30, Within<20, 100>),
        Byte(M, F(MakerPy), 48, Within<20, 100>),
        Byte(M, F(MakerPr), 60, Within<10, 100>),
        Int(M, F(MakerPW), 460, Within<300, 800>),
        Int(M, F(MakerPH), 650, Within<430, 1130>),
        Color(M, F(Makerfontcolor), clBlack),
        Int(M, F(MakerBookIndexStyle), 0, Within<0, 255>),
        Bool(M, F(Makerfontbold), 1),
        Bool(M, F(MakerfontAntialias), 1),
        Bool(M, F(MakerVertAlign), 0),
        Bool(M, F(MakerRightTurn), 0),
        Bool(M, F(MakerPlayMediaAutoStart), 1),
        Int(M, F(MakerPlayMediaMode), 1, Within<0, 1>),
        // No cap: a folder deep in the user's tree is where the books go, and a folder refused for
        // its length would send them elsewhere unasked; one the system cannot use is refused when
        // a book is made, with the reason.
        Text(M, F(MakerSaveBookPath), 0, nullptr, SettingDefault::DefaultBookFolder, SettingPath::Folder),
        Bool(M, F(MakerActualFontPreview), 0),
        Text(M, F(Mi_prefix), 80, "第"),
        Bool(M, F(Mi_LLNumber), 0),
        Bool(M, F(Mi_LNumber), 1),
        Bool(M, F(Mi_SNumber), 1),
        Bool(M, F(Mi_useSuffix), 1),
        Bool(M, F(Mi_useSuffix2), 0),
        Text(M, F(Mi_Suffix), 100, "篇 编 部 卷 章 集 回 节 折"),
        Int(M, F(Mi_Case), 0, Within<0, 1>),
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

bool Accepted(const SettingDescriptor& row, qint32 value)
{
    return !row.accepts || row.accepts(value);
}

// The stored path as its row may take it; nothing when it is refused (the row keeps its default).
// A cut path would name another place, so a path over the row's capacity is refused whole.
std::optional<AnsiString> ReadPath(const SettingDescriptor& row, const AnsiString& value)
{
    if (value.isEmpty())
        return value;
    QString path = FromAnsi(value);
    if (!QDir::isAbsolutePath(path)) {
        const QString documents
            = row.path == SettingPath::Folder ? GetShellFolder(QStringLiteral("Personal")) : QString();
        if (documents.isEmpty())
            return std::nullopt;
        path = AddTrailingBackslash(QDir::cleanPath(documents + path));
    }
    if (!HasAnsiForm(path))
        return std::nullopt;
    const AnsiString stored = ToAnsi(path);
    if (row.capacity > 0 && stored.size() > row.capacity)
        return std::nullopt;
    return stored;
}

// Only a path the user chose or the programs made goes into the file: never one that depends on
// the working folder, nor a file this program only assumed (an EXE book's reader takes its own
// folder for the application folder).
bool MaySave(const SettingDescriptor& row, const AnsiString& value)
{
    if (row.path == SettingPath::None || value.isEmpty())
        return true;
    const QString path = FromAnsi(value);
    if (!QDir::isAbsolutePath(path))
        return false;
    return row.path != SettingPath::File || QFileInfo(path).isFile();
}

// Every key absent from the file, malformed or out of its row's range keeps the default just
// applied.
void ReadRow(const IniFile& ini, const AnsiString& section, const SettingDescriptor& row, TTavioSet& set)
{
    ApplyDefault(row, set);
    const AnsiString key(row.key);
    if (!ini.valueExists(section, key))
        return;
    const SettingFieldRef ref = row.field(set);
    if (auto* b = std::get_if<bool*>(&ref)) {
        **b = ini.readBool(section, key, **b);
    } else if (auto* u8 = std::get_if<quint8*>(&ref)) {
        const quint8 value = ini.readByte(section, key, **u8);
        if (Accepted(row, value))
            **u8 = value;
    } else if (auto* i = std::get_if<qint32*>(&ref)) {
        const qint32 value = ini.readInteger(section, key, **i);
        if (Accepted(row, value))
            **i = value;
    } else if (auto* t = std::get_if<AnsiString*>(&ref)) {
        const AnsiString value = ini.readString(section, key);
        if (row.path != SettingPath::None) {
            if (const std::optional<AnsiString> path = ReadPath(row, value))
                **t = *path;
        } else {
            **t = row.capacity > 0 ? AnsiCut(value, row.capacity) : value;
        }
    } else if (auto* time = std::get_if<QTime*>(&ref)) {
        **time = ini.readTime(section, key, **time);
    }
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
    else if (auto* t = std::get_if<AnsiString*>(&ref)) {
        if (MaySave(row, **t))
            ini.writeString(section, key, **t);
    } else if (auto* time = std::get_if<QTime*>(&ref))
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

bool IsSettingColor(TColor colour)
{
    // System colours are 0xFF000000 plus the index of one of the 31 system colours.
    constexpr TColor kFirstSystem = TColor(0xFF000000u);
    return (colour >= 0 && colour <= 0xFFFFFF) || (colour >= kFirstSystem && colour <= kFirstSystem + 30);
}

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

namespace {

// The settings file as this process last read or wrote it: its bytes and what they parse to.
// Every skinned window reads the file again and every save re-reads it; a file of many sections
// is parsed again only when its bytes differ (a comparison, which no timestamp's coarseness can
// fool).
struct ParsedSettingsFile
{
    QString fileName;
    QByteArray bytes;
    IniFile ini;
};

QMutex g_parsedMutex;
qint64 g_parseCount = 0; // with g_parsedMutex

ParsedSettingsFile& Parsed()
{
    // Never destroyed: a large file's parse is not taken apart node by node as the program ends.
    static auto* parsed = new ParsedSettingsFile;
    return *parsed;
}

// Whether the file holds exactly these bytes, compared piece by piece: an unchanged large file
// then takes no second buffer of its size.
bool FileHolds(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file.size() != bytes.size())
        return false;
    static thread_local std::vector<char> piece(64 * 1024);
    qsizetype at = 0;
    for (;;) {
        const qint64 n = file.read(piece.data(), qint64(piece.size()));
        if (n < 0 || at + n > bytes.size())
            return false;
        if (n == 0)
            return at == bytes.size();
        if (std::memcmp(piece.data(), bytes.constData() + at, size_t(n)) != 0)
            return false;
        at += n;
    }
}

// Brings Parsed() to what the file holds now; false when it cannot be read. With g_parsedMutex.
bool ParseSettingsFile(const QString& fileName)
{
    ParsedSettingsFile& parsed = Parsed();
    if (!parsed.fileName.isEmpty() && parsed.fileName == fileName && FileHolds(fileName, parsed.bytes))
        return true;
    QByteArray bytes;
    if (!IniFile::readBytes(fileName, bytes)) {
        parsed = {};
        return false;
    }
    if (parsed.fileName != fileName || parsed.bytes != bytes) {
        parsed.ini.loadFromBytes(bytes);
        ++g_parseCount;
        parsed.fileName = fileName;
        parsed.bytes = bytes;
    }
    return true;
}

// Holds the settings file's lock file, an advisory flock, from the re-read to the rename of a
// save: two programs saving at once take turns. The kernel drops the lock of a program that dies,
// so nobody waits for a dead one. Nested uses on one thread share the outer lock.
class SettingsFileLock
{
public:
    explicit SettingsFileLock(const QString& settingsFile)
    {
        if (t_depth++ > 0 || settingsFile.isEmpty())
            return;
        const QByteArray path = QFile::encodeName(settingsFile + QStringLiteral(".lock"));
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return; // without the lock the save still happens, as it would on a read-only folder
        const QDeadlineTimer deadline(kSaveLockWaitMs);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
                ::close(m_fd); // a program that holds it this long is stuck: do not wait for it
                m_fd = -1;
                return;
            }
            QThread::msleep(2);
        }
    }
    ~SettingsFileLock()
    {
        --t_depth;
        if (m_fd >= 0)
            ::close(m_fd); // and with it the lock
    }
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;

private:
    static thread_local int t_depth;
    int m_fd = -1;
};
thread_local int SettingsFileLock::t_depth = 0;

bool IsRecentRow(const SettingDescriptor& row)
{
    return row.path == SettingPath::RecentBook;
}

bool SameValue(const SettingDescriptor& row, TTavioSet& a, TTavioSet& b)
{
    const SettingFieldRef other = row.field(b);
    return std::visit(
        [&other](auto* field) { return *field == *std::get<decltype(field)>(other); }, row.field(a));
}

void Synchronise(const SettingDescriptor& row)
{
    const SettingFieldRef from = row.field(TavioSet);
    std::visit([&row](auto* field) { *std::get<decltype(field)>(row.field(g_synced)) = *field; }, from);
}

// The eight recent keys are one list: a book put first moves every other entry.
bool RecentListChanged()
{
    for (const SettingDescriptor& row : SettingsTable()) {
        if (IsRecentRow(row) && !SameValue(row, TavioSet, g_synced))
            return true;
    }
    return false;
}

bool ChangedHere(const SettingDescriptor& row)
{
    return IsRecentRow(row) ? RecentListChanged() : !SameValue(row, TavioSet, g_synced);
}

// The text WriteRow writes for the row's value in set.
AnsiString RowText(const SettingDescriptor& row, TTavioSet& set)
{
    const SettingFieldRef ref = row.field(set);
    if (auto* b = std::get_if<bool*>(&ref))
        return **b ? "1" : "0";
    if (auto* u8 = std::get_if<quint8*>(&ref))
        return QByteArray::number(**u8);
    if (auto* i = std::get_if<qint32*>(&ref))
        return QByteArray::number(**i);
    if (auto* t = std::get_if<AnsiString*>(&ref))
        return **t;
    if (auto* time = std::get_if<QTime*>(&ref))
        return IniFile::formatTime(**time);
    return {};
}

// A value the programs write as it stands: one they would read as something else (out of its
// range, malformed, too long) no program of ours wrote, and a save puts a good one in its place.
bool HoldsAValueAsWritten(
    const IniFile& ini, const AnsiString& section, const SettingDescriptor& row, TTavioSet& scratch)
{
    ReadRow(ini, section, row, scratch);
    return RowText(row, scratch) == ini.readString(section, AnsiString(row.key));
}

// Takes the file's values of the rows for which take() holds, as what this process now knows.
template <typename Take> void AdoptRows(const IniFile& ini, Take take)
{
    for (const SettingDescriptor& row : SettingsTable()) {
        if (!take(row))
            continue;
        ReadRow(ini, SettingsSectionName(row.group), row, TavioSet);
        Synchronise(row);
    }
}

// Reads the rows for which take() holds from the settings file; false when it cannot be read.
template <typename Take> bool LoadRows(Take take)
{
    return ReadSettingsFile([&take](const IniFile& ini) { AdoptRows(ini, take); });
}

// The file as it is now, with the keys of the selected groups that this process changed since it
// last read or wrote them, and the keys the file lacks. Every other key keeps what another program
// may have written meanwhile, and this process takes that value over: the last program to change a
// key wins, not the last to save a stale copy. With the lock and g_parsedMutex.
void SaveLocked(const QString& fileName, std::uint8_t mask)
{
    IniFile ini;
    QByteArray before;
    const bool exists = ParseSettingsFile(fileName);
    if (exists) {
        before = Parsed().bytes;
        ini = std::move(Parsed().ini);
    } else if (QFileInfo::exists(fileName)) {
        return; // unreadable: writing now would wipe every other group
    }
    Parsed() = {};
    std::vector<const SettingDescriptor*> adopted;
    TTavioSet scratch;
    for (const SettingDescriptor& row : SettingsTable()) {
        if (!row.written || !Selected(mask, row.group))
            continue;
        const AnsiString section(SettingsSectionName(row.group));
        // The recent list is one value: an entry of it is never written alone.
        if (!ChangedHere(row) && ini.valueExists(section, AnsiString(row.key))
            && (IsRecentRow(row) || HoldsAValueAsWritten(ini, section, row, scratch)))
            adopted.push_back(&row);
        else
            WriteRow(ini, section, row, TavioSet);
    }
    const QByteArray written = ini.toBytes();
    // Nothing changed: the file stays as it is, without a write (a large one costs its sync).
    if (!(exists && written == before) && !IniFile::saveBytes(fileName, written))
        return; // the file keeps what it had, and this process its changes for the next save
    for (const SettingDescriptor* row : adopted)
        ReadRow(ini, SettingsSectionName(row->group), *row, TavioSet);
    for (const SettingDescriptor& row : SettingsTable()) {
        if (row.written && Selected(mask, row.group))
            Synchronise(row);
    }
    Parsed() = { fileName, written, std::move(ini) };
}

} // namespace

bool LoadSettings(std::uint8_t mask)
{
    return LoadRows([mask](const SettingDescriptor& row) { return Selected(mask, row.group); });
}

bool LoadRecentFiles()
{
    return LoadRows([](const SettingDescriptor& row) { return row.path == SettingPath::RecentBook; });
}

bool LoadSetting(std::uint8_t groupBit, const char* key)
{
    const auto wanted = [groupBit, key](const SettingDescriptor& row) {
        return row.group == groupBit && std::strcmp(row.key, key) == 0;
    };
    const std::vector<SettingDescriptor>& table = SettingsTable();
    if (std::none_of(table.begin(), table.end(), wanted))
        return false;
    return LoadRows(wanted);
}

bool ReadSettingsFile(const std::function<void(const IniFile& ini)>& read)
{
    const QString fileName = GetSettingsFileName();
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    QMutexLocker locked(&g_parsedMutex);
    if (!ParseSettingsFile(fileName))
        return false;
    read(Parsed().ini);
    return true;
}

qint64 SettingsFileParseCount()
{
    QMutexLocker locked(&g_parsedMutex);
    return g_parseCount;
}

void SaveSettings(std::uint8_t mask)
{
    const QString fileName = GetSettingsFileName();
    if (fileName.isEmpty())
        return;
    SettingsFileLock lock(fileName);
    QMutexLocker locked(&g_parsedMutex);
    SaveLocked(fileName, mask);
}

void EditRecentFiles(const std::function<void(std::vector<AnsiString>& list)>& edit)
{
    const QString fileName = GetSettingsFileName();
    SettingsFileLock lock(fileName);
    {
        // The list as the file holds it now: books other programs added since are in it. A list
        // this program changed and has not saved yet is its own, and stays.
        QMutexLocker locked(&g_parsedMutex);
        if (!fileName.isEmpty() && !RecentListChanged() && QFileInfo(fileName).isFile()
            && ParseSettingsFile(fileName))
            AdoptRows(Parsed().ini, [](const SettingDescriptor& row) { return IsRecentRow(row); });
    }
    std::vector<AnsiString> list;
    for (const AnsiString& entry : TavioSet.Recentfile) {
        if (!entry.isEmpty())
            list.push_back(entry);
    }
    edit(list);
    for (int i = 0; i < kRecentFileCount; ++i)
        TavioSet.Recentfile[size_t(i)] = size_t(i) < list.size() ? list[size_t(i)] : AnsiString();
    if (fileName.isEmpty())
        return;
    QMutexLocker locked(&g_parsedMutex);
    SaveLocked(fileName, kGroupCommon);
}

void SetDefaultSettings()
{
    for (const SettingDescriptor& row : SettingsTable())
        ApplyDefault(row, TavioSet);
    TavioSet.autopagetime = 10;
    g_synced = TavioSet;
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
    if (!QDir::isAbsolutePath(FromAnsi(path)))
        return; // it would name another file for every program started elsewhere
    EditRecentFiles([&path](std::vector<AnsiString>& list) {
        // Paths are case-sensitive here: only the very same text is a duplicate.
        list.erase(std::remove(list.begin(), list.end(), path), list.end());
        list.insert(list.begin(), path);
        if (list.size() > size_t(kRecentFileCount))
            list.resize(size_t(kRecentFileCount));
    });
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
