#include "browser/BrowserKeystrokeEvent.h"

#include "browser/testing/BrowserTesting.h"
#include "core/ManualRunLoop.h"
#include "platform/sim/SimKeyboardLayout.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

std::shared_ptr<BrowserKeystrokeEvent> keystroke(std::string keyString, json::Array modifiers) {
    ManualRunLoop loop;
    auto body = testing::messageFixture("keystroke.json");
    auto& event = body["browserEvent"].as_object();
    event["keyString"] = keyString;
    event["activeModifiers"] = std::move(modifiers);
    return *BrowserKeystrokeEvent::fromJson(event, loop.wallNow());
}

TEST(BrowserKeystrokeEvent, keyComesFromTheLayoutAndTheShiftedTable) {
    sim::SimKeyboardLayout layout; // US
    ShiftedCharacterMap shifted(layout);
    struct Case {
        const char* keyString;
        json::Array modifiers;
        std::optional<const char*> key; // raw value
    };
    const Case cases[] = {
        {" ", {}, "space"},
        {" ", {"shift"}, "space"},          // the table has no space; the layout knows "space"
        {"!", {"shift"}, "1"},              // through the table
        {"a", {"command"}, "a"},            // through the layout
        {"!", {"shift", "command"}, "1"},   // layout first, then the table
        {"A", {"shift"}, "a"},
        {"ArrowLeft", {}, std::nullopt},    // no key rather than the A key
        {"é", {"shift"}, std::nullopt},
        {"", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto key = keystroke(c.keyString, c.modifiers)->key(layout, shifted);
        if (c.key)
            EXPECT_EQ(key ? std::string(rawValue(*key)) : "none", *c.key) << c.keyString;
        else
            EXPECT_FALSE(key) << c.keyString;
    }
}

TEST(BrowserKeystrokeEvent, propertiesHideTheKeyText) {
    const EventProperties expected{
        {"keystrokeType", "keyDown"},         {"keyString", "<redacted>"},     {"activeModifiers", "shift"},
        {"browserTabID", "12"},               {"browserTabTitle", "Example"}, {"browserTabUrl", "https://example.com/page"},
    };
    EXPECT_EQ(keystroke("p", {"shift"})->properties(), expected);
}

} // namespace
} // namespace quillory
