#include "input/SystemEventListener.h"

#include "input/testing/AXTesting.h"
#include "platform/sim/testing/SimTesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using Category = SystemEventCategory;
namespace EventType = platform::EventType;

constexpr std::uint16_t keyK = 0x28;
constexpr Point onSave{910, 660};

struct Listener : ::testing::Test {
    sim::SimDesktop desk = sim::testing::fixtureDesktop("notes-frontmost.json");
    testing::RecordingLog log;
    // Each record notes how many keys and clicks the frontmost app had received when it was built.
    std::vector<std::pair<std::size_t, std::size_t>> appStateAtBuild;
    SystemEventListener listener{desk.eventTaps(), desk.accessibility(), desk.loop(), log,
                                 [this](const platform::RawEvent& raw) {
                                     auto notes = desk.app("com.example.notes");
                                     appStateAtBuild.emplace_back(notes.keys().size(), notes.clicks().size());
                                     return std::make_shared<GenericSystemEvent>(raw.type, desk.loop().wallNow(),
                                                                                 AccessibilityDataType::generic({}));
                                 }};

    std::set<std::string> enabledTaps() {
        std::set<std::string> on;
        auto& taps = desk.eventTaps();
        if (taps.isEnabled(*listener.keyEventTap())) on.insert("key");
        if (taps.isEnabled(*listener.mouseEventTap())) on.insert("mouse");
        if (taps.isEnabled(*listener.flagsEventTap())) on.insert("flags");
        return on;
    }
    SystemEventCallback appendTo(std::vector<std::uint32_t>& types) {
        return [&types](const std::shared_ptr<SystemEvent>& e) { types.push_back(e->eventType); };
    }
    SystemEventConsumingCallback answering(EventConsumptionStatus status, std::vector<std::uint32_t>& types) {
        return [&types, status](const std::shared_ptr<SystemEvent>& e) {
            types.push_back(e->eventType);
            return status;
        };
    }
    std::size_t notesKeys() { return desk.app("com.example.notes").keys().size(); }
    std::size_t notesClicks() { return desk.app("com.example.notes").clicks().size(); }
};

TEST_F(Listener, createsThreeDisabledTapsWithTheirMasks) {
    auto& taps = desk.eventTaps();
    ASSERT_TRUE(listener.keyEventTap() && listener.mouseEventTap() && listener.flagsEventTap());
    EXPECT_EQ(taps.mask(*listener.keyEventTap()), 0xC00u);
    EXPECT_EQ(taps.mask(*listener.mouseEventTap()), 0x600001Eu);
    EXPECT_EQ(taps.mask(*listener.flagsEventTap()), 0x1000u);
    EXPECT_TRUE(enabledTaps().empty());
    EXPECT_FALSE(taps.isAttached(*listener.keyEventTap()));
    EXPECT_EQ(eventMask({Category::all}), ~std::uint64_t{0});
    EXPECT_EQ(eventMask({Category::mouseMoved, Category::keyPress}), 0xC00u);
}

TEST_F(Listener, eachCategorySwitchesOnItsTaps) {
    const std::vector<std::pair<std::vector<Category>, std::set<std::string>>> cases = {
        {{Category::keyPress}, {"key"}},
        {{Category::modifiersChanged}, {"flags"}},
        {{Category::mouseMoved}, {}},
        {{Category::click}, {"key", "mouse"}},
        {{Category::all}, {"key", "mouse", "flags"}},
        {{Category::keyPress, Category::modifiersChanged}, {"key", "flags"}},
    };
    for (const auto& [categories, taps] : cases) {
        auto remove = listener.addEventCallback(categories, [](const auto&) {});
        EXPECT_EQ(enabledTaps(), taps) << categories.size();
        remove();
        EXPECT_TRUE(enabledTaps().empty());
    }
    // A tap once enabled stays attached to the run loop.
    EXPECT_TRUE(desk.eventTaps().isAttached(*listener.keyEventTap()));
}

