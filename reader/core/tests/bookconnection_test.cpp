/*
 * Exercises how TBookSession opens book files that the fixtures build. It covers schema upgrades
 * of older books, a current book opening with no writes, and the errors for unreadable, held,
 * missing and album files. It also checks the bookmark place saved when switching books, the
 * reusable work query and the order of the window hooks. Each test gets a fresh folder and a
 * session wired to a RecordingUi, which collects errors, messages, questions and annotation saves,
 * while the schema trace fills schemaStatements so tests can count upgrade statements. Tests
 * change or inspect rows through separate BookDatabase handles outside the session.
 */
#include "albumconvert.h"
#include "bookdatabase.h"
#include "bookformat.h"
#include "bookquery.h"
#include "booksession.h"
#include "booksessionprobe.h"
#include "hostilebooks.h"
#include "measuredbookmetrics.h"
#include "readerfixtures.h"
#include "settings.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

#include <iterator>

#include <gtest/gtest.h>

namespace {

class BookConnectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("books"));
        // Autoplay is off by default so stored media settings are predictable; the music test sets
        // it per case.
        TavioSet.AutoplayMedia = false;
        // The probe always answers false, so the session's check gives the same result on every
        // machine; TearDown clears it so it doesn't leak into other tests.
        SetMakerRunningProbe([] { return false; });
        session.setUi(&ui);
        // Every statement the session reports as a schema change lands here, so an empty list
        // means no upgrade ran.
        session.setSchemaTrace([this](const QByteArray& sql) { schemaStatements << sql; });
    }
    void TearDown() override { SetMakerRunningProbe({}); }

    // Queries go through the session's own connection, so they see the book as the session left it
    // after any upgrade.
    BookValue Scalar(const char* sql) { return session.db.scalar(sql); }

    QString folder;
    // The same measurer the session computes with, so expected values built in a test match what
    // the session stored.
    MeasuredBookMetrics metrics;
    RecordingUi ui;
    // Members initialize in declaration order, so metrics and ui exist before the session that
    // takes metrics is built.
    TBookSession session { metrics };
    QList<QByteArray> schemaStatements;
};

TEST_F(BookConnectionTest, OpenBook_currentBook_runsNoSchemaStatement)
{
    QString path = MakeBook(folder, QStringLiteral("current.pfq"));
    AddPages(path, FrontBodyBackPages(2));
    // Records every statement on the session's connection from here on, so the test can tell reads
    // from writes.
    StatementTrace trace(session.db);

    ASSERT_TRUE(session.OpenBook(path));
    session.LoadPageList(session.GetBookId());

    EXPECT_TRUE(schemaStatements.isEmpty()) << schemaStatements.join('\n').toStdString();
    EXPECT_GT(trace.statements.size(), 0);
    // A current book must open and list its pages without writing anything to the file.
    EXPECT_TRUE(trace.writes().isEmpty()) << trace.writes().join('\n').toStdString();
    EXPECT_TRUE(session.IsBookOpen());
    EXPECT_TRUE(ui.errors.isEmpty());
    EXPECT_TRUE(session.HasMediaTable());
}

TEST_F(BookConnectionTest, OpenBook_bookWithoutLineMetricsAndVertAlign_getsComputedMetricsAndVertAlignNo)
{
    OldSchema schema;
    schema.lineMetrics = false;
    schema.vertAlign = false;
    QString path = MakeBook(folder, QStringLiteral("old.pfq"), schema);

    ASSERT_TRUE(session.OpenBook(path));

    // Line step and line count come from the font alone, independent of the page size.
    const TBookLineGrid lines = metrics.FontLineMetrics(Gbk("宋体"), 14, false);
    TBookPageFormat format;
    format.FontName = Gbk("宋体");
    format.FontSize = 14;
    // The measured width is the stored page width plus half the PageRoll value: 460 + 40 / 2 =
    // 480.
    format.PageWidth = 460 + 40 / 2;
    format.PageHeight = 650;
    format.LeftMargin = 30;
    format.TopMargin = 30;
    format.RightMargin = 40;
    const TBookCharGrid chars = metrics.CharsPerLine(format);
    ASSERT_GT(chars.count, 0);

    EXPECT_EQ(Scalar("select PageCharcount from books").asInt(), chars.count);
    EXPECT_EQ(Scalar("select PageLineHeight from books").asInt(), lines.lineStep);
    EXPECT_EQ(Scalar("select PageLineCount from books").asInt(), lines.lines);
    EXPECT_TRUE(Scalar("select FontAntialias from books").asBool());
    EXPECT_EQ(Scalar("select BookIndexStyle from books").asInt(), 0);
    // The upgrade must write an explicit false, not leave the new column null.
    EXPECT_FALSE(Scalar("select PageVertAlign from books").isNull());
    EXPECT_FALSE(Scalar("select PageVertAlign from books").asBool());
    EXPECT_FALSE(Scalar("select PageRightTurn from books").asBool());
    EXPECT_TRUE(session.db.columnExists("pages", "PicShowStyle"));
    EXPECT_EQ(session.BookRecord().CharCount, chars.count);
    EXPECT_FALSE(session.BookRecord().VertAlign);
}

