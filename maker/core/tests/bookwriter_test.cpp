#include "bookdatabase.h"
#include "bookformat.h"
#include "bookquery.h"
#include "bookschema.h"
#include "bookwriter.h"
#include "chinesetext.h"
#include "encodings.h"
#include "filepermissions.h"
#include "materialimport.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <functional>
#include <utility>

namespace {

// Answers questions from a queue (default: Yes / Ok) and records everything said.
class ScriptedPrompt : public TMakerPrompt
{
public:
    std::deque<Answer> answers;
    QList<AnsiString> messages, questions, warnings;
    QList<AnsiString> errors; // also among the messages, in their order

    // Runs at the first progress report: while the pages are written, after every question.
    std::function<void()> whileWriting;

    void message(const AnsiString& text) override { messages.append(text); }
    void error(const AnsiString& text) override
    {
        messages.append(text);
        errors.append(text);
    }
    Answer askYesNoCancel(const AnsiString& text) override { return next(text, Yes, questions); }
    Answer askYesNo(const AnsiString& text) override { return next(text, Yes, questions); }
    Answer warnOkCancel(const AnsiString& text) override { return next(text, Ok, warnings); }
    void progress(const AnsiString&) override
    {
        if (const std::function<void()> act = std::exchange(whileWriting, nullptr))
            act();
    }

private:
    Answer next(const AnsiString& text, Answer fallback, QList<AnsiString>& log)
    {
        log.append(text);
        if (answers.empty())
            return fallback;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
};

struct PageRow
{
    int pageType;
    int pagenumber;
    int pagenumberType;
    bool isIndex;
    AnsiString indextitle;
    int imagetype;
    QByteArray image;
};

struct BookRows
{
    BookValue pagew, pageh, pageroll, version, lastRead, lineCount, charCount, lineHeight, type, category;
    AnsiString title;
    std::vector<PageRow> pages;
};

BookRows ReadBook(const QString& path)
{
    BookRows rows;
    BookDatabase db;
    EXPECT_EQ(db.open(path, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok) << path.toStdString();
    if (!db.isOpen())
        return rows;
    BookQuery books(db, "select * from books order by id");
    books.open();
    EXPECT_EQ(books.recordCount(), 1);
    EXPECT_EQ(books.asInt("id"), 1);
    rows.pagew = books.value("pagew");
    rows.pageh = books.value("pageh");
    rows.pageroll = books.value("pageroll");
    rows.version = books.value("BookVersion");
    rows.lastRead = books.value("LastreadPage");
    rows.lineCount = books.value("pageLineCount");
    rows.charCount = books.value("pagecharCount");
    rows.lineHeight = books.value("pageLineHeight");
    rows.type = books.value("BookType");
    rows.category = books.value("category");
    rows.title = books.asText("title");
    BookQuery pages(db, "select * from pages order by id");
    pages.open();
    for (; !pages.eof(); pages.next()) {
        EXPECT_EQ(pages.asInt("book_id"), 1);
        rows.pages.push_back({ pages.asInt("pagetype"), pages.asInt("pagenumber"),
            pages.asInt("pagenumberType"), pages.asBool("isIndex"), pages.asText("indextitle"),
            pages.asInt("imagetype"), pages.asBytes("image") });
        if (pages.recNo() == pages.recordCount() - 1)
            break;
    }
    return rows;
}

class BookWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTestFolder(QStringLiteral("writer"));
        input.templatePath = folder + QStringLiteral("/Corvane.dll");
        QString error;
        ASSERT_TRUE(MakeBookTemplate(input.templatePath, &error)) << error.toStdString();
        input.saveFolder = folder + QStringLiteral("/books");
        input.previewPath = folder + QStringLiteral("/temp/Preview.pfq");
        input.title = A("书");
        input.grid = PagingGrid { 20, 30, 24 };
        input.pw = 400;
        input.pr = 21;
        input.ph = 600;
        picture = Picture(QStringLiteral("pic"), 120, 90);
    }

    QString Picture(const QString& name, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(10, 200, 30));
        const QString path = folder + QStringLiteral("/") + name + QStringLiteral(".jpg");
        EXPECT_TRUE(image.save(path, "JPEG"));
        return path;
    }

    // Cover, count text pages, then an optional last picture of lastType (-1 for none).
    TPageList Novel(int count, int lastType)
    {
        TPageList list;
        list.AddPageRecord(picture, kPageCover);
        for (int k = 0; k < count; ++k) {
            Tlistreco r;
            r.textIndex = int(list.PageTexts.size());
            list.PageTexts.append(A("第") + QByteArray::number(k + 1) + A("页的文字\r\n第二行"));
            list.AppendRecord(r);
        }
        if (lastType >= 0)
            list.AddPageRecord(picture, lastType);
        return list;
    }

    QString Target() const
    {
        return input.saveFolder + QStringLiteral("/") + FromAnsi(input.title) + QStringLiteral(".pfq");
    }

