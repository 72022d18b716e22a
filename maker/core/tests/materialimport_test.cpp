#include "gbkscan.h"
#include "materialimport.h"
#include "paging.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QList<AnsiString> ByBytes(const AnsiString& text, int lines, int chars)
{
    QList<AnsiString> pages;
    BreakLinesByBytes(PrepareTextForPaging(text), pages, lines, chars);
    return pages;
}

// From the source folder: ccache hands the compiler relative paths, so __FILE__ may be one.
const QString kFixtures = QStringLiteral(TAVIO_SOURCE_DIR "/maker/core/tests/fixtures");

// Random valid GBK: ASCII letters, blanks, Chinese characters and punctuation, line breaks.
AnsiString RandomGbk(QRandomGenerator& random, int characters)
{
    static const AnsiString pieces[] = { A("中"), A("說"), A("，"), A("。"), A("“"), A("”"), A("（"), A("）"),
        QByteArray("a"), QByteArray("Z"), QByteArray(" "), QByteArray("7"), QByteArray(","), QByteArray("("),
        QByteArray("\r\n"), A("學") };
    AnsiString text;
    for (int i = 0; i < characters; ++i)
        text += pieces[random.bounded(int(std::size(pieces)))];
    return text;
}

AnsiString WithoutLineBreaks(const AnsiString& text)
{
    AnsiString out = text;
    out.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return out;
}

} // namespace

TEST(BreakLinesByBytes, CasesOnTheByteGrid)
{
    struct Case
    {
        const char* name;
        const char* text; // UTF-8, written as GBK
        int lines;
        int chars;
        QList<const char*> pages;
    } cases[] = {
        { "full line then break makes no empty line", "abcdefgh\r\nij\r\n", 3, 4, { "abcd\r\nefgh\r\nij" } },
        { "no final break pages the same", "abcdefgh\r\nij", 3, 4, { "abcd\r\nefgh\r\nij" } },
        { "lead byte at N moves whole", "abc中d", 5, 4, { "abc\r\n中d" } },
        { "two leading empty lines", "\r\n\r\nab\r\ncd\r\nef\r\n", 3, 4, { "ab", "cd\r\nef" } },
        { "empty middle page is stored", "ab\r\n\r\n\r\n\r\ncd\r\n", 2, 4, { "ab\r\n", "", "cd" } },
        { "empty last page is not", "ab\r\ncd\r\n\r\n\r\n", 2, 4, { "ab\r\ncd" } },
        { "long line wraps", "abcdefghij", 2, 4, { "abcd\r\nefgh", "ij" } },
        { "chinese pairs fill even lines", "中文中文中文", 2, 4, { "中文\r\n中文", "中文" } },
        { "one byte per line never loops", "中文", 3, 1, {} },
        { "zero bytes per line", "abc", 3, 0, {} },
        { "zero lines per page", "abc", 0, 4, {} },
        { "two bytes per line with chinese", "a中b", 5, 2, { "a\r\n中\r\nb" } },
        { "empty text", "", 3, 4, {} },
    };
    for (const Case& c : cases) {
        QList<AnsiString> expected;
        for (const char* page : c.pages)
            expected.append(A(page));
        EXPECT_EQ(ByBytes(A(c.text), c.lines, c.chars), expected) << c.name;
    }
}

