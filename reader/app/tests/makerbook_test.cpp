// The reader on books the maker made: their covers, paper and wallpaper pictures and contents, as
// a reader gets them from the maker.
#include "bookdatabase.h"
#include "bookquery.h"
#include "makerbooks.h"
#include "messagebox.h"
#include "pageview.h"
#include "settings.h"
#include "windowtestsupport.h"

#include <QImage>

#include <memory>

namespace {

struct MadeBookFacts
{
    int pages = 0;
    QImage paper; // DefaultPaper as stored
    bool wallpaper = false; // DefaultWallpaper holds a picture
};

MadeBookFacts ReadMadeBook(const QString& path)
{
    MadeBookFacts facts;
    BookDatabase db;
    if (db.open(path, BookKey::Book, BookOpenMode::ReadOnly) != BookOpenResult::Ok)
        return facts;
    BookQuery books(db, "select DefaultPaper, DefaultWallpaper from books order by id");
    books.open();
    facts.paper = QImage::fromData(books.asBytes("DefaultPaper"));
    facts.wallpaper = !QImage::fromData(books.asBytes("DefaultWallpaper")).isNull();
    BookQuery pages(db, "select id from pages");
    pages.open();
    facts.pages = pages.recordCount();
    return facts;
}

// A made book opens with its own paper and wallpaper, and every spread of it shows, turned to by
// key from the cover to the back cover and back, without a word from the reader.
TEST(MakerBookReader, opensWithItsOwnPaperAndTurnsThroughEverySpreadByKey)
{
    ClearPendingQuit();
    ASSERT_TRUE(SetUpMakerAppFolder(MakeTestFolder(QStringLiteral("maker-app"))));
    const QString folder = MakeTestFolder(QStringLiteral("maker-books"));
    for (const char* font : { "黑体", "宋体" }) {
        SCOPED_TRACE(font);
        QString error;
        const QString book = MakeMakerBook(folder, QStringLiteral("春江"), 8, &error,
            [font](TTavioSet& settings) { settings.MakerFontname = A(font); });
        ASSERT_FALSE(book.isEmpty()) << error.toStdString();
        const MadeBookFacts facts = ReadMadeBook(book);
        ASSERT_GT(facts.pages, 8);
        ASSERT_FALSE(facts.paper.isNull()) << "the maker stores its default paper in the book";
        EXPECT_TRUE(facts.wallpaper) << "and its default wallpaper";

        SetQuietReaderSettings();
        ScopedDialogAnswers answers;
        auto window = std::make_unique<TFrm_main>(book, false);
        ASSERT_TRUE(window->FormCreate());
        ActivateWindow(*window);
        EXPECT_EQ(window->Document().Paper().size(), facts.paper.size()) << "the book's own paper";
        TPageView* view = FindNamed<TPageView>(window.get(), "PB");
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->navigator().position(), 1);
        int last = 1;
        for (int turn = 0; turn < facts.pages; ++turn) {
            PressKey(*window, Qt::Key_Right);
            EXPECT_FALSE(view->ShownSpread().isNull());
            last = std::max(last, view->navigator().position());
        }
        EXPECT_GE(last, facts.pages - 1) << "the turns reach the back cover";
        PressKey(*window, Qt::Key_Home);
        EXPECT_EQ(view->navigator().position(), 1);
        PressKey(*window, Qt::Key_End);
        EXPECT_EQ(view->navigator().position(), last);
        EXPECT_TRUE(answers.MessageTexts().isEmpty()) << answers.MessageTexts().join(u' ').toStdString();
        window->close();
    }
}

} // namespace