    // A novel of real Chinese text paged with the punctuation rule, more than minPages pages, and
    // its list as the import builds it: the cover picture, the pages, no inner covers. Gives the
    // chapter headings found.
    int PagedNovel(qsizetype bytes, int minPages, QList<AnsiString>& texts, TPageList& list)
    {
        const QString novel = folder + QStringLiteral("/长篇小说.txt");
        WriteTestFile(novel, ChineseNovel(bytes));
        EXPECT_GT(PaginateText(novel, texts, input.grid, true), minPages);
        CoverPictures covers;
        covers.front = picture;
        BuildOptions options;
        options.autoInnerCovers = false;
        return BuildPageList(list, texts, covers, options);
    }

    QString folder;
    QString picture;
    BookWriteInput input;
    ScriptedPrompt prompt;
};

} // namespace

TEST_F(BookWriterTest, PageNumbersAndTheReportCountFollowTheBodyRows)
{
    struct Case
    {
        const char* name;
        int body;
        int lastType;
        int rows;
        int reported;
        bool blank;
    } cases[] = {
        { "cover, 10, back cover", 10, kPageBack, 12, 10, false },
        { "cover, 10, inside back cover: even, blank page", 10, kPageInsideBack, 13, 11, true },
        { "cover, 11, inside back cover: odd", 11, kPageInsideBack, 13, 11, false },
        { "cover and 10 without a back page", 10, -1, 11, 10, false },
    };
    for (const Case& c : cases) {
        TPageList list = Novel(c.body, c.lastType);
        const int before = list.count();
        const BookWriteResult result = WriteBookFile(list, input, false, prompt);
        ASSERT_EQ(result.status, BookWriteResult::Written) << c.name;
        EXPECT_EQ(result.rowsWritten, c.rows) << c.name;
        EXPECT_EQ(result.bodyPages, c.reported) << c.name;
        EXPECT_EQ(list.count(), before) << c.name; // the blank page is gone again
        EXPECT_TRUE(result.report.endsWith(AnsiString(A("共") + QByteArray::number(c.reported) + A("页"))))
            << c.name;
        const BookRows book = ReadBook(Target());
        ASSERT_EQ(int(book.pages.size()), c.rows) << c.name;
        for (int r = 0; r < c.rows; ++r)
            EXPECT_EQ(book.pages[size_t(r)].pagenumber, r) << c.name << " row " << r;
        EXPECT_EQ(book.pages.front().pageType, kPageCover);
        if (c.blank) {
            const PageRow& blank = book.pages[size_t(c.rows - 2)];
            EXPECT_EQ(blank.pageType, kPageBody);
            EXPECT_EQ(blank.pagenumberType, 1);
            EXPECT_EQ(blank.imagetype, kImageText);
            EXPECT_EQ(book.pages.back().pageType, kPageInsideBack);
        }
    }
}

namespace {

// Every column of every pages row of a book, in row order, read through the book layer.
std::vector<std::vector<std::pair<QByteArray, BookValue>>> PageRowsOf(const QString& path)
{
    std::vector<std::vector<std::pair<QByteArray, BookValue>>> rows;
    BookDatabase db;
    EXPECT_EQ(db.open(path, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok) << path.toStdString();
    if (!db.isOpen())
        return rows;
    BookQuery pages(db, "select * from pages order by id");
    pages.open();
    for (pages.first(); !pages.eof(); pages.next()) {
        std::vector<std::pair<QByteArray, BookValue>> row;
        for (int f = 0; f < pages.fieldCount(); ++f)
            row.emplace_back(pages.fieldName(f), pages.value(pages.fieldName(f)));
        rows.push_back(std::move(row));
    }
    return rows;
}

using PageRows = std::vector<std::vector<std::pair<QByteArray, BookValue>>>;

// The same rows, column by column.
void ExpectSameRows(const PageRows& rows, const PageRows& expected, const std::string& what)
{
    ASSERT_EQ(rows.size(), expected.size()) << what;
    for (size_t r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(rows[r].size(), expected[r].size()) << what;
        for (size_t f = 0; f < expected[r].size(); ++f) {
            ASSERT_EQ(rows[r][f].first, expected[r][f].first) << what;
            ASSERT_TRUE(rows[r][f].second == expected[r][f].second)
                << what << ", row " << r << ", " << expected[r][f].first.constData();
        }
    }
}

// The text rows hold the list's pages as the reader decodes them, one row a page of the list.
void ExpectTextRowsHoldThePages(const PageRows& rows, const TPageList& list, int textPages)
{
    ASSERT_EQ(int(rows.size()), list.count());
    int textRows = 0;
    for (int r = 0; r < list.count(); ++r) {
        const Tlistreco& page = *list.GetPageRecord(r);
        if (page.imagetype != kImageText)
            continue;
        const auto image = std::find_if(
            rows[size_t(r)].begin(), rows[size_t(r)].end(), [](const auto& f) { return f.first == "image"; });
        ASSERT_NE(image, rows[size_t(r)].end());
        AnsiString decoded;
        ASSERT_TRUE(DecodeTextPage(image->second.asBytes(), true, decoded)) << "row " << r;
        ASSERT_EQ(decoded, list.PageTextAt(page.textIndex)) << "row " << r;
        ++textRows;
    }
    EXPECT_EQ(textRows, textPages);
}

} // namespace

TEST_F(BookWriterTest, ManyCompressingThreadsWriteTheSamePagesAsOne)
{
    if (!TestRunsUnderLocale("zh_CN.UTF-8"))
        return;
    // Real writing, paged with the punctuation rule and given its contents, as a novel is made.
    QList<AnsiString> texts;
    TPageList list;
    ASSERT_GT(PagedNovel(400 * 1024, 600, texts, list), 2);
    list.AddPageRecord(picture, kPageBack);

    input.compressWorkers = 1;
    input.title = A("长篇小说一");
    ASSERT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Written);
    const PageRows one = PageRowsOf(Target());
    ExpectTextRowsHoldThePages(one, list, int(texts.size()));

