// A settings file of 100,000 sections (about 1.5 MB, the book test kit's ManySectionsSettingsFile)
// against the file the programs write themselves, read at every program's start:
//   BM_ParseSettings  the file read and parsed once in this process, as a program's first
//                     LoadSettings does (later ones find it parsed while its bytes stay the same).
//   BM_ReaderStart    the reader as a whole process, from its start to the first painted spread
//                     of the sample book (TAVIO_READER_PAINT_LOG: it notes it and quits).
//   BM_MakerStart     the batch maker making the sample book, from its start to its exit.
//   BM_ShellStart     the shell, from its start to the showing of its main window.
//   BM_ToolStart/K    the skinned tool K (Plaito, Glenta, Snipra, Vocami), from its start to the
//                     showing of its main window.
//   BM_DialogOpenedTwice  a skinned dialog made in this process a second time, the file unchanged
//                     since the first: it finds the file parsed (second_parses: 0 wanted).
// many_to_plain is what the large file costs more: at most 1.5 is wanted for every program and
// the dialog.
#include "benchmain.h"
#include "benchprocess.h"
#include "hostilesettings.h"
#include "inifile.h"
#include "novel.h"
#include "pairedruns.h"
#include "settings.h"
#include "skintemplates.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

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

QByteArray PlainFile()
{
    static const QByteArray plain = [] {
        SetDefaultSettings();
        QFile::remove(GetSettingsFileName());
        SaveSettings(kGroupAll);
        QFile file(GetSettingsFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return plain;
}

bool UseSettings(const QByteArray& bytes)
{
    QFile file(GetSettingsFileName());
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

double MakeSample(const QString& keep);

// The sample book as the batch maker makes it, kept aside for the reader.
const QString& SampleBook()
{
    static const QString path = [] {
        const QString book = Home().filePath(QStringLiteral("sample.pfq"));
        if (!UseSettings(PlainFile()) || MakeSample(book) < 0)
            return QString();
        return QFileInfo::exists(book) ? book : QString();
    }();
    return path;
}

// Runs measure under the plain file and under the large one by turns (milliseconds, < 0 when
// it failed) and reports both medians and their ratio.
void PlainAgainstMany(benchmark::State& state, double (*measure)())
{
    const QByteArray plain = PlainFile();
    const QByteArray many = ManySectionsSettingsFile();
    RunPaired(
        state, "plain", [&] { return UseSettings(plain) ? measure() : -1; }, "many",
        [&] { return UseSettings(many) ? measure() : -1; },
        "a start failed (build the application folder first)");
}

double ParseOnce()
{
    QElapsedTimer clock;
    clock.start();
    IniFile ini;
    if (!ini.load(GetSettingsFileName()))
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

void BM_ParseSettings(benchmark::State& state)
{
    PlainAgainstMany(state, ParseOnce);
}
BENCHMARK(BM_ParseSettings)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

double ReaderToFirstPaint()
{
    const QString book = SampleBook();
    if (book.isEmpty())
        return -1;
    return ReaderFirstPaintMs(
        kAppFolder + QStringLiteral("Tavio"), book, Home().filePath(QStringLiteral("painted.txt")), 1800000);
}

void BM_ReaderStart(benchmark::State& state)
{
    PlainAgainstMany(state, ReaderToFirstPaint);
}
BENCHMARK(BM_ReaderStart)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The batch maker making the sample book; the book is then moved to keep, or removed (the next
// run makes the same book, and would ask before replacing it).
double MakeSample(const QString& keep)
{
    const QString log = Home().filePath(QStringLiteral("made.txt"));
    QFile::remove(log);
    qputenv("TAVIO_MAKER_OPEN_LOG", QFile::encodeName(log));
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = StartProgram(kAppFolder + QStringLiteral("Bindra"),
        { QStringLiteral(TAVIO_SOURCE_DIR "/data/sample/道德经.txt"), QStringLiteral("noshowapp") });
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const double ms = clock.nsecsElapsed() / 1e6;
    QFile made(log);
    if (made.open(QIODevice::ReadOnly)) {
        const QString book = QString::fromUtf8(made.readLine().trimmed());
        if (keep.isEmpty() || !QFile::rename(book, keep))
            QFile::remove(book);
    }
    return ms;
}

double MakerRun()
{
    return MakeSample({});
}

void BM_MakerStart(benchmark::State& state)
{
    PlainAgainstMany(state, MakerRun);
}
BENCHMARK(BM_MakerStart)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

double ShellToMainWindow()
{
    return WindowShownMs(kAppFolder + QStringLiteral("Pembry"), {}, "TFrm_Shellmain",
        Home().filePath(QStringLiteral("windows.txt")), 1800000);
}

void BM_ShellStart(benchmark::State& state)
{
    PlainAgainstMany(state, ShellToMainWindow);
}
BENCHMARK(BM_ShellStart)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ToolStart(benchmark::State& state)
{
    const WindowedTool& tool = kWindowedTools[state.range(0)];
    state.SetLabel(tool.program);
    const QString program = kAppFolder + QLatin1String(tool.program);
    const QString log = Home().filePath(QStringLiteral("windows.txt"));
    const QByteArray plain = PlainFile();
    const QByteArray many = ManySectionsSettingsFile();
    const auto start = [&] { return WindowShownMs(program, {}, tool.windowClass, log, 600000); };
    RunPaired(
        state, "plain", [&] { return UseSettings(plain) ? start() : -1; }, "many",
        [&] { return UseSettings(many) ? start() : -1; },
        "a start failed (build the application folder first)");
}
BENCHMARK(BM_ToolStart)
    ->DenseRange(0, int(std::size(kWindowedTools)) - 1)
    // A tool starts in a tenth of a second, in which a start's own scatter is large: more pairs.
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

qint64 g_secondDialogParses = 0; // the most parses a second dialog made

double SecondDialog()
{
    {
        TFrm_SkinDlgTemp first;
    }
    const qint64 parsesBefore = SettingsFileParseCount();
    QElapsedTimer clock;
    clock.start();
    TFrm_SkinDlgTemp second;
    const double ms = clock.nsecsElapsed() / 1e6;
    g_secondDialogParses = std::max(g_secondDialogParses, SettingsFileParseCount() - parsesBefore);
    return ms;
}

void BM_DialogOpenedTwice(benchmark::State& state)
{
    g_secondDialogParses = 0;
    PlainAgainstMany(state, SecondDialog);
    state.counters["second_parses"] = double(g_secondDialogParses);
}
BENCHMARK(BM_DialogOpenedTwice)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    UseHomeFolder(Home().path());
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); // the shell's web pages, when run as root
    // What a tool would ask in a message box is written down instead of waiting for an answer.
    qputenv("TAVIO_MESSAGE_LOG", QFile::encodeName(Home().filePath(QStringLiteral("messages.txt"))));
    QApplication app(argc, argv);
    SetAppFolder(kAppFolder); // the skins of the dialog
    return RunBenchmarks(argc, argv);
}
