// The batch maker ("Bindra <novel> noshowapp") as whole processes on the generated 10 MB and
// 20 MB GBK novels: seconds from start to exit and peak memory of each run, the making against
// the single-core zlib level 9 floor of the made book's own text pages, and how both grow from
// 10 MB to 20 MB (linear work gives 2). A one-page text first gives the fixed part of a making,
// so that the novels also report what their size costs above it.
#include "benchmain.h"
#include "bookdatabase.h"
#include "bookformat.h"
#include "bookquery.h"
#include "encodings.h"
#include "novel.h"
#include "pagekinds.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ProcessRun
{
    bool ok = false;
    double seconds = 0;
    double peakMegabytes = 0;
};

// One run of program with arguments and extra environment; peak memory from wait4's rusage.
ProcessRun RunProcess(const QString& program, const QStringList& arguments, const QStringList& environment)
{
    std::vector<QByteArray> argStore { QFile::encodeName(program) };
    for (const QString& a : arguments)
        argStore.push_back(QFile::encodeName(a));
    std::vector<QByteArray> envStore;
    for (const QString& e : environment)
        envStore.push_back(e.toLocal8Bit());
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        const QByteArray name = entry.left(entry.indexOf('=') + 1);
        const bool overridden = std::any_of(
            envStore.begin(), envStore.end(), [&](const QByteArray& mine) { return mine.startsWith(name); });
        if (!overridden)
            envStore.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    ProcessRun run;
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid < 0)
        return run;
    if (pid == 0) {
        ChildOutputToStandardError();
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.peakMegabytes = usage.ru_maxrss / 1024.0; // kilobytes on Linux
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The text pages of a made book, as the reader decodes them.
std::vector<AnsiString> BookTextPages(const QString& path)
{
    std::vector<AnsiString> pages;
    BookDatabase db;
    if (db.open(path, BookKey::Book, BookOpenMode::ReadOnly) != BookOpenResult::Ok)
        return pages;
    BookQuery query(db, "select image from pages where imagetype = :text order by pagenumber");
    query.setParam("text", qint64(itText));
    query.open();
    for (query.first(); !query.eof(); query.next()) {
        AnsiString text;
        if (DecodeTextPage(query.asBytes("image"), true, text))
            pages.push_back(text);
    }
    return pages;
}

// zlib at level 9 on one core over the pages: the best of three passes.
double SingleCoreFloorSeconds(const std::vector<AnsiString>& pages)
{
    double best = 1e9;
    for (int pass = 0; pass < 3; ++pass) {
        QElapsedTimer clock;
        clock.start();
        QByteArray out;
        for (const AnsiString& page : pages) {
            CompressStream(page, out);
            benchmark::DoNotOptimize(out.constData());
        }
        best = std::min(best, clock.nsecsElapsed() / 1e9);
    }
    return best;
}

struct Measured
{
    double seconds = 0;
    double peakMegabytes = 0;
};
std::map<int, Measured> g_measured;

// What a making costs whatever the material's size: the same process on a text of one page
// (start-up, covers, settings, an empty book). The best of five runs.
double g_fixedSeconds = 0;

QStringList MakerEnvironment(const QTemporaryDir& home, const QString& openLog)
{
    return {
        QStringLiteral("HOME=") + home.path(),
        QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(QStringLiteral(".config")),
        QStringLiteral("XDG_DATA_HOME=") + home.filePath(QStringLiteral(".local/share")),
        QStringLiteral("XDG_CACHE_HOME=") + home.filePath(QStringLiteral(".cache")),
        QStringLiteral("QT_QPA_PLATFORM=offscreen"),
        QStringLiteral("TAVIO_MAKER_OPEN_LOG=") + openLog,
    };
}

void BM_BatchMakerFixedPart(benchmark::State& state)
{
    const QString maker = QStringLiteral(TAVIO_APP_DIR "/Bindra");
    if (!QFileInfo(maker).isExecutable()) {
        state.SkipWithError("build the application folder first (scripts/build)");
        return;
    }
    QTemporaryDir home;
    const QString text = home.filePath(QStringLiteral("page.txt"));
    QFile file(text);
    if (!file.open(QIODevice::WriteOnly) || file.write(MakeNovel(1).left(2000)) != 2000) {
        state.SkipWithError("cannot write the one-page text");
        return;
    }
    file.close();
    const QString openLog = home.filePath(QStringLiteral("opened.txt"));
    const QStringList environment = MakerEnvironment(home, openLog);
    double best = 1e9;
    for (auto _ : state) {
        QFile::remove(openLog);
        const ProcessRun run = RunProcess(maker, { text, QStringLiteral("noshowapp") }, environment);
        QFile log(openLog);
        if (!run.ok || !log.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the batch maker failed");
            return;
        }
        // The next run must make a new book, not ask about replacing this one.
        QFile::remove(QString::fromUtf8(log.readLine().trimmed()));
        state.SetIterationTime(run.seconds);
        best = std::min(best, run.seconds);
    }
    g_fixedSeconds = best;
    state.counters["fixed_s"] = best;
}
BENCHMARK(BM_BatchMakerFixedPart)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BatchMaker(benchmark::State& state)
{
    const int megabytes = int(state.range(0));
    const QString maker = QStringLiteral(TAVIO_APP_DIR "/Bindra");
    if (!QFileInfo(maker).isExecutable()) {
        state.SkipWithError("build the application folder first (scripts/build)");
        return;
    }
    QTemporaryDir home;
    const QString novel = home.filePath(QStringLiteral("novel%1.txt").arg(megabytes));
    WriteNovel(novel, megabytes);
    const QString openLog = home.filePath(QStringLiteral("opened.txt"));
    const QStringList environment = MakerEnvironment(home, openLog);

    std::vector<double> seconds;
    double peak = 0;
    QString book;
    for (auto _ : state) {
        // Every run makes a new book, never one that replaces the last.
        if (!book.isEmpty())
            QFile::remove(book);
        QFile::remove(openLog);
        const ProcessRun run = RunProcess(maker, { novel, QStringLiteral("noshowapp") }, environment);
        QFile log(openLog);
        if (run.ok && log.open(QIODevice::ReadOnly))
            book = QString::fromUtf8(log.readLine().trimmed());
        if (!run.ok || book.isEmpty()) {
            state.SkipWithError("the batch maker failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        seconds.push_back(run.seconds);
        peak = std::max(peak, run.peakMegabytes);
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];

    const std::vector<AnsiString> pages = BookTextPages(book);
    if (pages.empty()) {
        state.SkipWithError("the made book has no text pages");
        return;
    }
    const double floor = SingleCoreFloorSeconds(pages);
    g_measured[megabytes] = { median, peak };
    state.counters["seconds"] = median;
    state.counters["peak_MB"] = peak;
    state.counters["pages"] = double(pages.size());
    state.counters["floor_s"] = floor;
    state.counters["x_floor"] = median / floor;
    // What the size of the material costs: the fixed part taken off, against the same floor.
    if (g_fixedSeconds > 0)
        state.counters["x_floor_above_fixed"] = (median - g_fixedSeconds) / floor;
}
BENCHMARK(BM_BatchMaker)->Arg(10)->Arg(20)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// 20 MB against 10 MB, from the two runs above.
void BM_BatchMakerGrowth(benchmark::State& state)
{
    for (auto _ : state) { }
    if (!g_measured.count(10) || !g_measured.count(20)) {
        state.SkipWithError("run BM_BatchMaker/10 and /20 first");
        return;
    }
    state.counters["time_20_to_10"] = g_measured[20].seconds / g_measured[10].seconds;
    state.counters["memory_20_to_10"] = g_measured[20].peakMegabytes / g_measured[10].peakMegabytes;
}
BENCHMARK(BM_BatchMakerGrowth)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
