/*
 * Drives TAnnotationEditor and TAnnotationToolBar with real mouse, key and input-method events on
 * a window built around a test book's page. It then checks the page's controls, the pixels of the
 * page bitmap, the messages the editor gave and the rows stored in the book. Each test builds a
 * Desk, which loads the page and hooks the editor's callbacks: messages are collected, questions
 * are answered yes, and the callout text comes from a set answer unless a test clears that
 * callback to get the real dialog. Modal dialogs and menus run their own event loops while the
 * test's call waits, so they are answered from 20 ms timers.
 */
#include "annotationeditor.h"
#include "annotationtoolbar.h"
#include "annotationtools.h"
#include "clicks.h"
#include "commentmemo.h"
#include "commentpictures.h"
#include "commentstore.h"
#include "frminputtext.h"

#include "annotationtestkit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const TCommentPictures& Pictures()
{
    // Loaded on first use and shared by every Desk in the run, so icon checks compare against the
    // same images the tool bar was given.
    static const TCommentPictures pictures = LoadCommentPictures(QString());
    return pictures;
}

// The page box of a test: shows the page bitmap at its (0, 0), as the reader's page view does.
class PageBox : public QWidget
{
public:
    explicit PageBox(QWidget* parent)
        : QWidget(parent)
    {
    }
    // Not owned: Desk points it at its own bitmap, which the page draws its annotations into.
    QImage* bitmap = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (bitmap)
            p.drawImage(0, 0, *bitmap);
    }
};

// A window with the tool bar above a page box over the first body page of a real book.
struct Desk
{
    TestBook book;
    QWidget window;
    PageBox* box;
    QImage bitmap = MakeTestPage(800, 320);
    // The page that holds the annotation controls; the constructor hands it to the editor by
    // reference.
    TAnnotationPage page { Pictures() };
    TAnnotationEditor* editor;
    TAnnotationToolBar* toolbar;
    // Every text the editor passed to showMessage, in order; tests compare the whole list with
    // what they expect.
    QStringList messages;
    // What inputCalloutText answers while a test leaves it hooked; the single-text row of the tool
    // table checks that 单行批注 is stored.
    std::optional<TCalloutText> calloutAnswer = TCalloutText { A("单行批注"), true };

    explicit Desk(const char* folder)
        : book(QString::fromUtf8(folder))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        box = new PageBox(&window);
        box->bitmap = &bitmap;
        box->setFixedSize(bitmap.size());
        editor = new TAnnotationEditor(box, page, &window);
        toolbar = new TAnnotationToolBar(*editor, Pictures(), &window);
        layout->addWidget(toolbar);
        layout->addWidget(box);
        editor->database = [this] { return &book.db; };
        editor->showMessage = [this](const QString& text) { messages << text; };
        // Any question the editor asks is answered yes without showing a dialog.
        editor->confirm = [](const QString&) { return true; };
        editor->inputCalloutText = [this] { return calloutAnswer; };
        Load();
        window.show();
        window.activateWindow();
        // Key clicks sent to the window need it to be active; the check fails the test if
        // activation never comes.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void Load()
    {
        // A fresh bitmap on each load, so annotations drawn before a reopen do not linger in the
        // pixels.
        bitmap = MakeTestPage(800, 320);
        page.Load(book.db, book.pageId, 3, 1.0, &bitmap);
        // The editor is told after every load, so the state of its tools follows the page just
        // loaded.
        editor->PageChanged();
    }
    // Saves the page, opens the book file anew and loads the page from it.
    void Reopen()
    {
        // ASSERT in a void helper ends only this helper on failure; the failure is still recorded
        // against the test.
        ASSERT_TRUE(page.Save(book.db));
        // The page lets go of its controls before the book file is opened again, so what Load
        // reads next comes from the file alone.
        page.Free(false);
        book.Open();
        Load();
    }
    bool ChooseTool(const char* action) { return ClickActionButton(toolbar, editor->Action(action)); }
    void Drag(
        QPoint from, std::initializer_list<QPoint> via, QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        // Moves to the start first, so the widget sees the pointer arrive before the press.
        QTest::mouseMove(box, from);
        QTest::mousePress(box, button, {}, from);
        for (QPoint p : via)
            QTest::mouseMove(box, p);
        // The last move goes to the release point, so the editor has the end position even when
        // via is empty.
        QTest::mouseMove(box, to);
        QTest::mouseRelease(box, button, {}, to);
    }
    // A press and release at one point with no move between; the label tool needs this, because
    // any move cancels it.
    void Click(QPoint at) { Drag(at, {}, at); }
    // A right click at an annotation, then the item of its menu.
    bool ChooseFromCommentMenu(QPoint at, const char* action)
    {
        Drag(at, {}, at, Qt::RightButton);
        QMenu* menu = editor->CommentMenu();
        // false when the right click did not bring up the annotation menu.
        if (!menu->isVisible())
            return false;
        QAction* item = editor->Action(action);
        // Clicks the centre of the item's own rectangle, so the action runs through the menu as a
        // user's click would.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        return true;
    }
};

