#include "ui/editor/testing/EditorTesting.h"

#include "actions/InsertDateAction.h"
#include "actions/TypedTextAction.h"
#include "input/KeystrokeSystemEvent.h"
#include "platform/posix/UnavailableAppleScriptRunner.h"
#include "platform/sim/SimPanels.h"
#include "ui/editor/OutgoingMacroDetailWebViewMessage.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillory {
namespace {

using namespace editortest;
namespace json_ = boost::json;

std::vector<std::string> keysOf(const json_::object& object) {
    std::vector<std::string> keys;
    for (const auto& entry : object) keys.emplace_back(entry.key());
    return keys;
}

std::string typedTextOf(const std::shared_ptr<Action>& step) {
    auto stored = step->toJson();
    std::string text;
    for (auto& piece : stored.at("keyStrings").as_array()) text += piece.as_string();
    return text;
}

struct Editor : ::testing::Test {
    EditorHarness e;
};

struct EditorWithoutPage : ::testing::Test {
    EditorHarness e{false};
};

TEST_F(Editor, setsUpThePageThenAnswersItsLoadWithTheFullList) {
    EXPECT_EQ(e.desk.webViews().createdCount(), 0u) << "making the controller makes no view";
    auto node = e.controller->view("editor");
    EXPECT_EQ(node.kind, platform::ViewKind::webView);
    auto held = node.representable->make();
    EXPECT_EQ(dynamic_cast<platform::WebViewNodeController&>(*held).webView(), e.controller->webView());
    EXPECT_EQ(e.desk.webViews().createdCount(), 1u);
    auto& view = dynamic_cast<sim::SimWebView&>(*e.controller->webView());
    EXPECT_TRUE(view.hasTransparentBackground());
    EXPECT_TRUE(view.hasScriptMessageHandler("messageHandler"));
    EXPECT_EQ(view.url(), "file:///sim/Applications/Quillory.app/Contents/Resources/macro-detail-web-view/dist/index.html");

    // Before the page has loaded a render is lost; "appLoaded" brings the current list.
    e.controller->renderActions();
    EXPECT_EQ(view.droppedCount(), 1u);
    view.load();
    ASSERT_TRUE(e.post(R"({"type":"appLoaded","body":{}})"));
    ASSERT_EQ(e.receivedTypes(), std::vector<std::string>{"renderActions"});
    EXPECT_EQ(view.evaluated().back(), onMessageFromAppCall(e.controller->renderMessageText()));

    // Every update renders in full, changed or not; a reload is answered again.
    e.controller->update(e.macro, false, e.callbacks());
    e.controller->update(e.macro, true, e.callbacks());
    EXPECT_EQ(e.received().size(), 3u);
    EXPECT_TRUE(e.lastReceived().at("isHUDViewMode").as_bool());
    ASSERT_TRUE(view.reload());
    e.post(R"({"type":"appLoaded","body":{}})");
    EXPECT_EQ(e.received().size(), 4u);

    // An id on the edit-step subject opens that step's editor, on the next turn of the main queue.
    e.store->editActionSubject.send(id(typedTextID));
    EXPECT_EQ(e.received().size(), 4u);
    e.h.loop.runUntilIdle();
    EXPECT_EQ(json_::serialize(e.received().back()),
              R"({"type":"enterActionEditMode","actionID":"0A000000-0000-4000-8000-000000000002"})");
}

// A recording grows the macro's list while nothing redraws the window: the editor follows the list itself, once
// per change, and no longer follows a macro it was taken off.
TEST_F(Editor, followsItsMacrosStepsWithoutARedrawOfTheWindow) {
    e.page();
    e.controller->renderActions();
    const auto sent = e.received().size();
    const auto stepCount = e.macro->actions->size();
    e.macro->actions.modify([](auto& steps) {
        steps.push_back(std::make_shared<TypedTextAction>(std::vector<std::string>{"n"}, 0, std::nullopt, std::nullopt));
    });
    e.macro->actions.modify([](auto& steps) {
        steps.push_back(std::make_shared<TypedTextAction>(std::vector<std::string>{"o"}, 0, std::nullopt, std::nullopt));
    });
    EXPECT_EQ(e.received().size(), sent) << "rendered on the next turn, not inside the change";
    e.h.loop.runUntilIdle();
    ASSERT_EQ(e.received().size(), sent + 1) << "two changes in one turn give one render";
    EXPECT_EQ(e.lastReceived().at("type"), "renderActions");
    EXPECT_EQ(e.page().evaluated().back(), onMessageFromAppCall(e.controller->renderMessageText()));
    EXPECT_EQ(e.macro->actions->size(), stepCount + 2);

    // A change the holder rendered already is not sent twice.
    e.macro->actions.modify([](auto& steps) { steps.pop_back(); });
    e.controller->update(e.macro, false, e.callbacks());
    e.h.loop.runUntilIdle();
    EXPECT_EQ(e.received().size(), sent + 2);

    e.controller->setMacro(e.helper);
    const auto afterSwitch = e.received().size();
    e.macro->actions = std::vector<std::shared_ptr<Action>>{};
    e.h.loop.runUntilIdle();
    EXPECT_EQ(e.received().size(), afterSwitch) << "the macro it left is no longer followed";
    e.helper->actions.modify([](auto& steps) {
        steps.push_back(std::make_shared<TypedTextAction>(std::vector<std::string>{"p"}, 0, std::nullopt, std::nullopt));
    });
    e.h.loop.runUntilIdle();
    EXPECT_EQ(e.received().size(), afterSwitch + 1);
}

TEST_F(EditorWithoutPage, aMissingPageStopsTheSetUp) {
    auto& view = dynamic_cast<sim::SimWebView&>(*e.controller->webView());
    EXPECT_FALSE(view.hasTransparentBackground());
    EXPECT_FALSE(view.hasScriptMessageHandler("messageHandler"));
    EXPECT_TRUE(view.url().empty());
    EXPECT_FALSE(view.load());
    e.store->editActionSubject.send(id(typedTextID));
    e.h.loop.runUntilIdle();
    EXPECT_EQ(view.evaluated().size(), 0u);
    EXPECT_EQ(view.droppedCount(), 0u);
}

TEST_F(Editor, onlyStringsThatDecodeAreHandled) {
    e.page();
    std::string request = R"({"type":"appLoaded","body":{}})";
    e.page().post("messageHandler", json_::parse(request));  // an object, not its text
    e.page().post("messageHandler", 3.0);
    e.post("{\"type\":\"appLoaded\",\"body\":{}}\xff");
    e.post(R"({"type":"AppLoaded","body":{}})");
    e.post(R"({"type":"appLoaded"})");
    EXPECT_TRUE(e.received().empty());
    EXPECT_TRUE(e.log.lines.empty()) << "dropped messages are not logged";
}

// The render message of the fixture macro with every kind of step, against the file the page is built from.
TEST_F(Editor, theRenderMessageMatchesTheFixture) {
    e.page();
    e.controller->renderActions();
    std::string expected = fixtureText("editor/render-every-kind.json");
    while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r')) expected.pop_back();
    // The revisions come from the process's change stamps, so the fixture leaves them out.
    auto text = e.controller->renderMessageText();
    const auto revisionsAt = text.rfind(",\"actionRevisions\":");
    ASSERT_NE(revisionsAt, std::string::npos);
    EXPECT_EQ(text.substr(0, revisionsAt) + "}", expected);

    const auto& message = e.lastReceived();
    EXPECT_EQ(keysOf(message), (std::vector<std::string>{
                                   "macroID", "type", "actions", "isHUDViewMode", "extraInsertDateActionInfos",
                                   "extraClickActionInfos", "extraMenuBarItemSelectActionInfos",
                                   "extraExecuteQuilloryMacroActionInfos", "extraExecuteAppleShortcutActionInfos",
                                   "actionRevisions"}));
    EXPECT_EQ(message.at("actions").as_array().size(), 20u);
    EXPECT_EQ(message.at("actionRevisions").as_array().size(), 20u);
    EXPECT_EQ(json_::serialize(message.at("extraExecuteQuilloryMacroActionInfos")),
              R"([{"actionID":"0A000000-0000-4000-8000-00000000000C","selectedMacroName":"Helper"}])");
    EXPECT_EQ(json_::serialize(message.at("extraExecuteAppleShortcutActionInfos")),
              R"([{"actionID":"0A000000-0000-4000-8000-00000000000D"}])");
}

TEST_F(Editor, renderInfosFollowTheStepsAndLeaveOutWhatHasNoValue) {
    e.page();
    // The named macro is deleted, and a nested insert-date step gets no entry of its own.
    e.store->macros = std::vector<std::shared_ptr<Macro>>{e.macro};
    e.controller->setMacro(e.helper);
    EXPECT_EQ(json_::serialize(e.lastReceived().at("actions")), "[]");
    for (auto key : {"extraInsertDateActionInfos", "extraClickActionInfos", "extraMenuBarItemSelectActionInfos",
                     "extraExecuteQuilloryMacroActionInfos", "extraExecuteAppleShortcutActionInfos"})
        EXPECT_EQ(json_::serialize(e.lastReceived().at(key)), "[]") << key;

    e.controller->setMacro(e.macro);
    EXPECT_EQ(json_::serialize(e.lastReceived().at("extraExecuteQuilloryMacroActionInfos")),
              R"([{"actionID":"0A000000-0000-4000-8000-00000000000C"}])");
    auto stored = e.lastReceived().at("actions").as_array()[11].as_object().at("action").as_object();
    EXPECT_EQ(stored.at("macroID").as_string(), runMacroTargetID);
}

// Only the page's own main frame is heard, and no step text can step out of its JSON string.
TEST_F(Editor, foreignFramesAreNotHeardAndStepTextsArriveIntact) {
    e.page();
    std::string hostile = "\"); alert(1); (\"\xE2\x80\xA8 end\xE2\x80\xA9";
    auto request = e.updateRequest(typedTextID, [&](json_::object& step) {
        step["keyStrings"] = json_::array{json_::value(hostile)};
    });
    const auto logged = e.log.lines.size();
    EXPECT_FALSE(e.page().postFromForeignFrame("messageHandler", request));
    EXPECT_EQ(typedTextOf(e.controller->findAction(id(typedTextID))), "hello");
    EXPECT_TRUE(e.received().empty());
    // One line each, naming the kind alone.
    e.page().postFromForeignFrame("messageHandler", std::string(R"({"type":"pw-secret","body":{}})"));
    ASSERT_EQ(e.log.lines.size(), logged + 2);
    EXPECT_EQ(e.log.lines.end()[-2], "The editor dropped a message from a document other than its page: updateAction");
    EXPECT_EQ(e.log.lines.back(), "The editor dropped a message from a document other than its page: unknown");

    ASSERT_TRUE(e.post(request));
    EXPECT_EQ(typedTextOf(e.controller->findAction(id(typedTextID))), hostile);
    const auto& source = e.page().evaluated().back();
    EXPECT_EQ(source.find("\xE2\x80\xA8"), std::string::npos);
    EXPECT_EQ(source.find("\xE2\x80\xA9"), std::string::npos);
    EXPECT_NE(source.find("\\u2028"), std::string::npos);
    auto arrived = e.lastReceived().at("actions").as_array()[1].as_object().at("action").as_object();
    EXPECT_EQ(arrived.at("keyStrings").as_array()[0].as_string(), hostile);
}

TEST_F(Editor, namedUpdatesOfOneGroupUndoAsOne) {
    e.page();
    for (std::string text : {"a", "ab", "abc"})
        e.post(e.updateRequest(typedTextID, [&](json_::object& s) { s["keyStrings"] = json_::array{json_::value(text)}; },
                               R"(,"undoActionName":"Edit Text","undoGroupID":"g1")"));
    EXPECT_EQ(e.received().size(), 3u);
    EXPECT_EQ(typedTextOf(e.controller->findAction(id(typedTextID))), "abc");
    EXPECT_NE(e.storedText().find("\"abc\""), std::string::npos) << "each update saves";
    EXPECT_EQ(e.h.undo.undoActionName(), "Edit Text");

    e.h.undo.undo();
    EXPECT_EQ(typedTextOf(e.controller->findAction(id(typedTextID))), "hello");
    EXPECT_FALSE(e.h.undo.canUndo());
    EXPECT_EQ(e.received().size(), 6u) << "each step undone renders";
    EXPECT_NE(e.storedText().find("\"llo\""), std::string::npos);

    e.h.undo.redo();
    EXPECT_EQ(typedTextOf(e.controller->findAction(id(typedTextID))), "abc");
    EXPECT_NE(e.storedText().find("\"abc\""), std::string::npos);
}

TEST_F(Editor, updatesWithoutANameOrForNoStepAddNoUndo) {
    e.page();
    e.post(e.updateRequest(typedTextID, [](json_::object& s) { s["keyStrings"] = json_::array{"x"}; }));
    EXPECT_EQ(typedTextOf(e.controller->findAction(id(typedTextID))), "x");
    EXPECT_FALSE(e.h.undo.canUndo());
    EXPECT_EQ(e.received().size(), 1u);

    e.post(e.updateRequest(typedTextID, [](json_::object& s) { s["id"] = "0C000000-0000-4000-8000-000000000009"; },
                           R"(,"undoActionName":"Edit Text")"));
    EXPECT_FALSE(e.h.undo.canUndo());
    EXPECT_EQ(e.received().size(), 1u) << "an update for no step is ignored";
}

TEST_F(Editor, anUpdateOfANestedStepReplacesOnlyThatStep) {
    auto click = std::dynamic_pointer_cast<NestedActionsHolder>(e.controller->findAction(id(systemClickID)));
    ASSERT_TRUE(click);
    auto nested = std::make_shared<TypedTextAction>(std::vector<std::string>{"n"}, 0, std::nullopt, std::nullopt);
    click->setNestedActions(std::vector<std::shared_ptr<Action>>{nested});
    ASSERT_EQ(e.macro->allActions().size(), 21u);
    auto before = e.macro->actions.get();
    e.page();
    e.post(e.updateRequest(nested->id().string(), [](json_::object& s) { s["keyStrings"] = json_::array{"inner"}; },
                           R"(,"undoActionName":"Edit Text")"));
    auto replaced = (*click->nestedActions())[0];
    EXPECT_EQ(typedTextOf(replaced), "inner");
    EXPECT_EQ(e.macro->actions.get(), before) << "no top-level step changed";
}

// The page holds numbers as doubles: a stored 2^64 - 1 comes back rounded, and stays exact all the same. An update
// that does not read is logged and answered with the stored steps, so the page stops showing it.
TEST_F(Editor, anIntegerThePageCannotHoldSurvivesItsEditsAndARefusedUpdateIsLoggedAndRendered) {
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    auto stored = CodableAction(e.controller->findAction(id(typedTextID))).toJson();
    stored["action"].as_object()["waitTime"] = most;
    auto imported = CodableAction::fromJson(json_::value(stored), e.h.registry);
    ASSERT_TRUE(imported);
    e.macro->replaceAction(id(typedTextID), imported->action);
    e.page();

    e.post(e.updateRequest(typedTextID, [](json_::object& s) {
        s["keyStrings"] = json_::array{"edited"};
        s["waitTime"] = 18446744073709552000.0;  // what the page posts
    }, R"(,"undoActionName":"Edit Text")"));
    EXPECT_EQ(typedTextOf(e.controller->findAction(id(typedTextID))), "edited");
    EXPECT_EQ(e.controller->findAction(id(typedTextID))->waitTime(), most);
    EXPECT_NE(e.storedText().find("18446744073709551615"), std::string::npos);

    const auto renders = e.received().size();
    e.post(e.updateRequest(typedTextID, [](json_::object& s) {
        s["keyStrings"] = json_::array{"lost"};
        s["waitTime"] = 1e30;
    }, R"(,"undoActionName":"Change Delay")"));
    EXPECT_EQ(typedTextOf(e.controller->findAction(id(typedTextID))), "edited");
    ASSERT_EQ(e.received().size(), renders + 1);
    EXPECT_EQ(e.lastReceived().at("type"), "renderActions");
    ASSERT_FALSE(e.log.lines.empty());
    EXPECT_NE(e.log.lines.back().find("refused"), std::string::npos);
    EXPECT_EQ(e.log.lines.back().find("lost"), std::string::npos);
}

// The undo finds its step by id: a macro whose steps were replaced meanwhile is left alone.
TEST_F(Editor, anUndoWhoseStepIsGoneChangesNothing) {
    e.page();
    e.post(e.updateRequest(typedTextID, [](json_::object& s) { s["keyStrings"] = json_::array{"x"}; },
                           R"(,"undoActionName":"Edit Text")"));
    auto rerecorded = std::vector<std::shared_ptr<Action>>{std::make_shared<TypedTextAction>(std::vector<std::string>{"n"}, 0, std::nullopt, std::nullopt)};
    e.macro->actions = rerecorded;
    e.h.undo.undo();
    EXPECT_EQ(e.macro->actions.get(), rerecorded);
    EXPECT_FALSE(e.h.undo.canRedo());
}

TEST_F(Editor, menuRequestsOpenAtThePageSPoint) {
    e.page();
    const std::string known = std::string(typedTextID), unknown = "0C000000-0000-4000-8000-000000000009";
    e.post(R"({"type":"showActionContextMenu","body":{"actionID":")" + unknown + R"(","point":[1,1]}})");
    EXPECT_TRUE(e.menusShown.empty()) << "no menu for a step that is not there";
    e.post(R"({"type":"showActionContextMenu","body":{"actionID":")" + known + R"(","point":[10,20]}})");
    e.post(R"({"type":"showGroupContextMenu","body":{"actionIDs":[")" + unknown + R"("],"point":[3,4]}})");
    e.post(R"({"type":"showGroupContextMenu","body":{"actionIDs":[")" + known + R"(",")" + unknown + R"("],"point":[3,4]}})");
    e.post(R"({"type":"showAppScopePickerContextMenu","body":{"actionIDs":[")" + unknown + R"("],"point":[5,6]}})");
    e.post(R"({"type":"showActionSpecificContextMenu","body":{"actionID":")" + known + R"(","point":[7,8]}})");
    ASSERT_EQ(e.menusShown.size(), 5u);
    EXPECT_EQ(e.menusShown[0].kind, "step");
    EXPECT_EQ(e.menusShown[0].point, (Point{10, 20}));
    EXPECT_EQ(e.menusShown[0].ids, std::vector<Uuid>{id(typedTextID)});
    EXPECT_EQ(e.menusShown[1].kind, "group");
    EXPECT_TRUE(e.menusShown[1].ids.empty()) << "a group menu shows even with no step found";
    EXPECT_EQ(e.menusShown[2].ids, std::vector<Uuid>{id(typedTextID)});
    EXPECT_EQ(e.menusShown[3].kind, "scope");
    EXPECT_EQ(e.menusShown[3].ids, std::vector<Uuid>{id(unknown)}) << "the picker gets the ids as sent";
    EXPECT_EQ(e.menusShown[4].kind, "specific");
    EXPECT_EQ(e.menusShown[4].point, (Point{7, 8}));
}

TEST_F(Editor, selectionConversionAndIconRequests) {
    e.page();
    std::vector<std::string> commands;
    auto subscription = e.h.commands.subscribe([&](const KeyboardShortcutAction& c) { commands.emplace_back(c.name()); });
    e.post(R"({"type":"selectNextMacro","body":{}})");
    e.post(R"({"type":"selectPreviousMacro","body":{}})");
    EXPECT_EQ(commands, (std::vector<std::string>{"selectNextMacro", "selectPreviousMacro"}));
    EXPECT_TRUE(e.received().empty());

    e.post(R"({"type":"convertTypedTextActionToKeystroke","body":{"actionID":"0a000000-0000-4000-8000-000000000002"}})");
    EXPECT_EQ(e.converted, std::vector<Uuid>{id(typedTextID)});
    EXPECT_EQ(e.receivedTypes(), std::vector<std::string>{"renderActions"});

    e.post(R"({"type":"fetchAppScopeIconImage","body":{"scopeType":"app","identifier":"com.apple.Notes"}})");
    EXPECT_EQ(json_::serialize(e.received().back()),
              R"({"type":"cacheAppScopeIconImage","scopeType":"app","identifier":"com.apple.Notes",)"
              R"("imageURLString":"data:image/png;base64,UE5HAQ=="})");
    e.post(R"({"type":"fetchAppScopeIconImage","body":{"scopeType":"app","identifier":"com.example.uncached"}})");
    e.post(R"({"type":"fetchAppScopeIconImage","body":{"scopeType":"website","identifier":"example.org"}})");
    e.post(R"({"type":"fetchAppScopeIconImage","body":{"scopeType":"folder","identifier":"com.apple.Notes"}})");
    EXPECT_EQ(e.received().size(), 2u) << "nothing is sent without an icon";
    EXPECT_EQ(e.appIconsAskedFor, (std::vector<std::string>{"com.apple.Notes", "com.example.uncached"}));
}

struct Capture : Editor {
    std::shared_ptr<SystemEvent> key(KeyboardKey k, std::uint32_t type = platform::EventType::keyDown) {
        return std::make_shared<KeystrokeSystemEvent>(type, SystemTime{}, AccessibilityDataType::generic({}), k);
    }
    std::shared_ptr<SystemEvent> modifiers(ModifierSet held) {
        return std::make_shared<ModifiersChangedSystemEvent>(platform::EventType::flagsChanged, SystemTime{},
                                                             AccessibilityDataType::generic({}), std::move(held));
    }
    void begin(std::string_view stepID) {
        e.post(R"({"type":"beginMonitoringKeystrokes","body":{"actionID":")" + std::string(stepID) + R"("}})");
    }
    std::vector<std::string> sent() {
        std::vector<std::string> texts;
        for (auto& m : e.received()) texts.push_back(json_::serialize(m));
        return texts;
    }
    const std::string stopped = R"({"type":"keystrokeMonitoringStopped","actionID":"0A000000-0000-4000-8000-000000000001"})";
};

TEST_F(Capture, modifiersThenAKeyAreReportedAndTheKeyIsSwallowed) {
    e.page();
    begin(keystrokeID);
    EXPECT_EQ(e.systemEvents.handleEvent(modifiers({Modifier::shift})), EventConsumptionStatus::unconsumed);
    EXPECT_EQ(e.systemEvents.handleEvent(key(KeyboardKey::a, platform::EventType::keyUp)),
              EventConsumptionStatus::unconsumed);
    EXPECT_EQ(e.systemEvents.handleEvent(key(KeyboardKey::a)), EventConsumptionStatus::consumed);
    EXPECT_EQ(sent(), (std::vector<std::string>{
                          R"({"type":"reportUpdatedKeystrokeMessage","modifiers":["shift"]})",
                          R"({"type":"reportUpdatedKeystrokeMessage","keyString":"a","modifiers":["shift"]})",
                          stopped}));
    EXPECT_FALSE(e.controller->isMonitoringKeystrokes());
    EXPECT_EQ(e.systemEvents.handleEvent(key(KeyboardKey::escape)), EventConsumptionStatus::unconsumed)
        << "the capture ended";
}

TEST_F(Capture, escapeAndPasteAreKeysLikeAnyOther) {
    e.page();
    begin(keystrokeID);
    EXPECT_EQ(e.systemEvents.handleEvent(key(KeyboardKey::escape)), EventConsumptionStatus::consumed);
    begin(keystrokeID);
    e.systemEvents.handleEvent(modifiers({Modifier::alt}));
    auto paste = std::make_shared<PasteSystemEvent>(platform::EventType::keyDown, SystemTime{},
                                                    AccessibilityDataType::generic({}), "clipboard");
    EXPECT_EQ(e.systemEvents.handleEvent(paste), EventConsumptionStatus::consumed);
    auto texts = sent();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], R"({"type":"reportUpdatedKeystrokeMessage","keyString":"escape","modifiers":[]})");
    EXPECT_EQ(texts[1], stopped);
    EXPECT_EQ(texts[3], R"({"type":"reportUpdatedKeystrokeMessage","keyString":"v","modifiers":["command"]})");
    EXPECT_EQ(texts[4], stopped);
}

