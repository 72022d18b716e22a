// The tools that open a window with no argument, each as a whole process from its start to the
// showing of its main window (TAVIO_WINDOW_LOG), by turns in every iteration: the median of each
// (<tool>_ms) and its ratio to the text combiner's (<tool>_to_plaito), the lightest of them. The
// text tool counts its text's GBK bytes before its window shows: glenta_to_plaito at most 1.5
// is wanted.
#include "benchmain.h"
#include "benchprocess.h"
#include "novel.h"
#include "pairedruns.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const QString kAppFolder = QStringLiteral(TAVIO_APP_DIR "/");

QTemporaryDir& Home()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_ToolToWindow(benchmark::State& state)
{
    const QString log = Home().filePath(QStringLiteral("windows.txt"));
    std::vector<std::vector<double>> ms(std::size(kWindowedTools));
    for (auto _ : state) {
        double total = 0;
        for (size_t k = 0; k < std::size(kWindowedTools); ++k) {
            const double shown = WindowShownMs(kAppFolder + QLatin1String(kWindowedTools[k].program), {},
                kWindowedTools[k].windowClass, log, 60000);
            if (shown < 0) {
                state.SkipWithError("a tool showed no window (build the application folder first)");
                return;
            }
            ms[k].push_back(shown);
            total += shown;
        }
        state.SetIterationTime(total / 1000);
    }
    const double first = Median(ms[0]);
    for (size_t k = 0; k < std::size(kWindowedTools); ++k) {
        const std::string name = QString::fromLatin1(kWindowedTools[k].program).toLower().toStdString();
        const double median = Median(ms[k]);
        state.counters[name + "_ms"] = median;
        if (k > 0)
            state.counters[name + "_to_plaito"] = first > 0 ? median / first : 0;
    }
}
BENCHMARK(BM_ToolToWindow)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    UseHomeFolder(Home().path());
    // What a tool would ask in a message box is written down instead of waiting for an answer.
    qputenv("TAVIO_MESSAGE_LOG", QFile::encodeName(Home().filePath(QStringLiteral("messages.txt"))));
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
