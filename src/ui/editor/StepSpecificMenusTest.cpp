#include "ui/editor/StepSpecificMenus.h"

#include "actions/ScriptActions.h"
#include "core/ManualRunLoop.h"
#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimWindows.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

struct CountingSaver final : MacroSaver {
    void save() override { ++saves; }
    int saves = 0;
};

std::vector<std::string> lines(const platform::Menu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items) out.push_back((item.state == platform::CheckState::on ? "✓ " : "") + item.title);
    return out;
}


struct StepMenus : ::testing::Test {
    ManualRunLoop loop;
    UndoManager undo{loop};
    CountingSaver saver;
    sim::SimAlerts alerts{loop};
    std::shared_ptr<platform::Window> window = std::make_shared<sim::SimWindow>();
    int renders = 0;
    std::vector<std::shared_ptr<Macro>> macros;
    std::shared_ptr<Macro> selected;
    StepSpecificMenuServices services{
        {{undo, saver, [this] { return selected; }}, [this] { ++renders; }, {}, [this] { saver.save(); }},
        undo,
        [this] { return macros; },
        [this] { return selected; },
        alerts,
        [this] { return window; }};

    // A choice is one user event: the undo history groups what one turn of the loop registers.
    void choose(const platform::Menu& menu, std::string_view title) {
        for (const auto& item : menu.items)
            if (item.title == title) {
                loop.post([&item] { item.onSelect(item); });
                loop.runUntilIdle();
                return;
            }
        ADD_FAILURE() << "no item " << title;
    }

    std::shared_ptr<Macro> macro(std::string name, std::vector<std::shared_ptr<Action>> steps = {}) {
        auto m = Macro::make({loop, saver, undo}, std::move(name), std::move(steps), 1);
        macros.push_back(m);
        return m;
    }
};

TEST_F(StepMenus, theMenuBarItemMenuOffersBothWaysOfMatching) {
    const auto step = std::make_shared<MenuBarItemSelectAction>(TopLevelMenuBarItemHandle{}, std::vector<std::string>{"View", "Show Sidebar"},
                                                                MenuItemClickTargetStrategy::exactMatch, ModifierSet{}, 0, std::nullopt);
    const auto menu = menuBarItemStrategyMenu(step, services);
    EXPECT_EQ(menu.title, "Alternatives");
    EXPECT_EQ(lines(menu), (std::vector<std::string>{step->toggleableWordLastMenuItemPathElement(), "✓ Show Sidebar"}));
    choose(menu, menu.items[0].title);
    EXPECT_EQ(step->clickTargetStrategy(), MenuItemClickTargetStrategy::toggleableWordSuffix);
    EXPECT_EQ(saver.saves, 1);
    EXPECT_EQ(renders, 1);
    EXPECT_FALSE(undo.canUndo());

    const auto plain = std::make_shared<MenuBarItemSelectAction>(TopLevelMenuBarItemHandle{}, std::vector<std::string>{"File", "Export"},
                                                                 MenuItemClickTargetStrategy::exactMatch, ModifierSet{}, 0, std::nullopt);
    EXPECT_EQ(lines(menuBarItemStrategyMenu(plain, services)), (std::vector<std::string>{"", "✓ Export"}));
}

TEST_F(StepMenus, thePasteMenuTicksOneKindAndEveryChoiceIsAnUndoStep) {
    const auto step = std::make_shared<PasteAction>(std::nullopt, 0, "hello", PasteStrategy::pasteText);
    const auto menu = pasteTypeMenu(step, services);
    EXPECT_EQ(lines(menu), (std::vector<std::string>{"Paste current clipboard", "✓ Paste text"}));
    choose(menu, "Paste text");
    EXPECT_EQ(undo.undoActionName(), "Change Paste Type");
    choose(menu, "Paste current clipboard");
    EXPECT_EQ(step->pasteStrategy(), PasteStrategy::pasteCurrentClipboard);
    EXPECT_EQ(saver.saves, 2);
    undo.undo();
    EXPECT_EQ(step->pasteStrategy(), PasteStrategy::pasteText);
    EXPECT_EQ(saver.saves, 3);
    EXPECT_EQ(renders, 3);
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(StepMenus, theRunMacroMenuLeavesOutTheSelectedMacroAndTheCurrentTarget) {
    const auto step = std::make_shared<ExecuteQuilloryMacroAction>(0, std::nullopt);
    selected = macro("Edited", {step});
    const auto a = macro("A");
    const auto b = macro("B");
    const auto first = runMacroMenu(step, services);
    EXPECT_EQ(first.title, "Macros");
    EXPECT_EQ(lines(first), (std::vector<std::string>{"A", "B"}));
    choose(first, "A");
    EXPECT_EQ(step->macroID(), a->id());
    // The first choice for a new step cannot be undone; the next one goes back to it.
    EXPECT_FALSE(undo.canUndo());
    const auto second = runMacroMenu(step, services);
    EXPECT_EQ(lines(second), std::vector<std::string>{"B"});
    choose(second, "B");
    EXPECT_EQ(undo.undoActionName(), "Change Macro");
    undo.undo();
    EXPECT_EQ(step->macroID(), a->id());
    EXPECT_TRUE(alerts.shown().empty());

    macros = {selected};
    EXPECT_TRUE(runMacroMenu(step, services).items.empty());
}

TEST_F(StepMenus, choosingAMacroThatRunsThisOneWarnsAndStillChoosesIt) {
    const auto step = std::make_shared<ExecuteQuilloryMacroAction>(0, std::nullopt);
    selected = macro("Edited", {step});
    const auto loops = macro("Loops back", {std::make_shared<ExecuteQuilloryMacroAction>(0, selected->id())});
    choose(runMacroMenu(step, services), "Loops back");
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].spec.messageText, "These macros reference each other");
    EXPECT_EQ(step->macroID(), loops->id());

    // Without the main window the choice is made without a warning.
    window = nullptr;
    const auto other = std::make_shared<ExecuteQuilloryMacroAction>(0, std::nullopt);
    choose(runMacroMenu(other, services), "Loops back");
    EXPECT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(other->macroID(), loops->id());
}

TEST_F(StepMenus, onlyStepsWithOneSettingGetAMenu) {
    EXPECT_TRUE(actionSpecificMenu(std::make_shared<PasteAction>(std::nullopt, 0, "", PasteStrategy::pasteText), services));
    EXPECT_FALSE(actionSpecificMenu(std::make_shared<ExecuteAppleScriptAction>(0, "beep"), services));
    platform::MenuItem stray;
    pasteActionMenuItemSelected(&stray, services);
    executeQuilloryMacroActionMenuItemSelected(nullptr, services);
    EXPECT_EQ(saver.saves, 0);
}

} // namespace
} // namespace quillory
