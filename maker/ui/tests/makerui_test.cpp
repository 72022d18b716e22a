/*
 * Tests the maker's list and index user interface on a small sample list. The list has a cover, a
 * title page, two text pages, two image pages and a blank page. The tests cover the page-list
 * model's cells, roles and drag-and-drop rules, and the index dialog's suffix and prefix logic and
 * option round trip. They also cover the contents panel's marks and the query dialog's defaults.
 * Further tests cover the list view's selection and a full MakeAutoIndexWithDialog run. In that
 * run, modal dialogs are answered from timers and messages are recorded by a prompt stub.
 */
#include "bookwriter.h"
#include "makeindexdialog.h"
#include "pagelistmodel.h"
#include "pagelistview.h"
#include "queryopen.h"
#include "settings.h"
#include "testsupport.h"
#include "tocpanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Rows 0 and 1 are the cover and the title. Rows 2 and 3 are text pages, each with its own
// PageTexts entry. Rows 4 and 5 are a.jpg and b.jpg. The blank page is inserted at count(), so it
// becomes the last row, row 6.
TPageList SampleList()
{
    TPageList list;
    list.AddPageRecord(QStringLiteral("/p/cover.jpg"), kPageCover);
    list.AddPageRecord(QStringLiteral("/p/title.jpg"), kPageTitle);
    for (int k = 0; k < 2; ++k) {
        Tlistreco r;
        r.textIndex = int(list.PageTexts.size());
        list.PageTexts.append(A("第一章 起"));
        list.AppendRecord(r);
    }
    list.AddPageRecord(QStringLiteral("/p/a.jpg"), kPageBody);
    list.AddPageRecord(QStringLiteral("/p/b.jpg"), kPageBody);
    list.InsertBlankPage(list.count());
    return list;
}

} // namespace

