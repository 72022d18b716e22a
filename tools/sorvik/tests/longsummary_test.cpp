// The properties of books whose summary is one line of half a megabyte, in the window, in the
// program as a child process ended by SIGTERM, and on a desktop closed by its 关闭 button.

#include "ansistring.h"
#include "frmreadtool.h"

#include "bookdatabase.h"
#include "booksummary.h"
#include "clicks.h"
#include "samplebook.h"
#include "settings.h"
#include "testdesk.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A start takes well under a second; laying a 500 KB line out whole took the window most of a
// minute to come, and SIGTERM waited as long.
constexpr int kPromptMs = 30000;

constexpr qsizetype kSummaryBytes = 500 * 1024;

struct SummaryShape
{
    const char* name;
    AnsiString summary;
};

std::vector<SummaryShape> SummaryShapes()
{
    AnsiString chinese;
    AnsiString shortLines;
    const AnsiString zi = Gbk("书");
    const AnsiString comma = Gbk("，");
    while (chinese.size() < kSummaryBytes)
        chinese += chinese.size() % 74 == 72 ? comma : zi;
    while (shortLines.size() < kSummaryBytes)
        shortLines += Gbk("一行短短的字\r\n");
    return {
        { "one unbroken line of ASCII letters", AnsiString(kSummaryBytes, 'a') },
        { "one line of Chinese", chinese },
        // Joined into one line for the view, as every summary is.
        { "short lines", shortLines },
        { "empty lines", AnsiString("\r\n").repeated(kSummaryBytes / 2) },
    };
}

QString WriteBookWithSummary(const QString& folder, const QString& name, const AnsiString& summary)
{
    const QString path = folder + u'/' + name + U(".pfq");
    QFile::remove(path);
    if (!WriteSampleBook(path))
        return {};
    BookDatabase db;
    if (db.open(path, BookKey::Book) != BookOpenResult::Ok)
        return {};
    db.execute("update books set Summary = :s", { { "s", BookValue::fromText(summary) } });
    return path;
}

// A right click at local of control and the item of that caption in the menu it opens. The menu
// runs its own loop until it is done, so the item is clicked from within that loop; a menu that
// does not come within 10 seconds fails.
bool ChooseFromContextMenu(QWidget* control, QPoint local, const QString& caption)
{
    bool chosen = false;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (QApplication::activePopupWidget()) {
            poll.stop();
            chosen = ClickMenuItem(caption);
        } else if (waited.elapsed() > 10000) {
            poll.stop();
        }
    });
    poll.start(10);
    if (!RightClickControlAt(control, local))
        return false;
    RunEventsUntil([&] { return !poll.isActive(); });
    if (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
    return chosen;
}

QString ExpectedViewText(const QString& book)
{
    return FromAnsi(GetBookPropertiesText(book)).replace(U("\r\n"), U("\n"));
}

} // namespace

TEST(SorvikLongSummary, Window_showsTheWholeSummaryInBoundedBlocksAndCopiesItWhole)
{
    const QString folder = MakeTestFolder(U("long-summary-window"));
    int shape = 0;
    for (const SummaryShape& c : SummaryShapes()) {
        SCOPED_TRACE(c.name);
        const QString book = WriteBookWithSummary(folder, U("shape") + QString::number(shape++), c.summary);
        ASSERT_FALSE(book.isEmpty());
        std::unique_ptr<TFrm_ReadTool> window;
        ASSERT_TRUE(StartReaderTool({ book, U("v") }, window));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_FALSE(window->grab().isNull());
        auto* view = FindNamed<QPlainTextEdit>(window.get(), "SynEdit1");
        for (QTextBlock block = view->document()->firstBlock(); block.isValid(); block = block.next()) {
            if (block.length() > 4097) {
                ADD_FAILURE() << "a block of " << block.length() - 1 << " characters";
                break;
            }
        }

        // 全选 and 复制 of the text's pop-up menu give the text as the book holds it.
        QApplication::clipboard()->clear();
        const QPoint inside(view->viewport()->width() / 2, view->viewport()->height() / 2);
        ASSERT_TRUE(ChooseFromContextMenu(view->viewport(), inside, U("全选")));
        ASSERT_TRUE(ChooseFromContextMenu(view->viewport(), inside, U("复制")));
        const QString expected = ExpectedViewText(book);
        EXPECT_GT(expected.size(), 100 * 1024);
        EXPECT_TRUE(QApplication::clipboard()->text() == expected) << "the copy differs";
        window->close();
    }
}