TEST_F(BookConnectionTest, OpenBook_lineMetricsUpgrade_takesGutterAndMarginsAsBytes)
{
    OldSchema schema;
    schema.lineMetrics = false;
    QString path = MakeBook(folder, QStringLiteral("wide.pfq"), schema);
    {
        BookDatabase db;
        ASSERT_EQ(db.open(path, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);
        db.execute("update books set PageRoll = 300, Page_px = 260");
    }

    ASSERT_TRUE(session.OpenBook(path));

    TBookPageFormat format;
    format.FontName = Gbk("宋体");
    format.FontSize = 14;
    // 300 wraps to 300 - 256 = 44 as a byte, so the width becomes 460 + 22 = 482.
    format.PageWidth = 460 + 44 / 2; // 300 as a byte is 44
    format.PageHeight = 650;
    format.LeftMargin = 4; // 260 as a byte
    format.TopMargin = 30;
    format.RightMargin = 44;
    EXPECT_EQ(Scalar("select PageCharcount from books").asInt(), metrics.CharsPerLine(format).count);
}

TEST_F(BookConnectionTest, OpenBook_bookWithoutMusic_storesAutoplaySettingAndCreatesMedias)
{
    // Both values are tried so the test shows the setting is copied into the book rather than a
    // fixed default.
    for (const bool autoplay : { false, true }) {
        SCOPED_TRACE(autoplay);
        TavioSet.AutoplayMedia = autoplay;
        OldSchema schema;
        schema.media = false;
        // Each round uses its own file, because the first round's open would already have upgraded
        // a shared one.
        QString path = MakeBook(folder, QStringLiteral("music%1.pfq").arg(autoplay), schema);

        ASSERT_TRUE(session.OpenBook(path));

        const BookValue stored = Scalar("select PlayMediaAutoStart from books");
        EXPECT_FALSE(stored.isNull());
        EXPECT_EQ(stored.asBool(), autoplay);
        EXPECT_TRUE(session.db.hasTable("Medias"));
        EXPECT_TRUE(session.db.columnExists("books", "PlayMediaMode"));
        EXPECT_TRUE(session.HasMediaTable());
        EXPECT_EQ(session.BookRecord().PlayMediaAutoStart, autoplay);
    }
}

TEST_F(BookConnectionTest, OpenBook_musicColumnsWithoutMediasTable_createsTheTable)
{
    OldSchema schema;
    schema.mediasTable = false;
    QString path = MakeBook(folder, QStringLiteral("nomedias.pfq"), schema);

    ASSERT_TRUE(session.OpenBook(path));
    EXPECT_TRUE(session.db.hasTable("Medias"));
    EXPECT_TRUE(session.HasMediaTable());

    // And it stays a book that opens.
    ASSERT_TRUE(session.OpenBook(path));
    EXPECT_TRUE(ui.errors.isEmpty());
}

TEST_F(BookConnectionTest, OpenBook_wholeNumberCoordinates_rebuiltAsSingleKeepingDataAndCounter)
{
    OldSchema schema;
    schema.singleCoordinates = false;
    QString path = MakeBook(folder, QStringLiteral("coords.pfq"), schema);
    // Page 1 carries a bookmark so its place columns hold values that the rebuild must carry over.
    AddPages(path, { { 2, 1, false, "", "书签" }, { 2, 2 }, { 2, 3 } });
    {
        BookDatabase db;
        ASSERT_EQ(db.open(path, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);
        db.execute("update pages set BkMarkLeft = 12, BkMarkTop = 34 where id = 1");
        db.execute("delete from pages where id = 3");
        db.execute("insert into Comments (Page_id, Left, Top) values (1, 5, 6)");
        db.execute("insert into points (Comment_id, pt_x, pt_y) values (1, 7, 8)");
        // The old column type is confirmed first, so the later dbSingle checks prove the open
        // changed it.
        ASSERT_EQ(db.columnType("pages", "BkMarkLeft"), dbLong);
    }

    ASSERT_TRUE(session.OpenBook(path));

    for (const auto& [table, column] : std::vector<std::pair<const char*, const char*>> {
             { "pages", "BkMarkLeft" }, { "pages", "BkMarkTop" }, { "Comments", "Left" },
             { "Comments", "RectHeight" }, { "points", "pt_x" }, { "points", "pt_y" } })
        EXPECT_EQ(session.db.columnType(table, column), dbSingle) << table << "." << column;
    EXPECT_EQ(Scalar("select BkMarkLeft from pages where id = 1").asDouble(), 12.0);
    EXPECT_EQ(Scalar("select BkMarkTop from pages where id = 1").asDouble(), 34.0);
    EXPECT_EQ(Scalar("select Left from Comments where id = 1").asDouble(), 5.0);
    EXPECT_EQ(Scalar("select pt_y from points where Comment_id = 1").asDouble(), 8.0);
    // Three pages were added and id 3 was deleted, so two rows must survive the rebuild.
    EXPECT_EQ(Scalar("select count(*) from pages").asInt(), 2);

    // The counter goes on where it was: id 3 is never handed out again.
    session.db.execute("insert into pages (book_id, pagenumber) values (1, 9)");
    // Ids 1 to 3 were used and 3 was deleted, so a max-plus-one counter would give 3; 4 shows the
    // rebuild kept the table's own counter.
    EXPECT_EQ(session.db.lastInsertRowId(), 4);

    // Stored fractions now survive.
    session.db.execute("update pages set BkMarkLeft = 1.5 where id = 1");
    EXPECT_EQ(Scalar("select BkMarkLeft from pages where id = 1").asDouble(), 1.5);
}

TEST_F(BookConnectionTest, UpgradeBookSchema_failingStatement_rollsBackItsWholeStepOnly)
{
    OldSchema schema;
    schema.lineMetrics = false;
    schema.keepPageLineHeight = true; // the step's fifth statement adds it again and fails
    schema.vertAlign = false;
    QString path = MakeBook(folder, QStringLiteral("half.pfq"), schema);

    ASSERT_TRUE(session.OpenBook(path));

    // None of the failing step's columns remain, so the whole step was undone, including its
    // statements that ran before the failure.
    EXPECT_FALSE(session.db.columnExists("books", "FontAntialias"));
    EXPECT_FALSE(session.db.columnExists("books", "BookIndexStyle"));
    EXPECT_FALSE(session.db.columnExists("books", "PageLineCount"));
    EXPECT_FALSE(session.db.columnExists("pages", "PicShowStyle"));
    // The old PageLineHeight value stays as the book had it.
    EXPECT_EQ(Scalar("select PageLineHeight from books").asInt(), 28);
    // The next step ran all the same.
    EXPECT_TRUE(session.db.columnExists("books", "PageVertAlign"));
    EXPECT_TRUE(session.db.columnExists("books", "PageRightTurn"));
    EXPECT_TRUE(ui.errors.isEmpty());
    // The record takes what the step would have written.
    EXPECT_TRUE(session.BookRecord().FontAntialias);
    EXPECT_EQ(session.BookRecord().LineHeight, 28);
    EXPECT_GT(session.BookRecord().CharCount, 0);
}

TEST_F(BookConnectionTest, LoadPageList_pagesWithoutNumberType_addsTheTwoColumns)
{
    OldSchema schema;
    schema.pageNumberType = false;
    QString path = MakeBook(folder, QStringLiteral("pnt.pfq"), schema);
    AddPages(path, FrontBodyBackPages(1));

    ASSERT_TRUE(session.OpenBook(path));
    // Opening alone leaves this upgrade undone; LoadPageList is what adds the columns.
    EXPECT_FALSE(session.HasPageNumberType());
    session.LoadPageList(session.GetBookId());

    EXPECT_TRUE(session.HasPageNumberType());
    EXPECT_TRUE(session.db.columnExists("pages", "IndexFeatureLineNum"));
    // One body page gives six rows in all; with three body pages the list has eight.
    EXPECT_EQ(session.Pages()->count(), 6);
    EXPECT_EQ(session.GetPageNumberType(), 0);
}

TEST_F(BookConnectionTest, OpenBook_bookWithoutThePageListIndex_getsItOnce)
{
    OldSchema schema;
    schema.pageListIndex = false;
    QString path = MakeBook(folder, QStringLiteral("nolist.pfq"), schema);
    AddPages(path, FrontBodyBackPages(3));

    // The second open must find the index already in place and run no schema statement.
    for (const int open : { 1, 2 }) {
        SCOPED_TRACE(open);
        schemaStatements.clear();
        ASSERT_TRUE(session.OpenBook(path));
        session.LoadPageList(session.GetBookId());

        EXPECT_TRUE(session.db.hasIndex("pages", "list"));
        // The first open runs exactly one statement, which creates the index; the second runs
        // none.
        EXPECT_EQ(schemaStatements.size(), open == 1 ? 1 : 0) << schemaStatements.join('\n').toStdString();
        EXPECT_EQ(session.Pages()->count(), 8);
        EXPECT_EQ(session.BodyPageCount(), 3);
        EXPECT_TRUE(ui.errors.isEmpty());
    }
}

TEST_F(BookConnectionTest, OpenBook_fileNeitherKeyOpens_showsOneErrorAndLeavesNoBookOpen)
{
    QString good = MakeBook(folder, QStringLiteral("good.pfq"));
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    QByteArray noise(8192, '\0');
    // A fixed formula makes the same 8192 bytes every run, so a failure reproduces exactly.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 131 + 7) % 251);
    const Case cases[] = {
        { "noise", noise },
        { "text", QByteArray("just some text\r\n").repeated(200) },
        { "empty", QByteArray() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.errors.clear();
        ui.messages.clear();
        QString open = good;
        // A good book is open before each bad one, so the checks below also show that the failed
        // open closed it.
        ASSERT_TRUE(session.OpenBook(open));

        QString bad = folder + QStringLiteral("/%1.pfq").arg(QLatin1String(c.name));
        WriteTestFile(bad, c.bytes);
        // Each bad file is tried after the good book is open; the failure must close that book and
        // report exactly once.
        EXPECT_FALSE(session.OpenBook(bad));

        EXPECT_EQ(ui.errors, QStringList { QString::fromUtf8("非Tavio书本格式。") });
        EXPECT_TRUE(ui.messages.isEmpty());
        EXPECT_TRUE(ui.questions.isEmpty());
        EXPECT_FALSE(session.IsBookOpen());
        EXPECT_FALSE(session.db.isOpen());
        // The probe reaches the session's books query, which must be gone after the failed open.
        EXPECT_EQ(BookSessionProbe::Books(session), nullptr);
        // A failed open must leave the file's bytes exactly as written.
        EXPECT_EQ(ReadTestFile(bad), c.bytes);
    }
}

TEST_F(BookConnectionTest, BookOpenProblem_saysWhyABookWouldNotOpenAndLeavesTheOpenBookAlone)
{
    QString open = MakeBook(folder, QStringLiteral("open.pfq"));
    AddPages(open, FrontBodyBackPages(2));
    ASSERT_TRUE(session.OpenBook(open));
    // Text of the not-a-format error, compared against the ANSI text each problem check returns.
    const QString notABook = QString::fromUtf8("非Tavio书本格式。");

    // The check must not be blocked by the session holding this same file open.
    EXPECT_TRUE(BookOpenProblem(open).isEmpty()) << "the book open here reads too";
    EXPECT_EQ(FromAnsi(BookOpenProblem(MakeHostileBook(folder, HostileBook::DamagedFirstPage))), notABook);
    EXPECT_EQ(FromAnsi(BookOpenProblem(MakeHostileBook(folder, HostileBook::MissingPagesTable))), notABook);
    EXPECT_EQ(FromAnsi(BookOpenProblem(MakeHostileBook(folder, HostileBook::OneByteFile))), notABook);
    EXPECT_TRUE(BookOpenProblem(MakeHostileBook(folder, HostileBook::DamagedPage)).isEmpty())
        << "a later page's damage shows when that page does";
    const QString album = MakeAlbum(folder, QStringLiteral("album.pfq"),
        { AlbumSpec("专辑", 300, 400, { AlbumBookSpec("第一本", { PageSpec(2, 1) }) }) }, true);
    // An album reports no problem here; whether to convert it is asked only when it is opened.
    EXPECT_TRUE(BookOpenProblem(album).isEmpty()) << "opening an album asks before converting it";

    const QString held = MakeBook(folder, QStringLiteral("held.pfq"));
    // An exclusive handle kept open to the end of the test, so the check below finds the file
    // held.
    BookDatabase maker;
    ASSERT_EQ(maker.open(held, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);
    EXPECT_TRUE(FromAnsi(BookOpenProblem(held)).contains(QString::fromUtf8("正在被其他程序使用")));

    // None of the checks may close or replace the book the session has open.
    EXPECT_TRUE(session.IsBookOpen());
    EXPECT_EQ(session.BookPath(), open);
    EXPECT_TRUE(ui.errors.isEmpty());
}

TEST_F(BookConnectionTest, OpenBook_missingPath_failsWithoutMessage)
{
    QString path = folder + QStringLiteral("/nothing.pfq");
    // A missing path fails quietly: no error, no message, and no file is created.
    EXPECT_FALSE(session.OpenBook(path));
    EXPECT_TRUE(ui.errors.isEmpty());
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(BookConnectionTest, OpenBook_bookHeldExclusively_reportsInUseNotAFormatError)
{
    QString path = MakeBook(folder, QStringLiteral("held.pfq"));
    BookDatabase maker;
    ASSERT_EQ(maker.open(path, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);

    // A held file must yield the in-use text, not the not-a-format error.
    EXPECT_FALSE(session.OpenBook(path));

    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_NE(ui.errors[0], QString::fromUtf8("非Tavio书本格式。"));
    EXPECT_TRUE(ui.errors[0].contains(QString::fromUtf8("正在被其他程序使用")));
    EXPECT_FALSE(session.IsBookOpen());

    // Once the other handle closes, the same path opens normally.
    maker.close();
    ui.errors.clear();
    EXPECT_TRUE(session.OpenBook(path));
    EXPECT_TRUE(ui.errors.isEmpty());
}

TEST_F(BookConnectionTest, OpenBook_secondBook_savesAnnotationsAndBookmarkOfPageShown)
{
    QString first = MakeBook(folder, QStringLiteral("first.pfq"));
    AddPages(first, { { 0, 0 }, { 2, 1, false, "", "读到这里" }, { 2, 2 } });
    QString second = MakeBook(folder, QStringLiteral("second.pfq"));

    ASSERT_TRUE(session.OpenBook(first));
    session.LoadPageList(session.GetBookId());
    // Row 1 is the bookmarked page, page number 1, which is the page shown when the second book
    // opens.
    ASSERT_TRUE(session.PageRows()->moveTo(1));

    // The ribbon's place on the page at zoom 1, as the window hands it in.
    ASSERT_TRUE(session.OpenBook(second, QPointF(25, 40)));

    // Annotations of the first book are saved once as it is left.
    EXPECT_EQ(ui.annotationSaves, 1);
    EXPECT_EQ(session.BookPath(), second);
    BookDatabase db;
    // Read-only reopening checks what actually reached the first file after the session moved on.
    ASSERT_EQ(db.open(first, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
    // A float comparison matches the single-precision columns.
    EXPECT_FLOAT_EQ(float(db.scalar("select BkMarkLeft from pages where pagenumber = 1").asDouble()), 25.0f);
    EXPECT_FLOAT_EQ(float(db.scalar("select BkMarkTop from pages where pagenumber = 1").asDouble()), 40.0f);
}

TEST_F(BookConnectionTest, SavePageState_keepsTheRibbonPlaceOnlyWhenOneIsGivenAndThePageIsMarked)
{
    QString book = MakeBook(folder, QStringLiteral("ribbon.pfq"));
    AddPages(book, { { 0, 0 }, { 2, 1, false, "", "读到这里" }, { 2, 2 } });
    ASSERT_TRUE(session.OpenBook(book));
    session.LoadPageList(session.GetBookId());
    // Reads the page's stored bookmark place as a point, straight from the file.
    const auto place = [&](int page) {
        const QByteArray where = " from pages where pagenumber = " + QByteArray::number(page);
        return QPointF(session.db.scalar("select BkMarkLeft" + where).asDouble(),
            session.db.scalar("select BkMarkTop" + where).asDouble());
    };
    // Captured before any save, so the first case can show a save without a ribbon place changed
    // nothing.
    const QPointF before = place(1);
    const struct
    {
        int row;
        std::optional<QPointF> given;
        int page;
        QPointF stored;
    } cases[] = {
        { 1, std::nullopt, 1, before }, // no ribbon on screen: the stored place stays
        { 1, QPointF(12.5, 7), 1, QPointF(12.5, 7) },
        { 2, QPointF(99, 99), 2, place(2) }, // the page has no bookmark: nothing written
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(session.PageRows()->moveTo(c.row));
        session.SavePageState(false, c.given);
        // Each case reads back the page it targets; the third shows an unmarked page ignores the
        // given place.
        EXPECT_EQ(place(c.page), c.stored) << "row " << c.row;
    }
    // Annotations are saved on every call, even when no place is written.
    EXPECT_EQ(ui.annotationSaves, int(std::size(cases)));
}

TEST_F(BookConnectionTest, OpenBook_albumDeclined_leavesTheFileAndOpensNothing)
{
    QString path = MakeAlbum(folder, QStringLiteral("album.pfq"),
        { { "旧专辑", 480, 640, { { "一本书", { { 0, 1, false, "", "", 0, SamplePictureBytes(100) } } } } } },
        true);
    // Kept to prove that declining the conversion leaves the file untouched.
    const QByteArray before = ReadTestFile(path);

    // RecordingUi has no answer queued here, so the conversion question counts as declined.
    EXPECT_FALSE(session.OpenBook(path));

    EXPECT_EQ(ui.questions,
        QStringList { QString::fromUtf8("这本书是老版本的，需要转换为新版本才能打开，您需要转换吗？") });
    EXPECT_TRUE(ui.errors.isEmpty());
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_FALSE(session.IsBookOpen());
    EXPECT_EQ(ReadTestFile(path), before);
}

TEST_F(BookConnectionTest, OpenBook_albumConversionFails_showsBothMessages)
{
    QString path = MakeAlbum(folder, QStringLiteral("album.pfq"),
        { { "旧专辑", 480, 640, { { "一本书", { { 0, 1 } } } } } }, true);
    SetAppFolder(MakeTestFolder(QStringLiteral("no-template")));
    // The app folder now points at an empty folder and the question is answered yes, so conversion
    // starts and then fails.
    ui.answers = { true };

    EXPECT_FALSE(session.OpenBook(path));

    // Conversion failure shows a message, and the open then adds its own error.
    EXPECT_EQ(ui.messages, QStringList { QString::fromUtf8("转换出错") });
    EXPECT_EQ(ui.errors, QStringList { QString::fromUtf8("转换书本出错。") });
    EXPECT_FALSE(session.IsBookOpen());
}

TEST_F(BookConnectionTest, PrepareWorkQuery_secondUse_startsFromCleanQuery)
{
    QString path = MakeBook(folder, QStringLiteral("work.pfq"));
    // With no book open there is nothing to prepare the query on.
    EXPECT_FALSE(session.PrepareWorkQuery());
    ASSERT_TRUE(session.OpenBook(path));

    ASSERT_TRUE(session.PrepareWorkQuery());
    BookQuery* work = session.WorkQuery();
    work->setParam("id", qint64(1));
    work->setSql("select title from books where id = :id");
    work->open();
    EXPECT_EQ(work->asText("title"), Gbk("测试书"));

    ASSERT_TRUE(session.PrepareWorkQuery());
    // The same query object is reused, so a caller's pointer stays valid across preparations.
    EXPECT_EQ(session.WorkQuery(), work);
    EXPECT_FALSE(work->isOpen());
    // Reuse closes the query and clears its SQL, so earlier text and results can't carry over.
    EXPECT_TRUE(work->sql().isEmpty());
}

TEST(BookTrayHintTest, BookTrayHint_namesTitleProductAndVersion)
{
    // The hint is three lines joined with CRLF: the title in book brackets, a product line and a
    // version line.
    EXPECT_EQ(BookTrayHint(Gbk("红楼梦")), Gbk("《红楼梦》\r\nTavio 真书的感受\r\n版本:2.799"));
}

} // namespace

namespace {

// Leaves an old book and an album in the test output folder, for a look with the readeropen and
// bookdump tools: both must still be of the older kinds there, and open here.
TEST_F(BookConnectionTest, SampleFiles_oldBookAndAlbum_leftForInspection)
{
    // The folder is emptied first, so only this run's files are left there.
    const QString out = TestOutputFolder() + QStringLiteral("/readeropen");
    QDir(out).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(out));
    OldSchema schema;
    schema.lineMetrics = false;
    schema.vertAlign = false;
    schema.media = false;
    schema.pageNumberType = false;
    // Every old-schema flag is off, so the sample needs each upgrade step at once.
    schema.singleCoordinates = false;
    QString book = MakeBook(out, QStringLiteral("old-book.pfq"), schema);
    std::vector<PageSpec> pages = FrontBodyBackPages(4);
    // Row 3 becomes the first body page, with a chapter, a bookmark and encoded text, so the
    // sample has real content to show.
    pages[3] = { 2, 1, true, "第一章", "读到这里", 2, EncodeTextPage(Gbk("第一章 开始\r\n正文。"), true) };
    AddPages(book, pages);
    MakeAlbum(out, QStringLiteral("album.pfq"),
        { { "旧专辑", 480, 640,
            { { "上册", { { 1, 1, true, "" }, { 2, 2, true, "" }, { 3, 3, true, "第一回" }, { 3, 4 } } },
                { "下册", { { 1, 1 }, { 3, 2 } } } } } },
        true);

    QString copy = folder + QStringLiteral("/copy.pfq");
    // The session opens a copy, so its upgrade leaves the sample in the output folder in its old
    // form.
    ASSERT_TRUE(QFile::copy(book, copy));
    ASSERT_TRUE(session.OpenBook(copy));
    // A non-empty trace proves the copy needed upgrading and so really was an old book.
    EXPECT_FALSE(schemaStatements.isEmpty());
}

} // namespace

namespace {

// Records each window hook as a short string in call order, so one list comparison checks both
// which hooks ran and their sequence.
class HookRecordingUi : public RecordingUi
{
public:
    void SwitchToDoublePage() override { calls << QStringLiteral("double"); }
    void FreeAnnotationControls() override { calls << QStringLiteral("free"); }
    void ResetAnnotationTool() override { calls << QStringLiteral("tool"); }
    void BookRecordRead(const TBookRecord& record) override
    {
        // The title is included to show the hook received the record after it was read.
        calls << QStringLiteral("record ") + FromAnsi(record.Title);
    }
    void PageListLoading() override { calls << QStringLiteral("loading"); }
    void PageListLoaded() override { calls << QStringLiteral("loaded"); }
    QStringList calls;
};

TEST_F(BookConnectionTest, OpenBookAndLoadPageList_tellTheWindowInOrder)
{
    QString first = MakeBook(folder, QStringLiteral("a.pfq"));
    AddPages(first, FrontBodyBackPages(1));
    HookRecordingUi hooks;
    session.setUi(&hooks);

    ASSERT_TRUE(session.OpenBook(first));
    session.LoadPageList(session.GetBookId());
    // The second open comes while a book is already open, which adds hooks the first open didn't
    // call.
    ASSERT_TRUE(session.OpenBook(first));

    // The first open gives double, free, record; LoadPageList gives loading, loaded; reopening
    // gives double, free, tool, a second free, then record.
    EXPECT_EQ(hooks.calls,
        (QStringList { QStringLiteral("double"), QStringLiteral("free"), QString::fromUtf8("record 测试书"),
            QStringLiteral("loading"), QStringLiteral("loaded"), QStringLiteral("double"),
            QStringLiteral("free"), QStringLiteral("tool"), QStringLiteral("free"),
            QString::fromUtf8("record 测试书") }));
}

} // namespace
