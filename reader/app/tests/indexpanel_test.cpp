// The reader's table of contents: the panel over the left-hand page, its item layout, and
// adding, renaming, deleting and jumping to entries, stored in the book.
#include "indexpanel.h"

#include "clicks.h"
#include "frmmain.h"
#include "indexlayout.h"
#include "messagebox.h"
#include "pageview.h"
#include "readerpanels.h"
#include "settings.h"
#include "textmodeeditor.h"
#include "viewlayout.h"
#include "windowtestsupport.h"

#include <QAction>
#include <QListWidget>
#include <QTextCursor>
#include <QTimer>

TEST(IndexLayout, ItemHeightsNumbersAndColumns)
{
    TindexTemplate tpl;
    const int heights[] = { 20, 40, 30, 40 };
    for (int style = 0; style < 4; ++style) {
        tpl.Style = style;
        EXPECT_EQ(IndexItemHeight(tpl), heights[style]) << style;
    }
    tpl.itemheight = 26;
    EXPECT_EQ(IndexItemHeight(tpl), 26);

    tpl.Style = 0;
    tpl.Brackets = 1;
    EXPECT_EQ(IndexNumberText(12, tpl), AnsiString("[ 12]"));
    tpl.Brackets = 5;
    tpl.LargeNumber = true;
    EXPECT_EQ(IndexNumberText(12, tpl), Gbk("【 一二】")); // digit by digit
    tpl.Style = 3;
    tpl.Brackets = 0;
    tpl.LargeNumber = false;
    tpl.Connectors = "...";
    EXPECT_EQ(IndexNumberText(7, tpl), AnsiString(" ...  7"));

    TIndexItemInput in;
    in.item = QRect(0, 40, 300, 20);
    in.listWidth = 300;
    in.scrollBarWidth = 16;
    in.numberColumnWidth = 40;
    in.fontHeight = 14;
    const TIndexItemGeometry zero = IndexItemGeometry(in);
    EXPECT_EQ(zero.title.left(), 10);
    EXPECT_EQ(zero.number.left(), 300 - 16 - 40);
    EXPECT_EQ(zero.title.top(), 43); // centred on the font height
    in.style = 1;
    const TIndexItemGeometry one = IndexItemGeometry(in);
    EXPECT_EQ(one.title.left(), 82);
    EXPECT_TRUE(one.numberRight);
    EXPECT_FALSE(one.rule.isNull());
    in.innerPage = false;
    EXPECT_EQ(IndexItemGeometry(in).title.left(), 12);
    EXPECT_TRUE(IndexItemGeometry(in).rule.isNull());

    EXPECT_EQ(IndexHeaderHeight(3, QSize(200, 50), 400), 100);
    EXPECT_EQ(IndexHeaderHeight(1, QSize(200, 50), 400), 50);
    EXPECT_EQ(IndexHeaderRect(2, QSize(200, 50), QSize(400, 50)), QRect(200, 0, 200, 50));
}

namespace {

class IndexPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetQuietReaderSettings();
        TavioSet.FullScreen = true;
        SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("books"));
        book = MakeBook(folder, QStringLiteral("toc.pfq"));
        std::vector<PageSpec> pages { PageSpec(
            0, 0, false, "", "", 1, EncodePicturePage(Jpeg({ 100, 140 }))) };
        for (int k = 1; k <= 8; ++k)
            pages.push_back(PageSpec(2, k, k == 3 || k == 6,
                k == 3       ? "第三章"
                    : k == 6 ? "第六章"
                             : "",
                "", 2, EncodeTextPage(Gbk("正文"), true)));
        AddPages(book, pages);
    }
    QStringList Captions(TFrm_main& window) const
    {
        QStringList captions;
        for (const TPageListItem& item : window.Session().lst_index())
            captions << FromAnsi(item.caption);
        return captions;
    }
    QString folder;
    QString book;
};

} // namespace

