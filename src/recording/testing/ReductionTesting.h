#pragma once

// Test support: event records built by hand, on a time line measured from one instant.

#include "browser/BrowserClickEvents.h"
#include "browser/BrowserKeystrokeEvent.h"
#include "browser/BrowserPageEvents.h"
#include "core/LocaleSettings.h"
#include "input/AXNotificationEvent.h"
#include "input/ClickSystemEvent.h"
#include "input/KeystrokeSystemEvent.h"
#include "input/SystemEvent.h"
#include "platform/Bundle.h"
#include "platform/sim/SimKeyboardLayout.h"
#include "recording/EventReducer.h"
#include "model/testing/RecordingLogTesting.h"

#include <boost/url/parse.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillory::reductiontest {

using namespace std::chrono_literals;

inline const SystemTime origin = SystemTime(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1}.time_since_epoch());
inline SystemTime at(std::chrono::microseconds offset) {
    return origin + offset;
}

inline const AccessibilityApp chromeApp{"Chrome", "com.google.Chrome"};
inline const AccessibilityApp firefoxApp{"Firefox", "org.mozilla.firefox"};
inline const AccessibilityApp notesApp{"Notes", "com.example.notes"};
inline const AccessibilityApp spotlightApp{"Spotlight", "com.apple.Spotlight"};
inline const AccessibilityApp ownApp{"Quillory", std::string(platform::defaultBundleIdentifier)};

inline AccessibilityDataType identified(const AccessibilityApp& app, AccessibilityRole role = AccessibilityRole::button,
                                        std::string attribute = "AXTitle", std::string value = "OK") {
    AttributeIdentifiedAccessibilityData data;
    data.role = role;
    data.app = app;
    data.attribute = std::move(attribute);
    data.value = std::move(value);
    return {AccessibilityDataType::AttributeIdentified{std::move(data)}};
}

inline AccessibilityDataType menuBarItemOf(const AccessibilityApp& app) {
    MenuBarItemAccessibilityData data;
    data.app = app;
    return {AccessibilityDataType::MenuBarItem{std::move(data)}};
}

inline std::shared_ptr<KeystrokeSystemEvent> key(KeyboardKey k, std::chrono::microseconds t, std::uint32_t type = 10,
                                                 ModifierSet active = {}) {
    auto e = std::make_shared<KeystrokeSystemEvent>(type, at(t), AccessibilityDataType::generic(notesApp), k);
    e->activeModifiers = active;
    e->heldModifiers = std::move(active);
    return e;
}

inline std::shared_ptr<ModifiersChangedSystemEvent> modifiers(ModifierSet now, std::chrono::microseconds t) {
    return std::make_shared<ModifiersChangedSystemEvent>(12, at(t), AccessibilityDataType::generic(notesApp),
                                                         std::move(now));
}

inline std::shared_ptr<PasteSystemEvent> paste(std::string text, std::chrono::microseconds t, std::uint32_t type = 10) {
    return std::make_shared<PasteSystemEvent>(type, at(t), AccessibilityDataType::generic(notesApp), std::move(text));
}

inline std::shared_ptr<ClickSystemEvent> click(std::uint32_t type, std::chrono::microseconds t,
                                               AccessibilityDataType data, const AccessibilityApp& app = notesApp,
                                               std::int64_t eventNumber = 1, std::int64_t clickCount = 1) {
    ClickSystemEvent::Fields f;
    f.eventType = type;
    f.timestamp = at(t);
    f.eventNumber = eventNumber;
    f.clickNumberState = clickCount;
    f.app = app;
    f.accessibilityData = std::move(data);
    return std::make_shared<ClickSystemEvent>(std::move(f));
}

inline std::shared_ptr<ApplicationActivatedEvent> activated(const AccessibilityApp& app, std::chrono::microseconds t) {
    return std::make_shared<ApplicationActivatedEvent>(app, std::nullopt, at(t));
}

inline std::shared_ptr<MainWindowChangedEvent> windowChanged(const AccessibilityApp& app, std::chrono::microseconds t) {
    AccessibilityWindow window;
    window.title = "Main";
    window.id = 7;
    return std::make_shared<MainWindowChangedEvent>(app, window, at(t));
}

template <class Record>
std::shared_ptr<Record> navigation(std::string url, std::int64_t tab, std::chrono::microseconds t,
                                   std::string browserName = "chrome") {
    auto e = std::make_shared<Record>();
    e->url = *boost::urls::parse_uri_reference(url);
    e->tabID = tab;
    e->time = at(t);
    e->browserName = std::move(browserName);
    return e;
}

inline std::shared_ptr<BrowserTabTitleUpdatedEvent> titleUpdate(std::int64_t tab, std::optional<std::string> title,
                                                                std::optional<std::string> favicon,
                                                                std::chrono::microseconds t) {
    auto e = std::make_shared<BrowserTabTitleUpdatedEvent>();
    e->tabId = tab;
    e->title = std::move(title);
    e->favIconUrl = std::move(favicon);
    e->time = at(t);
    e->browserName = "chrome";
    return e;
}

template <class Record> std::shared_ptr<Record> browserRecord(std::chrono::microseconds t) {
    auto e = std::make_shared<Record>();
    e->time = at(t);
    e->browserName = "chrome";
    return e;
}

// What the stages after grouping need, over the US layout, with a stage-10 run of its own.
struct StageServices {
    LocaleSettings locale;
    testing::RecordingLog log;
    sim::SimKeyboardLayout layout;
    ShiftedCharacterMap shifted{layout};
    EventReducer::Services services{nullptr, locale, log, "", [] { return GlobalKeyboardShortcuts(); }, layout, shifted};

    EventReducer::ActionFromEventContext run(const EventList& events) {
        EventReducer::ActionFromEventContext context{.services = services,
                                                     .referenceTime = events.front()->timestamp()};
        for (const auto& e : events)
            EventReducer::actionFromEvent(e, context);
        return context;
    }
};

template <class T> std::vector<std::string> typeNames(const std::vector<std::shared_ptr<T>>& items) {
    std::vector<std::string> names;
    for (const auto& item : items) {
        if constexpr (requires { item->typeName(); })
            names.push_back(item->typeName());
        else
            names.emplace_back(rawValue(item->actionType()));
    }
    return names;
}

// The benchmarks' baseline: one pass over a buffer that tests each record's kind and time and keeps the later
// ones, the least any stage does.
inline void bareKindAndTimePass(const EventList& events) {
    EventList kept;
    kept.reserve(events.size());
    std::int64_t clicks = 0;
    for (const auto& event : events) {
        if (dynamic_cast<const ClickSystemEvent*>(event.get())) ++clicks;
        if (event->timestamp() >= origin) kept.push_back(event);
    }
    // Kept observable so the pass is not optimised away.
    volatile std::size_t sink = kept.size() + static_cast<std::size_t>(clicks);
    (void)sink;
}

} // namespace quillory::reductiontest