TEST_F(Capture, aNewCaptureOrAReloadOrTheTearDownEndsTheRunningOne) {
    e.page();
    begin(keystrokeID);
    begin(typedTextID);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0], stopped) << "the first capture ends before the second begins";
    EXPECT_TRUE(e.controller->isMonitoringKeystrokes());

    e.post(R"({"type":"appLoaded","body":{}})");
    EXPECT_EQ(e.receivedTypes(), (std::vector<std::string>{"keystrokeMonitoringStopped", "keystrokeMonitoringStopped",
                                                           "renderActions"}));
    EXPECT_EQ(e.systemEvents.handleEvent(key(KeyboardKey::b)), EventConsumptionStatus::unconsumed);

    begin(typedTextID);
    e.controller->tearDown();
    EXPECT_FALSE(e.controller->isMonitoringKeystrokes());
    EXPECT_EQ(e.systemEvents.handleEvent(key(KeyboardKey::b)), EventConsumptionStatus::unconsumed);
    EXPECT_FALSE(e.page().hasScriptMessageHandler("messageHandler"));
}

TEST_F(Editor, theDateFormatPopoverEditsWithOneUndoPerChange) {
    e.page();
    e.post(R"({"type":"showInsertDateActionPopover","body":{"actionID":")" + std::string(typedTextID) + R"(","point":[40,50]}})");
    EXPECT_TRUE(e.dateEditors.empty()) << "not an insert-date step";
    e.post(R"({"type":"showInsertDateActionPopover","body":{"actionID":")" + std::string(insertDateID) + R"(","point":[40,50]}})");
    ASSERT_EQ(e.dateEditors.size(), 1u);
    ASSERT_EQ(e.desk.panels().popovers().size(), 1u);
    const auto& popover = *e.desk.panels().popovers()[0];
    EXPECT_EQ(popover.spec.contentSize, (Size{364, 140}));
    EXPECT_TRUE(popover.spec.transient);
    EXPECT_EQ(popover.relativeTo, (Rect{Point{39, 49}, Size{2, 2}}));
    EXPECT_EQ(popover.edge, platform::RectEdge::minY);

    auto step = std::dynamic_pointer_cast<InsertDateAction>(e.controller->findAction(id(insertDateID)));
    auto original = step->dateFormat();
    std::vector<DateFormat> formats;
    for (auto literal : {"one", "two", "three"}) {
        formats.push_back(DateFormat{{DateFormatPart::rawString(literal)}});
        // Each change is a user action of its own, in a turn of its own.
        e.h.loop.post([&e = e, format = formats.back()] { e.dateEditors[0]->onChange(format); });
        e.h.loop.runUntilIdle();
    }
    EXPECT_EQ(step->dateFormat(), formats[2]);
    EXPECT_EQ(json_::serialize(e.lastReceived().at("extraInsertDateActionInfos")),
              R"([{"actionID":"0A000000-0000-4000-8000-00000000000E","formattedCurrentDate":"three"}])");
    EXPECT_EQ(e.events.size(), 3u);
    EXPECT_EQ(e.events[0].second.at("operation"), platform::PropertyValue("change date format"));
    EXPECT_EQ(e.h.undo.undoActionName(), "Change date format");

    e.h.undo.undo();
    EXPECT_EQ(step->dateFormat(), formats[1]);
    EXPECT_EQ(e.dateEditors[0]->shown, formats[1]) << "the open editor follows the undo";
    EXPECT_FALSE(e.h.undo.canRedo());
    e.h.undo.undo();
    e.h.undo.undo();
    EXPECT_EQ(step->dateFormat(), original);
    EXPECT_NE(e.storedText().find("\"parts\""), std::string::npos);
}