struct ToolCase
{
    const char* action;
    QPoint from;
    std::vector<QPoint> via;
    QPoint to;
    int made; // the kind made, or ckNone
    const char* message; // UTF-8, "" for none
};

} // namespace

TEST(AnnotationEditor, EachTool_pressDragRelease_makesItsKind_orSaysWhyNot)
{
    // Each tool has a smallest size. For the texture line, 8 pixels across (40 to 48) is enough
    // and 7 (40 to 47) is not. A highlight needs 30 (40 to 70), and 29 fails. For single-line
    // text, 49 wide (60 to 109) is too small, and a drag at y 20 fails for want of height. For a
    // text box, 29 wide (60 to 89) is too small.
    const std::vector<ToolCase> cases = {
        { "ACmLine", { 40, 100 }, { { 90, 102 } }, { 140, 104 }, ckLine, "" },
        { "ACmLine", { 40, 100 }, {}, { 47, 100 }, ckNone, "不能插入批注，因为画出的尺寸太小。" },
        { "ACmLine", { 40, 100 }, {}, { 40, 130 }, ckNone, "" }, // no move across: silent
        { "ACmTextureLine", { 40, 100 }, {}, { 48, 100 }, ckTextureLine, "" },
        { "ACmTextureLine", { 40, 100 }, {}, { 47, 100 }, ckNone, "不能插入批注，因为画出的尺寸太小。" },
        { "ACmHighlight", { 40, 100 }, {}, { 70, 100 }, ckHighlight, "" },
        { "ACmHighlight", { 40, 100 }, {}, { 69, 100 }, ckNone, "不能插入批注，因为画出的尺寸太小。" },
        { "ACmPencil", { 40, 100 }, { { 50, 120 }, { 60, 90 } }, { 70, 110 }, ckPencil, "" },
        { "ACmPencil", { 40, 100 }, { { 41, 101 } }, { 42, 102 }, ckNone,
            "不能插入批注，因为画出的尺寸太小。" },
        { "ACmLabel", { 200, 150 }, {}, { 200, 150 }, ckLabel, "" },
        { "ACmLabel", { 200, 150 }, { { 230, 150 } }, { 260, 150 }, ckNone, "" }, // moving cancels
        { "ACmSingleText", { 60, 150 }, {}, { 200, 150 }, ckSingleText, "" },
        { "ACmSingleText", { 60, 150 }, {}, { 109, 150 }, ckNone, "不能插入批注，因为画出的尺寸太小。" },
        { "ACmSingleText", { 60, 20 }, {}, { 200, 20 }, ckNone, "这里不能插入批注，因为高度不够。" },
        { "ACmMemo", { 60, 100 }, { { 120, 140 } }, { 200, 180 }, ckMemo, "" },
        { "ACmMemo", { 60, 100 }, {}, { 200, 110 }, ckNone, "不能插入批注，因为因为画出的尺寸太小。" },
        { "ACmMemo", { 60, 100 }, {}, { 89, 180 }, ckNone, "不能插入批注，因为画出的尺寸太小。" },
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(
            std::string(c.action) + " to " + std::to_string(c.to.x()) + "," + std::to_string(c.to.y()));
        // A new Desk for each row, so no annotation, message or chosen tool carries over from the
        // row before.
        Desk desk("AnnotationEditorTools");
        // A copy of the pixels before drawing; a row that makes nothing must leave them exactly as
        // they were.
        const QImage before = desk.bitmap;
        ASSERT_TRUE(desk.ChooseTool(c.action));
        EXPECT_EQ(desk.editor->CurrentTool(), c.made == ckNone ? desk.editor->CurrentTool() : c.made);
        QTest::mouseMove(desk.box, c.from);
        QTest::mousePress(desk.box, Qt::LeftButton, {}, c.from);
        // A press with a drawing tool starts a drawing, even in the rows that end up making
        // nothing.
        EXPECT_TRUE(desk.editor->Drawing());
        for (QPoint p : c.via)
            QTest::mouseMove(desk.box, p);
        QTest::mouseMove(desk.box, c.to);
        QTest::mouseRelease(desk.box, Qt::LeftButton, {}, c.to);
        EXPECT_FALSE(desk.editor->Drawing());
        const TCommentControls& list = desk.page.Controls();
        if (c.made == ckNone) {
            EXPECT_EQ(list.Count(), 0);
            EXPECT_TRUE(SamePixels(desk.bitmap, before)) << "nothing made, nothing drawn";
        } else {
            ASSERT_EQ(list.Count(), 1);
            EXPECT_EQ(list.At(0)->Kind(), c.made);
            EXPECT_TRUE(list.At(0)->Selected());
            EXPECT_TRUE(desk.editor->SelectionShown());
            // An empty text box without a border is clear.
            if (c.made != ckMemo) {
                EXPECT_FALSE(SamePixels(desk.bitmap, before)) << "the new annotation is on the page";
            }
        }
        if (*c.message)
            EXPECT_EQ(desk.messages, QStringList { QString::fromUtf8(c.message) });
        else
            EXPECT_TRUE(desk.messages.isEmpty()) << desk.messages.join(u'|').toStdString();
        if (c.made == ckSingleText) {
            // The text came from calloutAnswer, which the hooked inputCalloutText returned.
            EXPECT_EQ(list.At(0)->Comment().Context(), A("单行批注"));
        }
        if (c.made == ckMemo) {
            EXPECT_TRUE(desk.editor->MemoShown()) << "a new text box opens its editor";
        }
        if (c.made == ckPencil) {
            // Four points: the press, the two moves between and the release each add one.
            EXPECT_EQ(list.At(0)->Points().size(), 4u) << "the stroke point by point";
        }
    }
}

