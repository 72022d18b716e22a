// Opening a book in the reader. Both books are made by the batch maker of the application
// folder: the sample book (道德经, some ten pages) and a novel of about 10,500 pages made from
// the generated 10 MB text. The books of 100,000 and 1,000,000 pages are generated from the
// sample book: its front and back pages (covers, title page) around that many short body pages.
//   BM_OpenInWindow       the real main window (offscreen), from its creation to the first painted
//                         spread of each book; novel_to_sample is what the long book costs more.
//   BM_OpenProcess        the reader as a whole process on each book, from its start to the first
//                         painted spread (TAVIO_READER_PAINT_LOG: the reader notes it and quits).
//   BM_OpenGenerated/N    the main window on the sample and on the generated book of N pages;
//                         pages_to_sample is what the long book costs more (at most 4 wanted:
//                         the first spread comes from the head of the page list, the rest is
//                         read after it).
//   BM_PageListMemory/N   the heap the book's connection and page list take once loaded, as the
//                         window's session loads them (at most 200 MB wanted for a million).
//   BM_PageListFloor/N    the session's page list of the generated book of N pages against the
//                         same select of the list's columns on a bare SQLCipher connection that
//                         reads every column once (barebook.h); list_to_floor at most 1.5 wanted.
//   BM_OpenProcessGenerated/N  the reader as a whole process on the sample and on the generated
//                         book of N pages, to the first painted spread; pages_to_sample at most 4
//                         wanted for a million.
//   BM_FirstStart         the reader as a whole process on the sample book in a home folder it
//                         has never seen (no settings, no caches of the libraries it loads)
//                         against a later start there; first_to_later at most 1.3 wanted.
#include "barebook.h"
#include "benchmain.h"
#include "benchprocess.h"
#include "bookdatabase.h"
#include "bookformat.h"
#include "booksession.h"
#include "bookstatement.h"
#include "cores.h"
#include "frmmain.h"
#include "guiinit.h"
#include "measuredbookmetrics.h"
#include "novel.h"
#include "pageview.h"
#include "paintwatch.h"
#include "pairedruns.h"
#include "programtable.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kAppFolder = QStringLiteral(TAVIO_APP_DIR "/");

QTemporaryDir& Home()
{
    static QTemporaryDir dir;
    return dir;
}

// The book the batch maker makes of material, named through its open log.
QString MakeBook(const QString& material)
{
    const QString log = Home().filePath(QStringLiteral("made.txt"));
    QFile::remove(log);
    qputenv("TAVIO_MAKER_OPEN_LOG", QFile::encodeName(log));
    const pid_t pid
        = StartProgram(kAppFolder + QStringLiteral("Bindra"), { material, QStringLiteral("noshowapp") });
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readLine().trimmed());
}

struct Books
{
    QString sample;
    QString novel;
};

const Books& TheBooks()
{
    static const Books books = [] {
        Books made;
        const QString novel = Home().filePath(QStringLiteral("长篇小说.txt"));
        WriteNovel(novel, 10);
        made.sample = MakeBook(QStringLiteral(TAVIO_SOURCE_DIR "/data/sample/道德经.txt"));
        made.novel = MakeBook(novel);
        return made;
    }();
    return books;
}

