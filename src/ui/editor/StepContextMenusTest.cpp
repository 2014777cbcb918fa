#include "ui/editor/StepContextMenus.h"

#include "actions/ActionStepFactory.h"
#include "actions/SystemKeystrokeAction.h"
#include "actions/BrowserKeystrokeAction.h"
#include "actions/TypedTextAction.h"
#include "actions/BrowserTypedTextAction.h"
#include "core/ManualRunLoop.h"
#include "model/IcuDateDetector.h"
#include "model/KeyboardKey.h"
#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"
#include "model/testing/MacroSaverTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> keys;
    for (char c : text) keys.emplace_back(1, c);
    return keys;
}

const AccessibilityApp mail{"Mail", "com.apple.mail"};

std::shared_ptr<Action> typed(std::string_view text) { return std::make_shared<TypedTextAction>(characters(text), 0, mail, std::nullopt); }
std::shared_ptr<Action> browserTyped(std::string_view text) {
    return std::make_shared<BrowserTypedTextAction>(ExtensionSupportedBrowser::firefox, boost::urls::url("https://mail.example.org/inbox"),
                                                    std::nullopt, characters(text), nullptr, 0);
}
std::shared_ptr<Action> browserKey() {
    return std::make_shared<BrowserKeystrokeAction>(ExtensionSupportedBrowser::firefox, boost::urls::url("https://mail.example.org/inbox"),
                                                    std::nullopt, KeyboardKey::returnKey, ModifierSet{}, nullptr, 0);
}
std::shared_ptr<Action> key(std::optional<AccessibilityApp> app = mail, std::optional<AccessibilityApp> previous = std::nullopt) {
    return std::make_shared<SystemKeystrokeAction>(KeyboardKey::returnKey, ModifierSet{}, ModifierSet{}, 0, std::move(app), std::move(previous));
}

std::vector<std::string> titles(const std::vector<platform::MenuItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.separator ? "-" : (item.state == platform::CheckState::on ? "✓ " : "") + item.title);
    return out;
}

struct StepContextMenus : ::testing::Test {
    ManualRunLoop loop;
    LocaleSettings locale{LocaleSettings::Values{"en_US", "gregorian", "UTC"}};
    IcuDateDetector dates{loop, locale};
    std::vector<std::string> calls;
    bool shortcutsTool = false;
    ActionContextMenuServices services{
        {[this](const Uuid& id) { calls.push_back("delete " + id.string()); },
         [this](NewActionType type, NewActionPosition position, const Uuid& id) {
             calls.push_back("add " + std::to_string(static_cast<int>(type)) + (position == NewActionPosition::below ? " below " : " above ") +
                             id.string());
         },
         [this](const Uuid&) { calls.push_back("paste"); }, [this](const Uuid&) { calls.push_back("date"); },
         [this] { calls.push_back("render"); }},
        dates,
        locale,
        [this] { return shortcutsTool; }};
};

TEST_F(StepContextMenus, theMenuEndsAsTheStepsKindAndTextSay) {
    struct Case {
        const char* name;
        std::shared_ptr<Action> step;
        std::vector<std::string> expected;
    } cases[] = {
        {"key press", key(), {"Delete", "Add action above...", "Add action below..."}},
        {"typed text", typed("hello"), {"Delete", "Add action above...", "Add action below...", "-", "Convert to Paste Action"}},
        {"typed date", typed("due March 3, 2026"),
         {"Delete", "Add action above...", "Add action below...", "-", "Convert to Paste Action", "Use Current Date"}},
        {"browser date", browserTyped("due March 3, 2026"), {"Delete", "Add action above...", "Add action below...", "-", "Use Current Date"}},
        {"browser text", browserTyped("hello"), {"Delete", "Add action above...", "Add action below..."}},
    };
    for (const auto& c : cases) EXPECT_EQ(titles(actionContextMenu(c.step, std::nullopt, services).items), c.expected) << c.name;
}

TEST_F(StepContextMenus, theAddSubmenusOfferEveryKindAndTheShortcutOnlyWithItsTool) {
    const auto menu = actionContextMenu(key(), std::nullopt, services);
    EXPECT_EQ(menu.title, "Options");
    const auto& above = menu.items[1];
    EXPECT_EQ(above.submenuTitle, "Add action above...");
    EXPECT_EQ(titles(above.submenu), (std::vector<std::string>{"Type Text", "Paste Text", "Type Current Date", "Press Key",
                                                               "Click on Element...", "-", "Wait", "Pause until Key Press", "-",
                                                               "Run AppleScript", "Run Quillory Macro..."}));
    shortcutsTool = true;
    EXPECT_EQ(actionContextMenu(key(), std::nullopt, services).items[2].submenu.size(), 12u);
    EXPECT_EQ(actionContextMenu(key(), std::nullopt, services).items[2].submenu[10].title, "Run Apple Shortcut...");
}

