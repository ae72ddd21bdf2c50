// The command-line companion on a 1 000 000-step effect file (about 66 MB): `brev check`
// and `brev json`, each run as the program itself, with its start-up, reading,
// checking or writing, and its exit; the JSON goes to /dev/null.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "model/effect_file.h"
#include "varied_steps.h"

extern char** environ;

namespace {

constexpr int kSteps = 1000000;

bool g_fileMade = false;

// Varied valid steps, as a user would enter them, written once per run.
const std::string& effectFile() {
    static const std::string kPath = [] {
        const model::StepList rows = makeVariedSteps(kSteps, WhiteKelvin::WholeHundreds);
        const std::string bytes =
            model::joinLines(model::BuildEffectLines({"3", "Sunrise", "12"}, rows));
        // One file per run, so that runs side by side never share it.
        const char* tmp = std::getenv("TMPDIR");
        const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_brev_1M_" +
                                 std::to_string(getpid()) + ".brev";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            std::abort();
        }
        std::fclose(file);
        g_fileMade = true;
        return path;
    }();
    return kPath;
}

// Runs brev with the arguments, its output to /dev/null; gives its exit status.
int runBrev(const char* command) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string path = effectFile();
    char* argv[] = {const_cast<char*>(BREV_PATH), const_cast<char*>(command),
                    const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, BREV_PATH, &actions, nullptr, argv, environ) != 0) {
        std::abort();
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_fileMade) {
        std::remove(effectFile().c_str());
    }
    return 0;
}
