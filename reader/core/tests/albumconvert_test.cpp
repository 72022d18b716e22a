/*
 * Tests album conversion and the helpers around it. Each fixture test builds an album with
 * MakeAlbum in a fresh folder and points the book-folder setting at another folder. The
 * maker-running probe is stubbed through the makerRunning field. Conversions report through a
 * RecordingUi, whose messages, questions and queued answers the tests check. Results are verified
 * by opening the produced files read-only and reading their books and pages tables directly, or by
 * opening them through TBookSession.
 */
#include "albumconvert.h"
#include "bookdatabase.h"
#include "bookformat.h"
#include "bookquery.h"
#include "booksession.h"
#include "encodings.h"
#include "filenames.h"
#include "handoff.h"
#include "measuredbookmetrics.h"
#include "nativepath.h"
#include "programtable.h"
#include "readerfixtures.h"
#include "settings.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

// One row of a converted book's pages table, holding only the columns the tests compare.
struct ConvertedPage
{
    int pageType;
    int pageNumber;
    bool isIndex;
    QString indexTitle;
    int imageType;
    QByteArray image;
};

// Reads every page of a file in id order and expects each to belong to book 1. If the open fails,
// the failure is recorded and an empty list is returned, so the caller's size assertion fails
// instead of the query.
std::vector<ConvertedPage> ReadConvertedPages(const QString& path)
{
    BookDatabase db;
    EXPECT_EQ(db.open(path, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok) << path.toStdString();
    std::vector<ConvertedPage> pages;
    if (!db.isOpen())
        return pages;
    BookQuery q(db, "select * from pages order by id");
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        EXPECT_EQ(q.asInt("book_id"), 1);
        pages.push_back({ q.asInt("PageType"), q.asInt("pagenumber"), q.asBool("isindex"),
            FromAnsi(q.asText("indextitle")), q.asInt("imagetype"), q.asBytes("image") });
    }
    return pages;
}

