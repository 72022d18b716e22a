/*
 * Checks the parsers and helpers that turn book-service HTML into books, chapters and text. The
 * inputs are GBK byte strings built by Gbk and fixture pages read by FixturePage. Search pages
 * pair each title with the book link that follows it, chapter indexes are read from a marker on,
 * and chapter pages yield paragraph lines. Tables also cover the book state derived from chapter
 * states, progress texts, the assembled download text and its file name, the service address, the
 * settings file, and charset detection, whose converted page must extract like a GBK page.
 */
#include "fixtures.h"
#include "onlinepages.h"
#include "searchmodel.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// Every expected book and chapter address is built on this base; a link whose host differs from it
// is not taken as a book link.
const AnsiString kBase("http://books.test");

// Builds one search result: an image whose alt carries the title, then a link to
// /book/index_<id>.html on kBase. The title is GBK-encoded and the rest stays ASCII.
AnsiString ResultBlock(const char* title, const char* id)
{
    return Gbk("<img src=\"c.jpg\" width=\"63\" height=\"88\" alt=\"") + Gbk(title) + "\"><a href=\"" + kBase
        + "/book/index_" + id + ".html\">x</a>\n";
}

} // namespace

// The fixture holds four book links but one empty title, so three books come out while Links still
// counts all four.
TEST(ParseSearchPage, FixturePage_pairsEachTitleWithTheLinkAfterIt)
{
    const TSearchPage page = ParseSearchPage(FixturePage("search-page.html"), kBase);
    ASSERT_EQ(page.Books.size(), 3);
    // Characters a file name cannot hold are gone; the trail bytes 5C and 63 of 誠與 stay.
    EXPECT_EQ(page.Books[0].Title, Gbk("誠與人生"));
    EXPECT_EQ(page.Books[0].Url, kBase + "/book/index_101.html");
    // The expected title is the GBK form of the title with both angle brackets removed, since a
    // file name cannot hold them.
    EXPECT_EQ(page.Books[1].Title, Gbk("红楼<新编>").replace("<", "").replace(">", ""));
    EXPECT_EQ(page.Books[1].Url, kBase + "/book/index_102.html");
    // The empty title is skipped without shifting the later pairs.
    EXPECT_EQ(page.Books[2].Title, Gbk("三国演义"));
    EXPECT_EQ(page.Books[2].Url, kBase + "/book/index_104.html");
    EXPECT_EQ(page.Links.size(), 4);
}

// Three titles but one link: only the first title has a link after it, so the two trailing titles
// are dropped rather than paired with nothing.
TEST(ParseSearchPage, MoreTitlesThanLinks_reportsOnlyPairedTitles)
{
    const AnsiString html = ResultBlock("甲", "1") + Gbk("<img width=\"63\" height=\"88\" alt=\"乙\">")
        + Gbk("<img width=\"63\" height=\"88\" alt=\"丙\">");
    const TSearchPage page = ParseSearchPage(html, kBase);
    ASSERT_EQ(page.Books.size(), 1);
    EXPECT_EQ(page.Books[0].Title, Gbk("甲"));
}

// The empty-page call checks that no input at all gives an empty link list rather than a failure.
TEST(ParseSearchPage, LinkOfAnotherHost_isNoBookLink)
{
    const AnsiString html = Gbk(
        "<img width=\"63\" height=\"88\" alt=\"甲\"><a href=\"http://evil.test/book/index_1.html\">x</a>");
    EXPECT_TRUE(ParseSearchPage(html, kBase).Books.isEmpty());
    EXPECT_TRUE(ParseSearchPage(AnsiString(), kBase).Links.isEmpty());
}

// Chapter links before the more marker in the fixture are not listed; the three kept titles skip
// the even chapters.
TEST(ParseChapterIndex, FixturePage_readsChaptersAfterTheMoreMarker)
{
    const QList<TChapterEntry> chapters = ParseChapterIndex(FixturePage("book-index.html"), kBase);
    ASSERT_EQ(chapters.size(), 3);
    EXPECT_EQ(chapters[0].Title, Gbk("第一章 开端"));
    EXPECT_EQ(chapters[0].Url, kBase + "/book/chapter_1.html");
    EXPECT_EQ(chapters[1].Title, Gbk("第三章 大写"));
    // The fixture's link differs in letter case, so the address is compared after lowering it, and
    // the raw value is printed if it fails.
    EXPECT_TRUE(chapters[1].Url.toLower() == kBase + "/book/chapter_3.html") << chapters[1].Url.constData();
    EXPECT_EQ(chapters[2].Title, Gbk("第五章 结尾"));
}

