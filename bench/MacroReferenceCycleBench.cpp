// The reference-cycle check on a dense graph: 40 macros, each running every later one. Walking each path anew
// would take 2^39 expansions; the check must stay well under a millisecond.

#include "actions/ExecuteQuilloryMacroAction.h"
#include "actions/MacroReferenceCycle.h"
#include "core/ManualRunLoop.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"
#include "model/testing/MacroSaverTesting.h"

#include <benchmark/benchmark.h>

namespace quillory {
namespace {

using quillory::testing::CountingSaver;

constexpr std::size_t macroCount = 40;

struct DenseGraph {
    ManualRunLoop loop;
    CountingSaver saver;
    UndoManager undo{loop};
    MacroList macros;

    DenseGraph() {
        for (std::size_t i = 0; i < macroCount; ++i) macros.push_back(Macro::make({loop, saver, undo}, "M", {}, 1));
        for (std::size_t i = 0; i < macroCount; ++i) {
            std::vector<std::shared_ptr<Action>> steps;
            for (std::size_t j = i + 1; j < macroCount; ++j)
                steps.push_back(std::make_shared<ExecuteQuilloryMacroAction>(0, macros[j]->id()));
            macros[i]->actions = std::move(steps);
        }
    }
};

// Baseline: reading every macro's references once, the least any check must do.
void readingAllReferences(benchmark::State& state) {
    DenseGraph graph;
    for (auto _ : state)
        for (const auto& macro : graph.macros) benchmark::DoNotOptimize(referencedMacroIDs(*macro));
}
BENCHMARK(readingAllReferences)->Unit(benchmark::kMicrosecond);

// Choosing the first macro for a step of itself: nothing runs it, so the answer is false only after the walk has
// reached every other macro.
void cycleCheckOverTheWholeGraph(benchmark::State& state) {
    DenseGraph graph;
    for (auto _ : state)
        benchmark::DoNotOptimize(wouldCreateMacroReferenceCycle(*graph.macros[0], *graph.macros[0], graph.macros));
}
BENCHMARK(cycleCheckOverTheWholeGraph)->Unit(benchmark::kMicrosecond);

// Choosing the first macro for a step of the last one: it closes a cycle.
void cycleCheckFindingACycle(benchmark::State& state) {
    DenseGraph graph;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            wouldCreateMacroReferenceCycle(*graph.macros.front(), *graph.macros.back(), graph.macros));
}
BENCHMARK(cycleCheckFindingACycle)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quillory
