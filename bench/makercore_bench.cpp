// The maker's stages on a generated GBK novel with a chapter heading about every 10 KB.
// Each stage reports bytes/s of the source text; the 20 MB runs should take about twice the
// 10 MB ones (anything quadratic shows at once). Writing compresses the pages on every core;
// x_floor is its time against zlib at level 9 over the same pages on one core.
#include "benchmain.h"
#include "bookschema.h"
#include "bookwriter.h"
#include "encodings.h"
#include "materialimport.h"
#include "novel.h"
#include "paging.h"
#include "textfile.h"
#include "textutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>

namespace {

// Answers every question without showing anything: Yes to the yes/no and yes/no/cancel questions,
// Cancel to warnings, and messages are dropped, so WriteBookFile runs to its end unattended.
class QuietPrompt : public TMakerPrompt
{
public:
    void message(const AnsiString&) override { }
    Answer askYesNoCancel(const AnsiString&) override { return Yes; }
    Answer askYesNo(const AnsiString&) override { return Yes; }
    Answer warnOkCancel(const AnsiString&) override { return Cancel; }
};

// One grid for every stage, so paging, the table of contents, compression and writing all work on
// the same pages.
const PagingGrid kGrid { 25, 40, 22 };

QTemporaryDir& WorkFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// The novel of each size, written once to a file.
QString NovelFile(qsizetype megabytes)
{
    // Keyed by size: the 10 and 20 MB runs of every benchmark share two files, each written on
    // first use.
    static std::map<qsizetype, QString> files;
    auto it = files.find(megabytes);
    if (it != files.end())
        return it->second;
    const QString path = WorkFolder().filePath(QStringLiteral("novel%1.txt").arg(megabytes));
    WriteNovel(path, megabytes);
    files[megabytes] = path;
    return path;
}

void Import(benchmark::State& state)
{
    const QString path = NovelFile(state.range(0));
    qint64 bytes = 0;
    for (auto _ : state) {
        const AnsiString text = PrepareTextForPaging(LoadTextFile(path));
        // Summed per pass, so the rate is of the prepared text rather than of the file on disk.
        bytes += text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(bytes);
}

void PageByBytes(benchmark::State& state)
{
    const AnsiString text = PrepareTextForPaging(LoadTextFile(NovelFile(state.range(0))));
    for (auto _ : state) {
        // A new page list each pass, so one pass's pages never carry into the next.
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
    // Paged once, outside the timing, so only BuildPageList is measured.
    BreakLinesWithPunctuation(text, pages, kGrid.linesPerPage, kGrid.charsPerLine);
    int hits = 0;
    for (auto _ : state) {
        TPageList list;
        BuildOptions options;
        options.autoInnerCovers = false;
        hits = BuildPageList(list, pages, {}, options);
        benchmark::DoNotOptimize(hits);
    }
    // The headings counter is the count the last pass returned.
    state.counters["headings"] = hits;
    state.SetBytesProcessed(state.iterations() * text.size());
}

// zlib at level 9 alone on the same page texts, on one core: the floor under WriteBook.
void CompressPages(benchmark::State& state)
{
    const AnsiString text = PrepareTextForPaging(LoadTextFile(NovelFile(state.range(0))));
    QList<AnsiString> pages;
    BreakLinesWithPunctuation(text, pages, kGrid.linesPerPage, kGrid.charsPerLine);
    // Each pass hands every page in turn to CompressStream on this thread alone, which is the
    // one-core floor that WriteBook is compared with.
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
    // The template and the cover are made once in the work folder and reused by every size.
    if (!QFile::exists(templatePath))
        MakeBookTemplate(templatePath);
    const QString cover = work + QStringLiteral("/cover.jpg");
    if (!QFile::exists(cover)) {
        QImage image(400, 600, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        image.save(cover, "JPEG");
    }
    TPageList list;
    // Importing, paging and listing happen here, outside the timing; the loop writes from the
    // finished list.
    const NovelImportResult imported = ImportNovel(
        NovelFile(state.range(0)), work, kGrid, true, { cover, QString(), QString() }, BuildOptions(), list);
    BookWriteInput input;
    input.title = "bench";
    input.templatePath = templatePath;
    // Written books go to a folder of their own inside the work folder.
    input.saveFolder = work + QStringLiteral("/books");
    input.grid = kGrid;
    input.batch = true;
    // The floor: the same text pages through zlib at level 9 on one core, best of three.
    double floor = 1e9;
    // Taking the minimum keeps a pass slowed by other work on the machine out of the floor.
    for (int pass = 0; pass < 3; ++pass) {
        QElapsedTimer clock;
        clock.start();
        QByteArray out;
        for (const AnsiString& page : list.PageTexts) {
            CompressStream(page, out);
            benchmark::DoNotOptimize(out.constData());
        }
        floor = std::min(floor, clock.nsecsElapsed() / 1e9);
    }
    QuietPrompt prompt;
    double written = 0;
    // Each write is timed by its own clock and summed in seconds, so x_floor compares the mean
    // write with the floor.
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const BookWriteResult result = WriteBookFile(list, input, false, prompt);
        written += clock.nsecsElapsed() / 1e9;
        if (result.status != BookWriteResult::Written)
            state.SkipWithError("the book was not written");
    }
    state.counters["pages"] = imported.pages;
    state.counters["floor_ms"] = floor * 1000;
    // For example, three writes taking 0.30 s in all with a floor of 0.05 s give 0.30 / 3 / 0.05 =
    // 2.
    state.counters["x_floor"] = written / double(state.iterations()) / floor;
    // Unlike the other stages, the rate here is of the file on disk, not of the prepared text.
    state.SetBytesProcessed(state.iterations() * QFileInfo(NovelFile(state.range(0))).size());
}

} // namespace

BENCHMARK(Import)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(PageByBytes)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(PageWithPunctuation)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(TableOfContents)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(CompressPages)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
// Three writes per size, as each one writes a whole book.
BENCHMARK(WriteBook)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // A console application object is made before the benchmarks; no window is needed.
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
