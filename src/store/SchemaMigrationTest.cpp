#include "store/SchemaMigration.h"

#include "store/LegacyKeyNames.h"

#include "store/testing/StoreTesting.h"
#include "model/testing/MacroSaverTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

json::Object object(std::string_view text) {
    auto parsed = json::parse(text);
    EXPECT_TRUE(parsed && parsed->is_object()) << text;
    return parsed && parsed->is_object() ? parsed->get_object() : json::Object{};
}

struct StepCase {
    const char* name;
    int step;
    const char* before;
    const char* after;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class MigrateActionTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(MigrateActionTest, changesExactlyWhatTheStepSays) {
    const auto& c = GetParam();
    auto migrated = migrateAction(object(c.before), c.step);
    ASSERT_TRUE(migrated) << describe(migrated.error());
    EXPECT_EQ(json::Value(*migrated), json::Value(object(c.after)));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MigrateActionTest,
    ::testing::Values(
        StepCase{"attributeClickGetsClickFields", 2, R"({"actionType":"systemAttributeIdentifiedClick","action":{}})",
                 R"({"actionType":"systemAttributeIdentifiedClick","action":{"clickNumberState":1,"buttonNumber":0}})"},
        StepCase{"waitForLoadBecomesCountAndStays", 6,
                 R"({"actionType":"browserClick","action":{"shouldWaitForLoad":true}})",
                 R"({"actionType":"browserClick","action":{"shouldWaitForLoad":true,"numPageLoadsToWaitFor":1}})"},
        StepCase{"retagReachesNestedSteps", 15,
                 R"({"actionType":"systemClick","action":{"nestedActions":[{"actionType":"keystroke","action":{}}]}})",
                 R"({"actionType":"systemClick","action":{"nestedActions":[{"actionType":"systemKeystroke","action":{}}]}})"},
        StepCase{"nestedStepApplies", 17,
                 R"({"actionType":"systemClick","action":{"nestedActions":[{"actionType":"systemClick","action":{}}]}})",
                 R"({"actionType":"systemClick","action":{"nestedActions":[{"actionType":"systemClick","action":{"numPrefixItemsToSkip":0,"numSuffixItemsToSkip":0}}],"numPrefixItemsToSkip":0,"numSuffixItemsToSkip":0}})"},
        StepCase{"cornerReachesNestedSteps", 27,
                 R"({"actionType":"systemClick","action":{"nestedActions":[{"actionType":"systemClick","action":{}},{"actionType":"paste","action":{}}]}})",
                 R"({"actionType":"systemClick","action":{"nestedActions":[{"actionType":"systemClick","action":{"relativeCoordinateBaseCorner":"topLeft"}},{"actionType":"paste","action":{}}],"relativeCoordinateBaseCorner":"topLeft"}})"},
        StepCase{"launchFlagReachesNestedSteps", 31,
                 R"({"actionType":"systemClick","action":{"nestedActions":[{"actionType":"keystroke","action":{}}]}})",
                 R"({"actionType":"systemClick","action":{"nestedActions":[{"actionType":"keystroke","action":{"shouldAutomaticallyLaunchApp":false}}],"shouldAutomaticallyLaunchApp":false}})"},
        StepCase{"nestedKeyLabel", 36,
                 R"({"actionType":"systemClick","action":{"nestedActions":[{"actionType":"systemKeystroke","action":{"key":"RETURN"}}]}})",
                 R"({"actionType":"systemClick","action":{"nestedActions":[{"actionType":"systemKeystroke","action":{"key":"return"}}]}})"},
        StepCase{"nestedRetag", 38,
                 R"({"actionType":"systemClick","action":{"nestedActions":[{"actionType":"chromeNewTabNavigation","action":{}}]}})",
                 R"({"actionType":"systemClick","action":{"nestedActions":[{"actionType":"newTabNavigation","action":{}}]}})"},
        StepCase{"nestedValueOtherThanStepsStays", 31,
                 R"({"actionType":"systemClick","action":{"nestedActions":[{"actionType":"paste","action":{}},3]}})",
                 R"({"actionType":"systemClick","action":{"nestedActions":[{"actionType":"paste","action":{}},3],"shouldAutomaticallyLaunchApp":false}})"},
        StepCase{"systemClickActivationFlag", 5, R"({"actionType":"systemClick","action":{"didActivateApp":true}})",
                 R"({"actionType":"systemClick","action":{"didActivateApp":false}})"},
        StepCase{"noWaitForLoadBecomesZero", 6,
                 R"({"actionType":"browserTypedText","action":{"shouldWaitForLoad":false}})",
                 R"({"actionType":"browserTypedText","action":{"shouldWaitForLoad":false,"numPageLoadsToWaitFor":0}})"},
        StepCase{"fixtureDataOff", 7, R"({"actionType":"browserTypedText","action":{"shouldUseFixtureData":true}})",
                 R"({"actionType":"browserTypedText","action":{"shouldUseFixtureData":false}})"},
        StepCase{"pageLoadWaitTime", 9, R"({"actionType":"browserKeystroke","action":{"pageLoadWaitTime":5}})",
                 R"({"actionType":"browserKeystroke","action":{"pageLoadWaitTime":200}})"},
        StepCase{"browserClickOffset", 12, R"({"actionType":"browserClick","action":{}})",
                 R"({"actionType":"browserClick","action":{"offsetLocation":[1,1]}})"},
        StepCase{"browserClickButton", 14, R"({"actionType":"browserClick","action":{"buttonNumber":2}})",
                 R"({"actionType":"browserClick","action":{"buttonNumber":0}})"},
        StepCase{"browserClickCount", 16, R"({"actionType":"browserClick","action":{}})",
                 R"({"actionType":"browserClick","action":{"clickNumberState":1}})"},
        StepCase{"browserClickLocations", 28, R"({"actionType":"browserClick","action":{}})",
                 R"({"actionType":"browserClick","action":{"windowRelativeLocation":[0,0],"screenRelativeLocation":[0,0]}})"},
        StepCase{"browserClickWindowSize", 32, R"({"actionType":"browserClick","action":{"windowSize":[3,4]}})",
                 R"({"actionType":"browserClick","action":{"windowSize":[0,0]}})"},
        StepCase{"urlCopied", 33, R"({"actionType":"chromeNewTabNavigation","action":{"url":"https://a.example/"}})",
                 R"({"actionType":"chromeNewTabNavigation","action":{"url":"https://a.example/","urlString":"https://a.example/"}})"},
        StepCase{"menuBarStrategy", 34, R"({"actionType":"menuBarItemSelect","action":{"clickTargetStrategy":"x"}})",
                 R"({"actionType":"menuBarItemSelect","action":{"clickTargetStrategy":"exactMatch"}})"},
        StepCase{"menuItemButton", 35, R"({"actionType":"menuItemClick","action":{}})",
                 R"({"actionType":"menuItemClick","action":{"buttonNumber":0}})"},
        StepCase{"newTabRetag", 38, R"({"actionType":"chromeNewTabNavigation","action":{"urlString":null}})",
                 R"({"actionType":"newTabNavigation","action":{"urlString":null}})"},
        StepCase{"originatingBrowser", 39, R"({"actionType":"browserMenuItemClick","action":{}})",
                 R"({"actionType":"browserMenuItemClick","action":{"originatingBrowser":"chrome"}})"},
        StepCase{"stepFortyChangesNothing", 40, R"({"actionType":"menuBarItemSelect","action":{"x":1}})",
                 R"({"actionType":"menuBarItemSelect","action":{"x":1}})"},
        StepCase{"menuBarModifiers", 41, R"({"actionType":"menuBarItemSelect","action":{"activeModifiers":["shift"]}})",
                 R"({"actionType":"menuBarItemSelect","action":{"activeModifiers":[]}})"},
        StepCase{"handleAndIdentifyingHandleReset", 18,
                 R"({"actionType":"browserTypedText","action":{"handle":{"pageAreaPortion":3,"identifyingNodeHandle":{}}}})",
                 R"({"actionType":"browserTypedText","action":{"handle":{"pageAreaPortion":0,"identifyingNodeHandle":{"pageAreaPortion":0,"uniqueClasses":[]},"uniqueClasses":[]}}})"},
        StepCase{"launchFlagForAnyTagEvenNone", 31, R"({"action":{"shouldAutomaticallyLaunchApp":true}})",
                 R"({"action":{"shouldAutomaticallyLaunchApp":false}})"},
        StepCase{"missingUrlGivesNull", 33, R"({"actionType":"chromeNewTabNavigation","action":{}})",
                 R"({"actionType":"chromeNewTabNavigation","action":{"urlString":null}})"},
        StepCase{"legacyKeyLabel", 36, R"({"actionType":"browserKeystroke","action":{"key":"NUM 3"}})",
                 R"({"actionType":"browserKeystroke","action":{"key":"keypad3"}})"},
        StepCase{"missingKeyBecomesA", 36, R"({"actionType":"systemKeystroke","action":{"key":5}})",
                 R"({"actionType":"systemKeystroke","action":{"key":"a"}})"},
        StepCase{"menuItemClickFields", 37, R"({"actionType":"menuItemClick","action":{"activeModifiers":["shift"]}})",
                 R"({"actionType":"menuItemClick","action":{"activeModifiers":[],"clickNumberState":1,"heldModifiers":[]}})"},
        StepCase{"otherTagUntouched", 39, R"({"actionType":"systemClick","action":{"x":1}})",
                 R"({"actionType":"systemClick","action":{"x":1}})"},
        StepCase{"stepWithoutRowChangesNothing", 10, R"({"actionType":"browserClick","action":{"x":1}})",
                 R"({"actionType":"browserClick","action":{"x":1}})"},
        StepCase{"stepOutsideRangeChangesNothing", 99, R"({"actionType":"browserClick","action":{"x":1}})",
                 R"({"actionType":"browserClick","action":{"x":1}})"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(MigrateAction, failsOnUnusableWrappers) {
    for (const char* wrapper : {R"({})", R"({"actionType":"paste"})", R"({"actionType":"paste","action":[1]})"}) {
        auto migrated = migrateAction(object(wrapper), 40);
        ASSERT_FALSE(migrated) << wrapper;
        EXPECT_EQ(migrated.error(), MigrationFailure(MigrationError{"Codable action not found"}));
    }
    // Step 6 needs to know whether the step waited for a load.
    auto noWait = migrateAction(object(R"({"actionType":"browserKeystroke","action":{"shouldWaitForLoad":"yes"}})"), 6);
    ASSERT_FALSE(noWait);
    EXPECT_TRUE(std::holds_alternative<MissingSchemaDataError>(noWait.error()));
}

TEST(MigrateMacroKeyboardShortcut, convertsTheHotkeyAndTheKeystrokeSteps) {
    auto macro = migrateMacroKeyboardShortcut(object(
        R"({"keyboardShortcut":{"key":" ","modifiers":["alt"]},"actions":[{"actionType":"systemKeystroke","action":{"key":"F5"}}]})"));
    ASSERT_TRUE(macro);
    EXPECT_EQ(json::Value(*macro), json::Value(object(
        R"({"keyboardShortcut":{"key":"space","modifiers":["alt"]},"actions":[{"actionType":"systemKeystroke","action":{"key":"f5"}}]})")));

    auto untouched = migrateMacroKeyboardShortcut(object(R"({"keyboardShortcut":null,"actions":[]})"));
    ASSERT_TRUE(untouched);
    EXPECT_TRUE(untouched->at("keyboardShortcut").is_null());

    for (const char* bad : {R"({})", R"({"keyboardShortcut":{"key":"a"}})"}) {
        auto failed = migrateMacroKeyboardShortcut(object(bad));
        ASSERT_FALSE(failed) << bad;
        EXPECT_TRUE(std::holds_alternative<MissingSchemaDataError>(failed.error()));
    }
}

TEST(AddFixtureIDMap, replacesOnlyBeforeVersionEight) {
    auto seven = addFixtureIDMapIfMissing(object(R"({"schemaVersion":7,"actionIDToLastFixtureIDMap":[1,2]})"));
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->at("actionIDToLastFixtureIDMap"), json::Value(json::Array{}));
    auto eight = addFixtureIDMapIfMissing(object(R"({"schemaVersion":8})"));
    ASSERT_TRUE(eight);
    EXPECT_FALSE(eight->contains("actionIDToLastFixtureIDMap"));
    for (const char* bad : {R"({})", R"({"schemaVersion":"41"})", R"({"schemaVersion":7.0})"})
        EXPECT_FALSE(addFixtureIDMapIfMissing(object(bad))) << bad;
}

struct MigratePersistedDataTest : ::testing::Test {
    testing::StoreHarness harness;
    quillory::testing::CountingSaver noSave;
    MacroContext context{harness.loop, noSave, harness.undo};

    MigrationResult<std::vector<std::shared_ptr<Macro>>> migrate(std::string_view text) {
        return migratePersistedData(object(text), harness.registry, context);
    }
};

constexpr const char* macroWithMenuBarStep =
    R"({"id":"11111111-2222-4333-8444-555555555555","name":"M","repeatCount":1,"startingAppBundleId":null,
        "startedRecordingAt":700000000,"keyboardShortcutScope":{"type":"global"},"runLogs":[],
        "actions":[{"actionType":"menuBarItemSelect","action":{"id":"0A000000-0000-4000-8000-000000000001",
          "topLevelMenuBarItemHandle":{"isExtra":false},"menuItemPath":["File","Save"],
          "clickTargetStrategy":"exactMatch","activeModifiers":["command"],"waitTime":0,
          "shouldAutomaticallyLaunchApp":false}}]})";

TEST_F(MigratePersistedDataTest, versionFortyGetsOnlyTheLastStep) {
    auto macros = migrate(std::string(R"({"schemaVersion":40,"macros":[)") + macroWithMenuBarStep + "]}");
    ASSERT_TRUE(macros) << describe(macros.error());
    ASSERT_EQ(macros->size(), 1u);
    const auto step = macros->front()->toJson()["actions"].as_array()[0].as_object().at("action").as_object();
    EXPECT_EQ(step.at("activeModifiers"), json::Value(json::Array{}));
    // Step 31 would have reset this flag; it is not re-applied.
    EXPECT_EQ(step.at("shouldAutomaticallyLaunchApp"), json::Value(false));
}

TEST_F(MigratePersistedDataTest, newerVersionIsDecodedUnchanged) {
    // Up to the largest numbers a file can hold, none of which may wrap round to the first step.
    for (const char* version : {"42", "9223372036854775807", "18446744073709551615"}) {
        auto macros = migrate(std::string(R"({"schemaVersion":)") + version + R"(,"macros":[)" + macroWithMenuBarStep + "]}");
        ASSERT_TRUE(macros) << version << ": " << describe(macros.error());
        const auto step = macros->front()->toJson()["actions"].as_array()[0].as_object().at("action").as_object();
        EXPECT_EQ(step.at("activeModifiers"), json::Value(json::Array{"command"})) << version;
    }
}

TEST_F(MigratePersistedDataTest, failures) {
    auto current = migrate(std::string(R"({"schemaVersion":41,"macros":[)") + macroWithMenuBarStep + "]}");
    ASSERT_FALSE(current);
    EXPECT_EQ(describe(current.error()), "Migration necessary! Bump the schema version and add a migration.");

    for (const char* text : {R"({"schemaVersion":"41","macros":[]})", R"({"schemaVersion":30})",
                             R"({"schemaVersion":30,"macros":[1]})",
                             // One macro without "actions" fails every document that needs a per-step change.
                             R"({"schemaVersion":30,"macros":[{"name":"no actions"}]})"}) {
        auto failed = migrate(text);
        ASSERT_FALSE(failed) << text;
        EXPECT_TRUE(std::holds_alternative<MissingSchemaDataError>(failed.error())) << text;
    }

    // Migrated macros that still do not decode fail with the decoder's error, naming where.
    auto undecodable = migrate(R"({"schemaVersion":40,"macros":[{"actions":[]}]})");
    ASSERT_FALSE(undecodable);
    ASSERT_TRUE(std::holds_alternative<json::JsonError>(undecodable.error()));
    EXPECT_TRUE(describe(undecodable.error()).starts_with("macros[0]")) << describe(undecodable.error());
}

} // namespace
} // namespace quillory
