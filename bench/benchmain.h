// What BENCHMARK_MAIN does, for the benchmarks whose main first sets up a Qt application and the
// programs' folders. Standard output carries the figures only (its JSON is read by scripts):
// every message of Qt, the benchmark's and its children's, goes to standard error.
#pragma once

#include <benchmark/benchmark.h>

#include <QString>
#include <QtGlobal>

#include <cstdio>

#include <unistd.h>

namespace bench_detail {

inline void MessageToStandardError(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

// Before main, so that what the Qt application's set-up says goes the same way.
inline const bool kMessagesToStandardError = (qInstallMessageHandler(MessageToStandardError), true);

} // namespace bench_detail

// In a child between fork and exec: the program's own output goes to standard error too.
inline void ChildOutputToStandardError()
{
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
}

inline int RunBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
