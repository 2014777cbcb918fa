// A macro of 10,000 keystroke steps for one application, run on the manual loop: the runner's own time per step,
// beside the raw work of building and posting the same events on the same timer cadence, and the memory the run
// keeps per finished step.

#include "runner/testing/RunnerHarnessTesting.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <string>
#include <string_view>

namespace quillory::testing {
namespace {

constexpr std::size_t stepCount = 10'000;

struct CountingPoster final : platform::EventPoster {
    void post(const platform::SynthEvent& event) override {
        ++posted;
        benchmark::DoNotOptimize(event.keyCode);
    }
    std::size_t posted = 0;
};

struct Bench {
    CountingPoster poster;
    RunnerHarness harness{&poster};
    std::shared_ptr<Macro> macro;

    Bench() {
        ActionList steps;
        for (std::size_t i = 0; i < stepCount; ++i) steps.push_back(harness.key(KeyboardKey::a));
        macro = harness.makeMacro(std::move(steps));
    }
};

// One step's virtual time: 100 ms after the previous key, two events 10 ms apart.
constexpr Duration stepTime = 120ms;

void runnerKeystrokeSteps(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        bench.harness.runner.run(bench.macro, false, 1, false);
        bench.harness.loop().advance(stepTime * (stepCount + 1));
        if (bench.harness.runner.isRunning) state.SkipWithError("run did not finish");
    }
    state.counters["perStep"] = benchmark::Counter(static_cast<double>(state.iterations() * stepCount),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(runnerKeystrokeSteps)->Unit(benchmark::kMillisecond);

// Baseline: the same events built and posted on the same timers, without the runner.
void rawKeystrokePosting(benchmark::State& state) {
    Bench bench;
    auto& loop = bench.harness.loop();
    const auto code = *bench.harness.desk.keyboardLayout().codeForKeyName("a");
    for (auto _ : state) {
        std::size_t left = stepCount;
        std::function<void()> step = [&] {
            if (left-- == 0) return;
            auto events = keystrokeEvents(code, {}, {});
            bench.poster.post(events[0]);
            loop.postAfter(10ms, [&, up = events[1]] {
                bench.poster.post(up);
                loop.postAfter(110ms, step);
            });
        };
        step();
        loop.advance(stepTime * (stepCount + 1));
    }
    state.counters["perStep"] = benchmark::Counter(static_cast<double>(state.iterations() * stepCount),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(rawKeystrokePosting)->Unit(benchmark::kMillisecond);

// Heap in use after step 1,000 and after step 9,000 of one run: what the run keeps per finished step.
void memoryKeptPerFinishedStep(benchmark::State& state) {
    Bench bench;
    double keptPerStep = 0;
    for (auto _ : state) {
        auto& loop = bench.harness.loop();
        bench.harness.runner.run(bench.macro, false, 1, false);
        loop.advance(stepTime * 1'000);
        const auto early = mallinfo2().uordblks;
        loop.advance(stepTime * 8'000);
        const auto late = mallinfo2().uordblks;
        loop.advance(stepTime * 1'001);
        keptPerStep = (static_cast<double>(late) - static_cast<double>(early)) / 8'000.0;
    }
    state.counters["keptBytesPerStep"] = keptPerStep;
}
BENCHMARK(memoryKeptPerFinishedStep)->Unit(benchmark::kMillisecond)->Iterations(3);

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM"), 0 when it cannot be read.
std::size_t processStatusBytes(std::string_view key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':')
            return std::stoull(line.substr(key.size() + 1)) * 1024;
    return 0;
}

// The peak resident set starts again from the present one.
void resetResidentPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A typed-text step of 100 MB run to its end, beside the idle program that holds the macro: the peak resident set
// above the idle one is what posting the text costs.
void typedTextPeakMemory(benchmark::State& state) {
    constexpr std::size_t textBytes = 100'000'000;
    CountingPoster poster;
    RunnerHarness harness{&poster};
    auto macro = harness.makeMacro({harness.typed(std::string(textBytes, 'a'))});
    double idle = 0, above = 0;
    for (auto _ : state) {
        malloc_trim(0);
        resetResidentPeak();
        idle = static_cast<double>(processStatusBytes("VmRSS"));
        poster.posted = 0;
        harness.runner.run(macro, false, 1, false);
        // Two events 2 ms apart for every character.
        harness.loop().advance(std::chrono::milliseconds(4 * textBytes) + 1s);
        if (harness.runner.isRunning || poster.posted != 2 * textBytes + 1) state.SkipWithError("the text was not typed");
        above = static_cast<double>(processStatusBytes("VmHWM")) - idle;
    }
    state.counters["idleMB"] = idle / 1e6;
    state.counters["peakAboveIdleMB"] = above / 1e6;
}
BENCHMARK(typedTextPeakMemory)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace quillory::testing
