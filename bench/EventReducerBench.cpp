// One intermediate reduction of a whole recording, as every 0.5 s tick runs it, beside a single pass that only
// looks at each buffered record's kind and time.

#include "recording/EventReducer.h"
#include "recording/testing/ReductionTesting.h"

#include <benchmark/benchmark.h>

namespace quillory {
namespace {

using namespace reductiontest;

// A mix of what a recording buffers, 10 ms apart: typing with its key-ups and modifier changes, browser
// mouse presses whose mouse-up found the element, page loads with their title reports, pastes and
// application switches.
EventList recording(std::size_t count) {
    EventList events;
    events.reserve(count);
    std::int64_t clickNumber = 0;
    for (std::size_t i = 0; events.size() < count; ++i) {
        const auto t = std::chrono::milliseconds(10 * static_cast<std::int64_t>(events.size()));
        switch (i % 10) {
        case 0:
            events.push_back(modifiers({Modifier::shift}, t));
            break;
        case 1:
            events.push_back(key(KeyboardKey::a, t));
            break;
        case 2:
            events.push_back(key(KeyboardKey::a, t, 11));
            break;
        case 3:
            events.push_back(modifiers({}, t));
            break;
        case 4:
            ++clickNumber;
            events.push_back(click(1, t, AccessibilityDataType::generic(chromeApp), chromeApp, clickNumber));
            break;
        case 5:
            events.push_back(click(2, t, identified(chromeApp), chromeApp, clickNumber));
            break;
        case 6:
            events.push_back(navigation<BrowserNavigationCommittedEvent>("https://a.example/", 1, t));
            break;
        case 7:
            events.push_back(titleUpdate(1, "Page", "https://a.example/i.png", t));
            break;
        case 8:
            events.push_back(paste("text", t));
            break;
        default:
            events.push_back(activated(i % 20 == 9 ? notesApp : chromeApp, t));
            break;
        }
    }
    return events;
}

void reduceWholeRecording(benchmark::State& state) {
    StageServices stages;
    const std::vector<TrainingRep> recordings{TrainingRep{recording(static_cast<std::size_t>(state.range(0)))}};
    for (auto _ : state) {
        auto actions = EventReducer::reduce(stages.services, recordings, "Bench", true);
        benchmark::DoNotOptimize(actions);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void kindAndTimePass(benchmark::State& state) {
    const auto events = recording(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        bareKindAndTimePass(events);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(reduceWholeRecording)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
BENCHMARK(kindAndTimePass)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillory
