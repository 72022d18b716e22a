/*
 * Unit tests for the pure helpers behind the start-page site bar: parsing the site list XML,
 * placing and styling site buttons, and building panel texts, click report lines, link URLs and
 * news text. Each test calls one free function on literal input and checks the fields it fills.
 * Gbk(...) supplies the expected AnsiString bytes of a literal, so titles compare byte for byte.
 */
#include "websitelist.h"

#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

// Hands the parser raw bytes with no encoding step; the empty literal gives an empty array.
QByteArray U8(const char* text)
{
    return QByteArray(text);
}

} // namespace

TEST(ParseWebsiteList, EmptyOrMalformed_givesNoSite)
{
    // Each input fails in its own way: empty input returns at once, the unclosed site is a reader
    // error, plain text is not XML, and any DOCTYPE is refused. No site comes back and complete
    // stays false.
    for (const char* text : { "", "<list><site title=\"a\"></list>", "not xml at all",
             "<!DOCTYPE x [<!ENTITY e \"boom\">]><list><site title=\"&e;\"/></list>" }) {
        const TWebsiteListResult r = ParseWebsiteList(U8(text));
        EXPECT_TRUE(r.sites.isEmpty()) << text;
        EXPECT_FALSE(r.complete) << text;
    }
}

TEST(ParseWebsiteList, FullSite_readsAttributesBillboardsAndLinks)
{
    // Only the first two children of a site become billboards, and a link without a title is
    // skipped, so urls[1] is the third link. hotcolor is never read by the parser.
    const TWebsiteListResult r = ParseWebsiteList(
        U8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<root><site level=\"1\" title=\"书城\" url=\"https://a.example/\" script=\"广告\" intro=\"好书\""
           " newsurl=\"https://a.example/n\" category=\"7\" startdate=\"2020-01-01\" enddate=\"2030-01-01\""
           " imgsrc=\"p.png\" color=\"10,20,30\" hotcolor=\"1,2,3\">"
           "<b caption=\"新书\"><u title=\"一\" url=\"https://a.example/1\"/><u url=\"https://skip\"/>"
           "<u title=\"二\" url=\"https://a.example/2\"/></b>"
           "<b caption=\"旧书\"/><b caption=\"third\"><u title=\"x\" url=\"y\"/></b></site></root>"));
    ASSERT_TRUE(r.complete);
    ASSERT_EQ(r.sites.size(), 1);
    const TWebsite& s = r.sites[0];
    EXPECT_EQ(s.level, 1);
    EXPECT_EQ(s.title, Gbk("书城"));
    EXPECT_EQ(s.url, "https://a.example/");
    EXPECT_EQ(s.script, Gbk("广告"));
    EXPECT_EQ(s.intro, Gbk("好书"));
    EXPECT_EQ(s.newsUrl, "https://a.example/n");
    EXPECT_EQ(s.category, 7);
    EXPECT_EQ(s.startDate, "2020-01-01");
    EXPECT_EQ(s.endDate, "2030-01-01");
    EXPECT_EQ(s.imgSrc, "p.png");
    EXPECT_EQ(s.color, WebRgb(10, 20, 30));
    ASSERT_EQ(s.billboards.size(), 2); // the third child is ignored
    EXPECT_EQ(s.billboards[0].caption, Gbk("新书"));
    ASSERT_EQ(s.billboards[0].urls.size(), 2); // the link without a title is skipped
    EXPECT_EQ(s.billboards[0].urls[1].title, Gbk("二"));
    EXPECT_EQ(s.billboards[0].urls[1].url, "https://a.example/2");
    EXPECT_TRUE(s.billboards[1].urls.isEmpty());
}

TEST(ParseWebsiteList, AbsentAttributes_keepDefaults)
{
    // With no attributes every field keeps its default; startDate becomes today's date in the
    // locale's short format, so it is only checked as non-empty.
    const TWebsiteListResult r = ParseWebsiteList(U8("<r><s/></r>"));
    ASSERT_EQ(r.sites.size(), 1);
    EXPECT_EQ(r.sites[0].level, 1);
    EXPECT_EQ(r.sites[0].category, 0);
    EXPECT_EQ(r.sites[0].endDate, "2100-01-01");
    EXPECT_FALSE(r.sites[0].startDate.isEmpty());
    EXPECT_EQ(r.sites[0].color, WebRgb(120, 120, 120));
    EXPECT_TRUE(r.complete);
}