// The sample book with `pages` body pages: its front and back pages kept around short text pages
// numbered from 1, each a few dozen bytes, so that a million of them make a file of some 150 MB.
// Made once per run.
QString GeneratedBook(int pages)
{
    const QString path = Home().filePath(QStringLiteral("generated-%1.pfq").arg(pages));
    if (QFileInfo::exists(path))
        return path;
    const QString sample = TheBooks().sample;
    const QString work = path + QStringLiteral(".part");
    QFile::remove(work);
    if (sample.isEmpty() || !QFile::copy(sample, work))
        return {};
    BookDatabase db;
    if (db.open(work, BookKey::Book, BookOpenMode::Exclusive) != BookOpenResult::Ok)
        return {};
    {
        const bool compressed = BookHasCompressedText(db);
        BookTransaction transaction(db);
        // One body row stands for them all: every column as it has it.
        BookStatement model(
            db.handle(), "select * from pages where PageType = 2 order by pagenumber limit 1");
        if (!model.step())
            return {};
        QByteArray columns, places;
        std::vector<BookValue> values;
        int pageNumberAt = -1, imageAt = -1;
        for (int c = 0, k = 0; c < model.columnCount(); ++c) {
            const QByteArray name = model.columnName(c);
            if (name.compare("id", Qt::CaseInsensitive) == 0)
                continue;
            const QByteArray lower = name.toLower();
            if (lower == "pagenumber")
                pageNumberAt = k;
            else if (lower == "image")
                imageAt = k;
            BookValue value = model.value(c);
            if (lower == "isindex")
                value = BookValue::fromBool(false);
            else if (lower == "indextitle" || lower == "bkmarkcaption" || lower == "bkmarkstylefile")
                value = BookValue::fromText({});
            columns += (k ? ", " : "") + name;
            places += (k ? ", ?" : "?") + QByteArray::number(k + 1);
            values.push_back(value);
            ++k;
        }
        model.reset();
        const int body = pages;
        BookStatement(db.handle(), "delete from pages where PageType = 2").run();
        BookStatement back(
            db.handle(), "select id from pages where PageType in (4, 5) order by pagenumber, id");
        std::vector<qint64> backIds;
        while (back.step())
            backIds.push_back(back.value(0).asInt64());
        back.reset();
        for (size_t i = 0; i < backIds.size(); ++i) {
            BookStatement renumber(db.handle(), "update pages set pagenumber = ?1 where id = ?2");
            renumber.bind(1, BookValue::fromInt(body + 1 + qint64(i)));
            renumber.bind(2, BookValue::fromInt(backIds[i]));
            renumber.run();
        }
        std::vector<QByteArray> contents;
        for (int k = 0; k < 10; ++k)
            contents.push_back(EncodeTextPage(
                A("道可道，非常道。名可名，非常名。第") + QByteArray::number(k) + A("页。"), compressed));
        BookStatement insert(db.handle(), "insert into pages (" + columns + ") values (" + places + ")");
        for (int number = 1; number <= body; ++number) {
            for (size_t k = 0; k < values.size(); ++k)
                insert.bind(int(k) + 1, values[k]);
            insert.bind(pageNumberAt + 1, BookValue::fromInt(number));
            insert.bind(imageAt + 1, BookValue::fromBytes(contents[size_t(number) % contents.size()]));
            insert.run();
            insert.reset();
        }
        transaction.commit();
    }
    db.close();
    return QFile::rename(work, path) ? path : QString();
}

// Bytes the heap holds now: its arenas in use and its large blocks.
double HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

