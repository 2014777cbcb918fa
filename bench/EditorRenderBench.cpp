// The editor's render message for a 1,000-step and a 10,000-step macro (the fixture's twenty step kinds fifty and
// five hundred times), written and handed to the page double, written afresh and by the editor's writer, and a typed
// character's round (the page's update of one step decoded and put in place, then the render written), beside
// writing the same steps' stored JSON alone.

#include "actions/ActionKinds.h"
#include "core/LocaleSettings.h"
#include "core/ManualRunLoop.h"
#include "model/CodableAction.h"
#include "model/Macro.h"
#include "model/UndoManager.h"
#include "platform/sim/SimWebView.h"
#include "store/testing/StoreTesting.h"
#include "ui/editor/OutgoingMacroDetailWebViewMessage.h"
#include "ui/editor/RenderActionsMessage.h"
#include "ui/editor/RenderMessageWriter.h"

#include <benchmark/benchmark.h>

#include <boost/json/parse.hpp>

#include <fstream>
#include <sstream>

namespace quillory {
namespace {

struct World {
    ManualRunLoop loop;
    testing::CountingSaver saver;
    UndoManager undo{loop};
    ActionRegistry registry;
    LocaleSettings locale{LocaleSettings::Values{"en_US", "gregorian", "UTC"}};
    std::shared_ptr<Macro> macro;
    std::vector<std::shared_ptr<Macro>> macros;

    explicit World(int rounds) {
        registerAllActionKinds(registry);
        std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/all-action-kinds.json");
        std::stringstream text;
        text << in.rdbuf();
        auto read = Macro::fromJson(boost::json::parse(text.str()), registry, MacroContext{loop, saver, undo});
        if (!read) throw std::runtime_error(read.error().message());
        macro = *read;
        std::vector<std::shared_ptr<Action>> steps;
        for (int round = 0; round < rounds; ++round)
            for (const auto& step : macro->actions.get()) steps.push_back(step->copy());
        macro->actions = std::move(steps);
        macros = {macro};
    }

    RenderActionsMessage message() const { return {macro->id(), macro->actions.get(), false}; }
};

// Twenty kinds times the range's argument: 1,000 or 10,000 steps.
World& world(std::int64_t steps) {
    static World thousand(50), tenThousand(500);
    return steps >= 10000 ? tenThousand : thousand;
}

void renderMessageEncodedAndDelivered(benchmark::State& state) {
    auto& w = world(state.range(0));
    sim::SimWebView page;
    page.loadFile("/bundle/Resources/macro-detail-web-view/dist/index.html", "/bundle/Resources/macro-detail-web-view/dist");
    page.load();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = messageText(w.message().toJson({w.loop, w.locale, w.macros}));
        bytes = text.size();
        page.evaluateJavaScript(onMessageFromAppCall(text));
        benchmark::DoNotOptimize(page.messagesFromApp().back());
        state.PauseTiming();
        page = sim::SimWebView();
        page.loadFile("/bundle/Resources/macro-detail-web-view/dist/index.html", "/bundle/Resources/macro-detail-web-view/dist");
        page.load();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(renderMessageEncodedAndDelivered)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void renderMessageEncoded(benchmark::State& state) {
    auto& w = world(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(messageText(w.message().toJson({w.loop, w.locale, w.macros})));
}
BENCHMARK(renderMessageEncoded)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The first render of a macro as the editor writes it: nothing kept yet.
void renderMessageWrittenFirst(benchmark::State& state) {
    auto& w = world(state.range(0));
    for (auto _ : state) {
        RenderMessageWriter writer;
        benchmark::DoNotOptimize(writer.text(w.message(), {w.loop, w.locale, w.macros}));
        state.PauseTiming();
        writer = RenderMessageWriter();
        state.ResumeTiming();
    }
}
BENCHMARK(renderMessageWrittenFirst)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A typed character as the host meets it: the page's update of the second step (a typed text) read, the step put in
// place, and the render that answers it written by the editor's writer, which keeps the other steps' texts. (The
// store's save runs on its writer thread, not here.)
void typedCharacterAppliedAndRendered(benchmark::State& state) {
    auto& w = world(state.range(0));
    RenderMessageWriter writer;
    writer.text(w.message(), {w.loop, w.locale, w.macros});
    const auto typed = w.macro->actions.get()[1];
    auto stored = CodableAction(typed).toJson();
    int n = 0;
    for (auto _ : state) {
        stored["action"].as_object()["keyStrings"] = boost::json::array{boost::json::value("hello" + std::to_string(++n % 10))};
        auto update = CodableAction::fromJson(boost::json::value(stored), w.registry);
        w.macro->replaceAction(update->action->id(), update->action);
        benchmark::DoNotOptimize(writer.text(w.message(), {w.loop, w.locale, w.macros}));
    }
}
BENCHMARK(typedCharacterAppliedAndRendered)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The baseline: the same steps in their stored form, as the store file writes them.
void baselineStoredStepsEncoded(benchmark::State& state) {
    auto& w = world(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(json::serialize(json::Value(encodeTaggedActions(w.macro->actions.get()))));
}
BENCHMARK(baselineStoredStepsEncoded)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillory
