// Word 97 documents become text and books with every character of their source, in order: long
// Chinese paragraphs, text in 8-bit and UTF-16 pieces, and fields, whose instructions are no text.
#include "bookdatabase.h"
#include "bookformat.h"
#include "bookquery.h"
#include "bookschema.h"
#include "bookwriter.h"
#include "materialimport.h"
#include "testsupport.h"
#include "word97.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Records every text it is shown in said and answers at once: Yes to both yes/no questions and
// Cancel to warnOkCancel, so WriteBookFile can run in a test without anyone to reply.
class SilentPrompt : public TMakerPrompt
{
public:
    QList<AnsiString> said;
    void message(const AnsiString& text) override { said.append(text); }
    Answer askYesNoCancel(const AnsiString& text) override { return said.append(text), Yes; }
    Answer askYesNo(const AnsiString& text) override { return said.append(text), Yes; }
    Answer warnOkCancel(const AnsiString& text) override { return said.append(text), Cancel; }
};

// A poem collection: titles in 《》 and poems of up to 200 characters on one line, none with a
// Latin letter, a digit or a blank.
QString PoemCollection()
{
    const QString characters
        = QStringLiteral("永日方戚出行复悠女子今有大江溯轻舟尔辈苦无恃抚念益慈柔幼为长所育"
                         "两别泣不休对此结中肠义往难留自小阙内训事姑贻我忧赖兹托令门仁恤庶尤"
                         "贫俭诚尚资从岂待周孝恭遵妇道容止顺其猷送杨氏");
    // A linear congruential generator with a fixed seed: each call of PoemCollection gives the
    // same text, which Cases relies on when it calls it once for the document and once for the
    // expected source.
    quint32 seed = 52;
    auto next = [&seed, &characters] {
        seed = seed * 1103515245u + 12345u;
        // Bits 16 and up of the state pick a character, taken modulo the size of the set.
        return characters[qsizetype((seed >> 16) % quint32(characters.size()))];
    };
    QString text;
    for (int poem = 0; poem < 30; ++poem) {
        text += u'《';
        for (int k = 0; k < 4; ++k)
            text += next();
        text += QStringLiteral("》\n");
        // Poems get 4 to 33 lines of five characters and a mark each; poem 29 has 4 + 29 = 33
        // lines, 33 × 6 = 198 characters on its one line.
        const int lines = 4 + poem % 37;
        for (int line = 0; line < lines; ++line) {
            for (int k = 0; k < 5; ++k)
                text += next();
            text += line + 1 < lines ? u'，' : u'。';
        }
        text += u'\n';
    }
    return text;
}

// A manual: Latin lines with braces and runs of blanks between Chinese ones.
QString Manual()
{
    QString text;
    for (int section = 1; section <= 12; ++section) {
        // Sections 11 and 12 wrap round to the first two numerals: (11 - 1) % 10 = 0.
        text += QStringLiteral("第%1节 基本概念\n")
                    .arg(QString(QChar(u"一二三四五六七八九十"[(section - 1) % 10])));
        // ASCII-only lines, this one and the Part line, are what Word97DocumentOf puts in 8-bit
        // pieces when mixPieces is set; their blanks, braces and tab must come through.
        text += QStringLiteral("Note %1: keep {braces}   and three blanks, tabs\tand all of it.\n")
                    .arg(section);
        text += QStringLiteral("注意：电路板上的元件按照设计图放置，每个焊点都要检查两遍。\n");
        text += QStringLiteral("Part  A / Part  B\n");
    }
    return text;
}

// document is written into the .doc and source is the text the conversion must yield; the two
// differ only in the fields case.
struct WordCase
{
    const char* name;
    QString document; // the document's text, '\n' ending paragraphs
    QString source; // the text it shows
    bool mixPieces;
};

QList<WordCase> Cases()
{
    // Each heading of the contents becomes the result of a hyperlink field: 0x13, the instruction,
    // 0x14, the heading, 0x15. Only the heading goes into shown.
    const QString field = QStringLiteral("\x13 HYPERLINK \\l \"_基本_pcb_概念\" \x14");
    QString linked = QStringLiteral("目录\n");
    QString shown = linked;
    for (const char* heading : { "第一节 基本概念", "第二节 元件放置", "第三节 焊点检查" }) {
        linked += field + QString::fromUtf8(heading) + QStringLiteral("\x15\n");
        shown += QString::fromUtf8(heading) + u'\n';
    }
    // The headings come back as plain paragraphs, so each appears twice, both in the document and
    // in what it shows.
    const QString body = QStringLiteral("第一节 基本概念\n注意：先读这一节。\n第二节 元件放置\n按图放置。\n"
                                        "第三节 焊点检查\n每个焊点检查两遍。\n");
    return {
        { "poems in one UTF-16 piece", PoemCollection(), PoemCollection(), false },
        { "a manual in 8-bit and UTF-16 pieces", Manual(), Manual(), true },
        { "contents made of hyperlink fields", linked + body, shown + body, false },
    };
}