// Milliseconds from the window's creation to its first painted spread; < 0 when it never came.
double OpenInWindow(const QString& book)
{
    QElapsedTimer clock;
    clock.start();
    auto window = std::make_unique<TFrm_main>(book, false);
    if (!window->FormCreate())
        return -1;
    PaintWatch watch;
    TPageView* view = window->findChild<TPageView*>();
    if (!view)
        return -1;
    view->installEventFilter(&watch);
    window->ShowAsSet();
    while (!watch.painted && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = clock.nsecsElapsed() / 1e6;
    view->removeEventFilter(&watch);
    window.reset();
    QCoreApplication::processEvents();
    return watch.painted ? ms : -1;
}

// Opens the sample and the novel by turns with open (milliseconds, < 0 when it failed).
void OpenBoth(benchmark::State& state, double (*open)(const QString& book))
{
    const Books& books = TheBooks();
    if (books.sample.isEmpty() || books.novel.isEmpty()) {
        state.SkipWithError("the batch maker made no book (build the application folder first)");
        return;
    }
    RunPaired(
        state, "sample", [&] { return open(books.sample); }, "novel", [&] { return open(books.novel); },
        "a book was not shown");
}

void BM_OpenInWindow(benchmark::State& state)
{
    OpenBoth(state, OpenInWindow);
}
BENCHMARK(BM_OpenInWindow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Opens the sample and the generated book of state.range(0) pages by turns with open.
void OpenSampleAndGenerated(benchmark::State& state, double (*open)(const QString& book))
{
    const QString sample = TheBooks().sample;
    const QString generated = GeneratedBook(int(state.range(0)));
    if (sample.isEmpty() || generated.isEmpty()) {
        state.SkipWithError("no book was made (build the application folder first)");
        return;
    }
    RunPaired(
        state, "sample", [&] { return open(sample); }, "pages", [&] { return open(generated); },
        "a book was not shown");
    state.counters["cores"] = UsableCores();
}

void BM_OpenGenerated(benchmark::State& state)
{
    OpenSampleAndGenerated(state, OpenInWindow);
}
BENCHMARK(BM_OpenGenerated)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_PageListMemory(benchmark::State& state)
{
    const QString generated = GeneratedBook(int(state.range(0)));
    if (generated.isEmpty()) {
        state.SkipWithError("no book was made (build the application folder first)");
        return;
    }
    MeasuredBookMetrics metrics;
    double held = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double before = HeapBytes();
        auto session = std::make_unique<TBookSession>(metrics);
        QString path = generated;
        if (!session->OpenBook(path) || !session->OpenPageList(session->GetBookId())) {
            state.SkipWithError("the generated book did not open");
            return;
        }
        held = HeapBytes() - before;
        session.reset();
    }
    state.counters["page_list_MB"] = held / (1024 * 1024);
    state.counters["bytes_per_page"] = held / double(state.range(0));
}
BENCHMARK(BM_PageListMemory)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Milliseconds of the session's page list of book, opened beforehand; < 0 when it failed.
double SessionPageListMs(const QString& book)
{
    MeasuredBookMetrics metrics;
    auto session = std::make_unique<TBookSession>(metrics);
    QString path = book;
    if (!session->OpenBook(path))
        return -1;
    QElapsedTimer clock;
    clock.start();
    if (!session->OpenPageList(session->GetBookId()))
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

// Milliseconds of the page list's select on a bare connection, every column read once.
double BarePageListMs(const QString& book)
{
    sqlite3* db = OpenBareBook(book, false);
    if (!db)
        return -1;
    QElapsedTimer clock;
    clock.start();
    sqlite3_stmt* list = nullptr;
    qint64 rows = -1;
    if (sqlite3_prepare_v2(db,
            "select rowid, id, pagenumber, PageType, isindex, BkMarkCaption, imagetype, indextitle "
            "from pages where book_id = (select id from books order by id limit 1) "
            "order by pagenumber, id",
            -1, &list, nullptr)
        == SQLITE_OK)
        rows = ReadAllRows(list);
    sqlite3_finalize(list);
    const double ms = clock.nsecsElapsed() / 1e6;
    sqlite3_close_v2(db);
    return rows > 0 ? ms : -1;
}

void BM_PageListFloor(benchmark::State& state)
{
    const QString generated = GeneratedBook(int(state.range(0)));
    if (generated.isEmpty()) {
        state.SkipWithError("no book was made (build the application folder first)");
        return;
    }
    RunPaired(
        state, "floor", [&] { return BarePageListMs(generated); }, "list",
        [&] { return SessionPageListMs(generated); }, "the page list was not read");
}
BENCHMARK(BM_PageListFloor)->Arg(1000000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Milliseconds from the reader's start to the line its paint log writes after the first paint
// of the page view, when it quits by itself.
double OpenProcess(const QString& book)
{
    return ReaderFirstPaintMs(
        kAppFolder + ProgramName(0), book, Home().filePath(QStringLiteral("painted.txt")), 60000);
}

void BM_OpenProcess(benchmark::State& state)
{
    OpenBoth(state, OpenProcess);
}
BENCHMARK(BM_OpenProcess)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenProcessGenerated(benchmark::State& state)
{
    OpenSampleAndGenerated(state, OpenProcess);
}
BENCHMARK(BM_OpenProcessGenerated)
    ->Arg(1000000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The reader's start on the sample book with home as its home folder, as OpenProcess times it.
double OpenProcessAtHome(const QString& home)
{
    const QByteArray kept = qgetenv("HOME");
    UseHomeFolder(home);
    const double ms = OpenProcess(TheBooks().sample);
    UseHomeFolder(QFile::decodeName(kept));
    return ms;
}

void BM_FirstStart(benchmark::State& state)
{
    if (TheBooks().sample.isEmpty()) {
        state.SkipWithError("the batch maker made no book (build the application folder first)");
        return;
    }
    // Each iteration: a home folder never used, its first start, then a later one there.
    double first = -1;
    int homes = 0;
    RunPaired(
        state, "later",
        [&] {
            const QString home = Home().filePath(QStringLiteral("new-home-%1").arg(++homes));
            if (!QDir().mkpath(home))
                return -1.0;
            first = OpenProcessAtHome(home);
            return first < 0 ? -1.0 : OpenProcessAtHome(home);
        },
        "first", [&] { return first; }, "the reader did not show the book");
}
BENCHMARK(BM_FirstStart)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    UseHomeFolder(Home().path());
    QApplication app(argc, argv);
    SetAppFolder(kAppFolder);
    LibInit(kProgramReader);
    GuiLibInit();
    return RunBenchmarks(argc, argv);
}