TEST(AnnotationEditor, ToolsNeedAnEditablePage_andTheRightButtonDrawsNothing)
{
    Desk desk("AnnotationEditorNoTool");
    ASSERT_TRUE(desk.ChooseTool("ACmHighlight"));
    // A right-button drag with the highlight tool chosen makes nothing.
    desk.Drag({ 40, 100 }, {}, { 140, 100 }, Qt::RightButton);
    EXPECT_EQ(desk.page.Controls().Count(), 0);
    QApplication::closeAllWindows(); // the tool menu that popped up

    Desk cover("AnnotationEditorCover");
    cover.page.Free(false);
    cover.bitmap = MakeTestPage(800, 320);
    // Loads the same page with 1 where Load passes 3; the page loaded that way has its tools
    // disabled, and a left drag on it makes nothing.
    cover.page.Load(cover.book.db, cover.book.pageId, 1, 1.0, &cover.bitmap);
    cover.editor->PageChanged();
    EXPECT_FALSE(cover.editor->Action("ACmHighlight")->isEnabled()) << "no tools on the cover spread";
    cover.Drag({ 40, 100 }, {}, { 140, 100 });
    EXPECT_EQ(cover.page.Controls().Count(), 0);
}

TEST(AnnotationEditor, ThePressedOneOfAnOverlappingPair_isTheFrontOne)
{
    Desk desk("AnnotationEditorHit");
    TCommentControls& list = desk.page.Controls();
    TCommentControl* back = list.AddHighlight(&desk.bitmap, 40, 80, 120, 18);
    back->Paint();
    TCommentControl* front = list.AddHighlight(&desk.bitmap, 100, 84, 120, 18);
    front->Paint();
    // After this, front is at index 0, which the index checks below read as the front of the
    // stack.
    list.MoveToFront(front);

    desk.Click({ 130, 90 }); // inside both
    EXPECT_TRUE(front->Selected());
    EXPECT_FALSE(back->Selected());
    EXPECT_EQ(list.IndexOf(front), 0);
    EXPECT_EQ(list.IndexOf(back), 1) << "the one behind stays behind";

    desk.Click({ 50, 90 }); // the back one alone
    EXPECT_TRUE(back->Selected());
    EXPECT_FALSE(front->Selected());
    EXPECT_EQ(list.IndexOf(back), 0) << "pressing brings it forward";

    desk.Click({ 300, 250 }); // nothing there
    EXPECT_EQ(desk.page.Selected(), nullptr);
    EXPECT_FALSE(desk.editor->SelectionShown());
}

