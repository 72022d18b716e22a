/*
 * Describes the six web dictionaries: a fixed table of display names and scroll positions,
 * built-in hosts from build settings, and how a word becomes a request. Hosts start from the
 * built-ins and are overridden by settings-file keys. A host setting is checked by
 * DictionaryBaseUrl, the per-dictionary path comes from DictionaryRequestPath, and
 * BuildDictionaryUrl joins the two.
 */
#include "dictionaries.h"

#include "ansistring.h"
#include "gbkscan.h"
#include "inifile.h"
#include "settings.h"
#include "textutils.h"

#include <QFileInfo>

#ifndef TAVIO_DICT_HOST_0
// A host not set at build time is empty, so DictionaryBaseUrl returns invalid and that dictionary
// is never contacted unless the settings file supplies a host.
#define TAVIO_DICT_HOST_0 ""
#endif
#ifndef TAVIO_DICT_HOST_1
#define TAVIO_DICT_HOST_1 ""
#endif
#ifndef TAVIO_DICT_HOST_2
#define TAVIO_DICT_HOST_2 ""
#endif
#ifndef TAVIO_DICT_HOST_3
#define TAVIO_DICT_HOST_3 ""
#endif
#ifndef TAVIO_DICT_HOST_4
#define TAVIO_DICT_HOST_4 ""
#endif
#ifndef TAVIO_DICT_HOST_5
#define TAVIO_DICT_HOST_5 ""
#endif
#ifndef TAVIO_DICT_SITE_NAME_3
#define TAVIO_DICT_SITE_NAME_3 "在线词典"
#endif

namespace {

struct DictionaryRow
{
    // A null name makes DictionaryDisplayName use DictionaryHosts::siteName3 instead.
    const char* displayName; // UTF-8; entry 3 takes its name from the hosts
    int scrollX;
    int scrollY;
};

// Row order is the order of the dictionary box and the case index of DictionaryRequestPath; the
// three must stay in step.
constexpr std::array<DictionaryRow, kDictionaryCount> kDictionaries { {
    { "百度词典", 0, 85 },
    { "iciba", 0, 550 },
    { "iciba汉语", 0, 130 },
    { nullptr, 210, 130 },
    { "查词典", 0, 330 },
    { "汉典", 0, 130 },
} };

const std::array<const char*, kDictionaryCount> kBuiltInHosts { TAVIO_DICT_HOST_0, TAVIO_DICT_HOST_1,
    TAVIO_DICT_HOST_2, TAVIO_DICT_HOST_3, TAVIO_DICT_HOST_4, TAVIO_DICT_HOST_5 };

// Everything but the unreserved characters percent-encoded from UTF-8: a "/", "?", "#" or "%"
// of the word stays part of the one segment it was put in.
QByteArray PercentEncodedSegment(const QString& word)
{
    // Only A-Z, a-z, 0-9 and "-._~" stay as they are: "a/b" becomes "a%2Fb", so it stays one
    // segment.
    return QUrl::toPercentEncoding(word);
}

} // namespace

DictionaryHosts BuiltInDictionaryHosts()
{
    DictionaryHosts hosts;
    for (int i = 0; i < kDictionaryCount; ++i)
        hosts.host[size_t(i)] = QString::fromUtf8(kBuiltInHosts[size_t(i)]).trimmed();
    hosts.siteName3 = QString::fromUtf8(TAVIO_DICT_SITE_NAME_3);
    return hosts;
}

DictionaryHosts LoadDictionaryHosts(const QString& settingsFile)
{
    IniFile ini;
    // A missing, non-regular or unloadable file falls back to the built-ins without reporting an
    // error.
    if (settingsFile.isEmpty() || !QFileInfo(settingsFile).isFile() || !ini.load(settingsFile))
        return BuiltInDictionaryHosts();
    return LoadDictionaryHosts(ini);
}

DictionaryHosts LoadDictionaryHostsFromSettings()
{
    DictionaryHosts hosts = BuiltInDictionaryHosts();
    // hosts starts as the built-ins, so that value stands unless the callback replaces it.
    ReadSettingsFile([&hosts](const IniFile& ini) { hosts = LoadDictionaryHosts(ini); });
    return hosts;
}

