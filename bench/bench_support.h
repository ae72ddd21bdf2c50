#pragma once

#include <string>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTest>

#include "model/step_record.h"

// A long effect of varied, valid steps, as the benchmarks use it.
inline model::StepList makeSteps(int count) {
    model::StepList steps(count);
    for (int i = 0; i < count; ++i) {
        const std::string level = std::to_string(i % 256);
        steps[i].cells = {std::to_string(20 + i % 500),
                          level,
                          "SMOOTH",
                          std::to_string(255 - i % 256),
                          "EDGE",
                          level,
                          "SMOOTH",
                          std::to_string(2700 + (i % 39) * 100),
                          "EDGE",
                          std::to_string(i % 101),
                          ""};
    }
    return steps;
}

// Shows a window on the benchmark's platform and waits until it is on screen.
inline void showNow(QWidget& window) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        qFatal("the window was never shown");
    }
}

// Benchmarks of the windows need an application object; they run on the
// offscreen platform unless the caller chose another one.
#define BREVANTO_BENCHMARK_MAIN()                               \
    int main(int argc, char** argv) {                           \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {   \
            qputenv("QT_QPA_PLATFORM", "offscreen");            \
        }                                                       \
        QApplication app(argc, argv);                           \
        benchmark::Initialize(&argc, argv);                     \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) \
            return 1;                                           \
        benchmark::RunSpecifiedBenchmarks();                    \
        benchmark::Shutdown();                                  \
        return 0;                                               \
    }