TEST(AnnotationEditor, ADraggedAnnotation_isSavedAtItsNewPlace_andALockedOneStays)
{
    Desk desk("AnnotationEditorDrag");
    {
        TCommentControls& list = desk.page.Controls();
        // Both controls are stored and read back before the drags, so the moves act on controls
        // loaded from the book.
        list.AddHighlight(&desk.bitmap, 40, 80, 120, 18)->Paint();
        TCommentControl* locked = list.AddLabel(&desk.bitmap, 300, 200, 16, 16, Pictures().label);
        locked->SetLocked(true);
        locked->Paint();
        desk.Reopen();
    }
    ASSERT_EQ(desk.page.Controls().Count(), 2);
    // Pressed at (60, 88) inside the highlight and released at (100, 118): a move of (40, 30).
    desk.Drag({ 60, 88 }, { { 80, 100 } }, { 100, 118 });
    // The locked label is pressed inside and dragged by (-55, -55); it must stay where it was.
    desk.Drag({ 305, 205 }, { { 280, 180 } }, { 250, 150 });
    desk.Reopen();

    ASSERT_EQ(desk.page.Controls().Count(), 2);
    const TCommentControl* highlight = nullptr;
    const TCommentControl* label = nullptr;
    for (const TCommentControl* c : desk.page.Controls().Snapshot())
        (c->Kind() == ckHighlight ? highlight : label) = c;
    ASSERT_TRUE(highlight && label);
    EXPECT_EQ(highlight->InnerRect(), QRect(80, 110, 120, 18)) << "moved by (40, 30) and found there";
    EXPECT_EQ(label->InnerRect(), QRect(300, 200, 16, 16)) << "locked: selected but not moved";
    // Still two rows: moving did not add rows.
    EXPECT_EQ(desk.book.Count("select count(*) from Comments"), 2);
}

