// A recording tick, the whole intermediate reduction, over buffers made of the recorded session fixture's events
// repeated (same kinds, same proportions), beside a bare pass over the same records; and the heap that one
// buffered browser click keeps.

#include "recording/EventReducer.h"
#include "recording/testing/RecordedSessionTesting.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace quillory {
namespace {

using namespace reductiontest;

// The session again and again, 30 s apart, cut to `count` events.
EventList sessionMix(std::size_t count) {
    const auto fixture = readRecordedSession(QUILLORY_FIXTURES_DIR);
    EventList events;
    for (int copy = 0; events.size() < count; ++copy) {
        auto session = recordedSessionEvents(fixture, origin + std::chrono::seconds(30 * copy));
        events.insert(events.end(), session.begin(), session.end());
    }
    events.resize(count);
    return events;
}

void tickOnSessionMix(benchmark::State& state) {
    StageServices stages;
    const std::vector<TrainingRep> recordings{TrainingRep{sessionMix(static_cast<std::size_t>(state.range(0)))}};
    for (auto _ : state) {
        auto actions = EventReducer::reduce(stages.services, recordings, "Bench", true);
        benchmark::DoNotOptimize(actions);
    }
    state.SetComplexityN(state.range(0));
}

void kindAndTimePassOnSessionMix(benchmark::State& state) {
    const auto events = sessionMix(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        bareKindAndTimePass(events);
    }
    state.SetComplexityN(state.range(0));
}

// The session's link click as the endpoint decodes it, 1,000 times over, kept as the recorder's buffer keeps them.
void memoryPerBufferedBrowserClick(benchmark::State& state) {
    const auto fixture = readRecordedSession(QUILLORY_FIXTURES_DIR);
    const boost::json::value* body = nullptr;
    for (const auto& entry : fixture.at("events").as_array())
        if (entry.as_object().contains("browser") && entry.at("browser").at("eventType") == "click") {
            body = &entry.at("browser");
            break;
        }
    constexpr std::size_t clicks = 1'000;
    double perClick = 0;
    for (auto _ : state) {
        FixedClock clock;
        clock.now = origin;
        std::vector<BrowserEventPtr> buffer;
        buffer.reserve(clicks);
        const auto before = mallinfo2().uordblks;
        for (std::size_t i = 0; i < clicks; ++i)
            buffer.push_back(decodeBrowserEventMessage(*body, clock)->browserEvent);
        perClick = static_cast<double>(mallinfo2().uordblks - before) / clicks;
        benchmark::DoNotOptimize(buffer);
    }
    state.counters["bytesPerClick"] = perClick;
}

BENCHMARK(tickOnSessionMix)->Arg(200)->Arg(2'000)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(kindAndTimePassOnSessionMix)->Arg(200)->Arg(2'000)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);
BENCHMARK(memoryPerBufferedBrowserClick)->Iterations(5);

} // namespace
} // namespace quillory
