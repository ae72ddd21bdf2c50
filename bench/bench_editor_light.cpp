// The editor's light at the wire: the real window on an X server of its own (Xvfb)
// plays to a UDP listener on 127.0.0.1, which stamps every packet with the kernel's
// arrival time.
// - 200 steps of 20/30 ms and 100 steps of 1 ms (Edge): each step change at the wire
//   against its due time, the whole 1 ms run against its sum, the window's row change
//   against its step's frame, and the CPU time a tick costs with the light on and off.
// - a 10 s Smooth fade: each frame against start + k / fps.
// - a level typed into the red field: from Enter to the frame that carries it.
// scripts/bench runs it at 100 % and, with QT_SCALE_FACTOR=1.5, at 150 %.

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "RGB_F.h"
#include "bench_support.h"
#include "light/editor_light.h"
#include "light/light_settings.h"
#include "stamped_socket.h"
#include "toolkit/prompts.h"

extern char** environ;

namespace {

std::int64_t monoNs() {
    return light::EditorLight::now();
}

double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// CLOCK_REALTIME minus the monotonic clock, for the kernel's arrival stamps.
std::int64_t realMinusMono() {
    timespec real{};
    clock_gettime(CLOCK_REALTIME, &real);
    const std::int64_t mono = monoNs();
    return std::int64_t(real.tv_sec) * 1'000'000'000 + real.tv_nsec - mono;
}

// A UDP socket on 127.0.0.1 that stamps each datagram with the kernel's arrival time.
class Listener {
public:
    struct Packet {
        std::int64_t at;  // monotonic ns
        std::uint8_t values[4];
    };

    Listener() {
        m_fd = openStampedLoopbackSocket(m_port);
        m_offset = realMinusMono();
        m_thread = std::thread([this] { receive(); });
    }
    ~Listener() {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    int port() const { return m_port; }
    std::vector<Packet> take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Packet> out;
        out.swap(m_packets);
        return out;
    }
    // The CPU time the listener's own thread has taken, which the process's includes.
    double cpuMs() const { return double(m_cpuNs.load()) / 1e6; }
    std::vector<Packet> peek() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_packets;
    }

private:
    // Drains the socket every half millisecond instead of sleeping in a receive: the
    // arrival stamps are the kernel's, and a receiver never waits on the socket, so a
    // send does not wake a thread here. (The kernel charges that wakeup to the sender,
    // which a fixture elsewhere on the network never costs it.)
    void receive() {
        char data[1024];
        char control[256];
        while (!m_stop) {
            for (;;) {
                iovec io{data, sizeof data};
                msghdr message{};
                message.msg_iov = &io;
                message.msg_iovlen = 1;
                message.msg_control = control;
                message.msg_controllen = sizeof control;
                const ssize_t got = recvmsg(m_fd, &message, MSG_DONTWAIT);
                if (got < 0) {
                    break;
                }
                if (got < 22) {
                    continue;
                }
                for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                        timespec ts{};
                        std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
                        Packet p{};
                        p.at = std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec - m_offset;
                        std::memcpy(p.values, data + 18, 4);
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_packets.push_back(p);
                    }
                }
            }
            timespec cpu{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
            m_cpuNs = std::int64_t(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec;
            const timespec pause{0, 500'000};
            nanosleep(&pause, nullptr);
        }
    }

    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::int64_t m_offset = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<std::int64_t> m_cpuNs{0};
    std::mutex m_mutex;
    std::vector<Packet> m_packets;
    std::thread m_thread;
};

// The kernel's CPU clock of the light's thread of this process (named "brevanto-light"),
// found once per run so that reading it costs the window's thread no more than a
// clock read; none (-1) while the light is off.
clockid_t lightThreadClock() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "brevanto-light") {
            continue;
        }
        // The clock of one thread, by its id (as pthread_getcpuclockid makes it).
        return static_cast<clockid_t>((~static_cast<unsigned>(tid.toInt()) << 3) | 6);
    }
    return -1;
}

