#include "input/SystemEvent.h"

#include "input/ClickSystemEvent.h"
#include "input/KeystrokeSystemEvent.h"
#include "platform/EventTapHost.h"
#include "platform/KeyboardLayout.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quillory {
namespace {

// 2024-03-05 14:07:09 UTC.
const SystemTime when = SystemTime(std::chrono::seconds(1709647629));

const LocaleSettings utc(LocaleSettings::Values{"en_US", "gregorian", "UTC"});

const AccessibilityDataType frontmostEditor = AccessibilityDataType::generic(AccessibilityApp{"Editor", "com.example.editor"});

// The letter keys, the digit 1 and the space bar of a US layout.
class SmallLayout : public platform::KeyboardLayout {
public:
    std::optional<std::string> keyNameForCode(std::uint16_t code) const override {
        for (const auto& k : keys)
            if (k.code == code) return k.name;
        return std::nullopt;
    }
    std::optional<std::uint16_t> codeForKeyName(std::string_view name) const override {
        for (const auto& k : keys)
            if (k.name == name) return k.code;
        return std::nullopt;
    }
    std::optional<std::string> character(std::uint16_t code, std::uint64_t flags) const override {
        for (const auto& k : keys)
            if (k.code == code) return (flags & platform::shiftModifierFlag) ? k.shifted : k.plain;
        return std::nullopt;
    }
    std::optional<std::string> keyNameForCharacter(std::string_view character) const override {
        for (const auto& k : keys)
            if (k.plain == character || k.name == character) return k.name;
        return std::nullopt;
    }

private:
    struct Key {
        std::uint16_t code;
        std::string name, plain, shifted;
    };
    std::vector<Key> keys{{0, "a", "a", "A"}, {18, "1", "1", "!"}, {49, "space", " ", " "}};
};

TEST(SystemEvent, DescriptionsInTheirFixedFormat) {
    const std::string prefix = std::string(" \n\t timestamp=2024-03-05 14:7:09.0000 \n\t ");

    MouseMovedSystemEvent moved(5, when, frontmostEditor, Point{512, 384.5});
    EXPECT_EQ(moved.description(utc), "<MouseMovedSystemEvent" + prefix + "location=(512.0, 384.5)>");

    ModifiersChangedSystemEvent noModifiers(12, when, frontmostEditor, {});
    EXPECT_EQ(noModifiers.description(utc), "<ModifiersChangedSystemEvent" + prefix + "type=flagsChanged \n\t activeModifiers=none>");
    ModifiersChangedSystemEvent shiftCommand(12, when, frontmostEditor, {Modifier::command, Modifier::shift});
    EXPECT_EQ(shiftCommand.properties().back().second, "shiftcommand");

    EXPECT_EQ(GenericSystemEvent(11, when, frontmostEditor).description(utc), "<GenericSystemEvent, type: keyUp>");
    EXPECT_EQ(GenericSystemEvent(9, when, frontmostEditor).description(utc),
              "<GenericSystemEvent, type: unknown (raw value: 9)>");
    EXPECT_EQ(eventDescription(platform::RawEvent{.type = platform::EventType::otherMouseUp}),
              "<CGEvent type=otherMouseUp>");

    ClickSystemEvent::Fields f;
    f.eventType = 3;
    f.timestamp = when;
    f.eventNumber = 77;
    f.clickNumberState = 2;
    f.buttonNumber = 1;
    f.offsetLocation = {3, 4};
    f.windowLocation = {30.25, 40};
    f.absoluteLocation = {130, 140};
    f.accessibilityData = frontmostEditor;
    ClickSystemEvent click(std::move(f));
    click.activeModifiers = {Modifier::alt};
    EXPECT_EQ(click.description(utc),
              "<ClickSystemEvent" + prefix +
                  "type=rightMouseDown \n\t clickNumberState=2 \n\t eventNumber=77 \n\t buttonNumber=right \n\t "
                  "offsetLocation=(3.0, 4.0) \n\t windowLocation=(30.25, 40.0) \n\t absoluteLocation=(130.0, 140.0) \n\t "
                  "didActivateApp=false \n\t accessibilityData=generic(app=Editor (com.example.editor)) \n\t "
                  "activeModifiers=alt \n\t heldModifiers=>");
}

TEST(SystemEvent, TypedKeysPastedTextAndFormValuesAreRedacted) {
    KeystrokeSystemEvent letter(10, when, frontmostEditor, KeyboardKey::p);
    KeystrokeSystemEvent ret(10, when, frontmostEditor, KeyboardKey::returnKey);
    EXPECT_EQ(letter.properties()[1], (std::pair<std::string, std::string>{"key", "<redacted>"}));
    EXPECT_EQ(ret.properties()[1], (std::pair<std::string, std::string>{"key", "return"}));
    EXPECT_EQ(KeystrokeSystemEvent(10, when, frontmostEditor, KeyboardKey::space).properties()[1].second, "<redacted>");

    const std::string pasted = PasteSystemEvent(10, when, frontmostEditor, "s3cr\u00E9t").description(utc);
    EXPECT_NE(pasted.find("pastedText=<redacted:6>"), std::string::npos);
    EXPECT_EQ(pasted.find("s3cr"), std::string::npos);

    AttributeIdentifiedAccessibilityData field;
    field.role = AccessibilityRole::textField;
    field.app = {"Editor", "com.example.editor"};
    field.attribute = "AXValue";
    field.value = "hunter2";
    ClickSystemEvent::Fields f;
    f.accessibilityData = AccessibilityDataType{AccessibilityDataType::AttributeIdentified{field}};
    const std::string clicked = ClickSystemEvent(std::move(f)).description(utc);
    EXPECT_NE(clicked.find("attribute=AXValue, value=<redacted:7>"), std::string::npos) << clicked;
    EXPECT_EQ(clicked.find("hunter2"), std::string::npos);
}

TEST(KeystrokeSystemEvent, TypingModifiersAndBrowserMatching) {
    const SmallLayout layout;
    const auto keystroke = [](KeyboardKey key, ModifierSet modifiers) {
        KeystrokeSystemEvent e(10, when, frontmostEditor, key);
        e.activeModifiers = std::move(modifiers);
        return e;
    };
    EXPECT_FALSE(keystroke(KeyboardKey::a, {}).hasOnlyTypingModifiers());
    EXPECT_FALSE(keystroke(KeyboardKey::a, {Modifier::shift, Modifier::command}).hasOnlyTypingModifiers());
    EXPECT_TRUE(keystroke(KeyboardKey::a, {Modifier::capsLock}).hasOnlyTypingModifiers());
    EXPECT_TRUE(keystroke(KeyboardKey::a, {Modifier::shift, Modifier::capsLock}).hasOnlyTypingModifiers());

    const ModifierSet shift{Modifier::shift};
    EXPECT_TRUE(keystroke(KeyboardKey::a, shift).matches("A", shift, layout));
    EXPECT_FALSE(keystroke(KeyboardKey::a, shift).matches("a", shift, layout));
    EXPECT_TRUE(keystroke(KeyboardKey::one, shift).matches("!", shift, layout));
    EXPECT_FALSE(keystroke(KeyboardKey::space, shift).matches(" ", shift, layout));
    EXPECT_TRUE(keystroke(KeyboardKey::space, {}).matches(" ", {}, layout));
    EXPECT_FALSE(keystroke(KeyboardKey::space, {}).matches(" ", {Modifier::command}, layout));
    EXPECT_TRUE(keystroke(KeyboardKey::a, {Modifier::command}).matches("a", {Modifier::command}, layout));
    EXPECT_FALSE(keystroke(KeyboardKey::one, {}).matches("a", {}, layout));
}

} // namespace
} // namespace quillory
