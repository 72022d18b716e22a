/*
 * Reads the published version file into a TVersionList. ParseVersionFile loads the INI bytes and
 * builds one entry per program-table row, then keeps only the entries whose published version is
 * greater as a number than the installed one, adding user-facing text for each.
 * ParseDecimalVersion gates that comparison, and the first published or installed text it rejects
 * makes the whole list invalid. everyUpdateHashed lets a caller refuse an offer when any kept
 * entry lacks a well-formed hash.
 */
#include "versionlist.h"

#include "gbkscan.h"
#include "inifile.h"
#include "programtable.h"
#include "updatesigning.h"

bool TVersionList::everyUpdateHashed() const
{
    // An empty Updates list passes, so a list that offers nothing counts as fully hashed.
    for (const TUpdateEntry& entry : Updates) {
        if (entry.Sha256.isEmpty())
            return false;
    }
    return true;
}

bool ParseDecimalVersion(const AnsiString& text, double& value)
{
    const QByteArray t = text.trimmed();
    qsizetype i = 0;
    // Only one leading sign is accepted; any later sign fails in the loop, so "+-1" is rejected.
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    qsizetype digits = 0;
    bool dot = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    // The loop accepts "", "+" and ".", so at least one digit is required here.
    if (digits == 0)
        return false;
    bool ok = false;
    value = t.toDouble(&ok); // QByteArray::toDouble reads the C locale
    return ok;
}

TVersionList ParseVersionFile(const QByteArray& fileBytes, const QString& appFolder)
{
    IniFile ini;
    ini.loadFromBytes(fileBytes);
    TVersionList list;
    list.DirectDown = ini.readInteger("Sys", "DirectDown", 0);
    for (int k = 0; k < kProgramCount; ++k) {
        const AnsiString section(ProgramTable[size_t(k)].Name);
        TUpdateEntry entry;
        entry.Program = k;
        entry.Name = AnsiCut(section, TUpdateEntry::kNameBytes);
        entry.Version = AnsiCut(ini.readString(section, "ver"), TUpdateEntry::kVersionBytes);
        entry.VersionNote = AnsiCut(ini.readString(section, "verAdd"), TUpdateEntry::kNoteBytes);
        entry.Date = AnsiCut(ini.readString(section, "date", "1900-01-01"), TUpdateEntry::kDateBytes);
        entry.Description = AnsiCut(ini.readString(section, "Script"), TUpdateEntry::kDescriptionBytes);
        const QByteArray hash = ini.readString(section, "sha256");
        // Stored lower-cased so it compares equal with Sha256Hex output; a malformed hash leaves
        // Sha256 empty instead of failing the list.
        if (IsSha256Hex(hash))
            entry.Sha256 = hash.toLower();

        // Programs with no published "ver" or no installed version are skipped before parsing, so
        // their texts never make the list invalid.
        if (entry.Version.isEmpty())
            continue;
        const AnsiString installed = ReadProgramVersion(k, appFolder);
        if (installed.isEmpty())
            continue;
        double published = 0;
        double current = 0;
        if (!ParseDecimalVersion(entry.Version, published)) {
            // The list stops at the first bad text; entries appended before it stay in Updates
            // although Valid is false.
            list.Valid = false;
            list.Error = FromAnsi(entry.Version);
            return list;
        }
        if (!ParseDecimalVersion(installed, current)) {
            list.Valid = false;
            list.Error = FromAnsi(installed);
            return list;
        }
        // Equal versions are not offered; because the comparison is numeric, "2.10" parses as 2.1
        // and is older than "2.9".
        if (!(published > current))
            continue;
        entry.Newer = true;
        list.ListText += A("可升级的软件:[") + entry.Name + A("]，更新时间:") + entry.Date;
        if (!entry.Description.isEmpty())
            list.ListText += "\r\n" + entry.Description;
        list.ListText += "\r\n\r\n";
        list.Updates.append(entry);
    }
    return list;
}