TEST(SorvikLongSummary, Program_showsItsWindowAtOnceAndEndsBySigterm)
{
    const QString folder = MakeTestFolder(U("long-summary-program"));
    int shape = 0;
    for (const SummaryShape& c : SummaryShapes()) {
        SCOPED_TRACE(c.name);
        const QString book = WriteBookWithSummary(folder, U("shape") + QString::number(shape++), c.summary);
        ASSERT_FALSE(book.isEmpty());
        const QString windows = folder + U("/windows-") + QString::number(shape);
        QProcess sorvik;
        QProcessEnvironment env = ChildProgramEnvironment();
        env.insert(U("TAVIO_WINDOW_LOG"), windows);
        sorvik.setProcessEnvironment(env);
        sorvik.start(U(SORVIK_EXE), { book, U("v") });
        ASSERT_TRUE(sorvik.waitForStarted(kPromptMs));
        EXPECT_TRUE(RunEventsUntil(
            [&] {
                return ReadTestFile(windows).contains("TFrm_ReadTool\n")
                    || sorvik.state() == QProcess::NotRunning;
            },
            kPromptMs))
            << "no window came";
        EXPECT_EQ(sorvik.state(), QProcess::Running);
        sorvik.terminate();
        const bool ended = sorvik.waitForFinished(kPromptMs);
        EXPECT_TRUE(ended) << "SIGTERM did not end it";
        if (!ended) {
            sorvik.kill();
            sorvik.waitForFinished(kPromptMs);
            continue;
        }
        EXPECT_EQ(sorvik.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(sorvik.exitCode(), 0);
    }
}

TEST(SorvikLongSummary, CloseOnADesktop_takesTheWindowOffTheScreenAndEndsTheProgram)
{
    TTestDesk desk(U("sorvik-close"));
    ASSERT_TRUE(desk.ready()) << desk.why().toStdString();
    const std::vector<SummaryShape> shapes = SummaryShapes();
    const QString book = WriteBookWithSummary(desk.folder(), U("unbroken"), shapes.front().summary);
    ASSERT_FALSE(book.isEmpty());

    // Where 关闭 is drawn, in the same window laid out here with the skins of the application
    // folder, as a share of the window's width and height.
    QPointF closeAt;
    {
        SetAppFolder(U(TAVIO_APP_DIR));
        std::unique_ptr<TFrm_ReadTool> window;
        ASSERT_TRUE(StartReaderTool({ book, U("v") }, window));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        auto* button = FindNamed<QPushButton>(window.get(), "btn_ViewClose");
        const QPoint centre = button->mapTo(window.get(), button->rect().center());
        closeAt = QPointF(double(centre.x()) / window->width(), double(centre.y()) / window->height());
        window->close();
        SetAppFolder(QString());
    }

    QProcess sorvik;
    sorvik.setProcessEnvironment(desk.environment(ChildProgramEnvironment()));
    sorvik.start(U(SORVIK_EXE), { book, U("v") });
    ASSERT_TRUE(sorvik.waitForStarted(kPromptMs));
    ASSERT_TRUE(RunEventsUntil(
        [&] { return !desk.shownWindow(U("Sorvik")).isEmpty() || sorvik.state() == QProcess::NotRunning; },
        kPromptMs));
    ASSERT_EQ(sorvik.state(), QProcess::Running);
    ASSERT_TRUE(desk.clickAt(U("Sorvik"), closeAt.x(), closeAt.y()));
    EXPECT_TRUE(RunEventsUntil([&] { return desk.shownWindow(U("Sorvik")).isEmpty(); }, kPromptMs))
        << "the window stays on the screen";
    // Waited for with the events running, which see the end as it comes.
    EXPECT_TRUE(RunEventsUntil([&] { return sorvik.state() == QProcess::NotRunning; }, kPromptMs));
    EXPECT_EQ(sorvik.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sorvik.exitCode(), 0);
    if (sorvik.state() != QProcess::NotRunning) {
        sorvik.kill();
        sorvik.waitForFinished(kPromptMs);
    }
}
