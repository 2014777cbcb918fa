#include "store/MacroImporterExporter.h"

#include "actions/ExecuteQuilloryMacroAction.h"
#include "store/testing/StoreTesting.h"
#include "model/testing/MacroSaverTesting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing::StoreHarness;
using MacroList = std::vector<std::shared_ptr<Macro>>;

using quillory::testing::CountingSaver;

json::Object parsedObject(std::string_view text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value && value->is_object()) << text;
    return value && value->is_object() ? value->get_object() : json::Object();
}

// The current layout of one macro of each of the kinds that older layouts stored differently. Its second
// macro is run by the first.
constexpr std::string_view currentMacros = R"([
 {"id": "11111111-0000-4000-8000-000000000001", "name": "Runs the other", "repeatCount": 1,
  "startingAppBundleId": null, "startedRecordingAt": 612399418, "stoppedRecordingAt": null,
  "keyboardShortcut": {"key": "return", "modifiers": ["command"]}, "keyboardShortcutScope": {"type": "global"},
  "shouldResizeWindowsBeforeActions": false, "shouldConvertAllClicksToCoordinate": false, "runLogs": [],
  "actions": [
   {"actionType": "systemKeystroke", "action": {"id": "0A000000-0000-4000-8000-000000000001", "key": "return",
    "activeModifiers": ["command"], "heldModifiers": [], "waitTime": 120, "app": null, "previouslySelectedApp": null,
    "shouldAutomaticallyLaunchApp": false}},
   {"actionType": "newTabNavigation", "action": {"id": "0A000000-0000-4000-8000-000000000007",
    "app": {"localizedName": "Chrome", "bundleIdentifier": "com.google.Chrome"}, "previouslySelectedApp": null,
    "urlString": "https://www.example.com/", "title": "Example Domain", "favIconURL": null, "waitTime": 0,
    "shouldAutomaticallyLaunchApp": false}},
   {"actionType": "executeQuilloryMacro", "action": {"id": "0A000000-0000-4000-8000-00000000000C", "waitTime": 100,
    "macroID": "11111111-0000-4000-8000-000000000002", "shouldAutomaticallyLaunchApp": false}}]},
 {"id": "11111111-0000-4000-8000-000000000002", "name": "Menus", "repeatCount": 1,
  "startingAppBundleId": null, "startedRecordingAt": 612399418, "stoppedRecordingAt": null,
  "keyboardShortcut": null, "keyboardShortcutScope": {"type": "global"},
  "shouldResizeWindowsBeforeActions": false, "shouldConvertAllClicksToCoordinate": false, "runLogs": [],
  "actions": [
   {"actionType": "menuBarItemSelect", "action": {"id": "0B000000-0000-4000-8000-000000000004",
    "topLevelMenuBarItemHandle": {"attributeIdentifier": {"attribute": "AXTitle", "value": "File"}, "isExtra": false},
    "menuItemPath": ["Export", "Mute Tab"], "clickTargetStrategy": "exactMatch", "activeModifiers": [],
    "waitTime": 60, "app": {"localizedName": "TextEdit", "bundleIdentifier": "com.apple.TextEdit"},
    "shouldAutomaticallyLaunchApp": false}},
   {"actionType": "menuItemClick", "action": {"id": "0B000000-0000-4000-8000-000000000006", "waitTime": 40,
    "app": {"localizedName": "Finder", "bundleIdentifier": "com.apple.finder"}, "shouldAutomaticallyLaunchApp": false,
    "activeModifiers": ["alt"], "heldModifiers": [], "clickNumberState": 2, "buttonNumber": 0,
    "menuItemPath": ["Share", "Mail"]}},
   {"actionType": "browserMenuItemClick", "action": {"id": "0B000000-0000-4000-8000-000000000003",
    "originatingBrowser": "chrome", "menuItemPath": ["Size", "Large"], "waitTime": 120,
    "shouldAutomaticallyLaunchApp": false}}]}
])";

json::Array currentLayout() {
    auto value = json::parse(currentMacros);
    EXPECT_TRUE(value);
    return value->get_array();
}

