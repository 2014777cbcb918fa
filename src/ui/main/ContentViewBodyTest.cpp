// What the main window shows in each state, on the simulated desktop.

#include "ui/main/ContentViewTesting.h"

#include "actions/TypedTextActions.h"
#include "model/Macro.h"
#include "platform/NullTelemetry.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    EXPECT_TRUE(platform::findNodeWithText(host.current(), "Later"));
    send(command::ShowFilterMacrosField{});
    EXPECT_TRUE(findNode(host.current(), "searchField"));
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
