/*
 * Drives the TFrm_cm annotation-list dialog against a TestBook database, writing rows with AddRow
 * and giving the dialog PageNumberOf as its page lookup. The tests check that annotations are
 * grouped under page nodes, with an unknown page's node last, and that the chosen annotation fills
 * the editor and the writer label. They also check that Enter or a double-click emits
 * visitRequested, which annotation may be edited, the editor menu, the tree icons, and the style
 * boxes that act on a TAnnotationEditor's page.
 */
#include "frmcm.h"

#include "annotationeditor.h"
#include "annotationtoolbar.h"
#include "clicks.h"
#include "commentassets.h"
#include "commentpictures.h"
#include "commentstore.h"
#include "xserver.h"

#include "annotationtestkit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Writes one annotation of the given kind on pageId, with a fixed 50 by 18 box at 10,20 and the
// text and writer passed through A, and returns the id WriteCommentRecord gives the new row;
// pageId need not name an existing page.
qint64 AddRow(TestBook& book, qint64 pageId, int kind, const char* text, const char* writer = "")
{
    TCommentRecord r;
    r.pageId = pageId;
    r.kind = kind;
    r.left = 10;
    r.top = 20;
    r.width = 50;
    r.height = 18;
    r.context = A(text);
    r.writerName = A(writer);
    return WriteCommentRecord(book.db, r);
}

// The page lookup every dialog here gets: the pagenumber of the pages row with that id, or nullopt
// when no row has it, which is what the 99999 rows meet.
std::optional<int> PageNumberOf(TestBook& book, qint64 pageId)
{
    const BookValue v = book.db.scalar(
        "select pagenumber from pages where id = :id", { { "id", BookValue::fromInt(pageId) } });
    if (v.isNull())
        return std::nullopt;
    return v.asInt();
}

// Chinese comes through the input method: its committed text, to a widget that takes input
// methods (as the platform asks before it sends one).
void TypeThroughInputMethod(QWidget* widget, const QString& text)
{
    // Sends nothing to a widget without WA_InputMethodEnabled, so text offered to a widget that
    // refuses input methods never reaches it.
    if (!widget->testAttribute(Qt::WA_InputMethodEnabled))
        return;
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

// What the last visitRequested carried; -1 in both fields means no visit was asked for.
struct Visit
{
    int page = -1;
    qint64 id = -1;
};

} // namespace

TEST(AnnotationList, GroupsByPage_showsPlainText_andVisitsTheChosenOne)
{
    TestBook book(QStringLiteral("AnnotationListVisit"));
    // a carries markup and a writer, b a caption long enough to be shortened, c no writer; c is
    // the one the dialog opens with selected.
    const qint64 a = AddRow(book, book.pageId, ckHighlight, "<b>bold?</b> 第一页的批注", "读者");
    const qint64 b
        = AddRow(book, book.otherPageId, ckMemo, "第二页的一条很长很长很长很长很长很长很长的批注文字");
    const qint64 c = AddRow(book, book.pageId, ckLine, "another");
    AddRow(book, 99999, ckLine, "lost"); // a page the book does not have

    // The 1 is the page the reader shows and c the selected annotation: the checks below find page
    // 1's node open and c current.
    TFrm_cm dialog(
        book.db, [&book](qint64 id) { return PageNumberOf(book, id); }, 1, c);
    Visit visit;
    QObject::connect(&dialog, &TFrm_cm::visitRequested, [&visit](int page, qint64 id) {
        visit.page = page;
        visit.id = id;
    });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    QTreeWidget* tree = dialog.TV_A;
    // Three page nodes: page 1 with a and c, page 2 with b, and the 99999 row under the
    // unknown-page node, which comes last.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("第1页"));
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("第2页"));
    EXPECT_EQ(tree->topLevelItem(2)->text(0), QStringLiteral("第?页"));
    const QString shortened = tree->topLevelItem(1)->child(0)->text(0);
    EXPECT_TRUE(shortened.endsWith(QStringLiteral("..."))) << shortened.toStdString();
    // The shortened caption ends in "..." and measures at most 33 bytes once converted with
    // ToAnsi: 30 for the text and 3 for the dots.
    EXPECT_LE(ToAnsi(shortened).size(), 33);

    // The shown page's node is open with the selected annotation chosen.
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->data(0, TFrm_cm::kIdRole).toLongLong(), c);
    EXPECT_EQ(dialog.editor->toPlainText(), QStringLiteral("another"));
    // With no writer the label reads "批注者:"; with one, it shows the writer's name alone, as the
    // check on a below does.
    EXPECT_EQ(dialog.lab_writer->text(), QStringLiteral("批注者:"));

    ASSERT_TRUE(ClickItem(tree, tree->model()->index(0, 0, tree->model()->index(0, 0))));
    EXPECT_EQ(tree->currentItem()->data(0, TFrm_cm::kIdRole).toLongLong(), a);
    // The tags stay as typed: the editor shows the stored text plainly, not as rich text.
    EXPECT_EQ(dialog.editor->toPlainText(), QStringLiteral("<b>bold?</b> 第一页的批注")) << "plain text";
    EXPECT_EQ(dialog.lab_writer->text(), QStringLiteral("读者"));

    // Another page's annotation: Enter visits its page and closes.
    tree->topLevelItem(1)->setExpanded(true);
    // Page 2's node is expanded first so that its child has a rect the click can land on.
    ASSERT_TRUE(ClickItem(tree, tree->model()->index(0, 0, tree->model()->index(1, 0))));
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(visit.page, 2);
    EXPECT_EQ(visit.id, b);
    // Visiting emits the page number from the lookup (2), not the page id, and hides the dialog.
    EXPECT_FALSE(dialog.isVisible());
}

