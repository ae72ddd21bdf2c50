// The step table with a 100 000-step effect: filling it, selecting its last
// row (which loads the row into the value fields and logs it), and scrolling.

#include <QTest>

#include "RGB_F.h"
#include "bench_main.h"
#include "toolkit/prompts.h"

namespace {

constexpr int kSteps = 100000;

std::vector<model::StepRecord> makeSteps() {
    std::vector<model::StepRecord> steps(kSteps);
    for (int i = 0; i < kSteps; ++i) {
        const std::string level = std::to_string(i % 256);
        steps[i].cells = {std::to_string(20 + i % 500), level, "SMOOTH", level, "EDGE", level,
                          "SMOOTH", std::to_string(2700 + (i % 39) * 100), "EDGE",
                          std::to_string(i % 101), ""};
    }
    return steps;
}

struct ShownWindow {
    ShownWindow() : window(prompts, toolkit::qtTickSources()) {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            qFatal("the window was never shown");
        }
    }
    toolkit::QtPrompts prompts;
    TRGB window;
};

void paintNow(toolkit::StepGrid* grid) {
    grid->viewport()->repaint();
    QApplication::processEvents();
}

// Filling the table with a whole effect and showing it.
void BM_FillAndShow100k(benchmark::State& state) {
    ShownWindow shown;
    const std::vector<model::StepRecord> steps = makeSteps();
    toolkit::StepGrid* grid = shown.window.StringGrid1;
    for (auto _ : state) {
        grid->replaceRows(steps);
        paintNow(grid);
        state.PauseTiming();
        grid->setRowCount(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillAndShow100k)->Unit(benchmark::kMillisecond);

// Selecting the last row, bringing it into view and painting, then the first.
void BM_SelectLastRow100k(benchmark::State& state) {
    ShownWindow shown;
    toolkit::StepGrid* grid = shown.window.StringGrid1;
    grid->replaceRows(makeSteps());
    paintNow(grid);
    for (auto _ : state) {
        grid->selectRow(kSteps - 1);
        grid->setTopRow(kSteps - 1);
        paintNow(grid);
        grid->selectRow(0);
        grid->setTopRow(0);
        paintNow(grid);
    }
    state.counters["selections"] = benchmark::Counter(2.0 * state.iterations());
}
BENCHMARK(BM_SelectLastRow100k)->Unit(benchmark::kMicrosecond);

// Scrolling a page at a time through the table, painting each page.
void BM_ScrollPage100k(benchmark::State& state) {
    ShownWindow shown;
    toolkit::StepGrid* grid = shown.window.StringGrid1;
    grid->replaceRows(makeSteps());
    int top = 0;
    for (auto _ : state) {
        top = (top + 9) % kSteps;
        grid->setTopRow(top);
        paintNow(grid);
    }
}
BENCHMARK(BM_ScrollPage100k)->Unit(benchmark::kMicrosecond);

}  // namespace

BREVANTO_BENCHMARK_MAIN()
