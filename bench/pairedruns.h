#pragma once

// Two measurements taken by turns, one pair per iteration, and what the second costs against
// the first: the benchmarks that compare a small case with a large one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// first and second give milliseconds, < 0 when a run failed (the benchmark then skips with
// failed). The medians are reported as <firstName>_ms and <secondName>_ms, and their ratio as
// <secondName>_to_<firstName>.
template <typename First, typename Second>
void RunPaired(benchmark::State& state, const std::string& firstName, First first,
    const std::string& secondName, Second second, const char* failed)
{
    std::vector<double> firstMs, secondMs;
    for (auto _ : state) {
        const double a = first();
        const double b = second();
        if (a < 0 || b < 0) {
            state.SkipWithError(failed);
            return;
        }
        firstMs.push_back(a);
        secondMs.push_back(b);
        state.SetIterationTime((a + b) / 1000);
    }
    const double a = Median(firstMs);
    const double b = Median(secondMs);
    state.counters[firstName + "_ms"] = a;
    state.counters[secondName + "_ms"] = b;
    state.counters[secondName + "_to_" + firstName] = a > 0 ? b / a : 0;
}