TEST(Breakers, RandomGbkKeepsEveryByteAndTheGrid)
{
    QRandomGenerator random(20261215);
    for (int round = 0; round < 200; ++round) {
        const AnsiString text = PrepareTextForPaging(RandomGbk(random, 1 + random.bounded(400)));
        const int lines = 1 + random.bounded(6);
        const int chars = 2 + random.bounded(12);
        for (bool punctuation : { false, true }) {
            QList<AnsiString> pages;
            if (punctuation)
                BreakLinesWithPunctuation(text, pages, lines, chars);
            else
                BreakLinesByBytes(text, pages, lines, chars);
            AnsiString joined;
            for (const AnsiString& page : pages) {
                joined += page;
                const QList<QByteArray> pageLines = page.split('\n');
                EXPECT_LE(pageLines.size(), lines) << "round " << round << " punct " << punctuation;
                for (QByteArray line : pageLines) {
                    if (line.endsWith('\r'))
                        line.chop(1);
                    // The punctuation breaker may hang closers past the edge: only the plain one is strict.
                    if (!punctuation) {
                        EXPECT_LE(line.size(), chars) << "round " << round;
                    }
                    if (!line.isEmpty()) {
                        const GbkScan scan(line);
                        EXPECT_FALSE(scan.isLead(line.size() - 1) && scan.charLength(line.size() - 1) == 1)
                            << "line ends on a lead byte, round " << round;
                    }
                }
            }
            EXPECT_EQ(WithoutLineBreaks(joined), WithoutLineBreaks(text))
                << "round " << round << " punct " << punctuation;
        }
    }
}

TEST(Breakers, OneBytePerLineTerminates)
{
    const AnsiString text = PrepareTextForPaging(A("中文，中文\r\nab"));
    QList<AnsiString> pages;
    BreakLinesByBytes(text, pages, 3, 1);
    EXPECT_TRUE(pages.isEmpty());
    BreakLinesWithPunctuation(text, pages, 3, 1);
    EXPECT_FALSE(pages.isEmpty());
}

TEST(PrepareTextForPaging, NulBytesGoAndLinesEndInCrLf)
{
    EXPECT_EQ(PrepareTextForPaging(QByteArray("a\0b\nc\rd", 7)), QByteArray("ab\r\nc\r\nd\r\n"));
    EXPECT_EQ(PrepareTextForPaging(QByteArray()), QByteArray());
    EXPECT_EQ(PrepareTextForPaging(QByteArray("x\r\n")), QByteArray("x\r\n"));
}

TEST(PaginateText, EveryByteOrderMarkGivesTheSamePages)
{
    const QString folder = MakeTestFolder(QStringLiteral("bom"));
    const QString text = QStringLiteral("第一章 开端\n天下大势，分久必合。\n第二章 后来\n合久必分。\n");
    struct Case
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "gbk", ToAnsi(text) },
        { "utf8 bom", QByteArray("\xEF\xBB\xBF") + text.toUtf8() },
        { "utf8 without bom", text.toUtf8() },
        { "utf16le",
            QByteArray("\xFF\xFE")
                + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2) },
    };
    QList<AnsiString> reference;
    for (const Case& c : cases) {
        const QString path = folder + QStringLiteral("/") + QLatin1String(c.name) + QStringLiteral(".txt");
        WriteTestFile(path, c.bytes);
        for (bool rule : { false, true }) {
            QList<AnsiString> pages;
            const int count = PaginateText(path, pages, PagingGrid { 2, 20, 16 }, rule);
            if (rule) {
                EXPECT_GE(count, 2) << c.name;
            } else {
                EXPECT_EQ(count, 2) << c.name;
            }
            if (!rule && reference.isEmpty())
                reference = pages;
            if (!rule) {
                EXPECT_EQ(pages, reference) << c.name;
            }
        }
    }
    ASSERT_EQ(reference.size(), 2);
    EXPECT_EQ(reference[0], ToAnsi(QStringLiteral("第一章 开端\r\n天下大势，分久必合。")));

    QList<AnsiString> pages;
    EXPECT_EQ(
        PaginateText(folder + QStringLiteral("/missing.txt"), pages, PagingGrid { 2, 20, 16 }, true), 0);
    EXPECT_EQ(PaginateText(folder + QStringLiteral("/gbk.txt"), pages, PagingGrid { 2, 0, 16 }, true), 0);
    EXPECT_TRUE(pages.isEmpty());
}

