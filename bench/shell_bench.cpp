// Shell benchmarks.
//   BM_ShowExpandedShelf  a bookshelf of 2,000 books: the shelf page shown, its root expanded
//                         (every book's summary read), painted, and the first book's cover shown
//                         in the preview. Reports books per second, and the longest time the event
//                         loop went without running a timer while the shelf was read
//                         (longest_stall_ms): how long the window could not repaint.
//                         /0: books the maker made (covers, paper and wallpaper in the books row),
//                         /1: copies of the small generated sample book.
//                         With TAVIO_BENCH_SHELF set, the shelf is that folder as it stands (any
//                         real shelf), read in place of the made ones.
#include "benchmain.h"
#include "makerbooks.h"
#include "settings.h"
#include "shelffixture.h"
#include "shelfview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kShelfBooks = 2000;

enum ShelfKind { MakerMade, Generated };

void BM_ShowExpandedShelf(benchmark::State& state)
{
    QTemporaryDir home;
    QString shelf = qEnvironmentVariable("TAVIO_BENCH_SHELF");
    int expected = -1; // a given shelf: whatever it holds
    QString error;
    if (shelf.isEmpty()) {
        shelf = home.filePath(QStringLiteral("shelf"));
        expected = kShelfBooks;
        const bool made = state.range(0) == MakerMade
            ? SetUpMakerAppFolder(home.filePath(QStringLiteral("app")), &error)
                && MakeMakerShelf(shelf, kShelfBooks, &error)
            : MakeFlatShelf(shelf, kShelfBooks, &error);
        if (!made) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    } else if (state.range(0) != MakerMade) {
        state.SkipWithError("TAVIO_BENCH_SHELF is read once, as /0");
        return;
    }
    SetDefaultSettings();
    TavioSet.MyBookFolder = ToAnsi(QDir(shelf).absolutePath() + u'/');
    int books = 0;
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
        books = view.Model()->rowCount(root);
        if (expected >= 0 && books != expected) {
            state.SkipWithError("the shelf did not show every book");
            return;
        }
        longestStall = std::max(longestStall, stall);
    }
    state.counters["books_per_s"]
        = benchmark::Counter(double(books) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["books"] = double(books);
    state.counters["longest_stall_ms"] = double(longestStall);
}
BENCHMARK(BM_ShowExpandedShelf)
    ->Arg(MakerMade)
    ->Arg(Generated)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
