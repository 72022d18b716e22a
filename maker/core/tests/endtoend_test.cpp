/*
 * Runs source material through the whole book-making path and reads the written book back through
 * the database layer. Each test makes a scratch folder and three cover JPEGs, fills a TPageList
 * with ImportNovel or BuildPictureList, writes it with WriteBookFile under a SilentPrompt, then
 * opens the result read-only and queries the books and pages tables. The first test checks that a
 * GBK novel's text survives paging exactly with the paragraph rule on and off, and that its
 * chapter headings become the table of contents. The second sends text, HTML, Word and
 * picture-folder material down the same path and checks page order and marked entries.
 */
#include "bookdatabase.h"
#include "bookformat.h"
#include "bookquery.h"
#include "bookschema.h"
#include "bookwriter.h"
#include "filenames.h"
#include "materialimport.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Records every prompt text in said and answers without a user: Yes to both yes/no questions and
// Cancel to the OK/Cancel warning, so a test can also assert that nothing was asked.
class SilentPrompt : public TMakerPrompt
{
public:
    QList<AnsiString> said;
    void message(const AnsiString& text) override { said.append(text); }
    // The comma operator appends the text first, then yields Yes as the return value.
    Answer askYesNoCancel(const AnsiString& text) override { return said.append(text), Yes; }
    Answer askYesNo(const AnsiString& text) override { return said.append(text), Yes; }
    Answer warnOkCancel(const AnsiString& text) override { return said.append(text), Cancel; }
};

QString FixturePath(const char* name)
{
    // From the source folder: ccache hands the compiler relative paths, so __FILE__ may be one.
    return QStringLiteral(TAVIO_SOURCE_DIR "/maker/core/tests/fixtures/") + QLatin1String(name);
}

// Writes a solid 200 by 300 picture and returns the same path so it can sit inline in a
// CoverPictures list; a failed save only records a non-fatal expectation.
QString Jpeg(const QString& path, QColor colour)
{
    QImage image(200, 300, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, "JPEG"));
    return path;
}

// Takes the text by value and drops CR and LF, so text can be compared however paging split lines
// or whichever line endings the source used.
AnsiString WithoutLineBreaks(AnsiString text)
{
    text.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return text;
}

} // namespace