// With no marker the whole page is scanned, and the relative href "chapter_7.html" is resolved
// under kBase + "/book/".
TEST(ParseChapterIndex, PageWithoutMoreMarker_isReadFromItsStart)
{
    const AnsiString html = Gbk("<a href=\"chapter_7.html\" target=\"_blank\">七</a>");
    const QList<TChapterEntry> chapters = ParseChapterIndex(html, kBase);
    ASSERT_EQ(chapters.size(), 1);
    EXPECT_EQ(chapters[0].Url, kBase + "/book/chapter_7.html");
    EXPECT_EQ(chapters[0].Title, Gbk("七"));
}

// Each paragraph becomes its own line after a leading line break, and "<引>" inside the text stays
// as written, while the closing paragraph tags do not.
TEST(ExtractChapterText, FixturePage_makesParagraphLines)
{
    const AnsiString text = ExtractChapterText(FixturePage("chapter-page.html"));
    EXPECT_EQ(text, Gbk("\r\n   第一段 文字。\r\n　　第二段 <引>。\r\n"));
}

// The marker div is found by class or id, unquoted or quoted, and in any letter case. Each marker
// div adds "\r\n" plus its text, so two markers give "\r\n丙\r\n丁", and a page without one gives an
// empty string.
TEST(ExtractChapterText, Markers_table)
{
    struct Case
    {
        const char* page;
        const char* text;
    };
    const Case cases[] = {
        { "<div class=contTxt1>甲</div>", "\r\n甲" },
        { "<div id=\"contTxt\">乙</DIV>", "\r\n乙" },
        { "<div id=\"CONTTXT1\">丙</div><div id=\"contTxt1\">丁</div>", "\r\n丙\r\n丁" },
        { "<div>没有标记</div>", "" },
        // "<p>" as characters 6 to 8 of the result goes; in upper case it stays there and
        // becomes two ideographic blanks; elsewhere "<p>" always does.
        { "<div id=\"contTxt1\">   <p>段</p></div>", "\r\n   段\r\n" },
        { "<div id=\"contTxt1\">   <P>段</P></div>", "\r\n   　　段\r\n" },
        { "<div id=\"contTxt1\"><p>段</p></div>", "\r\n　　段\r\n" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractChapterText(Gbk(c.page)), Gbk(c.text)) << c.page;
}

// Rules shown by the table: no chapters or all ready gives ready; all done gives done; all failed
// or interrupted gives failed; any downloading gives downloading; done mixed with ready, failed or
// error gives partial.
TEST(BookStateFromChapters, Table)
{
    struct Case
    {
        QList<quint8> states;
        quint8 book;
    };
    const Case cases[] = {
        { {}, bsReady },
        { { csReady, csReady }, bsReady },
        { { csDone, csDone }, bsDone },
        { { csFailed, csFailed }, bsFailed },
        { { csInterrupted }, bsFailed },
        { { csDone, csDownloading, csReady }, bsDownloading },
        { { csDone, csReady }, bsPartial },
        { { csDone, csFailed }, bsPartial },
        { { csError, csDone }, bsPartial },
    };
    for (const Case& c : cases)
        EXPECT_EQ(BookStateFromChapters(c.states), c.book);
}

TEST(ChapterProgressText, RoundsHalfToEvenAndCapsAt100)
{
    // 1 of 8 is 12.5 percent, which rounds down to the even 12; 3 of 8 is 37.5 percent, which
    // rounds up to the even 38.
    EXPECT_EQ(ChapterPercentText(1, 8), QStringLiteral("12%")); // 12.5
    EXPECT_EQ(ChapterPercentText(3, 8), QStringLiteral("38%")); // 37.5
    EXPECT_EQ(ChapterPercentText(8, 8), QStringLiteral("100%"));
    // A count above the total and a zero total both yield an empty text instead of a percentage
    // over 100 or a division by zero.
    EXPECT_EQ(ChapterPercentText(9, 8), QString());
    EXPECT_EQ(ChapterPercentText(5, 0), QString());
    EXPECT_EQ(ChapterSizeText(5, 0), QString());
    // With a nonzero second argument, the expected size text is that argument, "10"; a zero one
    // gives an empty text.
    EXPECT_EQ(ChapterSizeText(5, 10), QStringLiteral("10"));
}

TEST(BuildDownloadedText, WritesTitleAndContentPerChapter)
{
    TSearchObj book(AnsiString("k"));
    // The chapter is created with the book's chapter list as its owner, so it appears in the built
    // text without a separate add.
    auto* one = new TSearchChapter(book.Chapters());
    one->Title = Gbk("一");
    one->Content = Gbk("正文");
    auto* two = new TSearchChapter(book.Chapters());
    two->Title = Gbk("二");
    // Each chapter adds "\r\n\r\n" + title + "\r\n\r\n" + content + "\r\n". Chapter two's empty
    // content leaves "\r\n\r\n二\r\n\r\n\r\n".
    EXPECT_EQ(BuildDownloadedText(book), Gbk("\r\n\r\n一\r\n\r\n正文\r\n\r\n\r\n二\r\n\r\n\r\n"));
}

TEST(DownloadedTextFile, TitleFromTheWeb_staysOneNameInsideTxt)
{
    // The folder ends in '/', so files land at app + "txt/<name>.txt".
    const QString app = QStringLiteral("/app/");
    const struct
    {
        const char* title;
        const char* file;
    } cases[] = {
        { "三国", "/app/txt/三国.txt" },
        { "../../etc/passwd", "/app/txt/etcpasswd.txt" },
        { "..", "/app/txt/book.txt" },
        { "", "/app/txt/book.txt" },
        { "a:b?c", "/app/txt/abc.txt" },
    };
    // Path parts and the characters ':' and '?' are stripped, so "../../etc/passwd" becomes
    // "etcpasswd". A title left as ".." or empty falls back to "book".
    for (const auto& c : cases)
        EXPECT_EQ(DownloadedTextFile(app, Gbk(c.title)), QString::fromUtf8(c.file)) << c.title;
}

// Only an http address with a host, and optionally a port and a bare trailing slash, is accepted.
// Paths, queries, user info, other schemes, a missing scheme and blanks give an empty url.
TEST(OnlineBaseUrl, AcceptsOnlySchemeAndHost)
{
    EXPECT_EQ(
        OnlineBaseText(OnlineBaseUrl(QStringLiteral("http://books.test"))), AnsiString("http://books.test"));
    EXPECT_EQ(OnlineBaseText(OnlineBaseUrl(QStringLiteral("http://127.0.0.1:8080/"))),
        AnsiString("http://127.0.0.1:8080"));
    for (const char* bad : { "", "   ", "ftp://books.test", "http://books.test/path", "books.test",
             "http://user@books.test", "http://books.test/?q=1" })
        EXPECT_TRUE(OnlineBaseUrl(QString::fromLatin1(bad)).isEmpty()) << bad;
    const QUrl base = OnlineBaseUrl(QStringLiteral("http://books.test"));
    EXPECT_TRUE(IsServiceUrl(base, QUrl(QStringLiteral("http://books.test/book/1.html"))));
    EXPECT_FALSE(IsServiceUrl(base, QUrl(QStringLiteral("http://other.test/book/1.html"))));
    // IsServiceUrl needs the same scheme, host and port as the base, so https on port 444 of the
    // same host is refused.
    EXPECT_FALSE(IsServiceUrl(base, QUrl(QStringLiteral("https://books.test:444/"))));
}

// MaxResultPages=0 is refused and keeps 50, and 999999999 for TotalTimeoutMs is refused and keeps
// 60000, while 5000 and 90000 are taken. A missing file leaves BaseAddress empty.
TEST(LoadOnlineBookSettings, ReadsTheGroupAndKeepsDefaultsForBadValues)
{
    const QString folder = MakeTestFolder(QStringLiteral("onlinesettings"));
    const QString ini = folder + QStringLiteral("/Tavio.ini");
    WriteTestFile(ini,
        "[OnlineBooks]\r\nBookServiceBase=http://books.test\r\nMaxResultPages=0\r\nTimeoutMs=5000\r\n"
        "TotalTimeoutMs=90000\r\n");
    TOnlineBookSettings settings = LoadOnlineBookSettings(ini);
    EXPECT_EQ(settings.BaseAddress, QStringLiteral("http://books.test"));
    EXPECT_EQ(settings.MaxResultPages, 50);
    EXPECT_EQ(settings.TimeoutMs, 5000);
    EXPECT_EQ(settings.TotalTimeoutMs, 90000);
    WriteTestFile(ini, "[OnlineBooks]\r\nTotalTimeoutMs=999999999\r\n");
    settings = LoadOnlineBookSettings(ini);
    EXPECT_EQ(settings.TotalTimeoutMs, 60000);
    EXPECT_TRUE(LoadOnlineBookSettings(folder + QStringLiteral("/missing.ini")).BaseAddress.isEmpty());
}

// Precedence shown by the table: a byte-order mark beats the header, which beats a meta tag. A
// meta counts only within the first 1024 bytes and outside comments. With no charset named, the
// reported charset is empty and the bytes are kept as GBK. gb18030 is kept as GBK, and an unknown
// name leaves the bytes unchanged.
TEST(PageToAnsi, CharsetFromMarkHeaderOrMeta_table)
{
    const QByteArray utf8 = QStringLiteral("<p>第一段</p>").toUtf8();
    const AnsiString gbk = Gbk("<p>第一段</p>");
    const QByteArray markedUtf8 = QByteArray("\xEF\xBB\xBF") + utf8;
    QByteArray utf16le("\xFF\xFE");
    // Builds UTF-16LE by hand after the FF FE mark: the low byte of each character, then the high
    // byte.
    for (QChar c : QStringLiteral("<p>第一段</p>"))
        utf16le += char(c.unicode() & 0xFF), utf16le += char(c.unicode() >> 8);
    const struct
    {
        const char* name;
        QByteArray body;
        QByteArray contentType;
        QByteArray charset;
        AnsiString text;
    } cases[] = {
        { "meta charset only", "<meta charset=\"utf-8\">" + utf8, "text/html", "utf-8",
            "<meta charset=\"utf-8\">" + gbk },
        { "meta http-equiv, no quotes, any case",
            "<META HTTP-EQUIV=Content-Type CONTENT=\"text/html; charset=UTF-8\">" + utf8, "", "utf-8",
            "<META HTTP-EQUIV=Content-Type CONTENT=\"text/html; charset=UTF-8\">" + gbk },
        { "header over meta", "<meta charset=\"utf-8\">" + gbk, "text/html; charset=GBK", "gbk",
            "<meta charset=\"utf-8\">" + gbk },
        { "header utf-8", utf8, "text/html; charset=\"utf-8\"", "utf-8", gbk },
        { "UTF-8 mark, no header charset", markedUtf8, "text/html", "utf-8", gbk },
        { "mark over a wrong header", markedUtf8, "text/html; charset=gb2312", "utf-8", gbk },
        { "UTF-16 mark", utf16le, "", "utf-16le", gbk },
        { "a meta in a comment says nothing", "<!-- <meta charset=\"utf-8\"> -->" + gbk, "text/html", "",
            "<!-- <meta charset=\"utf-8\"> -->" + gbk },
        { "a meta beyond the first 1024 bytes says nothing", QByteArray(1030, ' ') + "<meta charset=utf-8>",
            "", "", QByteArray(1030, ' ') + "<meta charset=utf-8>" },
        { "nothing said: GBK", gbk, "text/html", "", gbk },
        { "GB18030 is taken as GBK", gbk, "text/html; charset=gb18030", "gb18030", gbk },
        { "Latin-1", "caf\xE9", "text/plain; charset=ISO-8859-1", "iso-8859-1", Gbk("café") },
        { "an unknown name: the bytes", gbk, "text/html; charset=x-nothing", "x-nothing", gbk },
        { "Big5 named by meta", "<meta charset=big5>\xA4\xA4\xA4\xE5", "text/html", "big5",
            "<meta charset=big5>" + Gbk("中文") },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PageCharset(c.body, c.contentType), c.charset) << c.name;
        EXPECT_EQ(PageToAnsi(c.body, c.contentType), c.text) << c.name;
    }
}

// A UTF-8 copy of the chapter fixture, named only by its meta tag, must convert to exactly the
// text the GBK fixture gives, with no stray "</p>" left over.
TEST(PageToAnsi, Utf8ChapterNamedByMetaOnly_extractsAsTheGbkPage)
{
    const AnsiString fromGbk = ExtractChapterText(FixturePage("chapter-page.html"));
    const AnsiString fromUtf8
        = ExtractChapterText(PageToAnsi(FixturePageUtf8Meta("chapter-page.html"), "text/html"));
    EXPECT_EQ(fromUtf8, fromGbk);
    EXPECT_FALSE(fromUtf8.contains("</p>"));
}
