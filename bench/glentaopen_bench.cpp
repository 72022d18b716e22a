// Glenta opening a long text, against the maker's batch import of the same file.
//   BM_GlentaOpen/N   the generated GBK novel of N MB (novel.h) opened in the text tool's window
//                     (offscreen), from the open to the first paint of the editor with the text
//                     and the status line counted (open_ms), against the batch maker as a whole
//                     process on the same file ("Bindra <file> noshowapp", to the made book:
//                     batch_ms, open_to_batch at most 2 wanted) and against the maker's import
//                     alone in this process (ImportNovel: the text read, paged with the
//                     punctuation rules, its page list built: import_ms, open_to_import).
//                     per_mb_ms is the open's time per MB, which a linear open keeps from 10 to
//                     40 MB (growth_to_10: the per-MB time against the 10 MB run's, about 1
//                     wanted). Medians of the runs, taken by turns.
#include "benchmain.h"
#include "benchprocess.h"
#include "cores.h"
#include "guiinit.h"
#include "materialimport.h"
#include "novel.h"
#include "paintwatch.h"
#include "pairedruns.h"
#include "programtable.h"
#include "settings.h"
#include "tmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include <sys/wait.h>

namespace {

QTemporaryDir& Home()
{
    static QTemporaryDir dir;
    return dir;
}

QString NovelFile(int megabytes)
{
    static std::map<int, QString> files;
    auto found = files.find(megabytes);
    if (found != files.end())
        return found->second;
    const QString path = Home().filePath(QStringLiteral("小说%1.txt").arg(megabytes));
    if (!WriteNovel(path, megabytes))
        return {};
    return files.emplace(megabytes, path).first->second;
}

// Milliseconds from the open to the editor's first paint with the text; < 0 when it failed.
double OpenInGlenta(const QString& path)
{
    TFrm_Textermain window;
    window.resize(900, 700);
    window.show();
    QCoreApplication::processEvents();
    auto* editor = window.findChild<QPlainTextEdit*>(QStringLiteral("Editor"));
    if (!editor)
        return -1;
    PaintWatch watch;
    editor->viewport()->installEventFilter(&watch);
    QElapsedTimer clock;
    clock.start();
    if (!window.LoadFile(path))
        return -1;
    while (!watch.painted && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = clock.nsecsElapsed() / 1e6;
    editor->viewport()->removeEventFilter(&watch);
    return watch.painted && !editor->document()->isEmpty() ? ms : -1;
}

// Milliseconds of the maker's import of the file; < 0 when it failed.
double MakerImport(const QString& path)
{
    const QString temp = Home().filePath(QStringLiteral("temp"));
    QDir().mkpath(temp);
    QElapsedTimer clock;
    clock.start();
    TPageList list;
    BuildOptions options;
    const NovelImportResult result
        = ImportNovel(path, temp, PagingGrid { 25, 40, 22 }, true, {}, options, list);
    const double ms = clock.nsecsElapsed() / 1e6;
    return list.count() > 0 ? ms : -1;
}

// Milliseconds of the batch maker on the file, to its made book (removed again); < 0 on failure.
double MakerBatch(const QString& path)
{
    const QString log = Home().filePath(QStringLiteral("made.txt"));
    QFile::remove(log);
    qputenv("TAVIO_MAKER_OPEN_LOG", QFile::encodeName(log));
    QElapsedTimer clock;
    clock.start();
    const pid_t pid
        = StartProgram(QStringLiteral(TAVIO_APP_DIR "/Bindra"), { path, QStringLiteral("noshowapp") });
    int status = 0;
    const bool ended
        = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double ms = clock.nsecsElapsed() / 1e6;
    qunsetenv("TAVIO_MAKER_OPEN_LOG");
    QFile file(log);
    if (!ended || !file.open(QIODevice::ReadOnly))
        return -1;
    // The next run makes a new book rather than asking about this one.
    const QString book = QString::fromUtf8(file.readLine().trimmed());
    return QFile::remove(book) ? ms : -1;
}

double g_perMbAt10 = 0;

void BM_GlentaOpen(benchmark::State& state)
{
    const int megabytes = int(state.range(0));
    const QString path = NovelFile(megabytes);
    if (path.isEmpty()) {
        state.SkipWithError("the novel was not written");
        return;
    }
    std::vector<double> batch, import, open;
    for (auto _ : state) {
        batch.push_back(MakerBatch(path));
        import.push_back(MakerImport(path));
        open.push_back(OpenInGlenta(path));
        if (batch.back() < 0 || import.back() < 0 || open.back() < 0) {
            state.SkipWithError("the text was not made or not opened");
            return;
        }
        state.SetIterationTime(open.back() / 1000);
    }
    const double openMs = Median(open);
    state.counters["open_ms"] = openMs;
    state.counters["batch_ms"] = Median(batch);
    state.counters["import_ms"] = Median(import);
    state.counters["open_to_batch"] = openMs / Median(batch);
    state.counters["open_to_import"] = openMs / Median(import);
    const double perMb = openMs / megabytes;
    if (megabytes == 10)
        g_perMbAt10 = perMb;
    state.counters["per_mb_ms"] = perMb;
    if (g_perMbAt10 > 0)
        state.counters["growth_to_10"] = perMb / g_perMbAt10;
    state.counters["cores"] = UsableCores();
}
BENCHMARK(BM_GlentaOpen)->Arg(10)->Arg(40)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    UseHomeFolder(Home().path());
    QApplication app(argc, argv);
    SetAppFolder(QStringLiteral(TAVIO_APP_DIR "/"));
    LibInit(kProgramTextTool);
    GuiLibInit();
    return RunBenchmarks(argc, argv);
}
