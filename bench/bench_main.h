#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

// Benchmarks of the windows need an application object; they run on the
// offscreen platform unless the caller chose another one.
#define BREVANTO_BENCHMARK_MAIN()                                         \
    int main(int argc, char** argv) {                                     \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {             \
            qputenv("QT_QPA_PLATFORM", "offscreen");                      \
        }                                                                 \
        QApplication app(argc, argv);                                     \
        benchmark::Initialize(&argc, argv);                               \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
        benchmark::RunSpecifiedBenchmarks();                              \
        benchmark::Shutdown();                                            \
        return 0;                                                         \
    }