TEST_F(StepContextMenus, choicesCallTheirCallbackThenRenderOnce) {
    const auto step = key();
    const auto menu = actionContextMenu(step, std::nullopt, services);
    const auto& pressKey = menu.items[2].submenu[3];
    pressKey.onSelect(pressKey);
    EXPECT_EQ(calls, (std::vector<std::string>{"add 2 below " + step->id().string(), "render"}));

    calls.clear();
    const std::vector<std::shared_ptr<Action>> group{typed("a"), key(), typed("b")};
    const auto groupMenu = actionContextMenu(nullptr, group, services);
    ASSERT_EQ(titles(groupMenu.items), std::vector<std::string>{"Delete Group"});
    groupMenu.items[0].onSelect(groupMenu.items[0]);
    EXPECT_EQ(calls, (std::vector<std::string>{"delete " + group[0]->id().string(), "delete " + group[1]->id().string(),
                                               "delete " + group[2]->id().string(), "render"}));

    calls.clear();
    platform::MenuItem stray;
    menuItemSelected(&stray, services.callbacks);
    menuItemSelected(nullptr, services.callbacks);
    EXPECT_TRUE(calls.empty());
}

using quillory::testing::CountingSaver;

struct ScopePicker : ::testing::Test {
    ManualRunLoop loop;
    UndoManager undo{loop};
    CountingSaver saver;
    ActionStepFactory steps;
    std::shared_ptr<Macro> macro;
    int renders = 0;
    AppScopePickerServices services{steps, [this] { return macro; }, [this] { saver.save(); }, [this] { ++renders; }};

    std::vector<Uuid> use(std::vector<std::shared_ptr<Action>> actions) {
        std::vector<Uuid> ids;
        for (const auto& a : actions) ids.push_back(a->id());
        macro = Macro::make({loop, saver, undo}, "M", std::move(actions), 1);
        return ids;
    }
    void choose(const platform::Menu& menu, std::string_view title) {
        for (const auto& item : menu.items)
            if (item.title == title) return item.onSelect(item);
        ADD_FAILURE() << "no item " << title;
    }
};

TEST_F(ScopePicker, webPageStepsOfferTheirSiteTheBrowsersAndTheActiveApp) {
    const auto ids = use({browserTyped("a"), browserKey()});
    const auto menu = appScopePickerMenu(ids, services);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title, "Alternatives");
    EXPECT_EQ(titles(menu->items), (std::vector<std::string>{"✓ mail.example.org", "Chrome", "Firefox", "the active app"}));

    choose(*menu, "Chrome");
    EXPECT_EQ(macro->actions.get()[0]->actionType(), ActionType::typedText);
    EXPECT_EQ(macro->actions.get()[1]->actionType(), ActionType::systemKeystroke);
    EXPECT_EQ(macro->actions.get()[1]->app()->bundleIdentifier, "com.google.Chrome");
    EXPECT_EQ(saver.saves, 1);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(renders, 1);
}

TEST_F(ScopePicker, otherStepsOfferTheirApplicationAndTheActiveApp) {
    const auto mixed = use({typed("a"), browserTyped("b")});
    EXPECT_EQ(titles(appScopePickerMenu(mixed, services)->items), (std::vector<std::string>{"✓ Mail", "the active app"}));

    const auto global = use({key(std::nullopt)});
    const auto menu = appScopePickerMenu(global, services);
    EXPECT_EQ(titles(menu->items), (std::vector<std::string>{"Global", "✓ the active app"}));

    const auto moved = use({key(std::nullopt, mail)});
    EXPECT_EQ(titles(appScopePickerMenu(moved, services)->items), (std::vector<std::string>{"Mail", "✓ the active app"}));

    const auto aimed = use({key()});
    choose(*appScopePickerMenu(aimed, services), "the active app");
    EXPECT_FALSE(macro->actions.get()[0]->app());
    EXPECT_EQ(undo.undoActionName(), "Convert to Current App Actions");
    EXPECT_EQ(renders, 1);
}

TEST_F(ScopePicker, idsThatNameNoStepShowNoMenu) {
    use({key()});
    EXPECT_FALSE(appScopePickerMenu({}, services));
    EXPECT_FALSE(appScopePickerMenu({Uuid::random()}, services));
    EXPECT_FALSE(appScopePickerMenu({macro->actions.get()[0]->id(), Uuid::random()}, services));
}

} // namespace
} // namespace quillory
