// The runner's search for a clicked element: `elementForAttributeIdentifiedClickAction` over 1 to 1,000 candidates
// that only the recorded click's corner tells apart, and over whole windows of 1,000 to 100,000 elements. Each is
// measured beside the raw work it cannot do without: the tree search alone, and the frame reads of the candidates.

#include "actions/SystemClickAction.h"
#include "input/AXUIElement.h"
#include "input/AXUIElementSearch.h"
#include "runner/testing/RunnerHarnessTesting.h"

#include <benchmark/benchmark.h>

namespace quillory::testing {
namespace {

using platform::AXElement;

ElementClickTarget okButton() {
    ElementClickTarget target;
    target.attributeIdentifier = {"AXTitle", "OK"};
    target.accessibilityRole = AccessibilityRole::button;
    return target;
}

// A window with `candidates` buttons titled "OK" in one column and `filler` other elements beside them. The
// target is the last button; a text inside it lies under the recorded click, so the probe at the click misses
// and the candidates must be told apart by the corner the click was recorded near.
struct Scene {
    RunnerHarness harness;
    std::shared_ptr<SystemClickAction> step;
    AXElement window;
    std::vector<AXElement> candidates;

    Scene(std::size_t candidateCount, std::size_t filler) {
        auto app = harness.desk.app("com.example.notes");
        auto w = app.addWindow("Doc", {{0, 0}, {1000, 800}});
        window = w.element();
        auto& tree = harness.desk.accessibility();
        auto column = w.group({{0, 0}, {1000, 800}});
        for (std::size_t i = 0; i < filler; ++i) {
            auto e = tree.createElement(app.index(), i % 2 ? column.element() : window, "AXGroup");
            tree.setValue(e, "AXTitle", "Item " + std::to_string(i));
        }
        for (std::size_t i = 0; i < candidateCount; ++i) {
            const double y = 700.0 - 0.5 * static_cast<double>(i);
            candidates.push_back(column.button("OK", {{0, y}, {40, 0.5}}).element());
        }
        // The target sits right by the window's top-left corner.
        auto target = column.button("OK", {{0, 0}, {40, 20}});
        target.staticText("", {{0, 0}, {40, 20}});
        candidates.push_back(target.element());
        AccessibilityWindow recorded{std::string("Doc"), std::nullopt, {{0, 0}, {1000, 800}}, app.windowNumbers().front()};
        step = std::make_shared<SystemClickAction>(1, 1, 0, ClickTargetStrategy::element(), okButton(),
                                                   std::vector<NeighboringElement>{}, ModifierSet{}, Point{}, Point{10, 10},
                                                   notesApp(), recorded, false, 0, std::nullopt);
    }

    void search(benchmark::State& state) {
        auto found = harness.runner.elementForAttributeIdentifiedClickAction(step, nullptr, window);
        harness.loop().runUntilIdle();
        if (!found.isFulfilled() || *found.value() != candidates.back()) state.SkipWithError("wrong element");
    }
};

// Candidates 1 to 1,000 in a small window.
void elementForClickCandidates(benchmark::State& state) {
    Scene scene(static_cast<std::size_t>(state.range(0)) - 1, 0);
    for (auto _ : state) scene.search(state);
    state.counters["perCandidate"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(elementForClickCandidates)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Baseline: the frame reads the narrowing makes of every candidate (spanning, then four corners).
void candidateFrameReads(benchmark::State& state) {
    Scene scene(static_cast<std::size_t>(state.range(0)) - 1, 0);
    auto& tree = scene.harness.desk.accessibility();
    for (auto _ : state)
        for (int pass = 0; pass < 5; ++pass)
            for (auto& candidate : scene.candidates)
                benchmark::DoNotOptimize(AXUIElement::rectAttribute(tree, candidate, "AXFrame"));
}
BENCHMARK(candidateFrameReads)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Whole windows of 1,000 to 100,000 elements with two candidates.
void elementForClickInTree(benchmark::State& state) {
    Scene scene(1, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) scene.search(state);
    state.counters["perElement"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(elementForClickInTree)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Baseline: the tree search alone over the same window.
void treeSearchAlone(benchmark::State& state) {
    Scene scene(1, static_cast<std::size_t>(state.range(0)));
    auto& tree = scene.harness.desk.accessibility();
    for (auto _ : state)
        benchmark::DoNotOptimize(AXUIElement::findElements(tree, scene.harness.desk.loop(), {"OK"}, "AXTitle",
                                                           AccessibilityRole::button, std::nullopt,
                                                           ListAncestorRoleType::none(), scene.window));
}
BENCHMARK(treeSearchAlone)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillory::testing