    // More threads than pages of a run, a few, and more than cores: the same rows, column by column.
    const struct
    {
        int workers;
        const char* title;
    } cases[] = { { 2, "长篇小说二" }, { 7, "长篇小说七" }, { 32, "长篇小说三十二" } };
    for (const auto& c : cases) {
        input.compressWorkers = c.workers;
        input.title = A(c.title);
        ASSERT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Written) << c.workers;
        ExpectSameRows(PageRowsOf(Target()), one, std::to_string(c.workers) + " threads");
    }
    EXPECT_TRUE(prompt.messages.isEmpty());
}

TEST_F(BookWriterTest, RowsWrittenManyToAStatementAreTheRowsWrittenOneByOne)
{
    if (!TestRunsUnderLocale("zh_CN.UTF-8"))
        return;
    // Pictures among the texts and a count that no group divides: groups cut short on both.
    QList<AnsiString> texts;
    TPageList list;
    PagedNovel(60 * 1024, 40, texts, list);
    ASSERT_FALSE(HasFailure());
    list.InsertPageRecord(7, picture, kPageBody);
    list.AddPageRecord(picture, kPageBack);
    ASSERT_NE(list.count() % 16, 0);

    input.title = A("一页一页");
    {
        // A test's hold, here at no page: rows then go one to a statement.
        const ScopedEnvironment oneByOne({ { "TAVIO_MAKER_HOLD", "none" } });
        ASSERT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Written);
    }
    const PageRows single = PageRowsOf(Target());
    ASSERT_EQ(int(single.size()), list.count());
    input.title = A("成批");
    const BookWriteResult grouped = WriteBookFile(list, input, false, prompt);
    ASSERT_EQ(grouped.status, BookWriteResult::Written);
    EXPECT_EQ(grouped.rowsWritten, list.count());
    ExpectSameRows(PageRowsOf(Target()), single, "sixteen to a statement");
    EXPECT_TRUE(prompt.messages.isEmpty());
}

TEST_F(BookWriterTest, PagesCompressedWhileImportingAreWrittenAndChangedOnesAnew)
{
    if (!TestRunsUnderLocale("zh_CN.UTF-8"))
        return;
    QList<AnsiString> texts;
    TPageList list;
    PagedNovel(200 * 1024, 300, texts, list);
    ASSERT_FALSE(HasFailure());
    input.compressedTexts = TCompressedTexts::Start(texts);
    // Edited after the import: one page rewritten, one emptied, one the same text anew.
    list.PageTexts[5] = A("改过的一页");
    list.PageTexts[6].clear();
    list.PageTexts[7] = AnsiString(texts[8].constData(), texts[8].size());

    input.title = A("先压好的书");
    ASSERT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Written);
    ExpectTextRowsHoldThePages(PageRowsOf(Target()), list, int(texts.size()));
    EXPECT_TRUE(prompt.messages.isEmpty());
}

TEST_F(BookWriterTest, BookRowHoldsTheLayoutAndTheTextRowsInflate)
{
    TPageList list = Novel(3, kPageBack);
    list.GetPageRecord(2)->isIndex = true;
    list.GetPageRecord(2)->indextitle = A("第二页");
    input.categoryIndex = 4;
    ASSERT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Written);
    const BookRows book = ReadBook(Target());
    EXPECT_DOUBLE_EQ(book.version.asDouble(), 2.795);
    EXPECT_EQ(book.lastRead.asInt(), -20000);
    EXPECT_EQ(book.pagew.asInt(), 400 - 21 / 2);
    EXPECT_EQ(book.pageh.asInt(), 600);
    EXPECT_EQ(book.pageroll.asInt(), 21);
    EXPECT_EQ(book.lineCount.asInt(), 20);
    EXPECT_EQ(book.charCount.asInt(), 30);
    EXPECT_EQ(book.lineHeight.asInt(), 24);
    EXPECT_EQ(book.category.asInt(), 5);
    EXPECT_EQ(book.title, A("书"));
    ASSERT_EQ(book.pages.size(), 5u);
    AnsiString text;
    ASSERT_TRUE(DecodeTextPage(book.pages[2].image, true, text));
    EXPECT_EQ(text, A("第2页的文字\r\n第二行"));
    EXPECT_TRUE(book.pages[2].isIndex);
    EXPECT_EQ(book.pages[2].indextitle, A("第二页"));
    EXPECT_TRUE(book.pages[0].isIndex);
    EXPECT_EQ(book.pages[0].indextitle, A("封面"));
    EXPECT_EQ(DecodePicturePage(book.pages[0].image), ReadTestFile(picture));
    EXPECT_TRUE(
        QDir(input.saveFolder).entryList(QDir::Files | QDir::Hidden).size() == 1); // no work copy left
}

