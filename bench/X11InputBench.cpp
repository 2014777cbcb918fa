// Real X11 input under Xvfb: the latency from an XTest key press to a listening tap's callback, and the rate at
// which typed text is posted, each beside the raw X work of the same run. Run it under a display of its own:
//   tests/desktop/run-in-desktop build/bench/quillory_x11_input_bench
#include "platform/x11/GLibDispatcher.h"
#include "platform/x11/KeyCodes.h"
#include "platform/x11/X11EventPoster.h"
#include "platform/x11/X11EventTapHost.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11KeyboardLayout.h"
#include "platform/x11/X11Workspace.h"
#ifdef QUILLORY_HAVE_ATSPI
#include "platform/atspi/AtspiTree.h"
#endif

#include <benchmark/benchmark.h>
#include <glib.h>

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace quillory;
using namespace quillory::x11;
namespace EventType = platform::EventType;

namespace {

struct Desktop {
    GLibDispatcher dispatcher{2};
    std::unique_ptr<X11Connection> connection = X11Connection::open();
    std::unique_ptr<X11EventTapHost> taps;
    std::unique_ptr<X11KeyboardLayout> layout;
    std::unique_ptr<X11EventPoster> poster;
    Subscription source;
    std::chrono::steady_clock::time_point seenAt;
    int seen = 0;