TEST(AnnotationList, AnEmptyBook_anUnknownPage_andADoubleClick)
{
    TestBook book(QStringLiteral("AnnotationListEmpty"));
    {
        // With no annotations the tree is empty and PageControl1 is hidden; isVisibleTo answers
        // even for a dialog never shown.
        TFrm_cm empty(
            book.db, [&book](qint64 id) { return PageNumberOf(book, id); }, 1, 0);
        EXPECT_EQ(empty.TV_A->topLevelItemCount(), 0);
        EXPECT_FALSE(empty.PageControl1->isVisibleTo(&empty));
    }
    AddRow(book, 99999, ckLine, "lost");
    const qint64 kept = AddRow(book, book.otherPageId, ckLine, "kept");
    TFrm_cm dialog(
        book.db, [&book](qint64 id) { return PageNumberOf(book, id); }, 1, 0);
    Visit visit;
    QObject::connect(&dialog, &TFrm_cm::visitRequested, [&visit](int page, qint64 id) {
        visit.page = page;
        visit.id = id;
    });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget* tree = dialog.TV_A;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    tree->expandAll();
    // The unknown page leads nowhere.
    const QModelIndex lost = tree->model()->index(0, 0, tree->model()->index(1, 0));
    ASSERT_TRUE(DoubleClickItem(tree, lost));
    // A row whose page has no number emits no visitRequested and leaves the dialog open.
    EXPECT_EQ(visit.page, -1);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_TRUE(DoubleClickItem(tree, tree->model()->index(0, 0, tree->model()->index(0, 0))));
    EXPECT_EQ(visit.page, 2);
    EXPECT_EQ(visit.id, kept);
}

TEST(AnnotationList, TheSelectedAnnotationsTextIsWrittenHere_othersAreReadOnly)
{
    TestBook book(QStringLiteral("AnnotationListEdit"));
    const qint64 selected = AddRow(book, book.pageId, ckMemo, "旧的文字");
    const qint64 other = AddRow(book, book.pageId, ckLine, "别的");
    TFrm_cm dialog(
        book.db, [&book](qint64 id) { return PageNumberOf(book, id); }, 1, selected);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget* tree = dialog.TV_A;
    ASSERT_EQ(tree->currentItem()->data(0, TFrm_cm::kIdRole).toLongLong(), selected);
    // Only the annotation the dialog was opened with may be edited, and EditedText stays empty
    // until something is typed.
    EXPECT_FALSE(dialog.editor->isReadOnly());
    EXPECT_FALSE(dialog.EditedText());

    ASSERT_TRUE(ClickControl(dialog.editor));
    // Ctrl+End puts the caret after the old text so the committed string is appended to it.
    QTest::keyClick(dialog.editor, Qt::Key_End, Qt::ControlModifier);
    TypeThroughInputMethod(dialog.editor, QStringLiteral("和新的"));
    ASSERT_TRUE(dialog.EditedText());
    EXPECT_EQ(FromAnsi(*dialog.EditedText()), QStringLiteral("旧的文字和新的"));
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("旧的文字和新的")) << "the caption follows";

    // Another annotation: shown, not written; coming back shows what was typed.
    const QModelIndex page = tree->model()->index(0, 0);
    // Row 1 under the page is other, which is shown read-only.
    ASSERT_TRUE(ClickItem(tree, tree->model()->index(1, 0, page)));
    ASSERT_EQ(tree->currentItem()->data(0, TFrm_cm::kIdRole).toLongLong(), other);
    EXPECT_TRUE(dialog.editor->isReadOnly());
    ASSERT_TRUE(ClickControl(dialog.editor));
    // Neither a key press nor an input-method commit changes a read-only annotation's text, and
    // the edit already made to the selected one is kept.
    QTest::keyClick(dialog.editor, Qt::Key_X);
    TypeThroughInputMethod(dialog.editor, QStringLiteral("字"));
    EXPECT_EQ(dialog.editor->toPlainText(), QStringLiteral("别的"));
    EXPECT_EQ(FromAnsi(*dialog.EditedText()), QStringLiteral("旧的文字和新的"));
    ASSERT_TRUE(ClickItem(tree, tree->model()->index(0, 0, page)));
    EXPECT_EQ(dialog.editor->toPlainText(), QStringLiteral("旧的文字和新的"));
    // The database still holds the old text: the dialog reports EditedText and writes nothing
    // itself.
    EXPECT_EQ(
        book.db.scalar("select Context from Comments where id = " + QByteArray::number(selected)).asString(),
        QStringLiteral("旧的文字"))
        << "the reader writes it, through its annotation";
}

