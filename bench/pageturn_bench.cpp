#include "turnanimator.h"
#include "turngeometry.h"
#include "turnpainter.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A spread with enough structure (stripes and a gradient) that no drawing can take a short cut.
QImage Spread(QColor base)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, kWidth, kHeight);
    gradient.setColorAt(0, base);
    gradient.setColorAt(1, base.darker(160));
    p.fillRect(image.rect(), gradient);
    p.setPen(QColor(40, 40, 40));
    for (int y = 20; y < kHeight; y += 36)
        p.drawLine(30, y, kWidth - 30, y);
    return image;
}

const QImage& OldSpread()
{
    static const QImage image = Spread(QColor(240, 232, 210));
    return image;
}

const QImage& NextSpread()
{
    static const QImage image = Spread(QColor(210, 228, 240));
    return image;
}

void BM_CurlFrame(benchmark::State& state)
{
    const int direction = int(state.range(0));
    const int d = int(state.range(1));
    QImage out = OldSpread().copy();
    TCurlPainter painter;
    TCurlFrame frame;
    frame.d = d;
    frame.theta = FoldAngle(0, d, kWidth / 2);
    frame.direction = direction;
    for (auto _ : state) {
        painter.Paint(out, OldSpread(), NextSpread(), frame);
        benchmark::DoNotOptimize(out.constBits());
    }
    state.SetLabel(direction == 1 ? "from the right edge" : "from the left edge");
}
BENCHMARK(BM_CurlFrame)
    ->Args({ 1, 48 })
    ->Args({ 1, 600 })
    ->Args({ 2, 600 })
    ->Args({ 1, 900 })
    ->Unit(benchmark::kMillisecond);

void BM_CrossFadeFrame(benchmark::State& state)
{
    QImage out = OldSpread().copy();
    for (auto _ : state) {
        PaintCrossFade(out, OldSpread(), NextSpread(), 6, 12);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_CrossFadeFrame)->Unit(benchmark::kMillisecond);

double ProcessCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A whole turn at speed 8 with no hold: the longest and the median frame, in milliseconds of the
// clock and of CPU time of the process (Qt's raster engine spreads large fills over threads; on a
// busy machine the clock also counts the time the process waited for a core).
void BM_WholeTurn(benchmark::State& state)
{
    std::vector<double> frames, cpu;
    // One animator for every turn, as the page view keeps one.
    TPageTurnAnimator animator;
    animator.setMinimumFrameTime(0);
    for (auto _ : state) {
        QImage shown = OldSpread().copy();
        QElapsedTimer clock;
        clock.start();
        double cpuStart = ProcessCpuMs();
        animator.AnimatePageTurn(shown, NextSpread(), int(state.range(0)), 0, [&] {
            frames.push_back(clock.nsecsElapsed() / 1e6);
            const double now = ProcessCpuMs();
            cpu.push_back(now - cpuStart);
            cpuStart = now;
            clock.restart();
        });
    }
    std::sort(frames.begin(), frames.end());
    std::sort(cpu.begin(), cpu.end());
    if (!frames.empty()) {
        state.counters["longest_ms"] = frames.back();
        state.counters["median_ms"] = frames[frames.size() / 2];
        state.counters["longest_cpu_ms"] = cpu.back();
        state.counters["median_cpu_ms"] = cpu[cpu.size() / 2];
        state.counters["frames"] = double(frames.size()) / double(state.iterations());
    }
}
BENCHMARK(BM_WholeTurn)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
