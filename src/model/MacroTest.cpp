#include "model/Macro.h"

#include "core/ManualRunLoop.h"
#include "model/CodableAction.h"
#include "model/MacroSaver.h"
#include "model/testing/TestActionsTesting.h"
#include "model/UndoManager.h"
#include "model/testing/MacroSaverTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace quillory {
namespace {

using testkinds::ListAction;
using testkinds::NoteAction;
using namespace std::chrono_literals;

using quillory::testing::CountingSaver;

std::vector<std::string> keysOf(const json::Object& object) {
    std::vector<std::string> keys;
    for (const auto& entry : object) keys.emplace_back(entry.key());
    return keys;
}

class MacroTest : public ::testing::Test {
protected:
    std::shared_ptr<Macro> macro(std::string name, std::vector<std::shared_ptr<Action>> steps = {}) {
        return Macro::make(context, std::move(name), std::move(steps), 1);
    }
    json::Result<std::shared_ptr<Macro>> read(const json::Value& value, const CodingUserInfo& info = {}) {
        return Macro::fromJson(value, registry, context, info);
    }
    json::Object stored(std::string_view text) { return json::parse(text)->as_object(); }
    // A full stored macro, edited by each test.
    json::Object storedMacro() {
        return stored(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Mail","actions":[],"repeatCount":2,)"
                      R"("startingAppBundleId":"com.example.mail","startedRecordingAt":700000000.5,)"
                      R"("stoppedRecordingAt":700000100,"keyboardShortcut":{"key":"m","modifiers":["command"]},)"
                      R"("keyboardShortcutScope":{"type":"global"},"shouldResizeWindowsBeforeActions":true,)"
                      R"("shouldConvertAllClicksToCoordinate":true,"runLogs":[]})");
    }

    ManualRunLoop loop;
    CountingSaver saver;
    UndoManager undo{loop};
    MacroContext context{loop, saver, undo};
    ActionRegistry registry = testkinds::testRegistry();
};

TEST_F(MacroTest, newMacroWritesEveryKeyInOrderWithNullsAndReadsBackEqual) {
    auto fresh = macro("Untitled");
    auto object = fresh->toJson();
    EXPECT_EQ(keysOf(object),
              (std::vector<std::string>{"id", "name", "actions", "repeatCount", "startingAppBundleId",
                                        "startedRecordingAt", "stoppedRecordingAt", "keyboardShortcut",
                                        "keyboardShortcutScope", "shouldResizeWindowsBeforeActions",
                                        "shouldConvertAllClicksToCoordinate", "runLogs"}));
    EXPECT_TRUE(object.at("startingAppBundleId").is_null());
    EXPECT_TRUE(object.at("stoppedRecordingAt").is_null());
    EXPECT_TRUE(object.at("keyboardShortcut").is_null());
    EXPECT_EQ(json::serialize(object.at("keyboardShortcutScope")), R"({"type":"global"})");
    EXPECT_TRUE(object.at("runLogs").as_array().empty());

    auto back = read(object);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ((*back)->id(), fresh->id());
    EXPECT_EQ((*back)->startedRecordingAt.get(), fresh->startedRecordingAt.get());
    EXPECT_EQ(json::serialize((*back)->toJson()), json::serialize(object));
}

TEST_F(MacroTest, roundTripsHotkeyScopeOptionsRunLogsAndNestedSteps) {
    auto list = std::make_shared<ListAction>(10);
    list->setNestedActions(std::vector<std::shared_ptr<Action>>{std::make_shared<NoteAction>("inner", 5)});
    list->setNumPrefixItemsToSkip(1);
    auto original = macro("Mail", {std::make_shared<NoteAction>("hi", 100, AccessibilityApp{"Mail", "com.m"}), list});
    original->keyboardShortcut = Keystroke{KeyboardKey::f5, {Modifier::fn, Modifier::command}};
    original->keyboardShortcutScope = AppScope::website("mail.google.com");
    original->shouldConvertAllClicksToCoordinate = true;
    original->startingAppBundleID = std::string("com.m");
    original->recordRunStart();
    loop.advance(2s);
    original->recordRunStop();
    original->recordRunStart();

    auto object = original->toJson();
    const auto& logs = object.at("runLogs").as_array();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_TRUE(logs[0].as_object().contains("stoppedAt"));
    EXPECT_FALSE(logs[1].as_object().contains("stoppedAt"));  // omitted, not null

    auto back = read(json::parse(json::serialize(object)).value());
    ASSERT_TRUE(back) << back.error().message();
    const Macro& m = **back;
    EXPECT_EQ(m.id(), original->id());
    EXPECT_EQ(m.keyboardShortcut.get(), original->keyboardShortcut.get());
    EXPECT_EQ(m.keyboardShortcutScope.get(), AppScope::website("mail.google.com"));
    EXPECT_TRUE(m.shouldConvertAllClicksToCoordinate.get());
    EXPECT_FALSE(m.shouldResizeWindowsBeforeActions.get());
    EXPECT_EQ(m.startingAppBundleID.get(), "com.m");
    EXPECT_EQ(m.runLogs(), original->runLogs());
    ASSERT_EQ(m.allActions().size(), 3u);
    EXPECT_EQ(m.allActions()[2]->id(), (*list->nestedActions())[0]->id());
    EXPECT_EQ(json::serialize(m.toJson()), json::serialize(object));
}

TEST_F(MacroTest, requiredLenientAndNullableKeys) {
    auto withoutStartingApp = storedMacro();
    withoutStartingApp.erase("startingAppBundleId");
    auto failed = read(withoutStartingApp);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().path, "startingAppBundleId");

