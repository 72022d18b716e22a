// The batch maker ("Bindra <novel> noshowapp") as whole processes on 10 MB and 20 MB GBK novels of
// real Chinese writing (chinesetext.h), on every core and on one: seconds from start to exit and
// peak memory of each run, the making against the single-core zlib level 9 floor of the made
// book's own text pages (one zlib state reset between pages, as a careful single-threaded maker
// compresses), and how both grow from 10 MB to 20 MB (linear work gives 2). A one-page text first
// gives the fixed part of a making, so that the novels also report what their size costs above it.
// Every result carries the cores its run had. A folder of pictures made into a comic is weighed
// against decoding its pictures once on one core.
#include "benchmain.h"
#include "bookdatabase.h"
#include "bookformat.h"
#include "bookquery.h"
#include "chinesetext.h"
#include "encodings.h"
#include "pagekinds.h"
#include "pairedruns.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ProcessRun
{
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0; // user and system time of the run: on one core, what it had of it
    double peakMegabytes = 0;
};

// The cores this process may run on.
int CoresOfThisProcess()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : QThread::idealThreadCount();
}

// The last core this process may run on, for the runs kept to one core: the first one takes
// more of the machine's interrupts.
int LastCore()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int k = CPU_SETSIZE - 1; k >= 0; --k) {
            if (CPU_ISSET(k, &set))
                return k;
        }
    }
    return 0;
}

// One run of program with arguments and extra environment, on one core when oneCore; peak memory
// from wait4's rusage.
ProcessRun RunProcess(const QString& program, const QStringList& arguments, const QStringList& environment,
    bool oneCore = false)
{
    const int core = LastCore();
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
        if (oneCore) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(core, &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0)
                _exit(126);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.peakMegabytes = usage.ru_maxrss / 1024.0; // kilobytes on Linux
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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

// zlib at level 9 on one core over the pages, one zlib state reset between pages: the best of
// three passes.
double SingleCoreFloorSeconds(const std::vector<AnsiString>& pages)
{
    double best = 1e9;
    for (int pass = 0; pass < 3; ++pass) {
        QElapsedTimer clock;
        clock.start();
        TStreamCompressor compressor;
        QByteArray out;
        for (const AnsiString& page : pages) {
            compressor.compress(page, out);
            benchmark::DoNotOptimize(out.constData());
        }
        best = std::min(best, clock.nsecsElapsed() / 1e9);
    }
    return best;
}

// The same with a new zlib state for every page, as the floor once was measured: some four times
// slower, so it made a maker look faster than it is. Shown only beside the floor.
double FreshStatePerPageSeconds(const std::vector<AnsiString>& pages)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray out;
    for (const AnsiString& page : pages) {
        CompressStream(page, out);
        benchmark::DoNotOptimize(out.constData());
    }
    return clock.nsecsElapsed() / 1e9;
}

struct Measured
{
    double seconds = 0;
    double peakMegabytes = 0;
};
std::map<int, Measured> g_measured; // every core, by megabytes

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

