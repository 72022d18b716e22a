// The interactive maker against the batch road on a 6 MB novel of real Chinese writing
// (chinesetext.h), in one process:
//   BM_MakeInWindow  the maker's window (offscreen) from its start: the window made and shown,
//                    the material opened (imported, paged, listed) and the book written, until
//                    the book-made question comes up;
//   BM_MakeInBatch   the same novel through the batch road, with no window.
//   BM_WindowAgainstBatch  the two by turns: window_to_batch is what the window costs more; the
//                    window must not build a widget per page or repaint per page;
//   BM_ColdWindowAgainstBatch  the two by turns, each in a new process, timed from its start.
#include "batchrun.h"
#include "benchmain.h"
#include "chinesetext.h"
#include "guiinit.h"
#include "makerbatch.h"
#include "mmain.h"
#include "novel.h"
#include "pairedruns.h"
#include "programtable.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

QTemporaryDir& Home()
{
    static QTemporaryDir dir;
    return dir;
}

const QString& Novel()
{
    static const QString path = [] {
        const QString file = Home().filePath(QStringLiteral("长篇小说.txt"));
        QFile novel(file);
        const QByteArray text = ChineseNovel(qsizetype(6) << 20);
        if (!novel.open(QIODevice::WriteOnly) || novel.write(text) != text.size())
            qFatal("cannot write the novel");
        return file;
    }();
    return path;
}

// The made book goes, so that the next making asks nothing.
void RemoveMadeBooks()
{
    QDir(FromAnsi(TavioSet.MakerSaveBookPath)).removeRecursively();
    QDir(GetDefaultBookFolder()).removeRecursively();
}

// One making through the batch road: milliseconds, < 0 when no book was made.
double MakeInBatchMs(const QString& novel = Novel())
{
    RemoveMadeBooks();
    TBatchPrompt prompt;
    QElapsedTimer clock;
    clock.start();
    const BatchResult result = MakeBookInBatch(novel, prompt, [](const QString&) { return true; });
    const double ms = clock.nsecsElapsed() / 1e6;
    return result.ok ? ms : -1;
}

// One making in the window, from its start until the book-made question shows: milliseconds,
// < 0 when no book was made; shownMs receives the window's own start.
double MakeInWindowMs(double* shownMs = nullptr, const QString& novel = Novel())
{
    RemoveMadeBooks();
    // From the window's start, as the user starts the maker on the novel.
    QElapsedTimer clock;
    clock.start();
    TFrm_makermain window;
    window.show();
    QApplication::processEvents();
    if (shownMs)
        *shownMs = clock.nsecsElapsed() / 1e6;
    // The book-made question ends the making: it is answered (closed) as soon as it shows.
    double made = 0;
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (made == 0)
                made = clock.nsecsElapsed() / 1e6;
            modal->close();
        }
    });
    answer.start();
    window.OpenMaterial(novel);
    const bool written = window.MakeBook(false);
    answer.stop();
    return written && made > 0 ? made : -1;
}

void BM_MakeInBatch(benchmark::State& state)
{
    std::vector<double> ms;
    for (auto _ : state) {
        ms.push_back(MakeInBatchMs());
        if (ms.back() < 0) {
            state.SkipWithError("the batch road made no book");
            return;
        }
        state.SetIterationTime(ms.back() / 1000);
    }
    state.counters["seconds"] = Median(ms) / 1000;
    state.counters["cores"] = QThread::idealThreadCount();
}
BENCHMARK(BM_MakeInBatch)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MakeInWindow(benchmark::State& state)
{
    std::vector<double> ms, shown;
    for (auto _ : state) {
        double start = 0;
        ms.push_back(MakeInWindowMs(&start));
        shown.push_back(start);
        if (ms.back() < 0) {
            state.SkipWithError("the window made no book");
            return;
        }
        state.SetIterationTime(ms.back() / 1000);
    }
    state.counters["seconds"] = Median(ms) / 1000;
    state.counters["window_start_s"] = Median(shown) / 1000;
    state.counters["cores"] = QThread::idealThreadCount();
}
BENCHMARK(BM_MakeInWindow)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The two by turns, so that a busy machine weighs on both alike: window_to_batch is the ratio
// of the medians.
void BM_WindowAgainstBatch(benchmark::State& state)
{
    RunPaired(
        state, "batch", [] { return MakeInBatchMs(); }, "window", [] { return MakeInWindowMs(); },
        "a making failed");
    state.counters["cores"] = QThread::idealThreadCount();
}
BENCHMARK(BM_WindowAgainstBatch)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same two, each in a process of its own started for it: the window's first start (fonts,
// skin, widgets made for the first time) is in its figure, as when a user starts the maker.
// Milliseconds from the child's main() to the book made, < 0 on failure.
double ColdMakingMs(const char* road)
{
    RemoveMadeBooks();
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(
        { QStringLiteral("--cold-making"), QString::fromLatin1(road), Home().path(), Novel() });
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const double ms = child.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? ms : -1;
}

void BM_ColdWindowAgainstBatch(benchmark::State& state)
{
    RunPaired(
        state, "batch", [] { return ColdMakingMs("batch"); }, "window", [] { return ColdMakingMs("window"); },
        "a making failed");
    state.counters["cores"] = QThread::idealThreadCount();
}
BENCHMARK(BM_ColdWindowAgainstBatch)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    // A child of BM_ColdWindowAgainstBatch: one making in a fresh process, its milliseconds on
    // standard output.
    if (argc == 5 && std::strcmp(argv[1], "--cold-making") == 0) {
        const bool window = std::strcmp(argv[2], "window") == 0;
        UseHomeFolder(QString::fromLocal8Bit(argv[3]));
        qputenv("TAVIO_MAKER_OPEN_LOG", QByteArray(argv[3]) + "/opened.txt");
        QApplication app(argc, argv);
        SetAppFolder(QStringLiteral(TAVIO_APP_DIR "/"));
        LibInit(2);
        GuiLibInit();
        CreateMakerWorkFolder();
        CreateDataFolders();
        const QString novel = QString::fromLocal8Bit(argv[4]);
        const double making = window ? MakeInWindowMs(nullptr, novel) : MakeInBatchMs(novel);
        const double ms = sinceStart.nsecsElapsed() / 1e6;
        RemoveMakerWorkFolder();
        if (making < 0)
            return 1;
        std::printf("%.3f\n", ms);
        return 0;
    }
    const QString home = Home().path();
    UseHomeFolder(home);
    qputenv("TAVIO_MAKER_OPEN_LOG", QFile::encodeName(home + QStringLiteral("/opened.txt")));
    QApplication app(argc, argv);
    SetAppFolder(QStringLiteral(TAVIO_APP_DIR "/"));
    LibInit(2);
    GuiLibInit();
    CreateMakerWorkFolder();
    CreateDataFolders();
    const int status = RunBenchmarks(argc, argv);
    RemoveMakerWorkFolder();
    return status;
}