TEST(PaginateText, AUtf8MarkBeforeAGbkBodyPagesTheGbkText)
{
    const QString folder = MakeTestFolder(QStringLiteral("bomgbk"));
    const QString path = folder + QStringLiteral("/诗.txt");
    const AnsiString poems = A("感遇\r\n兰叶春葳蕤，桂华秋皎洁。\r\n欣欣此生意，自尔为佳节。\r\n");
    QList<AnsiString> plain;
    WriteTestFile(path, poems);
    ASSERT_EQ(PaginateText(path, plain, PagingGrid { 2, 24, 16 }, false), 2);
    WriteTestFile(path, "\xEF\xBB\xBF" + poems);
    for (bool rule : { false, true }) {
        QList<AnsiString> pages;
        bool notText = true;
        EXPECT_GT(PaginateText(path, pages, PagingGrid { 2, 24, 16 }, rule, &notText), 0) << rule;
        EXPECT_FALSE(notText);
        ASSERT_FALSE(pages.isEmpty());
        EXPECT_EQ(pages[0], A("感遇\r\n兰叶春葳蕤，桂华秋皎洁。")) << "the mark is no text: " << rule;
        if (!rule) {
            EXPECT_EQ(pages, plain);
        }
    }
    // A text that is UTF-8 after its mark stays UTF-8.
    WriteTestFile(path, "\xEF\xBB\xBF" + FromAnsi(poems).toUtf8());
    QList<AnsiString> pages;
    EXPECT_EQ(PaginateText(path, pages, PagingGrid { 2, 24, 16 }, false), 2);
    EXPECT_EQ(pages, plain);
}

TEST(PrepareTextForPaging, TerminalEscapesAndControlBytesAreNoText)
{
    struct Case
    {
        const char* why;
        QByteArray raw;
        QByteArray text; // UTF-8 here, GBK when compared
    };
    const Case cases[] = {
        { "colour codes around a title", "\x1B[32m《感遇》\x1B[m\n", "《感遇》\r\n" },
        { "bold, colour and reset with several parameters", "\x1B[1;31;40m张九龄\x1B[0m 作",
            "张九龄 作\r\n" },
        { "private modes and a cursor move", "\x1B[?25l\x1B[2J\x1B[10;5H兰叶", "兰叶\r\n" },
        { "a window title ended by BEL", "\x1B]0;终端 标题\a正文", "正文\r\n" },
        { "a window title ended by ESC \\", "\x1B]2;标题\x1B\\正文", "正文\r\n" },
        { "a title left open ends at the line end", "\x1B]0;标题\n正文", "\r\n正文\r\n" },
        { "a character set choice", "\x1B(B甲\x1B)0乙", "甲乙\r\n" },
        { "a keypad mode", "\x1B=甲\x1B>乙", "甲乙\r\n" },
        { "a sequence cut by a Chinese character keeps the character", "\x1B[3中文", "中文\r\n" },
        { "a lone ESC at the end", "文字\x1B", "文字\r\n" },
        { "bells, backspaces, form feeds and DEL", "甲\a乙\b丙\f丁\v戊\x7F己\x01", "甲乙丙丁戊己\r\n" },
        { "tabs and line ends stay", "\t甲\r\n乙\r丙\n", "\t甲\r\n乙\r\n丙\r\n" },
        { "NUL bytes go", QByteArray("a\0b", 3), "ab\r\n" },
        { "plain prose as it is", "天下大势，分久必合。\r\n", "天下大势，分久必合。\r\n" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrepareTextForPaging(ToAnsi(QString::fromUtf8(c.raw))), ToAnsi(QString::fromUtf8(c.text)))
            << c.why;
    // GBK trail bytes that look like the letters of a sequence stay: 說 is BB 66.
    EXPECT_EQ(PrepareTextForPaging(Gbk("說\x1B[0m話")), Gbk("說話\r\n"));
}

TEST(PaginateText, ATextWithColourCodesPagesWithoutThem)
{
    const QString folder = MakeTestFolder(QStringLiteral("colours"));
    const QString path = folder + QStringLiteral("/唐诗.txt");
    // Colour codes on every title, as a text saved from a terminal has them: as many control
    // bytes as one in ten.
    QByteArray text;
    for (int k = 0; k < 40; ++k)
        text += "\x1B[32m《感遇》\x1B[m\n\x1B[1m兰叶春葳蕤\x1B[0m\n";
    WriteTestFile(path, ToAnsi(QString::fromUtf8(text)));
    for (bool rule : { false, true }) {
        QList<AnsiString> pages;
        bool notText = true;
        ASSERT_GT(PaginateText(path, pages, PagingGrid { 4, 30, 16 }, rule, &notText), 0) << rule;
        EXPECT_FALSE(notText) << "colour codes make no binary file";
        const AnsiString all = pages.join("\r\n");
        EXPECT_FALSE(all.contains('\x1B')) << rule;
        EXPECT_FALSE(all.contains("[32m")) << rule;
        EXPECT_FALSE(all.contains("[m")) << rule;
        EXPECT_EQ(pages[0], A("《感遇》\r\n兰叶春葳蕤\r\n《感遇》\r\n兰叶春葳蕤")) << rule;
    }
}

TEST(IsMostlyNotText, PicturesAndNoiseAreNotTextAndStrayControlBytesAreText)
{
    QImage picture(64, 64, QImage::Format_RGB32);
    QRandomGenerator random(5);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, random.generate());
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "JPG"));
    QByteArray noise(3000, '\0');
    for (char& c : noise)
        c = char(random.bounded(256));
    const AnsiString prose = A("第一章 开端\r\n\t天下大势，分久必合，合久必分。\r\n").repeated(20);
    struct Case
    {
        const char* why;
        QByteArray bytes;
        bool notText;
    } cases[] = {
        { "a JPEG picture", jpeg, true },
        { "random bytes", noise, true },
        { "a BOM-less UTF-16 text of Latin letters", QByteArray("a\0b\0c\0d\0", 8), true },
        { "GBK prose", prose, false },
        { "GBK prose with a few stray NUL and control bytes",
            prose + QByteArray("\0\x01\x1A", 3) + prose.left(40) + QByteArray("\0", 1), false },
        { "tabs, line and page breaks", QByteArray("a\tb\r\nc\fd\ve\n"), false },
        { "an empty text", QByteArray(), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsMostlyNotText(c.bytes), c.notText) << c.why;

    // Paging refuses it and says why.
    const QString folder = MakeTestFolder(QStringLiteral("nottext"));
    WriteTestFile(folder + QStringLiteral("/picture.txt"), jpeg);
    QList<AnsiString> pages;
    bool notText = false;
    EXPECT_EQ(PaginateText(
                  folder + QStringLiteral("/picture.txt"), pages, PagingGrid { 8, 26, 22 }, true, &notText),
        0);
    EXPECT_TRUE(notText);
    EXPECT_TRUE(pages.isEmpty());
}

