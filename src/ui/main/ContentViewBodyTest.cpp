// What the main window shows in each state, on the simulated desktop.

#include "ui/main/testing/ContentViewTesting.h"

#include "actions/SystemClickAction.h"
#include "actions/TypedTextAction.h"
#include "actions/BrowserTypedTextAction.h"
#include "model/CodableAction.h"
#include "model/Macro.h"
#include "platform/NullAnalytics.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ranges>
#include <sstream>

namespace quillory {
namespace {

using platform::findNode;
using platform::ViewNode;
using testing::ContentViewHarness;

struct Body : ::testing::Test, ContentViewHarness {
    Body() {
        addMacro("Invoice");
        addMacro("Inbox");
        addMacro("Reports");
    }
    ViewNode tree() const { return view->render(); }
    std::vector<std::string> listed() const {
        std::vector<std::string> shown;
        const auto root = tree();
        // Each row of the list shows its macro's name first.
        const std::function<void(const ViewNode&)> collect = [&](const ViewNode& n) {
            if (n.id.starts_with("macroRowName")) shown.push_back(n.attrs.text);
            for (const auto& child : n.children) collect(child);
            // The list's rows come by place: every one of them rendered.
            if (n.rows)
                for (std::size_t i = 0; i < n.rows->count; ++i) collect(n.rows->render(i));
        };
        if (const auto* list = findNode(root, "macroList")) collect(*list);
        return shown;
    }
    std::vector<std::string> all() const { return names(); }
    void type(const std::string& text) {
        const auto root = tree();
        const auto* field = findNode(root, "searchField");
        ASSERT_TRUE(field);
        platform::callHandler(field->on.change, text);
    }
};

TEST_F(Body, untilTrustedOnlyThePermissionTextShowsAndTheMinimumSizeHolds) {
    desk.accessibility().setTrusted(false);
    const auto root = tree();
    EXPECT_EQ(root.attrs.frame.minWidth, 800);
    EXPECT_EQ(root.attrs.frame.minHeight, 600);
    ASSERT_EQ(root.children.size(), 1u);
    // The desktop's own place for the switch, not another system's.
    EXPECT_EQ(root.children.front().attrs.text, "Please grant Quillory Accessibilty permissions in your desktop's "
                                                "accessibility settings (turn on assistive technologies) to continue");
    // Showing the tree sets the view up, which waits for the permission.
    platform::callHandler(root.on.appear);
    EXPECT_FALSE(view->hasBeenSetUp());
    desk.accessibility().setTrusted(true);
    loop.advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(findNode(tree(), "macroList"));
}

TEST_F(Body, theSearchFiltersTheListAndEscapeBringsTheWholeListBackKeepingTheText) {
    view->setUp();
    EXPECT_EQ(listed(), all());
    send(command::ShowFilterMacrosField{});
    EXPECT_EQ(listed(), all()) << "an empty search shows everything, in store order";
    const auto root = tree();
    ASSERT_TRUE(findNode(root, "searchField"));
    EXPECT_TRUE(findNode(root, "searchField")->attrs.focused);
    EXPECT_EQ(findNode(root, "searchField")->attrs.placeholder, "Search by name or hotkey");
    // 12 points beside the field, outside its frame: the field's own padding would be inside its border.
    const auto* margins = findNode(root, "searchFieldMargins");
    ASSERT_TRUE(margins);
    EXPECT_EQ(margins->attrs.padding, platform::EdgeInsets::horizontal(12));
    ASSERT_EQ(margins->children.size(), 1u);
    EXPECT_EQ(margins->children[0].id, "searchField");
    EXPECT_EQ(margins->children[0].attrs.padding, platform::EdgeInsets{});
    type("in");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Invoice", "Inbox"}));
    platform::callHandler(findNode(tree(), "searchField")->on.cancel);
    EXPECT_FALSE(findNode(tree(), "searchField"));
    EXPECT_EQ(listed(), all());
    EXPECT_EQ(view->searchFieldText.get(), "in");
    send(command::ShowFilterMacrosField{});
    EXPECT_EQ(listed(), (std::vector<std::string>{"Invoice", "Inbox"}));
}

TEST_F(Body, whileRecordingTheSidebarGoesAndTheListsNewMacroButtonDoesNothing) {
    view->setUp();
    send(command::ShowFilterMacrosField{});
    type("rep");
    store->isRecording = true;
    auto root = tree();
    EXPECT_FALSE(findNode(root, "sidebar"));
    EXPECT_FALSE(findNode(root, "sidebarDivider"));
    EXPECT_TRUE(findNode(root, "macroDetail/recordingBanner"));
    const auto count = store->macros->size();
    view->addMacroFromList();
    EXPECT_EQ(store->macros->size(), count);

    store->isRecording = false;
    root = tree();
    EXPECT_TRUE(findNode(root, "sidebar"));
    EXPECT_TRUE(findNode(root, "searchField"));
    EXPECT_EQ(listed(), std::vector<std::string>{"Reports"});
    view->addMacroFromList();
    EXPECT_EQ(store->macros->size(), count + 1);
}

TEST_F(Body, aHostRedrawsWhenTheStoreOrTheViewChanges) {
    view->setUp();
    platform::ViewHost host(loop, [this] { return view->render(); });
    for (auto* object : view->observedObjects()) host.observe(*object);
    const auto renders = host.renderCount();
    addMacro("Later");
    loop.runUntilIdle();
    EXPECT_GT(host.renderCount(), renders);
    EXPECT_TRUE(host.findWithText("Later")) << "the new macro has a row";
    send(command::ShowFilterMacrosField{});
    EXPECT_TRUE(findNode(host.current(), "searchField"));
}

// The detail pane with the step editor on a page double, showing the macro of every step kind.
struct DetailEditor : ::testing::Test, ContentViewHarness {
    DetailEditor() : ContentViewHarness(true) {
        std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/all-action-kinds.json");
        std::stringstream text;
        text << in.rdbuf();
        auto read = Macro::fromJson(boost::json::parse(text.str()), storeHarness.registry,
                                    MacroContext{loop, *store, storeHarness.undo});
        EXPECT_TRUE(read);
        macro = addMacro("Every kind", (*read)->actions.get());
        select("Every kind");
        view->setUp();
        for (auto* object : view->observedObjects()) host.observe(*object);
        host.setNeedsRender();
        loop.runUntilIdle();
        EXPECT_TRUE(findNode(host.current(), "macroEditor"));
        page = desk.webViews().last();
        if (!page) return;
        page->load();
        post(R"({"type":"appLoaded","body":{}})");
    }
    void post(const std::string& json) {
        page->post("messageHandler", json);
        loop.runUntilIdle();
    }
    // The step's target choice as the page was last shown it.
    boost::json::value shownStrategy(const Uuid& id) const { return shownStep(id).at("action").at("clickTargetStrategy"); }
    boost::json::value shownStep(const Uuid& id) const {
        for (const auto& message : page->messagesFromApp() | std::views::reverse) {
            if (message.as_object().at("type") != "renderActions") continue;
            for (const auto& step : message.as_object().at("actions").as_array())
                if (step.at("action").at("id") == boost::json::value(id.string())) return step;
        }
        return nullptr;
    }
    std::shared_ptr<Macro> macro;
    platform::ViewHost host{loop, [this] { return view->render(); }};
    std::shared_ptr<sim::SimWebView> page;
};

TEST_F(DetailEditor, anUndoInsideOneStepReachesThePageAndTheNextEditOfThatStepKeepsIt) {
    ASSERT_TRUE(page);
    auto click = std::dynamic_pointer_cast<SystemClickAction>(macro->actions->at(14));
    ASSERT_TRUE(click);
    const boost::json::value before = CodableAction(click).toJson().at("action").at("clickTargetStrategy");
    click->setClickTargetStrategy(ClickTargetStrategy::windowRelative(),
                                  {storeHarness.undo, *store, [this] { return store->selectedMacro(); }});
    macro->objectWillChange.send();
    loop.runUntilIdle();
    ASSERT_NE(shownStrategy(click->id()), before);

    // Undo puts the old strategy back inside the same step: the steps' list is as it was.
    storeHarness.undo.undo();
    loop.runUntilIdle();
    EXPECT_EQ(shownStrategy(click->id()), before);

    // The page edits the step as it shows it; the undone choice does not come back.
    auto edited = shownStep(click->id());
    edited.at("action").as_object()["waitTime"] = 400;
    post(R"({"type":"updateAction","body":{"codableAction":)" + boost::json::serialize(edited) +
         R"(,"undoActionName":"Change Delay"}})");
    const auto all = macro->allActions();
    const auto now = std::find_if(all.begin(), all.end(), [&](const auto& s) { return s->id() == click->id(); });
    ASSERT_NE(now, all.end());
    EXPECT_EQ((*now)->waitTime(), 400u);
    EXPECT_EQ(CodableAction(*now).toJson().at("action").at("clickTargetStrategy"), before);
}

TEST_F(Body, theMoreMenuOffersAnAppleShortcutStepOnlyWhereTheToolExists) {
    view->setUp();
    loop.runUntilIdle();
    select("Invoice");
    for (const bool installed : {false, true}) {
        if (installed) desk.processes().installShortcuts({});
        const auto root = tree();
        const auto* more = findNode(root, "moreButton");
        ASSERT_TRUE(more);
        platform::callHandler(more->on.tap);
        loop.runUntilIdle();
        ASSERT_FALSE(desk.menus().shown().empty());
        const auto* add = platform::findItem(desk.menus().shown().back().menu.items, "addAction");
        ASSERT_TRUE(add);
        EXPECT_EQ(std::ranges::any_of(add->submenu, [](const auto& item) { return item.title == "Run Apple Shortcut..."; }),
                  installed);
    }
}

TEST_F(Body, theHeadersRecordButtonLogsItsEventWithTheRerecordFlagAsABool) {
    platform::NullAnalytics analytics;
    view->setShellParts({}, {}, &analytics);
    view->setUp();
    loop.runUntilIdle();
    select("Invoice");
    const auto root = tree();
    const auto* record = findNode(root, "recordButton");
    ASSERT_TRUE(record);
    platform::callHandler(record->on.tap);
    loop.runUntilIdle();
    const auto events = analytics.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().name, "startRecording");
    ASSERT_TRUE(events.front().properties);
    EXPECT_EQ(events.front().properties->at("isRerecord"), platform::PropertyValue(false));
    view->setShellParts({}, {}, nullptr);
}

} // namespace
} // namespace quillory
