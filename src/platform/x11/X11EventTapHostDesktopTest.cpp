#include "platform/x11/testing/DesktopTesting.h"
#include "platform/x11/KeyCodes.h"
#include "platform/x11/X11EventPoster.h"
#include "platform/x11/X11EventTapHost.h"
#include "platform/x11/X11KeyboardLayout.h"

#include <thread>

namespace quillory::x11 {

namespace EventType = platform::EventType;
using platform::RawEvent;
using platform::SynthType;
using platform::TapVerdict;

class EventTapHostDesktop : public testing::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        taps = X11EventTapHost::create(dispatcher);
        ASSERT_TRUE(taps);
        layout = std::make_unique<X11KeyboardLayout>(*connection);
        poster = std::make_unique<X11EventPoster>(*connection, *layout, dispatcher.mainQueue());
    }
    platform::TapId listen(std::uint64_t mask, std::function<TapVerdict(const RawEvent&)> verdict = {}) {
        auto id = taps->createTap(mask, [this, verdict](const RawEvent& e) {
            seen.push_back(e);
            return verdict ? verdict(e) : TapVerdict::pass;
        });
        taps->attachToMainRunLoop(*id);
        return *id;
    }
    void press(std::uint16_t code, std::uint64_t flags = 0) {
        poster->post({.type = SynthType::keyDown, .keyCode = code, .flags = flags});
        poster->post({.type = SynthType::keyUp, .keyCode = code, .flags = flags});
    }
    bool sawKeyDown(std::uint16_t code) {
        return std::any_of(seen.begin(), seen.end(), [&](const RawEvent& e) { return e.type == EventType::keyDown && e.keyCode == code; });
    }
    static constexpr std::uint64_t keys = platform::eventMaskBit(EventType::keyDown) | platform::eventMaskBit(EventType::keyUp);
    std::unique_ptr<X11EventTapHost> taps;
    std::unique_ptr<X11KeyboardLayout> layout;
    std::unique_ptr<X11EventPoster> poster;
    std::vector<RawEvent> seen;
};

TEST_F(EventTapHostDesktop, aPostedKeyIsSeenByAListenerAndReachesTheApplication) {
    startApp();
    focusApp();
    listen(keys);
    press(0x00);
    ASSERT_TRUE(testing::pumpUntil([&] { return app->hasLine("key-press a 0"); }));
    ASSERT_TRUE(testing::pumpUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen[0].type, EventType::keyDown);
    EXPECT_EQ(seen[0].keyCode, 0x00);
    EXPECT_EQ(seen[1].type, EventType::keyUp);
    // A listener's "swallow" means nothing for a key it was not told it may take.
    seen.clear();
    auto swallower = listen(keys, [](const RawEvent&) { return TapVerdict::swallow; });
    press(0x0B);
    EXPECT_TRUE(testing::pumpUntil([&] { return app->hasLine("key-press b 0"); }));
    taps->setEnabled(swallower, false);
}

TEST_F(EventTapHostDesktop, aConsumedHotkeyNeverReachesTheApplicationAndAPassedOneArrivesUnchanged) {
    startApp();
    focusApp();
    const std::uint64_t control = controlModifierFlag;
    listen(keys, [](const RawEvent& e) { return e.type == EventType::keyDown && e.keyCode == 0x0F ? TapVerdict::swallow : TapVerdict::pass; });
    taps->setSwallowableKeys({{0x0F, control}, {0x11, control}});
    press(0x0F, control); // ⌃R, taken
    press(0x11, control); // ⌃T, passed on
    press(0x0F);          // plain R is no hotkey
    ASSERT_TRUE(testing::pumpUntil([&] { return app->hasLine("key-press r 0"); }));
    EXPECT_TRUE(app->hasLine("key-press t 4")); // ControlMask
    EXPECT_FALSE(app->hasLine("key-press r 4"));
    ASSERT_TRUE(sawKeyDown(0x0F));
    ASSERT_TRUE(sawKeyDown(0x11));
    const auto firstR = std::find_if(seen.begin(), seen.end(), [](const RawEvent& e) { return e.keyCode == 0x0F; });
    EXPECT_EQ(firstR->flags & control, control);
    // Each press was handed out once, not once per route.
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const RawEvent& e) { return e.type == EventType::keyDown && e.keyCode == 0x11; }), 1);
}

