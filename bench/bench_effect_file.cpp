// The effect file with a 100 000-step effect (about 6 MB): splitting the bytes into
// lines, reading the lines into rows, and writing the rows back into bytes. Each
// benchmark warms up first: the first rounds also pay for memory the process touches for
// the first time, which says nothing about the code.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "model/effect_file.h"
#include "varied_steps.h"

namespace {

constexpr int kSteps = 100000;

const model::EffectHeader kHeader{"3", "Sunrise over the bay", "12"};

const model::StepList& rows() {
    static const model::StepList kRows = makeVariedSteps(kSteps, WhiteKelvin::Any);
    return kRows;
}

const std::string& fileBytes() {
    static const std::string kBytes = model::joinLines(model::BuildEffectLines(kHeader, rows()));
    return kBytes;
}

const model::LineList& fileLines() {
    static const model::LineList kLines = model::splitLineList(fileBytes());
    return kLines;
}

void BM_SplitLines(benchmark::State& state) {
    const std::string& bytes = fileBytes();
    for (auto _ : state) {
        model::LineList lines = model::splitLineList(bytes);
        benchmark::DoNotOptimize(lines.joined().data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);

void BM_ParseEffectLines(benchmark::State& state) {
    const model::LineList& lines = fileLines();
    for (auto _ : state) {
        model::ParsedEffect parsed = model::ParseEffectLines(lines);
        benchmark::DoNotOptimize(parsed.rows.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fileBytes().size()));
}
BENCHMARK(BM_ParseEffectLines)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);

void BM_BuildAndJoinLines(benchmark::State& state) {
    const model::StepList& steps = rows();
    for (auto _ : state) {
        // The joined text is the list's own buffer, written to the file as it is.
        model::LineList lines = model::BuildEffectLineList(kHeader, steps);
        benchmark::DoNotOptimize(lines.joined().data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fileBytes().size()));
}
BENCHMARK(BM_BuildAndJoinLines)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);

// Splitting and parsing in turns within each iteration, so that a slow phase of a
// shared machine weighs on both alike; the ratio of their medians is the figure.
void BM_ParseAgainstSplit(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string& bytes = fileBytes();
    std::vector<double> split;
    std::vector<double> parse;
    for (auto _ : state) {
        const auto start = Clock::now();
        model::LineList lines = model::splitLineList(bytes);
        const auto splitDone = Clock::now();
        model::ParsedEffect parsed = model::ParseEffectLines(lines);
        const auto parseDone = Clock::now();
        benchmark::DoNotOptimize(parsed.rows.size());
        split.push_back(std::chrono::duration<double, std::milli>(splitDone - start).count());
        parse.push_back(std::chrono::duration<double, std::milli>(parseDone - splitDone).count());
        state.SetIterationTime(std::chrono::duration<double>(parseDone - start).count());
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["split_ms"] = median(split);
    state.counters["parse_ms"] = median(parse);
    state.counters["parse_per_split"] = median(parse) / median(split);
}
BENCHMARK(BM_ParseAgainstSplit)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
