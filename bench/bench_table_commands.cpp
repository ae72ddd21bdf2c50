// The table commands on a 100 000-step effect. Each works on whole rows
// (pointer moves), so none should take longer on a long effect than a user
// can notice. The time shown is the command itself; painting follows later in
// the event loop and is the same for a short and a long table.


#include "RGB_F.h"
#include "bench_support.h"
#include "toolkit/prompts.h"

namespace {

constexpr int kSteps = 100000;

class Editor {
public:
    Editor() : window(prompts, toolkit::qtTickSources()) {
        showNow(window);
        window.StringGrid1->replaceRows(makeSteps(kSteps));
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

// UP or DOWN from the middle row, which is selected again before each run.
template <void (TRGB::*Move)()>
void BM_Move(benchmark::State& state) {
    Editor editor;
    TRGB& w = editor.window;
    for (auto _ : state) {
        state.PauseTiming();
        w.StringGrid1->selectRow(kSteps / 2);
        editor.settle();
        state.ResumeTiming();
        (w.*Move)();
    }
}

void BM_Up(benchmark::State& state) {
    BM_Move<&TRGB::MoveUpBtnClick>(state);
}
void BM_Down(benchmark::State& state) {
    BM_Move<&TRGB::MoveDownBtnClick>(state);
}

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
