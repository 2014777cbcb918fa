#include "ui/editor/StepSpecificMenus.h"

#include "actions/ExecuteAppleScriptAction.h"
#include "actions/ExecuteAppleShortcutAction.h"
#include "core/ManualRunLoop.h"
#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimWindows.h"
#include "model/testing/MacroSaverTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using quillory::testing::CountingSaver;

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

// The undo belongs to the store's history and holds the step the menu was built for: it still runs once the menu
// and every other holder of the step are gone.
TEST_F(StepMenus, aChoicesUndoHoldsItsStepWhenNothingElseDoes) {
    std::weak_ptr<PasteAction> weak;
    {
        const auto step = std::make_shared<PasteAction>(std::nullopt, 0, "hello", PasteStrategy::pasteText);
        weak = step;
        choose(pasteTypeMenu(step, services), "Paste current clipboard");
    }
    const auto held = weak.lock();
    ASSERT_TRUE(held);
    const auto saves = saver.saves;
    undo.undo();
    EXPECT_EQ(held->pasteStrategy(), PasteStrategy::pasteText);
    EXPECT_EQ(saver.saves, saves + 1);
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

TEST_F(StepMenus, theShortcutMenuSortsByNameWithFoldersLastAndEachChoiceAfterTheFirstUndoes) {
    using E = ShortcutElement;
    std::optional<std::vector<ShortcutElement>> library = std::vector<ShortcutElement>{
        {E::Folder{"Z", {"y", "X"}}}, {E::Shortcut{"b"}}, {E::Folder{"Empty", {}}}, {E::Shortcut{"A"}}};
    services.listShortcuts = [&] { return library; };
    const auto step = std::make_shared<ExecuteAppleShortcutAction>(0, std::nullopt);
    const auto menu = runAppleShortcutMenu(step, services);
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->autoenablesItems);
    EXPECT_EQ(lines(*menu), (std::vector<std::string>{"A", "b", "Z", "   X", "   y"}));
    std::vector<bool> enabled;
    for (const auto& item : menu->items) enabled.push_back(item.enabled && item.onSelect);
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, false, true, true}));
    EXPECT_FALSE(menu->items[2].representedObject.has_value());

    choose(*menu, "   X");
    EXPECT_EQ(step->shortcutName(), "X");
    EXPECT_FALSE(undo.canUndo()) << "the first choice for a new step cannot be undone";
    choose(*runAppleShortcutMenu(step, services), "b");
    EXPECT_EQ(undo.undoActionName(), "Change Shortcut");
    undo.undo();
    EXPECT_EQ(step->shortcutName(), "X");
    EXPECT_EQ(renders, 3);
    EXPECT_FALSE(undo.canRedo());
    EXPECT_TRUE(actionSpecificMenu(step, services));

    library.reset();
    EXPECT_FALSE(runAppleShortcutMenu(step, services)) << "no list, no menu";
    EXPECT_FALSE(actionSpecificMenu(step, services));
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
