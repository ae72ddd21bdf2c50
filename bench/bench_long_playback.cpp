// Long playback: the resident memory that 100 000 played steps of 1 ms add,
// and what a further 200 000 add. The steps are ticked by hand as fast as
// they go, with the window painted every 16th step (a 60 Hz screen at 1 ms
// steps); each step writes its line into the log, as on the real timer.

#include <QApplication>

#include "RGB_F.h"
#include "bench_support.h"
#include "toolkit/prompts.h"

namespace {

constexpr int kSteps = 100000;

model::StepList oneMillisecondSteps() {
    model::StepList steps = makeSteps(kSteps);
    for (int i = 0; i < kSteps; ++i) {
        steps[i].cells[model::ColDuration] = "1";
    }
    return steps;
}

// Plays the table from its first row on for the given number of steps,
// starting again at the first row whenever it is done.
void playSteps(TRGB& window, int count) {
    int played = 0;
    while (played < count) {
        window.PlayImg1Click();
        while (window.PlayTimer.isEnabled() && played < count) {
            window.PlayTimerTimer();
            if (++played % 16 == 0) {
                QApplication::processEvents();
            }
        }
    }
    window.StopImgClick();
    QApplication::processEvents();
}

void BM_LongPlaybackResidentGrowth(benchmark::State& state) {
    toolkit::QtPrompts prompts;
    TRGB window(prompts, toolkit::qtTickSources());
    showNow(window);
    window.StringGrid1->replaceRows(oneMillisecondSteps());
    // The pictures the fields and captions keep come with the first steps.
    playSteps(window, 2000);
    window.TxtMemo->clear();
    double first = 0;
    double further = 0;
    for (auto _ : state) {
        resetPeakResident();
        const double start = residentMegabytes();
        playSteps(window, kSteps);
        resetPeakResident();
        const double afterFirst = residentMegabytes();
        playSteps(window, 2 * kSteps);
        resetPeakResident();
        first = afterFirst - start;
        further = residentMegabytes() - afterFirst;
    }
    state.counters["growth_100k_MB"] = first;
    state.counters["growth_next_200k_MB"] = further;
    state.counters["log_lines"] = double(window.TxtMemo->lines().size());
}
BENCHMARK(BM_LongPlaybackResidentGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BREVANTO_BENCHMARK_MAIN()