TEST_F(Editor, compilingReportsTheErrorOrTheEscapedSource) {
    e.page();
    // The page may send ids in lower case; the reports carry them in upper case.
    auto compile = [&] {
        e.post(R"({"type":"compileAppleScriptAction","body":{"actionID":"0a000000-0000-4000-8000-00000000000b"}})");
    };
    compile();
    EXPECT_EQ(json_::serialize(e.received().back()),
              R"({"type":"reportAppleScriptCompilationResults","actionID":"0A000000-0000-4000-8000-00000000000B",)"
              R"("richTextHTML":"<!DOCTYPE html><html><head><meta charset=\"UTF-8\"></head><body><pre>display dialog )"
              R"(&quot;hi&quot;</pre></body></html>"})");

    e.scripts.script("display dialog \"hi\"", {platform::ScriptError{"Expected end of line.", platform::TextRange{5, 3}}, {}, {}});
    compile();
    EXPECT_EQ(json_::serialize(e.received().back()),
              R"({"type":"reportAppleScriptCompilationResults","actionID":"0A000000-0000-4000-8000-00000000000B",)"
              R"("errorMessage":"Expected end of line.","errorRange":[5,3]})");

    e.scripts.script("display dialog \"hi\"", {platform::ScriptError{}, {}, {}});
    compile();
    e.scripts.refuseCreation("display dialog \"hi\"");
    compile();
    e.post(R"({"type":"compileAppleScriptAction","body":{"actionID":")" + std::string(typedTextID) + R"("}})");
    EXPECT_EQ(e.received().size(), 2u) << "no brief message, no script, or not a script step: no answer";
}