TEST(AnnotationList, TheEditorMenu_cutsAndPastesOnlyWhereTheTextMayBeWritten)
{
    TestBook book(QStringLiteral("AnnotationListMenu"));
    const qint64 selected = AddRow(book, book.pageId, ckMemo, "可写");
    AddRow(book, book.pageId, ckLine, "只读");
    // row is the child of page 1's node to choose: 0 is the selected, writable memo, 1 a line.
    struct Case
    {
        int row;
        bool writable;
    };
    for (const Case& c : { Case { 0, true }, Case { 1, false } }) {
        TFrm_cm dialog(
            book.db, [&book](qint64 id) { return PageNumberOf(book, id); }, 1, selected);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_TRUE(
            ClickItem(dialog.TV_A, dialog.TV_A->model()->index(c.row, 0, dialog.TV_A->model()->index(0, 0))));
        // With everything selected, copy and cut depend only on whether the text may be written.
        dialog.editor->selectAll();
        const QPoint at = dialog.editor->viewport()->rect().center();
        // A mouse context menu at the viewport's centre, sent to the viewport as a right-click
        // would be.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, dialog.editor->viewport()->mapToGlobal(at));
        QApplication::sendEvent(dialog.editor->viewport(), &menu);
        ASSERT_TRUE(dialog.Pop_editor->isVisible());
        QStringList enabled;
        for (QAction* a : dialog.Pop_editor->actions())
            if (a->isEnabled())
                enabled << a->text();
        dialog.Pop_editor->hide();
        EXPECT_TRUE(enabled.contains(QStringLiteral("复制"))) << c.row;
        EXPECT_TRUE(enabled.contains(QStringLiteral("全选"))) << c.row;
        // Cut is enabled exactly when the row is writable; copy and select-all are enabled in both
        // passes.
        EXPECT_EQ(enabled.contains(QStringLiteral("剪切")), c.writable) << c.row;
    }
}

