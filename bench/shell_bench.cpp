// Shell benchmarks.
//   BM_ShowExpandedShelf  a bookshelf of 2,000 generated books: the shelf page shown, its root
//                         expanded (every book's summary read), painted, and the first book's
//                         cover shown in the preview. Reports books per second, and the longest
//                         time the event loop went without running a timer while the shelf was
//                         read (longest_stall_ms): how long the window could not repaint.
#include "settings.h"
#include "shelffixture.h"
#include "shelfview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kShelfBooks = 2000;

void BM_ShowExpandedShelf(benchmark::State& state)
{
    QTemporaryDir home;
    const QString shelf = home.filePath(QStringLiteral("shelf"));
    QString error;
    if (!MakeFlatShelf(shelf, kShelfBooks, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    SetDefaultSettings();
    TavioSet.MyBookFolder = ToAnsi(shelf + u'/');
    qint64 longestStall = 0;
    for (auto _ : state) {
        TShelfView view;
        view.resize(900, 700);
        view.show();
        QCoreApplication::processEvents();

        // A timer that should fire every 10 ms; the gaps between its ticks are the stalls.
        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 stall = 0;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(
            &tick, &QTimer::timeout, &tick, [&] { stall = std::max(stall, sinceTick.restart()); });
        tick.start();

        const QModelIndex root = view.Model()->ShelfRootIndex();
        view.VT->expand(root);
        view.Model()->ReadBranch(root);
        stall = std::max(stall, sinceTick.elapsed());
        view.FocusIndex(view.Model()->index(0, 0, root));
        view.repaint();
        QCoreApplication::processEvents();
        tick.stop();
        if (view.Model()->rowCount(root) != kShelfBooks) {
            state.SkipWithError("the shelf did not show every book");
            return;
        }
        longestStall = std::max(longestStall, stall);
    }
    state.counters["books_per_s"]
        = benchmark::Counter(double(kShelfBooks) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["longest_stall_ms"] = double(longestStall);
}
BENCHMARK(BM_ShowExpandedShelf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