// The same macros as a writer of `version` stored them: each change made above that version is undone.
json::Array layoutOfVersion(std::int64_t version) {
    json::Array macros = currentLayout();
    for (auto& item : macros) {
        auto& macro = item.get_object();
        if (version < 11) macro.erase("repeatCount");
        if (version < 19) macro.erase("startedRecordingAt");
        if (version < 26) macro.erase("runLogs");
        if (version < 36 && macro["keyboardShortcut"].is_object()) macro["keyboardShortcut"].get_object()["key"] = "RETURN";
        for (auto& wrapper : macro["actions"].get_array()) {
            auto& tagged = wrapper.get_object();
            auto& step = tagged["action"].get_object();
            const std::string tag(tagged["actionType"].get_string());
            if (version < 41 && tag == "menuBarItemSelect") step.erase("activeModifiers");
            if (version < 39 && tag == "browserMenuItemClick") step.erase("originatingBrowser");
            if (version < 38 && tag == "newTabNavigation") tagged["actionType"] = "chromeNewTabNavigation";
            if (version < 37 && tag == "menuItemClick")
                for (auto key : {"clickNumberState", "activeModifiers", "heldModifiers"}) step.erase(key);
            if (version < 36 && tag == "systemKeystroke") step["key"] = "RETURN";
            if (version < 35 && tag == "menuItemClick") step.erase("buttonNumber");
            if (version < 34 && tag == "menuBarItemSelect") step.erase("clickTargetStrategy");
            if (version < 33 && tag == "newTabNavigation") {
                json::Value address = step.at("urlString");
                step.erase("urlString");
                step["url"] = std::move(address);
            }
            if (version < 31) step.erase("shouldAutomaticallyLaunchApp");
            if (version < 15 && tag == "systemKeystroke") tagged["actionType"] = "keystroke";
        }
    }
    return macros;
}

// What the import of `layoutOfVersion(version)` must give: everything kept, except what the format did not
// hold at that version and its migration fills in.
json::Array expectedAfterImport(std::int64_t version) {
    json::Array macros = currentLayout();
    if (version < 37) {
        auto& click = macros[1].get_object()["actions"].get_array()[1].get_object()["action"].get_object();
        click["clickNumberState"] = 1;
        click["activeModifiers"] = json::Array{};
    }
    return macros;
}

class MacroImporterExporterTest : public ::testing::Test {
protected:
    StoreHarness h;
    CountingSaver saver;
    MacroContext context{h.loop, saver, h.undo};
    MacroImporterExporter porter{{h.files, h.sealed, h.log, h.registry, context, h.settings,
                                  [this](const std::string& message) { crashReports.push_back(message); }}};
    std::vector<std::string> crashReports;

    platform::Bytes sealedDocument(const json::Value& document) { return h.seal(json::serialize(document)); }
    platform::Bytes exportOf(json::Array macros, std::optional<std::int64_t> version) {
        json::Object document;
        document["macros"] = std::move(macros);
        if (version) document["schemaVersion"] = *version;
        return sealedDocument(document);
    }
    MacroList decoded(const json::Array& macros) {
        MacroList list;
        for (const auto& macro : macros) list.push_back(*Macro::fromJson(macro, h.registry, context));
        return list;
    }
    // An imported macro's stored form with the ids it replaced put back, to compare with the file's content.
    static json::Value withOldIDs(const Macro& macro, const Uuid& oldID, const std::map<Uuid, Uuid>& newToOld) {
        auto object = macro.toJson();
        object["id"] = json::encode(oldID);
        for (auto& wrapper : object["actions"].get_array()) {
            auto& step = wrapper.get_object()["action"].get_object();
            if (auto* target = step.if_contains("macroID"); target && target->is_string())
                if (auto it = newToOld.find(*Uuid::parse(target->get_string())); it != newToOld.end())
                    *target = json::encode(it->second);
        }
        return object;
    }
};

