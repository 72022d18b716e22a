// Finding a word in the book: the line rule, one result per page, and the search dialog.
#include "bookformat.h"
#include "booksearch.h"

#include "frmsearch.h"
#include "messagebox.h"
#include "pageview.h"
#include "settings.h"
#include "windowtestsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>

TEST(BookSearch, FindLineWithWord_cases)
{
    // "中" (D6 D0) straddles 爸 (B0 D6) and 小 (D0 A1) before it stands on its own.
    const AnsiString straddled = AnsiString("\xB0\xD6\xD0\xA1", 4) + Gbk("中");
    struct Case
    {
        AnsiString text, word;
        int line;
    } cases[] = {
        { "first\r\nsay ABC here\r\nabc", "abc", 2 }, // ASCII letters without case
        { Gbk("天地\r\n道可道，非常道"), Gbk("非常"), 2 },
        { Gbk("天地\r\n道可道"), Gbk("非常"), 0 },
        { AnsiString("x\r\n") + AnsiString("\xB0\xD6\xD0\xA1", 4), Gbk("中"), 0 }, // only inside characters
        { AnsiString("x\r\n") + straddled, Gbk("中"), 2 }, // a later occurrence on the boundaries counts
        { "a\rb\nc\r\nd", "d", 4 }, // CR, LF and CR LF end lines
        { "", "a", 0 },
        { "abc", "", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindLineWithWord(c.text, c.word), c.line) << c.text.toHex().constData();
    AnsiString line;
    EXPECT_EQ(FindLineWithWord(Gbk("甲\r\n乙丙\r\n乙"), Gbk("乙"), &line), 2);
    EXPECT_EQ(line, Gbk("乙丙"));
}

namespace {

class BookSearchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetQuietReaderSettings();
        SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("books"));
        book = MakeBook(folder, QStringLiteral("search.pfq"));
        AddPages(book,
            { PageSpec(0, 0, false, "", "", 1, EncodePicturePage(Jpeg({ 100, 140 }))),
                PageSpec(2, 1, false, "", "", 2, EncodeTextPage(Gbk("道可道\r\n非常道"), true)),
                PageSpec(2, 2, false, "", "", 2, EncodeTextPage(Gbk("名可名\r\n非常名\r\n又非常"), true)),
                PageSpec(2, 3, false, "", "", 2, EncodeTextPage(Gbk("无名"), true)) });
    }
    ScopedDialogAnswers answers;
    QString folder;
    QString book;
};

} // namespace

TEST_F(BookSearchTest, onePagePerResultForItsFirstLine_andTheDialogGoesThere)
{
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    const QList<TSearchResult> results = SearchBookText(window.Session(), Gbk("非常"));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].page.pagenumber, 1);
    EXPECT_EQ(results[1].page.pagenumber, 2);
    EXPECT_EQ(results[1].line, 2);
    EXPECT_EQ(results[1].Caption(), QString::fromUtf8("[2页] 第2行 非常名..."));

    TFrm_search* dialog = window.SearchDialog();
    dialog->cmb_search->setCurrentText(QString::fromUtf8("非常"));
    dialog->Btn_findClick();
    dialog->Btn_findClick(); // the same words again: no second item
    EXPECT_EQ(dialog->cmb_search->count(), 1);
    ASSERT_EQ(dialog->ListBox1->count(), 2);
    EXPECT_EQ(dialog->Panel1->text(), QString::fromUtf8("找到 2 个结果"));
    dialog->ListBox1->setCurrentRow(1);
    dialog->ListBox1DblClick();
    EXPECT_EQ(FindNamed<TPageView>(&window, "PB")->navigator().CurrentRowPageNumber(), 2);

    dialog->cmb_search->setCurrentText(QStringLiteral("nothing"));
    dialog->Btn_findClick();
    EXPECT_EQ(dialog->ListBox1->count(), 0);
    EXPECT_EQ(dialog->Panel1->text(), QString::fromUtf8("没找到"));
    EXPECT_EQ(dialog->cmb_search->itemText(0), QStringLiteral("nothing")); // newest first
    EXPECT_EQ(window.SearchDialog(), dialog); // kept for the run
}