TEST(AnnotationEditor, TextTypedInPlace_isStored_andNoReaderKeyActsMeanwhile)
{
    Desk desk("AnnotationEditorText");
    // A window shortcut on K counts how often it fires. While the text editor has focus, a K must
    // reach the editor as a letter and not fire the shortcut.
    int kPresses = 0;
    auto* key = new QAction(&desk.window);
    key->setShortcut(QKeySequence(Qt::Key_K));
    desk.window.addAction(key);
    QObject::connect(key, &QAction::triggered, [&kPresses] { ++kPresses; });

    ASSERT_TRUE(desk.ChooseTool("ACmMemo"));
    desk.Drag({ 60, 100 }, { { 150, 150 } }, { 240, 200 });
    ASSERT_TRUE(desk.editor->MemoShown());
    TCommentMemo* memo = desk.editor->Memo();
    EXPECT_TRUE(memo->hasFocus());
    QTest::keyClicks(memo, QStringLiteral("kind words"));
    QTest::keyClick(memo, Qt::Key_N); // the no-tool key, typed
    EXPECT_EQ(kPresses, 0) << "K typed in the editor is a letter";
    EXPECT_EQ(desk.editor->CurrentTool(), ckMemo);
    // keyClicks gives "kind words" and the N key adds a lower-case n; the control's text is
    // checked before the editor closes.
    EXPECT_EQ(desk.page.Controls().At(0)->Comment().Context(), A("kind wordsn"));

    ASSERT_TRUE(desk.ChooseTool("ACmNone"));
    desk.Click({ 400, 290 }); // the page outside: the editor goes
    EXPECT_FALSE(desk.editor->MemoShown());
    QTest::keyClick(&desk.window, Qt::Key_K);
    EXPECT_EQ(kPresses, 1) << "the keys are back";

    // The line's text is typed in the editor a double click opens (at least 200 x 80).
    ASSERT_TRUE(desk.ChooseTool("ACmLine"));
    // An 80-pixel line at y 250; the double click at its middle, (80, 250), opens the text editor
    // for it.
    desk.Drag({ 40, 250 }, {}, { 120, 250 });
    ASSERT_TRUE(desk.ChooseTool("ACmNone"));
    QTest::mouseDClick(desk.box, Qt::LeftButton, {}, QPoint(80, 250));
    ASSERT_TRUE(desk.editor->MemoShown());
    EXPECT_GE(memo->width(), 200);
    EXPECT_GE(memo->height(), 80);
    EXPECT_LE(memo->geometry().bottom(), desk.box->height() - 1) << "kept inside the page";
    QTest::keyClicks(memo, QStringLiteral("under"));
    // A click elsewhere on the page closes the editor and gives "under" to the line.
    desk.Click({ 400, 20 });

    desk.Reopen();
    std::map<int, AnsiString> texts;
    for (const TCommentControl* c : desk.page.Controls().Snapshot())
        texts[c->Kind()] = c->Comment().Context();
    EXPECT_EQ(texts[ckMemo], A("kind wordsn"));
    EXPECT_EQ(texts[ckLine], A("under"));
}

TEST(AnnotationEditor, TheCalloutDialog_givesTheText_andTheAutoWidthChoice)
{
    Desk desk("AnnotationEditorCallout");
    desk.editor->inputCalloutText = nullptr; // the real dialog
    bool answered = false;
    // The user answers the dialog once it is up.
    QTimer poll;
    poll.setInterval(20);
    // The timer fires inside the dialog's own loop. It types the text, clicks the tick box once
    // (it starts ticked, so this unticks it) and clicks 完成. If that click fails it rejects the
    // dialog, so the test cannot hang.
    QObject::connect(&poll, &QTimer::timeout, [&answered, &poll] {
        auto* dialog = qobject_cast<Tfrm_inputText*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        QTest::keyClicks(dialog->mem_cmText, QStringLiteral("see here"));
        ClickControl(dialog->chk_autolineWidth);
        answered = ClickControl(dialog->btn_ok);
        if (!answered)
            dialog->reject();
    });
    poll.start();
    ASSERT_TRUE(desk.ChooseTool("ACmSingleText"));
    // Drag returns only after the dialog has closed, so answered is already set when it is
    // checked.
    desk.Drag({ 60, 150 }, {}, { 300, 150 });
    ASSERT_TRUE(answered);
    ASSERT_EQ(desk.page.Controls().Count(), 1);
    const TCommentControl* callout = desk.page.Controls().At(0);
    EXPECT_EQ(callout->Comment().Context(), A("see here"));
    EXPECT_EQ(callout->RectWidth(), 240 - 40) << "not fitted to the text: the box was unticked";
}