TEST_F(Listener, retainCountsNeverGoBelowZeroAndRemoversActOnce) {
    listener.retainEventCategories({Category::keyPress, Category::keyPress});
    listener.releaseEventCategories({Category::keyPress});
    EXPECT_EQ(listener.retainCount(Category::keyPress), 1);
    EXPECT_EQ(enabledTaps(), std::set<std::string>{"key"});

    listener.releaseEventCategories({Category::click, Category::keyPress, Category::keyPress});
    EXPECT_EQ(listener.retainCount(Category::click), 0);
    EXPECT_EQ(listener.retainCount(Category::keyPress), 0);
    EXPECT_TRUE(enabledTaps().empty());

    listener.retainEventCategories({Category::modifiersChanged});
    auto remove = listener.addEventConsumingCallback({Category::modifiersChanged, Category::keyPress},
                                                     [](const auto&) { return EventConsumptionStatus::unconsumed; });
    EXPECT_EQ(listener.retainCount(Category::modifiersChanged), 2);
    remove();
    remove();
    EXPECT_EQ(listener.retainCount(Category::modifiersChanged), 1);
    EXPECT_EQ(listener.retainCount(Category::keyPress), 0);
    EXPECT_EQ(enabledTaps(), std::set<std::string>{"flags"});
}

TEST_F(Listener, aConsumedKeyIsSeenByEveryCallbackAndNeverReachesTheApp) {
    std::vector<std::uint32_t> plainA, plainB, swallower, other;
    listener.addEventCallback({Category::modifiersChanged}, appendTo(plainA));
    listener.addEventCallback({Category::keyPress}, appendTo(plainB));
    auto removeSwallower = listener.addEventConsumingCallback({Category::keyPress},
                                                              answering(EventConsumptionStatus::consumed, swallower));
    listener.addEventConsumingCallback({Category::keyPress}, answering(EventConsumptionStatus::unconsumed, other));

    desk.user().press(keyK);
    desk.loop().runUntilIdle();
    const std::vector<std::uint32_t> downUp{EventType::keyDown, EventType::keyUp};
    // The flags-only subscription hears keys because another keeps the key tap on.
    EXPECT_EQ(plainA, downUp);
    EXPECT_EQ(plainB, downUp);
    EXPECT_EQ(swallower, downUp);
    EXPECT_EQ(other, downUp);
    EXPECT_EQ(notesKeys(), 0u);
    EXPECT_TRUE(desk.eventTaps().inputLog().back().swallowed);
    // Built inside the tap, before the app could have the key.
    EXPECT_EQ(appStateAtBuild.front(), std::make_pair(std::size_t{0}, std::size_t{0}));

    removeSwallower();
    desk.user().press(keyK);
    desk.loop().runUntilIdle();
    EXPECT_EQ(notesKeys(), 2u);
}

TEST_F(Listener, mouseEventsPassFirstAndAreHandedOutLater) {
    std::vector<std::uint32_t> seen;
    listener.addEventConsumingCallback({Category::click}, answering(EventConsumptionStatus::consumed, seen));
    desk.user().mouseDown(onSave);
    desk.loop().runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::uint32_t>{EventType::leftMouseDown});
    EXPECT_EQ(notesClicks(), 1u);
    ASSERT_EQ(appStateAtBuild.size(), 1u);
    EXPECT_EQ(appStateAtBuild[0].second, 1u); // the app had the click when the record was built
}

TEST_F(Listener, mouseMovedAloneSwitchesNothingOnAndHearsNothing) {
    std::vector<std::uint32_t> seen;
    listener.addEventCallback({Category::mouseMoved}, appendTo(seen));
    desk.user().moveMouse({10, 10});
    desk.user().press(keyK);
    desk.user().click(onSave);
    desk.loop().runUntilIdle();
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(appStateAtBuild.empty());
}

