#include "bookdatabase.h"
#include "bookformat.h"
#include "bookquery.h"
#include "bookschema.h"
#include "bookwriter.h"
#include "materialimport.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

class SilentPrompt : public TMakerPrompt
{
public:
    QList<AnsiString> said;
    void message(const AnsiString& text) override { said.append(text); }
    Answer askYesNoCancel(const AnsiString& text) override { return said.append(text), Yes; }
    Answer askYesNo(const AnsiString& text) override { return said.append(text), Yes; }
    Answer warnOkCancel(const AnsiString& text) override { return said.append(text), Cancel; }
};

QString FixturePath(const char* name)
{
    return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/fixtures/")
        + QLatin1String(name);
}

QString Jpeg(const QString& path, QColor colour)
{
    QImage image(200, 300, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, "JPEG"));
    return path;
}

AnsiString WithoutLineBreaks(AnsiString text)
{
    text.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return text;
}

} // namespace

TEST(EndToEnd, GbkNovelBecomesABookWithItsChaptersAsTheTableOfContents)
{
    const QString folder = MakeTestFolder(QStringLiteral("e2e"));
    const QString novel = folder + QStringLiteral("/小说.txt");
    ASSERT_TRUE(QFile::copy(FixturePath("novel-gbk.txt"), novel));
    const CoverPictures covers { Jpeg(folder + QStringLiteral("/Taviocover.jpg"), Qt::darkRed),
        Jpeg(folder + QStringLiteral("/2_Taviocover.jpg"), Qt::white),
        Jpeg(folder + QStringLiteral("/3_Taviocover.jpg"), Qt::white) };

    for (bool paraRule : { true, false }) {
        TPageList list;
        const PagingGrid grid { 8, 26, 22 };
        const NovelImportResult imported = ImportNovel(
            novel, folder + QStringLiteral("/temp"), grid, paraRule, covers, BuildOptions(), list);
        ASSERT_GT(imported.pages, 5) << paraRule;
        EXPECT_EQ(list.GetPageRecord(0)->pageType, kPageCover);
        EXPECT_EQ(list.GetPageRecord(1)->pageType, kPageInsideFront);
        EXPECT_TRUE(list.HasInsideBackCoverLast());

        BookWriteInput input;
        input.title = A("测试小说");
        input.templatePath = folder + QStringLiteral("/Corvane.dll");
        if (!QFileInfo::exists(input.templatePath)) {
            ASSERT_TRUE(MakeBookTemplate(input.templatePath));
        }
        input.saveFolder = folder + QStringLiteral("/books");
        input.grid = grid;
        input.batch = true;
        SilentPrompt prompt;
        const BookWriteResult written = WriteBookFile(list, input, false, prompt);
        ASSERT_EQ(written.status, BookWriteResult::Written);

        BookDatabase db;
        ASSERT_EQ(db.open(written.targetPath, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
        BookQuery books(db, "select * from books order by id");
        books.open();
        EXPECT_EQ(books.asInt("pageLineCount"), 8);
        EXPECT_EQ(books.asInt("pagecharCount"), 26);
        BookQuery pages(db, "select * from pages order by pagenumber, id");
        pages.open();
        AnsiString joined;
        QList<AnsiString> toc;
        int rows = 0;
        for (int i = 0; i < pages.recordCount(); ++i) {
            pages.moveTo(i);
            ++rows;
            if (pages.asBool("isindex") && pages.asInt("pagetype") == kPageBody)
                toc.append(pages.asText("indextitle"));
            if (pages.asInt("imagetype") != kImageText)
                continue;
            AnsiString text;
            ASSERT_TRUE(DecodeTextPage(pages.asBytes("image"), true, text));
            const QList<QByteArray> lines = text.split('\n');
            EXPECT_LE(lines.size(), 8);
            joined += text;
        }
        EXPECT_EQ(rows, written.rowsWritten);
        const AnsiString source = ReadTestFile(novel);
        EXPECT_EQ(WithoutLineBreaks(joined), WithoutLineBreaks(source)) << "paraRule " << paraRule;
        EXPECT_EQ(toc,
            (QList<AnsiString> { A("第一章 山雨欲来"), A("第二章 风起云涌"), A("第三回 夜行"),
                A("第十二章 归途"), A("第5章 尾声") }))
            << "paraRule " << paraRule;
    }
}