TEST(AnnotationEditor, AStyleBox_changesTheSelection_andThePreset_orThePresetAlone)
{
    Desk desk("AnnotationEditorStyle");
    ASSERT_TRUE(desk.ChooseTool("ACmHighlight"));
    // Read before any change, so each step below is checked as a difference from this value.
    const int before = desk.page.Presets().CommentStyle(ckHighlight).Alpha();
    desk.toolbar->Cmb_cmAlpha->setFocus();
    QTest::keyClick(desk.toolbar->Cmb_cmAlpha, Qt::Key_Down); // one item down: 10 % less
    EXPECT_EQ(desk.page.Presets().CommentStyle(ckHighlight).Alpha(), before - 10);
    // With nothing selected, the alpha box changes only the highlight preset and makes no
    // annotation.
    EXPECT_EQ(desk.page.Controls().Count(), 0);

    desk.Drag({ 40, 100 }, {}, { 140, 100 });
    ASSERT_EQ(desk.page.Controls().Count(), 1);
    TCommentControl* made = desk.page.Controls().At(0);
    // A new highlight takes its style from the preset.
    EXPECT_EQ(made->Style().Alpha(), before - 10);
    desk.toolbar->Cmb_cmAlpha->setFocus();
    // The new highlight is still selected, so the same key changes both it and the preset, 20
    // below the start in all.
    QTest::keyClick(desk.toolbar->Cmb_cmAlpha, Qt::Key_Down);
    EXPECT_EQ(made->Style().Alpha(), before - 20);
    EXPECT_EQ(desk.page.Presets().CommentStyle(ckHighlight).Alpha(), before - 20);
    // The top byte of the colour must be the alpha byte that AlphaByteOfPercent gives for the
    // percentage.
    EXPECT_EQ(made->Style().Color() >> 24, uint(AlphaByteOfPercent(before - 20)));
    EXPECT_FALSE(desk.toolbar->ColorCmb_Pen->isEnabled()) << "a highlight has no pen";
}

TEST(AnnotationEditor, DeleteKeyAndDeleteAll_removeRowsAndPoints)
{
    Desk desk("AnnotationEditorDelete");
    ASSERT_TRUE(desk.ChooseTool("ACmPencil"));
    // The first stroke stores 4 points (press, two moves, release) and the second 3 (press, one
    // move, release): 7 rows in points after the reopen.
    desk.Drag({ 40, 100 }, { { 60, 130 }, { 80, 90 } }, { 100, 120 });
    desk.Drag({ 200, 100 }, { { 220, 130 } }, { 260, 90 });
    desk.Reopen();
    ASSERT_EQ(desk.book.Count("select count(*) from points"), 7);

    desk.Click({ 60, 110 });
    ASSERT_NE(desk.page.Selected(), nullptr);
    desk.box->setFocus();
    // Delete is sent to the window with the box focused; it removes the selected stroke, its row
    // and its 4 points, leaving 3.
    QTest::keyClick(&desk.window, Qt::Key_Delete);
    EXPECT_EQ(desk.page.Controls().Count(), 1);
    EXPECT_EQ(desk.book.Count("select count(*) from Comments"), 1);
    EXPECT_EQ(desk.book.Count("select count(*) from points"), 3);

    // The annotation menu's delete-all removes every annotation of the page, with its row and its
    // points.
    ASSERT_TRUE(desk.ChooseFromCommentMenu({ 220, 110 }, "ACmDeleteAll"));
    EXPECT_EQ(desk.page.Controls().Count(), 0);
    EXPECT_EQ(desk.book.Count("select count(*) from Comments"), 0);
    EXPECT_EQ(desk.book.Count("select count(*) from points"), 0);
}

