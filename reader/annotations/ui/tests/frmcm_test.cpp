#include "frmcm.h"

#include "clicks.h"
#include "commentstore.h"

#include "annotationtestkit.h"

#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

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

std::optional<int> PageNumberOf(TestBook& book, qint64 pageId)
{
    const BookValue v = book.db.scalar(
        "select pagenumber from pages where id = :id", { { "id", BookValue::fromInt(pageId) } });
    if (v.isNull())
        return std::nullopt;
    return v.asInt();
}

struct Visit
{
    int page = -1;
    qint64 id = -1;
};

} // namespace

TEST(AnnotationList, GroupsByPage_showsPlainText_andVisitsTheChosenOne)
{
    TestBook book(QStringLiteral("AnnotationListVisit"));
    const qint64 a = AddRow(book, book.pageId, ckHighlight, "<b>bold?</b> 第一页的批注", "读者");
    const qint64 b
        = AddRow(book, book.otherPageId, ckMemo, "第二页的一条很长很长很长很长很长很长很长的批注文字");
    const qint64 c = AddRow(book, book.pageId, ckLine, "another");
    AddRow(book, 99999, ckLine, "lost"); // a page the book does not have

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
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("第1页"));
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("第2页"));
    EXPECT_EQ(tree->topLevelItem(2)->text(0), QStringLiteral("第?页"));
    const QString shortened = tree->topLevelItem(1)->child(0)->text(0);
    EXPECT_TRUE(shortened.endsWith(QStringLiteral("..."))) << shortened.toStdString();
    EXPECT_LE(ToAnsi(shortened).size(), 33);

    // The shown page's node is open with the selected annotation chosen.
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->data(0, TFrm_cm::kIdRole).toLongLong(), c);
    EXPECT_EQ(dialog.editor->toPlainText(), QStringLiteral("another"));
    EXPECT_EQ(dialog.lab_writer->text(), QStringLiteral("批注者:"));

    ASSERT_TRUE(ClickItem(tree, tree->model()->index(0, 0, tree->model()->index(0, 0))));
    EXPECT_EQ(tree->currentItem()->data(0, TFrm_cm::kIdRole).toLongLong(), a);
    EXPECT_EQ(dialog.editor->toPlainText(), QStringLiteral("<b>bold?</b> 第一页的批注")) << "plain text";
    EXPECT_EQ(dialog.lab_writer->text(), QStringLiteral("读者"));

    // Another page's annotation: Enter visits its page and closes.
    tree->topLevelItem(1)->setExpanded(true);
    ASSERT_TRUE(ClickItem(tree, tree->model()->index(0, 0, tree->model()->index(1, 0))));
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(visit.page, 2);
    EXPECT_EQ(visit.id, b);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(AnnotationList, AnEmptyBook_anUnknownPage_andADoubleClick)
{
    TestBook book(QStringLiteral("AnnotationListEmpty"));
    {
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
    EXPECT_EQ(visit.page, -1);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_TRUE(DoubleClickItem(tree, tree->model()->index(0, 0, tree->model()->index(0, 0))));
    EXPECT_EQ(visit.page, 2);
    EXPECT_EQ(visit.id, kept);
}
