// One keystroke in the main window's search with 1,000 macros in the store: the macros filtered by the new text,
// the list rendered, and the render reconciled onto the shown widgets (the rows in view rendered and made); beside
// the same filtering and rendering of the list and of the rows a list of that height shows, without widgets (the
// bare render). And the resident memory after 100 and 1,000 such edits. Needs a display: run it through tests/desktop/run-in-desktop;
// without one every benchmark is skipped.
#include "core/ManualRunLoop.h"
#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"
#include "platform/gtk/ViewReconciler.h"
#include "ui/main/MacroListRow.h"
#include "ui/main/MacroSearch.h"
#include "ui/main/MacrosListingView.h"
#include "model/testing/MacroSaverTesting.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using platform::ViewNode;

using quillory::testing::CountingSaver;

// The store's macros and the search text, rendered as the main window's list.
struct Listing {
    ManualRunLoop loop;
    CountingSaver saver;
    UndoManager undo{loop};
    std::vector<std::shared_ptr<Macro>> macros;
    std::string search;

    Listing() {
        static const std::array<const char*, 6> words{"Weekly", "report", "invoice", "Grüße", "signature", "draft"};
        for (int i = 0; i < 1000; ++i) {
            std::string name = std::string(words[std::size_t(i) % words.size()]) + " " + words[std::size_t(i / 6) % words.size()] + " " + std::to_string(i);
            macros.push_back(Macro::make(MacroContext{loop, saver, undo}, std::move(name), {}, 1));
        }
    }
    ViewNode render() const {
        const auto all = std::make_shared<const std::vector<std::shared_ptr<Macro>>>(macros);
        MacrosListingView view{.macros = filterMacros(macros, search),
                               .onNewMacro = {},
                               .onSelectMacro = {},
                               .onDeleteMacro = {},
                               .store = nullptr,
                               .selectedMacroID = macros.front()->id(),
                               .searchFieldText = search,
                               .row = [all](const MacroListingRowInput& input) {
                                   MacroListRow row{.macro = input.macro,
                                                    .isSelected = input.isSelected,
                                                    .onDelete = input.onDelete,
                                                    .filterText = input.filterText,
                                                    .commands = nullptr,
                                                    .globalShortcuts = {},
                                                    .storeMacros = all,
                                                    .menus = nullptr,
                                                    .view = {}};
                                   return row.render();
                               }};
        return view.render();
    }
};

// A search typed and taken back, a key at a time: "r", "re", "rep", "re", "r", "".
const std::array<const char*, 6> keystrokes{"r", "re", "rep", "re", "r", ""};

bool haveDisplay() {
    static const bool ok = gtk_init_check(nullptr, nullptr);
    return ok;
}

void settle() {
    while (gtk_events_pending()) gtk_main_iteration();
}

// The list node of a render.
const ViewNode& listOf(const ViewNode& root) { return *platform::findNode(root, "macroList/list"); }

// The rows a list of that height shows from its top.
std::vector<ViewNode> rowsInView(const ViewNode& list, double height) {
    std::vector<ViewNode> rows;
    double top = 0;
    for (std::size_t i = 0; i < list.rows->count && top < height; ++i) {
        top += list.rows->height(i);
        rows.push_back(platform::renderListRow(*list.rows, i));
    }
    return rows;
}

// Resident memory in KiB, from /proc.
double residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(6));
    return 0;
}

// The listing's list reconciled onto widgets in an offscreen window of 300 × 700.
struct Shown {
    Listing listing;
    platform::ViewHost host{listing.loop, [this] { return listing.render(); }};
    gtk::ViewReconciler views{host};
    GtkWidget* window = gtk_offscreen_window_new();
    Shown() {
        gtk_widget_set_size_request(window, 300, 700);
        gtk_container_add(GTK_CONTAINER(window), views.root());
        gtk_widget_show(window);
        settle();
    }
    ~Shown() { gtk_widget_destroy(window); }
};

void BM_SearchKeystrokeBareRender(benchmark::State& state) {
    Listing listing;
    std::size_t turn = 0;
    for (auto _ : state) {
        listing.search = keystrokes[turn++ % keystrokes.size()];
        platform::ViewNode node = listing.render();
        platform::assignNodeIds(node);
        auto rows = rowsInView(listOf(node), 700);
        benchmark::DoNotOptimize(rows);
        benchmark::DoNotOptimize(node);
    }
}
BENCHMARK(BM_SearchKeystrokeBareRender)->Unit(benchmark::kMillisecond);

void BM_SearchKeystrokeReconciled(benchmark::State& state) {
    if (!haveDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    Shown shown;
    Listing& listing = shown.listing;
    platform::ViewHost& host = shown.host;
    gtk::ViewReconciler& views = shown.views;
    const auto mounted = views.counts();
    std::size_t turn = 0;
    for (auto _ : state) {
        listing.search = keystrokes[turn++ % keystrokes.size()];
        host.renderNow();
        settle();
    }
    state.counters["made/key"] = benchmark::Counter(double(views.counts().made - mounted.made) / double(turn));
    state.counters["destroyed/key"] = benchmark::Counter(double(views.counts().destroyed - mounted.destroyed) / double(turn));
}
BENCHMARK(BM_SearchKeystrokeReconciled)->Unit(benchmark::kMillisecond);

// Resident memory after 100 search edits and after 1,000, each a key typed or taken back and the list reconciled.
void BM_SearchEditsResidentMemory(benchmark::State& state) {
    if (!haveDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    Shown shown;
    Listing& listing = shown.listing;
    platform::ViewHost& host = shown.host;
    double after100 = 0, after1000 = 0;
    for (auto _ : state) {
        for (int edit = 1; edit <= 1000; ++edit) {
            listing.search = keystrokes[std::size_t(edit) % keystrokes.size()];
            host.renderNow();
            settle();
            if (edit == 100) after100 = residentKiB();
        }
        after1000 = residentKiB();
    }
    state.counters["rss100_MiB"] = after100 / 1024;
    state.counters["rss1000_MiB"] = after1000 / 1024;
    state.counters["growth_%"] = after100 > 0 ? 100 * (after1000 - after100) / after100 : 0;
}
BENCHMARK(BM_SearchEditsResidentMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