// Returns the title from the file's books table, or an empty string when the file cannot be
// opened.
QString BookTitle(const QString& path)
{
    BookDatabase db;
    EXPECT_EQ(db.open(path, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok) << path.toStdString();
    return db.isOpen() ? db.scalar("select title from books").asString() : QString();
}

// Every file under folder, relative, sorted.
QStringList FilesUnder(const QString& folder)
{
    QStringList files;
    // Hidden and system entries are listed too, so names starting with a dot still count in the
    // comparisons.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

class AlbumConvertTest : public testing::Test
{
protected:
    void SetUp() override
    {
        appFolder = SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("albums"));
        bookFolder = MakeTestFolder(QStringLiteral("mybooks"));
        TavioSet.MyBookFolder = ToAnsi(bookFolder + u'/');
        // The probe reads makerRunning, so a test only flips that field to report the maker as
        // running. TearDown clears the probe so that other tests use the default check.
        SetMakerRunningProbe([this] { return makerRunning; });
    }
    void TearDown() override { SetMakerRunningProbe({}); }

    // Builds a book of picture pages numbered 1 to pages, where page i carries
    // SamplePictureBytes(600 + i); a three-page book therefore ends with picture 603.
    static AlbumBookSpec PictureBook(const char* title, int pages)
    {
        std::vector<PageSpec> list;
        for (int i = 1; i <= pages; ++i)
            list.push_back({ 2, i, false, "", "", 0, EncodePicturePage(SamplePictureBytes(600 + i)) });
        return { title, list };
    }

    QString appFolder;
    QString folder;
    QString bookFolder;
    bool makerRunning = false;
    RecordingUi ui;
};

// A single-book album is rewritten at its own path. The owner-only permissions survive, no other
// file appears in either folder, and the page size comes from the album's 480 by 640.
TEST_F(AlbumConvertTest, ConvertAlbumBook_oneBook_replacesTheFileInPlaceWithABookThatOpens)
{
    QString path = MakeAlbum(
        folder, QStringLiteral("single.lhh"), { { "专辑", 480, 640, { PictureBook("童话", 3) } } }, true);
    const QString original = path;
    const auto privateFile = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    ASSERT_TRUE(QFile::setPermissions(path, privateFile));

    ASSERT_TRUE(ConvertAlbumBook(path, ui));

    EXPECT_EQ(path, original);
    EXPECT_EQ(QFileInfo(path).permissions(), privateFile);
    EXPECT_EQ(ui.messages, QStringList { QString::fromUtf8("转换完成") });
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_EQ(ui.infoTexts, QStringList { QString::fromUtf8("正在转换童话...") });
    EXPECT_EQ(FilesUnder(folder), QStringList { QStringLiteral("single.lhh") });
    EXPECT_TRUE(FilesUnder(bookFolder).isEmpty());

    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
    BookQuery books(db, "select * from books order by id");
    books.open();
    ASSERT_EQ(books.recordCount(), 1);
    EXPECT_EQ(books.asInt("id"), 1);
    EXPECT_EQ(books.asText("title"), Gbk("童话"));
    EXPECT_EQ(books.asText("Keyword"), Gbk("童话"));
    EXPECT_EQ(books.asText("Writer"), Gbk("作者甲"));
    EXPECT_EQ(books.asText("Summary"), Gbk("旧书简介"));
    EXPECT_EQ(books.asText("Maker"), QByteArray("Tavio"));
    // 36 characters is the length of a textual GUID with hyphens.
    EXPECT_EQ(books.asText("guid").size(), 36);
    EXPECT_EQ(books.asInt("LastReadPage"), kNeverReadPage);
    EXPECT_EQ(books.asInt("BookType"), 1);
    EXPECT_EQ(books.asInt("category"), 1);
    EXPECT_TRUE(books.asBool("SinglePageSupport"));
    EXPECT_EQ(books.asInt("Pagew"), 480);
    EXPECT_EQ(books.asInt("Pageh"), 640);
    EXPECT_EQ(books.asInt("PageRoll"), 0);
    EXPECT_EQ(books.asText("Fontname"), Gbk("宋体"));
    EXPECT_EQ(books.asInt("FontSize"), 14);
    EXPECT_TRUE(books.asDateTime("MakeTime").isValid());

    const auto pages = ReadConvertedPages(path);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(DecodePicturePage(pages[2].image), SamplePictureBytes(603));
}

// OpenBook asks first and, given true, converts the album and opens the result. GetPagePicture
// returns the stream size, so the expected 601 together with the byte comparison shows that
// SamplePictureBytes(601) is 601 bytes long.
TEST_F(AlbumConvertTest, OpenBook_acceptedAlbum_convertsAndOpensTheBook)
{
    QString path = MakeAlbum(
        folder, QStringLiteral("single.pfq"), { { "专辑", 480, 640, { PictureBook("童话", 2) } } }, true);
    MeasuredBookMetrics metrics;
    TBookSession session(metrics);
    session.setUi(&ui);
    ui.answers = { true };

    ASSERT_TRUE(session.OpenBook(path));
    session.LoadPageList(session.GetBookId());

    EXPECT_EQ(session.BookRecord().Title, Gbk("童话"));
    EXPECT_EQ(session.BookRecord().BookType, 1);
    EXPECT_EQ(session.Pages()->count(), 2);
    QByteArray picture;
    EXPECT_EQ(session.GetPagePicture(*session.PageRows(), picture), 601);
    EXPECT_EQ(picture, SamplePictureBytes(601));
    EXPECT_TRUE(ui.errors.isEmpty());
}

// Runs once keeping the album and once deleting it. Each book goes to its own file, named from the
// album title plus the book title, in a folder named after the album under the book folder, and
// path is set to the first book's file.
TEST_F(AlbumConvertTest, ConvertAlbumBook_threeBooks_giveThreeFilesInTheAlbumFolder)
{
    for (const bool deleteOld : { false, true }) {
        SCOPED_TRACE(deleteOld);
        const QString name = deleteOld ? QStringLiteral("three-del.pfq") : QStringLiteral("three-keep.pfq");
        const char* albumTitle = deleteOld ? "丛书乙" : "丛书甲";
        QString path = MakeAlbum(folder, name,
            { { albumTitle, 500, 700,
                { PictureBook("上", 2), PictureBook("中", 1), PictureBook("下", 3) } } },
            true);
        // A fresh RecordingUi for each run, so its lists hold only this conversion's messages and
        // questions.
        ui = RecordingUi();
        ui.answers = { deleteOld };

        ASSERT_TRUE(ConvertAlbumBook(path, ui));

        const QString album = QString::fromUtf8(albumTitle);
        const QString albumFolder = bookFolder + u'/' + album;
        EXPECT_EQ(path, albumFolder + u'/' + album + QString::fromUtf8("上.pfq"));
        // FilesUnder sorts, so the expected list follows the sorted order of the names, not the
        // order of the books.
        EXPECT_EQ(FilesUnder(albumFolder),
            (QStringList { album + QString::fromUtf8("上.pfq"), album + QString::fromUtf8("下.pfq"),
                album + QString::fromUtf8("中.pfq") }));
        EXPECT_EQ(BookTitle(albumFolder + u'/' + album + QString::fromUtf8("中.pfq")),
            album + QString::fromUtf8("中"));
        EXPECT_EQ(ReadConvertedPages(albumFolder + u'/' + album + QString::fromUtf8("下.pfq")).size(), 3u);
        EXPECT_EQ(ui.messages,
            (QStringList { QString::fromUtf8("这本专辑书里包含多本书，需要逐一转换。\r\n\r\n转换后的书将存放"
                                             "在您Tavio的“book”文件夹中。"),
                QString::fromUtf8("转换完成") }));
        EXPECT_EQ(ui.questions,
            QStringList {
                QString::fromUtf8("原来的专辑不能在新版本下使用。您可以删除原来的专辑。是否删除？") });
        // The deletion question is the only one asked, and its answer decides whether the album
        // file remains.
        EXPECT_EQ(QFile::exists(folder + u'/' + name), !deleteOld);
    }
}

// Two answers are queued: the first agrees to convert and the second keeps the album. OpenBook
// then opens the first book's file under the book folder, not the album path.
TEST_F(AlbumConvertTest, OpenBook_albumOfThree_opensTheFirstConvertedBook)
{
    QString path = MakeAlbum(folder, QStringLiteral("three.pfq"),
        { { "丛书", 500, 700, { PictureBook("上", 2), PictureBook("中", 1), PictureBook("下", 3) } } }, true);
    MeasuredBookMetrics metrics;
    TBookSession session(metrics);
    session.setUi(&ui);
    ui.answers = { true, false }; // convert; keep the album

    ASSERT_TRUE(session.OpenBook(path));

    EXPECT_EQ(session.BookPath(), bookFolder + QString::fromUtf8("/丛书/丛书上.pfq"));
    EXPECT_EQ(session.BookRecord().Title, Gbk("丛书上"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/three.pfq")));
}

TEST_F(AlbumConvertTest, CopyAlbumPages_pageTypesMapAsOldFilesMarkedThem)
{
    struct Case
    {
        const char* name;
        bool withTypes;
        std::vector<PageSpec> old;
        std::vector<ConvertedPage> expected;
    };
    const QString cover = QString::fromUtf8("封面");
    const QString titlePage = QString::fromUtf8("扉页");
    // In the first case, without types, old pages numbered -2 and -1 become the cover (type 0,
    // number -1) and the title page (type 1, number 0). Both are listed in the contents with fixed
    // captions although the old flags were off, and pages numbered from 1 up become type 2 with
    // their titles. In the second case, old types 1, 2 and 3 come out as 0, 1 and 2, a page ending
    // as type 0 takes the cover caption, and type -1 keeps its values.
    const Case cases[] = {
        { "numbers mark the front pages", false,
            { { 0, -2, false, "x" }, { 0, -1 }, { 0, 1, false, "第一章" }, { 0, 2 } },
            { { 0, -1, true, cover, 0, {} }, { 1, 0, true, titlePage, 0, {} },
                { 2, 1, false, QString::fromUtf8("第一章"), 0, {} }, { 2, 2, false, QString(), 0, {} } } },
        { "types one above the new ones", true,
            { { 1, -1, false, "旧封面" }, { 2, 0, true, "旧扉页" }, { 3, 1, true, "第一章" }, { 0, 2 },
                { -1, 3, true, "负" } },
            { { 0, -1, false, cover, 0, {} }, { 1, 0, true, titlePage, 0, {} },
                { 2, 1, true, QString::fromUtf8("第一章"), 0, {} }, { 0, 2, false, cover, 0, {} },
                { -1, 3, true, QString::fromUtf8("负"), 0, {} } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Turning spaces in the case name into dashes gives each case its own album file.
        QString path
            = MakeAlbum(folder, QString::fromLatin1(c.name).replace(u' ', u'-') + QStringLiteral(".pfq"),
                { { "专辑", 480, 640, { { "书", c.old } } } }, c.withTypes);
        ui = RecordingUi();
        ASSERT_TRUE(ConvertAlbumBook(path, ui));
        const auto pages = ReadConvertedPages(path);
        ASSERT_EQ(pages.size(), c.expected.size());
        for (size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pages[i].pageType, c.expected[i].pageType);
            EXPECT_EQ(pages[i].pageNumber, c.expected[i].pageNumber);
            EXPECT_EQ(pages[i].isIndex, c.expected[i].isIndex);
            EXPECT_EQ(pages[i].indexTitle, c.expected[i].indexTitle);
        }
    }
}

// The two negative-numbered pages become front pages, and both are listed in the contents, so the
// four old pages count as 2 front and 2 body pages.
TEST_F(AlbumConvertTest, OpenBook_albumWithoutTypes_listsBothFrontPagesInTheContents)
{
    QString path = MakeAlbum(folder, QStringLiteral("notypes.pfq"),
        { { "专辑", 480, 640, { { "书", { { 0, -2 }, { 0, -1 }, { 0, 1 }, { 0, 2 } } } } } }, false);
    MeasuredBookMetrics metrics;
    TBookSession session(metrics);
    session.setUi(&ui);
    ui.answers = { true };
    ASSERT_TRUE(session.OpenBook(path));
    session.LoadPageList(session.GetBookId());

    ASSERT_EQ(session.lst_index().size(), 2u);
    EXPECT_EQ(session.lst_index()[0].caption, Gbk("封面"));
    EXPECT_EQ(session.lst_index()[1].caption, Gbk("扉页"));
    EXPECT_EQ(session.FrontPageCount(), 2);
    EXPECT_EQ(session.BodyPageCount(), 2);
}

// Only the album with the lowest id is converted, so the second album's books produce no file.
TEST_F(AlbumConvertTest, ConvertAlbumBook_twoAlbums_convertsTheLowestIdOnly)
{
    QString path = MakeAlbum(folder, QStringLiteral("two.pfq"),
        { { "第一辑", 480, 640, { PictureBook("甲", 1), PictureBook("乙", 1) } },
            { "第二辑", 300, 400, { PictureBook("丙", 1), PictureBook("丁", 1) } } },
        true);

    ASSERT_TRUE(ConvertAlbumBook(path, ui));

    EXPECT_EQ(FilesUnder(bookFolder),
        (QStringList { QString::fromUtf8("第一辑/第一辑乙.pfq"), QString::fromUtf8("第一辑/第一辑甲.pfq") }));
}

// Titles holding slashes and dot-dot parts are reduced to plain names. Both files stay one folder
// below the book folder, no name starts with a dot, and nothing is created above the book folder.
TEST_F(AlbumConvertTest, ConvertAlbumBook_titlesWithPathParts_stayInsideTheBookFolder)
{
    QString path = MakeAlbum(folder, QStringLiteral("evil.pfq"),
        { { "../../x", 480, 640, { PictureBook("/../../etc/y", 1), PictureBook("..", 1) } } }, true);

    ASSERT_TRUE(ConvertAlbumBook(path, ui));

    const QStringList files = FilesUnder(bookFolder);
    ASSERT_EQ(files.size(), 2);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_TRUE(IsPathInsideFolder(bookFolder, bookFolder + u'/' + file));
        // Exactly one slash: one level for the album's folder and one for the file inside it.
        EXPECT_EQ(file.count(u'/'), 1);
        EXPECT_FALSE(file.startsWith(u'.'));
        EXPECT_FALSE(file.section(u'/', 1).startsWith(u'.'));
    }
    EXPECT_TRUE(path.startsWith(bookFolder + u'/'));
    EXPECT_FALSE(QFileInfo::exists(bookFolder + QStringLiteral("/../../x")));
    EXPECT_FALSE(QFileInfo::exists(bookFolder + QStringLiteral("/../x")));
    // The album title becomes x, and the file name is x joined to the book title with its slashes
    // removed.
    EXPECT_TRUE(files.contains(QStringLiteral("x/x....etcy.pfq"))) << files.join(u' ').toStdString();
}

// A file already at the target name is left untouched. The new book gets the suffix (2) in its
// file name, while its title stays without it.
TEST_F(AlbumConvertTest, ConvertAlbumBook_targetExists_keepsItAndNumbersTheNewBook)
{
    QString path = MakeAlbum(folder, QStringLiteral("again.pfq"),
        { { "重复", 480, 640, { PictureBook("一", 1), PictureBook("二", 1) } } }, true);
    QDir().mkpath(bookFolder + QString::fromUtf8("/重复"));
    const QString existing = bookFolder + QString::fromUtf8("/重复/重复一.pfq");
    WriteTestFile(existing, "the reader's own notes");

    ASSERT_TRUE(ConvertAlbumBook(path, ui));

    EXPECT_EQ(ReadTestFile(existing), QByteArray("the reader's own notes"));
    EXPECT_EQ(path, bookFolder + QString::fromUtf8("/重复/重复一(2).pfq"));
    EXPECT_EQ(BookTitle(path), QString::fromUtf8("重复一"));
}

// With the maker reported running, only one message is shown. The album's bytes are unchanged,
// nothing is added to the album or book folders, and the app folder still holds its single file.
TEST_F(AlbumConvertTest, ConvertAlbumBook_makerRunning_onlyShowsTheMessage)
{
    QString path = MakeAlbum(
        folder, QStringLiteral("busy.pfq"), { { "专辑", 480, 640, { PictureBook("书", 1) } } }, true);
    const QByteArray before = ReadTestFile(path);
    makerRunning = true;

    EXPECT_FALSE(ConvertAlbumBook(path, ui));

    EXPECT_EQ(
        ui.messages, QStringList { QString::fromUtf8("Bindra正在使用中，请先关闭Bindra，再进行转换。") });
    EXPECT_EQ(ReadTestFile(path), before);
    EXPECT_EQ(FilesUnder(folder), QStringList { QStringLiteral("busy.pfq") });
    EXPECT_TRUE(FilesUnder(bookFolder).isEmpty());
    EXPECT_EQ(FilesUnder(appFolder), QStringList { QStringLiteral("Corvane.dll") });
}

// Swapping in an empty app folder makes the conversion fail, for one book and for several. The
// album must stay byte-for-byte the same, and no .tmp or .pfq file may be left behind.
TEST_F(AlbumConvertTest, ConvertAlbumBook_failure_leavesTheAlbumAndNoStrayFile)
{
    struct Case
    {
        const char* name;
        bool several;
    };
    for (const Case c : { Case { "one", false }, Case { "several", true } }) {
        SCOPED_TRACE(c.name);
        std::vector<AlbumBookSpec> books { PictureBook("一", 1) };
        if (c.several)
            books.push_back(PictureBook("二", 1));
        QString path = MakeAlbum(
            folder, QLatin1String(c.name) + QStringLiteral(".pfq"), { { "坏", 480, 640, books } }, true);
        const QByteArray before = ReadTestFile(path);
        // A new empty folder for each case, so the file the conversion looks for in the app folder
        // is absent.
        SetAppFolder(MakeTestFolder(QStringLiteral("empty-app-%1").arg(QLatin1String(c.name))));
        ui = RecordingUi();

        EXPECT_FALSE(ConvertAlbumBook(path, ui));

        EXPECT_EQ(ui.messages.last(), QString::fromUtf8("转换出错"));
        EXPECT_EQ(ReadTestFile(path), before);
        EXPECT_EQ(FilesUnder(folder).filter(QStringLiteral(".tmp")), QStringList());
        EXPECT_EQ(FilesUnder(bookFolder).filter(QStringLiteral(".pfq")), QStringList());
    }
}

// An old text page is carried over so that DecodeTextPage reads back exactly the original text.
TEST_F(AlbumConvertTest, ConvertAlbumBook_oldTextPage_readsAsTextInTheNewBook)
{
    const AnsiString text = Gbk("旧版的文字页\r\n第二行");
    QString path = MakeAlbum(folder, QStringLiteral("text.pfq"),
        { { "专辑", 480, 640, { { "书", { { 0, 1, false, "", "", 2, EncodeTextPage(text, false) } } } } } },
        true);

    ASSERT_TRUE(ConvertAlbumBook(path, ui));

    const auto pages = ReadConvertedPages(path);
    ASSERT_EQ(pages.size(), 1u);
    AnsiString decoded;
    EXPECT_TRUE(DecodeTextPage(pages[0].image, true, decoded));
    EXPECT_EQ(decoded, text);
}

// A missing album gets the generic conversion error, and nothing is created at that path.
TEST_F(AlbumConvertTest, ConvertAlbumBook_missingFile_reportsTheError)
{
    QString path = folder + QStringLiteral("/none.pfq");
    EXPECT_FALSE(ConvertAlbumBook(path, ui));
    EXPECT_EQ(ui.messages, QStringList { QString::fromUtf8("转换出错") });
    EXPECT_FALSE(QFile::exists(path));
}

// Titles become one plain path component. The reserved characters listed are dropped and leading
// dots are stripped; a result that is empty, blank or only dots falls back to the given default.
TEST(AlbumFileNameTest, AlbumFileNameComponent_makesOnePlainComponent)
{
    struct Case
    {
        const char* title;
        const char* expected;
    };
    const Case cases[] = {
        { "童话集", "童话集" },
        { "a/b\\c:d*e?f\"g<h>i|j", "abcdefghij" },
        { "..", "备用" },
        { "...隐藏", "隐藏" },
        { "  ", "备用" },
        { "", "备用" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(
            AlbumFileNameComponent(Gbk(c.title), QString::fromUtf8("备用")), QString::fromUtf8(c.expected));
    }
}

} // namespace

namespace {

// Without a probe, IsMakerRunning checks for a local server on the maker's hand-off endpoint. It
// is false before the server listens, true while it listens, and false again after it closes.
TEST(MakerRunningTest, IsMakerRunning_byDefault_asksTheMakersEndpoint)
{
    SetMakerRunningProbe({});
    EXPECT_FALSE(IsMakerRunning());

    QLocalServer maker;
    maker.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(maker.listen(HandOffEndpoint(kProgramMaker))) << maker.errorString().toStdString();
    EXPECT_TRUE(IsMakerRunning());

    maker.close();
    EXPECT_FALSE(IsMakerRunning());
}

} // namespace

namespace {

// The template in the app folder is found whatever the letter case of its file name.
TEST_F(AlbumConvertTest, ConvertAlbumBook_templateSpelledOtherwise_isFound)
{
    ASSERT_TRUE(QFile::rename(
        appFolder + QStringLiteral("/Corvane.dll"), appFolder + QStringLiteral("/corvane.DLL")));
    QString path = MakeAlbum(
        folder, QStringLiteral("case.pfq"), { { "专辑", 480, 640, { PictureBook("书", 1) } } }, true);

    EXPECT_TRUE(ConvertAlbumBook(path, ui));
    EXPECT_EQ(BookTitle(path), QString::fromUtf8("书"));
}

} // namespace

TEST_F(AlbumConvertTest, ConvertAlbumBook_albumNamedInGbk_convertsByTheBytesOfItsName)
{
    // 旧书.lhh in a folder 新书, both in GBK, as an archive made on Chinese Windows unpacks.
    const QString gbkFolder = folder + u'/' + PathFromNative("\xD0\xC2\xCA\xE9");
    // The folder is created with mkdir from its native bytes, so its name on disk keeps exactly
    // those bytes.
    ASSERT_EQ(::mkdir(NativePath(gbkFolder).constData(), 0755), 0);
    const struct
    {
        const char* what;
        std::vector<AlbumBookSpec> books;
        bool deleteOld;
    } cases[] = {
        { "one book, which takes the album's place", { PictureBook("童话", 2) }, false },
        { "two books, the album then deleted", { PictureBook("上", 1), PictureBook("下", 1) }, true },
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString made = MakeAlbum(
            folder, QStringLiteral("album%1.lhh").arg(++index), { { "丛书", 480, 640, c.books } }, true);
        // The album is moved into that folder under a native byte name ending in the case number,
        // so the conversion has to follow the native bytes of its path.
        QString path = gbkFolder + u'/'
            + PathFromNative(QByteArray(QByteArray("\xBE\xC9\xCA\xE9") + char('0' + index) + ".lhh"));
        ASSERT_EQ(::rename(QFile::encodeName(made).constData(), NativePath(path).constData()), 0);
        const QString original = path;
        ui = RecordingUi();
        ui.answers = { c.deleteOld };

        ASSERT_TRUE(ConvertAlbumBook(path, ui));

        EXPECT_EQ(ui.messages.last(), QString::fromUtf8("转换完成"));
        // One book replaces the album at the same path. Two books go under the book folder, and
        // the album is removed as answered.
        if (c.books.size() == 1) {
            EXPECT_EQ(path, original);
            EXPECT_EQ(BookTitle(path), QStringLiteral("童话"));
            EXPECT_EQ(ReadConvertedPages(path).size(), 2u);
        } else {
            EXPECT_EQ(path, bookFolder + QStringLiteral("/丛书/丛书上.pfq"));
            EXPECT_EQ(BookTitle(bookFolder + QStringLiteral("/丛书/丛书下.pfq")), QStringLiteral("丛书下"));
            EXPECT_FALSE(NativeExists(original)) << "the user chose to delete the album";
        }
        // No work copy is left beside the album.
        for (const NativeEntry& entry : NativeFolderEntries(gbkFolder))
            EXPECT_FALSE(entry.name.startsWith(u'.')) << DisplayPath(entry.name).toStdString();
    }
}
