#include "platform/sim/testing/SimTesting.h"

#include <gtest/gtest.h>

namespace quillory::sim {
namespace {

using namespace std::chrono_literals;
using platform::SynthEvent;
using platform::SynthType;

SynthEvent mouse(SynthType type, Point at, std::int64_t clickState = 1) {
    SynthEvent e;
    e.type = type;
    e.location = at;
    e.clickState = clickState;
    return e;
}

SynthEvent key(SynthType type, std::uint16_t code, std::uint64_t flags = 0, std::u16string unicode = {}) {
    SynthEvent e;
    e.type = type;
    e.keyCode = code;
    e.flags = flags;
    e.unicode = std::move(unicode);
    return e;
}

TEST(SimEventPoster, postedClickLandsOnTheElementThereAndIsLogged) {
    auto desk = testing::fixtureDesktop("notes-frontmost.json");
    auto& ax = desk.accessibility();
    auto window = *desk.app("com.example.notes").window("Untitled");
    auto save = platform::AXElement(std::get<std::vector<platform::AXElement>>(*ax.peek(window, "AXChildren")).at(0));
    int pressed = 0;
    ax.on(save, "click", [&] { ++pressed; });
    std::vector<std::uint32_t> tapped;
    auto tap = desk.eventTaps().createTap(0x6, [&](const platform::RawEvent& e) {
        tapped.push_back(e.type);
        return platform::TapVerdict::pass;
    });
    desk.eventTaps().attachToMainRunLoop(*tap);

    desk.loop().advance(40ms);
    desk.eventPoster().post(mouse(SynthType::leftDown, {940, 662}));
    desk.eventPoster().post(mouse(SynthType::leftUp, {940, 662}));
    EXPECT_EQ(desk.inputState().mouseLocation(), (Point{940, 900 - 662 - 1})); // the pointer moves at once
    desk.loop().runUntilIdle();

    auto& log = desk.eventPoster().postedEvents();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].at, 40ms);
    EXPECT_EQ(log[0].frontmost, 501);
    EXPECT_EQ(tapped, (std::vector<std::uint32_t>{1, 2}));
    auto clicks = desk.app("com.example.notes").clicks();
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].element, save);
    EXPECT_TRUE(clicks[0].synthetic);
    EXPECT_EQ(pressed, 1);
}

TEST(SimEventPoster, commandVPastesThePasteboardTextAndUnicodeKeysType) {
    auto desk = testing::fixtureDesktop("notes-frontmost.json");
    auto& poster = desk.eventPoster();
    poster.post(key(SynthType::keyDown, 0x09, 0x100000));
    poster.post(key(SynthType::keyUp, 0x09, 0x100000));
    poster.post(key(SynthType::keyDown, 0x09, 0x120000)); // Shift too: not a paste
    poster.post(key(SynthType::keyDown, 3, 0, u"é"));
    poster.post(key(SynthType::keyDown, 0x09));
    desk.loop().runUntilIdle();
    auto notes = desk.app("com.example.notes");
    EXPECT_EQ(notes.pastedTexts(), std::vector<std::string>{"hello"});
    EXPECT_EQ(notes.typedText(), "év");
    EXPECT_EQ(notes.keys().size(), 5u);
}

TEST(SimEventPoster, clickOnAnotherAppsWindowActivatesIt) {
    auto desk = testing::fixtureDesktop("two-apps-overlapping.json");
    std::vector<std::string> activated;
    auto sub = desk.workspace().onDidActivate([&](const platform::RunningApp& a) { activated.push_back(*a.bundleId); });
    desk.eventPoster().post(mouse(SynthType::leftDown, {520, 420})); // only the viewer's window is there
    desk.loop().runUntilIdle();
    EXPECT_TRUE(desk.app("com.example.viewer").isFrontmost());
    EXPECT_EQ(activated, std::vector<std::string>{"com.example.viewer"});
    EXPECT_EQ(desk.windowList().onScreenWindows()->front().number, 30);
}

} // namespace
} // namespace quillory::sim
