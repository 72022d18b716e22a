#include "benchmain.h"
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

// A whole turn at speed 8 with no hold: the longest frame of a turn and the median frame, in
// milliseconds of the clock and of CPU time of the process (Qt's raster engine spreads large fills over
// threads; on a busy machine the clock also counts the time the process waited for a core).
void BM_WholeTurn(benchmark::State& state)
{
    std::vector<double> frames, cpu;
    // One animator for every turn, as the page view keeps one. Its first turn makes the buffers
    // the later ones reuse: timed on its own (first_turn_longest_ms), once per window and size.
    TPageTurnAnimator animator;
    animator.setMinimumFrameTime(0);
    double firstTurnLongest = 0;
    {
        QImage shown = OldSpread().copy();
        QElapsedTimer clock;
        clock.start();
        animator.AnimatePageTurn(shown, NextSpread(), int(state.range(0)), 0, [&] {
            firstTurnLongest = std::max(firstTurnLongest, clock.nsecsElapsed() / 1e6);
            clock.restart();
        });
    }
    std::vector<double> turnLongest, turnLongestCpu; // the longest frame of each turn
    for (auto _ : state) {
        QImage shown = OldSpread().copy();
        QElapsedTimer clock;
        clock.start();
        double cpuStart = ProcessCpuMs();
        double longest = 0, longestCpu = 0;
        animator.AnimatePageTurn(shown, NextSpread(), int(state.range(0)), 0, [&] {
            frames.push_back(clock.nsecsElapsed() / 1e6);
            const double now = ProcessCpuMs();
            cpu.push_back(now - cpuStart);
            longest = std::max(longest, frames.back());
            longestCpu = std::max(longestCpu, cpu.back());
            cpuStart = now;
            clock.restart();
        });
        turnLongest.push_back(longest);
        turnLongestCpu.push_back(longestCpu);
    }
    if (frames.empty())
        return;
    for (auto* values : { &frames, &cpu, &turnLongest, &turnLongestCpu })
        std::sort(values->begin(), values->end());
    const auto median = [](const std::vector<double>& v) { return v[v.size() / 2]; };
    // On a shared machine one preempted frame in hundreds decides the longest of all turns: the
    // longest frame of a turn is given as the median and the least over the turns, and the worst.
    state.counters["longest_ms"] = median(turnLongest);
    state.counters["longest_min_ms"] = turnLongest.front();
    state.counters["longest_max_ms"] = turnLongest.back();
    state.counters["longest_cpu_ms"] = median(turnLongestCpu);
    state.counters["median_ms"] = median(frames);
    state.counters["median_cpu_ms"] = median(cpu);
    state.counters["frames"] = double(frames.size()) / double(state.iterations());
    state.counters["first_turn_longest_ms"] = firstTurnLongest;
}
BENCHMARK(BM_WholeTurn)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