TEST_F(BookWriterTest, PictureBookTakesItsFirstPictureSizeWithoutGutter)
{
    input.bookKind = BookKind::Comic;
    TPageList list;
    list.AddPageRecord(Picture(QStringLiteral("first"), 321, 456), kPageCover);
    // A picture shorter than the scrambled head.
    const QString small = folder + QStringLiteral("/small.jpg");
    QImage dot(2, 2, QImage::Format_RGB32);
    dot.fill(Qt::black);
    ASSERT_TRUE(dot.save(small, "PNG"));
    const QByteArray bytes = ReadTestFile(small);
    ASSERT_LT(bytes.size(), 511);
    list.AddPageRecord(small, kPageBody);
    ASSERT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Written);
    const BookRows book = ReadBook(Target());
    EXPECT_EQ(book.pagew.asInt(), 321);
    EXPECT_EQ(book.pageh.asInt(), 456);
    EXPECT_EQ(book.pageroll.asInt(), 0);
    EXPECT_EQ(book.type.asInt(), 1);
    EXPECT_EQ(book.lineCount.asInt(), 0); // a comic is never paged
    ASSERT_EQ(book.pages.size(), 2u);
    QByteArray scrambled = bytes;
    ScramblePicture(scrambled);
    EXPECT_EQ(book.pages[1].image, scrambled); // every byte went through the scrambler
    EXPECT_EQ(DecodePicturePage(book.pages[1].image), bytes);
}

TEST_F(BookWriterTest, ManyPicturesGoInTheirOrderAndAStrayFileStaysOut)
{
    // More pictures than cores read ahead of the writer, each one its own size; a text file under
    // a picture's name and a missing picture among them.
    input.bookKind = BookKind::Comic;
    TPageList list;
    QStringList paths;
    for (int k = 0; k < 90; ++k) {
        paths.append(Picture(QStringLiteral("第%1页").arg(k), 40 + k, 30 + k % 7));
        list.AddPageRecord(paths.back(), k == 0 ? kPageCover : kPageBody);
    }
    const QString stray = folder + QStringLiteral("/说明.jpg");
    WriteTestFile(stray, QByteArray("not a picture"));
    list.InsertPageRecord(33, stray, kPageBody);
    list.InsertPageRecord(61, folder + QStringLiteral("/不见了.jpg"), kPageBody);

    const BookWriteResult result = WriteBookFile(list, input, false, prompt);
    ASSERT_EQ(result.status, BookWriteResult::Written);
    ASSERT_EQ(result.leftOut, QStringList { stray });
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_EQ(prompt.messages[0], A("打开文件或者读取数据出错，第 62 页未能制作。"));
    const BookRows book = ReadBook(Target());
    EXPECT_EQ(book.pagew.asInt(), 40); // the first picture's size
    EXPECT_EQ(book.pageh.asInt(), 30);
    ASSERT_EQ(int(book.pages.size()), list.count());
    for (int r = 0; r < list.count(); ++r) {
        const QString path = list.GetPageRecord(r)->filePath;
        if (path == stray || !QFileInfo::exists(path))
            EXPECT_TRUE(book.pages[size_t(r)].image.isEmpty()) << r;
        else
            EXPECT_EQ(DecodePicturePage(book.pages[size_t(r)].image), ReadTestFile(path)) << r;
    }
}

TEST_F(BookWriterTest, AnUnreadablePictureGivesAnEmptyRowAndTheMakingGoesOn)
{
    TPageList list = Novel(2, -1);
    list.AddPageRecord(folder + QStringLiteral("/gone.jpg"), kPageBody);
    const BookWriteResult result = WriteBookFile(list, input, false, prompt);
    ASSERT_EQ(result.status, BookWriteResult::Written);
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_EQ(prompt.messages[0], A("打开文件或者读取数据出错，第 4 页未能制作。"));
    const BookRows book = ReadBook(Target());
    ASSERT_EQ(book.pages.size(), 4u);
    EXPECT_TRUE(book.pages[3].image.isEmpty());
}

TEST_F(BookWriterTest, PreviewWritesTheFrontPagesAndFifteenMore)
{
    TPageList list = Novel(297, -1);
    list.InsertPageRecord(1, picture, kPageInsideFront);
    list.InsertPageRecord(2, picture, kPageTitle);
    ASSERT_EQ(list.count(), 300);
    const BookWriteResult result = WriteBookFile(list, input, true, prompt);
    ASSERT_EQ(result.status, BookWriteResult::Written);
    EXPECT_TRUE(result.openBook);
    EXPECT_EQ(result.targetPath, input.previewPath);
    EXPECT_TRUE(result.projectName.isEmpty());
    EXPECT_EQ(ReadBook(input.previewPath).pages.size(), 18u);
}