TEST_F(Listener, aConsumingCallbackAddedByAPlainOneJoinsTheSameEvent) {
    std::vector<std::uint32_t> late;
    std::vector<EventCallbackRemover> removers;
    listener.addEventCallback({Category::keyPress}, [&](const auto&) {
        if (removers.empty())
            removers.push_back(
                listener.addEventConsumingCallback({}, answering(EventConsumptionStatus::consumed, late)));
    });
    desk.user().keyDown(keyK);
    desk.loop().runUntilIdle();
    EXPECT_EQ(late, std::vector<std::uint32_t>{EventType::keyDown});
    EXPECT_EQ(notesKeys(), 0u);
}

TEST_F(Listener, anExclusiveCallbackHearsAloneAndOnlyWhatOthersSwitchOn) {
    std::vector<std::uint32_t> plain, exclusive;
    int terminated = 0;
    auto exclusiveCallback = [&](const ExclusiveCallbackMessage& message) {
        if (auto* record = std::get_if<std::shared_ptr<SystemEvent>>(&message))
            exclusive.push_back((*record)->eventType);
        else
            ++terminated;
        return EventConsumptionStatus::consumed;
    };
    auto removeFirst = listener.setExclusiveCallback(exclusiveCallback);
    desk.user().press(keyK);
    desk.loop().runUntilIdle();
    EXPECT_TRUE(exclusive.empty()); // no category retained, no tap on
    EXPECT_EQ(notesKeys(), 2u);

    listener.addEventCallback({Category::keyPress, Category::click}, appendTo(plain));
    desk.user().press(keyK);
    desk.user().click(onSave);
    desk.loop().runUntilIdle();
    EXPECT_EQ(exclusive, (std::vector<std::uint32_t>{EventType::keyDown, EventType::keyUp, EventType::leftMouseDown,
                                                     EventType::leftMouseUp}));
    EXPECT_TRUE(plain.empty());
    EXPECT_EQ(notesKeys(), 2u);   // swallowed
    EXPECT_EQ(notesClicks(), 2u); // a click cannot be swallowed

    std::vector<std::uint32_t> second;
    auto removeSecond = listener.setExclusiveCallback([&](const ExclusiveCallbackMessage& message) {
        if (auto* record = std::get_if<std::shared_ptr<SystemEvent>>(&message)) second.push_back((*record)->eventType);
        return EventConsumptionStatus::unconsumed;
    });
    EXPECT_EQ(terminated, 1);
    removeFirst();
    EXPECT_TRUE(listener.hasExclusiveCallback());
    desk.user().keyDown(keyK);
    desk.loop().runUntilIdle();
    EXPECT_EQ(second, std::vector<std::uint32_t>{EventType::keyDown});
    EXPECT_EQ(notesKeys(), 3u);

    removeSecond();
    EXPECT_EQ(terminated, 1);
    desk.user().keyDown(keyK);
    desk.loop().runUntilIdle();
    EXPECT_EQ(plain, std::vector<std::uint32_t>{EventType::keyDown});
}

// Where keys must be grabbed beforehand, every key is grabbed exactly while an exclusive callback is installed.
TEST_F(Listener, swallowingAllKeysLastsWhileAnExclusiveCallbackIsInstalled) {
    const auto& calls = desk.eventTaps().swallowingAllKeysCalls();
    auto exclusive = [](const ExclusiveCallbackMessage&) { return EventConsumptionStatus::consumed; };
    auto removeFirst = listener.setExclusiveCallback(exclusive);
    auto removeSecond = listener.setExclusiveCallback(exclusive);
    EXPECT_EQ(calls, std::vector<bool>{true});
    removeFirst(); // replaced already: the second stays
    EXPECT_EQ(calls, std::vector<bool>{true});
    removeSecond();
    removeSecond();
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));

    {
        SystemEventListener second(desk.eventTaps(), desk.accessibility(), desk.loop(), log,
                                   [](const platform::RawEvent&) { return std::shared_ptr<SystemEvent>(); });
        auto keep = second.setExclusiveCallback(exclusive);
    }
    EXPECT_EQ(calls, (std::vector<bool>{true, false, true, false}));
}

