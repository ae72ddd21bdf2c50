// The step table with a 100 000-step effect: filling it, selecting its last
// row (which loads the row into the value fields and logs it), and scrolling.


#include "RGB_F.h"
#include "bench_support.h"
#include "toolkit/prompts.h"

namespace {

constexpr int kSteps = 100000;

struct ShownWindow {
    ShownWindow() : window(prompts, toolkit::qtTickSources()) { showNow(window); }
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
    const model::StepList steps = makeSteps(kSteps);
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
    grid->replaceRows(makeSteps(kSteps));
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
    grid->replaceRows(makeSteps(kSteps));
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