TEST(IsMostlyNotText, EveryByteValueCountsAsItsKind)
{
    // Twenty of one byte value in a text of a hundred is one in five: only control bytes tip it.
    for (int value = 0; value < 256; ++value) {
        const unsigned char byte = static_cast<unsigned char>(value);
        // ESC opens a terminal's colour codes: a coloured text is still text.
        const bool control = (byte < 0x20 && (byte < '\t' || byte > '\r') && byte != 0x1B) || byte == 0x7F;
        const AnsiString text = AnsiString(20, char(byte)) + AnsiString(80, 'a');
        EXPECT_EQ(IsMostlyNotText(text), control) << "byte " << value;
        // One in twenty is the line; one fewer is text.
        const AnsiString edge = AnsiString(5, char(byte)) + AnsiString(95, 'a');
        EXPECT_EQ(IsMostlyNotText(edge), control) << "byte " << value;
        EXPECT_FALSE(IsMostlyNotText(AnsiString(4, char(byte)) + AnsiString(96, 'a'))) << "byte " << value;
    }
    EXPECT_FALSE(IsMostlyNotText(AnsiString()));
}

TEST(MaterialImport, KindsByExtension)
{
    const QString folder = MakeTestFolder(QStringLiteral("kinds"));
    struct Case
    {
        const char* name;
        MaterialKind kind;
    } cases[] = { { "a.TXT", MaterialKind::Text }, { "a.doc", MaterialKind::Word },
        { "a.htm", MaterialKind::WebPage }, { "a.Html", MaterialKind::WebPage },
        { "a.pdf", MaterialKind::Unknown } };
    for (const Case& c : cases) {
        const QString path = folder + QStringLiteral("/") + QLatin1String(c.name);
        WriteTestFile(path, "x");
        EXPECT_EQ(MaterialKindOf(path), c.kind) << c.name;
    }
    EXPECT_EQ(MaterialKindOf(folder), MaterialKind::Folder);
    EXPECT_EQ(MaterialKindOf(folder + QStringLiteral("/none.txt")), MaterialKind::Missing);
    bool failed = true;
    EXPECT_TRUE(MaterialTextPath(folder + QStringLiteral("/a.pdf"), folder, &failed).isEmpty());
    EXPECT_FALSE(failed); // an unknown extension is no failed conversion, just nothing to page
}

