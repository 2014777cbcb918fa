// Other applications' UI over the accessibility bus: reading the whole tree of a window of about 2,000 elements,
// finding one element in it by attribute (on the calling thread alone and with the search's workers), and the
// element of a click, beside the bare walk that only lists children. Run it under a display of its own:
//   tests/desktop/run-in-desktop build/bench/quillory_atspi_tree_bench
#include "input/AXUIElementSearch.h"
#include "core/ManualRunLoop.h"

#include "TestAppProcess.h"
#include "platform/atspi/AtspiTree.h"
#include "platform/x11/GLibDispatcher.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <memory>

using namespace quillory;
using platform::AXElement;

namespace {

constexpr int extraRows = 1000; // each a row and its label, so with the rest about 2,000 elements

struct Desktop {
    x11::GLibDispatcher dispatcher{8};
    std::unique_ptr<x11::X11Connection> connection = x11::X11Connection::open();
    std::unique_ptr<atspi::AtspiTree> tree;
    std::unique_ptr<testing::TestAppProcess> app;
    AXElement window;

    explicit Desktop(std::vector<std::string> options = {}) {
        if (!connection) return;
        tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
        if (!tree) return;
        options.insert(options.begin(), {"--rows", std::to_string(extraRows)});
        app = std::make_unique<testing::TestAppProcess>(options);
        testing::pumpUntil([&] { return app->hasLine("ready"); }, std::chrono::seconds(60));
        testing::pumpUntil([&] {
            auto windows = tree->attribute(tree->application(app->pid()), "AXWindows");
            auto* list = windows ? std::get_if<std::vector<AXElement>>(&*windows) : nullptr;
            if (list && !list->empty()) window = list->front();
            return bool(window);
        }, std::chrono::seconds(30));
    }
    bool ready() const { return bool(window); }
    std::vector<AXElement> children(const AXElement& e) {
        auto v = tree->attribute(e, "AXChildren");
        return v ? std::get<std::vector<AXElement>>(*v) : std::vector<AXElement>{};
    }
    // Every element under the window; `perElement` reads what a search reads of each.
    template <class F>
    std::size_t walk(F&& perElement) {
        std::size_t count = 0;
        std::deque<AXElement> queue{window};
        while (!queue.empty()) {
            AXElement e = queue.front();
            queue.pop_front();
            ++count;
            perElement(e);
            for (auto& c : children(e)) queue.push_back(c);
        }
        return count;
    }
};

Desktop& desktop() {
    static Desktop d;
    return d;
}

std::optional<Rect> frameOf(atspi::AtspiTree& tree, const AXElement& e) {
    auto v = tree.attribute(e, "AXFrame");
    return v ? std::optional<Rect>(std::get<Rect>(*v)) : std::nullopt;
}

// Whether the element of a click is the list's row (or its label) under the point, as the toolkit's own hit test
// gives it.
bool isTheRowAt(atspi::AtspiTree& tree, const std::expected<AXElement, platform::AXError>& hit, Point point) {
    if (!hit) return false;
    auto role = tree.attribute(*hit, "AXRole");
    auto frame = frameOf(tree, *hit);
    return role && (std::get<std::string>(*role) == "AXStaticText" || std::get<std::string>(*role) == "AXRow") && frame &&
           frame->contains(point);
}

void baselineChildrenOnlyWalk(benchmark::State& state) {
    auto& d = desktop();
    if (!d.ready()) return state.SkipWithError("no display, accessibility bus or test application");
    std::size_t elements = 0;
    for (auto _ : state) elements = d.walk([](const AXElement&) {});
    state.counters["elements"] = double(elements);
}

void readWholeTree(benchmark::State& state) {
    auto& d = desktop();
    if (!d.ready()) return state.SkipWithError("no display, accessibility bus or test application");
    std::size_t elements = 0;
    for (auto _ : state)
        elements = d.walk([&](const AXElement& e) {
            for (auto name : {"AXRole", "AXTitle", "AXDescription", "AXFrame"}) benchmark::DoNotOptimize(d.tree->attribute(e, name));
        });
    state.counters["elements"] = double(elements);
}

void findByAttribute(benchmark::State& state, bool concurrent) {
    auto& d = desktop();
    if (!d.ready()) return state.SkipWithError("no display, accessibility bus or test application");
    ManualRunLoop sequential;
    Dispatcher& dispatcher = concurrent ? static_cast<Dispatcher&>(d.dispatcher) : sequential;
    const std::string target = "Row" + std::to_string(extraRows);
    std::size_t found = 0;
    for (auto _ : state)
        found = AXUIElement::findElements(*d.tree, dispatcher, {target}, "AXDescription", AccessibilityRole::staticText,
                                          std::nullopt, ListAncestorRoleType::role(AccessibilityRole::list), d.window)
                    .size();
    state.counters["found"] = double(found);
}

// The test application as it starts, a window of about 40 elements: the click on its "Click Me" button.
void elementOfAClickInASmallWindow(benchmark::State& state) {
    auto& d = desktop();
    if (!d.ready()) return state.SkipWithError("no display, accessibility bus or test application");
    testing::TestAppProcess small({"--title", "Small"});
    testing::pumpUntil([&] { return small.lastLine("geometry Click Me").has_value(); }, std::chrono::seconds(30));
    // Shown on top once the window manager has placed it.
    testing::pumpFor(std::chrono::milliseconds(500));
    int x = 0, y = 0, w = 0, h = 0;
    std::sscanf(small.lastLine("geometry Click Me")->c_str(), "geometry Click Me %d %d %d %d", &x, &y, &w, &h);
    const Point point{x + w / 2.0, y + h / 2.0};
    for (auto _ : state) benchmark::DoNotOptimize(d.tree->elementAtPosition(d.tree->systemWide(), point));
    auto hit = d.tree->elementAtPosition(d.tree->systemWide(), point);
    auto title = hit ? d.tree->attribute(*hit, "AXTitle") : std::unexpected(platform::AXError::failure);
    if (!title || std::get<std::string>(*title) != "Click Me") state.SkipWithError("the hit is not the button");
}

void elementOfAClick(benchmark::State& state, bool fromWindow) {
    auto& d = desktop();
    if (!d.ready()) return state.SkipWithError("no display, accessibility bus or test application");
    auto frame = d.tree->attribute(d.window, "AXFrame");
    const Rect f = frame ? std::get<Rect>(*frame) : Rect{};
    // A row of the list near the window's bottom edge, far below the screen: the window holds the whole list.
    const Point point{f.origin.x + 30, f.origin.y + f.size.height - 20};
    const AXElement root = fromWindow ? d.window : d.tree->systemWide();
    for (auto _ : state) benchmark::DoNotOptimize(d.tree->elementAtPosition(root, point));
    if (!isTheRowAt(*d.tree, d.tree->elementAtPosition(d.window, point), point)) state.SkipWithError("the hit is not the row");
}

// The same list in a scrolled pane, scrolled to its middle: a click at a row the user can see, at the pane's top,
// middle or bottom (`where` in tenths of its height).
void elementOfAClickInAScrolledList(benchmark::State& state) {
    static Desktop d({"--scrolled", "--title", "Scrolled"});
    if (!d.ready()) return state.SkipWithError("no display, accessibility bus or test application");
    testing::pumpUntil([&] { return d.app->hasLine("scrolled"); }, std::chrono::seconds(30));
    // Shown on top once the window manager has placed it.
    testing::pumpFor(std::chrono::milliseconds(500));
    static AXElement pane;
    testing::pumpUntil([&] {
        d.walk([&](const AXElement& e) {
            auto role = d.tree->attribute(e, "AXRole");
            if (!pane && role && std::get<std::string>(*role) == "AXScrollArea") pane = e;
        });
        return bool(pane);
    }, std::chrono::seconds(30));
    auto f = frameOf(*d.tree, pane);
    if (!f) return state.SkipWithError("no scrolled pane");
    const Point point{f->origin.x + 30, f->origin.y + 5 + (f->size.height - 10) * double(state.range(0)) / 10};
    for (auto _ : state) benchmark::DoNotOptimize(d.tree->elementAtPosition(d.tree->systemWide(), point));
    if (!isTheRowAt(*d.tree, d.tree->elementAtPosition(d.tree->systemWide(), point), point)) state.SkipWithError("the hit is not the row");
}

} // namespace

BENCHMARK(baselineChildrenOnlyWalk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(readWholeTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(findByAttribute, sequential, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(findByAttribute, concurrent, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(elementOfAClick, systemWide, false)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_CAPTURE(elementOfAClick, fromWindow, true)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(elementOfAClickInAScrolledList)->Arg(0)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(elementOfAClickInASmallWindow)->Unit(benchmark::kMillisecond)->Iterations(50);
