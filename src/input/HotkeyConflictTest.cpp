#include "input/HotkeyConflict.h"

#include "input/testing/HotkeyTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using enum Modifier;
using testing::hotkey;

struct HotkeyConflictTest : ::testing::Test {
    testing::HotkeyMacros make;
    const Keystroke cmdK = hotkey(KeyboardKey::k, {command});
    const AppScope notes = AppScope::app({"Notes", "com.example.notes"});
    const AppScope mail = AppScope::app({"Mail", "com.example.mail"});
    const AppScope github = AppScope::website("github.com");
    const GlobalKeyboardShortcuts defaults = KeyboardShortcutAction::defaultGlobalKeyboardShortcuts();

    std::optional<std::string> conflictOf(const std::shared_ptr<Macro>& macro,
                                          const std::vector<std::shared_ptr<Macro>>& list) {
        auto conflict = hotkeyConflict(*macro, defaults, list);
        if (!conflict) return std::nullopt;
        return conflict->message();
    }
};

TEST_F(HotkeyConflictTest, aGlobalCommandWinsOverEveryMacro) {
    auto launcherKey = make.macro("Launcher key", hotkey(KeyboardKey::space, {command, alt}));
    auto earlier = make.macro("Earlier", hotkey(KeyboardKey::space, {command, alt}));
    auto conflict = hotkeyConflict(*launcherKey, defaults, {earlier, launcherKey});
    ASSERT_TRUE(conflict);
    auto* global = std::get_if<HotkeyConflictType::OverriddenByGlobalAction>(&conflict->value());
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->action, KeyboardShortcutAction(command::ActivateQuickLauncher{}));
    EXPECT_EQ(conflict->message(), "This hotkey is already in use to activate the quick launcher");
}

TEST_F(HotkeyConflictTest, onlyAnEarlierMacroWithTheSameScopeShadows) {
    struct Case {
        const char* name;
        AppScope first, second;
        bool secondShadowed;
    } cases[] = {
        {"both global", AppScope::global(), AppScope::global(), true},
        {"same application", notes, AppScope::app({"Other name", "com.example.notes"}), true},
        {"different applications", notes, mail, false},
        {"same website", github, AppScope::website("github.com"), true},
        {"different websites", github, AppScope::website("gitlab.com"), false},
        {"website then application", github, notes, false},
        {"application then website", notes, github, false},
        {"scoped then global", notes, AppScope::global(), false},
        {"global then scoped", AppScope::global(), github, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = make.macro("A", cmdK, c.first);
        auto b = make.macro("B", cmdK, c.second);
        const std::vector list{a, b};
        EXPECT_EQ(conflictOf(a, list), std::nullopt);
        EXPECT_EQ(conflictOf(b, list), c.secondShadowed
                                           ? std::optional<std::string>("This hotkey is already in use by the \"A\" macro")
                                           : std::nullopt);
    }
}

TEST_F(HotkeyConflictTest, unlistedMacrosOtherModifiersAndNoHotkey) {
    auto listed = make.macro("Listed", cmdK, notes);
    auto unlisted = make.macro("Imported", cmdK, notes);
    auto shifted = make.macro("Shifted", hotkey(KeyboardKey::k, {command, shift}), notes);
    auto none = make.macro("None", std::nullopt, notes);
    const std::vector list{listed, shifted, none};

    auto conflict = hotkeyConflict(*unlisted, defaults, list);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(std::get<HotkeyConflictType::OverriddenByMacro>(conflict->value()).macro, listed);
    EXPECT_EQ(conflictOf(shifted, list), std::nullopt);
    EXPECT_EQ(conflictOf(none, list), std::nullopt);
    EXPECT_EQ(hotkeyConflict(*listed, {}, {}), std::nullopt);
}

// Global commands that share a hotkey are tried in case order, whichever was stored first.
TEST_F(HotkeyConflictTest, sharedGlobalHotkeysNameTheFirstCommandInCaseOrder) {
    const Keystroke optCmdK = hotkey(KeyboardKey::k, {alt, command});
    auto macro = make.macro("M", optCmdK);
    for (bool launcherFirst : {true, false}) {
        GlobalKeyboardShortcuts table;
        if (launcherFirst) table.emplace(command::ActivateQuickLauncher{}, optCmdK);
        table.emplace(command::RunLastRecordedMacro{}, optCmdK);
        if (!launcherFirst) table.emplace(command::ActivateQuickLauncher{}, optCmdK);
        auto conflict = hotkeyConflict(*macro, table, {macro});
        ASSERT_TRUE(conflict);
        EXPECT_EQ(conflict->message(), "This hotkey is already in use to run the last recorded macro");
    }
}

TEST(HotkeyConflictPhrases, everyGlobalCommandHasItsPhrase) {
    using namespace command;
    const std::pair<KeyboardShortcutAction, const char*> phrases[] = {
        {StartRecordingToScratch{}, "quick record a new macro"},
        {StopRecording{}, "stop recording"},
        {StopRecordingOrStartRecordingToScratch{}, "quick record a new macro and stop recording"},
        {RunLastRecordedMacro{}, "run the last recorded macro"},
        {RepeatLastRecordedMacro{}, "repeat the last recorded macro"},
        {ActivateQuickLauncher{}, "activate the quick launcher"},
        {Abort{}, "perform an action"},
    };
    for (const auto& [action, phrase] : phrases) EXPECT_EQ(globalActionPhrase(action), phrase) << action.name();
}

} // namespace
} // namespace quillory
