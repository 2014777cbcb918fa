#include "core/SubscriptionSet.h"
#include "platform/sim/testing/SimTesting.h"

#include <boost/url/parse.hpp>
#include <gtest/gtest.h>

namespace quillory::sim {
namespace {

using namespace std::chrono_literals;
using platform::RunningApp;

struct Workspace : ::testing::Test {
    SimDesktop desk = testing::fixtureDesktop("notes-frontmost.json");
    SimWorkspace& ws = desk.workspace();
    std::vector<std::string> events;
    SubscriptionSet subscriptions;

    void listen() {
        subscriptions += ws.onDidLaunch([this](const RunningApp& a) { events.push_back("launch " + *a.bundleId); });
        subscriptions += ws.onDidActivate([this](const RunningApp& a) { events.push_back("activate " + *a.bundleId); });
        subscriptions += ws.onDidTerminate([this](const RunningApp& a) { events.push_back("terminate " + *a.bundleId); });
        subscriptions += ws.onRunningApplicationsChanged([this] { events.push_back("changed"); });
    }
};

TEST_F(Workspace, launchCompletesAfterTheAppsDelay) {
    auto chrome = desk.app("com.google.Chrome");
    chrome.setLaunchDelay(300ms);
    listen();
    std::optional<RunningApp> launched;
    bool done = false;
    ws.openApplication("/Applications/Google Chrome.app", {"--flag"}, [&](std::optional<RunningApp> app) {
        launched = app;
        done = true;
    });
    desk.loop().advance(299ms);
    EXPECT_FALSE(done);
    desk.loop().advance(1ms);
    ASSERT_TRUE(launched);
    EXPECT_EQ(launched->bundleId, "com.google.Chrome");
    EXPECT_TRUE(chrome.isFrontmost());
    EXPECT_EQ(events, (std::vector<std::string>{"launch com.google.Chrome", "changed", "activate com.google.Chrome"}));
    EXPECT_EQ(ws.runningApplications().back().pid, chrome.pid());
    EXPECT_EQ(ws.launches().at(0).arguments, std::vector<std::string>{"--flag"});

    std::optional<RunningApp> missing{RunningApp{}};
    ws.openApplication("/Applications/Nothing.app", {}, [&](std::optional<RunningApp> app) { missing = app; });
    desk.loop().runUntilIdle();
    EXPECT_EQ(missing, std::nullopt);
}

TEST_F(Workspace, activationRaisesThenTellsTheAppsObserversThenWorkspaceListeners) {
    auto editor = desk.installApp({.bundleId = "com.example.editor", .name = "Editor", .running = true});
    auto doc = editor.addWindow("Doc", {{0, 30}, {300, 300}});
    desk.app("com.example.notes").addWindow("Front", {{0, 30}, {100, 100}}); // in front of Doc
    auto& ax = desk.accessibility();
    auto observer = ax.createObserver(editor.pid(), [&](platform::AXElement, std::string name) {
        events.push_back(name + (editor.isFrontmost() ? " (frontmost)" : ""));
    });
    ASSERT_TRUE(ax.addNotification(*observer, editor.element(), "AXApplicationActivated"));
    listen();

    editor.setActivationDelay(100ms);
    EXPECT_TRUE(ws.activate(editor.pid()));
    desk.loop().advance(99ms);
    EXPECT_FALSE(editor.isFrontmost());
    desk.loop().advance(1ms);
    EXPECT_EQ(events, (std::vector<std::string>{"AXApplicationActivated (frontmost)", "activate com.example.editor"}));
    EXPECT_EQ(desk.windowList().onScreenWindows()->front().number, desk.model().windowOfNode(doc.element().identity()));

    editor.setRefusesActivation(true);
    EXPECT_FALSE(ws.activate(editor.pid()));
    EXPECT_FALSE(ws.activate(4242));
}

TEST_F(Workspace, hidingTheFrontmostAppBringsTheNextOneForward) {
    auto editor = desk.installApp({.bundleId = "com.example.editor", .name = "Editor", .running = true});
    editor.addWindow("Doc", {{0, 30}, {300, 300}});
    desk.user().activate("com.example.editor");
    desk.user().activate("com.example.notes");
    desk.loop().runUntilIdle();
    listen();

    ws.hide(desk.app("com.example.notes").pid());
    desk.loop().runUntilIdle();
    EXPECT_TRUE(editor.isFrontmost());
    EXPECT_TRUE(ws.runningApplications().front().isHidden);
    EXPECT_EQ(desk.windowList().onScreenWindows()->size(), 1u); // the hidden app's window is left out
    EXPECT_EQ(events, std::vector<std::string>{"activate com.example.editor"});

    ws.unhide(desk.app("com.example.notes").pid());
    EXPECT_EQ(desk.windowList().onScreenWindows()->size(), 2u);
    desk.user().quit("com.example.editor");
    desk.loop().runUntilIdle();
    EXPECT_EQ(events.back(), "changed");
    EXPECT_EQ(events.at(events.size() - 2), "terminate com.example.editor");
    EXPECT_TRUE(desk.app("com.example.notes").isFrontmost());
}

TEST_F(Workspace, urlsAndLookupsAreRecorded) {
    EXPECT_EQ(ws.urlForApplication("com.google.Chrome"), platform::Path("/Applications/Google Chrome.app"));
    EXPECT_EQ(ws.urlForApplication("com.example.none"), std::nullopt);
    auto url = boost::urls::parse_uri("https://example.com/a?b=1");
    ASSERT_TRUE(url);
    EXPECT_TRUE(ws.openUrl(platform::Url(*url)));
    EXPECT_FALSE(ws.openUrl(platform::Url(*url), "/Applications/Nothing.app"));
    EXPECT_EQ(ws.openedUrls().front(), (OpenedUrl{"https://example.com/a?b=1", std::nullopt}));
    EXPECT_EQ(ws.openedUrls().size(), 2u);
}

} // namespace
} // namespace quillory::sim
