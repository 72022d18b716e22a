// The book document's life cycle without any window: open, look, last-read place, exports, close.
#include "bookdocument.h"

#include "apptestpictures.h"
#include "bookformat.h"
#include "ebookreadinfo.h"
#include "readerfixtures.h"
#include "settings.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Each test starts from default settings, a fresh app folder and a book "doc.pfq". The book has a
// picture cover (type 0, number 0) and six text pages (type 2, numbers 1 to 6), each holding its
// own number in GBK text, so the exports can be checked by content.
class BookDocumentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetDefaultSettings();
        app = SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("books"));
        book = MakeBook(folder, QStringLiteral("doc.pfq"));
        std::vector<PageSpec> pages { PageSpec(
            0, 0, false, "", "", 1, EncodePicturePage(Jpeg({ 230, 325 }, QColor(20, 20, 140)))) };
        for (int k = 1; k <= 6; ++k)
            pages.push_back(PageSpec(
                2, k, false, "", "", 2, EncodeTextPage(Gbk("第") + QByteArray::number(k) + Gbk("页"), true)));
        AddPages(book, pages);
    }
    QString app;
    QString folder;
    QString book;
};

// Passed to LoadLook wherever it asks for a random number. It returns 0 every time, so the chosen
// look is the same on every run.
int NoRandom(int)
{
    return 0;
}

} // namespace

TEST_F(BookDocumentTest, opensGivesTheBookItsLookKeepsThePlaceAndCloses)
{
    TBookDocument document;
    QSignalSpy opened(&document, &TBookDocument::bookOpened);
    QSignalSpy look(&document, &TBookDocument::lookChanged);
    QSignalSpy closed(&document, &TBookDocument::bookClosed);

    ASSERT_TRUE(document.Open(book));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), book);
    EXPECT_TRUE(document.IsOpen());
    // A freshly built book has never been read, so its last-read page is the kNeverReadPage value.
    EXPECT_EQ(document.LastReadPage(), kNeverReadPage);

    TFrameSettings settings;
    document.LoadLook(settings, app, NoRandom);
    EXPECT_EQ(look.count(), 1);
    EXPECT_EQ(document.Renderer().style().PageWidth, 460);
    EXPECT_FALSE(document.Paper().isNull());
    // Index 1 is checked because the edge strip for level 0 is empty.
    EXPECT_FALSE(document.Edges().left[1].isNull()); // level 0 has no strip

    // The exports come from the book itself.
    EXPECT_FALSE(document.CoverBytes().isEmpty());
    EXPECT_TRUE(document.TextExport(0).contains(Gbk("第3页")));
    EXPECT_TRUE(document.WallpaperBytes().isEmpty());

    ASSERT_TRUE(document.Session().Pages());
    // The place saved is the session's current page. The test reads it back after reopening, which
    // checks that it was written into the book.
    document.SaveLastRead();
    const qint32 saved = document.Session().GetPageNumber();
    document.Close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(document.IsOpen());
    EXPECT_TRUE(document.TextExport(0).isEmpty()); // nothing without a book
    // With no book open, LoadLook emits no lookChanged: the count stays at 1.
    document.LoadLook(settings, app, NoRandom);
    EXPECT_EQ(look.count(), 1);

    ASSERT_TRUE(document.Open(book));
    EXPECT_EQ(document.LastReadPage(), saved);
    EXPECT_TRUE(document.LastReadTime().isValid());
}

TEST_F(BookDocumentTest, aFileThatIsNoBookOpensNothingAndAnExeBookKeepsItsPlaceApart)
{
    const QString text = folder + QStringLiteral("/notes.pfq");
    WriteTestFile(text, QByteArray("not a book"));
    TBookDocument document;
    QSignalSpy opened(&document, &TBookDocument::bookOpened);
    // A file of plain text is refused, and bookOpened is never emitted.
    EXPECT_FALSE(document.Open(text));
    EXPECT_EQ(opened.count(), 0);
    EXPECT_FALSE(document.IsOpen());
    document.Close(); // nothing open: nothing happens
    // Close and Discard are both called with nothing open; neither may fail in that state.
    document.Discard();

    // In EXE-book mode the last-read place goes to a file in the user data folder, so that folder
    // must exist before saving.
    ASSERT_TRUE(QDir().mkpath(GetUserDataFolder()));
    document.setExeBookMode(true);
    ASSERT_TRUE(document.Open(book));
    document.SaveLastRead();
    const qint32 saved = document.Session().GetPageNumber();
    document.Close();
    EXPECT_TRUE(QFile::exists(EBookReadInfoFile()));
    // The book itself was not written to.
    TBookDocument plain;
    ASSERT_TRUE(plain.Open(book));
    // A second document without EXE mode sees kNeverReadPage, showing the place went only to the
    // side file.
    EXPECT_EQ(plain.LastReadPage(), kNeverReadPage);
    plain.Discard();
    ASSERT_TRUE(document.Open(book));
    EXPECT_EQ(document.LastReadPage(), saved);
    EXPECT_EQ(document.ReplaceBookCover(text).size, -1); // an EXE book keeps its cover
}