TEST_F(BookWriterTest, DottedTitleKeepsItsNameAndTheQuestionNamesThePartBeforeTheDot)
{
    input.title = "a.b";
    TPageList list = Novel(1, -1);
    ASSERT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Written);
    EXPECT_TRUE(QFileInfo::exists(input.saveFolder + QStringLiteral("/a.b.pfq")));
    EXPECT_TRUE(prompt.questions.isEmpty());

    prompt.answers = { TMakerPrompt::No };
    const BookWriteResult again = WriteBookFile(list, input, false, prompt);
    EXPECT_EQ(again.status, BookWriteResult::Stopped);
    EXPECT_EQ(again.projectName, QByteArray("a.pfr"));
    ASSERT_EQ(prompt.questions.size(), 1);
    EXPECT_EQ(prompt.questions[0], A("书籍 \"a\" 已经存在，要替换它吗？"));
    EXPECT_EQ(prompt.messages.last(), A("请给这本书另取一个书名。"));
    EXPECT_EQ(again.focus, BookWriteResult::BookTitle);
}

TEST_F(BookWriterTest, ChecksStopBeforeAnyFileIsTouched)
{
    TPageList empty;
    EXPECT_EQ(WriteBookFile(empty, input, false, prompt).focus, BookWriteResult::PageTab);
    EXPECT_EQ(prompt.messages.last(), A("没有制作的素材，请指定书籍素材!"));
    TPageList list = Novel(1, kPageInsideBack);
    for (const char* title : { "", "a/b", "a:b", "a?b", "a\"b" }) {
        input.title = title;
        EXPECT_EQ(WriteBookFile(list, input, false, prompt).focus, BookWriteResult::BookTitle) << title;
        EXPECT_EQ(prompt.messages.last(), A("书籍名称不正确，请指定正确的书籍名称!"));
    }
    EXPECT_EQ(list.count(), 3);
    EXPECT_FALSE(QFileInfo::exists(input.saveFolder));

    input.title = A("书");
    input.saveFolder = folder + QStringLiteral("/plainfile");
    WriteTestFile(input.saveFolder, "x");
    EXPECT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Stopped);
    ASSERT_FALSE(prompt.errors.isEmpty());
    EXPECT_EQ(prompt.errors.last(),
        A("不能创建保存书籍的文件夹!\r\n\r\n") + ToAnsi(input.saveFolder) + A("：那里已经有同名的文件"));

    // A folder typed as a relative path would land wherever the maker was started.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    input.saveFolder = QStringLiteral("relative-books");
    EXPECT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Stopped);
    QDir::setCurrent(previous);
    EXPECT_EQ(
        prompt.messages.last(), A("保存书籍的文件夹“relative-books”不是完整的路径，请选择一个文件夹。"));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/relative-books")));
}

TEST_F(BookWriterTest, ReplacingAskedYesNoCancelOrYesNoInBatch)
{
    TPageList list = Novel(1, -1);
    ASSERT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Written);
    prompt.answers = { TMakerPrompt::Cancel };
    EXPECT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Stopped);
    prompt.answers = { TMakerPrompt::Yes };
    list.PageTexts[0] = "new text";
    EXPECT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Written);
    AnsiString text;
    DecodeTextPage(ReadBook(Target()).pages[1].image, true, text);
    EXPECT_EQ(text, QByteArray("new text"));

    input.batch = true;
    prompt.answers = { TMakerPrompt::No };
    EXPECT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Stopped);
    const BookWriteResult batch = WriteBookFile(list, input, false, prompt);
    EXPECT_EQ(batch.status, BookWriteResult::Written);
    EXPECT_TRUE(batch.openBook);
    EXPECT_TRUE(batch.report.isEmpty());
}