TEST(AnnotationToolBar, ToolButtonsShowTheirIcons_withTheHintAsTooltip_andTheSwitchTogglesItsIcon)
{
    Desk desk("toolicons");
    // Counts the actions in the order listed, which is the index ToolIcon takes: ACmNone is 0.
    int kind = 0;
    for (const char* name : { "ACmNone", "ACmLine", "ACmTextureLine", "ACmHighlight", "ACmPencil", "ACmLabel",
             "ACmSingleText", "ACmMemo" }) {
        QAction* tool = desk.editor->Action(name);
        auto* button = desk.toolbar->ButtonOf(tool);
        ASSERT_TRUE(button) << name;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << name;
        // The icon is drawn at kCommentIconSize and converted to the pictures' format, so the two
        // images compare pixel for pixel.
        EXPECT_EQ(button->icon()
                      .pixmap(kCommentIconSize)
                      .toImage()
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied),
            Pictures().ToolIcon(kind))
            << name;
        EXPECT_EQ(button->toolTip(), tool->toolTip()) << name;
        EXPECT_TRUE(button->toolTip().startsWith(tool->text())) << name;
        ++kind;
    }
    EXPECT_EQ(desk.editor->Action("ACmLine")->toolTip(), QStringLiteral("直线批注"));
    EXPECT_TRUE(desk.ChooseTool("ACmPencil"));
    EXPECT_EQ(desk.editor->CurrentTool(), ckPencil);

    const auto switchIcon = [&] {
        return desk.toolbar->TB_Ctrl->icon()
            .pixmap(kCommentIconSize)
            .toImage()
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    // The switch starts by showing the options-shown picture; one click hides the option boxes and
    // swaps both the icon and the tooltip.
    EXPECT_EQ(switchIcon(), Pictures().optionsShown);
    ASSERT_TRUE(ClickActionButton(desk.toolbar, desk.toolbar->TB_Ctrl));
    EXPECT_TRUE(desk.toolbar->OptionsHidden());
    EXPECT_FALSE(desk.toolbar->Cmb_cmAlpha->isVisible());
    EXPECT_EQ(switchIcon(), Pictures().optionsHidden);
    EXPECT_EQ(desk.toolbar->TB_Ctrl->toolTip(), QStringLiteral("显示批注选项"));
    // A picture of the tool bar is saved to the test output folder for viewing; nothing checks it.
    desk.toolbar->grab().save(TestOutputFolder() + QStringLiteral("/annotation-toolbar.png"));
}

TEST(AnnotationToolBar, TexturePatternsShowAs70PixelStrips_andAClickChoosesThePatternAndTheTool)
{
    Desk desk("texturemenu");
    auto* button = desk.toolbar->ButtonOf(desk.editor->Action("ACmTextureLine"));
    ASSERT_TRUE(button);
    QMenu* menu = desk.toolbar->Pop_TextureLine;
    // The button runs its menu in a loop of its own: the menu is looked at and clicked from inside.
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    // The timer runs inside the button's menu loop; seen limits the checks to the first time the
    // menu is up.
    QObject::connect(&poll, &QTimer::timeout, menu, [&] {
        if (seen || !menu->isVisible())
            return;
        seen = true;
        poll.stop();
        ASSERT_EQ(menu->actions().size(), 18);
        // 18 patterns, each shown by a widget named Texture<n>Strip.
        for (int n = 0; n < 18; ++n) {
            SCOPED_TRACE(n);
            auto* strip = menu->findChild<QWidget*>(QStringLiteral("Texture%1Strip").arg(n));
            ASSERT_TRUE(strip);
            EXPECT_TRUE(strip->isVisible());
            EXPECT_GE(strip->width(), 70);
            // The pattern repeats across the strip: its far end shows the tile as its start does.
            const QImage shown = strip->grab().toImage();
            int drawn = 0;
            // Columns 60 to 69, read at x + 3 in the grab, must hold some pixel that is not white,
            // which shows the tile is repeated out to 70 pixels.
            for (int x = 60; x < 70; ++x)
                for (int y = 0; y < shown.height(); ++y)
                    drawn += QColor(shown.pixel(3 + x, y)) != QColor(Qt::white) ? 1 : 0;
            EXPECT_GT(drawn, 0) << "the strip is drawn to its end";
        }
        menu->grab().save(TestOutputFolder() + QStringLiteral("/texture-menu.png"));
        // Clicking the strip at index 5 picks that pattern and the texture line tool. The menu is
        // closed if it stays open, so the button's loop ends.
        ClickControl(menu->findChild<QWidget*>(QStringLiteral("Texture5Strip")));
        if (menu->isVisible())
            menu->close();
    });
    poll.start();
    // The arrow at the right of the button drops the menu.
    ASSERT_TRUE(ClickControlAt(button, QPoint(button->width() - 3, button->height() / 2)));
    // The click returns only after the menu loop has ended.
    poll.stop();
    ASSERT_TRUE(seen) << "the menu came";
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(desk.page.Presets().TextureIndex, 5);
    EXPECT_EQ(desk.editor->CurrentTool(), ckTextureLine);
}

