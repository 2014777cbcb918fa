#include "platform/sim/testing/SimTesting.h"

#include <gtest/gtest.h>

namespace quillory::sim {
namespace {

using platform::RawEvent;
using platform::TapVerdict;
namespace EventType = platform::EventType;

constexpr std::uint64_t keyMask = 0xC00, flagsMask = 0x1000, mouseMask = 0x600001E;
constexpr std::uint16_t keyK = 0x28;

struct Taps : ::testing::Test {
    SimDesktop desk = testing::fixtureDesktop("notes-frontmost.json");
    std::vector<RawEvent> seen;

    platform::TapId tap(std::uint64_t mask, TapVerdict verdict) {
        auto id = desk.eventTaps().createTap(mask, [this, verdict](const RawEvent& e) {
            seen.push_back(e);
            return verdict;
        });
        EXPECT_TRUE(id);
        desk.eventTaps().attachToMainRunLoop(*id);
        return *id;
    }
};

TEST_F(Taps, consumingTapSwallowsKeyPressSoTheAppNeverSeesIt) {
    auto swallower = tap(keyMask, TapVerdict::swallow);
    desk.user().keyDown(keyK, 0x100000);
    EXPECT_TRUE(seen.empty()); // one main-queue task each: nothing before the loop runs
    desk.loop().runUntilIdle();

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, EventType::keyDown);
    EXPECT_EQ(seen[0].field(platform::EventField::keyboardKeyCode), keyK);
    EXPECT_EQ(seen[0].flags, 0x100000u);
    auto& entry = desk.eventTaps().inputLog().back();
    EXPECT_TRUE(entry.swallowed);
    EXPECT_EQ(entry.verdicts, (std::vector<std::pair<platform::TapId, TapVerdict>>{{swallower, TapVerdict::swallow}}));
    EXPECT_FALSE(entry.receiver);
    EXPECT_TRUE(desk.app("com.example.notes").keys().empty());

    // Listen-only: the key passes on to the frontmost app.
    desk.eventTaps().setEnabled(swallower, false);
    tap(keyMask, TapVerdict::pass);
    desk.user().type("k");
    desk.loop().runUntilIdle();
    EXPECT_EQ(desk.eventTaps().inputLog().back().receiver, 501);
    EXPECT_EQ(desk.app("com.example.notes").typedText(), "k");
}

TEST_F(Taps, onlyAttachedEnabledTapsWhoseMaskHoldsTheTypeSeeAnEvent) {
    auto flagsTap = tap(flagsMask, TapVerdict::pass);
    auto unattached = desk.eventTaps().createTap(keyMask, [this](const RawEvent& e) {
        seen.push_back(e);
        return TapVerdict::pass;
    });
    ASSERT_TRUE(unattached);
    desk.user().press(keyK);
    desk.user().flags(0x20000);
    desk.loop().runUntilIdle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, EventType::flagsChanged);
    EXPECT_EQ(desk.inputState().currentModifierFlags(), 0x20000u);

    desk.eventTaps().setEnabled(flagsTap, false);
    desk.user().flags(0);
    desk.loop().runUntilIdle();
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(Taps, mouseEventReachesTheAppWhateverTheVerdict) {
    tap(mouseMask, TapVerdict::swallow);
    desk.user().click({910, 660}, 0, 2);
    desk.loop().runUntilIdle();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].field(platform::EventField::mouseClickState), 2);
    EXPECT_EQ(seen[0].field(platform::EventField::mouseEventNumber), seen[1].field(platform::EventField::mouseEventNumber));
    auto clicks = desk.app("com.example.notes").clicks();
    ASSERT_EQ(clicks.size(), 4u);
    EXPECT_EQ(desk.accessibility().peek(clicks[0].element, "AXTitle"), platform::AXValue(std::string("Save")));
}

TEST_F(Taps, systemDisabledTapGetsItsNoticeAndCreationCanFail) {
    auto id = tap(keyMask, TapVerdict::pass);
    desk.eventTaps().disableTap(id, TapDisableCause::timeout);
    EXPECT_FALSE(desk.eventTaps().isEnabled(id));
    desk.loop().runUntilIdle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, EventType::tapDisabledByTimeout);
    desk.eventTaps().disableTap(id, TapDisableCause::userInput);
    desk.loop().runUntilIdle();
    EXPECT_EQ(seen.back().type, EventType::tapDisabledByUserInput);

    desk.eventTaps().failNextTapCreation();
    EXPECT_FALSE(desk.eventTaps().createTap(keyMask, [](const RawEvent&) { return TapVerdict::pass; }));
    EXPECT_TRUE(desk.eventTaps().createTap(keyMask, [](const RawEvent&) { return TapVerdict::pass; }));
}

} // namespace
} // namespace quillory::sim