TEST_F(BookWriterTest, ABookOfTheSameNameFinishedWhileThisOneIsWrittenIsAskedAbout)
{
    struct Case
    {
        const char* name;
        bool batch;
        std::deque<TMakerPrompt::Answer> answers;
        bool otherOpenInAReader;
        BookWriteResult::Status status;
        bool replaced;
        QList<AnsiString> messages;
        int warnings;
    };
    const Case cases[] = {
        { "window, No", false, { TMakerPrompt::No }, false, BookWriteResult::Stopped, false,
            { A("请给这本书另取一个书名。") }, 0 },
        { "window, Cancel", false, { TMakerPrompt::Cancel }, false, BookWriteResult::Stopped, false, {}, 0 },
        { "window, Yes", false, { TMakerPrompt::Yes }, false, BookWriteResult::Written, true, {}, 0 },
        { "batch, No", true, { TMakerPrompt::No }, false, BookWriteResult::Stopped, false, {}, 0 },
        { "batch, Yes", true, { TMakerPrompt::Yes }, false, BookWriteResult::Written, true, {}, 0 },
        { "Yes, but a reader has it open until Cancel", false, { TMakerPrompt::Yes, TMakerPrompt::Cancel },
            true, BookWriteResult::Stopped, false, {}, 1 },
    };
    input.title = A("三国");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(input.saveFolder).removeRecursively();
        input.batch = c.batch;
        ScriptedPrompt asked;
        asked.answers = c.answers;
        TPageList list = Novel(2, kPageInsideBack); // a blank page goes in, and must come out
        list.PageTexts[0] = A("这一本书的文字");
        BookDatabase reader;
        // Another maker, of the same title, starts after this one found no book and ends first.
        asked.whileWriting = [&] {
            TPageList other = Novel(3, -1);
            other.PageTexts[0] = A("另一本书的文字");
            ScriptedPrompt quiet;
            ASSERT_EQ(WriteBookFile(other, input, false, quiet).status, BookWriteResult::Written);
            EXPECT_TRUE(quiet.questions.isEmpty());
            if (c.otherOpenInAReader) {
                ASSERT_EQ(reader.open(Target(), BookKey::Book, BookOpenMode::Shared), BookOpenResult::Ok);
            }
        };
        const BookWriteResult result = WriteBookFile(list, input, false, asked);
        reader.close();
        EXPECT_TRUE(asked.whileWriting == nullptr) << "the other book came while this one was written";
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(asked.questions, QList<AnsiString> { A("书籍 \"三国\" 已经存在，要替换它吗？") });
        EXPECT_EQ(asked.messages, c.messages);
        EXPECT_EQ(asked.warnings.size(), c.warnings);
        EXPECT_EQ(result.focus, c.messages.isEmpty() ? BookWriteResult::NoFocus : BookWriteResult::BookTitle);
        EXPECT_EQ(list.count(), 4);

        const BookRows book = ReadBook(Target());
        EXPECT_EQ(book.title, A("三国"));
        ASSERT_EQ(book.pages.size(), c.replaced ? 5u : 4u);
        AnsiString text;
        ASSERT_TRUE(DecodeTextPage(book.pages[1].image, true, text));
        EXPECT_EQ(text, c.replaced ? A("这一本书的文字") : A("另一本书的文字"));
        EXPECT_EQ(book.pages.back().pageType, c.replaced ? kPageInsideBack : kPageBody);
        EXPECT_EQ(QDir(input.saveFolder).entryList(QDir::Files | QDir::Hidden | QDir::System),
            QStringList { QStringLiteral("三国.pfq") })
            << "no work copy is left beside the book";
    }
}

TEST_F(BookWriterTest, AnOpenBookIsWarnedAboutUntilCancel)
{
    TPageList list = Novel(2, kPageInsideBack); // 4 entries: a blank page goes in, and must come out
    ASSERT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Written);
    const QByteArray before = ReadTestFile(Target());
    BookDatabase reader;
    ASSERT_EQ(reader.open(Target(), BookKey::Book, BookOpenMode::Shared), BookOpenResult::Ok);
    prompt.answers = { TMakerPrompt::Yes, TMakerPrompt::Ok, TMakerPrompt::Ok, TMakerPrompt::Cancel };
    const BookWriteResult result = WriteBookFile(list, input, false, prompt);
    EXPECT_EQ(result.status, BookWriteResult::Stopped);
    EXPECT_EQ(prompt.warnings.size(), 3);
    EXPECT_EQ(list.count(), 4);
    reader.close();
    EXPECT_EQ(ReadTestFile(Target()), before);

    // Closed: the same making goes through.
    EXPECT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Written);
    EXPECT_EQ(list.count(), 4);
}

