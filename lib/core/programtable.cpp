/*
 * Holds the fixed table of cooperating programs and the lookups around it: row index by name,
 * executable path, and the installed version kept in an INI file under the application folder,
 * falling back to each row's built-in version. One matcher, which folds only ASCII letters, serves
 * row names, on-disk folder and file names, and book-file extensions. Also makes GUID strings and
 * splits command lines.
 */
#include "programtable.h"

#include "inifile.h"
#include "nativepath.h"
#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

// Rows 0 and 1 share DisplayName and Version; only Name and WindowClass tell them apart.
const std::array<ProgramRow, kProgramCount> ProgramTable = { {
    { "Tavio", "TFrm_main", "Tavio", "2.799" },
    { "Pembry", "TFrm_shellmain", "Tavio", "2.799" },
    { "Bindra", "TFrm_makermain", "Bindra", "1.72" },
    { "Glenta", "TFrm_Textermain", "Glenta", "1.63" },
    { "Plaito", "Tfrm_Combinermain", "Plaito", "1.63" },
    { "Sorvik", "TFrm_ReadTool", "Sorvik", "1.02" },
    { "Vocami", "TFrm_Dicter", "Vocami", "1.00" },
    { "Morzel", "TFrm_Pintu", "Morzel", "1.00" },
} };

QString ProgramName(int k)
{
    return IsProgramIndex(k) ? QString::fromLatin1(ProgramTable[size_t(k)].Name) : QString();
}

namespace {
// Case-blind for ASCII letters only: no Unicode folding may make a foreign name match a row.
bool SameAsciiName(QStringView name, const char* rowName)
{
    const qsizetype length = qsizetype(qstrlen(rowName));
    // The lengths are compared first, so the loop below never reads past the end of either name.
    if (name.size() != length)
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = name[i].unicode();
        if (c > 0x7F)
            return false;
        // Only A-Z are lowered, by adding 32: 'T' (0x54) becomes 't' (0x74), while digits and
        // marks such as '.' compare as they are.
        const auto lower = [](char16_t ch) { return ch >= 'A' && ch <= 'Z' ? char16_t(ch + 32) : ch; };
        if (lower(c) != lower(char16_t(rowName[i])))
            return false;
    }
    return true;
}
} // namespace

int IndexOfProgram(const QString& name)
{
    for (int k = 0; k < kProgramCount; ++k) {
        if (SameAsciiName(name, ProgramTable[size_t(k)].Name))
            return k;
    }
    return -1;
}

int IndexOfProgram(const AnsiString& name)
{
    // Bytes above 0x7F never match an ASCII row, so Latin-1 reading is exact here.
    return IndexOfProgram(QString::fromLatin1(name));
}

QString ProgramExecutablePath(int k, const QString& appFolder)
{
    if (!IsProgramIndex(k))
        return {};
    QString folder = appFolder;
    // A slash is added only when missing, so "/opt/app" and "/opt/app/" both give "/opt/app/Tavio"
    // for row 0; an empty folder gives the bare name.
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + ProgramName(k) + QLatin1String(kExeSuffix);
}

namespace {
const char kVersionSection[] = "ver";

// The entry of folder named name, ASCII letters compared case-blind, the exact spelling first;
// the exact spelling when none exists yet.
QString FindCaseBlind(const QString& folder, const QString& name)
{
    const QString exact = folder + u'/' + name;
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (SameAsciiName(entry, name.toLatin1().constData()))
            return folder + u'/' + entry;
    }
    // When nothing matches, including when folder itself is missing and the listing is empty, the
    // exact spelling is returned so a writer creates it that way.
    return exact;
}

QString WithoutTrailingSlash(const QString& folder)
{
    QString out = folder;
    // A lone "/" is kept so the root does not become empty; "/opt/app//" becomes "/opt/app".
    while (out.size() > 1 && out.endsWith(u'/'))
        out.chop(1);
    return out;
}
} // namespace

QString ProgramVersionFile(const QString& appFolder)
{
    // The folder is resolved first, so an existing "VER" folder is reused and ver.ini is then
    // looked up case-blind inside it.
    const QString versionFolder = FindCaseBlind(WithoutTrailingSlash(appFolder), QStringLiteral("Ver"));
    return FindCaseBlind(versionFolder, QStringLiteral("ver.ini"));
}

AnsiString ReadProgramVersion(int k, const QString& appFolder)
{
    if (!IsProgramIndex(k))
        return {};
    const AnsiString builtIn(ProgramTable[size_t(k)].Version);
    const IniFile ini(ProgramVersionFile(appFolder));
    const AnsiString version = ini.readString(kVersionSection, ProgramTable[size_t(k)].Name, builtIn);
    // A key that is present but empty also yields the built-in version.
    return version.isEmpty() ? builtIn : version;
}

AnsiString ReadProgramVersion(int k)
{
    return ReadProgramVersion(k, GetAppFolder());
}

bool WriteProgramVersion(int k, const AnsiString& version, const QString& appFolder)
{
    if (!IsProgramIndex(k))
        return false;
    const QString file = ProgramVersionFile(appFolder);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    IniFile ini;
    // A file that exists but cannot be read is not replaced by one holding only this key.
    if (QFileInfo::exists(file) && !ini.load(file))
        return false;
    ini.writeString(kVersionSection, ProgramTable[size_t(k)].Name, version);
    return ini.save(file);
}

bool WriteProgramVersion(int k, const AnsiString& version)
{
    return WriteProgramVersion(k, version, GetAppFolder());
}

AnsiString NewGuidString()
{
    // WithoutBraces gives 8-4-4-4-12 hexadecimal digits joined by hyphens; toUpper turns their
    // letters upper case.
    return QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
}

bool IsBookFile(const QString& path)
{
    if (!NativeIsFile(path))
        return false;
    const QString name = FileNameOfPath(path);
    // The last dot is taken, so "a.b.PFQ" checks ".PFQ", which matches ".pfq" case-blind; the dot
    // belongs to ext.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView ext = QStringView(name).mid(dot);
    return SameAsciiName(ext, ".pfq") || SameAsciiName(ext, ".lhh");
}

QStringList SplitCommandLine(const QString& commandLine)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool inQuotes = false;
    const qsizetype n = commandLine.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = commandLine[i];
        if (!inQuotes && (c == u' ' || c == u'\t')) {
            if (inArgument) {
                arguments.append(current);
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        inArgument = true;
        if (c == u'\\') {
            qsizetype slashes = 0;
            while (i < n && commandLine[i] == u'\\') {
                ++slashes;
                ++i;
            }
            if (i < n && commandLine[i] == u'"') {
                // Three backslashes then a quote give one backslash and a literal quote; two
                // backslashes then a quote give one backslash, and the quote toggles quoting.
                current += QString(slashes / 2, u'\\');
                if (slashes % 2 == 1) {
                    current += u'"';
                    ++i;
                }
                // An even count leaves the quote for the next round, where it toggles quoting.
            } else {
                current += QString(slashes, u'\\');
            }
            continue;
        }
        if (c == u'"') {
            // The pair check comes before toggling, so "a""b" gives a"b as one argument.
            if (inQuotes && i + 1 < n && commandLine[i + 1] == u'"') {
                current += u'"';
                i += 2;
                continue;
            }
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    // inArgument is tested rather than an empty current, so a command line of just "" yields one
    // empty argument.
    if (inArgument)
        arguments.append(current);
    return arguments;
}