std::int64_t clockNs(clockid_t id) {
    timespec ts{};
    if (id == -1 || clock_gettime(id, &ts) != 0) {
        return 0;
    }
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The processor time of the calling thread (the window's).
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double medianOf(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double worstOf(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Edge steps of the given lengths; each step's red and green differ from the step before.
model::StepList edgeSteps(const std::vector<int>& durations) {
    model::StepList steps(static_cast<int>(durations.size()));
    for (int i = 0; i < int(durations.size()); ++i) {
        steps[i].cells = {std::to_string(durations[i]),
                          std::to_string(1 + i % 250),
                          "EDGE",
                          std::to_string(i / 250),
                          "EDGE",
                          "0",
                          "EDGE",
                          "6500",
                          "EDGE",
                          "0",
                          ""};
    }
    return steps;
}

void waitMs(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct Rig {
    toolkit::QtPrompts prompts;
    TRGB window{prompts, toolkit::qtTickSources()};
    Listener listener;

    explicit Rig(bool lightOn, double fps = 44) : m_fps(fps) {
        showNow(window);
        if (lightOn) {
            setLight(true);
        }
        waitMs(100);
    }
    // The light on (to the listener) or off, in the same window.
    void setLight(bool on) {
        light::EditorLightChoice choice;
        if (on) {
            light::LightSettings settings;
            settings.host = "127.0.0.1";
            settings.port = static_cast<std::uint16_t>(listener.port());
            settings.fps = m_fps;
            choice.settings = settings;
            choice.origin = "the command line";
        }
        window.setLightChoice(choice);
    }

private:
    double m_fps;
};

// The ticks of one stretch of a run, over which the processor time is read.
constexpr int kSegmentTicks = 20;
// Turns of the short runs that time the processor alone.
constexpr int kShortTurns = 40;

struct StepRun {
    std::vector<double> stepErrors;  // ms, at the wire against the due time
    std::vector<double> rowToFrame;  // ms, the window's row change against its frame
    double runErrorPercent = 0;      // last step change at the wire against the sum
    double cpuPerTickMs = 0;
    double lightThreadPerTickMs = 0;  // the light's own thread alone
    double windowPerTickMs = 0;       // the window's thread alone
    // The same per stretch of kSegmentTicks ticks, in the run's order.
    std::vector<double> lightSegments;
    std::vector<double> windowSegments;
    int ticks = 0;
    int missing = 0;  // steps whose frame never came
};

StepRun playSteps(Rig& rig, const std::vector<int>& durations, int settleMs = 500) {
    std::vector<std::int64_t> offsets(durations.size() + 1, 0);
    for (size_t i = 0; i < durations.size(); ++i) {
        offsets[i + 1] = offsets[i] + durations[i] * 1'000'000LL;
    }
    std::vector<std::int64_t> rowAt(durations.size(), -1);
    TRGB& window = rig.window;
    clockid_t lightClock = -1;
    // Each thread on its own clock, read at the stretch's first tick (the same reads with
    // the light on and off).
    std::vector<double> windowMarks;
    std::vector<std::int64_t> lightMarks;
    windowMarks.reserve(durations.size() / kSegmentTicks + 2);
    lightMarks.reserve(durations.size() / kSegmentTicks + 2);
    int tick = 0;
    window.PlayTimer.setTickHandler([&] {
        const std::int64_t at = monoNs();
        if (++tick % kSegmentTicks == 0) {
            windowMarks.push_back(threadCpuMs());
            lightMarks.push_back(clockNs(lightClock));
        }
        window.PlayTimerTimer();
        const int row = window.StringGrid1->selectedRow();
        if (row >= 0 && row < int(rowAt.size()) && rowAt[size_t(row)] < 0) {
            rowAt[size_t(row)] = at;
        }
    });
    window.StopImgClick();
    waitMs(settleMs);  // past the repeats of what was shown before
    rig.listener.take();
    // Named by now, when it runs at all.
    lightClock = lightThreadClock();
    const double cpuStart = processCpuMs() - rig.listener.cpuMs();
    const std::int64_t lightStart = clockNs(lightClock);
    const double windowStart = threadCpuMs();
    windowMarks.push_back(windowStart);
    lightMarks.push_back(lightStart);
    window.PlayImg1Click();
    const std::int64_t start = window.PlayTimer.nextDueNs() - durations[0] * 1'000'000LL;
    rowAt[0] = start;
    while (window.PlayTimer.isEnabled()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QApplication::processEvents();
    // The listener's thread stands in for a receiver elsewhere: its time does not count.
    const double cpuMs = processCpuMs() - rig.listener.cpuMs() - cpuStart;
    const std::int64_t lightNs = clockNs(lightClock) - lightStart;
    const double windowMs = threadCpuMs() - windowStart;
    waitMs(50);
    const auto packets = rig.listener.take();

    StepRun run;
    run.ticks = int(durations.size());
    run.cpuPerTickMs = cpuMs / run.ticks;
    run.lightThreadPerTickMs = double(lightNs) / 1e6 / run.ticks;
    run.windowPerTickMs = windowMs / run.ticks;
    for (size_t k = 1; k < windowMarks.size(); ++k) {
        run.windowSegments.push_back((windowMarks[k] - windowMarks[k - 1]) / kSegmentTicks);
        run.lightSegments.push_back(double(lightMarks[k] - lightMarks[k - 1]) / 1e6 /
                                    kSegmentTicks);
    }
    // The first frame with each step's values is its step change.
    size_t p = 0;
    std::int64_t lastChange = -1;
    for (size_t i = 0; i < durations.size(); ++i) {
        const auto red = std::uint8_t(1 + i % 250);
        const auto green = std::uint8_t(i / 250);
        while (p < packets.size() &&
               !(packets[p].values[0] == red && packets[p].values[1] == green)) {
            ++p;
        }
        if (p == packets.size()) {
            ++run.missing;
            break;
        }
        const std::int64_t due = start + offsets[i];
        run.stepErrors.push_back(std::abs(double(packets[p].at - due)) / 1e6);
        if (std::getenv("BENCH_LIGHT_DEBUG") && run.stepErrors.back() > 0.5) {
            std::fprintf(stderr, "step %zu late by %.3f ms\n", i, run.stepErrors.back());
        }
        if (rowAt[i] >= 0) {
            run.rowToFrame.push_back(std::abs(double(packets[p].at - rowAt[i])) / 1e6);
        }
        lastChange = packets[p].at;
    }
    // The run's end frame, after the last step.
    if (lastChange >= 0) {
        const double sumMs = double(offsets.back() - offsets.front()) / 1e6;
        const double lastStepMs = double(offsets[durations.size() - 1]) / 1e6;
        const double measured = double(lastChange - start) / 1e6;
        run.runErrorPercent = std::abs(measured - lastStepMs) / sumMs * 100.0;
    }
    return run;
}

double lowestOf(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

void runSteps(benchmark::State& state, const std::vector<int>& durations) {
    // One window, the light switched on and off in it: two windows would paint
    // differently (which is on top, say) and that would count as the light's.
    Rig rig(false);
    rig.window.StringGrid1->replaceRows(edgeSteps(durations));
    const auto playWith = [&](bool on) {
        rig.setLight(on);
        return playSteps(rig, durations);
    };
    std::vector<double> medians, worsts, runErrors, rowFrames, cpuOn, cpuOff, lightCpu, windowOn,
        windowOff, extras, processExtras, segmentExtras, segmentLight, segmentWindow;
    int missing = 0;
    int turn = 0;
    for (auto _ : state) {
        // In turns, light on and off (which goes first alternates too), so that a slow
        // phase of the machine hits both.
        StepRun a;
        StepRun b;
        if (turn++ % 2 == 0) {
            a = playWith(true);
            b = playWith(false);
        } else {
            b = playWith(false);
            a = playWith(true);
        }
        medians.push_back(medianOf(a.stepErrors));
        worsts.push_back(worstOf(a.stepErrors));
        runErrors.push_back(a.runErrorPercent);
        rowFrames.push_back(medianOf(a.rowToFrame));
        cpuOn.push_back(a.cpuPerTickMs);
        cpuOff.push_back(b.cpuPerTickMs);
        lightCpu.push_back(a.lightThreadPerTickMs);
        windowOn.push_back(a.windowPerTickMs);
        windowOff.push_back(b.windowPerTickMs);
        // What the light adds: its own thread, and what the window's thread does more
        // with it than without (the painting, the same in both, drops out).
        extras.push_back(a.lightThreadPerTickMs + a.windowPerTickMs - b.windowPerTickMs);
        processExtras.push_back(a.cpuPerTickMs - b.cpuPerTickMs);
        // The same per stretch of the run against the same stretch with the light off: a
        // burst of other work on the machine spoils a stretch or two, not the turn.
        const size_t stretches = std::min(a.windowSegments.size(), b.windowSegments.size());
        for (size_t k = 0; k < stretches; ++k) {
            segmentExtras.push_back(a.lightSegments[k] + a.windowSegments[k] - b.windowSegments[k]);
            segmentLight.push_back(a.lightSegments[k]);
            segmentWindow.push_back(a.windowSegments[k] - b.windowSegments[k]);
        }
        if (std::getenv("BENCH_LIGHT_DEBUG")) {
            std::fprintf(stderr,
                         "turn %d: process on %.4f off %.4f, light %.4f, window on %.4f off %.4f, "
                         "extra %.4f, worst %.3f ms\n",
                         turn, a.cpuPerTickMs, b.cpuPerTickMs, a.lightThreadPerTickMs,
                         a.windowPerTickMs, b.windowPerTickMs, extras.back(),
                         worstOf(a.stepErrors));
        }
        missing += a.missing;
    }
    state.counters["median_step_error_ms"] = medianOf(medians);
    state.counters["worst_step_error_ms"] = worstOf(worsts);
    state.counters["run_error_percent"] = medianOf(runErrors);
    state.counters["median_row_to_frame_ms"] = medianOf(rowFrames);
    state.counters["cpu_per_tick_on_ms"] = medianOf(cpuOn);
    state.counters["cpu_per_tick_off_ms"] = medianOf(cpuOff);
    // The whole process, on minus off: the painting's noise included.
    state.counters["process_cpu_per_tick_extra_ms"] = medianOf(processExtras);
    state.counters["light_thread_cpu_per_tick_ms"] = medianOf(lightCpu);
    state.counters["window_cpu_per_tick_on_ms"] = medianOf(windowOn);
    state.counters["window_cpu_per_tick_off_ms"] = medianOf(windowOff);
    // The light's cost over the whole runs: the median over the stretches of 20 ticks of
    // all turns, and per turn, its median and range.
    state.counters["cpu_per_tick_extra_stretches_ms"] = medianOf(segmentExtras);
    state.counters["cpu_per_tick_extra_stretches_window_ms"] = medianOf(segmentWindow);
    state.counters["cpu_per_tick_extra_stretches_light_ms"] = medianOf(segmentLight);
    state.counters["cpu_per_tick_extra_turn_median_ms"] = medianOf(extras);
    state.counters["cpu_per_tick_extra_turn_lowest_ms"] = lowestOf(extras);
    state.counters["cpu_per_tick_extra_turn_highest_ms"] = worstOf(extras);
    state.counters["stretches"] = double(segmentExtras.size());
    state.counters["steps_missing"] = missing;

    // The processor time again in many short turns, on and off a second or so apart:
    // the first 40 steps of the same effect, each thread on its own clock. Over whole
    // runs five seconds and more apart the window's painting varies by more than the
    // light costs.
    std::vector<int> slice(durations.begin(),
                           durations.begin() + std::min<std::ptrdiff_t>(40, durations.size()));
    rig.window.StringGrid1->replaceRows(edgeSteps(slice));
    std::vector<double> shortExtras, shortLight, shortWindow;
    for (int k = 0; k < kShortTurns; ++k) {
        StepRun on;
        StepRun off;
        rig.setLight(k % 2 == 0);
        (k % 2 == 0 ? on : off) = playSteps(rig, slice, 200);
        rig.setLight(k % 2 != 0);
        (k % 2 == 0 ? off : on) = playSteps(rig, slice, 200);
        shortExtras.push_back(on.lightThreadPerTickMs + on.windowPerTickMs - off.windowPerTickMs);
        shortLight.push_back(on.lightThreadPerTickMs);
        shortWindow.push_back(on.windowPerTickMs - off.windowPerTickMs);
    }
    rig.window.StringGrid1->replaceRows(edgeSteps(durations));
    state.counters["cpu_per_tick_extra_ms"] = medianOf(shortExtras);
    state.counters["cpu_per_tick_extra_lowest_ms"] = lowestOf(shortExtras);
    state.counters["cpu_per_tick_extra_highest_ms"] = worstOf(shortExtras);
    state.counters["cpu_per_tick_extra_light_ms"] = medianOf(shortLight);
    state.counters["cpu_per_tick_extra_window_ms"] = medianOf(shortWindow);
    state.counters["cpu_turns"] = kShortTurns;
}

void BM_LightStrobe(benchmark::State& state) {
    std::vector<int> durations(200);
    for (size_t i = 0; i < durations.size(); ++i) {
        durations[i] = i % 2 == 0 ? 20 : 30;
    }
    runSteps(state, durations);
}
BENCHMARK(BM_LightStrobe)->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_LightShortSteps(benchmark::State& state) {
    runSteps(state, std::vector<int>(100, 1));
}
BENCHMARK(BM_LightShortSteps)->Iterations(9)->Unit(benchmark::kMillisecond);

// A 10 s Smooth fade of red from the dark: frames every 1 / fps.
void BM_LightFade(benchmark::State& state) {
    const double fps = double(state.range(0));
    Rig rig(true, fps);
    model::StepList steps(1);
    steps[0].cells = {"10000",  "255",  "SMOOTH", "0", "SMOOTH", "0",
                      "SMOOTH", "6500", "SMOOTH", "0", ""};
    rig.window.StringGrid1->replaceRows(steps);
    std::vector<double> jitters, worsts;
    int frames = 0;
    for (auto _ : state) {
        rig.window.StopImgClick();
        waitMs(1500);
        rig.listener.take();
        rig.window.PlayImg1Click();
        const std::int64_t start = rig.window.PlayTimer.nextDueNs() - 10'000'000'000LL;
        while (rig.window.PlayTimer.isEnabled()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        waitMs(20);
        const auto packets = rig.listener.take();
        std::vector<double> jitter;
        // Every frame before the end is a frame of the fade, in order.
        for (size_t k = 0; k < packets.size(); ++k) {
            const std::int64_t due = start + std::llround(double(k) * 1e9 / fps);
            if (due >= start + 10'000'000'000LL) {
                break;
            }
            jitter.push_back(std::abs(double(packets[k].at - due)) / 1e6);
        }
        frames = int(jitter.size());
        jitters.push_back(medianOf(jitter));
        worsts.push_back(worstOf(jitter));
    }
    state.counters["median_frame_jitter_ms"] = medianOf(jitters);
    state.counters["worst_frame_jitter_ms"] = worstOf(worsts);
    state.counters["frames"] = frames;
}
BENCHMARK(BM_LightFade)->Arg(44)->Iterations(2)->Unit(benchmark::kMillisecond);

// A level typed into the red field and Enter: from the key to the frame on the wire.
void BM_LightTypedEnter(benchmark::State& state) {
    Rig rig(true);
    // All colour, no white: the red level is the red channel.
    rig.window.WhitePercentLabel->setValueText(QStringLiteral("0"));
    rig.window.RedLabel->setFocus();
    std::vector<double> latencies;
    int level = 10;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            level = level >= 250 ? 10 : level + 7;
            rig.window.RedLabel->selectAll();
            QTest::keyClicks(rig.window.RedLabel, QString::number(level));
            // Frames of the keep-alive come at any moment: Enter falls anywhere in a frame.
            waitMs(7 + (i * 13) % 40);
            rig.listener.take();
            const std::int64_t at = monoNs();
            QTest::keyClick(rig.window.RedLabel, Qt::Key_Return);
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            double latency = -1;
            while (latency < 0 && std::chrono::steady_clock::now() < end) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                for (const auto& p : rig.listener.peek()) {
                    if (p.values[0] == level && p.at >= at) {
                        latency = double(p.at - at) / 1e6;
                        break;
                    }
                }
            }
            latencies.push_back(latency < 0 ? 500 : latency);
        }
    }
    state.counters["median_enter_to_frame_ms"] = medianOf(latencies);
    state.counters["worst_enter_to_frame_ms"] = worstOf(latencies);
    state.counters["frame_ms"] = 1000.0 / 44;
}
BENCHMARK(BM_LightTypedEnter)->Iterations(1)->Unit(benchmark::kMillisecond);

// An X server of our own, unless the caller gave one.
pid_t g_server = 0;

void startServer() {
    if (!qEnvironmentVariableIsEmpty("BENCH_DISPLAY")) {
        qputenv("DISPLAY", qgetenv("BENCH_DISPLAY"));
        return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        std::abort();
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    const char* argv[] = {"Xvfb", "-displayfd", "3",         "-screen", "0",        "1280x1024x24",
                          "-dpi", "96",         "-nolisten", "tcp",     "-noreset", nullptr};
    if (posix_spawnp(&g_server, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) !=
        0) {
        std::fprintf(stderr, "Xvfb did not start (see scripts/deps)\n");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    qputenv("DISPLAY", QByteArray(":") + number.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    startServer();
    // The real X window, whatever scripts/bench asks of the others.
    qputenv("QT_QPA_PLATFORM", "xcb");
    int status = 0;
    {
        QApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    if (g_server) {
        kill(g_server, SIGTERM);
        waitpid(g_server, &status, 0);
    }
    return 0;
}
