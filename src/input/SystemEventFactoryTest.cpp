#include "input/SystemEventFactory.h"

#include "input/InputTesting.h"
#include "input/SystemEventListener.h"
#include "model/AccessibilityAppWorkspace.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

namespace EventType = platform::EventType;

constexpr std::uint16_t keyV = 0x09, keyZ = 0x06;
constexpr std::uint64_t command = 0x100000, leftCommand = 0x8, rightCommand = 0x10, shift = 0x20000, capsLock = 0x10000;

const AccessibilityApp notes{"Notes", "com.example.notes"};

// The real factory behind the real listener, over the simulated desktop; every record is collected.
struct Construction : ::testing::Test {
    sim::SimDesktop desk = sim::testing::fixtureDesktop("notes-frontmost.json");
    testing::LoggedLines log;
    AccessibilityAppWorkspace apps{desk.workspace(), desk.bundle(), log, desk.loop()};
    SystemEventFactory factory{{desk.keyboardLayout(), desk.pasteboard(), desk.accessibility(), apps, desk.loop(), log,
                                desk.bundle().bundleIdentifier()}};
    SystemEventListener listener{desk.eventTaps(), desk.accessibility(), desk.loop(), log,
                                 [this](const platform::RawEvent& raw) { return factory.systemEvent(raw); }};
    std::vector<std::shared_ptr<SystemEvent>> records;
    EventCallbackRemover remove = listener.addEventCallback({SystemEventCategory::all},
                                                            [this](const auto& record) { records.push_back(record); });

    template <class Record>
    const Record* record(std::size_t i) {
        if (i >= records.size()) return nullptr;
        return dynamic_cast<const Record*>(records[i].get());
    }
};

TEST_F(Construction, commandVWithTextGivesPasteRecordsReadAtEachMoment) {
    desk.user().keyDown(keyV, command);
    desk.user().copy("second");
    desk.user().keyUp(keyV, command);
    desk.loop().runUntilIdle();
    ASSERT_EQ(records.size(), 2u);
    auto* down = record<PasteSystemEvent>(0);
    auto* up = record<PasteSystemEvent>(1);
    ASSERT_TRUE(down && up);
    EXPECT_EQ(down->eventType, EventType::keyDown);
    EXPECT_EQ(down->pastedText, "hello");
    EXPECT_EQ(up->eventType, EventType::keyUp);
    EXPECT_EQ(up->pastedText, "second");
    EXPECT_EQ(down->accessibilityData.app(), notes);
    EXPECT_EQ(down->timestamp(), desk.loop().wallNow());
}

TEST_F(Construction, commandVIsAKeystrokeWithoutTextOrWithOtherModifiers) {
    const std::vector<std::pair<std::uint64_t, bool>> cases = {
        {command | capsLock, true},
        {command | shift, true},
        {command | leftCommand | rightCommand, true},
        {command, false}, // with the pasteboard emptied below
    };
    for (const auto& [flags, withText] : cases) {
        records.clear();
        if (!withText) desk.pasteboard().clearContents();
        desk.user().keyDown(keyV, flags);
        desk.loop().runUntilIdle();
        ASSERT_EQ(records.size(), 1u) << flags;
        auto* keystroke = record<KeystrokeSystemEvent>(0);
        ASSERT_TRUE(keystroke) << flags;
        EXPECT_EQ(keystroke->key, KeyboardKey::v);
        EXPECT_TRUE(keystroke->activeModifiers.empty()); // the reducer fills these in
        EXPECT_TRUE(keystroke->heldModifiers.empty());
    }
    desk.pasteboard().setString("");
    records.clear();
    desk.user().keyDown(keyV, command);
    desk.loop().runUntilIdle();
    EXPECT_TRUE(record<KeystrokeSystemEvent>(0));
}

TEST_F(Construction, keysAreNamedThroughTheCurrentLayout) {
    desk.keyboardLayout().setLayout("de");
    desk.user().keyDown(keyZ);
    desk.user().keyDown(0x7F); // no key of the layout
    desk.loop().runUntilIdle();
    ASSERT_EQ(records.size(), 2u);
    auto* keystroke = record<KeystrokeSystemEvent>(0);
    ASSERT_TRUE(keystroke);
    EXPECT_EQ(keystroke->key, KeyboardKey::y);
    auto* generic = record<GenericSystemEvent>(1);
    ASSERT_TRUE(generic);
    EXPECT_EQ(generic->accessibilityData.app(), notes);
}

TEST_F(Construction, flagsChangesCarryTheirModifiersAndTheFrontmostApp) {
    desk.user().flags(command | shift);
    desk.loop().runUntilIdle();
    ASSERT_EQ(records.size(), 1u);
    auto* changed = record<ModifiersChangedSystemEvent>(0);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->activeModifiers, (ModifierSet{Modifier::shift, Modifier::command}));
    EXPECT_EQ(changed->accessibilityData.app(), notes);
}

TEST_F(Construction, otherTypesGiveRecordsWithoutReadingTheTree) {
    platform::RawEvent moved{.type = EventType::mouseMoved, .location = {3, 4}};
    auto record = factory.systemEvent(moved);
    auto* mouseMoved = dynamic_cast<const MouseMovedSystemEvent*>(record.get());
    ASSERT_TRUE(mouseMoved);
    EXPECT_EQ(mouseMoved->location, (Point{3, 4}));
    EXPECT_FALSE(mouseMoved->accessibilityData.app());

    auto scroll = factory.systemEvent(platform::RawEvent{.type = EventType::scrollWheel});
    ASSERT_TRUE(dynamic_cast<const GenericSystemEvent*>(scroll.get()));
    EXPECT_EQ(scroll->accessibilityData.app(), notes);
}

} // namespace
} // namespace quillory
