#include "platform/x11/testing/DesktopTesting.h"
#include "platform/x11/KeyCodes.h"
#include "platform/x11/X11EventPoster.h"
#include "platform/x11/X11InputState.h"
#include "platform/x11/X11KeyboardLayout.h"
#include "platform/x11/X11Screens.h"

namespace quillory::x11 {

using platform::SynthEvent;
using platform::SynthType;

class EventPosterDesktop : public testing::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        layout = std::make_unique<X11KeyboardLayout>(*connection);
        poster = std::make_unique<X11EventPoster>(*connection, *layout, dispatcher.mainQueue());
        screens = std::make_unique<X11Screens>(*connection);
        input = std::make_unique<X11InputState>(*connection, *screens);
    }
    void click(Point at) {
        poster->post({.type = SynthType::leftDown, .location = at});
        poster->post({.type = SynthType::leftUp, .location = at});
    }

    std::unique_ptr<X11KeyboardLayout> layout;
    std::unique_ptr<X11EventPoster> poster;
    std::unique_ptr<X11Screens> screens;
    std::unique_ptr<X11InputState> input;
};

TEST_F(EventPosterDesktop, aClickAtAButtonsCentreReachesTheApplication) {
    startApp();
    focusApp();
    click(centre("Click Me"));
    EXPECT_TRUE(testing::pumpUntil([&] { return app->hasLine("clicked Click Me"); }));
    // A check box's label says what it does next.
    click(centre("Wi-Fi"));
    EXPECT_TRUE(testing::pumpUntil([&] { return app->hasLine("toggled Turn Off Wi-Fi on"); }));
}

TEST_F(EventPosterDesktop, aReleaseOverThePopUpItsPressOpenedLeavesThePopUpOpen) {
    // This version opens the combo box's pop-up with its chosen item under the pointer.
    startApp({"--widgets-changed"});
    focusApp();
    const Point combo = centre("combo");
    poster->post({.type = SynthType::leftDown, .location = combo});
    ASSERT_TRUE(testing::pumpUntil([&] { return app->lastLine("geometry menu-item Plain text").has_value(); }));
    poster->post({.type = SynthType::leftUp, .location = combo});
    click(centre("menu-item Plain text"));
    EXPECT_TRUE(testing::pumpUntil([&] { return app->hasLine("combo Plain text"); })) << "the release chose the item under it";
}

TEST_F(EventPosterDesktop, keysAndTextArriveExactly) {
    startApp();
    focusApp();
    poster->post({.type = SynthType::keyDown, .keyCode = 0x00});
    poster->post({.type = SynthType::keyUp, .keyCode = 0x00});
    ASSERT_TRUE(testing::pumpUntil([&] { return app->hasLine("text a"); }));
    EXPECT_TRUE(app->hasLine("key-press a 0"));
    // Shift from the event's flags, then characters no key of the layout types.
    poster->post({.type = SynthType::keyDown, .keyCode = 0x0B, .flags = platform::shiftModifierFlag});
    poster->post({.type = SynthType::keyUp, .keyCode = 0x0B, .flags = platform::shiftModifierFlag});
    poster->post({.type = SynthType::keyDown, .unicode = u"é ß 😀!\u00e9"});
    poster->post({.type = SynthType::keyUp, .unicode = u"é ß 😀!\u00e9"});
    EXPECT_TRUE(testing::pumpUntil([&] { return app->hasLine("text aBé ß 😀!é"); })) << app->lastLine("text").value_or("");
}

TEST_F(EventPosterDesktop, aStopAskedForBetweenTheCharactersOfATextLeavesTheRestUntyped) {
    startApp();
    focusApp();
    int asked = 0;
    poster->post({.type = SynthType::keyDown, .unicode = u"abcdef"}, [&] { return ++asked > 3; });
    poster->post({.type = SynthType::keyUp, .unicode = u"abcdef"});
    poster->post({.type = SynthType::keyDown, .unicode = u"!"});
    poster->post({.type = SynthType::keyUp, .unicode = u"!"});
    EXPECT_TRUE(testing::pumpUntil([&] { return app->hasLine("text abc!"); })) << app->lastLine("text").value_or("");
    EXPECT_EQ(asked, 4);
}

TEST_F(EventPosterDesktop, heldFlagsAndThePointerShowInTheInputState) {
    poster->post({.type = SynthType::flagsChanged, .flags = platform::shiftModifierFlag | controlModifierFlag});
    XSync(connection->display(), False);
    EXPECT_EQ(input->currentModifierFlags(), platform::shiftModifierFlag | controlModifierFlag);
    poster->post({.type = SynthType::flagsChanged, .flags = 0});
    XSync(connection->display(), False);
    EXPECT_EQ(input->currentModifierFlags(), 0u);

    poster->post({.type = SynthType::mouseMoved, .location = {100, 200}});
    XSync(connection->display(), False);
    // The 1280×800 screen, bottom-left: the point's pixel row, 800 − 200 − 1.
    EXPECT_EQ(input->mouseLocation(), (Point{100, 599}));
    ASSERT_EQ(screens->screens().size(), 1u);
    EXPECT_EQ(screens->screens()[0].frame, (Rect{{0, 0}, {1280, 800}}));
}

TEST_F(EventPosterDesktop, theLayoutNamesKeysAndCharacters) {
    EXPECT_EQ(layout->keyNameForCode(0x00), "a");
    EXPECT_EQ(layout->keyNameForCode(0x2B), "comma");
    EXPECT_EQ(layout->keyNameForCode(0x24), "return");
    EXPECT_EQ(layout->codeForKeyName("comma"), 0x2B);
    EXPECT_EQ(layout->codeForKeyName("z"), 0x06);
    EXPECT_EQ(layout->character(0x00, platform::shiftModifierFlag), "A");
    EXPECT_EQ(layout->character(0x00, platform::capsLockModifierFlag), "A");
    EXPECT_EQ(layout->character(0x12, platform::capsLockModifierFlag), "1");
    EXPECT_EQ(layout->character(0x12, platform::shiftModifierFlag), "!");
    EXPECT_EQ(layout->keyNameForCharacter(" "), "space");
    EXPECT_EQ(layout->keyNameForCharacter("/"), "slash");
    EXPECT_EQ(layout->keyNameForCharacter("ß"), std::nullopt);
    EXPECT_EQ(layout->character(0x7B, 0), std::nullopt);
}

TEST(EventPosterScroll, pixelDeltasBecomeWheelClicks) {
    const std::tuple<std::int32_t, bool, int> cases[] = {{3, false, 3}, {-2, false, 2}, {0, true, 0},
                                                         {1, true, 1}, {-79, true, 1}, {120, true, 3}};
    for (auto [delta, pixels, clicks] : cases) EXPECT_EQ(X11EventPoster::wheelClicks(delta, pixels), clicks) << delta;
}

} // namespace quillory::x11
