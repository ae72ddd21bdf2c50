// The recovery copy's cost to the window: the GUI thread only copies the rows,
// a few thousand a turn, and a thread of its own writes them.

#include <algorithm>
#include <chrono>

#include <QLineEdit>
#include <QTemporaryDir>

#include "RGB_F.h"
#include "bench_support.h"
#include "toolkit/interval_timer.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Editor {
    explicit Editor(int steps) : prompts(QString()), window(prompts, toolkit::qtTickSources()) {
        window.StringGrid1->replaceRows(makeSteps(steps));
        window.NameOfEffectEdit->setText("Long");
        window.FileNameEdit->setText(state.filePath("long.brev"));
        window.keepRecoveryCopies(state.path());
    }
    QTemporaryDir state;
    FixedPrompts prompts;
    TRGB window;
};

// One change of the name or of a row, then every look the window's timer takes until the
// copy is handed to its writer: their sum and the longest, on the GUI thread.
// While the writer works, the longest wait between two turns of the event
// loop.
void keepCopies(benchmark::State& state, int steps, bool rowChanges) {
    Editor editor(steps);
    double worstTick = 0;
    double worstTurn = 0;
    double total = 0;
    int changes = 0;
    for (auto _ : state) {
        if (rowChanges) {
            editor.window.StringGrid1->setCell(model::ColRed, steps / 2,
                                               QString::number(changes % 256));
        } else {
            editor.window.NameOfEffectEdit->setText(changes % 2 ? "Long" : "Longer");
        }
        double gui = 0;
        for (bool more = true; more;) {
            const auto start = Clock::now();
            more = editor.window.recoveryTick();
            const double took = msSince(start);
            gui += took;
            worstTick = std::max(worstTick, took);
        }
        auto turn = Clock::now();
        while (!editor.window.recoveryKeeper()->idle()) {
            QCoreApplication::processEvents();
            worstTurn = std::max(worstTurn, msSince(turn));
            turn = Clock::now();
        }
        state.SetIterationTime(gui / 1000);
        total += gui;
        ++changes;
    }
    state.counters["gui_ms_per_change"] = total / std::max(1, changes);
    state.counters["worst_tick_ms"] = worstTick;
    state.counters["worst_turn_while_writing_ms"] = worstTurn;
    state.counters["copy_MB"] = QFileInfo(editor.window.recoveryKeeper()->copyPath()).size() / 1e6;
}

void BM_KeepCopy1000(benchmark::State& state) {
    keepCopies(state, 1000, false);
}
BENCHMARK(BM_KeepCopy1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_KeepCopy1000RowChange(benchmark::State& state) {
    keepCopies(state, 1000, true);
}
BENCHMARK(BM_KeepCopy1000RowChange)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

void BM_KeepCopy1M(benchmark::State& state) {
    keepCopies(state, 1000000, true);
}
BENCHMARK(BM_KeepCopy1M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Edits that come faster than the copy is made or written: a change while the
// rows are being copied (the copy so far is dropped and begun again), and a
// change while the writer still writes the last copy and another waits for it
// (the waiting one gives way). The longest single look on the GUI thread in
// each case.
void BM_KeepCopy1MQuickChanges(benchmark::State& state) {
    const int steps = 1000000;
    Editor editor(steps);
    double worstRestart = 0;
    double worstReplace = 0;
    int changes = 0;
    const auto change = [&] {
        editor.window.StringGrid1->setCell(model::ColRed, steps / 2,
                                           QString::number(++changes % 256));
    };
    // Looks until the copy is handed over, or turns of them; the longest.
    const auto look = [&](int turns) {
        double worst = 0;
        for (bool more = true; more && turns-- > 0;) {
            const auto start = Clock::now();
            more = editor.window.recoveryTick();
            worst = std::max(worst, msSince(start));
        }
        return worst;
    };
    for (auto _ : state) {
        // Halfway through the copy of the rows, a change.
        change();
        look(125);
        change();
        worstRestart = std::max(worstRestart, look(1 << 30));
        // The writer now writes that copy; the next one waits for it, and the
        // third takes its place.
        change();
        look(1 << 30);
        change();
        worstReplace = std::max(worstReplace, look(1 << 30));
        state.SetIterationTime(std::max(worstRestart, worstReplace) / 1000);
        editor.window.recoveryKeeper()->wait();
    }
    state.counters["worst_restart_tick_ms"] = worstRestart;
    state.counters["worst_replacing_tick_ms"] = worstReplace;
}
BENCHMARK(BM_KeepCopy1MQuickChanges)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BREVANTO_BENCHMARK_MAIN();