    auto nullStartingApp = storedMacro();
    nullStartingApp["startingAppBundleId"] = nullptr;
    EXPECT_EQ(read(nullStartingApp).value()->startingAppBundleID.get(), std::nullopt);

    auto sparse = storedMacro();
    for (auto key : {"stoppedRecordingAt", "keyboardShortcut", "shouldResizeWindowsBeforeActions",
                     "shouldConvertAllClicksToCoordinate"})
        sparse.erase(key);
    auto m = read(sparse).value();
    EXPECT_EQ(m->stoppedRecordingAt.get(), std::nullopt);
    EXPECT_EQ(m->keyboardShortcut.get(), std::nullopt);
    EXPECT_FALSE(m->shouldResizeWindowsBeforeActions.get());
    EXPECT_FALSE(m->shouldConvertAllClicksToCoordinate.get());

    auto badHotkey = storedMacro();
    badHotkey["keyboardShortcut"] = stored(R"({"key":"m","modifiers":["hyper"]})");
    badHotkey["stoppedRecordingAt"] = "yesterday";
    auto lenient = read(badHotkey).value();
    EXPECT_EQ(lenient->keyboardShortcut.get(), std::nullopt);
    EXPECT_EQ(lenient->stoppedRecordingAt.get(), std::nullopt);
    EXPECT_EQ(lenient->name.get(), "Mail");
    EXPECT_EQ(lenient->repeatCount.get(), 2);

    for (auto key : {"id", "name", "actions", "repeatCount", "startedRecordingAt", "keyboardShortcutScope", "runLogs"}) {
        auto missing = storedMacro();
        missing.erase(key);
        auto r = read(missing);
        ASSERT_FALSE(r) << key;
        EXPECT_EQ(r.error().path, key);
    }
    auto fractional = storedMacro();
    fractional["repeatCount"] = 2.5;
    EXPECT_FALSE(read(fractional));
}

TEST_F(MacroTest, anUnknownStepTagFailsTheWholeMacro) {
    auto object = storedMacro();
    object["actions"] = json::parse(R"([{"actionType":"teleport","action":{}}])").value();
    auto r = read(object);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().path, "actions[0].actionType");
}

TEST_F(MacroTest, runLogStopTimeIsReadLeniently) {
    for (auto stop : {R"(null)", R"("soon")", R"([1])"}) {
        auto object = storedMacro();
        object["runLogs"] =
            json::parse(std::string(R"([{"startedAt":1,"stoppedAt":)") + stop + R"(,"wasAborted":true}])").value();
        auto m = read(object);
        ASSERT_TRUE(m) << stop << ": " << m.error().message();
        ASSERT_EQ((*m)->runLogs().size(), 1u);
        EXPECT_EQ((*m)->runLogs()[0].stoppedAt, std::nullopt) << stop;
        EXPECT_TRUE((*m)->runLogs()[0].wasAborted);
    }
}

TEST_F(MacroTest, keepsTheLogsOfItsLatestRunsOnly) {
    auto m = macro("Mail");
    const auto first = loop.wallNow();
    for (std::size_t run = 0; run < Macro::keptRunLogs + 5; ++run) {
        m->recordRunStart();
        loop.advance(1s);
        m->recordRunStop();
    }
    ASSERT_EQ(m->runLogs().size(), Macro::keptRunLogs);
    // The five oldest went; the latest is still the one the next stop or abort changes.
    EXPECT_EQ(m->runLogs().front().startedAt, first + 5s);
    EXPECT_EQ(m->runLogs().back().startedAt, first + std::chrono::seconds(Macro::keptRunLogs + 4));
    EXPECT_TRUE(m->runLogs().back().stoppedAt);
}

