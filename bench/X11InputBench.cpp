// Real X11 input under Xvfb: the latency from an XTest key press to a listening tap's callback, and the rate at
// which typed text is posted, each beside the raw X work of the same run. Run it under a display of its own:
//   tests/desktop/run-in-desktop build/bench/quillory_x11_input_bench
#include "platform/x11/GLibDispatcher.h"
#include "platform/x11/KeyCodes.h"
#include "platform/x11/X11EventPoster.h"
#include "platform/x11/X11EventTapHost.h"
#include "platform/x11/X11KeyboardLayout.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <memory>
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

} // namespace
