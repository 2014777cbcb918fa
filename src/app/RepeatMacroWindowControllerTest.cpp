#include "app/AppContext.h"
#include "app/testing/AppTesting.h"
#include "app/RepeatMacroWindowController.h"
#include "model/Macro.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using platform::controlModifierFlag;
using platform::shiftModifierFlag;

struct RepeatPrompt : ::testing::Test {
    sim::SimDesktop desk;
    testing::SimulatedServices simulated{desk};
    AppContext app{simulated.services, {.storeOnly = true}};
    std::vector<KeyboardShortcutAction> sent;
    Subscription bus = app.keyboardShortcutActionSubject.subscribe([this](const KeyboardShortcutAction& c) { sent.push_back(c); });
    RepeatMacroWindowController prompt{{desk.windows(), desk.loop().mainQueue(),
                                        {app.store(), desk.defaults(), desk.inputState(), desk.keyboardLayout(),
                                         desk.appHost(), app.keyboardShortcutActionSubject}}};

    std::shared_ptr<Macro> macroNamed(const std::string& name) {
        app.store().addMacro(name);
        return app.store().selectedMacro();
    }
    // A key pressed while the program's windows have the keyboard; true when something passed it on.
    // `heldWhenHandled`: what the server says is held by the time the program handles it, when not `held`.
    bool press(std::string_view keyName, std::uint64_t held = 0, std::optional<std::uint64_t> heldWhenHandled = {}) {
        desk.model().heldFlags = heldWhenHandled.value_or(held);
        const auto code = desk.keyboardLayout().codeForKeyName(keyName);
        EXPECT_TRUE(code) << keyName;
        const bool passed = desk.appHost().deliverLocal({platform::EventType::keyDown, *code, held, {}, {}}).has_value();
        desk.loop().runUntilIdle();
        return passed;
    }
    RepeatMacroViewController& view() { return prompt.repeatMacroViewController(); }
    const platform::ViewNode* node(std::string_view id) { return prompt.window()->content()->find(id); }
};

TEST_F(RepeatPrompt, showsInFrontCentredAndFloatingWithTheMacroNamedAndTheLastCount) {
    desk.defaults().set(lastUsedRepeatMacroCountKey, 4);
    prompt.show(RepeatMacroLabelMacro{macroNamed("Sign mail")});
    desk.loop().runUntilIdle();
    const auto& window = *prompt.window();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isKey());
    EXPECT_EQ(window.frame().size, (Size{268, 88}));
    EXPECT_EQ(window.frame(), platform::centeredFrame(desk.screens().screens().front().visibleFrame, {268, 88}));
    EXPECT_EQ(node("repeatLabel")->attrs.text, "Repeat ");
    EXPECT_EQ(node("repeatSubject")->attrs.text, "Sign mail");
    EXPECT_EQ(node("repeatSubject")->attrs.foreground, "green2");
    EXPECT_EQ(node("repeatCount")->attrs.value, "4");
    EXPECT_TRUE(node("repeatCount")->attrs.focused);
    EXPECT_EQ(node("repeatTimes")->attrs.text, "times");

    prompt.show(RepeatMacroLabelLastRecorded{});
    desk.loop().runUntilIdle();
    EXPECT_EQ(node("repeatSubject")->attrs.text, "last recorded macro");
}

TEST_F(RepeatPrompt, theFieldTakesOnlyWholeNumbersOfSixCharactersAndNamesTheTimes) {
    prompt.show(RepeatMacroLabelMacro{macroNamed("A")});
    struct Case {
        std::string start, typed, text, times;
    } cases[] = {
        {"5", "1", "1", "time"},       {"5", "", "", "times"},         {"5", "0", "0", "times"},
        {"5", "2", "2", "times"},      {"5", "-1", "-1", "times"},     {"5", "1234567", "123456", "times"},
        {"5", "5a", "5", "times"},     {"5", "5 ", "5", "times"},      {"5", "-", "5", "times"},
        {"5", "+7", "+7", "times"},
    };
    for (const auto& c : cases) {
        view().edit(c.start);
        view().edit(c.typed);
        EXPECT_EQ(view().text(), c.text) << c.typed;
        EXPECT_EQ(view().timesText(), c.times) << c.typed;
        EXPECT_EQ(view().numberFieldWidth(), 22.0 * static_cast<double>(c.text.size())) << c.typed;
    }
}

