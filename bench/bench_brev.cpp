// The command-line companion on a 1 000 000-step effect file (about 66 MB): `brev check`
// and `brev json`, each run as the program itself, with its start-up, reading,
// checking or writing, and its exit; the JSON goes to /dev/null. Then brev in turns with
// an awk split of the same fields and cat, so that the machine's slow phases weigh on
// all alike: in wall time, and in CPU time all on one core, on the varied steps and on
// random values; and the peak resident memory of check, info, json, write and render on
// 1 000 000 and 5 000 000 steps (the one-core and write runs on 5 000 000 steps with
// BREV_BENCH_5M=1).

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "model/effect_file.h"
#include "varied_steps.h"

extern char** environ;

namespace {

constexpr int kSteps = 1000000;

bool g_fileMade = false;

// Runs make in a child process, so that the memory it takes never counts in this
// process's peak, which the programs it starts inherit in their figure.
template <typename Make>
void inChild(Make make) {
    const pid_t pid = fork();
    if (pid == 0) {
        make();
        _exit(0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::abort();
    }
}

// Varied valid steps, as a user would enter them, written once per run.
const std::string& effectFile() {
    static const std::string kPath = [] {
        // One file per run, so that runs side by side never share it.
        const char* tmp = std::getenv("TMPDIR");
        const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_brev_1M_" +
                                 std::to_string(getpid()) + ".brev";
        inChild([&path] {
            const model::StepList rows = makeVariedSteps(kSteps, WhiteKelvin::WholeHundreds);
            const std::string bytes =
                model::joinLines(model::BuildEffectLines({"3", "Sunrise", "12"}, rows));
            FILE* file = std::fopen(path.c_str(), "wb");
            if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
                std::abort();
            }
            std::fclose(file);
        });
        g_fileMade = true;
        return path;
    }();
    return kPath;
}

// The same effect five times over: 5 000 000 steps (about 330 MB), written once per run.
const std::string& effectFile5M() {
    static const std::string kPath = [] {
        const std::string path = effectFile() + ".5M.brev";
        inChild([&path] {
            std::ifstream in(effectFile(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            const std::string steps = bytes.substr(bytes.find("\r\n"));
            FILE* file = std::fopen(path.c_str(), "wb");
            bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
            for (int k = 1; k < 5 && written; ++k) {
                written = std::fwrite(steps.data(), 1, steps.size(), file) == steps.size();
            }
            if (!file || !written) {
                std::abort();
            }
            std::fclose(file);
        });
        return path;
    }();
    return kPath;
}

// One run of a program: how long it took and its peak resident memory.
struct Run {
    int status = -1;
    double ms = 0;
    double cpuMs = 0;  // user and system time
    double peakMB = 0;
};

// Runs the program with the arguments, its output to /dev/null or the file given.
Run runProgram(const std::vector<std::string>& args, const char* output = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::abort();
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run run;
    run.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakMB = usage.ru_maxrss / 1024.0;
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return run;
}

// Runs brev with the arguments, its output to /dev/null; gives its exit status.
int runBrev(const char* command) {
    return runProgram({BREV_PATH, command, effectFile()}).status;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void runCommand(benchmark::State& state, const char* command) {
    effectFile();
    runBrev(command);  // the file into the page cache, as after any recent save
    for (auto _ : state) {
        if (runBrev(command) != 0) {
            state.SkipWithError("brev did not succeed");
            return;
        }
    }
}

void BM_BrevCheck1M(benchmark::State& state) {
    runCommand(state, "check");
}
BENCHMARK(BM_BrevCheck1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_BrevJson1M(benchmark::State& state) {
    runCommand(state, "json");
}
BENCHMARK(BM_BrevJson1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// brev, an awk split of the same fields and cat, one after the other in each turn.
void BM_BrevInTurns1M(benchmark::State& state) {
    const std::string& path = effectFile();
    const std::vector<std::vector<std::string>> programs = {
        {BREV_PATH, "check", path},
        {BREV_PATH, "info", path},
        {BREV_PATH, "json", path},
        {"awk", "-F,", "{n += NF} END {print n}", path},
        {"cat", path},
    };
    const char* const names[] = {"check", "info", "json", "awk", "cat"};
    std::vector<std::vector<double>> ms(programs.size());
    std::vector<double> peak(programs.size());
    runProgram(programs[4]);  // the file into the page cache
    for (auto _ : state) {
        double turn = 0;
        for (size_t p = 0; p < programs.size(); ++p) {
            const Run run = runProgram(programs[p]);
            if (run.status > 1) {
                state.SkipWithError("a program did not succeed");
                return;
            }
            ms[p].push_back(run.ms);
            peak[p] = std::max(peak[p], run.peakMB);
            turn += run.ms;
        }
        state.SetIterationTime(turn / 1000);
    }
    for (size_t p = 0; p < programs.size(); ++p) {
        state.counters[std::string(names[p]) + "_ms"] = median(ms[p]);
        state.counters[std::string(names[p]) + "_peak_MB"] = peak[p];
    }
    state.counters["check_per_awk"] = median(ms[0]) / median(ms[3]);
    state.counters["info_per_awk"] = median(ms[1]) / median(ms[3]);
    state.counters["json_per_awk"] = median(ms[2]) / median(ms[3]);
    state.counters["check_per_cat"] = median(ms[0]) / median(ms[4]);
}
BENCHMARK(BM_BrevInTurns1M)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Peak resident memory on five times the steps: it must not grow with the file.
void BM_BrevPeak5M(benchmark::State& state) {
    const std::string& path = effectFile5M();
    const char* const commands[] = {"check", "info", "json"};
    runProgram({"cat", path});
    for (auto _ : state) {
        double turn = 0;
        for (const char* command : commands) {
            const Run run = runProgram({BREV_PATH, command, path});
            if (run.status != 0) {
                state.SkipWithError("brev did not succeed");
                return;
            }
            state.counters[std::string(command) + "_ms"] = run.ms;
            state.counters[std::string(command) + "_peak_MB"] = run.peakMB;
            turn += run.ms;
        }
        state.SetIterationTime(turn / 1000);
    }
}
BENCHMARK(BM_BrevPeak5M)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The same steps with random values, as a generated or damaged file has them: levels,
// whites and mixes beyond their bounds and wrong totals, so that check finds about three
// things a line. Written once per run, at 1 000 000 steps and five times that.
const std::string& randomFile(int times) {
    static std::string paths[6];
    std::string& path = paths[times];
    if (path.empty()) {
        path = effectFile() + ".random" + std::to_string(times) + ".brev";
        inChild([&path, times] {
            FILE* file = std::fopen(path.c_str(), "wb");
            if (!file) {
                std::abort();
            }
            std::uint32_t state = 7;
            const auto next = [&state](std::uint32_t range) {
                state = state * 1664525u + 1013904223u;
                return (state >> 8) % range;
            };
            const auto kind = [&next] { return next(2) == 0 ? "SMOOTH" : "EDGE"; };
            std::string text = "#3,Random,12,#";
            for (int i = 0; i < kSteps * times; ++i) {
                text += "\r\n$," + std::to_string(next(100000)) + "," + std::to_string(next(400)) +
                        "," + kind() + "," + std::to_string(next(400)) + "," + kind() + "," +
                        std::to_string(next(400)) + "," + kind() + ",0," + kind() + ",0," + kind() +
                        "," + std::to_string(next(80)) + "," + std::to_string(next(150)) + "," +
                        std::to_string(next(100000)) + "$";
                if (text.size() > (1 << 20) || i + 1 == kSteps * times) {
                    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
                        std::abort();
                    }
                    text.clear();
                }
            }
            std::fclose(file);
        });
    }
    return path;
}

// The 5 000 000-step runs take a minute or two; scripts/bench runs them with
// BREV_BENCH_5M=1.
bool with5M() {
    const char* wanted = std::getenv("BREV_BENCH_5M");
    return wanted && *wanted && std::string(wanted) != "0";
}

// One core for brev and the programs it is held against, so that no program gains by
// using a second: the last core this process may use, or BREV_BENCH_CORE.
void onOneCore() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return;
    }
    int core = -1;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &allowed)) {
            core = c;
        }
    }
    if (const char* chosen = std::getenv("BREV_BENCH_CORE"); chosen && *chosen) {
        core = std::atoi(chosen);
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    sched_setaffinity(0, sizeof one, &one);
}

// CPU time (user and system) of check, info and json against an awk split of the same
// fields and cat, all on one core, in turns; the medians and their ratios.
void inTurnsOnOneCore(benchmark::State& state, const std::string& path) {
    onOneCore();
    const std::vector<std::vector<std::string>> programs = {
        {BREV_PATH, "check", path},
        {BREV_PATH, "info", path},
        {BREV_PATH, "json", path},
        {"awk", "-F,", "{n += NF} END {print n}", path},
        {"cat", path},
    };
    const char* const names[] = {"check", "info", "json", "awk", "cat"};
    std::vector<std::vector<double>> cpu(programs.size());
    std::vector<std::vector<double>> wall(programs.size());
    std::vector<double> peak(programs.size());
    runProgram(programs[4]);  // the file into the page cache
    for (auto _ : state) {
        double turn = 0;
        for (size_t p = 0; p < programs.size(); ++p) {
            const Run run = runProgram(programs[p]);
            if (run.status > 1) {
                state.SkipWithError("a program did not succeed");
                return;
            }
            cpu[p].push_back(run.cpuMs);
            wall[p].push_back(run.ms);
            peak[p] = std::max(peak[p], run.peakMB);
            turn += run.ms;
        }
        state.SetIterationTime(turn / 1000);
    }
    for (size_t p = 0; p < programs.size(); ++p) {
        state.counters[std::string(names[p]) + "_cpu_ms"] = median(cpu[p]);
        state.counters[std::string(names[p]) + "_ms"] = median(wall[p]);
        state.counters[std::string(names[p]) + "_peak_MB"] = peak[p];
    }
    // cat takes a few milliseconds, which a clock tick of the rusage figures can double.
    const double cat = std::max(median(cpu[4]), 1.0);
    for (size_t p = 0; p < 3; ++p) {
        state.counters[std::string(names[p]) + "_cpu_per_awk"] = median(cpu[p]) / median(cpu[3]);
        state.counters[std::string(names[p]) + "_cpu_per_cat"] = median(cpu[p]) / cat;
    }
}

void BM_BrevOneCoreVaried1M(benchmark::State& state) {
    inTurnsOnOneCore(state, effectFile());
}
BENCHMARK(BM_BrevOneCoreVaried1M)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_BrevOneCoreRandom1M(benchmark::State& state) {
    inTurnsOnOneCore(state, randomFile(1));
}
BENCHMARK(BM_BrevOneCoreRandom1M)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_BrevOneCoreVaried5M(benchmark::State& state) {
    if (!with5M()) {
        state.SkipWithError("5 000 000 steps only with BREV_BENCH_5M=1");
        return;
    }
    inTurnsOnOneCore(state, effectFile5M());
}
BENCHMARK(BM_BrevOneCoreVaried5M)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_BrevOneCoreRandom5M(benchmark::State& state) {
    if (!with5M()) {
        state.SkipWithError("5 000 000 steps only with BREV_BENCH_5M=1");
        return;
    }
    inTurnsOnOneCore(state, randomFile(5));
}
BENCHMARK(BM_BrevOneCoreRandom5M)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Peak resident memory of write (from the JSON that json prints), check and render.
void peakOfWriteCheckRender(benchmark::State& state, const std::string& path) {
    const std::string json = path + ".json";
    const std::string written = path + ".written.brev";
    const std::string png = path + ".png";
    if (runProgram({BREV_PATH, "json", path}, json.c_str()).status != 0) {
        state.SkipWithError("brev json did not succeed");
        return;
    }
    for (auto _ : state) {
        double turn = 0;
        const std::vector<std::pair<const char*, std::vector<std::string>>> runs = {
            {"write", {BREV_PATH, "write", json, "-o", written}},
            {"check", {BREV_PATH, "check", path}},
            {"render", {BREV_PATH, "render", path, "-o", png}},
        };
        for (const auto& [name, args] : runs) {
            const Run run = runProgram(args);
            if (run.status > 1) {
                state.SkipWithError("brev did not succeed");
                break;
            }
            state.counters[std::string(name) + "_peak_MB"] = run.peakMB;
            state.counters[std::string(name) + "_ms"] = run.ms;
            turn += run.ms;
        }
        state.SetIterationTime(turn / 1000);
    }
    std::remove(json.c_str());
    std::remove(written.c_str());
    std::remove(png.c_str());
}

void BM_BrevPeakWriteCheckRender1M(benchmark::State& state) {
    peakOfWriteCheckRender(state, effectFile());
}
BENCHMARK(BM_BrevPeakWriteCheckRender1M)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

void BM_BrevPeakWriteCheckRender5M(benchmark::State& state) {
    if (!with5M()) {
        state.SkipWithError("5 000 000 steps only with BREV_BENCH_5M=1");
        return;
    }
    peakOfWriteCheckRender(state, effectFile5M());
}
BENCHMARK(BM_BrevPeakWriteCheckRender5M)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_fileMade) {
        for (const int times : {1, 5}) {
            std::remove((effectFile() + ".random" + std::to_string(times) + ".brev").c_str());
        }
        std::remove((effectFile() + ".5M.brev").c_str());
        std::remove(effectFile().c_str());
    }
    return 0;
}
