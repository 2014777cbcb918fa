#include "input/KeyboardShortcutAction.h"

#include "core/ManualRunLoop.h"
#include "model/CodableAction.h"
#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"
#include "model/testing/MacroSaverTesting.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace quillory {
namespace {

using namespace command;

const Uuid macroA = *Uuid::parse("0B5E2D1C-3A4F-4E6D-8C7B-9A0F1E2D3C4B");
const Uuid macroB = *Uuid::parse("A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF");

json::Value parsed(std::string_view text) { return *json::parse(text); }

std::vector<KeyboardShortcutAction> everyCase() {
    return {ShowRepeatMacroPrompt{macroA}, RepeatMacro{macroA, 3}, RunMacro{macroA}, RunMacroByName{"Daily report"},
            CopyMacroURI{macroA}, DuplicateMacro{macroB}, ExportMacros{{macroA, macroB}}, ImportMacros{},
            StartElementClickRecorder{macroB}, CreateNew{}, StartRecording{}, StartRecordingToScratch{},
            StopRecording{}, StopRecordingOrStartRecordingToScratch{}, Run{}, RunLastRecordedMacro{},
            RepeatLastRecordedMacro{}, Abort{}, ActivateQuickLauncher{}, Delete{}, AppWillResignActive{},
            ShowFilterMacrosField{}, SelectNextMacro{}, SelectPreviousMacro{}, SelectAnotherMacro{}, MoveMacroUp{},
            MoveMacroDown{}};
}

using quillory::testing::CountingSaver;

TEST(KeyboardShortcutAction, everyCaseRoundTripsUnderItsOwnName) {
    const auto cases = everyCase();
    ASSERT_EQ(cases.size(), KeyboardShortcutAction::caseCount);
    const MacroCoding noMacros{[](const json::Value&) -> json::Result<std::shared_ptr<Macro>> {
                                   return std::unexpected(json::invalid("unused"));
                               },
                               [](const Macro&) { return json::Value(); }};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& action = cases[i];
        EXPECT_EQ(action.value().index(), i);
        EXPECT_EQ(action.name(), KeyboardShortcutAction::caseName(i));
        const auto written = action.toJson();
        EXPECT_EQ(written.as_object().begin()->key(), "action") << action.name();
        auto read = KeyboardShortcutAction::fromJson(written, &noMacros);
        ASSERT_TRUE(read) << action.name() << ": " << read.error().message();
        EXPECT_EQ(*read, action) << action.name();
    }
}

TEST(KeyboardShortcutAction, writesPayloadKeysInOrder) {
    EXPECT_EQ(json::serialize(KeyboardShortcutAction{RepeatMacro{macroA, 3}}.toJson()),
              R"({"action":"repeatMacro","macroID":"0B5E2D1C-3A4F-4E6D-8C7B-9A0F1E2D3C4B","repeatCount":3})");
    EXPECT_EQ(json::serialize(KeyboardShortcutAction{ActivateQuickLauncher{}}.toJson()),
              R"({"action":"activateQuickLauncher"})");
}

TEST(KeyboardShortcutAction, readingRejectsUnknownNamesAndMissingPayloads) {
    struct Case {
        const char* json;
        const char* reason;
    };
    for (const Case& c : {Case{R"({"action":"RunMacro"})", "Unrecognized action type: RunMacro"},
                          Case{R"({"action":"teleport"})", "Unrecognized action type: teleport"},
                          Case{R"({"action":"runMacro"})", "missing key"},
                          Case{R"({"action":"repeatMacro","macroID":"0B5E2D1C-3A4F-4E6D-8C7B-9A0F1E2D3C4B","repeatCount":"3"})", ""},
                          Case{R"({"action":"exportMacros","macroIDs":["not-a-uuid"]})", ""},
                          Case{R"({"macroID":"0B5E2D1C-3A4F-4E6D-8C7B-9A0F1E2D3C4B"})", "missing key"},
                          Case{R"({"action":7})", ""},
                          Case{R"({"action":"importMacros","macros":[]})", ""}}) {
        auto read = KeyboardShortcutAction::fromJson(parsed(c.json));
        ASSERT_FALSE(read) << c.json;
        EXPECT_NE(read.error().message().find(c.reason), std::string::npos) << read.error().message();
    }
    auto abort = KeyboardShortcutAction::fromJson(parsed(R"({"action":"abort","macroID":"0B5E2D1C-3A4F-4E6D-8C7B-9A0F1E2D3C4B"})"));
    ASSERT_TRUE(abort);
    EXPECT_TRUE(abort->is<Abort>());
}

TEST(KeyboardShortcutAction, importMacrosCarriesMacrosThatCompareById) {
    ManualRunLoop loop;
    CountingSaver saver;
    UndoManager undo{loop};
    ActionRegistry registry;
    const MacroContext context{loop, saver, undo};
    const MacroCoding coding{[&](const json::Value& v) { return Macro::fromJson(v, registry, context); },
                             [](const Macro& m) { return json::Value(m.toJson()); }};
    auto first = Macro::make(context, "One", {}, 1);
    auto second = Macro::make(context, "Two", {}, 2);
    const KeyboardShortcutAction action{ImportMacros{{first, second}}};

    auto read = KeyboardShortcutAction::fromJson(action.toJson(&coding), &coding);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(*read, action);
    EXPECT_EQ(read->get<ImportMacros>()->macros.at(1)->id(), second->id());
    EXPECT_NE(action, (KeyboardShortcutAction{ImportMacros{{second, first}}}));
}

TEST(KeyboardShortcutAction, payloadsMakeDistinctTableKeys) {
    const KeyboardShortcutAction twice{RepeatMacro{macroA, 2}};
    const KeyboardShortcutAction fourTimes{RepeatMacro{macroA, 4}};
    EXPECT_NE(twice, fourTimes);
    std::unordered_set<KeyboardShortcutAction> keys;
    for (const auto& action : everyCase()) keys.insert(action);
    keys.insert(twice);
    keys.insert(fourTimes);
    EXPECT_EQ(keys.size(), KeyboardShortcutAction::caseCount + 2);
    EXPECT_LT(KeyboardShortcutAction{StartRecordingToScratch{}}, KeyboardShortcutAction{StopRecording{}});
}

TEST(KeyboardShortcutAction, defaultGlobalTableHoldsFourBindings) {
    using enum Modifier;
    const GlobalKeyboardShortcuts expected{
        {ActivateQuickLauncher{}, Keystroke{KeyboardKey::space, {command, alt}}},
        {StartRecordingToScratch{}, Keystroke{KeyboardKey::r, {command, alt}}},
        {RunLastRecordedMacro{}, Keystroke{KeyboardKey::returnKey, {command, shift}}},
        {RepeatLastRecordedMacro{}, Keystroke{KeyboardKey::returnKey, {command, shift, alt}}}};
    EXPECT_EQ(KeyboardShortcutAction::defaultGlobalKeyboardShortcuts(), expected);
    EXPECT_FALSE(KeyboardShortcutAction{StopRecording{}}.defaultGlobalKeyboardShortcut());
    EXPECT_EQ(KeyboardShortcutAction::globalCommands().size(), 5u);
}

} // namespace
} // namespace quillory