TEST_F(Listener, theTapsHearEveryOwnersSwallowableKeysTogether) {
    const platform::KeyChord escape{53, 0}, returnWithShift{36, 0x20000}, f1{122, 0};
    auto hotkeys = listener.swallowableKeysSetter();
    auto wait = listener.swallowableKeysSetter();
    const auto& named = desk.eventTaps().namedSwallowableKeys();
    hotkeys({escape, f1});
    wait({returnWithShift, escape});
    EXPECT_EQ(named, (std::vector<platform::KeyChord>{escape, f1, returnWithShift}));
    // One owner's new set replaces only its own.
    hotkeys({f1});
    EXPECT_EQ(named, (std::vector<platform::KeyChord>{f1, returnWithShift, escape}));
    wait({});
    EXPECT_EQ(named, std::vector<platform::KeyChord>{f1});
}

TEST_F(Listener, aTapSwitchedOffBySystemIsLoggedAndSwitchedBackOn) {
    std::vector<std::uint32_t> seen;
    listener.addEventCallback({Category::keyPress}, appendTo(seen));
    auto& taps = desk.eventTaps();
    taps.disableTap(*listener.keyEventTap(), sim::TapDisableCause::timeout);
    EXPECT_FALSE(taps.isEnabled(*listener.keyEventTap()));
    desk.loop().runUntilIdle();
    EXPECT_TRUE(taps.isEnabled(*listener.keyEventTap()));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Event tap disabled: tapDisabledByTimeout");
    EXPECT_TRUE(log.echoes[0]);

    taps.disableTap(*listener.keyEventTap(), sim::TapDisableCause::userInput);
    desk.loop().runUntilIdle();
    EXPECT_EQ(log.lines.back(), "Event tap disabled: tapDisabledByUserInput");
    EXPECT_FALSE(log.echoes.back());
    EXPECT_TRUE(taps.isEnabled(*listener.keyEventTap()));
    EXPECT_TRUE(seen.empty()); // no callback sees the notices
}

TEST_F(Listener, trustLostAndRegainedIsNoticedWithinASecond) {
    std::vector<std::uint32_t> seen;
    listener.addEventCallback({Category::keyPress}, appendTo(seen));
    desk.loop().advance(300ms);
    desk.accessibility().setTrusted(false);
    desk.user().keyDown(keyK); // passes unheard while untrusted, before the poll notices
    desk.loop().runUntilIdle();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(notesKeys(), 1u);
    EXPECT_EQ(enabledTaps(), std::set<std::string>{"key"});
    desk.loop().advance(700ms);
    EXPECT_TRUE(enabledTaps().empty());
    EXPECT_EQ(listener.retainCount(Category::keyPress), 1);

    desk.accessibility().setTrusted(true);
    desk.loop().advance(999ms);
    EXPECT_TRUE(enabledTaps().empty());
    desk.loop().advance(1ms);
    EXPECT_EQ(enabledTaps(), std::set<std::string>{"key"});
    desk.user().keyDown(keyK);
    desk.loop().runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::uint32_t>{EventType::keyDown});
}