TEST_F(EventTapHostDesktop, aSlowCallbackHasItsPressReplayedAndItsTapSwitchedOff) {
    startApp();
    focusApp();
    bool slow = true;
    auto tap = listen(keys, [&](const RawEvent& e) {
        if (e.type == EventType::keyDown && slow) std::this_thread::sleep_for(X11EventTapHost::answerLimit + std::chrono::milliseconds(100));
        return TapVerdict::swallow;
    });
    taps->setSwallowableKeys({{0x0F, controlModifierFlag}});
    press(0x0F, controlModifierFlag);
    ASSERT_TRUE(testing::pumpUntil([&] { return app->hasLine("key-press r 4"); }));
    ASSERT_TRUE(testing::pumpUntil([&] { return !seen.empty() && seen.back().type == EventType::tapDisabledByTimeout; }));
    EXPECT_FALSE(taps->isEnabled(tap));
}

TEST_F(EventTapHostDesktop, clicksAndModifiersAreSeenWithTheirCountsAndFlags) {
    listen(platform::eventMaskBit(EventType::leftMouseDown) | platform::eventMaskBit(EventType::leftMouseUp) |
           platform::eventMaskBit(EventType::otherMouseDown) | platform::eventMaskBit(EventType::flagsChanged));
    const Point at{400, 300};
    for (int i = 0; i < 2; ++i) {
        poster->post({.type = SynthType::leftDown, .location = at});
        poster->post({.type = SynthType::leftUp, .location = at});
    }
    poster->post({.type = SynthType::otherDown, .location = at, .button = 2});
    poster->post({.type = SynthType::otherUp, .location = at, .button = 2});
    poster->post({.type = SynthType::flagsChanged, .flags = platform::shiftModifierFlag});
    poster->post({.type = SynthType::flagsChanged, .flags = 0});
    ASSERT_TRUE(testing::pumpUntil([&] { return seen.size() >= 7; })) << [&] {
        std::string types;
        for (auto& e : seen) types += std::to_string(e.type) + " ";
        return types;
    }();
    EXPECT_EQ(seen[0].type, EventType::leftMouseDown);
    EXPECT_EQ(seen[0].location, at);
    EXPECT_EQ(seen[0].clickState, 1);
    EXPECT_EQ(seen[2].type, EventType::leftMouseDown);
    EXPECT_EQ(seen[2].clickState, 2);
    EXPECT_EQ(seen[3].eventNumber, seen[2].eventNumber);
    EXPECT_EQ(seen[4].type, EventType::otherMouseDown);
    EXPECT_EQ(seen[4].buttonNumber, 2);
    EXPECT_EQ(seen[5].type, EventType::flagsChanged);
    EXPECT_EQ(seen[5].flags, platform::shiftModifierFlag);
    EXPECT_EQ(seen[5].keyCode, 0x38);
    EXPECT_EQ(seen[6].flags, 0u);
    // The middle click on the bare desktop opened the window manager's menu, which holds the pointer and the
    // keyboard: closed, so that the tests after this one on the same display can focus their windows.
    Display* display = connection->display();
    auto pointerHeld = [&] {
        const int grabbed = XGrabPointer(display, connection->root(), False, 0, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
        if (grabbed == GrabSuccess) XUngrabPointer(display, CurrentTime);
        XSync(display, False);
        return grabbed == AlreadyGrabbed;
    };
    if (testing::pumpUntil(pointerHeld, std::chrono::seconds(5))) {
        const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
        XTestFakeKeyEvent(display, escape, True, CurrentTime);
        XTestFakeKeyEvent(display, escape, False, CurrentTime);
        XSync(display, False);
        EXPECT_TRUE(testing::pumpUntil([&] { return !pointerHeld(); })) << "the window manager's menu stayed open";
    }
}

} // namespace quillory::x11

namespace quillory::x11 {

TEST_F(EventTapHostDesktop, whileEveryKeyIsSwallowableNoKeyReachesTheApplication) {
    startApp();
    focusApp();
    listen(keys);
    taps->setSwallowingAllKeys(true);
    press(0x00);
    ASSERT_TRUE(testing::pumpUntil([&] { return sawKeyDown(0x00); }));
    taps->setSwallowingAllKeys(false);
    press(0x0B);
    ASSERT_TRUE(testing::pumpUntil([&] { return app->hasLine("key-press b 0"); }));
    EXPECT_FALSE(app->hasLine("key-press a 0"));
}

} // namespace quillory::x11