TEST_F(BookWriterTest, AFailedRenameKeepsTheOldBook)
{
    // A folder in the book's place cannot be renamed over: the old content must survive.
    QDir().mkpath(Target());
    WriteTestFile(Target() + QStringLiteral("/old"), "old book");
    TPageList list = Novel(2, kPageInsideBack);
    const BookWriteResult result = WriteBookFile(list, input, false, prompt);
    EXPECT_EQ(result.status, BookWriteResult::Failed);
    EXPECT_EQ(prompt.messages.last(), A("文件操作出错，制作没有成功。"));
    EXPECT_EQ(ReadTestFile(Target() + QStringLiteral("/old")), QByteArray("old book"));
    EXPECT_EQ(list.count(), 4); // the blank page is out again
    const QStringList left = QDir(input.saveFolder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

TEST_F(BookWriterTest, AMissingTemplateFailsAndLeavesNothing)
{
    input.templatePath = folder + QStringLiteral("/none.dll");
    TPageList list = Novel(2, kPageInsideBack);
    EXPECT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Failed);
    EXPECT_EQ(prompt.errors, QList<AnsiString> { A(kMsgTemplateFailed) }) << "the template is to blame";
    EXPECT_EQ(list.count(), 4);
    EXPECT_TRUE(QDir(input.saveFolder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(BookWriterTest, MusicRowsAreStoredForTheBookButLeftOutOfAPreviewUnlessAsked)
{
    const QString song = folder + QStringLiteral("/song.mp3");
    WriteTestFile(song, QByteArray("ID3 music bytes"));
    input.hasMusic = true;
    input.medias = { TMediaReco { ToAnsi(song), A("歌"), true },
        TMediaReco { QByteArray("http://example.invalid/a.mp3"), A("网上"), false } };
    auto mediaRows = [](const QString& path) {
        BookDatabase db;
        EXPECT_EQ(db.open(path, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
        BookQuery medias(db, "select * from Medias order by id");
        medias.open();
        QList<QPair<AnsiString, QByteArray>> rows;
        for (int i = 0; i < medias.recordCount(); ++i) {
            medias.moveTo(i);
            rows.append({ medias.asText("caption"), medias.asBytes("media") });
        }
        return rows;
    };
    TPageList list = Novel(2, -1);
    ASSERT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Written);
    const auto rows = mediaRows(Target());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].first, A("歌"));
    EXPECT_EQ(rows[0].second, QByteArray("ID3 music bytes"));
    EXPECT_TRUE(rows[1].second.isEmpty());

    ASSERT_EQ(WriteBookFile(list, input, true, prompt).status, BookWriteResult::Written);
    EXPECT_TRUE(mediaRows(input.previewPath).isEmpty());
    input.previewMedia = true;
    ASSERT_EQ(WriteBookFile(list, input, true, prompt).status, BookWriteResult::Written);
    EXPECT_EQ(mediaRows(input.previewPath).size(), 2);
}

TEST_F(BookWriterTest, ADamagedFileInTheBooksPlaceIsReplacedOnceConfirmed)
{
    // Not a book at all: nobody can have it open, so it is no reason to wait forever.
    QDir().mkpath(input.saveFolder);
    WriteTestFile(Target(), QByteArray(4096, '\x5A'));
    TPageList list = Novel(1, -1);
    prompt.answers = { TMakerPrompt::Yes };
    EXPECT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Written);
    EXPECT_EQ(prompt.questions.size(), 1);
    EXPECT_TRUE(prompt.warnings.isEmpty());
    EXPECT_EQ(ReadBook(Target()).pages.size(), 2u);
}

TEST_F(BookWriterTest, PaperAndWallpaperGoIntoTheBookRowUnlessSwitchedOff)
{
    const QString paper = Picture(QStringLiteral("paper"), 30, 30);
    const QString wallpaper = Picture(QStringLiteral("wall"), 40, 40);
    input.paperFile = paper;
    input.wallpaperFile = wallpaper;
    TPageList list = Novel(1, -1);
    ASSERT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Written);
    auto blobs = [&] {
        BookDatabase db;
        db.open(Target(), BookKey::Book, BookOpenMode::ReadOnly);
        BookQuery books(db, "select * from books");
        books.open();
        return std::make_pair(books.asBytes("Defaultpaper"), books.asBytes("DefaultWallpaper"));
    };
    EXPECT_EQ(blobs().first, ReadTestFile(paper));
    EXPECT_EQ(blobs().second, ReadTestFile(wallpaper));
    input.noWallpaper = true;
    ASSERT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Written);
    EXPECT_EQ(blobs().first, ReadTestFile(paper));
    EXPECT_TRUE(blobs().second.isEmpty());
}

