// One click capture in the worst case: a text field alone on a wide panel, so every neighbour probe runs to
// its end (7 up, 5 left, 7 down, 5 right) and each lands on the panel, whose role is read and refused. Measured
// with 0 and 20 µs per Accessibility read, beside the raw reads of the probes alone.

#include "input/ClickSystemEvent.h"
#include "input/testing/AXTesting.h"
#include "input/ElementAtPoint.h"
#include "input/SystemEventFactory.h"
#include "model/AccessibilityAppWorkspace.h"
#include "platform/sim/SimDesktop.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace quillory {
namespace {

constexpr Point onField{650, 410};

// Counts the calls into the tree that cross to the other process, so a run shows the reads one capture makes.
class CountingTree final : public platform::AccessibilityTree {
public:
    explicit CountingTree(platform::AccessibilityTree& tree) : tree_(tree) {}
    std::int64_t calls = 0;

    bool isProcessTrusted(bool prompt) override { return tree_.isProcessTrusted(prompt); }
    platform::AXElement systemWide() override { return tree_.systemWide(); }
    platform::AXElement application(platform::Pid pid) override { return tree_.application(pid); }
    std::expected<platform::Pid, platform::AXError> pid(const platform::AXElement& e) override {
        ++calls;
        return tree_.pid(e);
    }
    std::expected<platform::AXValue, platform::AXError> attribute(const platform::AXElement& e,
                                                                  std::string_view name) override {
        ++calls;
        return tree_.attribute(e, name);
    }
    std::expected<void, platform::AXError> setAttribute(const platform::AXElement& e, std::string_view name,
                                                        const platform::AXValue& value) override {
        return tree_.setAttribute(e, name, value);
    }
    std::expected<std::vector<std::string>, platform::AXError> actionNames(const platform::AXElement& e) override {
        ++calls;
        return tree_.actionNames(e);
    }
    std::expected<void, platform::AXError> performAction(const platform::AXElement& e,
                                                         std::string_view action) override {
        return tree_.performAction(e, action);
    }
    std::expected<platform::AXElement, platform::AXError> elementAtPosition(const platform::AXElement& root,
                                                                            Point p) override {
        ++calls;
        return tree_.elementAtPosition(root, p);
    }
    std::expected<platform::ObserverId, platform::AXError>
    createObserver(platform::Pid pid, platform::AXObserverCallback callback) override {
        return tree_.createObserver(pid, std::move(callback));
    }
    std::expected<void, platform::AXError> addNotification(platform::ObserverId observer, const platform::AXElement& e,
                                                           std::string_view name) override {
        return tree_.addNotification(observer, e, name);
    }
    void removeObserver(platform::ObserverId observer) override { tree_.removeObserver(observer); }

private:
    platform::AccessibilityTree& tree_;
};

struct FormDesktop {
    explicit FormDesktop(std::chrono::microseconds perRead) {
        auto form = desk.installApp(axtest::runningApp("com.example.form", "Form"));
        auto panel = form.addWindow("Form", {{0, 25}, {1400, 860}}).group({{0, 25}, {1400, 860}});
        panel.textField("x", {{600, 400}, {200, 24}});
        desk.setFrontmost("com.example.form");
        desk.accessibility().setReadLatency(std::chrono::duration_cast<Duration>(perRead));
    }
    sim::SimDesktop desk;
    testing::RecordingLog log;
    CountingTree tree{desk.accessibility()};
    AccessibilityAppWorkspace apps{desk.workspace(), desk.bundle(), log, desk.loop()};
    ElementAtPoint finder{{tree, desk.workspace(), desk.windowList(), desk.screens(), log,
                           [] { return std::optional<Rect>(); }, [] { return std::vector<std::string>(); }}};
    SystemEventFactory factory{{desk.keyboardLayout(), desk.pasteboard(), tree, desk.workspace(), desk.windowList(),
                                finder, apps, desk.loop(), log, desk.bundle().bundleIdentifier(),
                                [] { return std::vector<std::string>(); }}};
};

void clickCapture(benchmark::State& state) {
    FormDesktop form{std::chrono::microseconds(state.range(0))};
    platform::RawEvent click{.type = platform::EventType::leftMouseDown, .location = onField, .clickState = 1};
    for (auto _ : state) {
        auto record = form.factory.systemEvent(click);
        benchmark::DoNotOptimize(record);
        if (!eventAs<ClickSystemEvent>(record)) state.SkipWithError("no click record");
    }
    state.counters["reads"] = static_cast<double>(form.tree.calls) / static_cast<double>(state.iterations());
}
BENCHMARK(clickCapture)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: the 24 probes' own reads, the element at each point and its role, without building anything.
void probeReadsOnly(benchmark::State& state) {
    FormDesktop form{std::chrono::microseconds(state.range(0))};
    auto& tree = form.tree;
    const auto application = tree.application(form.desk.app("com.example.form").pid());
    const Point starts[] = {{620, 400}, {600, 412}, {620, 424}, {800, 412}};
    const Point steps[] = {{0, -15}, {-25, 0}, {0, 15}, {25, 0}};
    const int probes[] = {7, 5, 7, 5};
    for (auto _ : state)
        for (int edge = 0; edge < 4; ++edge)
            for (int n = 1; n <= probes[edge]; ++n) {
                auto hit = tree.elementAtPosition(
                    application, {starts[edge].x + n * steps[edge].x, starts[edge].y + n * steps[edge].y});
                if (hit) benchmark::DoNotOptimize(tree.attribute(*hit, "AXRole"));
            }
    state.counters["reads"] = static_cast<double>(tree.calls) / static_cast<double>(state.iterations());
}
BENCHMARK(probeReadsOnly)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace quillory
