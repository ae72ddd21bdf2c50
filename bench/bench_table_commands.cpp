// The table commands on a 100 000-step effect. Each works on whole rows
// (pointer moves), so none should take longer on a long effect than a user
// can notice. The time shown is the command itself; painting follows later in
// the event loop and is the same for a short and a long table.

#include <QTest>

#include "RGB_F.h"
#include "bench_main.h"
#include "toolkit/prompts.h"

namespace {

constexpr int kSteps = 100000;

model::StepList makeSteps() {
    model::StepList steps(kSteps);
    for (int i = 0; i < kSteps; ++i) {
        const std::string level = std::to_string(i % 256);
        steps[i].cells = {std::to_string(20 + i % 500), level, "SMOOTH", level, "EDGE", level,
                          "SMOOTH", std::to_string(2700 + (i % 39) * 100), "EDGE",
                          std::to_string(i % 101), ""};
    }
    return steps;
}

class Editor {
public:
    Editor() : window(prompts, toolkit::qtTickSources()) {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            qFatal("the window was never shown");
        }
        window.StringGrid1->replaceRows(makeSteps());
        settle();
    }
    void settle() {
        QApplication::processEvents();
        window.TxtMemo->clear();
    }

    toolkit::QtPrompts prompts;
    TRGB window;
};

void BM_Add(benchmark::State& state) {
    Editor editor;
    TRGB& w = editor.window;
    for (auto _ : state) {
        w.AddBtnClick();
        state.PauseTiming();
        w.StringGrid1->setRowCount(kSteps);
        editor.settle();
        state.ResumeTiming();
    }
}

void BM_InsertAtRow0(benchmark::State& state) {
    Editor editor;
    TRGB& w = editor.window;
    w.StringGrid1->selectRow(0);
    for (auto _ : state) {
        w.InsertBtnClick();
        state.PauseTiming();
        w.StringGrid1->removeRow(1);
        w.GridEditMode = QStringLiteral("0");
        editor.settle();
        state.ResumeTiming();
    }
}

void BM_DeleteAtRow0(benchmark::State& state) {
    Editor editor;
    TRGB& w = editor.window;
    w.StringGrid1->selectRow(0);
    const model::StepRecord first = w.StringGrid1->rows()[0];
    for (auto _ : state) {
        w.DelBtnClick();
        state.PauseTiming();
        w.StringGrid1->insertRow(0, first);
        editor.settle();
        state.ResumeTiming();
    }
}

void BM_Up(benchmark::State& state) {
    Editor editor;
    TRGB& w = editor.window;
    for (auto _ : state) {
        state.PauseTiming();
        w.StringGrid1->selectRow(kSteps / 2);
        editor.settle();
        state.ResumeTiming();
        w.MoveUpBtnClick();
    }
}

void BM_Down(benchmark::State& state) {
    Editor editor;
    TRGB& w = editor.window;
    for (auto _ : state) {
        state.PauseTiming();
        w.StringGrid1->selectRow(kSteps / 2);
        editor.settle();
        state.ResumeTiming();
        w.MoveDownBtnClick();
    }
}

// The untimed restoring between commands costs far more than the command, so a
// fixed number of iterations keeps the run short.
void commandBenchmark(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond)->Iterations(100)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Add)->Apply(commandBenchmark);
BENCHMARK(BM_InsertAtRow0)->Apply(commandBenchmark);
BENCHMARK(BM_DeleteAtRow0)->Apply(commandBenchmark);
BENCHMARK(BM_Up)->Apply(commandBenchmark);
BENCHMARK(BM_Down)->Apply(commandBenchmark);

}  // namespace

BREVANTO_BENCHMARK_MAIN()
