// Playback on the real timers, painting included (offscreen).
// - 200 steps alternating 20 ms and 30 ms, so the interval changes at every
//   tick: how far the run is from the 5000 ms the steps add up to, how far
//   each step change is from its due time, when the red field paints the new
//   step, and the CPU time a tick costs, its repaints included (the median of
//   three runs, and the first run alone). scripts/bench runs it at 100 % and,
//   with QT_SCALE_FACTOR=1.5, at 150 %.
// - 500 steps of 1, 2 and 5 ms: whether short steps keep their schedule, and
//   the share of a core the run takes while the window is painted at most at
//   the screen's rate.

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <QElapsedTimer>
#include <QEvent>

#ifdef _WIN32
#include <windows.h>
#else
#include <ctime>
#endif

#include "RGB_F.h"
#include "bench_support.h"
#include "toolkit/prompts.h"

namespace {

// CPU time of the whole process, so that painting counts wherever it runs.
double processCpuMs() {
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto ms = [](const FILETIME& t) {
        return double((ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4;
    };
    return ms(kernel) + ms(user);
#else
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
#endif
}

// Steps of the given durations, each of another colour, so that every tick
// changes the swatches and most fields.
model::StepList timedSteps(const std::vector<int>& durations) {
    model::StepList steps(static_cast<int>(durations.size()));
    for (int i = 0; i < int(durations.size()); ++i) {
        steps[i].cells = {std::to_string(durations[i]),
                          std::to_string(i % 256),
                          "SMOOTH",
                          std::to_string((i * 7) % 256),
                          "EDGE",
                          std::to_string((i * 13) % 256),
                          "SMOOTH",
                          std::to_string(2700 + (i % 39) * 100),
                          "EDGE",
                          std::to_string(i % 101),
                          ""};
    }
    return steps;
}

struct RunFigures {
    double runErrorPercent = 0;
    double medianErrorMs = 0;  // the tick that changes the step, against its due time
    double worstErrorMs = 0;
    double medianShownMs = 0;  // the red field painting the new step
    double cpuPerTickMs = 0;
    double cpuSharePercent = 0;  // CPU time over the run's time
    int ticks = 0;
};

double medianOf(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Calls back when a watched widget is about to paint.
class PaintWatch : public QObject {
public:
    PaintWatch(QObject* watched, std::function<void()> onPaint)
        : m_watched(watched), m_onPaint(std::move(onPaint)) {
        watched->installEventFilter(this);
    }
    ~PaintWatch() override { m_watched->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_watched && event->type() == QEvent::Paint) {
            m_onPaint();
        }
        return false;
    }

private:
    QObject* m_watched;
    std::function<void()> m_onPaint;
};

// Plays the steps once through and measures each step change against the
// schedule the durations make.
RunFigures playOnce(TRGB& window, const std::vector<int>& durations) {
    std::vector<long long> dueNs(durations.size() + 1, 0);
    for (size_t i = 0; i < durations.size(); ++i) {
        dueNs[i + 1] = dueNs[i] + durations[i] * 1'000'000LL;
    }
    QElapsedTimer clock;
    long long startNs = 0;
    std::vector<double> errors;
    std::vector<double> shown;
    errors.reserve(durations.size());
    shown.reserve(durations.size());
    long long unseenDue = -1;  // the due time of a step not painted yet
    window.PlayTimer.setTickHandler([&] {
        const long long due = startNs + dueNs[window.StringGrid1->selectedRow() + 1];
        errors.push_back(std::abs(double(clock.nsecsElapsed() - due)) / 1e6);
        window.PlayTimerTimer();
        unseenDue = due;
    });
    // Every step sets another red level; a step shorter than a frame may be
    // painted together with the next one, and counts once, when it is.
    const PaintWatch watch(window.RedLabel, [&] {
        if (unseenDue >= 0) {
            shown.push_back(double(clock.nsecsElapsed() - unseenDue) / 1e6);
            unseenDue = -1;
        }
    });
    window.StopImgClick();
    QApplication::processEvents();
    const double cpuStart = processCpuMs();
    clock.start();
    window.PlayImg1Click();
    // The schedule starts when Play has shown the first row and enabled the
    // timer; the whole run counts from the click.
    startNs = clock.nsecsElapsed();
    while (window.PlayTimer.isEnabled()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double runMs = double(clock.nsecsElapsed()) / 1e6;
    // The last step's repaint belongs to the run as well.
    QApplication::processEvents();
    const double cpuMs = processCpuMs() - cpuStart;

    RunFigures figures;
    const double totalMs = double(dueNs.back()) / 1e6;
    figures.runErrorPercent = (runMs - totalMs) / totalMs * 100.0;
    figures.ticks = int(errors.size());
    figures.medianErrorMs = medianOf(errors);
    figures.worstErrorMs = errors.empty() ? 0 : *std::max_element(errors.begin(), errors.end());
    figures.medianShownMs = medianOf(shown);
    figures.cpuPerTickMs = figures.ticks > 0 ? cpuMs / figures.ticks : 0;
    figures.cpuSharePercent = runMs > 0 ? cpuMs / runMs * 100.0 : 0;
    return figures;
}

void runPlayback(benchmark::State& state, const std::vector<int>& durations) {
    toolkit::QtPrompts prompts;
    TRGB window(prompts, toolkit::qtTickSources());
    showNow(window);
    window.StringGrid1->replaceRows(timedSteps(durations));
    long long totalMs = 0;
    for (int d : durations) {
        totalMs += d;
    }
    std::vector<RunFigures> runs;
    for (auto _ : state) {
        runs.push_back(playOnce(window, durations));
        state.SetIterationTime(double(totalMs) / 1e3 * (1.0 + runs.back().runErrorPercent / 100));
    }
    // Medians over the runs, so that one slow phase of a shared machine does
    // not decide a figure.
    const auto median = [&](double RunFigures::*field) {
        std::vector<double> values;
        for (const RunFigures& run : runs) {
            values.push_back(run.*field);
        }
        return medianOf(values);
    };
    state.counters["run_error_percent"] = median(&RunFigures::runErrorPercent);
    state.counters["median_error_ms"] = median(&RunFigures::medianErrorMs);
    state.counters["worst_error_ms"] = median(&RunFigures::worstErrorMs);
    state.counters["median_shown_ms"] = median(&RunFigures::medianShownMs);
    state.counters["cpu_per_tick_ms"] = median(&RunFigures::cpuPerTickMs);
    state.counters["cpu_share_percent"] = median(&RunFigures::cpuSharePercent);
    // The first run, in which every text is new to the font caches.
    state.counters["first_run_cpu_per_tick_ms"] = runs.front().cpuPerTickMs;
    state.counters["ticks"] = double(runs.back().ticks);
}

void BM_PlayStrobe(benchmark::State& state) {
    std::vector<int> durations(200);
    for (size_t i = 0; i < durations.size(); ++i) {
        durations[i] = i % 2 == 0 ? 20 : 30;
    }
    runPlayback(state, durations);
}
BENCHMARK(BM_PlayStrobe)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// 500 steps of the given length in milliseconds.
void BM_PlayShortSteps(benchmark::State& state) {
    runPlayback(state, std::vector<int>(500, int(state.range(0))));
}
BENCHMARK(BM_PlayShortSteps)
    ->Arg(1)
    ->Arg(2)
    ->Arg(5)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BREVANTO_BENCHMARK_MAIN()
