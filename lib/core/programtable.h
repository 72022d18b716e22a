#pragma once

#include "ansistring.h"

#include <QString>
#include <QStringList>

#include <array>

// The programs that find, start and message each other. Compiled identically into every program:
// the index of a row is what the programs pass around, so rows never move.
struct ProgramRow
{
    const char* Name; // executable base name, main-window title, hand-off endpoint and lock name
    const char* WindowClass; // main-window class; with Name, what identifies a running program
    const char* DisplayName; // what the skinned caption bar shows
    const char* Version; // version as built; the default of the installed-version record
};

inline constexpr int kProgramCount = 8;

enum ProgramIndex : int {
    kProgramReader = 0,
    kProgramShell = 1,
    kProgramMaker = 2,
    kProgramTextTool = 3,
    kProgramCombiner = 4,
    kProgramReaderTool = 5,
    kProgramDictionary = 6,
    kProgramJigsaw = 7,
};

extern const std::array<ProgramRow, kProgramCount> ProgramTable;

// Executables carry no extension on Linux; kept as one constant so "name + suffix" stays visible.
inline constexpr char kExeSuffix[] = "";

inline bool IsProgramIndex(int k)
{
    return k >= 0 && k < kProgramCount;
}

// Name of row k as a file-system name; empty for an index outside the table.
QString ProgramName(int k);

// The first row whose Name equals name, ASCII letters compared case-blind; -1 when none does.
int IndexOfProgram(const QString& name);
int IndexOfProgram(const AnsiString& name);

// appFolder (with or without a trailing "/") + Name + kExeSuffix; empty for an index outside the table.
QString ProgramExecutablePath(int k, const QString& appFolder);

// Installed versions: section "ver" of "Ver/ver.ini" in the application folder, key = Name.
QString ProgramVersionFile(const QString& appFolder);
// The installed version of row k; the built-in version when the file or the key is missing or empty.
AnsiString ReadProgramVersion(int k, const QString& appFolder);
AnsiString ReadProgramVersion(int k); // in the running program's application folder
// Writes the version of row k, creating "Ver/" and the file when missing. False when it cannot be written.
bool WriteProgramVersion(int k, const AnsiString& version, const QString& appFolder);
bool WriteProgramVersion(int k, const AnsiString& version);

// A new GUID as 36 upper-case hexadecimal characters with hyphens, without braces.
AnsiString NewGuidString();

// True when path names an existing file (not a folder) whose extension is ".pfq" or ".lhh", any case.
bool IsBookFile(const QString& path);

// Splits a command line into arguments by the Windows C runtime rules: blanks and tabs separate
// arguments outside double quotes; 2n backslashes before a quote give n backslashes and the quote
// toggles quoting, 2n+1 give n backslashes and a literal quote; "" inside quotes is one literal quote;
// backslashes elsewhere are plain characters.
QStringList SplitCommandLine(const QString& commandLine);
