#include "ui/main/KeystrokePillView.h"

#include "input/KeystrokeSystemEvent.h"
#include "model/testing/RecordingLogTesting.h"
#include "platform/EventTapHost.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using K = KeyboardKey;
using M = Modifier;

std::shared_ptr<SystemEvent> keyDown(K key, std::uint32_t type = platform::EventType::keyDown) {
    return std::make_shared<KeystrokeSystemEvent>(type, SystemTime{}, AccessibilityDataType{}, key);
}
std::shared_ptr<SystemEvent> modifiers(ModifierSet held) {
    return std::make_shared<ModifiersChangedSystemEvent>(platform::EventType::flagsChanged, SystemTime{},
                                                         AccessibilityDataType{}, std::move(held));
}
std::shared_ptr<SystemEvent> paste() {
    return std::make_shared<PasteSystemEvent>(platform::EventType::keyDown, SystemTime{}, AccessibilityDataType{}, "x");
}
std::shared_ptr<SystemEvent> click() {
    return std::make_shared<GenericSystemEvent>(platform::EventType::leftMouseDown, SystemTime{}, AccessibilityDataType{});
}

struct KeystrokePillViewTest : ::testing::Test {
    sim::SimDesktop desk;
    testing::RecordingLog log;
    SystemEventListener listener{desk.eventTaps(), desk.accessibility(), desk.loop(), log,
                                 [](const platform::RawEvent&) { return std::shared_ptr<SystemEvent>(); }};
    std::vector<std::optional<Keystroke>> reported;
    int redraws = 0;

    KeystrokePillView::Inputs inputs(std::optional<Keystroke> shown = std::nullopt) {
        KeystrokePillView::Inputs made;
        made.keystroke = shown;
        made.emptyText = "Set Hotkey";
        made.recordingInstructionsText = "Type Hotkey...";
        made.onChange = [this](std::optional<Keystroke> k) { reported.push_back(k); };
        return made;
    }
    std::unique_ptr<KeystrokePillView> pill(KeystrokePillView::Inputs with) {
        return std::make_unique<KeystrokePillView>(listener, desk.keyboardLayout(), std::move(with), [this] { ++redraws; });
    }
};

TEST_F(KeystrokePillViewTest, ExclusiveEventTable) {
    using Status = EventConsumptionStatus;
    struct Case {
        std::string what;
        bool allowsUnmodified, allowsEscape;
        std::vector<std::shared_ptr<SystemEvent>> events;
        Status lastStatus;
        std::optional<std::optional<Keystroke>> outcome;  // none: nothing reported, still recording
    };
    const Keystroke cmdK{K::k, {M::command}};
    const std::vector<Case> cases{
        {"escape alone clears", false, false, {keyDown(K::escape)}, Status::consumed, std::optional<Keystroke>()},
        {"escape with a modifier is a hotkey", false, false, {modifiers({M::alt}), keyDown(K::escape)}, Status::consumed,
         Keystroke{K::escape, {M::alt}}},
        {"escape alone recorded when allowed", true, true, {keyDown(K::escape)}, Status::consumed, Keystroke{K::escape, {}}},
        {"plain letter passes through", false, false, {keyDown(K::a)}, Status::unconsumed, std::nullopt},
        {"plain letter recorded when allowed", true, false, {keyDown(K::a)}, Status::consumed, Keystroke{K::a, {}}},
        {"delete alone like any key", false, false, {keyDown(K::deleteKey)}, Status::unconsumed, std::nullopt},
        {"delete with a modifier", false, false, {modifiers({M::command}), keyDown(K::deleteKey)}, Status::consumed,
         Keystroke{K::deleteKey, {M::command}}},
        {"held modifiers, not the event's", false, false, {modifiers({M::command}), keyDown(K::k)}, Status::consumed, cmdK},
        {"modifier changes pass through", false, false, {modifiers({M::alt, M::command})}, Status::unconsumed, std::nullopt},
        {"released modifiers count no more", false, false, {modifiers({M::command}), modifiers({}), keyDown(K::k)},
         Status::unconsumed, std::nullopt},
        {"key up never recorded", true, false, {keyDown(K::k, platform::EventType::keyUp)}, Status::unconsumed, std::nullopt},
        {"mouse passes through", true, false, {click()}, Status::unconsumed, std::nullopt},
        // This desktop pastes with Control-V: the paste event records it, whatever is held or allowed.
        {"paste records the paste chord", false, false, {paste()}, Status::consumed, Keystroke{K::v, {M::control}}},
    };
    desk.keyboardLayout().setClipboardChords(platform::controlClipboardChords);
    for (const auto& c : cases) {
        reported.clear();
        auto with = inputs();
        with.allowsUnmodified = c.allowsUnmodified;
        with.allowsEscape = c.allowsEscape;
        auto shown = pill(with);
        shown->toggleEditing();
        ASSERT_TRUE(listener.hasExclusiveCallback()) << c.what;
        Status last = Status::unconsumed;
        for (const auto& event : c.events) last = listener.handleEvent(event);
        EXPECT_EQ(last, c.lastStatus) << c.what;
        if (c.outcome) {
            EXPECT_EQ(reported, std::vector<std::optional<Keystroke>>{*c.outcome}) << c.what;
            EXPECT_FALSE(shown->isEditing()) << c.what;
            EXPECT_FALSE(listener.hasExclusiveCallback()) << c.what;
        } else {
            EXPECT_TRUE(reported.empty()) << c.what;
            EXPECT_TRUE(shown->isEditing()) << c.what;
        }
    }
}

