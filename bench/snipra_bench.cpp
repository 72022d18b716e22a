/*
 * Measures how long it takes to cut one large scanned picture and to build its preview, using a
 * single page-like JPEG written once into a temporary folder. TheScan builds that file on its
 * first call and every benchmark shares it, so painting and encoding the scan stay out of every
 * timing. BM_PreviewScannedSpread and BM_PreviewByFullDecode aim at the same 517 x 361 box, the
 * second by decoding at full size and then scaling, so the pair compares two routes to one
 * preview. main picks an offscreen platform before the QGuiApplication exists, then hands over to
 * RunBenchmarks.
 */
#include "benchmain.h"
#include "picturecut.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// A page-like scan: paper grey with dark strokes, so JPEG has real detail to code.
QString WriteScan(const QString& folder)
{
    QImage scan(4960, 3508, QImage::Format_RGB32);
    scan.fill(qRgb(236, 232, 222));
    QPainter painter(&scan);
    painter.setPen(QPen(QColor(30, 30, 30), 3));
    // About 114 columns by 65 rows of short strokes; the drop of (x / 40) % 3 * 8 cycles through
    // 0, 8 and 16 pixels from one stroke to the next.
    for (int y = 200; y < scan.height() - 200; y += 48)
        for (int x = 200; x < scan.width() - 200; x += 40)
            painter.drawLine(x, y, x + 24, y + ((x / 40) % 3) * 8);
    painter.end();
    const QString path = folder + QStringLiteral("/spread.jpg");
    scan.save(path, "JPEG", 85);
    return path;
}

struct Scan
{
    QTemporaryDir folder;
    QString source;
    QString target;
    Scan()
    {
        source = WriteScan(folder.path());
        target = folder.path() + QStringLiteral("/out");
        QDir().mkpath(target);
    }
};

Scan& TheScan()
{
    // A function-local static, built by whichever benchmark runs first and reused by the rest; its
    // QTemporaryDir removes the folder when the program exits.
    static Scan scan;
    return scan;
}

void BM_CutScannedSpread(benchmark::State& state)
{
    Scan& scan = TheScan();
    TCutJob job;
    job.sourceFolder = scan.folder.path();
    job.targetFolder = scan.target;
    job.entries = { { QStringLiteral("spread.jpg"), true } };
    for (auto _ : state) {
        const TCutResult result = CutPictureList(job);
        if (result.outcome != TCutResult::Done)
            state.SkipWithError("cut failed");
    }
}
BENCHMARK(BM_CutScannedSpread)->Unit(benchmark::kMillisecond);

void BM_PreviewScannedSpread(benchmark::State& state)
{
    Scan& scan = TheScan();
    for (auto _ : state) {
        QImage picture;
        if (!LoadPreviewPicture(scan.source, QSize(517, 361), picture))
            state.SkipWithError("preview failed");
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_PreviewScannedSpread)->Unit(benchmark::kMillisecond);

void BM_PreviewByFullDecode(benchmark::State& state)
{
    Scan& scan = TheScan();
    for (auto _ : state) {
        QImage picture;
        if (!LoadCutPicture(scan.source, picture))
            state.SkipWithError("load failed");
        QImage shown = picture.scaled(PreviewRect(QSize(517, 361), picture.size()).size(),
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_PreviewByFullDecode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before the QGuiApplication is constructed, since the platform plugin is chosen then; a
    // value already in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