TEST(MaterialImport, WordDocumentNamedWithDotsBecomesTitleTxt)
{
    const QString folder = MakeTestFolder(QStringLiteral("word"));
    const QString temp = folder + QStringLiteral("/temp");
    const QString doc = folder + QStringLiteral("/a.b.doc");
    ASSERT_TRUE(QFile::copy(kFixtures + QStringLiteral("/novel.doc"), doc));
    const QString text = MaterialTextPath(doc, temp);
    EXPECT_EQ(text, temp + QStringLiteral("/a.txt"));
    const QByteArray bytes = ReadTestFile(text);
    EXPECT_TRUE(bytes.startsWith(Gbk("第一章 开端\r\n这是一个用来测试的中文文档。\r\n")))
        << bytes.toHex().constData();
    EXPECT_TRUE(bytes.contains(Gbk("第二章 结局")));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
}

TEST(MaterialImport, RtfNamedDocAndHtmlNamedDocAreConverted)
{
    const QString folder = MakeTestFolder(QStringLiteral("rtfdoc"));
    const QString rtf = MaterialTextPath(kFixtures + QStringLiteral("/rtfnovel.doc"), folder);
    ASSERT_FALSE(rtf.isEmpty());
    EXPECT_TRUE(ReadTestFile(rtf).contains(Gbk("故事讲完了。")));

    // A plain text named ".doc" is read as the text it is, GBK or UTF-8, not as Latin letters.
    for (const QByteArray& bytes : { Gbk("第一章 开端\r\n正文"), QByteArray("第一章 开端\n正文") }) {
        const QString textDoc = folder + QStringLiteral("/text.doc");
        WriteTestFile(textDoc, bytes);
        const QString converted = MaterialTextPath(textDoc, folder + QStringLiteral("/temp"));
        EXPECT_EQ(ReadTestFile(converted), Gbk("第一章 开端\r\n正文\r\n"));
    }

    const QString htmlDoc = folder + QStringLiteral("/page.doc");
    WriteTestFile(htmlDoc, Gbk("<HTML><body><p>第一章</p><p>正文&nbsp;在此</p></body></html>"));
    const QString text = MaterialTextPath(htmlDoc, folder);
    ASSERT_FALSE(text.isEmpty());
    const QByteArray bytes = ReadTestFile(text);
    EXPECT_TRUE(bytes.contains(Gbk("第一章")));
    EXPECT_FALSE(bytes.contains("<p>"));
}