TEST(PageListModel, RowsShowTheListColumnsAndStyles)
{
    TPageList list = SampleList();
    // Only row 2 is marked as a contents entry. Row 3, with the same text, is left unmarked so the
    // two can be compared.
    list.SetTocMark(2, true, BookKind::Novel);
    TPageListModel model(list);
    ASSERT_EQ(model.rowCount(), 7);
    ASSERT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("页码"));
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("文件名称"));
    auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
        return model.data(model.index(row, column), role);
    };
    EXPECT_EQ(cell(0, 1).toString(), QStringLiteral("封面"));
    // The page-number column shows "1" on row 2, the first text page, which is two rows after the
    // cover.
    EXPECT_EQ(cell(2, 0).toString(), QStringLiteral("1"));
    EXPECT_EQ(cell(4, 1).toString(), QStringLiteral("图页"));
    EXPECT_EQ(cell(6, 1).toString(), QStringLiteral("空页"));
    EXPECT_EQ(cell(2, 2).toString(), QStringLiteral("是"));
    EXPECT_EQ(cell(2, 3).toString(), QStringLiteral("第一章 起"));
    EXPECT_EQ(cell(4, 4).toString(), QStringLiteral("a.jpg"));
    // The marked row is bold and has the tinted background. Row 3 has no font role at all, so the
    // view's default font applies. The cover is red and the title page blue.
    EXPECT_TRUE(cell(2, 3, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(cell(2, 0, Qt::BackgroundRole).value<QBrush>().color(), QColor(215, 225, 240));
    EXPECT_EQ(cell(0, 0, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_EQ(cell(1, 0, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));
    EXPECT_FALSE(cell(3, 0, Qt::FontRole).isValid());
    // This width, 190, is the one the list view test expects for the same column's header.
    EXPECT_EQ(TPageListModel::defaultColumnWidth(3), 190);
}

TEST(PageListModel, DragAndDropFollowsTheListRules)
{
    TPageList list = SampleList();
    TPageListModel model(list);
    // Only image pages can be dragged: row 5 can, while the text page in row 2 and the cover
    // cannot.
    EXPECT_TRUE(model.flags(model.index(5, 0)) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(model.flags(model.index(2, 0)) & Qt::ItemIsDragEnabled); // a text page
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsDragEnabled); // the cover
    EXPECT_EQ(model.dragHint(5, 4), QStringLiteral("将该页拖放到第4页之前"));
    // The hint is empty when the target is a page of another kind, such as the title page.
    EXPECT_TRUE(model.dragHint(5, 1).isEmpty()); // a title page is another kind

    // mimeData returns a new object that the caller owns, so unique_ptr frees it.
    std::unique_ptr<QMimeData> data(model.mimeData({ model.index(5, 0) }));
    EXPECT_FALSE(model.canDropMimeData(data.get(), Qt::MoveAction, -1, -1, model.index(1, 0)));
    int moved = -1;
    QObject::connect(&model, &TPageListModel::pageMoved, &model, [&](int row) { moved = row; });
    // Dropping row 5 onto row 4 puts b.jpg before a.jpg and emits pageMoved with the new row, 4.
    model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, model.index(4, 0));
    EXPECT_EQ(moved, 4);
    EXPECT_EQ(list.GetPageRecord(4)->filePath, QStringLiteral("/p/b.jpg"));
    EXPECT_EQ(list.GetPageRecord(5)->filePath, QStringLiteral("/p/a.jpg"));
}

TEST(MakeIndexDialog, SuffixRulesExcludeEachOtherAndTheSampleFollows)
{
    TFrm_makeindex dialog;
    EXPECT_EQ(dialog.mem_sample->toPlainText(),
        QStringLiteral("第二章\r\n\r\n第2章").replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The two suffix boxes exclude each other: checking one clears the other, and the sample
    // switches to the second suffix style.
    dialog.chk_suffix2->setChecked(true);
    EXPECT_FALSE(dialog.Chk_suffix->isChecked());
    EXPECT_TRUE(dialog.mem_sample->toPlainText().contains(QStringLiteral("第二、")));
    dialog.Chk_suffix->setChecked(true);
    EXPECT_FALSE(dialog.chk_suffix2->isChecked());

    // With both number boxes off, the suffix is cleared and its group hidden, leaving only the
    // prefix in the sample.
    dialog.chk_LNumber->setChecked(false);
    dialog.chk_SNumber->setChecked(false);
    EXPECT_FALSE(dialog.Chk_suffix->isChecked());
    EXPECT_TRUE(dialog.Grp_suffix->isHidden());
    EXPECT_EQ(dialog.mem_sample->toPlainText(), QStringLiteral("第 ..."));
    dialog.cmb_Prefix->setCurrentText(QStringLiteral("无"));
    EXPECT_EQ(dialog.mem_sample->toPlainText(), QStringLiteral(" ..."));
    EXPECT_TRUE(dialog.GetTocPrefix().isEmpty());

    // Clearing the suffix text restores the default single suffix instead of leaving it empty.
    dialog.Edt_suffix->setText(QString());
    EXPECT_EQ(dialog.Edt_suffix->text(), QStringLiteral("章"));
}

TEST(MakeIndexDialog, LoadingBothSuffixesStoredOnKeepsPunctuationAndStoresBack)
{
    TFrm_makeindex dialog;
    TocOptions stored;
    stored.useSuffix = stored.useSuffix2 = true;
    stored.upperNumerals = true;
    stored.caseRule = 1;
    stored.prefix = "(";
    stored.clearOldIndex = true;
    // The stored options have both suffixes on. On loading, only the second one stays checked, and
    // StoreTocDialog writes that resolved state back.
    dialog.LoadTocDialog(stored);
    EXPECT_FALSE(dialog.Chk_suffix->isChecked());
    EXPECT_TRUE(dialog.chk_suffix2->isChecked());
    EXPECT_EQ(dialog.Edt_suffix->text(), QStringLiteral("篇,编,部,卷,章,集,回,节,折"));
    EXPECT_EQ(dialog.edt_suffix2->text(), QStringLiteral("  ,  .  ，  、"));
    const TocOptions back = dialog.StoreTocDialog();
    EXPECT_EQ(back.prefix, QByteArray("("));
    EXPECT_TRUE(back.upperNumerals);
    EXPECT_FALSE(back.useSuffix);
    EXPECT_TRUE(back.useSuffix2);
    EXPECT_EQ(back.caseRule, 1);
    EXPECT_TRUE(back.clearOldIndex);
    EXPECT_EQ(back.suffix, A("篇,编,部,卷,章,集,回,节,折"));

    dialog.resize(520, 560);
    dialog.grab().save(TestOutputFolder() + QStringLiteral("/makeindex-dialog.png"));
}

TEST(TocPanel, ListsMarkedPagesAndRemovesMarksButNotTheFirstPage)
{
    TPageList list = SampleList();
    list.SetTocMark(3, true, BookKind::Novel);
    TTocPanel panel(list);
    // Without the second argument, the hidden panel is not refilled. With true, it lists the cover
    // and page 3 and selects the entry for page 3.
    panel.RefreshTocList(3);
    EXPECT_EQ(panel.entries()->count(), 0); // hidden: not refilled
    panel.RefreshTocList(3, true);
    ASSERT_EQ(panel.entries()->count(), 2);
    EXPECT_EQ(panel.entryPages(), (QList<int> { 0, 3 }));
    EXPECT_EQ(panel.entries()->currentRow(), 1);
    // "取消目录 (Del)" of the list's pop-up menu.
    QAction* remove = FindNamed<QAction>(&panel, "ARemoveTocMark");
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(panel.entries()->actions().contains(remove));
    // Removing the mark clears isIndex on page 3 and refills the list, leaving only the cover's
    // entry.
    remove->trigger();
    EXPECT_FALSE(list.GetPageRecord(3)->isIndex);
    EXPECT_EQ(panel.entries()->count(), 1);
    // The cover's entry stays selected and cannot be removed, so the call returns false and the
    // mark remains.
    EXPECT_FALSE(panel.RemoveSelectedMark()); // the cover's entry stays
    EXPECT_TRUE(list.GetPageRecord(0)->isIndex);
}

TEST(QueryDialog, ShowsTheReportAsPlainText)
{
    // The report contains "<b>". Plain text format shows it literally, and before any button is
    // pressed the choice is Close.
    TFrm_query dialog(QStringLiteral("书籍制作完毕。\r\n\r\n书籍文件名称:<b>a</b>.pfq\r\n共10页"));
    EXPECT_EQ(dialog.Label1->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.choice(), TFrm_query::Close);
}

TEST(PageListView, ShowsANovelListAndKeepsTheSelection)
{
    TPageList list = SampleList();
    list.SetTocMark(2, true, BookKind::Novel);
    TPageListModel model(list);
    TPageListView view;
    view.setPageModel(&model);
    view.resize(400, 200);
    EXPECT_EQ(view.header()->sectionSize(3), 190);
    view.selectIndex(4);
    EXPECT_EQ(view.selectedIndex(), 4);
    // An index beyond the last row leaves the selection where it was.
    view.selectIndex(99);
    EXPECT_EQ(view.selectedIndex(), 4);
    view.show();
    view.grab().save(TestOutputFolder() + QStringLiteral("/pagelist-view.png"));
}

namespace {

// Records every message and answers every question positively, so a run never stops on a prompt.
class RecordingPrompt : public TMakerPrompt
{
public:
    QList<AnsiString> messages;
    void message(const AnsiString& text) override { messages.append(text); }
    Answer askYesNoCancel(const AnsiString&) override { return Yes; }
    Answer askYesNo(const AnsiString&) override { return Yes; }
    Answer warnOkCancel(const AnsiString&) override { return Ok; }
};

// Answers the next modal dialog with OK after the given change of its options.
void AnswerDialog(std::function<void(TFrm_makeindex&)> change, bool accept)
{
    // The zero-delay timer runs inside the modal loop of the next dialog. It applies the change
    // and then accepts or rejects depending on the flag.
    QTimer::singleShot(0, [change, accept] {
        auto* dialog = qobject_cast<TFrm_makeindex*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        change(*dialog);
        accept ? dialog->accept() : dialog->reject();
    });
}

} // namespace

TEST(MakeIndexDialog, RunFromTheDialogReportsAndSavesTheOptions)
{
    SetDefaultSettings();
    SaveSettings(kGroupMaker);
    TPageList list;
    list.AddPageRecord(QStringLiteral("/p/c.jpg"), kPageCover);
    Tlistreco text;
    text.textIndex = 0;
    // The only text page starts with "(3,". The default options find no entry in it, but a "("
    // prefix with the second suffix style does.
    list.PageTexts.append(A("(3,天\r\n正文"));
    list.AppendRecord(text);
    RecordingPrompt prompt;

    AnswerDialog([](TFrm_makeindex&) {}, true);
    // Default options find nothing: the run reports one message and returns 0 entries.
    EXPECT_EQ(MakeAutoIndexWithDialog(list, prompt, nullptr), 0);
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_EQ(prompt.messages[0], A("没有发现符合条件的目录。"));

    AnswerDialog(
        [](TFrm_makeindex& d) {
            d.cmb_Prefix->setCurrentText(QStringLiteral("("));
            d.chk_LNumber->setChecked(false);
            d.chk_suffix2->setChecked(true);
        },
        true);
    // The changed options mark page 1, return 1, and save the prefix and suffix choices to the
    // settings group.
    EXPECT_EQ(MakeAutoIndexWithDialog(list, prompt, nullptr), 1);
    EXPECT_EQ(prompt.messages.last(), A("自动编制目录完成。有些可能不准确，您可手动调整。"));
    EXPECT_TRUE(list.GetPageRecord(1)->isIndex);
    ASSERT_TRUE(LoadSettings(kGroupMaker));
    EXPECT_EQ(TavioSet.Mi_prefix, QByteArray("("));
    EXPECT_TRUE(TavioSet.Mi_useSuffix2);
    EXPECT_FALSE(TavioSet.Mi_useSuffix);

    AnswerDialog([](TFrm_makeindex&) {}, false);
    // A rejected dialog returns -1 and adds no message, so the count stays at 2.
    EXPECT_EQ(MakeAutoIndexWithDialog(list, prompt, nullptr), -1);
    EXPECT_EQ(prompt.messages.size(), 2);
}