TEST(ListenerTapFailure, aRefusedTapStaysAbsentAndIsCreatedOnceTrustIsGranted) {
    auto desk = sim::testing::fixtureDesktop("notes-frontmost.json");
    testing::RecordingLog log;
    desk.accessibility().setTrusted(false);
    desk.eventTaps().failNextTapCreation();
    std::vector<std::uint32_t> seen;
    SystemEventListener listener(
        desk.eventTaps(), desk.accessibility(), desk.loop(), log, [&](const platform::RawEvent& raw) {
            return std::make_shared<GenericSystemEvent>(raw.type, SystemTime{}, AccessibilityDataType::generic({}));
        });
    EXPECT_FALSE(listener.keyEventTap());
    EXPECT_TRUE(listener.mouseEventTap() && listener.flagsEventTap());
    EXPECT_EQ(log.echoedLines, std::vector<std::string>{"Couldn't create event tap for event mask 0xc00"});
    EXPECT_EQ(log.lines, log.echoedLines);
    listener.addEventCallback({Category::all}, [&](const auto& e) { seen.push_back(e->eventType); });
    desk.user().click(onSave);
    desk.loop().runUntilIdle();
    EXPECT_TRUE(seen.empty()); // untrusted

    desk.accessibility().setTrusted(true);
    desk.loop().advance(1s);
    ASSERT_TRUE(listener.keyEventTap());
    EXPECT_TRUE(desk.eventTaps().isEnabled(*listener.keyEventTap()));
    desk.user().press(keyK);
    desk.loop().runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{EventType::keyDown, EventType::keyUp}));
}

// The real desktop's tree hears of a focus change after the keys the change was for: it answers from what it
// was told, and what a press read or a fresh read of the focus finds.
struct FocusHeardLate final : platform::AccessibilityTree {
    explicit FocusHeardLate(platform::AccessibilityTree& tree) : inner(tree) {}
    platform::AccessibilityTree& inner;
    bool secure = false;
    std::optional<bool> foundAtPress; // none: the press leaves the focus where it was
    int focusReads = 0;

    bool isSecureTextFocused() override { return secure; }
    void readFocusedElement() override {
        ++focusReads;
        secure = inner.isSecureTextFocused();
    }
    bool isSecureTextAfterPress(Point) override {
        if (foundAtPress) secure = *foundAtPress;
        return secure;
    }
    bool isProcessTrusted(bool prompt) override { return inner.isProcessTrusted(prompt); }
    platform::AXElement systemWide() override { return inner.systemWide(); }
    platform::AXElement application(platform::Pid pid) override { return inner.application(pid); }
    std::expected<platform::Pid, platform::AXError> pid(const platform::AXElement& e) override { return inner.pid(e); }
    std::expected<platform::AXValue, platform::AXError> attribute(const platform::AXElement& e, std::string_view name) override {
        return inner.attribute(e, name);
    }
    std::expected<void, platform::AXError> setAttribute(const platform::AXElement& e, std::string_view name,
                                                        const platform::AXValue& value) override {
        return inner.setAttribute(e, name, value);
    }
    std::expected<std::vector<std::string>, platform::AXError> actionNames(const platform::AXElement& e) override {
        return inner.actionNames(e);
    }
    std::expected<void, platform::AXError> performAction(const platform::AXElement& e, std::string_view action) override {
        return inner.performAction(e, action);
    }
    std::expected<platform::AXElement, platform::AXError> elementAtPosition(const platform::AXElement& root, Point p) override {
        return inner.elementAtPosition(root, p);
    }
    std::expected<platform::ObserverId, platform::AXError> createObserver(platform::Pid pid, platform::AXObserverCallback callback) override {
        return inner.createObserver(pid, std::move(callback));
    }
    std::expected<void, platform::AXError> addNotification(platform::ObserverId observer, const platform::AXElement& e,
                                                           std::string_view name) override {
        return inner.addNotification(observer, e, name);
    }
    void removeObserver(platform::ObserverId observer) override { inner.removeObserver(observer); }
};

struct SecureInput : ::testing::Test {
    sim::SimDesktop desk = sim::testing::fixtureDesktop("notes-frontmost.json");
    testing::RecordingLog log;
    FocusHeardLate tree{desk.accessibility()};
    SystemEventListener listener{desk.eventTaps(), tree, desk.loop(), log, [this](const platform::RawEvent& raw) {
                                     return std::make_shared<GenericSystemEvent>(raw.type, desk.loop().wallNow(),
                                                                                 AccessibilityDataType::generic({}));
                                 }};
    // What the plain callback heard ("1" a press, "10" a key down, …), and "hotkey 10" where the consuming one
    // heard a key, in the order heard.
    std::vector<std::string> heard;
    void listen() {
        listener.addEventCallback({Category::all}, [this](const auto& e) { heard.push_back(std::to_string(e->eventType)); });
        listener.addEventConsumingCallback({Category::keyPress}, [this](const auto& e) {
            if (e->eventType == EventType::keyDown || e->eventType == EventType::keyUp)
                heard.push_back("hotkey " + std::to_string(e->eventType));
            return EventConsumptionStatus::unconsumed;
        });
    }
};

