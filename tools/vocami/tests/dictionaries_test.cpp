/*
 * Tests the dictionary table. It covers how each dictionary index turns a word into a request
 * path, and how a host setting becomes an http or https base URL or is refused. It checks that the
 * two join without a second encoding and that no word can change the host. It also checks that
 * hosts and the dictionary 3 name are read from a settings file over the built-in values. The
 * request and base tests are table driven, and SCOPED_TRACE names the failing row.
 */
#include "ansistring.h"
#include "dictionaries.h"

#include "inifile.h"
#include "settings.h"
#include "testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// One row of the request table: the index, the word as UTF-8 source text, and the exact path and
// query bytes expected.
struct RequestCase
{
    int dictionary;
    const char* word; // UTF-8
    const char* request;
};

// Each dictionary escapes the word its own way. 0 sends GBK bytes in a wd query and escapes & = #.
// 1 and 3 put the word in the path with / escaped, so ../ cannot climb. 2 escapes every UTF-8
// byte, letters too, and ends in /?. 4 uses search_type=zi only for one double-byte character and
// ci for anything else. 5 writes each UTF-8 byte in hex after Zdic.
const RequestCase kRequestCases[] = {
    { 0, "中", "/s?wd=%D6%D0" },
    { 0, "good day", "/s?wd=good%20day" },
    { 0, "a&b=c#d", "/s?wd=a%26b%3Dc%23d" },
    { 1, "hello", "/hello" },
    { 1, "a b", "/a%20b" },
    { 1, "../x?y#z%", "/..%2Fx%3Fy%23z%25" },
    { 1, "中", "/%E4%B8%AD" },
    { 2, "中", "/hy/%E4%B8%AD/?" },
    { 2, "a", "/hy/%61/?" },
    { 3, "word", "/word" },
    { 3, "x/../../etc", "/x%2F..%2F..%2Fetc" },
    { 4, "中", "/search.php?type=1&search_type=zi&query=%E4%B8%AD" },
    { 4, "中文", "/search.php?search_type=ci&query=%E4%B8%AD%E6%96%87" },
    { 4, "ab", "/search.php?search_type=ci&query=%61%62" },
    { 4, "a", "/search.php?search_type=ci&query=%61" },
    { 5, "中", "/zd/zi/ZdicE4ZdicB8ZdicAD.htm" },
    { 5, "a/b", "/zd/zi/Zdic61Zdic2FZdic62.htm" },
};

TEST(DictionaryRequest, EachDictionaryEncodesTheWordItsOwnWay)
{
    for (const RequestCase& c : kRequestCases) {
        SCOPED_TRACE(testing::Message() << c.dictionary << " " << c.word);
        EXPECT_EQ(DictionaryRequestPath(c.dictionary, U(c.word)), QByteArray(c.request));
    }
}

TEST(DictionaryRequest, IndexOutsideTheTableGivesNothing)
{
    EXPECT_TRUE(DictionaryRequestPath(-1, U("a")).isEmpty());
    EXPECT_TRUE(DictionaryRequestPath(kDictionaryCount, U("a")).isEmpty());
    // Out-of-range indices give an empty path and an invalid URL, not a URL to the bare base.
    EXPECT_FALSE(BuildDictionaryUrl(kDictionaryCount, U("a"), QUrl(U("http://127.0.0.1"))).isValid());
}

TEST(DictionaryRequest, CharacterWithoutGbkFormStillReachesUtf8Dictionaries)
{
    // U+20000 lies outside GBK.
    const QString rare = U("\xF0\xA0\x80\x80");
    EXPECT_EQ(DictionaryRequestPath(2, rare), QByteArray("/hy/%F0%A0%80%80/?"));
    // Dictionary 0 cannot encode the character, so it sends one escaped question mark instead of
    // the four UTF-8 bytes dictionary 2 sends.
    EXPECT_EQ(DictionaryRequestPath(0, rare), QByteArray("/s?wd=%3F"));
}

TEST(DictionaryCharacterSearch, OnlyOneDoubleByteCharacterCounts)
{
    EXPECT_TRUE(IsSingleDoubleByteChar(U("中")));
    EXPECT_TRUE(IsSingleDoubleByteChar(U("說")));
    EXPECT_FALSE(IsSingleDoubleByteChar(U("中文")));
    EXPECT_FALSE(IsSingleDoubleByteChar(U("ab")));
    EXPECT_FALSE(IsSingleDoubleByteChar(U("a")));
    // An empty string is not a single character, so it fails too.
    EXPECT_FALSE(IsSingleDoubleByteChar(QString()));
}

struct BaseCase
{
    const char* setting;
    const char* base; // nullptr: refused
};

const BaseCase kBaseCases[] = {
    { "dict.example.com", "http://dict.example.com" },
    { "  127.0.0.1:8080 ", "http://127.0.0.1:8080" },
    { "https://dict.example.com/", "https://dict.example.com/" },
    { "http://127.0.0.1:81/mirror", "http://127.0.0.1:81/mirror" },
    { "", nullptr },
    { "   ", nullptr },
    { "ftp://dict.example.com", nullptr },
    { "file:///etc/passwd", nullptr },
    { "javascript://x", nullptr },
    { "dict.example.com/?q=1", nullptr },
    { "http://dict.example.com/#top", nullptr },
};

TEST(DictionaryBase, HostSettingsBecomeHttpBasesOrNothing)
{
    for (const BaseCase& c : kBaseCases) {
        SCOPED_TRACE(c.setting);
        const QUrl base = DictionaryBaseUrl(U(c.setting));
        if (c.base)
            EXPECT_EQ(base, QUrl(U(c.base)));
        else
            EXPECT_FALSE(base.isValid());
    }
}

