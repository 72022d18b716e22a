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
//   BM_ShelfAgainstFloor/N  a shelf of N books the maker made, shown expanded as above, against a
//                         bare SQLCipher floor over its books (barebook.h): per book open, key,
//                         the cipher pins, the two selects of its summary, close. floor_to_shelf
//                         is the shelf's speed as a share of the floor's (the floor's time over
//                         the shelf's): at least 0.9 wanted at 2,000 books. At 10 books the shelf's
//                         time over the floor's (excess_ms) is what showing a shelf costs apart
//                         from its books. cores: the cores the run may use.
#include "barebook.h"
#include "benchmain.h"
#include "cores.h"
#include "makerbooks.h"
#include "pairedruns.h"
#include "settings.h"
#include "shelffixture.h"
#include "shelfview.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>

namespace {

constexpr int kShelfBooks = 2000;

enum ShelfKind { MakerMade, Generated };

struct Shelf
{
    QString folder;
    QString error;
};

QTemporaryDir& Home()
{
    static QTemporaryDir dir;
    return dir;
}

// The shelf of books the maker made, made once per run.
const Shelf& MakerShelf(int books = kShelfBooks)
{
    static std::map<int, Shelf> shelves;
    auto found = shelves.find(books);
    if (found != shelves.end())
        return found->second;
    Shelf made;
    made.folder = Home().filePath(QStringLiteral("maker-shelf-%1").arg(books));
    static const bool appReady = SetUpMakerAppFolder(Home().filePath(QStringLiteral("app")), &made.error);
    if (!appReady || !MakeMakerShelf(made.folder, books, &made.error))
        made.folder.clear();
    return shelves.emplace(books, made).first->second;
}

// The shelf page of a view on folder shown, its root expanded and painted, the first book's cover
// in the preview: the number of books it shows. *stall, when given, gets the longest time the event
// loop went without running a timer meanwhile.
int ShowExpandedShelf(const QString& folder, qint64* stall = nullptr)
{
    SetDefaultSettings();
    TavioSet.MyBookFolder = ToAnsi(QDir(folder).absolutePath() + u'/');
    TShelfView view;
    view.resize(900, 700);
    view.show();
    QCoreApplication::processEvents();

    // A timer that should fire every 10 ms; the gaps between its ticks are the stalls.
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(
        &tick, &QTimer::timeout, &tick, [&] { longest = std::max(longest, sinceTick.restart()); });
    tick.start();

    const QModelIndex root = view.Model()->ShelfRootIndex();
    view.VT->expand(root);
    view.Model()->ReadBranch(root);
    longest = std::max(longest, sinceTick.elapsed());
    view.FocusIndex(view.Model()->index(0, 0, root));
    view.repaint();
    QCoreApplication::processEvents();
    tick.stop();
    if (stall)
        *stall = longest;
    return view.Model()->rowCount(root);
}

void BM_ShowExpandedShelf(benchmark::State& state)
{
    QTemporaryDir home;
    QString shelf = qEnvironmentVariable("TAVIO_BENCH_SHELF");
    int expected = -1; // a given shelf: whatever it holds
    QString error;
    if (shelf.isEmpty()) {
        expected = kShelfBooks;
        if (state.range(0) == MakerMade) {
            shelf = MakerShelf().folder;
            error = MakerShelf().error;
        } else {
            shelf = home.filePath(QStringLiteral("shelf"));
            if (!MakeFlatShelf(shelf, kShelfBooks, &error))
                shelf.clear();
        }
        if (shelf.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    } else if (state.range(0) != MakerMade) {
        state.SkipWithError("TAVIO_BENCH_SHELF is read once, as /0");
        return;
    }
    int books = 0;
    qint64 longestStall = 0;
    for (auto _ : state) {
        qint64 stall = 0;
        books = ShowExpandedShelf(shelf, &stall);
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

// Milliseconds of the floor over every book of folder; < 0 when a book did not read.
double BareShelfMs(const QString& folder, int count)
{
    QStringList books;
    for (QDirIterator it(folder, { QStringLiteral("*.pfq") }, QDir::Files); it.hasNext();)
        books.append(it.next());
    if (books.size() != count)
        return -1;
    QElapsedTimer clock;
    clock.start();
    for (const QString& book : books) {
        sqlite3* db = OpenBareBook(book, true);
        if (!db)
            return -1;
        sqlite3_stmt* summary = nullptr;
        sqlite3_stmt* pages = nullptr;
        qint64 rows = -1;
        if (sqlite3_prepare_v2(db,
                "select id, BookType, KeyWord, category, Maker, MakeTime, LastReadTime, title, Writer, "
                "Writer2, Publisher, PublishDate, Drawer, CoverDrawer, Summary from books order by id "
                "limit 1",
                -1, &summary, nullptr)
                == SQLITE_OK
            && sqlite3_prepare_v2(
                   db, "select max(pagenumber) from pages where book_id = ?1", -1, &pages, nullptr)
                == SQLITE_OK
            && sqlite3_step(summary) == SQLITE_ROW) {
            ReadColumns(summary);
            sqlite3_bind_int64(pages, 1, sqlite3_column_int64(summary, 0));
            rows = ReadAllRows(pages);
        }
        sqlite3_finalize(summary);
        sqlite3_finalize(pages);
        sqlite3_close_v2(db);
        if (rows != 1)
            return -1;
    }
    return clock.nsecsElapsed() / 1e6;
}

double ShelfMs(const QString& folder, int books)
{
    QElapsedTimer clock;
    clock.start();
    return ShowExpandedShelf(folder) == books ? clock.nsecsElapsed() / 1e6 : -1;
}

void BM_ShelfAgainstFloor(benchmark::State& state)
{
    const int books = int(state.range(0));
    const Shelf& shelf = MakerShelf(books);
    if (shelf.folder.isEmpty()) {
        state.SkipWithError(qPrintable(shelf.error));
        return;
    }
    RunPaired(
        state, "shelf", [&] { return ShelfMs(shelf.folder, books); }, "floor",
        [&] { return BareShelfMs(shelf.folder, books); }, "a book of the shelf was not read");
    state.counters["excess_ms"] = state.counters["shelf_ms"] - state.counters["floor_ms"];
    state.counters["cores"] = UsableCores();
}
BENCHMARK(BM_ShelfAgainstFloor)
    ->Arg(kShelfBooks)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// A small shelf: what showing a shelf costs whatever its books.
BENCHMARK(BM_ShelfAgainstFloor)->Arg(10)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
