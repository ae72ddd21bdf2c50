#pragma once

#include <fstream>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTest>

#include "model/step_record.h"
#include "toolkit/prompts.h"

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

// Answers every open and save dialog with one path.
class FixedPrompts : public toolkit::Prompts {
public:
    explicit FixedPrompts(QString path) : m_path(std::move(path)) {}
    void showMessage(const QString&) override {}
    bool confirm(const QString&, const QString&) override { return true; }
    // Unsaved changes are dropped, so that a command measures only its own work.
    toolkit::Answer askYesNoCancel(const QString&, const QString&) override {
        return toolkit::Answer::No;
    }
    bool runOpenDialog(toolkit::FileDialogState& dialog) override { return choose(dialog); }
    bool runSaveDialog(toolkit::FileDialogState& dialog) override { return choose(dialog); }
    void setPath(QString path) { m_path = std::move(path); }

private:
    bool choose(toolkit::FileDialogState& dialog) {
        dialog.fileName = m_path;
        return true;
    }
    QString m_path;
};

// A figure of /proc/self/status in megabytes ("VmRSS", "VmHWM"); 0 elsewhere.
inline double statusMegabytes(const char* key) {
#ifdef __linux__
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(key) + ":";
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::stod(line.substr(prefix.size())) / 1024.0;
        }
    }
#endif
    (void)key;
    return 0;
}

inline double residentMegabytes() {
    return statusMegabytes("VmRSS");
}

// Hands the memory freed so far back to the system and starts a new peak of
// resident memory at what is resident then (Linux), so that a benchmark's
// peak is its own.
inline void resetPeakResident() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
#ifdef __linux__
    std::ofstream("/proc/self/clear_refs") << "5";
#endif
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