TEST_F(BookWriterTest, PaperAndWallpaperThatAreNoPicturesAreLeftOut)
{
    input.paperFile = folder + QStringLiteral("/paper.jpg");
    WriteTestFile(input.paperFile, "not a picture");
    input.wallpaperFile = Picture(QStringLiteral("wall"), 40, 40);
    TPageList list = Novel(1, -1);
    ASSERT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Written);
    EXPECT_EQ(prompt.messages, QList<AnsiString> { A("打开图片出错。") });
    BookDatabase db;
    ASSERT_EQ(db.open(Target(), BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
    BookQuery books(db, "select * from books");
    books.open();
    EXPECT_TRUE(books.asBytes("Defaultpaper").isEmpty());
    EXPECT_EQ(books.asBytes("DefaultWallpaper"), ReadTestFile(input.wallpaperFile));
}

TEST_F(BookWriterTest, APicturePageThatIsNoPictureOrALinkOutOfItsFolderIsLeftOutAndNamed)
{
    input.bookKind = BookKind::Comic;
    const QString comic = folder + QStringLiteral("/漫画");
    QDir().mkpath(comic);
    const QString secret = folder + QStringLiteral("/id_ed25519");
    const QByteArray secretBytes = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEA\n";
    WriteTestFile(secret, secretBytes);
    const QString cover = comic + QStringLiteral("/01.jpg");
    ASSERT_TRUE(QFile::copy(Picture(QStringLiteral("c"), 50, 70), cover));
    const QString text = comic + QStringLiteral("/02.jpg");
    WriteTestFile(text, "a text file named .jpg");
    const QString link = comic + QStringLiteral("/03.jpg");
    ASSERT_TRUE(QFile::link(secret, link));
    const QString outsidePicture = comic + QStringLiteral("/04.jpg");
    ASSERT_TRUE(QFile::link(picture, outsidePicture));
    const QString last = comic + QStringLiteral("/05.jpg");
    ASSERT_TRUE(QFile::copy(picture, last));
    TPageList list;
    list.AddPageRecord(cover, kPageCover);
    for (const QString& page : { text, link, outsidePicture, last })
        list.AddPageRecord(page, kPageBody);
    input.leftOutFiles = { comic + QStringLiteral("/00.jpg") }; // what the import left out

    const BookWriteResult result = WriteBookFile(list, input, false, prompt);
    ASSERT_EQ(result.status, BookWriteResult::Written);
    EXPECT_TRUE(prompt.messages.isEmpty()) << "named once, in the report";
    EXPECT_EQ(
        result.leftOut, (QStringList { comic + QStringLiteral("/00.jpg"), text, link, outsidePicture }));
    for (const QString& path : result.leftOut)
        EXPECT_TRUE(FromAnsi(result.report).contains(path)) << path.toStdString();
    EXPECT_TRUE(FromAnsi(result.report).contains(QString::fromUtf8(kMsgLeftOutFiles)));
    EXPECT_TRUE(result.report.startsWith(A("书籍制作完毕。")));

    const BookRows book = ReadBook(Target());
    ASSERT_EQ(book.pages.size(), 5u);
    EXPECT_EQ(DecodePicturePage(book.pages[0].image), ReadTestFile(cover));
    for (int k : { 1, 2, 3 })
        EXPECT_TRUE(book.pages[size_t(k)].image.isEmpty()) << k;
    EXPECT_EQ(DecodePicturePage(book.pages[4].image), ReadTestFile(last));
    EXPECT_EQ(book.pagew.asInt(), 50);
    for (const PageRow& row : book.pages)
        EXPECT_FALSE(DecodePicturePage(row.image).contains("PRIVATE KEY"));
}

TEST_F(BookWriterTest, AFolderWithoutTheRightToWriteSaysSoAndKeepsTheOldBook)
{
    if (!TestRunsWithoutRoot())
        return;
    TPageList list = Novel(2, -1);
    ASSERT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Written);
    const QByteArray old = ReadTestFile(Target());
    ASSERT_TRUE(QFile::setPermissions(input.saveFolder, QFile::ReadOwner | QFile::ExeOwner));
    list = Novel(5, -1);
    const BookWriteResult result = WriteBookFile(list, input, false, prompt);
    const QStringList left
        = QDir(input.saveFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QFile::setPermissions(input.saveFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(result.status, BookWriteResult::Failed);
    ASSERT_EQ(prompt.errors.size(), 1);
    EXPECT_EQ(prompt.errors[0],
        A("制作书籍出错：不能在文件夹“") + ToAnsi(input.saveFolder)
            + A("”中写入书籍，没有写入这个文件夹的权限。"));
    EXPECT_EQ(ReadTestFile(Target()), old);
    EXPECT_EQ(left, QStringList { QStringLiteral("书.pfq") });
}

TEST(WriteFailureCause, NamesTheCausesAUserCanActOn)
{
    EXPECT_EQ(WriteFailureCause(ENOSPC), A("磁盘空间不足"));
    EXPECT_EQ(WriteFailureCause(EDQUOT), A("磁盘空间不足"));
    EXPECT_EQ(WriteFailureCause(EACCES), A("没有写入这个文件夹的权限"));
    EXPECT_EQ(WriteFailureCause(EPERM), A("没有写入这个文件夹的权限"));
    EXPECT_EQ(WriteFailureCause(EROFS), A("文件夹所在的磁盘是只读的"));
    EXPECT_EQ(WriteFailedText(QStringLiteral("/书/库"), ENOSPC),
        A("制作书籍出错：不能在文件夹“/书/库”中写入书籍，磁盘空间不足。"));
}

TEST_F(BookWriterTest, ASaveFolderLongerThan255BytesIsUsedAndOneTheSystemCannotHoldIsToldWhy)
{
    // Folders of 80 characters each (240 bytes of UTF-8, 160 of GBK), nested.
    const QString part = QString(80, u'深');
    input.saveFolder = folder + u'/' + part + u'/' + part + u'/' + part;
    ASSERT_GT(input.saveFolder.toUtf8().size(), 600);
    TPageList list = Novel(2, -1);
    const BookWriteResult made = WriteBookFile(list, input, false, prompt);
    ASSERT_EQ(made.status, BookWriteResult::Written) << FromAnsi(prompt.messages.value(0)).toStdString();
    EXPECT_EQ(made.targetPath, Target());
    EXPECT_EQ(ReadBook(Target()).pages.size(), 3u);

    QString tooLong = folder;
    while (tooLong.toUtf8().size() <= 4200)
        tooLong += u'/' + part;
    input.saveFolder = tooLong;
    EXPECT_EQ(WriteBookFile(list, input, false, prompt).status, BookWriteResult::Stopped);
    ASSERT_FALSE(prompt.errors.isEmpty());
    EXPECT_TRUE(prompt.errors.last().startsWith(A("不能创建保存书籍的文件夹!")));
    EXPECT_TRUE(prompt.errors.last().endsWith(A("：路径太长")));
}