// One batch making of material into book: the last book made goes first, so that no run asks
// about replacing it. False when no book was made.
bool MakeOnce(const QString& maker, const QString& material, const QStringList& environment,
    const QString& openLog, bool oneCore, QString& book, ProcessRun& run)
{
    if (!book.isEmpty())
        QFile::remove(book);
    QFile::remove(openLog);
    run = RunProcess(maker, { material, QStringLiteral("noshowapp") }, environment, oneCore);
    QFile log(openLog);
    book = run.ok && log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readLine().trimmed()) : QString();
    return !book.isEmpty();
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
    if (!file.open(QIODevice::WriteOnly) || file.write(ChineseNovel(2000).left(2000)) != 2000) {
        state.SkipWithError("cannot write the one-page text");
        return;
    }
    file.close();
    const QString openLog = home.filePath(QStringLiteral("opened.txt"));
    const QStringList environment = MakerEnvironment(home, openLog);
    double best = 1e9;
    QString book;
    for (auto _ : state) {
        ProcessRun run;
        if (!MakeOnce(maker, text, environment, openLog, false, book, run)) {
            state.SkipWithError("the batch maker failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        best = std::min(best, run.seconds);
    }
    g_fixedSeconds = best;
    state.counters["fixed_s"] = best;
    state.counters["cores"] = CoresOfThisProcess();
}
BENCHMARK(BM_BatchMakerFixedPart)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Arguments: megabytes, then 0 for every core or 1 for one.
void BM_BatchMaker(benchmark::State& state)
{
    const int megabytes = int(state.range(0));
    const bool oneCore = state.range(1) == 1;
    const QString maker = QStringLiteral(TAVIO_APP_DIR "/Bindra");
    if (!QFileInfo(maker).isExecutable()) {
        state.SkipWithError("build the application folder first (scripts/build)");
        return;
    }
    QTemporaryDir home;
    const QString novel = home.filePath(QStringLiteral("novel%1.txt").arg(megabytes));
    QFile novelFile(novel);
    const QByteArray text = ChineseNovel(qsizetype(megabytes) << 20);
    if (!novelFile.open(QIODevice::WriteOnly) || novelFile.write(text) != text.size() || !novelFile.flush()) {
        state.SkipWithError("cannot write the novel");
        return;
    }
    novelFile.close();
    const QString openLog = home.filePath(QStringLiteral("opened.txt"));
    const QStringList environment = MakerEnvironment(home, openLog);

    std::vector<double> seconds, cpuSeconds;
    double peak = 0;
    QString book;
    for (auto _ : state) {
        ProcessRun run;
        if (!MakeOnce(maker, novel, environment, openLog, oneCore, book, run)) {
            state.SkipWithError("the batch maker failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        seconds.push_back(run.seconds);
        cpuSeconds.push_back(run.cpuSeconds);
        peak = std::max(peak, run.peakMegabytes);
    }
    const double median = Median(seconds);
    const double cpuMedian = Median(cpuSeconds);

    const std::vector<AnsiString> pages = BookTextPages(book);
    if (pages.empty()) {
        state.SkipWithError("the made book has no text pages");
        return;
    }
    const double floor = SingleCoreFloorSeconds(pages);
    if (!oneCore)
        g_measured[megabytes] = { median, peak };
    state.counters["cores"] = oneCore ? 1 : CoresOfThisProcess();
    state.counters["seconds"] = median;
    state.counters["peak_MB"] = peak;
    state.counters["pages"] = double(pages.size());
    state.counters["floor_s"] = floor;
    state.counters["x_floor"] = median / floor;
    // A busy machine lends a run kept to one core only part of it: then cpu_s tells the work.
    state.counters["cpu_s"] = cpuMedian;
    state.counters["fresh_state_floor_s"] = FreshStatePerPageSeconds(pages);
    state.counters["text_MB"] = text.size() / 1048576.0;
    // What the size of the material costs: the fixed part taken off, against the same floor.
    if (g_fixedSeconds > 0)
        state.counters["x_floor_above_fixed"] = (median - g_fixedSeconds) / floor;
}
BENCHMARK(BM_BatchMaker)
    ->Args({ 10, 0 })
    ->Args({ 10, 1 })
    ->Args({ 20, 0 })
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A folder of pictures made into a comic, on every core: seconds against the single-core floor of
// decoding each picture once, which the maker must do to keep files that are no picture out.
void BM_BatchMakerComic(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString maker = QStringLiteral(TAVIO_APP_DIR "/Bindra");
    if (!QFileInfo(maker).isExecutable()) {
        state.SkipWithError("build the application folder first (scripts/build)");
        return;
    }
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("漫画"));
    QDir().mkpath(folder);
    // Photographs, not flat colour: every picture its own noise, so decoding costs what it does.
    QImage picture(900, 1300, QImage::Format_RGB32);
    quint32 seed = 12345;
    QStringList paths;
    for (int k = 0; k < count; ++k) {
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                line[x] = qRgb(int((x + k * 7) & 255), int((y + (seed >> 28)) & 255), int(seed >> 24));
            }
        }
        paths.append(folder + QStringLiteral("/%1.jpg").arg(k, 4, 10, QLatin1Char('0')));
        if (!picture.save(paths.back(), "JPEG", 85)) {
            state.SkipWithError("cannot write the pictures");
            return;
        }
    }
    const QString openLog = home.filePath(QStringLiteral("opened.txt"));
    const QStringList environment = MakerEnvironment(home, openLog);
    std::vector<double> seconds;
    QString book;
    for (auto _ : state) {
        ProcessRun run;
        if (!MakeOnce(maker, folder, environment, openLog, false, book, run)) {
            state.SkipWithError("the batch maker failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        seconds.push_back(run.seconds);
    }
    const double median = Median(seconds);
    double floor = 1e9;
    for (int pass = 0; pass < 2; ++pass) {
        QElapsedTimer clock;
        clock.start();
        for (const QString& path : paths) {
            QImage decoded(path);
            benchmark::DoNotOptimize(decoded.constBits());
        }
        floor = std::min(floor, clock.nsecsElapsed() / 1e9);
    }
    state.counters["cores"] = CoresOfThisProcess();
    state.counters["pictures"] = count;
    state.counters["seconds"] = median;
    state.counters["floor_s"] = floor;
    state.counters["x_floor"] = median / floor;
}
BENCHMARK(BM_BatchMakerComic)->Arg(120)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// 20 MB against 10 MB, from the two runs above.
void BM_BatchMakerGrowth(benchmark::State& state)
{
    for (auto _ : state) { }
    if (!g_measured.count(10) || !g_measured.count(20)) {
        state.SkipWithError("run BM_BatchMaker/10/0 and /20/0 first");
        return;
    }
    state.counters["time_20_to_10"] = g_measured[20].seconds / g_measured[10].seconds;
    state.counters["memory_20_to_10"] = g_measured[20].peakMegabytes / g_measured[10].peakMegabytes;
    state.counters["cores"] = CoresOfThisProcess();
}
BENCHMARK(BM_BatchMakerGrowth)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