TEST(AnnotationList, TreeIcons_andTheHiddenStylePanel_showTheChosenOnesStyle_andActOnThePage)
{
    TestBook book(QStringLiteral("AnnotationListStyle"));
    // A line written directly with pen width 3, dash style 2 and alpha 60, to check how each maps
    // onto the style boxes.
    TCommentRecord line;
    line.pageId = book.pageId;
    line.kind = ckLine;
    line.left = 10;
    line.top = 20;
    line.width = 80;
    line.height = 3;
    line.penWidth = 3;
    line.penDashStyle = 2;
    line.alpha = 60;
    const qint64 lineId = WriteCommentRecord(book.db, line);
    const qint64 highlight = AddRow(book, book.pageId, ckHighlight, "亮");

    // The reader's page with the highlight selected, where the style boxes act.
    QWidget host;
    QImage bitmap = MakeTestPage(400, 300);
    const TCommentPictures pictures = LoadCommentPictures(QString());
    TAnnotationPage page(pictures);
    // The page is loaded from the same database and drawn over a 400 by 300 test bitmap.
    page.Load(book.db, book.pageId, 3, 1.0, &bitmap);
    TAnnotationEditor editor(&host, page, &host);
    // The editor's page selection is the highlight, the annotation the dialog is opened on.
    ASSERT_TRUE(editor.SelectStored(highlight));

    TFrm_cm dialog(
        book.db, [&book](qint64 id) { return PageNumberOf(book, id); }, 1, highlight, nullptr, &pictures,
        &editor);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget* tree = dialog.TV_A;
    // Renders the item's icon at kCommentIconSize in premultiplied ARGB so that it compares pixel
    // for pixel with the pictures' images.
    const auto iconOf = [](QTreeWidgetItem* item) {
        return item->icon(0)
            .pixmap(kCommentIconSize)
            .toImage()
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    // A page node carries the page picture and each annotation its kind's tool icon, the line
    // first since it was written first.
    EXPECT_EQ(iconOf(tree->topLevelItem(0)), pictures.page);
    EXPECT_EQ(iconOf(tree->topLevelItem(0)->child(0)), pictures.ToolIcon(ckLine));
    EXPECT_EQ(iconOf(tree->topLevelItem(0)->child(1)), pictures.ToolIcon(ckHighlight));

    EXPECT_FALSE(dialog.Panel1->isVisibleTo(&dialog)) << "hidden, as the form has it";
    EXPECT_EQ(dialog.Cmb_LineSize->count(), 6);
    EXPECT_EQ(dialog.Cmb_LineSize->itemText(5), QStringLiteral("6点"));
    EXPECT_EQ(dialog.Cmb_CmAlpha->count(), 10);
    EXPECT_EQ(dialog.Cmb_LineStyle->count(), 5);
    // The highlight: no pen boxes.
    EXPECT_FALSE(dialog.Cmb_LineSize->isEnabled());
    EXPECT_TRUE(dialog.Cmb_CmAlpha->isEnabled());
    // The line: the pen width rounded, less one; its dash style and opacity; no fill.
    ASSERT_TRUE(ClickItem(tree, tree->model()->index(0, 0, tree->model()->index(0, 0))));
    ASSERT_EQ(tree->currentItem()->data(0, TFrm_cm::kIdRole).toLongLong(), lineId);
    // Pen width 3 less one gives index 2; dash style 2 is index 2, and alpha 60 shows as "60%".
    EXPECT_EQ(dialog.Cmb_LineSize->currentIndex(), 2);
    EXPECT_EQ(dialog.Cmb_LineStyle->currentIndex(), 2);
    EXPECT_EQ(dialog.Cmb_CmAlpha->currentText(), QStringLiteral("60%"));
    EXPECT_FALSE(dialog.ColorCmb->isEnabled());
    // A page node: nothing.
    ASSERT_TRUE(ClickItem(tree, tree->model()->index(0, 0)));
    EXPECT_EQ(dialog.Cmb_LineSize->currentIndex(), -1);

    // Its boxes go to the page's selection (and the tool's preset), shown here to be reached.
    ASSERT_TRUE(ClickItem(tree, tree->model()->index(1, 0, tree->model()->index(0, 0))));
    // Panel1 is shown so the combo box can take focus and key presses.
    dialog.Panel1->show();
    dialog.Cmb_CmAlpha->setFocus();
    const int before = page.Selected()->Style().Alpha();
    // Down moves the opacity box to its next item, and the dialog sets that opacity on the page's
    // selected annotation.
    QTest::keyClick(dialog.Cmb_CmAlpha, Qt::Key_Down);
    const QString chosen = dialog.Cmb_CmAlpha->currentText();
    EXPECT_EQ(QString::number(page.Selected()->Style().Alpha()) + QLatin1Char('%'), chosen);
    EXPECT_NE(page.Selected()->Style().Alpha(), before);
    EXPECT_EQ(page.Selected()->Id(), highlight);
}

TEST(AnnotationList, CaptionsAreDrawnWholeWhereverTheTreeHasThemAtTheirDepth)
{
    // Under a page node, beside the kind's picture: a caption of 24 bytes, one of 30 and one cut
    // to 30 bytes and "...".
    TestBook book(QStringLiteral("AnnotationListCaptions"));
    const qint64 a = AddRow(book, book.pageId, ckMemo, "春眠不觉晓，处处闻啼鸟。");
    AddRow(book, book.pageId, ckHighlight, "夜来风雨声，花落知多少。床前明");
    AddRow(book, book.pageId, ckSingleText, "白日依山尽，黄河入海流。欲穷千里目，更上一层楼。");
    const TCommentPictures pictures = LoadCommentPictures(QString());
    TFrm_cm dialog(
        book.db, [&book](qint64 id) { return PageNumberOf(book, id); }, 1, a, nullptr, &pictures);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget* tree = dialog.TV_A;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    const QModelIndex page = tree->model()->index(0, 0);
    ASSERT_EQ(tree->model()->rowCount(page), 3);
    for (int row = 0; row < 3; ++row) {
        const QModelIndex caption = tree->model()->index(row, 0, page);
        // The room the tree gives the item holds its picture and its whole text.
        EXPECT_GE(tree->visualRect(caption).width(), tree->sizeHintForIndex(caption).width())
            << caption.data().toString().toStdString();
    }
    EXPECT_EQ(tree->model()->index(0, 0, page).data().toString(), QStringLiteral("春眠不觉晓，处处闻啼鸟。"));
    RunThisTestOnXServer();
}