TEST(DictionaryUrl, BytesStandAsBuiltWithoutSecondEncoding)
{
    const QUrl base = DictionaryBaseUrl(U("127.0.0.1:8080"));
    const QUrl url = BuildDictionaryUrl(0, U("中 a"), base);
    ASSERT_TRUE(url.isValid());
    // The GBK escapes and the %20 appear once in toEncoded. The % of %D6 is not escaped again.
    EXPECT_EQ(url.toEncoded(), QByteArray("http://127.0.0.1:8080/s?wd=%D6%D0%20a"));
    EXPECT_EQ(url.host(), U("127.0.0.1"));
}

TEST(DictionaryUrl, BasePathIsKeptAndItsTrailingSlashDropped)
{
    // The base path /zdic/ drops its trailing slash before the dictionary path, which starts with
    // /, so no // appears.
    EXPECT_EQ(BuildDictionaryUrl(5, U("中"), DictionaryBaseUrl(U("https://h.example/zdic/"))).toEncoded(),
        QByteArray("https://h.example/zdic/zd/zi/ZdicE4ZdicB8ZdicAD.htm"));
    EXPECT_EQ(BuildDictionaryUrl(1, U("x"), DictionaryBaseUrl(U("http://h.example/"))).toEncoded(),
        QByteArray("http://h.example/x"));
}

TEST(DictionaryUrl, WordCannotChangeTheHost)
{
    const QUrl base = DictionaryBaseUrl(U("dict.example.com"));
    // Pasted raw into an authority, these words would read as user info, a network path, a
    // backslash host or a port. For every dictionary the host must stay and no port may appear.
    for (const char* word : { "@evil.example", "//evil.example/x", "\\\\evil.example", ":80@evil" }) {
        SCOPED_TRACE(word);
        for (int i = 0; i < kDictionaryCount; ++i) {
            const QUrl url = BuildDictionaryUrl(i, U(word), base);
            ASSERT_TRUE(url.isValid());
            EXPECT_EQ(url.host(), U("dict.example.com"));
            EXPECT_EQ(url.port(), -1);
        }
    }
}

TEST(DictionaryTable, NamesAndScrollPositionsInBoxOrder)
{
    DictionaryHosts hosts = BuiltInDictionaryHosts();
    hosts.siteName3 = U("某词典");
    EXPECT_EQ(DictionaryDisplayNames(hosts),
        QStringList({ U("百度词典"), U("iciba"), U("iciba汉语"), U("某词典"), U("查词典"), U("汉典") }));
    // DictionaryScrollPosition takes only the index, so these positions hold whatever the hosts
    // are.
    const QPoint expected[kDictionaryCount]
        = { { 0, 85 }, { 0, 550 }, { 0, 130 }, { 210, 130 }, { 0, 330 }, { 0, 130 } };
    for (int i = 0; i < kDictionaryCount; ++i)
        EXPECT_EQ(DictionaryScrollPosition(i), expected[i]) << i;
}

TEST(DictionaryHosts, SettingsFileOverridesPresentKeysOnly)
{
    const QString folder = MakeTestFolder(U("dict-hosts"));
    const QString file = folder + U("/Tavio.ini");
    IniFile ini;
    ini.writeString("Vocami", "Host0", "127.0.0.1:9000");
    // An empty Host2 is still present, so it empties that host. Host1 is absent and keeps the
    // built-in value.
    ini.writeString("Vocami", "Host2", "");
    // Name3 is stored as GBK bytes and must come back as the same Chinese text.
    ini.writeString("Vocami", "Name3", Gbk("海外词典"));
    ASSERT_TRUE(ini.save(file));

    const DictionaryHosts builtIn = BuiltInDictionaryHosts();
    const DictionaryHosts hosts = LoadDictionaryHosts(file);
    EXPECT_EQ(hosts.host[0], U("127.0.0.1:9000"));
    EXPECT_EQ(hosts.host[1], builtIn.host[1]);
    EXPECT_TRUE(hosts.host[2].isEmpty());
    EXPECT_EQ(hosts.siteName3, U("海外词典"));
}

TEST(DictionaryHosts, ThePrograms_settingsFile_isReadAsItIsParsedForTheRestOfTheStart)
{
    IniFile ini;
    ini.writeString("Vocami", "Host0", "127.0.0.1:9001");
    ASSERT_TRUE(ini.save(GetSettingsFileName()));
    LoadSettings(kGroupAll);
    // The parse count must not grow: the hosts are read without parsing the file again after
    // LoadSettings.
    const qint64 parses = SettingsFileParseCount();
    EXPECT_EQ(LoadDictionaryHostsFromSettings().host[0], U("127.0.0.1:9001"));
    EXPECT_EQ(SettingsFileParseCount(), parses);
    // Once the file is gone, the hosts fall back to the built-in ones.
    QFile::remove(GetSettingsFileName());
    EXPECT_EQ(LoadDictionaryHostsFromSettings().host, BuiltInDictionaryHosts().host);
}

TEST(DictionaryHosts, MissingSettingsFileGivesTheBuiltInHosts)
{
    // The folder exists but the file does not; hosts and siteName3 both stay built in.
    const DictionaryHosts hosts = LoadDictionaryHosts(MakeTestFolder(U("dict-none")) + U("/Tavio.ini"));
    const DictionaryHosts builtIn = BuiltInDictionaryHosts();
    EXPECT_EQ(hosts.host, builtIn.host);
    EXPECT_EQ(hosts.siteName3, builtIn.siteName3);
}

} // namespace
