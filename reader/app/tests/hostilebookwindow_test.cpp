// Damaged and crafted books in the reader's window: a book that cannot be read is refused with
// "非Tavio书本格式。"; a page that cannot be read gives "本页打不开。", and the reader goes on.
#include "frmmain.h"

#include "hostilebooks.h"
#include "messagebox.h"
#include "pageview.h"
#include "settings.h"
#include "testsupport.h"

#include <QApplication>
#include <QTest>

#include "windowtestsupport.h"

#include <gtest/gtest.h>

namespace {

// Fixture shared by the tests below: every test starts from quiet reader settings and the app
// folder, and gets its own "hostile" folder in which the crafted books are written.
class HostileBookWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetQuietReaderSettings();
        SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("hostile"));
    }
    // Gathers the text of every message the dialog answerer recorded, in the order they came up,
    // so a test can compare the whole sequence with one list; an empty list means that no message
    // was shown.
    static QStringList Texts(const ScopedDialogAnswers& answers)
    {
        QStringList texts;
        for (const auto& message : answers.Messages())
            texts.append(message.text);
        return texts;
    }
    QString folder;
};

} // namespace

TEST_F(HostileBookWindowTest, unreadableBooksAreRefusedWithTheMessageAndNoBookStaysOpen)
{
    // Each kind is one crafted book that must be refused at start; a fresh window is built for
    // each kind, so one refusal leaves nothing behind for the next.
    for (const HostileBook kind : { HostileBook::DamagedFirstPage, HostileBook::MissingPagesTable,
             HostileBook::MissingPageNumberColumn, HostileBook::PagesView, HostileBook::Trigger,
             HostileBook::EndlessRecursiveView, HostileBook::VirtualTable, HostileBook::OneByteFile }) {
        const QString book = MakeHostileBook(folder, kind);
        // Puts the book's path on any failure, so the failing kind can be told apart.
        SCOPED_TRACE(book.toStdString());
        ScopedDialogAnswers answers;
        TFrm_main window(book, false);
        // False from FormCreate is the road on which the reader ends instead of showing its
        // window.
        EXPECT_FALSE(window.FormCreate()) << "the open road quits the reader";
        EXPECT_FALSE(window.BookOpen());
        // Refused before the window is built: no sound output, tray or page view made for it.
        EXPECT_EQ(window.findChild<TPageView*>(), nullptr);
        // Exactly one message, the format refusal: no second message may follow it from a later
        // step.
        EXPECT_EQ(Texts(answers), QStringList { QStringLiteral("非Tavio书本格式。") });
    }
}

TEST_F(HostileBookWindowTest, bookThatCannotBeOpenedLeavesTheShownBookInPlace)
{
    const QString good = MakeHostileBook(folder, HostileBook::MissingCommentsTable);
    ScopedDialogAnswers answers;
    TFrm_main window(good, false);
    ASSERT_TRUE(window.FormCreate());
    TPageView* view = FindNamed<TPageView>(&window, "PB");
    ActivateWindow(window);
    PressKey(window, Qt::Key_Right);
    // The position after one turn is the reference that every refused open below must leave
    // unchanged.
    const int position = view->navigator().position();

    for (const HostileBook kind :
        { HostileBook::DamagedFirstPage, HostileBook::PagesView, HostileBook::OneByteFile }) {
        const QString book = MakeHostileBook(folder, kind);
        SCOPED_TRACE(book.toStdString());
        // The file dialog is answered with the crafted path, so the Open action takes the same
        // road as a reader who picks that file.
        answers.PresetFileName(book);
        FindNamed<QAction>(&window, "AOpenbookfromDialog")->trigger();
        // Lets the work queued by the action run before the checks.
        QApplication::processEvents();
        EXPECT_EQ(Texts(answers).last(), QStringLiteral("非Tavio书本格式。"));
        // Unlike a refusal at start, a refused open from a running window must not ask the reader
        // to quit.
        EXPECT_FALSE(window.QuitRequested());
        EXPECT_TRUE(view->bookOpen());
        EXPECT_EQ(view->navigator().position(), position);
    }
    PressKey(window, Qt::Key_Right);
    EXPECT_GT(view->navigator().position(), position) << "the kept book still turns";
}

TEST_F(HostileBookWindowTest, damagedPageGivesItsMessageAndTheReaderTurnsOn)
{
    const QString book = MakeHostileBook(folder, HostileBook::DamagedPage);
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    TPageView* view = FindNamed<TPageView>(&window, "PB");
    ASSERT_TRUE(view->bookOpen());
    ActivateWindow(window);
    EXPECT_TRUE(answers.Messages().isEmpty());

    PressKey(window, Qt::Key_End); // the damaged page is the last
    QApplication::processEvents();
    EXPECT_EQ(Texts(answers), QStringList { QStringLiteral("本页打不开。") });

    PressKey(window, Qt::Key_Home);
    // Spreads go by two pages: Home stands on 1, and one turn reaches 3.
    EXPECT_EQ(view->navigator().position(), 1);
    PressKey(window, Qt::Key_Right);
    EXPECT_EQ(view->navigator().position(), 3);
    QApplication::processEvents();
    // The count is still the single message from the last page, so pages 1 to 3 were shown without
    // a complaint.
    EXPECT_EQ(answers.Messages().size(), 1) << "the readable pages show without a message";
}

TEST_F(HostileBookWindowTest, bookWithoutAnnotationsTableShowsItsPagesWithoutAnnotations)
{
    const QString book = MakeHostileBook(folder, HostileBook::MissingCommentsTable);
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    TPageView* view = FindNamed<TPageView>(&window, "PB");
    ActivateWindow(window);
    for (int turn = 0; turn < 2; ++turn)
        PressKey(window, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_TRUE(view->bookOpen());
    // Two turns from the cover at 1 give 1 → 3 → 5.
    EXPECT_EQ(view->navigator().position(), 5);
    EXPECT_TRUE(Texts(answers).isEmpty()) << Texts(answers).join(u' ').toStdString();
}