const ExecuteQuilloryMacroAction& runStep(const Macro& macro, std::size_t index) {
    return dynamic_cast<const ExecuteQuilloryMacroAction&>(*macro.actions.get().at(index));
}

TEST_F(MacroImporterExporterTest, exportThenImportGivesFreshCopiesWithReferencesInsideTheFileRepointed) {
    const Uuid outside = Uuid::random();
    auto b = Macro::make(context, "B", {}, 3);
    auto a = Macro::make(context, "A",
                         {std::make_shared<ExecuteQuilloryMacroAction>(100, b->id()),
                          std::make_shared<ExecuteQuilloryMacroAction>(0, outside),
                          std::make_shared<ExecuteQuilloryMacroAction>(0, std::nullopt)},
                         2);
    const platform::Path file = "/sim/home/user/Documents/two.quillory";
    ASSERT_TRUE(porter.writeExportFile({a, b}, file));

    auto first = porter.importMacros(*h.files.read(file));
    auto second = porter.importMacros(*h.files.read(file));
    ASSERT_TRUE(first) << first.error().description();
    ASSERT_TRUE(second);
    ASSERT_EQ(first->size(), 2u);
    ASSERT_EQ(second->size(), 2u);
    std::set<Uuid> ids{a->id(), b->id()};
    for (const auto& macro : *first) ids.insert(macro->id());
    for (const auto& macro : *second) ids.insert(macro->id());
    EXPECT_EQ(ids.size(), 6u) << "every import gives new ids";

    for (const auto* imported : {&*first, &*second}) {
        const Macro& copyOfA = *imported->at(0);
        EXPECT_EQ(copyOfA.name.get(), "A");
        EXPECT_EQ(copyOfA.repeatCount.get(), 2);
        EXPECT_EQ(runStep(copyOfA, 0).macroID(), imported->at(1)->id());
        EXPECT_EQ(runStep(copyOfA, 0).waitTime(), 100u);
        EXPECT_EQ(runStep(copyOfA, 1).macroID(), outside);
        EXPECT_EQ(runStep(copyOfA, 2).macroID(), std::nullopt);
        EXPECT_EQ(imported->at(1)->repeatCount.get(), 3);
    }
    // The originals are untouched.
    EXPECT_EQ(runStep(*a, 0).macroID(), b->id());
}