TEST(MaterialImport, BrokenWordDocumentFails)
{
    const QString folder = MakeTestFolder(QStringLiteral("broken"));
    const QString doc = folder + QStringLiteral("/-rf.doc"); // a name that looks like an option
    WriteTestFile(doc, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 truncated", 19));
    bool failed = false;
    EXPECT_TRUE(MaterialTextPath(doc, folder, &failed).isEmpty());
    EXPECT_TRUE(failed);
    EXPECT_TRUE(QFileInfo::exists(doc));
}

TEST(MaterialImport, WebPageBecomesText)
{
    const QString folder = MakeTestFolder(QStringLiteral("html"));
    const QString html = folder + QStringLiteral("/x.y.html");
    WriteTestFile(html, QByteArray("\xEF\xBB\xBF") + QByteArray("<html><body>第一回 起<br>二</body></html>"));
    const QString text = MaterialTextPath(html, folder + QStringLiteral("/temp"));
    EXPECT_EQ(QFileInfo(text).fileName(), QStringLiteral("x.txt"));
    EXPECT_TRUE(ReadTestFile(text).contains(Gbk("第一回 起")));
}

TEST(MaterialImport, AWebPageLosesItsStyleSheetsScriptsAndComments)
{
    const QString folder = MakeTestFolder(QStringLiteral("manual"));
    const QString html = folder + QStringLiteral("/手册.html");
    WriteTestFile(html,
        ToAnsi(QStringLiteral(
            "<html><head><title>手册</title>\n"
            "<style type=\"text/css\">\nkeyseq{color:rgba(0,0,0,.5)}\n.a{font:12px \"宋体\"}\n</style>\n"
            "<script>var s = \"<b>不是正文</b>\"; if (a < b) {}</script>\n"
            "</head><body><!-- 生成于 2024 -->\n<h1>第一章 安装</h1>\n<p>先读说明。</p>\n"
            "<!--\n<p>旧的段落</p>\n-->\n</body></html>\n")));
    const QString text = MaterialTextPath(html, folder + QStringLiteral("/temp"));
    ASSERT_FALSE(text.isEmpty());
    const QString converted = FromAnsi(ReadTestFile(text));
    EXPECT_TRUE(converted.contains(QStringLiteral("第一章 安装")));
    EXPECT_TRUE(converted.contains(QStringLiteral("先读说明。")));
    EXPECT_TRUE(converted.contains(QStringLiteral("手册")));
    for (const char* hidden : { "keyseq", "color", "宋体", "var s", "不是正文", "生成于", "旧的段落", "-->" })
        EXPECT_FALSE(converted.contains(QString::fromUtf8(hidden))) << hidden;
}

TEST(MaterialImport, APictureFolderLeavesOutWhatIsNoPictureAndLinksThatLeadOutside)
{
    const QString root = MakeTestFolder(QStringLiteral("strays"));
    const QString folder = root + QStringLiteral("/漫画");
    const QString outside = root + QStringLiteral("/private");
    QDir().mkpath(folder);
    QDir().mkpath(outside);
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(folder + QStringLiteral("/01.jpg"), "JPG"));
    ASSERT_TRUE(image.save(folder + QStringLiteral("/03.gif"), "PNG")); // named .gif, a picture all the same
    ASSERT_TRUE(image.save(outside + QStringLiteral("/photo.jpg"), "JPG"));
    WriteTestFile(folder + QStringLiteral("/02.jpg"), "-----BEGIN OPENSSH PRIVATE KEY-----\nnot a picture\n");
    WriteTestFile(outside + QStringLiteral("/id_ed25519"), "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    WriteTestFile(
        folder + QStringLiteral("/05.jpg"), QByteArray("\xFF\xD8\xFF\xE0", 4)); // a JPEG's start only
    // A link out of the folder, even to a real picture, and one to a private file; a link to a
    // picture inside the folder is that picture.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/id_ed25519"), folder + QStringLiteral("/04.jpg")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/photo.jpg"), folder + QStringLiteral("/06.jpg")));
    ASSERT_TRUE(QFile::link(QStringLiteral("01.jpg"), folder + QStringLiteral("/07.jpg")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../private/photo.jpg"), folder + QStringLiteral("/08.jpg")));

    const PictureFolderScan scan = ScanPictureFolder(folder);
    const auto names = [](const QStringList& paths) {
        QStringList list;
        for (const QString& path : paths)
            list.append(QFileInfo(path).fileName());
        return list;
    };
    EXPECT_EQ(names(scan.pictures),
        (QStringList { QStringLiteral("01.jpg"), QStringLiteral("03.gif"), QStringLiteral("07.jpg") }));
    EXPECT_EQ(names(scan.leftOut),
        (QStringList { QStringLiteral("02.jpg"), QStringLiteral("04.jpg"), QStringLiteral("05.jpg"),
            QStringLiteral("06.jpg"), QStringLiteral("08.jpg") }));
    EXPECT_EQ(PictureFolderFiles(folder), scan.pictures);
    const QString report = FromAnsi(LeftOutFilesText(scan.leftOut));
    EXPECT_TRUE(report.startsWith(QString::fromUtf8(kMsgLeftOutFiles)));
    EXPECT_TRUE(report.contains(folder + QStringLiteral("/04.jpg")));

    EXPECT_TRUE(LeadsOutsideItsFolder(folder + QStringLiteral("/06.jpg")));
    EXPECT_TRUE(LeadsOutsideItsFolder(folder + QStringLiteral("/08.jpg")));
    EXPECT_FALSE(LeadsOutsideItsFolder(folder + QStringLiteral("/07.jpg")));
    EXPECT_FALSE(LeadsOutsideItsFolder(folder + QStringLiteral("/01.jpg")));
    EXPECT_TRUE(IsPictureData(ReadTestFile(folder + QStringLiteral("/01.jpg"))));
    EXPECT_FALSE(IsPictureData(ReadTestFile(folder + QStringLiteral("/02.jpg"))));
    EXPECT_FALSE(IsPictureData(QByteArray("\xFF\xD8\xFF\xE0", 4)));
    EXPECT_FALSE(IsPictureData(QByteArray()));
}

TEST(MaterialImport, PictureFolderInCaseBlindNameOrder)
{
    const QString folder = MakeTestFolder(QStringLiteral("comic"));
    for (const char* name : { "b.JPG", "A.jpg", "c.gif", "a2.jpg", "notes.txt", "z.png" }) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(folder + QStringLiteral("/") + QLatin1String(name), "PNG");
    }
    QDir(folder).mkdir(QStringLiteral("d.jpg"));
    QStringList names;
    for (const QString& path : PictureFolderFiles(folder))
        names.append(QFileInfo(path).fileName());
    EXPECT_EQ(names,
        (QStringList { QStringLiteral("A.jpg"), QStringLiteral("a2.jpg"), QStringLiteral("b.JPG"),
            QStringLiteral("c.gif") }));

    TPageList list;
    BuildPictureList(list, PictureFolderFiles(folder),
        { QString(), QStringLiteral("/t/2_Taviocover.jpg"), QStringLiteral("/t/3_Taviocover.jpg") }, true);
    ASSERT_EQ(list.count(), 6);
    EXPECT_EQ(QFileInfo(list.GetPageRecord(0)->filePath).fileName(), QStringLiteral("A.jpg"));
    EXPECT_EQ(list.GetPageRecord(0)->pageType, kPageCover);
    EXPECT_EQ(list.GetPageRecord(1)->pageType, kPageInsideFront);
    EXPECT_EQ(list.GetPageRecord(2)->pageType, kPageBody);
    EXPECT_EQ(list.GetPageRecord(4)->imagetype, kImageGif);
    EXPECT_EQ(list.GetPageRecord(5)->pageType, kPageInsideBack);
    EXPECT_TRUE(PictureFolderFiles(folder + QStringLiteral("/none")).isEmpty());
}

TEST(BuildPageList, NovelOrderIsCoverInsideFrontTextsInsideBack)
{
    TPageList list;
    const QList<AnsiString> pages = { A("第一章 起\r\n正文"), A("正文"), A("第二章 承") };
    const int hits = BuildPageList(list, pages,
        { QStringLiteral("/t/Taviocover.jpg"), QStringLiteral("/t/2_Taviocover.jpg"),
            QStringLiteral("/t/3_Taviocover.jpg") },
        BuildOptions());
    EXPECT_EQ(hits, 2);
    std::string kinds;
    for (const Tlistreco& r : list.records())
        kinds += char('0' + r.pageType);
    EXPECT_EQ(kinds,
        "03222"
        "4");
    EXPECT_EQ(list.GetPageRecord(2)->indextitle, A("第一章 起"));
    EXPECT_FALSE(list.GetPageRecord(3)->isIndex);
    EXPECT_EQ(list.PageTextAt(list.GetPageRecord(4)->textIndex), A("第二章 承"));

    TPageList plain;
    BuildOptions options;
    options.autoIndex = false;
    options.autoInnerCovers = false;
    BuildPageList(plain, pages,
        { QStringLiteral("/t/c.jpg"), QStringLiteral("/t/2.jpg"), QStringLiteral("/t/3.jpg") }, options);
    EXPECT_EQ(plain.count(), 4);
    EXPECT_FALSE(plain.GetPageRecord(1)->isIndex);
}

TEST(MaterialImport, TitleFollowsNewMaterialOnly)
{
    EXPECT_EQ(MaterialTitle(QByteArray(), QString(), QStringLiteral("/n/a.b.doc")), QByteArray("a"));
    EXPECT_EQ(
        MaterialTitle(A("我的书"), QStringLiteral("/n/A.TXT"), QStringLiteral("/n/a.txt")), A("我的书"));
    EXPECT_EQ(
        MaterialTitle(A("我的书"), QStringLiteral("/n/a.txt"), QStringLiteral("/n/b.txt")), QByteArray("b"));
}

TEST(MaterialImport, ANewerWordFileNamedDocNeedsLibreOfficeAndNeverGivesGarbage)
{
    const QString folder = MakeTestFolder(QStringLiteral("docx"));
    bool failed = false;
    const QString text = MaterialTextPath(kFixtures + QStringLiteral("/docxnovel.doc"), folder, &failed);
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
        EXPECT_TRUE(text.isEmpty());
        EXPECT_TRUE(failed);
        return;
    }
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(QFileInfo(text).fileName(), QStringLiteral("docxnovel.txt"));
    EXPECT_TRUE(ReadTestFile(text).startsWith(Gbk("第一章 开端\r\n")));
}