DictionaryHosts LoadDictionaryHosts(const IniFile& ini)
{
    DictionaryHosts hosts = BuiltInDictionaryHosts();
    const AnsiString section(kDictionarySettingsSection);
    for (int i = 0; i < kDictionaryCount; ++i) {
        const AnsiString key = "Host" + QByteArray::number(i);
        // A present key wins even when empty, which turns that dictionary off; values are
        // converted from the local ANSI encoding.
        if (ini.valueExists(section, key))
            hosts.host[size_t(i)] = FromAnsi(ini.readString(section, key));
    }
    if (ini.valueExists(section, "Name3")) {
        const QString name = FromAnsi(ini.readString(section, "Name3"));
        // Unlike the hosts, an empty Name3 is ignored, so the box never shows a blank entry.
        if (!name.isEmpty())
            hosts.siteName3 = name;
    }
    return hosts;
}

QString DictionaryDisplayName(int index, const DictionaryHosts& hosts)
{
    if (!IsDictionaryIndex(index))
        return QString();
    const char* name = kDictionaries[size_t(index)].displayName;
    return name ? QString::fromUtf8(name) : hosts.siteName3;
}

QStringList DictionaryDisplayNames(const DictionaryHosts& hosts)
{
    QStringList names;
    for (int i = 0; i < kDictionaryCount; ++i)
        names << DictionaryDisplayName(i, hosts);
    return names;
}

QPoint DictionaryScrollPosition(int index)
{
    if (!IsDictionaryIndex(index))
        return QPoint();
    const DictionaryRow& row = kDictionaries[size_t(index)];
    return QPoint(row.scrollX, row.scrollY);
}

QUrl DictionaryBaseUrl(const QString& hostSetting)
{
    const QString text = hostSetting.trimmed();
    if (text.isEmpty())
        return QUrl();
    QUrl base(
        text.contains(QStringLiteral("://")) ? text : QStringLiteral("http://") + text, QUrl::StrictMode);
    // The request path is appended to the base's text, so a query or fragment in the base would
    // swallow it.
    if (!base.isValid() || base.host().isEmpty() || base.hasQuery() || base.hasFragment())
        return QUrl();
    // Any other scheme, for example "ftp", is refused.
    if (base.scheme() != u"http" && base.scheme() != u"https")
        return QUrl();
    return base;
}

QByteArray DictionaryRequestPath(int index, const QString& word)
{
    switch (index) {
    case 0:
        // This dictionary reads its query as GBK.
        return "/s?wd=" + UrlEncode(ToAnsi(word), false);
    case 1:
    case 3:
        return "/" + PercentEncodedSegment(word);
    case 2:
        return "/hy/" + Utf8HexEncodeUnicode(word, "%") + "/?";
    case 4:
        // A single double-byte character gets the character search with type=1; anything else gets
        // the word search.
        if (IsSingleDoubleByteChar(word))
            return "/search.php?type=1&search_type=zi&query=" + Utf8HexEncodeUnicode(word, "%");
        return "/search.php?search_type=ci&query=" + Utf8HexEncodeUnicode(word, "%");
    case 5:
        return "/zd/zi/" + Utf8HexEncodeUnicode(word, "Zdic") + ".htm";
    default:
        return QByteArray();
    }
}

QUrl BuildDictionaryUrl(int index, const QString& word, const QUrl& base)
{
    if (!base.isValid() || !IsDictionaryIndex(index))
        return QUrl();
    QByteArray address = base.toEncoded(QUrl::StripTrailingSlash);
    while (address.endsWith('/'))
        address.chop(1);
    // The bytes are taken as already encoded; bytes that strict mode rejects give an invalid
    // address, which the session reports as NoHost.
    return QUrl::fromEncoded(address + DictionaryRequestPath(index, word), QUrl::StrictMode);
}

bool IsSingleDoubleByteChar(const QString& word)
{
    const AnsiString ansi = ToAnsi(word);
    // Only an encoding of exactly two bytes can pass: a single ASCII letter is one byte and is
    // refused here.
    if (ansi.size() != 2)
        return false;
    const GbkScan scan(ansi);
    return scan.isLead(0) && scan.isTrail(1);
}