namespace quillory::x11 {

TEST_F(EventTapHostDesktop, onGermanAndFrenchLayoutsEveryPressCarriesWhatTheApplicationReceived) {
    startApp();
    focusApp();
    listen(keys);
    std::string expected;
    for (auto [name, sentence] : {std::pair{"de", "Grüße an user@example.org: {€} Straße, Größe <ä> #+"},
                                  std::pair{"fr", "Un été à user@exemple.fr {ç€} où"}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(testing::loadLayout(name));
        // The German Z sits where the US Y is, the French A where the US Q is.
        ASSERT_TRUE(testing::pumpUntil([&, name = std::string(name)] {
            return name == "de" ? layout->character(0x10, 0) == "z" : layout->character(0x0C, 0) == "a";
        }));
        seen.clear();
        ASSERT_TRUE(testing::typeAsAPerson(*connection, sentence));
        expected += sentence;
        ASSERT_TRUE(testing::pumpUntil([&] { return app->lastLine("text ") == "text " + expected; })) << app->lastLine("text ").value_or("");
        ASSERT_TRUE(testing::pumpUntil([&] { return std::count_if(seen.begin(), seen.end(), [](auto& e) { return e.type == EventType::keyDown; }) >= static_cast<long>(g_utf8_strlen(sentence, -1)); }));
        std::string recorded;
        for (const auto& e : seen)
            if (e.type == EventType::keyDown) recorded += e.characters;
        EXPECT_EQ(recorded, sentence);
    }
    testing::loadLayout("us");
}

TEST_F(EventTapHostDesktop, deadKeySequencesReachTheListenersAsTheApplicationTypedThem) {
    startApp();
    focusApp();
    listen(keys);
    struct Case {
        const char* layout;
        std::vector<KeySym> strokes;
        std::string typed;
    };
    const Case cases[] = {
        // Composed; no sequence (the accent, then the letter); BackSpace taking the accent back; the accent doubled.
        {"de", {XK_dead_acute, XK_e, XK_dead_acute, XK_q, XK_dead_acute, XK_BackSpace, XK_e, XK_dead_circumflex, XK_dead_circumflex}, "é´qe^"},
        // The same key types its accent at once where the layout has no dead keys.
        {"de nodeadkeys", {XK_acute, XK_e}, "´e"},
        // The apostrophe key is a dead key of its own; with space it types the apostrophe.
        {"us intl", {XK_dead_acute, XK_e, XK_dead_acute, XK_space}, "é'"},
        // Escape through its grab, passed on: the accent comes first.
        {"de", {XK_dead_acute, XK_Escape}, "´"},
    };
    taps->setSwallowableKeys({{0x35, 0}});
    Display* display = connection->display();
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        ASSERT_TRUE(testing::loadLayout(c.layout));
        testing::pumpFor(std::chrono::milliseconds(300));
        seen.clear();
        for (KeySym sym : c.strokes) {
            const KeyCode code = XKeysymToKeycode(display, sym);
            ASSERT_NE(code, 0) << XKeysymToString(sym);
            XTestFakeKeyEvent(display, code, True, CurrentTime);
            XTestFakeKeyEvent(display, code, False, CurrentTime);
            XSync(display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        expected += c.typed;
        ASSERT_TRUE(testing::pumpUntil([&] { return app->lastLine("text ") == "text " + expected; })) << app->lastLine("text ").value_or("");
        std::string recorded;
        ASSERT_TRUE(testing::pumpUntil([&] {
            recorded.clear();
            for (const auto& e : seen)
                if (e.type == EventType::keyDown) recorded += e.characters;
            return recorded == c.typed;
        })) << recorded;
        testing::pumpFor(std::chrono::milliseconds(200));
        EXPECT_FALSE(sawKeyDown(0x33)) << "the BackSpace that took back the accent deleted nothing";
        const auto count = [&](std::uint32_t type) { return std::count_if(seen.begin(), seen.end(), [&](auto& e) { return e.type == type; }); };
        EXPECT_EQ(count(EventType::keyDown), count(EventType::keyUp));
    }
    testing::loadLayout("us");
}

TEST_F(EventTapHostDesktop, aLayoutSwitchWhileRunningIsFollowedFromTheNextEventOnAndHotkeysMoveWithTheirKeys) {
    ASSERT_TRUE(testing::loadLayout("us"));
    startApp();
    focusApp();
    const std::uint64_t control = controlModifierFlag;
    listen(keys, [](const RawEvent& e) { return e.type == EventType::keyDown && e.characters == "z" && (e.flags & controlModifierFlag) ? TapVerdict::swallow : TapVerdict::pass; });
    ASSERT_EQ(layout->codeForKeyName("z"), 0x06);
    taps->setSwallowableKeys({{0x06, control}}); // ⌃Z, named on the US layout
    ASSERT_TRUE(testing::loadLayout("de"));
    ASSERT_TRUE(testing::pumpUntil([&] { return layout->keyNameForCode(0x10) == "z"; }));
    testing::pumpFor(std::chrono::milliseconds(200));
    seen.clear();
    press(0x10);
    ASSERT_TRUE(testing::pumpUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.front().characters, "z");
    press(0x10, control); // ⌃Z now sits where the US Y is
    press(0x06, control); // and ⌃Y where the US Z is
    ASSERT_TRUE(testing::pumpUntil([&] { return app->hasLine("key-press y 4"); }));
    EXPECT_FALSE(app->hasLine("key-press z 4"));
    testing::loadLayout("us");
}

} // namespace quillory::x11

namespace quillory::x11 {

TEST_F(EventTapHostDesktop, aCallbackThatTakesFourSecondsHoldsTheKeyboardNoLongerThanTheAnswerLimit) {
    startApp();
    focusApp();
    std::optional<std::chrono::steady_clock::duration> reachedAfter;
    std::chrono::steady_clock::time_point pressed;
    auto tap = listen(keys, [&](const RawEvent& e) {
        if (e.type != EventType::keyDown) return TapVerdict::pass;
        // The main loop is busy for 4 s; the application's log is read on a thread of its own meanwhile.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        while (std::chrono::steady_clock::now() < until) {
            if (!reachedAfter && app->hasLine("key-press r 4")) reachedAfter = std::chrono::steady_clock::now() - pressed;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return TapVerdict::swallow;
    });
    taps->setSwallowableKeys({{0x0F, controlModifierFlag}});
    pressed = std::chrono::steady_clock::now();
    press(0x0F, controlModifierFlag);
    ASSERT_TRUE(testing::pumpUntil([&] { return !seen.empty() && seen.back().type == EventType::tapDisabledByTimeout; }));
    ASSERT_TRUE(reachedAfter.has_value()) << "the key never reached the application while the callback ran";
    EXPECT_LT(*reachedAfter, std::chrono::milliseconds(1100));
    EXPECT_FALSE(taps->isEnabled(tap));
}

TEST_F(EventTapHostDesktop, whileAnotherClientHoldsTheKeyboardASwallowableKeyIsStillSeenOnce) {
    startApp();
    focusApp();
    auto downs = [&](std::uint16_t code) {
        return std::count_if(seen.begin(), seen.end(), [&](const RawEvent& e) { return e.type == EventType::keyDown && e.keyCode == code; });
    };
    listen(keys, [](const RawEvent& e) { return e.type == EventType::keyDown ? TapVerdict::swallow : TapVerdict::pass; });
    // ⌃T is grabbed by another client first; Escape is free.
    const KeyCode t = static_cast<KeyCode>(*xKeyCodeForKeyCode(0x11));
    XGrabKey(connection->display(), t, ControlMask, connection->root(), False, GrabModeAsync, GrabModeAsync);
    XSync(connection->display(), False);
    taps->setSwallowableKeys({{0x35, 0}, {0x11, controlModifierFlag}});
    press(0x11, controlModifierFlag);
    ASSERT_TRUE(testing::pumpUntil([&] { return downs(0x11) == 1; }));

    // An open menu holds the keyboard: Escape's grab cannot fire, and the menu gets the key.
    const Point edit = centre("Edit");
    poster->post({.type = platform::SynthType::leftDown, .location = edit});
    poster->post({.type = platform::SynthType::leftUp, .location = edit});
    ASSERT_TRUE(testing::pumpUntil([&] { return app->lastLine("geometry menu-item Clear Text").has_value(); }));
    testing::pumpFor(std::chrono::milliseconds(200));
    press(0x35);
    ASSERT_TRUE(testing::pumpUntil([&] { return downs(0x35) >= 1; }));
    testing::pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(downs(0x35), 1);
    EXPECT_EQ(downs(0x11), 1);
}

} // namespace quillory::x11
