// Test tool: makes a book from a text file the headless way the maker does (import, paging,
// table of contents, writing) and prints what the book holds, read back through the book layer.
// Usage: makebook <text file> <work folder> [lines per page] [bytes per line]
#include "bookdatabase.h"
#include "bookformat.h"
#include "bookquery.h"
#include "bookschema.h"
#include "bookwriter.h"
#include "materialimport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cstdio>

namespace {

// Answers the maker's questions without a person: each question text is printed, yes/no questions
// get Yes and the OK/Cancel warning gets Cancel.
class PrintingPrompt : public TMakerPrompt
{
public:
    void message(const AnsiString& text) override { say(text); }
    Answer askYesNoCancel(const AnsiString& text) override { return say(text), Yes; }
    Answer askYesNo(const AnsiString& text) override { return say(text), Yes; }
    Answer warnOkCancel(const AnsiString& text) override { return say(text), Cancel; }

private:
    static void say(const AnsiString& text)
    {
        std::printf("[maker] %s\n", FromAnsi(text).toUtf8().constData());
    }
};

// Writes a 400 x 600 picture of one colour as a JPEG at path and returns the same path, so a call
// can stand directly inside the cover list.
QString PlainPicture(const QString& path, QColor colour)
{
    QImage image(400, 600, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path, "JPEG");
    return path;
}

// Maps the pagetype column values 0 to 5 onto a printable kind; any other value prints as "?".
const char* KindName(int type)
{
    static const char* const names[] = { "cover", "title", "body", "inside-front", "inside-back", "back" };
    return type >= 0 && type <= 5 ? names[type] : "?";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // arguments() counts the program name, so fewer than three entries means the text file or the
    // work folder is missing.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: makebook <text file> <work folder> [lines] [bytes per line]\n");
        return 2;
    }
    const QString work = QDir(args[2]).absolutePath();
    // The temp folder must exist before the cover pictures and the imported pages are written into
    // it.
    QDir().mkpath(work + QStringLiteral("/temp"));
    // A missing lines or bytes argument falls back to 20 lines of 30 bytes; a non-numeric argument
    // becomes 0 through toInt.
    const PagingGrid grid { args.size() > 3 ? args[3].toInt() : 20, args.size() > 4 ? args[4].toInt() : 30,
        22 };
    // The front cover is dark red and the two inside covers are white, all written into temp under
    // the names given here.
    const CoverPictures covers { PlainPicture(
                                     work + QStringLiteral("/temp/Taviocover.jpg"), QColor(120, 30, 30)),
        PlainPicture(work + QStringLiteral("/temp/2_Taviocover.jpg"), Qt::white),
        PlainPicture(work + QStringLiteral("/temp/3_Taviocover.jpg"), Qt::white) };
    TPageList list;
    const NovelImportResult imported
        = ImportNovel(args[1], work + QStringLiteral("/temp"), grid, true, covers, BuildOptions(), list);
    if (imported.pages == 0) {
        std::fprintf(stderr, "no pages from %s\n", qPrintable(args[1]));
        return 1;
    }
    BookWriteInput input;
    input.title = ToAnsi(QFileInfo(args[1]).completeBaseName());
    input.templatePath = work + QStringLiteral("/Corvane.dll");
    // The book template is made in the work folder first; the run stops with 1 when that fails, as
    // it also does on no pages, an unwritten book or a book that will not open.
    if (!MakeBookTemplate(input.templatePath))
        return 1;
    input.saveFolder = work;
    input.grid = grid;
    input.batch = true;
    PrintingPrompt prompt;
    const BookWriteResult written = WriteBookFile(list, input, false, prompt);
    if (written.status != BookWriteResult::Written)
        return 1;

    BookDatabase db;
    if (db.open(written.targetPath, BookKey::Book, BookOpenMode::ReadOnly) != BookOpenResult::Ok)
        return 1;
    // The grid is read from the books row the query stands on after open, in id order.
    BookQuery books(db, "select * from books order by id");
    books.open();
    std::printf("book %s: %d rows, %d body pages, grid %d lines x %d bytes\n", qPrintable(written.targetPath),
        written.rowsWritten, written.bodyPages, books.asInt("pageLineCount"), books.asInt("pagecharCount"));
    BookQuery pages(db, "select * from pages order by id");
    pages.open();
    for (int i = 0; i < pages.recordCount(); ++i) {
        pages.moveTo(i);
        const int type = pages.asInt("pagetype");
        std::printf("#%-4d %-12s number %-4d%s", pages.asInt("id"), KindName(type), pages.asInt("pagenumber"),
            pages.asInt("pagenumbertype") == 1 ? " (hidden)" : "");
        if (pages.asBool("isindex"))
            std::printf("  TOC[line %d] %s", pages.asInt("IndexFeatureLineNum"),
                FromAnsi(pages.asText("indextitle")).toUtf8().constData());
        std::printf("\n");
        if (pages.asInt("imagetype") == kImageText) {
            AnsiString text;
            // Lines are split on LF and a trailing CR is dropped, so CRLF text prints one clean
            // line per row.
            DecodeTextPage(pages.asBytes("image"), true, text);
            for (const QByteArray& line : text.split('\n'))
                std::printf("      | %s\n",
                    FromAnsi(line.endsWith('\r') ? line.chopped(1) : line).toUtf8().constData());
        } else {
            // Picture pages print only their size and their first three bytes in hex.
            const QByteArray picture = DecodePicturePage(pages.asBytes("image"));
            std::printf("      picture, %lld bytes, starts %s\n", qlonglong(picture.size()),
                picture.left(3).toHex().constData());
        }
    }
    return 0;
}