// Every level but 1, even 9, gets its title bracketed at parse time; WebsiteIntroText adds a
// second pair and drops " - " when the intro is empty.
TEST(ParseWebsiteList, OtherLevels_storeTitleInBrackets)
{
    const TWebsiteListResult r
        = ParseWebsiteList(U8("<r><s level=\"2\" title=\"Ab\" intro=\"x\"/><s level=\"3\" title=\"C\"/>"
                              "<s level=\"9\" title=\"D\"/></r>"));
    ASSERT_EQ(r.sites.size(), 3);
    EXPECT_EQ(r.sites[0].title, "[Ab]");
    EXPECT_EQ(WebsiteIntroText(r.sites[0]), "[[Ab]] - x");
    EXPECT_EQ(WebsiteIntroText(r.sites[1]), "[[C]]");
    EXPECT_EQ(r.sites[2].title, "[D]");
}

// A number that fails ReadInteger ends the parse at that site: earlier sites are kept, it and
// later ones are lost. An empty value and eleven digits both fail the pattern.
TEST(ParseWebsiteList, NonNumericNumber_stopsAtThatSiteKeepingEarlierOnes)
{
    const struct
    {
        const char* text;
        int sites;
    } cases[] = {
        { "<r><s title=\"a\"/><s level=\"two\" title=\"b\"/><s title=\"c\"/></r>", 1 },
        { "<r><s title=\"a\"/><s title=\"b\"/><s category=\"x\"/></r>", 2 },
        { "<r><s level=\"\"/></r>", 0 },
        { "<r><s level=\"99999999999\"/></r>", 0 },
    };
    for (const auto& c : cases) {
        const TWebsiteListResult r = ParseWebsiteList(U8(c.text));
        EXPECT_EQ(r.sites.size(), c.sites) << c.text;
        EXPECT_FALSE(r.complete) << c.text;
    }
}

TEST(ParseWebsiteList, GbkDocument_isDecodedByItsDeclarationOrItsBytes)
{
    // The declared name is rewritten to UTF-8 after conversion; the undeclared bytes count as GBK
    // because they are not valid UTF-8.
    const QByteArray declared
        = "<?xml version=\"1.0\" encoding=\"gb2312\"?><r><s title=\"" + Gbk("中文") + "\"/></r>";
    const QByteArray undeclared = "<r><s title=\"" + Gbk("中文") + "\"/></r>";
    for (const QByteArray& text : { declared, undeclared }) {
        const TWebsiteListResult r = ParseWebsiteList(text);
        ASSERT_EQ(r.sites.size(), 1);
        EXPECT_EQ(r.sites[0].title, Gbk("中文"));
    }
}

TEST(LayoutWebsiteButtons, LevelsGoInTheirRows)
{
    // Level-1 sites go by their index in the whole list, levels 2 and 3 from their first index.
    const struct
    {
        QList<int> levels;
        int x0;
        QList<QPoint> expected;
    } cases[] = {
        { { 1, 1, 1, 1, 1 }, 0, { { 110, 25 }, { 180, 25 }, { 250, 25 }, { 320, 25 }, { 110, 45 } } },
        { { 2, 2, 2 }, 0, { { 110, 80 }, { 220, 80 }, { 110, 100 } } },
        { { 3, 3, 3, 3 }, 400, { { 420, 290 }, { 530, 290 }, { 640, 290 }, { 420, 310 } } },
        { { 1, 2, 2, 3 }, 0, { { 110, 25 }, { 110, 80 }, { 220, 80 }, { 20, 290 } } },
        { { 2, 2, 1 }, 0, { { 110, 80 }, { 220, 80 }, { 250, 25 } } },
        { { 7, 1 }, 0, { { 0, 0 }, { 180, 25 } } },
    };
    // Worked case { 1, 1, 1, 1, 1 }: left = 110 + 70 * i - 280 * row gives 110, 180, 250, 320 at
    // top 25, then row 1 gives 110 at 45. In { 2, 2, 1 } the level-1 site sits at 250 because it
    // uses its whole-list index; level 7 keeps 0, 0.
    for (const auto& c : cases) {
        TWebsites sites;
        for (int level : c.levels) {
            TWebsite s;
            s.level = level;
            sites.append(s);
        }
        LayoutWebsiteButtons(sites, c.x0);
        for (int i = 0; i < sites.size(); ++i)
            EXPECT_EQ(QPoint(sites[i].left, sites[i].top), c.expected[i])
                << "case " << c.levels.size() << " site " << i;
    }
}

