// Naming a freshly recorded macro after its steps.

#include "actions/ActionStepFactory.h"
#include "actions/ActivateAppAction.h"
#include "actions/NewTabNavigationAction.h"
#include "actions/SystemClickAction.h"
#include "actions/TypedTextAction.h"
#include "core/ManualRunLoop.h"
#include "core/Text.h"
#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"
#include "model/testing/MacroSaverTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using Steps = std::vector<std::shared_ptr<Action>>;

using quillory::testing::CountingSaver;

const AccessibilityApp notes{"Notes", "com.example.notes"};

std::shared_ptr<Action> click(ClickTargetStrategy strategy, AccessibilityApp app = notes) {
    return std::make_shared<SystemClickAction>(1, 1, 0, std::move(strategy), std::nullopt,
                                               std::vector<NeighboringElement>{}, ModifierSet{}, Point{10, 10},
                                               Point{5, 5}, std::move(app), std::nullopt, false, 100, std::nullopt);
}
std::shared_ptr<Action> activate(AccessibilityApp app = notes) {
    return std::make_shared<ActivateAppAction>(std::move(app), std::nullopt, 100);
}
std::shared_ptr<Action> typing(std::string text, AccessibilityApp app = notes) {
    return std::make_shared<TypedTextAction>(std::vector<std::string>{std::move(text)}, 0, std::move(app),
                                             std::nullopt);
}
std::shared_ptr<Action> newTab(std::string url) {
    return std::make_shared<NewTabNavigationAction>(applicationOf(ExtensionSupportedBrowser::chrome), std::move(url),
                                                    std::nullopt, std::nullopt, 0);
}

class MacroNameSuggestion : public ::testing::Test {
protected:
    // The name a recording of these steps into a macro of that name ends with.
    std::string suggested(Steps steps, std::string name = "Scratch") {
        auto macro = Macro::make(context, std::move(name), std::move(steps), 1);
        macro->suggestNameFromActions(factory);
        return macro->name.get();
    }
    std::string capitalizedTitle(const std::shared_ptr<Action>& step) {
        return text::capitalizedFirstCharacter(step->title());
    }

    ManualRunLoop loop;
    CountingSaver saver;
    UndoManager undo{loop};
    MacroContext context{loop, saver, undo};
    ActionStepFactory factory;
};

TEST_F(MacroNameSuggestion, oneElementClickNamesTheMacroUndoably) {
    auto step = click(ClickTargetStrategy::element());
    auto macro = Macro::make(context, "Scratch", {step}, 1);
    macro->suggestNameFromActions(factory);
    EXPECT_EQ(macro->name.get(), capitalizedTitle(step));
    EXPECT_NE(macro->name.get(), "Scratch");
    EXPECT_EQ(undo.undoActionName(), "Change Macro Name");
    undo.undo();
    EXPECT_EQ(macro->name.get(), "Scratch");
}

TEST_F(MacroNameSuggestion, namesOnlyShortMacrosOfPlainMeaning) {
    auto toggleClick = click(ClickTargetStrategy::toggleableWordElement());
    auto typed = typing("hello");
    auto typedInRenamedNotes = typing("hi", {"Notes (renamed)", "com.example.notes"});
    auto textStep = typing("x");

    EXPECT_EQ(suggested({toggleClick}), capitalizedTitle(toggleClick));
    EXPECT_EQ(suggested({typed}, "Untitled 3"), capitalizedTitle(typed));
    EXPECT_EQ(suggested({typed}, "Groceries"), "Groceries");
    EXPECT_EQ(suggested({click(ClickTargetStrategy::windowRelative())}), "Scratch");
    EXPECT_EQ(suggested({click(ClickTargetStrategy::screenRelative())}), "Scratch");
    EXPECT_EQ(suggested({newTab("https://www.example.com/path")}), "Open www.example.com");
    auto hostless = newTab("not a url");
    EXPECT_EQ(suggested({hostless}), capitalizedTitle(hostless));

    EXPECT_EQ(suggested({activate(), typedInRenamedNotes}), capitalizedTitle(typedInRenamedNotes) + " in Notes");
    EXPECT_EQ(suggested({activate(), click(ClickTargetStrategy::element())}).ends_with(" in Notes"), true);
    EXPECT_EQ(suggested({activate(), toggleClick}), "Scratch");
    EXPECT_EQ(suggested({activate(), typing("x", {"Mail", "com.example.mail"})}), "Scratch");
    EXPECT_EQ(suggested({textStep, textStep}), "Scratch");
    EXPECT_EQ(suggested({activate(), typed, typed}), "Scratch");
    EXPECT_EQ(suggested({}), "Scratch");
}

} // namespace
} // namespace quillory