// The paging started before the covers are drawn: it serves the import of its own text on its
// own grid and rule with the pages a paging in the import would give, and nothing else.
TEST(TPagingJob, ServesItsOwnTextAndGridWithTheSamePages)
{
    const QString folder = MakeTestFolder(QStringLiteral("pagingjob"));
    const QString novel = folder + QStringLiteral("/novel.txt");
    ASSERT_TRUE(QFile::copy(kFixtures + QStringLiteral("/novel-gbk.txt"), novel));
    const PagingGrid grid { 8, 26, 22 };
    const CoverPictures covers;
    BuildOptions options;
    options.autoIndex = false;
    for (bool paraRule : { true, false }) {
        TPageList own;
        const NovelImportResult paged = ImportNovel(novel, folder, grid, paraRule, covers, options, own);
        ASSERT_GT(paged.pages, 5);

        TPagingJob job(novel, grid, paraRule);
        EXPECT_FALSE(job.serves(novel, PagingGrid { 9, 26, 22 }, paraRule));
        EXPECT_FALSE(job.serves(novel, PagingGrid { 8, 24, 22 }, paraRule));
        EXPECT_FALSE(job.serves(novel, grid, !paraRule));
        EXPECT_FALSE(job.serves(folder + QStringLiteral("/other.txt"), grid, paraRule));
        ASSERT_TRUE(job.serves(novel, grid, paraRule));
        TPageList fromJob;
        const NovelImportResult taken
            = ImportNovel(novel, folder, grid, paraRule, covers, options, fromJob, {}, &job);
        EXPECT_EQ(taken.pages, paged.pages);
        EXPECT_EQ(fromJob.PageTexts, own.PageTexts);
        EXPECT_FALSE(job.serves(novel, grid, paraRule)) << "its pages go once";

        // A job for another grid is passed over: the import pages on the grid it was given.
        TPagingJob other(novel, PagingGrid { 4, 26, 22 }, paraRule);
        TPageList again;
        ImportNovel(novel, folder, grid, paraRule, covers, options, again, {}, &other);
        EXPECT_EQ(again.PageTexts, own.PageTexts);
    }
    // A Word document converts first, with its notices, on the caller's thread: no job.
    const TPagingJob word(kFixtures + QStringLiteral("/novel.doc"), grid, true);
    EXPECT_FALSE(word.serves(kFixtures + QStringLiteral("/novel.doc"), grid, true));
}