// Right to left, the button ends 20 pixels before 2 * x0, with the default width taken as 55; the
// top is the page height less 35.
TEST(ContactButtonPos, FollowsTheTurnDirection)
{
    EXPECT_EQ(ContactButtonPos(0, 600, false), QPoint(20, 565));
    EXPECT_EQ(ContactButtonPos(400, 600, true), QPoint(800 - 55 - 20, 565));
}

// Level 4 gets the default style: width 0 and a grey hot colour.
TEST(WebsiteButtonStyle, ByLevel)
{
    EXPECT_EQ(WebsiteButtonStyle(1).width, 65);
    EXPECT_EQ(WebsiteButtonStyle(1).hotColor, WebRgb(255, 0, 0));
    EXPECT_EQ(WebsiteButtonStyle(2).hotColor, WebRgb(240, 200, 0));
    EXPECT_EQ(WebsiteButtonStyle(3).alphaGradient, 80);
    EXPECT_EQ(WebsiteButtonStyle(4).width, 0);
    EXPECT_EQ(WebsiteButtonStyle(4).hotColor, WebRgb(150, 150, 150));
}

TEST(BillboardLabelText, CaptionOrEmpty)
{
    TWebsite s;
    s.billboards.append({ Gbk("新"), {} });
    EXPECT_EQ(BillboardLabelText(s, 0), "| " + Gbk("新"));
    EXPECT_TRUE(BillboardLabelText(s, 1).isEmpty());
}

TEST(WebsiteScriptHint, BreaksIntoLinesOfFortyBytes)
{
    TWebsite s;
    s.script = QByteArray(100, 'a');
    const QList<QByteArray> lines = WebsiteScriptHint(s).split('\n');
    ASSERT_GE(lines.size(), 3);
    for (const QByteArray& line : lines)
        EXPECT_LE(line.trimmed().size(), 41);
}

// The kind becomes one digit and control bytes are dropped. The long title is 301 bytes; AnsiCut
// keeps whole characters, so 199 remain.
TEST(ClickReportLine, DigitTitleCrLfWithControlsDroppedAndCutOnACharacter)
{
    EXPECT_EQ(ClickReportLine(2, Gbk("书城")), "2" + Gbk("书城") + "\r\n");
    EXPECT_EQ(ClickReportLine(0, "a\r\nb\x01"), "0ab\r\n");
    const AnsiString longTitle = "a" + Gbk("中").repeated(150);
    const QByteArray line = ClickReportLine(1, longTitle);
    EXPECT_EQ(line.size(), 1 + 199 + 2); // 200 would split a character
    EXPECT_TRUE(line.endsWith("\r\n"));
}

// Only http or https with a host, or a single-'/' path resolved on the base host, pass; everything
// else gives an empty QUrl.
TEST(WebsiteLinkUrl, OnlyHttpAndHttpsOpen)
{
    const QUrl base(QStringLiteral("https://host.example"));
    const struct
    {
        const char* link;
        const char* expected; // "" for refused
    } cases[] = {
        { "https://a.example/x", "https://a.example/x" },
        { "http://a.example", "http://a.example" },
        { "/vq/page.asp?id=1", "https://host.example/vq/page.asp?id=1" },
        { "file:///etc/passwd", "" },
        { "javascript:alert(1)", "" },
        { "smb://share/x", "" },
        { "//evil.example/x", "" },
        { "relative.html", "" },
        { "", "" },
        { "http://", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebsiteLinkUrl(c.link, base).toString(), QString::fromUtf8(c.expected)) << c.link;
    EXPECT_FALSE(WebsiteLinkUrl("/vq/x", QUrl()).isValid());
}

TEST(WebHostAddress, NeedsAHost)
{
    EXPECT_EQ(WebHostAddress(QUrl(QStringLiteral("https://h.example/")), kWebsiteListPath).toString(),
        QStringLiteral("https://h.example/vq/files/ad_website/websitead1.xml"));
    EXPECT_FALSE(WebHostAddress(QUrl(), kWebsiteListPath).isValid());
}

// Head, title and script text vanish, block ends become newlines, entities are decoded, and
// non-UTF-8 input is read as GBK.
TEST(NewsPlainText, DropsMarkupAndScripts)
{
    const QString text
        = NewsPlainText(U8("<html><head><title>t</title><script>evil()</script></head>"
                           "<body><p>第一 &amp; <b>二</b></p><div>&#x4E09;&lt;</div></body></html>"));
    EXPECT_EQ(text, QString::fromUtf8("第一 & 二\n三<"));
    EXPECT_EQ(NewsPlainText(Gbk("<p>中文</p>")), QString::fromUtf8("中文"));
}
