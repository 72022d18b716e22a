/*
 * Reads and writes the per-book last-read record in an INI file, one section per guid. Both entry
 * points refuse an empty file path or a guid that fails UsableGuid before the file is touched.
 * Reading resets the record to its defaults first, so every early return leaves the current time,
 * never read and an empty title. Dates pass through the one shared text format in both directions,
 * so what WriteEBookReadInfo stores, ParseIniDateTime reads back.
 */
#include "ebookreadinfo.h"

#include "inifile.h"
#include "settings.h"

namespace {
const char kIniDateTimeFormat[] = "yyyy-MM-dd hh:mm:ss";

// The guid comes from the book file: only a plain guid text may name a section, so a crafted
// value cannot break the file's lines or sections.
bool UsableGuid(const AnsiString& guid)
{
    // Up to 64 characters of digits, ASCII letters, hyphens and braces pass. Anything else, such
    // as a bracket, a newline or '=', makes the guid unusable, and then nothing is read or
    // written.
    if (guid.isEmpty() || guid.size() > 64)
        return false;
    for (const char c : guid) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'
            || c == '{' || c == '}';
        if (!ok)
            return false;
    }
    return true;
}
} // namespace

QString EBookReadInfoFile()
{
    const QString folder = GetUserDataFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("eBook.dat");
}

AnsiString FormatIniDateTime(const QDateTime& value)
{
    return value.toString(QLatin1String(kIniDateTimeFormat)).toLatin1();
}

QDateTime ParseIniDateTime(const AnsiString& text)
{
    return QDateTime::fromString(QString::fromLatin1(text.trimmed()), QLatin1String(kIniDateTimeFormat));
}

void ReadEBookReadInfo(const QString& file, const AnsiString& guid, TEBookReadinfo& info)
{
    info = TEBookReadinfo();
    // Set before any early return, so a missing file or a bad guid still gives the current time as
    // the last read.
    info.lastRead = QDateTime::currentDateTime();
    IniFile ini;
    if (file.isEmpty() || !UsableGuid(guid) || !ini.load(file))
        return;
    const QDateTime when = ParseIniDateTime(ini.readString(guid, "LastRead", AnsiString()));
    if (when.isValid())
        info.lastRead = when;
    info.lastReadPageNumber = ini.readInteger(guid, "LastReadPageNumber", kNeverReadPage);
    info.title = ini.readString(guid, "title", AnsiString());
}

bool WriteEBookReadInfo(const QString& file, const AnsiString& guid, const TEBookReadinfo& info)
{
    if (file.isEmpty() || !UsableGuid(guid))
        return false;
    IniFile ini;
    ini.load(file); // a missing file starts empty
    ini.writeString(guid, "LastRead", FormatIniDateTime(info.lastRead));
    ini.writeInteger(guid, "LastReadPageNumber", info.lastReadPageNumber);
    ini.writeString(guid, "title", info.title);
    return ini.save(file);
}