// The converted text ends its lines with CR LF, so the expected source is given the same line
// ends.
QString WithCrLf(QString text)
{
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

// Where two texts first differ, for the failure message.
std::string FirstDifference(const QString& got, const QString& wanted)
{
    // Counts the common prefix, then reports its length, both sizes and up to 20 characters of
    // each text from there.
    qsizetype at = 0;
    while (at < got.size() && at < wanted.size() && got[at] == wanted[at])
        ++at;
    return QStringLiteral("same up to character %1 of %2 (got %3 characters): got \"%4\", wanted \"%5\"")
        .arg(at)
        .arg(wanted.size())
        .arg(got.size())
        .arg(got.mid(at, 20), wanted.mid(at, 20))
        .toStdString();
}

// Applied to the joined pages and to the source alike, so only the characters and their order are
// compared, not where lines break.
AnsiString WithoutLineBreaks(AnsiString text)
{
    text.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return text;
}

} // namespace

TEST(WordDocument, Word97DocumentsConvertToTheirTextCharacterByCharacter)
{
    const QString folder = MakeTestFolder(QStringLiteral("word97"));
    for (const WordCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const QString doc = folder + QStringLiteral("/文档.doc");
        WriteTestFile(doc, Word97DocumentOf(c.document, c.mixPieces));
        bool failed = true;
        const QString text = MaterialTextPath(doc, folder + QStringLiteral("/temp"), &failed);
        // An empty path means no text came out; nothing else of this case can be checked.
        ASSERT_FALSE(text.isEmpty());
        EXPECT_FALSE(failed);
        const QString got = FromAnsi(ReadTestFile(text));
        const QString wanted = WithCrLf(c.source);
        EXPECT_EQ(got, wanted) << FirstDifference(got, wanted);
        EXPECT_FALSE(got.contains(QStringLiteral("HYPERLINK")));
    }
}

TEST(WordDocument, BooksMadeFromWord97DocumentsHoldEveryCharacterOfTheirSource)
{
    const QString folder = MakeTestFolder(QStringLiteral("word97-books"));
    const QString templatePath = folder + QStringLiteral("/Corvane.dll");
    ASSERT_TRUE(MakeBookTemplate(templatePath));
    for (const WordCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const QString doc = folder + QStringLiteral("/诗集.doc");
        WriteTestFile(doc, Word97DocumentOf(c.document, c.mixPieces));
        const PagingGrid grid { 10, 24, 22 };
        TPageList list;
        ASSERT_GT(ImportNovel(doc, folder + QStringLiteral("/temp"), grid, true, CoverPictures(),
                      BuildOptions(), list)
                      .pages,
            0);
        BookWriteInput input;
        input.title = A("诗集");
        input.templatePath = templatePath;
        input.saveFolder = folder + QStringLiteral("/books");
        input.grid = grid;
        input.batch = true;
        SilentPrompt prompt;
        const BookWriteResult written = WriteBookFile(list, input, false, prompt);
        ASSERT_EQ(written.status, BookWriteResult::Written);

        BookDatabase db;
        ASSERT_EQ(db.open(written.targetPath, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
        // Ordering by page number, then id, joins the text pages in book order.
        BookQuery pages(db, "select * from pages order by pagenumber, id");
        pages.open();
        AnsiString joined;
        for (int i = 0; i < pages.recordCount(); ++i) {
            pages.moveTo(i);
            if (pages.asInt("imagetype") != kImageText)
                continue;
            AnsiString page;
            ASSERT_TRUE(DecodeTextPage(pages.asBytes("image"), true, page));
            joined += page;
        }
        const QString got = FromAnsi(WithoutLineBreaks(joined));
        // The source is taken through ToAnsi, so its line breaks are removed by the same byte rule
        // as those of the pages.
        const QString wanted = FromAnsi(WithoutLineBreaks(ToAnsi(c.source)));
        EXPECT_EQ(got, wanted) << FirstDifference(got, wanted);
        // Every case writes a book of the same title into the same folder; its file is removed
        // before the next case.
        QFile::remove(written.targetPath);
    }
}