TEST_F(MacroTest, exportingWritesFreshIdsAndNoRunLogsWithoutChangingTheMacro) {
    auto m = macro("Mail");
    m->recordRunStart();
    CodingUserInfo exporting{.isExportingMacro = true};
    auto first = m->toJson(exporting), second = m->toJson(exporting);
    EXPECT_NE(first.at("id"), second.at("id"));
    EXPECT_NE(first.at("id"), json::Value(m->id().string()));
    EXPECT_TRUE(first.at("runLogs").as_array().empty());
    EXPECT_EQ(m->runLogs().size(), 1u);
    EXPECT_EQ(m->toJson().at("id"), json::Value(m->id().string()));
}

TEST_F(MacroTest, importingGivesFreshIdsAndRecordsTheLastPair) {
    MacroImporterIDTracker tracker;
    CodingUserInfo importing{.macroImporterIDTracker = &tracker};
    auto storedId = *Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    auto first = read(storedMacro(), importing).value();
    auto second = read(storedMacro(), importing).value();
    EXPECT_NE(first->id(), storedId);
    EXPECT_NE(first->id(), second->id());
    ASSERT_EQ(tracker.idMap.size(), 1u);
    EXPECT_EQ(tracker.idMap.at(storedId), second->id());
    EXPECT_EQ(read(storedMacro()).value()->id(), storedId);
}

TEST_F(MacroTest, duplicateCopiesStepsAndSettingsButNotHotkeyLogsOrCount) {
    auto list = std::make_shared<ListAction>(0);
    list->setNestedActions(std::vector<std::shared_ptr<Action>>{std::make_shared<NoteAction>("a", 0),
                                                                std::make_shared<NoteAction>("b", 0)});
    list->setNumPrefixItemsToSkip(1);
    list->setNumSuffixItemsToSkip(1);
    auto source = macro("Mail", {std::make_shared<NoteAction>("x", 7), list});
    source->repeatCount = 5;
    source->keyboardShortcut = Keystroke{KeyboardKey::m, {Modifier::command}};
    source->keyboardShortcutScope = AppScope::app({"Mail", "com.m"});
    source->shouldResizeWindowsBeforeActions = true;
    source->startingAppBundleID = std::string("com.m");
    for (int i = 0; i < 3; ++i) source->recordRunStart();
    loop.advance(1h);
    saver.saves = 0;

    auto copy = source->duplicate();
    EXPECT_EQ(saver.saves, 1);
    EXPECT_EQ(copy->name.get(), "Mail (Copy)");
    EXPECT_NE(copy->id(), source->id());
    EXPECT_EQ(copy->keyboardShortcut.get(), std::nullopt);
    EXPECT_EQ(copy->repeatCount.get(), 1);
    EXPECT_TRUE(copy->runLogs().empty());
    EXPECT_EQ(copy->keyboardShortcutScope.get(), source->keyboardShortcutScope.get());
    EXPECT_TRUE(copy->shouldResizeWindowsBeforeActions.get());
    EXPECT_EQ(copy->startingAppBundleID.get(), "com.m");
    EXPECT_EQ(copy->startedRecordingAt.get(), loop.wallNow());
    EXPECT_EQ(copy->stoppedRecordingAt.get(), std::nullopt);

    auto copied = copy->allActions(), original = source->allActions();
    ASSERT_EQ(copied.size(), 4u);
    for (std::size_t i = 0; i < copied.size(); ++i) {
        EXPECT_NE(copied[i]->id(), original[i]->id());
        EXPECT_EQ(copied[i]->description(), original[i]->description());
    }
    auto* copiedList = dynamic_cast<ListAction*>(copy->actions.get()[1].get());
    ASSERT_NE(copiedList, nullptr);
    EXPECT_EQ(copiedList->numPrefixItemsToSkip(), 1);
    EXPECT_EQ(copiedList->numSuffixItemsToSkip(), 1);
}

TEST_F(MacroTest, runLogs) {
    auto m = macro("Mail");
    m->recordRunStop();
    m->recordRunAbort();
    EXPECT_EQ(saver.saves, 0);
    EXPECT_TRUE(m->runLogs().empty());

    auto start = loop.wallNow();
    m->recordRunStart();
    loop.advance(3s);
    m->recordRunStop();
    ASSERT_EQ(m->runLogs().size(), 1u);
    EXPECT_EQ(m->runLogs()[0], (MacroRunLog{start, start + 3s, false}));
    m->recordRunAbort();
    EXPECT_TRUE(m->runLogs()[0].wasAborted);
    EXPECT_EQ(saver.saves, 3);

    int signals = 0;
    auto sub = m->objectWillChange.subscribe([&] { ++signals; });
    m->recordRunStart();
    EXPECT_EQ(signals, 0);  // run logs change silently
}