TEST_F(RepeatPrompt, arrowsAndControlKeysStepTheCountAndOtherKeysReachTheField) {
    prompt.show(RepeatMacroLabelMacro{macroNamed("A")});
    struct Case {
        std::string start, key;
        std::uint64_t held;
        std::string text;
        bool passedOn;
    } cases[] = {
        {"5", "upArrow", 0, "6", false},
        {"5", "upArrow", shiftModifierFlag, "15", false},
        {"5", "downArrow", shiftModifierFlag, "1", false},
        {"1", "downArrow", 0, "1", false},
        {"0", "downArrow", 0, "1", false},
        {"", "downArrow", 0, "1", false},
        {"-4", "downArrow", 0, "1", false},
        {"", "upArrow", 0, "1", false},
        {"999999", "upArrow", 0, "999999", false},
        {"999995", "upArrow", shiftModifierFlag, "999999", false},
        // Caps Lock makes the held set more than Shift alone.
        {"5", "upArrow", shiftModifierFlag | platform::capsLockModifierFlag, "6", false},
        {"5", "p", controlModifierFlag, "6", false},
        {"5", "p", controlModifierFlag | shiftModifierFlag, "15", false},
        {"5", "n", controlModifierFlag, "4", false},
        {"5", "n", controlModifierFlag | shiftModifierFlag, "1", false},
        {"5", "p", controlModifierFlag | platform::capsLockModifierFlag, "5", true},
        {"5", "p", controlModifierFlag | platform::commandModifierFlag, "5", true},
        {"5", "p", 0, "5", true},
    };
    for (const auto& c : cases) {
        view().edit(c.start);
        EXPECT_EQ(press(c.key, c.held), c.passedOn) << c.start << " " << c.key;
        EXPECT_EQ(view().text(), c.text) << c.start << " " << c.key;
    }
    // A quick chord under load: the modifiers come from the key press, not from what is held when it is handled.
    view().edit("5");
    EXPECT_FALSE(press("upArrow", shiftModifierFlag, 0));
    EXPECT_EQ(view().text(), "15");
    EXPECT_FALSE(press("p", controlModifierFlag, shiftModifierFlag));
    EXPECT_EQ(view().text(), "16");
    EXPECT_FALSE(press("downArrow", 0, shiftModifierFlag));
    EXPECT_EQ(view().text(), "15");
    EXPECT_TRUE(sent.empty());
}

TEST_F(RepeatPrompt, returnSendsTheRepeatStoresTheCountAndCloses) {
    const auto macro = macroNamed("A");
    prompt.show(RepeatMacroLabelMacro{macro});
    view().edit("3");
    EXPECT_FALSE(press("return", platform::commandModifierFlag));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], KeyboardShortcutAction(command::RepeatMacro{macro->id(), 3}));
    EXPECT_EQ(platform::integer(desk.defaults(), lastUsedRepeatMacroCountKey), 3);
    EXPECT_FALSE(prompt.window()->isVisible());

    prompt.show(RepeatMacroLabelMacro{macro});
    EXPECT_EQ(view().text(), "3");
}

TEST_F(RepeatPrompt, returnWithNoCountOrOneBelowOneSendsNothingAndStays) {
    prompt.show(RepeatMacroLabelMacro{macroNamed("A")});
    for (const std::string text : {"", "0", "-3"}) {
        view().edit("7");
        view().edit(text);
        EXPECT_FALSE(press("return")) << text;
        EXPECT_TRUE(prompt.window()->isVisible()) << text;
    }
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(desk.defaults().object(lastUsedRepeatMacroCountKey));
}

TEST_F(RepeatPrompt, theLastRecordedMacroIsTakenWhenConfirmedAndWithoutOneTheBeepCloses) {
    prompt.show(RepeatMacroLabelLastRecorded{});
    view().edit("2");
    EXPECT_TRUE(press("return"));
    EXPECT_EQ(desk.appHost().beeps(), 1);
    EXPECT_FALSE(prompt.window()->isVisible());
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(platform::integer(desk.defaults(), lastUsedRepeatMacroCountKey), 2);

    const auto macro = macroNamed("Recorded");
    app.store().lastRecordedMacroID = macro->id();
    prompt.show(RepeatMacroLabelLastRecorded{});
    EXPECT_FALSE(press("return"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], KeyboardShortcutAction(command::RepeatMacro{macro->id(), 2}));
}

TEST_F(RepeatPrompt, escapeOrLosingTheKeyboardClosesWithoutStoringAndHiddenKeysAreLeftAlone) {
    prompt.show(RepeatMacroLabelMacro{macroNamed("A")});
    view().edit("9");
    EXPECT_FALSE(press("escape", shiftModifierFlag));
    EXPECT_FALSE(prompt.window()->isVisible());

    prompt.show(RepeatMacroLabelMacro{macroNamed("B")});
    // A click in another window of the program takes the keyboard from the prompt.
    const auto other = desk.windows().create({});
    other->makeKeyAndOrderFront();
    EXPECT_FALSE(prompt.window()->isVisible());
    EXPECT_TRUE(press("return"));
    EXPECT_TRUE(press("upArrow"));
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(desk.defaults().object(lastUsedRepeatMacroCountKey));
}

} // namespace
} // namespace quillory
