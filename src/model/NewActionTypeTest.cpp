#include "model/NewActionType.h"

#include "platform/ProcessRunner.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

class ScriptedRunner final : public platform::ProcessRunner {
public:
    std::expected<platform::ProcessResult, platform::SpawnError> outcome;
    std::vector<std::vector<std::string>> calls;
    std::expected<platform::ProcessResult, platform::SpawnError> run(std::vector<std::string> argv,
                                                                     std::optional<Duration>) override {
        calls.push_back(std::move(argv));
        return outcome;
    }
};

platform::ProcessResult printed(std::string_view text, int status = 0) {
    return {platform::Bytes(text.begin(), text.end()), status};
}

std::vector<std::string> titles(const std::vector<NewActionMenuItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back((item.separatorBefore ? "-- " : "") + item.title);
    return out;
}

TEST(NewActionType, menuOrderSeparatorsAndTheShortcutEntry) {
    EXPECT_EQ(titles(newActionMenuItems(true)),
              (std::vector<std::string>{"Type Text", "Paste Text", "Type Current Date", "Press Key",
                                        "Click on Element...", "-- Wait", "Pause until Key Press",
                                        "-- Run AppleScript", "Run Apple Shortcut...", "Run Quillory Macro..."}));
    auto without = newActionMenuItems(false);
    ASSERT_EQ(without.size(), 9u);
    EXPECT_EQ(without[7].title, "Run AppleScript");
    EXPECT_EQ(without[8].title, "Run Quillory Macro...");
}

TEST(NewActionType, submenusCarryTheKindAndSide) {
    auto [above, below] = stepContextAddActionMenus(false);
    EXPECT_EQ(above.entryTitle, "Add action above...");
    EXPECT_EQ(above.submenuTitle, above.entryTitle);
    EXPECT_EQ(below.entryTitle, "Add action below...");
    EXPECT_EQ(above.items[2], (NewActionMenuItem{"Type Current Date", NewActionType::insertDate,
                                                 NewActionPosition::above, false}));
    EXPECT_EQ(below.items[2].type, NewActionType::insertDate);
    EXPECT_EQ(below.items[2].position, NewActionPosition::below);

    auto header = macroHeaderAddActionMenu(true);
    EXPECT_EQ(header.entryTitle, "Add Action");
    EXPECT_EQ(header.submenuTitle, "Add action...");
    EXPECT_EQ(header.items.size(), 10u);
    EXPECT_EQ(header.items[0].position, std::nullopt);
}

TEST(NewActionType, eachKindCreatesItsTaggedStep) {
    EXPECT_EQ(actionType(NewActionType::pasteText), ActionType::paste);
    EXPECT_EQ(actionType(NewActionType::keystroke), ActionType::systemKeystroke);
    EXPECT_EQ(actionType(NewActionType::click), ActionType::systemClick);
    EXPECT_EQ(actionType(NewActionType::cyborgWait), ActionType::cyborgWait);
}

TEST(NewActionType, shortcutsPresenceCheck) {
    ScriptedRunner runner;
    runner.outcome = printed("/usr/bin/shortcuts\n");
    EXPECT_TRUE(isShortcutsToolInstalled(runner));
    EXPECT_EQ(runner.calls.at(0), (std::vector<std::string>{"which", "shortcuts"}));
    runner.outcome = printed("", 1);
    EXPECT_FALSE(isShortcutsToolInstalled(runner));
    runner.outcome = printed("\n\n");
    EXPECT_FALSE(isShortcutsToolInstalled(runner));
    runner.outcome = std::unexpected(platform::SpawnError::notFound);
    EXPECT_FALSE(isShortcutsToolInstalled(runner));
}

} // namespace
} // namespace quillory