TEST(EditorOnThisSystem, compilingReportsTheBriefMessageAndNoRange) {
    EditorHarness e;
    posix::UnavailableAppleScriptRunner scripts;
    auto controller = MacroDetailWebViewViewController::make(e.services(&scripts), e.macro, false, {});
    auto& view = dynamic_cast<sim::SimWebView&>(*controller->webView());
    view.load();
    controller->compileAppleScriptAction(id(appleScriptID));
    ASSERT_EQ(view.messagesFromApp().size(), 1u);
    const auto& report = view.messagesFromApp()[0].as_object();
    EXPECT_EQ(report.at("errorMessage").as_string(), posix::UnavailableAppleScriptRunner::unavailableMessage);
    EXPECT_FALSE(report.contains("errorRange"));
    EXPECT_FALSE(report.contains("richTextHTML"));
}

TEST_F(Editor, aTornDownEditorLeavesNothingBehind) {
    std::weak_ptr<MacroDetailWebViewViewController> first = e.controller;
    for (int i = 0; i < 100; ++i) {
        e.controller = MacroDetailWebViewViewController::make(e.services(), i % 2 ? e.macro : e.helper, false, {});
        e.page();
        e.post(R"({"type":"appLoaded","body":{}})");
    }
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(e.desk.webViews().live().size(), 1u);
    // A page that outlives its controller is no longer heard.
    auto view = e.desk.webViews().last();
    ASSERT_TRUE(view->hasScriptMessageHandler("messageHandler"));
    e.controller.reset();
    EXPECT_FALSE(view->hasScriptMessageHandler("messageHandler"));
}

} // namespace
} // namespace quillory
