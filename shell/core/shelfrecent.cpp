#include "shelfrecent.h"

#include "gbkscan.h"
#include "inifile.h"
#include "settings.h"

#include <QFileInfo>

QStringList StoredRecentBooks()
{
    QStringList paths;
    for (const AnsiString& entry : TavioSet.Recentfile) {
        const QString path = FromAnsi(entry);
        if (!path.isEmpty() && QFileInfo(path).isFile())
            paths << path;
    }
    return paths;
}

void PutRecentBooks(const QStringList& paths)
{
    for (int i = 0; i < kRecentFileCount; ++i)
        TavioSet.Recentfile[size_t(i)] = i < paths.size() ? ToAnsi(paths.at(i)) : AnsiString();
}

void StoreRecentBooks(const QStringList& paths)
{
    PutRecentBooks(paths);
    SaveSettings(kGroupCommon);
}

void ReloadStoredRecentBooks()
{
    const IniFile ini(GetSettingsFileName());
    if (!ini.loaded())
        return;
    const AnsiString section = SettingsSectionName(kGroupCommon);
    for (const SettingDescriptor& row : SettingsTable()) {
        if (row.group != kGroupCommon || !AnsiString(row.key).startsWith("Recentfile"))
            continue;
        const SettingFieldRef field = row.field(TavioSet);
        AnsiString* const* path = std::get_if<AnsiString*>(&field);
        if (!path)
            continue;
        const AnsiString value = ini.readString(section, row.key);
        **path = row.capacity > 0 ? AnsiCut(value, row.capacity) : value;
    }
}
