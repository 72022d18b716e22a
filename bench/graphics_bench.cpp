/*
 * Times the reader's image work on a generated spread: a brightness change, graying and a colour
 * matrix, reported as pixels and bytes per second. It also times the book's shadow drawn as a path
 * gradient and the page grid measured for a font. Each benchmark builds its input before its timed
 * loop, and main makes a GUI application on the offscreen platform first.
 */
#include "benchmain.h"
#include "graphics.h"
#include "pagemetrics.h"
#include "pathgradient.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// A double-page spread of the reader at zoom 1.
QImage Spread()
{
    QImage image(920, 650, QImage::Format_ARGB32);
    // Each channel varies with position (red with x, green with y, blue with x xor y) and alpha
    // stays opaque, so no pass runs over a flat colour.
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgba((x * 7) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF, 255);
    }
    return image;
}

void SetPixelsProcessed(benchmark::State& state, const QImage& image)
{
    // These are totals over all iterations: a 920 by 650 ARGB32 spread counts 598,000 pixels and
    // 2,392,000 bytes per iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * image.width() * image.height());
    state.SetBytesProcessed(int64_t(state.iterations()) * image.sizeInBytes());
}

void BM_AdjustBrightness(benchmark::State& state)
{
    QImage image = Spread();
    TBitmapData data;
    InitBitmapData(image, data);
    // The amount alternates between 100 and -100 from one iteration to the next, so the same data
    // is not pushed the same way on every pass.
    int amount = 100;
    for (auto _ : state) {
        AdjustBrightness(data, amount);
        amount = -amount;
        benchmark::ClobberMemory();
    }
    SetPixelsProcessed(state, image);
}
BENCHMARK(BM_AdjustBrightness);

void BM_Grayscale(benchmark::State& state)
{
    const QImage source = Spread();
    for (auto _ : state) {
        // Each pass starts from its own copy of the source, made with the timing paused, so only
        // the graying itself is measured, and never on pixels an earlier pass has already grayed.
        state.PauseTiming();
        QImage image = source;
        TBitmapData data;
        InitBitmapData(image, data);
        state.ResumeTiming();
        GrayscalePixels(data);
        benchmark::ClobberMemory();
    }
    SetPixelsProcessed(state, source);
}
BENCHMARK(BM_Grayscale);

void BM_ColorMatrixHalfColour(benchmark::State& state)
{
    const QImage source = Spread();
    TColorMatrix matrix;
    InitColorMatrix(matrix);
    // Sets the first three diagonal entries of the matrix from InitColorMatrix to one half.
    matrix[0][0] = matrix[1][1] = matrix[2][2] = 0.5f;
    for (auto _ : state)
        benchmark::DoNotOptimize(ColorMatrixApplied(source, matrix));
    SetPixelsProcessed(state, source);
}
BENCHMARK(BM_ColorMatrixHalfColour);

// The book's shadow on the wallpaper of a full-screen reader window.
void BM_WallpaperShadow(benchmark::State& state)
{
    QPainterPath shadow;
    MakeRoundRectPath(shadow, QPoint(160, 103), true, 40, QPoint(1120, 780));
    TPathGradient gradient;
    gradient.centre = PathGradientDefaultCentre(shadow);
    gradient.centreColor = QColor(0, 0, 0, 255);
    gradient.surroundColor = QColor(0, 0, 0, 0);
    gradient.focusScaleX = 0.9;
    gradient.focusScaleY = 0.8;
    for (auto _ : state) {
        QPoint topLeft;
        benchmark::DoNotOptimize(RenderPathGradient(shadow, gradient, &topLeft));
    }
}
BENCHMARK(BM_WallpaperShadow)->Unit(benchmark::kMillisecond);

// What opening a book costs in measuring: both grid calls with the maker's defaults.
void BM_PageGrid(benchmark::State& state)
{
    TPageFormatReco pf;
    pf.FontName = A("宋体");
    pf.FontSize = 13;
    pf.FontBold = 1;
    pf.PageWidth = 460;
    pf.PageHeight = 650;
    pf.LeftMargin = 30;
    pf.TopMargin = 48;
    pf.RightMargin = 60;
    pf.LineSpacing = 10;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalcLinesPerPage(pf));
        benchmark::DoNotOptimize(CalcCharsPerLine(pf));
    }
}
BENCHMARK(BM_PageGrid)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
