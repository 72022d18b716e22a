/*
 * Builds settings files and lists of hostile values, all as CRLF-ended text with "[name]" section
 * headers. ManySectionsSettingsFile and RelativePathsSettingsFile return fixed texts.
 * HostileValuesSettingsFile walks the settings table group by group and gives each key one value
 * from its kind's list in HostileSettingValues. HostileSettingsVariantCount says how many variants
 * are needed for every value of the longest list to be used once.
 */
#include "hostilesettings.h"

#include <algorithm>

QByteArray ManySectionsSettingsFile()
{
    // PromptCheckSpeech=0: a reader with a sound output would first ask whether speech works.
    const QByteArray own = "[inipub]\r\nskinname=Tavio\r\n[inTavio]\r\nPromptCheckSpeech=0\r\nShowClock="
                           "1\r\nautopagetime=30\r\n"
                           "[inishell]\r\nshellFormWidth=800\r\n[inBindra]\r\nMakerPW=500\r\n";
    const QByteArray again = "[inTavio]\r\nShowClock=0\r\nautopagetime=40\r\n[inBindra]\r\nMakerPW=600\r\n";
    QByteArray bytes = own;
    // Reserving up front spares the 100,000 appends most reallocations; the array still grows past
    // this if the text turns out longer.
    bytes.reserve(1600 * 1024);
    // Each section name is padded to six digits, so i = 42 gives "[n000042]\r\nk=42\r\n" and every
    // name is distinct.
    for (int i = 0; i < 100000; ++i)
        bytes += "[n" + QByteArray::number(i).rightJustified(6, '0') + "]\r\nk=" + QByteArray::number(i)
            + "\r\n";
    // The repeated sections come after all the filler, so a reader that keeps the last value of a
    // key ends with the second values.
    return bytes + again;
}

const std::vector<QByteArray>& HostileSettingValues(SettingKind kind)
{
    // The lists are built once, on the first call, and the returned references stay valid for the
    // rest of the program.
    static const std::vector<QByteArray> booleans
        = { "2", "-1", "2147483647", "-2147483648", "99999999999", "0x", "\xca\xc7", "", "1e9", "  7  " };
    static const std::vector<QByteArray> bytes = { "255", "256", "-1", "2147483647", "-2147483648",
        "4294967295", "0xFFFFFFFF", "$7FFFFFFF", "99999999999", "-0" };
    static const std::vector<QByteArray> ints = { "2147483647", "-2147483648", "2147483646", "-2147483647",
        "4294967295", "$80000000", "0x7FFFFFFF", "-1", "0", "99999999999" };
    static const std::vector<QByteArray> colours = { "2147483647", "-2147483648", "16777216", "-1",
        "-16777216", "-16777185", "4294967295", "$FFFFFFFF", "-16777186", "0" };
    static const std::vector<QByteArray> texts = { QByteArray(64 * 1024, 'x'), "\x01\x02\x7f", "\x81",
        "../../../../etc/passwd", "/", "~", "relative", "\xff\xff", "C:\\Windows\\system32", "%s%s%n" };
    static const std::vector<QByteArray> times = { "24:00:00", "99:99:99", "-1:00", "23:59:60", "12",
        "::", "1:2:3:4", "00:00:00", "23:59:59", "0x17:00" };
    // Time leaves the switch and falls through to the final return, as does any value not listed,
    // so every call returns some list.
    switch (kind) {
    case SettingKind::Boolean:
        return booleans;
    case SettingKind::Byte:
        return bytes;
    case SettingKind::Int:
        return ints;
    case SettingKind::Color:
        return colours;
    case SettingKind::Text:
        return texts;
    case SettingKind::Time:
        break;
    }
    return times;
}

int HostileSettingsVariantCount()
{
    // Each of the six lists holds ten values, so this returns 10.
    size_t longest = 0;
    for (SettingKind kind : { SettingKind::Boolean, SettingKind::Byte, SettingKind::Int, SettingKind::Color,
             SettingKind::Text, SettingKind::Time })
        longest = std::max(longest, HostileSettingValues(kind).size());
    return int(longest);
}

QByteArray HostileValuesSettingsFile(int variant)
{
    QByteArray bytes;
    // The 8-bit group starts at 1 and doubles: 1, 2, 4 … 128, then 256 truncates to 0 and the loop
    // ends. A row whose group is zero or has more than one bit set never matches.
    for (std::uint8_t group = 1; group != 0; group = std::uint8_t(group << 1)) {
        QByteArray section;
        for (const SettingDescriptor& row : SettingsTable()) {
            if (row.group != group)
                continue;
            const std::vector<QByteArray>& values = HostileSettingValues(row.kind);
            // A shorter list wraps around: variant 12 with a list of ten values picks index 2.
            section += QByteArray(row.key) + '=' + values[size_t(variant) % values.size()] + "\r\n";
        }
        // A group with no keys gets no header at all.
        if (!section.isEmpty())
            bytes += '[' + QByteArray(SettingsSectionName(group)) + "]\r\n" + section;
    }
    return bytes;
}

// Every path is relative, so each program resolves it against the folder it was started in.
QByteArray RelativePathsSettingsFile()
{
    return "[inipub]\r\nMyBookFolder=relative-books\r\nRecentfile1=relative.pfq\r\n"
           "[inTavio]\r\nrecentBookMarkfile=BkMark/Tavio1.bkm\r\n"
           "[inBindra]\r\nMakerSaveBookPath=relative-books\r\nMakerPaper=paper/TavioPaper.jpg\r\n"
           "MakerWallpaper=paper/TavioWallpaper.jpg\r\n";
}