TEST_F(MacroImporterExporterTest, exportHoldsTheChosenMacrosAndWhatTheyRunOnceEach) {
    auto c = Macro::make(context, "C", {}, 1);
    auto b = Macro::make(context, "B", {std::make_shared<ExecuteQuilloryMacroAction>(0, c->id())}, 1);
    auto a = Macro::make(context, "A",
                         {std::make_shared<ExecuteQuilloryMacroAction>(0, b->id()),
                          std::make_shared<ExecuteQuilloryMacroAction>(0, b->id())},
                         1);
    auto loop = Macro::make(context, "Loop", {}, 1);
    loop->actions = {std::make_shared<ExecuteQuilloryMacroAction>(0, loop->id()),
                     std::make_shared<ExecuteQuilloryMacroAction>(0, a->id())};
    const MacroList store{a, b, c, loop};

    EXPECT_EQ(testing::macroNames(MacroImporterExporter::exportedMacros({a, b}, store)),
              (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(testing::macroNames(MacroImporterExporter::exportedMacros({c, loop}, store)),
              (std::vector<std::string>{"C", "Loop", "A", "B"}));

    // A macro that a sibling also runs comes at its own place among the siblings, not below the sibling.
    auto run = [](const std::shared_ptr<Macro>& target) { return std::make_shared<ExecuteQuilloryMacroAction>(0, target->id()); };
    auto e = Macro::make(context, "E", {}, 1);
    auto d = Macro::make(context, "D", {}, 1);
    auto sibling = Macro::make(context, "Sibling", {run(e)}, 1);
    auto first = Macro::make(context, "First", {run(sibling), run(d)}, 1);
    auto top = Macro::make(context, "Top", {run(first), run(sibling)}, 1);
    EXPECT_EQ(testing::macroNames(MacroImporterExporter::exportedMacros({top}, {top, first, sibling, d, e})),
              (std::vector<std::string>{"Top", "First", "D", "Sibling", "E"}));
}

TEST_F(MacroImporterExporterTest, failedExportKeepsTheOldFileAndIsLogged) {
    const platform::Path file = "/sim/home/user/Documents/kept.quillory";
    h.files.seedFile(file, "old");
    h.defaults.set(settingsKey::isCrashReportingEnabled, true);
    h.files.failNext(sim::FileOp::writeAtomically, file, platform::IoError::permissionDenied);

    auto written = porter.writeExportFile({Macro::make(context, "A", {}, 1)}, file);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().description(), "permission denied");
    EXPECT_EQ(*h.files.read(file), (platform::Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(h.log.lines, (std::vector<std::string>{"Error trying to export macros", "permissionDenied"}));
    EXPECT_EQ(crashReports, (std::vector<std::string>{"Error trying to export macros: permissionDenied"}));
    EXPECT_EQ(h.namesIn("/sim/home/user/Documents"), (std::vector<std::string>{"kept.quillory"}));
}

TEST_F(MacroImporterExporterTest, exportsOfEveryOlderVersionKeepTheirContent) {
    for (std::int64_t version = 0; version <= 40; ++version) {
        SCOPED_TRACE("schemaVersion " + std::to_string(version));
        auto imported = porter.importMacros(exportOf(layoutOfVersion(version), version));
        ASSERT_TRUE(imported) << imported.error().description();
        ASSERT_EQ(imported->size(), 2u);
        const Uuid first{*Uuid::parse("11111111-0000-4000-8000-000000000001")};
        const Uuid second{*Uuid::parse("11111111-0000-4000-8000-000000000002")};
        EXPECT_NE(imported->at(0)->id(), first);
        EXPECT_EQ(runStep(*imported->at(0), 2).macroID(), imported->at(1)->id()) << "re-pointed after migration";
        const std::map<Uuid, Uuid> newToOld{{imported->at(0)->id(), first}, {imported->at(1)->id(), second}};
        const MacroList expected = decoded(expectedAfterImport(version));
        EXPECT_EQ(withOldIDs(*imported->at(0), first, newToOld), expected[0]->toJson());
        EXPECT_EQ(withOldIDs(*imported->at(1), second, newToOld), expected[1]->toJson());
    }
}

TEST_F(MacroImporterExporterTest, fileThatReadsInTheCurrentLayoutIsNotMigrated) {
    json::Array macros = currentLayout();
    // A migration from version 12 would empty the run logs.
    macros[0].get_object()["runLogs"] = json::Array{json::Object{{"startedAt", 700000000}, {"stoppedAt", nullptr},
                                                                 {"wasAborted", false}}};
    auto imported = porter.importMacros(exportOf(macros, 12));
    ASSERT_TRUE(imported) << imported.error().description();
    EXPECT_EQ(imported->at(0)->runLogs().size(), 1u);
}

TEST_F(MacroImporterExporterTest, versionlessExportGetsTheLastFiveStepsAndIsRepointed) {
    auto imported = porter.importMacros(exportOf(layoutOfVersion(36), std::nullopt));
    ASSERT_TRUE(imported) << imported.error().description();
    ASSERT_EQ(imported->size(), 2u);
    EXPECT_EQ(runStep(*imported->at(0), 2).macroID(), imported->at(1)->id());
    EXPECT_EQ(imported->at(0)->actions.get().at(1)->actionType(), ActionType::newTabNavigation);
}

TEST_F(MacroImporterExporterTest, emptyStepListPassesTheMigration) {
    json::Array macros = currentLayout();
    macros.resize(1);
    macros[0].get_object()["actions"] = json::Array{};
    macros[0].get_object().erase("runLogs");
    auto imported = porter.importMacros(exportOf(macros, 20));
    ASSERT_TRUE(imported) << imported.error().description();
    EXPECT_TRUE(imported->at(0)->actions.get().empty());
    EXPECT_EQ(imported->at(0)->name.get(), "Runs the other");
}

TEST_F(MacroImporterExporterTest, unusableFilesFailWithTheirReason) {
    auto valid = exportOf(currentLayout(), 41);
    auto altered = valid;
    altered[20] ^= 0x01;
    json::Array withoutActions = layoutOfVersion(30);
    withoutActions[1].get_object().erase("actions");
    json::Array withoutInnerStep = layoutOfVersion(30);
    withoutInnerStep[0].get_object()["actions"].get_array()[0].get_object().erase("action");
    json::Array versionlessBroken = layoutOfVersion(36);
    versionlessBroken[0].get_object()["actions"].get_array()[0].get_object().erase("action");

    struct Case {
        const char* what;
        platform::Bytes data;
        std::function<bool(const ImportError&)> expected;
    };
    auto sealedError = [](SealedDataError e) {
        return [e](const ImportError& error) { return error.is<SealedDataError>() && std::get<SealedDataError>(error.reason) == e; };
    };
    auto decryption = [](const ImportError& error) { return error.is<DecryptionError>(); };
    const Case cases[] = {
        {"27 bytes", platform::Bytes(27, 0), sealedError(SealedDataError::incorrectParameterSize)},
        {"altered after sealing", altered, sealedError(SealedDataError::authenticationFailure)},
        {"not JSON", h.seal("<html>error</html>"), decryption},
        {"no macros", sealedDocument(parsedObject(R"({"schemaVersion": 30})")), decryption},
        {"version 42", exportOf(layoutOfVersion(40), 42), decryption},
        {"version -1", exportOf(layoutOfVersion(40), -1), decryption},
        {"version 2^64-1", sealedDocument(json::Object{{"macros", layoutOfVersion(40)},
                                                       {"schemaVersion", std::numeric_limits<std::uint64_t>::max()}}),
         decryption},
        {"a macro without actions", exportOf(withoutActions, 30), decryption},
        {"a step without its object", exportOf(withoutInnerStep, 30),
         [](const ImportError& error) {
             return error.is<MigrationError>() && std::get<MigrationError>(error.reason).text == codableActionNotFound;
         }},
        {"version 41 that does not decode", exportOf(layoutOfVersion(40), 41),
         [](const ImportError& error) { return error.is<json::JsonError>(); }},
        {"versionless that does not migrate", exportOf(versionlessBroken, std::nullopt), decryption},
    };
    for (const auto& c : cases) {
        auto imported = porter.importMacros(c.data);
        ASSERT_FALSE(imported) << c.what;
        EXPECT_TRUE(c.expected(imported.error())) << c.what << ": " << imported.error().description();
    }
}

TEST(ImportIssuesMessage, namesConflictsAndMissingApplications) {
    ManualRunLoop loop;
    CountingSaver saver;
    UndoManager undo{loop};
    MacroContext context{loop, saver, undo};
    auto one = Macro::make(context, "One", {}, 1);
    auto two = Macro::make(context, "Two %@", {}, 1);
    const AccessibilityApp notes{"Notes", "com.example.notes"};
    const AccessibilityApp mail{"Mail", "com.example.mail"};
    const Localizer localizer;

    struct Case {
        std::int64_t count;
        MacroList conflicting;
        std::vector<AccessibilityApp> missing;
        std::string expected;
    };
    const Case cases[] = {
        {1, {}, {}, ""},
        {2, {one}, {}, "One has a hotkey conflict\n\n"},
        {2, {one, two}, {}, "The following macros have hotkey conflicts: One, Two %@\n\n"},
        {1, {}, {notes}, "The imported macro requires Notes, which you don't have installed\n\n"},
        {3, {}, {notes}, "The imported macros requires Notes, which you don't have installed\n\n"},
        {1, {one}, {notes, mail},
         "One has a hotkey conflict\n\nThe imported macro require the following apps that aren't installed: "
         "Notes, Mail\n\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(importIssuesMessage(localizer, c.count, c.conflicting, c.missing), c.expected);
}

} // namespace
} // namespace quillory
