#include "store/StoreFile.h"

#include "actions/DockItemClickAction.h"
#include "actions/MenuItemClickAction.h"
#include "actions/SystemClickAction.h"
#include "actions/TypedTextAction.h"
#include "core/AsioDispatcher.h"
#include "platform/testing/TemporaryFolderTesting.h"
#include "store/testing/StoreTesting.h"
#include "model/testing/MacroSaverTesting.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using platform::Bytes;
using platform::Path;
using testing::macroNames;

constexpr std::string_view macroID = "11111111-2222-4333-8444-555555555555";

// A store document at `version`, its steps in the form that version wrote: a keystroke, a new-tab
// navigation, a browser keystroke and a menu-bar choice, and a macro hotkey.
std::string documentAt(int version) {
    const bool labels = version < 36;
    const std::string launch = version >= 31 ? R"(,"shouldAutomaticallyLaunchApp":true)" : "";
    const std::string keystroke = fmt::format(
        R"({{"actionType":"{}","action":{{"id":"0A000000-0000-4000-8000-000000000001","key":"{}",)"
        R"("activeModifiers":["command"],"heldModifiers":[],"waitTime":10,"app":null{}}}}})",
        version < 15 ? "keystroke" : "systemKeystroke", labels ? "RETURN" : "return", launch);
    const std::string navigation = fmt::format(
        R"({{"actionType":"{}","action":{{"id":"0A000000-0000-4000-8000-000000000002",{},"waitTime":0{}}}}})",
        version < 38 ? "chromeNewTabNavigation" : "newTabNavigation",
        version < 33 ? R"("url":"https://example.com/")" : R"("urlString":"https://example.com/")", launch);
    const std::string browserKeystroke = fmt::format(
        R"({{"actionType":"browserKeystroke","action":{{"id":"0A000000-0000-4000-8000-000000000003",{})"
        R"("tabURL":"https://example.com/form","key":"{}","activeModifiers":[],"waitTime":0,{})"
        R"("handle":{{"nodeName":"INPUT","textContent":"","placeholder":null,"type":"text","href":null,)"
        R"("value":null,"name":null{}}}{}}}}})",
        version >= 39 ? R"("originatingBrowser":"firefox",)" : "", labels ? "TAB" : "tab",
        version < 6 ? R"("shouldWaitForLoad":true,)" : "",
        version >= 18 ? R"(,"pageAreaPortion":0.5,"uniqueClasses":["x"])" : "", launch);
    // From 34 to 40 the modifiers are missing, so the document does not read in the current layout.
    const std::string menuBar = fmt::format(
        R"({{"actionType":"menuBarItemSelect","action":{{"id":"0A000000-0000-4000-8000-000000000004",)"
        R"("topLevelMenuBarItemHandle":{{"isExtra":false}},"menuItemPath":["File","Save"],"waitTime":0{}{}{}}}}})",
        version >= 34 ? R"(,"clickTargetStrategy":"toggleableWordSuffix")" : "",
        version < 34 || version >= 41 ? R"(,"activeModifiers":["command"])" : "", launch);
    const std::string macro = fmt::format(
        R"({{"id":"{}","name":"Old","actions":[{},{},{},{}],"repeatCount":3,"startingAppBundleId":null,{})"
        R"("keyboardShortcut":{{"key":"{}","modifiers":["command"]}},"keyboardShortcutScope":{{"type":"global"}}{}}})",
        macroID, keystroke, navigation, browserKeystroke, menuBar,
        version >= 19 ? R"("startedRecordingAt":700000000,)" : "", labels ? "NUM 3" : "keypad3",
        version >= 26 ? R"(,"runLogs":[])" : "");
    const std::string map =
        version >= 8 ? R"(,"actionIDToLastFixtureIDMap":["0A000000-0000-4000-8000-000000000003",4])" : "";
    return fmt::format(R"({{"schemaVersion":{},"macros":[{}]{}}})", version, macro, map);
}

struct StoreFileTest : ::testing::Test {
    testing::StoreHarness h;
    quillory::testing::CountingSaver noSave;
    int reloads = 0;
    std::unique_ptr<StoreFile> file;

    void SetUp() override { open(); }
    void open() { file = std::make_unique<StoreFile>(h.fileServices(), context(), [this] { ++reloads; }); }
    MacroContext context() { return MacroContext{h.loop, noSave, h.undo}; }
    void save(const PersistedData& document) {
        file->savePersistedData(document);
        h.loop.runUntilIdle();
    }
    PersistedData oneMacro(std::string name) {
        PersistedData document;
        document.macros.push_back(Macro::make(context(), std::move(name), {}, 1));
        return document;
    }
    std::vector<std::string> setAsideFiles() {
        std::vector<std::string> names;
        for (const auto& name : h.namesIn(h.storePath().parent_path()))
            if (name.starts_with(setAsideFilePrefix)) names.push_back(name);
        return names;
    }
};

TEST_F(StoreFileTest, firstLaunchGivesOneUntitledMacroAndTheFirstSaveCreatesTheFile) {
    auto document = file->loadPersistedData();
    EXPECT_EQ(macroNames(document.macros), std::vector<std::string>{"Untitled"});
    EXPECT_EQ(document.macros[0]->repeatCount.get(), 1);
    EXPECT_EQ(document.schemaVersion, 41);
    EXPECT_TRUE(h.log.hasLineStartingWith("Failed to load data from store, returning empty store"));
    // The first launch is no failure to tell the user about.
    EXPECT_TRUE(h.log.echoedLines.empty()) << ::testing::PrintToString(h.log.echoedLines);
    EXPECT_TRUE(setAsideFiles().empty());

    h.files.createDirectories(h.storePath().parent_path());
    save(document);
    std::optional<std::optional<StoreSaveFailure>> outcome;
    file->afterPendingSaves([&](std::optional<StoreSaveFailure> failure) { outcome = failure; });
    h.loop.runUntilIdle();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(*outcome);
    auto reopened = file->loadPersistedData();
    EXPECT_EQ(macroNames(reopened.macros), std::vector<std::string>{"Untitled"});
    EXPECT_EQ(reopened.macros[0]->id(), document.macros[0]->id());
    EXPECT_EQ(h.files.modeOf(h.storePath()), platform::FileMode::ownerOnly);
}

TEST_F(StoreFileTest, emptyCollectionLoadsAsOneUntitledMacroWithItsMap) {
    h.seedStore(R"({"schemaVersion":41,"macros":[],"actionIDToLastFixtureIDMap":["0A000000-0000-4000-8000-000000000003",4]})");
    auto document = file->loadPersistedData();
    EXPECT_EQ(macroNames(document.macros), std::vector<std::string>{"Untitled"});
    ASSERT_EQ(document.actionIDToLastFixtureIDMap.size(), 1u);
    EXPECT_EQ(document.actionIDToLastFixtureIDMap.begin()->second, 4);
}

TEST_F(StoreFileTest, savedDocumentHasTheStoredForm) {
    h.files.createDirectories(h.storePath().parent_path());
    auto document = oneMacro("A");
    document.actionIDToLastFixtureIDMap[*Uuid::parse("0a000000-0000-4000-8000-000000000003")] = 7;
    save(document);
    const std::string text = h.openedText(h.storePath());
    EXPECT_TRUE(text.starts_with(R"({"schemaVersion":41,"macros":[{"id":")")) << text;
    EXPECT_TRUE(text.ends_with(R"(],"actionIDToLastFixtureIDMap":["0A000000-0000-4000-8000-000000000003",7]})")) << text;
}

// The stored form is fixed: a store of every step kind, with escapes, run logs and a hotkey, as an earlier build
// saved it, is saved again byte for byte.
TEST_F(StoreFileTest, storeOfEveryStepKindIsSavedBackByteForByte) {
    std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/saved-store-every-step-kind.json", std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(saved.empty());
    h.files.createDirectories(h.storePath().parent_path());
    h.seedStore(saved);
    auto document = file->loadPersistedData();
    ASSERT_EQ(document.macros.size(), 2u);
    save(document);
    EXPECT_EQ(h.openedText(h.storePath()), saved);
}

template <class Kind> std::shared_ptr<Kind> firstOfKind(const Macro& macro) {
    for (const auto& step : macro.allActions())
        if (auto found = std::dynamic_pointer_cast<Kind>(step)) return found;
    return nullptr;
}

// A save encodes again only the macros that changed since the last; every kind of change, inside a step, nested
// or of the macro itself, must still reach the file.
TEST_F(StoreFileTest, everyChangeSinceTheLastSaveReachesTheFile) {
    std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/saved-store-every-step-kind.json", std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    h.files.createDirectories(h.storePath().parent_path());
    h.seedStore(saved);
    auto document = file->loadPersistedData();
    ASSERT_EQ(document.macros.size(), 2u);
    Macro& first = *document.macros[0];
    auto nestedText = std::make_shared<TypedTextAction>(std::vector<std::string>{"inner"}, 0, std::nullopt, std::nullopt);
    const std::vector<std::pair<std::string, std::function<void()>>> changes{
        {"a published field of a step", [&] { firstOfKind<TypedTextAction>(first)->setKeyStrings({"changed"}); }},
        {"a plain field of a step", [&] { firstOfKind<MenuItemClickAction>(first)->setHeldModifiers({Modifier::shift}); }},
        {"a field every step has", [&] { first.actions.get()[0]->setShouldAutomaticallyLaunchApp(false); }},
        {"a step that is not observable", [&] { firstOfKind<DockItemClickAction>(first)->setDockItemPath({"Trash"}); }},
        {"nested steps added", [&] { firstOfKind<SystemClickAction>(first)->setNestedActions(std::vector<std::shared_ptr<Action>>{nestedText}); }},
        {"a nested step", [&] { nestedText->setKeyStrings({"inner changed"}); }},
        {"the macro's name", [&] { first.name = "Renamed"; }},
        {"the steps' order", [&] {
             auto steps = first.actions.get();
             std::reverse(steps.begin(), steps.end());
             first.actions = std::move(steps);
         }},
        {"a step deleted", [&] { first.deleteAction(first.actions.get()[0]); }},
        {"the deletion undone", [&] { h.undo.undo(); }},
        {"a run log", [&] { first.recordRunStart(); }},
        {"the run log ended", [&] { first.recordRunStop(); }},
        {"the macros' order", [&] { std::swap(document.macros[0], document.macros[1]); }},
    };
    save(document);
    std::string before = h.openedText(h.storePath());
    for (const auto& [change, make] : changes) {
        make();
        save(document);
        const std::string after = h.openedText(h.storePath());
        EXPECT_NE(after, before) << change;
        // What a save that keeps nothing writes.
        EXPECT_EQ(after, json::serialize(document.toJson())) << change;
        before = after;
    }
}

TEST_F(StoreFileTest, macrosReadOneByOneAreTheLoadedOnesReadWithTheStoredFixtureNumbers) {
    std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/saved-store-every-step-kind.json", std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string empty =
        R"({"schemaVersion":41,"macros":[],"actionIDToLastFixtureIDMap":["0A000000-0000-4000-8000-000000000003",4]})";
    for (const std::string& text : {saved, empty, documentAt(41)}) {
        h.seedStore(text);
        const auto loaded = file->loadPersistedData();
        std::vector<FixtureIDMap> readings;
        std::vector<std::string> names, given;
        ASSERT_TRUE(file->readStoredMacros(
            [&](FixtureIDMap map) {
                readings.push_back(std::move(map));
                names.clear();
                given.clear();
            },
            [&](const Macro& macro) {
                names.push_back(macro.name.get());
                given.push_back(json::serialize(macro.toJson()));
            }));
        EXPECT_EQ(names, macroNames(loaded.macros));
        // The untitled macro of an empty collection is made afresh, with an id of its own, each time.
        if (text != empty) {
            std::vector<std::string> expected;
            for (const auto& macro : loaded.macros) expected.push_back(json::serialize(macro->toJson()));
            EXPECT_EQ(given, expected);
        }
        // Read once with no numbers, then again with the stored ones.
        ASSERT_EQ(readings.size(), 2u);
        EXPECT_TRUE(readings[0].empty());
        EXPECT_EQ(readings[1], loaded.actionIDToLastFixtureIDMap);
    }
}

TEST_F(StoreFileTest, readingMacrosOneByOneLeavesToTheLoadWhatOnlyTheLoadDoes) {
    struct Case {
        const char* name;
        std::function<void(testing::StoreHarness&)> seed;
    };
    const std::vector<Case> cases{
        {"no store yet", [](testing::StoreHarness&) {}},
        {"sealed under another key", [](testing::StoreHarness& s) { s.files.seedFile(s.storePath(), Bytes(64, 7)); }},
        {"an older layout", [](testing::StoreHarness& s) { s.seedStore(documentAt(35)); }},
        {"a macro that does not decode",
         [](testing::StoreHarness& s) { s.seedStore(R"({"schemaVersion":41,"macros":[{"id":1}],"actionIDToLastFixtureIDMap":[]})"); }},
        {"the older store still to move",
         [](testing::StoreHarness& s) {
             s.seedStore(documentAt(41));
             s.files.seedFile(s.defaultFolder() / legacyStoreFileName, documentAt(41));
         }},
    };
    for (const auto& [name, seed] : cases) {
        testing::StoreHarness fresh;
        seed(fresh);
        StoreFile reader(fresh.fileServices(), MacroContext{fresh.loop, noSave, fresh.undo}, [] {});
        const auto before = fresh.namesIn(fresh.storePath().parent_path());
        EXPECT_FALSE(reader.readStoredMacros([](FixtureIDMap) {}, [](const Macro&) {})) << name;
        fresh.loop.runUntilIdle();
        EXPECT_EQ(fresh.namesIn(fresh.storePath().parent_path()), before) << name << ": nothing set aside or written";
        EXPECT_FALSE(fresh.settings.hasNewStoreExtensionMigrationBeenPerformed()) << name;
    }
}

// Every file that exists and does not load is moved aside byte for byte before anything can save over it.
struct UnreadableCase {
    const char* name;
    std::function<Bytes(testing::StoreHarness&)> contents;
    const char* logLine;
};

class UnreadableStoreTest : public StoreFileTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableStoreTest, isSetAsideUnchangedAndTheNextSaveWritesAFreshFile) {
    const auto& c = GetParam();
    const Bytes original = c.contents(h);
    h.files.seedFile(h.storePath(), original);

    auto document = file->loadPersistedData();
    EXPECT_EQ(macroNames(document.macros), std::vector<std::string>{"Untitled"});
    EXPECT_TRUE(h.log.hasLineStartingWith(c.logLine));
    EXPECT_TRUE(h.log.hasLineStartingWith("Store set aside: store.quillorydb.unreadable-"));

    document.macros[0]->name = "Edited";
    save(document);
    const auto aside = setAsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(h.files.read(h.storePath().parent_path() / aside[0]), original);
    EXPECT_NE(h.openedText(h.storePath()).find("Edited"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableStoreTest,
    ::testing::Values(
        UnreadableCase{"twentySevenBytes", [](auto&) { return Bytes(27, 7); },
                       "Failed to decrypt store, returning empty store"},
        UnreadableCase{"otherKey",
                       [](testing::StoreHarness& h) {
                           sim::SimBundle other{testing::bundleWithSealingKey("another-key-0001")};
                           SealedData otherSealed{other, h.sealer, h.log};
                           const std::string text = documentAt(41);
                           return *otherSealed.encrypt({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
                       },
                       "Failed to decrypt store, returning empty store"},
        UnreadableCase{"currentVersionWithoutMap",
                       [](testing::StoreHarness& h) {
                           return h.seal(R"({"schemaVersion":41,"macros":[]})");
                       },
                       "Error loading store: "},
        UnreadableCase{"newerVersionWithUnknownStep",
                       [](testing::StoreHarness& h) {
                           std::string text = documentAt(41);
                           text.replace(text.find("\"schemaVersion\":41"), 18, "\"schemaVersion\":42");
                           text.replace(text.find("menuBarItemSelect"), 17, "somethingNewerStep");
                           return h.seal(text);
                       },
                       "Error loading store: "},
        UnreadableCase{"notJson", [](testing::StoreHarness& h) { return h.seal("{\"schemaVersion\":"); },
                       "Error loading store: "}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(StoreFileTest, undecryptableStoreIsReportedWhenTheUserAllowedIt) {
    h.defaults.set(settingsKey::isCrashReportingEnabled, true);
    h.files.seedFile(h.storePath(), Bytes(27, 7));
    file->loadPersistedData();
    ASSERT_EQ(h.crashReports.size(), 1u);
    EXPECT_TRUE(h.crashReports[0].starts_with("Failed to decrypt store, returning empty store: "));
}

TEST_F(StoreFileTest, storeThatCannotBeSetAsideIsNeverSavedOver) {
    const Bytes original(27, 7);
    h.files.seedFile(h.storePath(), original);
    h.files.failNext(sim::FileOp::move, h.storePath(), platform::IoError::permissionDenied);
    auto document = file->loadPersistedData();
    EXPECT_TRUE(file->savesRefused());
    save(document);
    save(document);
    EXPECT_EQ(h.files.read(h.storePath()), original);
    std::optional<StoreSaveFailure> failure;
    file->afterPendingSaves([&](std::optional<StoreSaveFailure> f) { failure = f; });
    h.loop.runUntilIdle();
    EXPECT_EQ(failure, StoreSaveFailure{StoreSaveFailure::Refused{}});

    // Once a load succeeds, saving works again.
    h.files.seedFile(h.storePath(), h.seal(documentAt(41)));
    file->loadPersistedData();
    EXPECT_FALSE(file->savesRefused());
    save(oneMacro("After"));
    EXPECT_NE(h.openedText(h.storePath()).find("After"), std::string::npos);
}

TEST_F(StoreFileTest, withoutASealingKeyNothingIsSetAsideOrWritten) {
    const Bytes original = h.seal(documentAt(41));
    h.files.seedFile(h.storePath(), original);

    sim::SimBundle keylessBundle{testing::bundleWithSealingKey("short")};
    SealedData keyless{keylessBundle, h.sealer, h.log};
    auto services = h.fileServices();
    StoreFile keylessFile{StoreFile::Services{services.files, services.watcher, services.settings, keyless, services.log,
                                              services.dispatcher, services.registry, services.console, {}},
                          context(), [] {}};
    auto document = keylessFile.loadPersistedData();
    keylessFile.savePersistedData(document);
    h.loop.runUntilIdle();
    EXPECT_EQ(h.files.read(h.storePath()), original);
    EXPECT_TRUE(setAsideFiles().empty());
    EXPECT_TRUE(h.log.hasLineStartingWith("Error trying to save persisted data"));
}

class OlderVersionTest : public StoreFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(OlderVersionTest, isBackedUpMigratedAndLeftOnDiskUntilTheNextSave) {
    const int version = GetParam();
    h.files.seedFile(h.storePath().parent_path() / storeBackupFileName, "an older backup");
    const Bytes original = h.seal(documentAt(version));
    h.files.seedFile(h.storePath(), original);

    auto document = file->loadPersistedData();
    ASSERT_FALSE(h.log.hasLineStartingWith("Error loading store")) << ::testing::PrintToString(h.log.lines);
    EXPECT_EQ(document.schemaVersion, 41);
    ASSERT_EQ(document.macros.size(), 1u);
    EXPECT_EQ(h.files.read(h.storePath().parent_path() / storeBackupFileName), original);
    // The seeded store is readable to others, as an older version may have left it; its backup is not.
    EXPECT_EQ(h.files.modeOf(h.storePath().parent_path() / storeBackupFileName), platform::FileMode::ownerOnly);
    EXPECT_EQ(h.files.read(h.storePath()), original);
    ASSERT_FALSE(h.console.empty());
    EXPECT_TRUE(h.console[0].starts_with("Couldn't load store: "));

    const auto& macro = *document.macros[0];
    EXPECT_EQ(macro.id(), *Uuid::parse(macroID));
    EXPECT_EQ(macro.repeatCount.get(), version < 11 ? 1 : 3);
    EXPECT_EQ(json::encode(macro.startedRecordingAt.get()).to_number<double>(), version < 19 ? 612399418.0 : 700000000.0);
    EXPECT_EQ(macro.keyboardShortcut->value().toJson(), json::Value(json::parse(R"({"key":"keypad3","modifiers":["command"]})").value()));

    const auto steps = macro.toJson()["actions"].as_array();
    ASSERT_EQ(steps.size(), 4u);
    const auto step = [&](std::size_t i) { return steps[i].as_object().at("action").as_object(); };
    EXPECT_EQ(steps[0].as_object().at("actionType"), "systemKeystroke");
    EXPECT_EQ(step(0).at("key"), "return");
    EXPECT_EQ(step(0).at("shouldAutomaticallyLaunchApp"), json::Value(version >= 31));
    EXPECT_EQ(steps[1].as_object().at("actionType"), "newTabNavigation");
    EXPECT_EQ(step(1).at("urlString"), "https://example.com/");
    EXPECT_EQ(step(2).at("key"), "tab");
    EXPECT_EQ(step(2).at("originatingBrowser"), version >= 39 ? "firefox" : "chrome");
    EXPECT_EQ(step(3).at("activeModifiers"), json::Value(json::Array{}));
    EXPECT_EQ(document.actionIDToLastFixtureIDMap.size(), version >= 8 ? 1u : 0u);
}

// Before the retag of keystrokes (15), before the new-tab rename (33, 38), just before and just after the
// key-label change (36), and the last step alone.
INSTANTIATE_TEST_SUITE_P(Versions, OlderVersionTest, ::testing::Values(5, 14, 30, 35, 36, 40));

// A system click over a list as version 25 wrote it, holding a keystroke with a key label and a new-tab step.
constexpr std::string_view listClickAt25 =
    R"({"actionType":"systemClick","action":{"id":"0B000000-0000-4000-8000-000000000001","eventType":1,)"
    R"("clickNumberState":1,"buttonNumber":0,"activeModifiers":[],"heldModifiers":[],)"
    R"("clickTargetStrategy":{"strategy":"element"},"elementClickTarget":{"attributeIdentifier":)"
    R"({"attribute":"AXTitle","value":"Row"},"accessibilityRole":"AXRow","listAncestorRoleType":{"type":"none"}},)"
    R"("neighboringElements":[],"screenRelativeCoordinate":[10,10],"windowRelativeCoordinate":[5,5],)"
    R"("window":{"title":"W","frame":[[0,0],[100,100]],"id":1},"app":null,"didActivateApp":false,"waitTime":0,)"
    R"("siblingValues":null,"numPrefixItemsToSkip":1,"numSuffixItemsToSkip":0,"nestedActions":[)"
    R"({"actionType":"systemKeystroke","action":{"id":"0A000000-0000-4000-8000-000000000011","key":"RETURN",)"
    R"("activeModifiers":[],"heldModifiers":[],"waitTime":0,"app":null}},)"
    R"({"actionType":"chromeNewTabNavigation","action":{"id":"0A000000-0000-4000-8000-000000000012",)"
    R"("url":"https://example.com/","waitTime":0}}]}})";

TEST_F(StoreFileTest, olderStoreWithNestedStepsKeepsEveryMacro) {
    auto document = json::parse(documentAt(25)).value();
    auto& macros = document.as_object()["macros"].as_array();
    auto listMacro = macros[0].as_object();
    listMacro["id"] = "21111111-2222-4333-8444-555555555555";
    listMacro["name"] = "List";
    listMacro["actions"] = json::Array{json::parse(listClickAt25).value()};
    macros.push_back(listMacro);
    const Bytes original = h.seal(json::serialize(document));
    h.files.seedFile(h.storePath(), original);

    auto loaded = file->loadPersistedData();
    ASSERT_FALSE(h.log.hasLineStartingWith("Error loading store")) << ::testing::PrintToString(h.log.lines);
    EXPECT_EQ(macroNames(loaded.macros), (std::vector<std::string>{"Old", "List"}));
    EXPECT_EQ(h.files.read(h.storePath().parent_path() / storeBackupFileName), original);
    EXPECT_TRUE(setAsideFiles().empty());

    const auto click = loaded.macros[1]->toJson()["actions"].as_array()[0].as_object().at("action").as_object();
    EXPECT_EQ(click.at("relativeCoordinateBaseCorner"), "topLeft");
    const auto& nested = click.at("nestedActions").as_array();
    ASSERT_EQ(nested.size(), 2u);
    const auto& keystroke = nested[0].as_object();
    EXPECT_EQ(keystroke.at("actionType"), "systemKeystroke");
    EXPECT_EQ(keystroke.at("action").as_object().at("key"), "return");
    EXPECT_EQ(keystroke.at("action").as_object().at("shouldAutomaticallyLaunchApp"), json::Value(false));
    const auto& navigation = nested[1].as_object();
    EXPECT_EQ(navigation.at("actionType"), "newTabNavigation");
    EXPECT_EQ(navigation.at("action").as_object().at("urlString"), "https://example.com/");
}

TEST_F(StoreFileTest, olderVersionThatReadsInTheCurrentLayoutKeepsItsVersionAndIsNotBackedUp) {
    std::string text = documentAt(41);
    text.replace(text.find("\"schemaVersion\":41"), 18, "\"schemaVersion\":12");
    h.seedStore(text);
    auto document = file->loadPersistedData();
    EXPECT_EQ(document.schemaVersion, 12);
    EXPECT_FALSE(h.files.exists(h.storePath().parent_path() / storeBackupFileName));
}

struct OneTimeMoveTest : StoreFileTest {
    Path legacy() const { return h.defaultFolder() / legacyStoreFileName; }
};

TEST_F(OneTimeMoveTest, sealsTheOlderStoreOnceAndMigratesIt) {
    h.files.seedFile(legacy(), documentAt(30));
    h.files.seedFile(h.defaultFolder() / legacyStoreBackupFileName, "backup text");
    auto document = file->loadPersistedData();
    EXPECT_EQ(macroNames(document.macros), std::vector<std::string>{"Old"});
    EXPECT_EQ(h.openedText(h.defaultFolder() / storeFileName), documentAt(30));
    EXPECT_EQ(h.openedText(h.defaultFolder() / storeBackupFileName), documentAt(30))
        << "the migration's backup replaces the moved one";
    EXPECT_TRUE(h.settings.hasNewStoreExtensionMigrationBeenPerformed());
    EXPECT_TRUE(h.files.exists(legacy()));

    // Done once: a changed older store is not moved again.
    h.files.seedFile(legacy(), "changed");
    h.files.remove(h.defaultFolder() / storeFileName);
    file->loadPersistedData();
    EXPECT_FALSE(h.files.exists(h.defaultFolder() / storeFileName));
}

TEST_F(OneTimeMoveTest, neverReplacesACurrentStore) {
    const Bytes current = h.seal(documentAt(41));
    h.files.seedFile(h.defaultFolder() / storeFileName, current);
    h.files.seedFile(legacy(), documentAt(30));
    file->loadPersistedData();
    EXPECT_EQ(h.files.read(h.defaultFolder() / storeFileName), current);
    EXPECT_TRUE(h.settings.hasNewStoreExtensionMigrationBeenPerformed());
}

TEST_F(OneTimeMoveTest, withoutAnOlderStoreTheFlagStaysUnset) {
    file->loadPersistedData();
    EXPECT_FALSE(h.settings.hasNewStoreExtensionMigrationBeenPerformed());
}

TEST_F(OneTimeMoveTest, storeInAnotherFolderIsUsedWhileTheMoveStaysInTheDefaultFolder) {
    const Path other = h.files.knownFolder(platform::KnownFolder::home) / "Dropbox";
    h.files.createDirectories(other);
    h.defaults.set(settingsKey::storeFilePath, std::string("~/Dropbox"));
    h.files.seedFile(legacy(), documentAt(30));
    h.files.seedFile(other / storeFileName, h.seal(R"({"schemaVersion":41,"macros":[],"actionIDToLastFixtureIDMap":[]})"));

    auto document = file->loadPersistedData();
    EXPECT_EQ(file->storeFilePath(), other / storeFileName);
    EXPECT_EQ(macroNames(document.macros), std::vector<std::string>{"Untitled"});
    EXPECT_EQ(h.openedText(h.defaultFolder() / storeFileName), documentAt(30));

    save(oneMacro("Elsewhere"));
    EXPECT_NE(h.openedText(other / storeFileName).find("Elsewhere"), std::string::npos);
    EXPECT_EQ(h.openedText(h.defaultFolder() / storeFileName), documentAt(30));
}

TEST_F(StoreFileTest, saveIntoAMissingFolderIsLoggedAndReported) {
    h.defaults.set(settingsKey::isCrashReportingEnabled, true);
    save(oneMacro("A"));
    EXPECT_TRUE(h.log.hasLineStartingWith("Error trying to save persisted data"));
    ASSERT_EQ(h.crashReports.size(), 1u);
    EXPECT_EQ(h.crashReports[0], "Error trying to save persisted data: notFound");

    // Whoever waits for the save learns why it failed.
    std::optional<StoreSaveFailure> failure;
    file->afterPendingSaves([&](std::optional<StoreSaveFailure> f) { failure = f; });
    h.loop.runUntilIdle();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), "no such file or folder");
}

TEST_F(StoreFileTest, burstOfSavesEndsWithTheLastSnapshot) {
    h.files.createDirectories(h.storePath().parent_path());
    auto document = oneMacro("v0");
    for (int i = 1; i <= 100; ++i) {
        document.macros[0]->name = "v" + std::to_string(i);
        file->savePersistedData(document);
    }
    h.loop.runUntilIdle();
    auto reread = file->loadPersistedData();
    EXPECT_EQ(macroNames(reread.macros), std::vector<std::string>{"v100"});
}

TEST(StoreFileOnThreads, writeNowWhileTheWriterLandsAnOlderSnapshotLeavesTheNewest) {
    AsioDispatcher pool(4);
    testing::TemporaryFolder home;
    ASSERT_FALSE(home.path().empty());
    testing::RealStoreFile store(home.path(), &pool);
    ASSERT_TRUE(store.files.createDirectories(store.file.storeDirectoryURL()));
    auto named = [&](std::string name) {
        PersistedData document;
        document.macros.push_back(Macro::make(store.context, std::move(name), {}, 1));
        return document;
    };

    std::mutex mutex;
    std::condition_variable changed;
    int renames = 0;
    bool writeNowReturned = false;
    // The writer's write holds its rename until the immediate write is back. An immediate write that rightly
    // waits for it cannot come back, so the hold ends after a while; it only gives a wrong order its chance.
    store.files.setBeforeRenameHook([&](const Path&) {
        std::unique_lock lock(mutex);
        if (++renames > 1) return;
        changed.notify_all();
        changed.wait_for(lock, 200ms, [&] { return writeNowReturned; });
    });

    store.file.savePersistedData(named("older"));
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return renames == 1; });
    }
    store.file.savePersistedData(named("newest"));
    store.file.writePendingSaveNow();
    {
        const std::lock_guard lock(mutex);
        writeNowReturned = true;
    }
    changed.notify_all();

    std::optional<StoreSaveFailure> failure;
    store.file.afterPendingSaves([&](std::optional<StoreSaveFailure> f) {
        failure = f;
        pool.mainQueue().stop();
    });
    pool.mainQueue().run();
    EXPECT_FALSE(failure);
    EXPECT_EQ(renames, 2);
    EXPECT_EQ(macroNames(store.file.loadPersistedData().macros), std::vector<std::string>{"newest"});
}

struct WatchTest : StoreFileTest {
    void SetUp() override {
        StoreFileTest::SetUp();
        h.seedStore(documentAt(41));
        file->loadPersistedData();
    }
    void outsideReplace(std::string_view name) {
        PersistedData document = oneMacro(std::string(name));
        h.files.replaceFromOutside(h.storePath(), h.seal(json::serialize(document.toJson())));
        h.loop.runUntilIdle();
    }
};

TEST_F(WatchTest, outsideChangeReloadsOnceTwoSecondsLaterAndEveryTimeAfter) {
    outsideReplace("outside");
    h.loop.advance(1999ms);
    EXPECT_EQ(reloads, 0);
    h.loop.advance(1ms);
    EXPECT_EQ(reloads, 1);

    // The watch follows the name, so an atomic replacement does not end it.
    outsideReplace("again");
    h.loop.advance(2s);
    EXPECT_EQ(reloads, 2);
}

TEST_F(WatchTest, eventsWhileAReloadIsPendingGiveOneReload) {
    outsideReplace("one");
    h.loop.advance(500ms);
    outsideReplace("two");
    h.loop.advance(10s);
    EXPECT_EQ(reloads, 1);
}

TEST_F(WatchTest, ownSaveIsNotReloadedButAnOutsideChangeSixSecondsLaterIs) {
    save(oneMacro("ours"));
    h.loop.advance(3s);
    outsideReplace("within the window");
    h.loop.advance(10s);
    EXPECT_EQ(reloads, 0);

    save(oneMacro("ours again"));
    h.loop.advance(6s);
    outsideReplace("after the window");
    h.loop.advance(2s);
    EXPECT_EQ(reloads, 1);
}

TEST_F(WatchTest, saveWhileAReloadIsPendingCancelsIt) {
    outsideReplace("outside");
    h.loop.advance(1s);
    save(oneMacro("ours"));
    h.loop.advance(6s);
    EXPECT_EQ(reloads, 0) << "the reload would replace the collection with what the save just wrote, or older";
    EXPECT_NE(h.openedText(h.storePath()).find("ours"), std::string::npos);

    outsideReplace("later");
    h.loop.advance(2s);
    EXPECT_EQ(reloads, 1);
}

TEST_F(StoreFileTest, refusedSaveDoesNotHideAnOutsideReplacement) {
    h.files.seedFile(h.storePath(), Bytes(27, 7));
    h.files.failNext(sim::FileOp::move, h.storePath(), platform::IoError::permissionDenied);
    auto document = file->loadPersistedData();
    ASSERT_TRUE(file->savesRefused());
    h.loop.advance(10s);
    h.files.replaceFromOutside(h.storePath(), h.seal(documentAt(41)));
    h.loop.runUntilIdle();
    save(document);
    h.loop.advance(2s);
    EXPECT_EQ(reloads, 1);
}

TEST_F(StoreFileTest, watchStartsBeforeTheFileExists) {
    h.files.createDirectories(h.storePath().parent_path());
    file->loadPersistedData();
    h.loop.advance(10s);
    h.files.replaceFromOutside(h.storePath(), h.seal(documentAt(41)));
    h.loop.runUntilIdle();
    h.loop.advance(2s);
    EXPECT_EQ(reloads, 1);
}

} // namespace
} // namespace quillory
