#include "ui/main/Tips.h"

#include "platform/sim/InMemoryUserDefaults.h"
#include "platform/sim/SimFileSystem.h"
#include "store/UserSettings.h"
#include "core/ManualRunLoop.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

struct TipsTest : ::testing::Test {
    ManualRunLoop loop;
    sim::SimFileSystem files{loop};
    sim::InMemoryUserDefaults defaults;
    UserSettings settings{defaults, files};

    void setHotkeys(GlobalKeyboardShortcuts table) { settings.setGlobalKeyboardShortcuts(table); }
};

const Keystroke record{KeyboardKey::r, {Modifier::alt, Modifier::command}};
const Keystroke run{KeyboardKey::p, {Modifier::alt, Modifier::command}};
const Keystroke launcher{KeyboardKey::space, {Modifier::alt, Modifier::command}};

TEST_F(TipsTest, RotatesInOrderFromTheStoredPositionAcrossTheEnd) {
    setHotkeys({});
    std::vector<std::string> drawn;
    for (int i = 0; i < 12; ++i) drawn.push_back(nextTip(settings, "https://guides.example"));
    EXPECT_EQ(settings.nextTipIndex(), 12);
    EXPECT_EQ(drawn[0], "You can start recording a macro from anywhere with a global hotkey.\nYou can set up this hotkey in Preferences.");
    EXPECT_EQ(drawn[3], "Need to stop a macro while it's running?\nDouble tap escape to cancel.");
    EXPECT_EQ(drawn[5], "Missed a step while recording? No need to re-record, you can always\ninsert a new action later. Click the More button to see options.");
    EXPECT_EQ(drawn[10], "Check out the list of guides at https://guides.example to\nlearn about some advanced ways to use Quillory");
    EXPECT_EQ(drawn[11], drawn[0]);

    // Without a guides page its tip is passed over: position -1 is the last tip, so the first one shows.
    settings.setNextTipIndex(-1);
    EXPECT_EQ(nextTip(settings, ""), drawn[0]);
    EXPECT_EQ(settings.nextTipIndex(), 1);
    settings.setNextTipIndex(std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(nextTip(settings, "").empty());
}

TEST_F(TipsTest, HotkeyTipsNameTheHotkeysOfTheMomentTheyAreDrawn) {
    struct Case {
        GlobalKeyboardShortcuts table;
        std::string tip1, tip7, tip9;
    };
    const std::string noRecord = "You can start recording a macro from anywhere with a global hotkey.\nYou can set up this hotkey in Preferences.";
    const std::string noLauncher = "Not every macro needs a hotkey.\nUse the Quick Launcher to run a macro by name.\nSet a global hotkey for the Quick Launcher in Preferences.";
    const std::string noPair = "You can set global hotkeys to quickly create and run one-off macros.\nSet them up in Preferences.";
    const std::vector<Case> cases{
        {{{command::StartRecordingToScratch{}, record}, {command::RunLastRecordedMacro{}, run}, {command::ActivateQuickLauncher{}, launcher}},
         "Start recording a macro from anywhere by pressing ⌥⌘R.\n(You can always change the hotkey in Preferences.)",
         "Not every macro needs a hotkey.\nUse the Quick Launcher to run a macro by name.\nPress ⌥⌘Space from anywhere to pull it up.",
         "Quickly create and run a one-off macro by pressing ⌥⌘R\nto record and ⌥⌘P to run the last recorded macro."},
        // A quick-record hotkey without a run-last one: tip 9 without hotkeys.
        {{{command::StartRecordingToScratch{}, record}},
         "Start recording a macro from anywhere by pressing ⌥⌘R.\n(You can always change the hotkey in Preferences.)", noLauncher, noPair},
        {{}, noRecord, noLauncher, noPair},
    };
    for (const auto& c : cases) {
        setHotkeys(c.table);
        const auto& tips = tipList();
        const auto table = settings.globalKeyboardShortcuts();
        EXPECT_EQ(tips[0](table, ""), c.tip1);
        EXPECT_EQ(tips[6](table, ""), c.tip7);
        EXPECT_EQ(tips[8](table, ""), c.tip9);
    }
}

} // namespace
} // namespace quillory
