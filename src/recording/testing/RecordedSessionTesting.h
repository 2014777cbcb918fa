#pragma once

// Test and benchmark support: a recorded session read from tests/fixtures/recorded-session/session.json, the
// system records written in a small form of our own and the browser posts as the extensions send them.

#include "browser/BrowserMessage.h"
#include "input/ClickSystemEvent.h"
#include "input/KeystrokeSystemEvent.h"
#include "recording/testing/ReductionTesting.h"

#include <boost/json.hpp>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace quillory::reductiontest {

struct FixedClock final : Clock {
    SystemTime now;
    SystemTime wallNow() const override { return now; }
    MonotonicTime monotonicNow() const override { return MonotonicTime(now.time_since_epoch()); }
};

inline boost::json::value readRecordedSession(const std::string& fixturesDir) {
    std::ifstream in(fixturesDir + "/recorded-session/session.json");
    std::stringstream text;
    text << in.rdbuf();
    return boost::json::parse(text.str());
}

namespace detail {

inline std::string text(const boost::json::value& v) {
    return std::string(v.as_string());
}
inline Point point(const boost::json::value& v) {
    return {v.at(0).to_number<double>(), v.at(1).to_number<double>()};
}
inline ModifierSet modifierSet(const boost::json::value& v) {
    ModifierSet set;
    for (const auto& m : v.as_array())
        set.insert(*modifierFromRawValue(m.as_string()));
    return set;
}

inline AccessibilityDataType clickData(const boost::json::object& d, const AccessibilityApp& app,
                                       const AccessibilityWindow& window) {
    const auto kind = text(d.at("kind"));
    if (kind == "identified") {
        AttributeIdentifiedAccessibilityData data;
        data.role = *accessibilityRoleFromRawValue(d.at("role").as_string());
        data.window = window;
        data.app = app;
        data.attribute = text(d.at("attribute"));
        data.value = text(d.at("value"));
        if (d.contains("ancestorRole")) data.identifyingAncestorRole = accessibilityRoleFromRawValue(d.at("ancestorRole").as_string());
        return {AccessibilityDataType::AttributeIdentified{std::move(data)}};
    }
    if (kind == "menuBar") {
        MenuBarItemAccessibilityData data;
        data.app = app;
        data.topLevelMenuBarItemHandle.attributeIdentifier = AttributeIdentifier{"AXTitle", text(d.at("title"))};
        for (const auto& item : d.at("path").as_array())
            data.menuItemPath.push_back(text(item));
        return {AccessibilityDataType::MenuBarItem{std::move(data)}};
    }
    return AccessibilityDataType::generic(app);
}

} // namespace detail

// The session's events as the recorder would buffer them, fresh records every call, the first at `start`.
inline EventList recordedSessionEvents(const boost::json::value& fixture, SystemTime start) {
    const auto& root = fixture.as_object();
    const auto app = [&](const boost::json::value& name) {
        const auto& a = root.at("apps").at(name.as_string()).as_array();
        return AccessibilityApp{detail::text(a.at(0)), detail::text(a.at(1))};
    };
    const auto windowOf = [](const AccessibilityApp& a) {
        AccessibilityWindow w;
        w.title = a.localizedName == "Chrome" ? "Desk lamp – Shop" : "Untitled";
        w.frame = {{200, 125}, {1280, 800}};
        w.id = a.localizedName == "Chrome" ? 31 : 12;
        return w;
    };
    EventList system, browser;
    for (const auto& entry : root.at("events").as_array()) {
        const auto& e = entry.as_object();
        const SystemTime t = start + std::chrono::milliseconds(e.at("at").to_number<std::int64_t>());
        if (e.contains("browser")) {
            FixedClock clock;
            clock.now = t;
            auto message = decodeBrowserEventMessage(e.at("browser"), clock);
            if (message) browser.push_back(message->browserEvent);
            continue;
        }
        const auto kind = detail::text(e.at("system"));
        if (kind == "flags") {
            system.push_back(std::make_shared<ModifiersChangedSystemEvent>(
                12, t, AccessibilityDataType::generic(std::nullopt), detail::modifierSet(e.at("modifiers"))));
        } else if (kind == "key") {
            system.push_back(std::make_shared<KeystrokeSystemEvent>(
                e.at("type").to_number<std::uint32_t>(), t, AccessibilityDataType::generic(app(e.at("app"))),
                *keyboardKeyFromRawValue(e.at("key").as_string())));
        } else if (kind == "paste") {
            system.push_back(std::make_shared<PasteSystemEvent>(10, t, AccessibilityDataType::generic(app(e.at("app"))),
                                                                detail::text(e.at("text"))));
        } else if (kind == "activated") {
            const auto a = app(e.at("app"));
            system.push_back(std::make_shared<ApplicationActivatedEvent>(a, windowOf(a), t));
        } else if (kind == "click") {
            const auto a = app(e.at("app"));
            ClickSystemEvent::Fields f;
            f.eventType = e.at("type").to_number<std::uint32_t>();
            f.timestamp = t;
            f.eventNumber = e.at("eventNumber").to_number<std::int64_t>();
            f.clickNumberState = e.at("clickCount").to_number<std::int64_t>();
            f.buttonNumber = e.at("button").to_number<std::uint32_t>();
            f.app = a;
            f.window = windowOf(a);
            f.windowLocation = detail::point(e.at("windowLocation"));
            f.absoluteLocation = detail::point(e.at("absoluteLocation"));
            f.offsetLocation = detail::point(e.at("offsetLocation"));
            f.accessibilityData = detail::clickData(e.at("data").as_object(), a, windowOf(a));
            system.push_back(std::make_shared<ClickSystemEvent>(std::move(f)));
        }
    }
    // The recorder's order: by time, system records before browser ones at equal times.
    EventList events = system;
    events.insert(events.end(), browser.begin(), browser.end());
    std::ranges::stable_sort(events, {}, [](const EventPtr& e) { return e->timestamp(); });
    return events;
}

// Fresh identifiers on every run; numbered in the order they first appear, so that references still match.
inline std::string withNumberedIdentifiers(const std::string& text) {
    static const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::map<std::string, std::string> numbers;
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), uuid), end; it != end; ++it) {
        out.append(last, (*it)[0].first);
        auto [entry, added] = numbers.try_emplace(it->str(), "");
        if (added) {
            char number[13];
            std::snprintf(number, sizeof number, "%012zu", numbers.size());
            entry->second = std::string("00000000-0000-0000-0000-") + number;
        }
        out += entry->second;
        last = (*it)[0].second;
    }
    out.append(last, text.cend());
    return out;
}

} // namespace quillory::reductiontest
