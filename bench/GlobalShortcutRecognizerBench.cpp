// The hotkey decision made inside the key tap for every key-down, with 0, 100 and 1,000 macros that have hotkeys
// (half of them scoped to an application or a website), for a key that is no hotkey and for one that runs a
// macro. Beside it, the pass over the macro list that the decision would make without an index.

#include "input/ActiveTabURLTable.h"
#include "input/GlobalShortcutRecognizer.h"
#include "input/KeystrokeSystemEvent.h"
#include "input/testing/HotkeyTesting.h"
#include "platform/sim/SimDesktop.h"
#include "store/UserSettings.h"
#include "model/testing/RecordingLogTesting.h"

#include <benchmark/benchmark.h>
#include <boost/url/parse.hpp>

#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// Every allocation of the program is counted, so the benchmark can report allocations per key.
namespace {
std::atomic<std::size_t> allocationCount{0};
}
[[gnu::noinline]] void* operator new(std::size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace quillory {
namespace {

using enum Modifier;

struct Tabs final : ActiveTabURLTable {
    std::optional<platform::Url> activeTabURL(ExtensionSupportedBrowser) const override {
        return platform::Url(*boost::urls::parse_uri("https://www.site7.com/inbox"));
    }
};

// Distinct hotkeys: a letter or digit with one of four modifier sets.
Keystroke nthHotkey(std::size_t n) {
    static const std::array<ModifierSet, 4> modifierSets{ModifierSet{command}, ModifierSet{command, shift},
                                                         ModifierSet{control, alt}, ModifierSet{command, alt, shift}};
    static const std::vector<KeyboardKey> keys = [] {
        std::vector<KeyboardKey> out;
        for (auto name : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r",
                          "s", "t", "u", "v", "w", "x", "y", "z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
            out.push_back(*keyboardKeyFromRawValue(name));
        return out;
    }();
    return Keystroke{keys[(n / modifierSets.size()) % keys.size()], modifierSets[n % modifierSets.size()]};
}

struct Scene {
    explicit Scene(std::size_t macroCount, bool freshTableRead) {
        desk.installApp({.bundleId = "com.google.Chrome", .name = "Google Chrome", .running = true});
        desk.setFrontmost("com.google.Chrome");
        for (std::size_t i = 0; i < macroCount; ++i) {
            AppScope scope = i % 4 == 1   ? AppScope::app({"App", "com.example.app" + std::to_string(i)})
                             : i % 4 == 3 ? AppScope::website("site" + std::to_string(i) + ".com")
                                          : AppScope::global();
            list.push_back(make.macro("Macro " + std::to_string(i), nthHotkey(i), std::move(scope)));
        }
        macros.send(list);
        UserSettings(desk.defaults(), desk.files()).setGlobalKeyboardShortcuts(table);
        recognizer = std::make_unique<GlobalShortcutRecognizer>(
            GlobalShortcutRecognizer::Services{
                desk.loop(), desk.loop(), desk.workspace(), log, tabs,
                freshTableRead ? std::function<const GlobalKeyboardShortcuts&()>([this]() -> const GlobalKeyboardShortcuts& { return reader.current(); })
                               : std::function<const GlobalKeyboardShortcuts&()>([this]() -> const GlobalKeyboardShortcuts& { return table; }),
                [] { return false; }, [] { return false; }},
            macros.publisher(), [this](const KeyboardShortcutAction&) { ++recognized; });
        desk.loop().runUntilIdle();
        recognizer->handle(ModifiersChangedSystemEvent(12, desk.loop().wallNow(), AccessibilityDataType::generic({}),
                                                       ModifierSet{command}));
    }

    sim::SimDesktop desk;
    testing::HotkeyMacros make;
    quillory::testing::RecordingLog log;
    Tabs tabs;
    GlobalKeyboardShortcuts table = KeyboardShortcutAction::defaultGlobalKeyboardShortcuts();
    GlobalKeyboardShortcutsReader reader{desk.defaults()};
    std::vector<std::shared_ptr<Macro>> list;
    CurrentValueSubject<std::vector<std::shared_ptr<Macro>>> macros{std::vector<std::shared_ptr<Macro>>{}};
    std::unique_ptr<GlobalShortcutRecognizer> recognizer;
    std::size_t recognized = 0;
};

KeystrokeSystemEvent keyDown(Scene& scene, KeyboardKey key) {
    return KeystrokeSystemEvent(10, scene.desk.loop().wallNow(), AccessibilityDataType::generic({}), key);
}

void decide(benchmark::State& state, bool matches, bool freshTableRead) {
    Scene scene(static_cast<std::size_t>(state.range(0)), freshTableRead);
    // With ⌘ held: F19 is no macro's key; A is macro 0's, a global macro.
    const auto record = keyDown(scene, matches ? KeyboardKey::a : KeyboardKey::f19);
    if (matches && scene.list.empty()) {
        state.SkipWithError("no macro to match");
        return;
    }
    std::size_t iterations = 0;
    const auto allocationsBefore = allocationCount.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.recognizer->handle(record));
        // Delivers the commands posted so far, as the main queue would on its next turns.
        if (matches && ++iterations % 256 == 0) scene.desk.loop().runUntilIdle();
    }
    const auto allocations = allocationCount.load() - allocationsBefore;
    scene.desk.loop().runUntilIdle();
    state.counters["allocsPerKey"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

// What the decision costs without the index: the pass over the list that compares each macro's hotkey.
void listPassBaseline(benchmark::State& state) {
    Scene scene(static_cast<std::size_t>(state.range(0)), false);
    const ModifierSet held{command};
    for (auto _ : state) {
        std::size_t candidates = 0;
        for (const auto& macro : scene.list) {
            const auto& hotkey = macro->keyboardShortcut.get();
            if (hotkey && hotkey->key == KeyboardKey::f19 && hotkey->modifiers == held) ++candidates;
        }
        benchmark::DoNotOptimize(candidates);
    }
}

void noMatch(benchmark::State& state) { decide(state, false, false); }
void noMatchFreshTable(benchmark::State& state) { decide(state, false, true); }
void match(benchmark::State& state) { decide(state, true, false); }
void matchFreshTable(benchmark::State& state) { decide(state, true, true); }

BENCHMARK(noMatch)->Arg(0)->Arg(100)->Arg(1000);
BENCHMARK(noMatchFreshTable)->Arg(0)->Arg(100)->Arg(1000);
BENCHMARK(match)->Arg(100)->Arg(1000);
BENCHMARK(matchFreshTable)->Arg(100)->Arg(1000);
BENCHMARK(listPassBaseline)->Arg(0)->Arg(100)->Arg(1000);

} // namespace
} // namespace quillory
