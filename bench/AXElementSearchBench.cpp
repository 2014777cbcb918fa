// Finding one element by its title in trees of 1,000 to 100,000 elements, with each Accessibility read costing
// nothing or 20 µs, as a call into another process does. The search over the real thread pool is measured
// beside the same search run inline, and beside the raw reads a search of that tree cannot do without.

#include "core/AsioDispatcher.h"
#include "input/AXUIElementSearch.h"
#include "platform/sim/SimDesktop.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

namespace quillory {
namespace {

using platform::AXElement;

constexpr std::size_t fanOut = 20;
// With the calling thread, which helps, eight threads search.
constexpr std::size_t poolThreads = 7;

// A window over a balanced tree, 20 children to a parent, with the elements shared out evenly among the subtrees;
// the target is the last element made, so the search must visit the whole tree.
struct SearchTree {
    sim::SimDesktop desk;
    AXElement window;
    std::vector<AXElement> elements;  // the window first

    explicit SearchTree(std::size_t count) {
        sim::AppSpec spec;
        spec.bundleId = "com.example.wide";
        spec.name = "Wide";
        spec.running = true;
        auto app = desk.installApp(spec);
        window = app.addWindow("Wide", {{0, 0}, {1000, 800}}).element();
        auto& tree = desk.accessibility();
        elements.push_back(window);
        grow(app.index(), window, count);
        tree.setValue(elements.back(), "AXRole", std::string("AXButton"));
        tree.setValue(elements.back(), "AXTitle", std::string("Target"));
    }

    // Hangs `count` elements under `parent`.
    void grow(std::size_t app, const AXElement& parent, std::size_t count) {
        const std::size_t children = std::min(fanOut, count);
        if (children == 0) return;
        auto& tree = desk.accessibility();
        std::size_t below = count - children;
        for (std::size_t k = 0; k < children; ++k) {
            auto e = tree.createElement(app, parent, "AXGroup");
            tree.setValue(e, "AXTitle", "Item " + std::to_string(elements.size()));
            elements.push_back(e);
            const std::size_t share = below / (children - k);
            grow(app, e, share);
            below -= share;
        }
    }
};

SearchTree& treeOf(std::size_t count) {
    static std::map<std::size_t, std::unique_ptr<SearchTree>> trees;
    auto& slot = trees[count];
    if (!slot) slot = std::make_unique<SearchTree>(count);
    return *slot;
}

AsioDispatcher& pool() {
    static AsioDispatcher dispatcher(poolThreads);
    return dispatcher;
}

void setUp(benchmark::State& state, SearchTree& t) {
    t.desk.accessibility().setReadLatency(std::chrono::microseconds(state.range(1)));
    state.counters["elements"] = double(t.elements.size());
    state.counters["perElement"] =
        benchmark::Counter(double(t.elements.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void search(benchmark::State& state, Dispatcher& dispatcher, SearchTree& t) {
    setUp(state, t);
    const std::vector<std::string> values{"Target"};
    const std::string attribute = "AXTitle";
    for (auto _ : state) {
        auto found = AXUIElement::findElements(t.desk.accessibility(), dispatcher, values, attribute, AccessibilityRole::button,
                                               std::nullopt, ListAncestorRoleType::unknown(), t.window);
        if (found.size() != 1) state.SkipWithError("target not found");
        benchmark::DoNotOptimize(found);
    }
    t.desk.accessibility().setReadLatency({});
}

// Baseline: the reads the search makes of every element that does not match, one after the other.
void rawReads(benchmark::State& state) {
    auto& t = treeOf(std::size_t(state.range(0)));
    setUp(state, t);
    auto& tree = t.desk.accessibility();
    for (auto _ : state)
        for (auto& e : t.elements) {
            benchmark::DoNotOptimize(tree.attribute(e, "AXEnabled"));
            benchmark::DoNotOptimize(tree.attribute(e, "AXTitle"));
            benchmark::DoNotOptimize(tree.attribute(e, "AXChildrenInNavigationOrder"));
            benchmark::DoNotOptimize(tree.attribute(e, "AXChildren"));
        }
    tree.setReadLatency({});
}

void sequentialSearch(benchmark::State& state) {
    auto& t = treeOf(std::size_t(state.range(0)));
    search(state, t.desk.loop(), t);  // the manual loop runs every branch inline
}

void concurrentSearch(benchmark::State& state) {
    auto& t = treeOf(std::size_t(state.range(0)));
    search(state, pool(), t);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (long latencyUs : {0, 20})
        for (long count : {1000, 10000, 100000}) b->Args({count, latencyUs});
    b->ArgNames({"elements", "latencyUs"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(rawReads)->Apply(sizes);
BENCHMARK(sequentialSearch)->Apply(sizes);
BENCHMARK(concurrentSearch)->Apply(sizes);

} // namespace
} // namespace quillory
