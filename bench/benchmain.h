// What BENCHMARK_MAIN does, for the benchmarks whose main first sets up a Qt application and the
// programs' folders.
#pragma once

#include <benchmark/benchmark.h>

inline int RunBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
