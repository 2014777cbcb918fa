// Re-rendering a 1,000-row list whose one row changed, beside building the same widgets from nothing. Needs a
// display: run it through tests/desktop/run-in-desktop; without one every benchmark is skipped.
#include "core/ManualRunLoop.h"
#include "platform/gtk/ViewReconciler.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace {

using quillory::ManualRunLoop;
using quillory::platform::ViewHost;
using quillory::platform::ViewKind;
using quillory::platform::ViewNode;
using quillory::gtk::ViewReconciler;

constexpr std::size_t rowCount = 1000;

// The macro list as the main window draws it: a row per macro with its name, its hotkey and an icon.
struct MacroList {
    std::vector<std::string> names;
    MacroList() {
        for (std::size_t i = 0; i < rowCount; ++i) names.push_back("Macro " + std::to_string(i));
    }
    ViewNode render() const {
        ViewNode list{.kind = ViewKind::list, .id = "macros"};
        list.attrs.reorderable = true;
        list.children.reserve(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            ViewNode row{.kind = ViewKind::hstack, .id = "macro-" + std::to_string(i)};
            row.attrs.spacing = 6;
            row.attrs.padding = {4, 8, 4, 8};
            ViewNode icon{.kind = ViewKind::image};
            icon.attrs.image = "document-open";
            ViewNode name{.kind = ViewKind::text};
            name.attrs.text = names[i];
            name.attrs.foreground = "primaryText";
            name.attrs.font = quillory::platform::FontSpec{"Helvetica Neue", 13};
            ViewNode hotkey{.kind = ViewKind::text};
            hotkey.attrs.text = "⌃⌥" + std::to_string(i % 10);
            hotkey.attrs.foreground = "secondaryText";
            ViewNode select{.kind = ViewKind::button};
            select.on.tap = [] {};
            select.attrs.text = "Open";
            row.children = {std::move(icon), std::move(name), std::move(hotkey), std::move(select)};
            list.children.push_back(std::move(row));
        }
        // Scrolled, as in the window: only the rows in view are drawn.
        ViewNode scroll{.kind = ViewKind::scroll, .id = "sidebar"};
        scroll.children.push_back(std::move(list));
        return scroll;
    }
};

bool haveDisplay() {
    static const bool ok = gtk_init_check(nullptr, nullptr);
    return ok;
}

void settle() {
    while (gtk_events_pending()) gtk_main_iteration();
}

struct Shown {
    GtkWidget* window = gtk_offscreen_window_new();
    explicit Shown(GtkWidget* content) {
        gtk_widget_set_size_request(window, 400, 600);
        gtk_container_add(GTK_CONTAINER(window), content);
        gtk_widget_show(window);
        settle();
    }
    ~Shown() { gtk_widget_destroy(window); }
};

void BM_BuildThousandRowsFromNothing(benchmark::State& state) {
    if (!haveDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    ManualRunLoop loop;
    MacroList model;
    ViewHost host(loop, [&] { return model.render(); });
    for (auto _ : state) {
        auto views = std::make_unique<ViewReconciler>(host);
        auto shown = std::make_unique<Shown>(views->root());
        state.PauseTiming();
        shown.reset();
        views.reset();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildThousandRowsFromNothing)->Unit(benchmark::kMillisecond);

void BM_RerenderThousandRowsOneChanged(benchmark::State& state) {
    if (!haveDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    ManualRunLoop loop;
    MacroList model;
    ViewHost host(loop, [&] { return model.render(); });
    ViewReconciler views(host);
    Shown shown(views.root());
    std::size_t turn = 0;
    for (auto _ : state) {
        model.names[500] = "Renamed " + std::to_string(++turn);
        host.renderNow();
        settle();
    }
    state.counters["updates/render"] = benchmark::Counter(double(views.counts().updates) / double(turn));
}
BENCHMARK(BM_RerenderThousandRowsOneChanged)->Unit(benchmark::kMillisecond);

void BM_RerenderThousandRowsNothingChanged(benchmark::State& state) {
    if (!haveDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    ManualRunLoop loop;
    MacroList model;
    ViewHost host(loop, [&] { return model.render(); });
    ViewReconciler views(host);
    Shown shown(views.root());
    for (auto _ : state) {
        host.renderNow();
        settle();
    }
    state.counters["updates"] = benchmark::Counter(double(views.counts().updates));
}
BENCHMARK(BM_RerenderThousandRowsNothingChanged)->Unit(benchmark::kMillisecond);

} // namespace