TEST(EndToEnd, GbkNovelBecomesABookWithItsChaptersAsTheTableOfContents)
{
    const QString folder = MakeTestFolder(QStringLiteral("e2e"));
    const QString novel = folder + QStringLiteral("/小说.txt");
    ASSERT_TRUE(QFile::copy(FixturePath("novel-gbk.txt"), novel));
    // The first cover is dark red and the other two white.
    const CoverPictures covers { Jpeg(folder + QStringLiteral("/Taviocover.jpg"), Qt::darkRed),
        Jpeg(folder + QStringLiteral("/2_Taviocover.jpg"), Qt::white),
        Jpeg(folder + QStringLiteral("/3_Taviocover.jpg"), Qt::white) };

    // The whole pipeline runs once with the paragraph rule on and once off; both runs must give
    // the same text and table of contents.
    for (bool paraRule : { true, false }) {
        TPageList list;
        const PagingGrid grid { 8, 26, 22 };
        const NovelImportResult imported = ImportNovel(
            novel, folder + QStringLiteral("/temp"), grid, paraRule, covers, BuildOptions(), list);
        // More than five pages, starting with the cover and inside front page and ending with the
        // inside back cover.
        ASSERT_GT(imported.pages, 5) << paraRule;
        EXPECT_EQ(list.GetPageRecord(0)->pageType, kPageCover);
        EXPECT_EQ(list.GetPageRecord(1)->pageType, kPageInsideFront);
        EXPECT_TRUE(list.HasInsideBackCoverLast());

        BookWriteInput input;
        input.title = A("测试小说");
        input.templatePath = folder + QStringLiteral("/Corvane.dll");
        // The first pass creates the template; the second reuses it.
        if (!QFileInfo::exists(input.templatePath)) {
            ASSERT_TRUE(MakeBookTemplate(input.templatePath));
        }
        input.saveFolder = folder + QStringLiteral("/books");
        input.grid = grid;
        input.batch = true;
        SilentPrompt prompt;
        const BookWriteResult written = WriteBookFile(list, input, false, prompt);
        ASSERT_EQ(written.status, BookWriteResult::Written);

        BookDatabase db;
        ASSERT_EQ(db.open(written.targetPath, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
        BookQuery books(db, "select * from books order by id");
        books.open();
        EXPECT_EQ(books.asInt("pageLineCount"), 8);
        EXPECT_EQ(books.asInt("pagecharCount"), 26);
        // Ordered by page number, then id, so the joined text follows reading order.
        BookQuery pages(db, "select * from pages order by pagenumber, id");
        pages.open();
        AnsiString joined;
        QList<AnsiString> toc;
        int rows = 0;
        for (int i = 0; i < pages.recordCount(); ++i) {
            pages.moveTo(i);
            ++rows;
            if (pages.asBool("isindex") && pages.asInt("pagetype") == kPageBody)
                toc.append(pages.asText("indextitle"));
            // Only text pages are decoded; picture pages such as the covers add nothing to the
            // joined text.
            if (pages.asInt("imagetype") != kImageText)
                continue;
            AnsiString text;
            ASSERT_TRUE(DecodeTextPage(pages.asBytes("image"), true, text));
            const QList<QByteArray> lines = text.split('\n');
            // No page may hold more lines than the grid's 8.
            EXPECT_LE(lines.size(), 8);
            joined += text;
        }
        EXPECT_EQ(rows, written.rowsWritten);
        const AnsiString source = ReadTestFile(novel);
        // Equal text after removing line breaks shows that paging lost and repeated nothing.
        EXPECT_EQ(WithoutLineBreaks(joined), WithoutLineBreaks(source)) << "paraRule " << paraRule;
        // The expected headings mix numbering styles, including a 回 heading and an Arabic-numbered
        // one, so each form must be detected as a chapter.
        EXPECT_EQ(toc,
            (QList<AnsiString> { A("第一章 山雨欲来"), A("第二章 风起云涌"), A("第三回 夜行"),
                A("第十二章 归途"), A("第5章 尾声") }))
            << "paraRule " << paraRule;
    }
}

TEST(EndToEnd, EveryKindOfMaterialBecomesABook)
{
    const QString folder = MakeTestFolder(QStringLiteral("e2e-kinds"));
    const QString temp = folder + QStringLiteral("/temp");
    const CoverPictures covers { Jpeg(folder + QStringLiteral("/Taviocover.jpg"), Qt::darkRed),
        Jpeg(folder + QStringLiteral("/2_Taviocover.jpg"), Qt::white),
        Jpeg(folder + QStringLiteral("/3_Taviocover.jpg"), Qt::white) };
    const QString template_ = folder + QStringLiteral("/Corvane.dll");
    // One template serves every case below.
    ASSERT_TRUE(MakeBookTemplate(template_));

    const QString text = QStringLiteral("第一章 开始\n这一章讲的是开始。\n第二章 结束\n这一章讲的是结束。\n");
    // The UTF-8 byte order mark is prepended so the import must recognise and skip it.
    WriteTestFile(folder + QStringLiteral("/utf8.txt"), QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    WriteTestFile(folder + QStringLiteral("/page.html"),
        ToAnsi(
            QStringLiteral("<html><body>\n<p>第一章 开始</p>\n<p>这一章讲的是开始。</p>\n<p>第二章 结束</p>\n"
                           "<p>这一章讲的是结束。</p>\n</body></html>")));
    QFile::copy(FixturePath("novel.doc"), folder + QStringLiteral("/word.doc"));
    const QString comic = folder + QStringLiteral("/comic");
    QDir().mkpath(comic);
    // Different colours and mixed-case names let the cover check below tell which file came first.
    Jpeg(comic + QStringLiteral("/c.jpg"), Qt::blue);
    Jpeg(comic + QStringLiteral("/A.jpg"), Qt::green);
    Jpeg(comic + QStringLiteral("/b.jpg"), Qt::yellow);

    struct Case
    {
        const char* material;
        int tocEntries; // marked body pages
    } cases[] = { { "utf8.txt", 2 }, { "page.html", 2 }, { "word.doc", 2 }, { "comic", 0 } };
    for (const Case& c : cases) {
        const QString path = folder + QStringLiteral("/") + QLatin1String(c.material);
        // With one line per page, each heading starts a page of its own, so every heading can be
        // marked.
        const PagingGrid grid { 1, 30, 22 }; // one line a page: every heading on its own page
        TPageList list;
        BookWriteInput input;
        // A folder becomes a comic built from its pictures; every other material is imported as a
        // novel.
        if (MaterialKindOf(path) == MaterialKind::Folder) {
            input.bookKind = BookKind::Comic;
            BuildPictureList(list, PictureFolderFiles(path), covers, true);
        } else {
            ASSERT_GT(ImportNovel(path, temp, grid, true, covers, BuildOptions(), list).pages, 0)
                << c.material;
        }
        input.title = ToAnsi(ExtractFileTitle(path));
        input.templatePath = template_;
        input.saveFolder = folder + QStringLiteral("/books");
        input.grid = grid;
        input.batch = true;
        SilentPrompt prompt;
        const BookWriteResult written = WriteBookFile(list, input, false, prompt);
        ASSERT_EQ(written.status, BookWriteResult::Written) << c.material;
        // An empty said list means writing needed no question or warning.
        EXPECT_TRUE(prompt.said.isEmpty()) << c.material;

        BookDatabase db;
        ASSERT_EQ(db.open(written.targetPath, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
        BookQuery pages(db, "select * from pages order by id");
        pages.open();
        std::vector<int> types;
        int marked = 0;
        for (int i = 0; i < pages.recordCount(); ++i) {
            pages.moveTo(i);
            types.push_back(pages.asInt("pagetype"));
            if (pages.asBool("isindex") && pages.asInt("pagetype") == kPageBody)
                ++marked;
            // Even for text books the first page must be a picture, and its decoded bytes must
            // begin with the fixed JPEG signature.
            if (i == 0) {
                EXPECT_NE(pages.asInt("imagetype"), kImageText);
                EXPECT_TRUE(DecodePicturePage(pages.asBytes("image")).startsWith("\xFF\xD8\xFF"))
                    << c.material;
            }
        }
        // At least four pages: cover, inside front, one body page and inside back.
        ASSERT_GE(types.size(), 4u);
        EXPECT_EQ(types[0], kPageCover) << c.material;
        EXPECT_EQ(types[1], kPageInsideFront) << c.material;
        EXPECT_EQ(types.back(), kPageInsideBack) << c.material;
        EXPECT_EQ(marked, c.tocEntries) << c.material;
        if (input.bookKind == BookKind::Comic) {
            pages.moveTo(0);
            // The cover is the first picture in case-blind name order.
            EXPECT_EQ(
                DecodePicturePage(pages.asBytes("image")), ReadTestFile(comic + QStringLiteral("/A.jpg")));
        }
    }
}
