// brev play at the wire: the program itself sends Art-Net to a UDP listener on
// 127.0.0.1, as a console's receiver would take it, and the kernel's arrival time of
// every packet is compared with when the step or frame was due. Short steps, a strobe
// of 20/30 ms and 10 s Smooth fades at 44 and 200 frames a second.

#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "stamped_socket.h"

// Each benchmark writes a small effect file, has play() spawn the program on it while a Listener
// records the packets, and turns their arrival stamps into error counters. The listener's thread
// fills the packet list, and play() takes the list only after the child has ended and that thread
// has been joined. Packets are matched to steps or frames by position, so a run with an unexpected
// packet count is rejected before its times are used. The reported iteration time also comes from
// the stamps, so process start-up is not in it.
extern char** environ;

namespace {

// An empty TMPDIR counts as unset. The process id keeps benchmarks running at the same time from
// overwriting each other's files.
std::string tempPath(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_play_" + std::to_string(getpid()) +
           "_" + name;
}

// Rows are joined by CRLF with none after the last, and "wb" keeps those bytes as they are. The
// caller removes the file at the returned path.
std::string writeEffect(const std::string& name, const std::vector<std::string>& rows) {
    std::string bytes = "#0,Bench,0,#";
    for (const std::string& row : rows) {
        bytes += "\r\n" + row;
    }
    const std::string path = tempPath(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::abort();
    }
    std::fclose(file);
    return path;
}

// Only the first two values vary; the other three stay 0, and all five share one kind. For
// example, row(30, 255, 1, "EDGE") gives "$,30,255,EDGE,1,EDGE,0,EDGE,0,EDGE,0,EDGE,65,0,0$".
std::string row(int ms, int red, int green, const char* kind) {
    return "$," + std::to_string(ms) + "," + std::to_string(red) + "," + kind + "," +
           std::to_string(green) + "," + kind + ",0," + kind + ",0," + kind + ",0," + kind +
           ",65,0,0$";
}

// A UDP socket on 127.0.0.1 that stamps each datagram with the kernel's arrival time.
class Listener {
public:
    Listener() {
        m_fd = openStampedLoopbackSocket(m_port);
        // The 100 ms timeout lets a blocked recvmsg return, so that receive() looks at m_stop
        // again; without it, join() could wait forever once the packets stop.
        timeval timeout{0, 100'000};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        m_thread = std::thread([this] { receive(); });
    }
    ~Listener() {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    int port() const { return m_port; }
    // Arrival times in ns and the first channel of each packet, once all have come.
    struct Packet {
        std::int64_t at;
        int red;
        int green;
    };
    std::vector<Packet> finish() {
        m_stop = true;
        m_thread.join();
        // The destructor joins again, and joining a thread that is already joined throws, so an
        // empty thread takes its place.
        m_thread = std::thread([] {});
        return m_packets;
    }

private:
    void receive() {
        char data[1024];
        char control[256];
        while (!m_stop) {
            iovec io{data, sizeof data};
            // recvmsg overwrites the control length with what it received, so the header is built
            // anew for each datagram.
            msghdr message{};
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t got = recvmsg(m_fd, &message, 0);
            // A timeout returns -1 and also ends up here, which leads back to the check of m_stop.
            if (got < 19) {
                continue;
            }
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec ts{};
                    std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
                    // Seconds and nanoseconds become one nanosecond count. The cast to unsigned
                    // char keeps 255 from turning into -1 where char is signed.
                    m_packets.push_back({std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec,
                                         static_cast<unsigned char>(data[18]),
                                         static_cast<unsigned char>(data[19])});
                }
            }
        }
    }

    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    // Written by the receiving thread alone and read by finish() after the join, so it needs no
    // lock.
    std::vector<Packet> m_packets;
    std::thread m_thread;
};

struct PlayRun {
    std::vector<Listener::Packet> packets;
    double cpuSeconds = 0;
    int status = -1;
};

PlayRun play(const std::string& file, const std::string& fps) {
    // The socket is open before the child starts, so its first packet already has somewhere to
    // arrive.
    Listener listener;
    const std::string port = std::to_string(listener.port());
    const char* argv[] = {BREV_PATH,    "play",  file.c_str(), "--artnet",   "127.0.0.1", "--port",
                          port.c_str(), "--fps", fps.c_str(),  "--blackout", nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, BREV_PATH, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::abort();
    }
    PlayRun run;
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and gives the CPU time of this one process, user and system apart.
    wait4(pid, &status, 0, &usage);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    // The receiving loop ends at m_stop even if datagrams are still queued, so the thread gets 50
    // ms to take the last ones.
    usleep(50'000);
    run.packets = listener.finish();
    return run;
}

// Takes a copy because it sorts. An even count averages the middle two: 1, 3, 5, 9 gives 4.
double median(std::vector<double> values) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Steps of the given durations: a step change is a packet whose values differ from the
// packet before (a step longer than a frame also repeats its values); the blackout
// at the end is the last change.
void stepRun(benchmark::State& state, const std::string& name, const std::vector<int>& durations) {
    std::vector<std::string> rows;
    std::int64_t sumMs = 0;
    for (size_t i = 0; i < durations.size(); ++i) {
        // Neighbouring steps differ, so every packet is a step change.
        rows.push_back(row(durations[i], int(i % 2 ? 255 : 0), int(i % 200), "EDGE"));
        sumMs += durations[i];
    }
    const std::string file = writeEffect(name, rows);
    std::vector<double> errors;
    std::vector<double> runErrors;
    for (auto _ : state) {
        const PlayRun run = play(file, "44");
        std::vector<std::int64_t> changes;
        for (size_t i = 0; i < run.packets.size(); ++i) {
            const auto& p = run.packets[i];
            // The first packet counts as a change although its values are 0, 0. The last step must
            // not be dark, or the blackout would not show up as a change.
            if (i == 0 || p.red != run.packets[i - 1].red || p.green != run.packets[i - 1].green) {
                changes.push_back(p.at);
            }
        }
        // There is one change per step plus the blackout: 200 steps need 201.
        if (run.status != 0 || changes.size() != durations.size() + 1) {
            state.SkipWithError("brev play failed or packets were lost");
            break;
        }
        const std::int64_t start = changes.front();
        std::int64_t due = start;
        // Due times add up from the first packet, so drift shows as a growing error. For steps of
        // 20 and 30 ms, changes are due at 0, 20 and 50 ms. The last change has no duration to
        // add.
        for (size_t i = 0; i < changes.size(); ++i) {
            errors.push_back(std::abs(double(changes[i] - due)) / 1e6);
            if (i < durations.size()) {
                due += std::int64_t{durations[i]} * 1'000'000;
            }
        }
        const double length = double(changes.back() - start) / 1e6;
        runErrors.push_back(std::abs(length - double(sumMs)) / double(sumMs) * 100);
        state.SetIterationTime(length / 1e3);
    }
    std::remove(file.c_str());
    state.counters["median_error_ms"] = median(errors);
    state.counters["worst_error_ms"] =
        errors.empty() ? NAN : *std::max_element(errors.begin(), errors.end());
    state.counters["run_error_percent"] =
        runErrors.empty() ? NAN : *std::max_element(runErrors.begin(), runErrors.end());
}

// 100 steps of 20 ms and 100 of 30 ms make a run of 5 s.
void BM_PlayWireStrobe(benchmark::State& state) {
    std::vector<int> durations;
    for (int i = 0; i < 200; ++i) {
        durations.push_back(i % 2 ? 30 : 20);
    }
    stepRun(state, "strobe.brev", durations);
}
BENCHMARK(BM_PlayWireStrobe)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_PlayWireShortSteps(benchmark::State& state) {
    stepRun(state, "short.brev", std::vector<int>(100, int(state.range(0))));
}
BENCHMARK(BM_PlayWireShortSteps)
    ->Arg(2)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// A 10 s Smooth fade: a frame every 1/fps, each interval compared with 1/fps.
void BM_PlayWireFade(benchmark::State& state) {
    const int fps = int(state.range(0));
    const std::string file =
        writeEffect("fade.brev", {row(1, 0, 0, "EDGE"), row(10'000, 255, 255, "SMOOTH")});
    std::vector<double> jitter;
    double runError = NAN;
    double cpuPercent = NAN;
    for (auto _ : state) {
        const PlayRun run = play(file, std::to_string(fps));
        // The 1 ms step, the fade's frames, the end (the blackout) and its two repeats.
        const size_t frames = size_t(std::ceil(10.0 * fps - 1e-9));
        // At 44 frames a second the fade has 440 frames, so 444 packets are expected. The 1e-9
        // keeps a rounding error from adding a frame.
        if (run.status != 0 || run.packets.size() != frames + 4) {
            state.SkipWithError("brev play failed or packets were lost");
            break;
        }
        const double period = 1e3 / fps;
        // Packet 0 is the 1 ms step and packets 1 to frames are the fade. Starting at 2 leaves out
        // the gap after that step, and stopping at frames leaves out the gap before the blackout.
        for (size_t i = 2; i <= frames; ++i) {
            const double gap = double(run.packets[i].at - run.packets[i - 1].at) / 1e6;
            jitter.push_back(std::abs(gap - period));
        }
        const Listener::Packet& end = run.packets[frames + 1];
        const double length = double(end.at - run.packets[1].at) / 1e6;
        runError = std::abs(length - 10'000) / 10'000 * 100;
        const double wall = double(run.packets.back().at - run.packets.front().at) / 1e9;
        cpuPercent = run.cpuSeconds / wall * 100;
        state.SetIterationTime(wall);
    }
    std::remove(file.c_str());
    state.counters["median_jitter_ms"] = median(jitter);
    state.counters["worst_jitter_ms"] =
        jitter.empty() ? NAN : *std::max_element(jitter.begin(), jitter.end());
    state.counters["run_error_percent"] = runError;
    state.counters["cpu_percent"] = cpuPercent;
}
BENCHMARK(BM_PlayWireFade)
    ->Arg(44)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