// What an input method commits, as it commits Chinese text.
void Commit(QWidget* editor, const QString& text)
{
    // The whole text arrives as one committed string with no preedit, as an input method's
    // finished text does.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(editor, &event);
}

TEST(AnnotationEditor, CharactersGbkCannotHold_areNamedWhenTheTextIsCommitted_typedPastedOrInTheCallout)
{
    const QString emoji = QString::fromUtf8("好\xF0\x9F\x98\x80"); // 好 and a face GBK has no code for
    const struct
    {
        const char* way;
        QString text;
        bool lost;
    } cases[] = {
        { "typed", emoji, true },
        { "pasted", QStringLiteral("한글"), true },
        { "typed in GBK", QStringLiteral("好书"), false },
        { "callout", emoji, true },
        { "callout in GBK", QStringLiteral("好书"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        Desk desk("AnnotationEditorLost");
        // Callout rows go through the real dialog; the other rows use a text box, typed into or
        // pasted into.
        const bool callout = QString::fromLatin1(c.way).startsWith(QLatin1String("callout"));
        QTimer poll;
        poll.setInterval(20);
        if (callout) {
            desk.editor->inputCalloutText = nullptr; // the real dialog
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* dialog = qobject_cast<Tfrm_inputText*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                poll.stop();
                Commit(dialog->mem_cmText, c.text);
                if (!ClickControl(dialog->btn_ok))
                    dialog->reject();
            });
            poll.start();
            ASSERT_TRUE(desk.ChooseTool("ACmSingleText"));
            desk.Drag({ 60, 150 }, {}, { 300, 150 });
        } else {
            ASSERT_TRUE(desk.ChooseTool("ACmMemo"));
            desk.Drag({ 60, 100 }, { { 150, 150 } }, { 240, 200 });
            ASSERT_TRUE(desk.editor->MemoShown());
            TCommentMemo* memo = desk.editor->Memo();
            if (QString::fromLatin1(c.way) == QLatin1String("pasted")) {
                QApplication::clipboard()->setText(c.text);
                // Ctrl+V pastes the clipboard into the text box.
                QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
            } else {
                Commit(memo, c.text);
            }
            EXPECT_TRUE(desk.messages.isEmpty()) << "nothing is said while typing";
            ASSERT_TRUE(desk.ChooseTool("ACmNone"));
            desk.Click({ 400, 290 }); // the page outside: the text is committed
            EXPECT_FALSE(desk.editor->MemoShown());
        }
        ASSERT_EQ(desk.page.Controls().Count(), 1);
        // The stored text must equal ToAnsi of what was entered, whatever ToAnsi makes of
        // characters GBK cannot hold.
        EXPECT_EQ(desk.page.Controls().At(0)->Comment().Context(), ToAnsi(c.text));
        // Exactly one LostCharactersText message in rows that lose characters and none in the
        // others; in text-box rows no message may come before the commit.
        EXPECT_EQ(
            desk.messages, c.lost ? QStringList { TAnnotationPage::LostCharactersText() } : QStringList());
    }
}