    Desktop() {
        if (!connection) return;
        taps = X11EventTapHost::create(dispatcher);
        layout = std::make_unique<X11KeyboardLayout>(*connection);
        poster = std::make_unique<X11EventPoster>(*connection, *layout, dispatcher.mainQueue());
        source = connection->attach(dispatcher);
        auto tap = taps->createTap(platform::eventMaskBit(EventType::keyDown) | platform::eventMaskBit(EventType::keyUp),
                                   [this](const platform::RawEvent&) {
                                       seenAt = std::chrono::steady_clock::now();
                                       ++seen;
                                       return platform::TapVerdict::pass;
                                   });
        taps->attachToMainRunLoop(*tap);
    }
    bool ready() const { return connection && taps; }
    void waitFor(int count) {
        while (seen < count) g_main_context_iteration(nullptr, TRUE);
    }
};

Desktop& desktop() {
    static Desktop d;
    return d;
}

// F13: a key that types nothing into whatever has the focus.
constexpr std::uint16_t quietKey = 0x69;

void keyPressToTapCallback(benchmark::State& state) {
    auto& d = desktop();
    if (!d.ready()) return state.SkipWithError("no X display with XInput2");
    std::vector<double> micros;
    for (auto _ : state) {
        const int before = d.seen;
        const auto start = std::chrono::steady_clock::now();
        d.poster->post({.type = platform::SynthType::keyDown, .keyCode = quietKey});
        d.waitFor(before + 1);
        const auto elapsed = std::chrono::duration<double>(d.seenAt - start);
        state.SetIterationTime(elapsed.count());
        micros.push_back(elapsed.count() * 1e6);
        d.poster->post({.type = platform::SynthType::keyUp, .keyCode = quietKey});
        d.waitFor(before + 2);
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}
BENCHMARK(keyPressToTapCallback)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The raw work under it: one XTest request and the server's answer to a round trip.
void baselineXTestRoundTrip(benchmark::State& state) {
    auto& d = desktop();
    if (!d.ready()) return state.SkipWithError("no X display with XInput2");
    const auto code = *xKeyCodeForKeyCode(quietKey);
    for (auto _ : state) {
        XTestFakeKeyEvent(d.connection->display(), code, True, CurrentTime);
        XSync(d.connection->display(), False);
        XTestFakeKeyEvent(d.connection->display(), code, False, CurrentTime);
        XSync(d.connection->display(), False);
    }
    // Leave no press for the tap to see later.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}
BENCHMARK(baselineXTestRoundTrip)->Unit(benchmark::kMicrosecond);

// Typed text posted and taken by the server; the tap is off so that only the posting is measured.
void typeText(benchmark::State& state, const std::u16string& text) {
    auto& d = desktop();
    if (!d.ready()) return state.SkipWithError("no X display with XInput2");
    d.taps->setEnabled(1, false);
    for (auto _ : state) {
        d.poster->post({.type = platform::SynthType::keyDown, .unicode = text});
        XSync(d.connection->display(), False);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    d.taps->setEnabled(1, true);
}
BENCHMARK_CAPTURE(typeText, layoutCharacters, std::u16string(u"the quick brown fox jumps over the lazy dog 0123456789"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typeText, spareKeyCharacters, std::u16string(u"éßøåæ😀ñçüö")) ->Unit(benchmark::kMicrosecond);

// The same number of key presses as raw XTest requests, without looking anything up.
void baselineRawKeyEvents(benchmark::State& state) {
    auto& d = desktop();
    if (!d.ready()) return state.SkipWithError("no X display with XInput2");
    const auto code = *xKeyCodeForKeyCode(quietKey);
    constexpr int presses = 53;
    for (auto _ : state) {
        for (int i = 0; i < presses; ++i) {
            XTestFakeKeyEvent(d.connection->display(), code, True, CurrentTime);
            XTestFakeKeyEvent(d.connection->display(), code, False, CurrentTime);
        }
        XSync(d.connection->display(), False);
    }
    state.SetItemsProcessed(state.iterations() * presses);
}
BENCHMARK(baselineRawKeyEvents)->Unit(benchmark::kMicrosecond);

// The program's own platform services beside the taps: the workspace and layout of an X11Desktop, and the
// accessibility tree when it is built.
struct ProgramServices {
    std::unique_ptr<X11Desktop> x11 = X11Desktop::open(desktop().dispatcher, {});
#ifdef QUILLORY_HAVE_ATSPI
    std::unique_ptr<atspi::AtspiTree> tree = x11 ? atspi::AtspiTree::open(x11->connection(), desktop().dispatcher.mainQueue()) : nullptr;
#endif
    bool isTrusted() {
#ifdef QUILLORY_HAVE_ATSPI
        return !tree || tree->isProcessTrusted();
#else
        return true;
#endif
    }
    void lookUp(const platform::RawEvent& e) {
        if (!x11) return;
        auto name = x11->keyboardLayout().keyNameForCode(static_cast<std::uint16_t>(e.keyCode));
        auto front = x11->workspace().frontmostApplication();
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(front);
    }
};

// Left for the process exit to free: torn down among the statics, the tree's thread would outlive its loop.
ProgramServices& programServices() {
    static auto* services = new ProgramServices;
    return *services;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(double(values.size()) * p))];
}

// 10,000 key presses (and their releases) sent through XTest by a second client as fast as the server takes them,
// every one recorded by a listening tap, the way a recording hears a fast typist. lag_ms: from the server having
// taken the last press until the tap has handed out its release. stamped_span_ms against sent_span_ms: the time
// stamps' spread beside the time the presses took to send (handling times would stretch it as the tap lags). tap_p99_us:
// the tap's own work per event on the main queue, callbacks excluded.
void tenThousandKeyPressesIntoARecording(benchmark::State& state) {
    auto& d = desktop();
    if (!d.ready()) return state.SkipWithError("no X display with XInput2");
    constexpr int presses = 10000;
    const auto code = *xKeyCodeForKeyCode(quietKey);
    std::vector<platform::RawEvent> recorded;
    recorded.reserve(2 * presses);
    std::vector<double> callbackMicros;
    auto& services = programServices();
    // What the program's key tap asks of the platform for every event: trust, the key's name on the layout, the
    // frontmost application (for the record's data).
    auto tap = d.taps->createTap(platform::eventMaskBit(EventType::keyDown) | platform::eventMaskBit(EventType::keyUp),
                                 [&](const platform::RawEvent& e) {
                                     const auto started = std::chrono::steady_clock::now();
                                     if (services.isTrusted()) services.lookUp(e);
                                     recorded.push_back(e);
                                     callbackMicros.push_back(std::chrono::duration<double, std::micro>(
                                                                  std::chrono::steady_clock::now() - started).count());
                                     return platform::TapVerdict::pass;
                                 });
    d.taps->attachToMainRunLoop(*tap);
    d.taps->setEnabled(1, false);
    for (auto _ : state) {
        recorded.clear();
        callbackMicros.clear();
        X11EventTapHost::Costs costs;
        d.taps->measureCosts(&costs);
        std::chrono::steady_clock::time_point taken;
        std::chrono::system_clock::time_point sentTo;
        const auto sentFrom = std::chrono::system_clock::now();
        std::thread typist([&] {
            auto other = X11Connection::open();
            for (int i = 0; i < presses; ++i) {
                XTestFakeKeyEvent(other->display(), code, True, CurrentTime);
                XTestFakeKeyEvent(other->display(), code, False, CurrentTime);
                if (i % 100 == 99) XSync(other->display(), False);
            }
            XSync(other->display(), False);
            taken = std::chrono::steady_clock::now();
            sentTo = std::chrono::system_clock::now();
        });
        while (recorded.size() < 2u * presses) g_main_context_iteration(nullptr, TRUE);
        const auto done = std::chrono::steady_clock::now();
        typist.join();
        d.taps->measureCosts(nullptr);
        // The recorded span against the time the events were sent in: with handling times, a lagging tap would
        // stamp the last events late.
        const auto handled = std::chrono::system_clock::now();
        const auto first = recorded.front().timestamp.value_or(sentFrom), last = recorded.back().timestamp.value_or(handled);
        state.counters["recorded"] = double(recorded.size());
        state.counters["lag_ms"] = std::max(0.0, std::chrono::duration<double, std::milli>(done - taken).count());
        state.counters["stamped_span_ms"] = std::chrono::duration<double, std::milli>(last - first).count();
        state.counters["sent_span_ms"] = std::chrono::duration<double, std::milli>(sentTo - sentFrom).count();
        std::vector<double> perEvent(costs.perEventMicros.size());
        for (std::size_t i = 0; i < perEvent.size() && i < callbackMicros.size(); ++i) perEvent[i] = costs.perEventMicros[i] + callbackMicros[i];
        state.counters["tap_p50_us"] = percentile(perEvent, 0.5);
        state.counters["tap_p99_us"] = percentile(perEvent, 0.99);
        callbackMicros.clear();
    }
    d.taps->setEnabled(*tap, false);
    d.taps->setEnabled(1, true);
}
BENCHMARK(tenThousandKeyPressesIntoARecording)->Iterations(3)->Unit(benchmark::kMillisecond);

// What the frontmost application cost per event before it was kept: a scan of every client window.
void baselineWindowScanPerEvent(benchmark::State& state) {
    auto& services = programServices();
    if (!services.x11) return state.SkipWithError("no X display");
    for (auto _ : state) benchmark::DoNotOptimize(services.x11->workspace().runningApplications());
}
BENCHMARK(baselineWindowScanPerEvent)->Unit(benchmark::kMicrosecond);

// The same presses with nobody listening: how fast the server takes them.
void baselineTenThousandKeyPressesUnheard(benchmark::State& state) {
    auto& d = desktop();
    if (!d.ready()) return state.SkipWithError("no X display with XInput2");
    const auto code = *xKeyCodeForKeyCode(quietKey);
    auto other = X11Connection::open();
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            XTestFakeKeyEvent(other->display(), code, True, CurrentTime);
            XTestFakeKeyEvent(other->display(), code, False, CurrentTime);
            if (i % 100 == 99) XSync(other->display(), False);
        }
        XSync(other->display(), False);
    }
}
BENCHMARK(baselineTenThousandKeyPressesUnheard)->Iterations(3)->Unit(benchmark::kMillisecond);

// A grabbed hotkey pressed while 10,000 other presses stream in: from the watcher reading the press to the answer
// to the server (XAllowEvents), callbacks included.
void grabbedPressToAnswerUnderLoad(benchmark::State& state) {
    auto& d = desktop();
    if (!d.ready()) return state.SkipWithError("no X display with XInput2");
    const auto code = *xKeyCodeForKeyCode(quietKey);
    const auto hotkey = *xKeyCodeForKeyCode(0x6B); // F14
    int hotkeys = 0, all = 0;
    auto tap = d.taps->createTap(platform::eventMaskBit(EventType::keyDown) | platform::eventMaskBit(EventType::keyUp),
                                 [&](const platform::RawEvent& e) {
                                     ++all;
                                     if (e.type == EventType::keyDown && e.keyCode == 0x6B) {
                                         ++hotkeys;
                                         return platform::TapVerdict::swallow;
                                     }
                                     return platform::TapVerdict::pass;
                                 });
    d.taps->attachToMainRunLoop(*tap);
    d.taps->setSwallowableKeys({{0x6B, 0}});
    d.taps->setEnabled(1, false);
    std::vector<double> answers;
    for (auto _ : state) {
        X11EventTapHost::Costs costs;
        d.taps->measureCosts(&costs);
        hotkeys = all = 0;
        std::thread typist([&] {
            auto other = X11Connection::open();
            for (int i = 0; i < 10000; ++i) {
                const bool hot = i % 10 == 0;
                XTestFakeKeyEvent(other->display(), hot ? hotkey : code, True, CurrentTime);
                XTestFakeKeyEvent(other->display(), hot ? hotkey : code, False, CurrentTime);
                if (i % 100 == 99) XSync(other->display(), False);
            }
            XSync(other->display(), False);
        });
        while (all < 20000) g_main_context_iteration(nullptr, TRUE);
        typist.join();
        d.taps->measureCosts(nullptr);
        answers.insert(answers.end(), costs.pressToAnswerMicros.begin(), costs.pressToAnswerMicros.end());
    }
    state.counters["answered"] = double(answers.size());
    state.counters["answer_p50_us"] = percentile(answers, 0.5);
    state.counters["answer_p99_us"] = percentile(answers, 0.99);
    d.taps->setSwallowableKeys({});
    d.taps->setEnabled(*tap, false);
    d.taps->setEnabled(1, true);
}
BENCHMARK(grabbedPressToAnswerUnderLoad)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