TEST_F(MacroTest, anAbortRecordsTheStopAndTheRunsEndAfterItSavesNothingMore) {
    auto m = macro("Mail");
    const auto start = loop.wallNow();
    m->recordRunStart();
    loop.advance(2s);
    m->recordRunAbort();
    loop.advance(1s);
    m->recordRunStop();
    EXPECT_EQ(m->runLogs().back(), (MacroRunLog{start, start + 2s, true}));
    EXPECT_EQ(saver.saves, 2);
}

TEST_F(MacroTest, threeNameEditsUndoAtOnce) {
    auto m = macro("Mail");
    for (auto next : {"M", "Ma", "Mai"}) {
        loop.post([&, next] {
            m->registerNameChangeUndo();
            m->name = std::string(next);
        });
        loop.runUntilIdle();
    }
    EXPECT_EQ(undo.lastUndoCoalescingKey(), "macro-title-" + m->id().string());
    EXPECT_EQ(undo.undoActionName(), "Change Macro Name");
    undo.endCoalescing();
    undo.undo();
    EXPECT_EQ(m->name.get(), "Mail");
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    EXPECT_EQ(m->name.get(), "Mai");
    undo.undo();
    EXPECT_EQ(m->name.get(), "Mail");
}

TEST_F(MacroTest, descriptionAndInvalidTextStillWrites) {
    auto m = macro("Weekly report", {std::make_shared<NoteAction>("a", 0)});
    m->repeatCount = 3;
    EXPECT_EQ(m->description(), "<Macro name=Weekly report num-actions=1 repeat-count=3 starting-app=none>");
    m->name = std::string("bad \xFF name");
    auto text = json::serialize(m->toJson());
    EXPECT_NE(text.find("bad \xEF\xBF\xBD name"), std::string::npos);
}

TEST_F(MacroTest, hotkeyPrecedence) {
    auto global = macro("g"), app = macro("a"), site = macro("w"), unlisted = macro("u"), global2 = macro("g2");
    app->keyboardShortcutScope = AppScope::app({"Mail", "com.m"});
    site->keyboardShortcutScope = AppScope::website("github.com");
    std::vector<std::shared_ptr<Macro>> store(10);
    for (auto& slot : store) slot = macro("filler");
    store[0] = global, store[3] = global2, store[5] = app, store[9] = site;

    std::vector<std::shared_ptr<Macro>> sharing{global, unlisted, app, global2, site};
    sortByShortcutMatch(sharing, store);
    EXPECT_EQ(sharing, (std::vector<std::shared_ptr<Macro>>{site, app, global, global2, unlisted}));
    EXPECT_EQ(unlisted->shortcutMatchSortKey(store).position, positionOfUnlistedMacro);

    auto key = [](AppScope scope, std::int64_t position) { return ShortcutMatchSortKey{std::move(scope), position}; };
    auto a1 = AppScope::app({"Mail", "com.m"}), a2 = AppScope::app({"Notes", "com.n"});
    auto w1 = AppScope::website("a.com"), w2 = AppScope::website("b.com");
    // The predicate leaves different domains and different applications unordered; the sort order does not.
    EXPECT_FALSE(shortcutMatchOrder(key(w1, 1), key(w2, 2)));
    EXPECT_FALSE(shortcutMatchOrder(key(w2, 2), key(w1, 1)));
    EXPECT_FALSE(shortcutMatchOrder(key(a1, 1), key(a2, 2)));
    EXPECT_TRUE(shortcutMatchOrder(key(AppScope::app({"Other name", "com.m"}), 1), key(a1, 2)));
    EXPECT_TRUE(shortcutMatchOrder(key(w2, 9), key(a1, 0)));
    EXPECT_TRUE(shortcutMatchOrder(key(a1, 9), key(AppScope::global(), 0)));
    EXPECT_TRUE(shortcutMatchSortsBefore(key(w1, 1), key(w2, 2)));

    // Any mix sorts deterministically, and every pair the predicate orders comes out in that order.
    std::vector<ShortcutMatchSortKey> keys;
    const AppScope scopes[] = {w1, w2, a1, a2, AppScope::global()};
    for (int i = 0; i < 200; ++i) keys.push_back(key(scopes[i % 5], i % 7 == 0 ? positionOfUnlistedMacro : i));
    std::mt19937 shuffle(42);
    std::shuffle(keys.begin(), keys.end(), shuffle);
    std::stable_sort(keys.begin(), keys.end(), shortcutMatchSortsBefore);
    for (std::size_t i = 0; i < keys.size(); ++i)
        for (std::size_t j = i + 1; j < keys.size(); ++j) ASSERT_FALSE(shortcutMatchOrder(keys[j], keys[i]));
}

} // namespace
} // namespace quillory
