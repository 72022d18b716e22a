// The maker's stages on a generated GBK novel with a chapter heading about every 10 KB.
// Each stage reports bytes/s of the source text; the 20 MB runs should take about twice the
// 10 MB ones (anything quadratic shows at once). Writing is bound by zlib at level 9.
#include "bookschema.h"
#include "bookwriter.h"
#include "encodings.h"
#include "materialimport.h"
#include "paging.h"
#include "textfile.h"
#include "textutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

class QuietPrompt : public TMakerPrompt
{
public:
    void message(const AnsiString&) override { }
    Answer askYesNoCancel(const AnsiString&) override { return Yes; }
    Answer askYesNo(const AnsiString&) override { return Yes; }
    Answer warnOkCancel(const AnsiString&) override { return Cancel; }
};

const PagingGrid kGrid { 25, 40, 22 };

QTemporaryDir& WorkFolder()
{
    static QTemporaryDir dir;
    return dir;
}

AnsiString MakeNovel(qsizetype megabytes)
{
    static const char* const paragraphs[] = {
        "天下大势，分久必合，合久必分。周末七国分争，并入于秦。及秦灭之后，楚、汉分争，又并入于汉。",
        "他是第一个到的，站在门口看着远处的山。“你来得真早！”老人笑道，“进来喝杯茶吧。”",
        "The rain kept falling all night long, and nobody walked the street; 2026 was a quiet year.",
        "雨下了一整夜，街上没有一个行人；只有风吹过屋檐的声音，和远处偶尔传来的狗叫。",
    };
    const qsizetype target = megabytes * 1024 * 1024;
    AnsiString text;
    text.reserve(target + 4096);
    int chapter = 1;
    qsizetype nextHeading = 0;
    for (int k = 0; text.size() < target; ++k) {
        if (text.size() >= nextHeading) {
            text += A("第") + NumberToChineseDigits(chapter++) + A("章 标题") + "\r\n";
            nextHeading += 10 * 1024;
        }
        text += A(paragraphs[k % 4]) + "\r\n";
    }
    return text;
}

// The novel of each size, written once to a file.
QString NovelFile(qsizetype megabytes)
{
    static std::map<qsizetype, QString> files;
    auto it = files.find(megabytes);
    if (it != files.end())
        return it->second;
    const QString path = WorkFolder().filePath(QStringLiteral("novel%1.txt").arg(megabytes));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(MakeNovel(megabytes));
    file.close();
    files[megabytes] = path;
    return path;
}

void Import(benchmark::State& state)
{
    const QString path = NovelFile(state.range(0));
    qint64 bytes = 0;
    for (auto _ : state) {
        const AnsiString text = PrepareTextForPaging(LoadTextFile(path));
        bytes += text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(bytes);
}

void PageByBytes(benchmark::State& state)
{
    const AnsiString text = PrepareTextForPaging(LoadTextFile(NovelFile(state.range(0))));
    for (auto _ : state) {
        QList<AnsiString> pages;
        BreakLinesByBytes(text, pages, kGrid.linesPerPage, kGrid.charsPerLine);
        benchmark::DoNotOptimize(pages.size());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void PageWithPunctuation(benchmark::State& state)
{
    const AnsiString text = PrepareTextForPaging(LoadTextFile(NovelFile(state.range(0))));
    for (auto _ : state) {
        QList<AnsiString> pages;
        BreakLinesWithPunctuation(text, pages, kGrid.linesPerPage, kGrid.charsPerLine);
        benchmark::DoNotOptimize(pages.size());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void TableOfContents(benchmark::State& state)
{
    const AnsiString text = PrepareTextForPaging(LoadTextFile(NovelFile(state.range(0))));
    QList<AnsiString> pages;
    BreakLinesWithPunctuation(text, pages, kGrid.linesPerPage, kGrid.charsPerLine);
    int hits = 0;
    for (auto _ : state) {
        TPageList list;
        BuildOptions options;
        options.autoInnerCovers = false;
        hits = BuildPageList(list, pages, {}, options);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["headings"] = hits;
    state.SetBytesProcessed(state.iterations() * text.size());
}

// zlib at level 9 alone on the same page texts: the floor under WriteBook.
void CompressPages(benchmark::State& state)
{
    const AnsiString text = PrepareTextForPaging(LoadTextFile(NovelFile(state.range(0))));
    QList<AnsiString> pages;
    BreakLinesWithPunctuation(text, pages, kGrid.linesPerPage, kGrid.charsPerLine);
    for (auto _ : state) {
        QByteArray out;
        for (const AnsiString& page : pages) {
            CompressStream(page, out);
            benchmark::DoNotOptimize(out.constData());
        }
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void WriteBook(benchmark::State& state)
{
    const QString work = WorkFolder().path();
    const QString templatePath = work + QStringLiteral("/Corvane.dll");
    if (!QFile::exists(templatePath))
        MakeBookTemplate(templatePath);
    const QString cover = work + QStringLiteral("/cover.jpg");
    if (!QFile::exists(cover)) {
        QImage image(400, 600, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        image.save(cover, "JPEG");
    }
    TPageList list;
    const NovelImportResult imported = ImportNovel(
        NovelFile(state.range(0)), work, kGrid, true, { cover, QString(), QString() }, BuildOptions(), list);
    BookWriteInput input;
    input.title = "bench";
    input.templatePath = templatePath;
    input.saveFolder = work + QStringLiteral("/books");
    input.grid = kGrid;
    input.batch = true;
    QuietPrompt prompt;
    for (auto _ : state) {
        const BookWriteResult result = WriteBookFile(list, input, false, prompt);
        if (result.status != BookWriteResult::Written)
            state.SkipWithError("the book was not written");
    }
    state.counters["pages"] = imported.pages;
    state.SetBytesProcessed(state.iterations() * QFileInfo(NovelFile(state.range(0))).size());
}

} // namespace

BENCHMARK(Import)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(PageByBytes)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(PageWithPunctuation)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(TableOfContents)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(CompressPages)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteBook)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
