// Playback timing on the real timers: 200 steps alternating 20 ms and 30 ms,
// so the interval changes at every tick. Reports how far the whole run is
// from the 5000 ms the steps add up to, and how late the ticks come.

#include <algorithm>
#include <vector>

#include <QElapsedTimer>

#include "RGB_F.h"
#include "bench_support.h"
#include "toolkit/prompts.h"

namespace {

constexpr int kSteps = 200;

void BM_PlayStrobe(benchmark::State& state) {
    toolkit::QtPrompts prompts;
    TRGB window(prompts, toolkit::qtTickSources());
    showNow(window);
    model::StepList steps(kSteps);
    long long totalMs = 0;
    for (int i = 0; i < kSteps; ++i) {
        const int duration = i % 2 == 0 ? 20 : 30;
        totalMs += duration;
        steps[i].cells = {std::to_string(duration),
                          std::to_string(i % 256),
                          "SMOOTH",
                          "0",
                          "SMOOTH",
                          "0",
                          "SMOOTH",
                          "2700",
                          "SMOOTH",
                          "0",
                          ""};
    }
    window.StringGrid1->replaceRows(steps);

    QElapsedTimer clock;
    std::vector<double> lateness;
    double runError = 0;
    window.PlayTimer.setTickHandler([&] {
        // When this tick is due: the durations of the rows played so far.
        const int played = window.StringGrid1->selectedRow() + 1;
        long long dueMs = 0;
        for (int i = 0; i < played; ++i) {
            dueMs += i % 2 == 0 ? 20 : 30;
        }
        lateness.push_back(clock.nsecsElapsed() / 1e6 - double(dueMs));
        window.PlayTimerTimer();
    });
    for (auto _ : state) {
        lateness.clear();
        window.StopImgClick();
        clock.start();
        window.PlayImg1Click();
        while (window.PlayTimer.isEnabled()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const double runMs = clock.nsecsElapsed() / 1e6;
        runError = (runMs - double(totalMs)) / double(totalMs) * 100.0;
        state.SetIterationTime(runMs / 1000.0);
    }
    std::vector<double> sorted = lateness;
    std::sort(sorted.begin(), sorted.end());
    state.counters["run_error_percent"] = runError;
    state.counters["median_late_ms"] = sorted[sorted.size() / 2];
    state.counters["worst_late_ms"] = sorted.back();
    state.counters["ticks"] = double(lateness.size());
}
BENCHMARK(BM_PlayStrobe)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BREVANTO_BENCHMARK_MAIN()