TEST_F(KeystrokePillViewTest, PasteChordFollowsTheDesktop) {
    desk.keyboardLayout().setClipboardChords(platform::commandClipboardChords);
    auto shown = pill(inputs());
    shown->toggleEditing();
    listener.handleEvent(paste());
    EXPECT_EQ(reported, (std::vector<std::optional<Keystroke>>{Keystroke{K::v, {M::command}}}));
}

TEST_F(KeystrokePillViewTest, TextFollowsRecordingAndHeldModifiers) {
    auto shown = pill(inputs());
    EXPECT_EQ(shown->text(), "Set Hotkey");
    shown->toggleEditing();
    EXPECT_EQ(shown->text(), "Type Hotkey...");
    listener.handleEvent(modifiers({M::alt, M::command}));
    EXPECT_EQ(shown->text(), "⌥⌘");
    listener.handleEvent(modifiers({}));
    EXPECT_EQ(shown->text(), "Type Hotkey...");
    EXPECT_TRUE(reported.empty());

    shown->update(inputs(Keystroke{K::space, {M::alt, M::command}}));
    EXPECT_EQ(shown->text(), "⌥⌘Space");
    auto hidden = inputs(Keystroke{K::f5, {M::fn, M::shift}});
    hidden.shouldHideKey = true;
    shown->update(hidden);
    EXPECT_EQ(shown->text(), "Fn⇧");
    EXPECT_EQ(displayText(Keystroke{K::pageUp, {M::control}}), "⌃Page Up");
    EXPECT_EQ(displayText(Keystroke{K::f5, {M::fn}}), "F5");
}

TEST_F(KeystrokePillViewTest, ClickingWhileRecordingReportsTheUnchangedKeystroke) {
    const Keystroke shownKey{K::r, {M::alt, M::command}};
    auto shown = pill(inputs(shownKey));
    shown->toggleEditing();
    shown->toggleEditing();
    auto empty = pill(inputs());
    empty->toggleEditing();
    empty->toggleEditing();
    EXPECT_EQ(reported, (std::vector<std::optional<Keystroke>>{shownKey, std::nullopt}));
    EXPECT_FALSE(listener.hasExclusiveCallback());
}

TEST_F(KeystrokePillViewTest, ASecondCaptureEndsTheFirstWithoutAReport) {
    auto first = pill(inputs());
    auto second = pill(inputs());
    first->toggleEditing();
    second->toggleEditing();
    EXPECT_FALSE(first->isEditing());
    EXPECT_TRUE(second->isEditing());
    listener.handleEvent(modifiers({M::command}));
    listener.handleEvent(keyDown(K::j));
    EXPECT_EQ(reported, (std::vector<std::optional<Keystroke>>{Keystroke{K::j, {M::command}}}));
    EXPECT_FALSE(first->isEditing());
}

TEST_F(KeystrokePillViewTest, CaptureEndsWithThePillOrWhenTheOwnerShowsSomethingElse) {
    {
        auto gone = pill(inputs());
        gone->toggleEditing();
    }
    EXPECT_FALSE(listener.hasExclusiveCallback());

    auto changed = pill(inputs());
    changed->toggleEditing();
    changed->update(inputs());  // same thing shown: the capture goes on
    EXPECT_TRUE(changed->isEditing());
    changed->update(inputs(Keystroke{K::k, {M::command}}));
    EXPECT_FALSE(changed->isEditing());
    EXPECT_FALSE(listener.hasExclusiveCallback());

    auto ended = pill(inputs());
    ended->toggleEditing();
    ended->endCapture();
    listener.handleEvent(modifiers({M::command}));
    EXPECT_EQ(listener.handleEvent(keyDown(K::k)), EventConsumptionStatus::unconsumed);
    EXPECT_TRUE(reported.empty());
}

TEST_F(KeystrokePillViewTest, RenderFollowsTheStateAndAppearingStartsEditMode) {
    auto with = inputs();
    with.startsInEditMode = true;
    auto shown = pill(with);
    platform::ViewHost host(desk.loop(), [&] { return shown->render(); });
    auto node = host.current();
    EXPECT_EQ(node.attrs.borderWidth, 1);
    EXPECT_EQ(node.attrs.frame.minWidth, 75);
    EXPECT_EQ(node.attrs.foreground, "secondaryText");
    platform::callHandler(node.on.appear);
    host.renderNow();
    EXPECT_TRUE(shown->isEditing());
    EXPECT_EQ(host.current().attrs.borderWidth, 3);
    EXPECT_EQ(host.current().attrs.frame.minWidth, 125);
    EXPECT_EQ(host.current().attrs.borderColor, "midlight");
    platform::callHandler(host.current().on.disappear);
    EXPECT_FALSE(shown->isEditing());
    EXPECT_TRUE(reported.empty());

    shown->update(inputs(Keystroke{K::k, {M::command}}));
    host.renderNow();
    EXPECT_EQ(host.current().attrs.foreground, "primaryText");
    platform::callHandler(host.current().on.hover, true);
    host.renderNow();
    EXPECT_EQ(host.current().attrs.foreground, "secondaryText");
    EXPECT_EQ(host.current().attrs.frame.minWidth, std::nullopt);
}

} // namespace
} // namespace quillory