TEST_F(IndexPanelTest, panelOverTheLeftPageAddsRenamesDeletesAndGoes)
{
    {
        ScopedDialogAnswers answers;
        TFrm_main window(book, false);
        ASSERT_TRUE(window.FormCreate());
        ActivateWindow(window);
        auto* view = FindNamed<TPageView>(&window, "PB");
        PressKey(window, Qt::Key_P);
        auto* panel = FindNamed<TIndexPanel>(&window, "pnl_index");
        ASSERT_TRUE(panel && panel->isVisible());
        EXPECT_EQ(panel->geometry(),
            IndexPanelRect(FindNamed<QWidget>(&window, "pnl_main")->geometry(),
                FindNamed<QWidget>(&window, "pb_leftEdge")->width(), view->size()));
        EXPECT_EQ(panel->lst_index->count(), 2);
        // An item of the list's menu, on row as the rules see it.
        const auto listMenuItem = [&](int row, const char* caption) {
            EXPECT_TRUE(ClickRow(panel->lst_index, row));
            window.ApplicationEvents1ActionUpdate();
            EXPECT_TRUE(RightClickRow(panel->lst_index, row));
            EXPECT_TRUE(ClickMenuItem(QString::fromUtf8(caption)));
        };

        // The spread (1, 2) stands on page 2, which has no entry: it goes before 第三章, with its
        // title as typed.
        view->ShowPage(1);
        window.ApplicationEvents1ActionUpdate();
        answers.PresetInput(QStringLiteral("序'言"));
        PressKey(window, Qt::Key_Minus);
        EXPECT_EQ(Captions(window),
            (QStringList { QStringLiteral("[2页] 序'言"), QStringLiteral("[3页] 第三章"),
                QStringLiteral("[6页] 第六章") }));
        EXPECT_EQ(panel->currentRow(), 0);

        // Asked again from the list's menu: the page is already in.
        listMenuItem(0, "新增目录");
        EXPECT_EQ(answers.MessageTexts().last(), QStringLiteral("当前页(第2页)已经列入目录。"));

        // An empty title is refused; a new one renames.
        view->ShowPage(5);
        window.ApplicationEvents1ActionUpdate();
        answers.PresetInput(QStringLiteral(""));
        PressKey(window, Qt::Key_Minus);
        EXPECT_EQ(answers.MessageTexts().last(), QStringLiteral("目录标题不能为空，请输入一个目录标题"));
        EXPECT_EQ(Captions(window).size(), 3);
        answers.PresetInput(QStringLiteral("第三章 新"));
        listMenuItem(1, "修改目录");
        EXPECT_EQ(Captions(window)[1], QStringLiteral("[3页] 第三章 新"));

        listMenuItem(2, "跳转");
        EXPECT_EQ(view->navigator().position(), 7); // page 6 on the right of (6, 7)
        listMenuItem(2, "删除目录");
        EXPECT_EQ(Captions(window).size(), 2);
        window.SaveLastRead();
    }
    // The entries are in the book.
    ScopedDialogAnswers answers;
    TFrm_main again(book, false);
    ASSERT_TRUE(again.FormCreate());
    EXPECT_EQ(
        Captions(again), (QStringList { QStringLiteral("[2页] 序'言"), QStringLiteral("[3页] 第三章 新") }));
}

TEST_F(IndexPanelTest, theTextViewsSelectionTitlesTheCurrentPageOrRenamesItsEntry)
{
    ClearPendingQuit(); // the text view's menu runs a loop of its own
    ScopedDialogAnswers answers;
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    ActivateWindow(window);
    auto* view = FindNamed<TPageView>(&window, "PB");
    view->ShowPage(1); // the spread (1, 2) stands on page 2, which has no entry yet
    window.ApplicationEvents1ActionUpdate();
    // The text view's menu runs its own loop: the item is clicked once the menu is up.
    const auto titleFromSelection = [&](const QString& typed) {
        PressKey(window, Qt::Key_T);
        ASSERT_TRUE(view->textModeShown());
        // The first two characters selected with the mouse.
        TTextModeEditor* editor = view->TextEditor();
        QTextCursor at(editor->document());
        QTextCursor second(editor->document());
        second.setPosition(2);
        // The document is laid out in idle time: until then every place has the same rectangle.
        ASSERT_TRUE(RunEventsUntil(
            [&] { return editor->cursorRect(at).center() != editor->cursorRect(second).center(); }));
        const QPoint from = editor->cursorRect(at).center();
        const QPoint to = editor->cursorRect(second).center();
        // A click first puts away a selection the view may keep from before, which a press inside it
        // would start dragging instead of selecting anew.
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, to);
        QTest::mousePress(editor->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(editor->viewport(), to);
        QTest::mouseRelease(editor->viewport(), Qt::LeftButton, Qt::NoModifier, to);
        ASSERT_EQ(editor->textCursor().selectedText(), QStringLiteral("正文"));
        answers.PresetInput(typed);
        bool clicked = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &window, [&] {
            QWidget* menu = QApplication::activePopupWidget();
            if (!menu)
                return;
            poll.stop();
            clicked = ClickMenuItem(QStringLiteral("设置为目录标题"));
            if (QApplication::activePopupWidget() == menu)
                menu->close(); // the item did nothing
        });
        poll.start(20);
        QWidget* area = view->TextEditor()->viewport();
        ASSERT_TRUE(RightClickControlAt(area, QPoint(20, 20)));
        EXPECT_TRUE(clicked);
        PressKey(window, Qt::Key_T);
    };
    titleFromSelection(QStringLiteral("序章"));
    EXPECT_EQ(Captions(window),
        (QStringList {
            QStringLiteral("[2页] 序章"), QStringLiteral("[3页] 第三章"), QStringLiteral("[6页] 第六章") }));
    titleFromSelection(QStringLiteral("序章 新"));
    EXPECT_EQ(Captions(window),
        (QStringList { QStringLiteral("[2页] 序章 新"), QStringLiteral("[3页] 第三章"),
            QStringLiteral("[6页] 第六章") }));
    EXPECT_EQ(answers.InputPrompts().size(), 2);
}
