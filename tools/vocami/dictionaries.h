#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>

class IniFile;

// The six web dictionaries of Vocami, in the order of the dictionary box, and how a word becomes a
// request to one of them. No widgets: the window and the tests share this.

inline constexpr int kDictionaryCount = 6;

inline bool IsDictionaryIndex(int index)
{
    return index >= 0 && index < kDictionaryCount;
}

// Where each dictionary lives. Every host is a setting: built in from the TAVIO_DICT_HOST_<n>
// build settings, overridden by the keys "Host0" .. "Host5" of the section "Vocami" in the settings
// file. An empty host means that dictionary is not asked at all.
struct DictionaryHosts
{
    std::array<QString, kDictionaryCount> host;
    // What the box shows for dictionary 3, whose name is its web site's; key "Name3".
    QString siteName3;
};

inline constexpr char kDictionarySettingsSection[] = "Vocami";

// The built-in hosts only.
DictionaryHosts BuiltInDictionaryHosts();
// The built-in hosts with the settings file's overrides (a key that is present wins, even empty).
DictionaryHosts LoadDictionaryHosts(const QString& settingsFile);
DictionaryHosts LoadDictionaryHosts(const IniFile& settings);
// The same from the settings file of the programs, as LoadSettings has it parsed.
DictionaryHosts LoadDictionaryHostsFromSettings();

// What the dictionary box shows for entry index.
QString DictionaryDisplayName(int index, const DictionaryHosts& hosts);
QStringList DictionaryDisplayNames(const DictionaryHosts& hosts);

// Where the page is scrolled (x, y) after it has loaded, past the site's own header.
QPoint DictionaryScrollPosition(int index);

// The base address of a host setting: a host name, optionally with ":port", taken as http; or an
// http or https address, optionally with a path, without query or fragment. Invalid for anything
// else (an empty setting included), so nothing is contacted for it.
QUrl DictionaryBaseUrl(const QString& hostSetting);

// The request path and query of dictionary index for word, already percent-encoded: the word
// is encoded as one path segment or one query value, so no character of it can change what is
// asked. Empty for an index outside the table.
QByteArray DictionaryRequestPath(int index, const QString& word);

// The base address followed by the request path; invalid when the base is invalid or the index is
// outside the table. The bytes are used as they stand (QUrl does not encode them a second time).
QUrl BuildDictionaryUrl(int index, const QString& word, const QUrl& base);

// True when the word is exactly one double-byte character of GBK; dictionary 4 then searches for
// a character rather than a word.
bool IsSingleDoubleByteChar(const QString& word);
