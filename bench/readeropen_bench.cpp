// Opening a book in the reader. Both books are made by the batch maker of the application
// folder: the sample book (道德经, some ten pages) and a novel of about 10,500 pages made from
// the generated 10 MB text.
//   BM_OpenInWindow   the real main window (offscreen), from its creation to the first painted
//                     spread of each book; novel_to_sample is what the long book costs more.
//   BM_OpenProcess    the reader as a whole process on each book, from its start to the first
//                     painted spread (TAVIO_READER_PAINT_LOG: the reader notes it and quits).
#include "frmmain.h"
#include "guiinit.h"
#include "novel.h"
#include "pageview.h"
#include "programtable.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kAppFolder = QStringLiteral(TAVIO_APP_DIR "/");

QTemporaryDir& Home()
{
    static QTemporaryDir dir;
    return dir;
}

pid_t Start(const QString& program, const QStringList& arguments)
{
    std::vector<QByteArray> store { QFile::encodeName(program) };
    for (const QString& a : arguments)
        store.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : store)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The book the batch maker makes of material, named through its open log.
QString MakeBook(const QString& material)
{
    const QString log = Home().filePath(QStringLiteral("made.txt"));
    QFile::remove(log);
    qputenv("TAVIO_MAKER_OPEN_LOG", QFile::encodeName(log));
    const pid_t pid = Start(kAppFolder + QStringLiteral("Bindra"), { material, QStringLiteral("noshowapp") });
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

class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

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
    while (!watch.painted && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = clock.nsecsElapsed() / 1e6;
    view->removeEventFilter(&watch);
    window.reset();
    QCoreApplication::processEvents();
    return watch.painted ? ms : -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void Report(benchmark::State& state, const std::vector<double>& sample, const std::vector<double>& novel)
{
    const double s = Median(sample);
    const double n = Median(novel);
    state.counters["sample_ms"] = s;
    state.counters["novel_ms"] = n;
    state.counters["novel_to_sample"] = s > 0 ? n / s : 0;
}

// Opens the sample and the novel by turns with open (milliseconds, < 0 when it failed).
void OpenBoth(benchmark::State& state, double (*open)(const QString& book))
{
    const Books& books = TheBooks();
    if (books.sample.isEmpty() || books.novel.isEmpty()) {
        state.SkipWithError("the batch maker made no book (build the application folder first)");
        return;
    }
    std::vector<double> sample, novel;
    for (auto _ : state) {
        const double s = open(books.sample);
        const double n = open(books.novel);
        if (s < 0 || n < 0) {
            state.SkipWithError("a book was not shown");
            return;
        }
        sample.push_back(s);
        novel.push_back(n);
        state.SetIterationTime((s + n) / 1000);
    }
    Report(state, sample, novel);
}

void BM_OpenInWindow(benchmark::State& state)
{
    OpenBoth(state, OpenInWindow);
}
BENCHMARK(BM_OpenInWindow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Milliseconds from the reader's start to the line its paint log writes after the first paint
// of the page view, when it quits by itself.
double OpenProcess(const QString& book)
{
    const QString log = Home().filePath(QStringLiteral("painted.txt"));
    QFile::remove(log);
    qputenv("TAVIO_READER_PAINT_LOG", QFile::encodeName(log));
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = Start(kAppFolder + ProgramName(0), { book });
    qunsetenv("TAVIO_READER_PAINT_LOG");
    if (pid <= 0)
        return -1;
    double ms = -1;
    while (clock.elapsed() < 60000) {
        if (QFileInfo(log).size() > 0) {
            ms = clock.nsecsElapsed() / 1e6;
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return -1;
        QThread::usleep(500);
    }
    // It quits by itself; one that does not is ended.
    for (int waited = 0; waited < 10000; waited += 5) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return ms;
        QThread::usleep(5000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return ms;
}

void BM_OpenProcess(benchmark::State& state)
{
    OpenBoth(state, OpenProcess);
}
BENCHMARK(BM_OpenProcess)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    UseHomeFolder(Home().path());
    QApplication app(argc, argv);
    SetAppFolder(kAppFolder);
    LibInit(kProgramReader);
    GuiLibInit();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
