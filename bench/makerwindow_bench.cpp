// The interactive maker against the batch road on a 6 MB novel of real Chinese writing
// (chinesetext.h), in one process:
//   BM_MakeInWindow  the maker's window (offscreen) from its start: the window made and shown,
//                    the material opened (imported, paged, listed) and the book written, until
//                    the book-made question comes up;
//   BM_MakeInBatch   the same novel through the batch road, with no window.
// window_to_batch (on the second) is what the window costs more; the window must not build a
// widget per page or repaint per page.
#include "batchrun.h"
#include "benchmain.h"
#include "guiinit.h"
#include "makerbatch.h"
#include "mmain.h"
#include "chinesetext.h"
#include "novel.h"
#include "programtable.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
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

double g_batchSeconds = 0;

void BM_MakeInBatch(benchmark::State& state)
{
    std::vector<double> seconds;
    for (auto _ : state) {
        RemoveMadeBooks();
        TBatchPrompt prompt;
        QElapsedTimer clock;
        clock.start();
        const BatchResult result = MakeBookInBatch(Novel(), prompt, [](const QString&) { return true; });
        seconds.push_back(clock.nsecsElapsed() / 1e9);
        state.SetIterationTime(seconds.back());
        if (!result.ok) {
            state.SkipWithError("the batch road made no book");
            return;
        }
    }
    std::sort(seconds.begin(), seconds.end());
    g_batchSeconds = seconds[seconds.size() / 2];
    state.counters["seconds"] = g_batchSeconds;
    state.counters["cores"] = QThread::idealThreadCount();
}
BENCHMARK(BM_MakeInBatch)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MakeInWindow(benchmark::State& state)
{
    std::vector<double> seconds, startSeconds;
    for (auto _ : state) {
        RemoveMadeBooks();
        // From the window's start, as the user starts the maker on the novel.
        QElapsedTimer clock;
        clock.start();
        TFrm_makermain window;
        window.show();
        QApplication::processEvents();
        const double shown = clock.nsecsElapsed() / 1e9;
        // The book-made question ends the making: it is answered (closed) as soon as it shows.
        double made = 0;
        QTimer answer;
        answer.setInterval(1);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                if (made == 0)
                    made = clock.nsecsElapsed() / 1e9;
                modal->close();
            }
        });
        answer.start();
        window.OpenMaterial(Novel());
        const bool written = window.MakeBook(false);
        answer.stop();
        if (!written || made == 0) {
            state.SkipWithError("the window made no book");
            return;
        }
        seconds.push_back(made);
        startSeconds.push_back(shown);
        state.SetIterationTime(made);
    }
    std::sort(startSeconds.begin(), startSeconds.end());
    state.counters["window_start_s"] = startSeconds[startSeconds.size() / 2];
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    state.counters["seconds"] = median;
    state.counters["cores"] = QThread::idealThreadCount();
    if (g_batchSeconds > 0)
        state.counters["window_to_batch"] = median / g_batchSeconds;
}
BENCHMARK(BM_MakeInWindow)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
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
