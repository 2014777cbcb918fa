// What the browser side posts during a recording, reduced as a recording's events are: each line of the input is
// one posted body; the events that decode go through the final reduction in order. Counts, points and texts are
// whatever the sender chose, so every stage must end in steps, never in a crash or undefined behaviour.

#include "browser/BrowserMessage.h"
#include "core/LocaleSettings.h"
#include "core/ManualRunLoop.h"
#include "input/KeyboardShortcutAction.h"
#include "model/KeyboardKey.h"
#include "model/LogSink.h"
#include "platform/Bundle.h"
#include "platform/sim/SimKeyboardLayout.h"
#include "recording/EventReducer.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

struct NoLog final : quillory::LogSink {
    void log(std::string_view, bool) override {}
};

struct Harness {
    quillory::ManualRunLoop loop;
    quillory::LocaleSettings locale;
    NoLog log;
    quillory::sim::SimKeyboardLayout layout;
    quillory::ShiftedCharacterMap shiftedCharacters{layout};
    quillory::EventReducer::Services services{
        nullptr, locale, log, std::string(quillory::platform::defaultBundleIdentifier),
        [] { return quillory::KeyboardShortcutAction::defaultGlobalKeyboardShortcuts(); }, layout, shiftedCharacters};
};

// Enough events for multi-clicks and their neighbours, few enough to stay fast.
constexpr std::size_t maximumEvents = 32;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    quillory::EventList events;
    while (!rest.empty() && events.size() < maximumEvents) {
        const auto end = rest.find('\n');
        const auto body = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        auto message = quillory::decodeBrowserMessage(body, harness.loop, [](quillory::ExtensionSupportedBrowser) {});
        if (!message) continue;
        if (const auto* event = std::get_if<quillory::BrowserEventMessage>(&*message))
            events.push_back(event->browserEvent);
    }
    if (events.empty()) return 0;
    const auto actions =
        quillory::EventReducer::reduce(harness.services, {quillory::TrainingRep{events}}, "Fuzz", false);
    for (const auto& action : actions) {
        if (!action) __builtin_trap();
        (void)action->description();
    }
    return 0;
}
