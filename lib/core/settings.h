#pragma once

#include "ansistring.h"

#include <QString>
#include <QTime>

#include <array>
#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

class IniFile;

// The settings record every program shares, the file it lives in ("Tavio.ini" in the user data
// folder), and the folder layout of the system.

// A colour: low three bytes red, green, blue (0x00BBGGRR); negative values name system colours.
using TColor = qint32;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBtnFace = -16777201;
inline constexpr TColor clHighlight = -16777203;
inline constexpr TColor clHighlightText = -16777202;
inline constexpr TColor clWindow = -16777211;
inline constexpr TColor clWindowText = -16777208;
constexpr TColor RGBColor(int r, int g, int b)
{
    return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// Settings groups: bit k of a group mask selects INI section k. A mask of 0 selects every group.
inline constexpr std::uint8_t kGroupAll = 0x00;
inline constexpr std::uint8_t kGroupReader = 0x01; // "inTavio"
inline constexpr std::uint8_t kGroupShell = 0x02; // "inishell"
inline constexpr std::uint8_t kGroupMaker = 0x04; // "inBindra"
inline constexpr std::uint8_t kGroupGlenta = 0x08; // "inGlenta", no keys
inline constexpr std::uint8_t kGroupPlaito = 0x10; // "inPlaito", no keys
inline constexpr std::uint8_t kGroupMorzel = 0x20; // "inMorzel", the reader's jigsaw
inline constexpr std::uint8_t kGroupCommon = 0x40; // "inipub"

inline constexpr int kRecentFileCount = 8;

// Texts are GBK bytes. A "text of N" field holds at most N bytes once loaded (cut at a character
// boundary); the record itself does not enforce the limit while a program changes it.
struct TTavioSet
{
    // Plain storage: the defaults live in SettingsTable(), applied by SetDefaultSettings().
    // inipub
    bool Runfirst {};
    bool autoCheckUpdate {};
    std::array<AnsiString, kRecentFileCount> Recentfile; // most recent first, paths kept exactly
    AnsiString skinname; // 100
    AnsiString MyBookFolder; // 255
    qint32 Previewpos {};

    // inTavio
    bool AutoCompact {};
    qint32 autopagetime {};
    AnsiString ClockPrompt; // 255
    QTime ClockPrompttime;
    bool ShowClock {};
    qint32 Clockstyle {};
    bool IsClockPrompt {};
    bool FullScreen {};
    bool playsound {}; // read, never written
    bool AutoplayMedia {};
    qint32 PageturnEffect {};
    bool PromptCompact {};
    bool ShowWallpaper {};
    quint8 pageRollExpand {};
    quint8 LampMode {};
    quint8 TurnPageSpeed {};
    bool TransParentBkmark {};
    bool AnimateBkmark {};
    bool AllSameWallpaper {};
    qint32 PagePercent {};
    qint32 MediaVolume {};
    qint32 SpeechVolume {};
    qint32 speechRate {};
    AnsiString speecher;
    bool PromptCheckSpeech {};
    qint32 WebsiteAdHeight {};
    qint32 WebsiteAdwidth {};
    bool GotoLastRead {};
    bool QueryClose {};
    bool BossKey {};
    quint8 SinglePageFitMode {};
    bool SameBookedge {};
    bool ShowBooksolid {};
    bool ShowAssistLine {};
    TColor AssistLinecolor {};
    bool AssistLineBold {};
    AnsiString recentBookMarkfile; // 255
    AnsiString skinToolbar_Bottom; // 100
    bool BookEdgeThickNess {};
    bool TurnpageAvgSpeed {};
    bool PageTurnGradually {};

    // inMorzel
    bool ShowThumbnail {};
    qint32 rownum {};
    qint32 colnum {};

    // inishell
    quint8 shellFormState {};
    qint32 shellFormWidth {};
    qint32 shellFormHeight {};
    TColor EditorColor {};
    TColor EditorFontColor {};
    AnsiString EditorName;
    qint32 EditorFontSize {};
    quint8 EditorColorStyle {};
    bool StartGOBBs {};
    qint32 width_ColumnTitle {};

    // inBindra
    AnsiString recentCovertemplateName; // 255
    quint8 MakerFormState {};
    qint32 MakerFormWidth {};
    qint32 MakerFormHeight {};
    AnsiString MakerOtherEditor; // 255
    bool MakerPreviewMedia {};
    qint32 MakerBookType {};
    bool MakerAutomakeindex {};
    bool MakerParaRule {};
    bool MakerAutoMakeCover2 {};
    bool MakerAutoParaReset {};
    bool MakerAutoClipPic {};
    qint32 MakerPicShowStyle {};
    bool MakerPicTurn {};
    AnsiString MakerBookMaker; // 50
    bool MakerDefaultpaper {};
    AnsiString MakerPaper; // 255
    AnsiString MakerWallpaper; // 255
    bool MakerNoUseWallpaper {};
    qint32 MakerPageHeaderShow {};
    qint32 MakerPageNumberShow {};
    qint32 MakerTextLineShow {};
    TColor MakerTextLineColor {};
    AnsiString MakerFontname; // 255
    qint32 Makerfontsize {};
    quint8 MakerLineju {};
    quint8 MakerPx {};
    quint8 MakerPy {};
    quint8 MakerPr {};
    qint32 MakerPW {};
    qint32 MakerPH {};
    TColor Makerfontcolor {};
    qint32 MakerBookIndexStyle {};
    bool Makerfontbold {};
    bool MakerfontAntialias {};
    bool MakerVertAlign {};
    bool MakerRightTurn {};
    bool MakerPlayMediaAutoStart {};
    qint32 MakerPlayMediaMode {};
    AnsiString MakerSaveBookPath; // any length
    bool MakerActualFontPreview {};
    AnsiString Mi_prefix; // 80
    bool Mi_LLNumber {};
    bool Mi_LNumber {};
    bool Mi_SNumber {};
    bool Mi_useSuffix {};
    bool Mi_useSuffix2 {};
    AnsiString Mi_Suffix; // 100
    qint32 Mi_Case {};
    bool Mi_ClearOldIndex {};
};

// The one record of this process. Filled by LibInit; programs change it and save their groups.
extern TTavioSet TavioSet;

// One row per key: drives loading, saving, the defaults and the tests.
enum class SettingKind : std::uint8_t { Boolean, Byte, Int, Color, Text, Time };
// Where a default comes from when it is not a fixed value.
enum class SettingDefault : std::uint8_t {
    Fixed, // number, or text (UTF-8 in the table)
    DefaultBookFolder, // GetDefaultBookFolder()
    AppFolderFile, // GetAppFolder() + text
    UserName, // the login name of the user
    MediaVolume, // 20 in the reader, 50 in every other program
};
// What a text row names on disk. The file is outside input: a path is taken only in a form that
// cannot depend on the folder a program happens to be started from.
enum class SettingPath : std::uint8_t {
    None,
    Folder, // a relative folder is read against the documents folder; saved only when absolute
    File, // a relative file takes the default; saved only when empty or an existing file
    RecentBook, // a relative path is dropped; saved only when absolute
};
using SettingFieldRef = std::variant<bool*, quint8*, qint32*, AnsiString*, QTime*>;
struct SettingDescriptor
{
    std::uint8_t group;
    const char* key; // the spelling written to the file
    SettingKind kind;
    int capacity; // bytes for texts; 0 for a text of any length
    SettingFieldRef (*field)(TTavioSet&);
    bool written; // false for keys that are read but never saved
    qint32 number; // fixed default of Boolean, byte, int and colour rows
    const char* text; // fixed default of text and time rows, or the AppFolderFile suffix
    SettingDefault source;
    // Byte, int and colour rows: the values the programs can use (a byte after its low 8 bits
    // are taken); any other value read from the file takes the default. nullptr: every value.
    bool (*accepts)(qint32 value);
    SettingPath path;
};
// A colour the programs can draw: 0x00BBGGRR, or one of the system colours.
bool IsSettingColor(TColor colour);
const std::vector<SettingDescriptor>& SettingsTable();
// The INI section of one group bit ("" for an unknown bit).
const char* SettingsSectionName(std::uint8_t groupBit);

// Reads the selected groups from the settings file; keys absent from the file, malformed or out
// of their row's range take their defaults, and paths are read as SettingPath says. False
// (nothing read) when the file does not exist or cannot be read.
bool LoadSettings(std::uint8_t mask);
// Reads only Recentfile1..8 from the settings file, as LoadSettings reads them (other programs
// write the list too); false, the list left as it is, when the file cannot be read.
bool LoadRecentFiles();
// Reads only the key of that group, as LoadSettings reads it, leaving every other field as this
// process has it; false, the field left as it is, when the file cannot be read or no row has that
// key.
bool LoadSetting(std::uint8_t groupBit, const char* key);
// Hands read the settings file as it is now, parsed once while its bytes stay the same (the parse
// LoadSettings keeps), for the sections that are not part of the record; false, read not called,
// when the file cannot be read. read must not call the settings functions.
bool ReadSettingsFile(const std::function<void(const IniFile& ini)>& read);
// How many times this process parsed the settings file: a read or save of a file whose bytes
// have not changed since finds it parsed. What the tests of that reuse count.
qint64 SettingsFileParseCount();
// Under the settings file's lock: re-reads the file, writes the keys of the selected groups that
// this process changed since it last read or wrote them (and the keys the file lacks or holds in a
// form no program writes: out of range, malformed, too long), and renames
// the result over the file. A key this process did not change keeps what another program wrote
// meanwhile, and the record takes that value. Every other group and unknown key survives, and so
// does the stored value of a path row whose value may not be saved (SettingPath). Failures are
// swallowed.
void SaveSettings(std::uint8_t mask);
// Changes the recent list in one turn of the settings file's lock: the list as the file holds it
// now (unless this process changed it without saving), edit() on it, then group inipub saved. A
// book another program added meanwhile is in the list edit() gets.
void EditRecentFiles(const std::function<void(std::vector<AnsiString>& list)>& edit);
// Every field to its default (the recent list empty), with autopagetime 10. Touches no file.
void SetDefaultSettings();
// The default of one row, as the text written to the file (identity-dependent rows included).
AnsiString SettingDefaultText(const SettingDescriptor& row);

// When MyBookFolder does not exist: creates the default book folder (and its parents) and stores
// it, saving group inipub, only once it exists. Then creates the missing data folders under the
// application folder.
void CreateDataFolders();
// Puts the path, exactly as given, at the top of the recent list as the file holds it now (exact
// duplicates removed, eight kept) and saves group inipub (EditRecentFiles). Empty and relative
// paths, and paths longer than 255 GBK bytes, are ignored.
void AddRecentFile(const AnsiString& path);
void AddRecentFile(const QString& path);

// Data folders under the application folder, in the order CreateDataFolders makes them.
inline constexpr const char* kDataFolderNames[] = { "BkMark", "Wallpaper", "Cover", "paper", "temp", "Dict",
    "skin", "Toolb", "Ver", "Recent", "txt", "notebook" };
// The skin folder's name, the one spelling every program uses.
inline constexpr const char* kSkinFolderName = "skin";

// Folders. Every folder text ends in "/".
// The folder of the running executable, unless SetAppFolder named another (tests, tools).
QString GetAppFolder();
// Overrides the application folder for this process (and among DeleteFolder's roots); an empty
// path restores the default.
void SetAppFolder(const QString& path);
// The path with "/" appended when its last character is not "/" ("" gives "/").
QString AddTrailingBackslash(const QString& path);
AnsiString AddTrailingBackslash(const AnsiString& path);
// "AppData" ($XDG_CONFIG_HOME), "Personal" (the XDG documents folder, created when missing, never
// "/"), "Local AppData" ($XDG_DATA_HOME); empty for other names and when no usable folder exists.
QString GetShellFolder(const QString& name);
// GetShellFolder("AppData") + "Tavio/"; empty when there is no usable AppData folder.
QString GetUserDataFolder();
// Creates the user data folder when missing, then gives it + "Tavio.ini" (empty without one).
QString GetSettingsFileName();
// GetShellFolder("Personal") + "Tavio Books/"; empty when there is no usable Personal folder.
QString GetDefaultBookFolder();

// The program this process runs as: its ProgramTable index (0 reader, 1 shell, 2 maker, ...),
// -1 for programs without a row. Decides identity-dependent defaults such as MediaVolume.
int CurrentProgramIndex();
void SetCurrentProgramIndex(int programIndex);

// Shared colours, set by LibInit.
extern TColor DarkBackgroundColor; // RGB(48, 48, 48)
extern TColor GreyColor; // RGB(128, 128, 128)

// Library start-up, once per program before its first window: the identity, the scrambler key,
// the shared colours, DeleteFolder's roots (the application and user-data folders; programs add
// theirs afterwards), then LoadSettings(0) or, when that fails, SetDefaultSettings().
void LibInit(int programIndex);