// A click and typing at once (a password manager's auto-type): the keys come before the tree has heard where
// the focus went, and wait for the click to be read.
TEST_F(SecureInput, keysRightAfterAClickWaitForItAndAreLeftOutWhenItMayHaveFocusedAPasswordField) {
    const std::vector<std::string> leftOut{"hotkey 10", "hotkey 11", "1", "2"}, kept{"hotkey 10", "hotkey 11", "1", "2", "10", "11"};
    struct Case {
        std::optional<bool> foundAtPress;
        bool focusedBefore;
        bool focusedBeforeTheKey; // what the tree heard between the click and the key
        std::vector<std::string> heard;
    };
    const std::vector<Case> cases{
        {true, false, false, leftOut},       // a password field, or nothing readable, at the press
        {false, false, false, kept},         // a plain field: the keys follow the click, in order
        {std::nullopt, true, true, leftOut}, // a button: the password field keeps the focus
        // Out of a password field into a plain one: the keys typed after the click are the plain field's, though
        // the tree still said password when they came.
        {false, true, true, kept},
        {false, false, true, leftOut}, // the focus heard moving into a password field after the click
    };
    listen();
    for (const auto& c : cases) {
        heard.clear();
        tree.foundAtPress = c.foundAtPress;
        tree.secure = c.focusedBefore;
        desk.user().click(onSave);
        desk.loop().post([&] { tree.secure = c.focusedBeforeTheKey; });
        desk.user().press(keyK);
        desk.loop().runUntilIdle();
        // The hotkeys hear each key at once; the listeners after the click.
        EXPECT_EQ(heard, c.heard) << c.foundAtPress.value_or(false) << c.focusedBefore << c.focusedBeforeTheKey;
    }
    // With no click being read, keys are heard as they come.
    tree.secure = false;
    heard.clear();
    desk.user().press(keyK);
    desk.loop().runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"10", "hotkey 10", "11", "hotkey 11"}));
}

TEST_F(SecureInput, aPasswordFieldFocusedBeforeTheRecordingStartsIsNoticedWhenKeysAreFirstListenedTo) {
    axtest::focusedPasswordField(desk, "com.example.notes");
    ASSERT_TRUE(desk.accessibility().isSecureTextFocused());
    listener.addEventCallback({Category::modifiersChanged}, [](const auto&) {});
    EXPECT_EQ(tree.focusReads, 0);
    listen();
    EXPECT_EQ(tree.focusReads, 1);
    desk.user().type("pw");
    desk.loop().runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"hotkey 10", "hotkey 11", "hotkey 10", "hotkey 11"}));
}

TEST(ListenerLifetime, removersAndTapsOutliveTheListenerHarmlessly) {
    auto desk = sim::testing::fixtureDesktop("notes-frontmost.json");
    testing::RecordingLog log;
    EventCallbackRemover remove;
    {
        SystemEventListener listener(
            desk.eventTaps(), desk.accessibility(), desk.loop(), log, [](const platform::RawEvent& raw) {
                return std::make_shared<GenericSystemEvent>(raw.type, SystemTime{}, AccessibilityDataType::generic({}));
            });
        remove = listener.addEventCallback({Category::all}, [](const auto&) {});
        desk.user().click(onSave);
    }
    desk.loop().advance(2s);
    remove();
    EXPECT_EQ(desk.app("com.example.notes").clicks().size(), 2u);
}

} // namespace
} // namespace quillory
